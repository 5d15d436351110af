#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

class QLocale;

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
// The time of day of an OLE date, to the millisecond, as the clock on the wall
// reads it: no time zone, so a time the local clock skips (the hour that
// daylight saving time leaves out) is kept as it is.
QTime OleTimeOfDay(double dt);

double DateToOle(const QDate& date);
double DateTimeToOle(const QDateTime& dateTime);
// The same from a date and a time of day, without a time zone (see
// OleTimeOfDay).
double DateAndTimeToOle(const QDate& date, const QTime& time);

// The date as shown to the user: the locale's short date form, but with the
// year always in four digits (a two-digit year would read back as another
// century), followed by the locale's short time only when the date has a time
// of day, with the seconds added when they are not zero (so that the text
// reads back to the same second).
QString OleDateToText(double dt, const QLocale& locale);
QString OleDateToText(double dt);  // the default locale

// Reads a date typed by the user: the locale's short date form with a two- or
// four-digit year, or ISO 8601 (2026-12-15), each optionally followed by a
// time (the locale's short or long time, or hh:mm[:ss]). Two-digit years
// 00..29 are 2000..2029 and 30..99 are 1930..1999. Surrounding blanks are
// ignored; anything else after the date and time makes the text no date.
// Gives nothing for a text that is not a date (the empty text too).
std::optional<double> TextToOleDate(const QString& text, const QLocale& locale);
std::optional<double> TextToOleDate(const QString& text);  // the default locale
