/*
 * Asks for a file name in a small modal dialog and hands the answer back through a reference.
 * QueryFileName builds the dialog on the stack, fills it, runs it and reads the box afterwards;
 * the browse button writes into the same box, so a typed and a picked name leave by one path. The
 * text comes back as it stands, possibly empty or naming no existing file, so the caller has to
 * judge it.
 */
#include "editor/FileQueryForm.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/uUtils.h"
#include "shell/Actions.h"
#include "shell/ColorButton.h"
#include "shell/MessageBox.h"

TFileQueryForm::TFileQueryForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FileQueryForm"));
    PromptLabel = new QLabel(this);
    PromptLabel->setObjectName(QStringLiteral("PromptLabel"));
    QueryEdit = new QLineEdit(this);
    QueryEdit->setObjectName(QStringLiteral("QueryEdit"));
    QueryEdit->setMinimumWidth(360);
    PromptLabel->setBuddy(QueryEdit);
    BrowseBtn = new QToolButton(this);
    BrowseBtn->setObjectName(QStringLiteral("BrowseBtn"));
    BrowseBtn->setText(QStringLiteral("..."));
    BrowseBtn->setToolTip(QStringLiteral("Browse"));
    connect(BrowseBtn, &QToolButton::clicked, this, [this] { Dispatch([this] { Browse(); }); });
    OkBtn = new TColorBtn(this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    OkBtn->SetKind(cbkOk);
    OkBtn->setText(QStringLiteral("OK"));
    CancelBtn = new TColorBtn(this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->SetKind(cbkCancel);
    CancelBtn->setText(QStringLiteral("Cancel"));

    auto* box = new QHBoxLayout;
    box->setSpacing(2);
    box->addWidget(QueryEdit, 1);
    box->addWidget(BrowseBtn);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PromptLabel);
    layout->addLayout(box);
    layout->addLayout(buttons);
    setSizeGripEnabled(false);
}

void TFileQueryForm::SetPrompt(const QString& prompt) {
    PromptLabel->setText(prompt);
}

QString TFileQueryForm::FileName() const {
    return QueryEdit->text();
}

void TFileQueryForm::SetFileName(const QString& fileName) {
    QueryEdit->setText(fileName);
}

void TFileQueryForm::Browse() {
    const QString filter =
        QString::fromStdString(FilterToQt(BuildFilter({"*", "nib"})));
    // The file dialog starts in the folder of the name in the box if that name is absolute:
    // "/home/u/a.nib" gives "/home/u". A relative or empty name gives no folder.
    const QFileInfo current(QueryEdit->text());
    const QString name = Questions().OpenFileName(
        this, QStringLiteral("Open"), current.isAbsolute() ? current.absolutePath() : QString(),
        filter);
    // A cancelled file dialog returns an empty name; the box then keeps what was typed.
    if (!name.isEmpty())
        QueryEdit->setText(name);
}

bool QueryFileName(QWidget* parent, const QString& caption, const QString& prompt,
                   QString& fileName) {
    TFileQueryForm form(parent);
    form.setWindowTitle(caption);
    form.SetPrompt(prompt);
    form.SetFileName(fileName);
    form.QueryEdit->setFocus();
    // fileName is written only after OK, so a caller can pass its current value and go on using it
    // after a cancel.
    if (form.exec() != QDialog::Accepted)
        return false;
    fileName = form.FileName();
    return true;
}
