// Reordering sections through the window: the Order menus and the toolbar's move buttons,
// their keys (also from the editor), when the notebook counts as modified, the selected
// section staying shown without a switch, and dragging a section inside the tree: where a
// drop point falls, real drops on the view, refused drags and the expand timer.
#include <QAbstractItemModelTester>
#include <QMenu>
#include <QMimeData>
#include <QPersistentModelIndex>
#include <QSignalSpy>
#include <QTimerEvent>
#include <QToolBar>
#include <QToolButton>

#include "FormFixture.h"
#include "core/MoveRules.h"

namespace {

struct TTreeMovesTest : TFormFixture {
    TTreeMovesTest() {
        // A(A1,A2), B(B1(B1a)), C, with texts, opened as a file.
        TNotebook nb;
        nb.AddMode = 0;
        TSectionTree& t = nb.Tree();
        TTreeNode* a = t.AddRoot("A");
        t.AddChild(a, "A1");
        t.AddChild(a, "A2");
        TTreeNode* b = t.AddRoot("B");
        t.AddChild(t.AddChild(b, "B1"), "B1a");
        t.AddRoot("C");
        t.ForEach([](TTreeNode* n) { n->Data()->Content = "text of " + std::string(n->Text()); });
        nb.SaveNotebook(StdPath("sample.nib"));
        Form->OpenFile(Path("sample.nib"));
        Idle();
    }

    TTreeNode* Find(const char* name) {
        for (TTreeNode* n = Tree().GetFirstNode(); n; n = n->GetNext())
            if (n->Text() == name)
                return n;
        ADD_FAILURE() << "no section " << name;
        return nullptr;
    }
    void Select(const char* name) {
        Form->SelectSection(Find(name));
        Idle();
    }
    QModelIndex Index(const char* name) { return Form->Model->IndexFromNode(Find(name)); }
    QRect Rect(const char* name) { return Form->TV->visualRect(Index(name)); }
    TTreeNode* DroppedOn(TDropRegion region, const QPoint& pos) {
        TTreeNode* row = nullptr;
        EXPECT_EQ(Form->TV->DropRegionAt(pos, &row), region);
        return row;
    }

    // A drag of this view's kind entering at the first point of path and moving through all
    // of them, dropped at the last when asked. Returns whether the view accepted the drag.
    bool Drag(const std::vector<QPoint>& path, bool drop, QMimeData* data = nullptr) {
        std::unique_ptr<QMimeData> owned(data ? data : Form->TV->NewSectionDragData());
        QWidget* viewport = Form->TV->viewport();
        QDragEnterEvent enter(path.front(), Qt::MoveAction, owned.get(), Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &enter);
        if (!enter.isAccepted())
            return false;
        bool accepted = true;
        for (const QPoint& pos : path) {
            QDragMoveEvent move(pos, Qt::MoveAction, owned.get(), Qt::LeftButton,
                                Qt::NoModifier);
            QCoreApplication::sendEvent(viewport, &move);
            accepted = accepted && move.isAccepted();
        }
        if (drop) {
            QDropEvent event(QPointF(path.back()), Qt::MoveAction, owned.get(), Qt::LeftButton,
                             Qt::NoModifier);
            QCoreApplication::sendEvent(viewport, &event);
            EXPECT_TRUE(event.isAccepted());
            EXPECT_EQ(event.dropAction(), Qt::MoveAction);
        }
        Idle();
        return accepted;
    }
    bool Drag(const QPoint& pos, bool drop, QMimeData* data = nullptr) {
        return Drag(std::vector<QPoint>{pos}, drop, data);
    }
    void DragMove(const QPoint& pos) {
        std::unique_ptr<QMimeData> data(Form->TV->NewSectionDragData());
        QDragMoveEvent move(pos, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Form->TV->viewport(), &move);
    }
    // The middle of the name: past the icon, within the text's width (the row's rectangle
    // reaches the view's right edge).
    QPoint LabelPoint(const char* name) {
        const QRect r = Rect(name);
        const int width = Form->TV->fontMetrics().horizontalAdvance(QString::fromLatin1(name));
        return {r.left() + IconWidth + width / 2, r.center().y()};
    }
    static constexpr int IconWidth = 24;
    QPoint ButtonPoint(const char* name) {
        const QRect r = Rect(name);
        return {r.left() - Form->TV->indentation() / 2, r.center().y()};
    }

    // Every move below is checked against the tree by Qt's own model tester.
    QAbstractItemModelTester Tester{Form->Model,
                                    QAbstractItemModelTester::FailureReportingMode::Fatal};
};

QStringList MenuEntries(const QMenu* menu) {
    QStringList out;
    for (QAction* a : menu->actions()) {
        if (a->isSeparator())
            out << QStringLiteral("-");
        else
            out << a->text() + u'|' + a->shortcut().toString();
    }
    return out;
}

} // namespace

TEST_F(TTreeMovesTest, BothOrderMenusAndTheToolbarHoldTheCommands) {
    const QStringList expected = {"Up one level|Ctrl+Backspace",
                                  "Up to root|Ctrl+Shift+Backspace",
                                  "-",
                                  "Move up|Ctrl+Up",
                                  "Move down|Ctrl+Down",
                                  "-",
                                  "Make first|Ctrl+Shift+Home",
                                  "Make last|Ctrl+Shift+End",
                                  "-",
                                  "Make previous's child|Ctrl+Shift+Up",
                                  "Make next's child|Ctrl+Shift+Down"};
    for (const char* name : {"NaviOrderMenu", "TVOrderMenu"}) {
        QMenu* menu = Form->Menu(QString::fromLatin1(name));
        EXPECT_EQ(menu->title(), "Order");
        EXPECT_EQ(MenuEntries(menu), expected) << name;
        EXPECT_TRUE(menu->menuAction()->isVisible());
    }

    QStringList bar;
    for (QAction* a : Form->ToolBarN->actions()) {
        // Back and Forward come first; they are the history's.
        if (!a->isVisible() || a->objectName().startsWith(QStringLiteral("NationHist")))
            continue;
        if (a->isSeparator()) {
            bar << QStringLiteral("-");
            continue;
        }
        bar << a->text() + u'|' + a->toolTip() + u'|' + a->statusTip();
        EXPECT_FALSE(a->icon().isNull()) << a->text().toStdString();
        EXPECT_TRUE(a->shortcut().isEmpty());
        EXPECT_TRUE(a->isEnabled());
    }
    EXPECT_EQ(bar, QStringList({"-", "Up|Move up|Move section up on the current level",
                                "Down|Move down|Move section down on the current level", "-",
                                "Shift left|Move left|Make section child of parent section",
                                "Shift right|Move right|Make section child of prevouse section"}));
}

TEST_F(TTreeMovesTest, KeysMoveTheSectionAndMarkTheNotebookAsThePartsSay) {
    const struct {
        const char* Section;
        int Key;
        Qt::KeyboardModifiers Mods;
        const char* Expected; // nullptr: unchanged
        bool Modified;
    } cases[] = {
        {"A", Qt::Key_Up, Qt::ControlModifier, nullptr, false},
        {"C", Qt::Key_Down, Qt::ControlModifier, nullptr, false},
        {"A2", Qt::Key_Down, Qt::ControlModifier, nullptr, false},
        {"B", Qt::Key_Down, Qt::ControlModifier, "A;.A1;.A2;C;B;.B1;..B1a;", true},
        {"A1", Qt::Key_Down, Qt::ControlModifier, "A;.A2;.A1;B;.B1;..B1a;C;", true},
        {"B", Qt::Key_Up, Qt::ControlModifier, "B;.B1;..B1a;A;.A1;.A2;C;", true},
        {"A", Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier, nullptr, true},
        {"C", Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier, nullptr, true},
        {"C", Qt::Key_Backspace, Qt::ControlModifier | Qt::ShiftModifier, nullptr, true},
        {"A2", Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier, "A;.A2;.A1;B;.B1;..B1a;C;",
         true},
        {"A", Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier, "B;.B1;..B1a;C;A;.A1;.A2;",
         true},
        {"B1a", Qt::Key_Backspace, Qt::ControlModifier | Qt::ShiftModifier,
         "A;.A1;.A2;B;.B1;C;B1a;", true},
        {"B", Qt::Key_Backspace, Qt::ControlModifier, nullptr, false},
        {"A2", Qt::Key_Backspace, Qt::ControlModifier, "A2;A;.A1;B;.B1;..B1a;C;", true},
        {"A", Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier, nullptr, false},
        {"B", Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier, "A;.B;..B1;...B1a;.A1;.A2;C;",
         true},
        {"C", Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier, nullptr, false},
        {"A", Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier, "B;.A;..A1;..A2;.B1;..B1a;C;",
         true},
    };
    const std::string sample = Names();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Section) + " " +
                     QKeySequence(QKeyCombination(c.Mods, Qt::Key(c.Key))).toString().toStdString());
        Notebook().SetModified(false);
        Form->OpenFile(Path("sample.nib"));
        Idle();
        Select(c.Section);
        TTreeNode* s = Tree().Selected();
        ASSERT_FALSE(Notebook().Modified());
        Key(Form->TV, c.Key, c.Mods);
        EXPECT_EQ(Names(), c.Expected ? c.Expected : sample);
        EXPECT_EQ(Notebook().Modified(), c.Modified);
        EXPECT_EQ(Tree().Selected(), s);
        EXPECT_EQ(Form->Model->NodeFromIndex(Form->TV->currentIndex()), s);
    }
}

TEST_F(TTreeMovesTest, ToolbarButtonsRunTheOrderCommandsAndShiftLeft) {
    const struct {
        const char* Button;
        const char* Section;
        const char* Expected; // nullptr: unchanged
        bool Modified;
    } cases[] = {
        {"NationUp", "B", "B;.B1;..B1a;A;.A1;.A2;C;", true},
        {"NationUp", "A", nullptr, false},
        {"NationDown", "A", "B;.B1;..B1a;A;.A1;.A2;C;", true},
        {"NationRight", "B", "A;.B;..B1;...B1a;.A1;.A2;C;", true},
        {"NationRight", "A1", nullptr, false},
        {"NationLeft", "A1", "A;.A2;A1;B;.B1;..B1a;C;", true},
        {"NationLeft", "B1", "A;.A1;.A2;B;B1;.B1a;C;", true},
        {"NationLeft", "C", nullptr, false},
    };
    const std::string sample = Names();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Button) + " on " + c.Section);
        Notebook().SetModified(false);
        Form->OpenFile(Path("sample.nib"));
        Idle();
        Select(c.Section);
        auto* button = qobject_cast<QToolButton*>(
            Form->ToolBarN->widgetForAction(Form->Action(QString::fromLatin1(c.Button))));
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        Idle();
        EXPECT_EQ(Names(), c.Expected ? c.Expected : sample);
        EXPECT_EQ(Notebook().Modified(), c.Modified);
        EXPECT_EQ(Tree().Selected(), Find(c.Section));
    }
    // The forwarding buttons do nothing while the command they run is disabled.
    Notebook().SetModified(false);
    Form->OpenFile(Path("sample.nib"));
    Select("B");
    Form->TVPanel->hide();
    Idle();
    Form->Action("NationUp")->trigger();
    Form->Action("NationRight")->trigger();
    Idle();
    EXPECT_EQ(Names(), sample);
    EXPECT_FALSE(Notebook().Modified());
}

TEST_F(TTreeMovesTest, CtrlUpInTheEditorMovesTheSectionWhichStaysShownWithoutASwitch) {
    Select("B");
    TTreeNode* b = Tree().Selected();
    Form->RE->setFocus();
    QTextCursor cursor = Form->RE->textCursor();
    cursor.movePosition(QTextCursor::End);
    Form->RE->setTextCursor(cursor);
    Type(QStringLiteral(" typed"));
    const int caret = Form->RE->textCursor().position();
    QSignalSpy moved(Form->Model, &QAbstractItemModel::rowsMoved);
    QSignalSpy removed(Form->Model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(Form->Model, &QAbstractItemModel::modelReset);
    const QPersistentModelIndex index = Form->Model->IndexFromNode(b);

    Key(Form->RE, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(Names(), "B;.B1;..B1a;A;.A1;.A2;C;");
    EXPECT_TRUE(Notebook().Modified());
    // One model move of the whole subtree, the view's index following it.
    EXPECT_EQ(moved.count(), 1);
    EXPECT_EQ(removed.count() + reset.count(), 0);
    EXPECT_TRUE(index.isValid());
    EXPECT_EQ(index.row(), 0);
    // No switch ran: the editor still holds the typed text, not yet stored in the section,
    // with the caret where it was and the focus in the editor.
    EXPECT_EQ(Tree().Selected(), b);
    EXPECT_EQ(EditorText(), "text of B typed");
    EXPECT_EQ(b->Data()->Content, "text of B");
    EXPECT_EQ(Form->RE->textCursor().position(), caret);
    EXPECT_TRUE(Form->RE->document()->isUndoAvailable());
    EXPECT_EQ(QApplication::focusWidget(), Form->RE);
    EXPECT_EQ(Form->TV->currentIndex(), QModelIndex(index));
}

TEST_F(TTreeMovesTest, TheNewParentOpensAndAnEmptiedOneClosesItsBranch) {
    Select("B");
    Key(Form->TV, Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier); // into A, collapsed
    EXPECT_TRUE(Form->TV->isExpanded(Index("A")));
    EXPECT_TRUE(Find("A")->Expanded());
    EXPECT_TRUE(Rect("B").isValid()) << "the moved section is in sight";
    // The only child leaves: its parent keeps no open branch and shows no button.
    Form->TV->expandAll();
    Select("B1a");
    Key(Form->TV, Qt::Key_Backspace, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Names(), "A;.B;..B1;.A1;.A2;C;B1a;");
    EXPECT_FALSE(Find("B1")->Expanded());
    EXPECT_FALSE(Form->Model->hasChildren(Index("B1")));
    EXPECT_FALSE(Form->TV->isExpanded(Index("B1")));
}

TEST_F(TTreeMovesTest, DropRegionsOfARow) {
    Form->TV->expandAll();
    Idle();
    const QRect a = Rect("A");
    const QRect a1 = Rect("A1");
    const QRect c = Rect("C");
    const int indent = Form->TV->indentation();
    const QFontMetrics fm = Form->TV->fontMetrics();
    const struct {
        const char* Name;
        QPoint Point;
        TDropRegion Region;
        const char* Row; // nullptr: none
    } cases[] = {
        {"button of a parent", {a.left() - indent / 2, a.center().y()}, TDropRegion::Button, "A"},
        {"left of a childless row", {c.left() - indent / 2, c.center().y()}, TDropRegion::Indent,
         "C"},
        {"indentation of a child", {a1.left() - indent - indent / 2, a1.center().y()},
         TDropRegion::Indent, "A1"},
        {"icon", {a.left() + 4, a.center().y()}, TDropRegion::Icon, "A"},
        {"label", LabelPoint("A"), TDropRegion::Label, "A"},
        {"label's end", {a.left() + IconWidth + fm.horizontalAdvance(QStringLiteral("A")) + 1,
                         a.center().y()}, TDropRegion::Label, "A"},
        {"right of the label", {a.left() + 80, a.center().y()}, TDropRegion::RightOfLabel, "A"},
        {"below the last row", {40, c.bottom() + 30}, TDropRegion::BelowLast, nullptr},
        {"outside", {-3, c.center().y()}, TDropRegion::Outside, nullptr},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Name);
        TTreeNode* row = DroppedOn(k.Region, k.Point);
        EXPECT_EQ(row, k.Row ? Find(k.Row) : nullptr);
    }
    // The label is as wide as the name: a long name takes the points a short one leaves blank.
    const QPoint farRight(a.left() + 80, a.center().y());
    Tree().SetText(Find("A"), "A long name of a section");
    Idle();
    DroppedOn(TDropRegion::Label, farRight);
}

TEST_F(TTreeMovesTest, DropsOnTheViewMoveTheSelectedSection) {
    Form->TV->expandAll();
    Idle();
    // B on the name of its next sibling C: stays, nothing counts.
    Select("B");
    ASSERT_TRUE(Drag(LabelPoint("C"), true));
    EXPECT_EQ(Names(), "A;.A1;.A2;B;.B1;..B1a;C;");
    EXPECT_FALSE(Notebook().Modified());
    // A on the name of C: between B and C.
    Select("A");
    ASSERT_TRUE(Drag(LabelPoint("C"), true));
    EXPECT_EQ(Names(), "B;.B1;..B1a;A;.A1;.A2;C;");
    EXPECT_TRUE(Notebook().Modified());
    EXPECT_EQ(Tree().Selected(), Find("A"));
    // Right of a childless row's name: its only child, marked although rows keep their order.
    Notebook().SetModified(false);
    Select("A2");
    ASSERT_TRUE(Drag({Rect("A1").left() + 100, Rect("A1").center().y()}, true));
    EXPECT_EQ(Names(), "B;.B1;..B1a;A;.A1;..A2;C;");
    EXPECT_TRUE(Notebook().Modified());
    // On a parent's expand button: its first child.
    Select("C");
    ASSERT_TRUE(Drag(ButtonPoint("B"), true));
    EXPECT_EQ(Names(), "B;.C;.B1;..B1a;A;.A1;..A2;");
    // Hovering a row, then dropping below the last row: the end of that row's level.
    Select("C");
    ASSERT_TRUE(Drag({LabelPoint("A1"), QPoint(40, Form->TV->viewport()->height() - 5)}, true));
    EXPECT_EQ(Names(), "B;.B1;..B1a;A;.A1;..A2;.C;");
    // Onto its own subtree, anywhere: nothing.
    Notebook().SetModified(false);
    const std::string before = Names();
    Select("B");
    for (const QPoint& p : {LabelPoint("B1a"), ButtonPoint("B1"), LabelPoint("B"),
                            QPoint(Rect("B1a").left() + 100, Rect("B1a").center().y())}) {
        ASSERT_TRUE(Drag(p, true));
        EXPECT_EQ(Names(), before);
    }
    // On the icon: no move.
    Select("C");
    ASSERT_TRUE(Drag({Rect("B").left() + 4, Rect("B").center().y()}, true));
    EXPECT_EQ(Names(), before);
    EXPECT_FALSE(Notebook().Modified());
    EXPECT_EQ(Form->TV->DropTarget(), nullptr) << "the highlight ends with the drag";
}

TEST_F(TTreeMovesTest, OnlyDragsFromTheTreeItselfAreTaken) {
    Select("A");
    auto* text = new QMimeData;
    text->setText(QStringLiteral("B"));
    EXPECT_FALSE(Drag(LabelPoint("C"), false, text));
    // Another tree's section drag is refused too.
    TSectionModel otherModel(Notebook());
    TSectionTreeView other(otherModel);
    EXPECT_FALSE(Drag(LabelPoint("C"), false, other.NewSectionDragData()));
    // A drop that arrives anyway moves nothing.
    std::unique_ptr<QMimeData> foreign(other.NewSectionDragData());
    QDropEvent drop(QPointF(LabelPoint("C")), Qt::MoveAction, foreign.get(), Qt::LeftButton,
                    Qt::NoModifier);
    QCoreApplication::sendEvent(Form->TV->viewport(), &drop);
    Idle();
    EXPECT_EQ(Names(), "A;.A1;.A2;B;.B1;..B1a;C;");
    EXPECT_FALSE(Notebook().Modified());
}

TEST_F(TTreeMovesTest, RestingOnAnExpandButtonOpensTheRowAfterHalfASecond) {
    Select("C");
    QTimer& timer = Form->TV->DragTimer();
    EXPECT_EQ(timer.interval(), 500);
    EXPECT_TRUE(timer.isSingleShot());
    std::unique_ptr<QMimeData> data(Form->TV->NewSectionDragData());
    QDragEnterEvent enter(LabelPoint("B"), Qt::MoveAction, data.get(), Qt::LeftButton,
                          Qt::NoModifier);
    QCoreApplication::sendEvent(Form->TV->viewport(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    // Onto B's button, and resting there: the timer runs.
    DragMove(ButtonPoint("B"));
    DragMove(ButtonPoint("B"));
    EXPECT_TRUE(timer.isActive());
    // Moving off the button before it fires cancels it.
    DragMove(LabelPoint("B"));
    EXPECT_FALSE(timer.isActive());
    DragMove(ButtonPoint("B"));
    DragMove(ButtonPoint("B"));
    ASSERT_TRUE(timer.isActive());
    EXPECT_EQ(Form->TV->DragTimerTarget(), Find("B"));
    // Its tick opens B by one level, and stops.
    QTimerEvent tick(timer.timerId());
    QCoreApplication::sendEvent(&timer, &tick);
    Idle();
    EXPECT_TRUE(Find("B")->Expanded());
    EXPECT_TRUE(Form->TV->isExpanded(Index("B")));
    EXPECT_FALSE(Find("B1")->Expanded());
    EXPECT_FALSE(timer.isActive());
    EXPECT_FALSE(Notebook().Modified());
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(Form->TV->viewport(), &leave);
    EXPECT_FALSE(timer.isActive());
    EXPECT_EQ(Names(), "A;.A1;.A2;B;.B1;..B1a;C;");
}
