// Sorting and list generation: the NaviSort and NaviCreateList commands with their dialogs
// (TSortForm, TListForm) and the insertion of a generated list. Reaches the window through
// the workbench, which must outlive it.
#pragma once

#include <string>
#include <vector>

#include "shell/Workbench.h"

enum class TListPosition;

class TSortCommands : public TFeatureModule {
public:
    explicit TSortCommands(TWorkbench& workbench);

    // A list is inserted in parts of this many sections, one model change each; once the
    // insertion has run ProgressDelayMs a progress window with Cancel shows. Tests lower both.
    static inline int ChunkSize = 100000;
    static inline int ProgressDelayMs = 1000;

    void NaviSortExecute();
    void NaviCreateListExecute();
    // Puts one new section per name at position next to the selected section (at the end of
    // the top level without one), neither selected nor opened for renaming. Cancelled in the
    // progress window, it takes back what it made; returns whether the sections stayed.
    bool InsertList(std::vector<std::string> names, TListPosition position);

private:
    TWorkbench& W;
};
