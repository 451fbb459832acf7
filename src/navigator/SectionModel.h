// The item model that shows the notebook's section tree in a QTreeView. It holds no copy of
// the tree: every index points at a core TTreeNode, and every structural change reaches Qt
// through the tree's TTreeObserver notifications. The notebook is not owned and must outlive
// the model (the model unregisters from its tree when destroyed).
#pragma once

#include <QAbstractItemModel>
#include <QIcon>
#include <functional>
#include <vector>

// TTreeNode's inline members need TSection complete.
#include "core/uSection.h"

#include "core/SectionTree.h"

class TNotebook;

class TSectionModel : public QAbstractItemModel, public TTreeObserver {
    Q_OBJECT
public:
    explicit TSectionModel(TNotebook& notebook, QObject* parent = nullptr);
    ~TSectionModel() override;

    // The window's rename rule: the model never renames a node itself. Called from inside
    // Qt's editor machinery, so it must not throw (the window wraps it in its dispatch).
    std::function<void(TTreeNode*, const QString& newText)> OnEdited;

    TTreeNode* NodeFromIndex(const QModelIndex& index) const;
    QModelIndex IndexFromNode(const TTreeNode* node) const;
    TSectionTree& Tree() const;
    // True from the begin of a structural change until the tree is consistent again (before
    // Qt's closing signal), while indexes are in flux.
    bool Changing() const { return FChanging > 0; }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // TTreeObserver
    void BeginInsert(TTreeNode* parent, int first, int last) override;
    void EndInsert() override;
    void BeginRemove(TTreeNode* parent, int first, int last) override;
    void EndRemove() override;
    void BeginMove(TTreeNode* from, int row, TTreeNode* to, int destRow) override;
    void EndMove() override;
    void BeginReset() override;
    void EndReset() override;
    void BeginLayout() override;
    void EndLayout() override;
    void NodeChanged(TTreeNode* node) override;
    void ExpandedAllChanged(bool expanded) override;
    void SelectionChanged(TTreeNode* node) override;
    void EditRequested(TTreeNode* node) override;

signals:
    // The core selected node (invalid index: nothing is selected). Never emitted while
    // Changing(); a selection made during a change is reported when it ends.
    void currentNodeChanged(const QModelIndex& index);
    // The core asks for the in-place editor on the node.
    void editRequested(const QModelIndex& index);
    // The core expanded or collapsed every node at once.
    void expandedAllChanged(bool expanded);

private:
    void EmitNodeChanged(const TTreeNode* node);
    void ShowSelection(TTreeNode* node);
    void Settle();

    TNotebook& FNotebook;
    int FChanging = 0;
    bool FMoveReset = false;
    // Across a layout change: the persistent indexes and the nodes they stood for.
    QModelIndexList FLayoutIndexes;
    std::vector<TTreeNode*> FLayoutNodes;
    // The node drawn with the selected image; never a deleted node.
    TTreeNode* FShownSelected = nullptr;
    bool FSelectionPending = false;
    TTreeNode* FEditPending = nullptr;
    QIcon FIcons[2];
};
