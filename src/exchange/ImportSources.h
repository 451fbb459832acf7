// Import: other formats read into a list of sections, ready to become a subtree of the open
// notebook. Each source is recognised by its content first (a notebook's signature, SQLite's,
// a TreePad or CherryTree start) and its extension second (Markdown, else text). A source is
// read completely before anything is built from it, so a bad file adds nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/CodePage.h"

class TSectionTree;
class TTreeNode;

// One section read from a source, in pre-order. Level 0 is the section named after the source.
struct TImportSection {
    int Level = 0;
    // UTF-8 with the source's line ends; with Native set, already the notebook's bytes (a NIB
    // file's name and content, CR LF line ends).
    std::string Name;
    std::string Text;
    bool Native = false;
    // Set by the encoding when the code page could not hold the name or text (they hold "?"),
    // with the text as read (UTF-8, LF) to keep in Unicode.
    bool Lost = false;
    std::string Shown = {};
};

struct TImportResult {
    std::vector<TImportSection> Sections;
    // Files of a folder that are neither text nor Markdown, and links that lead out of it.
    size_t Skipped = 0;
};

enum class TImportFormat { Text, Markdown, Folder, TreePad, CherryTreeXml, CherryTreeSqlite, Nib };

// What a path holds; ELumkoError for one that cannot be read or is no file or folder.
TImportFormat DetectImportFormat(const std::string& path);

// Calls back with the bytes done so far; returns false to cancel (the read ends with EAbort).
using TImportProgress = std::function<bool(uint64_t done)>;

// Sources and trees above these are refused. Tests put smaller limits in place.
struct TImportLimits {
    uint64_t MaxFileSize = uint64_t{512} << 20;
    int MaxDepth = 256;
};
TImportLimits& ImportLimits();

// Reads one source; ELumkoError naming it and what is wrong when it cannot be imported.
// Texts that are valid UTF-8 are read as UTF-8, others as text in codePage.
TImportResult ReadImportSource(const std::string& path, TCodePage codePage,
                               const TImportProgress& progress = {});

// Reads one source as ReadImportSource does, with every section already in the bytes of a
// notebook of codePage (Native; what the page cannot hold marked Lost), so that building it is
// only moving. The texts are converted on all cores, the big ones straight from the file.
TImportResult ReadImportEncoded(const std::string& path, TCodePage codePage,
                                const TImportProgress& progress = {});
// Brings the sections that are not yet Native into the bytes of a notebook of codePage.
void EncodeImport(TImportResult& result, TCodePage codePage);

// The bytes a set of sources holds, for progress (a folder counts its files).
uint64_t ImportSourceSize(const std::string& path);

// A section whose text the code page cannot hold: its node and its text as read (UTF-8, LF).
struct TLossyImport {
    TTreeNode* Node;
    std::string Shown;
};

// Builds the sections of a source as one new top-level section at row of the tree's top level,
// the rest below it. Text the code page cannot hold is stored with "?" and listed in lossy.
// Returns the new top-level section.
TTreeNode* BuildImport(TSectionTree& tree, int row, const TImportResult& source, TCodePage codePage,
                       std::vector<TLossyImport>* lossy = nullptr);
// The same, taking the texts over instead of copying them.
TTreeNode* BuildImport(TSectionTree& tree, int row, TImportResult&& source, TCodePage codePage,
                       std::vector<TLossyImport>* lossy = nullptr);

// Shared by the readers.
// "Cannot import "NAME": WHAT" for the file at path.
[[noreturn]] void ThrowImportError(const std::string& path, const std::string& what);
