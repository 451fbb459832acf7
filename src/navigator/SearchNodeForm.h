// The find-section dialog and its command NaviFind: a modeless window above the main window
// that lists, as the user types, every section whose name matches, in tree order; choosing an
// entry selects its section. Created once with the window's features and only hidden when
// closed, it keeps its text, options and list between showings. Owned by the window's list of
// modules, which deletes it before the notebook; the workbench must outlive it.
#pragma once

#include <QDialog>

#include "shell/Workbench.h"

class QCheckBox;
class QLineEdit;
class QListView;
class TColorBtn;
class TSearchNodeModel;

class TSearchNodeForm : public QDialog, public TFeatureModule {
    Q_OBJECT
public:
    explicit TSearchNodeForm(TWorkbench& workbench);
    ~TSearchNodeForm() override;

    // Searches tree from now on and shows the dialog, or brings it forward if it is shown.
    bool ShowFindSectionDialog(TSectionTree& tree);

    QLineEdit* Edit = nullptr;
    QCheckBox* chbFromBegining = nullptr;
    QCheckBox* chbMathCase = nullptr;
    TColorBtn* CancelBtn = nullptr;
    QListView* ListBox = nullptr;
    TSearchNodeModel* Model() const { return FModel; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateWidgets();
    void FillList(const QString& pattern);
    // The selected entry's section becomes the tree's selection, if it still exists.
    void ChooseEntry();
    int SelectedEntry() const;
    void SelectEntry(int row);
    // The list's rows in view at once.
    int PageSize() const;
    // Whether the key was handled here and must not reach the focused control.
    bool FormKeyDown(int key);

    TWorkbench& W;
    TSearchNodeModel* FModel = nullptr;
    bool FPlaced = false;
};
