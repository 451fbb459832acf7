// The command line of the window program: lumko [--new-instance] [FILE].
#pragma once

#include <string>
#include <vector>

#include "core/Version.h"

inline constexpr const char* LumkoUsage =
    "Usage: lumko [--new-instance] [FILE]\n"
    "Opens FILE (a notebook, or a text file to import) in Lumko. When Lumko already runs for\n"
    "this user, FILE opens in its window and this command ends.\n"
    "\n"
    "  --new-instance  start a window of its own even when Lumko already runs\n"
    "  --help          show this text\n"
    "  --version       show the program's version\n";

// What --version prints.
inline constexpr const char* LumkoVersionText = "lumko " LUMKO_VERSION "\n";

struct TCommandLine {
    std::string File; // empty: none given
    bool NewInstance = false;
    bool Help = false;
    bool Version = false;
    // Why the arguments cannot be used; empty when they can.
    std::string Error;
};

// args without the program's name. "--" ends the options, so that a file may start with '-'.
TCommandLine ParseCommandLine(const std::vector<std::string>& args);

// What the program answers before it needs a display: the usage or the version text, for the
// first --help, -h or --version before "--"; empty when there is none. Reads the raw arguments,
// Qt's own options still among them, so it judges nothing else.
std::string EarlyAnswer(const std::vector<std::string>& args);
