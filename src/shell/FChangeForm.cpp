/*
 * Edits a copy of a file list in a modal dialog and hands it back when the user accepts.
 * ChangeFavorites fills the list widget through SetList, runs the dialog and reads the rows back
 * through List, so the rows are the only working copy, and their order is the order returned.
 * Toolbar actions and a double-click reach the Execute methods through Dispatch, and those act on
 * the current row; a drag moves its row in the list widget's own drop handler. The toolbar's text
 * switch is written to the settings at once and so outlives a Cancel.
 */
#include "shell/FChangeForm.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMenu>
#include <QMimeData>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/Errors.h"
#include "core/uUtils.h"
#include "settings/LmkRegFile.h"
#include "shell/Actions.h"
#include "shell/ColorButton.h"
#include "shell/Icons.h"
#include "shell/MessageBox.h"

static constexpr const char* MsgMaxFavorites = "Maximum Favorite count exceeded.";

// Callers hold paths as file system bytes, while rows and Qt dialogs hold text. SetList converts
// with this one and List converts back with ToPath; the two must stay a matching pair.
static QString FromPath(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

static std::string ToPath(const QString& name) {
    return QFile::encodeName(name).toStdString();
}

// ---- the list ----

const QString TFavoriteListBox::DragFormat = QStringLiteral("application/x-lumko-favorite-row");

// The default action is a move, so a drag starts as one; dropEvent then reports a copy, because
// the view would remove the dragged row itself after a completed move.
TFavoriteListBox::TFavoriteListBox(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
}

int TFavoriteListBox::DropTarget(const QPoint& pos) const {
    const QModelIndex index = indexAt(pos);
    return index.isValid() ? index.row() : -1;
}

QStringList TFavoriteListBox::mimeTypes() const {
    return {DragFormat};
}

// The row goes in as decimal text, so the third entry gives "2". The drop handlers look only at
// the presence of the format; dropEvent takes the source row from currentRow.
QMimeData* TFavoriteListBox::mimeData(const QList<QListWidgetItem*>& items) const {
    auto* data = new QMimeData;
    data->setData(DragFormat, items.isEmpty() ? QByteArray() : QByteArray::number(row(items.first())));
    return data;
}

void TFavoriteListBox::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasFormat(DragFormat))
        event->acceptProposedAction();
    else
        event->ignore();
}

// Empty space below the last entry has no target, so the drop is refused there while the pointer
// is still moving; dropEvent repeats the same test.
void TFavoriteListBox::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData()->hasFormat(DragFormat) && DropTarget(event->position().toPoint()) >= 0)
        event->acceptProposedAction();
    else
        event->ignore();
}

void TFavoriteListBox::dropEvent(QDropEvent* event) {
    const int target = DropTarget(event->position().toPoint());
    // The press that starts a drag also makes the entry current, so the current row is the one
    // being dragged.
    const int from = currentRow();
    if (!event->mimeData()->hasFormat(DragFormat) || target < 0 || from < 0) {
        event->ignore();
        return;
    }
    // The move is done here; the source must not remove anything after the drop.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // The entry ends at the row the target had before the move, in both directions. With A B C D,
    // dragging A onto C gives B C A D (row 2), and dragging D onto B gives A D B C (row 1). No
    // correction for the removed row is wanted.
    if (target != from)
        insertItem(target, takeItem(from));
    setCurrentRow(target);
}

// ---- the dialog ----

TFChangeForm::TFChangeForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FChangeForm"));
    setWindowTitle(QStringLiteral("Odering favorites"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(4);

    // Creates an action owned by the dialog. The hint is split at the bar: "Up|Move up one line"
    // gives the tool tip "Up" and the status tip "Move up one line". A hint without a bar, such as
    // the empty one, sets neither.
    auto makeAction = [this](const char* name, const char* caption, const char* hint,
                             const QKeySequence& keys, const QIcon& icon) {
        auto* a = new QAction(icon, QString::fromUtf8(caption), this);
        a->setObjectName(QString::fromLatin1(name));
        const QString h = QString::fromUtf8(hint);
        const qsizetype bar = h.indexOf(u'|');
        if (bar >= 0) {
            a->setToolTip(h.left(bar));
            a->setStatusTip(h.mid(bar + 1));
        }
        a->setShortcut(keys);
        // This context needs the action on the dialog itself, hence addAction below. With the
        // action on the toolbar alone, its key would not work while the focus is in the list.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
        return a;
    };
    ActionFEditUp = makeAction("ActionFEditUp", "&Up", "Up|Move up one line",
                               QKeySequence(Qt::CTRL | Qt::Key_Up), LumkoIcon("go-up", "list-up.svg"));
    ActionFEditDown =
        makeAction("ActionFEditDown", "&Down", "Down|Move down one line",
                   QKeySequence(Qt::CTRL | Qt::Key_Down), LumkoIcon("go-down", "list-down.svg"));
    ActionFEditAdd =
        makeAction("ActionFEditAdd", "&Add", "Add|Add file to favorites",
                   QKeySequence(Qt::CTRL | Qt::Key_A), LumkoIcon("list-add", "list-add.svg"));
    ActionFEditDelete =
        makeAction("ActionFEditDelete", "D&elete", "Delete|Remove item from list",
                   QKeySequence(Qt::Key_Delete), LumkoIcon("list-remove", "list-remove.svg"));
    ActionFEditGo = makeAction("ActionFEditGo", "&Open",
                               "Open|Close the window and open selected file", {},
                               LumkoIcon("document-open", "file-open.svg"));
    ActionFShowLabels = makeAction("ActionFShowLabels", "Buttons with text", "", {}, {});
    ActionFShowLabels->setCheckable(true);
    // Connects an action to a member function. The outer lambda copies step because run has long
    // returned when the action is triggered; Dispatch is the one place where errors of a step are
    // dealt with.
    const auto run = [this](QAction* a, void (TFChangeForm::*step)()) {
        connect(a, &QAction::triggered, this, [this, step] { Dispatch([&] { (this->*step)(); }); });
    };
    run(ActionFEditUp, &TFChangeForm::ActionFEditUpExecute);
    run(ActionFEditDown, &TFChangeForm::ActionFEditDownExecute);
    run(ActionFEditAdd, &TFChangeForm::ActionFEditAddExecute);
    run(ActionFEditDelete, &TFChangeForm::ActionFEditDeleteExecute);
    run(ActionFEditGo, &TFChangeForm::ActionFEditGoExecute);
    run(ActionFShowLabels, &TFChangeForm::ActionFShowLabelsExecute);

    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    ToolBar->setIconSize(QSize(16, 16));
    ToolBar->setMovable(false);
    ToolBar->addAction(ActionFEditUp);
    ToolBar->addAction(ActionFEditDown);
    ToolBar->addSeparator();
    ToolBar->addAction(ActionFEditAdd);
    ToolBar->addAction(ActionFEditDelete);
    ToolBar->addSeparator();
    ToolBar->addAction(ActionFEditGo);
    ToolBarPopupMenu = new QMenu(this);
    ToolBarPopupMenu->setObjectName(QStringLiteral("ToolBarPopupMenu"));
    ToolBarPopupMenu->addAction(ActionFShowLabels);
    ToolBar->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ToolBar, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { ToolBarPopupMenu->popup(ToolBar->mapToGlobal(pos)); });
    layout->addWidget(ToolBar);

    FListBox = new TFavoriteListBox(this);
    FListBox->setObjectName(QStringLiteral("FListBox"));
    // The first click of the double-click has made the entry current, so the Open step needs no
    // item passed to it.
    connect(FListBox, &QListWidget::itemDoubleClicked, this,
            [this] { Dispatch([this] { ActionFEditGoExecute(); }); });
    layout->addWidget(FListBox, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    OkBtn = new TColorBtn(this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    OkBtn->SetKind(cbkOk);
    CancelBtn = new TColorBtn(this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->SetKind(cbkCancel);
    for (TColorBtn* b : {OkBtn, CancelBtn}) {
        b->setMinimumSize(75, 24);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    resize(335 + 16, 248 + 16);

    // FormCreate.
    ShowLabels(RegFile ? RegFile->ReadToolBarCaptions() : true);
}

// Needs the toolbar already filled, since it sizes the buttons that exist at that moment; the
// constructor therefore calls it last. setChecked does not emit triggered, so this cannot run
// ActionFShowLabelsExecute again.
void TFChangeForm::ShowLabels(bool captions) {
    ActionFShowLabels->setChecked(captions);
    ToolBar->setToolButtonStyle(captions ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
    // Text under the picture needs room across, not upwards.
    const QSize size = captions ? QSize(56, 36) : QSize(22, 23);
    for (QAction* a : ToolBar->actions())
        if (!a->isSeparator())
            if (QWidget* button = ToolBar->widgetForAction(a))
                button->setFixedSize(size);
    // Every button stays in sight, none behind the toolbar's overflow arrow.
    setMinimumWidth(ToolBar->sizeHint().width() + 16);
}

void TFChangeForm::SetList(const std::vector<std::string>& list) {
    FListBox->clear();
    for (const std::string& name : list)
        FListBox->addItem(FromPath(name));
}

std::vector<std::string> TFChangeForm::List() const {
    std::vector<std::string> out;
    for (int i = 0; i < FListBox->count(); ++i)
        out.push_back(ToPath(FListBox->item(i)->text()));
    return out;
}

// Gives the commands a row to act on when the dialog opens, as SetList leaves none current. A row
// that is already current stays so when the dialog is shown again.
void TFChangeForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (FListBox->count() > 0 && FListBox->currentRow() < 0)
        Select(0);
}

void TFChangeForm::Select(int row) {
    FListBox->setCurrentRow(row);
}

void TFChangeForm::ActionFEditUpExecute() {
    const int p = FListBox->currentRow();
    if (p <= 0)
        return;
    // takeItem hands the item over and insertItem gives it back to the list, so nothing is freed.
    // Taking it also shifts the current row, which is why Select follows.
    FListBox->insertItem(p - 1, FListBox->takeItem(p));
    Select(p - 1);
}

void TFChangeForm::ActionFEditDownExecute() {
    const int p = FListBox->currentRow();
    if (p < 0 || p >= FListBox->count() - 1)
        return;
    // The index counts after the removal, so one step down is p + 1 and not p + 2: with A B C D
    // and p = 1, taking B leaves A C D, and inserting at 2 gives A C B D.
    FListBox->insertItem(p + 1, FListBox->takeItem(p));
    Select(p + 1);
}

void TFChangeForm::ActionFEditAddExecute() {
    const int max = RegFile ? RegFile->ReadMaxFavoriteCount() : 4;
    // Tested before the file question, so a full list never asks for a name. With a limit of 4,
    // the fourth file is still accepted and the fifth refused; a list already above the limit is
    // not cut.
    if (FListBox->count() >= max) {
        ShowMessageBox(windowTitle(), QString::fromLatin1(MsgMaxFavorites),
                       MB_OK | MB_ICONINFORMATION);
        return;
    }
    const QString filter = QString::fromStdString(FilterToQt("Все файлы (*.*)|*.*"));
    const QString name = Questions().OpenFileName(this, QStringLiteral("Open"), QString(), filter);
    if (name.isEmpty())
        return;
    // Made absolute so that the entry does not depend on the working directory; the comparison
    // with the listed names needs the full form too. A file already listed ends the command
    // without a message.
    const QString full = QFileInfo(name).absoluteFilePath();
    for (const std::string& listed : List())
        if (SameFileNameText(listed, ToPath(full)))
            return;
    // The new entry goes to the end while the current row stays where it was. In an empty list
    // keep is -1, and no row becomes current.
    const int keep = FListBox->currentRow();
    FListBox->addItem(full);
    Select(keep);
}

void TFChangeForm::ActionFEditDeleteExecute() {
    int p = FListBox->currentRow();
    if (p < 0)
        return;
    // Worked out before the removal, which changes the count. The following entry moves up into
    // row p and becomes current; after the last one, the entry before it does. Of three rows,
    // deleting row 0 selects 0 and deleting row 2 selects 1. Deleting the only row selects
    // nothing.
    const bool last = p == FListBox->count() - 1;
    delete FListBox->takeItem(p);
    if (last)
        --p;
    if (FListBox->count() > 0)
        Select(p);
}

void TFChangeForm::ActionFEditGoExecute() {
    const int p = FListBox->currentRow();
    if (p < 0)
        return;
    // Opening accepts the dialog, so changes made to the list are kept just as with OK. This is
    // the only place that sets FileToOpen, which therefore stays empty on Cancel.
    FileToOpen = ToPath(FListBox->item(p)->text());
    accept();
}

void TFChangeForm::ActionFShowLabelsExecute() {
    // Qt has toggled the check already.
    const bool captions = ActionFShowLabels->isChecked();
    ShowLabels(captions);
    if (RegFile)
        RegFile->WriteToolBarCaptions(captions);
}

bool ChangeFavorites(QWidget* parent, std::vector<std::string>& list, std::string& fileToOpen) {
    fileToOpen.clear();
    TFChangeForm form(parent);
    form.SetList(list);
    const bool ok = form.exec() == QDialog::Accepted;
    if (ok)
        list = form.List();
    fileToOpen = form.FileToOpen;
    return ok;
}
