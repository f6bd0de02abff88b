// The search panel: its keys and editors, the statement a search builds and what it selects on
// each database, typed text only ever bound, the order of the result, the date picker of the
// date rows, Enter in the list, and one search after another.

#include "CommonFunctions.h"
#include "ReceptionFixture.h"
#include "documents/ReceptionNavigatorUnit.h"
#include "SqlText.h"
#include "TValueListEditor.h"
#include "UiTestSupport.h"
#include "UiTestMain.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QToolButton>
#include <QtTest>

namespace {

using Cells = QMap<QString, QString>; // search key -> cell text

// The order is that of the panel's rows. The caption and editor lists below are matched to it by
// index, and the expected conditions follow it too.
const QStringList kKeys = {"receptiondocumenttype", "number",         "arrivaldatefrom",   "arrivaldateto",
                           "visitorfirstname",      "visitorlastname", "departuredatefrom", "departuredateto"};

// Text that does not fit the format gives an invalid QDateTime and no error, so a mistyped
// constant shows up only in the results.
QDateTime at(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Seven documents around the end of May, with day bounds on the exact second; one has no visitor.
void addRegister(ReceptionFixture &fx)
{
    // Petar and Petrović both begin with Pet, so a search that mixes up the first and last name
    // columns selects the wrong documents. O'Brien brings a quote into the data.
    const qint64 petar = fx.addVisitor("Petar", "Šobić");
    const qint64 ana = fx.addVisitor("Ana", "O'Brien");
    const qint64 marko = fx.addVisitor("Marko", "Petrović");
    // This arrival is the last second of 31 May and the next document's is one second later, at
    // midnight of 1 June. Together they show on which side of a day bound a search cuts.
    fx.addDocument("R", "12/24", at("2024-05-31 23:59:59"), at("2024-06-02 10:00:00"), {}, petar);
    fx.addDocument("R", "123/24", at("2024-06-01 00:00:00"), at("2024-06-03 10:00:00"), {}, ana);
    fx.addDocument("R", "512/24", at("2024-05-30 14:00:00"), at("2024-06-01 00:00:00"), {}, marko);
    // The same number as the first reservation is allowed here because numbers are unique within a
    // type only.
    fx.addDocument("A", "12/24", at("2024-05-31 00:00:00"), at("2024-06-02 09:00:00"), {}, ana);
    fx.addDocument("A", "7/24", at("2024-06-01 12:00:00"), at("2024-06-01 23:59:59"), {}, petar);
    fx.addDocument("R", "99/24", at("2024-06-01 08:00:00"), at("2024-06-04 10:00:00"));
    fx.addDocument("R", "8/24", at("2024-05-29 10:00:00"), at("2024-05-31 23:59:59"), {}, marko);
}

// Goes over the full key list and not just the given cells: a key missing from cells is set to
// empty, so nothing typed for an earlier search stays behind.
void fill(TReceptionNavigatorForm &form, const Cells &cells)
{
    for (const QString &key : kKeys)
        form.SearchVLE->SetValues(key, cells.value(key));
}

// "type number" of each listed document, in the order listed; the cursor ends past the last.
QStringList listed(TReceptionDM &dm)
{
    QStringList out;
    TZQuery &q = *dm.ReceptionDocumentZQ;
    // The marker keeps a closed query from passing as an empty result, which several searches
    // expect.
    if (!q.Active())
        return {QStringLiteral("(closed)")};
    for (q.First(); !q.Eof(); q.Next())
        out << dm.ReceptionDocumentZQreceptiondocumenttype->Value().toString() + QLatin1Char(' ')
                   + dm.ReceptionDocumentZQnumber->AsString();
    return out;
}

// The statement's row condition; empty when it has none.
QString conditionOf(const QString &sql)
{
    // Takes everything from the first WHERE to the end of the text, across line breaks, so a
    // clause after the condition would be part of it.
    const QRegularExpression where(QStringLiteral("\\bWHERE\\s+(.*)$"),
                                   QRegularExpression::DotMatchesEverythingOption
                                       | QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = where.match(sql);
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

// The column each condition compares, in order.
QStringList columnsOf(const QString &condition)
{
    QStringList out;
    // Splitting an empty string gives a list with one empty entry, which would not equal an empty
    // list of columns.
    if (condition.isEmpty())
        return out;
    // Relies on a flat condition with values bound: a nested condition, or a value with AND in it,
    // would be split in the wrong place. The text before the first blank is the column, so a part
    // beginning "rd.number LIKE" gives rd.number.
    for (const QString &part : condition.split(QStringLiteral(" AND ")))
        out << part.section(QLatin1Char(' '), 0, 0);
    return out;
}

// Values come in the order of ParamNames, and the expected lists are written in that order, so a
// value bound to the wrong condition shows as a difference.
QVariantList boundValues(TZQuery &q)
{
    QVariantList out;
    for (const QString &name : q.ParamNames())
        out << q.ParamByName(name).Value();
    return out;
}

// The widget tests need no database: they run in the first backend row only.
#define ONCE_WITHOUT_DATABASE()                                                                    \
    do {                                                                                           \
        if (TestDatabase::currentBackend() != QLatin1String("sqlite"))                             \
            QSKIP("no database in this test");                                                     \
    } while (false)

// Opens the editor of the key's row; what has the focus then.
QWidget *editCell(TReceptionNavigatorForm &form, const QString &key)
{
    // The form has to be shown and active before this, since without an active window there is no
    // focus widget and the result is null. Callers therefore check the result before using it.
    form.SearchVLE->setFocus();
    form.SearchVLE->SetRow(form.SearchVLE->FindRow(key));
    // Moving to the row may have opened the editor already, so it is asked for only when none is
    // open.
    if (!form.SearchVLE->EditorOpen())
        form.SearchVLE->edit(form.SearchVLE->currentIndex());
    return QApplication::focusWidget();
}

// Every date picker asked for picks 9 February 2024; asked counts them.
void pickNinthOfFebruary(int &asked)
{
    // The answer keeps a reference to asked, so the caller's counter must live as long as a picker
    // can still be opened. Returning true stands for confirming the dialog.
    TDialogSeam::SetPickerAnswer([&asked](TPickerKind, QDateTime &value) {
        ++asked;
        value = QDateTime(QDate(2024, 2, 9), QTime(0, 0));
        return true;
    });
}

} // namespace

// The search tests share one path: open a database, store documents through the fixture, fill the
// panel's cells, click FindButton, then read the outcome from ReceptionDocumentZQ of the fixture's
// data module. ErrorCollector is created before the click so that a failure in the click handler
// turns up in its messages. The picker and editor tests touch no database; they replace the dialog
// through TDialogSeam and look at the cell text.
class TestNavigator : public QObject {
    Q_OBJECT
private slots:
    void initTestCase_data() { TestDatabase::addBackends(); }

    void keysShowCaptionsAndTheirEditors_data();
    void keysShowCaptionsAndTheirEditors();
    void searchSelects_data();
    void searchSelects();
    void prefixSearchAnswersAsItsLikeAlone_data();
    void prefixSearchAnswersAsItsLikeAlone();
    void statementHoldsTheFilledKeysInOrderAndBindsTheirValues_data();
    void statementHoldsTheFilledKeysInOrderAndBindsTheirValues();
    void resultIsNewestFirstAndStandsOnTheFirstRow();
    void eachSearchReplacesTheConditionBeforeIt();
    void enterInTheListSearchesWhatIsTyped();
    void databaseFailureReachesTheErrorHandler();
    void datePickerFillsTheDateRows_data();
    void datePickerFillsTheDateRows();
    void onlyDateRowsPickADate();
    void textThatIsNoDateIsRefused_data();
    void textThatIsNoDateIsRefused();
    void datePickerOpensFromTheKeyboard_data();
    void datePickerOpensFromTheKeyboard();
};

void TestNavigator::keysShowCaptionsAndTheirEditors_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("editor");
    // Captions and editors are read by the index of kKeys, so a new key needs an entry at the same
    // position in both lists; a shorter list would be read past its end.
    const QStringList captions = {"Tip",           "Broj",          "Od datuma dolaska", "Do datuma dolaska",
                                  "Ime posetioca", "Prezime posetioca", "Od datuma odlaska", "Do datuma odlaska"};
    const QStringList editors = {"pick list", "plain", "ellipsis", "ellipsis", "plain", "plain", "ellipsis", "ellipsis"};
    for (int i = 0; i < kKeys.size(); ++i)
        QTest::newRow(qPrintable(kKeys[i])) << i << captions[i] << editors[i];
}

void TestNavigator::keysShowCaptionsAndTheirEditors()
{
    // QSKIP returns from the function it stands in, which is why the check is a macro and why it
    // comes first in the test.
    ONCE_WITHOUT_DATABASE();
    QFETCH(int, row);
    QFETCH(QString, caption);
    QFETCH(QString, editor);
    TReceptionNavigatorForm form;
    QCOMPARE(form.SearchVLE->RowCount(), kKeys.size());
    QCOMPARE(form.SearchVLE->Keys(row), kKeys[row]);
    QCOMPARE(form.SearchVLE->Values(kKeys[row]), QString());
    // Keys gives the internal key while column 0 of the model shows the caption. The comparison
    // retries because the caption need not be there as soon as the form is built.
    QTRY_COMPARE(form.SearchVLE->model()->index(row, 0).data().toString(), caption);

    QVERIFY(showActive(form));
    QWidget *focus = editCell(form, kKeys[row]);
    // Focus must have moved into the list, or the checks below would look at some other widget.
    QVERIFY(focus && form.SearchVLE->isAncestorOf(focus));
    // The combo box is looked up from the list because the focus may be on the combo or on the
    // line edit inside it.
    if (editor == "pick list") {
        auto *combo = form.SearchVLE->findChild<QComboBox *>();
        QVERIFY(combo && combo->isEditable());
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        QStringList captions;
        FillReceptionCaptions(captions);
        QCOMPARE(items, captions);
    } else {
        QVERIFY(qobject_cast<QLineEdit *>(focus));
        // The ellipsis is a tool button that is a child of the line edit, so a plain row must have
        // none.
        QCOMPARE(focus->findChild<QToolButton *>() != nullptr, editor == "ellipsis");
    }
}

void TestNavigator::searchSelects_data()
{
    QTest::addColumn<Cells>("cells");
    QTest::addColumn<QStringList>("expected"); // in the order listed

    // With no condition the order alone is tested: newest arrival first, from A 7/24 at noon on 1
    // June down to R 8/24 on 29 May.
    QTest::newRow("nothing filled: every document")
        << Cells{} << QStringList{"A 7/24", "R 99/24", "R 123/24", "R 12/24", "A 12/24", "R 512/24", "R 8/24"};
    QTest::newRow("Broj 12: numbers beginning with 12")
        << Cells{{"number", "12"}} << QStringList{"R 123/24", "R 12/24", "A 12/24"};
    // The panel adds its own % at the end, so the pattern is %12% and 512/24 is found as well.
    QTest::newRow("Broj: a typed % matches anywhere")
        << Cells{{"number", "%12"}} << QStringList{"R 123/24", "R 12/24", "A 12/24", "R 512/24"};
    // The pattern 1_/% needs the slash in third place. 123/24 has a 3 there and drops out.
    QTest::newRow("Broj: a typed _ matches one character")
        << Cells{{"number", "1_/"}} << QStringList{"R 12/24", "A 12/24"};
    // A blank is searched for as a number beginning with a blank, and there is none. Treated as an
    // empty cell it would list all seven documents.
    QTest::newRow("Broj: blanks are a value") << Cells{{"number", " "}} << QStringList{};
    QTest::newRow("Broj: a quote is text, not SQL") << Cells{{"number", "x' OR '1'='1"}} << QStringList{};
    // Spliced into the statement, this text would close the pattern and add a second LIKE that
    // matches every number. Bound, it is one odd pattern that matches nothing.
    QTest::newRow("Broj: a quote closing a pattern is text")
        << Cells{{"number", "%' OR rd.number LIKE '%"}} << QStringList{};
    // The bound is 23:59:59 and inclusive: R 12/24 arrives on that very second and is listed, R
    // 123/24 arrives one second later and is not.
    QTest::newRow("Do datuma dolaska: up to the day's last second")
        << Cells{{"arrivaldateto", "2024-05-31"}} << QStringList{"R 12/24", "A 12/24", "R 512/24", "R 8/24"};
    QTest::newRow("Od datuma dolaska: from the day's midnight")
        << Cells{{"arrivaldatefrom", "2024-06-01"}} << QStringList{"A 7/24", "R 99/24", "R 123/24"};
    // Day and month may be written with one digit, and a dot after the year is accepted.
    QTest::newRow("dates typed as they are shown: dd.MM.yyyy")
        << Cells{{"arrivaldatefrom", "31.05.2024"}, {"arrivaldateto", "31.5.2024."}}
        << QStringList{"R 12/24", "A 12/24"};
    QTest::newRow("arrival from and to one day")
        << Cells{{"arrivaldatefrom", "2024-05-31"}, {"arrivaldateto", "2024-05-31"}}
        << QStringList{"R 12/24", "A 12/24"};
    // R 512/24 leaves at midnight and A 7/24 on the last second of the day, so both ends are
    // included. R 8/24 leaves one second before the day begins and stays out.
    QTest::newRow("departure from and to one day: any time that day")
        << Cells{{"departuredatefrom", "2024-06-01"}, {"departuredateto", "2024-06-01"}}
        << QStringList{"A 7/24", "R 512/24"};
    QTest::newRow("Tip: the reservation caption")
        << Cells{{"receptiondocumenttype", "Rezervacija"}}
        << QStringList{"R 99/24", "R 123/24", "R 12/24", "R 512/24", "R 8/24"};
    QTest::newRow("Tip: the accommodation caption")
        << Cells{{"receptiondocumenttype", "Smeštaj"}} << QStringList{"A 7/24", "A 12/24"};
    // An unknown caption must stay a condition that nothing meets; leaving it out would list every
    // document.
    QTest::newRow("Tip: an unknown caption matches no type") << Cells{{"receptiondocumenttype", "Ponuda"}} << QStringList{};
    // Ana O'Brien also has A 12/24, which the type condition removes, so joining the two with OR
    // would show.
    QTest::newRow("Tip and a last name with a quote: both hold")
        << Cells{{"receptiondocumenttype", "Rezervacija"}, {"visitorlastname", "O'B"}} << QStringList{"R 123/24"};
    // Marko Petrović's documents would appear here if the last name were searched too.
    QTest::newRow("Ime posetioca: first names only")
        << Cells{{"visitorfirstname", "Pet"}} << QStringList{"A 7/24", "R 12/24"};
    QTest::newRow("Prezime posetioca: last names only")
        << Cells{{"visitorlastname", "Petr"}} << QStringList{"R 512/24", "R 8/24"};
    // A lone % matches any name, but a missing visitor has no name to compare, so R 99/24 drops
    // out. An empty cell would add no condition and keep it.
    QTest::newRow("a name key leaves out a document without visitor")
        << Cells{{"visitorfirstname", "%"}}
        << QStringList{"A 7/24", "R 123/24", "R 12/24", "A 12/24", "R 512/24", "R 8/24"};
    QTest::newRow("every key at once")
        << Cells{{"receptiondocumenttype", "Rezervacija"}, {"number", "12"},
                 {"arrivaldatefrom", "2024-05-31"},         {"arrivaldateto", "2024-05-31"},
                 {"visitorfirstname", "Pet"},               {"visitorlastname", "Šob"},
                 {"departuredatefrom", "2024-06-02"},       {"departuredateto", "2024-06-02"}}
        << QStringList{"R 12/24"};
}

void TestNavigator::searchSelects()
{
    QFETCH(Cells, cells);
    QFETCH(QStringList, expected);
    OPEN_TEST_DATABASE(db);
    ReceptionFixture fx(db.connection());
    addRegister(fx);
    ErrorCollector errors;
    TReceptionNavigatorForm form;
    fill(form, cells);

    form.FindButton->click();

    // Compared before the list, so that a failed search reports its message and not just a wrong
    // result.
    QCOMPARE(errors.messages, QStringList{});
    QCOMPARE(listed(fx.dm()), expected);
    QCOMPARE(db->scalar("SELECT COUNT(*) FROM receptiondocument").toInt(), 7); // nothing broken
}

void TestNavigator::prefixSearchAnswersAsItsLikeAlone_data()
{
    QTest::addColumn<QString>("typed");
    // The texts probe where a range could lose rows that LIKE takes: case and accents, trailing
    // blanks, wildcards plain and escaped, a backslash at the end, single characters that may
    // compare equal to two, as ß with ss, and the end of the alphabet. The texts are UTF-8, and a
    // doubled backslash in the literal is one typed backslash.
    for (const char *typed : {"ab", "AB", "áB", "ab ", "ab  ", "a", "A%b", "a\\%", "a_", "a\\_", "a\\", "\\",
                              "stra", "STRAß", "strass", "Đ", "d", "ǅ", "ﬁ", "Ａ", "z", "zz", "%b", "_b"})
        QTest::newRow(typed) << QString::fromUtf8(typed);
}

// Whatever range the panel adds to a prefix key, it selects what the key's LIKE selects alone.
void TestNavigator::prefixSearchAnswersAsItsLikeAlone()
{
    QFETCH(QString, typed);
    OPEN_TEST_DATABASE(db);
    ReceptionFixture fx(db.connection());
    // unique within a type, so texts the collation takes as equal go to both types
    const QStringList numbers[] = {
        {"ab", "Ab-1", "ÁB-2", "abc", "ab x", "ab\tx", "a%b", "a_b", "a\\b", "a\\%", "\\1", "Straße", "Đak", "DŽ1", "ﬁ1", "zz", "z\uFFFD"},
        {"ab  ", "aBd", "strasse", "dak", "Ａbz", "b", "ab_", "a", "z"}};
    // The first list is stored as type R, the second as type A.
    for (int t = 0; t < 2; ++t)
        for (const QString &number : numbers[t])
            fx.addDocument(t ? "A" : "R", number, at("2024-06-01 10:00:00"), at("2024-06-02 10:00:00"));
    QSqlQuery like(db->database());
    // The reference goes straight through QSqlQuery, with the LIKE and no range, on the same
    // connection, so both sides use the same collation.
    QVERIFY(like.prepare("SELECT receptiondocumenttype, number FROM receptiondocument WHERE number LIKE ?"
                         + SqlText::likeEscapeClause()));
    // The % is added after the typed text has been converted, so it works as a wildcard even when
    // the text ends in a backslash.
    like.addBindValue(SqlText::likePattern(typed) + '%');
    QVERIFY2(like.exec(), qPrintable(like.lastError().text()));
    QStringList alone;
    while (like.next())
        alone << like.value(0).toString() + ' ' + like.value(1).toString();
    ErrorCollector errors;
    TReceptionNavigatorForm form;
    form.SearchVLE->SetValues("number", typed);

    form.FindButton->click();

    QCOMPARE(errors.messages, QStringList{});
    QStringList found = listed(fx.dm());
    // The reference query has no order, so both lists are sorted and only the selection is
    // compared. A range that is too narrow loses rows here; one that is too wide does not show,
    // because the LIKE still decides.
    found.sort();
    alone.sort();
    QCOMPARE(found, alone);
}

void TestNavigator::statementHoldsTheFilledKeysInOrderAndBindsTheirValues_data()
{
    QTest::addColumn<Cells>("cells");
    QTest::addColumn<QStringList>("columns");
    // These two columns hold for the backends other than SQLite, where a prefix key gives a single
    // LIKE condition.
    QTest::addColumn<QVariantList>("bound");
    // SQLite: a prefix key also bounds its column by the range its typed start implies
    QTest::addColumn<QStringList>("sqliteColumns");
    QTest::addColumn<QVariantList>("sqliteBound");

    QTest::newRow("none") << Cells{} << QStringList{} << QVariantList{} << QStringList{} << QVariantList{};
    // The caption is typed in small letters and still gives type A. Dates are bound as text with a
    // time: midnight for a from key, 23:59:59 for a to key, and 15.06.2024 turns into 2024-06-15
    // first.
    QTest::newRow("every key")
        << Cells{{"receptiondocumenttype", "smeštaj"}, {"number", "1'2"},
                 {"arrivaldatefrom", "2024-05-01"},     {"arrivaldateto", "2024-05-31"},
                 {"visitorfirstname", "Ana"},           {"visitorlastname", "O'Brien"},
                 {"departuredatefrom", "2024-06-01"},   {"departuredateto", "15.06.2024"}}
        << QStringList{"rd.receptiondocumenttype", "rd.number", "rd.arrivaldate", "rd.arrivaldate",
                       "rv.firstname",             "rv.lastname", "rd.departuredate", "rd.departuredate"}
        << QVariantList{"A",       "1'2%",           "2024-05-01 00:00:00", "2024-05-31 23:59:59",
                        "Ana%",    "O'Brien%",       "2024-06-01 00:00:00", "2024-06-15 23:59:59"}
        << QStringList{"rd.receptiondocumenttype", "rd.number", "rd.number", "rd.number", "rd.arrivaldate",
                       "rd.arrivaldate", "rv.firstname", "rv.firstname", "rv.firstname", "rv.lastname",
                       "rv.lastname", "rv.lastname", "rd.departuredate", "rd.departuredate"}
        // from the typed start without its last character to that start and the first character
        // that weighs more than that one: U+1D00 (small capital A) after a, U+0274 after n
        << QVariantList{"A", "1'2%", "1'", "1'3", "2024-05-01 00:00:00", "2024-05-31 23:59:59",
                        "Ana%", "An", "An\u1D00", "O'Brien%", "O'Brie", "O'Brie\u0274",
                        "2024-06-01 00:00:00", "2024-06-15 23:59:59"};
    // The last name is given first and yet comes second in the condition: the order follows the
    // panel's rows. On SQLite the start " 7" is bounded from " " to " 8".
    QTest::newRow("blanks count, in table order")
        << Cells{{"visitorlastname", "  "}, {"number", " 7"}} << QStringList{"rd.number", "rv.lastname"}
        << QVariantList{" 7%", "  %"}
        // blanks alone fold to nothing: no range
        << QStringList{"rd.number", "rd.number", "rd.number", "rv.lastname"} << QVariantList{" 7%", " ", " 8", "  %"};
    // With a wildcard in first place the text has no fixed start from which a range could be made.
    QTest::newRow("a wildcard first: no range")
        << Cells{{"number", "%7"}} << QStringList{"rd.number"} << QVariantList{"%7%"} << QStringList{"rd.number"}
        << QVariantList{"%7%"};
}

void TestNavigator::statementHoldsTheFilledKeysInOrderAndBindsTheirValues()
{
    QFETCH(Cells, cells);
    QFETCH(QStringList, columns);
    QFETCH(QVariantList, bound);
    QFETCH(QStringList, sqliteColumns);
    QFETCH(QVariantList, sqliteBound);
    OPEN_TEST_DATABASE(db);
    if (TestDatabase::currentBackend() == QLatin1String("sqlite")) {
        columns = sqliteColumns;
        bound = sqliteBound;
    }
    ReceptionFixture fx(db.connection());
    ErrorCollector errors;
    TReceptionNavigatorForm form;
    TZQuery &q = *fx.dm().ReceptionDocumentZQ;
    // Taken before the search, as the text up to WHERE. Without a WHERE, indexOf gives -1 and left
    // then returns the whole text, so the comparison below still holds.
    const QString select = q.SQL().left(q.SQL().indexOf(QStringLiteral("WHERE"))).trimmed();
    fill(form, cells);

    form.FindButton->click();

    QCOMPARE(errors.messages, QStringList{});
    QVERIFY(q.Active());
    QVERIFY2(q.SQL().startsWith(select), qPrintable(q.SQL())); // the documents query's fields
    const QString condition = conditionOf(q.SQL());
    QCOMPARE(columnsOf(condition), columns);
    // columnsOf splits on AND without regard to nesting, so its answer can be relied on only while
    // the condition has no parentheses.
    QVERIFY2(!condition.contains(QLatin1Char('(')), qPrintable(condition));
    // Blank texts are left out because a statement contains blanks anyway.
    for (const QString &text : cells)
        if (!text.trimmed().isEmpty()) // typed text is bound, never spliced in
            QVERIFY2(!q.SQL().contains(text), qPrintable(text));
    QCOMPARE(boundValues(q), bound);
    if (cells.isEmpty()) {
        // the empty condition goes on unchanged; what that selects is the condition swap's business
        QCOMPARE(q.SQL(), fx.dm().ReceptionChangeSQLCondition(QString()));
    }
}

void TestNavigator::resultIsNewestFirstAndStandsOnTheFirstRow()
{
    OPEN_TEST_DATABASE(db);
    ReceptionFixture fx(db.connection());
    // keys in an order the sort has to undo: ties on arrival, then on arrival and departure
    const qint64 k1 = fx.addDocument("R", "1", at("2024-06-01 10:00:00"), at("2024-06-03 10:00:00"));
    // The latest arrival, though it is neither the first nor the last key.
    const qint64 k2 = fx.addDocument("R", "2", at("2024-06-02 10:00:00"), at("2024-06-03 10:00:00"));
    // Arrives together with k1 and k4 but leaves two days later, which puts it before them.
    const qint64 k3 = fx.addDocument("R", "3", at("2024-06-01 10:00:00"), at("2024-06-05 10:00:00"));
    const qint64 k4 = fx.addDocument("R", "4", at("2024-06-01 10:00:00"), at("2024-06-03 10:00:00"));
    ErrorCollector errors;
    TReceptionNavigatorForm form;
    form.SearchVLE->SetValues("receptiondocumenttype", "Rezervacija");

    form.FindButton->click();

    QCOMPARE(errors.messages, QStringList{});
    TReceptionDM &dm = fx.dm();
    // Checked before the loop below, which moves the cursor.
    QCOMPARE(dm.ReceptionDocumentZQ->RecNo(), 1);
    QCOMPARE(dm.ReceptionDocumentZQreceptiondocumentid->AsLargeInt(), k2);
    QList<qint64> keys;
    for (dm.ReceptionDocumentZQ->First(); !dm.ReceptionDocumentZQ->Eof(); dm.ReceptionDocumentZQ->Next())
        keys << dm.ReceptionDocumentZQreceptiondocumentid->AsLargeInt();
    // k2 has the newest arrival and k3 the later departure among the rest. k1 and k4 are equal in
    // both, so the higher key comes first.
    QCOMPARE(keys, (QList<qint64>{k2, k3, k4, k1}));
}

void TestNavigator::eachSearchReplacesTheConditionBeforeIt()
{
    OPEN_TEST_DATABASE(db);
    ReceptionFixture fx(db.connection());
    addRegister(fx);
    ErrorCollector errors;
    TReceptionDM &dm = fx.dm();
    TZQuery &q = *dm.ReceptionDocumentZQ;
    // the list's filter ran last
    q.SetSQL(dm.ReceptionChangeSQLCondition(QStringLiteral("rd.number = '8/24'")));
    // The open list now holds only 8/24. If a search added to this condition, number 12 would find
    // nothing.
    DB_VERIFY(q.Open());
    TReceptionNavigatorForm form;

    form.SearchVLE->SetValues("number", "12");
    form.FindButton->click();
    QCOMPARE(listed(dm), (QStringList{"R 123/24", "R 12/24", "A 12/24"}));

    // The number is emptied before the name is filled, so a leftover number condition would show
    // in the columns below and would remove both expected documents.
    form.SearchVLE->SetValues("number", QString());
    form.SearchVLE->SetValues("visitorlastname", "Petr");
    form.FindButton->click();
    QStringList columns = columnsOf(conditionOf(q.SQL()));
    columns.removeDuplicates(); // SQLite bounds the prefix too
    QCOMPARE(columns, QStringList{"rv.lastname"});
    QCOMPARE(listed(dm), (QStringList{"R 512/24", "R 8/24"}));

    form.SearchVLE->SetValues("visitorlastname", QString());
    form.FindButton->click();
    // With all cells empty again the last condition must go entirely, and not be kept as the most
    // recent one.
    QCOMPARE(conditionOf(q.SQL()), QString());
    QCOMPARE(listed(dm).size(), 7);
    QCOMPARE(errors.messages, QStringList{});
}

void TestNavigator::enterInTheListSearchesWhatIsTyped()
{
    OPEN_TEST_DATABASE(db);
    ReceptionFixture fx(db.connection());
    addRegister(fx);
    ErrorCollector errors;
    TReceptionNavigatorForm form;
    form.resize(300, 400);
    QVERIFY(showActive(form));
    QWidget *editor = editCell(form, "number");
    QVERIFY(editor && form.SearchVLE->isAncestorOf(editor));

    QTest::keyClicks(editor, "12"); // the key hook lets ordinary keys through to the editor
    // Return comes while the editor is still open, so the typed text has to reach the cell before
    // the search reads it. The cell and the list are both checked for that.
    QTest::keyClick(editor, Qt::Key_Return);

    QCOMPARE(errors.messages, QStringList{});
    QCOMPARE(form.SearchVLE->Values("number"), QString("12"));
    QCOMPARE(listed(fx.dm()), (QStringList{"R 123/24", "R 12/24", "A 12/24"}));
}

void TestNavigator::databaseFailureReachesTheErrorHandler()
{
    OPEN_TEST_DATABASE(db);
    ReceptionFixture fx(db.connection());
    ErrorCollector errors;
    TReceptionNavigatorForm form;
    form.SearchVLE->SetValues("number", "12");
    // Disconnected only after the form is ready, so the failure happens in the click and nowhere
    // earlier.
    db->Disconnect();

    form.FindButton->click();

    // One failed search reports once, and the query is left closed rather than showing rows that
    // answer nothing.
    QCOMPARE(errors.messages.size(), 1);
    QVERIFY(!fx.dm().ReceptionDocumentZQ->Active());
}

void TestNavigator::datePickerFillsTheDateRows_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QDate>("pick"); // invalid: cancel
    QTest::addColumn<QString>("after");
    QTest::newRow("cancel keeps a date") << "arrivaldatefrom" << "2023-01-15" << QDate() << "2023-01-15";
    // Cancel has to leave even text that is not a date, so the cell must not be parsed and written
    // back.
    QTest::newRow("cancel keeps typed text") << "arrivaldateto" << "sutra" << QDate() << "sutra";
    QTest::newRow("cancel keeps an empty cell") << "departuredateto" << "" << QDate() << "";
    QTest::newRow("confirm over another date") << "departuredatefrom" << "2023-01-15" << QDate(2024, 2, 9)
                                               << "2024-02-09";
    QTest::newRow("confirm into an empty cell") << "departuredateto" << "" << QDate(2025, 12, 31) << "2025-12-31";
    QTest::newRow("confirm pads month and day") << "arrivaldatefrom" << "" << QDate(2024, 3, 5) << "2024-03-05";
    QTest::newRow("confirm today over today") << "arrivaldateto" << QDate::currentDate().toString("yyyy-MM-dd")
                                              << QDate::currentDate() << QDate::currentDate().toString("yyyy-MM-dd");
}

void TestNavigator::datePickerFillsTheDateRows()
{
    ONCE_WITHOUT_DATABASE();
    QFETCH(QString, key);
    QFETCH(QString, before);
    QFETCH(QDate, pick);
    QFETCH(QString, after);
    SeamScope seam;
    ErrorCollector errors;
    QList<QPair<TPickerKind, QDateTime>> asked;
    // Records the kind and the value the picker was opened with before overwriting that value. An
    // invalid pick returns false, which stands for cancel, and leaves the value alone.
    TDialogSeam::SetPickerAnswer([&](TPickerKind kind, QDateTime &value) {
        asked << qMakePair(kind, value);
        if (!pick.isValid())
            return false;
        value = QDateTime(pick, QTime(0, 0));
        return true;
    });
    TReceptionNavigatorForm form;
    form.resize(300, 400);
    form.SearchVLE->SetValues(key, before);
    QVERIFY(showActive(form));
    QWidget *editor = editCell(form, key);
    // A missing editor gives a null button, so the check below fails cleanly instead of the lookup
    // crashing.
    auto *button = editor ? editor->findChild<QToolButton *>() : nullptr;
    QVERIFY(button);
    const QDate today = QDate::currentDate();

    QTest::mouseClick(button, Qt::LeftButton);

    QCOMPARE(errors.messages, QStringList{});
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0].first, TPickerKind::Date);
    const QDate start = asked[0].second.date();
    // The picker starts on today even when the cell holds another date such as 2023-01-15. Today
    // is read before and after the click, so a run across midnight still passes.
    QVERIFY2(start == today || start == QDate::currentDate(), qPrintable(start.toString(Qt::ISODate)));
    QCOMPARE(form.SearchVLE->Values(key), after);
    QCOMPARE(qobject_cast<QLineEdit *>(editor)->text(), after); // and the open cell shows it
}

void TestNavigator::onlyDateRowsPickADate()
{
    ONCE_WITHOUT_DATABASE();
    SeamScope seam;
    ErrorCollector errors;
    int asked = 0;
    pickNinthOfFebruary(asked);
    TReceptionNavigatorForm form;
    for (const QString key : {"receptiondocumenttype", "number", "visitorfirstname", "visitorlastname"}) {
        // The cell gets text beforehand so that a picked date, which would be 2024-02-09, could
        // not go unnoticed.
        form.SearchVLE->SetValues(key, "12");
        form.SearchVLE->SetRow(form.SearchVLE->FindRow(key));
        // Called directly because these rows have no ellipsis button to click. The handler is
        // passed the list and no row, so the row is made current first.
        form.SearchVLEEditButtonClick(form.SearchVLE);
        QCOMPARE(form.SearchVLE->Values(key), QString("12"));
    }
    QCOMPARE(asked, 0);
    QCOMPARE(errors.messages, QStringList{});
}

void TestNavigator::textThatIsNoDateIsRefused_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("typed");
    QTest::newRow("letters") << "arrivaldatefrom" << "abc";
    // Has the shape of a date, but there is no month 13 and no day 45.
    QTest::newRow("a month and day that do not exist") << "departuredateto" << "2024-13-45";
    QTest::newRow("the 30th of February") << "arrivaldateto" << "30.02.2024";
    // Blanks in a date row are refused, unlike an empty cell, which adds no condition.
    QTest::newRow("blanks") << "departuredatefrom" << "  ";
}

void TestNavigator::textThatIsNoDateIsRefused()
{
    QFETCH(QString, key);
    QFETCH(QString, typed);
    OPEN_TEST_DATABASE(db);
    ReceptionFixture fx(db.connection());
    addRegister(fx);
    ErrorCollector errors;
    TReceptionNavigatorForm form;
    // A first good search gives three documents, so that a list emptied or closed by the refused
    // search would differ from it.
    fill(form, {{"number", "12"}});
    form.FindButton->click();
    const QStringList before = listed(fx.dm());
    fill(form, {{"number", "12"}, {key, typed}});

    form.FindButton->click();

    QCOMPARE(errors.messages.size(), 1);
    // The message has to quote the typed text, which tells the user which entry was refused.
    QVERIFY2(errors.messages[0].contains(QStringLiteral("nije datum")) && errors.messages[0].contains(typed),
             qPrintable(errors.messages[0]));
    QCOMPARE(listed(fx.dm()), before); // the list as it was, not an answer to another question
    QCOMPARE(form.SearchVLE->Values(key), typed); // and the text stays to be mended
}

void TestNavigator::datePickerOpensFromTheKeyboard_data()
{
    QTest::addColumn<QString>("key");
    // Key and modifiers travel as plain integers and are cast back where the key is sent.
    QTest::addColumn<int>("keyCode");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("picks");
    QTest::newRow("Alt+Down on a date row") << "arrivaldatefrom" << int(Qt::Key_Down) << int(Qt::AltModifier) << true;
    QTest::newRow("F4 on a date row") << "departuredateto" << int(Qt::Key_F4) << int(Qt::NoModifier) << true;
    // The number row has no picker, so the same key must open nothing and leave the cell empty.
    QTest::newRow("F4 on the number row") << "number" << int(Qt::Key_F4) << int(Qt::NoModifier) << false;
}

void TestNavigator::datePickerOpensFromTheKeyboard()
{
    ONCE_WITHOUT_DATABASE();
    QFETCH(QString, key);
    QFETCH(int, keyCode);
    QFETCH(int, modifiers);
    QFETCH(bool, picks);
    SeamScope seam;
    ErrorCollector errors;
    int asked = 0;
    pickNinthOfFebruary(asked);
    TReceptionNavigatorForm form;
    form.resize(300, 400);
    QVERIFY(showActive(form));
    QWidget *editor = editCell(form, key);
    QVERIFY(editor);

    QTest::keyClick(editor, Qt::Key(keyCode), Qt::KeyboardModifiers(modifiers));

    // The count also catches a key that is handled twice, which the cell text alone would not show
    // because both picks give the same date.
    QCOMPARE(asked, picks ? 1 : 0);
    QCOMPARE(form.SearchVLE->Values(key), picks ? QString("2024-02-09") : QString());
    QCOMPARE(errors.messages, QStringList{});
}

MORVANE_UI_TEST_MAIN(TestNavigator)
#include "tst_navigator.moc"
