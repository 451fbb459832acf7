// Reordering the section tree: the Order commands, the move buttons of the navigation
// toolbar and the drop of a section dragged inside the tree. Every one moves the selected
// section with its subtree (the rules are the core's MoveRules). Reaches the window through
// the workbench, which must outlive it.
#pragma once

#include "shell/Workbench.h"

enum class TDropRegion;
enum class TOrderCommand;

class TTreeMoves : public TFeatureModule {
public:
    explicit TTreeMoves(TWorkbench& workbench);

    // Moves the selected section where command says; a command that found its place marks
    // the notebook modified, even when the section was there already.
    void RunOrder(TOrderCommand command, bool suspendRedraw = false);
    // The drop of the dragged (selected) section on target in region of its row.
    void TVDragDrop(TTreeNode* target, TDropRegion region);

private:
    void CreateActions();
    void CreateEntries();

    TWorkbench& W;
};
