#pragma once
// A MariaDB server of the test's own, for tests that kill, stop or freeze the server they work
// on (scripts/lib/mariadb-control, passed in MORVANE_MARIADB_CONTROL), so the server of the
// other tests is never disturbed. One database, root without a password, a unix socket.

#include "TZConnection.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class FaultServer {
public:
    explicit FaultServer(const QString &database) : m_database(database) {}
    ~FaultServer()
    {
        if (m_started)
            control(QStringLiteral("stop"));
    }
    FaultServer(const FaultServer &) = delete;
    FaultServer &operator=(const FaultServer &) = delete;

    // Empty when the server runs; else why not, for QSKIP or (under CI=true) QFAIL.
    QString start()
    {
        m_control = qEnvironmentVariable("MORVANE_MARIADB_CONTROL");
        if (m_control.isEmpty())
            return QStringLiteral("MORVANE_MARIADB_CONTROL is not set; scripts/test sets it");
        if (!m_dir.isValid())
            return QStringLiteral("the private MariaDB server did not start");
        m_started = true; // a start that fails half-way may still leave a server to stop
        if (!control(QStringLiteral("start"), {m_database}))
            return QStringLiteral("the private MariaDB server did not start");
        return {};
    }
    static bool mustFail() { return qEnvironmentVariable("CI") == QLatin1String("true"); }

    // start, stop, restart, crash (SIGKILL and start again), freeze (SIGSTOP), thaw (SIGCONT)
    bool control(const QString &command, const QStringList &more = {})
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(m_control, QStringList{command, m_dir.path()} + more);
        return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    QString url(const QString &user = QStringLiteral("root")) const
    {
        return QStringLiteral("mysql://%1@/%2?socket=%3/mysqld.sock").arg(user, m_database, m_dir.path());
    }
    std::unique_ptr<TZConnection> openDesk(int statementTimeout = TZConnection::kDefaultStatementTimeout) const
    {
        auto desk = std::make_unique<TZConnection>();
        desk->setUrl(url());
        desk->setStatementTimeout(statementTimeout);
        desk->Connect();
        return desk;
    }

private:
    QString m_database;
    QTemporaryDir m_dir{QStringLiteral("/tmp/morvane-fault-XXXXXX")}; // short: it holds the socket
    QString m_control;
    bool m_started = false;
};
