/*
 * Copies a subtree of sections out of the tree as a flat list and builds it again from that list.
 * The list is in pre-order and each entry carries its level relative to the subtree's top, which
 * is enough to recover the shape. A copy also holds the path of row numbers to its old place,
 * which restoring follows as far as the tree still allows. A bounded list keeps such copies, the
 * newest taken out first.
 */
#include "core/DeletedSections.h"

#include <algorithm>

#include "core/SectionTree.h"
#include "core/uSection.h"

// Adds to the end of sections without clearing it, so several subtrees can be gathered in turn,
// each with its top at level 0. The node must not be null.
void AppendSubtree(const TTreeNode* node, std::vector<TDeletedSection>& sections) {
    const int top = node->Level();
    const TTreeNode* end = nullptr;
    for (const TTreeNode* n = node; n && !end; n = n->Parent())
        end = n->GetNextSibling();
    int level = top;
    for (const TTreeNode* n = node; n && n != end;) {
        TDeletedSection s;
        s.Level = level - top;
        s.Name = n->Text();
        if (const TSection* data = n->Data()) {
            s.Content = data->Content;
            s.SelStart = data->SelStart;
            s.SelEnd = data->SelEnd;
            s.TopLine = data->TopLine;
        }
        s.Expanded = n->Expanded();
        sections.push_back(std::move(s));
        // Pre-order with the level carried along, not walked up for each node.
        if (n->HasChildren()) {
            n = n->GetFirstChild();
            ++level;
            continue;
        }
        // After a leaf, climbs to the nearest node with a next sibling, but never above the
        // starting node, whose own siblings are not part of the copy.
        while (n != node && !n->GetNextSibling()) {
            n = n->Parent();
            --level;
        }
        n = n == node ? nullptr : n->GetNextSibling();
    }
}

TDeletedSubtree CopySubtree(const TTreeNode* node) {
    TDeletedSubtree copy;
    if (!node)
        return copy;
    // Collected from the node upwards, then reversed to run from the root down: {1, 2} is the
    // third child of the second root.
    for (const TTreeNode* n = node; n; n = n->Parent())
        copy.Place.push_back(n->Index());
    std::reverse(copy.Place.begin(), copy.Place.end());
    AppendSubtree(node, copy.Sections);
    return copy;
}

std::vector<TTreeNode*> InsertSections(TSectionTree& tree, TTreeNode* parent, int row,
                                       const std::vector<TDeletedSection>& sections) {
    std::vector<TSectionTree::TOutlineNode> outline;
    outline.reserve(sections.size());
    for (const TDeletedSection& s : sections)
        outline.push_back({s.Level, s.Name});
    std::vector<TTreeNode*> nodes = tree.InsertOutline(parent, row, outline);
    // Nodes and sections are matched by position, which needs InsertOutline to return its nodes in
    // the order of the outline.
    for (size_t i = 0; i < nodes.size(); ++i) {
        const TDeletedSection& s = sections[i];
        if (TSection* data = nodes[i]->Data()) {
            data->Content = s.Content;
            data->SelStart = s.SelStart;
            data->SelEnd = s.SelEnd;
            data->TopLine = s.TopLine;
        }
    }
    // Children first exist, then their parents open.
    for (size_t i = 0; i < nodes.size(); ++i)
        if (sections[i].Expanded)
            tree.SetExpanded(nodes[i], true);
    return nodes;
}

TTreeNode* RestoreSubtree(TSectionTree& tree, const TDeletedSubtree& copy) {
    if (copy.Sections.empty() || copy.Place.empty())
        return nullptr;
    TTreeNode* parent = nullptr;
    for (size_t i = 0; i + 1 < copy.Place.size(); ++i) {
        const int row = copy.Place[i];
        const int count = parent ? parent->Count() : tree.RootCount();
        // An ancestor's row is gone, so the subtree goes under the deepest one reached, or among
        // the roots.
        if (row >= count)
            break;
        parent = parent ? parent->Child(row) : tree.Root(row);
    }
    const int count = parent ? parent->Count() : tree.RootCount();
    // With fewer siblings than before, the subtree goes last: old row 2 among one remaining child
    // becomes row 1.
    const int row = std::min(copy.Place.back(), count);
    return InsertSections(tree, parent, row, copy.Sections).front();
}

void TDeletedList::Push(TDeletedSubtree copy) {
    FItems.push_back(std::move(copy));
    // The oldest copies sit at the front and are dropped first.
    while (FItems.size() > Capacity)
        FItems.pop_front();
}

// The list must not be empty.
TDeletedSubtree TDeletedList::Pop() {
    TDeletedSubtree copy = std::move(FItems.back());
    FItems.pop_back();
    return copy;
}
