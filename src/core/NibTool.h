// lumko-nib, the command-line tool over the core: checks, lists and rewrites notebook files
// and asks a running Lumko window to open one. Kept apart from main() so it runs in-process.
#pragma once

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "core/CodePage.h"

// Exit codes of the tool.
inline constexpr int NibExitOk = 0;
inline constexpr int NibExitFailed = 1; // unreadable or invalid file, nothing to talk to
inline constexpr int NibExitUsage = 2;

// Runs one command; args are the command-line arguments without the program name. Results go
// to out, messages and the usage text to err. Never throws for bad input.
int RunNibTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// A command whose formats live outside the core (the program registers it before RunNibTool):
// its name, synopsis ("import OUT.nib IN..."), line of the usage text, and the step, which gets
// the operands and throws ELumkoError as the core's commands do.
struct TNibToolCommand {
    std::string Name;
    std::string Synopsis;
    std::string Help;
    size_t MinOperands = 1;
    std::function<void(const std::vector<std::string>& operands, TCodePage codePage,
                       std::ostream& out)>
        Run;
};
void AddNibToolCommand(TNibToolCommand command);
