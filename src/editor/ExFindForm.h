// The modeless "Find and Replace" dialog with its pages Find, Replace and Go to, and the
// Editor menu's commands that open it. Built once with the window and only hidden when
// closed, so its histories and options last for the run. Reaches the window through the
// workbench, which must outlive it; its widgets are its children.
#pragma once

#include <QDialog>
#include <memory>

#include "editor/SearchResults.h"
#include "editor/SectionSearch.h"
#include "shell/Workbench.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QTabBar;
class QWidget;
class TColorBtn;

class TExFindForm : public QDialog, public TFeatureModule {
    Q_OBJECT
public:
    enum TPage { FindPage = 0, ReplacePage = 1, GoToPage = 2 };

    explicit TExFindForm(TWorkbench& workbench);
    ~TExFindForm() override;

    // Selects the page, applies its layout, refreshes the buttons, shows the dialog and puts
    // the focus into the find box or the line box, whether it was open or not.
    void ShowFindDialog(TPage page);
    TPage Page() const;

    void FindButtonClick();
    void ReplaceButtonClick();
    void RpAllButtonClick();
    void GoToButtonClick();
    // Lists every match of the Find page's text, case and whole-word options in the
    // "Search results" pane, and hides the dialog.
    void FindAllButtonClick();

    // Children, owned by the dialog.
    QTabBar* TabControl = nullptr;
    QLabel* LabelFind = nullptr;
    QComboBox* FindComboBox = nullptr;
    QComboBox* GoToComboBox = nullptr;
    QLabel* LabelChar = nullptr;
    QComboBox* CharComboBox = nullptr;
    TColorBtn* FindButton = nullptr;
    TColorBtn* FindAllButton = nullptr;
    TColorBtn* GoToButton = nullptr;
    TColorBtn* CancelBtn = nullptr;
    QLabel* LabelReplace = nullptr;
    QComboBox* ReplaceComboBox = nullptr;
    QCheckBox* CheckPrompt = nullptr;
    TColorBtn* ReplaceButton = nullptr;
    TColorBtn* RpAllButton = nullptr;
    QCheckBox* CheckMatchCase = nullptr;
    QCheckBox* CheckWholeWord = nullptr;
    QLabel* LabelDirection = nullptr;
    QComboBox* DirectionComboBox = nullptr;
    QCheckBox* CheckAllFile = nullptr;

private:
    void CreateControls();
    void CreateActions();
    // Find all, the walk through its results and the pane's entry in the View menu.
    void CreateFindAllActions();
    void FindAllExecute();
    // Shows the rows and the label of the page and picks its default button.
    void ApplyLayout();
    void UpdateButtons();
    void UpdateDefaultButton();
    TFindRequest Request() const;
    // Records the box's text in its drop-down list (the history rule of the core).
    static void RecordHistory(QComboBox* box);

    TWorkbench& W;
    TSectionSearch FSearch;
    std::unique_ptr<TSearchResults> FResults;
    QWidget* FRow1Find = nullptr;
    QWidget* FRow1GoTo = nullptr;
    QWidget* FRow2 = nullptr;
    QWidget* FRow3 = nullptr;
    QMetaObject::Connection FFocusWatch;
};
