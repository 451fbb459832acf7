#include "core/Insertion.h"

#include <cstring>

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
    if (std::memchr(bytes.data(), 0, bytes.size()))
        return TInsertConcern::NotText;
    if (bytes.size() > MaxPlainInsertSize)
        return TInsertConcern::TooLarge;
    return TInsertConcern::None;
}
