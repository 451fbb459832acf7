// The "Printing" dialog: which sections to print (all, the current one, or those ticked in a
// list of every section in tree order), whether to add the information block and the table
// of contents, and the current printer's properties. Built for one print command; the tree
// and the settings must outlive it. It can be driven without exec(): FormShow fills it as
// showing does, and the buttons act as the user's clicks do.
#pragma once

#include <QDialog>
#include <functional>
#include <vector>

class QCheckBox;
class QGroupBox;
class QListView;
class QPushButton;
class QRadioButton;
class TColorBtn;
class TLmkRegFile;
class TPrintSectionsModel;
class TSectionTree;
class TTreeNode;
enum class TCodePage;

class TPrintForm : public QDialog {
    Q_OBJECT
public:
    // printerName is empty when there is no printer; properties opens the current printer's
    // properties owned by the given dialog and throws when there is none.
    TPrintForm(TSectionTree& tree, TCodePage codePage, TLmkRegFile* settings,
               const QString& printerName, std::function<void(QWidget*)> properties,
               QWidget* parent);
    ~TPrintForm() override;

    // Fills the list, every row unticked, and selects "Current". Showing runs it once.
    void FormShow();
    // The ticked sections in row order (tree order).
    std::vector<TTreeNode*> CheckedSections() const;
    // Ticks or unticks a row, as a click on its box does.
    void SetRowChecked(int row, bool checked);
    bool RowChecked(int row) const;
    // The left offset the row is drawn at, in pixels.
    int RowIndent(int row) const;
    QString RowText(int row) const;
    int RowCount() const;

    QGroupBox* ParamsGroup = nullptr;
    QRadioButton* PrintAllRadioButton = nullptr;
    QRadioButton* PrintCurrentRadioButton = nullptr;
    QRadioButton* PrintSelectedRadioButton = nullptr;
    QCheckBox* InfoCheckBox = nullptr;
    QCheckBox* ContentsCheckBox = nullptr;
    TColorBtn* PrinterPropertyButton = nullptr;
    QWidget* ListPanel = nullptr;
    QListView* SectionsCheckListBox = nullptr;
    TColorBtn* OkButton = nullptr;
    TColorBtn* CancelButton = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PrintAllRadioButtonClick();
    void PrintCurrentRadioButtonClick();
    void PrintSelectedRadioButtonClick();
    void PrinterPropertyButtonClick();
    void OkButtonClick();
    void ShowList(bool visible);

    TSectionTree& Tree;
    TLmkRegFile* Settings;
    std::function<void(QWidget*)> Properties;
    TPrintSectionsModel* Model = nullptr;
    bool FShown = false;
};

// The dialog run modally on parent; on OK fills sections with the ticked ones and returns true.
bool ShowPrintDialog(TSectionTree& tree, TCodePage codePage, TLmkRegFile* settings,
                     const QString& printerName, std::function<void(QWidget*)> properties,
                     QWidget* parent, std::vector<TTreeNode*>& sections);
