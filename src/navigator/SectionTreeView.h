// The Navigator's tree control: a QTreeView over a TSectionModel whose selection, expanded
// states and in-place editing follow the core's section tree both ways. The model is not
// owned; the view stops using it when it is destroyed.
#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QTreeView>
#include <functional>

class TSectionModel;
class TTreeNode;

class TSectionTreeView : public QTreeView {
    Q_OBJECT
public:
    explicit TSectionTreeView(TSectionModel& model, QWidget* parent = nullptr);

    // Runs the core calls the view makes on the user's behalf (selecting, expanding) from
    // inside Qt's event handlers. The window sets it to its dispatch point, which catches what
    // they throw; the default just calls, so without it an exception would escape into Qt.
    std::function<void(const std::function<void()>&)> Dispatch;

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
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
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

    QPointer<TSectionModel> FModel;
    // Set while the view follows the core, so that its own signals are not sent back.
    bool FSyncingCurrent = false;
    bool FSyncingExpanded = false;
    // The text EditWithText put into the open editor; null once it is closed.
    QPointer<QLineEdit> FReopened;
    QString FReopenedText;
};
