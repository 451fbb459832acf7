/*
 * Checks the conversion between calendar fields and a TDateTime, which counts days from 1899-12-30
 * and holds the time of day as a fraction, and the text made from such values. Tables of cases go
 * through EncodeDateTime and then come back through Decode or FormatDateTime, so an encoding error
 * can also show up in the formatting tests. The formats run under the default settings or a
 * contrasting German set. The tests share no data, but the last one changes the process's time
 * zone and must put it back.
 */
#include "core/DateTime.h"
#include "core/Errors.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>

namespace {

// The fields stand in the order of EncodeDateTime's parameters, and the tables fill them by
// position, so reordering them would silently change the cases.
struct TCivil {
    int Year, Month, Day, Hour, Minute, Second, Msec;
};

// Turns the seven output parameters into one value that can be compared; an ELumkoError from
// DecodeDateTime passes through to the caller.
TCivil Decode(TDateTime dt) {
    TCivil c{};
    DecodeDateTime(dt, c.Year, c.Month, c.Day, c.Hour, c.Minute, c.Second, c.Msec);
    return c;
}

void ExpectCivil(const TCivil& got, const TCivil& want) {
    EXPECT_EQ(got.Year, want.Year);
    EXPECT_EQ(got.Month, want.Month);
    EXPECT_EQ(got.Day, want.Day);
    EXPECT_EQ(got.Hour, want.Hour);
    EXPECT_EQ(got.Minute, want.Minute);
    EXPECT_EQ(got.Second, want.Second);
    EXPECT_EQ(got.Msec, want.Msec);
}

// A locale unlike the defaults in every field: other separators, 24-hour times, German names
// with a non-ASCII month.
TFormatSettings GermanSettings() {
    TFormatSettings fs;
    fs.DateSeparator = ".";
    fs.TimeSeparator = ".";
    // The slash and colon in these formats stand for the separators set above: dd/mm/yyyy gives
    // 05.03.2024 and hh:nn gives 14.07.
    fs.ShortDateFormat = "dd/mm/yyyy";
    fs.LongDateFormat = "dddd, d. mmmm yyyy";
    fs.ShortTimeFormat = "hh:nn";
    fs.LongTimeFormat = "hh:nn:ss";
    fs.TimeAMString = "vorm.";
    fs.TimePMString = "nachm.";
    // Sunday comes first to agree with DayOfWeek, where Sunday is 1: 2024-03-05 gives 3, and the
    // third name is Dienstag.
    fs.ShortDayNames = {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"};
    fs.LongDayNames = {"Sonntag",    "Montag",  "Dienstag", "Mittwoch",
                       "Donnerstag", "Freitag", "Samstag"};
    // The escapes spell ä in UTF-8. A hex escape runs on through any hex digits after it, so a
    // name with a letter from a to f right behind the ä would need its literal split.
    fs.ShortMonthNames = {"Jan", "Feb", "M\xC3\xA4r", "Apr", "Mai", "Jun",
                          "Jul", "Aug", "Sep",        "Okt", "Nov", "Dez"};
    fs.LongMonthNames = {"Januar", "Februar", "M\xC3\xA4rz", "April",   "Mai",      "Juni",
                         "Juli",   "August",  "September",   "Oktober", "November", "Dezember"};
    return fs;
}

} // namespace

// Before day 0 the date is negative but the time still adds to the magnitude: 1899-12-29 is day
// -1, and 6:00 is a quarter of a day, which gives -1.25 and not -0.75.
TEST(DateTimeTest, EncodeGivesTheClassicDayNumbers) {
    struct TCase {
        TCivil When;
        double Serial;
    };
    const TCase cases[] = {
        {{1899, 12, 30, 0, 0, 0, 0}, 0.0},     {{1900, 1, 1, 0, 0, 0, 0}, 2.0},
        {{2000, 1, 1, 0, 0, 0, 0}, 36526.0},   {{2000, 1, 1, 18, 0, 0, 0}, 36526.75},
        {{2020, 2, 29, 12, 0, 0, 0}, 43890.5}, {{1899, 12, 29, 6, 0, 0, 0}, -1.25},
        {{1, 1, 1, 0, 0, 0, 0}, -693593.0},    {{9999, 12, 31, 0, 0, 0, 0}, 2958465.0},
    };
    for (const TCase& c : cases) {
        const TCivil& w = c.When;
        SCOPED_TRACE(c.Serial);
        const TDateTime dt = EncodeDateTime(w.Year, w.Month, w.Day, w.Hour, w.Minute, w.Second);
        EXPECT_DOUBLE_EQ(dt, c.Serial);
        ExpectCivil(Decode(dt), w);
    }
}

// The years 1900 and 2000 pin the century rule: only the one divisible by 400 has a 29 February.
// Hour 24 and second 60 are refused rather than carried over.
TEST(DateTimeTest, EncodeRejectsDatesAndTimesThatDoNotExist) {
    const TCivil bad[] = {
        {2021, 2, 29, 0, 0, 0, 0}, {1900, 2, 29, 0, 0, 0, 0}, {2020, 4, 31, 0, 0, 0, 0},
        {2020, 13, 1, 0, 0, 0, 0}, {2020, 0, 1, 0, 0, 0, 0},  {2020, 1, 0, 0, 0, 0, 0},
        {0, 1, 1, 0, 0, 0, 0},     {10000, 1, 1, 0, 0, 0, 0}, {2020, 1, 1, 24, 0, 0, 0},
        {2020, 1, 1, 0, 60, 0, 0}, {2020, 1, 1, 0, 0, 60, 0}, {2020, 1, 1, 0, 0, 0, 1000},
        {2020, 1, 1, -1, 0, 0, 0},
    };
    for (const TCivil& b : bad) {
        SCOPED_TRACE(testing::Message() << b.Year << "-" << b.Month << "-" << b.Day << " " << b.Hour
                                        << ":" << b.Minute << ":" << b.Second << "." << b.Msec);
        EXPECT_THROW(EncodeDateTime(b.Year, b.Month, b.Day, b.Hour, b.Minute, b.Second, b.Msec),
                     ELumkoError);
    }
    EXPECT_NO_THROW(EncodeDateTime(2000, 2, 29, 23, 59, 59, 999));
}

// 2958466 and -693594 lie one day past either end of the calendar, 9999-12-31 and 0001-01-01. NaN
// compares false with everything, so a range check must be written in a way that still rejects it.
TEST(DateTimeTest, DecodeRejectsValuesOutsideTheCalendar) {
    const double bad[] = {std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity(), 2958466.0, -693594.0, 1e300};
    for (double dt : bad) {
        SCOPED_TRACE(dt);
        EXPECT_THROW(Decode(dt), ELumkoError);
        EXPECT_THROW(FormatDateTime("c", dt, DefaultFormatSettings()), ELumkoError);
    }
}

// Every second of a day must come back as itself, however the fraction was computed: the
// stored fraction may lie a hair below the exact time, and truncating would lose a second.
TEST(DateTimeTest, EverySecondOfADaySurvivesTheFraction) {
    const TFormatSettings fs = DefaultFormatSettings();
    // The last day of 9999 has the largest day number and so leaves the fewest bits for the
    // fraction: near 2958465 a double moves in steps of about 0.04 ms.
    const TCivil days[] = {{2024, 3, 5, 0, 0, 0, 0}, {9999, 12, 31, 0, 0, 0, 0}};
    for (const TCivil& d : days) {
        const TDateTime day = EncodeDateTime(d.Year, d.Month, d.Day);
        // Failures are counted, so a rounding error gives one message per day instead of
        // thousands.
        int wrong = 0;
        for (int s = 0; s < 86400; ++s) {
            const int h = s / 3600, n = s / 60 % 60, sec = s % 60;
            // Three routes to the same second, whose results may differ in the last bits: a
            // division, a product with a rounded reciprocal, and the encoder itself.
            for (const TDateTime dt : {day + s / 86400.0, day + s * (1.0 / 86400),
                                       EncodeDateTime(d.Year, d.Month, d.Day, h, n, sec)}) {
                const TCivil got = Decode(dt);
                if (got.Day != d.Day || got.Hour != h || got.Minute != n || got.Second != sec ||
                    got.Msec != 0)
                    ++wrong;
            }
        }
        EXPECT_EQ(wrong, 0) << "on " << d.Year;
    }
    EXPECT_EQ(FormatDateTime("hh:nn:ss", 45356 + (10 * 3600 + 20 * 60 + 30) / 86400.0, fs),
              "10:20:30");
}

// The time is rounded to whole milliseconds, and 0.4 ms before midnight rounds to a full 86400000,
// which must become the next date rather than hour 24. The negative value is day -2 plus almost a
// whole day, so it ends on day -1, 1899-12-29.
TEST(DateTimeTest, RoundingUpToMidnightCarriesIntoTheNextDay) {
    const TDateTime almost = EncodeDateTime(2024, 2, 29) + (86400000 - 0.4) / 86400000.0;
    ExpectCivil(Decode(almost), {2024, 3, 1, 0, 0, 0, 0});
    EXPECT_EQ(DayOfWeek(almost), 6); // 2024-03-01 was a Friday
    EXPECT_EQ(FormatDateTime("dddd d mmmm", almost, DefaultFormatSettings()), "Friday 1 March");

    // Before day 0 the fraction still counts forward from midnight.
    ExpectCivil(Decode(-2.0 - (86400000 - 0.4) / 86400000.0), {1899, 12, 29, 0, 0, 0, 0});
}

TEST(DateTimeTest, DayOfWeekStartsOnSunday) {
    struct TCase {
        int Year, Month, Day, Expected;
    };
    const TCase cases[] = {
        {1899, 12, 30, 7}, {1899, 12, 29, 6}, {1899, 12, 31, 1}, {2024, 1, 1, 2},
        {2024, 3, 5, 3},   {2000, 2, 29, 3},  {1, 1, 1, 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Year << "-" << c.Month << "-" << c.Day);
        // Hour 15 puts a fraction on each day. For 1899-12-29 the value is -1.625, and rounding it
        // down to -2 would give the weekday of the day before.
        EXPECT_EQ(DayOfWeek(EncodeDateTime(c.Year, c.Month, c.Day, 15)), c.Expected);
    }
}

// The fourteen formats of the date/time insertion, under the defaults and under a locale that
// differs in every setting.
TEST(DateTimeTest, TheProgramsFormatsFollowTheLocale) {
    struct TCase {
        const char* Format;
        const char* English;
        const char* German;
    };
    // In mm/dd/yyyy the mm is the month, 03, but in h:mm it is the minute, 07. The code ampm takes
    // its words from the settings, while am/pm is copied from the format and so reads the same in
    // German.
    const TCase cases[] = {
        {"ddddd", "3/5/2024", "05.03.2024"},
        {"d/m/yy", "5/3/24", "5.3.24"},
        {"mm/dd/yyyy", "03/05/2024", "03.05.2024"},
        {"yyyy/mm/dd", "2024/03/05", "2024.03.05"},
        {"dd/mmm/yyyy", "05/Mar/2024", "05.M\xC3\xA4r.2024"},
        {"dddddd", "Tuesday, March 5, 2024", "Dienstag, 5. M\xC3\xA4rz 2024"},
        {"dddd, mmmm dd", "Tuesday, March 05", "Dienstag, M\xC3\xA4rz 05"},
        {"c", "3/5/2024 2:07:09 PM", "05.03.2024 14.07.09"},
        {"t", "2:07 PM", "14.07"},
        {"tt", "2:07:09 PM", "14.07.09"},
        {"h:m ampm", "2:7 PM", "2.7 nachm."},
        {"h:mm am/pm", "2:07 pm", "2.07 pm"},
        {"hh:mm ampm", "02:07 PM", "02.07 nachm."},
        {"hh:mm:ss ampm", "02:07:09 PM", "02.07.09 nachm."},
    };
    // One-digit month, day, minute and second show whether a code pads with zeros, and hour 14
    // tells the two clocks apart.
    const TDateTime moment = EncodeDateTime(2024, 3, 5, 14, 7, 9, 45);
    const TFormatSettings english = DefaultFormatSettings();
    const TFormatSettings german = GermanSettings();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Format);
        EXPECT_EQ(FormatDateTime(c.Format, moment, english), c.English);
        EXPECT_EQ(FormatDateTime(c.Format, moment, german), c.German);
    }
}

TEST(DateTimeTest, TwelveHourClockAndDayHalves) {
    struct TCase {
        int Hour, Minute;
        const char* Format;
        const char* Expected;
    };
    // Hours 0 and 12 both show as 12, as AM and PM. The written-out forms keep the format's own
    // letter case, half by half: Am/pM at 21:00 gives pM.
    const TCase cases[] = {
        {0, 5, "h:nn ampm", "12:05 AM"},
        {11, 59, "h:nn ampm", "11:59 AM"},
        {12, 0, "h:nn ampm", "12:00 PM"},
        {13, 0, "hh:nn ampm", "01:00 PM"},
        {0, 5, "hh:nn", "00:05"},
        {23, 0, "h", "23"},
        {9, 0, "h am/pm", "9 am"},
        {21, 0, "h AM/PM", "9 PM"},
        {21, 0, "h Am/pM", "9 pM"},
        {9, 0, "h a/p", "9 a"},
        {21, 0, "h A/P", "9 P"},
        {21, 0, "AMPM h", "PM 9"},       // a day half before the hour also makes it 12-hour
        {21, 0, "hh 'ampm'", "21 ampm"}, // a quoted day half is only text
        {21, 0, "hh:nn a.", "21:00 a."}, // not a day-half code
    };
    const TFormatSettings fs = DefaultFormatSettings();
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Format << " at " << c.Hour);
        EXPECT_EQ(FormatDateTime(c.Format, EncodeDateTime(2024, 3, 5, c.Hour, c.Minute), fs),
                  c.Expected);
    }
}

TEST(DateTimeTest, FormatCodesLiteralsAndMinutesAfterHours) {
    struct TCase {
        const char* Format;
        const char* Expected;
    };
    // Whether m means month or minute depends on the last code before it, not on the text between.
    // The fraction codes differ in padding: 45 ms is 045 as zzz but 45 as z or zz.
    const TCase cases[] = {
        {"YYYY-MM-DD HH:NN:SS", "2024-03-05 14:07:09"},
        {"hh mm", "14 07"},       // m after h is minutes
        {"h 'at' m", "14 at 7"},  // also across a literal
        {"mm hh", "03 14"},       // before h it is the month
        {"hh:nn mm", "14:07 03"}, // after another code it is the month again
        {"DdD", "Tue"},           // repeats in mixed case are one code
        {"s.zzz z zz", "9.045 45 45"},
        {"yyy", "2024"},
        {"mmmmm", "March"},
        {"'h' hh \"m\" nn", "h 14 m 07"},
        {"'unclosed", "unclosed"},
        {"x\xE2\x80\x94q", "x\xE2\x80\x94q"}, // other characters, UTF-8 too, are copied
        {"", "3/5/2024 2:07:09 PM"},          // an empty format means c
    };
    const TDateTime moment = EncodeDateTime(2024, 3, 5, 14, 7, 9, 45);
    const TFormatSettings fs = DefaultFormatSettings();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Format);
        EXPECT_EQ(FormatDateTime(c.Format, moment, fs), c.Expected);
    }
    // A year below 1000 shows the padding: 805 is 05 in two digits and 0805 in four.
    EXPECT_EQ(FormatDateTime("yy/yyyy", EncodeDateTime(805, 1, 2), fs), "05/0805");
}

// The test is on the stored time, not on the text shown: one millisecond past midnight still
// prints 12:00:00 AM, though its visible digits are those of midnight.
TEST(DateTimeTest, DateTimeToStrLeavesOutExactMidnight) {
    const TFormatSettings fs = DefaultFormatSettings();
    EXPECT_EQ(DateTimeToStr(EncodeDateTime(2024, 3, 5), fs), "3/5/2024");
    EXPECT_EQ(DateTimeToStr(EncodeDateTime(2024, 3, 5, 0, 0, 0, 1), fs), "3/5/2024 12:00:00 AM");
    EXPECT_EQ(DateTimeToStr(EncodeDateTime(2024, 3, 5, 0, 0, 1), fs), "3/5/2024 12:00:01 AM");
    EXPECT_EQ(DateTimeToStr(EncodeDateTime(1899, 12, 29, 6), GermanSettings()),
              "29.12.1899 06.00.00");
}

// A locale whose own formats name themselves must not recurse without end.
TEST(DateTimeTest, SelfReferringLocaleFormatsStop) {
    TFormatSettings fs = DefaultFormatSettings();
    // The code ddddd expands to this format, which contains ddddd again. The inner one yields
    // nothing, so only the brackets remain; tt below does the same, and c joins both results with
    // a space.
    fs.ShortDateFormat = "[ddddd]";
    fs.LongTimeFormat = "<tt>";
    const TDateTime moment = EncodeDateTime(2024, 3, 5, 14, 7, 9);
    EXPECT_EQ(FormatDateTime("ddddd", moment, fs), "[]");
    EXPECT_EQ(FormatDateTime("c", moment, fs), "[] <>");
}

TEST(DateTimeTest, NowLocalReadsTheSystemClockInTheLocalZone) {
    const char* old = std::getenv("TZ");
    // The string from getenv may not survive the setenv below, so its text is copied first. Later
    // the pointer only tells whether TZ was set at all.
    const std::string saved = old ? old : "";
    // With UTC as the local zone, NowLocal can be compared directly with the system clock's
    // seconds since 1970.
    setenv("TZ", "UTC0", 1);
    tzset();
    // The precise clock, as NowLocal reads it: time() follows a coarse clock that may lag a
    // few milliseconds behind and so read the second before.
    const auto seconds = [] {
        return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    };
    const double before = seconds();
    const TDateTime now = NowLocal();
    const double after = seconds();
    // The zone is restored before the checks. A TZ that was unset must be removed again, since an
    // empty value is not the same as none, and tzset makes the C library read the change.
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
    // 25569 is the day number of 1970-01-01, that is 36526 for 2000-01-01 less the 10957 days
    // between them.
    const double unixSeconds = (now - 25569.0) * 86400.0;
    // A TDateTime keeps milliseconds.
    EXPECT_GE(unixSeconds, before - 0.002);
    EXPECT_LE(unixSeconds, after + 0.002);
}
