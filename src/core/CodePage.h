// The encodings of notebook text (single-byte code pages, or UTF-8) and their conversion to
// and from Unicode. Notebook text stays in its encoding's bytes everywhere in the core; these
// functions are used only where text meets a widget, the clipboard, a text file or the
// command-line tool. Every byte of every page decodes to exactly one character and encodes back
// to itself. In UTF-8 a byte that is no part of a well-formed sequence decodes to the lone
// surrogate U+DC00 + byte (U+DC80..U+DCFF), which encodes back to that byte, so such bytes
// survive editing; shown, it is the replacement character.
// Plain functions over built-in tables; nothing here owns state beyond those tables.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

enum class TCodePage { Win1251 = 1251, Win1252 = 1252, Dos866 = 866, Utf8 = 65001 };

// The character an invalid UTF-8 byte (0x80..0xFF) decodes to, and back.
inline constexpr char32_t EscapedByte(unsigned char byte) { return 0xDC00 + byte; }
inline constexpr bool IsEscapedByte(char32_t ch) { return ch >= 0xDC80 && ch <= 0xDCFF; }

inline constexpr bool IsSingleByte(TCodePage cp) { return cp != TCodePage::Utf8; }

// 1251, 1252, 866 or 65001 (UTF-8); any other number is no encoding this program knows.
std::optional<TCodePage> CodePageFromNumber(int number);

// The character a byte stands for. Bytes the official tables leave undefined stand for the C1
// control of the same value (0x81 -> U+0081), as the platform converter has it. In UTF-8 a
// byte alone is a character only below 0x80; others give their escape (EscapedByte).
char32_t ByteToUnicode(unsigned char byte, TCodePage cp);

// The byte that holds a character in the page, if the page holds it in one byte.
std::optional<unsigned char> UnicodeToByte(char32_t ch, TCodePage cp);
// The single-byte page's byte for each character of the BMP (0x10000 entries), 0 for those it
// lacks and for ASCII (which is its own byte): for converters that look up every character.
const unsigned char* PageByteTable(TCodePage cp);

std::u16string DecodeToUtf16(std::string_view bytes, TCodePage cp); // for QString
// Invalid UTF-8 bytes come out as U+FFFD: the result is always valid UTF-8.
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

// A surrogate pair is one character; a lone surrogate is a bad character of its own value,
// except an escaped byte in UTF-8, which becomes its byte again.
TEncoded EncodeUtf16(std::u16string_view text, TCodePage cp);
// Each ill-formed UTF-8 sequence (its maximal part, as Unicode counts them) is one bad
// character, reported as U+FFFD.
TEncoded EncodeUtf8(std::string_view utf8, TCodePage cp);
// Strict: no overlong forms, no surrogates, nothing past U+10FFFF, no truncated sequence.
bool IsValidUtf8(std::string_view bytes);
// The bytes of the first character of utf8: a whole sequence, or the maximal part of an
// ill-formed one (at least 1); 0 for an empty text.
size_t Utf8CharLength(std::string_view utf8);
// Stored text cut for showing (see CutText): between characters of its encoding.
std::string CutStoredText(std::string_view bytes, TCodePage cp);
// Appends one code point as UTF-8.
void AppendUtf8(std::string& out, char32_t ch);

// From one encoding to another; between single-byte pages the result has the input's length.
TEncoded Recode(std::string_view bytes, TCodePage from, TCodePage to);
TEncoded DosToWin(std::string_view bytes); // CP866 -> Windows-1251
TEncoded WinToDos(std::string_view bytes); // Windows-1251 -> CP866
