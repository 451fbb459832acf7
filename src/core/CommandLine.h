// The command line of the window program: lumko [--new-instance] [FILE].
#pragma once

#include <string>
#include <vector>

inline constexpr const char* LumkoUsage =
    "Usage: lumko [--new-instance] [FILE]\n"
    "Opens FILE (a notebook, or a text file to import) in Lumko. When Lumko already runs for\n"
    "this user, FILE opens in its window and this command ends.\n"
    "\n"
    "  --new-instance  start a window of its own even when Lumko already runs\n"
    "  --help          show this text\n";

struct TCommandLine {
    std::string File; // empty: none given
    bool NewInstance = false;
    bool Help = false;
    // Why the arguments cannot be used; empty when they can.
    std::string Error;
};

// args without the program's name. "--" ends the options, so that a file may start with '-'.
TCommandLine ParseCommandLine(const std::vector<std::string>& args);
