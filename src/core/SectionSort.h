// The rules of sorting sections by name: which sibling lists a sort rearranges and how two
// sections compare. The comparison of names is the caller's (the user locale's collation).
#pragma once

#include <algorithm>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include "core/SectionTree.h"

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
using TNameCompare = std::function<int(std::string_view a, std::string_view b)>;

// The tree's comparison handler: compare on the two names (mode 0), negated (mode 1), and
// the same for two top-level sections only, 0 otherwise (modes 2 and 3).
int TVCompare(const TTreeNode* node1, const TTreeNode* node2, int mode, const TNameCompare& compare);
// Sorts the plan's levels by compare on names, as one layout change of the tree; sections
// that compare equal keep their order.
void SortSections(TSectionTree& tree, const TSortPlan& plan, const TNameCompare& compare);

// The same with a sort key per section: makeKey(node) once per section, then
// compareKeys(key1, key2) as the name comparison. A level's sections share their parent,
// so the mode's rule holds for all pairs of a level alike.
template <class MakeKey, class CompareKeys>
void SortSectionsBy(TSectionTree& tree, const TSortPlan& plan, MakeKey makeKey,
                    CompareKeys compareKeys) {
    using TKey = decltype(makeKey(static_cast<const TTreeNode*>(nullptr)));
    std::vector<TKey> keys;
    std::vector<int> order;
    tree.BeginLayout();
    try {
        for (TTreeNode* parent : plan.Levels) {
            const int count = parent ? parent->Count() : tree.RootCount();
            if (count < 2 || (plan.Mode >= 2 && parent))
                continue;
            const bool reverse = plan.Mode % 2 != 0;
            keys.clear();
            keys.reserve(static_cast<size_t>(count));
            for (int i = 0; i < count; ++i)
                keys.push_back(makeKey(parent ? parent->Child(i) : tree.Root(i)));
            order.resize(static_cast<size_t>(count));
            std::iota(order.begin(), order.end(), 0);
            std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
                const int c = compareKeys(keys[static_cast<size_t>(a)], keys[static_cast<size_t>(b)]);
                return reverse ? c > 0 : c < 0;
            });
            tree.Permute(parent, order);
        }
    } catch (...) {
        tree.EndLayout();
        throw;
    }
    tree.EndLayout();
}
