// Deleted subtrees kept for undo: a copy of each section's name, text and view state, and the
// place it had, so that the newest deletion can be put back where it was.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

class TSectionTree;
class TTreeNode;

struct TDeletedSection {
    int Level = 0; // below the subtree's top section
    std::string Name;
    std::string Content;
    int32_t SelStart = 0;
    int32_t SelEnd = 0;
    int32_t TopLine = 0;
    bool Expanded = false;
};

struct TDeletedSubtree {
    // Row of each ancestor among its siblings, from the top level down, then the row of the
    // section itself.
    std::vector<int> Place;
    // The subtree in pre-order.
    std::vector<TDeletedSection> Sections;
};

// A copy of node's subtree and its place, taken before it is deleted.
TDeletedSubtree CopySubtree(const TTreeNode* node);
// Appends a copy of the subtree of node to sections, its levels counted from node.
void AppendSubtree(const TTreeNode* node, std::vector<TDeletedSection>& sections);

// Inserts the sections (pre-order, several subtrees where more than one is at level 0) at
// row of parent's children as one change of the tree, with their texts, view states and
// expanded states; the tree's addition events run for each. Returns the new nodes in
// pre-order. std::invalid_argument when the levels do not form subtrees.
std::vector<TTreeNode*> InsertSections(TSectionTree& tree, TTreeNode* parent, int row,
                                       const std::vector<TDeletedSection>& sections);

// Builds the copy back into tree at its place, or as near as the tree allows now (the last
// ancestor that still exists, the row cut to its children). Creates the nodes through the tree,
// so the tree's addition events run for each; returns the top one.
TTreeNode* RestoreSubtree(TSectionTree& tree, const TDeletedSubtree& copy);

// The newest deletions, at most Capacity; older ones drop out.
class TDeletedList {
public:
    static constexpr size_t Capacity = 20;
    void Push(TDeletedSubtree copy);
    bool Empty() const { return FItems.empty(); }
    size_t Size() const { return FItems.size(); }
    TDeletedSubtree Pop();
    void Clear() { FItems.clear(); }

private:
    std::deque<TDeletedSubtree> FItems; // newest last
};
