// The section tree commands: adding, renaming, deleting, expanding and collapsing sections,
// the name commands and the navigation toolbar switch. Owns its actions' steps; reaches the
// window through the workbench, which must outlive it.
#pragma once

#include <QString>

#include "shell/Workbench.h"

class TSectionTree;

class TNaviCommands : public TFeatureModule {
public:
    explicit TNaviCommands(TWorkbench& workbench);

    // The end of in-place name editing: the rename rule.
    void TVEdited(TTreeNode* node, const QString& newText);

private:
    void CreateActions();
    void CreateEntries();
    void AddSection(TTreeNode* (*place)(TSectionTree&, TTreeNode*));
    // Renames node to text (UTF-8 from a widget, the clipboard or the clock), as the outline
    // can hold it; text the code page cannot hold is refused with a message.
    void RenameSection(TTreeNode* node, const QString& text);

    TWorkbench& W;
};
