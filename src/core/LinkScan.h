// Links in a line of text: URLs (a known scheme, or a host that starts with "www." or
// "ftp.") and bare e-mail addresses. Plain functions on UTF-16; the editor marks what they
// find in the lines it shows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class TLinkKind { Url, Email };

struct TLinkSpan {
    int32_t Start = 0;
    int32_t Length = 0;
    TLinkKind Kind = TLinkKind::Url;
    bool operator==(const TLinkSpan&) const = default;
};

// The links of one line, in order, not overlapping. A link ends at a blank, a control
// character or one of <>"{}|\^`; closing punctuation at its end (.,;:!?'") is not part of
// it, nor is a closing bracket that has no opening one inside the link.
std::vector<TLinkSpan> FindLinks(std::u16string_view line);

// The address a URL's text opens: a bare "www." or "ftp." host gains its scheme.
std::u16string LinkTarget(std::u16string_view url);
