// The data-module base and the host's small functions: field tests, the uniqueness test,
// validations, the copy of rows, distinct values, settings, captions and the condition swap.

#include "CommonFunctions.h"
#include "MErrors.h"
#include "Schema.h"
#include "SqlText.h"
#include "TCustomDM.h"
#include "TClientDataSet.h"
#include "TDBIniFile.h"
#include "TZQuery.h"
#include "TestDatabase.h"

#include <QtTest>

namespace {

// A minimal TCustomDM with one live query. The tests call Create() first and SetZConnection()
// second; the fields already exist by then, because the constructor declares them, so
// CreateFieldValidations can look them up by name.
struct RoomsDM : TCustomDM {
    TZQuery *rooms = new TZQuery(this);
    RoomsDM()
    {
        rooms->SetRequestLive(true);
        rooms->SetSQL("SELECT * FROM receptionroom ORDER BY number");
        rooms->AddField("receptionroomid", TFieldKind::LargeInt);
        rooms->AddField("floor", TFieldKind::Integer);
        rooms->AddField("number", TFieldKind::String, 30).SetDisplayLabel("Broj");
        rooms->AddField("description", TFieldKind::String, 255).SetDisplayLabel("Opis");
        // This hook joins the dataset to the module: each post passes through CommonBeforePost,
        // and a refusal reaches the caller of Post() as an EValidationError.
        rooms->BeforePost = [this](TDataSet &ds) { CommonBeforePost(ds); };
    }
    void CreateFieldValidations() override
    {
        // The field is required and must be unique as well. The %1 of both messages is filled with
        // the field's display label, so a missing number gives "Obavezno: Broj" and a taken one
        // "Neispravno: Broj".
        m_fieldValidations.push_back(FieldValidation(rooms->FieldByName("number"), true,
                                                     [this](TField &f) { return TestUnique(f, "receptionroom", "number", "receptionroomid", "", 0); },
                                                     "Obavezno: %1", "Neispravno: %1"));
        // TestZeroLength answers false for an empty field, yet a row without a description still
        // posts: for a field that is not required, emptiness alone is no reason to refuse.
        m_fieldValidations.push_back(FieldValidation(rooms->FieldByName("description"), false, TestZeroLength, "-", "-"));
        // Built last, from the filled list; a validation pushed after this line would come too
        // late for the constructor call.
        m_validator = std::make_unique<TValidator>(m_fieldValidations);
    }
};

} // namespace

class TestDataModule : public QObject {
    Q_OBJECT
private slots:
    // Qt Test treats the rows made here as global data: each test function runs once per backend,
    // and a function with its own data table runs once per backend and row.
    void initTestCase_data() { TestDatabase::addBackends(); }

    void fieldTests_data();
    void fieldTests();
    void uniqueTestIgnoresTheRowItselfAndHonoursCondition();
    void validationsRefuseThePostWithTheirMessage();
    void copyDataSetInsertsAnewWithBoundOverrides();
    void copyDataSetRefusesUnknownColumns();
    void fieldValuesAreDistinctAndSorted();
    void settingsAreReadWithDefault();

    void changeCondition_data();
    void changeCondition();
    void captionsMapBothWays();
};

// One value per row with the answers expected from TestZeroLength, TestDate and TestID. A null
// fails all three tests, whatever the kind of the field.
void TestDataModule::fieldTests_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("zeroLength");
    QTest::addColumn<bool>("date");
    QTest::addColumn<bool>("id");
    QTest::newRow("text") << int(TFieldKind::String) << QVariant("x") << true << false << false;
    QTest::newRow("empty text") << int(TFieldKind::String) << QVariant("") << false << false << false;
    QTest::newRow("null text") << int(TFieldKind::String) << QVariant() << false << false << false;
    QTest::newRow("date-time") << int(TFieldKind::DateTime) << QVariant(QDateTime(QDate(2024, 1, 2), QTime(3, 4))) << true << true << false;
    QTest::newRow("null date") << int(TFieldKind::DateTime) << QVariant() << false << false << false;
    QTest::newRow("key") << int(TFieldKind::LargeInt) << QVariant(5) << true << false << true;
    // Zero is a value, so it passes TestZeroLength, but it is no key: of 5, 0 and -1, TestID
    // accepts just 5.
    QTest::newRow("zero key") << int(TFieldKind::LargeInt) << QVariant(0) << true << false << false;
    QTest::newRow("negative key") << int(TFieldKind::LargeInt) << QVariant(-1) << true << false << false;
    QTest::newRow("null key") << int(TFieldKind::LargeInt) << QVariant() << false << false << false;
}

// Uses an in-memory dataset with a single field. Append() comes before SetValue() because a field
// takes values while its row is being inserted or edited, and the three functions are then asked
// about the still unposted row.
void TestDataModule::fieldTests()
{
    QFETCH(int, kind);
    QFETCH(QVariant, value);
    QFETCH(bool, zeroLength);
    QFETCH(bool, date);
    QFETCH(bool, id);
    TClientDataSet ds;
    TField &f = ds.AddField("f", TFieldKind(kind));
    ds.CreateDataSet();
    ds.Append();
    f.SetValue(value);
    QCOMPARE(TestZeroLength(f), zeroLength);
    QCOMPARE(TestDate(f), date);
    QCOMPARE(TestID(f), id);
}

// Asks TestUnique directly, without posting, about a row being edited and then about a new one.
// The stored rows are 101 on floor 1 and 201 on floor 2.
void TestDataModule::uniqueTestIgnoresTheRowItselfAndHonoursCondition()
{
    OPEN_TEST_DATABASE(db);
    DB_VERIFY(ensureSchema(db.connection()));
    DB_VERIFY(db->exec("INSERT INTO receptionroom (floor, number) VALUES (1, '101'), (2, '201')"));
    RoomsDM dm;
    dm.Create();
    dm.SetZConnection(&db.connection());
    DB_VERIFY(dm.rooms->Open());
    TField &number = dm.rooms->FieldByName("number");
    // The statement orders by number, so the cursor stands on 101 right after Open().
    dm.rooms->Edit(); // on 101: its own value does not count
    QVERIFY(dm.TestUnique(number, "receptionroom", "number", "receptionroomid", "", 0));
    number.SetValue("201");
    QVERIFY(!dm.TestUnique(number, "receptionroom", "number", "receptionroomid", "", 0));
    // The condition narrows the rows searched: 201 lies on floor 2, so among the rows with floor =
    // 1 the number is still free and the answer turns to true.
    QVERIFY(dm.TestUnique(number, "receptionroom", "number", "receptionroomid", "floor = 1", 0));
    // Drops the unposted 201, so that the new row starts from a dataset in Browse.
    dm.rooms->Cancel();
    dm.rooms->Append(); // a new row has no key yet
    number.SetValue("101");
    QVERIFY(!dm.TestUnique(number, "receptionroom", "number", "receptionroomid", "", 0));
}

void TestDataModule::validationsRefuseThePostWithTheirMessage()
{
    OPEN_TEST_DATABASE(db);
    DB_VERIFY(ensureSchema(db.connection()));
    DB_VERIFY(db->exec("INSERT INTO receptionroom (floor, number) VALUES (1, '101')"));
    RoomsDM dm;
    dm.Create();
    dm.SetZConnection(&db.connection());
    DB_VERIFY(dm.rooms->Open());
    dm.rooms->Append();
    dm.rooms->FieldByName("floor").SetValue(1);
    struct Case {
        QVariant number;
        QString message;
    };
    // The null fails the required check, and 101 is already stored, so it fails the uniqueness
    // test. Both cases run on the same new row.
    for (const Case &c : {Case{QVariant(), "Obavezno: Broj"}, Case{"101", "Neispravno: Broj"}}) {
        dm.rooms->FieldByName("number").SetValue(c.number);
        try {
            dm.rooms->Post();
            QFAIL("posted");
        } catch (const EValidationError &e) {
            QCOMPARE(e.message(), c.message);
        }
        // A refused post must leave the row in Insert; otherwise the next SetValue() on it would
        // raise an error.
        QCOMPARE(dm.rooms->State(), TDataSetState::Insert);
    }
    dm.rooms->FieldByName("number").SetValue("102"); // the optional description may stay empty
    DB_VERIFY(dm.rooms->Post());
}

// Copies room 101 with two of its columns overridden, then reads the new row back with separate
// statements. The overrides are written as name=value.
void TestDataModule::copyDataSetInsertsAnewWithBoundOverrides()
{
    OPEN_TEST_DATABASE(db);
    DB_VERIFY(ensureSchema(db.connection()));
    DB_VERIFY(db->exec("INSERT INTO receptionroom (floor, number, description) VALUES (1, '101', 'Sea'), (2, '201', 'Park')"));
    RoomsDM dm;
    dm.Create();
    dm.SetZConnection(&db.connection());
    const qint64 source = db->scalar("SELECT receptionroomid FROM receptionroom WHERE number = '101'").toLongLong();
    int copied = 0;
    // a quote and a comment marker in a value stay values
    DB_VERIFY(copied = dm.CopyDataSet("receptionroom", QStringLiteral("receptionroomid=%1").arg(source),
                                      {"number=1' OR '1'='1 -- ", "floor=3"}, {}));
    QCOMPARE(copied, 1);
    const qint32 key = dm.GetLastInsertID();
    // The copy gets a key of its own, later than that of its source row.
    QVERIFY(key > source);
    // The value is everything behind the first equals sign: "number=1' OR '1'='1 -- " stores the
    // text 1' OR '1'='1 -- with its further equals sign, quotes and trailing blank.
    QCOMPARE(db->scalar("SELECT number FROM receptionroom WHERE receptionroomid = ?", {key}).toString(), QString("1' OR '1'='1 -- "));
    QCOMPARE(db->scalar("SELECT floor FROM receptionroom WHERE receptionroomid = ?", {key}).toInt(), 3);
    // No override names description, so it comes over from the source row.
    QCOMPARE(db->scalar("SELECT description FROM receptionroom WHERE receptionroomid = ?", {key}).toString(), QString("Sea"));
    QCOMPARE(db->scalar("SELECT COUNT(*) FROM receptionroom").toInt(), 3);
}

// Three calls are refused: a condition with a second statement behind it, an override of a column
// the table lacks, and an override of the key column. The table starts empty, so the final count
// of 0 shows both that it still exists and that nothing was inserted.
void TestDataModule::copyDataSetRefusesUnknownColumns()
{
    OPEN_TEST_DATABASE(db);
    DB_VERIFY(ensureSchema(db.connection()));
    RoomsDM dm;
    dm.Create();
    dm.SetZConnection(&db.connection());
    QVERIFY_THROWS_EXCEPTION(EDataSetError, dm.CopyDataSet("receptionroom", "1=1; DROP TABLE receptionroom", {}, {}));
    QVERIFY_THROWS_EXCEPTION(EDataSetError, dm.CopyDataSet("receptionroom", "receptionroomid=1", {"nosuch=1"}, {}));
    QVERIFY_THROWS_EXCEPTION(EDataSetError, dm.CopyDataSet("receptionroom", "receptionroomid=1", {"receptionroomid=9"}, {}));
    QCOMPARE(db->scalar("SELECT COUNT(*) FROM receptionroom").toInt(), 0);
}

void TestDataModule::fieldValuesAreDistinctAndSorted()
{
    OPEN_TEST_DATABASE(db);
    DB_VERIFY(ensureSchema(db.connection()));
    DB_VERIFY(db->exec("INSERT INTO receptionroom (floor, number) VALUES (1, '1'), (1, '2')"));
    // Selecting from receptionroom gives one TV row for each of the two rooms. With the single
    // Balkon row below there are three rows but two different attributes, which is what makes the
    // distinct list visible.
    DB_VERIFY(db->exec("INSERT INTO receptionroomattribute (receptionroomid, roomattribute, roomattributevalue) "
                       "SELECT receptionroomid, 'TV', 'da' FROM receptionroom"));
    DB_VERIFY(db->exec("INSERT INTO receptionroomattribute (receptionroomid, roomattribute, roomattributevalue) "
                       "SELECT MIN(receptionroomid), 'Balkon', 'ne' FROM receptionroom"));
    RoomsDM dm;
    dm.Create();
    dm.SetZConnection(&db.connection());
    // The old entry must be gone afterwards: GetFieldValues replaces the content of the list
    // instead of adding to it.
    QStringList list{"stale"};
    DB_VERIFY(dm.GetFieldValues("roomattribute", "receptionroomattribute", list, true, {}, {}));
    QCOMPARE(list, QStringList({"Balkon", "TV"}));
    DB_VERIFY(dm.GetFieldValues("roomattributevalue", "receptionroomattribute", list, true, {}, {}));
    QCOMPARE(list, QStringList({"da", "ne"}));
    QVERIFY_THROWS_EXCEPTION(EDataSetError, dm.GetFieldValues("nosuch", "receptionroomattribute", list, true, {}, {}));
}

void TestDataModule::settingsAreReadWithDefault()
{
    OPEN_TEST_DATABASE(db);
    DB_VERIFY(ensureSchema(db.connection()));
    TDBIniFile ini(db.connection());
    // Nothing is stored yet, so the default passed in comes back.
    QCOMPARE(ini.ReadString("Reception", "ReceptionDocNumFmt", "{g}{g}{g}/yy"), QString("{g}{g}{g}/yy"));
    DB_VERIFY(ini.WriteString("Reception", "ReceptionDocNumFmt", "{m}{m}.mm"));
    // The second write under the same section and name replaces the first, and the read below
    // returns it instead of its default.
    DB_VERIFY(ini.WriteString("Reception", "ReceptionDocNumFmt", "{d}{d}/yy"));
    QCOMPARE(ini.ReadString("Reception", "ReceptionDocNumFmt", "x"), QString("{d}{d}/yy"));
    QCOMPARE(ini.ReadString("reception2", "ReceptionDocNumFmt", "x"), QString("x"));
}

// The expected texts are compared to the letter, blanks and line breaks included. Clauses behind
// the condition must survive as they were written.
void TestDataModule::changeCondition_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QString>("expected");
    const QString docs = "SELECT DISTINCT rd.* FROM receptiondocument AS rd\n  LEFT JOIN user AS u ON u.userid = rd.userid \nWHERE rd.receptiondocumentid = -1";
    QTest::newRow("replace") << docs << "rd.number LIKE ?"
                             << "SELECT DISTINCT rd.* FROM receptiondocument AS rd\n  LEFT JOIN user AS u ON u.userid = rd.userid \nWHERE rd.number LIKE ?";
    // With an empty condition the word WHERE goes too, together with the blank and line break in
    // front of it.
    QTest::newRow("empty removes") << docs << ""
                                   << "SELECT DISTINCT rd.* FROM receptiondocument AS rd\n  LEFT JOIN user AS u ON u.userid = rd.userid";
    QTest::newRow("order by kept") << "SELECT * FROM t WHERE a = 1 ORDER BY b" << "c = 2" << "SELECT * FROM t WHERE c = 2 ORDER BY b";
    // The two blanks in "GROUP  BY" are deliberate input: the clause is recognised whatever the
    // spacing, and kept with it.
    QTest::newRow("group and limit kept") << "SELECT a FROM t WHERE a > 1 GROUP  BY a LIMIT 5" << "a < 9"
                                          << "SELECT a FROM t WHERE a < 9 GROUP  BY a LIMIT 5";
    QTest::newRow("empty with order by") << "SELECT * FROM t WHERE a = 1 ORDER BY b" << "" << "SELECT * FROM t ORDER BY b";
    QTest::newRow("no where yet") << "SELECT * FROM t ORDER BY b" << "c = 2" << "SELECT * FROM t WHERE c = 2 ORDER BY b";
    QTest::newRow("quoted where is text") << "SELECT 'where' AS w FROM t WHERE a = 'x where y'" << "a = 2"
                                          << "SELECT 'where' AS w FROM t WHERE a = 2";
    // The WHERE inside the brackets belongs to the subquery. The outer condition is replaced as a
    // whole, from its own WHERE up to ORDER BY.
    QTest::newRow("subquery where stays") << "SELECT * FROM t WHERE a IN (SELECT b FROM u WHERE c = 1) ORDER BY a" << "a = 3"
                                          << "SELECT * FROM t WHERE a = 3 ORDER BY a";
    // "orderid" merely begins like ORDER BY and must not end the condition.
    QTest::newRow("ordered column name") << "SELECT * FROM t WHERE orderid = 1" << "orderid = 2" << "SELECT * FROM t WHERE orderid = 2";
}

void TestDataModule::changeCondition()
{
    QFETCH(QString, sql);
    QFETCH(QString, condition);
    QFETCH(QString, expected);
    if (TestDatabase::currentBackend() != "sqlite")
        return; // pure text: once is enough
    QCOMPARE(ChangeSQLCondition(sql, condition), expected);
    // applying it again replaces, never stacks
    QCOMPARE(ChangeSQLCondition(ChangeSQLCondition(sql, "x = 1"), condition), expected);
}

// The codes R and A map to their captions and back. An unknown code is returned unchanged, while
// an unknown caption gives an empty string, so the two directions differ on bad input.
void TestDataModule::captionsMapBothWays()
{
    QStringList list;
    FillReceptionCaptions(list);
    QCOMPARE(list, QStringList({"Rezervacija", "Smeštaj"}));
    QCOMPARE(GetReceptionCaption("R"), QString("Rezervacija"));
    QCOMPARE(GetReceptionCaption("A"), QString("Smeštaj"));
    QCOMPARE(GetReceptionCaption("X"), QString("X"));
    QCOMPARE(GetReceptionType("Rezervacija"), QString("R"));
    // Captions are matched without regard to case, the letter š included.
    QCOMPARE(GetReceptionType("smeštaj"), QString("A"));
    QCOMPARE(GetReceptionType("nešto"), QString());
}

// A QCoreApplication is enough, as no widgets are shown. The .moc include behind it is needed
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestDataModule)
#include "tst_datamodule.moc"
