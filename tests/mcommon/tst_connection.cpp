// The connection: URLs, the SQLite functions that make it answer as MariaDB does, keys,
// transactions, errors and the schema. Every case runs on SQLite and on MariaDB.

#include "MErrors.h"
#include "Schema.h"
#include "SqlText.h"
#include "SqliteExtensions.h"
#include "TDBIniFile.h"
#include "TZConnection.h"
#include "TZQuery.h"
#include "TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

namespace {

// Sets an environment variable for the scope of one test.
struct ScopedEnv {
    QByteArray name, old;
    bool had;
    ScopedEnv(const char *n, const QByteArray &value) : name(n), old(qgetenv(n)), had(qEnvironmentVariableIsSet(n))
    {
        qputenv(n, value);
    }
    ~ScopedEnv()
    {
        if (had)
            qputenv(name.constData(), old);
        else
            qunsetenv(name.constData());
    }
};

} // namespace

class TestConnection : public QObject {
    Q_OBJECT
private slots:
    void initTestCase_data() { TestDatabase::addBackends(); }

    void concatGivesNullForAnyNullArgument_data();
    void concatGivesNullForAnyNullArgument();
    void textComparesAsTheServerDoes_data();
    void textComparesAsTheServerDoes();
    void uniqueKeyIgnoresCase();
    void dateTimeTextOrdersAsTime();
    void lastInsertIdAfterPreparedInsert();
    void guardRollsBackWhenExceptionLeavesIt();
    void nestedGuardJoinsOuterTransaction();
    void failedStatementCarriesDriverMessageAndStatement();
    void schemaIsIdempotentAndVersioned();
    void schemaSortsAnEarlierFilesTextIndexesAgain_data();
    void schemaSortsAnEarlierFilesTextIndexesAgain();
    void schemaReplacesAnIndexThatAWiderOneCovers_data();
    void schemaReplacesAnIndexThatAWiderOneCovers();
    void schemaUpgradesAVersion7Database_data();
    void schemaUpgradesAVersion7Database();
    void rebuildKeepsATableWithAColumnOfItsOwn();
    void serverWithoutTheTriggerRightKeepsWorking();
    void triggersTheServerCannotReadAreMadeAgain();
    void secondDeskSeesCommittedWorkOnly();

    void urlErrors_data();
    void urlErrors();
    void mariaDbAddresses_data();
    void mariaDbAddresses();
    void clusterNodes_data();
    void clusterNodes();

    void refusalsReachTheClerkAsOneSerbianSentence_data();
    void refusalsReachTheClerkAsOneSerbianSentence();
    void busyDatabaseIsASentence();
    void stackedStatementsAreRefused();
    void boundValuesComeBackAsGiven_data();
    void boundValuesComeBackAsGiven();
    void placeholdersAreFoundOutsideTextsAndComments_data();
    void placeholdersAreFoundOutsideTextsAndComments();
    void connectThatFailsHalfWayLeavesNoConnection();
    void collationFollowsTheServer_data();
    void collationFollowsTheServer();
    void orderFollowsTheServer_data();
    void orderFollowsTheServer();
    void likeAnswersAlike_data();
    void likeAnswersAlike();
    void prefixRangeHoldsEveryMatch();
    void collationIsOneOrder();
    void parameterNamedLikeAClauseIsNoClause_data();
    void parameterNamedLikeAClauseIsNoClause();
    void settingsHoldLongValues();
    void lostServerIsReconnectedBeforeTheNextUnitOfWork();
};

void TestConnection::concatGivesNullForAnyNullArgument_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("two texts") << "CONCAT('Ana',' ','Ilić')" << QVariant(QStringLiteral("Ana Ilić"));
    QTest::newRow("number and text") << "CONCAT(12,'')" << QVariant(QStringLiteral("12"));
    QTest::newRow("first null") << "CONCAT(NULL,' ','Ilić')" << QVariant();
    QTest::newRow("last null") << "CONCAT('Ana',' ',NULL)" << QVariant();
    QTest::newRow("null and empty") << "CONCAT(NULL,'')" << QVariant();
}

void TestConnection::concatGivesNullForAnyNullArgument()
{
    QFETCH(QString, expression);
    QFETCH(QVariant, expected);
    OPEN_TEST_DATABASE(db);
    QVariant v;
    DB_VERIFY(v = db->scalar(QStringLiteral("SELECT ") + expression));
    QCOMPARE(v.isNull(), expected.isNull());
    if (!expected.isNull())
        QCOMPARE(v.toString(), expected.toString());
}

void TestConnection::textComparesAsTheServerDoes_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("prefix any case") << "pe%" << QStringList{"Petar"};
    QTest::newRow("prefix with caron") << "šo%" << QStringList{"Šobić"};
    QTest::newRow("capital caron") << "ŠOB%" << QStringList{"Šobić"};
    QTest::newRow("underscore") << "_lić" << QStringList{"Ilić"};
    QTest::newRow("no match") << "x%" << QStringList{};
}

void TestConnection::textComparesAsTheServerDoes()
{
    QFETCH(QString, pattern);
    QFETCH(QStringList, found);
    OPEN_TEST_DATABASE(db);
    DB_VERIFY(ensureSchema(db.connection()));
    for (const char *name : {"Petar", "Šobić", "Ilić"})
        DB_VERIFY(db->exec("INSERT INTO receptionvisitor (firstname, lastname) VALUES ('x', ?)", {QString::fromUtf8(name)}));
    QStringList got;
    DB_VERIFY({
        QSqlQuery q = db->exec("SELECT lastname FROM receptionvisitor WHERE lastname LIKE ? ORDER BY lastname", {pattern});
        while (q.next())
            got << q.value(0).toString();
    });
    QCOMPARE(got, found);
}

void TestConnection::uniqueKeyIgnoresCase()
{
    OPEN_TEST_DATABASE(db);
    DB_VERIFY(ensureSchema(db.connection()));
    DB_VERIFY(db->exec("INSERT INTO receptionroom (floor, number) VALUES (1, 'a12')"));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, db->exec("INSERT INTO receptionroom (floor, number) VALUES (2, 'A12')"));
    QCOMPARE(db->scalar("SELECT COUNT(*) FROM receptionroom WHERE number = 'A12'").toInt(), 1);
}

void TestConnection::dateTimeTextOrdersAsTime()
{
    OPEN_TEST_DATABASE(db);
    DB_VERIFY(ensureSchema(db.connection()));
    const QDateTime a(QDate(2024, 5, 31), QTime(9, 5, 7));
    const QDateTime b(QDate(2024, 5, 31), QTime(23, 59, 59));
    DB_VERIFY(db->exec("INSERT INTO receptiondocument (number, receptiondocumenttype, arrivaldate, departuredate) "
                       "VALUES ('1', 'R', ?, ?)", {a, b}));
    QCOMPARE(db->scalar("SELECT COUNT(*) FROM receptiondocument WHERE arrivaldate >= '2024-05-31 00:00:00' "
                        "AND departuredate <= '2024-05-31 23:59:59'").toInt(), 1);
    QCOMPARE(db->scalar("SELECT COUNT(*) FROM receptiondocument WHERE arrivaldate > '2024-05-31 09:05:06' "
                        "AND arrivaldate < '2024-05-31 09:05:08'").toInt(), 1);
    // stored as text on SQLite, as DATETIME on MariaDB: read back the same instant either way
    const QVariant v = db->scalar("SELECT arrivaldate FROM receptiondocument");
    QCOMPARE(v.typeId() == QMetaType::QDateTime ? v.toDateTime() : QDateTime::fromString(v.toString(), "yyyy-MM-dd HH:mm:ss"), a);
}

void TestConnection::lastInsertIdAfterPreparedInsert()
{
    OPEN_TEST_DATABASE(db);
    DB_VERIFY(ensureSchema(db.connection()));
    qint64 first = 0, second = 0;
    DB_VERIFY(db->exec("INSERT INTO receptionroom (floor, number) VALUES (?, ?)", {1, "101"}); first = db->lastInsertId());
    DB_VERIFY(db->exec("INSERT INTO receptionroom (floor, number) VALUES (?, ?)", {1, "102"}); second = db->lastInsertId());
    QVERIFY(first > 0);
    QCOMPARE(second, first + 1);
    QCOMPARE(db->scalar("SELECT number FROM receptionroom WHERE receptionroomid = ?", {second}).toString(), QString("102"));
}

void TestConnection::guardRollsBackWhenExceptionLeavesIt()
{
    OPEN_TEST_DATABASE(db);
    DB_VERIFY(ensureSchema(db.connection()));
    try {
        TTransaction tx(db.connection());
        db->exec("INSERT INTO receptionroom (floor, number) VALUES (1, '1')");
        db->exec("INSERT INTO no_such_table VALUES (1)");
        tx.Commit();
        QFAIL("the bad statement did not throw");
    } catch (const EDatabaseError &) {
    }
    QVERIFY(!db->InTransaction());
    QCOMPARE(db->scalar("SELECT COUNT(*) FROM receptionroom").toInt(), 0);

    DB_VERIFY({
        TTransaction tx(db.connection());
        db->exec("INSERT INTO receptionroom (floor, number) VALUES (1, '1')");
        tx.Commit();
    });
    QCOMPARE(db->scalar("SELECT COUNT(*) FROM receptionroom").toInt(), 1);
}

void TestConnection::nestedGuardJoinsOuterTransaction()
{
    OPEN_TEST_DATABASE(db);
    DB_VERIFY(ensureSchema(db.connection()));
    // an inner unit of work that fails dooms the outer one, even if the caller swallows the error
    bool threw = false;
    try {
        TTransaction outer(db.connection());
        db->exec("INSERT INTO receptionroom (floor, number) VALUES (1, '1')");
        try {
            TTransaction inner(db.connection());
            db->exec("INSERT INTO receptionroom (floor, number) VALUES (1, '1')"); // duplicate
            inner.Commit();
        } catch (const EDatabaseError &) {
        }
        outer.Commit();
    } catch (const EDatabaseError &) {
        threw = true;
    }
    QVERIFY(threw);
    QVERIFY(!db->InTransaction());
    QCOMPARE(db->scalar("SELECT COUNT(*) FROM receptionroom").toInt(), 0);
}

void TestConnection::failedStatementCarriesDriverMessageAndStatement()
{
    OPEN_TEST_DATABASE(db);
    const QString sql = QStringLiteral("SELECT somecolumn FROM no_such_table");
    try {
        db->exec(sql);
        QFAIL("no exception");
    } catch (const EDatabaseError &e) {
        QCOMPARE(e.statement(), sql);
        QVERIFY2(e.driverMessage().contains("no_such_table"), qPrintable(e.driverMessage()));
        QVERIFY(!e.message().contains(sql)); // the clerk reads a sentence, the details keep the rest
        QVERIFY(e.details().contains(sql));
        QVERIFY(e.details().contains(e.driverMessage()));
    }
}

void TestConnection::schemaIsIdempotentAndVersioned()
{
    OPEN_TEST_DATABASE(db);
    DB_VERIFY(ensureSchema(db.connection()));
    DB_VERIFY(db->exec("INSERT INTO receptionroom (floor, number) VALUES (1, '1')"));
    DB_VERIFY(ensureSchema(db.connection()));
    QCOMPARE(db->scalar("SELECT COUNT(*) FROM receptionroom").toInt(), 1);
    QCOMPARE(db->scalar("SELECT value FROM settings WHERE section = 'Schema' AND name = 'Version'").toInt(), kSchemaVersion);
    QCOMPARE(db->scalar("SELECT COUNT(*) FROM settings").toInt(), 1);
    const TTableInfo &doc = db->tableInfo("receptiondocument");
    QCOMPARE(doc.keyColumn, QString("receptiondocumentid"));
    QCOMPARE(doc.columns.size(), 8);
    QCOMPARE(db->tableInfo("receptionroom").defaults.value("roomsnumber").toInt(), 1);
    QVERIFY(!db->tableInfo("receptionroom").defaults.contains("number"));
}

namespace {
int reversedBytes(void *, int n1, const void *p1, int n2, const void *p2)
{
    return -QByteArray::fromRawData(static_cast<const char *>(p1), n1)
                .compare(QByteArray::fromRawData(static_cast<const char *>(p2), n2));
}
} // namespace

void TestConnection::schemaSortsAnEarlierFilesTextIndexesAgain_data()
{
    QTest::addColumn<QString>("version");
    QTest::newRow("case only") << "4";
    QTest::newRow("by code point") << "5";
    QTest::newRow("by code point, with the users' role") << "6";
}

// A file whose rooms index an earlier build sorted by another UNICODE_CI (here: backwards)
// finds every room once it is brought up to date.
void TestConnection::schemaSortsAnEarlierFilesTextIndexesAgain()
{
    QFETCH(QString, version);
    if (TestDatabase::currentBackend() != QLatin1String("sqlite"))
        QSKIP("an index sorted by an earlier collation is a SQLite file's case");
    QTemporaryDir dir;
    const QString path = dir.filePath("earlier.db");
    {
        TZConnection made;
        made.setUrl("sqlite://" + path);
        DB_VERIFY(made.Connect());
        DB_VERIFY(ensureSchema(made));
    }
    {
        QSqlDatabase earlier = QSqlDatabase::addDatabase("QSQLITE", "earlier");
        earlier.setDatabaseName(path);
        QVERIFY(earlier.open());
        sqlite3 *h = sqliteHandle(earlier);
        QCOMPARE(sqlite3_create_collation(h, "UNICODE_CI", SQLITE_UTF8, nullptr, reversedBytes), SQLITE_OK);
        QSqlQuery q(earlier);
        QVERIFY(q.exec("INSERT INTO receptionroom (floor, number) VALUES (1, '101'), (1, '102'), (1, '103')"));
        QVERIFY(q.exec("UPDATE settings SET value = '" + version + "' WHERE section = 'Schema' AND name = 'Version'"));
        q = QSqlQuery();
        earlier.close();
    }
    QSqlDatabase::removeDatabase("earlier");
    TZConnection desk;
    desk.setUrl("sqlite://" + path);
    DB_VERIFY(desk.Connect());
    DB_VERIFY(ensureSchema(desk));
    for (const char *number : {"101", "102", "103"})
        QCOMPARE(desk.scalar("SELECT COUNT(*) FROM receptionroom WHERE number = ?", {QString::fromLatin1(number)}).toInt(), 1);
    QCOMPARE(desk.scalar("PRAGMA integrity_check").toString(), QString("ok"));
}

void TestConnection::schemaReplacesAnIndexThatAWiderOneCovers_data()
{
    QTest::addColumn<QString>("created"); // by an earlier version
    QTest::addColumn<QString>("wider");
    QTest::newRow("a document's rooms") << "ix_receptiondocumentitem_document ON receptiondocumentitem (receptiondocumentid)"
                                        << "ix_receptiondocumentitem_document_room";
    QTest::newRow("a visitor's documents") << "ix_receptiondocument_visitor ON receptiondocument (receptionvisitorid)"
                                           << "ix_receptiondocument_visitor_arrival";
}

// A database made by an earlier version has a one-column index; the covering one takes its
// place, the foreign keys keep an index on both databases.
void TestConnection::schemaReplacesAnIndexThatAWiderOneCovers()
{
    QFETCH(QString, created);
    QFETCH(QString, wider);
    OPEN_TEST_DATABASE(db);
    const auto hasIndex = [&db](const QString &name) {
        return db->scalar(db->dialect() == TDialect::SQLite
                              ? QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = ?")
                              : QStringLiteral("SELECT COUNT(*) FROM information_schema.STATISTICS "
                                               "WHERE TABLE_SCHEMA = DATABASE() AND INDEX_NAME = ?"),
                          {name}).toInt() > 0;
    };
    DB_VERIFY(ensureSchema(db.connection()));
    DB_VERIFY(db->exec("CREATE INDEX " + created));
    DB_VERIFY(db->exec("UPDATE settings SET value = '1' WHERE section = 'Schema' AND name = 'Version'"));
    DB_VERIFY(ensureSchema(db.connection()));
    QVERIFY(!hasIndex(created.section(' ', 0, 0)));
    QVERIFY(hasIndex(wider));
    QCOMPARE(db->scalar("SELECT value FROM settings WHERE section = 'Schema' AND name = 'Version'").toInt(), kSchemaVersion);
    // a document's rooms still go with it
    DB_VERIFY(db->exec("INSERT INTO receptionroom (floor, number) VALUES (1, '1')"));
    DB_VERIFY(db->exec("INSERT INTO receptiondocument (number, receptiondocumenttype, arrivaldate, departuredate) "
                       "VALUES ('1', 'R', '2024-01-01 10:00:00', '2024-01-02 10:00:00')"));
    DB_VERIFY(db->exec("INSERT INTO receptiondocumentitem (receptiondocumentid, receptionroomid) "
                       "SELECT MAX(receptiondocumentid), MAX(receptionroomid) FROM receptiondocument, receptionroom"));
    DB_VERIFY(db->exec("DELETE FROM receptiondocument"));
    QCOMPARE(db->scalar("SELECT COUNT(*) FROM receptiondocumentitem").toInt(), 0);
}

namespace {

// What the upgrade must keep, read the same way before and after.
struct StoredState {
    QString rows, indexes, kinds;
    qint64 counter = 0;
};

StoredState storedState(TZConnection &db)
{
    StoredState state;
    for (const char *sql : {"SELECT * FROM receptionvisitor ORDER BY receptionvisitorid",
                            "SELECT * FROM receptiondocument ORDER BY receptiondocumentid",
                            "SELECT * FROM receptiondocumentitem ORDER BY receptiondocumentitemid"})
        state.rows += queryRowsText(db, QString::fromLatin1(sql), "NULL");
    const bool sqlite = db.dialect() == TDialect::SQLite;
    state.indexes = queryRowsText(
        db, sqlite ? QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'index' AND tbl_name <> 'receptionlongeststay' ORDER BY name")
                   : QStringLiteral("SELECT TABLE_NAME, INDEX_NAME, COLUMN_NAME, NON_UNIQUE FROM information_schema.STATISTICS "
                                    "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME <> 'receptionlongeststay' "
                                    "ORDER BY TABLE_NAME, INDEX_NAME, SEQ_IN_INDEX"));
    state.counter = db.scalar(sqlite ? QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = 'receptiondocument'")
                                     : QStringLiteral("SELECT AUTO_INCREMENT - 1 FROM information_schema.TABLES "
                                                      "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'receptiondocument'"))
                        .toLongLong();
    // what a dataset that declares no fields makes of the columns
    TZQuery q;
    q.SetConnection(&db);
    q.SetSQL(QStringLiteral("SELECT rd.arrivaldate, rd.departuredate, rv.birthdate FROM receptiondocument rd "
                            "LEFT JOIN receptionvisitor rv ON rv.receptionvisitorid = rd.receptionvisitorid"));
    q.Open();
    for (int i = 0; i < q.FieldCount(); ++i)
        state.kinds += QString::number(int(q.Field(i).Kind()));
    return state;
}

} // namespace

void TestConnection::schemaUpgradesAVersion7Database_data()
{
    QTest::addColumn<int>("documents");
    QTest::addColumn<bool>("newestDeleted"); // the key counter above every stored key
    QTest::newRow("no documents") << 0 << false;
    QTest::newRow("documents") << 3 << false;
    QTest::newRow("documents, the newest deleted") << 3 << true;
}

// A database a version-7 program made, with its rows, is brought up to date and keeps working:
// every row, key, index and key counter as it was, the dates read as before, the longest stay
// known and kept. On SQLite the dated tables are made again with TEXT dates; on MariaDB
// nothing of them changes.
void TestConnection::schemaUpgradesAVersion7Database()
{
    QFETCH(int, documents);
    QFETCH(bool, newestDeleted);
    OPEN_TEST_DATABASE(db);
    const bool sqlite = !db.isMariaDB();
    QTemporaryDir dir;
    const QString url = sqlite ? QStringLiteral("sqlite://") + dir.filePath(QStringLiteral("version7.db")) : db.url();
    TZConnection earlier;
    earlier.setUrl(url);
    earlier.setPassword(db->password());
    DB_VERIFY(earlier.Connect());
    DB_VERIFY(ensureSchema(earlier));
    // Back to version 7: no triggers, no longest stay, and on SQLite the dates declared as then.
    for (const char *trigger : {"tr_receptiondocument_longeststay_insert", "tr_receptiondocument_longeststay_update"})
        DB_VERIFY(earlier.exec(QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(QLatin1String(trigger))));
    DB_VERIFY(earlier.exec("DROP TABLE receptionlongeststay"));
    DB_VERIFY(earlier.exec("UPDATE settings SET value = '7' WHERE section = 'Schema' AND name = 'Version'"));
    if (sqlite) {
        DB_VERIFY(earlier.exec("PRAGMA writable_schema = ON"));
        for (const TSchemaTableLayout &t : SchemaTables())
            for (qsizetype i = 0; i < t.columns.size(); ++i)
                if (t.types[i] == QLatin1String("datetime") || t.types[i] == QLatin1String("date"))
                    DB_VERIFY(earlier.exec("UPDATE sqlite_master SET sql = replace(sql, ?, ?) WHERE type = 'table' AND name = ?",
                                           {t.columns[i] + QStringLiteral(" TEXT"), t.columns[i] + QLatin1Char(' ') + t.types[i].toUpper(),
                                            t.name}));
        DB_VERIFY(earlier.exec("PRAGMA writable_schema = OFF"));
        earlier.Disconnect();
        DB_VERIFY(earlier.Connect()); // the tables as version 7 declared them
        QCOMPARE(earlier.scalar("SELECT type FROM pragma_table_info('receptiondocument') WHERE name = 'arrivaldate'").toString(),
                 QString("DATETIME"));
    }
    DB_VERIFY(earlier.exec("INSERT INTO receptionroom (floor, number) VALUES (1, '101'), (1, 'Đ2')"));
    DB_VERIFY(earlier.exec("INSERT INTO receptionvisitor (firstname, lastname, birthdate, traveldocumentdate) "
                           "VALUES ('Petar', 'Šobić', '1980-02-29', NULL), ('Ana', 'Ilić', NULL, '2020-01-31')"));
    for (int i = 1; i <= documents; ++i) {
        DB_VERIFY(earlier.exec("INSERT INTO receptiondocument (number, receptiondocumenttype, receptionvisitorid, arrivaldate, departuredate) "
                               "VALUES (?, 'A', (SELECT MIN(receptionvisitorid) FROM receptionvisitor), ?, ?)",
                               {QStringLiteral("%1/24").arg(i), QStringLiteral("2024-03-0%1 14:00:00").arg(i),
                                QStringLiteral("2024-03-%1 10:00:00").arg(5 * i + 1, 2, 10, QLatin1Char('0'))}));
        DB_VERIFY(earlier.exec("INSERT INTO receptiondocumentitem (receptiondocumentid, receptionroomid) "
                               "SELECT MAX(receptiondocumentid), MIN(receptionroomid) FROM receptiondocument, receptionroom"));
    }
    if (newestDeleted)
        DB_VERIFY(earlier.exec("DELETE FROM receptiondocument WHERE receptiondocumentid = (SELECT m FROM "
                               "(SELECT MAX(receptiondocumentid) AS m FROM receptiondocument) AS newest)"));
    StoredState before;
    DB_VERIFY(before = storedState(earlier));
    earlier.Disconnect();

    TZConnection desk;
    desk.setUrl(url);
    desk.setPassword(db->password());
    DB_VERIFY(desk.Connect());
    DB_VERIFY(ensureSchema(desk));
    QCOMPARE(desk.scalar("SELECT value FROM settings WHERE section = 'Schema' AND name = 'Version'").toInt(), kSchemaVersion);
    StoredState after;
    DB_VERIFY(after = storedState(desk));
    QCOMPARE(after.rows, before.rows);
    QCOMPARE(after.indexes, before.indexes);
    QCOMPARE(after.counter, before.counter);
    QCOMPARE(after.kinds, before.kinds);
    if (sqlite) {
        QCOMPARE(queryRowsText(desk, "SELECT name, type FROM pragma_table_info('receptiondocument') WHERE name LIKE '%date'"),
                 QString("arrivaldate|TEXT\ndeparturedate|TEXT\n"));
        QCOMPARE(desk.scalar("SELECT COUNT(*) FROM pragma_table_info('receptionvisitor') WHERE name LIKE '%date' AND type <> 'TEXT'").toInt(), 0);
        QVERIFY(desk.scalar("SELECT sql FROM sqlite_master WHERE name = 'receptiondocument'").toString().contains("number VARCHAR(30) COLLATE UNICODE_CI NOT NULL"));
        QCOMPARE(desk.scalar("PRAGMA integrity_check").toString(), QString("ok"));
        QCOMPARE(queryRowsText(desk, "PRAGMA foreign_key_check"), QString());
        QCOMPARE(desk.scalar("PRAGMA foreign_keys").toInt(), 1);
        QCOMPARE(desk.scalar("SELECT COUNT(*) FROM sqlite_master WHERE name LIKE '%_rebuilt'").toInt(), 0);
    } else {
        QCOMPARE(queryRowsText(desk, "SELECT COLUMN_NAME, DATA_TYPE FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() "
                                     "AND TABLE_NAME = 'receptiondocument' AND COLUMN_NAME LIKE '%date' ORDER BY COLUMN_NAME"),
                 QString("arrivaldate|datetime\ndeparturedate|datetime\n"));
    }
    // The longest stay of the documents stored before the triggers, then kept by them.
    const QString known = "SELECT seconds FROM receptionlongeststay WHERE receptionlongeststayid = 1";
    const int longestStored = newestDeleted ? documents - 1 : documents; // a document deleted before is no stay
    // With no document it is there too, at 0: later stays only ever update it.
    QCOMPARE(queryRowsText(desk, known), (longestStored <= 0 ? QStringLiteral("0") : QString::number(qint64(4 * longestStored + 1) * 86400 - 4 * 3600)) + "\n");
    // The next key follows the counter, the rooms of a document still go with it, and a room
    // of no document is refused.
    DB_VERIFY(desk.exec("INSERT INTO receptiondocument (number, receptiondocumenttype, arrivaldate, departuredate) "
                        "VALUES ('9/24', 'R', '2024-01-01 14:00:00', '2024-04-01 10:00:00')"));
    QCOMPARE(desk.lastInsertId(), before.counter + 1);
    QCOMPARE(queryRowsText(desk, known), QString::number(qint64(91) * 86400 - 4 * 3600) + "\n");
    DB_VERIFY(desk.exec("DELETE FROM receptiondocument"));
    QCOMPARE(desk.scalar("SELECT COUNT(*) FROM receptiondocumentitem").toInt(), 0);
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, desk.exec("INSERT INTO receptiondocumentitem (receptiondocumentid, receptionroomid) "
                                                       "SELECT 999999, MIN(receptionroomid) FROM receptionroom"));
}

// A file whose documents have a column no schema declares (added by hand) is not made again
// without it: the table stays as it was, rows and all, and the desk works on.
void TestConnection::rebuildKeepsATableWithAColumnOfItsOwn()
{
    if (TestDatabase::currentBackend() != QLatin1String("sqlite"))
        QSKIP("tables are made again on SQLite only");
    QTemporaryDir dir;
    const QString url = QStringLiteral("sqlite://") + dir.filePath(QStringLiteral("own.db"));
    {
        TZConnection earlier;
        earlier.setUrl(url);
        DB_VERIFY(earlier.Connect());
        DB_VERIFY(ensureSchema(earlier));
        DB_VERIFY(earlier.exec("PRAGMA writable_schema = ON"));
        DB_VERIFY(earlier.exec("UPDATE sqlite_master SET sql = replace(sql, 'arrivaldate TEXT', 'arrivaldate DATETIME') "
                               "WHERE type = 'table' AND name = 'receptiondocument'"));
        DB_VERIFY(earlier.exec("PRAGMA writable_schema = OFF"));
        earlier.Disconnect();
        DB_VERIFY(earlier.Connect());
        DB_VERIFY(earlier.exec("ALTER TABLE receptiondocument ADD COLUMN roomnote VARCHAR(20)"));
        DB_VERIFY(earlier.exec("INSERT INTO receptiondocument (number, receptiondocumenttype, arrivaldate, departuredate, roomnote) "
                               "VALUES ('1/24', 'R', '2024-03-01 14:00:00', '2024-03-03 10:00:00', 'pogled')"));
    }
    TZConnection desk;
    desk.setUrl(url);
    DB_VERIFY(desk.Connect());
    DB_VERIFY(ensureSchema(desk));
    DB_VERIFY(ensureSchema(desk)); // and at the next start
    QCOMPARE(desk.scalar("SELECT value FROM settings WHERE section = 'Schema' AND name = 'Version'").toInt(), kSchemaVersion);
    QCOMPARE(queryRowsText(desk, "SELECT number, arrivaldate, roomnote FROM receptiondocument"),
             QString("1/24|2024-03-01 14:00:00|pogled\n"));
    QCOMPARE(desk.scalar("SELECT type FROM pragma_table_info('receptiondocument') WHERE name = 'arrivaldate'").toString(),
             QString("DATETIME"));
    QCOMPARE(desk.scalar("SELECT COUNT(*) FROM sqlite_master WHERE name LIKE '%_rebuilt'").toInt(), 0);
    QCOMPARE(desk.scalar("PRAGMA foreign_keys").toInt(), 1);
}

// A server database whose user has the rights an earlier version asked for, without TRIGGER:
// brought up to date all the same, the longest stay left unknown (the schedule then reads
// without its bound), the documents stored as before.
// A server that failed to read a table's triggers (a cluster node that aborted the reading
// session) refuses every write to the table from then on, from its open handles of the table,
// though the definition it keeps is whole. The refusal is busy, and after the unit the
// connection makes the triggers again, so the next attempt stores and the trigger works.
void TestConnection::triggersTheServerCannotReadAreMadeAgain()
{
    OPEN_TEST_DATABASE(db);
    if (!db.isMariaDB())
        QSKIP("SQLite reads a trigger with the statement that fires it");
    DB_VERIFY(ensureSchema(db.connection()));
    // The server's handles made from a spoilt definition, then the definition put back: what
    // the node keeps after the abort.
    QString dataDir, name;
    DB_VERIFY(dataDir = db->scalar("SELECT @@datadir").toString());
    DB_VERIFY(name = db->scalar("SELECT DATABASE()").toString());
    QFile definition(QDir(dataDir).filePath(name + QStringLiteral("/receptiondocument.TRG")));
    if (!definition.open(QIODevice::ReadWrite))
        QSKIP("the test server's data folder is not this machine's");
    const QByteArray whole = definition.readAll();
    QVERIFY(whole.contains("THEN INSERT INTO receptionlongeststay"));
    QByteArray spoilt = whole;
    spoilt.replace("THEN INSERT INTO receptionlongeststay", "THEN INSERTX INTO receptionlongeststay");
    const auto rewrite = [&](const QByteArray &text) {
        definition.seek(0);
        definition.resize(0);
        definition.write(text);
        definition.flush();
    };
    rewrite(spoilt);
    DB_VERIFY(db->exec("FLUSH TABLES receptiondocument"));
    const QString insert = QStringLiteral("INSERT INTO receptiondocument (number, receptiondocumenttype, arrivaldate, departuredate) "
                                          "VALUES (?, 'R', '2024-03-01 14:00:00', ?)");
    {
        // past the connection, which would make them again at once
        QSqlQuery raw(db->database());
        QVERIFY(!raw.exec("INSERT INTO receptiondocument (number, receptiondocumenttype, arrivaldate, departuredate) "
                          "VALUES ('0/24', 'R', '2024-03-01 14:00:00', '2024-03-02 10:00:00')"));
        QVERIFY2(raw.lastError().databaseText().contains("has an error in its body"), qPrintable(raw.lastError().databaseText()));
    }
    rewrite(whole);
    DB_VERIFY(db->exec("UPDATE receptionlongeststay SET seconds = 0"));

    try {
        TTransaction tx(db.connection());
        db->exec(insert, {QStringLiteral("1/24"), QStringLiteral("2024-03-03 10:00:00")});
        tx.Commit();
        QFAIL("the server read the triggers it could not read before");
    } catch (const EDatabaseError &e) {
        QCOMPARE(e.kind(), EDatabaseError::Kind::Busy);
    }
    DB_VERIFY({
        TTransaction tx(db.connection());
        db->exec(insert, {QStringLiteral("2/24"), QStringLiteral("2024-03-04 10:00:00")});
        tx.Commit();
    });
    QCOMPARE(db->scalar("SELECT number FROM receptiondocument").toString(), QString("2/24"));
    QCOMPARE(db->scalar("SELECT seconds FROM receptionlongeststay").toLongLong(), qint64(3 * 86400 - 4 * 3600));
}

void TestConnection::serverWithoutTheTriggerRightKeepsWorking()
{
    OPEN_TEST_DATABASE(db);
    if (!db.isMariaDB())
        QSKIP("the rights are a server's");
    DB_VERIFY(ensureSchema(db.connection()));
    for (const char *trigger : {"tr_receptiondocument_longeststay_insert", "tr_receptiondocument_longeststay_update"})
        DB_VERIFY(db->exec(QStringLiteral("DROP TRIGGER %1").arg(QLatin1String(trigger))));
    DB_VERIFY(db->exec("DROP TABLE receptionlongeststay"));
    DB_VERIFY(db->exec("UPDATE settings SET value = '7' WHERE section = 'Schema' AND name = 'Version'"));
    const QString name = db->database().databaseName();
    const QString user = QStringLiteral("v7_") + name.right(20);
    try {
        db->exec(QStringLiteral("CREATE USER '%1'@'localhost' IDENTIFIED BY 'v7'").arg(user));
        db->exec(QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE, CREATE, ALTER, INDEX ON `%1`.* TO '%2'@'localhost'").arg(name, user));
    } catch (const EDatabaseError &e) {
        QSKIP(qPrintable(QStringLiteral("the test server's user may not create users: ") + e.message()));
    }
    const auto dropUser = qScopeGuard([&] { db->exec(QStringLiteral("DROP USER '%1'@'localhost'").arg(user)); });
    const QString url = db.url();
    const int scheme = url.indexOf(QLatin1String("://")) + 3;
    TZConnection clerk;
    clerk.setUrl(url.left(scheme) + user + url.mid(url.indexOf(QLatin1Char('@'), scheme)));
    clerk.setPassword(QStringLiteral("v7"));
    DB_VERIFY(clerk.Connect());
    DB_VERIFY(ensureSchema(clerk));
    QCOMPARE(clerk.scalar("SELECT value FROM settings WHERE section = 'Schema' AND name = 'Version'").toInt(), kSchemaVersion);
    DB_VERIFY(clerk.exec("INSERT INTO receptiondocument (number, receptiondocumenttype, arrivaldate, departuredate) "
                         "VALUES ('1/24', 'R', '2024-03-01 14:00:00', '2024-03-03 10:00:00')"));
    DB_VERIFY(ensureSchema(clerk)); // and at the next start
    QCOMPARE(clerk.scalar("SELECT COUNT(*) FROM receptiondocument").toInt(), 1);
    QCOMPARE(db->scalar("SELECT COUNT(*) FROM receptionlongeststay").toInt(), 0);
    QCOMPARE(db->scalar("SELECT COUNT(*) FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = DATABASE()").toInt(), 0);
    clerk.Disconnect();
}

void TestConnection::secondDeskSeesCommittedWorkOnly()
{
    OPEN_TEST_DATABASE(db);
    DB_VERIFY(ensureSchema(db.connection()));
    std::unique_ptr<TZConnection> desk2;
    DB_VERIFY(desk2 = db.openSecond());
    DB_VERIFY({
        TTransaction tx(db.connection());
        db->exec("INSERT INTO receptionroom (floor, number) VALUES (1, '7')");
        QCOMPARE(desk2->scalar("SELECT COUNT(*) FROM receptionroom").toInt(), 0);
        tx.Commit();
    });
    QCOMPARE(desk2->scalar("SELECT COUNT(*) FROM receptionroom").toInt(), 1);
}

void TestConnection::urlErrors_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown scheme") << "oracle://x/y" << "Nepoznata vrsta baze";
    QTest::newRow("password in url") << "mysql://root:secret@localhost/db" << "Lozinka ne sme";
    QTest::newRow("no database") << "mysql://root@localhost/" << "ime baze";
    QTest::newRow("unknown scheme with user info") << "oracle://root:secret@x/y" << "Nepoznata vrsta baze \"oracle\"";
    QTest::newRow("password option") << "mysql://root@/db?socket=/tmp/s&password=secret" << "Lozinka ne sme";
    QTest::newRow("unknown option") << "mysql://root@/db?sslmode=secret" << "nepoznatu opciju \"sslmode\"";
    QTest::newRow("port not a number") << "mysql://root@localhost:abc/db" << "Port \"abc\"";
    QTest::newRow("port out of range") << "mysql://root@localhost:70000/db" << "Port \"70000\"";
    QTest::newRow("empty port") << "mysql://root@localhost:/db" << "Port \"\"";
    QTest::newRow("ssl mode unknown") << "mysql://root@h/db?ssl=secret" << "required, verify-ca ili verify-full";
    QTest::newRow("ssl option twice") << "mysql://root@h/db?ssl=required&ssl=required" << "dvaput";
    QTest::newRow("CA without ssl") << "mysql://root@h/db?ssl-ca=/etc/ca.pem" << "i ssl=required";
    QTest::newRow("verify without CA") << "mysql://root@h/db?ssl=verify-full" << "navodi ssl-ca";
    QTest::newRow("cert without key") << "mysql://root@h/db?ssl=required&ssl-cert=/etc/c.pem" << "idu zajedno";
    QTest::newRow("relative CA") << "mysql://root@h/db?ssl=verify-ca&ssl-ca=ca.pem" << "punu putanju";
    QTest::newRow("CA path with a semicolon") << "mysql://root@h/db?ssl=verify-ca&ssl-ca=/a;SSL_KEY=/b" << "ne sme sadržati";
    QTest::newRow("CA file missing") << "mysql://root@127.0.0.1/db?ssl=verify-ca&ssl-ca=/nema/ca.pem" << "\"/nema/ca.pem\" iz opcije \"ssl-ca\"";
    QTest::newRow("IPv6 without brackets") << "mysql://root@::1:3306/db" << "uglastim zagradama, na primer [::1]:3306";
    QTest::newRow("IPv6 not an address") << "mysql://root@[server]:3306/db" << "nije ispravna IPv6";
    QTest::newRow("IPv6 bad port") << "mysql://root@[::1]x/db" << "nije ispravna IPv6";
    QTest::newRow("password option spelled otherwise") << "mysql://root@h/db?ssl=required&PWD=secret" << "Lozinka ne sme";
    QTest::newRow("nodes with a socket") << "mysql://root@a,b/db?socket=/tmp/s" << "samo jedan server";
    QTest::newRow("empty node") << "mysql://root@a:3306,,b/db" << "prazan server";
    QTest::newRow("bad port of a later node") << "mysql://root@a:3306,b:x/db" << "Port \"x\"";
    QTest::newRow("password before nodes") << "mysql://root:secret@a,b/db" << "Lozinka ne sme";
}

void TestConnection::mariaDbAddresses_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("read"); // user|host|port|socket|database|tls|ca|cert|key
    QTest::newRow("tcp") << "mysql://ana@db.hotel:3307/hotel" << "ana|db.hotel|3307||hotel|0|||";
    QTest::newRow("socket") << "mariadb://ana@/hotel?socket=/run/mysqld/mysqld.sock" << "ana||0|/run/mysqld/mysqld.sock|hotel|0|||";
    QTest::newRow("IPv6 with port") << "mysql://ana@[::1]:3306/hotel" << "ana|::1|3306||hotel|0|||";
    QTest::newRow("IPv6 alone") << "mysql://ana@[2001:db8::5]/hotel" << "ana|2001:db8::5|0||hotel|0|||";
    QTest::newRow("required") << "mysql://ana@10.0.0.5/hotel?ssl=required" << "ana|10.0.0.5|0||hotel|1|||";
    QTest::newRow("verify-ca") << "mysql://ana@db/hotel?ssl=verify-ca&ssl-ca=/etc/morvane/ca.pem" << "ana|db|0||hotel|2|/etc/morvane/ca.pem||";
    QTest::newRow("verify-full, client certificate")
        << "mysql://ana@db/hotel?SSL=Verify-Full&ssl-ca=/c/ca.pem&ssl-cert=/c/desk%20one.pem&ssl-key=/c/desk.key"
        << "ana|db|0||hotel|3|/c/ca.pem|/c/desk one.pem|/c/desk.key";
    QTest::newRow("encoded names") << "mysql://recepcija%40hotel@db/hotel%2Dnovi" << "recepcija@hotel|db|0||hotel-novi|0|||";
}

void TestConnection::mariaDbAddresses()
{
    QFETCH(QString, url);
    QFETCH(QString, read);
    TMariaDbAddress a;
    DB_VERIFY(a = TMariaDbAddress::parse(url));
    const QStringList got{a.user, a.host, QString::number(a.port), a.socket, a.database, QString::number(int(a.tls)),
                          a.sslCa, a.sslCert, a.sslKey};
    QCOMPARE(got.join(QLatin1Char('|')), read);
}

void TestConnection::clusterNodes_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("nodes"); // host:port,...
    QTest::newRow("one") << "mysql://ana@db:3307/hotel" << "db:3307";
    QTest::newRow("three") << "mysql://ana@10.0.0.1:3306,10.0.0.2:3307,10.0.0.3/hotel" << "10.0.0.1:3306,10.0.0.2:3307,10.0.0.3:0";
    QTest::newRow("IPv6 among them") << "mysql://ana@[::1]:3306,db2/hotel" << "::1:3306,db2:0";
    QTest::newRow("socket") << "mysql://ana@/hotel?socket=/run/m.sock" << ":0";
}

void TestConnection::clusterNodes()
{
    QFETCH(QString, url);
    QFETCH(QString, nodes);
    TMariaDbAddress a;
    DB_VERIFY(a = TMariaDbAddress::parse(url));
    QStringList got;
    for (const TMariaDbAddress::Node &n : a.nodes)
        got << n.host + QLatin1Char(':') + QString::number(n.port);
    QCOMPARE(got.join(QLatin1Char(',')), nodes);
    QCOMPARE(a.host, a.nodes.first().host); // the first node's, for what names one server
    QCOMPARE(a.port, a.nodes.first().port);
}

void TestConnection::urlErrors()
{
    QFETCH(QString, url);
    QFETCH(QString, message);
    TZConnection c;
    c.setUrl(url);
    try {
        c.Connect();
        QFAIL("connected");
    } catch (const EDatabaseError &e) {
        QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        QVERIFY(!e.message().contains("secret"));
        QVERIFY(!e.details().contains("secret"));
    }
    QVERIFY(!c.Connected());
}

void TestConnection::refusalsReachTheClerkAsOneSerbianSentence_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("sentence");
    using K = EDatabaseError::Kind;
    QTest::newRow("room number taken") << "INSERT INTO receptionroom (floor, number) VALUES (1, '101')" << int(K::Duplicate)
                                       << "već postoji";
    QTest::newRow("room used by a document") << "DELETE FROM receptionroom WHERE number = '101'" << int(K::StillReferenced)
                                             << "ne može obrisati";
    QTest::newRow("guest used by a document") << "DELETE FROM receptionvisitor" << int(K::StillReferenced) << "ne može obrisati";
    QTest::newRow("room that is gone") << "INSERT INTO receptiondocumentitem (receptiondocumentid, receptionroomid) VALUES (1, 999)"
                                       << int(K::MissingReference) << "više ne postoji";
}

void TestConnection::refusalsReachTheClerkAsOneSerbianSentence()
{
    QFETCH(QString, statement);
    QFETCH(int, kind);
    QFETCH(QString, sentence);
    OPEN_TEST_DATABASE(db);
    DB_VERIFY(ensureSchema(db.connection()));
    DB_VERIFY(db->exec("INSERT INTO receptionroom (floor, number) VALUES (1, '101')"));
    DB_VERIFY(db->exec("INSERT INTO receptionvisitor (firstname, lastname) VALUES ('Ana', 'Ilić')"));
    DB_VERIFY(db->exec("INSERT INTO receptiondocument (number, receptiondocumenttype, receptionvisitorid, arrivaldate, departuredate) "
                       "VALUES ('1', 'R', 1, '2024-05-01 12:00:00', '2024-05-03 10:00:00')"));
    DB_VERIFY(db->exec("INSERT INTO receptiondocumentitem (receptiondocumentid, receptionroomid) VALUES (1, 1)"));
    try {
        db->exec(statement);
        QFAIL("the database took it");
    } catch (const EDatabaseError &e) {
        QCOMPARE(int(e.kind()), kind);
        QVERIFY2(e.message().contains(sentence), qPrintable(e.message()));
        QVERIFY(!e.message().contains(QLatin1String("receptionroom")));
        QVERIFY(e.details().contains(statement));
        QVERIFY(!e.driverMessage().isEmpty());
    }
    QVERIFY(db->Connected());
    QCOMPARE(db->scalar("SELECT COUNT(*) FROM receptiondocumentitem").toInt(), 1); // nothing lost
}

void TestConnection::busyDatabaseIsASentence()
{
    OPEN_TEST_DATABASE(db);
    DB_VERIFY(ensureSchema(db.connection()));
    std::unique_ptr<TZConnection> desk2;
    DB_VERIFY(desk2 = db.openSecond());
    if (db.isMariaDB())
        DB_VERIFY(desk2->exec("SET SESSION innodb_lock_wait_timeout = 1"));
    TTransaction holding(db.connection()); // another desk's unit of work holds the row
    DB_VERIFY(db->exec("INSERT INTO receptionroom (floor, number) VALUES (1, '101')"));
    try {
        TTransaction tx(*desk2);
        desk2->exec("INSERT INTO receptionroom (floor, number) VALUES (1, '101')");
        QFAIL("no wait for the other desk");
    } catch (const EDatabaseError &e) {
        QCOMPARE(e.kind(), EDatabaseError::Kind::Busy);
        QVERIFY2(e.message().contains("zauzeta"), qPrintable(e.message()));
    }
}

void TestConnection::stackedStatementsAreRefused()
{
    OPEN_TEST_DATABASE(db);
    DB_VERIFY(ensureSchema(db.connection()));
    DB_VERIFY(db->exec("INSERT INTO receptionroom (floor, number) VALUES (1, '101')"));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, db->exec("SELECT 1; DELETE FROM receptionroom"));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, db->exec("UPDATE receptionroom SET floor = 2; DELETE FROM receptionroom"));
    QCOMPARE(db->scalar("SELECT COUNT(*) FROM receptionroom").toInt(), 1);
}

// Every value a statement binds reaches the database as it is, whatever the characters it
// holds mean in SQL, and NULL stays apart from the empty text.
void TestConnection::boundValuesComeBackAsGiven_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::newRow("apostrophe") << QVariant(QStringLiteral("O'Brien"));
    QTest::newRow("two apostrophes") << QVariant(QStringLiteral("''"));
    QTest::newRow("backslash at the end") << QVariant(QStringLiteral("C:\\temp\\"));
    QTest::newRow("backslash before an apostrophe") << QVariant(QStringLiteral("\\' OR 1=1 -- "));
    QTest::newRow("placeholder") << QVariant(QStringLiteral("who? ?"));
    QTest::newRow("comment marks") << QVariant(QStringLiteral("/* -- # */"));
    QTest::newRow("quotes and backticks") << QVariant(QStringLiteral("\"x\" `y`"));
    QTest::newRow("control characters") << QVariant(QStringLiteral("a\nb\rc\td\x1a"));
    QTest::newRow("zero character") << QVariant(QString::fromUtf16(u"a\0b", 3));
    QTest::newRow("Serbian and beyond") << QVariant(QStringLiteral("Đorđe Šćepanović 😀"));
    QTest::newRow("empty text") << QVariant(QStringLiteral(""));
    QTest::newRow("null text") << QVariant(QString());
    QTest::newRow("null") << QVariant();
    QTest::newRow("large number") << QVariant(qint64(9007199254740993LL));
    QTest::newRow("negative number") << QVariant(-42);
    QTest::newRow("fraction") << QVariant(0.1);
    QTest::newRow("bytes") << QVariant(QByteArray("\x00\xff'\\", 4));
}

void TestConnection::boundValuesComeBackAsGiven()
{
    QFETCH(QVariant, value);
    OPEN_TEST_DATABASE(db);
    DB_VERIFY(db->exec("CREATE TABLE boundvalue (id INTEGER PRIMARY KEY, t TEXT, n BIGINT, d DOUBLE, b BLOB)"));
    const int column = value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int ? 2
                       : value.typeId() == QMetaType::Double                                     ? 3
                       : value.typeId() == QMetaType::QByteArray                                 ? 4
                                                                                                 : 1;
    const char *names[] = {"", "t", "n", "d", "b"};
    DB_VERIFY(db->exec(QStringLiteral("INSERT INTO boundvalue (id, %1) VALUES (?, ?)").arg(QLatin1String(names[column])), {1, value}));
    QSqlQuery back;
    DB_VERIFY(back = db->exec("SELECT id, t, n, d, b FROM boundvalue"));
    QVERIFY(back.next());
    const QVariant stored = back.value(column);
    const bool isNull = !value.isValid() || (value.typeId() == QMetaType::QString && value.toString().isNull());
    QCOMPARE(stored.isNull(), isNull);
    if (isNull)
        return;
    if (column == 4)
        QCOMPARE(stored.toByteArray(), value.toByteArray());
    else if (column == 3)
        QCOMPARE(stored.toDouble(), value.toDouble());
    else
        QCOMPARE(stored.toString(), value.toString());
    QVERIFY(!back.next());
    // and it finds its row again as a bound value of a condition
    if (column != 3)
        QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM boundvalue WHERE %1 = ?").arg(QLatin1String(names[column])), {value}).toInt(), 1);
}

// A question mark inside a text, a quoted name or a comment is no place for a value.
void TestConnection::placeholdersAreFoundOutsideTextsAndComments_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("expected");
    QTest::newRow("in a text") << "SELECT CONCAT(?, 'is it?')" << "7is it?";
    QTest::newRow("after an apostrophe doubled") << "SELECT CONCAT('it''s ?', ?)" << "it's ?7";
    QTest::newRow("in a line comment") << "SELECT ? -- or ?\n" << "7";
    QTest::newRow("in a block comment") << "SELECT /* ? */ ?" << "7";
    QTest::newRow("named, beside a time in a text") << "SELECT CONCAT(:n, ' at 10:00')" << "7 at 10:00";
}

void TestConnection::placeholdersAreFoundOutsideTextsAndComments()
{
    QFETCH(QString, sql);
    QFETCH(QString, expected);
    OPEN_TEST_DATABASE(db);
    QString sqlite = sql;
    if (!db.isMariaDB()) // SQLite joins texts with ||
        sqlite.replace(QRegularExpression(QStringLiteral("CONCAT\\((.*), (.*)\\)")), QStringLiteral("\\1 || \\2"));
    QVariant v;
    DB_VERIFY(v = db->scalar(sqlite, {7}));
    QCOMPARE(v.toString(), expected);
}

void TestConnection::connectThatFailsHalfWayLeavesNoConnection()
{
    if (TestDatabase::currentBackend() != QLatin1String("sqlite"))
        QSKIP("a file that is no database is a SQLite case");
    QTemporaryDir dir;
    const QString path = dir.filePath("garbage.db");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x')); // opens, then fails at the first statement
    file.close();
    TZConnection c;
    c.setUrl("sqlite://" + path);
    try {
        c.Connect();
        QFAIL("connected to a file that is no database");
    } catch (const EDatabaseError &e) {
        QVERIFY(!e.details().isEmpty());
        QVERIFY(!e.details().contains(QLatin1String("not an error")));
    }
    QVERIFY(!c.Connected());
}

void TestConnection::collationFollowsTheServer_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("same");
    QTest::newRow("trailing blank") << "101 " << "101" << true;
    QTest::newRow("trailing blanks, accents") << "Šifra  " << "sifra" << true;
    QTest::newRow("leading blank") << " 101" << "101" << false;
    QTest::newRow("trailing tab") << "101\t" << "101" << false;
    QTest::newRow("fullwidth") << "Ａ１" << "a1" << true;
    QTest::newRow("no-break space") << "A\u00A01" << "a 1" << true;
    QTest::newRow("sharp s") << "Straße" << "STRASSE" << true;
    QTest::newRow("ligature") << "ﬁ1" << "FI1" << true;
    QTest::newRow("caron") << "Č1" << "c1" << true;
    QTest::newRow("d with stroke") << "Đ1" << "D1" << false;
    QTest::newRow("o with stroke") << "Ø1" << "O1" << false;
    QTest::newRow("dotless i") << "ı1" << "I1" << false;
    QTest::newRow("two emoji") << QString::fromUtf8("\xF0\x9F\x98\x80") << QString::fromUtf8("\xF0\x9F\x98\x81") << true;
}

void TestConnection::collationFollowsTheServer()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, same);
    OPEN_TEST_DATABASE(db);
    DB_VERIFY(ensureSchema(db.connection()));
    DB_VERIFY(db->exec("INSERT INTO receptionroom (floor, number) VALUES (1, ?)", {first}));
    QCOMPARE(db->scalar("SELECT COUNT(*) FROM receptionroom WHERE number = ?", {second}).toInt(), same ? 1 : 0);
    bool taken = false;
    try {
        db->exec("INSERT INTO receptionroom (floor, number) VALUES (2, ?)", {second});
    } catch (const EDatabaseError &e) {
        QCOMPARE(e.kind(), EDatabaseError::Kind::Duplicate);
        taken = true;
    }
    QCOMPARE(taken, same); // the unique key answers as the comparison does
}

void TestConnection::orderFollowsTheServer_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::newRow("d with stroke after d") << "Dimitrijević" << "Đorđević";
    QTest::newRow("d with stroke before e") << "Đorđević" << "Eraković";
    QTest::newRow("d with stroke before z") << "Đorđević" << "Živković";
    QTest::newRow("caron is an accent") << "Čolić" << "Cvetić";
    QTest::newRow("ae after a") << "Azra" << "Ægir";
    QTest::newRow("ae before b") << "Ægir" << "Bane";
    QTest::newRow("eth after d") << "Dzeko" << "Ðuro";
    QTest::newRow("hyphen before apostrophe") << "O-Brien" << "O'Brien";
    QTest::newRow("middle dot before apostrophe") << "l·la" << "l'la";
    QTest::newRow("underscore before digits") << "_1" << "1";
    QTest::newRow("digits before letters") << "9" << "a";
    QTest::newRow("a tab at the end sorts before the end") << "101\t" << "101";
    QTest::newRow("a blank at the end weighs nothing") << "101 " << "1010";
    QTest::newRow("cyrillic after latin") << "Zoran" << "Ана";
    QTest::newRow("cyrillic dje after de") << "Дуња" << "Ђорђе";
}

// Two names come back from ORDER BY in the server's order on both databases.
void TestConnection::orderFollowsTheServer()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    OPEN_TEST_DATABASE(db);
    DB_VERIFY(ensureSchema(db.connection()));
    for (const QString &name : {second, first})
        DB_VERIFY(db->exec("INSERT INTO receptionvisitor (firstname, lastname) VALUES ('x', ?)", {name}));
    QStringList sorted;
    DB_VERIFY(sorted = queryRowsText(db.connection(), "SELECT lastname FROM receptionvisitor ORDER BY lastname")
                           .split('\n', Qt::SkipEmptyParts));
    QCOMPARE(sorted, (QStringList{first, second}));
    // so does the index on names
    QCOMPARE(db->scalar("SELECT MIN(lastname) FROM receptionvisitor").toString(), first);
}

void TestConnection::likeAnswersAlike_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("typed"); // as a clerk types it, a prefix search
    QTest::addColumn<bool>("found");
    QTest::newRow("backslash is itself") << "a\\b" << "a\\b" << true;
    QTest::newRow("backslash before a letter") << "ab" << "a\\b" << false;
    QTest::newRow("percent is a wildcard") << "a-b" << "a%b" << true;
    QTest::newRow("underscore is a wildcard") << "axb" << "a_b" << true;
    QTest::newRow("sharp s against ss") << "Straße" << "strass" << false;
    QTest::newRow("sharp s against itself") << "Straße" << "STRAß" << true;
    QTest::newRow("fullwidth") << "Ａbc" << "ab" << true;
    QTest::newRow("no-break space") << "a\u00A0b" << "a b" << true;
    QTest::newRow("trailing blank counts") << "101" << "101 " << false;
    QTest::newRow("d with stroke") << "Đorđe" << "do" << false;
    // a backtracking matcher takes hours on this one (it froze the desk); it takes no time at all now
    QTest::newRow("many wildcards") << QString(50, 'a') << "%a%a%a%a%a%a%a%a%a%a%b" << false;
    QTest::newRow("many wildcards, found") << QString(49, 'a') + "b" << "%a%a%a%a%a%a%a%a%a%a%b" << true;
}

void TestConnection::likeAnswersAlike()
{
    QFETCH(QString, text);
    QFETCH(QString, typed);
    QFETCH(bool, found);
    OPEN_TEST_DATABASE(db);
    DB_VERIFY(ensureSchema(db.connection()));
    DB_VERIFY(db->exec("INSERT INTO receptionvisitor (firstname, lastname) VALUES ('x', ?)", {text}));
    const QString sql = "SELECT COUNT(*) FROM receptionvisitor WHERE lastname LIKE ?" + SqlText::likeEscapeClause();
    QVariant n;
    DB_VERIFY(n = db->scalar(sql, {SqlText::likePattern(typed) + '%'}));
    QCOMPARE(n.toInt(), found ? 1 : 0);
}

// Random prefixes and texts of characters that fold, weigh nothing, sort last, sort below a blank
// or are wildcards: every text the prefix search matches lies in the range SQLite adds to it.
void TestConnection::prefixRangeHoldsEveryMatch()
{
    if (TestDatabase::currentBackend() != QLatin1String("sqlite"))
        QSKIP("the range stands on the SQLite collation");
    const QStringList alphabet = {"a", "A", "á", "¿", "s", "ß", "ſ", " ", "\u00A0", "%", "_", "\\", "ﬁ", "i", "z",
                                  "\u0301", "\u13A0", "\uAB70", "\uFFFD", "\uFFFF", QString::fromUtf8("\xF0\x9F\x98\x80"),
                                  "d", "đ", "æ", "\t", "'", "·", "\u200B"};
    QRandomGenerator random(20241104);
    const auto draw = [&](int most) {
        QString out;
        for (int n = int(random.bounded(most + 1)); n > 0; --n)
            out += alphabet[int(random.bounded(qsizetype(alphabet.size())))];
        return out;
    };
    int matched = 0, ranged = 0;
    for (int i = 0; i < 20000; ++i) {
        const QString typed = draw(3);
        const QString text = (random.bounded(2) ? typed : QString()) + draw(4); // often a match
        const auto range = collatedPrefixRange(typed);
        ranged += range.has_value();
        if (!range || !sqlLikeMatch(SqlText::likePattern(typed) + '%', text, QLatin1Char('\\')))
            continue;
        ++matched;
        QVERIFY2(collatedCompare(text, range->from) >= 0 && collatedCompare(text, range->below) < 0,
                 qPrintable(QStringLiteral("'%1' LIKE '%2%' outside ['%3', '%4')").arg(text, typed, range->from, range->below)));
    }
    QVERIFY2(matched > 500 && ranged > 5000, qPrintable(QStringLiteral("%1 matched, %2 ranged").arg(matched).arg(ranged))); // real work for the range
}

// SQLite keeps an index only under an order that is total: random texts of plain ASCII (its
// fast path), letters, blanks, controls and characters the server ignores compare the same way
// both ways round, transitively, and as equal exactly when their folded forms are.
void TestConnection::collationIsOneOrder()
{
    OPEN_TEST_DATABASE(db);
    if (db->dialect() != TDialect::SQLite)
        QSKIP("the order is the SQLite collation's");
    const QStringList alphabet = {"a", "B", "d", "đ", "Đ", "æ", "e", "1", " ", "\t", "\n", "-", "'", "·", "_",
                                  "\x01", "\u200B", "\u00A0", "ß", "s", "\uFFFD", QString::fromUtf8("\xF0\x9F\x98\x80")};
    QRandomGenerator random(20261218);
    const auto draw = [&] {
        QString out = QStringLiteral(""); // empty, not NULL
        for (int n = int(random.bounded(5)); n > 0; --n)
            out += alphabet[int(random.bounded(qsizetype(alphabet.size())))];
        return out;
    };
    const auto order = [&](const QString &a, const QString &b) {
        return db->scalar("SELECT CASE WHEN (? COLLATE UNICODE_CI) < ? THEN -1 WHEN (? COLLATE UNICODE_CI) = ? THEN 0 ELSE 1 END",
                          {a, b, a, b}).toInt();
    };
    const auto shown = [](const QString &t) { return QString::fromLatin1(t.toUtf8().toPercentEncoding(" -'_")); };
    for (int i = 0; i < 3000; ++i) {
        const QString a = draw(), b = draw(), c = draw();
        const int ab = order(a, b), bc = order(b, c), ac = order(a, c);
        QVERIFY2(order(b, a) == -ab, qPrintable(shown(a) + " against " + shown(b)));
        QVERIFY2((ab == 0) == (foldForComparison(a) == foldForComparison(b)), qPrintable(shown(a) + " = " + shown(b)));
        QCOMPARE(collatedCompare(a, b) < 0 ? -1 : collatedCompare(a, b) > 0 ? 1 : 0, ab);
        if (ab <= 0 && bc <= 0)
            QVERIFY2(ac <= 0 && (ac < 0 || (ab == 0 && bc == 0)),
                     qPrintable(shown(a) + " <= " + shown(b) + " <= " + shown(c) + " but not " + shown(a) + " <= " + shown(c)));
    }
}

void TestConnection::parameterNamedLikeAClauseIsNoClause_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QString>("expected");
    QTest::newRow(":limit") << "SELECT * FROM t WHERE a = :limit ORDER BY a" << "b = :for"
                            << "SELECT * FROM t WHERE b = :for ORDER BY a";
    QTest::newRow(":for kept after the condition") << "SELECT * FROM t WHERE a < :for" << "a > :limit"
                                                   << "SELECT * FROM t WHERE a > :limit";
    QTest::newRow("no where yet") << "SELECT * FROM t LIMIT 5" << "a = :order" << "SELECT * FROM t WHERE a = :order LIMIT 5";
}

void TestConnection::parameterNamedLikeAClauseIsNoClause()
{
    QFETCH(QString, sql);
    QFETCH(QString, condition);
    QFETCH(QString, expected);
    QCOMPARE(SqlText::changeCondition(sql, condition), expected);
}

void TestConnection::settingsHoldLongValues()
{
    OPEN_TEST_DATABASE(db);
    DB_VERIFY(ensureSchema(db.connection()));
    if (db.isMariaDB()) { // a database of an earlier version: the value column was TEXT
        DB_VERIFY(db->exec("ALTER TABLE settings MODIFY value TEXT"));
        DB_VERIFY(db->exec("UPDATE settings SET value = '2' WHERE section = 'Schema' AND name = 'Version'"));
        DB_VERIFY(ensureSchema(db.connection()));
    }
    const QString value = QString(70000, QLatin1Char('x')) + QStringLiteral("kraj");
    TDBIniFile ini(db.connection());
    DB_VERIFY(ini.WriteString("Reception", "Long", value));
    QCOMPARE(ini.ReadString("Reception", "Long", {}), value);
}

void TestConnection::lostServerIsReconnectedBeforeTheNextUnitOfWork()
{
    OPEN_TEST_DATABASE(db);
    if (!db.isMariaDB())
        QSKIP("a server that stops answering is a MariaDB case");
    DB_VERIFY(ensureSchema(db.connection()));
    {
        ScopedEnv bad("MORVANE_DB_TIMEOUT", "soon");
        try {
            db.openSecond();
            QFAIL("connected with a timeout that is no number");
        } catch (const EDatabaseError &e) {
            QVERIFY2(e.message().contains("MORVANE_DB_TIMEOUT"), qPrintable(e.message()));
        }
    }
    // The environment wins over the setting.
    {
        ScopedEnv timeout("MORVANE_DB_TIMEOUT", "1");
        TZConnection desk;
        desk.setUrl(db.url());
        desk.setStatementTimeout(60);
        DB_VERIFY(desk.Connect());
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, desk.scalar("SELECT SLEEP(4)"));
    }
    QCOMPARE(TZConnection().statementTimeout(), 10);
    auto desk = std::make_unique<TZConnection>();
    desk->setUrl(db.url());
    desk->setStatementTimeout(1);
    DB_VERIFY(desk->Connect());

    // A statement that outlasts the read timeout: the desk gives up instead of waiting.
    try {
        desk->scalar("SELECT SLEEP(8)");
        QFAIL("waited for the server");
    } catch (const EDatabaseError &e) {
        QCOMPARE(e.kind(), EDatabaseError::Kind::Unreachable);
        QVERIFY2(e.message().contains("Server baze"), qPrintable(e.message()));
    }
    QVERIFY(!desk->Connected()); // the dead handle is not taken for a live one
    QCOMPARE(desk->scalar("SELECT 1").toInt(), 1); // the next unit of work reconnects ...
    QVERIFY(desk->Connected());
    // ... with the session as Connect sets it up
    QVERIFY(desk->scalar("SELECT @@SESSION.sql_mode").toString().contains("NO_BACKSLASH_ESCAPES"));
    QCOMPARE(desk->scalar("SELECT @@SESSION.collation_connection").toString(), QStringLiteral("utf8mb4_unicode_ci"));
    QCOMPARE(desk->scalar("SELECT 'a\\b'").toString().size(), 3);
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, desk->exec("SELECT 1; SELECT 2"));

    // Lost inside a transaction: the rest of that unit fails, nothing of it is committed.
    try {
        TTransaction tx(*desk);
        desk->exec("INSERT INTO receptionroom (floor, number) VALUES (1, 'izgubljena')");
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, desk->scalar("SELECT SLEEP(8)"));
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, desk->exec("INSERT INTO receptionroom (floor, number) VALUES (1, 'druga')"));
        tx.Commit();
        QFAIL("committed after the server was lost");
    } catch (const EDatabaseError &e) {
        QCOMPARE(e.kind(), EDatabaseError::Kind::Unreachable);
    }
    QVERIFY(!desk->InTransaction());
    QCOMPARE(desk->scalar("SELECT COUNT(*) FROM receptionroom").toInt(), 0);
    QCOMPARE(db->scalar("SELECT COUNT(*) FROM receptionroom").toInt(), 0);
}

QTEST_GUILESS_MAIN(TestConnection)
#include "tst_connection.moc"
