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

// The date in full, so that the user sees how a typed date was read: the day,
// the month's name and the year ("16 Dec 2026" in English), and the time as
// OleDateToText writes it when the date has one.
QString OleDateToFullText(double dt, const QLocale& locale);

// Whether the locale writes the day before the month (16.12.2026, 16/12/2026)
// rather than after it (12/16/2026).
bool DayComesFirst(const QLocale& locale);

// Reads a date typed by the user, in any of these forms whatever the locale:
// - ISO 8601 (2026-12-15);
// - the locale's short date form, with a two- or four-digit year;
// - three numbers with a slash, a full stop or a hyphen between them
//   (12/15/2026, 15.12.2026, 15-12-26): day and month in the locale's order
//   (DayComesFirst), or in the other order when only that one gives a date
//   (12/15/2026 where the day comes first); a four-digit first number is
//   the year (2026/12/15);
// - the day, the month's name or its short name and the year, in the
//   locale's words or in English (15 Dec 2026, 15 December 2026);
// each optionally followed by a time (the locale's short or long time,
// hh:mm[:ss], or h:mm[:ss] AM/PM). Two-digit years 00..29 are 2000..2029 and
// 30..99 are 1930..1999. Surrounding blanks are ignored; anything else after
// the date and time makes the text no date. Gives nothing for a text that is
// not a date (the empty text too).
std::optional<double> TextToOleDate(const QString& text, const QLocale& locale);
std::optional<double> TextToOleDate(const QString& text);  // the default locale
