// lumko-nib, the command-line tool over the core: checks, lists and rewrites notebook files
// and asks a running Lumko window to open one. Kept apart from main() so it runs in-process.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// Exit codes of the tool.
inline constexpr int NibExitOk = 0;
inline constexpr int NibExitFailed = 1; // unreadable or invalid file, nothing to talk to
inline constexpr int NibExitUsage = 2;

// Runs one command; args are the command-line arguments without the program name. Results go
// to out, messages and the usage text to err. Never throws for bad input.
int RunNibTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
