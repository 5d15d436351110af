#include "ole_date.h"

#include <cmath>

QDate OleEpoch()
{
    return QDate(1899, 12, 30);
}

namespace {
// Splits an OLE date into whole days from the epoch and milliseconds into the day.
void split(double dt, qint64& days, qint64& msecs)
{
    double whole = std::trunc(dt);
    double fraction = std::fabs(dt - whole);
    days = static_cast<qint64>(whole);
    msecs = std::llround(fraction * 86400000.0);
    if (msecs >= 86400000) {  // rounding reached the next day
        msecs -= 86400000;
        days += dt < 0 ? -1 : 1;
    }
}
}  // namespace

QDate OleToDate(double dt)
{
    qint64 days, msecs;
    split(dt, days, msecs);
    return OleEpoch().addDays(days);
}

QDateTime OleToDateTime(double dt)
{
    qint64 days, msecs;
    split(dt, days, msecs);
    return QDateTime(OleEpoch().addDays(days), QTime(0, 0).addMSecs(static_cast<int>(msecs)));
}

bool OleHasTime(double dt)
{
    qint64 days, msecs;
    split(dt, days, msecs);
    return msecs != 0;
}

double DateToOle(const QDate& date)
{
    return static_cast<double>(OleEpoch().daysTo(date));
}

double DateTimeToOle(const QDateTime& dateTime)
{
    double days = DateToOle(dateTime.date());
    double fraction = dateTime.time().msecsSinceStartOfDay() / 86400000.0;
    return days < 0 ? days - fraction : days + fraction;
}
