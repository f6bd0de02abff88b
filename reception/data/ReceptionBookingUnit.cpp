#include "data/ReceptionBookingUnit.h"

#include "MLog.h"
#include "TZConnection.h"

#include <QRandomGenerator>
#include <QThread>

#include <algorithm>

namespace {

QString upsert(TDialect dialect, const char *table, const char *keyColumn)
{
    const QString insert = QStringLiteral("INSERT INTO %1 (%2, lockcount) VALUES (?, 1) ")
                               .arg(QLatin1String(table), QLatin1String(keyColumn));
    return dialect == TDialect::MySQL
               ? insert + QStringLiteral("ON DUPLICATE KEY UPDATE lockcount = lockcount + 1")
               : insert + QStringLiteral("ON CONFLICT (%1) DO UPDATE SET lockcount = lockcount + 1").arg(QLatin1String(keyColumn));
}

// A short pause that grows with the attempt, random so that two desks do not meet again.
void backOff(int attempt)
{
    QThread::msleep(5 + QRandomGenerator::global()->bounded(10 + 15 * attempt));
}

} // namespace

void TBooking::LockNumbering(const QString &documentType)
{
    if (m_roomsLocked)
        throw EMError(QStringLiteral("Numeracija se zaključava pre soba."));
    m_connection.exec(upsert(m_connection.dialect(), "receptionnumberlock", "receptiondocumenttype"), {documentType});
}

void TBooking::LockRooms(const QList<qint32> &roomKeys)
{
    if (m_roomsLocked)
        throw EMError(QStringLiteral("Sobe jedne rezervacije se zaključavaju samo jednom."));
    m_roomsLocked = true;
    QList<qint32> keys = roomKeys;
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    const QString sql = upsert(m_connection.dialect(), "receptionroomlock", "receptionroomid");
    for (qint32 key : keys)
        m_connection.exec(sql, {key});
}

bool IsLockConflict(const EDatabaseError &error)
{
    // The connection sorts the codes per database; a bare low byte of 5 or 6 would also take
    // MariaDB's 1285 or 1030 for a lock and hide the real error behind "busy".
    return error.kind() == EDatabaseError::Kind::Busy;
}

bool RunBooking(TZConnection &connection, const std::function<bool(TBooking &)> &work)
{
    if (connection.InTransaction()) {
        TTransaction joined(connection);
        TBooking booking(connection);
        const bool stored = work(booking);
        joined.Commit();
        if (!stored)
            qCInfo(lcBooking) << "booking refused: a room is taken in the period";
        return stored;
    }
    for (int attempt = 1;; ++attempt) {
        try {
            TTransaction tx(connection, TIsolation::ReadCommitted);
            TBooking booking(connection);
            if (!work(booking)) {
                qCInfo(lcBooking) << "booking refused: a room is taken in the period";
                return false; // the guard rolls the lock writes back
            }
            try {
                tx.Commit();
            } catch (const EDatabaseError &e) {
                // Refused at commit (a cluster's certification): the work already moved its
                // datasets on, so running it again could store nothing. Said, not retried.
                if (IsLockConflict(e)) {
                    qCWarning(lcBooking).noquote() << "booking refused at commit by another desk:" << LogDriverText(e.driverMessage());
                    throw EBookingBusy(QString::fromUtf8(_BOOKING_BUSY_ERR));
                }
                throw;
            }
            qCInfo(lcBooking) << "booking stored";
            return true;
        } catch (const EDatabaseError &e) {
            if (!IsLockConflict(e))
                throw;
            qCInfo(lcBooking).noquote() << "booking attempt" << attempt << "met another desk's lock:" << LogDriverText(e.driverMessage());
            if (attempt >= kBookingAttempts)
                throw EBookingBusy(QString::fromUtf8(_BOOKING_BUSY_ERR));
        }
        backOff(attempt);
    }
}
