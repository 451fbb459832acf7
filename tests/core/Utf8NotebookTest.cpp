// UTF-8 notebooks beside the code-page ones: the codec with its kept invalid bytes, the header
// line that declares the encoding, byte-identical round trips and switching encodings.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "NotebookFixture.h"
#include "TempFiles.h"
#include "core/CodePage.h"
#include "core/EditRules.h"
#include "core/Errors.h"
#include "core/FileIO.h"
#include "core/Lifecycle.h"
#include "core/NibFormat.h"
#include "core/NibTool.h"
#include "core/TextSearch.h"
#include "core/uSection.h"

namespace {

std::string Le(uint32_t v) {
    return std::string{char(v & 0xFF), char(v >> 8 & 0xFF), char(v >> 16 & 0xFF),
                       char(v >> 24 & 0xFF)};
}

std::string Nib(const std::string& header, const std::string& outline,
                const std::vector<std::string>& blocks) {
    std::string s =
        "NIB\x01" + Le(uint32_t(header.size())) + header + Le(uint32_t(outline.size())) + outline;
    for (const std::string& b : blocks)
        s += Le(uint32_t(b.size())) + b;
    return s;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Mixed scripts, emoji, and bytes that are no UTF-8: a lone continuation byte, a truncated
// sequence, an encoded surrogate, an overlong form, a lead byte past U+10FFFF.
const std::string Mixed = "J\xC3\xBCrgen M\xC3\xBCller \xE2\x9C\x93 \xF0\x9F\x98\x80\r\n"
                          "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xCE\xB1\xCE\xB2 "
                          "\xE4\xB8\xAD\xE6\x96\x87\r\n";
const std::string Invalid = "a\x80z \xE2\x9C \xED\xA0\x80 \xC0\xAF \xF5\x80\x80\x80 \xFF\r\n";

// A UTF-8 notebook whose names are in several scripts, one with an invalid byte.
const std::string Utf8Notebook =
    Nib("Name=\xE2\x9C\x93 \xD0\x94\xD0\xBD\xD0\xB5\xD0\xB2\xD0\xBD\xD0\xB8\xD0\xBA\r\n"
        "CodePage=65001\r\n",
        "\xCE\x91\xCE\xBB\xCF\x86\xCE\xB1\r\n\t\xE4\xB8\xAD\xE6\x96\x87\r\n\t\xF0\x9F\x98\x80\r\n"
        "bad\xFF name\r\n",
        {Mixed, Invalid, "", "plain"});

} // namespace

TEST(Utf8Codec, EveryByteSurvivesADecodeAndAnEncode) {
    const std::string cases[] = {Mixed, Invalid, "", "\xC3", "\xF0\x9F\x98", "\x80\x80\xBF",
                                 "\xEF\xBB\xBF" "bom", std::string("nul\0in", 6)};
    for (const std::string& bytes : cases) {
        const std::u16string shown = DecodeToUtf16(bytes, TCodePage::Utf8);
        const TEncoded back = EncodeUtf16(shown, TCodePage::Utf8);
        EXPECT_TRUE(back.Ok()) << bytes;
        EXPECT_EQ(back.Bytes, bytes);
    }
    // The invalid bytes are characters of their own, each an escape of its byte.
    const std::u16string shown = DecodeToUtf16("a\x80\xE2\x9C!", TCodePage::Utf8);
    EXPECT_EQ(shown, (std::u16string{u'a', 0xDC80, 0xDCE2, 0xDC9C, u'!'}));
    EXPECT_EQ(DecodeToUtf16("\xF0\x9F\x98\x80", TCodePage::Utf8), u"\U0001F600");
    // Printed, they are replacement characters: the output is valid UTF-8.
    EXPECT_EQ(DecodeToUtf8("a\x80z\xE2\x9C", TCodePage::Utf8), "a\xEF\xBF\xBDz\xEF\xBF\xBD");
    EXPECT_EQ(DecodeToUtf8(Mixed, TCodePage::Utf8), Mixed);
    // A lone surrogate that escapes no byte cannot be stored.
    const TEncoded lone = EncodeUtf16(std::u16string{u'x', 0xD800, u'y'}, TCodePage::Utf8);
    EXPECT_EQ(lone.BadCount, 1u);
    EXPECT_EQ(lone.Bytes, "x?y");
    // A long name is cut for showing between characters, not inside one.
    std::string name;
    for (int i = 0; i < 300; ++i)
        name += "\xD0\x96";
    const std::string cut = CutStoredText(name, TCodePage::Utf8);
    EXPECT_TRUE(IsValidUtf8(cut));
    EXPECT_EQ(DecodeToUtf16(cut, TCodePage::Utf8).size(), 256u);
    EXPECT_EQ(CutStoredText(std::string(300, '\xC6'), TCodePage::Win1251).size(), 256u);
}

TEST(Utf8Codec, RecodingBetweenPagesAndUtf8CountsWhatDoesNotFit) {
    const std::string cyrillic1251 = "\xCF\xF0\xE8\xE2\xE5\xF2 \x98";
    const TEncoded up = Recode(cyrillic1251, TCodePage::Win1251, TCodePage::Utf8);
    EXPECT_TRUE(up.Ok());
    EXPECT_EQ(up.Bytes, "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xC2\x98");
    const TEncoded down = Recode(up.Bytes, TCodePage::Utf8, TCodePage::Win1251);
    EXPECT_TRUE(down.Ok());
    EXPECT_EQ(down.Bytes, cyrillic1251);
    // A check mark, an emoji and an invalid byte fit no page.
    const TEncoded lossy =
        Recode("\xE2\x9C\x93 \xF0\x9F\x98\x80 \xFF \xD0\x94", TCodePage::Utf8, TCodePage::Win1251);
    EXPECT_EQ(lossy.BadCount, 3u);
    EXPECT_EQ(lossy.Bytes, "? ? ? \xC4");
    EXPECT_EQ(CodePageFromNumber(65001), TCodePage::Utf8);
}

TEST(Utf8Header, TheCodePageLineDeclaresTheEncoding) {
    const struct {
        std::string Header;
        std::optional<TCodePage> Declared;
    } cases[] = {
        {"", std::nullopt},
        {"Name=x\r\n", std::nullopt},
        {"CodePage=65001\r\n", TCodePage::Utf8},
        {"Name=x\r\ncodepage= 866 \r\n", TCodePage::Dos866},
        {"CODEPAGE=1252\nCodePage=65001\n", TCodePage::Win1252}, // the first line counts
        {"CodePages=65001\r\nCodePage=1251", TCodePage::Win1251},
        {std::string("Name=x\0CodePage=65001", 21), std::nullopt}, // NUL ends the header
    };
    for (const auto& c : cases)
        EXPECT_EQ(DeclaredCodePage(c.Header), c.Declared) << c.Header;
    for (const char* bad : {"CodePage=1250\r\n", "CodePage=\r\n", "CodePage=utf-8\r\n"}) {
        try {
            DeclaredCodePage(bad);
            ADD_FAILURE() << bad << " is accepted";
        } catch (const ELumkoError& e) {
            EXPECT_NE(std::string(e.what()).find("which Lumko does not know"), std::string::npos)
                << e.what();
        }
    }
    // Refused before anything open changes.
    TNotebookFixture f;
    f.Notebook.LoadImage(Nib("Name=T\r\n", "A\r\n", {"x"}));
    EXPECT_THROW(f.Notebook.LoadImage(Nib("CodePage=437\r\n", "B\r\n", {"y"})), ELumkoError);
    EXPECT_EQ(f.Names(), (std::vector<std::string>{"A"}));
    EXPECT_EQ(f.Notebook.CodePage, TCodePage::Win1251);
}

TEST(Utf8Header, FilesWithoutTheLineComeOutOfALoadAndASaveByteForByte) {
    TTempDir dir;
    std::vector<std::pair<std::string, std::string>> files = {
        {"example", Nib("Name=T\r\n", "A\r\n\tB\r\n", {"x", ""})},
        {"empty", Nib("", "", {})},
        // As the fuzz corpus starts: Windows-1251 names, nesting, blanks as levels, an empty
        // name, every kind of line end.
        {"nested",
         Nib("Name=\xc4\xed\xe5\xe2\xed\xe8\xea\r\nAuthor=me\r\nflCreate=12/1/2024 10:00:00 "
             "AM\r\nActivate=1\r\nnote\r\n",
             "\xcf\xf0\xe8\xe2\xe5\xf2\r\n\tB\r\n\t\tC\r\nD\r\n(No Name)\r\nE\r\n",
             {"line 1\r\nline 2", "", "c", "d\rd", "", "e\r\n"})},
        {"bytes", Nib("Name=\x98\x81\r\n", "\xFF\r\n", {std::string("\0\x80\xFF\r", 4)})},
        {"declared", Utf8Notebook},
    };
    const std::string guide =
        (std::filesystem::path(LUMKO_TEST_DATA).parent_path().parent_path() / "examples" /
         "guide.nib")
            .string();
    files.push_back({"guide", ReadAll(guide)});
    ASSERT_GT(files.back().second.size(), 100u) << guide;
    for (const auto& [name, image] : files) {
        const std::string in = dir.File(name + ".nib"), out = dir.File(name + "-out.nib");
        WriteFileAtomic(in, [&](const TByteSink& sink) { sink(image); });
        TNotebookFixture f;
        f.Notebook.LoadNotebook(in);
        f.Notebook.FileName = in; // Save As: no stamps
        f.Notebook.SaveNotebook(out);
        EXPECT_EQ(ReadAll(out), image) << name;
    }
}

TEST(Utf8Notebook, MixedScriptsAndInvalidBytesSurviveEditsElsewhere) {
    TTempDir dir;
    const std::string in = dir.File("u.nib"), out = dir.File("u2.nib");
    WriteFileAtomic(in, [&](const TByteSink& sink) { sink(Utf8Notebook); });
    {
        TNotebookFixture f;
        f.Notebook.DefaultCodePage = TCodePage::Dos866; // the header holds
        f.Notebook.LoadNotebook(in);
        EXPECT_EQ(f.Notebook.CodePage, TCodePage::Utf8);
        EXPECT_EQ(f.Editor.Text, TextToLf(Mixed)) << "the first section is shown as stored";
        // Edits in other sections: a new text, a new name, a new section.
        f.Tree().SetText(f.Tree().NodeAt(2), "\xF0\x9F\x98\x81");
        f.Tree().NodeAt(3)->Data()->Content = "\xE2\x82\xAC changed";
        f.Tree().AddRoot("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D");
        f.Notebook.FileName = in;
        f.Notebook.SaveNotebook(out);
    }
    TNotebookFixture g;
    g.Notebook.LoadNotebook(out);
    EXPECT_EQ(g.Notebook.CodePage, TCodePage::Utf8);
    EXPECT_EQ(g.Names(), (std::vector<std::string>{
                             "\xCE\x91\xCE\xBB\xCF\x86\xCE\xB1", ">\xE4\xB8\xAD\xE6\x96\x87",
                             ">\xF0\x9F\x98\x81", "bad\xFF name",
                             "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"}));
    EXPECT_EQ(g.Tree().NodeAt(0)->Data()->Content, Mixed);
    EXPECT_EQ(g.Tree().NodeAt(1)->Data()->Content, Invalid);
    EXPECT_EQ(g.Tree().NodeAt(3)->Data()->Content, "\xE2\x82\xAC changed");
    EXPECT_EQ(g.Notebook.InfoList.Value("Name"),
              "\xE2\x9C\x93 \xD0\x94\xD0\xBD\xD0\xB5\xD0\xB2\xD0\xBD\xD0\xB8\xD0\xBA");
}

TEST(Utf8Notebook, SwitchingEncodingsBothWays) {
    TNotebookFixture f;
    // The memory editor holds bytes, which a change of encoding would leave behind.
    f.Notebook.SetEditor(nullptr);
    // "Дневник" / "Привет" / "При" in Windows-1251, no declared page.
    f.Notebook.LoadImage(Nib("Name=\xC4\xED\xE5\xE2\xED\xE8\xEA\r\n",
                             "\xCF\xF0\xE8\xE2\xE5\xF2\r\n\tb\r\n", {"\xCF\xF0\xE8\r\n", "x"}));
    f.Notebook.SetModified(false);
    TTreeNode* b = f.Tree().NodeAt(1);
    // The window holds b's text as Unicode: it has a character 1251 lacks.
    const TNotebook::TUnicodeTexts texts = {{b, u"\u2713 ok"}};
    EXPECT_EQ(f.Notebook.UnfitCount(TCodePage::Win1251, texts), 1u);
    EXPECT_EQ(f.Notebook.UnfitCount(TCodePage::Utf8, texts), 0u);
    f.Notebook.ChangeEncoding(TCodePage::Utf8, texts);
    EXPECT_TRUE(f.Notebook.Modified());
    EXPECT_EQ(f.Notebook.CodePage, TCodePage::Utf8);
    EXPECT_EQ(f.Notebook.InfoList.Value("CodePage"), "65001");
    EXPECT_EQ(f.Notebook.InfoList.Value("Name"),
              "\xD0\x94\xD0\xBD\xD0\xB5\xD0\xB2\xD0\xBD\xD0\xB8\xD0\xBA");
    EXPECT_EQ(f.Names(), (std::vector<std::string>{
                             "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", ">b"}));
    EXPECT_EQ(f.Tree().NodeAt(0)->Data()->Content, "\xD0\x9F\xD1\x80\xD0\xB8\r\n");
    EXPECT_EQ(b->Data()->Content, "\xE2\x9C\x93 ok");

    // Back to a page: refused, with the count and nothing changed, while the check mark is in.
    const std::string image = f.Notebook.BuildImage();
    try {
        f.Notebook.ChangeEncoding(TCodePage::Win1251);
        ADD_FAILURE() << "a check mark fits 1251";
    } catch (const ELumkoError& e) {
        EXPECT_STREQ(e.what(), "1 character of the notebook does not fit code page 1251");
    }
    EXPECT_EQ(f.Notebook.BuildImage(), image);
    EXPECT_EQ(f.Notebook.CodePage, TCodePage::Utf8);

    b->Data()->Content = "\xE2\x82\xAC ok \xD0\xAF"; // euro sign and Cyrillic: both in 1251
    f.Notebook.ChangeEncoding(TCodePage::Win1251);
    EXPECT_EQ(f.Notebook.InfoList.Value("CodePage"), "1251");
    EXPECT_EQ(b->Data()->Content, "\x88 ok \xDF");
    EXPECT_EQ(f.Names(), (std::vector<std::string>{"\xCF\xF0\xE8\xE2\xE5\xF2", ">b"}));
    // Read back as it was written.
    TNotebookFixture g;
    g.Notebook.DefaultCodePage = TCodePage::Win1252;
    g.Notebook.LoadImage(f.Notebook.BuildImage());
    EXPECT_EQ(g.Notebook.CodePage, TCodePage::Win1251);
}

TEST(Utf8Notebook, TheToolHonoursTheHeaderAndPrintsUtf8) {
    TTempDir dir;
    const std::string utf8 = dir.File("u.nib"), page = dir.File("p.nib");
    WriteFileAtomic(utf8, [&](const TByteSink& sink) { sink(Utf8Notebook); });
    // "Ж" in 866 (0x86) and in 1251 (0xC6), the one file without a declared page.
    WriteFileAtomic(page, [&](const TByteSink& sink) {
        sink(Nib("Name=\x86\r\n", "\x86\r\n", {"\x86\r\n"}));
    });
    auto run = [](std::vector<std::string> args) {
        std::ostringstream out, err;
        const int code = RunNibTool(args, out, err);
        EXPECT_EQ(code, 0) << err.str();
        return out.str();
    };
    for (const char* cp : {"1251", "866"}) {
        // --codepage is only the default: the UTF-8 file reads the same under any.
        EXPECT_EQ(run({"--codepage", cp, "tree", utf8}),
                  "0\t0\t" + std::to_string(Mixed.size()) +
                      "\t\xCE\x91\xCE\xBB\xCF\x86\xCE\xB1\n"
                      "1\t1\t" + std::to_string(Invalid.size()) + "\t\xE4\xB8\xAD\xE6\x96\x87\n"
                      "2\t1\t0\t\xF0\x9F\x98\x80\n"
                      "3\t0\t5\tbad\xEF\xBF\xBD name\n");
        EXPECT_EQ(run({"--codepage", cp, "cat", "--utf8", utf8, "1"}),
                  "a\xEF\xBF\xBDz \xEF\xBF\xBD \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD "
                  "\xEF\xBF\xBD\xEF\xBF\xBD \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD "
                  "\xEF\xBF\xBD\n");
        EXPECT_EQ(run({"--codepage", cp, "header", utf8}),
                  "Name=\xE2\x9C\x93 \xD0\x94\xD0\xBD\xD0\xB5\xD0\xB2\xD0\xBD\xD0\xB8\xD0\xBA\n"
                  "CodePage=65001\n");
    }
    EXPECT_EQ(run({"cat", utf8, "1"}), Invalid) << "without --utf8 the bytes as stored";
    EXPECT_EQ(run({"--codepage", "866", "cat", "--utf8", page, "0"}), "\xD0\x96\n");
    EXPECT_EQ(run({"cat", "--utf8", page, "0"}), "\xE2\x80\xA0\n"); // 0x86 in 1251 is a dagger
    EXPECT_EQ(run({"--codepage=65001", "header", page}), "Name=\xEF\xBF\xBD\n");
}

TEST(Utf8Search, FormsOfEachCharacterMatchTheStoredBytes) {
    // "привет" whatever the case of each letter: the lower and the upper forms of each.
    const std::vector<std::vector<std::string>> forms = {
        {"\xD0\xBF", "\xD0\x9F"}, {"\xD1\x80", "\xD0\xA0"}, {"\xD0\xB8", "\xD0\x98"},
        {"\xD0\xB2", "\xD0\x92"}, {"\xD0\xB5", "\xD0\x95"}, {"\xD1\x82", "\xD0\xA2"}};
    const TUtf8Pattern pattern(forms);
    // "xПРИВЕТы привет ПрИвЕт" with an invalid byte in front.
    const std::string text = "\xFFx\xD0\x9F\xD0\xA0\xD0\x98\xD0\x92\xD0\x95\xD0\xA2\xD1\x8B "
                             "\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 "
                             "\xD0\x9F\xD1\x80\xD0\x98\xD0\xB2\xD0\x95\xD1\x82";
    const int64_t n = static_cast<int64_t>(text.size());
    static const auto isWord = [](char32_t c, const void*) {
        return (c >= U'a' && c <= U'z') || (c >= 0x0400 && c <= 0x04FF);
    };
    const struct {
        TSearchRange Range;
        bool Words;
        int64_t Expected;
    } cases[] = {
        {{0, n, false}, false, 2},    // the first, inside a word
        {{0, n, false}, true, 17},    // the first whole word
        {{3, n, false}, false, 17},   // from inside the first match
        {{0, n, true}, false, 30},    // backwards: the last
        {{0, 29, true}, false, 17},   // the last that ends by To
        {{18, 29, false}, false, -1}, // none lies wholly within
        {{0, 14, false}, false, 2},   // ends exactly at To
        {{0, 13, false}, false, -1},
    };
    // The same from a later character: where the first letters are common, the rarest
    // one is looked for first ("т" and "Т" are absent from the sample).
    TUtf8Pattern fromRare(forms);
    fromRare.ChooseAnchor("\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5 \xD0\x9F\xD0\xB0");
    EXPECT_EQ(fromRare.AnchorChar(), 5u);
    for (const TUtf8Pattern* p : {&pattern, static_cast<const TUtf8Pattern*>(&fromRare)})
        for (const auto& c : cases)
            EXPECT_EQ(FindInUtf8(text, *p, c.Range, c.Words ? +isWord : nullptr), c.Expected)
                << c.Range.From << "-" << c.Range.To << (c.Range.Backwards ? " up" : "")
                << " anchor " << p->AnchorChar();
    // Forms of different lengths: the Kelvin sign (three bytes) and 'k' (one).
    const TUtf8Pattern kelvin({{"k", "K", "\xE2\x84\xAA"}, {"m"}});
    EXPECT_EQ(FindInUtf8("x \xE2\x84\xAAm km", kelvin, {0, 9, false}), 2);
    EXPECT_EQ(FindInUtf8("x \xE2\x84\xAAm km", kelvin, {0, 9, true}), 7);
    // Long texts go through the block compare: a match past many blocks, and near the end.
    std::string longText(1000, 'a');
    longText += "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\x95\xD1\x82";
    EXPECT_EQ(FindInUtf8(longText, pattern, {0, int64_t(longText.size()), false}), 1000);
    EXPECT_EQ(FindInUtf8(std::string(40, 'a'), pattern, {0, 40, false}), -1);
    EXPECT_EQ(FindInUtf8(text, TUtf8Pattern(), {0, n, false}), -1);
}

TEST(Utf8Search, CaseCommandsMapEveryCharacterInUtf8) {
    const auto upper = [](char32_t c) {
        if (c == 0x00DF)
            return std::u32string(U"SS"); // more than one character: left alone
        if ((c >= U'a' && c <= U'z') || (c >= 0x03B1 && c <= 0x03C9 && c != 0x03C2))
            return std::u32string(1, c - 32);
        return std::u32string(1, c);
    };
    const TCaseTable utf8(TCodePage::Utf8, upper);
    EXPECT_EQ(utf8.Apply(u"abc \u03B1\u03B2 \u00DF"), u"ABC \u0391\u0392 \u00DF");
    // A page changes only what it can store: Greek is not in 1251.
    const TCaseTable page(TCodePage::Win1251, upper);
    EXPECT_EQ(page.Apply(u"abc \u03B1\u03B2"), u"ABC \u03B1\u03B2");
}
