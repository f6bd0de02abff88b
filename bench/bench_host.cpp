// Start of the program to its first painted console:
//
//     BM_HostStartToPaint   runs build/bin/morvane on the bench database with a scripted login
//                           (the Argon2id check included), loading the package, until the
//                           console with the Reception page has painted and the program exited;
//                           against a bare Qt window's process from start to its first paint
//
// Both run offscreen, as separate processes, so the figures include loading Qt itself.

#include "BenchPairs.h"
#include "HostSecurity.h"
#include "MErrors.h"
#include "TZConnection.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

namespace {

const char kUser[] = "bench";
const char kPassword[] = "bench-start";

void runProcess(benchmark::State &state, const QString &program, const QStringList &arguments, const QByteArray &expected)
{
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("MORVANE_USER"), QLatin1String(kUser));
    env.insert(QStringLiteral("MORVANE_PASSWORD"), QLatin1String(kPassword));
    for (auto _ : state) {
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(program, arguments);
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
            state.SkipWithError(qPrintable(QStringLiteral("%1 failed: %2").arg(program, QString::fromUtf8(process.readAllStandardError()))));
            return;
        }
        if (!expected.isEmpty() && !process.readAllStandardOutput().contains(expected)) {
            state.SkipWithError("the console was not painted");
            return;
        }
    }
}

QString sibling(const char *name)
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QLatin1String(name));
}

void hostStart(benchmark::State &state, TZConnection &db)
{
    if (!db.scalar(QStringLiteral("SELECT COUNT(*) FROM user WHERE username = ?"), {QLatin1String(kUser)}).toInt())
        db.exec(QStringLiteral("INSERT INTO user (username, firstname, lastname, passwordhash, active) VALUES (?, 'Bench', 'Start', ?, 1)"),
                {QLatin1String(kUser), HashPassword(QLatin1String(kPassword))});
    runProcess(state, sibling("morvane"), {QStringLiteral("--database"), db.url(), QStringLiteral("--exit-after-paint")},
               "konzola je iscrtana, stranica: 1");
}

void bareWindowStart(benchmark::State &state, TZConnection &)
{
    runProcess(state, sibling("morvane_bare_window"), {}, {});
}

const BenchSizes kHostSizes{.rooms = 50, .visitors = 2000, .documents = 10000};

} // namespace

MORVANE_BENCH_PAIR(BM_HostStartToPaint, kHostSizes, hostStart, bareWindowStart,
                   [](benchmark::internal::Benchmark *b) { b->Iterations(10); });
