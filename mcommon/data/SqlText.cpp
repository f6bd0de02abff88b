/*
 * Reads SQL as text, without a full parser, to find parameters, name the first table, swap a WHERE
 * condition and fill in patterns. The base is a mask that marks each character as code or as part
 * of a literal, quoted name or comment. Parameter parsing uses that mask directly, while table
 * lookup and condition changes go through a scanner that adds parenthesis depth, so a subquery's
 * keywords are passed over. The remaining helpers are plain string substitutions that need
 * neither. Nothing is kept between calls.
 */
#include "SqlText.h"

namespace SqlText {

namespace {

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

// Positions of a keyword (or two, "ORDER BY") as a whole word, in code, at parenthesis depth 0.
struct Scanner {
    // A reference, not a copy: the scanned string must outlive the scanner. The callers here build
    // it on their own parameter, which does.
    const QString &sql;
    QList<bool> mask;
    QList<int> depth;

    explicit Scanner(const QString &text) : sql(text), mask(codeMask(text))
    {
        // Both parentheses of a pair get the depth outside them, because ')' lowers it before the
        // store and '(' raises it after. For "a(b)c" the depths are 0 0 1 0 0.
        depth.resize(text.size());
        int d = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (mask[i] && text[i] == QLatin1Char(')'))
                --d;
            depth[i] = d;
            if (mask[i] && text[i] == QLatin1Char('('))
                ++d;
        }
    }

    // Index of the word at i if sql[i..] is `word` as a whole top-level code word; else -1.
    bool wordAt(qsizetype i, const QString &word) const
    {
        // The length test comes first, since it also keeps mask[i] and depth[i] within bounds.
        if (i + word.size() > sql.size() || !mask[i] || depth[i] != 0)
            return false;
        if (i > 0 && (isWordChar(sql[i - 1]) || sql[i - 1] == QLatin1Char(':'))) // ':limit' is a parameter
            return false;
        if (sql.mid(i, word.size()).compare(word, Qt::CaseInsensitive) != 0)
            return false;
        const qsizetype end = i + word.size();
        return end >= sql.size() || !isWordChar(sql[end]);
    }

    // Matches "ORDER BY", "GROUP BY" with any blanks between; returns the length or 0.
    qsizetype clauseAt(qsizetype i, const QString &first, const QString &second = {}) const
    {
        if (!wordAt(i, first))
            return 0;
        qsizetype j = i + first.size();
        if (second.isEmpty())
            return j - i;
        // Only whitespace may separate the two words; the first must already have ended as a whole
        // word, so "ORDERBY" gives 0.
        while (j < sql.size() && sql[j].isSpace())
            ++j;
        return wordAt(j, second) ? j + second.size() - i : 0;
    }

    qsizetype find(const QString &word, qsizetype from = 0) const
    {
        for (qsizetype i = from; i < sql.size(); ++i)
            if (wordAt(i, word))
                return i;
        return -1;
    }

    // The first clause that may follow a WHERE condition, from `from` on.
    qsizetype endOfCondition(qsizetype from) const
    {
        // Stops at the first match, so with a UNION the condition ends before it and the second
        // SELECT stays in the kept tail. With no such clause the condition runs to the end of the
        // text.
        for (qsizetype i = from; i < sql.size(); ++i) {
            if (clauseAt(i, QStringLiteral("GROUP"), QStringLiteral("BY")) || clauseAt(i, QStringLiteral("ORDER"), QStringLiteral("BY"))
                || wordAt(i, QStringLiteral("HAVING")) || wordAt(i, QStringLiteral("LIMIT"))
                || wordAt(i, QStringLiteral("UNION")) || wordAt(i, QStringLiteral("FOR"))
                || wordAt(i, QStringLiteral("WINDOW")) || (mask[i] && sql[i] == QLatin1Char(';')))
                return i;
        }
        return sql.size();
    }
};

} // namespace

QList<bool> codeMask(const QString &sql)
{
    QList<bool> mask(sql.size(), true);
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            qsizetype j = i + 1;
            while (j < n) {
                if (sql[j] == c) {
                    // A doubled quote stays inside the literal: in 'it''s' the scan jumps over
                    // both middle quotes and closes at the last one.
                    if (j + 1 < n && sql[j + 1] == c) { // doubled quote
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // An unclosed quote leaves j at n, so the range is cut to the last character and the
            // rest of the text counts as quoted.
            const qsizetype end = std::min(j, n - 1);
            for (qsizetype k = i; k <= end; ++k)
                mask[k] = false;
            // Resuming at the closing quote, which the loop then steps over, keeps it from being
            // taken as the start of a new literal.
            i = end;
        } else if ((c == QLatin1Char('-') && i + 2 < n && sql[i + 1] == QLatin1Char('-') && sql[i + 2].isSpace())
                   || c == QLatin1Char('#')) {
            qsizetype j = i;
            while (j < n && sql[j] != QLatin1Char('\n'))
                mask[j++] = false;
            i = j;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            const qsizetype close = sql.indexOf(QLatin1String("*/"), i + 2);
            const qsizetype end = close < 0 ? n - 1 : close + 1;
            for (qsizetype k = i; k <= end; ++k)
                mask[k] = false;
            i = end;
        }
    }
    return mask;
}

Parameters parseParameters(const QString &sql)
{
    Parameters out;
    const QList<bool> mask = codeMask(sql);
    // Enough for the whole result: each name takes at least two characters (':' and a letter) and
    // becomes one '?'.
    out.positional.reserve(sql.size());
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        // The colon must be code, be followed by a letter or underscore, and not follow another
        // colon or a word character, so "a:b" and "::x" are copied unchanged.
        const bool startsName = mask[i] && c == QLatin1Char(':') && i + 1 < sql.size()
            && (sql[i + 1].isLetter() || sql[i + 1] == QLatin1Char('_'))
            && (i == 0 || (sql[i - 1] != QLatin1Char(':') && !isWordChar(sql[i - 1])));
        if (!startsName) {
            // A '?' already in the statement is recorded in places too, but adds nothing to order
            // or names.
            if (mask[i] && c == QLatin1Char('?'))
                out.places << out.positional.size();
            out.positional.append(c);
            continue;
        }
        qsizetype j = i + 1;
        while (j < sql.size() && isWordChar(sql[j]))
            ++j;
        const QString name = sql.mid(i + 1, j - i - 1);
        out.order << name;
        // Names differing only in case count as one here, while order keeps each spelling: ":id"
        // and ":ID" give two entries in order and one in names.
        if (!out.names.contains(name, Qt::CaseInsensitive))
            out.names << name;
        // Taken before the '?' is appended, so it is the index in the rewritten text, not in sql:
        // "x = :id" becomes "x = ?" with place 4.
        out.places << out.positional.size();
        out.positional.append(QLatin1Char('?'));
        i = j - 1;
    }
    return out;
}

QString firstTable(const QString &sql)
{
    const Scanner s(sql);
    const qsizetype from = s.find(QStringLiteral("FROM"));
    if (from < 0)
        return {};
    qsizetype i = from + 4;
    while (i < sql.size() && sql[i].isSpace())
        ++i;
    if (i >= sql.size())
        return {};
    if (sql[i] == QLatin1Char('`') || sql[i] == QLatin1Char('"')) {
        const qsizetype close = sql.indexOf(sql[i], i + 1);
        return close < 0 ? QString() : sql.mid(i + 1, close - i - 1);
    }
    // After "FROM (" the scan stops at once, because '(' is no name character, and the result is
    // empty.
    qsizetype j = i;
    while (j < sql.size() && (isWordChar(sql[j]) || sql[j] == QLatin1Char('.')))
        ++j;
    const QString name = sql.mid(i, j - i);
    return name.section(QLatin1Char('.'), -1); // schema.table
}

QString changeCondition(const QString &sql, const QString &condition)
{
    const Scanner s(sql);
    const QString cond = condition.trimmed();
    const qsizetype where = s.find(QStringLiteral("WHERE"));
    if (where >= 0) {
        // The search begins past the five letters of WHERE. With "c=2", "SELECT * FROM t WHERE a=1
        // ORDER BY b" becomes "SELECT * FROM t WHERE c=2 ORDER BY b".
        const qsizetype end = s.endOfCondition(where + 5);
        QString head = sql.left(where);
        QString tail = sql.mid(end);
        if (cond.isEmpty()) {
            while (head.endsWith(QLatin1Char(' ')) || head.endsWith(QLatin1Char('\n')) || head.endsWith(QLatin1Char('\r'))
                   || head.endsWith(QLatin1Char('\t')))
                head.chop(1);
            return tail.isEmpty() ? head : head + QLatin1Char(' ') + tail.trimmed();
        }
        return head + QStringLiteral("WHERE ") + cond + (tail.isEmpty() ? QString() : QLatin1Char(' ') + tail.trimmed());
    }
    if (cond.isEmpty())
        return sql;
    // No WHERE yet: it goes after FROM and its joins, before any trailing clause.
    const qsizetype from = s.find(QStringLiteral("FROM"));
    // Without a top-level FROM, as in an UPDATE, the search for a trailing clause starts at the
    // beginning.
    const qsizetype end = s.endOfCondition(from < 0 ? 0 : from);
    QString head = sql.left(end);
    while (!head.isEmpty() && head.back().isSpace())
        head.chop(1);
    const QString tail = sql.mid(end).trimmed();
    return head + QStringLiteral(" WHERE ") + cond + (tail.isEmpty() ? QString() : QLatin1Char(' ') + tail);
}

QString format(const QString &pattern, const QStringList &values)
{
    QString out;
    out.reserve(pattern.size() + 64);
    qsizetype next = 0;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        // Once the values run out, further %s and %d stay as written, as does a '%' before any
        // other character. Inserted values are not scanned again, so a "%s" inside one survives.
        if (pattern[i] == QLatin1Char('%') && i + 1 < pattern.size()
            && (pattern[i + 1] == QLatin1Char('s') || pattern[i + 1] == QLatin1Char('d')) && next < values.size()) {
            out += values[next++];
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

QString likeEscapeClause()
{
    return QStringLiteral(" ESCAPE '\\'");
}

QString likePattern(const QString &typed)
{
    QString out = typed;
    // Doubling makes the pattern's escape character stand for itself: a\b becomes a\\b.
    out.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    return out;
}

QString quoted(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

} // namespace SqlText
