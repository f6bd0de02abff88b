#pragma once
// One desk of a booking race, run as a process of its own: the data module on the desk's
// connection, every error and message collected instead of shown, and the room picker answered
// with room 12. The race tests start copies of their executable as the desks.

#include "ErrorHandler.h"
#include "ReceptionFixture.h"
#include "UiTestSupport.h"
#include "catalogues/ReceptionRoomUnit.h"

#include <QDateTime>
#include <QPushButton>
#include <QThread>

struct RaceDesk {
    ReceptionFixture fx; // the schema is there already: this only finds it
    QStringList errors, warnings;

    explicit RaceDesk(TZConnection &db) : fx(db)
    {
        SetGeneralErrorHandler([this](const QString &message) { errors << message; });
        TDialogSeam::SetMessageAnswer([this](const TMessageRequest &r) {
            warnings << r.text;
            return int(mrOk);
        });
        TDialogSeam::SetModalHook([](QDialog *dialog) {
            auto *form = qobject_cast<TReceptionRoomForm *>(dialog);
            if (form && ReceptionDM->ReceptionRoomZQ->Locate(QStringLiteral("number"), QStringLiteral("12")))
                form->OKButton->click();
            else
                dialog->reject();
        });
    }
    RaceDesk(const RaceDesk &) = delete;
    RaceDesk &operator=(const RaceDesk &) = delete;
};

// Every desk begins at one moment: milliseconds since the epoch.
inline void waitUntil(qint64 msecsSinceEpoch)
{
    QThread::msleep(ulong(std::max<qint64>(0, msecsSinceEpoch - QDateTime::currentMSecsSinceEpoch())));
}
