#pragma once

#include <QDate>
#include <QDateTime>

// Analysis dates are OLE Automation dates: days since 30 December 1899 as a
// double, the fraction being the time of day. For days before that epoch the
// integer part counts backwards while the fraction still counts forwards
// (-1.25 is 29 December 1899, 06:00). These are the only conversions.

QDate OleEpoch();

// The date part of an OLE date (its time of day dropped).
QDate OleToDate(double dt);
// The date and time of an OLE date, to the millisecond. Local time, no zone.
QDateTime OleToDateTime(double dt);
// Whether the OLE date has a time of day other than midnight.
bool OleHasTime(double dt);

double DateToOle(const QDate& date);
double DateTimeToOle(const QDateTime& dateTime);
