// The general error handler: whatever a slot throws becomes one call of the handler, and
// nothing reaches Qt's event loop.

#include "ErrorHandler.h"
#include "MErrors.h"
#include "MLog.h"
#include "TZConnection.h"
#include "UiTestSupport.h"

#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <stdexcept>

namespace {

// Names what throwOne throws. Test rows carry this value instead of the exception, which is thrown
// only inside the code under test.
enum class Thrown { Validation, Database, Std, Int };

[[noreturn]] void throwOne(Thrown kind)
{
    switch (kind) {
    case Thrown::Validation:
        throw EValidationError(QStringLiteral("Polje \"Dolazak\" nema ispravnu vrednost."));
    case Thrown::Database:
        // The arguments are the sentence for the user, the statement, the driver's text and the
        // kind. Only the sentence may reach the handler; the log text is built from the first
        // three.
        throw EDatabaseError(QStringLiteral("Zapis sa tim brojem već postoji."), QStringLiteral("INSERT INTO room VALUES (1)"),
                             QStringLiteral("Duplicate entry '1' for key 'PRIMARY'"), EDatabaseError::Kind::Duplicate);
    case Thrown::Std:
        throw std::runtime_error("disk čitač");
    case Thrown::Int:
        // Not derived from std::exception, so it has no text to show and only a catch-all can stop
        // it.
        throw 42;
    }
    // The four cases above all throw. This line keeps the noreturn promise for a value outside the
    // enum.
    throw 0;
}

// Connecting by member pointer needs no slots section and no Q_OBJECT here. The -1 in lastValue
// means that no value has arrived.
class Receiver : public QObject {
public:
    int plainCalls = 0;
    int lastValue = -1;
    void plain() { ++plainCalls; }
    void withValue(int value) { lastValue = value; }
};

} // namespace

Q_DECLARE_METATYPE(Thrown)

class TestErrorHandler : public QObject {
    Q_OBJECT
private slots:
    void cleanup()
    {
        // An empty handler brings back the default one, the error box.
        // defaultHandlerShowsAnErrorBox relies on this, as do the other tests that install no
        // handler.
        SetGeneralErrorHandler({});
        TDialogSeam::Reset();
    }

    void exceptionInAClickedSlotIsOneHandlerCall_data();
    void exceptionInAClickedSlotIsOneHandlerCall();
    void guardedSlotGetsTheSignalArgumentsItTakes();
    void defaultHandlerShowsAnErrorBox();
    void databaseErrorBoxKeepsTheDriverTextUnderDetails();
    void failingHandlerDoesNotEscape();
    void logTextKeepsNoValue_data();
    void logTextKeepsNoValue();
    void statementAndDriverTextForTheLog_data();
    void statementAndDriverTextForTheLog();
    void deferredGuardReportsOnceFromTheEventLoop();
    void abortIsReportedNowhere_data();
    void abortIsReportedNowhere();
};

void TestErrorHandler::exceptionInAClickedSlotIsOneHandlerCall_data()
{
    QTest::addColumn<Thrown>("thrown");
    QTest::addColumn<QString>("message");
    QTest::newRow("validation") << Thrown::Validation << QStringLiteral("Polje \"Dolazak\" nema ispravnu vrednost.");
    // Of the three texts in the database exception, the handler is given the first alone.
    QTest::newRow("database: the sentence, not the statement") << Thrown::Database << QStringLiteral("Zapis sa tim brojem već postoji.");
    QTest::newRow("std::exception, UTF-8") << Thrown::Std << QStringLiteral("disk čitač");
    QTest::newRow("not an exception class") << Thrown::Int << QStringLiteral("Nepoznata greška.");
}

void TestErrorHandler::exceptionInAClickedSlotIsOneHandlerCall()
{
    QFETCH(Thrown, thrown);
    QFETCH(QString, message);
    ErrorCollector errors;
    QPushButton button;
    int after = 0;
    // Qt calls receivers in the order they were connected, so the throwing slot runs before the
    // counting one. A count of 1 then proves that the emission went on past the exception.
    GuardedConnect(&button, &QPushButton::clicked, &button, [thrown] { throwOne(thrown); });
    QObject::connect(&button, &QPushButton::clicked, &button, [&after] { ++after; });

    QTest::mouseClick(&button, Qt::LeftButton); // an exception escaping would end the test here

    // Comparing the whole list checks the text and, at the same time, that the handler was called
    // once.
    QCOMPARE(errors.messages, QStringList{message});
    QCOMPARE(after, 1); // the signal's other receivers still ran
}

void TestErrorHandler::guardedSlotGetsTheSignalArgumentsItTakes()
{
    ErrorCollector errors;
    QSpinBox spin;
    Receiver receiver;
    int seen = -1;
    // plain takes no argument although the signal sends one; the guarded connection has to drop
    // it, as an ordinary connect does. The next two receivers take the value.
    GuardedConnect(&spin, &QSpinBox::valueChanged, &receiver, &Receiver::plain);
    GuardedConnect(&spin, &QSpinBox::valueChanged, &receiver, &Receiver::withValue);
    GuardedConnect(&spin, &QSpinBox::valueChanged, &receiver, [&seen](int value) { seen = value; });
    GuardedConnect(&spin, &QSpinBox::valueChanged, &receiver, [](int value) {
        if (value == 7)
            throw EValidationError(QStringLiteral("sedam"));
    });

    // A new spin box stands at 0 and its range goes up to 99, so setting 7 emits valueChanged
    // once. Setting 0 would emit nothing.
    spin.setValue(7);

    QCOMPARE(receiver.plainCalls, 1);
    QCOMPARE(receiver.lastValue, 7);
    QCOMPARE(seen, 7);
    QCOMPARE(errors.messages, QStringList{QStringLiteral("sedam")});
}

void TestErrorHandler::defaultHandlerShowsAnErrorBox()
{
    SeamScope seam;
    // A fixed answer instead of a function. The box is then recorded as a request, which the
    // checks below read.
    TDialogSeam::SetMessageAnswer(mrOk);

    Guard([] { throw EDataSetError(QStringLiteral("Skup podataka \"Sobe\" nije otvoren.")); });

    const QList<TMessageRequest> asked = TDialogSeam::Messages();
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0].text, QStringLiteral("Skup podataka \"Sobe\" nije otvoren."));
    QCOMPARE(asked[0].type, mtError);
    QCOMPARE(asked[0].buttons, TMsgDlgButtons(mbOK));
}

void TestErrorHandler::databaseErrorBoxKeepsTheDriverTextUnderDetails()
{
    SeamScope seam;
    TZConnection db;
    // The database lives in memory and belongs to this connection, so each run starts without the
    // table.
    db.setUrl(QStringLiteral("sqlite::memory:"));
    db.Connect();
    // UNIQUE is what makes the second insert of 101 fail with a real driver error.
    db.exec(QStringLiteral("CREATE TABLE room (number TEXT UNIQUE)"));
    db.exec(QStringLiteral("INSERT INTO room VALUES ('101')"));
    QString text, details, button;
    // A real box is driven here, not a scripted answer, because the detailed text and its button
    // are read from the QMessageBox itself.
    TDialogSeam::SetModalHook([&](QDialog *form) {
        auto *box = qobject_cast<QMessageBox *>(form);
        QVERIFY(box);
        text = box->text();
        details = box->detailedText();
        // Searched by a part of the caption, so that a changed caption shows up in the comparison
        // at the end. If no button matches, the string stays empty.
        for (QPushButton *b : box->findChildren<QPushButton *>())
            if (b->text().contains(QStringLiteral("detalj")))
                button = b->text();
        box->accept();
    });

    Guard([&] { db.exec(QStringLiteral("INSERT INTO room VALUES ('101')")); });

    QVERIFY2(text.contains(QStringLiteral("već postoji")), qPrintable(text));
    QVERIFY(!text.contains(QStringLiteral("INSERT"))); // never raw SQL as the message
    QVERIFY(details.contains(QStringLiteral("INSERT INTO room VALUES ('101')")));
    QVERIFY2(details.contains(QStringLiteral("UNIQUE")), qPrintable(details)); // the driver's own text
    QCOMPARE(button, QStringLiteral("Prikaži detalje..."));
}

// At file scope because Qt's message handler is a plain function pointer, and a lambda that
// captures can't be turned into one.
QStringList logged;

void TestErrorHandler::failingHandlerDoesNotEscape()
{
    // Guard has to deal with a second exception here, the one thrown while the first is being
    // reported.
    SetGeneralErrorHandler([](const QString &) { throw std::runtime_error("handler broke"); });
    logged.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) { logged << text; });

    Guard([] { throw EDatabaseError(QStringLiteral("Access denied"), QStringLiteral("SET PASSWORD = 'tajna'")); });

    // Put back before the checks, because a failed one returns at once and would leave later
    // messages going into this list.
    qInstallMessageHandler(previous);
    QCOMPARE(logged.size(), 2); // the error, then that reporting it failed ...
    for (const QString &line : std::as_const(logged))
        QVERIFY2(!line.contains(QStringLiteral("tajna")), qPrintable(line)); // ... without the statement
}

void TestErrorHandler::logTextKeepsNoValue_data()
{
    QTest::addColumn<Thrown>("thrown");
    QTest::addColumn<QString>("logged");
    // The quoted value 1 becomes an ellipsis while the key name stays, and INSERT INTO room VALUES
    // (1) shrinks to INSERT room, which leaves the inserted value out of the log.
    QTest::newRow("duplicate on the server: the value elided, the statement named")
        << Thrown::Database
        << QStringLiteral("Zapis sa tim brojem već postoji. | driver: Duplicate entry '…' for key 'PRIMARY' | statement: INSERT room");
    // For a validation error the part between the double quotes is elided, whatever it holds: here
    // Dolazak.
    QTest::newRow("a refused value: what was typed elided")
        << Thrown::Validation << QStringLiteral("refused value: Polje \"…\" nema ispravnu vrednost.");
    QTest::newRow("anything else as shown") << Thrown::Std << QStringLiteral("disk čitač");
}

void TestErrorHandler::logTextKeepsNoValue()
{
    QFETCH(Thrown, thrown);
    // Inside this function the name means the expected text from the row and hides the file's list
    // of captured lines.
    QFETCH(QString, logged);
    // Holds the caught exception with its real type, so that ExceptionLogText can tell the kinds
    // apart after the catch block has ended.
    std::exception_ptr error;
    try {
        throwOne(thrown);
    } catch (...) {
        error = std::current_exception();
    }
    QCOMPARE(ExceptionLogText(error), logged);
}

void TestErrorHandler::statementAndDriverTextForTheLog_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("statementName");
    QTest::addColumn<QString>("driverText");
    // The name is the verb with the first table, without the alias. LogDriverText leaves the
    // statement alone, LIKE value included: it elides values in driver messages, not in SQL.
    QTest::newRow("select") << "SELECT v.firstname FROM receptionvisitor AS v WHERE v.lastname LIKE 'Šo%'"
                            << "SELECT receptionvisitor" << "SELECT v.firstname FROM receptionvisitor AS v WHERE v.lastname LIKE 'Šo%'";
    QTest::newRow("update names its table, not a value")
        << "UPDATE user SET passwordhash = 'x' WHERE userid = 1" << "UPDATE user" << "UPDATE user SET passwordhash = 'x' WHERE userid = 1";
    // Leading blanks, lower case and IF NOT EXISTS must not hide the table: the verb comes out in
    // capitals, followed by settings.
    QTest::newRow("create past IF NOT EXISTS") << "  create table if not exists settings (a int)" << "CREATE settings"
                                                << "  create table if not exists settings (a int)";
    // Doubled quotes inside the value don't end it, so all of it is elided, while the key name
    // after it stays. Text that isn't a statement gives just its first word in capitals.
    QTest::newRow("MariaDB quotes the value") << "Duplicate entry 'Ilić ''Mali''' for key 'ux_x'" << "DUPLICATE"
                                              << "Duplicate entry '…' for key 'ux_x'";
    QTest::newRow("and a wrong date") << "Incorrect datetime value: '1990-13-01' for column `birthdate` at row 1" << "INCORRECT"
                                      << "Incorrect datetime value: '…' for column `birthdate` at row 1";
    // There is no quoted value here, so the text passes through unchanged.
    QTest::newRow("SQLite names columns only") << "UNIQUE constraint failed: receptionroom.number" << "UNIQUE"
                                               << "UNIQUE constraint failed: receptionroom.number";
    QTest::newRow("nothing") << "" << "" << "";
}

// Each text goes through both functions; a row says what each gives.
void TestErrorHandler::statementAndDriverTextForTheLog()
{
    QFETCH(QString, text);
    QFETCH(QString, statementName);
    QFETCH(QString, driverText);
    QCOMPARE(LogStatementName(text), statementName);
    QCOMPARE(LogDriverText(text), driverText);
}

void TestErrorHandler::deferredGuardReportsOnceFromTheEventLoop()
{
    ErrorCollector errors;
    // Three failures before the event loop runs must give one report, not three.
    for (int i = 0; i < 3; ++i) // a cell painter failing on every cell of one paint
        GuardDeferred([] { throw EMError(QStringLiteral("slikanje")); });
    QVERIFY(errors.messages.isEmpty()); // nothing opens while painting

    // Keeps the event loop running until the list matches or time runs out, which is what lets the
    // deferred report through.
    QTRY_COMPARE(errors.messages, QStringList{QStringLiteral("slikanje")});
    // One more pass, so that a second report still waiting in the queue would arrive and spoil the
    // count.
    QCoreApplication::processEvents();
    QCOMPARE(errors.messages.size(), 1);

    // The merging ends once the report is made; without that, later failures would be lost.
    GuardDeferred([] { throw EMError(QStringLiteral("opet")); });
    QTRY_COMPARE(errors.messages.size(), 2); // a later failure is reported again
}

void TestErrorHandler::abortIsReportedNowhere_data()
{
    QTest::addColumn<bool>("handlerInstalled"); // without one, a box on this headless run would stop it
    QTest::addColumn<bool>("deferred");
    // With no handler the messages list can't fill up, so this row's proof is that the run goes
    // on: a reported EAbort would have opened a box.
    QTest::newRow("the error box") << false << false;
    QTest::newRow("an installed handler") << true << false;
    QTest::newRow("an installed handler, deferred") << true << true;
}

// The clerk said no (EAbort): the click ends there, with nothing to report.
void TestErrorHandler::abortIsReportedNowhere()
{
    QFETCH(bool, handlerInstalled);
    QFETCH(bool, deferred);
    QStringList messages;
    if (handlerInstalled)
        SetGeneralErrorHandler([&messages](const QString &message) { messages << message; });
    QPushButton button;
    int after = 0;
    // An ordinary connect, since GuardDeferred inside the slot already keeps the exception from
    // reaching Qt.
    if (deferred)
        QObject::connect(&button, &QPushButton::clicked, &button, [] { GuardDeferred([] { throw EAbort(); }); });
    else
        GuardedConnect(&button, &QPushButton::clicked, &button, [] { throw EAbort(); });
    QObject::connect(&button, &QPushButton::clicked, &button, [&after] { ++after; });

    QTest::mouseClick(&button, Qt::LeftButton);
    // Gives a deferred report the chance to arrive; without it the deferred row would pass whether
    // or not EAbort was reported.
    QCoreApplication::processEvents();

    QCOMPARE(after, 1);
    QCOMPARE(messages, QStringList{});
}

QTEST_MAIN(TestErrorHandler)
#include "tst_errorhandler.moc"
