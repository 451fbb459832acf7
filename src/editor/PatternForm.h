// "Insert Pattern": the named text patterns, the chosen one's text as it will be inserted
// beside them; Enter, OK or a double-click picks one. Created, run modally and destroyed by
// each use.
#pragma once

#include <QDialog>
#include <QStringList>

class QListWidget;
class QPlainTextEdit;
class TColorBtn;

class TPatternForm : public QDialog {
    Q_OBJECT
public:
    // names and texts (already filled in) run in parallel; neither may be empty.
    TPatternForm(QWidget* parent, const QStringList& names, const QStringList& texts);

    // The row chosen, -1 for none.
    int SelectedIndex() const;

    // Children, owned by the dialog.
    QListWidget* ListBox = nullptr;
    QPlainTextEdit* Preview = nullptr;
    TColorBtn* InsButton = nullptr;
    TColorBtn* CButton = nullptr;
};
