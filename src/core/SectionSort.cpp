#include "core/SectionSort.h"

#include <algorithm>
#include <numeric>

#include "core/SectionTree.h"

TSortPlan PlanSort(const TSectionTree& tree, const TTreeNode* selected, TSortParam param,
                   bool reverse) {
    TSortPlan plan;
    if (!selected)
        return plan;
    TTreeNode* const parent = selected->Parent();
    plan.Mode = reverse ? 1 : 0;
    // Every child list of start's subtree (nullptr: the whole tree), start's own first.
    auto subtree = [&](TTreeNode* start) {
        plan.Levels.push_back(start);
        TTreeNode* const end = [&]() -> TTreeNode* {
            for (const TTreeNode* n = start; n; n = n->Parent())
                if (TTreeNode* next = n->GetNextSibling())
                    return next;
            return nullptr;
        }();
        for (TTreeNode* n = start ? start->GetFirstChild() : tree.GetFirstNode(); n && n != end;
             n = n->GetNext())
            if (n->HasChildren())
                plan.Levels.push_back(n);
    };
    switch (param) {
    case TSortParam::AllTree:
        subtree(nullptr);
        break;
    case TSortParam::LevelWithTree:
        subtree(parent);
        break;
    case TSortParam::LevelWithoutTree:
        plan.Levels.push_back(parent);
        if (!parent)
            plan.Mode += 2;
        break;
    }
    return plan;
}

int ApplySortMode(int comparison, const TTreeNode* node1, const TTreeNode* node2, int mode) {
    if (mode >= 2 && (node1->Parent() || node2->Parent()))
        return 0;
    return mode % 2 == 0 ? comparison : -comparison;
}

int TVCompare(const TTreeNode* node1, const TTreeNode* node2, int mode, const TNameCompare& compare) {
    if (mode >= 2 && (node1->Parent() || node2->Parent()))
        return 0;
    return ApplySortMode(compare(node1->Text(), node2->Text()), node1, node2, mode);
}

std::vector<int> StableOrder(int count, const std::function<int(int a, int b)>& compare) {
    std::vector<int> order(static_cast<size_t>(std::max(count, 0)));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return compare(a, b) < 0; });
    return order;
}

void SortSections(TSectionTree& tree, const TSortPlan& plan, const TNameCompare& compare) {
    tree.BeginLayout();
    try {
        for (TTreeNode* parent : plan.Levels) {
            std::vector<TTreeNode*> siblings;
            const int count = parent ? parent->Count() : tree.RootCount();
            for (int i = 0; i < count; ++i)
                siblings.push_back(parent ? parent->Child(i) : tree.Root(i));
            tree.Permute(parent, StableOrder(count, [&](int a, int b) {
                             return TVCompare(siblings[static_cast<size_t>(a)],
                                              siblings[static_cast<size_t>(b)], plan.Mode, compare);
                         }));
        }
    } catch (...) {
        tree.EndLayout();
        throw;
    }
    tree.EndLayout();
}
