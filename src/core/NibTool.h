// lumko-nib, the command-line tool over the core: checks, lists and rewrites notebook files
// and asks a running Lumko window to open one. Kept apart from main() so it runs in-process.
#pragma once

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "core/CodePage.h"
#include "core/Errors.h"

// Exit codes of the tool.
inline constexpr int NibExitOk = 0;
inline constexpr int NibExitFailed = 1; // unreadable or invalid file, nothing to talk to
inline constexpr int NibExitUsage = 2;

// Runs one command; args are the command-line arguments without the program name. Results go
// to out, messages and the usage text to err. Never throws for bad input.
int RunNibTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// A usage error: the message is followed by the usage text and exit code 2.
class ENibUsage : public ELumkoError {
public:
    using ELumkoError::ELumkoError;
};

// A command whose work lives outside the core (the exchange formats): the tool's main() adds
// it before running. Run gets the operands and options after the command's name, as given,
// and the code page; it throws ELumkoError for a failure, ENibUsage for a usage error.
struct TNibExtraCommand {
    std::string Name;
    std::string Synopsis; // "export FILE --format FMT OUT", shown in the usage
    std::string Purpose;  // shown beside it
    std::function<void(const std::vector<std::string>& args, TCodePage cp, std::ostream& out)> Run;
};
void AddNibCommand(TNibExtraCommand command);
