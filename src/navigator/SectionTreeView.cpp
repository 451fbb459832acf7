#include "navigator/SectionTreeView.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScopedValueRollback>

#include "navigator/SectionModel.h"

TSectionTreeView::TSectionTreeView(TSectionModel& model, QWidget* parent)
    : QTreeView(parent), FModel(&model) {
    setHeaderHidden(true);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // Renaming starts only when the core asks for it (the window's rename command).
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setModel(&model);

    connect(&model, &TSectionModel::currentNodeChanged, this, [this] { SyncCurrent(); });
    connect(&model, &TSectionModel::editRequested, this, &TSectionTreeView::OnEditRequested);
    connect(&model, &TSectionModel::expandedAllChanged, this, [this](bool expanded) {
        QScopedValueRollback guard(FSyncingExpanded, true);
        if (expanded)
            expandAll();
        else
            collapseAll();
    });
    // After a structural change the view catches up with the core's selection; the
    // connections come after setModel's, so the view's own handling has run by then.
    connect(&model, &QAbstractItemModel::rowsInserted, this, [this] { SyncCurrent(); });
    connect(&model, &QAbstractItemModel::rowsRemoved, this, [this] { SyncCurrent(); });
    connect(&model, &QAbstractItemModel::rowsMoved, this, [this] { SyncCurrent(); });
    connect(&model, &QAbstractItemModel::modelReset, this, [this] {
        SyncExpandedAll();
        SyncCurrent();
    });
    connect(this, &QTreeView::expanded, this,
            [this](const QModelIndex& index) { OnViewExpanded(index, true); });
    connect(this, &QTreeView::collapsed, this,
            [this](const QModelIndex& index) { OnViewExpanded(index, false); });
    SyncExpandedAll();
    SyncCurrent();
}

bool TSectionTreeView::IsEditing() const {
    return state() == QAbstractItemView::EditingState;
}

void TSectionTreeView::CommitEdit() {
    if (!IsEditing())
        return;
    // While it is open the editor holds the focus: losing it would have closed it.
    QWidget* editor = QApplication::focusWidget();
    if (!editor || !viewport()->isAncestorOf(editor))
        return;
    // A refused name the user has not mended yet was reported already: offering it again would
    // only repeat the message.
    if (FReopened && FReopened == editor && FReopened->text() == FReopenedText) {
        closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
        return;
    }
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void TSectionTreeView::EditWithText(TTreeNode* node, const QString& text) {
    if (!FModel || !node)
        return;
    FModel->Tree().BeginEdit(node);
    if (!IsEditing())
        return;
    if (auto* line = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        line && viewport()->isAncestorOf(line)) {
        line->setText(text);
        line->selectAll();
        FReopened = line;
        FReopenedText = text;
    }
}

void TSectionTreeView::Run(const std::function<void()>& f) {
    if (Dispatch)
        Dispatch(f);
    else
        f();
}

void TSectionTreeView::SelectNode(TTreeNode* node) {
    if (!FModel || !node)
        return;
    if (node != FModel->Tree().Selected())
        Run([&] { FModel->Tree().Select(node); });
    // The core may have refused or failed: the view shows whatever it decided.
    SyncCurrent();
}

void TSectionTreeView::SyncCurrent() {
    if (!FModel || FModel->Changing())
        return;
    QScopedValueRollback guard(FSyncingCurrent, true);
    const QModelIndex target = FModel->IndexFromNode(FModel->Tree().Selected());
    if (!target.isValid()) {
        if (currentIndex().isValid() || selectionModel()->hasSelection())
            selectionModel()->clear();
        return;
    }
    if (currentIndex() != target) {
        setCurrentIndex(target);
        scrollTo(target);
    } else if (!selectionModel()->isSelected(target)) {
        selectionModel()->select(target, QItemSelectionModel::ClearAndSelect);
    }
}

void TSectionTreeView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTreeView::currentChanged(current, previous);
    // Qt moves the current index by itself while rows go away; the core chooses instead.
    if (FSyncingCurrent || !FModel || FModel->Changing())
        return;
    if (TTreeNode* node = FModel->NodeFromIndex(current))
        SelectNode(node);
}

void TSectionTreeView::SyncExpanded(const QModelIndex& parent, int first, int last) {
    if (!FModel || FModel->Changing())
        return;
    QScopedValueRollback guard(FSyncingExpanded, true);
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = FModel->index(row, 0, parent);
        const TTreeNode* node = FModel->NodeFromIndex(index);
        if (node && isExpanded(index) != node->Expanded())
            setExpanded(index, node->Expanded());
    }
}

void TSectionTreeView::SyncExpandedAll() {
    if (!FModel || FModel->Changing())
        return;
    QScopedValueRollback guard(FSyncingExpanded, true);
    // Called when the view has nothing expanded yet (new or reset), so only expanding is
    // needed; with a layout pending the view just records these, and lays out once.
    FModel->Tree().ForEach([this](TTreeNode* node) {
        if (node->Expanded())
            expand(FModel->IndexFromNode(node));
    });
}

void TSectionTreeView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                   const QList<int>& roles) {
    QTreeView::dataChanged(topLeft, bottomRight, roles);
    if (topLeft.isValid() && bottomRight.isValid())
        SyncExpanded(topLeft.parent(), topLeft.row(), bottomRight.row());
}

void TSectionTreeView::OnViewExpanded(const QModelIndex& index, bool expanded) {
    if (FSyncingExpanded || !FModel || FModel->Changing())
        return;
    TTreeNode* node = FModel->NodeFromIndex(index);
    if (!node)
        return;
    if (node->Expanded() != expanded)
        Run([&] { FModel->Tree().SetExpanded(node, expanded); });
    // A tree control does not keep its selection hidden inside a branch the user closed.
    TTreeNode* selected = FModel->Tree().Selected();
    if (!expanded && selected && selected != node && node->Contains(selected))
        SelectNode(node);
}

void TSectionTreeView::OnEditRequested(const QModelIndex& index) {
    // A hidden or disabled tree opens no editor: it would take the keys the user cannot see.
    if (!index.isValid() || !isVisible() || !isEnabled())
        return;
    scrollTo(index);
    edit(index);
}

void TSectionTreeView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::RightButton) {
        QTreeView::mousePressEvent(event);
        return;
    }
    // The context menu acts on the node under the mouse, so it becomes the selection first;
    // a press on empty space leaves everything as it is.
    if (FModel)
        SelectNode(FModel->NodeFromIndex(indexAt(event->position().toPoint())));
    event->accept();
}

void TSectionTreeView::contextMenuEvent(QContextMenuEvent* event) {
    QPoint pos = event->globalPos();
    if (event->reason() == QContextMenuEvent::Keyboard && currentIndex().isValid())
        pos = viewport()->mapToGlobal(visualRect(currentIndex()).center());
    event->accept();
    emit contextMenuRequestedAt(pos);
}

void TSectionTreeView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Delete &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        event->accept();
        emit deleteKeyPressed();
        return;
    }
    QTreeView::keyPressEvent(event);
}
