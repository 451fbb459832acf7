// The rules of the editor commands, on the editor's text as UTF-16 with '\n' as the one line
// break: shifting lines, the word at the caret, letter case kept within a code page, the Dos
// and Win conversion, appending a line and the clipboard capture. Plain functions; the editor
// applies what they return.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/CodePage.h"

// What a shift does to the text: replace [From, To) by Text, then select [SelStart, SelEnd).
// Changed is false when nothing is shifted; only the selection then changes.
struct TShiftEdit {
    bool Changed = false;
    int32_t From = 0;
    int32_t To = 0;
    std::u16string Text;
    int32_t SelStart = 0;
    int32_t SelEnd = 0;
};

// Shifts the lines the selection [start, end) touches right (two blanks in front of every
// line that is not empty) or left (up to two leading blanks removed). A selection that ends
// just after a line break does not take in the next line. Nothing selected: nothing to do
// (Changed false, SelStart == SelEnd == start).
TShiftEdit ShiftLines(std::u16string_view text, int32_t start, int32_t end, bool right);

// The word around position pos: [start, end) of the run of word characters that holds or
// touches pos; start == end when there is none.
void WordAt(std::u16string_view text, int32_t pos, const std::function<bool(char16_t)>& isWord,
            int32_t& start, int32_t& end);

// What each character of a code page becomes when its case is changed: map(c) as the locale
// has it, kept only when it is one character the page holds, so a case change never makes a
// character the page cannot store (UTF-8 holds them all).
class TCaseTable {
public:
    TCaseTable(TCodePage cp, const std::function<std::u32string(char32_t)>& map);
    // Characters outside the page stay as they are.
    std::u16string Apply(std::u16string_view text) const;

private:
    std::array<char16_t, 65536> FMap{};
};

// The two conversions of the whole text: "Dos" reads the text's bytes (in the notebook's code
// page cp) as CP866 and writes them as Windows-1251, "Win" the other way round. A character
// the page cannot hold, or whose byte has no counterpart, stays as it was. Every line ends
// with a break afterwards, the last one too (an empty text stays empty).
enum class TDosWin { Dos, Win };
std::u16string ConvertDosWin(std::u16string_view text, TCodePage cp, TDosWin command);

// Appending line to the text: what to insert at the end (the caret goes after it). An empty
// text or one that ends with a break takes line, plus a break unless the text was empty;
// otherwise a break and line.
std::u16string AppendLine(std::u16string_view text, std::u16string_view line);

// The capture of clipboard text: a separator line of 30 '-', the clip, then an empty line
// appended, all of it inserted at the end of the text. Line breaks of clip become '\n'.
inline constexpr int ClipSeparatorLength = 30;
std::u16string CaptureInsertion(std::u16string_view text, std::u16string_view clip);
