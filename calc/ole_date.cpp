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
    if (d.isValid()) {
        int yy = d.year() % 100;
        return QDate(yy < 30 ? 2000 + yy : 1900 + yy, d.month(), d.day());
    }
    return std::nullopt;
}
}  // namespace

QString OleDateToText(double dt, const QLocale& locale)
{
    QString text = locale.toString(OleToDate(dt), fourDigitYearFormat(locale));
    if (OleHasTime(dt)) {
        // Seconds only when there are any, so that a date shown and read back
        // unchanged keeps its value to the second.
        const QTime time = OleTimeOfDay(dt);
        text += QLatin1Char(' ') + (time.second() != 0
                                        ? locale.toString(time, shortTimeWithSecondsFormat(locale))
                                        : locale.toString(time, QLocale::ShortFormat));
    }
    return text;
}

QString OleDateToText(double dt)
{
    return OleDateToText(dt, QLocale());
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
