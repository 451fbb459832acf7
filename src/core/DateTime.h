// The program's date-time value and the classic format language that turns one into text.
// Locale-dependent parts (separators, formats, names) come in as a TFormatSettings value,
// which the window fills from the user's locale and tests pin.
#pragma once

#include <array>
#include <string>
#include <string_view>

// Days since 1899-12-30; the fraction is the time of day. Before that day the integer part
// counts backwards while the fraction still counts forward from midnight (-1.25 is
// 1899-12-29 06:00), as the classic value does.
using TDateTime = double;

// The locale's way of writing dates and times. All strings are UTF-8.
struct TFormatSettings {
    std::string DateSeparator = "/", TimeSeparator = ":";
    std::string ShortDateFormat = "m/d/yyyy", LongDateFormat = "dddd, mmmm d, yyyy";
    std::string ShortTimeFormat = "h:nn AMPM", LongTimeFormat = "h:nn:ss AMPM";
    std::string TimeAMString = "AM", TimePMString = "PM";
    // Sunday first.
    std::array<std::string, 7> ShortDayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    std::array<std::string, 7> LongDayNames = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                               "Thursday", "Friday", "Saturday"};
    std::array<std::string, 12> ShortMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::array<std::string, 12> LongMonthNames = {"January",   "February", "March",    "April",
                                                  "May",       "June",     "July",     "August",
                                                  "September", "October",  "November", "December"};
};

// English names and the US formats above.
TFormatSettings DefaultFormatSettings();

// Years 1 to 9999. Throws ELumkoError on a date or time that does not exist.
TDateTime EncodeDateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                         int msec = 0);
// The time of day is rounded to the nearest millisecond, carrying into the next day.
// Throws ELumkoError for a value outside years 1 to 9999 (or not a number).
void DecodeDateTime(TDateTime dt, int& year, int& month, int& day, int& hour, int& minute,
                    int& second, int& msec);
// 1 = Sunday ... 7 = Saturday.
int DayOfWeek(TDateTime dt);
// The current local time from the system clock, to the millisecond.
TDateTime NowLocal();

// Format codes (case-insensitive): c d dd ddd dddd ddddd dddddd m mm mmm mmmm yy yyyy
// h hh n nn s ss z zzz t tt am/pm a/p ampm / : and 'text' or "text" literals; any other
// character is copied. m or mm after an h or hh means minutes. am/pm and a/p keep the case
// written in the format, ampm gives the settings' strings; each makes h and hh 12-hour.
// An empty format means "c". The result is UTF-8.
std::string FormatDateTime(std::string_view format, TDateTime dt, const TFormatSettings& fs);
// Short date, a blank and the long time; the time is left out at exactly midnight.
std::string DateTimeToStr(TDateTime dt, const TFormatSettings& fs);
