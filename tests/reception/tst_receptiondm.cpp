// The reception data module on a database: its datasets, new-document defaults, validations,
// the type text, the attribute's room, the condition swap, the copy and the options.

#include "CommonStrings.h"
#include "MErrors.h"
#include "ReceptionFixture.h"
#include "TDBIniFile.h"

#include <QScopeGuard>
#include <QtTest>

namespace {
// Departure lies after arrival, the order Post demands: the "departure before arrival" row of
// documentValidationsInOrder_data shows the other order refused.
const QDateTime kArrival(QDate(2024, 6, 10), QTime(14, 0));
const QDateTime kDeparture(QDate(2024, 6, 12), QTime(10, 0));

// Lists the whole table. The statement the dataset is declared with selects document -1 and so
// nothing; an empty condition gives the same SELECT without a WHERE. Failures are not caught here,
// which is why callers wrap the call in DB_VERIFY.
void openAllDocuments(TReceptionDM &dm)
{
    dm.ReceptionDocumentZQ->Close();
    dm.ReceptionDocumentZQ->SetSQL(dm.ReceptionChangeSQLCondition(QString()));
    dm.ReceptionDocumentZQ->Open();
}

// A new reservation with its number and visitor; the dates as the test sets them.
void appendDocument(ReceptionFixture &fx)
{
    TReceptionDM &dm = fx.dm();
    // The dataset still holds its declared statement, so it opens empty and the appended record is
    // the only one in it.
    dm.ReceptionDocumentZQ->Open();
    // Append itself fills in both dates and the user (see newDocumentGetsMomentAndUser), so only
    // type, number and visitor remain to be set. The record is left in Insert state, complete but
    // not posted, for the caller to spoil or post.
    dm.ReceptionDocumentZQ->Append();
    dm.ReceptionDocumentZQreceptiondocumenttype->SetValue("R");
    dm.ReceptionDocumentZQnumber->SetValue("1");
    dm.ReceptionDocumentZQreceptionvisitorid->SetValue(fx.addVisitor("A", "B"));
}
} // namespace

// Tests of the data module against a real database. Each test that needs one opens its own
// database and builds its own ReceptionFixture, so rows, keys and counts asserted in one test do
// not depend on another having run before it.
class TestReceptionDM : public QObject {
    Q_OBJECT
private slots:
    // Qt Test treats rows added here as global data: every test function runs once per backend,
    // and functions with a _data table of their own run once for each combination of backend and
    // row.
    void initTestCase_data() { TestDatabase::addBackends(); }

    void storedStatementsSelectNothing();
    void datasetsAsDeclared_data();
    void datasetsAsDeclared();
    void itemRowsInsertedStayUntilReopened();
    void missingVisitorUserOrRoomStillListed();
    void editingOneColumnWritesThatColumnAlone();
    void newDocumentGetsMomentAndUser();
    void newDocumentWithoutSecurityModuleFails();
    void newDocumentWithoutUserIsRefusedOnPost();
    void documentNumberIsUniquePerType();
    void emptyNumbersFailWithoutAskingTheDatabase();
    void roomNumberIsUniqueAcrossFloors();
    void documentValidationsInOrder_data();
    void documentValidationsInOrder();
    void stayBeginningInADaylightSavingGapPosts();
    void typeShowsItsCaptionForDisplayAndEditing();
    void attributeBelongsToTheCurrentRoom();
    void conditionSwapReplacesTheEarlierOne();
    void copyTurnsAReservationIntoAnAccommodation();
    void copyWhoseNumberTheNewTypeHasTakesTheNextFreeOne();
    void copyIsOneUnitOfWork();
    void copyOfAMissingDocumentReturnsZero();
    void optionsReadThePattern();
};

void TestReceptionDM::storedStatementsSelectNothing()
{
    OPEN_TEST_DATABASE(db);
    ReceptionFixture fx(db.connection());
    // A document is stored first so that an empty result proves the statement's own condition
    // excludes it, and not merely that the table has no rows.
    fx.addDocument("R", "1", kArrival, kDeparture);
    TReceptionDM &dm = fx.dm();
    DB_VERIFY(dm.ReceptionDocumentZQ->Open());
    QVERIFY(dm.ReceptionDocumentZQ->IsEmpty());
    // The item statement is parameterised, unlike the document one, so the test supplies the key
    // -1 itself to match no document.
    dm.ReceptionDocumentItemZQ->ParamByName("idreceptiondocument").SetAsInteger(-1);
    DB_VERIFY(dm.ReceptionDocumentItemZQ->Open());
    QVERIFY(dm.ReceptionDocumentItemZQ->IsEmpty());
    QCOMPARE(dm.ImageList.size(), 1);
    QCOMPARE(dm.ImageList.first().size(), QSize(16, 16));
}

// name:kind:size:label:required for each field, in order
QString describeFields(TDataSet &ds)
{
    // Indexed by the numeric value of Kind(), so the names must stand in the order of that
    // enumeration; a new kind needs its name at the matching position.
    static const char *kinds[] = {"LargeInt", "Integer", "String", "Float", "DateTime", "Date"};
    QStringList out;
    for (int i = 0; i < ds.FieldCount(); ++i) {
        TField &f = ds.Field(i);
        // A label equal to the field name counts as no label and is printed empty. The key of the
        // documents therefore reads receptiondocumentid:LargeInt:0::0, with nothing between the
        // size and the required flag.
        out << QStringLiteral("%1:%2:%3:%4:%5")
                   .arg(f.FieldName(), QLatin1String(kinds[int(f.Kind())]))
                   .arg(f.Size())
                   .arg(f.DisplayLabel() == f.FieldName() ? QString() : f.DisplayLabel())
                   .arg(f.Required() ? 1 : 0);
    }
    return out.join(QLatin1Char(' '));
}

// The first column is the object name by which the dataset is looked up. The statements are
// written with single spaces, since the test collapses white space before comparing, and the
// fields must be listed in the order the dataset holds them.
void TestReceptionDM::datasetsAsDeclared_data()
{
    QTest::addColumn<QString>("dataset");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("fields");
    // visitorname is 101 characters long because it joins a first name of 50, one blank and a last
    // name of 50. The two joined names are not required, whereas the keys they are looked up by,
    // userid and receptionvisitorid, are.
    QTest::newRow("documents") << "ReceptionDocumentZQ"
        << "SELECT DISTINCT rd.*,CONCAT(rv.firstname,' ',rv.lastname) AS visitorname,CONCAT(u.firstname,' ',u.lastname) AS username "
           "FROM receptiondocument AS rd LEFT JOIN receptionvisitor AS rv ON rv.receptionvisitorid = rd.receptionvisitorid "
           "LEFT JOIN user AS u ON u.userid = rd.userid WHERE rd.receptiondocumentid = -1"
        << "receptiondocumentid:LargeInt:0::0 number:String:30:Broj:1 comment:String:255:Komentar:0 userid:LargeInt:0:Korisnik:1 "
           "receptiondocumenttype:String:1:Tip:1 receptionvisitorid:LargeInt:0:Posetilac:1 arrivaldate:DateTime:0:Datum dolaska:1 "
           "departuredate:DateTime:0:Datum odlaska:1 visitorname:String:101:Posetilac:0 username:String:101:Korisnik:0";
    // ReceptionRoom is an expression over the joined room and not a column of the item table. It
    // has the 30 characters of the room number it shows and is not required; the key
    // receptionroomid is.
    QTest::newRow("document rooms") << "ReceptionDocumentItemZQ"
        << "SELECT rdi.*, CONCAT(rr.number,'') AS ReceptionRoom FROM receptiondocumentitem AS rdi "
           "LEFT JOIN receptionroom AS rr ON rdi.receptionroomid = rr.receptionroomid WHERE rdi.receptiondocumentid = :idreceptiondocument"
        << "receptiondocumentitemid:LargeInt:0::0 receptiondocumentid:LargeInt:0::1 receptionroomid:LargeInt:0:Soba:1 "
           "ReceptionRoom:String:30:Soba:0";
    // There is no condition here, so opening this dataset lists all rooms;
    // attributeBelongsToTheCurrentRoom relies on that when it steps to the second one.
    QTest::newRow("rooms") << "ReceptionRoomZQ" << "SELECT * FROM receptionroom"
        << "receptionroomid:LargeInt:0::0 floor:Integer:0:Sprat:1 number:String:30:Broj:1 description:String:255:Opis:0 "
           "defaultcapacity:Integer:0:Podrazumevani kapacitet:1 maxcapacity:Integer:0:Maksimalni kapacitet:1 "
           "roomsnumber:Integer:0:Broj prostorija:1";
    QTest::newRow("room attributes") << "ReceptionRoomAttributeZQ"
        << "SELECT * FROM receptionroomattribute WHERE receptionroomid = :idreceptionroom"
        << "receptionroomattributeid:LargeInt:0::0 receptionroomid:LargeInt:0:Soba:1 roomattribute:String:50:Atribut:1 "
           "roomattributevalue:String:100:Vrednost atributa:1";
    QTest::newRow("room prices") << "ReceptionRoomPriceZQ" << "SELECT * FROM receptionroomprice WHERE receptionroomid = :idreceptionroom"
        << "receptionroompriceid:LargeInt:0::0 receptionroomid:LargeInt:0::1 personsnumber:LargeInt:0:Persons number:1 "
           "price:Float:0:Cena:1 taxid:LargeInt:0::1";
    QTest::newRow("visitors") << "ReceptionVisitorZQ" << "SELECT * FROM receptionvisitor"
        << "receptionvisitorid:LargeInt:0::0 firstname:String:50:Ime:1 lastname:String:50:Prezime:1 "
           "organizationname:String:100:Naziv organizacije:0 address:String:200:Adresa:0 city:String:50:Grad:0 "
           "description:String:200:Opis:0 fax:String:100:Faks:0 phone:String:100:Telefon:0 zip:String:20:Poštanski br.:0 "
           "personalcode:String:30:Lični broj:0 email:String:100:Email:0 birthdate:Date:0:Datum rođenja:0 "
           "birthcity:String:50:Mesto rođenja:0 birthcountry:String:50:Zemlja rođenja:0 citizenship:String:50:Državljanstvo:0 "
           "traveldocumenttype:String:30:Vrsta putne isprave:0 traveldocumentnumber:String:30:Broj putne isprave:0 "
           "traveldocumentdate:Date:0:Datum važenja putne isprave:0 approvedstaydate:Date:0:Datum odobrenog boravka:0 "
           "rebatepercent:Float:0:Rabat (%):1 userid:LargeInt:0::0";
}

// Checks only what is declared, so it needs no database and creates the data module directly
// instead of through the fixture.
void TestReceptionDM::datasetsAsDeclared()
{
    QFETCH(QString, dataset);
    QFETCH(QString, sql);
    QFETCH(QString, fields);
    ReceptionDMUnit_Initialize();
    // QCOMPARE and QVERIFY leave the function on failure. The guard finalizes the module on that
    // path too, so that the next row starts with a new one.
    auto done = qScopeGuard([] { ReceptionDMUnit_Finalize(); });
    auto *ds = ReceptionDM->findChild<TZQuery *>(dataset);
    QVERIFY(ds);
    // simplified() turns line breaks and runs of blanks into single spaces, so the layout of the
    // statement may change freely but its words and their order may not.
    QCOMPARE(ds->SQL().simplified(), sql);
    QCOMPARE(describeFields(*ds), fields);
    QVERIFY(ds->RequestLive());
}

// A row posted into an open dataset stays visible even when it does not meet the dataset's
// condition; only reopening applies the condition again.
void TestReceptionDM::itemRowsInsertedStayUntilReopened()
{
    OPEN_TEST_DATABASE(db);
    ReceptionFixture fx(db.connection());
    const qint64 room = fx.addRoom("12");
    const qint64 doc = fx.addDocument("R", "1", kArrival, kDeparture);
    TZQuery &items = *fx.dm().ReceptionDocumentItemZQ;
    // The dataset is opened for document -1 while the row inserted below belongs to a real
    // document, so the row never matches the condition it is shown under.
    items.ParamByName("idreceptiondocument").SetAsInteger(-1);
    DB_VERIFY(items.Open());
    items.Insert();
    fx.dm().ReceptionDocumentItemZQreceptiondocumentid->SetValue(doc);
    fx.dm().ReceptionDocumentItemZQreceptionroomid->SetValue(room);
    // The joined number is set by hand, because the join is not run again for an inserted row. The
    // same text is expected after Post.
    fx.dm().ReceptionDocumentItemZQReceptionRoom->SetValue("12");
    DB_VERIFY(items.Post());
    QCOMPARE(items.RecordCount(), 1);
    QCOMPARE(fx.dm().ReceptionDocumentItemZQReceptionRoom->AsString(), QString("12"));
    // The key was not set by the test: Post has to bring the value generated by the database back
    // into the record.
    QVERIFY(fx.dm().ReceptionDocumentItemZQreceptiondocumentitemid->AsInteger() > 0);
    items.Close();
    DB_VERIFY(items.Open());
    QVERIFY(items.IsEmpty());
    items.Close();
    // Reopened with the real document's key, the row appears, which proves that Post stored it and
    // did not only keep it in memory.
    items.ParamByName("idreceptiondocument").SetAsInteger(qint32(doc));
    DB_VERIFY(items.Open());
    QCOMPARE(items.RecordCount(), 1);
}

void TestReceptionDM::missingVisitorUserOrRoomStillListed()
{
    OPEN_TEST_DATABASE(db);
    ReceptionFixture fx(db.connection());
    fx.addDocument("R", "1", kArrival, kDeparture); // no visitor; user 7 has no row
    TReceptionDM &dm = fx.dm();
    DB_VERIFY(openAllDocuments(dm));
    QCOMPARE(dm.ReceptionDocumentZQ->RecordCount(), 1);
    // The joins are LEFT joins, so the document stays listed, and the name must be null instead of
    // a lone blank. MariaDB's CONCAT gives null as soon as one argument is null; the test demands
    // the same result on SQLite.
    QVERIFY(dm.ReceptionDocumentZQvisitorname->IsNull());
    QVERIFY(dm.ReceptionDocumentZQusername->IsNull());

    // an item whose room is gone: foreign keys would stop this, so switch them off for the setup
    const qint64 doc = dm.ReceptionDocumentZQreceptiondocumentid->AsLargeInt();
    // The two databases have different switches for this. Both act on the current connection, so
    // the insert and the switching back must run on the same one.
    DB_VERIFY(db->exec(db->dialect() == TDialect::SQLite ? "PRAGMA foreign_keys = OFF" : "SET FOREIGN_KEY_CHECKS = 0"));
    // No room was added in this test, so key 999 has no match and the join finds nothing for this
    // item.
    DB_VERIFY(db->exec("INSERT INTO receptiondocumentitem (receptiondocumentid, receptionroomid) VALUES (?, 999)", {doc}));
    DB_VERIFY(db->exec(db->dialect() == TDialect::SQLite ? "PRAGMA foreign_keys = ON" : "SET FOREIGN_KEY_CHECKS = 1"));
    dm.ReceptionDocumentItemZQ->ParamByName("idreceptiondocument").SetAsInteger(qint32(doc));
    DB_VERIFY(dm.ReceptionDocumentItemZQ->Open());
    QCOMPARE(dm.ReceptionDocumentItemZQ->RecordCount(), 1);
    QVERIFY(dm.ReceptionDocumentItemZQReceptionRoom->IsNull());
}

// Two desks change different columns of one document, and both changes must survive. The edited
// record is read before the other desk's update and so carries an outdated number while it is
// posted.
void TestReceptionDM::editingOneColumnWritesThatColumnAlone()
{
    OPEN_TEST_DATABASE(db);
    ReceptionFixture fx(db.connection());
    const qint64 visitor = fx.addVisitor("Petar", "Šobić");
    // The visitor is needed although the test is not about it: without one the required check
    // would refuse the Post below.
    fx.addDocument("R", "1", kArrival, kDeparture, {}, visitor);
    TReceptionDM &dm = fx.dm();
    DB_VERIFY(openAllDocuments(dm));
    QCOMPARE(dm.ReceptionDocumentZQvisitorname->AsString(), QString("Petar Šobić"));
    std::unique_ptr<TZConnection> desk2;
    DB_VERIFY(desk2 = db.openSecond());
    // Without a WHERE this touches every document, which here is just the one.
    DB_VERIFY(desk2->exec("UPDATE receptiondocument SET number = '2'")); // another desk renumbers it
    dm.ReceptionDocumentZQ->Edit();
    dm.ReceptionDocumentZQcomment->SetValue("late arrival");
    dm.ReceptionDocumentZQvisitorname->SetValue("Someone Else"); // shown only
    // the number check still sees '1' on the row and finds no other document holding it
    DB_VERIFY(dm.ReceptionDocumentZQ->Post());
    QCOMPARE(db->scalar("SELECT comment FROM receptiondocument").toString(), QString("late arrival"));
    // Writing back the whole record would have restored the outdated '1'. That '2' is still there
    // shows the update left the number out.
    QCOMPARE(db->scalar("SELECT number FROM receptiondocument").toString(), QString("2"));
    // The visitor's table keeps its name, although the joined visitorname in the record was
    // overwritten before posting.
    QCOMPARE(db->scalar("SELECT firstname FROM receptionvisitor").toString(), QString("Petar"));
}

void TestReceptionDM::newDocumentGetsMomentAndUser()
{
    OPEN_TEST_DATABASE(db);
    ReceptionFixture fx(db.connection());
    TReceptionDM &dm = fx.dm();
    DB_VERIFY(dm.ReceptionDocumentZQ->Open());
    // The moment is taken from the clock inside Append, so it can only be checked against an
    // interval: one reading just before and one just after.
    const QDateTime before = QDateTime::currentDateTime();
    DB_VERIFY(dm.ReceptionDocumentZQ->Append());
    const QDateTime after = QDateTime::currentDateTime();
    for (TField *f : {dm.ReceptionDocumentZQarrivaldate, dm.ReceptionDocumentZQdeparturedate}) {
        QVERIFY(f->AsDateTime() >= before && f->AsDateTime() <= after);
    }
    // The name comes from the logged-in user and not from the join: the record is new and has not
    // been read back from the database.
    QCOMPARE(dm.ReceptionDocumentZQuserid->AsInteger(), 7);
    QCOMPARE(dm.ReceptionDocumentZQusername->AsString(), QString("Ana Ilić"));
    // What the desk has to decide, namely number, type and visitor, stays null, so that the
    // required checks catch a forgotten one.
    QVERIFY(dm.ReceptionDocumentZQnumber->IsNull());
    QVERIFY(dm.ReceptionDocumentZQreceptiondocumenttype->IsNull());
    QVERIFY(dm.ReceptionDocumentZQreceptionvisitorid->IsNull());
}

void TestReceptionDM::newDocumentWithoutSecurityModuleFails()
{
    OPEN_TEST_DATABASE(db);
    ReceptionFixture fx(db.connection());
    // The user default is looked up through the Security module, so removing the modules makes
    // Append itself fail, earlier than the missing user in the next test.
    fx.console->modules.clear();
    TReceptionDM &dm = fx.dm();
    DB_VERIFY(dm.ReceptionDocumentZQ->Open());
    try {
        dm.ReceptionDocumentZQ->Append();
        QFAIL("appended");
    } catch (const EMError &e) {
        QCOMPARE(e.message(), QString(_CMN_NO_MODULE).arg(_CMN_MOD_SECURITY_NAME));
    }
    // An exception while the defaults are being set must undo the whole Append: back to Browse,
    // with no half-filled record left behind.
    QCOMPARE(dm.ReceptionDocumentZQ->State(), TDataSetState::Browse);
    QVERIFY(dm.ReceptionDocumentZQ->IsEmpty());
}

// A missing user differs from a missing module: Append succeeds with the user left null, and it is
// the required check on userid that stops the Post.
void TestReceptionDM::newDocumentWithoutUserIsRefusedOnPost()
{
    OPEN_TEST_DATABASE(db);
    ReceptionFixture fx(db.connection());
    fx.security->currentUser.reset();
    const qint64 visitor = fx.addVisitor("Petar", "Šobić");
    TReceptionDM &dm = fx.dm();
    DB_VERIFY(dm.ReceptionDocumentZQ->Open());
    DB_VERIFY(dm.ReceptionDocumentZQ->Append());
    QVERIFY(dm.ReceptionDocumentZQuserid->IsNull());
    QVERIFY(dm.ReceptionDocumentZQusername->IsNull());
    // All other required fields are filled, so the user is the only thing left to object to and
    // the message can be tied to it.
    dm.ReceptionDocumentZQreceptiondocumenttype->SetValue("R");
    dm.ReceptionDocumentZQnumber->SetValue("1");
    dm.ReceptionDocumentZQreceptionvisitorid->SetValue(visitor);
    try {
        dm.ReceptionDocumentZQ->Post();
        QFAIL("posted");
    } catch (const EValidationError &e) {
        QVERIFY2(e.message().contains("Korisnik"), qPrintable(e.message()));
    }
    // A refused Post keeps the record in Insert state, so the entries are not lost and can be
    // corrected or cancelled.
    QCOMPARE(dm.ReceptionDocumentZQ->State(), TDataSetState::Insert);
}

void TestReceptionDM::documentNumberIsUniquePerType()
{
    OPEN_TEST_DATABASE(db);
    ReceptionFixture fx(db.connection());
    const qint64 visitor = fx.addVisitor("Petar", "Šobić");
    fx.addDocument("R", "005/24", kArrival, kDeparture, {}, visitor);
    TReceptionDM &dm = fx.dm();
    DB_VERIFY(openAllDocuments(dm));
    // the stored reservation, saved again without a change of number
    dm.ReceptionDocumentZQ->Edit();
    dm.ReceptionDocumentZQcomment->SetValue("x");
    // The uniqueness check must leave out the record being saved; otherwise 005/24 would collide
    // with itself and no stored document could be edited.
    DB_VERIFY(dm.ReceptionDocumentZQ->Post());

    auto newDocument = [&](const char *type) {
        dm.ReceptionDocumentZQ->Append();
        dm.ReceptionDocumentZQreceptiondocumenttype->SetValue(type);
        dm.ReceptionDocumentZQnumber->SetValue("005/24");
        dm.ReceptionDocumentZQreceptionvisitorid->SetValue(visitor);
    };
    newDocument("R");
    try {
        dm.ReceptionDocumentZQ->Post();
        QFAIL("a second reservation 005/24 was stored");
    } catch (const EValidationError &e) {
        QCOMPARE(e.message(), QString(_CMN_FIELD_INVALIDE_ERR).arg("Broj"));
    }
    QCOMPARE(dm.ReceptionDocumentZQ->State(), TDataSetState::Insert);
    // The refused record is still being inserted, so it is dropped before the next one is
    // appended.
    dm.ReceptionDocumentZQ->Cancel();
    // The same number under the other type is accepted, giving two documents with 005/24:
    // reservation R and accommodation A.
    newDocument("A");
    DB_VERIFY(dm.ReceptionDocumentZQ->Post());
    QCOMPARE(db->scalar("SELECT COUNT(*) FROM receptiondocument WHERE number = '005/24'").toInt(), 2);
}

void TestReceptionDM::emptyNumbersFailWithoutAskingTheDatabase()
{
    OPEN_TEST_DATABASE(db);
    ReceptionFixture fx(db.connection());
    TReceptionDM &dm = fx.dm();
    DB_VERIFY(dm.ReceptionDocumentZQ->Open());
    DB_VERIFY(dm.ReceptionRoomZQ->Open());
    dm.ReceptionDocumentZQ->Append();
    dm.ReceptionRoomZQ->Append();
    // Read after both Appends, so that statements run by opening or by defaults are not counted
    // and only the two checks lie between the readings.
    const quint64 before = db->statementsRun();
    // An empty number is invalid in itself, so both checks must answer false before they query for
    // duplicates.
    QVERIFY(!dm.TestDocumentNumber(*dm.ReceptionDocumentZQnumber));
    QVERIFY(!dm.TestRoomNumber(*dm.ReceptionRoomZQnumber));
    QCOMPARE(db->statementsRun(), before);
}

void TestReceptionDM::roomNumberIsUniqueAcrossFloors()
{
    OPEN_TEST_DATABASE(db);
    ReceptionFixture fx(db.connection());
    fx.addRoom("12", 1);
    TReceptionDM &dm = fx.dm();
    DB_VERIFY(dm.ReceptionRoomZQ->Open());
    dm.ReceptionRoomZQ->Append();
    // The stored room 12 is on floor 1 and this one on floor 3. The refusal below shows that the
    // floor does not make a number distinct.
    dm.ReceptionRoomZQfloor->SetValue(3);
    dm.ReceptionRoomZQnumber->SetValue("12");
    QVERIFY_THROWS_EXCEPTION(EValidationError, dm.ReceptionRoomZQ->Post());
    // The refused record stays open, so the same one is tried again. An empty number is reported
    // as missing (required), not as invalid like a duplicate.
    dm.ReceptionRoomZQnumber->SetValue("");
    try {
        dm.ReceptionRoomZQ->Post();
        QFAIL("posted");
    } catch (const EValidationError &e) {
        QCOMPARE(e.message(), QString(_CMN_FIELD_REQUIRED_ERR).arg("Broj"));
    }
    dm.ReceptionRoomZQnumber->SetValue("13");
    DB_VERIFY(dm.ReceptionRoomZQ->Post());
}

// A plain field name means the field is cleared; "name=value" means it gets that value instead.
// Cleared fields end in the required message, present but unacceptable values in the invalid one.
void TestReceptionDM::documentValidationsInOrder_data()
{
    QTest::addColumn<QString>("clear");   // field left empty
    QTest::addColumn<QString>("message"); // the first validation that fails
    QTest::newRow("number") << "number" << QString(_CMN_FIELD_REQUIRED_ERR).arg("Broj");
    QTest::newRow("arrival") << "arrivaldate" << QString(_CMN_FIELD_REQUIRED_ERR).arg("Datum dolaska");
    QTest::newRow("departure") << "departuredate" << QString(_CMN_FIELD_REQUIRED_ERR).arg("Datum odlaska");
    QTest::newRow("type") << "receptiondocumenttype" << QString(_CMN_FIELD_REQUIRED_ERR).arg("Tip");
    QTest::newRow("visitor") << "receptionvisitorid" << QString(_CMN_FIELD_REQUIRED_ERR).arg("Posetilac");
    QTest::newRow("visitor zero") << "receptionvisitorid=0" << QString(_CMN_FIELD_INVALIDE_ERR).arg("Posetilac");
    // Three blanks are not an empty value, so they pass the required check and are turned down by
    // the number's own validation.
    QTest::newRow("number of blanks") << "number=   " << QString(_CMN_FIELD_INVALIDE_ERR).arg("Broj");
    // Arrival is the current moment set by Append, so a departure in the year 2000 is certain to
    // lie before it.
    QTest::newRow("departure before arrival") << "departuredate=2000-01-01 10:00:00" << QString(_CMN_FIELD_INVALIDE_ERR).arg("Datum odlaska");
    QTest::newRow("type not the module's") << "receptiondocumenttype=X" << QString(_CMN_FIELD_INVALIDE_ERR).arg("Tip");
}

void TestReceptionDM::documentValidationsInOrder()
{
    QFETCH(QString, clear);
    QFETCH(QString, message);
    OPEN_TEST_DATABASE(db);
    ReceptionFixture fx(db.connection());
    TReceptionDM &dm = fx.dm();
    // Starts from a document that would post as it stands, so the one field changed below is the
    // only reason for a refusal.
    DB_VERIFY(appendDocument(fx));
    const QString name = clear.section('=', 0, 0);
    // Splits at the first equals sign: "departuredate=2000-01-01 10:00:00" gives the field
    // departuredate and the text after the sign, and "number" alone gives a null value. The
    // database field converts the text to its own kind.
    dm.ReceptionDocumentZQ->FieldByName(name).SetValue(clear.contains('=') ? QVariant(clear.section('=', 1)) : QVariant());
    try {
        dm.ReceptionDocumentZQ->Post();
        QFAIL("posted");
    } catch (const EValidationError &e) {
        QCOMPARE(e.message(), message);
    }
    QCOMPARE(dm.ReceptionDocumentZQ->State(), TDataSetState::Insert);
}

void TestReceptionDM::stayBeginningInADaylightSavingGapPosts()
{
    // 02:30 does not exist here that night; 03:15 on the wall clock is still later.
    const LocalTimeZone zone("Europe/Belgrade");
    OPEN_TEST_DATABASE(db);
    ReceptionFixture fx(db.connection());
    TReceptionDM &dm = fx.dm();
    DB_VERIFY(appendDocument(fx));
    // Clocks in Belgrade went from 02:00 straight to 03:00 that night. Taken as an instant, 02:30
    // may be moved on to 03:30, which is after 03:15, and the stay would seem to end before it
    // begins. The dates therefore have to be compared as wall-clock values.
    dm.ReceptionDocumentZQarrivaldate->SetText("31.03.2024 02:30");
    dm.ReceptionDocumentZQdeparturedate->SetText("31.03.2024 03:15");
    DB_VERIFY(dm.ReceptionDocumentZQ->Post());
    // Read as text of 19 characters, the length of "2024-03-31 02:30:00", so that no conversion to
    // a local date and time on the way back can shift the missing hour and hide what was stored.
    QCOMPARE(db->scalar("SELECT CAST(arrivaldate AS CHAR(19)) FROM receptiondocument").toString(), QString("2024-03-31 02:30:00"));
    // and its copy is checked the same way
    qint32 copy = 0;
    DB_VERIFY(copy = dm.CopyReceptionDocument(dm.ReceptionDocumentZQreceptiondocumentid->AsInteger(), {"receptiondocumenttype=A"}));
    QVERIFY(copy > 0);
    QCOMPARE(db->scalar("SELECT CAST(arrivaldate AS CHAR(19)) FROM receptiondocument WHERE receptiondocumentid = ?", {copy}).toString(),
             QString("2024-03-31 02:30:00"));
}

void TestReceptionDM::typeShowsItsCaptionForDisplayAndEditing()
{
    OPEN_TEST_DATABASE(db);
    ReceptionFixture fx(db.connection());
    fx.addDocument("R", "1", kArrival, kDeparture);
    fx.addDocument("A", "1", kArrival, kDeparture);
    TReceptionDM &dm = fx.dm();
    DB_VERIFY(openAllDocuments(dm));
    // Descending order puts R before A, so the reservation is the current record and Next leads to
    // the accommodation.
    dm.ReceptionDocumentZQ->SetSortedFields("receptiondocumenttype DESC");
    QCOMPARE(dm.ReceptionDocumentZQreceptiondocumenttype->DisplayText(), QString("Rezervacija"));
    QCOMPARE(dm.ReceptionDocumentZQreceptiondocumenttype->Text(), QString("Rezervacija"));
    // The caption exists only in the texts shown and edited; the value itself stays the one-letter
    // code that is stored and compared.
    QCOMPARE(dm.ReceptionDocumentZQreceptiondocumenttype->AsString(), QString("R"));
    dm.ReceptionDocumentZQ->Next();
    QCOMPARE(dm.ReceptionDocumentZQreceptiondocumenttype->DisplayText(), QString("Smeštaj"));
}

void TestReceptionDM::attributeBelongsToTheCurrentRoom()
{
    OPEN_TEST_DATABASE(db);
    ReceptionFixture fx(db.connection());
    fx.addRoom("11");
    const qint64 second = fx.addRoom("12");
    TReceptionDM &dm = fx.dm();
    // Sorting by number fixes the order as 11, 12. With the second room current, an attribute
    // wrongly given to the first room would be noticed.
    dm.ReceptionRoomZQ->SetSortedFields("number");
    DB_VERIFY(dm.ReceptionRoomZQ->Open());
    dm.ReceptionRoomZQ->Next(); // room 12
    TZQuery &attributes = *dm.ReceptionRoomAttributeZQ;
    // The parameter only selects which attributes are listed. The new attribute's receptionroomid
    // is never set by the test and has to come from the current room during Post.
    attributes.ParamByName("idreceptionroom").SetAsInteger(qint32(second));
    DB_VERIFY(attributes.Open());
    attributes.Append();
    dm.ReceptionRoomAttributeZQroomattribute->SetValue("TV");
    dm.ReceptionRoomAttributeZQroomattributevalue->SetValue("da");
    DB_VERIFY(attributes.Post()); // the room key is filled in before the required check
    QCOMPARE(db->scalar("SELECT receptionroomid FROM receptionroomattribute").toLongLong(), second);
}

void TestReceptionDM::conditionSwapReplacesTheEarlierOne()
{
    OPEN_TEST_DATABASE(db);
    ReceptionFixture fx(db.connection());
    TReceptionDM &dm = fx.dm();
    // The first condition is really put into the dataset, so that the second call would show it if
    // conditions were added up instead of replaced.
    dm.ReceptionDocumentZQ->SetSQL(dm.ReceptionChangeSQLCondition("rd.number LIKE :p1"));
    const QString second = dm.ReceptionChangeSQLCondition("rd.receptiondocumenttype = 'A'");
    QVERIFY(second.endsWith("WHERE rd.receptiondocumenttype = 'A'"));
    QVERIFY(!second.contains("LIKE"));
    QVERIFY(second.startsWith("SELECT DISTINCT rd.*,CONCAT(rv.firstname,' ',rv.lastname) AS visitorname"));
    // An empty condition removes the word WHERE as well, leaving a valid statement over all
    // documents; openAllDocuments depends on this.
    QVERIFY(!dm.ReceptionChangeSQLCondition("").contains("WHERE"));
}

void TestReceptionDM::copyTurnsAReservationIntoAnAccommodation()
{
    OPEN_TEST_DATABASE(db);
    ReceptionFixture fx(db.connection());
    const qint64 visitor = fx.addVisitor("Petar", "Šobić");
    const QList<qint64> rooms{fx.addRoom("11"), fx.addRoom("12"), fx.addRoom("13")};
    const qint64 source = fx.addDocument("R", "005/24", kArrival, kDeparture, rooms, visitor);
    qint32 copy = 0;
    // Each entry is "field=value" and replaces that field in the copy; fields not named are taken
    // over from the source.
    DB_VERIFY(copy = fx.dm().CopyReceptionDocument(qint32(source), {"receptiondocumenttype=A"}));
    QVERIFY(copy > source);
    QSqlQuery q;
    DB_VERIFY(q = db->exec("SELECT number, arrivaldate, departuredate, receptionvisitorid, userid, comment, receptiondocumenttype "
                           "FROM receptiondocument WHERE receptiondocumentid = ?", {copy}));
    QVERIFY(q.next());
    // No accommodation holds 005/24 yet, and numbers are counted per type, so the copy keeps the
    // number of its source.
    QCOMPARE(q.value(0).toString(), QString("005/24"));
    QCOMPARE(q.value(3).toLongLong(), visitor);
    QCOMPARE(q.value(4).toInt(), 7);
    QCOMPARE(q.value(5).toString(), QString("note 005/24"));
    QCOMPARE(q.value(6).toString(), QString("A"));
    // The dates are compared inside the database with bound values, so the result does not depend
    // on how a backend returns a date and time.
    QCOMPARE(db->scalar("SELECT COUNT(*) FROM receptiondocument WHERE receptiondocumentid = ? AND arrivaldate = ? AND departuredate = ?",
                        {copy, kArrival, kDeparture}).toInt(), 1);
    QCOMPARE(db->scalar("SELECT COUNT(*) FROM receptiondocumentitem WHERE receptiondocumentid = ?", {copy}).toInt(), 3);
    // Three rooms on the copy and still three on the source: the items are duplicated, not moved.
    // The source also keeps its type R.
    QCOMPARE(db->scalar("SELECT COUNT(*) FROM receptiondocumentitem WHERE receptiondocumentid = ?", {source}).toInt(), 3);
    QCOMPARE(db->scalar("SELECT receptiondocumenttype FROM receptiondocument WHERE receptiondocumentid = ?", {source}).toString(), QString("R"));
}

void TestReceptionDM::copyWhoseNumberTheNewTypeHasTakesTheNextFreeOne()
{
    OPEN_TEST_DATABASE(db);
    ReceptionFixture fx(db.connection());
    const qint64 source = fx.addDocument("R", "001/24", kArrival, kDeparture, {fx.addRoom("11")}, fx.addVisitor("Ana", "Ilić"));
    // stays are counted apart and already hold 001/24 and 002/24
    fx.addDocument("A", "001/24", kArrival.addDays(-40), kArrival.addDays(-39));
    fx.addDocument("A", "002/24", kArrival.addDays(-30), kArrival.addDays(-29));
    qint32 copy = 0;
    DB_VERIFY(copy = fx.dm().CopyReceptionDocument(qint32(source), {"receptiondocumenttype=A"}));
    QVERIFY(copy > 0);
    // The copy would carry over 001/24, but type A holds that and 002/24, so it gets 003/24. The
    // source, being of type R, keeps its own number.
    QCOMPARE(db->scalar("SELECT number FROM receptiondocument WHERE receptiondocumentid = ?", {copy}).toString(), QString("003/24"));
    QCOMPARE(db->scalar("SELECT number FROM receptiondocument WHERE receptiondocumentid = ?", {source}).toString(), QString("001/24"));
    QCOMPARE(db->scalar("SELECT COUNT(*) FROM receptiondocumentitem WHERE receptiondocumentid = ?", {copy}).toInt(), 1);
}

void TestReceptionDM::copyIsOneUnitOfWork()
{
    OPEN_TEST_DATABASE(db);
    ReceptionFixture fx(db.connection());
    const qint64 source = fx.addDocument("R", "1", kArrival, kDeparture, {fx.addRoom("11")});
    // the rooms cannot be copied: their table is gone
    DB_VERIFY(db->exec("DROP TABLE receptiondocumentitem"));
    // The table was dropped by a plain statement, so what the connection remembers about tables
    // has to be discarded for the copy to meet the real state.
    db->forgetTableInfo();
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, fx.dm().CopyReceptionDocument(qint32(source), {"receptiondocumenttype=A"}));
    // Only the source is left, so no document without its rooms remains. The check after it makes
    // sure the failed copy did not leave its transaction open, which would draw later statements
    // into it.
    QCOMPARE(db->scalar("SELECT COUNT(*) FROM receptiondocument").toInt(), 1);
    QVERIFY(!db->InTransaction());
}

void TestReceptionDM::copyOfAMissingDocumentReturnsZero()
{
    OPEN_TEST_DATABASE(db);
    ReceptionFixture fx(db.connection());
    fx.addRoom("1"); // a recent insert whose key must not be mistaken for a copy
    // Starts at -1 so that the expected 0 can only come from the call.
    qint32 copy = -1;
    DB_VERIFY(copy = fx.dm().CopyReceptionDocument(12345, {"receptiondocumenttype=A"}));
    // An unknown key is no error: the result is 0, which callers can tell from a real key, and
    // nothing is inserted.
    QCOMPARE(copy, 0);
    QCOMPARE(db->scalar("SELECT COUNT(*) FROM receptiondocument").toInt(), 0);
}

void TestReceptionDM::optionsReadThePattern()
{
    OPEN_TEST_DATABASE(db);
    ReceptionFixture fx(db.connection());
    TReceptionDM &dm = fx.dm();
    QCOMPARE(dm.DocNumFmt(), QString("{g}{g}{g}/yy")); // connection, no setting: the default
    // Written straight to the stored settings, past the data module, which goes on using its own
    // pattern until LoadOptions reads them again.
    DB_VERIFY(TDBIniFile(db.connection()).WriteString("Reception", "ReceptionDocNumFmt", "{m}{m}/mm"));
    DB_VERIFY(dm.LoadOptions());
    QCOMPARE(dm.DocNumFmt(), QString("{m}{m}/mm"));
    dm.SaveOptions();
    // Saving without a change must return the pattern exactly as it was loaded.
    QCOMPARE(TDBIniFile(db.connection()).ReadString("Reception", "ReceptionDocNumFmt", ""), QString("{m}{m}/mm"));

    // a data module without a connection reads nothing and keeps an empty pattern
    ReceptionDMUnit_Finalize();
    // A new module, created without the fixture and so given no connection. From here the test
    // goes through ReceptionDM, because dm refers to the module that was finalized.
    ReceptionDMUnit_Initialize();
    QCOMPARE(ReceptionDM->DocNumFmt(), QString());
    // Loading without a connection must pass quietly and must not fall back to the default
    // pattern, which applies only when a connection has no setting stored.
    DB_VERIFY(ReceptionDM->LoadOptions());
    QCOMPARE(ReceptionDM->DocNumFmt(), QString());
}

// Runs on a QCoreApplication without a GUI, so tests in this class must not create widgets or
// windows.
QTEST_GUILESS_MAIN(TestReceptionDM)
#include "tst_receptiondm.moc"
