// The item model over the core's section tree: structure kept in step through every kind of
// change (checked by Qt's model tester and against the tree itself), names decoded from the
// code page, renaming handed to the window, the selected node's image.
#include <QAbstractItemModelTester>
#include <QIcon>
#include <QPersistentModelIndex>
#include <QSignalSpy>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

#include "core/Notebook.h"
#include "core/uSection.h"
#include "navigator/SectionModel.h"

// Puts a notebook, the model over its tree and Qt's model tester together, so that a tree change
// made by a test passes through the model while the tester listens. Tests change the tree
// directly, then compare the model with it. AddMode starts at 1; tests that depend on another mode
// set it before adding nodes.
struct TSectionModelFixture : testing::Test {
    TSectionModelFixture() { Notebook.AddMode = 1; }

    TSectionTree& Tree() { return Notebook.Tree(); }

    // The model shows exactly the tree below parent, and indexes and nodes map both ways.
    void ExpectMirrors(const QModelIndex& parent = {}) {
        // An invalid index gives a null node, which stands for the top level, so the default
        // argument checks the whole tree. An ASSERT here leaves just the current call: the callers
        // and the test itself carry on after it.
        const TTreeNode* node = Model.NodeFromIndex(parent);
        const int count = node ? node->Count() : Tree().RootCount();
        ASSERT_EQ(Model.rowCount(parent), count);
        for (int row = 0; row < count; ++row) {
            TTreeNode* child = node ? node->Child(row) : Tree().Root(row);
            const QModelIndex index = Model.index(row, 0, parent);
            ASSERT_EQ(Model.NodeFromIndex(index), child);
            EXPECT_EQ(Model.IndexFromNode(child), index);
            EXPECT_EQ(Model.parent(index), parent);
            EXPECT_EQ(index.data().toString(), QString::fromUtf8(child->Text()));
            ExpectMirrors(index);
        }
    }

    // The order of these members matters: they are destroyed in reverse, so the tester goes before
    // the model, and the model while the tree it listens to still exists.
    TNotebook Notebook;
    TSectionModel Model{Notebook};
    // Fatal aborts the whole test program at the first broken model rule, rather than recording a
    // failed expectation.
    QAbstractItemModelTester Tester{&Model, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

// A file image of a small tree: A(A1(A1a), A2), B, C(C1).
static std::string SampleImage() {
    // The source notebook is local; the returned bytes outlive it, so a loading test shares no
    // nodes with it.
    TNotebook source;
    source.AddMode = 0;
    TSectionTree& tree = source.Tree();
    TTreeNode* a = tree.AddRoot("A");
    TTreeNode* a1 = tree.AddChild(a, "A1");
    tree.AddChild(a1, "A1a");
    tree.AddChild(a, "A2");
    tree.AddRoot("B");
    tree.AddChild(tree.AddRoot("C"), "C1");
    return source.BuildImage();
}

TEST_F(TSectionModelFixture, FollowsEveryStructuralChangeOfTheTree) {
    TTreeNode* a = Tree().AddRoot("A");
    TTreeNode* c = Tree().AddRoot("C");
    TTreeNode* b = Tree().Insert(c, "B");
    TTreeNode* first = Tree().InsertAt(nullptr, 0, "First");
    TTreeNode* a1 = Tree().AddChild(a, "A1");
    TTreeNode* a0 = Tree().InsertAt(a, 0, "A0");
    TTreeNode* a2 = Tree().Add(a1, "A2");
    TTreeNode* a1x = Tree().AddChild(a1, "A1x");
    Tree().AddChild(a1x, "A1x1");
    Tree().AddChild(c, "C1");
    ExpectMirrors();

    // A1 is watched because the steps move it and its siblings but don't delete it. It starts at
    // row 1 of A(A0, A1, A2), goes to 0 when A0 moves to the end, back to 1 when A2 moves to the
    // front, then to 0 under C.
    const QPersistentModelIndex watched = Model.IndexFromNode(a1);
    // The steps build on each other, so their order counts. For example, A1x goes to the top level
    // before First is put after its child A1x1, First leaves again before A1x is deleted, and
    // C-mid lands between A1 and C1.
    const std::pair<const char*, std::function<void()>> steps[] = {
        {"move down in its level", [&] { Tree().Move(a0, a, 3); }},
        {"move up to the front", [&] { Tree().Move(a2, a, 0); }},
        {"move a subtree to another parent", [&] { Tree().Move(a1, c, 0); }},
        {"move to the top level end", [&] { Tree().Move(a1x, nullptr, Tree().RootCount()); }},
        {"move a top-level node under a deep one", [&] { Tree().Move(first, a1x, 1); }},
        {"move back to the top level front", [&] { Tree().Move(first, nullptr, 0); }},
        {"delete a leaf", [&] { Tree().Delete(b); }},
        {"delete a subtree", [&] { Tree().Delete(a1x); }},
        {"insert in the middle", [&] { Tree().InsertAt(c, 1, "C-mid"); }},
    };
    for (const auto& [name, step] : steps) {
        SCOPED_TRACE(name);
        step();
        ExpectMirrors();
        // Moves keep persistent indexes (a reset would invalidate them).
        ASSERT_TRUE(watched.isValid());
        // The persistent index must follow the node itself, including to another parent, with its
        // row updated to match.
        EXPECT_EQ(Model.NodeFromIndex(watched), a1);
        EXPECT_EQ(watched.row(), a1->Index());
    }

    Tree().Clear();
    EXPECT_EQ(Model.rowCount(), 0);
    EXPECT_FALSE(watched.isValid());
    // An emptied tree must still report additions to the model.
    Tree().AddRoot("again");
    ExpectMirrors();
}

// The selection is inside the branch being deleted, not on its root, so the tree has to find a new
// selected node outside that branch while rows are being removed.
TEST_F(TSectionModelFixture, DeletingTheSelectedSubtreeKeepsIndexesValid) {
    Notebook.AddMode = 0;
    TTreeNode* a = Tree().AddRoot("A");
    TTreeNode* a1 = Tree().AddChild(a, "A1");
    TTreeNode* b = Tree().AddRoot("B");
    Tree().Select(a1);
    const QPersistentModelIndex later = Model.IndexFromNode(b);
    QSignalSpy current(&Model, &TSectionModel::currentNodeChanged);

    Tree().Delete(a);
    ExpectMirrors();
    EXPECT_EQ(Tree().Selected(), b);
    ASSERT_GE(current.count(), 1);
    // Reported before the rows went, so compare nodes, not rows.
    EXPECT_EQ(Model.NodeFromIndex(current.last().at(0).value<QModelIndex>()), b);
    // B was at row 1 and moves up to 0 once A is gone.
    EXPECT_EQ(later.row(), 0);

    // With no node left to select, the last report carries an invalid index.
    Tree().Delete(b);
    EXPECT_EQ(Model.rowCount(), 0);
    EXPECT_FALSE(current.last().at(0).value<QModelIndex>().isValid());
}

TEST_F(TSectionModelFixture, LoadingAFileIsOneResetThenTheFirstNodeIsCurrent) {
    // Gives the load existing content to replace.
    Tree().AddRoot("old");
    QSignalSpy resets(&Model, &QAbstractItemModel::modelReset);
    QSignalSpy inserts(&Model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removes(&Model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy current(&Model, &TSectionModel::currentNodeChanged);

    Notebook.LoadImage(SampleImage());
    EXPECT_EQ(resets.count(), 1);
    // Zero inserts and removes show that neither dropping the old node nor adding the loaded ones
    // is announced row by row; views see just the reset.
    EXPECT_EQ(inserts.count(), 0);
    EXPECT_EQ(removes.count(), 0);
    ExpectMirrors();
    ASSERT_EQ(Model.rowCount(), 3);
    EXPECT_EQ(Model.rowCount(Model.index(0, 0)), 2);
    ASSERT_GE(current.count(), 1);
    EXPECT_EQ(current.last().at(0).value<QModelIndex>(), Model.index(0, 0));
    // The selected image follows the new selection after the reset.
    const auto iconKey = [&](int row) {
        return Model.index(row, 0).data(Qt::DecorationRole).value<QIcon>().cacheKey();
    };
    EXPECT_NE(iconKey(0), iconKey(1));
    EXPECT_EQ(iconKey(1), iconKey(2));

    // The second load starts from a filled tree with a selection, and must again cost exactly one
    // reset.
    Notebook.LoadImage(SampleImage());
    EXPECT_EQ(resets.count(), 2);
    ExpectMirrors();
}

TEST_F(TSectionModelFixture, NamesAreDecodedFromTheNotebookCodePage) {
    TTreeNode* node = Tree().AddRoot("\xcf\xf0\xe8\xe2\xe5\xf2"); // "Привет" in Windows-1251
    const QModelIndex index = Model.IndexFromNode(node);
    EXPECT_EQ(index.data(Qt::DisplayRole).toString(), QString::fromUtf16(u"Привет"));
    EXPECT_EQ(index.data(Qt::EditRole).toString(), QString::fromUtf16(u"Привет"));
    // The stored bytes stay the same and just the code page changes, so the name must be decoded
    // on each read: 0xCF was П and now reads as Ï.
    Notebook.CodePage = TCodePage::Win1252;
    EXPECT_EQ(index.data().toString(), QString::fromUtf16(u"Ïðèâåò"));
    EXPECT_EQ(Model.flags(index), Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable |
                                      Qt::ItemIsDragEnabled);
}

TEST_F(TSectionModelFixture, EditingHandsTheTextToTheWindowAndChangesNothingItself) {
    TTreeNode* node = Tree().AddRoot("old");
    const QModelIndex index = Model.IndexFromNode(node);
    std::vector<std::pair<TTreeNode*, QString>> edits;
    Model.OnEdited = [&](TTreeNode* n, const QString& text) { edits.emplace_back(n, text); };
    QSignalSpy changed(&Model, &QAbstractItemModel::dataChanged);

    EXPECT_FALSE(Model.setData(index, "ignored", Qt::DisplayRole));
    EXPECT_TRUE(edits.empty());
    // True means the text was handed to OnEdited, not that the node changed; the checks below find
    // the old name and no dataChanged.
    EXPECT_TRUE(Model.setData(index, "new", Qt::EditRole));
    ASSERT_EQ(edits.size(), 1u);
    EXPECT_EQ(edits[0].first, node);
    EXPECT_EQ(edits[0].second, "new");
    EXPECT_EQ(node->Text(), "old");
    EXPECT_EQ(index.data().toString(), "old");
    EXPECT_EQ(changed.count(), 0);

    // The window's rule renames through the core, which the model reports.
    Tree().SetText(node, "renamed");
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0].at(0).value<QModelIndex>(), index);
    EXPECT_EQ(index.data().toString(), "renamed");
}

TEST_F(TSectionModelFixture, TheSelectedNodeShowsItsSelectedImage) {
    // In this mode adding selects neither node, so both start with the normal image and the first
    // Select has no earlier node to report.
    Notebook.AddMode = 0;
    TTreeNode* a = Tree().AddRoot("A");
    TTreeNode* b = Tree().AddRoot("B");
    const auto iconKey = [&](TTreeNode* n) {
        const QIcon icon = Model.IndexFromNode(n).data(Qt::DecorationRole).value<QIcon>();
        // Two empty icons would have equal keys, so a real picture is required before keys are
        // compared.
        EXPECT_FALSE(icon.pixmap(16, 16).isNull());
        return icon.cacheKey();
    };
    const qint64 normal = iconKey(a);
    EXPECT_EQ(iconKey(b), normal);

    QSignalSpy changed(&Model, &QAbstractItemModel::dataChanged);
    Tree().Select(a);
    const qint64 selected = iconKey(a);
    EXPECT_NE(selected, normal);
    EXPECT_EQ(iconKey(b), normal);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0].at(0).value<QModelIndex>(), Model.IndexFromNode(a));

    changed.clear();
    Tree().Select(b);
    EXPECT_EQ(iconKey(a), normal);
    EXPECT_EQ(iconKey(b), selected);
    ASSERT_EQ(changed.count(), 2); // the node left and the node reached
    EXPECT_EQ(changed[0].at(0).value<QModelIndex>(), Model.IndexFromNode(a));
    EXPECT_EQ(changed[1].at(0).value<QModelIndex>(), Model.IndexFromNode(b));

    // The picture is the node's own selected index, not a fixed one.
    b->SelectedIndex = 0;
    // The field is written directly, with no signal, so the image must be looked up again on each
    // read.
    EXPECT_EQ(iconKey(b), normal);
}

TEST_F(TSectionModelFixture, ANewSectionIsReportedCurrentAndOpenForEditing) {
    Notebook.AddMode = 3;
    QSignalSpy current(&Model, &TSectionModel::currentNodeChanged);
    QSignalSpy edit(&Model, &TSectionModel::editRequested);
    // The empty name is deliberate: the node must show NoName while its editing is requested.
    TTreeNode* node = Tree().AddRoot("");
    ASSERT_EQ(current.count(), 1);
    EXPECT_EQ(current[0].at(0).value<QModelIndex>(), Model.IndexFromNode(node));
    ASSERT_EQ(edit.count(), 1);
    EXPECT_EQ(edit[0].at(0).value<QModelIndex>(), Model.IndexFromNode(node));
    EXPECT_EQ(Model.IndexFromNode(node).data().toString(), NoName);
}

TEST(SectionModel, UnregistersFromTheTreeWhenDestroyed) {
    // Declared outside the inner block so that the tree outlives the model and can be changed
    // after it.
    TNotebook notebook;
    {
        TSectionModel model(notebook);
        notebook.Tree().AddRoot("while shown");
        EXPECT_EQ(model.rowCount(), 1);
    }
    // A model that still listened would be called after its death here.
    notebook.Tree().AddRoot("after");
    notebook.Tree().Clear();
    EXPECT_EQ(notebook.Tree().Count(), 0);
}
