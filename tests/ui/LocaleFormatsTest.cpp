// The locale's date and time formats in the classic language: formatting with the converted
// settings gives what Qt itself writes for the same locale.
#include <QDate>
#include <QLocale>
#include <QTime>
#include <gtest/gtest.h>

#include "core/DateTime.h"
#include "shell/LocaleFormats.h"

// FormatDateTime returns a std::string; decoding it as UTF-8 lets month and day names such as the
// Russian or Japanese ones compare directly with QLocale's QString.
static QString Format(const char* code, TDateTime dt, const TFormatSettings& fs) {
    return QString::fromStdString(FormatDateTime(code, dt, fs));
}

TEST(LocaleFormatsTest, DatesAndTimesComeOutAsQtWritesThem) {
    const QDate date(2024, 3, 5);
    // Day 5 and month 3 differ, so swapped fields show. Hour 14 tells a 12-hour clock from a
    // 24-hour one, and the single-digit minute and second show lost padding.
    const TDateTime dt = EncodeDateTime(2024, 3, 5, 14, 7, 9);
    const QTime time(14, 7, 9);
    for (const char* name :
         {"C", "en_US", "en_GB", "de_DE", "ru_RU", "fr_FR", "ja_JP", "pl_PL", "ko_KR", "nl_NL"}) {
        const QLocale locale(QString::fromLatin1(name));
        const TFormatSettings fs = FormatSettingsFromLocale(locale);
        EXPECT_EQ(Format("ddddd", dt, fs), locale.toString(date, QLocale::ShortFormat)) << name;
        EXPECT_EQ(Format("dddddd", dt, fs), locale.toString(date, QLocale::LongFormat)) << name;
        EXPECT_EQ(Format("t", dt, fs), locale.toString(time, QLocale::ShortFormat)) << name;
        // The long time without the zone, which the classic language does not know.
        const QString longTime = locale.toString(time, QLocale::LongFormat);
        const QString ours = Format("tt", dt, fs);
        EXPECT_FALSE(ours.isEmpty()) << name;
        // Our text need only occur inside Qt's. An empty string is contained in any string, hence
        // the check for emptiness before this one.
        EXPECT_TRUE(longTime.contains(ours))
            << name << ": " << ours.toStdString() << " in " << longTime.toStdString();
    }
}

TEST(LocaleFormatsTest, SeparatorsAndNames) {
    const TFormatSettings de = FormatSettingsFromLocale(QLocale(QStringLiteral("de_DE")));
    EXPECT_EQ(de.DateSeparator, ".");
    EXPECT_EQ(de.TimeSeparator, ":");
    // Index 0 is Sunday, while QLocale::dayName counts Monday as 1 and Sunday as 7. Months start
    // with January at 0, so index 2 is March.
    EXPECT_EQ(de.LongDayNames[0], "Sonntag");
    EXPECT_EQ(de.LongDayNames[1], "Montag");
    EXPECT_EQ(de.LongMonthNames[2], "M\xC3\xA4rz");
    const TFormatSettings us = FormatSettingsFromLocale(QLocale(QStringLiteral("en_US")));
    EXPECT_EQ(us.DateSeparator, "/");
    EXPECT_EQ(us.TimeAMString, "AM");
    EXPECT_EQ(us.ShortDayNames[6], "Sat");
}

TEST(LocaleFormatsTest, LiteralsAreQuotedAndSeparatorsBecomeCodes) {
    // Minutes become "nn", because "mm" is the month here. A separator turns into the code "/" or
    // ":" only where it matches the one passed in: with "-" as date separator, the slashes of
    // "d/M/yy" are plain text and get quoted. The dot inside 'г.' stays literal although it equals
    // the separator.
    const struct {
        const char* Qt;
        const char* DateSep;
        const char* TimeSep;
        const char* Classic;
    } cases[] = {
        {"dd.MM.yyyy", ".", "", "dd/mm/yyyy"},
        {"d MMMM yyyy 'г.'", ".", "", "d mmmm yyyy \"\xD0\xB3.\""},
        {"h:mm:ss AP t", "", ":", "h:nn:ss ampm"},
        {"HH 'h' mm", "", ":", "hh \"h\" nn"},
        {"yyyy-MM-dd", "-", "", "yyyy/mm/dd"},
        {"dddd, d/M/yy", "-", "", "dddd, d\"/\"m\"/\"yy"},
        {"'It''s' d", "", "", "\"It's\" d"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClassicFormat(QString::fromUtf8(c.Qt), QString::fromUtf8(c.DateSep),
                                QString::fromUtf8(c.TimeSep)),
                  c.Classic)
            << c.Qt;
}
