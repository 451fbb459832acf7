// The small modal dialog that asks for a path and file name, with a browse button beside the
// box. QueryFileName is all most callers need.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QToolButton;
class TColorBtn;

// Shows the dialog over parent with caption, prompt and fileName in its box. On OK returns
// true with the box's text in fileName; on Cancel returns false and leaves fileName as it was.
bool QueryFileName(QWidget* parent, const QString& caption, const QString& prompt,
                   QString& fileName);

class TFileQueryForm : public QDialog {
    Q_OBJECT
public:
    explicit TFileQueryForm(QWidget* parent = nullptr);

    void SetPrompt(const QString& prompt);
    QString FileName() const;
    void SetFileName(const QString& fileName);

    // Children, owned by the dialog.
    QLabel* PromptLabel = nullptr;
    QLineEdit* QueryEdit = nullptr;
    QToolButton* BrowseBtn = nullptr;
    TColorBtn* OkBtn = nullptr;
    TColorBtn* CancelBtn = nullptr;

private:
    // The browse button: an existing file, notebooks or any.
    void Browse();
};
