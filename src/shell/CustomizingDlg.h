// "Customizing toolbars": a check list of the seven toolbars and one of the selected
// toolbar's buttons (with their pictures), and arrows that move the selected button. Every
// change acts on the window at once; Close only ends the dialog. Made for one use by
// CustomizeToolBars; the toolbars must outlive it.
#pragma once

#include <QDialog>

class QAction;
class QListWidget;
class QListWidgetItem;
class QToolBar;
class QToolButton;
class TColorBtn;
class TToolBars;

class TCustomizingDlg : public QDialog {
    Q_OBJECT
public:
    // preselect: the design index of the toolbar selected first (the dialog's tag).
    TCustomizingDlg(TToolBars& toolBars, int preselect, QWidget* parent = nullptr);

    QListWidget* BarList = nullptr;
    QListWidget* BtnList = nullptr;
    QWidget* SpinButton1 = nullptr;
    QToolButton* UpButton = nullptr;
    QToolButton* DownButton = nullptr;
    TColorBtn* ColorBtnClose = nullptr;

    void BarListClick();
    void UpClick();
    void DownClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    void BarListClickCheck(QListWidgetItem* item);
    void BtnListClickCheck(QListWidgetItem* item);
    QToolBar* SelectedBar() const;
    // Moves the selected button from entry j to entry k (j +/- 1).
    void MoveSelected(int j, int k);

    TToolBars& ToolBars;
    int Tag;
    bool FFilling = false;
};

// Runs the dialog modally; true when it was closed with Close (or Escape).
bool CustomizeToolBars(TToolBars& toolBars, int preselect, QWidget* parent);
