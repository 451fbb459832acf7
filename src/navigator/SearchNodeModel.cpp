/*
 * Fill walks the whole tree in pre-order and copies each matching name beside its node pointer;
 * rowCount and data answer from these entries without touching the nodes. Between fills the tree
 * reports removals, whose node addresses pile up in FGone, and resets, which set FAllGone. Section
 * checks both before handing out a pointer, so callers should reach nodes only through it.
 */
#include "navigator/SearchNodeModel.h"

#include <QLocale>

TSearchNodeModel::TSearchNodeModel(TSectionTree& tree, const TCodePage& cp, QObject* parent)
    : QAbstractListModel(parent), FTree(&tree), FCodePage(cp) {
    FTree->AddObserver(this);
}

TSearchNodeModel::~TSearchNodeModel() {
    FTree->RemoveObserver(this);
}

void TSearchNodeModel::SetTree(TSectionTree& tree) {
    if (&tree == FTree)
        return;
    FTree->RemoveObserver(this);
    // The entries belong to the other tree; none may be followed into this one.
    FAllGone = true;
    FTree = &tree;
    FTree->AddObserver(this);
}

static QString NameText(std::string_view bytes, TCodePage cp) {
    return QString::fromStdU16String(DecodeToUtf16(bytes, cp));
}

void TSearchNodeModel::Fill(const QString& pattern, bool fromStart, bool matchCase,
                            const QLocale& locale) {
    beginResetModel();
    FEntries.clear();
    // The new entries come from live nodes, so old marks go; a leftover address could match a new
    // node and make its entry dead.
    FGone.clear();
    FAllGone = false;
    const QString p = matchCase ? pattern : locale.toUpper(pattern);
    for (TTreeNode* n = FTree->GetFirstNode(); n; n = n->GetNext()) {
        QString name = NameText(n->Text(), FCodePage);
        bool match = true;
        if (!p.isEmpty()) {
            const qsizetype at = matchCase ? name.indexOf(p) : locale.toUpper(name).indexOf(p);
            // Searching for "art" in "Chart" finds it at 2: a match, but not with fromStart.
            match = fromStart ? at == 0 : at >= 0;
        }
        if (match)
            FEntries.push_back({n, std::move(name)});
    }
    endResetModel();
}

TTreeNode* TSearchNodeModel::Section(int row) const {
    if (row < 0 || row >= rowCount() || FAllGone)
        return nullptr;
    TTreeNode* node = FEntries[static_cast<size_t>(row)].Node;
    return FGone.count(node) ? nullptr : node;
}

int TSearchNodeModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(FEntries.size());
}

QVariant TSearchNodeModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount())
        return {};
    return FEntries[static_cast<size_t>(index.row())].Name;
}

// Runs before the nodes are freed, while their links can still be walked. When top and its
// ancestors have no next sibling, end stays null and the walk runs to the tree's end.
void TSearchNodeModel::BeginRemove(TTreeNode* parent, int first, int last) {
    if (FEntries.empty() || FAllGone)
        return;
    for (int row = first; row <= last; ++row) {
        TTreeNode* top = parent ? parent->Child(row) : FTree->Root(row);
        TTreeNode* end = top->GetNextSibling();
        // The subtree of top, in pre-order, ends where its next sibling (or an ancestor's) is.
        if (!end)
            for (TTreeNode* up = top->Parent(); up && !end; up = up->Parent())
                end = up->GetNextSibling();
        for (TTreeNode* n = top; n && n != end; n = n->GetNext())
            FGone.insert(n);
    }
}

void TSearchNodeModel::BeginReset() {
    FAllGone = true;
}
