/*
 * Shows the pattern names beside a read-only preview and lets the user accept one. The two lists
 * are matched by row alone: a change of row puts the text of the same index into the preview, and
 * SelectedIndex returns that row for the caller to look up in its own lists. It can still be asked
 * after exec has returned, as long as the form exists.
 */
#include "editor/PatternForm.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "shell/ColorButton.h"

TPatternForm::TPatternForm(QWidget* parent, const QStringList& names, const QStringList& texts)
    : QDialog(parent) {
    setObjectName(QStringLiteral("PatternForm"));
    setWindowTitle(QStringLiteral("Insert Pattern"));
    ListBox = new QListWidget(this);
    ListBox->setObjectName(QStringLiteral("ListBox"));
    ListBox->addItems(names);
    ListBox->setMinimumWidth(180);
    Preview = new QPlainTextEdit(this);
    Preview->setObjectName(QStringLiteral("Preview"));
    Preview->setReadOnly(true);
    // Keeps the keyboard on the names, so the arrow keys go on changing the row after a click in
    // the preview.
    Preview->setFocusPolicy(Qt::NoFocus);
    Preview->setLineWrapMode(QPlainTextEdit::NoWrap);
    Preview->setMinimumSize(300, 220);
    // Connected before the first row is set below, so that the signal fills the preview for row 0.
    // The lambda holds its own copy of texts, which outlasts the constructor's argument.
    connect(ListBox, &QListWidget::currentRowChanged, this, [this, texts](int row) {
        Preview->setPlainText(row >= 0 && row < texts.size() ? texts[row] : QString());
    });
    ListBox->setCurrentRow(0);
    // Enter on the list, or a double-click, picks the entry.
    connect(ListBox, &QListWidget::activated, this, &QDialog::accept);
    connect(ListBox, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    InsButton = new TColorBtn(this);
    InsButton->setObjectName(QStringLiteral("InsButton"));
    InsButton->SetKind(cbkOk);
    InsButton->setText(QStringLiteral("OK"));
    CButton = new TColorBtn(this);
    CButton->setObjectName(QStringLiteral("CButton"));
    CButton->SetKind(cbkCancel);
    CButton->setText(QStringLiteral("Cancel"));
    auto* lists = new QHBoxLayout;
    lists->addWidget(ListBox, 2);
    lists->addWidget(Preview, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(InsButton);
    buttons->addWidget(CButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(lists, 1);
    layout->addLayout(buttons);
    ListBox->setFocus();
}

int TPatternForm::SelectedIndex() const {
    return ListBox->currentRow();
}
