/*
 * Exports a whole notebook from the command line. RunExport first sorts the arguments into options
 * and operands and rejects bad usage before it opens a file; then it loads the notebook, takes a
 * snapshot of every section in tree order and writes it. Usage mistakes throw ENibUsage, while a
 * target that is in the way throws ELumkoError.
 */
#include "exchange/ExportTool.h"

#include <ostream>

#include "core/Errors.h"
#include "core/NibTool.h"
#include "core/Notebook.h"
#include "exchange/ExportWriters.h"

namespace {

constexpr const char* Synopsis =
    "export [--header] [--force] FILE --format txt|html|md|md-folder|txt-folder OUT";

void RunExport(const std::vector<std::string>& args, TCodePage cp, std::ostream& out) {
    std::vector<std::string> operands;
    std::string formatName;
    bool header = false, force = false, optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // A lone "-" and an empty argument count as operands, and after "--" everything does, so a
        // file name may begin with a dash.
        if (optionsEnded || a.empty() || a[0] != '-' || a == "-") {
            operands.push_back(a);
        } else if (a == "--") {
            optionsEnded = true;
        } else if (a == "--format") {
            if (i + 1 == args.size())
                throw ENibUsage("--format needs a value");
            // Takes the next argument whatever it looks like and steps past it; when the option is
            // repeated the last value wins.
            formatName = args[++i];
        } else if (a.starts_with("--format=")) {
            // Nine is the length of "--format=". Nothing after the sign leaves the name empty,
            // which ends in the usage error below.
            formatName = a.substr(9);
        } else if (a == "--header") {
            header = true;
        } else if (a == "--force") {
            force = true;
        } else {
            throw ENibUsage(FormatStr("unknown option \"%s\"", a.c_str()));
        }
    }
    if (operands.size() != 2 || formatName.empty())
        throw ENibUsage(FormatStr("usage: lumko-nib %s", Synopsis));
    const auto format = ExportFormatFromName(formatName);
    if (!format)
        throw ENibUsage(FormatStr("unknown format \"%s\" (use txt, html, md, md-folder or txt-folder)",
                                  formatName.c_str()));
    TNotebook notebook;
    notebook.CodePage = cp;
    notebook.LoadNotebook(operands[0]);
    std::vector<TTreeNode*> nodes;
    nodes.reserve(static_cast<size_t>(notebook.Tree().Count()));
    for (TTreeNode* n = notebook.Tree().GetFirstNode(); n; n = n->GetNext())
        nodes.push_back(n);
    const TExportSnapshot snapshot = TakeExportSnapshot(notebook, nodes, header);
    // Nobody to ask here: what is there stays unless the caller said to replace it.
    const std::vector<std::string> existing = ExistingExportTargets(snapshot, *format, operands[1]);
    // Only the first of the existing files is named, even when a folder export would replace
    // several.
    if (!existing.empty() && !force)
        throw ELumkoError(FormatStr("\"%s\" exists; --force replaces it", existing.front().c_str()));
    ExportToPath(snapshot, *format, operands[1]);
    out << "exported " << snapshot.Sections.size() << " sections to " << operands[1] << '\n';
}

} // namespace

void AddExportNibCommand() {
    AddNibCommand({"export", Synopsis,
                   "write every section of FILE to OUT as text, HTML, Markdown or a folder of files",
                   RunExport});
}
