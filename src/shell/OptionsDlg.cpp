/*
 * Builds a fixed-size dialog from the "Base" page and one page per registered feature entry whose
 * name is in the page list. Each list item carries the stack index of its page, so a change of
 * selection is all it takes to switch pages. OK writes the "Base" values and then each page's into
 * the store, commits once and only then accepts. ShowOptions then copies the values out and tells
 * the features to apply theirs.
 */
#include "shell/OptionsDlg.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "settings/LmkRegFile.h"
#include "shell/Actions.h"
#include "shell/ColorButton.h"
#include "shell/OptionFrame1.h"

TOptionsDlg::TOptionsDlg(const TLmkOptions& options, QWidget* parent,
                         const std::vector<TOptionsPageEntry>& features,
                         const QString& startPage)
    : QDialog(parent) {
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
    PageStack = new QStackedWidget(this);
    PageStack->setFixedWidth(410);
    Frame1 = new TFrame1(PageStack);
    Frame1->SetOptions(options);
    PageStack->addWidget(Frame1);
    // Frame1 was the first widget put into the stack, so its index is 0; the feature pages take
    // theirs from what addWidget returns.
    base->setData(0, Qt::UserRole, 0);
    // The list keeps its fixed order whatever order the features registered their pages in.
    for (const char* name : {"Navigator", "Editor", "Templates", "Export", "Saving"}) {
        // An entry whose name is not in the list above gets no page here, though ShowOptions still
        // calls its Applied.
        for (const TOptionsPageEntry& entry : features) {
            if (entry.Name != QLatin1String(name))
                continue;
            TOptionsPage* page = entry.Make(PageStack, RegFile);
            Pages.push_back(page);
            auto* item = new QTreeWidgetItem(OpTV, {entry.Name});
            item->setData(0, Qt::UserRole, PageStack->addWidget(page));
        }
    }
    connect(OpTV, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item)
            PageStack->setCurrentIndex(item->data(0, Qt::UserRole).toInt());
    });
    // Runs after the connect above, so that choosing the item also turns the stack to its page.
    // Without a match "Base" stays current.
    for (int i = 0; i < OpTV->topLevelItemCount(); ++i)
        if (!startPage.isEmpty() && OpTV->topLevelItem(i)->text(0) == startPage)
            OpTV->setCurrentItem(OpTV->topLevelItem(i));
    pages->addWidget(PageStack, 1);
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
    // Closing is left to OkButtonClick, which calls accept only once the store is committed.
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
    setTabOrder(OpTV, PageStack);
    setFixedSize(546 + 20, 426 + 10);
}

TLmkOptions TOptionsDlg::Options() const {
    return Frame1->Options();
}

// An exception from a Store or from the commit leaves before accept, which is what keeps the
// dialog open. Without a store nothing is written, yet the dialog still closes with OK and the
// caller gets the "Base" values.
void TOptionsDlg::OkButtonClick() {
    if (RegFile) {
        WriteOptions(*RegFile, Options());
        for (TOptionsPage* page : Pages)
            page->Store(*RegFile);
        RegFile->UpdateFile();
    }
    accept();
}

// The caller's options change only on OK. Applied runs for each entry that has one, whether or not
// its page was looked at.
bool ShowOptions(QWidget* parent, TLmkOptions& options,
                 const std::vector<TOptionsPageEntry>& pages, const QString& startPage) {
    TOptionsDlg dlg(options, parent, pages, startPage);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    options = dlg.Options();
    for (const TOptionsPageEntry& entry : pages)
        if (entry.Applied)
            entry.Applied();
    return true;
}
