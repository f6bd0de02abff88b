#include "SqliteExtensions.h"
#include "VariantPeek.h"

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

#include <QHash>

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace {

#include "CollationWeights.inc"

// A character's weight: a few UTF-16 units, held without a heap allocation (short string).
using Unit = std::u16string;

// One character as utf8mb4_unicode_ci weighs it at the level it compares on: its compatibility
// form (fullwidth, ligatures, no-break space), accents dropped, case folded; "ß" weighs as "ss".
// Letters with a stroke (Đ, Ø, Ł) are letters of their own there, and so they stay. Characters
// beyond the Basic Multilingual Plane all weigh alike on the server.
const Unit &foldCodePoint(char32_t c)
{
    thread_local QHash<char32_t, Unit> cache;
    const auto it = cache.constFind(c);
    if (it != cache.constEnd())
        return *it;
    Unit out;
    if (c < 0x80) {
        out = char16_t(c >= 'A' && c <= 'Z' ? c + 32 : c);
    } else if (c > 0xFFFF) {
        out = u"\uFFFD";
    } else {
        const QString decomposed = QString(QChar(char16_t(c))).normalized(QString::NormalizationForm_KD);
        QString kept;
        for (QChar d : decomposed) {
            if (d.category() == QChar::Mark_NonSpacing || d.category() == QChar::Mark_Enclosing)
                continue;
            if (d == QChar(0x00DF))
                kept += QLatin1String("ss");
            else
                kept += d;
        }
        kept = kept.toCaseFolded();
        out.assign(reinterpret_cast<const char16_t *>(kept.constData()), size_t(kept.size()));
    }
    return *cache.insert(c, out);
}

template <class F>
void forEachCodePoint(const QString &text, F &&f)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = text.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text.at(i + 1).unicode()))
            c = QChar::surrogateToUcs4(char16_t(c), text.at(++i).unicode());
        f(c);
    }
}

// The text as one unit per character; characters that weigh nothing are left out.
std::vector<Unit> foldedUnits(const QString &text)
{
    std::vector<Unit> units;
    units.reserve(size_t(text.size()));
    forEachCodePoint(text, [&](char32_t c) {
        const Unit &u = foldCodePoint(c);
        if (!u.empty())
            units.push_back(u);
    });
    return units;
}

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

// Pad space: trailing blanks take no part in a comparison.
int withoutTrailingBlanks(const char *text, int n)
{
    while (n > 0 && text[n - 1] == ' ')
        --n;
    return n;
}

// The server's primary weights of every BMP character (CollationWeights.inc), looked up for
// each unit of a folded text. U+FFFD stands for every character beyond the BMP after folding,
// so it weighs as they do.
class WeightTable {
public:
    WeightTable() : m_at(0x10000, 0)
    {
        m_pool.push_back(kSupplementaryWeight);
        for (size_t i = 0; i < std::size(kCollationRuns);) {
            const char16_t first = kCollationRuns[i], last = kCollationRuns[i + 1];
            const unsigned count = kCollationRuns[i + 2] & 0xF;
            const bool grows = kCollationRuns[i + 2] & 0x10;
            const char16_t *weights = kCollationRuns + i + 3;
            for (char32_t c = first; c <= last; ++c) {
                m_at[c] = uint32_t(m_pool.size()) << 4 | count;
                for (unsigned k = 0; k < count; ++k)
                    m_pool.push_back(char16_t(weights[k] + (grows && k + 1 == count ? c - first : 0)));
            }
            i += 3 + count;
        }
        m_at[0xFFFD] = 1; // the first weight of the pool, one of it
        for (char16_t c = 0; c < 0x80; ++c)
            m_ascii[c] = of(c).empty() ? 0 : of(c).front();
        m_space = m_ascii[' '];
    }

    std::span<const char16_t> of(char16_t unit) const
    {
        const uint32_t at = m_at[unit];
        return {m_pool.data() + (at >> 4), at & 0xF};
    }
    // One weight or none (0) for each ASCII character.
    char16_t ascii(unsigned char c) const { return m_ascii[c]; }
    char16_t space() const { return m_space; }

    // The first weight of a folded text, 0 when it weighs nothing.
    char16_t firstOf(const Unit &folded) const
    {
        for (char16_t u : folded)
            if (const auto w = of(u); !w.empty())
                return w.front();
        return 0;
    }

    // A character whose folded form begins with a weight above w; none at the top.
    std::optional<QChar> firstAbove(char16_t w) const
    {
        const auto &order = byFirstWeight();
        for (auto it = std::upper_bound(order.begin(), order.end(), std::pair{w, char16_t(0xFFFF)}); it != order.end(); ++it)
            if (firstOf(foldCodePoint(it->second)) > w)
                return QChar(it->second);
        return std::nullopt;
    }

private:
    const std::vector<std::pair<char16_t, char16_t>> &byFirstWeight() const
    {
        static const auto order = [this] {
            std::vector<std::pair<char16_t, char16_t>> out;
            for (char32_t c = 1; c <= 0xFFFF; ++c)
                if (!(c >= 0xD800 && c <= 0xDFFF) && !of(char16_t(c)).empty())
                    out.emplace_back(of(char16_t(c)).front(), char16_t(c));
            std::sort(out.begin(), out.end());
            return out;
        }();
        return order;
    }

    std::vector<char16_t> m_pool;
    std::vector<uint32_t> m_at; // per code unit: where its weights begin in m_pool << 4 | how many
    char16_t m_ascii[128] = {};
    char16_t m_space = 0;
};

const WeightTable &weightTable()
{
    static const WeightTable table;
    return table;
}

// The weights of a folded text one at a time, then 0.
class FoldedWeights {
public:
    explicit FoldedWeights(const QString &folded)
        : m_at(reinterpret_cast<const char16_t *>(folded.constData())), m_end(m_at + folded.size())
    {
    }
    char16_t next()
    {
        while (m_weight == m_weightsEnd) {
            if (m_at == m_end)
                return 0;
            const auto w = m_table.of(*m_at++);
            m_weight = w.data();
            m_weightsEnd = m_weight + w.size();
        }
        return *m_weight++;
    }

private:
    const WeightTable &m_table = weightTable();
    const char16_t *m_at, *m_end;
    const char16_t *m_weight = nullptr, *m_weightsEnd = nullptr;
};

// ASCII text as it is: one weight or none per byte, case included in the table.
class AsciiWeights {
public:
    explicit AsciiWeights(const char *text, int n) : m_at(text), m_end(text + n) {}
    char16_t next()
    {
        while (m_at != m_end)
            if (const char16_t w = m_table.ascii(static_cast<unsigned char>(*m_at++)))
                return w;
        return 0;
    }

private:
    const WeightTable &m_table = weightTable();
    const char *m_at, *m_end;
};

// The server's order: weight by weight; where one text ends, the rest of the other is held
// against a blank (pad space), so "a\t" sorts before "a" as there.
template <class W>
int comparePrimary(W a, W b)
{
    const char16_t space = weightTable().space();
    for (;;) {
        char16_t x = a.next(), y = b.next();
        if (x == y) {
            if (!x)
                return 0;
            continue;
        }
        if (!x)
            x = space;
        if (!y)
            y = space;
        if (x != y)
            return x < y ? -1 : 1;
    }
}

// Texts the server weighs alike but the fold keeps apart (a character it ignores) still need
// an order of their own: their folded forms decide, so equality stays the fold's.
int compareCollated(void *, int n1, const void *p1, int n2, const void *p2)
{
    const char *s1 = static_cast<const char *>(p1);
    const char *s2 = static_cast<const char *>(p2);
    if (isAscii(s1, n1) && isAscii(s2, n2)) {
        n1 = withoutTrailingBlanks(s1, n1);
        n2 = withoutTrailingBlanks(s2, n2);
        if (const int d = comparePrimary(AsciiWeights(s1, n1), AsciiWeights(s2, n2)))
            return d;
        const int n = std::min(n1, n2);
        for (int i = 0; i < n; ++i) {
            const int d = asciiFold(static_cast<unsigned char>(s1[i])) - asciiFold(static_cast<unsigned char>(s2[i]));
            if (d != 0)
                return d;
        }
        return n1 - n2;
    }
    return collatedCompare(QString::fromUtf8(s1, n1), QString::fromUtf8(s2, n2));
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

enum class Token { Unit, One, Any };

template <class U>
struct PatternPart {
    Token token;
    U unit;
};

// Pattern and text are matched character by character, each character's folded weight against
// the other's, as the server's LIKE does (so "ß" matches "ß" but not "ss"). One '%' at a time is
// remembered and retried one character further on a mismatch: with '%' matching any run, a later
// '%' can always absorb what an earlier retry would have, so the time is linear in the text for
// a given pattern.
template <class U>
bool matchUnits(const std::vector<PatternPart<U>> &p, const std::vector<U> &t)
{
    size_t pi = 0, ti = 0;
    size_t starP = SIZE_MAX, starT = 0;
    while (ti < t.size()) {
        if (pi < p.size() && p[pi].token == Token::Any) {
            starP = ++pi;
            starT = ti;
        } else if (pi < p.size() && (p[pi].token == Token::One || p[pi].unit == t[ti])) {
            ++pi;
            ++ti;
        } else if (starP != SIZE_MAX) {
            pi = starP;
            ti = ++starT;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi].token == Token::Any)
        ++pi;
    return pi == p.size();
}

std::vector<PatternPart<Unit>> parsePattern(const QString &pattern, char32_t escape, bool hasEscape)
{
    std::vector<PatternPart<Unit>> parts;
    bool escaped = false;
    forEachCodePoint(pattern, [&](char32_t c) {
        if (escaped) {
            escaped = false;
        } else if (hasEscape && c == escape) {
            escaped = true;
            return;
        } else if (c == '%') {
            if (parts.empty() || parts.back().token != Token::Any)
                parts.push_back({Token::Any, {}});
            return;
        } else if (c == '_') {
            parts.push_back({Token::One, {}});
            return;
        }
        const Unit &u = foldCodePoint(c);
        if (!u.empty())
            parts.push_back({Token::Unit, u});
    });
    if (escaped) // a trailing escape stands for itself
        parts.push_back({Token::Unit, foldCodePoint(escape)});
    return parts;
}

} // namespace

bool sqlLikeMatch(const QString &pattern, const QString &text, QChar escape)
{
    return matchUnits(parsePattern(pattern, escape.unicode(), !escape.isNull()), foldedUnits(text));
}

int collatedCompare(const QString &a, const QString &b)
{
    const QString fa = foldForComparison(a);
    const QString fb = foldForComparison(b);
    if (const int d = comparePrimary(FoldedWeights(fa), FoldedWeights(fb)))
        return d;
    return fa.compare(fb);
}

QString foldForComparison(const QString &text)
{
    QString out;
    out.reserve(text.size());
    forEachCodePoint(text, [&](char32_t c) {
        const Unit &u = foldCodePoint(c);
        out.append(reinterpret_cast<const QChar *>(u.data()), qsizetype(u.size()));
    });
    while (out.endsWith(QLatin1Char(' '))) // pad space
        out.chop(1);
    return out;
}

std::optional<CollatedRange> collatedPrefixRange(const QString &typed)
{
    qsizetype end = 0;
    while (end < typed.size() && typed.at(end) != QLatin1Char('%') && typed.at(end) != QLatin1Char('_'))
        ++end;
    const QString literal = typed.left(end);
    if (!literal.isValidUtf16()) // half a pair reaches the database as another character
        return std::nullopt;
    // A match's folded text begins with the literal's, and so do its weights. Take a character
    // of the literal whose first weight w is above a blank's: after the weights of the text
    // before it, every match has w, where that text alone has blanks (pad space), and a
    // character weighing more than w in its place sorts above every match. The literal itself
    // is no lower bound: what follows it can sort below it ("a\t" before "a"). The last such
    // character gives the narrowest range; one with nothing above it, the next before it.
    const WeightTable &table = weightTable();
    std::vector<std::pair<qsizetype, char16_t>> cuts;
    for (qsizetype i = 0; i < literal.size(); ++i) {
        char32_t c = literal.at(i).unicode();
        const qsizetype at = i;
        if (QChar::isHighSurrogate(c))
            c = QChar::surrogateToUcs4(char16_t(c), literal.at(++i).unicode());
        if (const char16_t w = table.firstOf(foldCodePoint(c)); w > table.space())
            cuts.emplace_back(at, w);
    }
    for (auto cut = cuts.rbegin(); cut != cuts.rend(); ++cut)
        if (const auto above = table.firstAbove(cut->second))
            return CollatedRange{literal.left(cut->first), literal.left(cut->first) + *above};
    return std::nullopt;
}

namespace {

// Plain ASCII on both sides (most room numbers and many names): one byte is one character.
bool asciiLikeMatch(const char *pattern, int pn, const char *text, int tn, int escape)
{
    std::vector<PatternPart<char>> parts;
    parts.reserve(size_t(pn));
    for (int i = 0; i < pn; ++i) {
        const char c = pattern[i];
        if (escape >= 0 && c == escape && i + 1 < pn)
            parts.push_back({Token::Unit, char(asciiFold(static_cast<unsigned char>(pattern[++i])))});
        else if (c == '%') {
            if (parts.empty() || parts.back().token != Token::Any)
                parts.push_back({Token::Any, 0});
        } else if (c == '_')
            parts.push_back({Token::One, 0});
        else
            parts.push_back({Token::Unit, char(asciiFold(static_cast<unsigned char>(c)))});
    }
    std::vector<char> units(static_cast<size_t>(tn));
    for (int i = 0; i < tn; ++i)
        units[size_t(i)] = char(asciiFold(static_cast<unsigned char>(text[i])));
    return matchUnits(parts, units);
}

bool likeBytes(const char *pattern, int pn, const char *text, int tn, const QString &escape)
{
    if (isAscii(pattern, pn) && isAscii(text, tn) && (escape.isEmpty() || escape.front().unicode() < 0x80))
        return asciiLikeMatch(pattern, pn, text, tn, escape.isEmpty() ? -1 : escape.front().unicode());
    return sqlLikeMatch(QString::fromUtf8(pattern, pn), QString::fromUtf8(text, tn), escape.isEmpty() ? QChar() : escape.front());
}

void likeFunction(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    // like(pattern, text [, escape]) implements "text LIKE pattern [ESCAPE escape]"
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto *pattern = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    const int patternBytes = sqlite3_value_bytes(argv[0]);
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(argv[1]));
    const int textBytes = sqlite3_value_bytes(argv[1]);
    QString escape;
    if (argc == 3 && sqlite3_value_type(argv[2]) != SQLITE_NULL) {
        escape = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(argv[2])), sqlite3_value_bytes(argv[2]));
        if (escape.size() != 1) {
            sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
            return;
        }
    }
    sqlite3_result_int(ctx, likeBytes(pattern, patternBytes, text, textBytes, escape) ? 1 : 0);
}

} // namespace

sqlite3 *sqliteHandle(const QSqlDatabase &db)
{
    return nativeHandle<sqlite3 *>(db.driver() ? db.driver()->handle() : QVariant(), {"sqlite3*"});
}

bool registerSqliteExtensions(QSqlDatabase &db)
{
    return registerSqliteExtensions(sqliteHandle(db));
}

bool registerSqliteExtensions(sqlite3 *h)
{
    if (!h)
        return false;
    // Pure functions of their arguments: a schema (an index, a view, a trigger) may use them,
    // even in a file opened with trusted_schema off.
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    return sqlite3_create_function(h, "CONCAT", -1, flags, nullptr, concatFunction, nullptr, nullptr) == SQLITE_OK
        && sqlite3_create_function(h, "like", 2, flags, nullptr, likeFunction, nullptr, nullptr) == SQLITE_OK
        && sqlite3_create_function(h, "like", 3, flags, nullptr, likeFunction, nullptr, nullptr) == SQLITE_OK
        && sqlite3_create_collation(h, "UNICODE_CI", SQLITE_UTF8, nullptr, compareCollated) == SQLITE_OK;
}
