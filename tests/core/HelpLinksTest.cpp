// The help commands' links: percent-encoding of every inserted value, the feedback body, the
// processor facts from /proc/cpuinfo, the address settings and where the help page is found.
#include "core/HelpLinks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "TempFiles.h"
#include "settings/LmkRegFile.h"

// Only letters, digits and "-._~" pass unchanged; every other byte becomes %XX. An "&" in a name
// therefore arrives as %26 and cannot start a new mail field, and a line break arrives as %0D%0A
// inside the subject. Text is encoded byte by byte, so the two letters of the UTF-8 case give four
// escapes.
TEST(HelpLinksTest, InsertedValuesCannotAddFields) {
    const struct {
        const char* Name;
        const char* Link;
    } cases[] = {
        {"", "mailto:me@host.org?subject="},
        {"Diary", "mailto:me@host.org?subject=Diary"},
        {"x&attach=/home/user/.ssh/id_rsa",
         "mailto:me@host.org?subject=x%26attach%3D%2Fhome%2Fuser%2F.ssh%2Fid_rsa"},
        {"a?b#c%41 d+e", "mailto:me@host.org?subject=a%3Fb%23c%2541%20d%2Be"},
        {"line\r\nBcc: x@y", "mailto:me@host.org?subject=line%0D%0ABcc%3A%20x%40y"},
        {"\xD0\x97\xD0\xB0", "mailto:me@host.org?subject=%D0%97%D0%B0"}, // UTF-8 "За"
        {"keep-._~AZaz09", "mailto:me@host.org?subject=keep-._~AZaz09"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(BuildSendMailLink("me@host.org", c.Name), c.Link);
    }
    // An address keeps its "@", and nothing in it reaches past the address either.
    EXPECT_EQ(BuildSendMailLink("a+b@x.org?cc=e@v", "s"), "mailto:a%2Bb@x.org%3Fcc%3De@v?subject=s");
}

// The template's own punctuation and the inserted facts are treated differently: the parentheses
// around "Build" stay literal, while those inside OsBuild become %28 and %29. The "&cc=x@y" at the
// end of Csd turns into %26cc%3Dx%40y and so remains part of the body.
TEST(HelpLinksTest, TheFeedbackLinkKeepsTheTemplatesWordingAndEncodesTheFacts) {
    TSystemFacts facts;
    facts.OsName = "Linux";
    facts.OsRelease = "6.1.0-18-amd64";
    facts.OsBuild = "#1 SMP Debian 6.1.76-1 (2024-02-01)";
    facts.Csd = "Debian GNU/Linux 12 (bookworm)&cc=x@y";
    facts.Processors = "8";
    facts.Architecture = "x86_64";
    facts.Family = "6";
    facts.Model = "158";
    facts.Stepping = "10";
    // The scheme is given in capitals and comes out as "mailto:", so its case in the setting does
    // not matter.
    EXPECT_EQ(BuildFeedbackLink("MAILTO:fb@lumko.org", facts),
              "mailto:fb@lumko.org?subject=Lumko&body=Feedback%20from%20the%20user%20of%20programm%20"
              "\"Lumko\".%0D%0AVersion%201.1.%0D%0A"
              "Version%20OS:%20Linux%206.1.0-18-amd64%20(Build%20%231%20SMP%20Debian%206.1.76-1%20"
              "%282024-02-01%29)%0D%0A"
              "Version%20CSD:%20Debian%20GNU%2FLinux%2012%20%28bookworm%29%26cc%3Dx%40y%0D%0A"
              "Processor's%20number:%208%0D%0A"
              "Processor's%20architecture:%20x86_64%0D%0A"
              "Family:%206%0D%0AModel:%20158%0D%0AStepping:%2010%0D%0A");

    // What the system does not tell reads "(unknown)"; an empty CSD stays empty.
    const std::string unknown = BuildFeedbackLink("mailto:fb@lumko.org", TSystemFacts{});
    // The facts are default-constructed here, so this also pins the initial values of
    // TSystemFacts. Searching for fragments leaves the rest of the body to the full comparison
    // above.
    EXPECT_NE(unknown.find("Version%20CSD:%20%0D%0AProcessor's%20number:%20%28unknown%29%0D%0A"),
              std::string::npos)
        << unknown;
    EXPECT_NE(unknown.find("Family:%20%28unknown%29%0D%0AModel:%20%28unknown%29%0D%0A"
                           "Stepping:%20%28unknown%29%0D%0A"),
              std::string::npos)
        << unknown;
}

// "%s" and "%d" both take the next string, "%%" yields one percent sign, and a space in the
// template becomes %20. So "%d%%0A" with "1" gives "1%0A", an encoded line feed.
TEST(HelpLinksTest, TheTemplateTakesExactlyItsValues) {
    EXPECT_EQ(FillLinkTemplate("%s a %d%%0A", {"x", "1"}), "x%20a%201%0A");
    // Too few values, too many values and an unknown specifier are all reported as
    // std::logic_error, so a template and its value list must be changed together.
    EXPECT_THROW(FillLinkTemplate("%s %s", {"x"}), std::logic_error);
    EXPECT_THROW(FillLinkTemplate("%s", {"x", "y"}), std::logic_error);
    EXPECT_THROW(FillLinkTemplate("%x", {}), std::logic_error);
}

// Keys have to match whole: "model name" must not be taken for "model". The second processor's 7,
// 1 and 2 must not replace the first one's 6, 158 and 10. A key that is absent or has an empty
// value gives UnknownFact, and a last line without a line end still counts.
TEST(HelpLinksTest, CpuInfoGivesTheFirstProcessorsIdentity) {
    const struct {
        const char* What;
        const char* Text;
        TCpuIdentity Id;
    } cases[] = {
        {"x86, two processors",
         "processor\t: 0\nvendor_id\t: GenuineIntel\ncpu family\t: 6\nmodel\t\t: 158\n"
         "model name\t: Intel(R) Core(TM) i7\nstepping\t: 10\n\n"
         "processor\t: 1\ncpu family\t: 7\nmodel\t\t: 1\nstepping\t: 2\n",
         {"6", "158", "10"}},
        {"ARM lists none of them",
         "processor\t: 0\nBogoMIPS\t: 48.00\nCPU architecture: 8\nCPU variant\t: 0x0\n"
         "CPU part\t: 0xd08\nCPU revision\t: 3\n",
         {UnknownFact, UnknownFact, UnknownFact}},
        {"empty values and no line end", "cpu family\t:\nmodel\t: 2", {UnknownFact, "2", UnknownFact}},
        {"nothing", "", {UnknownFact, UnknownFact, UnknownFact}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const TCpuIdentity id = ParseCpuInfo(c.Text);
        EXPECT_EQ(id.Family, c.Id.Family);
        EXPECT_EQ(id.Model, c.Id.Model);
        EXPECT_EQ(id.Stepping, c.Id.Stepping);
    }
}

// This reads the running system, so only facts that hold on every Linux machine are checked.
// std::stoi throws when the text does not begin with a number, so a count that could not be read
// fails the test as well.
TEST(HelpLinksTest, TheSystemsFactsAreRead) {
    const TSystemFacts facts = ReadSystemFacts();
    EXPECT_EQ(facts.OsName, "Linux");
    EXPECT_NE(facts.OsRelease, UnknownFact);
    EXPECT_GT(std::stoi(facts.Processors), 0);
}

TEST(HelpLinksTest, AddressSettingsFallBackToTheDefaults) {
    TTempDir dir;
    const std::string file = dir.File("Lumko.reg");
    {
        // Nothing has written the file yet, so each address must come from its default.
        TLmkRegFile reg(file);
        EXPECT_EQ(reg.ReadFeedbackAddress(), DefaultFeedbackAddress);
        EXPECT_EQ(reg.ReadWebSiteAddress(), DefaultWebSiteAddress);
        EXPECT_EQ(reg.ReadContactAddress(), DefaultContactAddress);
    }
    const struct {
        const char* Feedback;
        const char* Web;
        const char* Contact;
        // One flag covers all three columns, so a row must hold either three acceptable addresses
        // or three unacceptable ones. The refused rows include a missing "mailto:", a second "@",
        // added fields, a scheme other than http, a scheme with no host, and a space.
        bool Taken;
    } cases[] = {
        {"mailto:me@my.org", "http://my.org/notes", "me+notes@my.org", true},
        {"me@my.org", "file:///etc/passwd", "me@my.org?cc=x@y", false},
        {"mailto:a@b@c", "https://", "me", false},
        {"mailto:me@my.org&body=x", "javascript:alert(1)", "a b@c.org", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Feedback);
        {
            TLmkRegFile reg(file);
            reg.WriteString("Main", "FeedbackAddress", c.Feedback);
            reg.WriteString("Main", "WebSiteAddress", c.Web);
            reg.WriteString("Main", "ContactAddress", c.Contact);
            // The values are written out and this object is destroyed before another one is opened
            // on the same file, so the checks below see what was stored rather than what the
            // writer still holds.
            reg.UpdateFile();
        }
        TLmkRegFile reg(file);
        EXPECT_EQ(reg.ReadFeedbackAddress(), c.Taken ? c.Feedback : DefaultFeedbackAddress);
        EXPECT_EQ(reg.ReadWebSiteAddress(), c.Taken ? c.Web : DefaultWebSiteAddress);
        EXPECT_EQ(reg.ReadContactAddress(), c.Taken ? c.Contact : DefaultContactAddress);
    }
}

TEST(HelpLinksTest, TheHelpPageIsNextToTheProgramOrInTheInstalledTree) {
    TTempDir dir;
    // FindHelpFile gets the program's folder with its trailing slash, since the file name is
    // appended directly to it.
    const std::string bin = dir.Path + "/bin/";
    std::filesystem::create_directories(bin);
    std::filesystem::create_directories(dir.Path + "/share/lumko");
    const std::string installed = dir.Path + "/share/lumko/Lumko.html";
    // Neither: the failure names the place next to the program.
    EXPECT_EQ(FindHelpFile(bin), bin + "Lumko.html");
    // The order of the two writes matters. With only the installed page present that one is found;
    // once both exist, the page next to the program wins.
    WriteText(installed, "<html/>");
    EXPECT_EQ(FindHelpFile(bin), installed);
    WriteText(bin + "Lumko.html", "<html/>");
    EXPECT_EQ(FindHelpFile(bin), bin + "Lumko.html");
}
