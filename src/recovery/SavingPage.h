// The options dialog's "Saving" page: the rescue copy's interval, the number of backups kept,
// and where both live. Made by the dialog for every use; it owns its controls.
#pragma once

#include "shell/OptionsPage.h"

class QLabel;
class QSpinBox;

class TSavingPage : public TOptionsPage {
public:
    // Shows the values of store, or the defaults without one.
    TSavingPage(QWidget* parent, TLmkRegFile* store);
    void Store(TLmkRegFile& store) override;

    QSpinBox* RescueIntervalEdit;
    QSpinBox* BackupCountEdit;
    QLabel* FoldersLabel;
};
