#include "core/LinkScan.h"

#include <array>

namespace {

constexpr std::array<std::u16string_view, 12> Schemes = {
    u"http://", u"https://", u"ftp://",   u"file://",   u"mailto:", u"news:",
    u"nntp://", u"telnet://", u"gopher://", u"wais://", u"prospero://", u"notes://"};

char16_t Lower(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

bool StartsWithNoCase(std::u16string_view text, size_t at, std::u16string_view prefix) {
    if (text.size() - at < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (Lower(text[at + i]) != prefix[i])
            return false;
    return true;
}

bool IsAsciiAlnum(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

// Characters that end a link wherever they stand.
bool EndsLink(char16_t c) {
    if (c <= u' ' || c == 0x7F || (c >= 0x80 && c <= 0x9F) || c == 0xA0 || c == 0x2028 ||
        c == 0x2029 || c == 0x3000)
        return true;
    switch (c) {
    case u'<': case u'>': case u'"': case u'{': case u'}': case u'|': case u'\\': case u'^':
    case u'`':
        return true;
    default:
        return false;
    }
}

// Characters of the part of an e-mail address before or after the '@'.
bool IsMailLocal(char16_t c) {
    return IsAsciiAlnum(c) || c == u'.' || c == u'_' || c == u'-' || c == u'+' || c == u'%';
}
bool IsMailHost(char16_t c) {
    return IsAsciiAlnum(c) || c == u'.' || c == u'-';
}

// The end of a link starting at start: up to the first character that ends it, less the
// closing punctuation and unmatched closing brackets at its end.
size_t LinkEnd(std::u16string_view text, size_t start) {
    size_t end = start;
    while (end < text.size() && !EndsLink(text[end]))
        ++end;
    // Open minus closed brackets inside the link, kept as its end is trimmed.
    int round = 0, square = 0;
    for (size_t i = start; i < end; ++i) {
        const char16_t c = text[i];
        round += c == u'(' ? 1 : c == u')' ? -1 : 0;
        square += c == u'[' ? 1 : c == u']' ? -1 : 0;
    }
    while (end > start) {
        const char16_t last = text[end - 1];
        const bool punctuation = last == u'.' || last == u',' || last == u';' || last == u':' ||
                                 last == u'!' || last == u'?' || last == u'\'' || last == u'*';
        const bool unmatched = (last == u')' && round < 0) || (last == u']' && square < 0);
        if (!punctuation && !unmatched)
            break;
        round += last == u')' ? 1 : last == u'(' ? -1 : 0;
        square += last == u']' ? 1 : last == u'[' ? -1 : 0;
        --end;
    }
    return end;
}

// A URL starting at i: the length of its prefix (scheme or "www."), or 0.
size_t UrlPrefix(std::u16string_view text, size_t i) {
    // Inside a word ("xhttp://") is no start.
    if (i > 0 && (IsAsciiAlnum(text[i - 1]) || text[i - 1] == u'.' || text[i - 1] == u'@'))
        return 0;
    for (std::u16string_view scheme : Schemes)
        if (StartsWithNoCase(text, i, scheme))
            return scheme.size();
    if (StartsWithNoCase(text, i, u"www.") || StartsWithNoCase(text, i, u"ftp."))
        return 4;
    return 0;
}

// A bare e-mail address whose '@' stands at at: [start, end), or start == end.
void MailAround(std::u16string_view text, size_t at, size_t from, size_t& start, size_t& end) {
    start = at;
    while (start > from && IsMailLocal(text[start - 1]))
        --start;
    while (start < at && text[start] == u'.')
        ++start;
    end = at + 1;
    while (end < text.size() && IsMailHost(text[end]))
        ++end;
    while (end > at + 1 && (text[end - 1] == u'.' || text[end - 1] == u'-'))
        --end;
    const std::u16string_view host = text.substr(at + 1, end - at - 1);
    const size_t dot = host.rfind(u'.');
    // A host with a dot that is neither first nor last, and a name in front.
    if (start == at || dot == std::u16string_view::npos || dot == 0 || dot + 1 >= host.size() ||
        host.front() == u'.')
        end = start;
}

} // namespace

std::vector<TLinkSpan> FindLinks(std::u16string_view line) {
    std::vector<TLinkSpan> links;
    size_t done = 0; // nothing before this is part of a new link
    for (size_t i = 0; i < line.size(); ++i) {
        const char16_t c = line[i];
        if (c == u'@') {
            size_t start = 0, end = 0;
            MailAround(line, i, done, start, end);
            if (end > start) {
                links.push_back({static_cast<int32_t>(start), static_cast<int32_t>(end - start),
                                 TLinkKind::Email});
                done = end;
                i = end - 1;
            }
            continue;
        }
        if (!IsAsciiAlnum(c))
            continue;
        const size_t prefix = UrlPrefix(line, i);
        if (prefix == 0)
            continue;
        const size_t end = LinkEnd(line, i);
        if (end <= i + prefix)
            continue;
        links.push_back(
            {static_cast<int32_t>(i), static_cast<int32_t>(end - i), TLinkKind::Url});
        done = end;
        i = end - 1;
    }
    return links;
}

std::u16string LinkTarget(std::u16string_view url) {
    if (StartsWithNoCase(url, 0, u"www."))
        return u"http://" + std::u16string(url);
    if (StartsWithNoCase(url, 0, u"ftp."))
        return u"ftp://" + std::u16string(url);
    return std::u16string(url);
}
