/*
 * Turns a command line into one operation on a notebook file and an exit code. RunNibTool parses
 * the arguments into a TNibCommand, answers help and version itself and hands the rest to
 * RunCommand, which tries grep, then its table of core commands, then the commands registered with
 * AddNibCommand. Most core commands load the whole notebook through ReadNotebook, while grep scans
 * the file section by section. Failures travel up as exceptions to RunNibTool, which prints the
 * message and picks the code. Extra commands must be registered before the run, since dispatch and
 * the usage text read the list then.
 */
#include "core/NibTool.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <ostream>
#include <string_view>


#include "core/CodePage.h"
#include "core/Errors.h"
#include "core/FileIO.h"
#include "core/FindAll.h"
#include "core/Lifecycle.h"
#include "core/NibFormat.h"
#include "core/Notebook.h"
#include "core/OpenRequest.h"
#include "core/Version.h"
#include "core/uSection.h"

static constexpr const char* UsageHead =
    "usage: lumko-nib [--codepage 1251|1252|866|65001] COMMAND ARGS...\n"
    "       lumko-nib --help | --version\n"
    "commands:\n"
    "  check FILE              validate a notebook and count its sections\n"
    "  tree FILE               one line per section: index, level, text size, name\n"
    "  header FILE             the header lines\n"
    "  cat [--utf8] FILE INDEX the text of the section at INDEX (0 is the first)\n"
    "  rewrite IN OUT          read IN and write it to OUT unchanged\n"
    "  open PATH               ask the running Lumko to open PATH\n"
    "  grep [-i] [-w] PATTERN FILE\n"
    "                          every line that holds PATTERN: path:line:text;\n"
    "                          -i ignores case, -w matches whole words only;\n"
    "                          exit 0 when a line matched, 1 when none, 2 on an error\n";
static constexpr const char* UsageTail =
    "--codepage names the encoding of a notebook whose header declares none (default 1251);\n"
    "a CodePage=N line in the header always holds. Names and header lines print as UTF-8.\n"
    "--help shows this text, --version the program's version.\n";

// Created on first use, so a registration made while other statics are still being initialized
// finds the list ready.
static std::vector<TNibExtraCommand>& ExtraCommands() {
    static std::vector<TNibExtraCommand> commands;
    return commands;
}

void AddNibCommand(TNibExtraCommand command) {
    ExtraCommands().push_back(std::move(command));
}

static std::string UsageText() {
    std::string text = UsageHead;
    for (const TNibExtraCommand& c : ExtraCommands())
        text += "  " + c.Synopsis + "\n      " + c.Purpose + "\n";
    return text + UsageTail;
}

using EUsage = ENibUsage;

// What ParseArgs makes of the arguments. Words and Rest overlap: "export a.nib --format x out"
// gives Words export, a.nib, x, out and Rest a.nib, --format, x, out. The core's commands count
// Words; an extra command parses Rest itself.
struct TNibCommand {
    TCodePage CodePage = TCodePage::Win1251;
    bool Utf8 = false;
    bool Help = false;
    bool Version = false;
    std::vector<std::string> Words; // the command and its operands
    // Everything after the command's name but the global options, for an extra command.
    std::vector<std::string> Rest;
    std::string UnknownOption; // the first, refused by the core's own commands
};

// from_chars stops at the first character that is no digit, so ptr must reach the end as well:
// "1251x" yields 1251 and is still refused. Empty text, overflow and an unsupported number end in
// the same usage error.
static TCodePage ParseCodePage(const std::string& text) {
    int number = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, number);
    std::optional<TCodePage> cp;
    if (ec == std::errc() && ptr == end)
        cp = CodePageFromNumber(number);
    if (!cp)
        throw EUsage(FormatStr("unknown code page \"%s\" (use 1251, 1252, 866 or 65001)", text.c_str()));
    return *cp;
}

// Global options may stand before or after the command's name. An unknown option ahead of the name
// fails at once; one behind it is kept, because its validity depends on the command, which
// RunCommand looks up later.
static TNibCommand ParseArgs(const std::vector<std::string>& args) {
    TNibCommand cmd;
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool afterCommand = !cmd.Words.empty();
        // Words are whatever follows "--", an empty argument, a lone "-" and single-dash arguments
        // other than -h. So grep's -i and -w, or an INDEX of -1, arrive as words and are judged by
        // their command.
        if (optionsEnded || a.size() < 2 || a[0] != '-' || (a[1] != '-' && a != "-h")) {
            if (afterCommand)
                cmd.Rest.push_back(a);
            cmd.Words.push_back(a);
        } else if (a == "--") {
            // The marker is passed on in Rest too, so an extra command can tell operands from
            // options.
            optionsEnded = true;
            if (afterCommand)
                cmd.Rest.push_back(a);
        } else if (a == "--codepage") {
            if (i + 1 == args.size())
                throw EUsage("--codepage needs a value");
            cmd.CodePage = ParseCodePage(args[++i]);
        } else if (a.starts_with("--codepage=")) {
            cmd.CodePage = ParseCodePage(a.substr(11));
        } else if (a == "--utf8") {
            cmd.Utf8 = true;
        } else if (a == "--help" || a == "-h") {
            cmd.Help = true;
        } else if (a == "--version") {
            cmd.Version = true;
        } else if (afterCommand) {
            // Perhaps an extra command's own option; the core's commands refuse it.
            if (cmd.UnknownOption.empty())
                cmd.UnknownOption = a;
            cmd.Rest.push_back(a);
        } else {
            throw EUsage(FormatStr("unknown option \"%s\"", a.c_str()));
        }
    }
    return cmd;
}

// The default code page must be set before LoadNotebook, which hands it to the parser. Callers
// then decode with notebook->CodePage, which the load takes from the parsed file and which can
// differ from cp.
static std::unique_ptr<TNotebook> ReadNotebook(const std::string& path, TCodePage cp) {
    auto notebook = std::make_unique<TNotebook>();
    notebook->DefaultCodePage = cp;
    notebook->LoadNotebook(path);
    return notebook;
}

// Separates malformed numbers from impossible ones. "12x" and "" are usage errors with exit code
// 2; "-1" and "99999999999" are well formed but name no section, and exit with 1. On overflow
// from_chars still moves ptr past the digits, so the first test holds for long numbers too.
static int32_t ParseIndex(const std::string& text) {
    int32_t index = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, index);
    if (ptr != end || text.empty() || ec == std::errc::invalid_argument)
        throw EUsage(FormatStr("INDEX must be a number, not \"%s\"", text.c_str()));
    if (ec == std::errc::result_out_of_range || index < 0)
        throw ELumkoError(FormatStr("Section index %s is out of range", text.c_str()));
    return index;
}

static void CatSection(const TNibCommand& cmd, std::ostream& out) {
    const int32_t index = ParseIndex(cmd.Words[2]);
    const auto notebook = ReadNotebook(cmd.Words[1], cmd.CodePage);
    const int count = notebook->Tree().Count();
    if (index >= count)
        throw ELumkoError(FormatStr("Section index %d is out of range: the notebook has %d %s",
                                    index, count, count == 1 ? "section" : "sections"));
    const std::string& content = notebook->Tree().NodeAt(index)->Data()->Content;
    if (cmd.Utf8)
        out << TextToLf(DecodeToUtf8(content, notebook->CodePage));
    else
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

// A relative path is made absolute here, since the receiving process may run in another directory.
// The condition tests ec before calling is_regular_file, which takes the same variable and would
// overwrite the outcome of absolute.
static void SendOpen(const std::string& arg) {
    std::error_code ec;
    const std::filesystem::path path =
        std::filesystem::absolute(std::filesystem::path(arg), ec).lexically_normal();
    // The window reports a missing file in a message box; better to say it here.
    if (arg.empty() || ec || !std::filesystem::is_regular_file(path, ec))
        throw ELumkoError(FormatStr("Can not open file \"%s\".", arg.c_str()));
    const std::string text = path.string();
    if (!IsValidUtf8(text))
        throw ELumkoError(FormatStr("The path \"%s\" is not valid UTF-8", text.c_str()));
    std::string error;
    if (!SendOpenRequest(text, &error))
        throw ELumkoError(error);
}

// grep's result: whether a line matched. The notebook is read as one image and searched in
// place, so the tool costs about a read of the file and one pass over its texts.
static bool GrepNotebook(const TNibCommand& cmd, std::ostream& out) {
    bool ignoreCase = false, wholeWord = false;
    size_t first = 1;
    // Flags may be joined or repeated: -iw and -i -w mean the same. A word with another character
    // ends them, so "-x" is taken as the pattern.
    for (; first < cmd.Words.size(); ++first) {
        const std::string& w = cmd.Words[first];
        if (w.size() < 2 || w[0] != '-' || w.find_first_not_of("iw", 1) != std::string::npos)
            break;
        ignoreCase = ignoreCase || w.find('i') != std::string::npos;
        wholeWord = wholeWord || w.find('w') != std::string::npos;
    }
    if (cmd.Words.size() - first != 2)
        throw EUsage("usage: lumko-nib grep [-i] [-w] PATTERN FILE");
    const std::string& utf8 = cmd.Words[first];
    const std::string& path = cmd.Words[first + 1];
    if (utf8.empty())
        throw EUsage("PATTERN must not be empty");
    if (!IsValidUtf8(utf8))
        throw EUsage("PATTERN is not valid UTF-8");
    // The pattern follows the encoding the file declares. A text the code page cannot hold
    // is in no section; the file is still checked.
    TCodePage cp = cmd.CodePage;
    // An empty pattern holds the place until the code page callback below builds the real one.
    // Until then section records names but searches nothing.
    TLinePattern pattern = TBytePattern("", {});
    std::vector<std::string_view> names; // of the section and its ancestors
    bool any = false, tuned = false;
    std::string line;
    // The path is kept as a stack indexed by level. resize drops the names at this level and
    // deeper before the new one is added: after A (0), B (1) and C (2), a section D at level 1
    // leaves A, D. This runs even when nothing is searched.
    const auto section = [&](int level, std::string_view name, std::string_view content) {
        names.resize(static_cast<size_t>(level));
        names.push_back(name);
        if (PatternEmpty(pattern))
            return;
        if (!tuned && content.size() > 0) {
            // The byte to look for is the pattern's rarest in the first text.
            TunePattern(pattern, content.substr(0, 65536));
            tuned = true;
        }
        std::string prefix;
        int32_t printed = 0; // like grep, a line once, however many matches it holds
        ForEachLineMatch(content, pattern, [&](const TLineMatch& m) {
            if (m.Line == printed)
                return true;
            printed = m.Line;
            // The path is decoded at a section's first match and reused for its later ones, so
            // sections without a match skip that work.
            if (prefix.empty())
                for (size_t i = 0; i < names.size(); ++i)
                    prefix += (i ? std::string(ResultPathSeparator) : std::string()) +
                              DecodeToUtf8(names[i], cp);
            // The lines go out in large writes.
            line += prefix;
            line += ':';
            line += std::to_string(m.Line);
            line += ':';
            line += DecodeToUtf8(content.substr(m.LineStart, m.LineEnd - m.LineStart), cp);
            line += '\n';
            if (line.size() >= 65536) {
                out.write(line.data(), static_cast<std::streamsize>(line.size()));
                line.clear();
            }
            any = true;
            return true;
        });
    };
    ScanNibFile(path, cmd.CodePage, section, [&](TCodePage declared) {
        cp = declared;
        pattern = MakeLinePattern(utf8, cp, !ignoreCase, wholeWord);
    });
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
    return any;
}

static int RunCommand(const TNibCommand& cmd, std::ostream& out) {
    const std::string& name = cmd.Words[0];
    // Handled ahead of the table because grep's flags count as words, so its word count varies and
    // GrepNotebook checks it instead.
    if (name == "grep") {
        if (cmd.Utf8)
            throw EUsage("--utf8 applies to cat only");
        return GrepNotebook(cmd, out) ? NibExitOk : NibExitFailed;
    }
    static const struct {
        const char* Name;
        size_t Operands;
        const char* Synopsis;
    } Commands[] = {
        {"check", 1, "check FILE"},       {"tree", 1, "tree FILE"},
        {"header", 1, "header FILE"},     {"cat", 2, "cat [--utf8] FILE INDEX"},
        {"rewrite", 2, "rewrite IN OUT"}, {"open", 1, "open PATH"},
    };
    const auto* known = std::find_if(std::begin(Commands), std::end(Commands),
                                     [&](const auto& c) { return name == c.Name; });
    if (known == std::end(Commands)) {
        // Searched after the table, so an extra command cannot take over a core command's name; of
        // two with one name the first registered runs. UnknownOption is not consulted, as the
        // option is also in Rest for Run to judge.
        for (const TNibExtraCommand& extra : ExtraCommands()) {
            if (extra.Name == name) {
                if (cmd.Utf8)
                    throw EUsage("--utf8 applies to cat only");
                extra.Run(cmd.Rest, cmd.CodePage, out);
                return NibExitOk;
            }
        }
        throw EUsage(FormatStr("unknown command \"%s\"", name.c_str()));
    }
    if (!cmd.UnknownOption.empty())
        throw EUsage(FormatStr("unknown option \"%s\"", cmd.UnknownOption.c_str()));
    if (cmd.Words.size() != known->Operands + 1)
        throw EUsage(FormatStr("usage: lumko-nib %s", known->Synopsis));
    if (cmd.Utf8 && name != "cat")
        throw EUsage("--utf8 applies to cat only");

    if (name == "check") {
        const auto notebook = ReadNotebook(cmd.Words[1], cmd.CodePage);
        const int count = notebook->Tree().Count();
        out << "ok: " << count << " sections\n";
    } else if (name == "tree") {
        const auto notebook = ReadNotebook(cmd.Words[1], cmd.CodePage);
        int index = 0;
        notebook->Tree().ForEach([&](TTreeNode* node) {
            out << index++ << '\t' << node->Level() << '\t' << node->Data()->Size() << '\t'
                << DecodeToUtf8(node->Text(), notebook->CodePage) << '\n';
        });
    } else if (name == "header") {
        const auto notebook = ReadNotebook(cmd.Words[1], cmd.CodePage);
        for (const std::string& line : notebook->InfoList.Lines)
            out << DecodeToUtf8(line, notebook->CodePage) << '\n';
    } else if (name == "cat") {
        CatSection(cmd, out);
    } else if (name == "rewrite") {
        const auto notebook = ReadNotebook(cmd.Words[1], cmd.CodePage);
        // Writes straight from the loaded header and tree. SaveNotebook would stamp the header, as
        // this notebook still has NoName for its file name.
        WriteFileAtomic(cmd.Words[2], [&](const TByteSink& sink) {
            WriteNib(notebook->InfoList, notebook->Tree(), sink);
        });
    } else if (name == "open") {
        SendOpen(cmd.Words[1]);
    }
    return NibExitOk;
}

int RunNibTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // grep tells "no match" by 1, so its errors are 2, as grep's are.
    int failed = NibExitFailed;
    try {
        const TNibCommand cmd = ParseArgs(args);
        // Tested before the command is looked at, so "tree --help" prints the text and reads no
        // file. Help wins when both are given.
        if (cmd.Help || cmd.Version) {
            out << (cmd.Help ? UsageText() : std::string("lumko-nib " LUMKO_VERSION "\n"));
            out.flush();
            return out ? NibExitOk : NibExitFailed;
        }
        if (cmd.Words.empty())
            throw EUsage("no command given");
        if (cmd.Words[0] == "grep")
            failed = NibExitUsage;
        const int code = RunCommand(cmd, out);
        // Brings out a write error still hidden in the buffer, such as a full disk, before the
        // stream's state decides the exit code.
        out.flush();
        if (!out) {
            err << "lumko-nib: cannot write the output\n";
            return failed;
        }
        return code;
    } catch (const EUsage& e) {
        // ENibUsage derives from ELumkoError, so its handler must come first; otherwise the usage
        // text would be missing and the code would be 1.
        err << "lumko-nib: " << e.what() << '\n' << UsageText();
        return NibExitUsage;
    } catch (const ELumkoError& e) {
        err << "lumko-nib: " << e.what() << '\n';
    } catch (const std::bad_alloc&) {
        err << "lumko-nib: out of memory\n";
    } catch (const std::exception& e) {
        err << "lumko-nib: " << e.what() << '\n';
    }
    return failed;
}
