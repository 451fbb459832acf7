// The rules of sorting sections by name: which sibling lists a sort rearranges and how two
// sections compare. The comparison of names is the caller's (the user locale's collation).
#pragma once

#include <functional>
#include <string>
#include <vector>

class TSectionTree;
class TTreeNode;

// The sorting dialog's parameters, in the order of its items.
enum class TSortParam { AllTree = 0, LevelWithTree = 1, LevelWithoutTree = 2 };

struct TSortPlan {
    // The parents whose child lists are sorted (nullptr: the top level), in pre-order.
    std::vector<TTreeNode*> Levels;
    // The TVCompare mode: 0 forward, 1 reverse; 2 and 3 the same for top-level sections only.
    int Mode = 0;
};

// What sorting with selected as the selected section does; no selection sorts nothing.
TSortPlan PlanSort(const TSectionTree& tree, const TTreeNode* selected, TSortParam param,
                   bool reverse);

// Negative, 0 or positive as a sorts before, with or after b.
using TNameCompare = std::function<int(const std::string& a, const std::string& b)>;

// The tree's comparison handler: compare on the two names (mode 0), negated (mode 1), and
// the same for two top-level sections only, 0 otherwise (modes 2 and 3).
int TVCompare(const TTreeNode* node1, const TTreeNode* node2, int mode, const TNameCompare& compare);
// The same rule for a comparison already made.
int ApplySortMode(int comparison, const TTreeNode* node1, const TTreeNode* node2, int mode);

// The positions 0..count-1 ordered by compare over positions, sections that compare equal
// keeping their order: the order TSectionTree::Permute takes.
std::vector<int> StableOrder(int count, const std::function<int(int a, int b)>& compare);

// Sorts the plan's levels by compare on names, as one layout change of the tree.
void SortSections(TSectionTree& tree, const TSortPlan& plan, const TNameCompare& compare);
