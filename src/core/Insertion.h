// What the insertion commands put into a section, without the dialogs: the date and time
// entries of one moment, a file link, and how a file's bytes become section text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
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

// Inserting a file holds its text several times over for a while: the bytes read, their
// UTF-8 and UTF-16 forms, the editor's text, and the glyphs of a long line laid out (about 24
// bytes a character). A file is inserted only while this many bytes per byte of it are free.
inline constexpr uint64_t InsertMemoryPerByte = 32;
// Never more than this, whatever the memory: about half a NIB block (at most 2^31 - 1 bytes),
// since a section's text must stay within one and each LF of the file becomes CR LF there.
inline constexpr uint64_t MaxInsertSize = uint64_t{1} << 30;
// Why a file of fileSize bytes cannot be inserted while available bytes of memory are free
// (0: not known, then only MaxInsertSize counts); empty when it can. shownPath is the name
// the message gives.
std::string InsertSizeRefusal(std::string_view shownPath, uint64_t fileSize, uint64_t available);
// MemAvailable of a /proc/meminfo text, in bytes; 0 when it has none.
uint64_t MemAvailableOf(std::string_view meminfo);
// The memory the system has available now (Linux: MemAvailable); 0 when not known. Tests may
// put a probe of their own in place; nullptr restores the system's.
uint64_t AvailableMemory();
void SetMemoryProbe(uint64_t (*probe)());

// What to ask before inserting a file's bytes: nothing, or that it looks like no text
// (NUL bytes) or is large.
enum class TInsertConcern { None, NotText, TooLarge };
TInsertConcern InsertConcern(std::string_view bytes);
