// The Navigator's tree control: the user's clicks and keys select through the core (so the
// notebook's selection events fire), the core's selection and expanded states show in the
// view, the context menu and Delete key reach the window, renaming in place.
#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/Notebook.h"
#include "core/uSection.h"
#include "navigator/SectionModel.h"
#include "navigator/SectionTreeView.h"

// Passes the tree's events on to the notebook and writes down the selection events.
struct TEventLog : TTreeEvents {
    // Keeps only a reference, so the notebook has to outlive the log. The fixture ensures this by
    // declaring Notebook ahead of Events.
    explicit TEventLog(TNotebook& notebook) : Notebook(notebook) {}
    void TVAddition(TTreeNode* node) override { Notebook.TVAddition(node); }
    void TVDeletion(TTreeNode* node) override { Notebook.TVDeletion(node); }
    void TVDeletionAll() override { Notebook.TVDeletionAll(); }
    void TVChanging(TTreeNode* node) override {
        // Throws before anything is logged or passed on, so a refused change leaves no entry in
        // Log and the notebook never hears of it.
        if (FailChanging)
            throw std::runtime_error("refused");
        Log.push_back("changing");
        Notebook.TVChanging(node);
    }
    void TVChange(TTreeNode* node) override {
        // The entry carries the node's text, so selecting B from a fresh log gives "changing"
        // followed by "change B".
        Log.push_back("change " + std::string(node->Text()));
        Notebook.TVChange(node);
    }
    TNotebook& Notebook;
    std::vector<std::string> Log;
    bool FailChanging = false;
};

// Gives each test a notebook holding the roots A (with children A1 and A2), B and C, shown in a
// real, focused view. The tree reports to Events, which logs the selection events and hands them
// on to the notebook. Tests act either on the view (Click, keys) or on the core (Tree()) and then
// compare both sides and the log.
struct TSectionTreeViewFixture : testing::Test {
    TSectionTreeViewFixture() {
        // The log takes the notebook's place before the first node is added, so the additions
        // below pass through it as well.
        Tree().SetEvents(&Events);
        // With mode 3 a new node gets selected and its name editor opens, as
        // ANewSectionIsSelectedAndOpenForRenaming expects; mode 0 is set for building the tree.
        Notebook.AddMode = 0;
        A = Tree().AddRoot("A");
        A1 = Tree().AddChild(A, "A1");
        Tree().AddChild(A, "A2");
        B = Tree().AddRoot("B");
        C = Tree().AddRoot("C");
        View.resize(300, 400);
        View.show();
        QApplication::setActiveWindow(&View);
        // Key and rename tests depend on real focus: InPlaceEditor reads
        // QApplication::focusWidget(), which is null while no window of the program is active.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&View));
        View.setFocus();
        // Drops whatever building the tree has logged, so a test can compare the whole log with
        // the events of its own steps.
        Events.Log.clear();
    }
    // Members die in reverse order, Events before Notebook. Pointing the tree back at the notebook
    // here keeps it from calling a log that no longer exists.
    ~TSectionTreeViewFixture() override { Tree().SetEvents(&Notebook); }

    TSectionTree& Tree() { return Notebook.Tree(); }
    QModelIndex Index(TTreeNode* node) const { return Model.IndexFromNode(node); }
    // The rectangle is in viewport coordinates. A row inside a collapsed parent has none, so the
    // node must be showing.
    QPoint Center(TTreeNode* node) const { return View.visualRect(Index(node)).center(); }
    void Click(TTreeNode* node, Qt::MouseButton button = Qt::LeftButton) {
        // Item views take mouse events on their viewport, not on the view widget, and Center is
        // measured there too.
        QTest::mouseClick(View.viewport(), button, {}, Center(node));
    }
    QLineEdit* InPlaceEditor() const {
        // Gives null when the focus is elsewhere or on a widget that is not a line edit.
        return qobject_cast<QLineEdit*>(QApplication::focusWidget());
    }

    // The declaration order matters: each of the next three members takes a reference to an
    // earlier one, and destruction runs backwards from the view to the notebook.
    TNotebook Notebook;
    TEventLog Events{Notebook};
    TSectionModel Model{Notebook};
    TSectionTreeView View{Model};
    TTreeNode* A = nullptr;
    TTreeNode* A1 = nullptr;
    TTreeNode* B = nullptr;
    TTreeNode* C = nullptr;
};

using TStrings = std::vector<std::string>;

TEST_F(TSectionTreeViewFixture, LooksLikeASingleSelectionTreeWithoutHeader) {
    EXPECT_TRUE(View.isHeaderHidden());
    EXPECT_TRUE(View.uniformRowHeights());
    EXPECT_EQ(View.selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_FALSE(View.IsEditing());
}

TEST_F(TSectionTreeViewFixture, ClickingANodeSelectsItThroughTheCore) {
    Click(B);
    EXPECT_EQ(Tree().Selected(), B);
    // One click gives exactly one pair, "changing" before "change".
    EXPECT_EQ(Events.Log, (TStrings{"changing", "change B"}));
    EXPECT_EQ(View.currentIndex(), Index(B));
    EXPECT_TRUE(View.selectionModel()->isSelected(Index(B)));
    // The notebook's own history has B in front, which shows that the log passed the event on and
    // did not swallow it.
    EXPECT_EQ(Notebook.BackList.front(), B);

    // Clicking the selected node again changes nothing.
    Click(B);
    EXPECT_EQ(Events.Log.size(), 2u);
}

TEST_F(TSectionTreeViewFixture, ArrowKeysMoveTheSelectionThroughTheCore) {
    Tree().Select(A);
    Events.Log.clear();
    QTest::keyClick(&View, Qt::Key_Down);
    EXPECT_EQ(Tree().Selected(), B);
    // Up returns to A. Right then opens A without moving the selection, so the next Down goes into
    // A1 instead of on to B.
    QTest::keyClick(&View, Qt::Key_Up);
    QTest::keyClick(&View, Qt::Key_Right); // expands A
    EXPECT_TRUE(A->Expanded());
    QTest::keyClick(&View, Qt::Key_Down);
    EXPECT_EQ(Tree().Selected(), A1);
    // Three moves make three pairs; the Right key adds none.
    EXPECT_EQ(Events.Log,
              (TStrings{"changing", "change B", "changing", "change A", "changing", "change A1"}));
}

TEST_F(TSectionTreeViewFixture, TheCoreSelectionShowsInTheViewWithoutComingBack) {
    Tree().Select(C);
    EXPECT_EQ(View.currentIndex(), Index(C));
    // If the view reported its new current row back as a user's choice, a second pair would appear
    // here.
    EXPECT_EQ(Events.Log, (TStrings{"changing", "change C"}));

    // A hidden node is brought into view, and its parent's expanded flag follows.
    Tree().Select(A1);
    // A is still collapsed at this point, so the view has to open it to show A1.
    EXPECT_EQ(View.currentIndex(), Index(A1));
    EXPECT_TRUE(View.isExpanded(Index(A)));
    EXPECT_TRUE(A->Expanded());
    // Two entries for C and two for A1; opening A adds nothing.
    EXPECT_EQ(Events.Log.size(), 4u);
}

TEST_F(TSectionTreeViewFixture, AfterDeleteAndLoadTheViewShowsTheCoreChoice) {
    Tree().Select(B);
    // Deleting the selected node makes the core choose another, here the following sibling C, and
    // the view must take over that choice.
    Tree().Delete(B);
    EXPECT_EQ(Tree().Selected(), C);
    EXPECT_EQ(View.currentIndex(), Index(C));

    TNotebook source;
    source.AddMode = 0;
    source.Tree().AddChild(source.Tree().AddRoot("X"), "X1");
    source.Tree().AddRoot("Y");
    // The image comes from a separate notebook and replaces the whole tree, so A, B and C must not
    // be used after this line.
    Notebook.LoadImage(source.BuildImage());
    ASSERT_NE(Tree().Selected(), nullptr);
    EXPECT_EQ(Tree().Selected()->Text(), "X");
    EXPECT_EQ(View.currentIndex(), Index(Tree().Selected()));
    // Qt keeps the current index and the selected rows apart, so one can be right while the other
    // is not.
    EXPECT_TRUE(View.selectionModel()->isSelected(View.currentIndex()));

    Tree().Clear();
    EXPECT_FALSE(View.currentIndex().isValid());
}

TEST_F(TSectionTreeViewFixture, ExpandedStatesFollowEachOther) {
    View.expand(Index(A));
    EXPECT_TRUE(A->Expanded());
    View.collapse(Index(A));
    EXPECT_FALSE(A->Expanded());

    // The same link in the other direction: the core sets the state and the view follows.
    Tree().SetExpanded(A, true);
    EXPECT_TRUE(View.isExpanded(Index(A)));
    Tree().SetExpanded(A, false);
    EXPECT_FALSE(View.isExpanded(Index(A)));
    Tree().SetExpandedAll(true);
    EXPECT_TRUE(View.isExpanded(Index(A)));
    Tree().SetExpandedAll(false);
    EXPECT_FALSE(View.isExpanded(Index(A)));

    // A reset forgets the view's states; the core's come back.
    TTreeNode* a1x = Tree().AddChild(A1, "A1x");
    Tree().SetExpanded(A, true);
    Tree().SetExpanded(A1, true);
    // Nothing changes between the two calls; the reset alone makes the view drop its expanded
    // rows.
    Tree().BeginReset();
    Tree().EndReset();
    EXPECT_TRUE(View.isExpanded(Index(A)));
    EXPECT_TRUE(View.isExpanded(Index(A1)));
    EXPECT_FALSE(View.isExpanded(Index(a1x)));
    // So does a new view over the same tree.
    TSectionTreeView other(Model);
    EXPECT_TRUE(other.isExpanded(Index(A1)));
    EXPECT_FALSE(other.isExpanded(Index(B)));
}

TEST_F(TSectionTreeViewFixture, CollapsingTheBranchOfTheSelectionSelectsItsRoot) {
    Tree().Select(A1);
    Events.Log.clear();
    // A1 would vanish inside the collapsed branch, so the selection moves up to A, with a single
    // pair of events.
    View.collapse(Index(A));
    EXPECT_FALSE(A->Expanded());
    EXPECT_EQ(Tree().Selected(), A);
    EXPECT_EQ(Events.Log, (TStrings{"changing", "change A"}));
}

TEST_F(TSectionTreeViewFixture, RightPressSelectsTheNodeUnderTheMouseBeforeTheMenu) {
    QSignalSpy menu(&View, &TSectionTreeView::contextMenuRequestedAt);
    Tree().Select(A);
    Click(C, Qt::RightButton);
    EXPECT_EQ(Tree().Selected(), C);
    EXPECT_EQ(View.currentIndex(), Index(C));

    // Empty space below the last row changes nothing.
    QTest::mouseClick(View.viewport(), Qt::RightButton, {}, QPoint(10, 390));
    EXPECT_EQ(Tree().Selected(), C);

    // The view is 400 high and shows three collapsed roots, so y = 390 lies below the last row.
    const QPoint local(10, 390);
    QContextMenuEvent event(QContextMenuEvent::Mouse, local, View.viewport()->mapToGlobal(local));
    QApplication::sendEvent(View.viewport(), &event);
    // The right clicks above sent only press and release; the one request comes from the event
    // sent here. The assertion also guards menu[0].
    ASSERT_EQ(menu.count(), 1);
    EXPECT_EQ(menu[0].at(0).toPoint(), View.viewport()->mapToGlobal(local));

    // From the keyboard the menu opens at the selected node.
    QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(0, 0), QPoint(0, 0));
    // The event carries (0, 0), yet the menu is expected at the centre of C's row, so the position
    // has to come from the selection.
    QApplication::sendEvent(View.viewport(), &key);
    ASSERT_EQ(menu.count(), 2);
    EXPECT_EQ(menu[1].at(0).toPoint(), View.viewport()->mapToGlobal(Center(C)));
}

TEST_F(TSectionTreeViewFixture, DeleteKeyWithoutModifiersAsksTheWindow) {
    QSignalSpy deletes(&View, &TSectionTreeView::deleteKeyPressed);
    Tree().Select(B);
    QTest::keyClick(&View, Qt::Key_Delete);
    EXPECT_EQ(deletes.count(), 1);
    QTest::keyClick(&View, Qt::Key_Delete, Qt::ShiftModifier);
    QTest::keyClick(&View, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(deletes.count(), 1);
    // Five nodes are A, A1, A2, B and C.
    EXPECT_EQ(Tree().Count(), 5); // the view itself deletes nothing
}

TEST_F(TSectionTreeViewFixture, ExceptionsFromSelectingGoThroughDispatch) {
    std::vector<std::string> errors;
    // Stands in for the caller's error handling: the view hands its selecting work to Dispatch as
    // a function, and an exception ends here instead of travelling through Qt's event handling.
    View.Dispatch = [&](const std::function<void()>& f) {
        try {
            f();
        } catch (const std::exception& e) {
            errors.push_back(e.what());
        }
    };
    Tree().Select(A);
    // Set only after A has been selected, since that selection must still succeed.
    Events.FailChanging = true;
    Click(C);
    EXPECT_EQ(errors, (TStrings{"refused"}));
    // The view goes back to what the core has selected.
    EXPECT_EQ(Tree().Selected(), A);
    // By the time the exception arrives Qt may have moved its current row to C, so the view must
    // return to A or the two sides would disagree.
    EXPECT_EQ(View.currentIndex(), Index(A));
}

// Adds a recorder for finished edits. OnEdited only notes the node and the text and renames
// nothing, so a node keeps its old name in these tests.
struct TRenameFixture : TSectionTreeViewFixture {
    TRenameFixture() {
        Model.OnEdited = [this](TTreeNode* node, const QString& text) {
            Edits.emplace_back(node, text.toStdString());
        };
    }
    // Opens the in-place editor on node as the rename command does and types text.
    void StartRename(TTreeNode* node, const QString& text) {
        Tree().Select(node);
        Tree().BeginEdit(node);
        // A failed ASSERT leaves only this helper; the calling test continues.
        ASSERT_TRUE(View.IsEditing());
        ASSERT_NE(InPlaceEditor(), nullptr);
        EXPECT_EQ(InPlaceEditor()->text().toStdString(), node->Text());
        // The keys replace the old name, which must therefore be selected when the editor opens:
        // renaming B gives "New", not "BNew".
        QTest::keyClicks(InPlaceEditor(), text);
    }
    // Qt's item delegate commits a confirmed edit from the event loop.
    void Confirm(Qt::Key key = Qt::Key_Return) {
        QTest::keyClick(InPlaceEditor(), key);
        QCoreApplication::processEvents();
    }
    std::vector<std::pair<TTreeNode*, std::string>> Edits;
};

TEST_F(TRenameFixture, EnterCommitsTheNewNameToTheWindow) {
    StartRename(B, "New");
    Confirm();
    EXPECT_FALSE(View.IsEditing());
    ASSERT_EQ(Edits.size(), 1u);
    EXPECT_EQ(Edits[0].first, B);
    EXPECT_EQ(Edits[0].second, "New");
    EXPECT_EQ(B->Text(), "B"); // the window's rule renames, not the view
}

TEST_F(TRenameFixture, EscapeCancels) {
    StartRename(B, "New");
    QTest::keyClick(InPlaceEditor(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_FALSE(View.IsEditing());
    EXPECT_TRUE(Edits.empty());
    EXPECT_EQ(B->Text(), "B");
}

TEST_F(TRenameFixture, LeavingTheEditorCommits) {
    StartRename(B, "Left");
    Click(C);
    EXPECT_FALSE(View.IsEditing());
    ASSERT_EQ(Edits.size(), 1u);
    // The edit belongs to B, on which the editor was opened, although the click has already moved
    // the selection to C.
    EXPECT_EQ(Edits[0], std::make_pair(B, std::string("Left")));
    EXPECT_EQ(Tree().Selected(), C);
}

TEST_F(TRenameFixture, ANewSectionIsSelectedAndOpenForRenaming) {
    Notebook.AddMode = 3;
    // Adding alone must do everything checked below: select the child, open its parent and start
    // the editor.
    TTreeNode* child = Tree().AddChild(A, "");
    EXPECT_EQ(Tree().Selected(), child);
    EXPECT_EQ(View.currentIndex(), Index(child));
    EXPECT_TRUE(View.isExpanded(Index(A)));
    EXPECT_TRUE(View.IsEditing());
    ASSERT_NE(InPlaceEditor(), nullptr);
    // The section has an empty name, and the editor offers NoName in its place; typing then
    // replaces it.
    EXPECT_EQ(InPlaceEditor()->text(), NoName);
    QTest::keyClicks(InPlaceEditor(), "Fresh");
    Confirm(Qt::Key_Enter);
    ASSERT_EQ(Edits.size(), 1u);
    EXPECT_EQ(Edits[0], std::make_pair(child, std::string("Fresh")));
}
