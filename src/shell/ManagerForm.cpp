#include "shell/ManagerForm.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileSystemModel>
#include <QKeyEvent>
#include <QListView>
#include <QVBoxLayout>

#include "core/Errors.h"
#include "shell/Actions.h"

TManagerForm::TManagerForm(QWidget* parent) : QWidget(parent, Qt::Tool) {
    setObjectName(QStringLiteral("ManagerForm"));
    setWindowTitle(QStringLiteral("MiniManager"));
    resize(499, 227);
    OpenUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };

    Model = new QFileSystemModel(this);
    Model->setObjectName(QStringLiteral("ManagerModel"));
    Model->setFilter(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    Model->setReadOnly(false); // renaming in place
    Model->setRootPath(QDir::rootPath());

    ShellListView = new QListView(this);
    ShellListView->setObjectName(QStringLiteral("ShellListView"));
    ShellListView->setModel(Model);
    ShellListView->setViewMode(QListView::ListMode);
    ShellListView->setFlow(QListView::TopToBottom);
    ShellListView->setWrapping(true);
    ShellListView->setResizeMode(QListView::Adjust);
    ShellListView->setFrameShape(QFrame::NoFrame);
    ShellListView->setContextMenuPolicy(Qt::NoContextMenu);
    ShellListView->setEditTriggers(QAbstractItemView::EditKeyPressed |
                                   QAbstractItemView::SelectedClicked);
    ShellListView->installEventFilter(this);
    connect(ShellListView, &QListView::activated, this,
            [this](const QModelIndex& index) { Dispatch([&] { Activate(index); }); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ShellListView);
    ShowFolder(QDir::rootPath());
}

QString TManagerForm::CurrentFolder() const {
    return Model->filePath(ShellListView->rootIndex());
}

void TManagerForm::ShowFolder(const QString& path) {
    const QModelIndex index = Model->index(path);
    Model->sort(0, Qt::AscendingOrder);
    ShellListView->setRootIndex(index);
    ShellListView->setCurrentIndex(QModelIndex());
}

void TManagerForm::Activate(const QModelIndex& index) {
    if (!index.isValid())
        return;
    const QString path = Model->filePath(index);
    if (Model->isDir(index)) {
        ShowFolder(path);
        return;
    }
    if (!OpenUrl(QUrl::fromLocalFile(path)))
        throw ELumkoError("No program could be started to open \"" +
                          QDir::toNativeSeparators(path).toStdString() + "\"");
}

void TManagerForm::GoUp() {
    QDir dir(CurrentFolder());
    if (!dir.cdUp())
        return;
    const QString child = CurrentFolder();
    ShowFolder(dir.absolutePath());
    // The folder left stays selected, as a shell's list does.
    ShellListView->setCurrentIndex(Model->index(child));
}

bool TManagerForm::eventFilter(QObject* watched, QEvent* event) {
    // Keys typed into a name being edited go to its editor, not to the list.
    if (watched == ShellListView && event->type() == QEvent::KeyPress) {
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Backspace) {
            Dispatch([this] { GoUp(); });
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
