#pragma once
// Small fixtures the widget tests share: an error collector in place of the error box, a shown
// and active window, the window system's close box, and an in-memory rooms table.

#include "Dialogs.h"
#include "ErrorHandler.h"
#include "TClientDataSet.h"
#include "TDataSource.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <functional>

// Guarded failures land here instead of in an error box.
struct ErrorCollector {
    QStringList messages;
    ErrorCollector()
    {
        SetGeneralErrorHandler([this](const QString &message) { messages << message; });
    }
    ~ErrorCollector() { SetGeneralErrorHandler({}); }
    ErrorCollector(const ErrorCollector &) = delete;
    ErrorCollector &operator=(const ErrorCollector &) = delete;
};

// A modal hook that drives the form of class Form inside its modal loop and rejects any other.
template <class Form>
TDialogSeam::ModalHook on(std::function<void(Form &)> drive)
{
    return [drive](QDialog *dialog) {
        if (auto *form = qobject_cast<Form *>(dialog))
            drive(*form);
        else
            dialog->reject();
    };
}

// The program's folders (XDG data, config and state) inside home, and no scripted login.
inline void useHome(const QTemporaryDir &home)
{
    for (const auto &[variable, folder] : {std::pair{"XDG_DATA_HOME", "data"}, {"XDG_CONFIG_HOME", "config"},
                                           {"XDG_STATE_HOME", "state"}})
        qputenv(variable, home.filePath(QLatin1String(folder)).toUtf8());
    qunsetenv("MORVANE_USER");
    qunsetenv("MORVANE_PASSWORD");
}

// Answers, hooks and records of the dialog seam are dropped at the end of the scope.
struct SeamScope {
    SeamScope() { TDialogSeam::Reset(); }
    ~SeamScope() { TDialogSeam::Reset(); }
};

[[nodiscard]] inline bool showActive(QWidget &window)
{
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

// What the window system sends when the close box of a window is clicked.
inline void clickCloseBox(QWidget *window)
{
    QCloseEvent event;
    QApplication::sendEvent(window->windowHandle(), &event);
}

// Rooms: number (text, 10), arrival (date), nights (integer); rows as given.
struct RoomsTable {
    TClientDataSet rooms;
    TDataSource source{nullptr, &rooms};

    explicit RoomsTable(int rowCount = 3)
    {
        rooms.setObjectName(QStringLiteral("RoomsCDS"));
        rooms.AddField(QStringLiteral("number"), TFieldKind::String, 10).SetDisplayLabel(QStringLiteral("Broj"));
        rooms.AddField(QStringLiteral("arrival"), TFieldKind::Date).SetDisplayLabel(QStringLiteral("Dolazak"));
        rooms.AddField(QStringLiteral("nights"), TFieldKind::Integer).SetDisplayLabel(QStringLiteral("Noći"));
        rooms.CreateDataSet();
        for (int i = 0; i < rowCount; ++i) {
            rooms.Append();
            field("number").SetValue(QString::number(101 + i));
            field("arrival").SetValue(QDate(2024, 3, 1 + i));
            field("nights").SetValue(i + 1);
            rooms.Post();
        }
        if (rowCount > 0)
            rooms.First();
    }
    TField &field(const char *name) { return rooms.FieldByName(QString::fromLatin1(name)); }
};
