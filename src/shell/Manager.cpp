/*
 * Ties a checkable menu command to one lazily made window. The check state is asked of the window
 * itself, so no separate flag can go stale.
 */
#include "shell/Manager.h"

#include "shell/Actions.h"
#include "shell/ManagerForm.h"

TManager::TManager(TWorkbench& workbench) : W(workbench) {
    TAction* manager = W.AddAction(QStringLiteral("ViewManager"), QStringLiteral("Manager"),
                                   QKeySequence(Qt::CTRL | Qt::Key_Q), {},
                                   [this] { ViewManagerExecute(); });
    manager->setCheckable(true);
    manager->CheckedWhen = [this] { return ViewManagerChecked(); };
    W.AddEntry(QStringLiteral("ViewMenu"), QStringLiteral("Manager"), manager);
}

void TManager::ViewManagerExecute() {
    // The QPointer turns null if the window is destroyed elsewhere, so the next use makes a new
    // one.
    if (ManagerForm)
        ManagerForm->setVisible(ManagerForm->isHidden());
    else
        ShowManager();
}

bool TManager::ViewManagerChecked() const {
    return ManagerForm && ManagerForm->isVisible();
}

void TManager::ShowManager() {
    try {
        if (!ManagerForm)
            ManagerForm = new TManagerForm(W.Window());
        ManagerForm->show();
        ManagerForm->raise();
    } catch (...) {
        // Null if the constructor threw, and then delete does nothing.
        delete ManagerForm.data();
        ManagerForm = nullptr;
    }
}
