/*
 * Collects the paths to import in a list widget, which is the dialog's only store of them. Both
 * choosers end in Add, which makes the path absolute and drops repeats; Sources reads the paths
 * back out of the items. UpdateButtons must follow each change of the list or its selection, as
 * the OK and Remove buttons take their state from it.
 */
#include "exchange/ImportDlg.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/Actions.h"
#include "shell/ColorButton.h"
#include "shell/MessageBox.h"

TImportDlg::TImportDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ImportDlg"));
    setWindowTitle(QStringLiteral("Import"));
    SourceList = new QListWidget(this);
    SourceList->setObjectName(QStringLiteral("SourceList"));
    SourceList->setMinimumWidth(420);
    SourceList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FilesBtn = new QPushButton(QStringLiteral("&Files..."), this);
    FilesBtn->setObjectName(QStringLiteral("FilesBtn"));
    // The mnemonic is the "o", since "F" already belongs to the Files button.
    FolderBtn = new QPushButton(QStringLiteral("F&older..."), this);
    FolderBtn->setObjectName(QStringLiteral("FolderBtn"));
    RemoveBtn = new QPushButton(QStringLiteral("&Remove"), this);
    RemoveBtn->setObjectName(QStringLiteral("RemoveBtn"));
    OkBtn = new TColorBtn(this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    OkBtn->SetKind(cbkOk);
    OkBtn->setText(QStringLiteral("OK"));
    CancelBtn = new TColorBtn(this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->SetKind(cbkCancel);
    CancelBtn->setText(QStringLiteral("Cancel"));

    const QString filter = QStringLiteral(
        "Importable files (*.txt *.md *.markdown *.hjt *.ctd *.ctb *.nib);;All files (*)");
    // The filter is captured by value because a click comes after the constructor's locals are
    // gone.
    connect(FilesBtn, &QPushButton::clicked, this, [this, filter] {
        Dispatch([&] {
            Add(Questions().OpenFileName(this, QStringLiteral("Import files"), QString(), filter));
        });
    });
    connect(FolderBtn, &QPushButton::clicked, this, [this] {
        Dispatch([&] {
            Add(Questions().OpenFolderName(this, QStringLiteral("Import a folder"), QString()));
        });
    });
    connect(RemoveBtn, &QPushButton::clicked, this, [this] {
        // Deleting an item also takes it out of its list widget; selectedItems returns a list of
        // its own, so the deletions do not disturb the walk.
        qDeleteAll(SourceList->selectedItems());
        UpdateButtons();
    });
    connect(SourceList, &QListWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });

    auto* side = new QVBoxLayout;
    side->addWidget(FilesBtn);
    side->addWidget(FolderBtn);
    side->addWidget(RemoveBtn);
    side->addStretch(1);
    auto* body = new QHBoxLayout;
    body->addWidget(SourceList, 1);
    body->addLayout(side);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body);
    layout->addLayout(buttons);
    UpdateButtons();
}

QStringList TImportDlg::Sources() const {
    QStringList out;
    for (int i = 0; i < SourceList->count(); ++i)
        out << SourceList->item(i)->data(Qt::UserRole).toString();
    return out;
}

void TImportDlg::Add(const QString& path) {
    if (path.isEmpty())
        return;
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // Paths are compared as text: the same file chosen twice gives one entry, while a folder and a
    // file inside it are both kept.
    if (Sources().contains(absolute))
        return;
    // Giving the list as parent appends the item and makes the list its owner, which keeps the
    // order of adding.
    auto* item = new QListWidgetItem(QDir::toNativeSeparators(absolute), SourceList);
    item->setData(Qt::UserRole, absolute);
    UpdateButtons();
}

void TImportDlg::UpdateButtons() {
    // OK needs at least one source, Remove a selected one; both start disabled on the empty list.
    OkBtn->setEnabled(SourceList->count() > 0);
    RemoveBtn->setEnabled(!SourceList->selectedItems().isEmpty());
}
