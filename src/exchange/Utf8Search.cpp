/*
 * Turns a search text into the list of UTF-8 byte forms that each of its characters may take, so
 * that a search can compare stored bytes without decoding them. Utf8SearchPattern splits the text
 * into characters, gives those that match only themselves a single form, and finds the others'
 * forms by folding every character up to U+FFFF once. InstallUtf8SearchRules passes this and the
 * word test to the core, with PatternOfUtf8 as the adapter for patterns that arrive as UTF-8.
 */
#include "exchange/Utf8Search.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/CodePage.h"
#include "core/FindAll.h"

TUtf8Pattern Utf8SearchPattern(const QString& text, bool matchCase) {
    // Each character of the pattern: a pair of surrogates is one, and folds to itself, as
    // the editor's search has it.
    std::vector<std::u16string> chars;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            chars.push_back({text[i].unicode(), text[i + 1].unicode()});
            ++i;
        } else {
            chars.push_back({text[i].unicode()});
        }
    }
    std::vector<std::vector<std::string>> forms(chars.size());
    std::vector<std::pair<char16_t, size_t>> wanted; // folded unit, character index
    for (size_t k = 0; k < chars.size(); ++k) {
        // A lone surrogate must be handled here: the pass below skips surrogates and would leave
        // it without any form.
        if (chars[k].size() == 2 || matchCase || QChar::isSurrogate(chars[k][0]))
            forms[k].push_back(EncodeUtf16(chars[k], TCodePage::Utf8).Bytes);
        else
            wanted.push_back({QChar(chars[k][0]).toCaseFolded().unicode(), k});
    }
    // Every character of the same fold, in one pass over the plane.
    if (!wanted.empty()) {
        // Sorted so that lower_bound finds the first entry of a fold. For "aA" the entries are
        // ('a', 0) and ('a', 1), and both 'a' and 'A' are then added to both characters.
        std::sort(wanted.begin(), wanted.end());
        for (char32_t c = 0; c < 0x10000; ++c) {
            if (QChar::isSurrogate(c))
                continue;
            const char16_t folded = QChar(static_cast<char16_t>(c)).toCaseFolded().unicode();
            auto it = std::lower_bound(wanted.begin(), wanted.end(),
                                       std::pair<char16_t, size_t>{folded, 0});
            for (; it != wanted.end() && it->first == folded; ++it) {
                std::string f;
                AppendUtf8(f, c);
                forms[it->second].push_back(std::move(f));
            }
        }
    }
    return TUtf8Pattern(std::move(forms));
}

bool IsUnicodeWordChar(char32_t c, const void*) {
    // Must come before the cast, which would cut U+10041 down to 'A' and call it a letter.
    if (c >= 0x10000)
        return false;
    const QChar ch(static_cast<char16_t>(c));
    return ch.isLetterOrNumber() || ch == QLatin1Char('_');
}

static TUtf8Pattern PatternOfUtf8(std::string_view utf8, bool matchCase) {
    return Utf8SearchPattern(QString::fromStdU16String(DecodeToUtf16(utf8, TCodePage::Utf8)),
                             matchCase);
}

void InstallUtf8SearchRules() {
    SetUtf8SearchRules({PatternOfUtf8, IsUnicodeWordChar, nullptr});
}
