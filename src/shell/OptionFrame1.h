// The "Base" page of the options dialog: interface switches, what happens on start, the
// capacities of the recent and favorites lists and the Tab key. It shows and returns a
// TLmkOptions value; it reads and writes no settings itself.
#pragma once

#include <QFrame>

#include "settings/LmkOptions.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QToolButton;

class TFrame1 : public QFrame {
    Q_OBJECT
public:
    explicit TFrame1(QWidget* parent = nullptr);

    void SetOptions(const TLmkOptions& options);
    TLmkOptions Options() const;

    QCheckBox* AlwaysOnTopCheckBox = nullptr;
    QCheckBox* ToTrayCheck = nullptr;
    QCheckBox* FlatButtonCheck = nullptr;
    QCheckBox* MinimizeOnEscCheck = nullptr;
    QCheckBox* WideMenuCheck = nullptr;
    QRadioButton* LoadNewFileRadioButton = nullptr;
    QRadioButton* LoadLastFileRadioButton = nullptr;
    QRadioButton* LoadDirectFileRadioButton = nullptr;
    QLineEdit* LoadFirstFileEdit = nullptr;
    QToolButton* LoadFirstFileBrowse = nullptr;
    QSpinBox* HistMaxSpinEdit = nullptr;
    QSpinBox* FavMaxSpinEdit = nullptr;
    QGroupBox* TabKeyRadioGroup = nullptr;
    QRadioButton* TabKeyCtrlTab = nullptr;
    QRadioButton* TabKeyTab = nullptr;
    QCheckBox* NewUtf8Check = nullptr;

private:
    void Browse();
};
