/*
 * Tests searching on two levels: the byte matcher with its line positions, and the grep command
 * run through RunNibTool on notebooks built here byte by byte. For a Windows-1251 notebook the
 * expected output comes from the system's own grep, run on each section's text, so that program
 * must be installed. The UTF-8 notebook and the error cases have their output written out. Exit
 * codes follow grep: 0 for a match, 1 for none, 2 for an error.
 */
#include "core/FindAll.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/CodePage.h"
#include "core/NibTool.h"

namespace {

std::string Cp1251(const std::string& utf8) {
    return EncodeUtf8(utf8, TCodePage::Win1251).Bytes;
}

// "line:start:lineStart-lineEnd" for each match.
std::vector<std::string> Matches(const std::string& text, const std::string& pattern,
                                 bool ignoreCase, bool wholeWord, TCodePage cp = TCodePage::Win1251) {
    const std::array<char, 256> fold = CodePageCaseFolding(cp);
    const std::array<uint8_t, 256> word = CodePageWordBytes(cp);
    // A null table switches its option off, so the same call covers plain, case-blind and
    // whole-word searches.
    const TBytePattern p(pattern, {ignoreCase ? fold.data() : nullptr, wholeWord ? word.data() : nullptr});
    std::vector<std::string> out;
    ForEachLineMatch(text, p, [&](const TLineMatch& m) {
        out.push_back(std::to_string(m.Line) + ":" + std::to_string(m.Start) + ":" +
                      std::to_string(m.LineStart) + "-" + std::to_string(m.LineEnd));
        return true;
    });
    return out;
}

// Offsets count bytes from the start of the text, and lines count from 1. In "one\r\ntwo one\r\n"
// the second line begins at 5, after CR LF, its match is at 9, and it ends at 12, before the
// break.
TEST(FindAll, MatchesWithTheirLines) {
    using V = std::vector<std::string>;
    const struct {
        std::string Text, Pattern;
        bool IgnoreCase, WholeWord;
        V Expected;
    } cases[] = {
        {"one\r\ntwo one\r\n", "one", false, false, {"1:0:0-3", "2:9:5-12"}},
        // CR LF, a lone CR and a lone LF each end one line.
        {"a\r\nb\rc\nd one", "one", false, false, {"4:9:7-12"}},
        {"\r\n\r\none", "one", false, false, {"3:4:4-7"}},
        // Matches do not overlap; the next begins after the one before.
        {"aaaaa", "aa", false, false, {"1:0:0-5", "1:2:0-5"}},
        {"xONE one OnE", "one", true, false, {"1:1:0-12", "1:5:0-12", "1:9:0-12"}},
        {"xONE one OnE", "one", false, false, {"1:5:0-12"}},
        {"one, bone one_ one", "one", false, true, {"1:0:0-18", "1:15:0-18"}},
        // Cyrillic letters fold and are word characters in their code page.
        {Cp1251("Чайник\r\nмой чайник, ЧАЙНИКИ"), Cp1251("чайник"), true, true,
         {"1:0:0-6", "2:12:8-27"}},
        {Cp1251("ЁЛКА ёлка"), Cp1251("ёлка"), true, false, {"1:0:0-9", "1:5:0-9"}},
        {"abc", "abcd", true, false, {}},
        {"abc", "", false, false, {}},
        {"end with it", "it", false, false, {"1:5:0-11", "1:9:0-11"}},
    };
    // In "aaaaa" the matches at 0 and 2 leave a single letter, so there is no third. In "one, bone
    // one_ one" the letter before and the underscore after rule out the middle two. An empty
    // pattern matches nothing.
    for (const auto& c : cases)
        EXPECT_EQ(Matches(c.Text, c.Pattern, c.IgnoreCase, c.WholeWord), c.Expected)
            << c.Text << " / " << c.Pattern;
    // Code page 1252: "É" folds to "é", "×" is no letter.
    EXPECT_EQ(Matches(EncodeUtf8("CAFÉ×café", TCodePage::Win1252).Bytes,
                      EncodeUtf8("café", TCodePage::Win1252).Bytes, true, true, TCodePage::Win1252),
              (V{"1:0:0-9", "1:5:0-9"}));
}

// Positions in the editor (UTF-16 units, CR LF one) of UTF-8 text with invalid bytes.
TEST(FindAll, EditorLengthOfUtf8) {
    const struct {
        std::string Text;
        int64_t Length;
    } cases[] = {
        {"ab\r\nc", 4},
        {"Жß", 2},
        {"✓😀", 3},                 // beyond U+FFFF: a surrogate pair
        {"x\xFFy", 3},              // an invalid byte is one unit
        {"\xE2\x9C", 2},             // so is each byte of a cut sequence
        {"\xF0\x9F\x98\x80\xC3", 3}, // and a lone lead byte at the end
    };
    // Valid and invalid parts add up: the four-byte sequence gives a surrogate pair, 2 units, and
    // the lone C3 after it one more, 3 in all.
    for (const auto& c : cases)
        EXPECT_EQ(EditorLength(c.Text, TCodePage::Utf8), c.Length) << c.Text;
    // In a single-byte code page each letter is one unit: three letters and one line break make 4.
    EXPECT_EQ(EditorLength(Cp1251("Жук\r\n"), TCodePage::Win1251), 4);
}

TEST(FindAll, Summary) {
    EXPECT_EQ(FindAllSummary(0, 0, false), "0 matches");
    EXPECT_EQ(FindAllSummary(1, 1, false), "1 match in 1 section");
    EXPECT_EQ(FindAllSummary(7, 3, false), "7 matches in 3 sections");
    // With the flag set the count is only a lower bound, and the text says so.
    EXPECT_EQ(FindAllSummary(100000, 2, true), "more than 100000 matches in 2 sections");
}

// Puts the lowest byte first, whatever the machine's own order: 300 becomes 2C 01 00 00.
std::string Le32(uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

struct TGrepTest : ::testing::Test {
    void SetUp() override {
        // mkdtemp writes the chosen name over the six X's in place, so it needs a modifiable
        // string, and Dir is taken from that string afterwards.
        std::string tmpl = (std::filesystem::temp_directory_path() / "grep-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        Dir = tmpl;
    }
    void TearDown() override { std::filesystem::remove_all(Dir); }
    std::filesystem::path Dir;
};

// The sections' names (in UTF-8, TAB-indented by level) and texts (UTF-8, LF lines).
struct TSection8 {
    // Outline keeps the TABs that the notebook stores, while Path joins the names of the levels
    // with " / " as the tool prints them.
    std::string Outline, Path, Text;
};

TEST_F(TGrepTest, PrintsWhatGrepPrintsForEachSection) {
    const std::vector<TSection8> sections = {
        {"Дневник", "Дневник", "Чай с лимоном\nчайник кипит\nничего\n"},
        {"\tПятница", "Дневник / Пятница", "купить ЧАЙ\nчаинка\nЧайник, чайники\n"},
        {"\t\tВечер", "Дневник / Пятница / Вечер", "tea or чай?\n"},
        {"Notes", "Notes", "nothing here"},
    };
    std::string outline, blocks;
    for (const TSection8& s : sections) {
        outline += Cp1251(s.Outline) + "\r\n";
        std::string crlf;
        for (const char c : s.Text)
            crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        // Converted before it is measured, because the length in front of a block counts stored
        // bytes: "чай" takes 3 in Windows-1251 but 6 in UTF-8.
        const std::string bytes = Cp1251(crlf);
        blocks += Le32(static_cast<uint32_t>(bytes.size())) + bytes;
    }
    const std::string nib = (Dir / "n.nib").string();
    // After the signature come an empty header, given by its length 0, then the outline with its
    // length, then one block for each outline line in the same order. The unnamed stream closes at
    // the end of the statement, so the file is complete before the tool opens it.
    std::ofstream(nib, std::ios::binary)
        << "NIB\x01" + Le32(0) + Le32(static_cast<uint32_t>(outline.size())) + outline + blocks;

    // What grep prints on each section's text, in UTF-8 and a UTF-8 locale.
    const auto expected = [&](const std::string& options, const std::string& pattern) {
        std::string out;
        for (size_t i = 0; i < sections.size(); ++i) {
            const std::string file = (Dir / ("s" + std::to_string(i))).string();
            std::ofstream(file, std::ios::binary) << sections[i].Text;
            // The locale lets -i and -w treat Cyrillic as letters. The pattern stands between
            // single quotes, so a case must not contain one. For a single file grep prints no file
            // name, only "1:text", and the section's path is put in front below.
            const std::string command = "LC_ALL=C.UTF-8 grep -n " + options + " -e '" + pattern +
                                        "' " + file;
            FILE* pipe = popen(command.c_str(), "r");
            char buffer[4096];
            std::string lines;
            for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
                lines.append(buffer, n);
            pclose(pipe);
            std::istringstream in(lines);
            // grep ends its last line with a break even where the text has none, as in Notes, so
            // splitting by lines works for all sections.
            for (std::string line; std::getline(in, line);)
                out += sections[i].Path + ":" + line + "\n";
        }
        return out;
    };
    const struct {
        std::vector<std::string> Options;
        std::string Pattern;
    } cases[] = {
        {{}, "чай"}, {{"-i"}, "чай"}, {{"-w"}, "чай"}, {{"-i", "-w"}, "чай"}, {{"-iw"}, "ЧАЙНИК"},
        {{}, "tea"}, {{"-i"}, "NOTHING"}, {{}, "кофе"},
    };
    for (const auto& c : cases) {
        std::string options;
        std::vector<std::string> args = {"grep"};
        for (const std::string& o : c.Options) {
            options += o + " ";
            args.push_back(o);
        }
        args.push_back(c.Pattern);
        args.push_back(nib);
        std::ostringstream out, err;
        const int code = RunNibTool(args, out, err);
        const std::string want = expected(options, c.Pattern);
        // A line is printed once however many matches it has: with -i, "Чайник, чайники" holds two
        // but appears once.
        EXPECT_EQ(out.str(), want) << options << c.Pattern;
        EXPECT_EQ(code, want.empty() ? 1 : 0) << options << c.Pattern;
        EXPECT_EQ(err.str(), "");
    }
}

// A UTF-8 notebook is searched and named in its own encoding, whatever --codepage says; the
// core alone folds only ASCII (the tool installs the Unicode rules).
TEST_F(TGrepTest, AUtf8NotebookIsSearchedInUtf8) {
    // This header line marks the notebook as UTF-8. Its length is stored in front of it, here 14
    // characters + CR LF = 16 bytes.
    const std::string header = "CodePage=65001\r\n", outline = "Чай\r\n\t😀 Ü\r\n";
    const std::string texts[] = {"Строка\r\nCAFÉ café", "строка, Строка_x"};
    std::string blocks;
    for (const std::string& t : texts)
        blocks += Le32(static_cast<uint32_t>(t.size())) + t;
    const std::string nib = (Dir / "u.nib").string();
    std::ofstream(nib, std::ios::binary)
        << "NIB\x01" + Le32(static_cast<uint32_t>(header.size())) + header +
               Le32(static_cast<uint32_t>(outline.size())) + outline + blocks;
    // With -w the second section drops out, since the underscore in "Строка_x" is a word
    // character. "cafÉ" with -i finds "CAFÉ" through ASCII folding alone, as its "É" is already
    // the same.
    const struct {
        std::vector<std::string> Args;
        std::string Expected;
    } cases[] = {
        {{"grep", "Строка", nib}, "Чай:1:Строка\nЧай / 😀 Ü:1:строка, Строка_x\n"},
        {{"--codepage", "866", "grep", "-w", "Строка", nib}, "Чай:1:Строка\n"},
        {{"grep", "-i", "cafÉ", nib}, "Чай:2:CAFÉ café\n"},
        {{"grep", "Кофе", nib}, ""},
    };
    for (const auto& c : cases) {
        std::ostringstream out, err;
        EXPECT_EQ(RunNibTool(c.Args, out, err), c.Expected.empty() ? 1 : 0) << c.Args[1];
        EXPECT_EQ(out.str(), c.Expected);
        EXPECT_EQ(err.str(), "");
    }
}

TEST_F(TGrepTest, ErrorsExitWithTwo) {
    const std::string bad = (Dir / "bad.nib").string();
    // Differs from a good signature only in its fourth byte, 02 instead of 01.
    std::ofstream(bad, std::ios::binary) << "NIB\x02";
    // The last two rows name the damaged file but expect a message about PATTERN, so the pattern
    // has to be checked before the file's structure.
    const struct {
        std::vector<std::string> Args;
        std::string Message;
    } cases[] = {
        {{"grep", "x", (Dir / "none.nib").string()}, "Cannot open file"},
        {{"grep", "x", bad}, "Invalid file structure in"},
        {{"grep", "x"}, "usage: lumko-nib grep [-i] [-w] PATTERN FILE"},
        {{"grep", "", bad}, "PATTERN must not be empty"},
        {{"grep", "\xFF", bad}, "PATTERN is not valid UTF-8"},
    };
    for (const auto& c : cases) {
        std::ostringstream out, err;
        // Code 2 keeps an error apart from 1, a search that found nothing; the message goes to the
        // error stream and the output stays empty.
        EXPECT_EQ(RunNibTool(c.Args, out, err), 2) << c.Message;
        EXPECT_NE(err.str().find(c.Message), std::string::npos) << err.str();
        EXPECT_EQ(out.str(), "");
    }
}

} // namespace
