// The window program's command line.
#include "core/CommandLine.h"

#include <gtest/gtest.h>

#include <regex>

// Options may stand before or after the file, and "--" turns what follows into a file name, so "--
// --version" opens a file called --version. A lone "-" is a file name as well, while an empty
// argument is an error.
TEST(CommandLineTest, ArgumentsGiveAFileAndTheOptions) {
    const struct {
        std::vector<std::string> Args;
        std::string File;
        bool NewInstance;
        bool Help;
        bool Version;
        std::string Error;
    } cases[] = {
        {{}, "", false, false, false, ""},
        {{"notes.nib"}, "notes.nib", false, false, false, ""},
        {{"--new-instance", "a b.nib"}, "a b.nib", true, false, false, ""},
        {{"a.nib", "--new-instance"}, "a.nib", true, false, false, ""},
        {{"--help"}, "", false, true, false, ""},
        {{"-h"}, "", false, true, false, ""},
        {{"--version"}, "", false, false, true, ""},
        {{"--version", "a.nib", "--new-instance"}, "a.nib", true, false, true, ""},
        {{"--", "--version"}, "--version", false, false, false, ""},
        {{"-version"}, "", false, false, false, "unknown option -version"},
        {{"--", "-odd.nib"}, "-odd.nib", false, false, false, ""},
        {{"--", "--new-instance"}, "--new-instance", false, false, false, ""},
        {{"-"}, "-", false, false, false, ""},
        {{"--bogus"}, "", false, false, false, "unknown option --bogus"},
        {{"a.nib", "b.nib"}, "a.nib", false, false, false, "more than one file: a.nib and b.nib"},
        {{""}, "", false, false, false, "an empty file name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.Args));
        const TCommandLine cl = ParseCommandLine(c.Args);
        EXPECT_EQ(cl.Error, c.Error);
        // A row that expects an error ends here: the fields a failed parse leaves behind are not
        // compared, so that row's other columns, such as the a.nib beside the two-files error,
        // bind nothing.
        if (!c.Error.empty())
            continue;
        EXPECT_EQ(cl.File, c.File);
        EXPECT_EQ(cl.NewInstance, c.NewInstance);
        EXPECT_EQ(cl.Help, c.Help);
        EXPECT_EQ(cl.Version, c.Version);
    }
}

// EarlyAnswer returns the text of the answer, or an empty string when there is nothing to answer.
// The whole argument has to match, so --versions gets no answer.
TEST(CommandLineTest, UsageAndVersionAreAnsweredBeforeAnythingElse) {
    const std::string usage = LumkoUsage;
    const std::string version = LumkoVersionText;
    const struct {
        std::vector<std::string> Args;
        std::string Answer;
    } cases[] = {
        {{}, ""},
        {{"notes.nib"}, ""},
        {{"--help"}, usage},
        {{"-h", "notes.nib"}, usage},
        {{"--version"}, version},
        {{"notes.nib", "--version"}, version},
        // The first one counts; Qt's own options and a bad one do not stop the answer.
        {{"--version", "--help"}, version},
        {{"-platform", "offscreen", "--help"}, usage},
        {{"--bogus", "--version"}, version},
        // After "--" they are file names.
        {{"--", "--version"}, ""},
        {{"--", "-h", "--help"}, ""},
        {{"--versions"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.Args));
        EXPECT_EQ(EarlyAnswer(c.Args), c.Answer);
    }
}

// The numbers the about box and the feedback mail show are those of the version text.
TEST(CommandLineTest, TheVersionIsTheProgramsNameAndThreeNumbers) {
    // The match results point into LumkoVersionText rather than copy it. The pattern must cover
    // the whole text, final newline included; without a match the groups read below would be
    // empty, so the test stops.
    std::cmatch m;
    ASSERT_TRUE(std::regex_match(LumkoVersionText, m, std::regex("lumko ([0-9]+)\\.([0-9]+)\\.[0-9]+\n")))
        << LumkoVersionText;
    // Groups 1 and 2 tie the text to the constants, which must therefore change together; the
    // third number only has to be made of digits.
    EXPECT_EQ(m[1].str(), std::to_string(LumkoVersionMajor));
    EXPECT_EQ(m[2].str(), std::to_string(LumkoVersionMinor));
}
