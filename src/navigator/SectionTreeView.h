// The Navigator's tree control: a QTreeView over a TSectionModel whose selection, expanded
// states and in-place editing follow the core's section tree both ways, and where the
// selected section can be dragged to another place of the tree. The model is not owned; the
// view stops using it when it is destroyed.
#pragma once

#include <QLineEdit>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QTimer>
#include <QTreeView>
#include <functional>

class QMimeData;
class TSectionModel;
class TTreeNode;
enum class TDropRegion;

class TSectionTreeView : public QTreeView {
    Q_OBJECT
public:
    explicit TSectionTreeView(TSectionModel& model, QWidget* parent = nullptr);

    // Runs the core calls the view makes on the user's behalf (selecting, expanding) from
    // inside Qt's event handlers. The window sets it to its dispatch point, which catches what
    // they throw; the default just calls, so without it an exception would escape into Qt.
    std::function<void(const std::function<void()>&)> Dispatch;

    // Where pos (viewport coordinates) falls for a drop, and the row there (nullptr below the
    // last row and outside the view).
    TDropRegion DropRegionAt(const QPoint& pos, TTreeNode** row = nullptr) const;
    // A drop of the dragged (selected) section: target is the drop target row (the one
    // hovered last when the point is below the last row), nullptr when there was none. The
    // owner moves the section; runs through Dispatch.
    std::function<void(TTreeNode* target, TDropRegion region)> OnDropSection;
    // What the drags of this view carry; only drags carrying it are accepted. The caller
    // owns it.
    QMimeData* NewSectionDragData();
    // The drag's highlighted row, nullptr outside a drag.
    TTreeNode* DropTarget() const { return FDropTarget; }
    // Expands the row whose expand button the dragged section rests on, after 500 ms.
    QTimer& DragTimer() { return FDragTimer; }
    TTreeNode* DragTimerTarget() const { return FTimerTarget; }

    bool IsEditing() const;
    // Confirms an open name editor as leaving it would, so what was typed counts.
    void CommitEdit();
    // Opens the name editor on node with text in it, all selected, as the user left it. Until
    // the user changes it, CommitEdit closes that editor without offering the text again.
    void EditWithText(TTreeNode* node, const QString& text);

signals:
    // Both are emitted from event handlers: their slots must not throw.
    // The user asked for the context menu (right button, menu key); the window shows it.
    // A right press on a node has already selected it through the core.
    void contextMenuRequestedAt(QPoint globalPos);
    // The Delete key without modifiers; the window runs its delete command.
    void deleteKeyPressed();

protected:
    using QTreeView::edit;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override;

private:
    // The open name editor, found by its row: the focus is no guide, since a window manager
    // may give it back to the editor only later (after an error box, say).
    QLineEdit* OpenEditor() const;
    void Run(const std::function<void()>& f);
    void SelectNode(TTreeNode* node);
    // Makes the view show the core's selection.
    void SyncCurrent();
    // Makes the view's expanded state of index's rows first..last follow the core.
    void SyncExpanded(const QModelIndex& parent, int first, int last);
    // For a view with nothing expanded: expands what the core has expanded.
    void SyncExpandedAll();
    void OnViewExpanded(const QModelIndex& index, bool expanded);
    void OnEditRequested(const QModelIndex& index);
    bool FromThisTree(const QDropEvent* event) const;
    void DragOver(const QPoint& pos);
    void SetDropTarget(TTreeNode* node);
    void EndDrag();
    void DragTimerTimer();
    // Drag state that names nodes about to go.
    void ForgetNodes(const QModelIndex& parent, int first, int last);

    QPointer<TSectionModel> FModel;
    // Set while the view follows the core, so that its own signals are not sent back.
    bool FSyncingCurrent = false;
    bool FSyncingExpanded = false;
    // The row whose name editor was opened last.
    QPersistentModelIndex FEditIndex;
    // The text EditWithText put into the open editor; null once it is closed.
    QPointer<QLineEdit> FReopened;
    QString FReopenedText;
    QPoint FPressPos;
    TTreeNode* FDropTarget = nullptr;
    QTimer FDragTimer;
    TTreeNode* FTimerTarget = nullptr;
};
