// The command line of the window program.
#include "core/CommandLine.h"

static bool IsHelp(const std::string& arg) { return arg == "--help" || arg == "-h"; }

// Stops at the first argument it cannot use: Error is set and the fields filled so far stay as
// they are, so Error has to be looked at before the rest.
TCommandLine ParseCommandLine(const std::vector<std::string>& args) {
    TCommandLine cl;
    bool options = true;
    for (const std::string& arg : args) {
        if (options && arg == "--") {
            options = false;
        } else if (options && arg == "--new-instance") {
            cl.NewInstance = true;
        } else if (options && IsHelp(arg)) {
            cl.Help = true;
        } else if (options && arg == "--version") {
            cl.Version = true;
        } else if (options && arg.size() > 1 && arg[0] == '-') {
            // A lone "-" is too short to count as an option and becomes the file name, as does a
            // second "--" after the first has ended the options.
            cl.Error = "unknown option " + arg;
            return cl;
        } else if (arg.empty()) {
            cl.Error = "an empty file name";
            return cl;
        } else if (!cl.File.empty()) {
            cl.Error = "more than one file: " + cl.File + " and " + arg;
            return cl;
        } else {
            cl.File = arg;
        }
    }
    return cl;
}

std::string EarlyAnswer(const std::vector<std::string>& args) {
    for (const std::string& arg : args) {
        // What follows is a file name, so "-- --help" gets no early answer.
        if (arg == "--")
            break;
        if (IsHelp(arg))
            return LumkoUsage;
        if (arg == "--version")
            return LumkoVersionText;
    }
    return {};
}
