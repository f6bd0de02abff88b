/*
 * Copies each Qt log message into a file and passes it on to the handler installed before. The
 * constructor prepares the folder and installs handler, which builds the line and leaves rotating
 * and appending to writeLine. Only one THostLog may live at a time: a second would record handler
 * as its own predecessor, and it would then call itself.
 */
#include "HostLog.h"

#include "MLog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

namespace {

QtMessageHandler previousHandler = nullptr;
QMutex fileMutex;

const char *levelText(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return "debug";
    case QtInfoMsg:
        return "info";
    case QtWarningMsg:
        return "warning";
    case QtCriticalMsg:
        return "critical";
    case QtFatalMsg:
        return "fatal";
    }
    return "?";
}

// Goes from the oldest down, because QFile::rename does not overwrite: .3 is removed, .2 becomes
// .3, .1 becomes .2 and the current file becomes .1.
void rotate(const QString &path)
{
    QFile::remove(path + QStringLiteral(".%1").arg(kLogFilesKept));
    for (int i = kLogFilesKept - 1; i >= 1; --i)
        QFile::rename(path + QStringLiteral(".%1").arg(i), path + QStringLiteral(".%1").arg(i + 1));
    QFile::rename(path, path + QStringLiteral(".1"));
}

void writeLine(const QByteArray &line)
{
    // Messages come from any thread. Nothing below may log, since that would re-enter handler and
    // wait for this same mutex.
    const QMutexLocker lock(&fileMutex);
    const QString path = THostLog::FilePath();
    // A missing file counts as size 0. Rotating before the write keeps a file within the limit
    // unless one line alone is longer.
    if (QFileInfo(path).size() + line.size() > kLogFileBytes)
        rotate(path);
    QFile file(path);
    const bool created = !file.exists();
    // Opened for each line: a rotation by another desk's program on a shared home stays harmless.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    if (created) // the lines name users: for the desk's own account only
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(line);
}

void handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const QString user = LogUser();
    const QString text = user.isEmpty() ? message : QStringLiteral("[%1] %2").arg(user, message);
    writeLine(QStringLiteral("%1 %2 %3: %4\n")
                  .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")),
                       QLatin1String(levelText(type)), QLatin1String(context.category ? context.category : "default"), text)
                  .toUtf8());
    if (previousHandler)
        previousHandler(type, context, text);
}

} // namespace

QString THostLog::Folder()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty() || QDir::isRelativePath(state)) // relative values are ignored, as XDG says
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/morvane");
}

QString THostLog::FilePath()
{
    return Folder() + QStringLiteral("/morvane.log");
}

THostLog::THostLog()
{
    // If the folder cannot be made the handler is installed all the same, and messages still reach
    // the previous one.
    if (QDir().mkpath(Folder()))
        QFile::setPermissions(Folder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    previousHandler = qInstallMessageHandler(handler);
}

THostLog::~THostLog()
{
    qInstallMessageHandler(previousHandler);
    previousHandler = nullptr;
}
