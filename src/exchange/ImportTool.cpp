/*
 * Builds one notebook file from a list of sources and offers this as a command of the command-line
 * tool. The command checks its operands, makes sure a Qt application exists and hands over to the
 * import, which reads and encodes every source, builds the tree in memory and writes the output
 * last. An exception from a source therefore leaves the output untouched.
 */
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
    auto readAll = [&](TCodePage cp) {
        std::vector<TImportResult> read;
        for (const std::string& source : sources)
            read.push_back(ReadImportEncoded(source, cp));
        return read;
    };
    const auto lossless = [](const std::vector<TImportResult>& read) {
        for (const TImportResult& r : read)
            for (const TImportSection& s : r.Sections)
                if (s.Lost)
                    return false;
        return true;
    };
    // Text the code page cannot hold makes the new notebook a UTF-8 one, which holds it all:
    // nothing is ever written as "?".
    TCodePage cp = codePage;
    // Sections come back already in the bytes of cp, and a notebook has one code page, so a single
    // Lost section means reading all sources again.
    std::vector<TImportResult> read = readAll(cp);
    if (!lossless(read)) {
        cp = TCodePage::Utf8;
        read = readAll(cp);
    }
    auto made = std::make_unique<TNotebook>();
    TNotebook& notebook = *made;
    notebook.CodePage = cp;
    notebook.AddMode = 0;
    // The page is recorded when it is not the one asked for or not single-byte; a single-byte page
    // used as asked leaves no entry.
    if (cp != codePage || !IsSingleByte(cp))
        notebook.InfoList.SetValue(CodePageKey, std::to_string(static_cast<int>(cp)));
    for (TImportResult& r : read) {
        // Added to the caller's count, which must start at a set value; only the final read
        // counts.
        if (skipped)
            *skipped += r.Skipped;
        // RootCount grows with each source, so the sections keep the operands' order.
        BuildImport(notebook.Tree(), notebook.Tree().RootCount(), std::move(r), cp);
    }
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
        // QCoreApplication keeps referring to argc and argv, so they must outlive it.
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
