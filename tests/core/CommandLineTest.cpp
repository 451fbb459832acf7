// The window program's command line.
#include "core/CommandLine.h"

#include <gtest/gtest.h>

TEST(CommandLineTest, ArgumentsGiveAFileAndTheOptions) {
    const struct {
        std::vector<std::string> Args;
        std::string File;
        bool NewInstance;
        bool Help;
        std::string Error;
    } cases[] = {
        {{}, "", false, false, ""},
        {{"notes.nib"}, "notes.nib", false, false, ""},
        {{"--new-instance", "a b.nib"}, "a b.nib", true, false, ""},
        {{"a.nib", "--new-instance"}, "a.nib", true, false, ""},
        {{"--help"}, "", false, true, ""},
        {{"-h"}, "", false, true, ""},
        {{"--", "-odd.nib"}, "-odd.nib", false, false, ""},
        {{"--", "--new-instance"}, "--new-instance", false, false, ""},
        {{"-"}, "-", false, false, ""},
        {{"--bogus"}, "", false, false, "unknown option --bogus"},
        {{"a.nib", "b.nib"}, "a.nib", false, false, "more than one file: a.nib and b.nib"},
        {{""}, "", false, false, "an empty file name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.Args));
        const TCommandLine cl = ParseCommandLine(c.Args);
        EXPECT_EQ(cl.Error, c.Error);
        if (!c.Error.empty())
            continue;
        EXPECT_EQ(cl.File, c.File);
        EXPECT_EQ(cl.NewInstance, c.NewInstance);
        EXPECT_EQ(cl.Help, c.Help);
    }
}
