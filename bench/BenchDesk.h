#pragma once
// A desk for the benchmarks that run the module's forms: the data module on the bench
// database, and guarded failures collected instead of shown, so a benchmark ends with the
// failure as its error rather than an error box.

#include "ErrorHandler.h"
#include "MErrors.h"
#include "data/ReceptionDMUnit.h"

#include <QApplication>
#include <QStringList>

class TZConnection;

class BenchDesk {
public:
    explicit BenchDesk(TZConnection &db)
    {
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            throw EMError(QStringLiteral("the forms need a QApplication (main: QApplication with -platform offscreen)"));
        SetGeneralErrorHandler([this](const QString &message) { m_errors << message; });
        ReceptionDMUnit_Initialize();
        ReceptionDM->SetZConnection(&db);
    }
    ~BenchDesk()
    {
        ReceptionDMUnit_Finalize();
        SetGeneralErrorHandler({});
    }
    BenchDesk(const BenchDesk &) = delete;
    BenchDesk &operator=(const BenchDesk &) = delete;

    void throwIfFailed() const
    {
        if (!m_errors.isEmpty())
            throw EMError(m_errors.first());
    }

private:
    QStringList m_errors;
};
