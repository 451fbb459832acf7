#include "exchange/ImportTool.h"

#include <QCoreApplication>

#include <memory>
#include <ostream>

#include "core/Errors.h"
#include "core/FileIO.h"
#include "core/NibFormat.h"
#include "core/NibTool.h"
#include "core/Notebook.h"
#include "exchange/ImportSources.h"

int ImportToNotebook(const std::string& out, const std::vector<std::string>& sources,
                     TCodePage codePage, size_t* skipped) {
    // Every source is read before anything is written.
    std::vector<TImportResult> read;
    for (const std::string& source : sources)
        read.push_back(ReadImportSource(source, codePage));
    // Text the code page cannot hold makes the new notebook a UTF-8 one, which holds it all:
    // nothing is ever written as "?".
    auto build = [&](TNotebook& notebook, TCodePage cp) {
        notebook.CodePage = cp;
        notebook.AddMode = 0;
        if (cp != codePage || !IsSingleByte(cp))
            notebook.InfoList.SetValue(CodePageKey, std::to_string(static_cast<int>(cp)));
        std::vector<TLossyImport> lossy;
        size_t skips = 0;
        for (const TImportResult& r : read) {
            BuildImport(notebook.Tree(), notebook.Tree().RootCount(), r, cp, &lossy);
            skips += r.Skipped;
        }
        if (skipped)
            *skipped += skips;
        return lossy.empty();
    };
    auto made = std::make_unique<TNotebook>();
    if (!build(*made, codePage)) {
        if (skipped)
            *skipped = 0;
        made = std::make_unique<TNotebook>();
        build(*made, TCodePage::Utf8);
    }
    TNotebook& notebook = *made;
    WriteFileAtomic(out, [&](const TByteSink& sink) {
        WriteNib(notebook.InfoList, notebook.Tree(), sink);
    });
    return notebook.Tree().Count();
}

void RegisterImportTool() {
    TNibExtraCommand c;
    c.Name = "import";
    c.Synopsis = "import OUT.nib IN...";
    c.Purpose = "a notebook of text, Markdown, folders, TreePad, CherryTree and notebooks,\n"
                "      one top-level section per IN";
    c.Run = [](const std::vector<std::string>& operands, TCodePage codePage, std::ostream& out) {
        if (operands.size() < 2)
            throw ENibUsage("usage: lumko-nib import OUT.nib IN...");
        // Qt's SQL drivers are plugins, found through the application; only this command
        // needs one.
        static int argc = 1;
        static char name[] = "lumko-nib";
        static char* argv[] = {name, nullptr};
        std::unique_ptr<QCoreApplication> app;
        if (!QCoreApplication::instance())
            app = std::make_unique<QCoreApplication>(argc, argv);
        size_t skipped = 0;
        const int count = ImportToNotebook(
            operands[0], std::vector<std::string>(operands.begin() + 1, operands.end()), codePage,
            &skipped);
        out << "ok: " << count << " sections";
        if (skipped)
            out << ", " << skipped << (skipped == 1 ? " file" : " files") << " skipped";
        out << '\n';
    };
    AddNibCommand(std::move(c));
}
