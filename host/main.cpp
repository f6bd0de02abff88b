// morvane: the host application of the Morvane suite.
//     morvane [--database URL] [--demo] [--modules FOLDER]... [--exit-after-paint]
//     morvane [--database URL] --move-to-server URL
//     morvane --version | --help
// Exit codes: 0 normal, 1 the start failed, 2 no display, 3 the login was cancelled, 64 a bad
// option (as sysexits' EX_USAGE).

#include "ApplicationLocale.h"
#include "HostApplication.h"
#include "HostConsole.h"
#include "HostLog.h"
#include "HostMove.h"
#include "HostStrings.h"
#include "ThemeIcons.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <QTextStream>

#include <cstdio>

namespace {

// Scripts can rely on these numbers, and helpText repeats them in words, so change both together.
enum ExitCode { exitOk = 0, exitStartFailed = 1, exitNoDisplay = 2, exitLoginCancelled = 3, exitBadOption = 64 };

// Qt would stop with an English message of its own; say it in the program's language.
bool displayMissing()
{
    // A platform chosen by hand that needs no X11 or Wayland, such as "offscreen", counts as
    // having a display. "wayland;xcb" still goes on to the check below.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && !platform.startsWith("xcb") && !platform.startsWith("wayland"))
        return false;
    // One of the two is enough; a variable that is set but empty counts as not set.
    return qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// One description of the options serves both the parser and the help text. An option left out of
// all() is neither recognised nor listed, and the order in all() is the order in the help. A value
// name, such as "url", is what makes an option take a value.
struct Options {
    QCommandLineOption database{QStringLiteral("database"), QStringLiteral("Baza: sqlite:///putanja ili mysql://korisnik@server/baza."),
                                QStringLiteral("url")};
    QCommandLineOption demo{QStringLiteral("demo"), QStringLiteral("Praznu bazu popunjava primerom hotela.")};
    QCommandLineOption modules{QStringLiteral("modules"), QStringLiteral("Fascikla sa paketima modula."), QStringLiteral("fascikla")};
    QCommandLineOption exitAfterPaint{QStringLiteral("exit-after-paint"),
                                      QStringLiteral("Izlazi čim se konzola prvi put iscrta (za proveru pokretanja).")};
    QCommandLineOption moveToServer{QStringLiteral("move-to-server"),
                                    QStringLiteral("Premešta bazu iz datoteke na MariaDB server (za administratore)."),
                                    QStringLiteral("url")};
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Prikazuje ovu pomoć.")};
    QCommandLineOption version{{QStringLiteral("v"), QStringLiteral("version")}, QStringLiteral("Prikazuje verziju programa.")};
    QList<QCommandLineOption> all() const { return {database, demo, modules, exitAfterPaint, moveToServer, help, version}; }
};

// QCommandLineParser's own help is in English; this one is the program's.
QString helpText(const Options &options)
{
    QString text = QStringLiteral("Upotreba: morvane [opcije]\n%1, prijemni modul hotela.\n\nOpcije:\n")
                       .arg(QString::fromUtf8(_HOST_APP_NAME));
    for (const QCommandLineOption &o : options.all()) {
        QStringList names;
        // One-letter names get one dash and longer ones two, which gives "-h, --help".
        for (const QString &name : o.names())
            names << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
        QString left = names.join(QStringLiteral(", "));
        if (!o.valueName().isEmpty())
            left += QStringLiteral(" <%1>").arg(o.valueName());
        // Pads the left part to 26 characters so the descriptions line up. "--move-to-server
        // <url>" has 22 and gets 4 spaces; a part longer than 26 would not be cut but would push
        // its description to the right.
        text += QStringLiteral("  %1%2\n").arg(left.leftJustified(26), o.description());
    }
    text += QStringLiteral("\nIzlazni kodovi: 0 uredan kraj, 1 pokretanje nije uspelo, 2 nema ekrana, "
                           "3 prijava je otkazana, 64 pogrešna opcija. --move-to-server: 0 tek kad je kopija proverena.\n");
    return text;
}

} // namespace

int main(int argc, char **argv)
{
    // The options first: --help and --version need no display.
    const Options o;
    // Used through parse and not process, which would print Qt's own messages and end the program
    // by itself.
    QCommandLineParser parser;
    parser.addOptions(o.all());
    QStringList arguments;
    // The list is built by hand because no QApplication exists yet, and it includes the program
    // name, which parse expects first. Qt's own switches, such as -platform, are therefore seen by
    // this parser and refused as unknown; QT_QPA_PLATFORM does that job.
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (!parser.parse(arguments)) {
        // Qt's own error text is English.
        const QStringList unknown = parser.unknownOptionNames();
        // An option given without its value, such as --database at the end of the line, fails with
        // no unknown names; that is how the two messages are told apart.
        const QString problem = unknown.isEmpty() ? QStringLiteral("opciji nedostaje vrednost")
                                                  : QStringLiteral("nepoznata opcija \"%1\"").arg(unknown.first());
        std::fprintf(stderr, "morvane: %s; pomoć: morvane --help\n", problem.toUtf8().constData());
        return exitBadOption;
    }
    if (!parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "morvane: %s\n",
                     QStringLiteral("nepoznat argument \"%1\"; pomoć: morvane --help").arg(parser.positionalArguments().first()).toUtf8().constData());
        return exitBadOption;
    }
    // Checked after the errors, so --help beside an unknown option still ends with 64. Given
    // together with --version, help wins.
    if (parser.isSet(o.help)) {
        std::fputs(helpText(o).toUtf8().constData(), stdout);
        return exitOk;
    }
    if (parser.isSet(o.version)) {
        std::printf("morvane %s\n", MORVANE_VERSION);
        return exitOk;
    }
    // This branch runs the whole move and returns, with its own QApplication, since a process can
    // have only one at a time. --demo and --exit-after-paint have no effect here.
    if (parser.isSet(o.moveToServer)) {
        // For scripts too: no window is shown, so no display is needed for the packages' start.
        if (displayMissing())
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // Must come after the qputenv above, because the platform is chosen while QApplication is
        // constructed.
        QApplication app(argc, argv);
        QApplication::setApplicationName(QStringLiteral("morvane"));
        if (qEnvironmentVariableIsEmpty("QT_MESSAGE_PATTERN"))
            qSetMessagePattern(QStringLiteral("morvane: %{if-category}%{category}: %{endif}%{message}"));
        const THostLog log;
        return RunMoveCommand(parser.value(o.database), parser.value(o.moveToServer), parser.values(o.modules));
    }
    // Checked before QApplication is constructed, as Qt would end the program there if it could
    // not reach a display.
    if (displayMissing()) {
        std::fprintf(stderr, "morvane: %s\n", _HOST_NO_DISPLAY);
        return exitNoDisplay;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("morvane"));
    QApplication::setApplicationVersion(QStringLiteral(MORVANE_VERSION));
    QApplication::setApplicationDisplayName(QString::fromUtf8(_HOST_APP_NAME));
    // The inner icon is the fallback for the outer one.
    QApplication::setWindowIcon(ThemeIcon(QStringLiteral("morvane"), ThemeIcon(QStringLiteral("go-home"), {})));
    SetupApplicationLocale();
    // stderr names the category too, unless QT_MESSAGE_PATTERN says otherwise.
    if (qEnvironmentVariableIsEmpty("QT_MESSAGE_PATTERN"))
        qSetMessagePattern(QStringLiteral("morvane: %{if-category}%{category}: %{endif}%{message}"));
    // Declared after app and before host, so it is destroyed after the host and before the
    // application.
    const THostLog log;

    THostOptions options;
    options.databaseUrl = parser.value(o.database);
    options.fillDemo = parser.isSet(o.demo);
    options.moduleFolders = parser.values(o.modules);
    THostApplication host(options);
    // A cancelled login and a failed start both give false; LoginCancelled tells them apart, for
    // exit code 3 or 1. The event loop has not run yet, so returning is enough to end the program.
    if (!host.Start())
        return host.LoginCancelled() ? exitLoginCancelled : exitStartFailed;
    // Connected before exec, so the signal is in place when the event loop starts painting. With
    // app as the context the connection ends with the application. The line goes to stdout before
    // the window closes, and Qt::endl flushes it for a waiting script.
    if (parser.isSet(o.exitAfterPaint))
        QObject::connect(host.Window(), &TConsoleWindow::firstPainted, &app, [&host] {
            QTextStream(stdout) << "morvane: konzola je iscrtana, stranica: "
                                << host.Window()->PageCount() << Qt::endl;
            host.Window()->close();
        });
    const int status = app.exec();
    // Runs after the event loop has ended but while host, log and app still exist; the loop's
    // status is kept first and returned unchanged.
    host.Shutdown();
    return status;
}
