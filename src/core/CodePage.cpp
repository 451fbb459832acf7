#include "core/CodePage.h"

#include "core/Errors.h"
#include "core/ParallelWork.h"
#include "core/uUtils.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

// Upper halves (bytes 0x80..0xFF) of the three pages, generated once from Python's codecs;
// the lower half of every page is ASCII. Bytes undefined there (0x98 in 1251; 0x81, 0x8D,
// 0x8F, 0x90, 0x9D in 1252) hold the C1 control of the same value.
constexpr char16_t Win1251Upper[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F, // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, // B8
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, // C0
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, // C8
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, // D0
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F, // D8
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, // E0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, // E8
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, // F0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F, // F8
};

constexpr char16_t Win1252Upper[128] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 98
    0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7, // A0
    0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF, // A8
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7, // B0
    0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF, // B8
    0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7, // C0
    0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF, // C8
    0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7, // D0
    0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF, // D8
    0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7, // E0
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF, // E8
    0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F7, // F0
    0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF, // F8
};

constexpr char16_t Dos866Upper[128] = {
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, // 80
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, // 88
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, // 90
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F, // 98
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, // A0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, // D8
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, // E0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F, // E8
    0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E, // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0, // F8
};

using TDecodeTable = std::array<char16_t, 256>;

static constexpr TDecodeTable MakeDecodeTable(const char16_t (&upper)[128]) {
    TDecodeTable table{};
    for (int b = 0; b < 128; ++b) {
        table[b] = static_cast<char16_t>(b);
        table[128 + b] = upper[b];
    }
    return table;
}

constexpr TDecodeTable Win1251Table = MakeDecodeTable(Win1251Upper);
constexpr TDecodeTable Win1252Table = MakeDecodeTable(Win1252Upper);
constexpr TDecodeTable Dos866Table = MakeDecodeTable(Dos866Upper);

// Character -> byte for the whole BMP. No page puts a non-ASCII character on an ASCII byte,
// so 0 marks "not held" for every character from U+0080 on.
using TReverseTable = std::array<unsigned char, 0x10000>;

static std::unique_ptr<TReverseTable> BuildReverse(const TDecodeTable& table) {
    auto reverse = std::make_unique<TReverseTable>();
    reverse->fill(0);
    for (int b = 0x80; b < 256; ++b)
        (*reverse)[table[b]] = static_cast<unsigned char>(b);
    return reverse;
}

static const TDecodeTable& DecodeTableOf(TCodePage cp) {
    switch (cp) {
    case TCodePage::Win1251:
        return Win1251Table;
    case TCodePage::Win1252:
        return Win1252Table;
    case TCodePage::Dos866:
        return Dos866Table;
    case TCodePage::Utf8:
        break;
    }
    throw ELumkoError(FormatStr("Unknown code page %d", static_cast<int>(cp)));
}

// Built on first use only: most runs touch one page.
static const TReverseTable& ReverseTableOf(TCodePage cp) {
    switch (cp) {
    case TCodePage::Win1251: {
        static const std::unique_ptr<TReverseTable> reverse = BuildReverse(Win1251Table);
        return *reverse;
    }
    case TCodePage::Win1252: {
        static const std::unique_ptr<TReverseTable> reverse = BuildReverse(Win1252Table);
        return *reverse;
    }
    case TCodePage::Dos866: {
        static const std::unique_ptr<TReverseTable> reverse = BuildReverse(Dos866Table);
        return *reverse;
    }
    case TCodePage::Utf8:
        break;
    }
    throw ELumkoError(FormatStr("Unknown code page %d", static_cast<int>(cp)));
}

const unsigned char* PageByteTable(TCodePage cp) {
    return ReverseTableOf(cp).data();
}

// 0 when the page does not hold ch (ch >= 0x80).
static unsigned char LookUpByte(const TReverseTable& reverse, char32_t ch) {
    return ch < 0x10000 ? reverse[ch] : 0;
}

// Length of the run of ASCII bytes at the start of p, eight bytes at a time.
static size_t AsciiRun(const char* p, size_t n) {
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t word;
        std::memcpy(&word, p + i, 8);
        if (const uint64_t high = word & 0x8080808080808080ULL) {
            // Straight to the first byte that is not ASCII.
            if constexpr (std::endian::native == std::endian::little)
                return i + static_cast<size_t>(std::countr_zero(high) / 8);
            break;
        }
    }
    while (i < n && static_cast<unsigned char>(p[i]) < 0x80)
        ++i;
    return i;
}

static bool IsAsciiOnly(std::string_view bytes) {
    return AsciiRun(bytes.data(), bytes.size()) == bytes.size();
}

void AppendUtf8(std::string& out, char32_t ch) {
    if (ch < 0x80) {
        out += static_cast<char>(ch);
    } else if (ch < 0x800) {
        out += static_cast<char>(0xC0 | (ch >> 6));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    } else if (ch < 0x10000) {
        out += static_cast<char>(0xE0 | (ch >> 12));
        out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (ch >> 18));
        out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    }
}

struct TUtf8Char {
    char32_t Ch;
    size_t Len; // bytes taken; for an ill-formed sequence its maximal part, at least 1
    bool Ok;
};

// Reads one sequence starting at a non-ASCII byte p[0]; n >= 1 bytes are available.
static TUtf8Char ReadUtf8(const unsigned char* p, size_t n) {
    const unsigned char lead = p[0];
    size_t tail;
    char32_t ch;
    // The second byte's range also excludes overlong forms, surrogates and > U+10FFFF.
    unsigned char lo = 0x80, hi = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        tail = 1;
        ch = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        tail = 2;
        ch = lead & 0x0F;
        if (lead == 0xE0)
            lo = 0xA0;
        else if (lead == 0xED)
            hi = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        tail = 3;
        ch = lead & 0x07;
        if (lead == 0xF0)
            lo = 0x90;
        else if (lead == 0xF4)
            hi = 0x8F;
    } else {
        return {0xFFFD, 1, false};
    }
    for (size_t k = 1; k <= tail; ++k) {
        if (k >= n || p[k] < lo || p[k] > hi)
            return {0xFFFD, k, false};
        ch = (ch << 6) | (p[k] & 0x3F);
        lo = 0x80;
        hi = 0xBF;
    }
    return {ch, tail + 1, true};
}

static void NoteBad(TEncoded& result, size_t offset, char32_t ch) {
    if (result.BadCount++ == 0) {
        result.FirstBad = offset;
        result.FirstBadChar = ch;
    }
}

std::optional<TCodePage> CodePageFromNumber(int number) {
    switch (number) {
    case 1251:
        return TCodePage::Win1251;
    case 1252:
        return TCodePage::Win1252;
    case 866:
        return TCodePage::Dos866;
    case 65001:
        return TCodePage::Utf8;
    default:
        return std::nullopt;
    }
}

char32_t ByteToUnicode(unsigned char byte, TCodePage cp) {
    if (cp == TCodePage::Utf8)
        return byte < 0x80 ? byte : EscapedByte(byte);
    return DecodeTableOf(cp)[byte];
}

std::optional<unsigned char> UnicodeToByte(char32_t ch, TCodePage cp) {
    if (ch < 0x80)
        return static_cast<unsigned char>(ch);
    if (cp == TCodePage::Utf8) {
        if (IsEscapedByte(ch))
            return static_cast<unsigned char>(ch - 0xDC00);
        return std::nullopt;
    }
    if (const unsigned char b = LookUpByte(ReverseTableOf(cp), ch))
        return b;
    return std::nullopt;
}

static void AppendUtf16(std::u16string& out, char32_t ch) {
    if (ch < 0x10000) {
        out += static_cast<char16_t>(ch);
    } else {
        out += static_cast<char16_t>(0xD800 + ((ch - 0x10000) >> 10));
        out += static_cast<char16_t>(0xDC00 + ((ch - 0x10000) & 0x3FF));
    }
}

// UTF-8 to UTF-16, each byte of an ill-formed sequence as its escape.
static std::u16string Utf8ToUtf16(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    const char* p = bytes.data();
    const size_t n = bytes.size();
    for (size_t i = 0; i < n;) {
        const size_t run = AsciiRun(p + i, n - i);
        const size_t at = out.size();
        out.resize(at + run);
        for (size_t k = 0; k < run; ++k)
            out[at + k] = static_cast<char16_t>(p[i + k]);
        i += run;
        if (i == n)
            break;
        const TUtf8Char c = ReadUtf8(reinterpret_cast<const unsigned char*>(p + i), n - i);
        if (c.Ok) {
            AppendUtf16(out, c.Ch);
        } else {
            for (size_t k = 0; k < c.Len; ++k)
                out += static_cast<char16_t>(EscapedByte(static_cast<unsigned char>(p[i + k])));
        }
        i += c.Len;
    }
    return out;
}

// UTF-8 made valid: each ill-formed sequence becomes U+FFFD.
static std::string ValidUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    const char* p = bytes.data();
    const size_t n = bytes.size();
    for (size_t i = 0; i < n;) {
        const size_t run = AsciiRun(p + i, n - i);
        out.append(p + i, run);
        i += run;
        if (i == n)
            break;
        const TUtf8Char c = ReadUtf8(reinterpret_cast<const unsigned char*>(p + i), n - i);
        if (c.Ok)
            out.append(p + i, c.Len);
        else
            AppendUtf8(out, 0xFFFD);
        i += c.Len;
    }
    return out;
}

std::u16string DecodeToUtf16(std::string_view bytes, TCodePage cp) {
    if (cp == TCodePage::Utf8)
        return Utf8ToUtf16(bytes);
    const TDecodeTable& table = DecodeTableOf(cp);
    std::u16string out(bytes.size(), u'\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        out[i] = table[static_cast<unsigned char>(bytes[i])];
    return out;
}

std::string DecodeToUtf8(std::string_view bytes, TCodePage cp) {
    if (cp == TCodePage::Utf8)
        return ValidUtf8(bytes);
    const TDecodeTable& table = DecodeTableOf(cp);
    std::string out;
    out.reserve(bytes.size());
    const char* p = bytes.data();
    const size_t n = bytes.size();
    for (size_t i = 0; i < n;) {
        const size_t run = AsciiRun(p + i, n - i);
        out.append(p + i, run);
        i += run;
        if (i < n)
            AppendUtf8(out, table[static_cast<unsigned char>(p[i++])]);
    }
    return out;
}

// UTF-16 to UTF-8; escaped bytes become their byte, other lone surrogates are bad.
static TEncoded Utf16ToUtf8(std::u16string_view text) {
    TEncoded result;
    result.Bytes.reserve(text.size() + text.size() / 2);
    std::string& out = result.Bytes;
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        const char16_t unit = text[i];
        if (unit < 0x80) {
            out += static_cast<char>(unit);
            ++i;
            continue;
        }
        if (unit < 0xD800 || unit > 0xDFFF) {
            AppendUtf8(out, unit);
            ++i;
            continue;
        }
        if (unit <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
                                (static_cast<char32_t>(text[i + 1]) - 0xDC00));
            i += 2;
            continue;
        }
        if (IsEscapedByte(unit)) {
            out += static_cast<char>(unit - 0xDC00);
        } else {
            NoteBad(result, i, unit);
            out += '?';
        }
        ++i;
    }
    return result;
}

TEncoded EncodeUtf16(std::u16string_view text, TCodePage cp) {
    if (cp == TCodePage::Utf8)
        return Utf16ToUtf8(text);
    const TReverseTable& reverse = ReverseTableOf(cp);
    TEncoded result;
    // One byte per character, and a character is at least one code unit.
    result.Bytes.resize(text.size());
    char* out = result.Bytes.data();
    size_t o = 0;
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        const char16_t unit = text[i];
        if (unit < 0x80) {
            out[o++] = static_cast<char>(unit);
            ++i;
            continue;
        }
        // A lone surrogate falls through as itself: no page holds one.
        char32_t ch = unit;
        size_t len = 1;
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            ch = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
                 (static_cast<char32_t>(text[i + 1]) - 0xDC00);
            len = 2;
        }
        if (const unsigned char b = LookUpByte(reverse, ch)) {
            out[o++] = static_cast<char>(b);
        } else {
            NoteBad(result, i, ch);
            out[o++] = '?';
        }
        i += len;
    }
    result.Bytes.resize(o);
    return result;
}

TEncoded EncodeUtf8(std::string_view utf8, TCodePage cp) {
    if (cp == TCodePage::Utf8) {
        TEncoded result;
        result.Bytes.reserve(utf8.size());
        const char* p = utf8.data();
        const size_t n = utf8.size();
        for (size_t i = 0; i < n;) {
            const size_t run = AsciiRun(p + i, n - i);
            result.Bytes.append(p + i, run);
            i += run;
            if (i == n)
                break;
            const TUtf8Char c = ReadUtf8(reinterpret_cast<const unsigned char*>(p + i), n - i);
            if (c.Ok) {
                result.Bytes.append(p + i, c.Len);
            } else {
                NoteBad(result, i, c.Ch);
                result.Bytes += '?';
            }
            i += c.Len;
        }
        return result;
    }
    const TReverseTable& reverse = ReverseTableOf(cp);
    TEncoded result;
    result.Bytes.resize(utf8.size());
    char* out = result.Bytes.data();
    size_t o = 0;
    const char* p = utf8.data();
    const size_t n = utf8.size();
    for (size_t i = 0; i < n;) {
        const size_t run = AsciiRun(p + i, n - i);
        std::memcpy(out + o, p + i, run);
        o += run;
        i += run;
        if (i == n)
            break;
        const TUtf8Char c = ReadUtf8(reinterpret_cast<const unsigned char*>(p + i), n - i);
        const unsigned char b = c.Ok ? LookUpByte(reverse, c.Ch) : 0;
        if (b) {
            out[o++] = static_cast<char>(b);
        } else {
            NoteBad(result, i, c.Ch);
            out[o++] = '?';
        }
        i += c.Len;
    }
    result.Bytes.resize(o);
    return result;
}

size_t Utf8CharLength(std::string_view utf8) {
    if (utf8.empty())
        return 0;
    if (static_cast<unsigned char>(utf8[0]) < 0x80)
        return 1;
    return ReadUtf8(reinterpret_cast<const unsigned char*>(utf8.data()), utf8.size()).Len;
}

#ifndef __SSE2__
// Whether the eight bytes at p are ASCII and two-byte characters only, whole ones (a lead byte
// in the last place may start a character that goes on in the next word): returns how many of
// them are checked so, 0 when the word needs the long way.
static size_t TwoByteWord(const unsigned char* p) {
    constexpr uint64_t High = 0x8080808080808080ULL;
    uint64_t w;
    std::memcpy(&w, p, 8);
    const uint64_t high = w & High;
    if (!high)
        return 8;
    const uint64_t bit6 = (w << 1) & High, bit5 = (w << 2) & High;
    uint64_t lead = high & bit6;
    const uint64_t cont = high & ~bit6;
    // No lead of a longer character, and no C0 or C1 (an overlong form: bits 4 to 1 clear).
    const uint64_t bits4to1 = w & 0x1E1E1E1E1E1E1E1EULL;
    const uint64_t nonzero = (bits4to1 + 0x7F7F7F7F7F7F7F7FULL) & High;
    if ((lead & bit5) || (lead & ~nonzero))
        return 0;
    size_t whole = 8;
    if (lead >> 63) {
        lead &= ~(uint64_t{1} << 63);
        whole = 7;
    }
    // Every lead byte followed by a continuation byte, and no other continuation byte.
    return (lead << 8) == cont ? whole : 0;
}
#endif

#ifdef __SSE2__
// Whether the sixteen bytes at p are ASCII and two-byte characters only, each lead byte
// followed by its continuation byte; carry tells (and is left telling) that the byte before
// them was a lead byte, so that the first may be its continuation.
static bool TwoByteBlock(const unsigned char* p, unsigned& carry) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(v));
    if (!high && !carry)
        return true;
    // As signed bytes: continuation bytes 0x80..0xBF are -128..-65, leads 0xC2..0xDF -62..-33.
    const unsigned cont = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(v, _mm_set1_epi8(-64))));
    const unsigned lead = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(-63)), _mm_cmplt_epi8(v, _mm_set1_epi8(-32)))));
    if ((high & ~cont & ~lead) || cont != (((lead << 1) | carry) & 0xFFFF))
        return false;
    carry = lead >> 15;
    return true;
}
#endif

static bool IsValidUtf8Part(std::string_view bytes) {
    const auto* u = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
#ifdef __SSE2__
    unsigned carry = 0;
#endif
    for (size_t i = 0; i < n;) {
#ifdef __SSE2__
        if (i + 16 <= n && TwoByteBlock(u + i, carry)) {
            i += 16;
            continue;
        }
        // The long way for a while, from the start of the character the last block ended in.
        i -= carry;
        carry = 0;
        const size_t until = std::min(n, i + 16);
#else
        if constexpr (std::endian::native == std::endian::little) {
            if (i + 8 <= n) {
                if (const size_t whole = TwoByteWord(u + i)) {
                    i += whole;
                    continue;
                }
            }
        }
        const size_t until = i + 1;
#endif
        while (i < until) {
            if (u[i] < 0x80) {
                ++i;
                continue;
            }
            const TUtf8Char c = ReadUtf8(u + i, n - i);
            if (!c.Ok)
                return false;
            i += c.Len;
        }
    }
#ifdef __SSE2__
    return carry == 0;
#else
    return true;
#endif
}

bool IsValidUtf8(std::string_view bytes) {
    // A big text is checked in parts by several threads. A part begins at a byte that is no
    // continuation byte (found within three bytes, or the part is invalid as it must be), so
    // no valid character is cut in two.
    constexpr size_t PartSize = size_t{4} << 20;
    const size_t parts = (bytes.size() + PartSize - 1) / PartSize;
    if (parts <= 1)
        return IsValidUtf8Part(bytes);
    const auto partStart = [&](size_t part) {
        size_t at = std::min(bytes.size(), part * PartSize);
        for (int k = 0; k < 3 && part > 0 && at < bytes.size() && (static_cast<unsigned char>(bytes[at]) & 0xC0) == 0x80; ++k)
            ++at;
        return at;
    };
    std::atomic<bool> valid{true};
    ParallelFor(parts, 1, [&](size_t begin, size_t end) {
        for (size_t part = begin; part < end && valid.load(std::memory_order_relaxed); ++part) {
            const size_t from = partStart(part), to = partStart(part + 1);
            if (from < to && !IsValidUtf8Part(bytes.substr(from, to - from)))
                valid = false;
        }
    });
    return valid;
}

TEncoded Recode(std::string_view bytes, TCodePage from, TCodePage to) {
    if (from == to) {
        TEncoded same;
        same.Bytes = bytes;
        return same;
    }
    if (from == TCodePage::Utf8 || to == TCodePage::Utf8) {
        // From a page every byte is a character that UTF-8 holds; from UTF-8 an escaped byte
        // is no character of any page, so it counts as not held.
        if (to == TCodePage::Utf8 && IsAsciiOnly(bytes)) {
            TEncoded ascii;
            ascii.Bytes = bytes;
            return ascii;
        }
        return EncodeUtf16(DecodeToUtf16(bytes, from), to);
    }
    const TDecodeTable& source = DecodeTableOf(from);
    const TReverseTable& target = ReverseTableOf(to);
    // Byte -> byte for this pair; -1 where the target lacks the character.
    std::array<int, 256> map;
    for (int b = 0; b < 256; ++b)
        map[b] = b < 0x80 ? b : (target[source[b]] ? target[source[b]] : -1);

    TEncoded result;
    result.Bytes.resize(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        if (map[b] >= 0) {
            result.Bytes[i] = static_cast<char>(map[b]);
        } else {
            NoteBad(result, i, source[b]);
            result.Bytes[i] = '?';
        }
    }
    return result;
}

TEncoded DosToWin(std::string_view bytes) {
    return Recode(bytes, TCodePage::Dos866, TCodePage::Win1251);
}

TEncoded WinToDos(std::string_view bytes) {
    return Recode(bytes, TCodePage::Win1251, TCodePage::Dos866);
}

std::string CutStoredText(std::string_view bytes, TCodePage cp) {
    return IsSingleByte(cp) ? CutCodePageText(bytes) : CutText(bytes);
}
