// A notebook wired to an in-memory editor and a view that records what it was asked to do.
#pragma once

#include <string>
#include <vector>

#include "MemoryEditor.h"
#include "core/Notebook.h"

struct TRecordingView : TNotebookView {
    void SetTreeEnabled(bool enabled) override { TreeEnabled = enabled; }
    void FocusTree() override { ++FocusCount; }
    void ModifiedChanged() override { ++ModifiedRepaints; }
    void UpdatePosition() override { ++PositionUpdates; }
    bool TreeEnabled = true;
    int FocusCount = 0, ModifiedRepaints = 0, PositionUpdates = 0;
};

// Counts the tree's structural notifications and in-place edit requests.
struct TRecordingObserver : TTreeObserver {
    void BeginInsert(TTreeNode*, int, int) override { ++Inserts; }
    void BeginRemove(TTreeNode*, int, int) override { ++Removes; }
    void BeginReset() override { ++Resets; }
    void EditRequested(TTreeNode* node) override { Edited.push_back(node); }
    int Inserts = 0, Removes = 0, Resets = 0;
    // Holds plain pointers in the order of the requests. They are not owned, so they are of use
    // only while the nodes exist.
    std::vector<TTreeNode*> Edited;
};

struct TNotebookFixture {
    // The change callback captures this, so a fixture has to stay where it was built. The fixed
    // clock makes any time taken from Now the same on each run.
    TNotebookFixture() {
        Notebook.SetEditor(&Editor);
        Notebook.SetView(&View);
        Notebook.Tree().AddObserver(&Observer);
        Editor.OnChange = [this] { Notebook.REChange(); };
        Notebook.Now = [] { return 46000.5; }; // 2025-12-09 12:00
    }
    // Notebook is declared first and so destroyed last, after Observer. Unregistering here keeps
    // the tree from calling an observer that is already gone.
    ~TNotebookFixture() { Notebook.Tree().RemoveObserver(&Observer); }

    TSectionTree& Tree() { return Notebook.Tree(); }
    TSection& Section(TTreeNode* node) { return *node->Data(); }
    // Lists the tree as text in the order of ForEach, with one '>' per level: a root A with a
    // child B gives "A", ">B".
    std::vector<std::string> Names() {
        std::vector<std::string> names;
        Tree().ForEach([&](TTreeNode* n) {
            names.push_back(std::string(static_cast<size_t>(n->Level()), '>').append(n->Text()));
        });
        return names;
    }

    TNotebook Notebook;
    TMemoryEditor Editor;
    TRecordingView View;
    TRecordingObserver Observer;
};
