// lumko-nib grep in a UTF-8 notebook: the header's encoding holds over --codepage, case folds
// by Unicode's simple case folding and words are runs of Unicode letters and digits, as the
// find dialog has them (the rules the tool's main() installs from Qt Core).
#include <gtest/gtest.h>

#include <cstdio>
#include <sys/wait.h>
#include <sstream>
#include <string>
#include <vector>

#include "../core/TempFiles.h"
#include "core/NibTool.h"
#include "exchange/Utf8Search.h"

namespace {

std::string Le32(size_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

// Outline lines (TAB-indented) and texts, LF lines stored as CR LF, all bytes as given.
std::string Utf8Nib(const std::vector<std::pair<std::string, std::string>>& sections) {
    const std::string header = "Name=Test\r\nCodePage=65001\r\n";
    std::string outline, blocks;
    for (const auto& [name, text] : sections) {
        outline += name + "\r\n";
        std::string crlf;
        for (const char c : text)
            crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        blocks += Le32(crlf.size()) + crlf;
    }
    return "NIB\x01" + Le32(header.size()) + header + Le32(outline.size()) + outline + blocks;
}

struct TGrepUtf8Test : ::testing::Test {
    static void SetUpTestSuite() { InstallUtf8SearchRules(); }
    void SetUp() override {
        Nib = Dir.File("u.nib");
        WriteText(Nib, Utf8Nib({
                           {"Дневник", "Строка один\nстрока СТРОКА\nстроками\n"},
                           {"\tStraße", "STRASSE\nstraße\nẞ groß\nÄpfel und äpfel\n"},
                           {"\t\tΣοφία", "ΟΔΟΣ\nοδός\nσοφίας\n"},
                           {"😀 Emoji", "smile😀x\n😀\n"},
                           {"Bad", "x\xFFy строка\n\xC3\n"},
                       }));
    }
    TTempDir Dir;
    std::string Nib;
};

TEST_F(TGrepUtf8Test, FoldsCaseAndFindsWordsByUnicode) {
    const std::string cyr = "Дневник:", de = "Дневник / Straße:", el = "Дневник / Straße / Σοφία:";
    const struct {
        std::vector<std::string> Options;
        std::string Pattern;
        std::string Expected;
    } cases[] = {
        {{}, "Строка", cyr + "1:Строка один\n"},
        // The header's encoding holds whatever --codepage says.
        {{"--codepage", "1252"}, "Строка", cyr + "1:Строка один\n"},
        {{"-i"}, "строка",
         cyr + "1:Строка один\n" + cyr + "2:строка СТРОКА\n" + cyr + "3:строками\n" +
             "Bad:1:x\uFFFDy строка\n"},
        {{"-w"}, "строка", cyr + "2:строка СТРОКА\nBad:1:x\uFFFDy строка\n"},
        {{"-iw"}, "СТРОКА", cyr + "1:Строка один\n" + cyr + "2:строка СТРОКА\nBad:1:x\uFFFDy строка\n"},
        // Simple case folding: ẞ folds to ß, but nothing folds to "ss".
        {{"-i"}, "ß", de + "2:straße\n" + de + "3:ẞ groß\n"},
        {{}, "ß", de + "2:straße\n" + de + "3:ẞ groß\n"},
        {{"-i"}, "ss", de + "1:STRASSE\n"},
        {{"-i", "-w"}, "ÄPFEL", de + "4:Äpfel und äpfel\n"},
        {{"-w"}, "äpfel", de + "4:Äpfel und äpfel\n"},
        {{"-w"}, "gro", ""},
        // Final sigma folds to sigma; a letter with an accent is another letter.
        {{"-i"}, "σ", el + "1:ΟΔΟΣ\n" + el + "2:οδός\n" + el + "3:σοφίας\n"},
        {{"-iw"}, "οδοσ", el + "1:ΟΔΟΣ\n"},
        {{}, "😀", "😀 Emoji:1:smile😀x\n😀 Emoji:2:😀\n"},
        // An emoji and an invalid byte are no letters.
        {{"-w"}, "smile", "😀 Emoji:1:smile😀x\n"},
        {{"-w"}, "x", "😀 Emoji:1:smile😀x\nBad:1:x\uFFFDy строка\n"},
        {{"-i"}, "кофе", ""},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.Options;
        args.insert(args.begin() + (c.Options.size() > 0 && c.Options[0] == "--codepage" ? 2 : 0),
                    "grep");
        args.push_back(c.Pattern);
        args.push_back(Nib);
        std::ostringstream out, err;
        const int code = RunNibTool(args, out, err);
        EXPECT_EQ(out.str(), c.Expected) << c.Pattern;
        EXPECT_EQ(code, c.Expected.empty() ? 1 : 0) << c.Pattern;
        EXPECT_EQ(err.str(), "") << c.Pattern;
    }
}

// The program itself installs the rules.
TEST_F(TGrepUtf8Test, TheToolFoldsUnicodeCase) {
    const std::string command = std::string("'") + LUMKO_NIB_TOOL + "' grep -i 'ẞ' '" + Nib + "'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, n);
    const int status = pclose(pipe);
    EXPECT_EQ(out, "Дневник / Straße:2:straße\nДневник / Straße:3:ẞ groß\n");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

} // namespace
