// The embedded file in the standard sqlite3 client: with the morvane_sqlite extension loaded it
// answers searches, uniqueness and order as the program does; without it every row can still
// be read and dumped; a dump restores into a file the program opens and uses.

#include "MErrors.h"
#include "Schema.h"
#include "data/ReceptionSchema.h"
#include "TZConnection.h"
#include "TestDatabase.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// What one client run leaves behind. The error text is kept apart from the output, so the output
// can be compared with the program's answer while a message is examined on its own.
struct ShellResult {
    int exitCode = -1;
    QString out;
    QString err;
};

// Empty when the client is not on the PATH. initTestCase stops the whole run in that case, so
// runShell can start the path without checking it.
QString shellTool()
{
    return QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
}

// Runs the real client on file with sql on its standard input, the extension loaded or not.
ShellResult runShell(const QString &file, const QString &sql, bool withExtension, const QStringList &extra = {})
{
    // With -bail the client stops at the first failing statement and exits with a nonzero code,
    // which the tests read as a refusal. The list mode without headers matches the text that
    // programAnswer builds.
    QStringList arguments{QStringLiteral("-batch"), QStringLiteral("-bail"), QStringLiteral("-list"),
                          QStringLiteral("-noheader")};
    // A -cmd command runs before standard input is read, so the functions and collations exist by
    // the time the first statement arrives. The quotes keep a path with spaces in one piece.
    if (withExtension)
        arguments << QStringLiteral("-cmd") << QStringLiteral(".load '%1'").arg(QStringLiteral(MORVANE_SQLITE_EXTENSION));
    arguments << extra << file;
    QProcess shell;
    shell.start(shellTool(), arguments);
    shell.write(sql.toUtf8());
    // End of input is what makes the client finish; left open, it would wait for more statements
    // until the time limit below.
    shell.closeWriteChannel();
    shell.waitForFinished(60000);
    // A crashed client has no exit code of its own, so -1 stands in and any check for 0 fails.
    return {shell.exitStatus() == QProcess::NormalExit ? shell.exitCode() : -1,
            QString::fromUtf8(shell.readAllStandardOutput()), QString::fromUtf8(shell.readAllStandardError())};
}

// The program's answer, printed as the client prints it (-list: columns joined by |, NULL empty).
QString programAnswer(TZConnection &connection, const QString &sql)
{
    return queryRowsText(connection, sql);
}

// Every table's rows in key order, for comparing two files.
QString allRows(TZConnection &connection)
{
    QString out;
    // Ordering by column position lets one statement serve tables with different columns. The
    // table name goes ahead of its rows, so equal rows in different tables cannot be mistaken for
    // each other.
    for (const char *table : {"receptionvisitor", "receptionroom", "receptiondocument", "receptiondocumentitem", "settings"})
        out += QLatin1String(table) + QLatin1Char('\n') + programAnswer(connection, QStringLiteral("SELECT * FROM %1 ORDER BY 1, 2").arg(QLatin1String(table)));
    return out;
}

} // namespace

// initTestCase fills one database file, and the later tests compare the program and the client on
// it. They must leave its rows as they found them: a test that writes either rolls back or works
// on a file of its own.
class TestSqliteTools : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    void extensionAnswersAsTheProgram_data();
    void extensionAnswersAsTheProgram();
    void uniqueKeysHoldInTheClient_data();
    void uniqueKeysHoldInTheClient();
    void clientWithoutExtensionReadsAndDumps();
    void dumpRestoresIntoFileTheProgramUses();
    void functionsServeAnUntrustedSchema();

private:
    QTemporaryDir m_folder;
    // Set in initTestCase. It lies inside m_folder, so it disappears with the folder when the test
    // object is destroyed.
    QString m_file;
};

void TestSqliteTools::initTestCase()
{
    RegisterReceptionSchema(); // the sample tables
    // On CI a missing client is a failure, so the suite cannot pass there without having run these
    // tests. Elsewhere the skip, made in initTestCase, covers all the test functions.
    if (shellTool().isEmpty()) {
        if (qEnvironmentVariable("CI") == QLatin1String("true"))
            QFAIL("the sqlite3 client is not installed (scripts/install-deps installs it)");
        QSKIP("the sqlite3 client is not installed");
    }
    m_file = m_folder.filePath(QStringLiteral("reception.db"));
    TZConnection c;
    c.setUrl(QStringLiteral("sqlite://") + m_file);
    try {
        c.Connect();
        ensureSchema(c);
        // Seven rows in a new file, so the ids run from 1 to 7, and the documents below and the
        // restore test count on that. Beograd/beograd and NIŠ/Niš differ only in case: DISTINCT
        // city gives 4 if case is ignored and 6 if not, with the missing city not counted.
        const QStringList visitors{"Petar|Petrović|Beograd", "Ana|Šobić|Novi Sad", "Ivan|ilić|beograd",
                                   "Đorđe|Ćirić|NIŠ", "Zoran|Zorić|Niš", "Émile|Éluard|", "Ljubica|Šobić|Subotica"};
        for (const QString &v : visitors) {
            // The split keeps empty parts, so the row ending in a bar still has a p[2]; it is
            // empty and is stored as NULL.
            const QStringList p = v.split(QLatin1Char('|'));
            c.exec(QStringLiteral("INSERT INTO receptionvisitor (firstname, lastname, city) VALUES (?, ?, ?)"),
                   {p[0], p[1], p[2].isEmpty() ? QVariant() : QVariant(p[2])});
        }
        // Ids 1 to 5 in this order. The numbers are text, so 10 sorts before 9, and fromUtf8 is
        // needed because Š takes two bytes in the source string.
        for (const char *room : {"A1", "b2", "ŠK-1", "10", "9"})
            c.exec(QStringLiteral("INSERT INTO receptionroom (floor, number) VALUES (1, ?)"), {QString::fromUtf8(room)});
        // Number 001/26 occurs twice under different types, which the unique key has to allow. The
        // third document has no visitor, so a LEFT JOIN finds no name for it.
        c.exec(QStringLiteral("INSERT INTO receptiondocument (number, receptiondocumenttype, receptionvisitorid, arrivaldate, departuredate) "
                              "VALUES ('001/26', 'R', 1, '2026-12-01 12:00:00', '2026-12-03 10:00:00'), "
                              "('002/26', 'R', 2, '2026-12-02 12:00:00', '2026-12-04 10:00:00'), "
                              "('001/26', 'A', NULL, '2026-12-05 12:00:00', '2026-12-06 10:00:00')"));
        // Document 1 gets rooms A1 and ŠK-1, document 2 gets b2. The pairs are ids, so reordering
        // the inserts above changes what they mean.
        c.exec(QStringLiteral("INSERT INTO receptiondocumentitem (receptiondocumentid, receptionroomid) VALUES (1, 1), (1, 3), (2, 2)"));
    } catch (const std::exception &e) {
        QFAIL(e.what());
    }
}

void TestSqliteTools::extensionAnswersAsTheProgram_data()
{
    QTest::addColumn<QString>("sql");
    // SQLite's built-in LIKE folds only ASCII letters, so a small š would not find Šobić without
    // the extension's own version. Two visitors match, and the id puts Ana before Ljubica.
    QTest::newRow("search by prefix with caron") << "SELECT lastname, firstname FROM receptionvisitor WHERE lastname LIKE 'šo%' ORDER BY receptionvisitorid";
    QTest::newRow("search in any case and accent") << "SELECT lastname FROM receptionvisitor WHERE firstname LIKE '%EMI%' OR lastname LIKE 'CIR%' ORDER BY 1";
    // The underscore has to stand for one whole character; only ilić fits, being one character
    // followed by lić.
    QTest::newRow("search with underscore") << "SELECT lastname FROM receptionvisitor WHERE lastname LIKE '_lić' ORDER BY 1";
    QTest::newRow("equality ignores case and accents") << "SELECT count(*) FROM receptionvisitor WHERE lastname = 'SOBIC'";
    QTest::newRow("ordering") << "SELECT lastname, firstname FROM receptionvisitor ORDER BY lastname, firstname";
    // Đ has no Unicode decomposition into d and a mark, so stripping accents alone does not place
    // it. Đorđe is the only first name that can fall in this range, and an empty answer fails the
    // test.
    QTest::newRow("d with stroke between d and e") << "SELECT firstname FROM receptionvisitor WHERE firstname >= 'd' AND firstname < 'e'";
    QTest::newRow("grouping") << "SELECT count(DISTINCT city) FROM receptionvisitor";
    QTest::newRow("index lookup") << "SELECT receptionroomid FROM receptionroom WHERE number = 'a1' OR number = 'šk-1' ORDER BY 1";
    QTest::newRow("rooms in text order") << "SELECT number FROM receptionroom ORDER BY number";
    // The IS NULL column is needed because NULL and an empty string print alike in list mode. The
    // document without a visitor is the row where the two could differ.
    QTest::newRow("documents with visitor names")
        << "SELECT DISTINCT rd.number, rd.receptiondocumenttype, CONCAT(rv.firstname,' ',rv.lastname) IS NULL, CONCAT(rv.firstname,' ',rv.lastname) "
           "FROM receptiondocument AS rd LEFT JOIN receptionvisitor AS rv ON rv.receptionvisitorid = rd.receptionvisitorid "
           "ORDER BY rd.receptiondocumenttype, rd.number";
    QTest::newRow("room numbers of a document") << "SELECT CONCAT(rr.number,'') FROM receptiondocumentitem AS rdi "
                                                   "LEFT JOIN receptionroom AS rr ON rdi.receptionroomid = rr.receptionroomid "
                                                   "WHERE rdi.receptiondocumentid = 1 ORDER BY 1";
}

void TestSqliteTools::extensionAnswersAsTheProgram()
{
    QFETCH(QString, sql);
    TZConnection c;
    c.setUrl(QStringLiteral("sqlite://") + m_file);
    QString expected;
    try {
        c.Connect();
        expected = programAnswer(c, sql);
    } catch (const std::exception &e) {
        QFAIL(e.what());
    }
    // Two empty answers would compare as equal and prove nothing, so each query must find at least
    // one row.
    QVERIFY(!expected.isEmpty());
    const ShellResult shell = runShell(m_file, sql + QLatin1Char(';'), true);
    QVERIFY2(shell.exitCode == 0, qPrintable(shell.err));
    QCOMPARE(shell.out, expected);
}

void TestSqliteTools::uniqueKeysHoldInTheClient_data()
{
    QTest::addColumn<QString>("insert");
    QTest::addColumn<bool>("refused");
    // The stored A1 is on floor 1 and this row is on floor 2, so a refusal also shows that the
    // floor is not part of the key.
    QTest::newRow("room in other case") << "INSERT INTO receptionroom (floor, number) VALUES (2, 'a1')" << true;
    QTest::newRow("room without caron") << "INSERT INTO receptionroom (floor, number) VALUES (2, 'SK-1')" << true;
    QTest::newRow("new room") << "INSERT INTO receptionroom (floor, number) VALUES (2, 'A11')" << false;
    // Type R already has 002/26, and the small r must count as the same type. Type A has only
    // 001/26, so the next row goes in.
    QTest::newRow("document number of its type") << "INSERT INTO receptiondocument (number, receptiondocumenttype, arrivaldate, departuredate) "
                                                    "VALUES ('002/26', 'r', '2026-12-01 12:00:00', '2026-12-02 10:00:00')" << true;
    QTest::newRow("same number, other type") << "INSERT INTO receptiondocument (number, receptiondocumenttype, arrivaldate, departuredate) "
                                                "VALUES ('002/26', 'A', '2026-12-01 12:00:00', '2026-12-02 10:00:00')" << false;
}

void TestSqliteTools::uniqueKeysHoldInTheClient()
{
    QFETCH(QString, insert);
    QFETCH(bool, refused);
    TZConnection c;
    c.setUrl(QStringLiteral("sqlite://") + m_file);
    bool programRefused = false;
    try {
        c.Connect();
        c.StartTransaction();
        // Only a database error from the insert itself counts as a refusal. A failure to connect
        // or to begin goes to the outer handler and fails the test.
        try {
            c.exec(insert);
        } catch (const EDatabaseError &) {
            programRefused = true;
        }
        c.Rollback();
        // Closed before the client starts, so this connection holds no lock on the file while the
        // client writes.
        c.Disconnect();
    } catch (const std::exception &e) {
        QFAIL(e.what());
    }
    QCOMPARE(programRefused, refused);
    // Rolled back either way, so the file stays the fixture for the other cases.
    const ShellResult shell = runShell(m_file, QStringLiteral("BEGIN; %1; ROLLBACK;").arg(insert), true);
    // A refused insert makes -bail end the client before it reaches ROLLBACK; SQLite then drops
    // the open transaction, so the file is unchanged in that case too.
    QCOMPARE(shell.exitCode != 0, refused);
    // Any error gives a nonzero exit code, for example a missing table or collation, so the
    // message has to name the unique key.
    if (refused)
        QVERIFY2(shell.err.contains(QLatin1String("UNIQUE constraint failed")), qPrintable(shell.err));
}

void TestSqliteTools::clientWithoutExtensionReadsAndDumps()
{
    // Tables without doubles, which the client prints as 0.0 where Qt says 0.
    const QString everyRow = QStringLiteral("SELECT * FROM receptionroom; SELECT * FROM receptiondocument;");
    TZConnection c;
    c.setUrl(QStringLiteral("sqlite://") + m_file);
    QString expected;
    DB_VERIFY(c.Connect());
    // Each part runs alone and the answers are joined, because the client prints the rows of both
    // statements one after the other.
    for (const QString &statement : everyRow.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        DB_VERIFY(expected += programAnswer(c, statement));
    c.Disconnect();

    ShellResult shell = runShell(m_file, everyRow, false);
    QVERIFY2(shell.exitCode == 0, qPrintable(shell.err));
    QCOMPARE(shell.out, expected);

    shell = runShell(m_file, QStringLiteral(".dump\n"), false);
    QVERIFY2(shell.exitCode == 0, qPrintable(shell.err));
    QVERIFY(shell.out.contains(QStringLiteral("Šobić")));
    // After an error the client closes a dump with ROLLBACK instead, so the last word shows that
    // the dump is complete.
    QVERIFY(shell.out.trimmed().endsWith(QLatin1String("COMMIT;")));

    // What needs the extension, as the README says: comparing text.
    shell = runShell(m_file, QStringLiteral("SELECT count(*) FROM receptionvisitor WHERE lastname = 'x';"), false);
    QVERIFY(shell.exitCode != 0);
    QVERIFY2(shell.err.contains(QLatin1String("no such collation sequence: UNICODE_CI")), qPrintable(shell.err));
}

void TestSqliteTools::dumpRestoresIntoFileTheProgramUses()
{
    // The dump is made without the extension but loaded with it, because building the unique keys
    // compares text and so needs the collation.
    const ShellResult dump = runShell(m_file, QStringLiteral(".dump\n"), false);
    QVERIFY2(dump.exitCode == 0, qPrintable(dump.err));
    const QString fresh = m_folder.filePath(QStringLiteral("restored.db"));
    const ShellResult load = runShell(fresh, dump.out, true);
    QVERIFY2(load.exitCode == 0, qPrintable(load.err));

    TZConnection original;
    original.setUrl(QStringLiteral("sqlite://") + m_file);
    TZConnection restored;
    restored.setUrl(QStringLiteral("sqlite://") + fresh);
    try {
        original.Connect();
        restored.Connect();
        // Run before the comparison, so the restored file must also come through the program's own
        // schema step with its rows unchanged.
        ensureSchema(restored);
        QCOMPARE(allRows(restored), allRows(original));
        // In use: a new guest and stay, a search, and the unique keys still there.
        restored.exec(QStringLiteral("INSERT INTO receptionvisitor (firstname, lastname) VALUES ('Marko', 'Šarić')"));
        const qint64 visitor = restored.lastInsertId();
        // The dump keeps the ids 1 to 7, so the next one is 8. Adding a visitor in initTestCase
        // changes this number.
        QCOMPARE(visitor, qint64(8));
        restored.exec(QStringLiteral("INSERT INTO receptiondocument (number, receptiondocumenttype, receptionvisitorid, arrivaldate, departuredate) "
                                     "VALUES ('003/26', 'R', ?, '2026-12-10 12:00:00', '2026-12-11 10:00:00')"),
                      {visitor});
        QCOMPARE(programAnswer(restored, QStringLiteral("SELECT lastname FROM receptionvisitor WHERE lastname LIKE 'ša%'")),
                 QStringLiteral("Šarić\n"));
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, restored.exec(QStringLiteral("INSERT INTO receptionroom (floor, number) VALUES (1, 'a1')")));
    } catch (const std::exception &e) {
        QFAIL(e.what());
    }
}

// A file may come from elsewhere: a client that opens it with trusted_schema off still lets its
// views and index expressions use the functions, which have no side effects.
void TestSqliteTools::functionsServeAnUntrustedSchema()
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("schema.db"));
    // The rows go in before the index is created, so building it already calls CONCAT from the
    // schema. In the function form of LIKE the pattern comes first: Šo and bić join to Šobić,
    // which matches, while Petrović ends in vić and is left out.
    const QString sql = QStringLiteral(
        "PRAGMA trusted_schema = OFF;"
        "CREATE TABLE t (a TEXT, b TEXT);"
        "INSERT INTO t VALUES ('Šo', 'bić'), ('Pe', 'trović');"
        "CREATE INDEX t_ab ON t (CONCAT(a, b));"
        "CREATE VIEW v AS SELECT CONCAT(a, b) AS name FROM t WHERE like('%bić', CONCAT(a, b));"
        "SELECT name FROM v;");
    const ShellResult client = runShell(file, sql, true);
    QVERIFY2(client.exitCode == 0, qPrintable(client.err));
    QCOMPARE(client.out, QString::fromUtf8("Šobić\n"));

    TZConnection program;
    program.setUrl(QStringLiteral("sqlite://") + file);
    DB_VERIFY(program.Connect());
    // The setting belongs to a connection and is not stored in the file, so the program's
    // connection has to turn it off for itself.
    DB_VERIFY(program.exec(QStringLiteral("PRAGMA trusted_schema = OFF")));
    DB_VERIFY(QCOMPARE(program.scalar(QStringLiteral("SELECT name FROM v")).toString(), QString::fromUtf8("Šobić")));
}

// Runs on a core application without a GUI, so no display is needed.
QTEST_GUILESS_MAIN(TestSqliteTools)
#include "tst_sqlitetools.moc"
