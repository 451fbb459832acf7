/*
 * Converts between calendar fields and the day-count value, and renders that value as text through
 * a small format interpreter. Decoding, the day of the week and formatting all go through one
 * splitting step, which checks the range and rounds to the millisecond, so they agree on the day
 * even when rounding carries past midnight. Formatting then walks the format string once,
 * appending to one output string, and calls itself for the codes that stand for a format from the
 * settings. Encoding checks its fields first and throws on a bad one.
 */
#include "core/DateTime.h"

#include "core/Errors.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

namespace {

constexpr long long MSecsPerDay = 24LL * 60 * 60 * 1000;
// Days from 1899-12-30 (day 0 of TDateTime) to 1970-01-01.
constexpr long long UnixEpochSerial = 25569;
// 0001-01-01 and 9999-12-31 as TDateTime days.
constexpr long long MinSerial = -693593;
constexpr long long MaxSerial = 2958465;

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
long long DaysFromCivil(long long y, int m, int d) {
    // Years are counted from March, so that the leap day is the last day of a year: January and
    // February belong to the year before. 1970-01-01 becomes year 1969, day 306 from 1 March, and
    // the sum is 719468, which the final subtraction brings to 0.
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    const long long doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// The inverse of DaysFromCivil, over the same March-based years and 400-year eras of 146097 days.
// Day 0 gives era 4, day 135080 of the era, year 369 of it and day 306 of that year, which is
// 1970-01-01.
void CivilFromDays(long long z, int& year, int& month, int& day) {
    z += 719468;
    // Division truncates towards zero, so a negative count is shifted first to land in the era
    // below.
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Month 0 is March here; 10 and 11 are January and February, which is why the year goes up by
    // one for them below.
    const long long mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

bool IsLeapYear(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// The month must be 1 to 12, as it indexes the table unchecked.
int DaysInMonth(int y, int m) {
    static constexpr int Days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeapYear(y) ? 29 : Days[m - 1];
}

struct TParts {
    long long Serial; // the calendar day, after rounding the time
    int Year, Month, Day, Hour, Minute, Second, Msec;
};

TParts SplitDateTime(TDateTime dt) {
    // The finite test is needed because a NaN fails both comparisons and would reach the integer
    // cast. The lower bound is a day below MinSerial since, before day 0, the time of day moves
    // the value away from zero: noon of the first day is MinSerial - 0.5.
    if (!std::isfinite(dt) || dt <= static_cast<double>(MinSerial - 1) ||
        dt >= static_cast<double>(MaxSerial + 1))
        throw ELumkoError(FormatStr("Invalid date and time value %g", dt));
    TParts p{};
    // Truncation towards zero suits the sign rule: -1.25 splits into day -1 and 0.25 of a day,
    // 06:00.
    p.Serial = static_cast<long long>(std::trunc(dt));
    // Rounding, not truncation: 10:20:30 is stored as a fraction a hair below its exact value.
    long long ms = std::llround(std::fabs(dt - static_cast<double>(p.Serial)) * MSecsPerDay);
    // Rounding can reach a full 24 hours, as 0.999999999 of a day does; the time then becomes
    // 00:00 and the day moves on, also for negative days.
    if (ms >= MSecsPerDay) {
        ms -= MSecsPerDay;
        ++p.Serial;
    }
    CivilFromDays(p.Serial - UnixEpochSerial, p.Year, p.Month, p.Day);
    p.Hour = static_cast<int>(ms / 3600000);
    p.Minute = static_cast<int>(ms / 60000 % 60);
    p.Second = static_cast<int>(ms / 1000 % 60);
    p.Msec = static_cast<int>(ms % 1000);
    return p;
}

// Gives 1 for Sunday to 7 for Saturday. The extra + 7 keeps the remainder from being negative: day
// 0 gives -1, then 6, then 7.
int DayOfWeekOf(long long serial) {
    // Day 0 was a Saturday.
    return static_cast<int>(((serial - 1) % 7 + 7) % 7) + 1;
}

char UpperAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The position must not lie past the end of s, or the unsigned subtraction wraps round and the
// length test passes.
bool StartsWithNoCase(std::string_view s, size_t at, std::string_view prefix) {
    if (s.size() - at < prefix.size())
        return false;
    for (size_t k = 0; k < prefix.size(); ++k)
        if (UpperAscii(s[at + k]) != UpperAscii(prefix[k]))
            return false;
    return true;
}

// Renders one format into Out; the settings' own formats are rendered one level deep, so a
// format that names itself (a short date format of "ddddd") cannot recurse for ever.
class TDateFormatter {
public:
    // Both arguments are kept by reference and must outlive the formatter.
    TDateFormatter(const TParts& parts, const TFormatSettings& fs) : Parts(parts), Fs(fs) {}

    void Append(std::string_view format, int level);
    std::string Out;

private:
    const TParts& Parts;
    const TFormatSettings& Fs;

    void AppendNumber(int value, int digits);
    bool TwelveHourAhead(std::string_view format, size_t from) const;
};

// Pads with zeros but never cuts: 7 in two digits is "07", 12 in one digit is still "12".
void TDateFormatter::AppendNumber(int value, int digits) {
    std::string s = std::to_string(value);
    if (s.size() < static_cast<size_t>(digits))
        Out.append(static_cast<size_t>(digits) - s.size(), '0');
    Out += s;
}

// Whether a day-half code follows before the next hour, so this hour is 12-hour.
bool TDateFormatter::TwelveHourAhead(std::string_view format, size_t from) const {
    char quote = 0;
    for (size_t i = from; i < format.size(); ++i) {
        const char c = format[i];
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == 'a' || c == 'A') {
            // The first unquoted "a" settles the question, even when it begins no day-half code.
            return StartsWithNoCase(format, i, "am/pm") || StartsWithNoCase(format, i, "a/p") ||
                   StartsWithNoCase(format, i, "ampm");
        } else if (c == 'h' || c == 'H') {
            return false;
        }
    }
    return false;
}

void TDateFormatter::Append(std::string_view format, int level) {
    // The caller's format is level 0 and a settings format inside it level 1; anything nested
    // deeper adds nothing.
    if (level >= 2)
        return;
    char lastToken = ' ';
    // Stays set for the rest of this format once an hour or a day-half code sets it, but a nested
    // format starts afresh.
    bool twelveHour = false;
    size_t i = 0;
    while (i < format.size()) {
        const size_t start = i;
        const char starter = format[i++];
        char token = UpperAscii(starter);
        // Repeats of a letter, in either case, make one code.
        auto takeCount = [&] {
            while (i < format.size() && UpperAscii(format[i]) == UpperAscii(starter))
                ++i;
            return static_cast<int>(i - start);
        };
        if (token >= 'A' && token <= 'Z') {
            // Only letters change lastToken, so separators and quoted text between hour and minute
            // don't matter. In "h:mm m" the first group is minutes and, as lastToken is then N,
            // the second is the month.
            if (token == 'M' && lastToken == 'H')
                token = 'N';
            lastToken = token;
        }
        switch (token) {
        case 'Y':
            if (takeCount() <= 2)
                AppendNumber(Parts.Year % 100, 2);
            else
                AppendNumber(Parts.Year, 4);
            break;
        case 'M': {
            const int count = takeCount();
            if (count <= 2)
                AppendNumber(Parts.Month, count);
            else if (count == 3)
                Out += Fs.ShortMonthNames[Parts.Month - 1];
            else
                Out += Fs.LongMonthNames[Parts.Month - 1];
            break;
        }
        case 'D': {
            const int count = takeCount();
            if (count <= 2)
                AppendNumber(Parts.Day, count);
            else if (count == 3)
                Out += Fs.ShortDayNames[DayOfWeekOf(Parts.Serial) - 1];
            else if (count == 4)
                Out += Fs.LongDayNames[DayOfWeekOf(Parts.Serial) - 1];
            else if (count == 5)
                Append(Fs.ShortDateFormat, level + 1);
            else
                Append(Fs.LongDateFormat, level + 1);
            break;
        }
        case 'H': {
            // The whole run has to be consumed before looking ahead, or the remaining letters of
            // "hh" would be taken for the next hour.
            const int count = std::min(takeCount(), 2);
            if (TwelveHourAhead(format, i))
                twelveHour = true;
            int h = Parts.Hour;
            // Hour 0 shows as 12, 12 stays, and 13 shows as 1.
            if (twelveHour)
                h = h == 0 ? 12 : h > 12 ? h - 12 : h;
            AppendNumber(h, count);
            break;
        }
        case 'N':
            AppendNumber(Parts.Minute, std::min(takeCount(), 2));
            break;
        case 'S':
            AppendNumber(Parts.Second, std::min(takeCount(), 2));
            break;
        case 'Z':
            AppendNumber(Parts.Msec, std::min(takeCount(), 3));
            break;
        case 'T':
            Append(takeCount() == 1 ? Fs.ShortTimeFormat : Fs.LongTimeFormat, level + 1);
            break;
        case 'A': {
            const bool pm = Parts.Hour >= 12;
            // The text is copied from the format itself, so its case is kept: in "am/pm" the "pm"
            // starts at offset 3, in "a/p" the "p" at offset 2.
            if (StartsWithNoCase(format, start, "am/pm")) {
                Out += format.substr(start + (pm ? 3 : 0), 2);
                i = start + 5;
                twelveHour = true;
            } else if (StartsWithNoCase(format, start, "a/p")) {
                Out += format.substr(start + (pm ? 2 : 0), 1);
                i = start + 3;
                twelveHour = true;
            } else if (StartsWithNoCase(format, start, "ampm")) {
                Out += pm ? Fs.TimePMString : Fs.TimeAMString;
                i = start + 4;
                twelveHour = true;
            } else {
                // No code matched, so only this one letter is copied and i already stands after
                // it.
                Out += starter;
            }
            break;
        }
        case 'C':
            takeCount();
            Append(Fs.ShortDateFormat, level + 1);
            // Tests the rounded parts, so a time within half a millisecond of midnight also counts
            // as midnight.
            if (Parts.Hour || Parts.Minute || Parts.Second || Parts.Msec) {
                Out += ' ';
                Append(Fs.LongTimeFormat, level + 1);
            }
            break;
        case '/':
            Out += Fs.DateSeparator;
            break;
        case ':':
            Out += Fs.TimeSeparator;
            break;
        case '\'':
        case '"': {
            // An unclosed literal runs to the end of the format.
            const size_t close = format.find(starter, i);
            const size_t end = close == std::string_view::npos ? format.size() : close;
            Out += format.substr(i, end - i);
            i = close == std::string_view::npos ? end : end + 1;
            break;
        }
        default:
            Out += starter;
            break;
        }
    }
}

} // namespace

TFormatSettings DefaultFormatSettings() {
    return TFormatSettings{};
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec) {
    // The year and month are tested before DaysInMonth is called, which relies on a valid month.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > DaysInMonth(year, month))
        throw ELumkoError(FormatStr("Invalid date %04d-%02d-%02d", year, month, day));
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
        msec < 0 || msec > 999)
        throw ELumkoError(
            FormatStr("Invalid time %02d:%02d:%02d.%03d", hour, minute, second, msec));
    const double date = static_cast<double>(DaysFromCivil(year, month, day) + UnixEpochSerial);
    const double time =
        static_cast<double>(((hour * 60LL + minute) * 60 + second) * 1000 + msec) / MSecsPerDay;
    // Before day 0 the time is subtracted: 1899-12-29 06:00 is day -1 and 0.25, stored as -1.25,
    // which SplitDateTime undoes.
    return date >= 0 ? date + time : date - time;
}

void DecodeDateTime(TDateTime dt, int& year, int& month, int& day, int& hour, int& minute,
                    int& second, int& msec) {
    const TParts p = SplitDateTime(dt);
    year = p.Year;
    month = p.Month;
    day = p.Day;
    hour = p.Hour;
    minute = p.Minute;
    second = p.Second;
    msec = p.Msec;
}

int DayOfWeek(TDateTime dt) {
    return DayOfWeekOf(SplitDateTime(dt).Serial);
}

TDateTime NowLocal() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    // Rounding down keeps the milliseconds within 0 to 999, the range EncodeDateTime accepts.
    const auto whole = floor<seconds>(now);
    const auto ms = duration_cast<milliseconds>(now - whole).count();
    const std::time_t t = system_clock::to_time_t(whole);
    std::tm tm{};
    if (!localtime_r(&t, &tm))
        throw ELumkoError("The system clock could not be read");
    // The tm structure counts years from 1900 and months from 0. Its seconds may be 60 in a leap
    // second, which EncodeDateTime would reject, hence the limit of 59.
    return EncodeDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                          std::min(tm.tm_sec, 59), static_cast<int>(ms));
}

std::string FormatDateTime(std::string_view format, TDateTime dt, const TFormatSettings& fs) {
    const TParts parts = SplitDateTime(dt);
    TDateFormatter formatter(parts, fs);
    formatter.Append(format.empty() ? std::string_view("c") : format, 0);
    // A member of a local object is not moved on return by itself, so the move is spelled out to
    // spare a copy.
    return std::move(formatter.Out);
}

std::string DateTimeToStr(TDateTime dt, const TFormatSettings& fs) {
    return FormatDateTime("c", dt, fs);
}
