#include "core/InfoList.h"

#include <algorithm>

namespace {

// Keys are compared without regard to case: ASCII letters, and the Cyrillic letters of the
// notebook code page, whose upper and lower cases are 0x20 apart (0xA8/0xB8 for Yo).
unsigned char FoldCase(unsigned char c) {
    if (c >= 'a' && c <= 'z')
        return static_cast<unsigned char>(c - 0x20);
    if (c >= 0xE0)
        return static_cast<unsigned char>(c - 0x20);
    if (c == 0xB8)
        return 0xA8;
    return c;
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
        return line.find('=') != std::string::npos && SameKey(KeyOf(line), key);
    });
    if (value.empty()) {
        if (it != Lines.end())
            Lines.erase(it);
        return;
    }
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
    Lines.clear();
    const size_t nul = text.find('\0');
    if (nul != std::string_view::npos)
        text = text.substr(0, nul);
    size_t pos = 0;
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
