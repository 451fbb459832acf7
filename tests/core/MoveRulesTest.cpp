// Where the reordering commands and drops put a section, the edges of a level, which
// commands count as a change, and the move itself (subtree, identity, expanded parents).
#include <gtest/gtest.h>

#include <string>

#include "NotebookFixture.h"
#include "core/MoveRules.h"
#include "core/uSection.h"

namespace {

// Builds a tree from an outline such as "A(A1,A2),B" and writes it back the same way.
struct TMoveFixture : TNotebookFixture {
    explicit TMoveFixture(const std::string& outline) {
        Notebook.AddMode = 0;
        size_t at = 0;
        Parse(outline, at, nullptr);
    }
    // Reads the siblings of one level and stops at the ')' that closes it, leaving that character
    // to the caller that opened it. The position is shared by reference through the recursion. For
    // "A(A1,A2),B" it adds A, recurses behind the '(' for A1 and A2, skips the ')' and the comma,
    // and adds B as a root.
    void Parse(const std::string& text, size_t& at, TTreeNode* parent) {
        while (at < text.size() && text[at] != ')') {
            std::string name;
            while (at < text.size() && text[at] != ',' && text[at] != '(' && text[at] != ')')
                name += text[at++];
            TTreeNode* node = parent ? Tree().AddChild(parent, name) : Tree().AddRoot(name);
            // The text is derived from the name, so a test can tell after a move that a section
            // still carries its own text.
            node->Data()->Content = "text of " + name;
            if (at < text.size() && text[at] == '(') {
                Parse(text, ++at, node);
                ++at; // ')'
            }
            if (at < text.size() && text[at] == ',')
                ++at;
        }
    }
    // The inverse of Parse: commas stand only between siblings and a leaf gets no parentheses, so
    // an unchanged tree gives back exactly the string it was built from.
    static std::string Outline(const TTreeNode* first) {
        std::string out;
        for (const TTreeNode* n = first; n; n = n->GetNextSibling()) {
            if (!out.empty())
                out += ',';
            out += n->Text();
            if (n->HasChildren())
                out += '(' + Outline(n->GetFirstChild()) + ')';
        }
        return out;
    }
    std::string Outline() const { return Outline(Notebook.Tree().GetFirstNode()); }
    // Walks the nodes of every level and returns the first match, so names within one outline must
    // be unique. A missing name records a failure and gives null, which stops nothing by itself;
    // callers that use the node at once need a name that is in the outline.
    TTreeNode* Find(const std::string& name) {
        for (TTreeNode* n = Tree().GetFirstNode(); n; n = n->GetNext())
            if (n->Text() == name)
                return n;
        ADD_FAILURE() << "no section " << name;
        return nullptr;
    }
};

// Runs a command as the window does: find the place, move; true when it found one (the
// notebook is then marked modified).
bool RunOrder(TMoveFixture& f, TOrderCommand command, TTreeNode* s) {
    // The result says that a place was found, not that the order changed: making A first when it
    // is first already returns true. That is why the table keeps the expected outline and the
    // modified flag apart.
    const auto place = OrderPlace(command, s);
    if (place)
        MoveSection(f.Tree(), s, *place);
    return place.has_value();
}

// Gives the commands a first, a middle and a last section at the top and inside A, a leaf (B), a
// third level (A2a) and a last section with an only child (C).
constexpr const char* Sample = "A(A1,A2(A2a),A3),B,C(C1)";

struct TOrderCase {
    const char* Name;
    TOrderCommand Command;
    const char* Section;
    const char* Expected; // nullptr: unchanged
    bool Modifies;
};

// Commands that look alike differ in the side they land on. For A2, up one level gives
// "A2(A2a),A(A1,A3)" and shift left gives "A(A1,A3),A2(A2a)". The two child commands both insert
// ahead of existing children: B lands before A1 in A, or before C1 in C. Up, down and the commands
// relative to a parent or neighbour find no place at the edge, while make first, make last and up
// to root count even when nothing moves.
const TOrderCase OrderCases[] = {
    {"up: first of its level does nothing", TOrderCommand::Up, "A", nullptr, false},
    {"up: first inside a section does nothing", TOrderCommand::Up, "A1", nullptr, false},
    {"up: before the previous sibling", TOrderCommand::Up, "B", "B,A(A1,A2(A2a),A3),C(C1)", true},
    {"up: a subtree moves whole", TOrderCommand::Up, "A2", "A(A2(A2a),A1,A3),B,C(C1)", true},
    {"down: last of its level does nothing", TOrderCommand::Down, "C", nullptr, false},
    {"down: last inside a section does nothing", TOrderCommand::Down, "A3", nullptr, false},
    {"down: second-to-last at the top becomes last", TOrderCommand::Down, "B",
     "A(A1,A2(A2a),A3),C(C1),B", true},
    {"down: second-to-last inside becomes last", TOrderCommand::Down, "A2",
     "A(A1,A3,A2(A2a)),B,C(C1)", true},
    {"down: after the next sibling", TOrderCommand::Down, "A1", "A(A2(A2a),A1,A3),B,C(C1)", true},
    {"make first: already first still counts", TOrderCommand::MakeFirst, "A", nullptr, true},
    {"make first: inside a section", TOrderCommand::MakeFirst, "A3", "A(A3,A1,A2(A2a)),B,C(C1)",
     true},
    {"make first: top level", TOrderCommand::MakeFirst, "C", "C(C1),A(A1,A2(A2a),A3),B", true},
    {"make last: already last still counts", TOrderCommand::MakeLast, "C", nullptr, true},
    {"make last: inside a section", TOrderCommand::MakeLast, "A1", "A(A2(A2a),A3,A1),B,C(C1)",
     true},
    {"up to root: last top-level still counts", TOrderCommand::UpToRoot, "C", nullptr, true},
    {"up to root: top-level goes to the end", TOrderCommand::UpToRoot, "A",
     "B,C(C1),A(A1,A2(A2a),A3)", true},
    {"up to root: from deep inside", TOrderCommand::UpToRoot, "A2a",
     "A(A1,A2,A3),B,C(C1),A2a", true},
    {"up one level: lands before the parent", TOrderCommand::UpOneLevel, "A2",
     "A2(A2a),A(A1,A3),B,C(C1)", true},
    {"up one level: top level does nothing", TOrderCommand::UpOneLevel, "B", nullptr, false},
    {"shift left: lands after the parent", TOrderCommand::ShiftLeft, "A2",
     "A(A1,A3),A2(A2a),B,C(C1)", true},
    {"shift left: after a last parent", TOrderCommand::ShiftLeft, "C1", "A(A1,A2(A2a),A3),B,C,C1",
     true},
    {"shift left: one level only", TOrderCommand::ShiftLeft, "A2a",
     "A(A1,A2,A2a,A3),B,C(C1)", true},
    {"shift left: top level does nothing", TOrderCommand::ShiftLeft, "A", nullptr, false},
    {"previous's child: first of its level does nothing", TOrderCommand::MakePrevsChild, "A",
     nullptr, false},
    {"previous's child: ahead of its children", TOrderCommand::MakePrevsChild, "B",
     "A(B,A1,A2(A2a),A3),C(C1)", true},
    {"previous's child: of a leaf", TOrderCommand::MakePrevsChild, "A2",
     "A(A1(A2(A2a)),A3),B,C(C1)", true},
    {"next's child: last of its level does nothing", TOrderCommand::MakeNextsChild, "C", nullptr,
     false},
    {"next's child: ahead of its children", TOrderCommand::MakeNextsChild, "B",
     "A(A1,A2(A2a),A3),C(B,C1)", true},
    {"next's child: of a leaf", TOrderCommand::MakeNextsChild, "A2", "A(A1,A3(A2(A2a))),B,C(C1)",
     true},
};

// Each case starts from a fresh tree, so the order of the table does not matter. The node and its
// section are fetched before the command and compared by address afterwards, which a copy under
// the same name would fail.
TEST(MoveRules, OrderCommands) {
    for (const TOrderCase& c : OrderCases) {
        SCOPED_TRACE(c.Name);
        TMoveFixture f(Sample);
        TTreeNode* s = f.Find(c.Section);
        TSection* section = s->Data();
        f.Tree().Select(s);
        // Building the outline can already have raised these counters, so only the difference from
        // this point on is compared.
        const int changes = f.Observer.Removes + f.Observer.Inserts;
        EXPECT_EQ(RunOrder(f, c.Command, s), c.Modifies);
        EXPECT_EQ(f.Outline(), c.Expected ? c.Expected : Sample);
        // The same node, its section and text, still selected.
        EXPECT_EQ(f.Find(c.Section), s);
        EXPECT_EQ(s->Data(), section);
        EXPECT_EQ(section->Content, "text of " + std::string(c.Section));
        EXPECT_EQ(f.Tree().Selected(), s);
        EXPECT_EQ(f.Observer.Removes + f.Observer.Inserts, changes) << "a move, not remove and add";
    }
}

// The commands are listed by hand, so one added to the enum is not tested here until it is added
// to this list too.
TEST(MoveRules, NoSectionNoPlace) {
    for (TOrderCommand command :
         {TOrderCommand::UpOneLevel, TOrderCommand::UpToRoot, TOrderCommand::Up,
          TOrderCommand::Down, TOrderCommand::MakeFirst, TOrderCommand::MakeLast,
          TOrderCommand::MakePrevsChild, TOrderCommand::MakeNextsChild, TOrderCommand::ShiftLeft})
        EXPECT_FALSE(OrderPlace(command, nullptr));
}

// Moved is the outcome of both steps together: a place was found and MoveSection carried the move
// out.
struct TDropCase {
    const char* Name;
    const char* Dragged;
    TDropRegion Region;
    const char* Target;
    const char* Expected; // nullptr: unchanged
    bool Moved;
};

// A is a childless row before B, C has a child that a drop can go ahead of or behind, and D is the
// last row.
constexpr const char* DropSample = "A,B,C(C1),D";

// A label drop goes before the target, so B dropped on C is already in place, while B dropped on D
// gives "A,C(C1),B,D". Below the last row the hovered row decides the level: over C1, A becomes
// the last child of C and not the last root.
const TDropCase DropCases[] = {
    {"label of the next sibling: stays", "B", TDropRegion::Label, "C", nullptr, false},
    {"label of the one after: in between", "B", TDropRegion::Label, "D", "A,C(C1),B,D", true},
    {"label of an earlier one: before it", "D", TDropRegion::Label, "A", "D,A,B,C(C1)", true},
    {"right of a childless previous: its only child", "B", TDropRegion::RightOfLabel, "A",
     "A(B),C(C1),D", true},
    {"right of a label: last child", "A", TDropRegion::RightOfLabel, "C", "B,C(C1,A),D", true},
    {"button: first child", "A", TDropRegion::Button, "C", "B,C(A,C1),D", true},
    {"indentation: first child", "D", TDropRegion::Indent, "C1", "A,B,C(C1(D))", true},
    {"below the last row: end of the hovered row's level", "A", TDropRegion::BelowLast, "C1",
     "B,C(C1,A),D", true},
    {"below the last row, hovered the last: already there", "D", TDropRegion::BelowLast, "D",
     nullptr, false},
    {"icon: no move", "A", TDropRegion::Icon, "C", nullptr, false},
    {"outside: no move", "A", TDropRegion::Outside, "C", nullptr, false},
    {"onto itself, label", "C", TDropRegion::Label, "C", nullptr, false},
    {"onto itself, right of the label", "C", TDropRegion::RightOfLabel, "C", nullptr, false},
    {"onto itself, button", "C", TDropRegion::Button, "C", nullptr, false},
    {"onto its child, label", "C", TDropRegion::Label, "C1", nullptr, false},
    {"onto its child, button", "C", TDropRegion::Button, "C1", nullptr, false},
    {"onto its child, right", "C", TDropRegion::RightOfLabel, "C1", nullptr, false},
    {"onto its child, below the last", "C", TDropRegion::BelowLast, "C1", nullptr, false},
};

TEST(MoveRules, DropTable) {
    for (const TDropCase& c : DropCases) {
        SCOPED_TRACE(c.Name);
        TMoveFixture f(DropSample);
        TTreeNode* s = f.Find(c.Dragged);
        // DropPlace is given only the region and the target, never the dragged section. It cannot
        // know that a section is dropped onto itself, into its own subtree or where it already
        // stands, so those refusals have to come from MoveSection.
        const auto place = DropPlace(c.Region, f.Find(c.Target));
        // The place is tested first because it may be empty, as for the icon; only a found place
        // is dereferenced.
        const bool moved = place && MoveSection(f.Tree(), s, *place);
        EXPECT_EQ(moved, c.Moved);
        EXPECT_EQ(f.Outline(), c.Expected ? c.Expected : DropSample);
    }
    TMoveFixture f(DropSample);
    EXPECT_FALSE(DropPlace(TDropRegion::Label, nullptr)) << "no drop target";
}

// Both moves work on one tree, in this order: C goes from the top level into A, then B1 leaves B
// for the end of the top level.
TEST(MoveRules, ParentsOpenAndCloseWithTheirChildren) {
    TMoveFixture f("A,B(B1),C");
    TTreeNode* a = f.Find("A");
    TTreeNode* b = f.Find("B");
    // B is opened by hand so that the second move has an open branch to close; A is checked to be
    // closed so that its opening can only come from the first move.
    f.Tree().SetExpanded(b, true);
    ASSERT_FALSE(a->Expanded());
    // The new parent opens, so the moved section stays in sight.
    ASSERT_TRUE(MoveSection(f.Tree(), f.Find("C"), {TPlaceKind::LastChild, a}));
    EXPECT_TRUE(a->Expanded());
    // A parent left without children shows no open branch.
    ASSERT_TRUE(MoveSection(f.Tree(), f.Find("B1"), {TPlaceKind::TopEnd, nullptr}));
    EXPECT_FALSE(b->Expanded());
    // C has already left the top level, so B1 lands directly behind B.
    EXPECT_EQ(f.Outline(), "A(C),B,B1");
}

} // namespace
