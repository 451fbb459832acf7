// Sorting: which sibling lists a sort rearranges, the comparison modes, and the reordering
// of the tree, which keeps subtrees and the selection.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NotebookFixture.h"
#include "core/SectionSort.h"

// A stand-in for the locale's collation: letters alphabetically, case only between names
// that are otherwise equal (lower first).
static int Collate(std::string_view a, std::string_view b) {
    // Folds a copy, so the caller's text is untouched. The cast to unsigned char is needed because
    // tolower is undefined for negative char values.
    auto folded = [](std::string s) {
        for (char& c : s)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    if (int c = folded(std::string(a)).compare(folded(std::string(b))))
        return c;
    // In ASCII an upper-case letter compares below its lower-case form, so the sign is turned
    // round: "b" against "B" compares positive, becomes negative here, and "b" goes first.
    // Identical names give 0.
    return -a.compare(b);
}

// c(c2, c1(c1b, c1a)), a(a2, a1), b, with c1 selected.
struct TSortFixture : TNotebookFixture {
    TSortFixture() {
        Notebook.AddMode = 0;
        c = Tree().AddRoot("c");
        Tree().AddChild(c, "c2");
        c1 = Tree().AddChild(c, "c1");
        Tree().AddChild(c1, "c1b");
        Tree().AddChild(c1, "c1a");
        a = Tree().AddRoot("a");
        Tree().AddChild(a, "a2");
        Tree().AddChild(a, "a1");
        Tree().AddRoot("b");
    }
    // Plans and sorts in one step, then returns the pre-order names as one string with a space
    // after each, which is why the expected strings end in a space. The node goes straight to
    // PlanSort; selecting it in the tree is left to the caller.
    std::string Sorted(TTreeNode* selected, TSortParam param, bool reverse) {
        SortSections(Tree(), PlanSort(Tree(), selected, param, reverse), Collate);
        std::string out;
        for (const std::string& n : Names())
            out += n + " ";
        return out;
    }
    TTreeNode *a, *c, *c1;
};

// A plan holds the parents whose child lists are to be sorted, with nullptr, written here as "-",
// for the top level. For the whole tree that gives "- c c1 a"; b and the other childless nodes are
// left out. Modes 0 and 1 are forward and reverse, and 2 and 3 are the same pair for a sort of the
// top level alone. With no node given the plan is empty, even for the whole tree.
TEST(SectionSort, PlanNamesTheListsAndTheMode) {
    TSortFixture f;
    auto texts = [](const TSortPlan& plan) {
        std::string out;
        for (TTreeNode* p : plan.Levels)
            out += (p ? std::string(p->Text()) : std::string("-")) + " ";
        return out;
    };
    const struct {
        TTreeNode* Selected;
        TSortParam Param;
        bool Reverse;
        const char* Levels;
        int Mode;
    } cases[] = {
        {f.c1, TSortParam::AllTree, false, "- c c1 a ", 0},
        {f.a, TSortParam::AllTree, true, "- c c1 a ", 1},
        {f.c1, TSortParam::LevelWithTree, false, "c c1 ", 0},
        {f.a, TSortParam::LevelWithTree, false, "- c c1 a ", 0},
        {f.c1->GetFirstChild(), TSortParam::LevelWithTree, true, "c1 ", 1},
        {f.c1, TSortParam::LevelWithoutTree, false, "c ", 0},
        {f.c1, TSortParam::LevelWithoutTree, true, "c ", 1},
        {f.a, TSortParam::LevelWithoutTree, false, "- ", 2},
        {f.a, TSortParam::LevelWithoutTree, true, "- ", 3},
        {nullptr, TSortParam::AllTree, false, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.Param)) + (c.Reverse ? " reverse" : " forward"));
        const TSortPlan plan = PlanSort(f.Tree(), c.Selected, c.Param, c.Reverse);
        EXPECT_EQ(texts(plan), c.Levels);
        EXPECT_EQ(plan.Mode, c.Mode);
    }
}

TEST(SectionSort, CompareModes) {
    TSortFixture f;
    // The fixture adds its roots in the order c, a, b, so index 2 is b.
    TTreeNode* b = f.Tree().Root(2);
    const struct {
        TTreeNode *One, *Two;
        int Mode, Sign;
    } cases[] = {
        {f.a, b, 0, -1}, {f.a, b, 1, 1}, {f.a, b, 2, -1}, {f.a, b, 3, 1},
        {b, f.a, 0, 1},  {f.a, f.a, 0, 0},
        // Modes 2 and 3 leave any pair with a section below the top level alone.
        {f.c1, f.a, 2, 0}, {f.a, f.c1, 3, 0}, {f.c1, f.c->GetFirstChild(), 2, 0},
        {f.c1, f.c->GetFirstChild(), 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.One->Text()) + " " + std::string(c.Two->Text()) + " mode " + std::to_string(c.Mode));
        const int r = TVCompare(c.One, c.Two, c.Mode, Collate);
        // Reduces the result to -1, 0 or 1, because string::compare, which Collate relies on,
        // fixes only the sign and not the size.
        EXPECT_EQ((r > 0) - (r < 0), c.Sign);
    }
}

TEST(SectionSort, SortsTheChosenLevels) {
    const struct {
        bool SelectC1;
        TSortParam Param;
        bool Reverse;
        const char* Result;
    } cases[] = {
        {true, TSortParam::AllTree, false, "a >a1 >a2 b c >c1 >>c1a >>c1b >c2 "},
        {true, TSortParam::AllTree, true, "c >c2 >c1 >>c1b >>c1a b a >a2 >a1 "},
        {true, TSortParam::LevelWithTree, false, "c >c1 >>c1a >>c1b >c2 a >a2 >a1 b "},
        {true, TSortParam::LevelWithoutTree, false, "c >c1 >>c1b >>c1a >c2 a >a2 >a1 b "},
        // On a top-level section: "without tree" leaves every child list as it was, and
        // "with tree" is "all tree".
        {false, TSortParam::LevelWithoutTree, false, "a >a2 >a1 b c >c2 >c1 >>c1b >>c1a "},
        {false, TSortParam::LevelWithoutTree, true, "c >c2 >c1 >>c1b >>c1a b a >a2 >a1 "},
        {false, TSortParam::LevelWithTree, false, "a >a1 >a2 b c >c1 >>c1a >>c1b >c2 "},
    };
    for (const auto& c : cases) {
        // A sort rearranges the tree, so each case needs a new fixture to start from the same
        // order.
        TSortFixture f;
        TTreeNode* selected = c.SelectC1 ? f.c1 : f.a;
        f.Tree().Select(selected);
        TSection* section = f.c1->Data();
        // Nodes move with everything below them: sorting only the children of c puts c1 before c2,
        // while c1b still precedes c1a under c1.
        EXPECT_EQ(f.Sorted(selected, c.Param, c.Reverse), c.Result);
        EXPECT_EQ(f.Tree().Selected(), selected);
        EXPECT_EQ(f.c1->Data(), section);
        // Positions and nodes must still map to each other in both directions once the lists have
        // been reordered.
        for (int i = 0; i < f.Tree().Count(); ++i)
            EXPECT_EQ(f.Tree().AbsoluteIndex(f.Tree().NodeAt(i)), i);
    }
}

// The sort is stable in both directions. Going backwards is not the same as turning the forward
// result round, which would put the second "Same" ahead of the first; only names that differ, such
// as "b" and "B", change places.
TEST(SectionSort, EqualNamesKeepTheirOrderAndCaseReversesWithTheDirection) {
    TNotebookFixture f;
    f.Notebook.AddMode = 0;
    TTreeNode* first = f.Tree().AddRoot("Same");
    f.Tree().AddRoot("b");
    TTreeNode* second = f.Tree().AddRoot("Same");
    f.Tree().AddRoot("B");
    SortSections(f.Tree(), PlanSort(f.Tree(), first, TSortParam::AllTree, false), Collate);
    EXPECT_EQ(f.Names(), (std::vector<std::string>{"b", "B", "Same", "Same"}));
    EXPECT_EQ(f.Tree().Root(2), first);
    EXPECT_EQ(f.Tree().Root(3), second);
    SortSections(f.Tree(), PlanSort(f.Tree(), first, TSortParam::AllTree, true), Collate);
    EXPECT_EQ(f.Names(), (std::vector<std::string>{"Same", "Same", "B", "b"}));
    EXPECT_EQ(f.Tree().Root(0), first);
}

// Counts the layout brackets.
struct TLayoutLog : TTreeObserver {
    void BeginLayout() override { Log += "["; }
    void EndLayout() override { Log += "]"; }
    // An "m" in the log would show that the sort was carried out as separate node moves.
    void BeginMove(TTreeNode*, int, TTreeNode*, int) override { Log += "m"; }
    std::string Log;
};

TEST(SectionSort, PermuteIsOneLayoutChangeAndChecksItsOrder) {
    TSortFixture f;
    TLayoutLog log;
    f.Tree().AddObserver(&log);
    SortSections(f.Tree(), PlanSort(f.Tree(), f.c1, TSortParam::AllTree, false), Collate);
    EXPECT_EQ(log.Log, "[]") << "four lists, one change, no moves";
    // Entry i of the order is the old index of the child that ends up at i. The roots are a, b, c
    // after the sort, so {2, 0, 1} gives c, a, b.
    f.Tree().Permute(nullptr, {2, 0, 1});
    EXPECT_EQ(log.Log, "[][]");
    EXPECT_EQ(f.Tree().Root(0)->Text(), "c");
    // An order must name each child exactly once: these three are too short, name index 1 twice,
    // and name index 3 in a list of three.
    EXPECT_THROW(f.Tree().Permute(nullptr, {0, 1}), std::logic_error);
    EXPECT_THROW(f.Tree().Permute(nullptr, {0, 1, 1}), std::logic_error);
    EXPECT_THROW(f.Tree().Permute(nullptr, {0, 1, 3}), std::logic_error);
    // The unchanged log shows that a bad order is refused before any layout change is announced.
    EXPECT_EQ(log.Log, "[][]");
    // The log is destroyed before the fixture, so it has to be taken off the tree first.
    f.Tree().RemoveObserver(&log);
}
