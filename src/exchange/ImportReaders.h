// The readers behind ReadImportSource, one per format. Each takes the whole source (the text
// already UTF-8 where the format is text) and the name of its top section, and returns the
// sections or throws ELumkoError with what is wrong (without the file's name: the caller
// adds it).
#pragma once

#include <string>
#include <string_view>

#include "exchange/ImportSources.h"

// Markdown through libcmark: its headings outside code blocks become sections by level.
TImportResult ReadMarkdown(std::string_view utf8, const std::string& name,
                           const TImportProgress& progress = {});
// A TreePad text file (its text already UTF-8).
TImportResult ReadTreePad(std::string_view utf8, const std::string& name);
// A CherryTree XML notebook (.ctd), UTF-8 XML; document type definitions are refused.
TImportResult ReadCherryTreeXml(std::string_view xml, const std::string& name);
// A CherryTree SQLite notebook (.ctb), opened read-only.
TImportResult ReadCherryTreeSqlite(const std::string& path, const std::string& name);
