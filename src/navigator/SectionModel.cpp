#include "navigator/SectionModel.h"

#include <QFile>
#include <QPainter>
#include <QPixmap>
#include <iterator>
#include <utility>

#include "core/CodePage.h"
#include "core/Notebook.h"
#include "core/uUtils.h"
#include "shell/Icons.h"

// The look of a node without a desktop theme and without the resource pictures: a page,
// filled while its section is the one shown.
static QIcon DrawNodeIcon(bool selected) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        painter.setPen(QColor(90, 90, 90));
        painter.setBrush(selected ? QColor(255, 220, 120) : QColor(Qt::white));
        painter.drawRect(3, 1, 10, 13);
        painter.setPen(QColor(140, 140, 140));
        for (int y = 4; y <= 11; y += 3)
            painter.drawLine(5, y, 11, y);
    }
    return QIcon(pixmap);
}

static QIcon NodeIcon(const char* themeName, const char* resourceName, bool selected) {
    InitLumkoResources();
    if (QFile::exists(QLatin1String(":/icons/") + QLatin1String(resourceName)))
        return LumkoIcon(themeName, resourceName);
    return QIcon::fromTheme(QString::fromLatin1(themeName), DrawNodeIcon(selected));
}

TSectionModel::TSectionModel(TNotebook& notebook, QObject* parent)
    : QAbstractItemModel(parent), FNotebook(notebook) {
    FIcons[0] = NodeIcon("text-x-generic", "node.svg", false);
    // The section open in the editor.
    FIcons[1] = NodeIcon("accessories-text-editor", "node-selected.svg", true);
    FShownSelected = Tree().Selected();
    Tree().AddObserver(this);
}

TSectionModel::~TSectionModel() {
    Tree().RemoveObserver(this);
}

TSectionTree& TSectionModel::Tree() const {
    return FNotebook.Tree();
}

TTreeNode* TSectionModel::NodeFromIndex(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != this)
        return nullptr;
    return static_cast<TTreeNode*>(index.internalPointer());
}

QModelIndex TSectionModel::IndexFromNode(const TTreeNode* node) const {
    if (!node)
        return {};
    return createIndex(node->Index(), 0, const_cast<TTreeNode*>(node));
}

QModelIndex TSectionModel::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || column != 0 || row >= rowCount(parent))
        return {};
    return createIndex(row, 0, Tree().ChildAt(NodeFromIndex(parent), row));
}

QModelIndex TSectionModel::parent(const QModelIndex& child) const {
    const TTreeNode* node = NodeFromIndex(child);
    return node ? IndexFromNode(node->Parent()) : QModelIndex();
}

int TSectionModel::rowCount(const QModelIndex& parent) const {
    if (parent.column() > 0)
        return 0;
    const TTreeNode* node = NodeFromIndex(parent);
    return node ? node->Count() : Tree().RootCount();
}

int TSectionModel::columnCount(const QModelIndex& parent) const {
    return parent.column() > 0 ? 0 : 1;
}

bool TSectionModel::hasChildren(const QModelIndex& parent) const {
    return rowCount(parent) > 0;
}

QVariant TSectionModel::data(const QModelIndex& index, int role) const {
    const TTreeNode* node = NodeFromIndex(index);
    if (!node)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        // Every repaint and size hint lays the label out whole: a name of megabytes is shown
        // cut, as in every other place; the name editor still gets all of it.
        return QString::fromStdU16String(
            DecodeToUtf16(CutStoredText(node->Text(), FNotebook.CodePage), FNotebook.CodePage));
    case Qt::EditRole:
        return QString::fromStdU16String(DecodeToUtf16(node->Text(), FNotebook.CodePage));
    case Qt::DecorationRole: {
        const int image = node == Tree().Selected() ? node->SelectedIndex : node->ImageIndex;
        if (image < 0 || image >= static_cast<int>(std::size(FIcons)))
            return {};
        return FIcons[image];
    }
    default:
        return {};
    }
}

bool TSectionModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    TTreeNode* node = NodeFromIndex(index);
    if (!node || role != Qt::EditRole)
        return false;
    // The name changes, if at all, through the core, which reports it back as NodeChanged.
    if (OnEdited)
        OnEdited(node, value.toString());
    return true;
}

Qt::ItemFlags TSectionModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable |
           Qt::ItemIsDragEnabled;
}

void TSectionModel::EmitNodeChanged(const TTreeNode* node) {
    if (!node)
        return;
    const QModelIndex index = IndexFromNode(node);
    emit dataChanged(index, index);
}

void TSectionModel::ShowSelection(TTreeNode* node) {
    TTreeNode* old = FShownSelected;
    FShownSelected = node;
    if (old != node) {
        EmitNodeChanged(old);
        EmitNodeChanged(node);
    }
    emit currentNodeChanged(IndexFromNode(node));
}

// Reports what the core did while indexes were in flux, once they are valid again. The end*
// calls come after the count goes down: listeners of Qt's end signals see a settled model.
void TSectionModel::Settle() {
    if (FChanging > 0)
        return;
    if (FSelectionPending) {
        FSelectionPending = false;
        ShowSelection(Tree().Selected());
    }
    if (TTreeNode* node = std::exchange(FEditPending, nullptr))
        emit editRequested(IndexFromNode(node));
}

void TSectionModel::BeginInsert(TTreeNode* parent, int first, int last) {
    ++FChanging;
    beginInsertRows(IndexFromNode(parent), first, last);
}

void TSectionModel::EndInsert() {
    --FChanging;
    endInsertRows();
    Settle();
}

void TSectionModel::BeginRemove(TTreeNode* parent, int first, int last) {
    ++FChanging;
    // Forget the nodes about to die; the core reports the selection that replaces them.
    for (int row = first; row <= last; ++row) {
        const TTreeNode* gone = Tree().ChildAt(parent, row);
        if (FShownSelected && gone->Contains(FShownSelected)) {
            FShownSelected = nullptr;
            FSelectionPending = true;
        }
        if (FEditPending && gone->Contains(FEditPending))
            FEditPending = nullptr;
    }
    beginRemoveRows(IndexFromNode(parent), first, last);
}

void TSectionModel::EndRemove() {
    --FChanging;
    endRemoveRows();
    Settle();
}

void TSectionModel::BeginMove(TTreeNode* from, int row, TTreeNode* to, int destRow) {
    ++FChanging;
    FMoveReset = !beginMoveRows(IndexFromNode(from), row, row, IndexFromNode(to), destRow);
    if (FMoveReset) {
        // Qt refuses what it takes for an impossible move; a reset shows the result anyway.
        FShownSelected = nullptr;
        FSelectionPending = true;
        beginResetModel();
    }
}

void TSectionModel::EndMove() {
    --FChanging;
    if (FMoveReset)
        endResetModel();
    else
        endMoveRows();
    Settle();
}

void TSectionModel::BeginReset() {
    ++FChanging;
    FShownSelected = nullptr;
    FEditPending = nullptr;
    FSelectionPending = true;
    beginResetModel();
}

void TSectionModel::EndReset() {
    --FChanging;
    endResetModel();
    Settle();
}

void TSectionModel::BeginLayout() {
    ++FChanging;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Every index names its node, so after the change each one is the node's new row.
    FLayoutIndexes = persistentIndexList();
    FLayoutNodes.clear();
    FLayoutNodes.reserve(static_cast<size_t>(FLayoutIndexes.size()));
    for (const QModelIndex& index : FLayoutIndexes)
        FLayoutNodes.push_back(NodeFromIndex(index));
}

void TSectionModel::EndLayout() {
    QModelIndexList moved;
    moved.reserve(FLayoutIndexes.size());
    for (size_t i = 0; i < FLayoutNodes.size(); ++i) {
        const QModelIndex& old = FLayoutIndexes[static_cast<qsizetype>(i)];
        const TTreeNode* node = FLayoutNodes[i];
        moved.push_back(node ? createIndex(node->Index(), old.column(), node) : QModelIndex());
    }
    changePersistentIndexList(FLayoutIndexes, moved);
    FLayoutIndexes.clear();
    FLayoutNodes.clear();
    --FChanging;
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    Settle();
}

void TSectionModel::NodeChanged(TTreeNode* node) {
    // During a change the view re-reads what it shows once the change ends.
    if (FChanging == 0)
        EmitNodeChanged(node);
}

void TSectionModel::ExpandedAllChanged(bool expanded) {
    if (FChanging == 0)
        emit expandedAllChanged(expanded);
}

void TSectionModel::SelectionChanged(TTreeNode* node) {
    if (FChanging > 0)
        FSelectionPending = true;
    else
        ShowSelection(node);
}

void TSectionModel::EditRequested(TTreeNode* node) {
    // Nodes come and go unreported inside a reset, so a request made there is dropped.
    if (Tree().Resetting())
        return;
    if (FChanging > 0)
        FEditPending = node;
    else
        emit editRequested(IndexFromNode(node));
}
