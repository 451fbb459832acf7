/*
 * Prepares what goes into a section: date strings, file links, and checks on a file before its
 * text is inserted. The size check works on numbers alone, while the byte check needs the content
 * already read. Available memory comes from a replaceable probe, the only changeable state here. A
 * result of 0 means unknown from the parsing through to the size check, where it switches the
 * memory limit off.
 */
#include "core/Insertion.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>

#include "core/Errors.h"

// Entry i belongs to DateTimeFormats[i], so a position in the list also identifies its format.
std::vector<std::string> DateTimeEntries(TDateTime moment, const TFormatSettings& fs) {
    std::vector<std::string> entries;
    entries.reserve(DateTimeFormats.size());
    for (const char* format : DateTimeFormats)
        entries.push_back(FormatDateTime(format, moment, fs));
    return entries;
}

static bool IsUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           c == '-' || c == '.' || c == '_' || c == '~';
}

std::string FileUri(std::string_view path) {
    static const char Hex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    const bool drive = path.size() >= 2 && path[1] == ':' &&
                       ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    if (drive) {
        uri += '/';
        uri.append(path.substr(0, 2));
        path.remove_prefix(2);
    } else if (path.empty() || path[0] != '/') {
        uri += '/';
    }
    for (const char ch : path) {
        const auto c = static_cast<unsigned char>(ch);
        // A backslash is a separator only after a drive; in other paths it is part of a name and
        // becomes "%5C".
        if (IsUnreserved(c) || c == '/' || (drive && c == '\\')) {
            uri += c == '\\' ? '/' : ch;
        } else {
            uri += '%';
            uri += Hex[c >> 4];
            uri += Hex[c & 15];
        }
    }
    return uri;
}

TInsertConcern InsertConcern(std::string_view bytes) {
    // Tested first, so a large file with a NUL byte is reported as NotText.
    if (std::memchr(bytes.data(), 0, bytes.size()))
        return TInsertConcern::NotText;
    if (bytes.size() > MaxPlainInsertSize)
        return TInsertConcern::TooLarge;
    return TInsertConcern::None;
}

static long long Megabytes(uint64_t bytes) {
    // Rounds up, so a file one byte over the 1024 MB limit is shown as 1025 MB, not as equal to
    // it.
    return static_cast<long long>((bytes + (1u << 20) - 1) >> 20);
}

std::string InsertSizeRefusal(std::string_view shownPath, uint64_t fileSize, uint64_t available) {
    const std::string path(shownPath);
    if (fileSize > MaxInsertSize)
        return FormatStr("The file \"%s\" is too large to insert: it is %lld MB, and at most "
                         "%lld MB can be inserted.",
                         path.c_str(), Megabytes(fileSize), Megabytes(MaxInsertSize));
    // Dividing avoids the overflow that fileSize times InsertMemoryPerByte could bring; with 320
    // MB available, a file of up to 10 MB passes.
    if (available != 0 && fileSize > available / InsertMemoryPerByte)
        return FormatStr("The file \"%s\" is too large to insert: its %lld MB of text need more "
                         "memory than is available (%lld MB).",
                         path.c_str(), Megabytes(fileSize), Megabytes(available));
    return {};
}

uint64_t MemAvailableOf(std::string_view meminfo) {
    constexpr std::string_view Key = "MemAvailable:";
    for (size_t at = 0; at < meminfo.size();) {
        size_t end = meminfo.find('\n', at);
        if (end == std::string_view::npos)
            end = meminfo.size();
        std::string_view line = meminfo.substr(at, end - at);
        at = end + 1;
        if (line.substr(0, Key.size()) != Key)
            continue;
        line.remove_prefix(Key.size());
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        uint64_t kb = 0;
        size_t digits = 0;
        for (; digits < line.size() && line[digits] >= '0' && line[digits] <= '9'; ++digits) {
            if (kb > (std::numeric_limits<uint64_t>::max() >> 10) / 10)
                return 0;
            kb = kb * 10 + static_cast<uint64_t>(line[digits] - '0');
        }
        // The kernel gives it in kB; anything else is not understood.
        if (digits == 0 || line.substr(digits) != " kB")
            return 0;
        return kb << 10;
    }
    return 0;
}

static uint64_t SystemMemory() {
    std::ifstream in("/proc/meminfo", std::ios::binary);
    if (!in)
        return 0;
    // Read up to the end of the stream, as files under /proc report a size of 0.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return MemAvailableOf(text);
}

static uint64_t (*MemoryProbe)() = SystemMemory;

uint64_t AvailableMemory() {
    return MemoryProbe();
}

void SetMemoryProbe(uint64_t (*probe)()) {
    // MemoryProbe is never null, so AvailableMemory can call it unchecked.
    MemoryProbe = probe ? probe : SystemMemory;
}
