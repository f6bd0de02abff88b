/*
 * Answers the current moment from one static QDateTime, which replaces the system clock for as
 * long as it is valid.
 */
#include "Clock.h"

namespace {
QDateTime &FixedMoment()
{
    static QDateTime moment; // invalid: the system clock
    return moment;
}
} // namespace

QDateTime Now()
{
    const QDateTime &fixed = FixedMoment();
    return fixed.isValid() ? fixed : QDateTime::currentDateTime();
}

QDate Today()
{
    return Now().date();
}

void SetNow(const QDateTime &moment)
{
    FixedMoment() = moment;
}
