// Sorting and list generation: the NaviSort and NaviCreateList commands with their dialogs
// (TSortForm, TListForm) and the insertion of a generated list. Reaches the window through
// the workbench, which must outlive it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "shell/Workbench.h"

enum class TListPosition;
class TTreeNode;

class TSortCommands : public TFeatureModule {
public:
    explicit TSortCommands(TWorkbench& workbench);

    // A list is inserted in parts of this many sections, one model change each; once the
    // insertion has run ProgressDelayMs a progress window with Cancel shows. Tests lower both.
    static inline int ChunkSize = 100000;
    static inline int ProgressDelayMs = 1000;

    void NaviSortExecute();
    void NaviCreateListExecute();
    // Sorts the children of the selected section, or the top level when the selection is a
    // top-level section without children, as one undoable step.
    void NaviQSortExecute();
    // Puts one new section per name at position next to the selected section (at the end of
    // the top level without one), neither selected nor opened for renaming. Cancelled in the
    // progress window, it takes back what it made; returns whether the sections stayed.
    bool InsertList(std::vector<std::string> names, TListPosition position);

private:
    // The list Quick sort orders (nullptr: the top level); none when it has nothing to sort.
    std::optional<TTreeNode*> QuickSortParent() const;
    TWorkbench& W;
};
