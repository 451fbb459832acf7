/*
 * Keeps a notebook's header as raw key=value lines and looks values up by scanning from the top,
 * so with duplicate keys the first line counts. Keys are matched through a case-folding table that
 * serves the comparison only and leaves the stored bytes alone. Writing the text out and reading
 * it back gives the same lines, as long as none of them holds a line break or NUL.
 */
#include "core/InfoList.h"

#include <algorithm>
#include <array>

#include "core/CodePage.h"

namespace {

// Keys are compared without regard to case as letters of the notebook code page, Windows-1251:
// ASCII and every Cyrillic letter of the page (Ukrainian, Belarusian and Serbian ones too).
// The program's own keys are ASCII, which folds alike in every page.
char32_t LowerLetter(char32_t c) {
    // Capital and small letters lie 0x20 apart in these two ranges and 0x50 apart in the next:
    // 0x0404 becomes 0x0454.
    if ((c >= U'A' && c <= U'Z') || (c >= 0x0410 && c <= 0x042F))
        return c + 0x20;
    if (c >= 0x0400 && c <= 0x040F)
        return c + 0x50;
    if (c == 0x0490)
        return 0x0491;
    return c;
}

unsigned char FoldCase(unsigned char c) {
    static const std::array<unsigned char, 256> table = [] {
        std::array<unsigned char, 256> t{};
        for (size_t b = 0; b < t.size(); ++b) {
            const auto byte = static_cast<unsigned char>(b);
            const char32_t lower = LowerLetter(ByteToUnicode(byte, TCodePage::Win1251));
            // A small letter without a byte in the page leaves the byte as it was.
            t[b] = UnicodeToByte(lower, TCodePage::Win1251).value_or(byte);
        }
        return t;
    }();
    return table[c];
}

bool SameKey(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return FoldCase(static_cast<unsigned char>(x)) ==
                      FoldCase(static_cast<unsigned char>(y));
           });
}

std::string_view KeyOf(std::string_view line) {
    const size_t eq = line.find('=');
    return eq == std::string_view::npos ? std::string_view() : line.substr(0, eq);
}

} // namespace

std::string TInfoList::Value(std::string_view key) const {
    for (const std::string& line : Lines) {
        const size_t eq = line.find('=');
        if (eq != std::string::npos && SameKey(std::string_view(line).substr(0, eq), key))
            return line.substr(eq + 1);
    }
    return {};
}

void TInfoList::SetValue(std::string_view key, std::string_view value) {
    auto it = std::find_if(Lines.begin(), Lines.end(), [&](const std::string& line) {
        // KeyOf gives an empty key for a line without '=', so without the first test an empty key
        // would match such a line.
        return line.find('=') != std::string::npos && SameKey(KeyOf(line), key);
    });
    if (value.empty()) {
        if (it != Lines.end())
            Lines.erase(it);
        return;
    }
    // The line is complete before the old one is overwritten, so key and value may be views into
    // the old one.
    std::string line(key);
    line += '=';
    line += value;
    if (it != Lines.end())
        *it = std::move(line);
    else
        Lines.push_back(std::move(line));
}

size_t TInfoList::TextSize() const {
    size_t n = 0;
    for (const std::string& line : Lines)
        n += line.size() + 2;
    return n;
}

std::string TInfoList::Text() const {
    std::string text;
    text.reserve(TextSize());
    for (const std::string& line : Lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

void TInfoList::SetText(std::string_view text) {
    // The old lines go first, so text must not be a view into them.
    Lines.clear();
    const size_t nul = text.find('\0');
    if (nul != std::string_view::npos)
        text = text.substr(0, nul);
    size_t pos = 0;
    // A break at the very end starts no further line: "a\r\n\r\nb\r\n" gives "a", an empty line
    // and "b".
    while (pos < text.size()) {
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) {
            Lines.emplace_back(text.substr(pos));
            break;
        }
        Lines.emplace_back(text.substr(pos, end - pos));
        pos = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
    }
}
