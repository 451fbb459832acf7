#include "shell/OptionsDlg.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "settings/LmkRegFile.h"
#include "shell/Actions.h"
#include "shell/ColorButton.h"
#include "shell/OptionFrame1.h"

TOptionsDlg::TOptionsDlg(const TLmkOptions& options, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("OptionsDlg"));
    setWindowTitle(QStringLiteral("Options"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 0);
    auto* pages = new QHBoxLayout;
    OpTV = new QTreeWidget(this);
    OpTV->setObjectName(QStringLiteral("OpTV"));
    OpTV->setHeaderHidden(true);
    OpTV->setRootIsDecorated(false);
    OpTV->setFixedWidth(121);
    OpTV->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Only the pages that exist are listed.
    auto* base = new QTreeWidgetItem(OpTV, {QStringLiteral("Base")});
    OpTV->setCurrentItem(base);
    pages->addWidget(OpTV, 0, Qt::AlignTop);
    OpTV->setFixedHeight(361);
    Frame1 = new TFrame1(this);
    Frame1->setFixedWidth(410);
    Frame1->SetOptions(options);
    pages->addWidget(Frame1, 1);
    layout->addLayout(pages, 1);

    ButtonsPanel = new QWidget(this);
    ButtonsPanel->setObjectName(QStringLiteral("ButtonsPanel"));
    ButtonsPanel->setFixedHeight(36);
    auto* panel = new QVBoxLayout(ButtonsPanel);
    panel->setContentsMargins(0, 0, 0, 0);
    auto* line = new QFrame(ButtonsPanel);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    panel->addWidget(line);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    OkBtn = new TColorBtn(ButtonsPanel);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    OkBtn->SetKind(cbkOk);
    OkBtn->SetModalResult(mrNone);
    connect(OkBtn, &QPushButton::clicked, this, [this] { Dispatch([this] { OkButtonClick(); }); });
    CancelBtn = new TColorBtn(ButtonsPanel);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->SetKind(cbkCancel);
    for (TColorBtn* b : {OkBtn, CancelBtn}) {
        b->setFixedSize(75, 24);
        buttons->addWidget(b);
    }
    panel->addLayout(buttons);
    layout->addWidget(ButtonsPanel);
    // The frame comes second in the tab order, after the page list.
    setTabOrder(OpTV, Frame1);
    setFixedSize(546 + 20, 426 + 10);
}

TLmkOptions TOptionsDlg::Options() const {
    return Frame1->Options();
}

void TOptionsDlg::OkButtonClick() {
    if (RegFile) {
        WriteOptions(*RegFile, Options());
        RegFile->UpdateFile();
    }
    accept();
}

bool ShowOptions(QWidget* parent, TLmkOptions& options) {
    TOptionsDlg dlg(options, parent);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    options = dlg.Options();
    return true;
}
