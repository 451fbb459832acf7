#include "shell/ManagerForm.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QListView>
#include <QPersistentModelIndex>
#include <QVBoxLayout>
#include <utility>

#include "core/Errors.h"
#include "shell/Actions.h"
#include "shell/FolderModel.h"

namespace {

// Qt's view leaves its editing state when rows go, even when the name being edited is not
// among them; the editor stays, but Enter would then also open the entry. The state comes back
// while that editor lives.
class TShellListView : public QListView {
public:
    using QListView::QListView;

    void setModel(QAbstractItemModel* model) override {
        QListView::setModel(model);
        // After the view's own handling, which ends the editing state.
        if (model)
            connect(model, &QAbstractItemModel::rowsRemoved, this, [this] {
                if (std::exchange(FKeepEditing, false) && FEditIndex.isValid() &&
                    indexWidget(FEditIndex))
                    setState(EditingState);
            });
    }

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override {
        const bool opened = QListView::edit(index, trigger, event);
        if (opened)
            FEditIndex = index;
        return opened;
    }
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override {
        FKeepEditing = state() == EditingState && FEditIndex.isValid() &&
                       (FEditIndex.row() < start || FEditIndex.row() > end);
        QListView::rowsAboutToBeRemoved(parent, start, end);
    }

private:
    QPersistentModelIndex FEditIndex;
    bool FKeepEditing = false;
};

} // namespace

TManagerForm::TManagerForm(QWidget* parent) : QWidget(parent, Qt::Tool) {
    setObjectName(QStringLiteral("ManagerForm"));
    setWindowTitle(QStringLiteral("MiniManager"));
    resize(499, 227);
    OpenUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };

    // Hidden and system entries too, renamed in place.
    Model = new TFolderModel(this);
    Model->setObjectName(QStringLiteral("ManagerModel"));

    ShellListView = new TShellListView(this);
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
    return QFile::decodeName(Model->Folder());
}

void TManagerForm::ShowFolder(const QString& path) {
    ShowFolder(QFile::encodeName(path));
}

void TManagerForm::ShowFolder(const QByteArray& path) {
    Model->SetFolder(path);
    ShellListView->setCurrentIndex(QModelIndex());
}

void TManagerForm::Activate(const QModelIndex& index) {
    if (!index.isValid())
        return;
    const QByteArray path = Model->PathOf(index);
    if (Model->IsFolder(index)) {
        ShowFolder(path);
        return;
    }
    if (!OpenUrl(FileUrlOfPath(path)))
        throw ELumkoError("No program could be started to open \"" +
                          QDir::toNativeSeparators(QFile::decodeName(path)).toStdString() + "\"");
}

void TManagerForm::GoUp() {
    QByteArray folder = Model->Folder();
    while (folder.size() > 1 && folder.endsWith('/'))
        folder.chop(1);
    const qsizetype slash = folder.lastIndexOf('/');
    if (slash < 0 || folder == "/")
        return;
    const QByteArray child = folder.mid(slash + 1);
    ShowFolder(slash == 0 ? QByteArray("/") : folder.left(slash));
    // The folder left stays selected, as a shell's list does.
    ShellListView->setCurrentIndex(Model->IndexOf(child));
}

bool TManagerForm::eventFilter(QObject* watched, QEvent* event) {
    // Keys typed into a name being edited go to its editor, not to the list.
    // The main window's shortcuts also work in this tool window, but F2 here renames the
    // file, not the tree's section.
    if (watched == ShellListView && event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_F2 && key->modifiers() == Qt::NoModifier) {
            event->accept();
            return true;
        }
    }
    if (watched == ShellListView && event->type() == QEvent::KeyPress) {
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Backspace) {
            Dispatch([this] { GoUp(); });
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QUrl FileUrlOfPath(const QByteArray& path) {
    return QUrl::fromEncoded("file://" + path.toPercentEncoding("/"));
}
