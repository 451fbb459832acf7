#include "core/NibTool.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <ostream>
#include <string_view>

#include "core/CodePage.h"
#include "core/Errors.h"
#include "core/FileIO.h"
#include "core/Lifecycle.h"
#include "core/NibFormat.h"
#include "core/Notebook.h"
#include "core/OpenRequest.h"
#include "core/Version.h"
#include "core/uSection.h"

static constexpr const char* Usage =
    "usage: lumko-nib [--codepage 1251|1252|866|65001] COMMAND ARGS...\n"
    "       lumko-nib --help | --version\n"
    "commands:\n"
    "  check FILE              validate a notebook and count its sections\n"
    "  tree FILE               one line per section: index, level, text size, name\n"
    "  header FILE             the header lines\n"
    "  cat [--utf8] FILE INDEX the text of the section at INDEX (0 is the first)\n"
    "  rewrite IN OUT          read IN and write it to OUT unchanged\n"
    "  open PATH               ask the running Lumko to open PATH\n"
    "--codepage names the encoding of a notebook whose header declares none (default 1251);\n"
    "a CodePage=N line in the header always holds. Names and header lines print as UTF-8.\n"
    "--help shows this text, --version the program's version.\n";

// A usage error: the message is followed by the usage text and exit code 2.
class EUsage : public ELumkoError {
public:
    using ELumkoError::ELumkoError;
};

struct TNibCommand {
    TCodePage CodePage = TCodePage::Win1251;
    bool Utf8 = false;
    bool Help = false;
    bool Version = false;
    std::vector<std::string> Words; // the command and its operands
};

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

static TNibCommand ParseArgs(const std::vector<std::string>& args) {
    TNibCommand cmd;
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (optionsEnded || a.size() < 2 || a[0] != '-' || (a[1] != '-' && a != "-h")) {
            cmd.Words.push_back(a);
        } else if (a == "--") {
            optionsEnded = true;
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
        } else {
            throw EUsage(FormatStr("unknown option \"%s\"", a.c_str()));
        }
    }
    return cmd;
}

static std::unique_ptr<TNotebook> ReadNotebook(const std::string& path, TCodePage cp) {
    auto notebook = std::make_unique<TNotebook>();
    notebook->DefaultCodePage = cp;
    notebook->LoadNotebook(path);
    return notebook;
}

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

static void RunCommand(const TNibCommand& cmd, std::ostream& out) {
    const std::string& name = cmd.Words[0];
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
    if (known == std::end(Commands))
        throw EUsage(FormatStr("unknown command \"%s\"", name.c_str()));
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
        WriteFileAtomic(cmd.Words[2], [&](const TByteSink& sink) {
            WriteNib(notebook->InfoList, notebook->Tree(), sink);
        });
    } else if (name == "open") {
        SendOpen(cmd.Words[1]);
    }
}

int RunNibTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    try {
        const TNibCommand cmd = ParseArgs(args);
        if (cmd.Help || cmd.Version) {
            out << (cmd.Help ? Usage : "lumko-nib " LUMKO_VERSION "\n");
            out.flush();
            return out ? NibExitOk : NibExitFailed;
        }
        if (cmd.Words.empty())
            throw EUsage("no command given");
        RunCommand(cmd, out);
        out.flush();
        if (!out) {
            err << "lumko-nib: cannot write the output\n";
            return NibExitFailed;
        }
        return NibExitOk;
    } catch (const EUsage& e) {
        err << "lumko-nib: " << e.what() << '\n' << Usage;
        return NibExitUsage;
    } catch (const ELumkoError& e) {
        err << "lumko-nib: " << e.what() << '\n';
    } catch (const std::bad_alloc&) {
        err << "lumko-nib: out of memory\n";
    } catch (const std::exception& e) {
        err << "lumko-nib: " << e.what() << '\n';
    }
    return NibExitFailed;
}
