// Single-byte code pages of notebook text and their conversion to and from Unicode.
// Notebook text stays in its code page's bytes everywhere in the core; these functions are
// used only where text meets a widget, the clipboard, a text file or the command-line tool.
// Every byte of every page decodes to exactly one character and encodes back to itself.
// Plain functions over built-in tables; nothing here owns state beyond those tables.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

enum class TCodePage { Win1251 = 1251, Win1252 = 1252, Dos866 = 866 };

// 1251, 1252 or 866; any other number is no page this program knows.
std::optional<TCodePage> CodePageFromNumber(int number);

// The character a byte stands for. Bytes the official tables leave undefined stand for the C1
// control of the same value (0x81 -> U+0081), as the platform converter has it.
char32_t ByteToUnicode(unsigned char byte, TCodePage cp);

// The byte that holds a character in the page, if the page holds it.
std::optional<unsigned char> UnicodeToByte(char32_t ch, TCodePage cp);

std::u16string DecodeToUtf16(std::string_view bytes, TCodePage cp); // for QString
std::string DecodeToUtf8(std::string_view bytes, TCodePage cp);

// Result of an encoding: characters the page cannot hold are never silently lost: they are
// counted and the first one is reported (Bytes holds one '?' for each, for callers that
// decide, after asking the user, to go on anyway).
struct TEncoded {
    std::string Bytes;
    size_t BadCount = 0;
    size_t FirstBad =
        std::string::npos; // offset of the first bad character in the input (code units)
    char32_t FirstBadChar = 0;
    bool Ok() const { return BadCount == 0; }
};

// A surrogate pair is one character; a lone surrogate is a bad character of its own value.
TEncoded EncodeUtf16(std::u16string_view text, TCodePage cp);
// Each ill-formed UTF-8 sequence (its maximal part, as Unicode counts them) is one bad
// character, reported as U+FFFD.
TEncoded EncodeUtf8(std::string_view utf8, TCodePage cp);
// Strict: no overlong forms, no surrogates, nothing past U+10FFFF, no truncated sequence.
bool IsValidUtf8(std::string_view bytes);
// The bytes of the first character of utf8: a whole sequence, or the maximal part of an
// ill-formed one (at least 1); 0 for an empty text.
size_t Utf8CharLength(std::string_view utf8);
// Appends one code point as UTF-8.
void AppendUtf8(std::string& out, char32_t ch);

// Byte for byte from one page to another; the result always has the input's length.
TEncoded Recode(std::string_view bytes, TCodePage from, TCodePage to);
TEncoded DosToWin(std::string_view bytes); // CP866 -> Windows-1251
TEncoded WinToDos(std::string_view bytes); // Windows-1251 -> CP866
