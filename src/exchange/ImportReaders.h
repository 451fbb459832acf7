// The readers behind ReadImportSource, one per format. Each takes the whole source (the text
// already UTF-8 where the format is text) and the name of its top section, and returns the
// sections or throws ELumkoError with what is wrong (without the file's name: the caller
// adds it).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "exchange/ImportSources.h"

// Markdown through libcmark: its headings outside code blocks become sections by level.
TImportResult ReadMarkdown(std::string_view utf8, const std::string& name,
                           const TImportProgress& progress = {});
// Markdown's sections as pieces of its text, found as ReadMarkdown finds them: the big files'
// texts go straight from the file's bytes to the notebook's.
struct TMarkdownSection {
    int Level = 0;
    std::string Name;
    size_t From = 0, Length = 0; // the text's bytes in the file
};
struct TMarkdownOutline {
    std::vector<TMarkdownSection> Sections;
    bool Exported = false; // written by the export: the texts are escaped
};
TMarkdownOutline ReadMarkdownOutline(std::string_view utf8, const std::string& name,
                                     const TImportProgress& progress = {});
// Section i's text as ReadMarkdown gives it: a piece of utf8, or (unescaped) in scratch.
std::string_view MarkdownSectionText(std::string_view utf8, const TMarkdownOutline& outline,
                                     size_t i, std::string& scratch);
// A TreePad text file (its text already UTF-8).
TImportResult ReadTreePad(std::string_view utf8, const std::string& name);
// A CherryTree XML notebook (.ctd), UTF-8 XML; document type definitions are refused.
TImportResult ReadCherryTreeXml(std::string_view xml, const std::string& name);
// A CherryTree SQLite notebook (.ctb), opened read-only.
TImportResult ReadCherryTreeSqlite(const std::string& path, const std::string& name);
