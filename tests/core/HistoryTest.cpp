// Walking the visit history: Back and Forward, the two drop-down menus' contents and choices,
// and how selections and deletions feed and prune the lists.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "NotebookFixture.h"

namespace {

// Four root sections, A to D, with an empty history. The lists are rendered as strings with the
// front first, so "CBA" for Back means that C is current and B was visited before it. The tests
// create it as a local object, which gives each of them its own notebook.
struct THistory : TNotebookFixture {
    THistory() {
        Notebook.AddMode = 0; // sections are added unselected, as a load does
        for (const char* name : {"A", "B", "C", "D"})
            Nodes.push_back(Tree().AddRoot(name));
        Notebook.AddMode = 3;
        // Leaves both lists empty, so a test sees only its own visits.
        Notebook.ClearHistory();
    }
    // Valid for 'A' to 'D' only, as the letter is the index: 'C' gives 2. Nodes is not pruned when
    // a section is deleted, so do not ask for a section after deleting it.
    TTreeNode* N(char name) { return Nodes[static_cast<size_t>(name - 'A')]; }
    void Visit(const std::string& names) {
        for (char c : names)
            Tree().Select(N(c));
    }
    static std::string Names(const std::deque<TTreeNode*>& list) {
        std::string out;
        for (TTreeNode* n : list)
            out += n->Text();
        return out;
    }
    // Lets menu contents be compared in the same string form as the lists.
    static std::string Names(const std::vector<TTreeNode*>& list) {
        return Names(std::deque<TTreeNode*>(list.begin(), list.end()));
    }
    std::string Back() const { return Names(Notebook.BackList); }
    std::string Forward() const { return Names(Notebook.ForwardList); }
    std::string Current() { return Tree().Selected() ? std::string(Tree().Selected()->Text()) : "-"; }
    std::vector<TTreeNode*> Nodes;
};

TEST(History, WorkedSequence) {
    THistory h;
    h.Visit("ABC");
    EXPECT_EQ(h.Back(), "CBA");
    EXPECT_EQ(h.Forward(), "");

    // A step back moves the front of BackList to the front of ForwardList and selects the new
    // front: "CBA" and "" become "BA" and "C".
    h.Notebook.GoBack();
    EXPECT_EQ(h.Current(), "B");
    EXPECT_EQ(h.Back(), "BA");
    EXPECT_EQ(h.Forward(), "C");
    // The flag must be down again after the walk, or later selections would not be recorded as
    // visits.
    EXPECT_FALSE(h.Notebook.GoingBack);

    h.Notebook.GoForward();
    EXPECT_EQ(h.Current(), "C");
    EXPECT_EQ(h.Back(), "CBA");
    EXPECT_EQ(h.Forward(), "");

    // Choosing A, the second item of the Back menu, then C, the second of the Forward menu.
    EXPECT_EQ(THistory::Names(h.Notebook.BackMenuSections()), "BA");
    // The index counts menu items from 0, and the Back menu leaves out the current section. Item 1
    // of "BA" is thus entry 2 of "CBA". C and then B are moved to the front of Forward, which
    // gives "BC", nearest first.
    h.Notebook.GoBackTo(1);
    EXPECT_EQ(h.Current(), "A");
    EXPECT_EQ(h.Back(), "A");
    EXPECT_EQ(h.Forward(), "BC");
    EXPECT_EQ(THistory::Names(h.Notebook.ForwardMenuSections()), "BC");
    // The Forward menu leaves nothing out, so item 1 is also entry 1 of ForwardList. B and C both
    // pass to Back, in that order.
    h.Notebook.GoForwardTo(1);
    EXPECT_EQ(h.Current(), "C");
    EXPECT_EQ(h.Back(), "CBA");
    EXPECT_EQ(h.Forward(), "");
}

TEST(History, CommandsNeedTwoBackEntriesOrOneForwardAndDoNothingOtherwise) {
    THistory h;
    h.Visit("A");
    // The single entry is the current section itself, so there is nowhere to go back to.
    EXPECT_FALSE(h.Notebook.CanGoBack());
    EXPECT_FALSE(h.Notebook.CanGoForward());
    h.Notebook.GoBack();
    h.Notebook.GoForward();
    h.Notebook.GoBackTo(0);
    h.Notebook.GoForwardTo(0);
    EXPECT_EQ(h.Current(), "A");
    EXPECT_EQ(h.Back(), "A");
    EXPECT_EQ(h.Forward(), "");
    EXPECT_TRUE(h.Notebook.BackMenuSections().empty());

    h.Visit("B");
    EXPECT_TRUE(h.Notebook.CanGoBack());
    // Back is "BA", so the menu holds A alone and 0 is the only valid index.
    h.Notebook.GoBackTo(1); // past the end of the menu
    EXPECT_EQ(h.Back(), "BA");
}

TEST(History, SelectingAfterBackKeepsTheForwardList) {
    THistory h;
    h.Visit("ABC");
    h.Notebook.GoBack();
    h.Notebook.GoBack();
    EXPECT_EQ(h.Current(), "A");
    h.Visit("D");
    // Unlike in a web browser, a new visit does not clear Forward: D goes in front of A, and "BC"
    // stays reachable.
    EXPECT_EQ(h.Back(), "DA");
    EXPECT_EQ(h.Forward(), "BC");
    EXPECT_TRUE(h.Notebook.CanGoForward());
    // Selecting the section already selected is no visit.
    h.Visit("D");
    EXPECT_EQ(h.Back(), "DA");
}

TEST(History, MenusListTenBackAndElevenForward) {
    THistory h;
    // With this mode, adding the sections selects none of them, so the loop below makes all the
    // visits.
    h.Notebook.AddMode = 0;
    std::vector<TTreeNode*> many;
    for (int i = 0; i < 25; ++i)
        many.push_back(h.Tree().AddRoot("n" + std::to_string(i)));
    for (TTreeNode* n : many)
        h.Tree().Select(n);
    // Of 25 visits the newest 20 are kept, sections 24 down to 5. The menu skips entry 0 and shows
    // entries 1 to 10, which are sections 23 to 14.
    ASSERT_EQ(h.Notebook.BackList.size(), 20u);
    const auto back = h.Notebook.BackMenuSections();
    ASSERT_EQ(back.size(), 10u);
    EXPECT_EQ(back.front(), many[23]) << "entry 1, never the current one";
    EXPECT_EQ(back.back(), many[14]);

    // Choosing the last item passes over eleven sections; they wait in visiting order.
    h.Notebook.GoBackTo(9);
    EXPECT_EQ(h.Tree().Selected(), many[14]);
    // Menu item 9 is BackList entry 10, so the ten entries before it, sections 24 to 15, move to
    // Forward. Back keeps sections 14 to 5.
    ASSERT_EQ(h.Notebook.ForwardList.size(), 10u);
    EXPECT_EQ(h.Notebook.ForwardList.front(), many[15]);
    EXPECT_EQ(h.Notebook.ForwardList.back(), many[24]);
    for (int i = 0; i < 5; ++i)
        h.Notebook.GoBack();
    // Five more steps reach section 9 and put 14 to 10 in front, making 15 entries. The menu shows
    // the first eleven, sections 10 to 20.
    ASSERT_EQ(h.Notebook.ForwardList.size(), 15u);
    const auto forward = h.Notebook.ForwardMenuSections();
    ASSERT_EQ(forward.size(), 11u);
    EXPECT_EQ(forward.front(), many[10]);
    EXPECT_EQ(forward.back(), many[20]);

    // Passing forward over many sections keeps the Back list within its bound.
    for (int i = 0; i < 15; ++i)
        h.Tree().Select(many[static_cast<size_t>(i % 5)]);
    // The five entries left, sections 9 to 5, and 15 new visits fill the list to exactly 20.
    ASSERT_EQ(h.Notebook.BackList.size(), 20u);
    // Index 14 lies beyond the eleven items shown but within the 15 of ForwardList, and it is
    // accepted. The walk adds 15 entries to a full list, so the oldest must drop out.
    h.Notebook.GoForwardTo(14);
    EXPECT_EQ(h.Tree().Selected(), many[24]);
    EXPECT_EQ(h.Notebook.BackList.size(), 20u);
    EXPECT_EQ(h.Notebook.BackList.front(), many[24]);
    EXPECT_TRUE(h.Notebook.ForwardList.empty());
}

TEST(History, DeletingASectionRemovesEveryOccurrence) {
    THistory h;
    // The visits give Back "BACBA". The two steps back below split it into "CBA" and "AB", so A
    // and B stand in both lists when they are deleted.
    h.Visit("ABCAB");
    h.Notebook.GoBack();
    h.Notebook.GoBack();
    EXPECT_EQ(h.Back(), "CBA");
    EXPECT_EQ(h.Forward(), "AB");
    h.Tree().Delete(h.N('D')); // not in the history: nothing changes
    EXPECT_EQ(h.Back(), "CBA");
    h.Tree().Delete(h.N('B'));
    EXPECT_EQ(h.Back(), "CA");
    EXPECT_EQ(h.Forward(), "A");
    h.Tree().Delete(h.N('A'));
    EXPECT_EQ(h.Back(), "C");
    EXPECT_FALSE(h.Notebook.CanGoForward());
    EXPECT_FALSE(h.Notebook.CanGoBack());
}

TEST(History, WalksSelectThroughTheCallerAndClearGoingBackOnFailure) {
    THistory h;
    h.Visit("ABC");
    std::vector<TTreeNode*> asked;
    bool goingBackSeen = false;
    // The callback replaces the plain selection and has to select the section itself. GoingBack is
    // already set when it runs, which keeps that selection from being recorded as a new visit.
    h.Notebook.GoBack([&](TTreeNode* n) {
        asked.push_back(n);
        goingBackSeen = h.Notebook.GoingBack;
        h.Tree().Select(n);
    });
    EXPECT_EQ(asked, std::vector<TTreeNode*>{h.N('B')});
    EXPECT_TRUE(goingBackSeen);

    // The exception must reach the caller, and the flag must still be cleared on the way out.
    EXPECT_THROW(h.Notebook.GoBack([](TTreeNode*) { throw std::runtime_error("refused"); }),
                 std::runtime_error);
    EXPECT_FALSE(h.Notebook.GoingBack) << "a failed walk leaves visits recorded again";
}

} // namespace
