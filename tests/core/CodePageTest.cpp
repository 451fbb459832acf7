#include "core/CodePage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

static const TCodePage AllPages[] = {TCodePage::Win1251, TCodePage::Win1252, TCodePage::Dos866};

static std::string AllBytes() {
    std::string bytes;
    for (int b = 0; b < 256; ++b)
        bytes += static_cast<char>(b);
    return bytes;
}

TEST(CodePageTest, NumbersNameOnlyKnownPages) {
    EXPECT_EQ(CodePageFromNumber(1251), TCodePage::Win1251);
    EXPECT_EQ(CodePageFromNumber(1252), TCodePage::Win1252);
    EXPECT_EQ(CodePageFromNumber(866), TCodePage::Dos866);
    EXPECT_EQ(CodePageFromNumber(65001), TCodePage::Utf8);
    for (int number : {0, -1251, 437, 1250, 65000, 1200})
        EXPECT_FALSE(CodePageFromNumber(number).has_value()) << number;
}

TEST(CodePageTest, EveryByteRoundTripsThroughUtf16AndUtf8) {
    const std::string bytes = AllBytes();
    for (TCodePage cp : AllPages) {
        SCOPED_TRACE(static_cast<int>(cp));
        const std::u16string utf16 = DecodeToUtf16(bytes, cp);
        ASSERT_EQ(utf16.size(), 256u);
        for (int b = 0; b < 256; ++b)
            EXPECT_EQ(static_cast<char32_t>(utf16[b]),
                      ByteToUnicode(static_cast<unsigned char>(b), cp));

        const TEncoded from16 = EncodeUtf16(utf16, cp);
        EXPECT_TRUE(from16.Ok()) << std::hex << uint32_t(from16.FirstBadChar);
        EXPECT_EQ(from16.Bytes, bytes);

        const std::string utf8 = DecodeToUtf8(bytes, cp);
        EXPECT_TRUE(IsValidUtf8(utf8));
        const TEncoded from8 = EncodeUtf8(utf8, cp);
        EXPECT_TRUE(from8.Ok()) << std::hex << uint32_t(from8.FirstBadChar);
        EXPECT_EQ(from8.Bytes, bytes);

        // Byte by byte too, so no two bytes share a character.
        for (int b = 0; b < 256; ++b)
            EXPECT_EQ(UnicodeToByte(ByteToUnicode(static_cast<unsigned char>(b), cp), cp), b);
    }
}

TEST(CodePageTest, KnownCharacters) {
    struct TCase {
        TCodePage Cp;
        unsigned char Byte;
        char32_t Ch;
    };
    const TCase cases[] = {
        {TCodePage::Win1251, 0xC0, U'А'},   {TCodePage::Win1251, 0xFF, U'я'},
        {TCodePage::Win1251, 0xA8, U'Ё'},   {TCodePage::Win1251, 0xB8, U'ё'},
        {TCodePage::Win1251, 0x88, U'€'},   {TCodePage::Win1251, 0xB9, U'№'},
        {TCodePage::Win1251, 0x98, 0x0098}, {TCodePage::Win1251, 0xA5, U'Ґ'},
        {TCodePage::Dos866, 0x80, U'А'},    {TCodePage::Dos866, 0xEF, U'я'},
        {TCodePage::Dos866, 0xF0, U'Ё'},    {TCodePage::Dos866, 0xB0, U'░'},
        {TCodePage::Dos866, 0xFC, U'№'},    {TCodePage::Dos866, 0xFF, 0x00A0},
        {TCodePage::Win1252, 0x80, U'€'},   {TCodePage::Win1252, 0x9F, U'Ÿ'},
        {TCodePage::Win1252, 0xE9, U'é'},   {TCodePage::Win1252, 0x81, 0x0081},
        {TCodePage::Win1252, 0x8D, 0x008D}, {TCodePage::Win1252, 0x8F, 0x008F},
        {TCodePage::Win1252, 0x90, 0x0090}, {TCodePage::Win1252, 0x9D, 0x009D},
        {TCodePage::Win1251, 'A', U'A'},    {TCodePage::Dos866, '\r', U'\r'},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.Cp) << " byte " << int(c.Byte));
        EXPECT_EQ(ByteToUnicode(c.Byte, c.Cp), c.Ch);
        EXPECT_EQ(UnicodeToByte(c.Ch, c.Cp), c.Byte);
        const std::string utf8 = DecodeToUtf8(std::string(1, static_cast<char>(c.Byte)), c.Cp);
        EXPECT_EQ(EncodeUtf8(utf8, c.Cp).Bytes, std::string(1, static_cast<char>(c.Byte)));
    }
}

TEST(CodePageTest, MixedTextEncodesAndDecodes) {
    // "Привет, мир!" in 1251.
    const std::string win = "\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0!";
    EXPECT_EQ(DecodeToUtf8(win, TCodePage::Win1251), "Привет, мир!");
    EXPECT_EQ(DecodeToUtf16(win, TCodePage::Win1251), u"Привет, мир!");
    EXPECT_EQ(EncodeUtf8("Привет, мир!", TCodePage::Win1251).Bytes, win);
    EXPECT_EQ(EncodeUtf16(u"Привет, мир!", TCodePage::Win1251).Bytes, win);
    // Long ASCII runs around non-ASCII characters take the fast path and must stay in order.
    const std::string ascii(37, 'x');
    const std::string utf8 = ascii + "€" + ascii + "Ё\r\n" + ascii;
    const TEncoded e = EncodeUtf8(utf8, TCodePage::Win1251);
    EXPECT_TRUE(e.Ok());
    EXPECT_EQ(e.Bytes, ascii + "\x88" + ascii + "\xA8\r\n" + ascii);
    EXPECT_EQ(DecodeToUtf8(e.Bytes, TCodePage::Win1251), utf8);
    EXPECT_EQ(DecodeToUtf8("", TCodePage::Dos866), "");
    EXPECT_TRUE(EncodeUtf16(u"", TCodePage::Dos866).Ok());
}

TEST(CodePageTest, CharactersAPageCannotHoldAreCountedAndReported) {
    struct TCase {
        std::u16string Text;
        TCodePage Cp;
        std::string Bytes;
        size_t BadCount;
        size_t FirstBad;
        char32_t FirstBadChar;
    };
    const TCase cases[] = {
        {u"ab€c", TCodePage::Dos866, "ab?c", 1, 2, U'€'},
        {u"Я中文", TCodePage::Win1251, "\xDF??", 2, 1, U'中'},
        {u"x中", TCodePage::Win1252, "x?", 1, 1, U'中'},
        {u"Жé", TCodePage::Win1252, "?\xE9", 1, 0, U'Ж'},
        // A pair is one character: one '?', offset of its first unit.
        {u"a\U0001F600b", TCodePage::Win1251, "a?b", 1, 1, U'\U0001F600'},
        // Lone surrogates: a high one at the end, a low one alone, a high one before a letter.
        {u"a" + std::u16string(1, char16_t(0xD83D)), TCodePage::Dos866, "a?", 1, 1, 0xD83D},
        {std::u16string(1, char16_t(0xDE00)) + u"b", TCodePage::Win1251, "?b", 1, 0, 0xDE00},
        {std::u16string(1, char16_t(0xD800)) + u"Ы", TCodePage::Win1251, "?\xDB", 1, 0, 0xD800},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "case with first bad at " << c.FirstBad);
        const TEncoded e = EncodeUtf16(c.Text, c.Cp);
        EXPECT_FALSE(e.Ok());
        EXPECT_EQ(e.Bytes, c.Bytes);
        EXPECT_EQ(e.BadCount, c.BadCount);
        EXPECT_EQ(e.FirstBad, c.FirstBad);
        EXPECT_EQ(e.FirstBadChar, c.FirstBadChar);
    }
    EXPECT_FALSE(UnicodeToByte(U'€', TCodePage::Dos866).has_value());
    EXPECT_FALSE(UnicodeToByte(U'\U0001F600', TCodePage::Win1252).has_value());
}

TEST(CodePageTest, Utf8BadCharactersReportByteOffsets) {
    struct TCase {
        std::string Utf8;
        std::string Bytes;
        size_t BadCount;
        size_t FirstBad;
        char32_t FirstBadChar;
    };
    const TCase cases[] = {
        {"Ёж€", "\xF0\xA6?", 1, 4, U'€'}, // offsets count bytes of the UTF-8 input
        {"a\xE2\x82"
         "b",
         "a?b", 1, 1, 0xFFFD},                   // truncated: one bad character
        {"\xC0\x80", "??", 2, 0, 0xFFFD},        // overlong NUL: two lone bytes
        {"\xED\xA0\x80z", "???z", 3, 0, 0xFFFD}, // encoded surrogate
        {"\xF4\x90\x80\x80", "????", 4, 0, 0xFFFD},
        {"x\xFF", "x?", 1, 1, 0xFFFD},
        {"\xF0\x9F\x98\x80!", "?!", 1, 0, U'\U0001F600'}, // valid, but not in the page
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Bytes);
        const TEncoded e = EncodeUtf8(c.Utf8, TCodePage::Dos866);
        EXPECT_EQ(e.Bytes, c.Bytes);
        EXPECT_EQ(e.BadCount, c.BadCount);
        EXPECT_EQ(e.FirstBad, c.FirstBad);
        EXPECT_EQ(e.FirstBadChar, c.FirstBadChar);
    }
}

TEST(CodePageTest, Utf8Validity) {
    struct TCase {
        std::string Bytes;
        bool Valid;
    };
    const TCase cases[] = {
        {"", true},
        {"plain ascii text that is longer than eight bytes", true},
        {"\xD0\x90", true},                  // А
        {"\xE2\x82\xAC", true},              // €
        {"\xF0\x9F\x98\x80", true},          // U+1F600
        {"\xEF\xBF\xBF", true},              // U+FFFF
        {"\xF4\x8F\xBF\xBF", true},          // U+10FFFF
        {"\xC0\x80", false},                 // overlong NUL
        {"\xC1\xBF", false},                 // overlong
        {"\xE0\x80\x80", false},             // overlong 3-byte
        {"\xE0\x9F\xBF", false},             // overlong U+07FF
        {"\xF0\x80\x80\x80", false},         // overlong 4-byte
        {"\xF0\x8F\xBF\xBF", false},         // overlong U+FFFF
        {"\xED\xA0\x80", false},             // U+D800
        {"\xED\xBF\xBF", false},             // U+DFFF
        {"\xED\xA0\xBD\xED\xB8\x80", false}, // surrogate pair spelt out
        {"\xF4\x90\x80\x80", false},         // past U+10FFFF
        {"\xF5\x80\x80\x80", false},
        {"\xE2\x82", false}, // truncated at end
        {"\xE2\x82"
         "abcdefghij",
         false}, // truncated before ASCII
        {"\xF0\x9F\x98", false},
        {"\xC3", false},
        {"abcdefgh\x80", false}, // lone continuation after a fast run
        {"\xFE", false},
        {"\xFF", false},
        {std::string(15, 'a') + "\xC3", false}, // a lead byte that ends a block and the text
        {std::string(31, 'a') + "\xD0", false},
        {std::string(14, 'a') + "\xC3\xA9", true},
        {std::string(15, 'a') + "\xC3\xA9", true}, // a character across two blocks
    };
    for (const TCase& c : cases)
        EXPECT_EQ(IsValidUtf8(c.Bytes), c.Valid) << testing::PrintToString(c.Bytes);
    // The same amid ASCII and two-byte characters, at every place within the blocks of eight
    // or sixteen bytes the check reads at a time.
    const std::string prefix = "\xD0\xB0\xD0\xB1 cd\xD1\x8F\xD0\xB0\xD0\xB1 cd\xD1\x8F\xD0\xB2";
    for (const TCase& c : cases) {
        for (size_t shift = 0; shift <= prefix.size(); ++shift) {
            if (shift < prefix.size() && (prefix[shift] & 0xC0) == 0x80)
                continue; // would cut a character of the prefix
            const std::string text = prefix.substr(0, shift) + "\xD0\x96" + c.Bytes +
                                     "x \xD0\xB3\xD0\xB4\xD0\xB5 fgh \xD0\xB6\xD0\xB7";
            EXPECT_EQ(IsValidUtf8(text), c.Valid) << testing::PrintToString(text);
        }
    }
}

// A big text is checked in parts by several threads: what lies at the seams still counts.
TEST(CodePageTest, Utf8ValidityOfBigTexts) {
    std::string text;
    while (text.size() < (size_t{9} << 20))
        text += "\xD0\xB0\xD0\xB1 cd \xE2\x82\xAC\xF0\x9F\x98\x80 ";
    EXPECT_TRUE(IsValidUtf8(text));
    for (const size_t seam : {size_t{4}, size_t{4} << 20, size_t{8} << 20, text.size() - 1})
        for (size_t at = seam - 4; at <= std::min(seam + 4, text.size() - 1); ++at)
            for (const char bad : {'\xFF', '\x80', '\xC3'}) {
                std::string broken = text;
                broken[at] = bad;
                // 0x80 may happen to replace a continuation byte, and 0xC3 a lead byte, so
                // that the text stays valid: the check must agree with the characters around
                // the change, taken one at a time.
                size_t from = at >= 4 ? at - 4 : 0, to = std::min(at + 5, text.size());
                while ((text[from] & 0xC0) == 0x80)
                    --from;
                while (to < text.size() && (text[to] & 0xC0) == 0x80)
                    ++to;
                bool valid = true;
                for (size_t i = from; i < to && valid;) {
                    const size_t len = Utf8CharLength(std::string_view(broken).substr(i, to - i));
                    valid = IsValidUtf8(std::string_view(broken).substr(i, len));
                    i += len;
                }
                EXPECT_EQ(IsValidUtf8(broken), valid) << "byte " << at << " made " << int(bad);
            }
}

TEST(CodePageTest, RecodeBetweenPages) {
    const TEncoded euro = Recode("\x80"
                                 "ab",
                                 TCodePage::Win1252, TCodePage::Win1251);
    EXPECT_TRUE(euro.Ok());
    EXPECT_EQ(euro.Bytes, "\x88"
                          "ab");

    const TEncoded accent = Recode("ok\xE9", TCodePage::Win1252, TCodePage::Win1251);
    EXPECT_EQ(accent.Bytes, "ok?");
    EXPECT_EQ(accent.BadCount, 1u);
    EXPECT_EQ(accent.FirstBad, 2u);
    EXPECT_EQ(accent.FirstBadChar, U'é');

    // Within one page nothing changes, the C1 bytes included.
    const std::string bytes = AllBytes();
    for (TCodePage cp : AllPages) {
        const TEncoded same = Recode(bytes, cp, cp);
        EXPECT_TRUE(same.Ok());
        EXPECT_EQ(same.Bytes, bytes);
    }
}

TEST(CodePageTest, DosAndWinAreInversesForSharedCharacters) {
    // "Привет" both ways.
    EXPECT_EQ(WinToDos("\xCF\xF0\xE8\xE2\xE5\xF2").Bytes, "\x8F\xE0\xA8\xA2\xA5\xE2");
    EXPECT_EQ(DosToWin("\x8F\xE0\xA8\xA2\xA5\xE2").Bytes, "\xCF\xF0\xE8\xE2\xE5\xF2");

    size_t shared = 0;
    for (int b = 0; b < 256; ++b) {
        const std::string one(1, static_cast<char>(b));
        const TEncoded dos = WinToDos(one);
        ASSERT_EQ(dos.Bytes.size(), 1u);
        if (dos.Ok()) {
            ++shared;
            EXPECT_EQ(DosToWin(dos.Bytes).Bytes, one) << "1251 byte " << b;
        } else {
            EXPECT_EQ(dos.Bytes, "?");
            EXPECT_FALSE(
                UnicodeToByte(ByteToUnicode(static_cast<unsigned char>(b), TCodePage::Win1251),
                              TCodePage::Dos866));
        }
        const TEncoded win = DosToWin(one);
        ASSERT_EQ(win.Bytes.size(), 1u);
        if (win.Ok()) {
            EXPECT_EQ(WinToDos(win.Bytes).Bytes, one) << "866 byte " << b;
        }
    }
    // ASCII and all 66 Russian letters at the very least.
    EXPECT_GE(shared, 128u + 66u);

    // Text with characters only one page holds keeps its length.
    const TEncoded mixed = DosToWin("\x80\xB0\xE0");
    EXPECT_EQ(mixed.Bytes, "\xC0?\xF0");
    EXPECT_EQ(mixed.FirstBad, 1u);
    EXPECT_EQ(mixed.FirstBadChar, U'░');
}
