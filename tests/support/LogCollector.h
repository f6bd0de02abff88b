/*
 * Installs itself as Qt's process-wide message handler on construction and gives the former
 * handler back on destruction. Qt takes a plain function there, so the static handler finds the
 * object through one shared static pointer. Each message is stored and then passed on to the
 * former handler.
 */
#pragma once
// The log lines written while it lives, as "category: message", next to the usual output.

#include <QLoggingCategory>
#include <QStringList>

#include <QtGlobal>

class LogCollector {
public:
    LogCollector()
    {
        // Set before the handler is installed, so the first message already finds its collector.
        current() = this;
        m_previous = qInstallMessageHandler(&LogCollector::handle);
    }
    ~LogCollector()
    {
        qInstallMessageHandler(m_previous);
        current() = nullptr;
    }
    LogCollector(const LogCollector &) = delete;
    LogCollector &operator=(const LogCollector &) = delete;

    // The lines of one category ("morvane.booking"), without it.
    QStringList lines(const char *category) const
    {
        QStringList found;
        // The colon and space belong to the prefix, so "morvane.booking" does not also match
        // "morvane.booking.sync: ...".
        const QString prefix = QLatin1String(category) + QStringLiteral(": ");
        for (const QString &line : m_lines)
            if (line.startsWith(prefix))
                found << line.mid(prefix.size());
        return found;
    }
    QStringList all() const { return m_lines; }

private:
    static LogCollector *&current()
    {
        static LogCollector *collector = nullptr;
        return collector;
    }
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        LogCollector *self = current();
        if (!self)
            return;
        // Messages without a category are filed under "default".
        self->m_lines << QStringLiteral("%1: %2").arg(QLatin1String(context.category ? context.category : "default"), message);
        if (self->m_previous)
            self->m_previous(type, context, message);
    }

    QtMessageHandler m_previous = nullptr;
    QStringList m_lines;
};
