// Back and Forward through the visited sections: the two commands with their hints, and the
// drop-down menus of their buttons on the navigation toolbar. The history itself and its walks
// are the notebook's (TNotebook); this class only shows them. Reaches the window through the
// workbench, which must outlive it; the menus are owned by the window.
#pragma once

#include <vector>

#include "shell/Workbench.h"

class QMenu;

class THistoryCommands : public TFeatureModule {
public:
    explicit THistoryCommands(TWorkbench& workbench);

    // The drop-down menus, refilled each time they open.
    QMenu* ALeftPopup = nullptr;
    QMenu* ARightPopup = nullptr;

private:
    void CreateActions();
    void CreateButtons();
    bool NationHistLeftUpdate();
    bool NationHistRightUpdate();
    void FillMenu(QMenu* menu, const char* itemName, const std::vector<TTreeNode*>& sections,
                  int firstNumber, bool back);
    // A section's name as the widgets show it.
    QString NameOf(const TTreeNode* node) const;

    TWorkbench& W;
};
