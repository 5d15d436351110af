#include "ole_date.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <ctime>

namespace {

const QLocale US(QLocale::English, QLocale::UnitedStates);

TEST(OleDate, DaysFromTheEpoch)
{
    EXPECT_EQ(OleToDate(0.0), QDate(1899, 12, 30));
    EXPECT_EQ(OleToDate(2.5), QDate(1900, 1, 1));
    EXPECT_EQ(OleToDateTime(2.5), QDateTime(QDate(1900, 1, 1), QTime(12, 0)));
    // Before the epoch the whole days count back, the fraction still forwards.
    EXPECT_EQ(OleToDateTime(-1.25), QDateTime(QDate(1899, 12, 29), QTime(6, 0)));
    EXPECT_EQ(DateTimeToOle(QDateTime(QDate(1899, 12, 29), QTime(6, 0))), -1.25);
    EXPECT_EQ(DateToOle(QDate(2026, 12, 15)), 46371.0);
    EXPECT_FALSE(OleHasTime(46371.0));
    EXPECT_TRUE(OleHasTime(46371.25));
}

TEST(OleDate, ShownWithAFourDigitYearAndReadBack)
{
    const double dt = DateToOle(QDate(2026, 12, 15));
    EXPECT_EQ(OleDateToText(dt, US), QStringLiteral("12/15/2026"));
    EXPECT_EQ(TextToOleDate(OleDateToText(dt, US), US), dt);

    const double old = DateToOle(QDate(1925, 3, 4));  // would read back as 2025 with two digits
    EXPECT_EQ(OleDateToText(old, US), QStringLiteral("3/4/1925"));
    EXPECT_EQ(TextToOleDate(OleDateToText(old, US), US), old);

    const double withTime = DateTimeToOle(QDateTime(QDate(2026, 12, 15), QTime(14, 30)));
    EXPECT_EQ(TextToOleDate(OleDateToText(withTime, US), US), withTime);
}

TEST(OleDate, ReadsTheLocaleFormsAndIso)
{
    const struct {
        const char* text;
        QDate date;
    } cases[] = {{"12/15/2026", QDate(2026, 12, 15)}, {"12/15/26", QDate(2026, 12, 15)},
                 {"1/2/29", QDate(2029, 1, 2)},       {"1/2/30", QDate(1930, 1, 2)},
                 {"1/2/99", QDate(1999, 1, 2)},       {"2026-12-15", QDate(2026, 12, 15)},
                 {"  2026-12-15  ", QDate(2026, 12, 15)}};
    for (const auto& c : cases) {
        const auto dt = TextToOleDate(QString::fromLatin1(c.text), US);
        ASSERT_TRUE(dt.has_value()) << c.text;
        EXPECT_EQ(OleToDate(*dt), c.date) << c.text;
    }
}

TEST(OleDate, GarbageIsNotADate)
{
    for (const char* text : {"", "   ", "abc", "13/45/2026", "2026-02-30", "12/15", "1.5"})
        EXPECT_FALSE(TextToOleDate(QString::fromLatin1(text), US).has_value()) << text;
}

TEST(OleDate, NothingMayFollowTheDateAndTime)
{
    for (const char* text : {"2026-12-15 nonsense", "2026-12-15x", "2026-12-150", "2026-12-15T",
                             "2026-12-15 14:30 x", "2026-12-15 14:30:15x", "12/15/2026x",
                             "12/15/2026 2:30 PM later", "2026-12-15 2026-12-16"})
        EXPECT_FALSE(TextToOleDate(QString::fromLatin1(text), US).has_value()) << text;
    // The whole date and time, with blanks around them only, is still read.
    EXPECT_EQ(TextToOleDate(QStringLiteral(" 2026-12-15 14:30:15 "), US),
              DateTimeToOle(QDateTime(QDate(2026, 12, 15), QTime(14, 30, 15))));
}

// What the program shows of a stored date reads back to the same second, in
// locales that show the time with and without AM/PM.
TEST(OleDate, ShownTimeReadsBackToTheSecond)
{
    const QLocale german(QLocale::German, QLocale::Germany);
    const struct {
        QTime time;
        const char* us;
        const char* de;
    } cases[] = {
        {QTime(14, 30), "12/15/2026 2:30 PM", "15.12.2026 14:30"},
        {QTime(14, 30, 15), "12/15/2026 2:30:15 PM", "15.12.2026 14:30:15"},
        {QTime(0, 0, 1), "12/15/2026 12:00:01 AM", "15.12.2026 00:00:01"},
    };
    for (const auto& c : cases) {
        const double dt = DateTimeToOle(QDateTime(QDate(2026, 12, 15), c.time));
        for (const auto& [locale, shown] : {std::pair{US, c.us}, std::pair{german, c.de}}) {
            SCOPED_TRACE(shown);
            const QString text = OleDateToText(dt, locale);
            EXPECT_EQ(text, QString::fromUtf8(shown));
            EXPECT_EQ(TextToOleDate(text, locale), dt);
        }
    }
}

// A time of day that the local clock skips when daylight saving time begins
// (02:30 on 29 March 2026 in Berlin) is a time an analyst may still type: it
// is shown, read back and kept as it is, never moved by the time zone.
TEST(OleDate, ATimeTheLocalClockSkipsIsKept)
{
    const QByteArray saved = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    tzset();
    const double dt = DateAndTimeToOle(QDate(2026, 3, 29), QTime(2, 30));
    EXPECT_EQ(OleTimeOfDay(dt), QTime(2, 30));
    EXPECT_EQ(OleDateToText(dt, US), QStringLiteral("3/29/2026 2:30 AM"));
    EXPECT_EQ(TextToOleDate(QStringLiteral("2026-03-29 02:30"), US), dt);
    EXPECT_EQ(TextToOleDate(QStringLiteral("3/29/2026 2:30 AM"), US), dt);
    if (saved.isEmpty())
        qunsetenv("TZ");
    else
        qputenv("TZ", saved);
    tzset();
}

}  // namespace

namespace {

// Every form the user guide shows reads as the same date in every locale the
// program may run in: the C locale (LANG=C.UTF-8), which shows dates as
// "16 Dec 2026", and locales that put the day or the month first.
TEST(OleDate, TheGuidesFormsReadInEveryLocale)
{
    const QDateTime dec16(QDate(2026, 12, 16), QTime(0, 0));
    const QDateTime dec16At1430(QDate(2026, 12, 16), QTime(14, 30));
    const struct {
        const char* text;
        QDateTime expected;
    } forms[] = {
        {"12/16/2026", dec16},           {"2026-12-16", dec16},
        {"16.12.2026", dec16},           {"16/12/2026", dec16},
        {"16 Dec 2026", dec16},          {"16 December 2026", dec16},
        {"2026/12/16", dec16},           {"2026-12-16 14:30", dec16At1430},
        {"2026-12-16T14:30", dec16At1430}, {"12/16/2026 2:30 PM", dec16At1430},
        {"16.12.2026 14:30", dec16At1430}, {"  12/16/2026  ", dec16},
    };
    for (const QLocale& locale :
         {QLocale::c(), QLocale(QLocale::English, QLocale::UnitedStates),
          QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::French, QLocale::France),
          QLocale(QLocale::English, QLocale::UnitedKingdom), QLocale(QLocale::Spanish, QLocale::Spain)}) {
        for (const auto& f : forms) {
            SCOPED_TRACE(locale.name().toStdString() + ": " + f.text);
            const std::optional<double> read = TextToOleDate(QString::fromLatin1(f.text), locale);
            ASSERT_TRUE(read.has_value());
            EXPECT_EQ(OleToDateTime(*read), f.expected);
        }
        // What the program shows reads back too.
        const double shown = DateTimeToOle(dec16At1430);
        EXPECT_EQ(TextToOleDate(OleDateToText(shown, locale), locale), shown) << locale.name().toStdString();
        EXPECT_EQ(TextToOleDate(OleDateToFullText(shown, locale), locale), shown) << locale.name().toStdString();
    }
}

// A date that could be read both ways is read in the locale's order, and the
// date in full tells the user which one it was.
TEST(OleDate, AnAmbiguousDateIsReadInTheLocalesOrder)
{
    const struct {
        QLocale locale;
        bool dayFirst;
        const char* full;
    } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), false, "4 Mar 2026"},
        {QLocale(QLocale::German, QLocale::Germany), true, "3 Apr. 2026"},
        {QLocale(QLocale::English, QLocale::UnitedKingdom), true, "3 Apr 2026"},
        {QLocale::c(), true, "3 Apr 2026"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        EXPECT_EQ(DayComesFirst(c.locale), c.dayFirst);
        for (const char* text : {"3/4/2026", "03.04.2026", "3-4-26"}) {
            const std::optional<double> read = TextToOleDate(QString::fromLatin1(text), c.locale);
            ASSERT_TRUE(read.has_value()) << text;
            EXPECT_EQ(OleToDate(*read), c.dayFirst ? QDate(2026, 4, 3) : QDate(2026, 3, 4)) << text;
            EXPECT_EQ(OleDateToFullText(*read, c.locale), QString::fromUtf8(c.full)) << text;
        }
    }
}

TEST(OleDate, NumbersThatMakeNoDateAreNoDate)
{
    for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::German, QLocale::Germany)}) {
        for (const char* text : {"13/13/2026", "12/16", "12/16/2026/1", "12/16.2026", "123/4/2026",
                                 "1/2/202", "2026/12/160", "32 Dec 2026", "16 Dex 2026", "0/0/2026"})
            EXPECT_FALSE(TextToOleDate(QString::fromLatin1(text), locale).has_value())
                << locale.name().toStdString() << ": " << text;
    }
}

}  // namespace
