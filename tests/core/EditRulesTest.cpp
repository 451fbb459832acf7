#include "core/EditRules.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string U8(const std::u16string& s) {
    std::string out;
    for (char16_t c : s)
        AppendUtf8(out, c);
    return out;
}

// Cases spell the selection inside the text: '[' and ']' mark start and end, '|' a caret.
struct TMarked {
    std::u16string Text;
    int32_t Start = 0;
    int32_t End = 0;
};

TMarked Parse(std::u16string_view marked) {
    TMarked m;
    m.Start = m.End = -1;
    for (char16_t c : marked) {
        if (c == u'[' || c == u'|')
            m.Start = static_cast<int32_t>(m.Text.size());
        if (c == u']' || c == u'|')
            m.End = static_cast<int32_t>(m.Text.size());
        if (c != u'[' && c != u']' && c != u'|')
            m.Text += c;
    }
    return m;
}

std::u16string Mark(const std::u16string& text, int32_t start, int32_t end) {
    std::u16string out = text;
    if (start == end)
        return out.insert(static_cast<size_t>(start), u"|");
    out.insert(static_cast<size_t>(end), u"]");
    return out.insert(static_cast<size_t>(start), u"[");
}

} // namespace

TEST(EditRulesTest, ShiftRightAndLeftFollowTheSelectionRules) {
    struct TCase {
        const char16_t* Before;
        bool Right;
        const char16_t* After;
        bool Changed;
    };
    const TCase cases[] = {
        // A selection that ends after a line break leaves the next line out; empty lines get
        // no blanks; the break after the block stays outside the new selection.
        {u"[ab\n\ncd\n]ef", true, u"[  ab\n\n  cd]\nef", true},
        {u"[ab\n\ncd\n]", true, u"[  ab\n\n  cd]\n", true},
        // Part of a line takes in the whole line, and every line it touches.
        {u"one\ntw[o\nth]ree\nfour", true, u"one\n[  two\n  three]\nfour", true},
        {u"x\n   [x]", false, u"x\n[ x]", true},
        {u"[ x]", false, u"[x]", true},
        {u"[\tx]", false, u"[\tx]", false},
        {u"[  \tx]", false, u"[\tx]", true},
        // Nothing to shift: the text stays and the selection covers the whole lines.
        {u"a\nb[c\nd]e\nf", false, u"a\n[bc\nde]\nf", false},
        {u"[\n]x", true, u"|\nx", false},
        // Nothing selected: nothing happens.
        {u"ab|cd", true, u"ab|cd", false},
        // Blank-only lines are not empty: they shift too.
        {u"[ \nx]", true, u"[   \n  x]", true},
    };
    for (const TCase& c : cases) {
        const TMarked in = Parse(c.Before);
        const TShiftEdit edit = ShiftLines(in.Text, in.Start, in.End, c.Right);
        std::u16string text = in.Text;
        if (edit.Changed)
            text.replace(static_cast<size_t>(edit.From), static_cast<size_t>(edit.To - edit.From),
                         edit.Text);
        EXPECT_EQ(U8(Mark(text, edit.SelStart, edit.SelEnd)), U8(c.After)) << U8(c.Before);
        EXPECT_EQ(edit.Changed, c.Changed) << U8(c.Before);
    }
}

TEST(EditRulesTest, WordAtTheCaret) {
    const auto isWord = [](char16_t c) { return c != u' ' && c != u','; };
    struct TCase {
        const char16_t* Caret;
        const char16_t* Word;
    };
    const TCase cases[] = {
        {u"hello wo|rld", u"hello [world]"}, {u"hello |world", u"hello [world]"},
        {u"hello| world", u"[hello] world"}, {u"|hello", u"[hello]"},
        {u"a , | b", u"a , | b"},            {u"|", u"|"},
    };
    for (const TCase& c : cases) {
        const TMarked in = Parse(c.Caret);
        int32_t start = 0, end = 0;
        WordAt(in.Text, in.Start, isWord, start, end);
        EXPECT_EQ(U8(Mark(in.Text, start, end)), U8(c.Word)) << U8(c.Caret);
    }
}

TEST(EditRulesTest, CaseStaysWithinTheCodePage) {
    // A map that knows every letter of the tests, as a locale would.
    const auto upper = [](char32_t c) -> std::u32string {
        if (c >= U'a' && c <= U'z')
            return std::u32string(1, c - 32);
        if (c >= U'а' && c <= U'я')
            return std::u32string(1, c - 32);
        if (c == U'ё')
            return U"Ё";
        if (c == U'ß')
            return U"SS";
        if (c == U'ÿ')
            return U"Ÿ";
        if (c == U'µ')
            return U"Μ"; // Greek capital mu
        return std::u32string(1, c);
    };
    const TCaseTable win1251(TCodePage::Win1251, upper);
    EXPECT_EQ(U8(win1251.Apply(u"abc Привет ёж 1.")), "ABC ПРИВЕТ ЁЖ 1.");
    // Outside the page, or a result the page cannot hold: unchanged.
    EXPECT_EQ(U8(win1251.Apply(u"ßÿµ")), "ßÿµ");
    const TCaseTable win1252(TCodePage::Win1252, upper);
    EXPECT_EQ(U8(win1252.Apply(u"ßÿµ x")), "ßŸµ X");
    // Nothing is ever turned into '?'.
    EXPECT_EQ(U8(win1252.Apply(u"Привет")), "Привет");
}

TEST(EditRulesTest, DosAndWinConvertTheWholeText) {
    // "Привет" typed in a DOS program and read as Windows-1251 bytes, and back.
    const std::u16string garbled = DecodeToUtf16("\x8F\xE0\xA8\xA2\xA5\xE2", TCodePage::Win1251);
    EXPECT_EQ(U8(ConvertDosWin(garbled, TCodePage::Win1251, TDosWin::Dos)), "Привет\n");
    EXPECT_EQ(U8(ConvertDosWin(u"Привет\n", TCodePage::Win1251, TDosWin::Win)), U8(garbled + u"\n"));

    // A line break at the end is added once; an empty text stays empty.
    EXPECT_EQ(U8(ConvertDosWin(u"ab\ncd", TCodePage::Win1251, TDosWin::Dos)), "ab\ncd\n");
    EXPECT_EQ(U8(ConvertDosWin(u"ab\ncd\n", TCodePage::Win1251, TDosWin::Dos)), "ab\ncd\n");
    EXPECT_EQ(U8(ConvertDosWin(u"", TCodePage::Win1251, TDosWin::Dos)), "");

    // Win after Dos gives back every character whose byte's CP866 character 1251 holds; the
    // others, and characters the page cannot hold, stay as they were.
    std::u16string all;
    for (int b = 0; b < 256; ++b)
        if (b != '\n')
            all += static_cast<char16_t>(ByteToUnicode(static_cast<unsigned char>(b),
                                                       TCodePage::Win1251));
    all += u"€Ωα\n";
    const std::u16string dos = ConvertDosWin(all, TCodePage::Win1251, TDosWin::Dos);
    ASSERT_EQ(dos.size(), all.size());
    EXPECT_TRUE(EncodeUtf16(dos, TCodePage::Win1251).Ok() || dos.find(u'Ω') != dos.npos);
    const std::u16string back = ConvertDosWin(dos, TCodePage::Win1251, TDosWin::Win);
    size_t restored = 0;
    for (size_t i = 0; i < all.size(); ++i) {
        const auto byte = UnicodeToByte(all[i], TCodePage::Win1251);
        const bool shared = byte && UnicodeToByte(ByteToUnicode(*byte, TCodePage::Dos866),
                                                  TCodePage::Win1251);
        if (shared) {
            EXPECT_EQ(back[i], all[i]) << i;
            ++restored;
        } else {
            EXPECT_EQ(dos[i], all[i]) << i; // no counterpart: unchanged, never '?'
        }
    }
    EXPECT_GE(restored, 128u + 66u - 1);
    // Converting twice converts twice.
    EXPECT_NE(ConvertDosWin(dos, TCodePage::Win1251, TDosWin::Dos), dos);
}

TEST(EditRulesTest, CaptureIntoEmptyUnterminatedAndTerminatedTexts) {
    const std::u16string sep(ClipSeparatorLength, u'-');
    struct TCase {
        std::u16string Text;
        std::u16string Clip;
        std::u16string After;
    };
    const TCase cases[] = {
        {u"", u"clip", sep + u"\nclip\n"},
        {u"abc", u"clip", u"abc\n" + sep + u"\nclip\n"},
        {u"abc\n", u"clip", u"abc\n" + sep + u"\n\nclip\n"},
        // The clip's own breaks become the editor's; a clip that ends with one gets an empty
        // line after it.
        {u"", u"a\r\nb\rc\n", sep + u"\na\nb\nc\n\n"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(U8(c.Text + CaptureInsertion(c.Text, c.Clip)), U8(c.After)) << U8(c.Text);

    // A second capture after a first one (the text now ends with a break).
    std::u16string text = u"abc";
    text += CaptureInsertion(text, u"one");
    text += CaptureInsertion(text, u"two");
    EXPECT_EQ(U8(text), U8(u"abc\n" + sep + u"\none\n" + sep + u"\n\ntwo\n"));
    EXPECT_EQ(sep.size(), 30u);
}

TEST(EditRulesTest, AppendLine) {
    EXPECT_EQ(U8(AppendLine(u"", u"x")), "x");
    EXPECT_EQ(U8(AppendLine(u"a", u"x")), "\nx");
    EXPECT_EQ(U8(AppendLine(u"a\n", u"x")), "x\n");
    EXPECT_EQ(U8(AppendLine(u"a\n", u"")), "\n");
    EXPECT_EQ(U8(AppendLine(u"a", u"")), "\n");
}
