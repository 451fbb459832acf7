// The user's locale as the core's date and time settings: Qt's formats rewritten in the
// classic format language that FormatDateTime reads, with the locale's names.
#pragma once

#include <string>

#include "core/DateTime.h"

class QLocale;
class QString;

TFormatSettings FormatSettingsFromLocale(const QLocale& locale);

// A Qt date or time format in the classic language. The separator characters become "/" and
// ":" (which the classic language replaces by the settings' separators); other literal
// letters and signs are quoted; the time zone, which the classic language lacks, is dropped.
std::string ClassicFormat(const QString& qtFormat, const QString& dateSeparator,
                          const QString& timeSeparator);

// The locale whose collation sorts names for the user of locale. The C (POSIX) locale
// collates by code units, so "Beta" would come before "alpha"; for it the Unicode root
// collation is used instead, which is English's in ICU (English adds no tailoring).
QLocale CollationLocale(const QLocale& locale);
