// The "Export" dialog: which sections (the whole notebook, the current section with its
// subsections, or those ticked in the list of every section the print dialog shows), the
// format, whether to add the header fields, and the file or folder to write. Built for one
// export command; the tree must outlive it. It can be driven without exec(): FormShow fills
// it as showing does, and the buttons act as the user's clicks do.
#pragma once

#include <QDialog>
#include <vector>

#include "exchange/ExportWriters.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListView;
class QRadioButton;
class TColorBtn;
class TPrintSectionsModel;
class TSectionTree;
class TTreeNode;

class TExportDlg : public QDialog {
    Q_OBJECT
public:
    // target is the path first offered; browse asks for another one for the format and
    // returns an empty string when the user gives none.
    TExportDlg(TSectionTree& tree, TCodePage codePage, TExportFormat format, bool header,
               const QString& target, std::function<QString(TExportFormat, const QString&)> browse,
               QWidget* parent);
    ~TExportDlg() override;

    void FormShow();
    // What OK chose.
    std::vector<TTreeNode*> ChosenSections() const;
    TExportFormat Format() const;
    bool Header() const;
    QString Target() const;
    // The target's extension follows the format while it has the one of another format.
    void SetFormat(TExportFormat format);
    void SetRowChecked(int row, bool checked);
    int RowCount() const;

    QRadioButton* AllRadioButton = nullptr;
    QRadioButton* CurrentRadioButton = nullptr;
    QRadioButton* SelectedRadioButton = nullptr;
    QListView* SectionsCheckListBox = nullptr;
    QComboBox* FormatComboBox = nullptr;
    QCheckBox* HeaderCheckBox = nullptr;
    QLineEdit* TargetEdit = nullptr;
    TColorBtn* BrowseButton = nullptr;
    TColorBtn* OkButton = nullptr;
    TColorBtn* CancelButton = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ChoiceClick();
    void FormatChange();
    void BrowseButtonClick();
    void OkButtonClick();

    TSectionTree& Tree;
    std::function<QString(TExportFormat, const QString&)> Browse;
    TPrintSectionsModel* Model = nullptr;
    TExportFormat FLastFormat;
    bool FShown = false;
};

// The formats in the order the dialog and the options page list them, with their captions.
const std::vector<std::pair<TExportFormat, QString>>& ExportFormatCaptions();
