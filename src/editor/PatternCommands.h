// "Pattern...": inserts one of the user's text patterns at the caret, in place of the
// selection, its place holders filled in; the patterns are kept on the options' "Templates"
// page, which this feature brings. Reaches the window through the workbench, which must
// outlive it.
#pragma once

#include <QString>

#include "core/TextPatterns.h"
#include "shell/Workbench.h"

class TPatternCommands : public TFeatureModule {
public:
    explicit TPatternCommands(TWorkbench& workbench);

    void EditorPatternExecute();
    // What the place holders stand for now.
    TPatternValues Values() const;

private:
    std::vector<TTextPattern> Patterns() const;
    // Asks to open the Templates page when there is nothing to pick from; whether patterns are
    // there afterwards.
    bool OfferTemplatesPage();

    TWorkbench& W;
};
