#include "navigator/SectionTreeView.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>

#include "core/MoveRules.h"
#include "navigator/SectionModel.h"

namespace {

const QString SectionMimeType = QStringLiteral("application/x-lumko-section");

// What a drag of a section carries: the view it started in, so that a drop elsewhere (or a
// drag from another program) is refused.
class TSectionDragData : public QMimeData {
public:
    explicit TSectionDragData(const QWidget* source) : Source(source) {
        setData(SectionMimeType, QByteArray());
    }
    const QWidget* const Source;
};

} // namespace

TSectionTreeView::TSectionTreeView(TSectionModel& model, QWidget* parent)
    : QTreeView(parent), FModel(&model) {
    setHeaderHidden(true);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // Renaming starts only when the core asks for it (the window's rename command).
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setModel(&model);
    // Drags are this view's own (startDrag, the drag events); Qt's item drag machinery only
    // starts them.
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(false);
    FDragTimer.setSingleShot(true);
    FDragTimer.setInterval(500);
    connect(&FDragTimer, &QTimer::timeout, this, &TSectionTreeView::DragTimerTimer);
    connect(&model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            &TSectionTreeView::ForgetNodes);
    connect(&model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        FDropTarget = nullptr;
        FTimerTarget = nullptr;
        FDragTimer.stop();
    });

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

bool TSectionTreeView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    const bool opened = QTreeView::edit(index, trigger, event);
    if (opened)
        FEditIndex = index;
    return opened;
}

QLineEdit* TSectionTreeView::OpenEditor() const {
    if (!IsEditing() || !FEditIndex.isValid())
        return nullptr;
    return qobject_cast<QLineEdit*>(indexWidget(FEditIndex));
}

void TSectionTreeView::CommitEdit() {
    QLineEdit* editor = OpenEditor();
    if (!editor)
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
    if (QLineEdit* line = OpenEditor(); line && FEditIndex == FModel->IndexFromNode(node)) {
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
    if (event->button() == Qt::LeftButton)
        FPressPos = event->position().toPoint();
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

// Drag and drop

TDropRegion TSectionTreeView::DropRegionAt(const QPoint& pos, TTreeNode** row) const {
    if (row)
        *row = nullptr;
    if (!FModel || !viewport()->rect().contains(pos))
        return TDropRegion::Outside;
    const QModelIndex index = indexAt(pos);
    TTreeNode* node = FModel->NodeFromIndex(index);
    if (!node) {
        // Rows start at the top, so a point on no row is below the last one.
        return TDropRegion::BelowLast;
    }
    if (row)
        *row = node;
    const QRect item = visualRect(index);
    const bool rtl = isRightToLeft();
    // Distances from the row's leading edge, so right-to-left layouts need no second case.
    const int x = rtl ? item.right() - pos.x() : pos.x() - item.left();
    if (x < 0)
        return x >= -indentation() && node->HasChildren() ? TDropRegion::Button
                                                          : TDropRegion::Indent;
    QStyleOptionViewItem opt;
    initViewItemOption(&opt);
    opt.rect = item;
    opt.index = index;
    opt.text = index.data(Qt::DisplayRole).toString();
    opt.icon = index.data(Qt::DecorationRole).value<QIcon>();
    opt.features |= QStyleOptionViewItem::HasDisplay;
    if (!opt.icon.isNull())
        opt.features |= QStyleOptionViewItem::HasDecoration;
    const QRect text = style()->subElementRect(QStyle::SE_ItemViewItemText, &opt, this);
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    const int labelStart = rtl ? item.right() - text.right() : text.left() - item.left();
    const int labelEnd = labelStart + opt.fontMetrics.horizontalAdvance(opt.text) + 2 * margin;
    if (x < labelStart)
        return TDropRegion::Icon;
    return x < labelEnd ? TDropRegion::Label : TDropRegion::RightOfLabel;
}

QMimeData* TSectionTreeView::NewSectionDragData() {
    return new TSectionDragData(this);
}

bool TSectionTreeView::FromThisTree(const QDropEvent* event) const {
    const auto* data = dynamic_cast<const TSectionDragData*>(event->mimeData());
    return data && data->Source == this && (!event->source() || event->source() == this);
}

void TSectionTreeView::startDrag(Qt::DropActions /*supportedActions*/) {
    if (!FModel)
        return;
    const QModelIndex index = indexAt(FPressPos);
    TTreeNode* node = FModel->NodeFromIndex(index);
    if (!node)
        return;
    SelectNode(node);
    // The core may have refused the selection: only the selected section is ever dragged.
    if (FModel->Tree().Selected() != node)
        return;
    FTimerTarget = node;
    auto* drag = new QDrag(this);
    drag->setMimeData(NewSectionDragData());
    const QRect rect = visualRect(index).intersected(viewport()->rect());
    if (!rect.isEmpty()) {
        drag->setPixmap(viewport()->grab(rect));
        drag->setHotSpot(FPressPos - rect.topLeft());
    }
    drag->exec(Qt::MoveAction, Qt::MoveAction);
    EndDrag();
}

void TSectionTreeView::dragEnterEvent(QDragEnterEvent* event) {
    if (!FromThisTree(event)) {
        event->ignore();
        return;
    }
    setState(DraggingState);
    DragOver(event->position().toPoint());
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void TSectionTreeView::dragMoveEvent(QDragMoveEvent* event) {
    if (!FromThisTree(event)) {
        event->ignore();
        return;
    }
    DragOver(event->position().toPoint());
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void TSectionTreeView::DragOver(const QPoint& pos) {
    TTreeNode* row = nullptr;
    const TDropRegion region = DropRegionAt(pos, &row);
    // The timer runs only while the pointer rests on one row's expand button across moves.
    if (region == TDropRegion::Button && FDropTarget == FTimerTarget) {
        if (!FDragTimer.isActive())
            FDragTimer.start();
    } else {
        FDragTimer.stop();
    }
    FTimerTarget = FDropTarget;
    // Below the last row the highlight stays on the row hovered last.
    if (row)
        SetDropTarget(row);
    const int margin = autoScrollMargin();
    if (pos.y() < margin || pos.y() > viewport()->height() - margin)
        startAutoScroll();
}

void TSectionTreeView::dragLeaveEvent(QDragLeaveEvent* event) {
    EndDrag();
    event->accept();
}

void TSectionTreeView::dropEvent(QDropEvent* event) {
    if (!FromThisTree(event)) {
        event->ignore();
        return;
    }
    TTreeNode* row = nullptr;
    const TDropRegion region = DropRegionAt(event->position().toPoint(), &row);
    TTreeNode* const target = row ? row : FDropTarget;
    EndDrag();
    event->setDropAction(Qt::MoveAction);
    event->accept();
    if (OnDropSection)
        Run([&] { OnDropSection(target, region); });
}

void TSectionTreeView::SetDropTarget(TTreeNode* node) {
    if (node == FDropTarget)
        return;
    FDropTarget = node;
    viewport()->update();
}

void TSectionTreeView::EndDrag() {
    FDragTimer.stop();
    FDropTarget = nullptr;
    stopAutoScroll();
    if (state() == DraggingState)
        setState(NoState);
    viewport()->update();
}

void TSectionTreeView::DragTimerTimer() {
    FDragTimer.stop();
    TTreeNode* const target = FTimerTarget;
    if (target && FModel && !target->Expanded() && target->HasChildren())
        Run([&] { FModel->Tree().SetExpanded(target, true); });
}

void TSectionTreeView::ForgetNodes(const QModelIndex& parent, int first, int last) {
    if (!FModel)
        return;
    for (int r = first; r <= last; ++r) {
        const TTreeNode* gone = FModel->NodeFromIndex(FModel->index(r, 0, parent));
        if (!gone)
            continue;
        if (gone->Contains(FDropTarget))
            FDropTarget = nullptr;
        if (gone->Contains(FTimerTarget)) {
            FTimerTarget = nullptr;
            FDragTimer.stop();
        }
    }
}

void TSectionTreeView::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    // The drop target is highlighted as a selected row, as the tree control does.
    if (FDropTarget && FModel && FModel->NodeFromIndex(index) == FDropTarget) {
        QStyleOptionViewItem highlighted = option;
        highlighted.state |= QStyle::State_Selected;
        QTreeView::drawRow(painter, highlighted, index);
        return;
    }
    QTreeView::drawRow(painter, option, index);
}
