// The list of every section with a tick each, as the print and export dialogs show it: the
// model over the tree (which must outlive it) and the delegate that indents rows by level.
#pragma once

#include <QAbstractListModel>
#include <QPainter>
#include <QStyledItemDelegate>
#include <algorithm>
#include <functional>
#include <vector>

#include "core/CodePage.h"
#include "core/PrintLayout.h"
#include "core/SectionTree.h"

// Every section of the tree in tree order with a tick each; names are decoded only for the
// rows that are drawn, so a notebook of many sections opens as fast as a plain list.
class TPrintSectionsModel : public QAbstractListModel {
public:
    TPrintSectionsModel(TSectionTree& tree, TCodePage codePage, QObject* parent)
        : QAbstractListModel(parent), Tree(tree), CodePage(codePage) {}

    void Fill() {
        beginResetModel();
        Nodes.clear();
        Levels.clear();
        Nodes.reserve(static_cast<size_t>(Tree.Count()));
        Levels.reserve(static_cast<size_t>(Tree.Count()));
        // The ancestors of the node at hand, so levels cost no walk up the tree.
        std::vector<const TTreeNode*> path;
        for (TTreeNode* n = Tree.GetFirstNode(); n; n = n->GetNext()) {
            while (!path.empty() && path.back() != n->Parent())
                path.pop_back();
            Nodes.push_back(n);
            Levels.push_back(static_cast<int>(path.size()));
            path.push_back(n);
        }
        Checked.assign(Nodes.size(), 0);
        endResetModel();
    }
    void CheckAll(bool checked) {
        std::fill(Checked.begin(), Checked.end(), checked ? 1 : 0);
        if (!Nodes.empty())
            emit dataChanged(index(0), index(rowCount() - 1), {Qt::CheckStateRole});
    }
    void SetChecked(int row, bool checked) {
        if (row < 0 || row >= rowCount())
            return;
        Checked[static_cast<size_t>(row)] = checked ? 1 : 0;
        emit dataChanged(index(row), index(row), {Qt::CheckStateRole});
    }
    bool IsChecked(int row) const { return Checked[static_cast<size_t>(row)] != 0; }
    int RowOf(const TTreeNode* node) const {
        const auto it = std::find(Nodes.begin(), Nodes.end(), node);
        return it == Nodes.end() ? -1 : static_cast<int>(it - Nodes.begin());
    }
    int Level(int row) const { return Levels[static_cast<size_t>(row)]; }
    TTreeNode* Node(int row) const { return Nodes[static_cast<size_t>(row)]; }

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(Nodes.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        const auto row = static_cast<size_t>(index.row());
        if (role == Qt::DisplayRole)
            return QString::fromStdU16String(
                DecodeToUtf16(PrintRowText(Levels[row], Nodes[row]->Text()), CodePage));
        if (role == Qt::CheckStateRole)
            return Checked[row] ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (!index.isValid() || role != Qt::CheckStateRole)
            return false;
        SetChecked(index.row(), value.toInt() == Qt::Checked);
        return true;
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        return QAbstractListModel::flags(index) | Qt::ItemIsUserCheckable;
    }

private:
    TSectionTree& Tree;
    TCodePage CodePage;
    std::vector<TTreeNode*> Nodes;
    std::vector<int> Levels;
    std::vector<char> Checked;
};

// Draws a row at its level's offset after filling the whole row's background; the tick box
// moves with the text, and clicks find it there.
class TSectionRowDelegate : public QStyledItemDelegate {
public:
    TSectionRowDelegate(std::function<int(int)> indent, QObject* parent)
        : QStyledItemDelegate(parent), Indent(std::move(indent)) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        painter->fillRect(option.rect, option.state & QStyle::State_Selected
                                           ? option.palette.highlight()
                                           : option.palette.base());
        QStyledItemDelegate::paint(painter, Shifted(option, index), index);
    }
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        return QStyledItemDelegate::editorEvent(event, model, Shifted(option, index), index);
    }

private:
    QStyleOptionViewItem Shifted(const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
        QStyleOptionViewItem shifted(option);
        shifted.rect.setLeft(option.rect.left() + Indent(index.row()));
        return shifted;
    }
    std::function<int(int)> Indent;
};
