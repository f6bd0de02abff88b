// The connection: URLs, the SQLite functions that make it answer as MariaDB does, keys,
// transactions, errors and the schema. Every case runs on SQLite and on MariaDB.

#include "MErrors.h"
#include "Schema.h"
#include "TZConnection.h"
#include "TestDatabase.h"

#include <QtTest>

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
    void schemaReplacesAnIndexThatAWiderOneCovers();
    void secondDeskSeesCommittedWorkOnly();

    void urlErrors_data();
    void urlErrors();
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
        QVERIFY(e.message().contains(sql));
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

// A database made by an earlier version has the document rooms' one-column index; the
// covering one takes its place, the foreign key keeps an index on both databases.
void TestConnection::schemaReplacesAnIndexThatAWiderOneCovers()
{
    OPEN_TEST_DATABASE(db);
    const auto hasIndex = [&db](const char *name) {
        return db->scalar(db->dialect() == TDialect::SQLite
                              ? QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = ?")
                              : QStringLiteral("SELECT COUNT(*) FROM information_schema.STATISTICS "
                                               "WHERE TABLE_SCHEMA = DATABASE() AND INDEX_NAME = ?"),
                          {QString::fromLatin1(name)}).toInt() > 0;
    };
    DB_VERIFY(ensureSchema(db.connection()));
    DB_VERIFY(db->exec("CREATE INDEX ix_receptiondocumentitem_document ON receptiondocumentitem (receptiondocumentid)"));
    DB_VERIFY(db->exec("UPDATE settings SET value = '1' WHERE section = 'Schema' AND name = 'Version'"));
    DB_VERIFY(ensureSchema(db.connection()));
    QVERIFY(!hasIndex("ix_receptiondocumentitem_document"));
    QVERIFY(hasIndex("ix_receptiondocumentitem_document_room"));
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
    }
}

QTEST_GUILESS_MAIN(TestConnection)
#include "tst_connection.moc"
