// The window's Import: File, Import... (Ctrl+I) reads another format and puts it after the
// selected section as one new top-level section; it is one step of the tree's undo ("Undo
// import").
#pragma once

#include <vector>

#include "shell/Workbench.h"

class QString;

class TImportCommand : public TFeatureModule {
public:
    explicit TImportCommand(TWorkbench& workbench);

    // Imports the sources (files or folders) as one step; throws for a source that cannot be
    // imported, before anything is added.
    void Import(const std::vector<QString>& sources);

private:
    void AskAndImport();

    TWorkbench& W;
};
