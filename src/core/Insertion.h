// What the insertion commands put into a section, without the dialogs: the date and time
// entries of one moment, a file link, and how a file's bytes become section text.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/CodePage.h"
#include "core/DateTime.h"

// The formats of the date and time dialog, in the order of its list.
inline constexpr std::array<const char*, 14> DateTimeFormats = {
    "ddddd", "d/m/yy", "mm/dd/yyyy", "yyyy/mm/dd", "dd/mmm/yyyy", "dddddd", "dddd, mmmm dd",
    "c",     "t",      "tt",         "h:m ampm",   "h:mm am/pm",  "hh:mm ampm", "hh:mm:ss ampm"};

// The moment in every format, in table order; UTF-8.
std::vector<std::string> DateTimeEntries(TDateTime moment, const TFormatSettings& fs);

// A file:// URI for an absolute path (file-name bytes, UTF-8 on this platform): every byte
// but the unreserved characters and the "/" separators is percent-encoded (RFC 3986), so a
// blank is "%20" and "#", "%", "?" and non-ASCII no longer end or change the path. A Windows
// path ("C:\x") keeps its drive and gets forward slashes.
std::string FileUri(std::string_view path);

// Files at most this large are inserted without asking.
inline constexpr size_t MaxPlainInsertSize = 16u << 20;

// What to ask before inserting a file's bytes: nothing, or that it looks like no text
// (NUL bytes) or is large.
enum class TInsertConcern { None, NotText, TooLarge };
TInsertConcern InsertConcern(std::string_view bytes);
