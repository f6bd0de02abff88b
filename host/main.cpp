// morvane: the host application of the Morvane suite.
//     morvane [--database URL] [--demo] [--modules FOLDER]... [--exit-after-paint]

#include "ApplicationLocale.h"
#include "HostApplication.h"
#include "HostConsole.h"
#include "HostStrings.h"
#include "ThemeIcons.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <QTextStream>

#include <cstdio>

namespace {

// Qt would stop with an English message of its own; say it in the program's language.
bool displayMissing()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && !platform.startsWith("xcb") && !platform.startsWith("wayland"))
        return false;
    return qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

} // namespace

int main(int argc, char **argv)
{
    if (displayMissing()) {
        std::fprintf(stderr, "morvane: %s\n", _HOST_NO_DISPLAY);
        return 2;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("morvane"));
    QApplication::setApplicationDisplayName(QString::fromUtf8(_HOST_APP_NAME));
    QApplication::setWindowIcon(ThemeIcon(QStringLiteral("morvane"), ThemeIcon(QStringLiteral("go-home"), {})));
    SetupApplicationLocale();

    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption database(QStringLiteral("database"), QStringLiteral("Baza: sqlite:///putanja ili mysql://korisnik@server/baza."),
                                      QStringLiteral("url"));
    const QCommandLineOption demo(QStringLiteral("demo"), QStringLiteral("Praznu bazu popunjava primerom hotela."));
    const QCommandLineOption modules(QStringLiteral("modules"), QStringLiteral("Fascikla sa paketima modula."), QStringLiteral("folder"));
    const QCommandLineOption exitAfterPaint(QStringLiteral("exit-after-paint"),
                                            QStringLiteral("Izlazi čim se konzola prvi put iscrta (za proveru pokretanja)."));
    parser.addOptions({database, demo, modules, exitAfterPaint});
    parser.process(app);

    THostOptions options;
    options.databaseUrl = parser.value(database);
    options.fillDemo = parser.isSet(demo);
    options.moduleFolders = parser.values(modules);
    THostApplication host(options);
    if (!host.Start())
        return 1;
    if (parser.isSet(exitAfterPaint))
        QObject::connect(host.Window(), &TConsoleWindow::firstPainted, &app, [&host] {
            QTextStream(stdout) << "morvane: konzola je iscrtana, stranica: "
                                << host.Window()->PageCount() << Qt::endl;
            host.Window()->close();
        });
    const int status = app.exec();
    host.Shutdown();
    return status;
}
