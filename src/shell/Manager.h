// View > Manager: shows and hides the MiniManager window, made on first use and kept until
// the program ends. Reaches the window through the workbench, which must outlive it.
#pragma once

#include <QPointer>

#include "shell/Workbench.h"

class TManagerForm;

class TManager : public TFeatureModule {
public:
    explicit TManager(TWorkbench& workbench);

    // Empty until the first use.
    QPointer<TManagerForm> ManagerForm;

    void ViewManagerExecute();
    bool ViewManagerChecked() const;
    // Makes the window if there is none yet and shows it; a failure leaves no half-made
    // window and says nothing.
    void ShowManager();

private:
    TWorkbench& W;
};
