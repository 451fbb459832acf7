/*
 * Works out text edits without touching the text handed in: some functions return only a piece to
 * insert or a range with its replacement, others the whole converted text. Line shifting rests on
 * two helpers that find the bounds of the line around a position. Character changes go through a
 * table indexed by UTF-16 code unit, set to identity first and overridden where a conversion
 * holds, so one unit becomes one unit. CaptureInsertion uses AppendLine twice, for the separator
 * and for the closing break.
 */
#include "core/EditRules.h"

#include <algorithm>
#include <vector>

namespace {

int32_t LineStartOf(std::u16string_view text, int32_t pos) {
    while (pos > 0 && text[static_cast<size_t>(pos - 1)] != u'\n')
        --pos;
    return pos;
}

// Gives the index of the break itself, or the text's size on the last line, so the result works as
// an exclusive end.
int32_t LineEndOf(std::u16string_view text, int32_t pos) {
    const auto size = static_cast<int32_t>(text.size());
    while (pos < size && text[static_cast<size_t>(pos)] != u'\n')
        ++pos;
    return pos;
}

} // namespace

TShiftEdit ShiftLines(std::u16string_view text, int32_t start, int32_t end, bool right) {
    const auto size = static_cast<int32_t>(text.size());
    start = std::clamp(start, 0, size);
    end = std::clamp(end, start, size);
    TShiftEdit edit;
    edit.SelStart = edit.SelEnd = start;
    if (start == end)
        return edit;
    // Stepping back onto the break keeps LineEndOf from running into the next line: for "a\nb"
    // with [0, 2) selected, end becomes 1 and only "a" is shifted.
    if (text[static_cast<size_t>(end - 1)] == u'\n')
        --end;
    const int32_t from = LineStartOf(text, start);
    const int32_t to = LineEndOf(text, end);
    std::u16string out;
    out.reserve(static_cast<size_t>(to - from) + 64);
    int32_t line = from;
    while (true) {
        const int32_t lineEnd = LineEndOf(text, line);
        const std::u16string_view body = text.substr(static_cast<size_t>(line),
                                                     static_cast<size_t>(lineEnd - line));
        // An empty line on a right shift takes the other branch, where the loop does not run and
        // nothing is added.
        if (!body.empty() && right) {
            out += u"  ";
            out += body;
        } else {
            size_t blanks = 0;
            while (!right && blanks < 2 && blanks < body.size() && body[blanks] == u' ')
                ++blanks;
            out += body.substr(blanks);
        }
        if (lineEnd >= to)
            break;
        out += u'\n';
        line = lineEnd + 1;
    }
    edit.From = from;
    edit.To = to;
    edit.SelStart = from;
    // A left shift of lines without leading blanks reproduces the text, which only this comparison
    // detects.
    edit.Changed = out != text.substr(static_cast<size_t>(from), static_cast<size_t>(to - from));
    edit.SelEnd = from + static_cast<int32_t>(edit.Changed ? out.size() : static_cast<size_t>(to - from));
    if (edit.Changed)
        edit.Text = std::move(out);
    return edit;
}

void WordAt(std::u16string_view text, int32_t pos, const std::function<bool(char16_t)>& isWord,
            int32_t& start, int32_t& end) {
    const auto size = static_cast<int32_t>(text.size());
    pos = std::clamp(pos, 0, size);
    start = pos;
    end = pos;
    while (start > 0 && isWord(text[static_cast<size_t>(start - 1)]))
        --start;
    while (end < size && isWord(text[static_cast<size_t>(end)]))
        ++end;
}

TCaseTable::TCaseTable(TCodePage cp, const std::function<std::u32string(char32_t)>& map) {
    for (size_t c = 0; c < FMap.size(); ++c)
        FMap[c] = static_cast<char16_t>(c);
    if (!IsSingleByte(cp)) {
        // UTF-8 holds every result: each character of one code unit maps as Unicode says.
        for (char32_t c = 0; c < 0x10000; ++c) {
            // Halves of surrogate pairs keep their identity entry, since mapping one alone would
            // break the pair.
            if (c >= 0xD800 && c <= 0xDFFF)
                continue;
            const std::u32string mapped = map(c);
            if (mapped.size() == 1 && mapped[0] <= 0xFFFF &&
                (mapped[0] < 0xD800 || mapped[0] > 0xDFFF))
                FMap[c] = static_cast<char16_t>(mapped[0]);
        }
        return;
    }
    for (int b = 0; b < 256; ++b) {
        const char32_t c = ByteToUnicode(static_cast<unsigned char>(b), cp);
        const std::u32string mapped = map(c);
        // A result of several characters, such as "SS" for "ß", is dropped because an entry holds
        // one unit.
        if (c > 0xFFFF || mapped.size() != 1 || mapped[0] > 0xFFFF)
            continue;
        if (UnicodeToByte(mapped[0], cp))
            FMap[c] = static_cast<char16_t>(mapped[0]);
    }
}

std::u16string TCaseTable::Apply(std::u16string_view text) const {
    std::u16string out(text);
    for (char16_t& c : out)
        c = FMap[c];
    return out;
}

std::u16string ConvertDosWin(std::u16string_view text, TCodePage cp, TDosWin command) {
    const bool toWin = command == TDosWin::Win;
    // Byte b of the page, read in the source page, written as the target page's byte of that
    // character; bytes without a counterpart keep their value.
    const TCodePage from = toWin ? TCodePage::Win1251 : TCodePage::Dos866;
    const TCodePage to = toWin ? TCodePage::Dos866 : TCodePage::Win1251;
    std::array<char16_t, 65536> map;
    for (size_t c = 0; c < map.size(); ++c)
        map[c] = static_cast<char16_t>(c);
    // With cp Win1251 and the Dos command, byte 0x80 shows as "Ђ"; CP866 reads it as "А", which
    // Win1251 stores as 0xC0, so "Ђ" becomes "А".
    for (int b = 0x80; b < 256; ++b) {
        const char32_t shown = ByteToUnicode(static_cast<unsigned char>(b), cp);
        const auto target = UnicodeToByte(ByteToUnicode(static_cast<unsigned char>(b), from), to);
        if (!target || shown > 0xFFFF)
            continue;
        const char32_t result = ByteToUnicode(*target, cp);
        if (result <= 0xFFFF)
            map[shown] = static_cast<char16_t>(result);
    }
    std::u16string out(text);
    for (char16_t& c : out)
        c = map[c];
    if (!out.empty() && out.back() != u'\n')
        out += u'\n';
    return out;
}

// Returns only the insertion: line "b" gives "b" for an empty text, "b\n" after "a\n" and "\nb"
// after "a".
std::u16string AppendLine(std::u16string_view text, std::u16string_view line) {
    std::u16string out;
    if (text.empty() || text.back() == u'\n') {
        out = line;
        if (!text.empty())
            out += u'\n';
    } else {
        out = u"\n";
        out += line;
    }
    return out;
}

std::u16string CaptureInsertion(std::u16string_view text, std::u16string_view clip) {
    std::u16string separator(ClipSeparatorLength, u'-');
    separator += u'\n';
    std::u16string out = AppendLine(text, separator);
    for (size_t i = 0; i < clip.size(); ++i) {
        // Both "\r\n" and a lone "\r" become one break, so "a\r\nb\rc" goes in as "a\nb\nc".
        if (clip[i] == u'\r') {
            out += u'\n';
            if (i + 1 < clip.size() && clip[i + 1] == u'\n')
                ++i;
        } else {
            out += clip[i];
        }
    }
    // The text now ends as out does, and is not empty.
    out += AppendLine(out, u"");
    return out;
}
