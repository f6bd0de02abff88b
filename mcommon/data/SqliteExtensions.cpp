#include "SqliteExtensions.h"

#include <QSqlDriver>
#include <QVariant>

// Built into the program it calls SQLite directly; built as the loadable extension the same
// code reaches SQLite through the routines the loading process hands over.
#ifdef MORVANE_SQLITE_LOADABLE
#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT3
#else
#include <sqlite3.h>
#endif

namespace {

bool isAscii(const char *text, int n)
{
    for (int i = 0; i < n; ++i)
        if (static_cast<unsigned char>(text[i]) >= 0x80)
            return false;
    return true;
}

int asciiFold(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? c + 32 : c;
}

int compareCollated(void *, int n1, const void *p1, int n2, const void *p2)
{
    const char *s1 = static_cast<const char *>(p1);
    const char *s2 = static_cast<const char *>(p2);
    if (isAscii(s1, n1) && isAscii(s2, n2)) {
        const int n = std::min(n1, n2);
        for (int i = 0; i < n; ++i) {
            const int d = asciiFold(static_cast<unsigned char>(s1[i])) - asciiFold(static_cast<unsigned char>(s2[i]));
            if (d != 0)
                return d;
        }
        return n1 - n2;
    }
    const QString a = foldForComparison(QString::fromUtf8(s1, n1));
    const QString b = foldForComparison(QString::fromUtf8(s2, n2));
    return a.compare(b);
}

void concatFunction(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    QByteArray out;
    for (int i = 0; i < argc; ++i) {
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) {
            sqlite3_result_null(ctx);
            return;
        }
        const unsigned char *text = sqlite3_value_text(argv[i]);
        out.append(reinterpret_cast<const char *>(text), sqlite3_value_bytes(argv[i]));
    }
    sqlite3_result_text(ctx, out.constData(), int(out.size()), SQLITE_TRANSIENT);
}

void likeFunction(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    // like(pattern, text [, escape]) implements "text LIKE pattern [ESCAPE escape]"
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString pattern = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(argv[0])),
                                              sqlite3_value_bytes(argv[0]));
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(argv[1])),
                                           sqlite3_value_bytes(argv[1]));
    QChar escape;
    if (argc == 3 && sqlite3_value_type(argv[2]) != SQLITE_NULL) {
        const QString e = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(argv[2])));
        if (e.size() != 1) {
            sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
            return;
        }
        escape = e.front();
    }
    sqlite3_result_int(ctx, sqlLikeMatch(pattern, text, escape) ? 1 : 0);
}

bool likeFrom(const QString &p, qsizetype pi, const QString &t, qsizetype ti, QChar escape)
{
    while (pi < p.size()) {
        const QChar c = p.at(pi);
        if (!escape.isNull() && c == escape && pi + 1 < p.size()) {
            if (ti >= t.size() || t.at(ti) != p.at(pi + 1))
                return false;
            pi += 2;
            ++ti;
        } else if (c == QLatin1Char('%')) {
            while (pi < p.size() && p.at(pi) == QLatin1Char('%'))
                ++pi;
            if (pi == p.size())
                return true;
            for (qsizetype k = ti; k <= t.size(); ++k)
                if (likeFrom(p, pi, t, k, escape))
                    return true;
            return false;
        } else if (c == QLatin1Char('_')) {
            if (ti >= t.size())
                return false;
            ++pi;
            ++ti;
        } else {
            if (ti >= t.size() || t.at(ti) != c)
                return false;
            ++pi;
            ++ti;
        }
    }
    return ti == t.size();
}

} // namespace

QString foldForComparison(const QString &text)
{
    bool ascii = true;
    for (QChar c : text)
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii)
        return text.toLower();
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    for (QChar c : decomposed) {
        if (c.category() == QChar::Mark_NonSpacing)
            continue;
        if (c == QChar(0x0111) || c == QChar(0x0110)) // đ, Đ have no decomposition
            c = QLatin1Char('d');
        out.append(c);
    }
    return out.toCaseFolded();
}

bool sqlLikeMatch(const QString &pattern, const QString &text, QChar escape)
{
    return likeFrom(foldForComparison(pattern), 0, foldForComparison(text), 0,
                    escape.isNull() ? escape : foldForComparison(QString(escape)).front());
}

sqlite3 *sqliteHandle(const QSqlDatabase &db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

bool registerSqliteExtensions(QSqlDatabase &db)
{
    return registerSqliteExtensions(sqliteHandle(db));
}

bool registerSqliteExtensions(sqlite3 *h)
{
    if (!h)
        return false;
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    return sqlite3_create_function(h, "CONCAT", -1, flags, nullptr, concatFunction, nullptr, nullptr) == SQLITE_OK
        && sqlite3_create_function(h, "like", 2, flags, nullptr, likeFunction, nullptr, nullptr) == SQLITE_OK
        && sqlite3_create_function(h, "like", 3, flags, nullptr, likeFunction, nullptr, nullptr) == SQLITE_OK
        && sqlite3_create_collation(h, "UNICODE_CI", SQLITE_UTF8, nullptr, compareCollated) == SQLITE_OK;
}
