// "lumko-nib import OUT.nib IN...": a notebook built from other formats, each source one
// top-level section, as the window's Import does.
#pragma once

#include <string>
#include <vector>

#include "core/CodePage.h"

// Registers the command with the command-line tool (core/NibTool.h).
void RegisterImportTool();

// Builds the notebook of the sources and writes it to out; returns the number of sections and
// adds the files skipped in folders to skipped. ELumkoError for a source that cannot be
// imported or for text the code page cannot hold; out is then not written.
int ImportToNotebook(const std::string& out, const std::vector<std::string>& sources,
                     TCodePage codePage, size_t* skipped = nullptr);
