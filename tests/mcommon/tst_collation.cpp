// The embedded file's UNICODE_CI against the server's utf8mb4_unicode_ci, over words of Debian's
// Serbian (Cyrillic and Latin), Croatian, German and French word lists in the cases and blanks a
// desk meets: both must make the same classes of equal texts and put them in the same order.

#include "TZConnection.h"
#include "TestDatabase.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QtTest>

#include <algorithm>
#include <numeric>

namespace {

// A word list: hunspell's .dic (a count, then word/flags) or a plain one-word-a-line list.
struct WordList {
    const char *path;
    bool hunspell;
};

const WordList kWordLists[] = {
    {"/usr/share/hunspell/sr_RS.dic", true},       // hunspell-sr
    {"/usr/share/hunspell/sr_Latn_RS.dic", true},  // hunspell-sr
    {"/usr/share/hunspell/hr_HR.dic", true},       // hunspell-hr
    {"/usr/share/dict/ngerman", false},            // wngerman
    {"/usr/share/dict/french", false},             // wfrench
};

constexpr int kWordsPerList = 1500;

// Every n-th word of a list, so that each gives about kWordsPerList and the sample never changes.
QStringList sampleOf(const WordList &list, QString *error)
{
    QFile file(QString::fromLatin1(list.path));
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1: %2 (scripts/install-deps installs the word lists)").arg(file.fileName(), file.errorString());
        return {};
    }
    QStringList words;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (qsizetype i = list.hunspell ? 1 : 0; i < lines.size(); ++i) {
        QString word = lines.at(i);
        if (list.hunspell)
            word = word.section(QLatin1Char('/'), 0, 0).section(QLatin1Char('\t'), 0, 0);
        if (!word.trimmed().isEmpty())
            words << word.trimmed();
    }
    const qsizetype step = std::max<qsizetype>(1, words.size() / kWordsPerList);
    QStringList sample;
    for (qsizetype i = 0; i < words.size(); i += step)
        sample << words.at(i);
    return sample;
}

// Each word as written, in capitals, capitalised, with a trailing blank (equal under pad space)
// and with a leading one (a class of its own).
QStringList corpus(QString *error)
{
    QStringList out;
    QSet<QString> seen;
    const auto add = [&](const QString &text) {
        if (!seen.contains(text)) {
            seen.insert(text);
            out << text;
        }
    };
    for (const WordList &list : kWordLists) {
        for (const QString &word : sampleOf(list, error)) {
            add(word);
            add(word.toUpper());
            add(word.left(1).toUpper() + word.mid(1).toLower());
            add(word + QLatin1Char(' '));
            add(QLatin1Char(' ') + word);
        }
        if (!error->isEmpty())
            return {};
    }
    return out;
}

void load(TZConnection &db, const QStringList &texts)
{
    db.exec(db.dialect() == TDialect::SQLite
                ? QStringLiteral("CREATE TABLE words (id INT PRIMARY KEY, s VARCHAR(100) COLLATE UNICODE_CI NOT NULL)")
                : QStringLiteral("CREATE TABLE words (id INT PRIMARY KEY, s VARCHAR(100) NOT NULL) "
                                 "CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci"));
    constexpr qsizetype kRowsPerInsert = 500;
    TTransaction transaction(db);
    for (qsizetype first = 0; first < texts.size(); first += kRowsPerInsert) {
        const qsizetype n = std::min(kRowsPerInsert, texts.size() - first);
        QStringList rows;
        QVariantList values;
        for (qsizetype i = first; i < first + n; ++i) {
            rows << QStringLiteral("(?, ?)");
            values << QVariant(int(i)) << QVariant(texts.at(i));
        }
        db.exec(QStringLiteral("INSERT INTO words (id, s) VALUES ") + rows.join(QLatin1Char(',')), values);
    }
    transaction.Commit();
}

// Each text's place in the database's order: texts it takes as equal share one.
QList<int> ranks(TZConnection &db, qsizetype count)
{
    QList<int> out(count, -1);
    QSqlQuery q = db.exec(QStringLiteral("SELECT id, DENSE_RANK() OVER (ORDER BY s) FROM words"));
    while (q.next())
        out[q.value(0).toInt()] = q.value(1).toInt();
    return out;
}

QString relation(int a, int b)
{
    return a < b ? QStringLiteral("<") : a == b ? QStringLiteral("=") : QStringLiteral(">");
}

} // namespace

class TestCollation : public QObject {
    Q_OBJECT
private slots:
    void wordsSortAsOnTheServer();
};

void TestCollation::wordsSortAsOnTheServer()
{
    QString error;
    const QStringList texts = corpus(&error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    TestDatabase server(QStringLiteral("mariadb"));
    if (!server.available()) {
        if (server.mustFail())
            QFAIL(qPrintable(server.reason()));
        QSKIP(qPrintable(server.reason()));
    }
    TestDatabase file(QStringLiteral("sqlite"));
    QVERIFY2(file.available(), qPrintable(file.reason()));
    DB_VERIFY(load(server.connection(), texts));
    DB_VERIFY(load(file.connection(), texts));
    QList<int> onServer, inFile;
    DB_VERIFY(onServer = ranks(server.connection(), texts.size()));
    DB_VERIFY(inFile = ranks(file.connection(), texts.size()));

    // Neighbours in the server's order: equal there, equal in the file; one before the next
    // there, so in the file. Together that is one order with the same classes.
    QList<int> order(texts.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        return std::pair(onServer[a], a) < std::pair(onServer[b], b);
    });
    qsizetype differing = 0;
    for (qsizetype i = 1; i < order.size(); ++i) {
        const int a = order[i - 1], b = order[i];
        const QString server = relation(onServer[a], onServer[b]), inTheFile = relation(inFile[a], inFile[b]);
        if (server == inTheFile)
            continue;
        if (++differing <= 20)
            qWarning().noquote() << QStringLiteral("'%1' %2 '%3' on the server, %4 in the file").arg(texts[a], server, texts[b], inTheFile);
    }
    QVERIFY2(differing == 0, qPrintable(QStringLiteral("%1 of %2 neighbours differ").arg(differing).arg(texts.size() - 1)));
}

QTEST_GUILESS_MAIN(TestCollation)
#include "tst_collation.moc"
