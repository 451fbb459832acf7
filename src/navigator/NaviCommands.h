// The section tree commands: adding, renaming, deleting, expanding and collapsing sections,
// sections on the clipboard, undo and redo of the tree's changes, the name commands and the
// navigation toolbar switch. Owns its actions' steps; reaches the window through the
// workbench, which must outlive it.
#pragma once

#include <QObject>
#include <QString>

#include "core/SectionTree.h"
#include "shell/Workbench.h"

// Deleting has no question, since it can be undone, like every change of the tree: the
// notebook's undo steps are kept for the rest of the run, until a load or a new notebook
// replaces the tree.
class TNaviCommands : public TFeatureModule {
public:
    explicit TNaviCommands(TWorkbench& workbench);
    ~TNaviCommands() override;

    // The end of in-place name editing: the rename rule.
    void TVEdited(TTreeNode* node, const QString& newText);

private:
    void CreateActions();
    void CreateEntries();
    void AddSection(TTreeNode* (*place)(TSectionTree&, TTreeNode*));
    // Renames node to text (UTF-8 from a widget, the clipboard or the clock), as the outline
    // can hold it; text the code page cannot hold is refused with a message.
    void RenameSection(TTreeNode* node, const QString& text);
    void DeleteSection();
    // Undoes the newest step of the tree, or redoes the newest undone one.
    void UndoStep(bool redo);
    void CopySections();
    void CutSections();
    void PasteSections();

    TWorkbench& W;
    bool FClipHasSections = false;
    QMetaObject::Connection FClipWatch;
};
