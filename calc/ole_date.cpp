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

QTime OleTimeOfDay(double dt)
{
    qint64 days, msecs;
    split(dt, days, msecs);
    return QTime::fromMSecsSinceStartOfDay(static_cast<int>(msecs));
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
    return DateAndTimeToOle(dateTime.date(), dateTime.time());
}

double DateAndTimeToOle(const QDate& date, const QTime& time)
{
    double days = DateToOle(date);
    double fraction = time.msecsSinceStartOfDay() / 86400000.0;
    return days < 0 ? days - fraction : days + fraction;
}

#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

namespace {
// The locale's short date format with every year field widened to four digits.
QString fourDigitYearFormat(const QLocale& locale)
{
    QString format = locale.dateFormat(QLocale::ShortFormat);
    static const QRegularExpression years(QStringLiteral("y+"));
    format.replace(years, QStringLiteral("yyyy"));
    return format;
}

QString twoDigitYearFormat(const QLocale& locale)
{
    QString format = locale.dateFormat(QLocale::ShortFormat);
    static const QRegularExpression years(QStringLiteral("y+"));
    format.replace(years, QStringLiteral("yy"));
    return format;
}

// The locale's short time with the seconds after the minutes ("h:mm AP" gives
// "h:mm:ss AP"): a time shown with its seconds reads back to the second. The
// long form is no help there, as it usually ends with the time zone.
QString shortTimeWithSecondsFormat(const QLocale& locale)
{
    QString format = locale.timeFormat(QLocale::ShortFormat);
    if (format.contains(QLatin1Char('s')))
        return format;
    static const QRegularExpression minutes(QStringLiteral("m+"));
    const QRegularExpressionMatch m = minutes.match(format);
    if (!m.hasMatch())
        return QStringLiteral("HH:mm:ss");
    format.insert(m.capturedEnd(), QStringLiteral(":ss"));
    return format;
}

// Times as the locale writes them, and as the guide shows them in any
// locale: 14:30, 2:30 PM, each with or without seconds.
std::optional<QTime> readTime(const QString& text, const QLocale& locale)
{
    if (text.isEmpty())
        return QTime(0, 0);
    const QStringList formats = {locale.timeFormat(QLocale::ShortFormat),
                                 shortTimeWithSecondsFormat(locale),
                                 locale.timeFormat(QLocale::LongFormat), QStringLiteral("H:mm:ss"),
                                 QStringLiteral("H:mm")};
    for (const QString& f : formats) {
        QTime t = locale.toTime(text, f);
        if (t.isValid())
            return t;
    }
    const QLocale english = QLocale::c();
    for (const char* f : {"h:mm AP", "h:mm:ss AP", "h:mmAP", "h:mm:ssAP"}) {
        QTime t = english.toTime(text.toUpper(), QString::fromLatin1(f));
        if (t.isValid())
            return t;
    }
    return std::nullopt;
}

int fullYear(int year, qsizetype digits)
{
    if (digits > 2)
        return year;
    return year < 30 ? 2000 + year : 1900 + year;
}

// Three numbers with one separator between them (12/16/2026, 16.12.2026,
// 16-12-26): year first when the first has four digits, else day and month
// in the order of the locale's short date form. When that order gives no
// date but the other one does (12/16/2026 where the day comes first), the
// text can only mean the other one.
std::optional<QDate> readNumericDate(const QString& text, const QLocale& locale)
{
    static const QRegularExpression numeric(
        QStringLiteral("^(\\d{1,4})([./-])(\\d{1,2})\\2(\\d{1,4})$"));
    const QRegularExpressionMatch m = numeric.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QString first = m.captured(1), second = m.captured(3), third = m.captured(4);
    if (first.size() == 4) {
        if (third.size() > 2)
            return std::nullopt;
        const QDate d(first.toInt(), second.toInt(), third.toInt());
        return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
    }
    if (first.size() > 2 || (third.size() != 2 && third.size() != 4))
        return std::nullopt;
    const int year = fullYear(third.toInt(), third.size());
    const int a = first.toInt(), b = second.toInt();
    const QDate dayFirst(year, b, a), monthFirst(year, a, b);
    const QDate preferred = DayComesFirst(locale) ? dayFirst : monthFirst;
    const QDate other = DayComesFirst(locale) ? monthFirst : dayFirst;
    if (preferred.isValid())
        return preferred;
    if (other.isValid())
        return other;
    return std::nullopt;
}

// A date with the month's name, as OleDateToFullText writes it ("16 Dec
// 2026") in the locale's words or in English.
std::optional<QDate> readNamedMonthDate(const QString& text, const QLocale& locale)
{
    for (const QLocale& words : {locale, QLocale::c()}) {
        for (const char* f : {"d MMM yyyy", "d MMMM yyyy", "d. MMM yyyy", "d. MMMM yyyy", "MMM d, yyyy",
                              "MMMM d, yyyy"}) {
            const QDate d = words.toDate(text, QString::fromLatin1(f));
            if (d.isValid())
                return d;
        }
    }
    return std::nullopt;
}

std::optional<QDate> readDate(const QString& text, const QLocale& locale)
{
    // Qt's ISO reading takes the first ten characters and lets anything follow
    // them; a date typed by the user is the whole text or nothing.
    static const QRegularExpression iso(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    QDate d;
    if (iso.match(text).hasMatch()) {
        d = QDate::fromString(text, Qt::ISODate);
        if (d.isValid())
            return d;
    }
    d = locale.toDate(text, fourDigitYearFormat(locale));
    if (d.isValid() && text.contains(QString::number(d.year())))
        return d;
    d = locale.toDate(text, twoDigitYearFormat(locale));
    if (d.isValid())
        return QDate(fullYear(d.year() % 100, 2), d.month(), d.day());
    if (const std::optional<QDate> numeric = readNumericDate(text, locale))
        return numeric;
    return readNamedMonthDate(text, locale);
}
}  // namespace

namespace {
// The date's text followed by its time of day, when it has one: seconds only
// when there are any, so that a date shown and read back unchanged keeps its
// value to the second.
QString withTimeOfDay(QString text, double dt, const QLocale& locale)
{
    if (OleHasTime(dt)) {
        const QTime time = OleTimeOfDay(dt);
        text += QLatin1Char(' ') + (time.second() != 0
                                        ? locale.toString(time, shortTimeWithSecondsFormat(locale))
                                        : locale.toString(time, QLocale::ShortFormat));
    }
    return text;
}
}  // namespace

QString OleDateToText(double dt, const QLocale& locale)
{
    return withTimeOfDay(locale.toString(OleToDate(dt), fourDigitYearFormat(locale)), dt, locale);
}

QString OleDateToText(double dt)
{
    return OleDateToText(dt, QLocale());
}

bool DayComesFirst(const QLocale& locale)
{
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    const qsizetype day = format.indexOf(QLatin1Char('d'));
    const qsizetype month = format.indexOf(QLatin1Char('M'));
    return day < 0 || month < 0 || day < month;
}

QString OleDateToFullText(double dt, const QLocale& locale)
{
    return withTimeOfDay(locale.toString(OleToDate(dt), QStringLiteral("d MMM yyyy")), dt, locale);
}

std::optional<double> TextToOleDate(const QString& input, const QLocale& locale)
{
    const QString text = input.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // Try the whole text as a date, then split off a time at each blank or 'T'.
    for (int cut = text.size(); cut > 0; --cut) {
        if (cut < text.size() && text[cut] != QLatin1Char(' ') && text[cut] != QLatin1Char('T'))
            continue;
        const QString timeText = cut < text.size() ? text.mid(cut + 1).trimmed() : QString();
        if (cut < text.size() && timeText.isEmpty())
            continue;  // a 'T' with no time after it
        std::optional<QDate> date = readDate(text.left(cut).trimmed(), locale);
        if (!date)
            continue;
        std::optional<QTime> time = readTime(timeText, locale);
        if (!time)
            continue;
        return DateAndTimeToOle(*date, *time);
    }
    return std::nullopt;
}

std::optional<double> TextToOleDate(const QString& text)
{
    return TextToOleDate(text, QLocale());
}
