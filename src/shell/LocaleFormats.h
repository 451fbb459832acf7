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
