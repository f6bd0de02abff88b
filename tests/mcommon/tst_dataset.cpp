// The datasets every form stands on: fields, parameters, cursor, states, posting with its
// checks, live write-back, defaults, sort, locate, held-back notifications and the in-memory
// table. Every database case runs on SQLite and on MariaDB.

#include "FetchRows.h"
#include "MErrors.h"
#include "Schema.h"
#include "TClientDataSet.h"
#include "TDataSource.h"
#include "TZQuery.h"
#include "TestDatabase.h"

#include <QScopeGuard>
#include <QSignalSpy>

#include <ctime>
#include <QtTest>

namespace {

// Three rooms and a rooms query declared the way the data module declares its datasets.
struct RoomsFixture {
    // A reference, not an owner: the connection must outlive the fixture. The tests get this by
    // opening the database before they declare the fixture.
    TZConnection &db;
    TZQuery rooms;

    // Creates the schema, stores the rows and declares the fields, but leaves the query closed, so
    // a test can still change the statement, the sort or the handlers before Open(). The rows go
    // in as 101, 201, 102, which is not the order of their numbers; a test that relies on order
    // adds ORDER BY or a sort.
    explicit RoomsFixture(TZConnection &connection) : db(connection)
    {
        ensureSchema(db);
        db.exec("INSERT INTO receptionroom (floor, number, description) VALUES (1, '101', 'Sea view'), "
                "(2, '201', 'Quiet'), (1, '102', NULL)");
        rooms.setObjectName("ReceptionRoomZQ");
        rooms.SetConnection(&db);
        rooms.SetRequestLive(true);
        rooms.SetSQL("SELECT * FROM receptionroom");
        rooms.AddField("receptionroomid", TFieldKind::LargeInt);
        rooms.AddField("floor", TFieldKind::Integer).SetDisplayLabel("Sprat").SetRequired(true);
        rooms.AddField("number", TFieldKind::String, 30).SetDisplayLabel("Broj").SetRequired(true);
        rooms.AddField("description", TFieldKind::String, 255).SetDisplayLabel("Opis");
        // The three capacity fields are required, yet tests append rows without setting them. That
        // works because Append() fills in the column defaults before the required check of Post()
        // looks at the row.
        rooms.AddField("defaultcapacity", TFieldKind::Integer).SetRequired(true);
        rooms.AddField("maxcapacity", TFieldKind::Integer).SetRequired(true);
        rooms.AddField("roomsnumber", TFieldKind::Integer).SetRequired(true);
    }
    TField &f(const char *name) { return rooms.FieldByName(name); }
    // Reads a column straight from the table, past the dataset, so a test can tell what was
    // written from what is merely shown. The column name is put into the statement text and must
    // be a plain identifier; the room number is bound.
    QVariant stored(const QString &column, const QString &number)
    {
        return db.scalar(QStringLiteral("SELECT %1 FROM receptionroom WHERE number = ?").arg(column), {number});
    }
};

// Collects one field over the rows in the order shown. It moves the cursor and leaves it on the
// last row with Eof set, so a caller that needs its position has to find it again. An empty
// dataset gives an empty list.
QStringList walk(TDataSet &ds, const char *field)
{
    QStringList out;
    for (ds.First(); !ds.Eof(); ds.Next())
        out << ds.FieldByName(field).AsString();
    return out;
}

} // namespace

class TestDataSet : public QObject {
    Q_OBJECT
private slots:
    // These are global data rows in Qt Test, so the functions that use just an in-memory dataset
    // are also run once for each backend, although the result cannot differ.
    void initTestCase_data() { TestDatabase::addBackends(); }

    void declaredFieldsAndFieldsFromResult();
    void declaredFieldMissingFromResultFailsOpen();
    void parametersByNameOutsideQuotedText();
    void cursorWalksAndReportsEnds();
    void statesFollowEditAppendInsertPostCancelDelete();
    void settingAFieldWhileBrowsingIsAnError();
    void postRunsHandlersThenRefusesMissingRequiredField();
    void refusedPostKeepsTheRowInItsEditingState();
    void failedUnitOfWorkTakesBackWhatItsDataSetsShow_data();
    void failedUnitOfWorkTakesBackWhatItsDataSetsShow();
    void insertWritesOnlyTableColumnsAndReadsTheKeyBack();
    void updateWritesChangedColumnsFoundByKeyAlone();
    void deleteFindsTheRowByKey();
    void newRowStartsWithColumnDefaultsThenHandler();
    void sortedFieldsIsAStableSortKeptOverReopen();
    void sortOfManyEqualKeysKeepsTheirOrder();
    void editToTheValueAnotherDeskStoredPosts();
    void locateOnSeveralFields_data();
    void locateOnSeveralFields();
    void disabledControlsHoldBackNotifications();
    void dataSourceForwardsNotifications();
    void textFieldRefusesTextLongerThanItsSize();
    void typedTextIsCheckedAgainstTheFieldKind_data();
    void typedTextIsCheckedAgainstTheFieldKind();
    void valuesFromCodeAreCheckedAtTheField_data();
    void valuesFromCodeAreCheckedAtTheField();
    void storedDateTimeInADaylightSavingGapStaysReadable();
    void dateTimesInADaylightSavingGapSortByTheirDigits();
    void fastRowReadersAgreeWithTheDriver_data();
    void fastRowReadersAgreeWithTheDriver();
    void errorPartWayThroughTheRowsFailsTheOpen();
    void rowsGiveBackExactlyWhatWasPosted_data();
    void rowsGiveBackExactlyWhatWasPosted();
    void valuesComeBackFromTheDatabaseAsPosted_data();
    void valuesComeBackFromTheDatabaseAsPosted();
    void fieldsAndValuesAreTheSameReadEitherWay();

    void clientDataSetExactLocateFindsFirstInserted();
    void clientDataSetExactLocateValues_data();
    void clientDataSetExactLocateValues();
    void locateSeesEveryChangeOfTheRows_data();
    void locateSeesEveryChangeOfTheRows();
    void caseInsensitiveLocateAnswersAsQtCompares_data();
    void caseInsensitiveLocateAnswersAsQtCompares();
    void displayTextUsesFormatThenHandler();
};

// Contrasts two ways to get fields. Declared ones fix the names, labels and value types before the
// query opens; a query without declarations builds its fields from the result, and loses them
// again on Close().
void TestDataSet::declaredFieldsAndFieldsFromResult()
{
    OPEN_TEST_DATABASE(db);
    RoomsFixture fx(db.connection());
    DB_VERIFY(fx.rooms.Open());
    // Seven is the number of fields the fixture declares, and opening adds none for other columns.
    QCOMPARE(fx.rooms.FieldCount(), 7);
    QCOMPARE(fx.f("floor").DisplayLabel(), QString("Sprat"));
    QCOMPARE(fx.f("receptionroomid").DisplayLabel(), QString("receptionroomid")); // no label: the name
    QVERIFY(fx.f("number").Required());
    // The declared kind decides the type of the value, not what the driver returns: Integer gives
    // a 32-bit int and LargeInt a 64-bit one on both backends.
    QCOMPARE(fx.f("floor").Value().typeId(), int(QMetaType::Int));
    QCOMPARE(fx.f("receptionroomid").Value().typeId(), int(QMetaType::LongLong));

    // a temporary query with no declared fields takes its fields from the result
    TZQuery temp;
    temp.SetConnection(&db.connection());
    temp.SetSQL("SELECT COUNT(receptionroomid) AS roomcount, MAX(number) AS top FROM receptionroom");
    DB_VERIFY(temp.Open());
    QCOMPARE(temp.FieldCount(), 2);
    QCOMPARE(temp.FieldByName("roomcount").AsInteger(), 3);
    QCOMPARE(temp.FieldByName("top").AsString(), QString("201"));
    temp.Close();
    QCOMPARE(temp.FieldCount(), 0); // fields of a result go with it
    temp.SetSQL("SELECT number FROM receptionroom");
    // The same query object opens with a different statement and now has one field, so nothing of
    // the two earlier fields may linger.
    DB_VERIFY(temp.Open());
    QCOMPARE(temp.FieldCount(), 1);
}

// The statement leaves out four declared fields. Open() has to refuse, name the first of them in
// order of declaration, and leave the query closed instead of half open.
void TestDataSet::declaredFieldMissingFromResultFailsOpen()
{
    OPEN_TEST_DATABASE(db);
    RoomsFixture fx(db.connection());
    fx.rooms.SetSQL("SELECT receptionroomid, floor, number FROM receptionroom");
    try {
        fx.rooms.Open();
        QFAIL("opened");
    } catch (const EDataSetError &e) {
        QVERIFY2(e.message().contains("description"), qPrintable(e.message()));
    }
    QVERIFY(!fx.rooms.Active());
}

void TestDataSet::parametersByNameOutsideQuotedText()
{
    OPEN_TEST_DATABASE(db);
    RoomsFixture fx(db.connection());
    TZQuery q;
    q.SetConnection(&db.connection());
    // The name floor occurs twice but is listed once, and one value serves both places. The text
    // in quotes looks like a parameter and must be left alone, which is why asking for it further
    // down raises an error.
    q.SetSQL("SELECT number FROM receptionroom WHERE (floor = :floor OR floor = :floor + 1) "
             "AND description <> ':notaparam' AND number LIKE :prefix ORDER BY number");
    QCOMPARE(q.ParamNames(), QStringList({"floor", "prefix"}));
    q.ParamByName("floor").SetAsInteger(1);
    q.ParamByName("prefix").SetAsString("10%");
    DB_VERIFY(q.Open());
    // With floor 1 the condition admits floors 1 and 2, and the prefix 10% leaves 101 and 102 of
    // those.
    QCOMPARE(walk(q, "number"), QStringList({"101"})); // 102 has no description: NULL <> text is not true
    QVERIFY_THROWS_EXCEPTION(EDataSetError, q.ParamByName("notaparam"));

    // replacing the text keeps the values of names that stay
    q.SetSQL("SELECT number FROM receptionroom WHERE floor = :floor ORDER BY number");
    // The query was still open when its text changed, and floor still has the value 1 set for the
    // first statement. Open() runs the new text, and both rooms of floor 1 appear.
    DB_VERIFY(q.Open());
    QCOMPARE(walk(q, "number"), QStringList({"101", "102"}));
    // an unset parameter matches nothing rather than failing or matching everything
    q.SetSQL("SELECT number FROM receptionroom WHERE number = :missing");
    DB_VERIFY(q.Open());
    QVERIFY(q.IsEmpty());
}

// Fixes how Bof and Eof behave, which loops such as walk() depend on. Standing on the last row is
// not yet Eof when the cursor got there by Next(); a further step has to fail first. Last() sets
// Eof at once.
void TestDataSet::cursorWalksAndReportsEnds()
{
    OPEN_TEST_DATABASE(db);
    RoomsFixture fx(db.connection());
    fx.rooms.SetSQL("SELECT * FROM receptionroom ORDER BY number");
    QVERIFY(!fx.rooms.Active());
    DB_VERIFY(fx.rooms.Open());
    QVERIFY(fx.rooms.Active());
    QCOMPARE(fx.rooms.State(), TDataSetState::Browse);
    QCOMPARE(fx.rooms.RecordCount(), 3);
    QVERIFY(fx.rooms.Bof());
    QVERIFY(!fx.rooms.Eof());
    QCOMPARE(fx.f("number").AsString(), QString("101"));
    fx.rooms.Next();
    fx.rooms.Next();
    QCOMPARE(fx.f("number").AsString(), QString("201"));
    QVERIFY(!fx.rooms.Eof());
    fx.rooms.Next(); // past the last row: Eof, cursor stays
    QVERIFY(fx.rooms.Eof());
    QCOMPARE(fx.f("number").AsString(), QString("201"));
    fx.rooms.Prior();
    QVERIFY(!fx.rooms.Eof());
    // RecNo counts from 1. Of 101, 102 and 201 the cursor stood on the third, and Prior() moves it
    // to the second, clearing Eof as it goes.
    QCOMPARE(fx.rooms.RecNo(), 2);
    fx.rooms.First();
    fx.rooms.Prior();
    QVERIFY(fx.rooms.Bof());
    fx.rooms.Last();
    QVERIFY(fx.rooms.Eof());
    QCOMPARE(fx.f("number").AsString(), QString("201"));

    // one row: stepping past it leaves the beginning behind
    fx.rooms.Close();
    fx.rooms.SetSQL("SELECT * FROM receptionroom WHERE number = '101'");
    DB_VERIFY(fx.rooms.Open());
    QVERIFY(fx.rooms.Bof() && !fx.rooms.Eof());
    fx.rooms.Next();
    // With one row the cursor has nowhere to go, but the flags still change: Next() clears Bof and
    // sets Eof, and Prior() turns both round. Without that a loop over a single row would not end.
    QVERIFY(!fx.rooms.Bof() && fx.rooms.Eof());
    fx.rooms.Prior();
    QVERIFY(fx.rooms.Bof() && !fx.rooms.Eof());

    fx.rooms.Close();
    fx.rooms.SetSQL("SELECT * FROM receptionroom WHERE receptionroomid = -1");
    DB_VERIFY(fx.rooms.Open());
    QVERIFY(fx.rooms.IsEmpty());
    // An empty result is at both ends at once, so a loop up to Eof does not run at all. Reading a
    // field then gives null and raises no error.
    QVERIFY(fx.rooms.Bof() && fx.rooms.Eof());
    QCOMPARE(fx.rooms.RecordCount(), 0);
    QVERIFY(fx.f("number").IsNull());
}

// Follows one dataset through its states in a single run, each part starting from the rows the
// part before left behind. The statement orders by number, so the rows begin as 101, 102, 201.
void TestDataSet::statesFollowEditAppendInsertPostCancelDelete()
{
    OPEN_TEST_DATABASE(db);
    RoomsFixture fx(db.connection());
    fx.rooms.SetSQL("SELECT * FROM receptionroom ORDER BY number");
    DB_VERIFY(fx.rooms.Open());

    fx.rooms.Next(); // on 102
    DB_VERIFY(fx.rooms.Insert()); // at the cursor
    QCOMPARE(fx.rooms.State(), TDataSetState::Insert);
    // The new row takes position 2, in front of 102, on which the cursor stood.
    QCOMPARE(fx.rooms.RecNo(), 2);
    QCOMPARE(fx.rooms.RecordCount(), 3); // the new row counts once posted
    fx.rooms.Cancel(); // an unposted new row disappears
    QCOMPARE(fx.rooms.State(), TDataSetState::Browse);
    QCOMPARE(walk(fx.rooms, "number"), QStringList({"101", "102", "201"}));

    fx.rooms.Append();
    // Append() places the new row behind the last one, so it is row 4 although three rows are
    // counted until the post.
    QCOMPARE(fx.rooms.RecNo(), 4);
    fx.f("floor").SetValue(3);
    fx.f("number").SetValue("301");
    DB_VERIFY(fx.rooms.Post());
    QCOMPARE(fx.rooms.State(), TDataSetState::Browse);
    QCOMPARE(fx.rooms.RecordCount(), 4);

    fx.rooms.First();
    fx.rooms.Edit();
    QCOMPARE(fx.rooms.State(), TDataSetState::Edit);
    fx.f("description").SetValue("Changed");
    QCOMPARE(fx.f("description").AsString(), QString("Changed"));
    // Cancel() brings back the text from before Edit(). The check of the stored value shows that
    // the change did not reach the table in between.
    fx.rooms.Cancel();
    QCOMPARE(fx.f("description").AsString(), QString("Sea view"));
    QCOMPARE(fx.stored("description", "101").toString(), QString("Sea view"));

    fx.rooms.Edit();
    fx.f("description").SetValue("Moved on");
    fx.rooms.Next(); // leaving a changed row posts it
    QCOMPARE(fx.stored("description", "101").toString(), QString("Moved on"));

    fx.rooms.Last();
    // The last row is the posted 301. With nothing behind it, the cursor falls back to 201, and
    // the table again holds three rows.
    DB_VERIFY(fx.rooms.Delete());
    QCOMPARE(fx.rooms.RecordCount(), 3);
    QCOMPARE(fx.f("number").AsString(), QString("201")); // the cursor stays near where it was
    QCOMPARE(db->scalar("SELECT COUNT(*) FROM receptionroom").toInt(), 3);
}

// A field does not switch its dataset to Edit by itself: setting it in Browse raises an error and
// the state stays as it was. Edit() in turn needs an open dataset.
void TestDataSet::settingAFieldWhileBrowsingIsAnError()
{
    OPEN_TEST_DATABASE(db);
    RoomsFixture fx(db.connection());
    DB_VERIFY(fx.rooms.Open());
    QVERIFY_THROWS_EXCEPTION(EDataSetError, fx.f("number").SetValue("999"));
    QCOMPARE(fx.rooms.State(), TDataSetState::Browse);
    fx.rooms.Close();
    QVERIFY_THROWS_EXCEPTION(EDataSetError, fx.rooms.Edit());
}

// The order inside Post() matters here: BeforePost runs first and the required check follows. The
// handler supplies floor, so the refusal is about number alone.
void TestDataSet::postRunsHandlersThenRefusesMissingRequiredField()
{
    OPEN_TEST_DATABASE(db);
    RoomsFixture fx(db.connection());
    DB_VERIFY(fx.rooms.Open());
    QStringList calls;
    fx.rooms.BeforePost = [&](TDataSet &ds) {
        calls << "before";
        ds.FieldByName("floor").SetValue(4); // a handler may still fill a required field
    };
    fx.rooms.Append();
    // Empty text counts as missing for a required field, just like null.
    fx.f("number").SetValue("");
    try {
        fx.rooms.Post();
        QFAIL("posted");
    } catch (const EValidationError &e) {
        QVERIFY2(e.message().contains("\"Broj\""), qPrintable(e.message())); // the label, not the name
    }
    QCOMPARE(calls, QStringList({"before"}));
    QCOMPARE(fx.rooms.State(), TDataSetState::Insert);
    // The row is still in Insert after the refusal, so it can be corrected and posted again. The
    // handler runs a second time, and floor 4 reaches the table.
    fx.f("number").SetValue("401");
    DB_VERIFY(fx.rooms.Post());
    QCOMPARE(fx.stored("floor", "401").toInt(), 4);
}

// Here the refusal comes from the database and not from a check in the dataset, so it arrives as
// an EDatabaseError. The typed values must survive it, so that changing the number alone is enough
// for a second post.
void TestDataSet::refusedPostKeepsTheRowInItsEditingState()
{
    OPEN_TEST_DATABASE(db);
    RoomsFixture fx(db.connection());
    DB_VERIFY(fx.rooms.Open());
    fx.rooms.Append();
    fx.f("floor").SetValue(1);
    fx.f("number").SetValue("101"); // taken: the unique key refuses it
    fx.f("description").SetValue("typed by the clerk");
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, fx.rooms.Post());
    QCOMPARE(fx.rooms.State(), TDataSetState::Insert);
    QCOMPARE(fx.f("description").AsString(), QString("typed by the clerk"));
    fx.f("number").SetValue("103");
    DB_VERIFY(fx.rooms.Post());
    QCOMPARE(fx.stored("description", "103").toString(), QString("typed by the clerk"));
}

void TestDataSet::failedUnitOfWorkTakesBackWhatItsDataSetsShow_data()
{
    // The words are looked up with contains(), so a row may name several changes. The test runs
    // them in the fixed order edit, delete, append, whatever the order in the text.
    QTest::addColumn<QString>("change");   // what the unit of work posts on the rooms dataset
    QTest::addColumn<int>("stateAfter");   // of the dataset once the unit failed
    QTest::newRow("append") << "append" << int(TDataSetState::Insert);
    QTest::newRow("edit") << "edit" << int(TDataSetState::Edit);
    QTest::newRow("delete") << "delete" << int(TDataSetState::Browse);
    // Two posts fail together here. The dataset returns to the state before the first of them,
    // with 102 in Edit, and the row appended later is gone.
    QTest::newRow("edit, then append") << "edit append" << int(TDataSetState::Edit); // the first post's row
}

// Posts through a dataset inside a transaction, then makes a later statement of the same unit
// fail. The rollback has to undo both the table and what the dataset took over from its posts,
// including a key read back for a new row.
void TestDataSet::failedUnitOfWorkTakesBackWhatItsDataSetsShow()
{
    QFETCH(QString, change);
    QFETCH(int, stateAfter);
    OPEN_TEST_DATABASE(db);
    RoomsFixture fx(db.connection());
    fx.rooms.SetSortedFields("number");
    DB_VERIFY(fx.rooms.Open());
    // A text copy of the whole table, compared after the failure to show that no column of any row
    // was left changed.
    const QString before = queryRowsText(db.connection(), "SELECT * FROM receptionroom ORDER BY number");
    QVERIFY(fx.rooms.Locate("number", "102"));
    try {
        // Declared inside the try block, so its destructor runs while the exception unwinds. By
        // the time the handler is entered the unit has ended without a commit, and the checks
        // below see the state after the rollback.
        TTransaction unit(db.connection());
        if (change.contains("edit")) {
            fx.rooms.Edit();
            fx.f("description").SetValue("edited in the unit");
            fx.rooms.Post();
        }
        if (change.contains("delete"))
            fx.rooms.Delete();
        if (change.contains("append")) {
            fx.rooms.Append();
            fx.f("floor").SetValue(3);
            fx.f("number").SetValue("301");
            fx.f("description").SetValue("typed by the clerk");
            fx.rooms.Post();
            QVERIFY(!fx.f("receptionroomid").IsNull()); // the key, read back inside the unit
        }
        db->exec("INSERT INTO receptionroom (floor, number) VALUES (1, '101')"); // a taken number ends the unit
        QFAIL("the taken number was stored");
    } catch (const EDatabaseError &e) {
        // Makes sure the unit ended for the intended reason, the taken number, and not because one
        // of the posts before it failed.
        QCOMPARE(e.kind(), EDatabaseError::Kind::Duplicate);
    }
    QVERIFY(!db->InTransaction());
    QCOMPARE(queryRowsText(db.connection(), "SELECT * FROM receptionroom ORDER BY number"), before);

    // The screen shows only what the database holds, and the row as it was before its post.
    QCOMPARE(int(fx.rooms.State()), stateAfter);
    // Three rows in each case: a deleted row is back, and an appended one is unposted again and so
    // is not counted.
    QCOMPARE(fx.rooms.RecordCount(), 3);
    if (fx.rooms.State() == TDataSetState::Insert) {
        QVERIFY(fx.f("receptionroomid").IsNull()); // no key read back
        QCOMPARE(fx.f("number").AsString(), QString("301"));
        QCOMPARE(fx.f("description").AsString(), QString("typed by the clerk"));
        QVERIFY(fx.rooms.Modified());
        // The key must be null before this post. A key left from the undone insert would name a
        // row that no longer exists; instead the row is inserted afresh, which gives four rows and
        // a key that matches the stored one.
        DB_VERIFY(fx.rooms.Post()); // stored now, as its own row, once
        QCOMPARE(db->scalar("SELECT receptionroomid FROM receptionroom WHERE number = '301'").toLongLong(),
                 fx.f("receptionroomid").AsLargeInt());
        QCOMPARE(db->scalar("SELECT COUNT(*) FROM receptionroom").toInt(), 4);
        // The remaining checks expect the cursor on 102, which does not hold for the appended row.
        return;
    }
    QCOMPARE(fx.f("number").AsString(), QString("102"));
    if (fx.rooms.State() == TDataSetState::Edit) {
        QCOMPARE(fx.f("description").AsString(), QString("edited in the unit"));
        QVERIFY(fx.rooms.Modified());
        // Removes the text that was handed back for editing, so that the check below sees the
        // stored description, which is null for 102.
        fx.rooms.Cancel();
    }
    QVERIFY(fx.f("description").IsNull()); // the stored row is the database's again
    QCOMPARE(walk(fx.rooms, "number"), (QStringList{"101", "102", "201"}));
}

// Posts into a query that joins three tables. The insert may write just the columns of
// receptiondocument, although the dataset also declares the two names computed from the joined
// tables.
void TestDataSet::insertWritesOnlyTableColumnsAndReadsTheKeyBack()
{
    OPEN_TEST_DATABASE(db);
    DB_VERIFY(ensureSchema(db.connection()));
    DB_VERIFY(db->exec("INSERT INTO receptionvisitor (firstname, lastname) VALUES ('Ana', 'Ilić')"));
    const qint64 visitor = db->lastInsertId();
    TZQuery docs;
    docs.SetConnection(&db.connection());
    docs.SetRequestLive(true);
    // The condition on key -1 matches nothing, so the dataset opens empty and serves for inserting
    // alone. The rd.* part supplies the columns of the table the rows are written to.
    docs.SetSQL(QStringList{
        "SELECT DISTINCT rd.*,CONCAT(rv.firstname,' ',rv.lastname) AS visitorname,CONCAT(u.firstname,' ',u.lastname) AS username",
        "FROM receptiondocument AS rd",
        "  LEFT JOIN receptionvisitor AS rv ON rv.receptionvisitorid = rd.receptionvisitorid",
        "  LEFT JOIN user AS u ON u.userid = rd.userid ",
        "WHERE rd.receptiondocumentid = -1"});
    docs.AddField("receptiondocumentid", TFieldKind::LargeInt);
    docs.AddField("number", TFieldKind::String, 30);
    docs.AddField("comment", TFieldKind::String, 255);
    docs.AddField("userid", TFieldKind::LargeInt);
    docs.AddField("receptiondocumenttype", TFieldKind::String, 1);
    docs.AddField("receptionvisitorid", TFieldKind::LargeInt);
    docs.AddField("arrivaldate", TFieldKind::DateTime);
    docs.AddField("departuredate", TFieldKind::DateTime);
    docs.AddField("visitorname", TFieldKind::String, 101);
    docs.AddField("username", TFieldKind::String, 101);
    DB_VERIFY(docs.Open());
    QVERIFY(docs.IsEmpty());

    const QDateTime arrival(QDate(2024, 6, 1), QTime(14, 0, 0));
    docs.Append();
    docs.FieldByName("number").SetValue("001/24");
    docs.FieldByName("receptiondocumenttype").SetValue("R");
    docs.FieldByName("receptionvisitorid").SetValue(visitor);
    docs.FieldByName("visitorname").SetValue("shown only"); // computed: never written
    docs.FieldByName("username").SetValue("shown only");
    docs.FieldByName("userid").SetValue(77); // a user the user table does not hold
    docs.FieldByName("arrivaldate").SetValue(arrival);
    docs.FieldByName("departuredate").SetValue(arrival.addDays(2));
    DB_VERIFY(docs.Post());
    // The test does not set this field; Post() has read the generated key back into it. The
    // comparison with the highest stored key shows that it belongs to this row.
    const qint64 key = docs.FieldByName("receptiondocumentid").AsLargeInt();
    QVERIFY(key > 0);
    QCOMPARE(db->scalar("SELECT MAX(receptiondocumentid) FROM receptiondocument").toLongLong(), key);
    // A post does not run the query again, so the computed field keeps the text it was given until
    // the dataset is reopened.
    QCOMPARE(docs.FieldByName("visitorname").AsString(), QString("shown only"));

    // reopened, the computed columns come from the joins: no user row, so no user name
    docs.Close();
    // Swaps the condition inside the query's own text, so the reopened statement has the same
    // joins and columns but finds the stored document.
    docs.SetSQL(QString(docs.SQL()).replace("rd.receptiondocumentid = -1", "rd.receptiondocumentid > 0"));
    DB_VERIFY(docs.Open());
    QCOMPARE(docs.RecordCount(), 1);
    QCOMPARE(docs.FieldByName("visitorname").AsString(), QString("Ana Ilić"));
    // No user has the id 77. The LEFT JOIN still returns the document, and its computed user name
    // is null.
    QVERIFY(docs.FieldByName("username").IsNull());
    QCOMPARE(docs.FieldByName("arrivaldate").AsDateTime(), arrival);
}

// Two connections work on the same row. The update must name the row by its key and carry just the
// fields changed here, so that it neither misses the row nor overwrites what the other connection
// stored.
void TestDataSet::updateWritesChangedColumnsFoundByKeyAlone()
{
    OPEN_TEST_DATABASE(db);
    RoomsFixture fx(db.connection());
    fx.rooms.SetSQL("SELECT * FROM receptionroom ORDER BY number");
    DB_VERIFY(fx.rooms.Open());
    // another desk changes the row after we read it
    std::unique_ptr<TZConnection> desk2;
    DB_VERIFY(desk2 = db.openSecond());
    DB_VERIFY(desk2->exec("UPDATE receptionroom SET description = 'Desk 2', number = '101a' WHERE number = '101'"));

    fx.rooms.Edit();
    fx.f("floor").SetValue(5);
    // The dataset still shows number 101 and description Sea view. Had the post searched by the
    // old number it would have found nothing, and had it written the whole row, Desk 2 would be
    // lost.
    DB_VERIFY(fx.rooms.Post()); // found by key, though its number changed; only floor written
    QCOMPARE(fx.stored("floor", "101a").toInt(), 5);
    QCOMPARE(fx.stored("description", "101a").toString(), QString("Desk 2"));

    // a row the other desk deleted is reported, not silently lost
    DB_VERIFY(desk2->exec("DELETE FROM receptionroom WHERE number = '101a'"));
    fx.rooms.Edit();
    fx.f("floor").SetValue(6);
    // The update matches no row now. That counts as a failure, and the dataset stays in Edit with
    // the typed value instead of showing a change that was not stored.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, fx.rooms.Post());
    QCOMPARE(fx.rooms.State(), TDataSetState::Edit);
}

// The number is changed in the table after the dataset has read it, so the row on screen still
// says 101. Deleting by key removes the renamed row and leaves the other two.
void TestDataSet::deleteFindsTheRowByKey()
{
    OPEN_TEST_DATABASE(db);
    RoomsFixture fx(db.connection());
    fx.rooms.SetSQL("SELECT * FROM receptionroom ORDER BY number");
    DB_VERIFY(fx.rooms.Open());
    DB_VERIFY(db->exec("UPDATE receptionroom SET number = 'renamed' WHERE number = '101'"));
    DB_VERIFY(fx.rooms.Delete());
    QCOMPARE(db->scalar("SELECT COUNT(*) FROM receptionroom WHERE number = 'renamed'").toInt(), 0);
    QCOMPARE(db->scalar("SELECT COUNT(*) FROM receptionroom").toInt(), 2);
}

// On Append() the column defaults are filled in first and OnNewRecord runs after them. The handler
// can therefore read a default and replace it, and its value wins.
void TestDataSet::newRowStartsWithColumnDefaultsThenHandler()
{
    OPEN_TEST_DATABASE(db);
    RoomsFixture fx(db.connection());
    DB_VERIFY(fx.rooms.Open());
    QVariant seenByHandler;
    fx.rooms.OnNewRecord = [&](TDataSet &ds) {
        seenByHandler = ds.FieldByName("roomsnumber").Value();
        ds.FieldByName("maxcapacity").SetValue(4);
    };
    DB_VERIFY(fx.rooms.Append());
    // The default of 1 was already in place when the handler looked at the field.
    QCOMPARE(seenByHandler.toInt(), 1);
    QCOMPARE(fx.f("defaultcapacity").AsInteger(), 1);
    QCOMPARE(fx.f("maxcapacity").AsInteger(), 4);
    QVERIFY(fx.f("floor").IsNull()); // no default: left to the clerk
    // Holds even though the handler has set maxcapacity: values set during OnNewRecord are part of
    // the starting row and do not count as input.
    QVERIFY(!fx.rooms.Modified());   // defaults alone do not make a change
    fx.rooms.Next();                 // so leaving the row drops it
    QCOMPARE(fx.rooms.RecordCount(), 3);

    fx.rooms.OnNewRecord = [](TDataSet &) { throw EValidationError("no security module"); };
    // The exception of the handler reaches the caller of Append(), and the row already begun is
    // withdrawn.
    QVERIFY_THROWS_EXCEPTION(EValidationError, fx.rooms.Append());
    QCOMPARE(fx.rooms.State(), TDataSetState::Browse); // a failed append leaves no half row
    QCOMPARE(fx.rooms.RecordCount(), 3);
}

void TestDataSet::sortedFieldsIsAStableSortKeptOverReopen()
{
    OPEN_TEST_DATABASE(db);
    RoomsFixture fx(db.connection());
    // The two further rooms give three rows on floor 1 and two on floor 2, so a sort by floor has
    // ties whose order can be observed.
    DB_VERIFY(db->exec("INSERT INTO receptionroom (floor, number) VALUES (2, '202'), (1, '103')"));
    fx.rooms.SetSQL("SELECT * FROM receptionroom ORDER BY number");
    DB_VERIFY(fx.rooms.Open());
    // floor descending; rows of one floor keep the statement's order
    DB_VERIFY(fx.rooms.SetSortedFields("floor DESC"));
    QCOMPARE(walk(fx.rooms, "number"), QStringList({"201", "202", "101", "102", "103"}));
    // Each name may carry its own direction: floors ascend, and inside a floor the numbers
    // descend, which gives 103, 102, 101 and then 202, 201.
    DB_VERIFY(fx.rooms.SetSortedFields("floor, number DESC"));
    QCOMPARE(walk(fx.rooms, "number"), QStringList({"103", "102", "101", "202", "201"}));
    fx.rooms.Close();
    DB_VERIFY(fx.rooms.Open());
    // The order is a property of the dataset and not of the rows read: it is applied again after
    // Close() and Open(), over the ORDER BY of the statement.
    QCOMPARE(walk(fx.rooms, "number"), QStringList({"103", "102", "101", "202", "201"}));
    // A word behind the field name that is no known direction is refused instead of being ignored.
    QVERIFY_THROWS_EXCEPTION(EDataSetError, fx.rooms.SetSortedFields("floor sideways"));
}

void TestDataSet::sortOfManyEqualKeysKeepsTheirOrder()
{
    // Enough rows that an unstable sort would reorder equal keys (short runs sort stably anyway).
    TClientDataSet ds;
    ds.AddField("key", TFieldKind::Integer);
    ds.AddField("seq", TFieldKind::Integer);
    ds.CreateDataSet();
    for (int i = 0; i < 300; ++i) {
        ds.Append();
        // As 7 leaves the remainder 1 when divided by 3, the keys run 0, 1, 2, 0, 1, 2 and so on.
        // Each of the three keys gets 100 rows, spread evenly over the input, while seq records
        // the order in which they came.
        ds.FieldByName("key").SetValue((i * 7) % 3);
        ds.FieldByName("seq").SetValue(i);
        ds.Post();
    }
    DB_VERIFY(ds.SetSortedFields("key DESC"));
    // The start value 3 lies above the highest key, 2, so the first row counts as the start of a
    // new group and its seq is not compared.
    int lastKey = 3, lastSeq = -1, rows = 0;
    for (ds.First(); !ds.Eof(); ds.Next(), ++rows) {
        const int key = ds.FieldByName("key").AsInteger();
        const int seq = ds.FieldByName("seq").AsInteger();
        QVERIFY(key <= lastKey);
        // Inside a group seq must rise. At the first row of the next key the comparison is
        // skipped, as seq starts low again there.
        if (key == lastKey)
            QVERIFY2(seq > lastSeq, qPrintable(QStringLiteral("row %1 of key %2 moved").arg(seq).arg(key)));
        lastKey = key;
        lastSeq = seq;
    }
    QCOMPARE(rows, 300);
}

void TestDataSet::editToTheValueAnotherDeskStoredPosts()
{
    // The update finds its row but changes nothing: matched, not changed, rows decide.
    OPEN_TEST_DATABASE(db);
    RoomsFixture fx(db.connection());
    DB_VERIFY(fx.rooms.Open());
    QVERIFY(fx.rooms.Locate("number", QStringLiteral("101")));
    std::unique_ptr<TZConnection> desk2;
    DB_VERIFY(desk2 = db.openSecond());
    // The dataset still holds floor 1, so setting 5 below is a real change for it and an update is
    // sent, although the table already has 5. A count of changed rows would be 0 and would look
    // the same as a deleted row.
    DB_VERIFY(desk2->exec("UPDATE receptionroom SET floor = 5 WHERE number = '101'"));
    fx.rooms.Edit();
    fx.f("floor").SetValue(5);
    DB_VERIFY(fx.rooms.Post());
    QCOMPARE(fx.rooms.State(), TDataSetState::Browse);
    QCOMPARE(fx.stored("floor", "101").toInt(), 5);
}

// The rows are searched in the order 101, 102, 201. Field names are separated by semicolons and
// pair up with the values by position.
void TestDataSet::locateOnSeveralFields_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<int>("options");
    QTest::addColumn<QString>("found"); // number of the row found, empty for none
    QTest::newRow("one key") << "number" << QVariantList{"201"} << 0 << "201";
    QTest::newRow("two keys") << "floor;description" << QVariantList{1, "Sea view"} << 0 << "101";
    QTest::newRow("first match in order") << "floor" << QVariantList{1} << 0 << "101";
    QTest::newRow("case differs") << "description" << QVariantList{"sea VIEW"} << 0 << "";
    QTest::newRow("case-insensitive") << "description" << QVariantList{"sea VIEW"} << int(loCaseInsensitive) << "101";
    QTest::newRow("partial") << "description" << QVariantList{"Qui"} << int(loPartialKey) << "201";
    // The number is given as the text "2" and still matches the integer field, while the prefix
    // and case options apply to the description.
    QTest::newRow("partial both") << "floor;description" << QVariantList{"2", "qUI"} << int(loPartialKey | loCaseInsensitive) << "201";
    // A null in the values finds a null in the row. This matches 102 and passes over 101, which is
    // on the same floor but has a description.
    QTest::newRow("null value") << "floor;description" << QVariantList{1, QVariant()} << 0 << "102";
    QTest::newRow("empty partial text matches a null field") << "floor;description" << QVariantList{1, ""}
                                                             << int(loPartialKey) << "101";
    // Both rooms 101 and 102 have a number that begins with 10, and the empty text rules out
    // neither, so the first in order is found.
    QTest::newRow("empty partial text restricts nothing") << "description;number" << QVariantList{"", "10"}
                                                          << int(loPartialKey) << "101";
    QTest::newRow("partial is a prefix, not a substring") << "description" << QVariantList{"iet"} << int(loPartialKey) << "";
    QTest::newRow("none") << "floor" << QVariantList{9} << 0 << "";
}

void TestDataSet::locateOnSeveralFields()
{
    QFETCH(QString, keys);
    QFETCH(QVariantList, values);
    QFETCH(int, options);
    QFETCH(QString, found);
    OPEN_TEST_DATABASE(db);
    RoomsFixture fx(db.connection());
    fx.rooms.SetSQL("SELECT * FROM receptionroom ORDER BY number");
    DB_VERIFY(fx.rooms.Open());
    // Starting on the last row shows that a search covers the rows from the top and not just those
    // behind the cursor: 101 is found from here. It also gives a miss a known row to stay on.
    fx.rooms.Last();
    bool hit = false;
    DB_VERIFY(hit = fx.rooms.Locate(keys, values, options));
    QCOMPARE(hit, !found.isEmpty());
    QCOMPARE(fx.f("number").AsString(), found.isEmpty() ? QString("201") : found); // a miss does not move
}

// A post, an append, a delete, a reopen or a new order shows in the next search.
void TestDataSet::locateSeesEveryChangeOfTheRows_data()
{
    // Whether SetSearchedFields() names the fields before the query opens. The answers must be the
    // same either way.
    QTest::addColumn<bool>("declared");
    QTest::newRow("texts folded by the searches") << false;
    QTest::newRow("texts folded when read (searched fields declared)") << true;
}

// Changes the rows in one way after another and searches after each. Whatever a search keeps from
// an earlier one must not outlive a change, or it would find a text that is gone or miss a new
// one.
void TestDataSet::locateSeesEveryChangeOfTheRows()
{
    QFETCH(bool, declared);
    OPEN_TEST_DATABASE(db);
    RoomsFixture fx(db.connection());
    if (declared)
        fx.rooms.SetSearchedFields("number; description");
    fx.rooms.SetSQL("SELECT * FROM receptionroom ORDER BY number");
    DB_VERIFY(fx.rooms.Open());
    const TLocateOptions prefix = loPartialKey | loCaseInsensitive;
    // Looks for a description by its beginning, ignoring case, and returns the number of the room
    // found, or an empty string. It moves the cursor on a hit, and later steps build on where it
    // stands.
    const auto found = [&](const QString &text) {
        return fx.rooms.Locate("description", QVariantList{text}, prefix) ? fx.f("number").AsString() : QString();
    };
    QCOMPARE(found("sea"), QString("101"));

    QVERIFY(fx.rooms.Locate("number", QVariantList{"101"}));
    fx.rooms.Edit();
    fx.f("description").SetValue("Šumski pogled");
    DB_VERIFY(fx.rooms.Post());
    // Room 101 was the one description that began with sea, and its text has just been replaced.
    QCOMPARE(found("sea"), QString());
    QCOMPARE(found("šUM"), QString("101")); // letters beyond ASCII, either case

    DB_VERIFY(fx.rooms.Append());
    fx.f("floor").SetValue(3);
    fx.f("number").SetValue("301");
    fx.f("description").SetValue("Quiet too");
    fx.f("defaultcapacity").SetValue(1);
    fx.f("maxcapacity").SetValue(1);
    fx.f("roomsnumber").SetValue(1);
    DB_VERIFY(fx.rooms.Post());
    QCOMPARE(found("quiet t"), QString("301"));
    // The shorter text fits both Quiet and Quiet too; 201 stands before the appended 301.
    QCOMPARE(found("quiet"), QString("201"));

    fx.rooms.SetSortedFields("number DESC");
    QCOMPARE(found("quiet"), QString("301")); // the first in the order shown

    // Deletes 301, the row on which the search above has left the cursor. No other description
    // begins with "quiet t", so the next search finds nothing.
    DB_VERIFY(fx.rooms.Delete());
    QCOMPARE(found("quiet t"), QString());

    // Written past the dataset, so the new text becomes visible to it by closing and opening
    // again.
    DB_VERIFY(db->exec("UPDATE receptionroom SET description = 'Garden' WHERE number = '102'"));
    fx.rooms.Close();
    DB_VERIFY(fx.rooms.Open());
    QCOMPARE(found("GARD"), QString("102"));

    // A row after the one that search stopped at, changed and saved, is found by its new text,
    // folded and as stored alike.
    QVERIFY(fx.rooms.Locate("number", QVariantList{"201"}));
    fx.rooms.Edit();
    fx.f("description").SetValue("Garden view");
    DB_VERIFY(fx.rooms.Post());
    // Room 102 holds just Garden, which is shorter than the text wanted, so the row changed a
    // moment ago is the one match.
    QCOMPARE(found("garden v"), QString("201"));
    QVERIFY(fx.rooms.Locate("description", QVariantList{"Garden view"}));
    QCOMPARE(fx.f("number").AsString(), QString("201"));
    QVERIFY(!fx.rooms.Locate("description", QVariantList{"garden view"})); // as stored: the case counts
    // The old text of 201 must be gone for the exact search too.
    QVERIFY(!fx.rooms.Locate("description", QVariantList{"Quiet"}));
}

// Texts compared letter by letter as the search folds them: the answer is Qt's own
// case-insensitive comparison, beyond ASCII and across surrogate pairs too.
void TestDataSet::caseInsensitiveLocateAnswersAsQtCompares_data()
{
    // There is no column for the expected answer. The test works it out from Qt's own comparison,
    // so a pair can be added here without deciding what the result should be.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("wanted");
    QTest::newRow("ASCII") << "Sea View" << "sEA vIEW";
    QTest::newRow("ASCII, a letter differs") << "Sea View" << "sea vie_";
    QTest::newRow("Serbian Latin") << "Đorđe Šobić" << "đORĐE šOBIĆ";
    QTest::newRow("digraph letters") << "ǅuro" << "ǆuro";
    QTest::newRow("Greek final sigma") << "ΣΟΦΟΣ" << "σοφος";
    QTest::newRow("Cyrillic") << "Ђорђе" << "ђорђе";
    QTest::newRow("Deseret, outside the BMP") << QString::fromUtf8("\xF0\x90\x90\x80\xF0\x90\x90\x81") << QString::fromUtf8("\xF0\x90\x90\xA8\xF0\x90\x90\xA9");
    QTest::newRow("a lone surrogate") << QString(QChar(0xD801)) + "a" << QString(QChar(0xD801)) + "A";
    QTest::newRow("wanted longer than stored") << "Se" << "sea";
    QTest::newRow("empty stored") << "" << "a";
    QTest::newRow("dotted capital I") << "İstanbul" << "istanbul";
}

void TestDataSet::caseInsensitiveLocateAnswersAsQtCompares()
{
    QFETCH(QString, stored);
    QFETCH(QString, wanted);
    TClientDataSet cds;
    cds.AddField("name", TFieldKind::String, 40);
    cds.CreateDataSet();
    // The first row holds a text that none of the wanted ones match, so a hit has to come from the
    // second row and not from the place where the cursor or the search begins.
    for (const QString &text : {QStringLiteral("zzz"), stored}) {
        cds.Append();
        cds.FieldByName("name").SetValue(text);
        cds.Post();
    }
    // Each wanted text is tried whole and cut to its first two UTF-16 units. For "Sea View" the
    // short form "sE" is a prefix but not equal, so the two search modes must answer differently.
    for (const QString &w : {wanted, wanted.left(2)}) {
        const bool equal = QString::compare(stored, w, Qt::CaseInsensitive) == 0;
        const bool prefix = QStringView(stored).startsWith(w, Qt::CaseInsensitive);
        QCOMPARE(cds.Locate("name", QVariantList{w}, loCaseInsensitive), equal);
        QCOMPARE(cds.Locate("name", QVariantList{w}, loCaseInsensitive | loPartialKey), prefix);
    }
}

// DisableControls() and EnableControls() are counted, so nested use is possible. While the count
// is above zero nothing is passed on, and the last EnableControls() sends one notification for
// whatever happened in between.
void TestDataSet::disabledControlsHoldBackNotifications()
{
    OPEN_TEST_DATABASE(db);
    RoomsFixture fx(db.connection());
    DB_VERIFY(fx.rooms.Open());
    TDataSource source(nullptr, &fx.rooms);
    QSignalSpy scrolls(&source, &TDataSource::scrolled);
    QSignalSpy changes(&source, &TDataSource::dataSetChanged);
    fx.rooms.DisableControls();
    fx.rooms.DisableControls();
    fx.rooms.Next();
    // An edit and its cancel belong to the part held back: they make the catch-up a change of the
    // rows and not a mere move of the cursor.
    fx.rooms.Edit();
    fx.f("description").SetValue("x");
    fx.rooms.Cancel();
    fx.rooms.EnableControls();
    QCOMPARE(scrolls.count() + changes.count(), 0); // still disabled once
    fx.rooms.EnableControls();
    QCOMPARE(scrolls.count(), 0);
    QCOMPARE(changes.count(), 1); // one catch-up notification
    fx.rooms.Next();
    QCOMPARE(scrolls.count(), 1);
    // only the cursor moved while held back: one move, the rows are not read again
    fx.rooms.DisableControls();
    fx.rooms.First();
    fx.rooms.Last();
    fx.rooms.EnableControls();
    QCOMPARE(scrolls.count(), 2);
    QCOMPARE(changes.count(), 1);
}

// Attaches a spy to each signal and performs one action at a time. The signals carry the new
// state, the changed field or the position of a row.
void TestDataSet::dataSourceForwardsNotifications()
{
    OPEN_TEST_DATABASE(db);
    RoomsFixture fx(db.connection());
    TDataSource source(nullptr, &fx.rooms);
    QSignalSpy active(&source, &TDataSource::activeChanged);
    QSignalSpy state(&source, &TDataSource::stateChanged);
    QSignalSpy record(&source, &TDataSource::recordChanged);
    QSignalSpy scrolls(&source, &TDataSource::scrolled);
    QSignalSpy inserted(&source, &TDataSource::rowInserted);
    QSignalSpy removed(&source, &TDataSource::rowRemoved);
    DB_VERIFY(fx.rooms.Open());
    QCOMPARE(active.count(), 1);
    fx.rooms.Next();
    QCOMPARE(scrolls.count(), 1);
    fx.rooms.Edit();
    // The last emission is the one that counts, since opening the dataset may already have
    // reported a state.
    QCOMPARE(state.takeLast().at(0).value<TDataSetState>(), TDataSetState::Edit);
    fx.f("description").SetValue("y");
    QCOMPARE(record.takeLast().at(0).value<TField *>(), &fx.f("description"));
    fx.rooms.Cancel();
    fx.rooms.Append();
    // Positions in these signals count from 0: the row appended behind three others is reported as
    // 3, whereas RecNo would say 4. Cancelling it reports the same position as removed.
    QCOMPARE(inserted.takeLast().at(0).toInt(), 3);
    fx.rooms.Cancel();
    QCOMPARE(removed.takeLast().at(0).toInt(), 3);

    // a source moved to another dataset forwards that one only
    TClientDataSet other;
    other.AddField("x", TFieldKind::Integer);
    other.CreateDataSet();
    // From here on the source listens to the in-memory dataset, so moving in the rooms query must
    // leave the scroll spy untouched.
    source.SetDataSet(&other);
    scrolls.clear();
    fx.rooms.First();
    QCOMPARE(scrolls.count(), 0);
}

// The limit is inclusive: 30 characters fit and 31 do not. The refusal comes from SetValue()
// itself, before any post, and the dataset stays in Edit for the next try.
void TestDataSet::textFieldRefusesTextLongerThanItsSize()
{
    OPEN_TEST_DATABASE(db);
    RoomsFixture fx(db.connection());
    DB_VERIFY(fx.rooms.Open());
    fx.rooms.Edit();
    QVERIFY_THROWS_EXCEPTION(EValidationError, fx.f("number").SetValue(QString(31, 'x')));
    DB_VERIFY(fx.f("number").SetValue(QString(30, 'x')));
    QCOMPARE(fx.f("number").AsString().size(), 30);
}

void TestDataSet::typedTextIsCheckedAgainstTheFieldKind_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("typed");
    // Three outcomes share this column: an invalid QVariant means the text is refused, a typed
    // null means it is accepted and clears the field, and anything else is the value expected.
    QTest::addColumn<QVariant>("value"); // invalid: refused
    const QDateTime noon(QDate(2024, 2, 29), QTime(12, 0));
    QTest::newRow("date-time") << int(TFieldKind::DateTime) << "29.02.2024 12:00:00" << QVariant(noon);
    QTest::newRow("date-time no seconds") << int(TFieldKind::DateTime) << "29.2.2024 12:00" << QVariant(noon);
    QTest::newRow("date-time database form") << int(TFieldKind::DateTime) << "2024-02-29 12:00:00" << QVariant(noon);
    // February 2024 has 29 days. The text is refused and not carried over into March.
    QTest::newRow("no such day") << int(TFieldKind::DateTime) << "30.02.2024 12:00:00" << QVariant();
    QTest::newRow("date") << int(TFieldKind::Date) << "01.03.2024" << QVariant(QDate(2024, 3, 1));
    QTest::newRow("not a date") << int(TFieldKind::Date) << "sutra" << QVariant();
    // Blanks around a number are ignored.
    QTest::newRow("integer") << int(TFieldKind::Integer) << " 12 " << QVariant(12);
    // The largest 32-bit integer is 2147483647, so this number must be refused rather than wrapped
    // round.
    QTest::newRow("integer too big") << int(TFieldKind::Integer) << "3000000000" << QVariant();
    // Comma and point are both read as the decimal separator and give the same 12.5.
    QTest::newRow("float comma") << int(TFieldKind::Float) << "12,5" << QVariant(12.5);
    QTest::newRow("float point") << int(TFieldKind::Float) << "12.5" << QVariant(12.5);
    QTest::newRow("float letters") << int(TFieldKind::Float) << "12a" << QVariant();
    // A QVariant built from a type alone is null but valid, which keeps this row apart from those
    // marked as refused.
    QTest::newRow("empty clears") << int(TFieldKind::Integer) << "" << QVariant(QMetaType(QMetaType::Int));
}

// Runs the texts through SetText(), the way typed input enters a field. A refused text must leave
// the field as it was, here null in a new row.
void TestDataSet::typedTextIsCheckedAgainstTheFieldKind()
{
    QFETCH(int, kind);
    QFETCH(QString, typed);
    QFETCH(QVariant, value);
    TClientDataSet ds;
    TField &f = ds.AddField("f", TFieldKind(kind)).SetDisplayLabel("Polje");
    ds.CreateDataSet();
    ds.Append();
    if (!value.isValid()) {
        QVERIFY_THROWS_EXCEPTION(EValidationError, f.SetText(typed));
        QVERIFY(f.IsNull()); // nothing half-written
        return;
    }
    DB_VERIFY(f.SetText(typed));
    if (value.isNull())
        QVERIFY(f.IsNull());
    else
        QCOMPARE(f.Value(), value);
}

// The same idea as for typed text, but for values handed over by code as a QVariant of some other
// type. A conversion is accepted if it loses nothing: 5.0 becomes 5, while 2.5 is refused for an
// integer field.
void TestDataSet::valuesFromCodeAreCheckedAtTheField_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("size");
    QTest::addColumn<QVariant>("given");
    QTest::addColumn<QVariant>("stored"); // invalid: refused
    const auto I = int(TFieldKind::Integer);
    const auto L = int(TFieldKind::LargeInt);
    const auto F = int(TFieldKind::Float);
    QTest::newRow("int from a whole double") << I << 0 << QVariant(5.0) << QVariant(5);
    QTest::newRow("int from numeric text") << I << 0 << QVariant(" 42 ") << QVariant(42);
    QTest::newRow("int from 64-bit in range") << I << 0 << QVariant(qint64(-7)) << QVariant(-7);
    // Five thousand million fits the 64-bit value given but not the 32-bit field, so the range of
    // the field decides.
    QTest::newRow("int too big") << I << 0 << QVariant(qint64(5000000000)) << QVariant();
    QTest::newRow("int fraction") << I << 0 << QVariant(2.5) << QVariant();
    QTest::newRow("int 1e20 text") << I << 0 << QVariant("1e20") << QVariant();
    QTest::newRow("int nan text") << I << 0 << QVariant("nan") << QVariant();
    QTest::newRow("int inf") << I << 0 << QVariant(qInf()) << QVariant();
    QTest::newRow("int unsigned too big") << I << 0 << QVariant(quint32(4000000000u)) << QVariant();
    // The largest signed 64-bit value is about 9.22e18. The double 1e19 lies above it, and 2^63 in
    // the next row is exactly one too many.
    QTest::newRow("large from double beyond 2^63") << L << 0 << QVariant(1e19) << QVariant();
    QTest::newRow("large from unsigned beyond 2^63") << L << 0 << QVariant(quint64(1) << 63) << QVariant();
    QTest::newRow("large from text") << L << 0 << QVariant("9000000000") << QVariant(qint64(9000000000));
    // Infinity and NaN are refused even for a Float field, whether they come as text or as a
    // number.
    QTest::newRow("float inf text") << F << 0 << QVariant("inf") << QVariant();
    QTest::newRow("float nan") << F << 0 << QVariant(qQNaN()) << QVariant();
    QTest::newRow("float finite") << F << 0 << QVariant("12.5") << QVariant(12.5);
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // one character, two UTF-16 units
    // The size counts characters and not UTF-16 units: 20 emoji take 40 units and still fit into
    // 30 characters, while 31 of them do not.
    QTest::newRow("20 emoji in 30 characters") << int(TFieldKind::String) << 30 << QVariant(emoji.repeated(20))
                                               << QVariant(emoji.repeated(20));
    QTest::newRow("31 emoji in 30 characters") << int(TFieldKind::String) << 30 << QVariant(emoji.repeated(31)) << QVariant();
    const QDateTime latest(QDate(9999, 12, 31), QTime(23, 59, 59));
    // The last moment of year 9999 is accepted and the first of year 10000 refused. At the other
    // end year 0 and negative years are refused.
    QTest::newRow("year 9999") << int(TFieldKind::DateTime) << 0 << QVariant(latest) << QVariant(latest);
    QTest::newRow("year 10000") << int(TFieldKind::DateTime) << 0 << QVariant(QDateTime(QDate(10000, 1, 1), QTime(0, 0))) << QVariant();
    QTest::newRow("year 0") << int(TFieldKind::Date) << 0 << QVariant(QDate(0, 6, 1)) << QVariant();
    QTest::newRow("year -5") << int(TFieldKind::Date) << 0 << QVariant(QDate(-5, 6, 1)) << QVariant();
}

void TestDataSet::valuesFromCodeAreCheckedAtTheField()
{
    QFETCH(int, kind);
    QFETCH(int, size);
    QFETCH(QVariant, given);
    QFETCH(QVariant, stored);
    TClientDataSet ds;
    TField &f = ds.AddField("f", TFieldKind(kind), size).SetDisplayLabel("Polje");
    ds.CreateDataSet();
    ds.Append();
    if (!stored.isValid()) {
        QVERIFY_THROWS_EXCEPTION(EValidationError, f.SetValue(given));
        // The check comes before the value is stored, so a refused value leaves the new row's
        // field null.
        QVERIFY(f.IsNull()); // nothing half-written
        return;
    }
    DB_VERIFY(f.SetValue(given));
    QCOMPARE(f.Value(), stored);
}

// Takes a wall-clock time that does not exist in the local zone through each step: reading,
// showing, typing, posting and reading by a second query. Its digits must not shift to an existing
// hour on the way.
void TestDataSet::storedDateTimeInADaylightSavingGapStaysReadable()
{
    // A desk in another zone wrote 02:30 on the night clocks jump from 02:00 to 03:00 here.
    const LocalTimeZone zone("Europe/Belgrade");
    OPEN_TEST_DATABASE(db);
    DB_VERIFY(ensureSchema(db.connection()));
    DB_VERIFY(db->exec("INSERT INTO receptionvisitor (firstname, lastname) VALUES ('Ana', 'Ilić')"));
    // Stored by plain SQL, so that no date-time value of this program touches the digits. The
    // visitor key 1 is that of the first row in a fresh table.
    DB_VERIFY(db->exec("INSERT INTO receptiondocument (number, receptiondocumenttype, receptionvisitorid, arrivaldate, departuredate) "
                       "VALUES ('1', 'R', 1, '2024-03-31 02:30:00', '2024-04-02 10:00:00')"));
    TZQuery docs;
    docs.SetConnection(&db.connection());
    docs.SetRequestLive(true);
    docs.SetSQL("SELECT * FROM receptiondocument");
    docs.AddField("receptiondocumentid", TFieldKind::LargeInt);
    docs.AddField("arrivaldate", TFieldKind::DateTime);
    DB_VERIFY(docs.Open());
    TField &arrival = docs.FieldByName("arrivaldate");
    // A conversion to a valid local time would show another hour here, such as 03:30.
    QCOMPARE(arrival.AsString(), QStringLiteral("31.03.2024 02:30:00"));
    docs.Edit();
    DB_VERIFY(arrival.SetText("31.03.2024 02:45:00")); // typed inside the gap too
    DB_VERIFY(docs.Post());
    // The cast makes the database hand out text, so the comparison is about the stored digits and
    // not about a date-time the driver has built from them.
    const QString stored = QStringLiteral("SELECT CAST(arrivaldate AS CHAR(19)) FROM receptiondocument");
    QCOMPARE(db->scalar(stored).toString(), QStringLiteral("2024-03-31 02:45:00"));

    // read back through a statement with parameters too (a prepared one on MariaDB)
    TZQuery byId;
    byId.SetConnection(&db.connection());
    byId.SetSQL("SELECT arrivaldate FROM receptiondocument WHERE receptiondocumentid = :id");
    byId.AddField("arrivaldate", TFieldKind::DateTime);
    byId.ParamByName("id").SetAsInteger(1);
    DB_VERIFY(byId.Open());
    QCOMPARE(byId.FieldByName("arrivaldate").AsString(), QStringLiteral("31.03.2024 02:45:00"));
    QCOMPARE(byId.FieldByName("arrivaldate").AsDateTime().time(), QTime(2, 45));

    // a value from code as the driver hands it out (an invalid local date-time) keeps its digits
    docs.Edit();
    // QDateTime may treat 02:10 on this night as invalid or move it. What the post stores must
    // still be 02:10.
    DB_VERIFY(arrival.SetValue(QDateTime(QDate(2024, 3, 31), QTime(2, 10))));
    DB_VERIFY(docs.Post());
    QCOMPARE(db->scalar(stored).toString(), QStringLiteral("2024-03-31 02:10:00"));
}

// Sorting by the moment in time would go wrong here: 02:30 taken with the winter offset is the
// same moment as 03:30 summer time and would land behind 03:15.
void TestDataSet::dateTimesInADaylightSavingGapSortByTheirDigits()
{
    // 02:30 does not exist here that night; on the wall clock it still lies between 01:30 and 03:15.
    const LocalTimeZone zone("Europe/Belgrade");
    OPEN_TEST_DATABASE(db);
    DB_VERIFY(ensureSchema(db.connection()));
    DB_VERIFY(db->exec("INSERT INTO receptionvisitor (firstname, lastname) VALUES ('Ana', 'Ilić')"));
    // Each short tuple has its closing bracket replaced by the remaining columns, so the loop
    // lists just the number and the arrival. The numbers run against the times, so an unsorted
    // result cannot pass for a sorted one.
    for (const char *row : {"('1', '2024-03-31 03:15:00')", "('2', '2024-03-31 02:30:00')", "('3', '2024-03-31 01:30:00')"})
        DB_VERIFY(db->exec(QStringLiteral("INSERT INTO receptiondocument (number, arrivaldate, receptiondocumenttype, "
                                          "receptionvisitorid, departuredate) VALUES %1")
                               .arg(QString::fromLatin1(row).replace(")", ", 'R', 1, '2024-04-02 10:00:00')"))));
    TZQuery docs;
    docs.SetConnection(&db.connection());
    docs.SetSQL("SELECT number, arrivaldate FROM receptiondocument ORDER BY number");
    docs.AddField("number", TFieldKind::String, 30);
    docs.AddField("arrivaldate", TFieldKind::DateTime);
    DB_VERIFY(docs.Open());
    DB_VERIFY(docs.SetSortedFields("arrivaldate"));
    QCOMPARE(walk(docs, "number"), QStringList({"3", "2", "1"}));
    DB_VERIFY(docs.SetSortedFields("arrivaldate DESC"));
    QCOMPARE(walk(docs, "number"), QStringList({"1", "2", "3"}));
}

// Pairs each column type with the kinds it may be read as, including unlike ones such as text read
// as a number or a date.
void TestDataSet::fastRowReadersAgreeWithTheDriver_data()
{
    // column of the probe table, the kind a field reads it as
    QTest::addColumn<QString>("column");
    QTest::addColumn<TFieldKind>("kind");
    const struct {
        const char *column;
        TFieldKind kind;
    } cases[] = {
        {"t", TFieldKind::String},     {"t", TFieldKind::LargeInt},   {"t", TFieldKind::Float},
        {"t", TFieldKind::DateTime},   {"t", TFieldKind::Date},       {"n", TFieldKind::Integer},
        {"n", TFieldKind::LargeInt},   {"n", TFieldKind::String},     {"n", TFieldKind::Float},
        {"big", TFieldKind::LargeInt}, {"big", TFieldKind::Integer},  {"big", TFieldKind::String},
        {"f", TFieldKind::Float},      {"f", TFieldKind::LargeInt},   {"f", TFieldKind::String},
        {"amount", TFieldKind::Float}, {"amount", TFieldKind::String},   {"d", TFieldKind::Date},
        {"d", TFieldKind::DateTime},   {"d", TFieldKind::String},     {"dt", TFieldKind::DateTime},
        {"dt", TFieldKind::Date},      {"dt", TFieldKind::String},    {"b", TFieldKind::String},
    };
    // The names are picked by the numeric value of the kind, so this list must follow the order of
    // the TFieldKind enumeration. They serve as labels of the data rows and have no effect on the
    // checks.
    const char *kindNames[] = {"LargeInt", "Integer", "String", "Float", "DateTime", "Date"};
    for (const auto &c : cases)
        QTest::addRow("%s as %s", c.column, kindNames[int(c.kind)]) << QString::fromLatin1(c.column) << c.kind;
}

// Reads the same column twice, by fetchRows() and by fetchRowsGeneric(), and takes the second as
// the reference. The two must agree on the type, the value and the difference between null and
// empty.
void TestDataSet::fastRowReadersAgreeWithTheDriver()
{
    QFETCH(QString, column);
    QFETCH(TFieldKind, kind);
    const LocalTimeZone zone("Europe/Belgrade");
    OPEN_TEST_DATABASE(db);
    const bool maria = db.isMariaDB();
    DB_VERIFY(db->exec(QStringLiteral("CREATE TABLE probe (id INTEGER PRIMARY KEY, t VARCHAR(40), n INTEGER, big BIGINT, "
                                      "f DOUBLE, amount DECIMAL(10,2), d DATE, dt DATETIME, b %1)")
                           .arg(maria ? "VARBINARY(20)" : "BLOB")));
    // The rows cover a null in each column, zeros and empty text, the ends of the integer ranges,
    // letters beyond ASCII, a time inside the daylight-saving gap, and text that is no number.
    const char *rows[] = {
        "(1, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)",
        "(2, '', 0, 0, 0, 0, '2024-01-01', '2024-01-01 00:00:00', '')",
        "(3, 'Đorđe Šćepanović 😀', -7, 9223372036854775807, -1.25, 12.50, '2024-03-31', '2024-03-31 02:30:00', 'bytes')",
        "(4, '42', 2147483647, -9223372036854775807, 1e300, -0.01, '9999-12-31', '2026-12-18 23:59:59', 'x')",
        "(5, '2024-05-06 07:08:09', -2147483648, 4294967296, 0.1, 99999999.99, '0001-01-01', '1970-01-01 00:00:01', NULL)",
        "(6, 'not a number', 1, 1, 2.5, 2.50, '2000-02-29', '2000-02-29 12:00:00', 'y')",
    };
    for (const char *row : rows)
        DB_VERIFY(db->exec(QStringLiteral("INSERT INTO probe VALUES %1").arg(QLatin1String(row))));
    // SQLite keeps the type of the value and not that of the column, so the readers can meet text
    // in a number column there. MariaDB has typed columns, hence the different row count below.
    if (!maria) // a text and a real stored under declared integer and date columns
        DB_VERIFY(db->exec("INSERT INTO probe VALUES (7, 5, '12', 'x', '1.5', 'abc', 20240101, 1.5, 3)"));

    const FetchColumns columns{{0}, {kind}};
    // One statement has no bound value and the other binds 0 to its condition. As the ids start at
    // 1, both return the same rows, though they may be read by different routes.
    for (const QString &sql : {QStringLiteral("SELECT %1 FROM probe ORDER BY id"),
                               QStringLiteral("SELECT %1 FROM probe WHERE id > ? ORDER BY id")}) {
        const QString statement = sql.arg(column);
        const QVariantList values = statement.contains('?') ? QVariantList{0} : QVariantList{};
        // Runs the statement afresh for each reader, since a forward-only query can be read
        // through once. The values are then taken out of the row store, so storing them is covered
        // as well.
        auto read = [&](bool generic) {
            QSqlQuery q(db->database());
            q.setForwardOnly(true);
            db->execQuery(q, statement, values);
            TRowStore rows;
            rows.setKinds({kind});
            const QSqlError error = generic ? fetchRowsGeneric(q, columns, rows) : fetchRows(q, columns, rows);
            // An error is printed and does not end the test here; rows lost through it show up in
            // the count below.
            if (error.isValid())
                qWarning() << error.text();
            QList<QVariant> out;
            for (int r = 0; r < rows.rows(); ++r)
                out << rows.value(r, 0);
            return out;
        };
        QList<QVariant> fast, reference;
        DB_VERIFY(fast = read(false));
        DB_VERIFY(reference = read(true));
        QCOMPARE(fast.size(), maria ? 6 : 7);
        QCOMPARE(fast.size(), reference.size());
        for (qsizetype i = 0; i < fast.size(); ++i) {
            const QByteArray where = QStringLiteral("%1, row %2: %3 against %4")
                                         .arg(statement).arg(i + 1)
                                         .arg(QDebug::toString(fast[i]), QDebug::toString(reference[i])).toUtf8();
            // The type is compared first because == on two QVariants may convert one to the other
            // and call them equal.
            QVERIFY2(fast[i].metaType() == reference[i].metaType(), where.constData());
            QVERIFY2(fast[i] == reference[i], where.constData());
            // A null QString and an empty one are equal for ==, so their difference has to be
            // asked for separately.
            if (fast[i].metaType() == QMetaType::fromType<QString>())
                QVERIFY2(fast[i].toString().isNull() == reference[i].toString().isNull(), where.constData());
            // Two date-times can be the same moment and still show different digits, so the
            // written form is compared too.
            if (fast[i].metaType() == QMetaType::fromType<QDateTime>())
                QVERIFY2(fast[i].toDateTime().toString(Qt::ISODate) == reference[i].toDateTime().toString(Qt::ISODate),
                         where.constData());
        }
    }
}

// The failure appears while rows are being fetched and not when the statement starts. Open() must
// not present the two rows read so far as a complete result: it raises the error, stays closed and
// keeps no rows.
void TestDataSet::errorPartWayThroughTheRowsFailsTheOpen()
{
    OPEN_TEST_DATABASE(db);
    DB_VERIFY(db->exec("CREATE TABLE probe (id INTEGER PRIMARY KEY, v BIGINT)"));
    // For the third row v - 1 is -9223372036854775808, and its absolute value is one more than a
    // signed 64-bit integer can hold. The first two rows give 0 and 1.
    DB_VERIFY(db->exec("INSERT INTO probe VALUES (1, 1), (2, 2), (3, -9223372036854775807)"));
    // the third row's value overflows while it is computed, after two rows were read
    TZQuery q;
    q.SetConnection(&db.connection());
    q.SetSQL("SELECT id, abs(v - 1) AS a FROM probe ORDER BY id");
    q.AddField("id", TFieldKind::LargeInt);
    q.AddField("a", TFieldKind::LargeInt);
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, q.Open());
    QVERIFY(!q.Active());
    QCOMPARE(q.RecordCount(), 0);
    // and the same statement over the good rows opens
    q.SetSQL("SELECT id, abs(v - 1) AS a FROM probe WHERE id < 3 ORDER BY id");
    DB_VERIFY(q.Open());
    QCOMPARE(q.RecordCount(), 2);
    QCOMPARE(q.FieldByName("a").AsLargeInt(), 0);
}

namespace {

// The same value, kind and all: a QVariant compares equal across some types and zones.
void compareExactly(const QVariant &have, const QVariant &want, const char *where)
{
    // The message is built up front for the checks that follow. A failing QVERIFY2 leaves just
    // this helper, so the calling test is marked as failed but runs on to its next line.
    const QByteArray what = QStringLiteral("%1: %2 against %3").arg(QLatin1String(where), QDebug::toString(have), QDebug::toString(want)).toUtf8();
    QVERIFY2(have.isNull() == want.isNull(), what.constData());
    QVERIFY2(have.metaType() == want.metaType(), what.constData());
    QVERIFY2(have == want, what.constData());
    // For texts == is not enough: a null and an empty QString are equal to it.
    if (want.metaType() == QMetaType::fromType<QString>()) {
        QVERIFY2(have.toString().isNull() == want.toString().isNull(), what.constData());
        QVERIFY2(have.toString().size() == want.toString().size(), what.constData());
    }
    // Equal date-times may still differ in whether they are local, UTC or given with an offset,
    // and in the digits they show, so both are compared, milliseconds included.
    if (want.metaType() == QMetaType::fromType<QDateTime>()) {
        QVERIFY2(have.toDateTime().timeSpec() == want.toDateTime().timeSpec(), what.constData());
        QVERIFY2(have.toDateTime().toString(Qt::ISODateWithMs) == want.toDateTime().toString(Qt::ISODateWithMs), what.constData());
    }
}

// Five UTF-16 units in each of 7000 rounds plus two for the emoji make 35002 units. The letters
// take more than one byte in UTF-8, so counting characters as bytes would go wrong on this text.
QString longText()
{
    QString text;
    for (int i = 0; i < 7000; ++i)
        text += QStringLiteral("Šćž%1 ").arg(i % 10);
    return text + QString::fromUtf8("😀");
}

} // namespace

void TestDataSet::rowsGiveBackExactlyWhatWasPosted_data()
{
    QTest::addColumn<TFieldKind>("kind");
    QTest::addColumn<QVariant>("value");
    // Set here as well as in the test, because the data function runs on its own and the local
    // date-times in the table are built in it.
    const LocalTimeZone zone("Europe/Belgrade");
    // The values are chosen for what storage could lose: null against empty text, a NUL inside a
    // text, half a surrogate pair, the ends of the number ranges, negative zero, and date-times in
    // a gap, in UTC or with an offset. On 27 October 2024 the local 02:30 occurs twice; giving it
    // as 00:30 UTC selects the first of the two.
    const struct {
        const char *name;
        TFieldKind kind;
        QVariant value;
    } cases[] = {
        {"null text", TFieldKind::String, QVariant()},
        {"empty text", TFieldKind::String, QString("")},
        {"null QString", TFieldKind::String, QString()},
        {"short text", TFieldKind::String, QString("Ana")},
        {"long text", TFieldKind::String, longText()},
        {"text with a NUL", TFieldKind::String, QString::fromLatin1("a\0b", 3)},
        {"lone surrogate", TFieldKind::String, QString(QChar(0xD800)) + QLatin1String("x")},
        {"null integer", TFieldKind::Integer, QVariant()},
        {"zero", TFieldKind::Integer, 0},
        {"int min", TFieldKind::Integer, std::numeric_limits<qint32>::min()},
        {"int max", TFieldKind::Integer, std::numeric_limits<qint32>::max()},
        {"large min", TFieldKind::LargeInt, std::numeric_limits<qint64>::min()},
        {"large max", TFieldKind::LargeInt, std::numeric_limits<qint64>::max()},
        {"negative zero", TFieldKind::Float, -0.0},
        {"tenth", TFieldKind::Float, 0.1},
        {"huge", TFieldKind::Float, -1e300},
        {"tiny", TFieldKind::Float, 4.9e-324},
        {"null date", TFieldKind::Date, QVariant()},
        {"first day", TFieldKind::Date, QDate(1, 1, 1)},
        {"last day", TFieldKind::Date, QDate(9999, 12, 31)},
        {"leap day", TFieldKind::Date, QDate(2024, 2, 29)},
        {"date-time with ms", TFieldKind::DateTime, QDateTime(QDate(2024, 3, 31), QTime(12, 34, 56, 789))},
        {"date-time in a gap", TFieldKind::DateTime, wallClock(QDate(2024, 3, 31), QTime(2, 30))},
        {"date-time in UTC", TFieldKind::DateTime, QDateTime(QDate(2024, 7, 1), QTime(8, 0), Qt::UTC)},
        {"date-time with an offset", TFieldKind::DateTime, QDateTime(QDate(2024, 7, 1), QTime(8, 0), Qt::OffsetFromUTC, 3600)},
        {"date-time the clock passes twice", TFieldKind::DateTime, QDateTime::fromMSecsSinceEpoch(
                                                                        QDateTime(QDate(2024, 10, 27), QTime(0, 30), Qt::UTC).toMSecsSinceEpoch())},
        {"first moment", TFieldKind::DateTime, QDateTime(QDate(1, 1, 1), QTime(0, 0))},
    };
    for (const auto &c : cases)
        QTest::newRow(c.name) << c.kind << c.value;
}

// What a row holds is what was set, through post, edit and cancel, an appended row cancelled,
// and a neighbour written again.
void TestDataSet::rowsGiveBackExactlyWhatWasPosted()
{
    // Works with two rows of two fields: the first row holds the value under test, the second just
    // a neighbour's text. Each step changes something other than that value and then checks that
    // it is still the same.
    QFETCH(TFieldKind, kind);
    QFETCH(QVariant, value);
    const LocalTimeZone zone("Europe/Belgrade");
    TClientDataSet ds;
    TField &v = ds.AddField("v", kind);
    TField &other = ds.AddField("other", TFieldKind::String);
    ds.CreateDataSet();
    // The expectation is what the field itself makes of the value, so this test is about keeping
    // values; whether the conversion is right is the subject of the tests on typed text and values
    // from code.
    const QVariant expected = v.checkedValue(value);
    ds.Append();
    v.SetValue(value);
    ds.Post();
    ds.Append();
    other.SetValue(QStringLiteral("neighbour"));
    ds.Post();
    ds.First();
    compareExactly(v.Value(), expected, "posted");
    QVERIFY(other.Value().isNull());

    ds.Edit();
    other.SetValue(QStringLiteral("typed"));
    ds.Cancel();
    // Cancelling a change of one field must restore the whole row, the untouched field included.
    compareExactly(v.Value(), expected, "after cancel");
    QVERIFY(other.Value().isNull());

    ds.Edit();
    other.SetValue(QStringLiteral("stored"));
    ds.Post();
    compareExactly(v.Value(), expected, "after another field's post");
    QCOMPARE(other.AsString(), QStringLiteral("stored"));

    ds.Append();
    v.SetValue(value);
    ds.Cancel();
    QCOMPARE(ds.RecordCount(), 2);
    ds.Last();
    // The cancelled row carried the value too. Nothing of it may turn up in the last remaining
    // row, whose own field is null.
    QVERIFY(v.Value().isNull());
    QCOMPARE(other.AsString(), QStringLiteral("neighbour"));
    // the neighbour written many times over: the first row stays as it was
    for (int i = 0; i < 3000; ++i) {
        ds.Edit();
        other.SetValue(QString(300, QChar(u'a' + i % 26)));
        ds.Post();
    }
    ds.First();
    compareExactly(v.Value(), expected, "after the rows moved");
    // Sorting by the tested field and then clearing the sort has to cope with each kind of value,
    // nulls included, and must lose no row.
    ds.SetSortedFields("v DESC");
    ds.SetSortedFields("");
    QCOMPARE(ds.RecordCount(), 2);
}

void TestDataSet::valuesComeBackFromTheDatabaseAsPosted_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<TFieldKind>("kind");
    QTest::addColumn<QVariant>("value");
    // Each value names the probe column that suits it. The date-time has whole seconds, as the
    // DATETIME column is declared without a fraction.
    const struct {
        const char *name;
        const char *column;
        TFieldKind kind;
        QVariant value;
    } cases[] = {
        {"null text", "t", TFieldKind::String, QVariant()},
        {"empty text", "t", TFieldKind::String, QString("")},
        {"letters", "t", TFieldKind::String, QString::fromUtf8("Đorđe Šćepanović 😀")},
        {"long text", "lt", TFieldKind::String, longText()},
        {"null number", "n", TFieldKind::Integer, QVariant()},
        {"int min", "n", TFieldKind::Integer, std::numeric_limits<qint32>::min()},
        {"large max", "big", TFieldKind::LargeInt, std::numeric_limits<qint64>::max()},
        {"tenth", "f", TFieldKind::Float, 0.1},
        {"huge", "f", TFieldKind::Float, -1e300},
        {"first day", "d", TFieldKind::Date, QDate(1, 1, 1)},
        {"last day", "d", TFieldKind::Date, QDate(9999, 12, 31)},
        {"null date-time", "dt", TFieldKind::DateTime, QVariant()},
        {"date-time", "dt", TFieldKind::DateTime, QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59))},
    };
    for (const auto &c : cases)
        QTest::newRow(c.name) << QString::fromLatin1(c.column) << c.kind << c.value;
}

// Sends a value through the whole route: field, insert statement, table, fetch and field again.
// The result must equal what the field would hold without a database.
void TestDataSet::valuesComeBackFromTheDatabaseAsPosted()
{
    QFETCH(QString, column);
    QFETCH(TFieldKind, kind);
    QFETCH(QVariant, value);
    OPEN_TEST_DATABASE(db);
    const bool maria = db.isMariaDB();
    // SQLite numbers an INTEGER PRIMARY KEY by itself, while MariaDB has to be told. The long text
    // gets a larger type on MariaDB, and on SQLite a plain TEXT is enough.
    DB_VERIFY(db->exec(QStringLiteral("CREATE TABLE probe (id INTEGER PRIMARY KEY %1, t VARCHAR(40), lt %2, n INTEGER, "
                                      "big BIGINT, f DOUBLE, d DATE, dt DATETIME)")
                           .arg(maria ? "AUTO_INCREMENT" : "", maria ? "MEDIUMTEXT" : "TEXT")));
    TZQuery q;
    q.SetConnection(&db.connection());
    q.SetRequestLive(true);
    q.SetSQL("SELECT * FROM probe");
    q.AddField("id", TFieldKind::LargeInt);
    TField &v = q.AddField(column, kind);
    DB_VERIFY(q.Open());
    DB_VERIFY(q.Append());
    DB_VERIFY(v.SetValue(value));
    DB_VERIFY(q.Post());
    const QVariant expected = v.checkedValue(value);
    // Closing drops the rows held in memory, so the value compared below has really come from the
    // table.
    DB_VERIFY(q.Close());
    DB_VERIFY(q.Open());
    QCOMPARE(q.RecordCount(), 1);
    compareExactly(v.Value(), expected, "read again");
    DB_VERIFY(q.Edit());
    // Clears the field and cancels, to show that a row fetched from the database is restored just
    // as exactly as one posted in memory.
    DB_VERIFY(v.SetValue(QVariant()));
    DB_VERIFY(q.Cancel());
    compareExactly(v.Value(), expected, "after cancel");
}

// A statement without bound values is read straight from the client library on MariaDB, one
// with them through Qt's driver: the fields a result makes, and their values, are the same.
void TestDataSet::fieldsAndValuesAreTheSameReadEitherWay()
{
    const LocalTimeZone zone("Europe/Belgrade");
    OPEN_TEST_DATABASE(db);
    const bool maria = db.isMariaDB();
    // One column for each type the two backends have to agree on. SQLite has no types of its own
    // for YEAR, LONGTEXT or VARBINARY, so plainer ones stand in there.
    DB_VERIFY(db->exec(QStringLiteral(
        "CREATE TABLE kinds (id INTEGER PRIMARY KEY, ti TINYINT, si SMALLINT, mi MEDIUMINT, i INT, iu INT UNSIGNED, "
        "bi BIGINT, fl FLOAT, db DOUBLE, de DECIMAL(10,2), d DATE, dt DATETIME, ts TIMESTAMP NULL, tm TIME, y %1, "
        "c CHAR(5), vc VARCHAR(40), tx TEXT, lt %2, bl BLOB, vb %3)")
                           .arg(maria ? "YEAR" : "INTEGER", maria ? "LONGTEXT" : "TEXT", maria ? "VARBINARY(20)" : "BLOB")));
    DB_VERIFY(db->exec("INSERT INTO kinds VALUES (1, -5, 300, 70000, -7, 4000000000, 9223372036854775807, 1.5, -0.25, 12.50, "
                       "'2024-03-31', '2024-03-31 02:30:00', '2024-01-01 10:00:00', '10:11:12', 2024, 'ab', 'Đorđe', "
                       "'tekst', 'dug tekst', 'bytes', 'x')"));
    // A row with nothing but its key: the nulls of each column type must come out alike as well.
    DB_VERIFY(db->exec("INSERT INTO kinds (id) VALUES (2)"));
    TZQuery direct, bound;
    direct.SetConnection(&db.connection());
    direct.SetSQL("SELECT * FROM kinds ORDER BY id");
    bound.SetConnection(&db.connection());
    bound.SetSQL("SELECT * FROM kinds WHERE id > :low ORDER BY id");
    // The ids are 1 and 2, so the bound 0 excludes nothing and both queries return the same rows
    // in the same order.
    bound.ParamByName("low").SetValue(0);
    DB_VERIFY(direct.Open());
    DB_VERIFY(bound.Open());
    QCOMPARE(direct.FieldCount(), bound.FieldCount());
    QCOMPARE(direct.RecordCount(), 2);
    QCOMPARE(bound.RecordCount(), 2);
    // Neither query declares fields, so name, kind and size come from the result. They are
    // compared first, since a difference there would explain a difference in the values.
    for (int i = 0; i < direct.FieldCount(); ++i) {
        const TField &a = direct.Field(i), &b = bound.Field(i);
        QCOMPARE(a.FieldName(), b.FieldName());
        QVERIFY2(a.Kind() == b.Kind(), qPrintable(a.FieldName()));
        QVERIFY2(a.Size() == b.Size(), qPrintable(QStringLiteral("%1: %2 against %3").arg(a.FieldName()).arg(a.Size()).arg(b.Size())));
        for (int row = 0; row < 2; ++row)
            compareExactly(direct.rowValue(row, i), bound.rowValue(row, i), qPrintable(a.FieldName()));
    }
}

void TestDataSet::clientDataSetExactLocateFindsFirstInserted()
{
    TClientDataSet colors;
    colors.AddField("x", TFieldKind::Integer);
    colors.AddField("y", TFieldKind::Integer);
    colors.AddField("color", TFieldKind::Integer);
    colors.CreateDataSet();
    // Each entry is x, y, color. The second and third share a position and differ in color, which
    // shows which of two equal rows a search returns.
    const int cells[][3] = {{0, 2, 1}, {1, 2, 1}, {1, 2, 2}, {5, 3, 2}};
    for (const auto &c : cells) {
        colors.Append();
        colors.FieldByName("x").SetValue(c[0]);
        colors.FieldByName("y").SetValue(c[1]);
        colors.FieldByName("color").SetValue(c[2]);
        colors.Post();
    }
    // The values follow the order of the key names, so this asks for y = 2 and x = 1.
    QVERIFY(colors.Locate("y;x", {2, 1}));
    QCOMPARE(colors.FieldByName("color").AsInteger(), 1); // the first stored entry decides
    QVERIFY(colors.Locate("y;x", {3, 5}));
    QCOMPARE(colors.FieldByName("color").AsInteger(), 2);
    QVERIFY(!colors.Locate("y;x", {3, 4}));
    // rows posted after a locate are found too
    colors.Append();
    colors.FieldByName("x").SetValue(4);
    colors.FieldByName("y").SetValue(3);
    colors.FieldByName("color").SetValue(1);
    colors.Post();
    // The same position was missed just before the row was added. An index built for the earlier
    // searches has to take in the new row, or this one would miss again.
    QVERIFY(colors.Locate("y;x", {3, 4}));
    colors.EmptyDataSet();
    // Emptying removes the rows and leaves the dataset open, and the next search must not answer
    // from the old ones.
    QVERIFY(colors.Active());
    QVERIFY(!colors.Locate("y;x", {2, 1}));
}

// The expected record numbers refer to the rows (3, 7, a), (-2, -1, b) and (4, null, c) that the
// test stores.
void TestDataSet::clientDataSetExactLocateValues_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<int>("recNo"); // 0: not found
    QTest::newRow("negative numbers") << "y;x" << QVariantList{-1, -2} << 2;
    QTest::newRow("numbers as text") << "y;x" << QVariantList{"7", "3"} << 1;
    // Text that cannot be read as an integer matches no row; it raises no error and is not taken
    // for zero or null.
    QTest::newRow("not a number") << "y;x" << QVariantList{"seven", 3} << 0;
    QTest::newRow("a null finds the null") << "y;x" << QVariantList{QVariant(), 4} << 3;
    QTest::newRow("one integer field") << "x" << QVariantList{4} << 3;
    QTest::newRow("integer and text") << "x;name" << QVariantList{-2, "b"} << 2;
    QTest::newRow("text, exact case") << "name" << QVariantList{"B"} << 0;
}

void TestDataSet::clientDataSetExactLocateValues()
{
    QFETCH(QString, keys);
    QFETCH(QVariantList, values);
    QFETCH(int, recNo);
    TClientDataSet cds;
    cds.AddField("x", TFieldKind::Integer);
    cds.AddField("y", TFieldKind::Integer);
    cds.AddField("name", TFieldKind::String, 10);
    cds.CreateDataSet();
    const QVariantList rows[] = {{3, 7, "a"}, {-2, -1, "b"}, {4, QVariant(), "c"}};
    for (const QVariantList &row : rows) {
        cds.Append();
        for (int f = 0; f < 3; ++f)
            cds.Field(f).SetValue(row[f]);
        cds.Post();
    }
    cds.First();
    QCOMPARE(cds.Locate(keys, values), recNo > 0);
    // The cursor was put on the first row, and a miss leaves it there, so the expected record
    // number is then 1.
    QCOMPARE(cds.RecNo(), recNo > 0 ? recNo : 1);
}

// A field has three texts: DisplayText() for showing, Text() for editing and AsString() for the
// plain value. The display format shapes the first alone, and an OnGetText handler has the last
// word on the first two.
void TestDataSet::displayTextUsesFormatThenHandler()
{
    TClientDataSet ds;
    TField &price = ds.AddField("price", TFieldKind::Float).SetDisplayFormat("0.00");
    // In this format mm is the month and nn the minute, so 14:05:09 is shown as 14:05, and the
    // seconds reappear in the text for editing.
    TField &arrival = ds.AddField("arrival", TFieldKind::DateTime).SetDisplayFormat("dd.mm.yyyy hh:nn");
    TField &type = ds.AddField("type", TFieldKind::String, 1);
    QStringList asked;
    // The handler receives the text prepared so far and whether it is meant for display. For a
    // value other than R it leaves that text as it is.
    type.SetOnGetText([&](TField &f, QString &text, bool display) {
        asked << (display ? "display" : "edit");
        text = f.AsString() == "R" ? "Rezervacija" : text;
    });
    ds.CreateDataSet();
    ds.Append();
    price.SetValue(1234.5);
    arrival.SetValue(QDateTime(QDate(2024, 6, 1), QTime(14, 5, 9)));
    type.SetValue("R");
    ds.Post();
    // The format pads to two decimals, and the decimal separator shown is a comma.
    QCOMPARE(price.DisplayText(), QString("1234,50"));
    QCOMPARE(price.Text(), QString("1234,5")); // editing shows the value, not the picture
    QCOMPARE(arrival.DisplayText(), QString("01.06.2024 14:05"));
    QCOMPARE(arrival.Text(), QString("01.06.2024 14:05:09"));
    QCOMPARE(type.DisplayText(), QString("Rezervacija"));
    QCOMPARE(type.Text(), QString("Rezervacija"));
    QCOMPARE(type.AsString(), QString("R"));
    // Exactly two calls, in the order of the checks above: neither AsString() nor the post asks
    // the handler.
    QCOMPARE(asked, QStringList({"display", "edit"}));
}

// No widgets are needed, so the test runs under a QCoreApplication. The .moc include must follow
// the class, as its Q_OBJECT declaration stands in this .cpp file.
QTEST_GUILESS_MAIN(TestDataSet)
#include "tst_dataset.moc"
