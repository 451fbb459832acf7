// The information dialog: what the file system knows of the notebook's file, the header's
// time stamps, the editable meta data, the statistics of the tree and the selected section.
// Created for one use over a notebook that must outlive it and does not change while it is up;
// the file's facts are gathered when it is made, the tree's statistics when their page shows.
#pragma once

#include <functional>

#include <QDialog>
#include <QPlainTextEdit>
#include <optional>

#include "core/CodePage.h"
#include "core/NotebookInfo.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class TColorBtn;
class TNotebook;

// The description box: Enter presses the dialog's OK instead of starting a line, and pasted
// line breaks become blanks, so the value stays the one line the header can hold.
class TInfoMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    using QPlainTextEdit::QPlainTextEdit;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
};

class TInfoForm : public QDialog {
    Q_OBJECT
public:
    // changeEncoding stores the notebook in another encoding (the window's ChangeEncoding);
    // without it the encoding is shown but cannot be changed.
    TInfoForm(TNotebook& notebook, QWidget* parent = nullptr,
              std::function<void(TCodePage)> changeEncoding = {});

    // The user edited one of the meta data fields.
    bool InfoChanged = false;

    // Writes the edited meta data into the header; a value the code page cannot hold is
    // refused with an error and nothing is written.
    void OkBtnClick();

    // Children, owned by the dialog.
    QTabWidget* PageControl = nullptr;
    QLabel* FileIcon = nullptr;
    QLineEdit *FileNameEdit = nullptr, *PathEdit = nullptr, *SizeEdit = nullptr;
    QLineEdit *CreationTimeEdit = nullptr, *LastWriteTimeEdit = nullptr,
              *LastAccessTimeEdit = nullptr, *AttrEdit = nullptr;
    QLineEdit *crEdit = nullptr, *mdEdit = nullptr;
    // The notebook's encoding; each item's data is its number (1251... 65001).
    QComboBox* EncodingBox = nullptr;
    QGroupBox *MetaGroup = nullptr, *XmlGroup = nullptr;
    QLineEdit *NameEdit = nullptr, *AuthEdit = nullptr, *LocEdit = nullptr, *KwordsEdit = nullptr;
    TInfoMemo* DescMemo = nullptr;
    QComboBox* XMLEncodingComboBox = nullptr;
    QLineEdit* XVerEdit = nullptr;
    QCheckBox* StandaloneCheck = nullptr;
    QLineEdit *PassEdit1 = nullptr, *PassEdit2 = nullptr;
    QLabel* PassNote = nullptr;
    QLineEdit *Edit1 = nullptr, *Edit2 = nullptr, *Edit3 = nullptr, *Edit4 = nullptr;
    QPlainTextEdit* RichEdit = nullptr;
    QLineEdit *Edit5 = nullptr, *Edit6 = nullptr, *Edit7 = nullptr;
    TColorBtn* OkBtn = nullptr;
    TColorBtn* CancelBtn = nullptr;

    // Makes the controls of page index (0 Basic ... 4 Section) and fills them, once; the
    // pages' fields are nullptr until then. Showing a page does it.
    void EnsurePage(int index);

private:
    void BuildBasic();
    void BuildDocument();
    void BuildCrypt();
    void BuildStatistic();
    void BuildSection();
    void FillBasic();
    void FillDocument();
    void FillStatistic();
    void FillSection();
    QString FromBytes(std::string_view bytes) const;

    static constexpr int PageCount = 5;
    TNotebook& Notebook;
    std::function<void(TCodePage)> FChangeEncoding;
    std::optional<TFileFacts> FFacts;
    bool FBuilt[PageCount] = {};
};

// Every single-line edit box directly inside group takes at most n characters.
void SetEditsMaxLength(QWidget* group, int n);
// Runs the dialog for the notebook; true when the user confirmed with OK after editing a meta
// data field.
bool ShowInfo(TNotebook& notebook, QWidget* parent,
              std::function<void(TCodePage)> changeEncoding = {});
