/*
 * Turns the selected section and a sorting parameter into the sibling lists to rearrange, then
 * hands that plan to SortSectionsBy, which permutes them in the tree. Reverse order flips the sign
 * of a comparison instead of reversing the result, so equal names keep their order both ways.
 */
#include "core/SectionSort.h"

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
            // The walk stops at the first node past start's subtree: the next sibling of start or
            // of its nearest ancestor that has one.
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
        // A top-level sort turns mode 0 into 2 and 1 into 3.
        if (!parent)
            plan.Mode += 2;
        break;
    }
    return plan;
}

int TVCompare(const TTreeNode* node1, const TTreeNode* node2, int mode, const TNameCompare& compare) {
    if (mode >= 2 && (node1->Parent() || node2->Parent()))
        return 0;
    const int c = compare(node1->Text(), node2->Text());
    return mode % 2 == 0 ? c : -c;
}

void SortSections(TSectionTree& tree, const TSortPlan& plan, const TNameCompare& compare) {
    SortSectionsBy(
        tree, plan, [](const TTreeNode* node) { return node->Text(); },
        [&](std::string_view a, std::string_view b) { return compare(a, b); });
}
