// The window's Import: File, Import... (Ctrl+I) reads another format and puts it after the
// selected section as one new top-level section; "Undo import" (the tree's Ctrl+Z) takes it
// away again while it is the newest change of the tree.
#pragma once

#include <vector>

#include "core/SectionTree.h"
#include "shell/Workbench.h"

class QString;

class TImportCommand : public TFeatureModule, private TTreeObserver {
public:
    explicit TImportCommand(TWorkbench& workbench);
    ~TImportCommand() override;

    // Imports the sources (files or folders) as one step; throws for a source that cannot be
    // imported, before anything is added.
    void Import(const std::vector<QString>& sources);

private:
    void AskAndImport();
    void UndoImport();
    // Any other change of the tree's structure ends the chance to undo.
    void BeginInsert(TTreeNode*, int, int) override { Forget(); }
    void BeginRemove(TTreeNode*, int, int) override { Forget(); }
    void BeginMove(TTreeNode*, int, TTreeNode*, int) override { Forget(); }
    void BeginReset() override { Forget(); }
    void BeginLayout() override { Forget(); }
    void Forget() {
        if (!FBusy)
            FUndo.clear();
    }

    TWorkbench& W;
    // The top-level sections of the newest import; they are contiguous.
    std::vector<TTreeNode*> FUndo;
    bool FBusy = false;
};
