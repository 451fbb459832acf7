// Back and Forward as a user meets them: the shortcuts from the tree and from the editor, the
// buttons' hints and enabled states, and their drop-down menus.
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <vector>

#include "FormFixture.h"

namespace {

// Drives Back and Forward through the real window and compares the notebook's two history lists
// with what the actions, buttons and menus show. A test first calls OpenNotebook, which saves a
// notebook and opens it through the form, so the history starts empty. Keys and menu entries then
// move the selection, and Current, History and the actions are read back. The front of BackList is
// the current section, so Back needs at least two entries; the front of ForwardList is the nearest
// section ahead. The lists hold bare node pointers into the open tree.
struct THistoryTest : TFormFixture {
    // Opens a notebook of top-level sections named names; the first is selected and, as after
    // every open, not in the history.
    void OpenNotebook(const std::vector<std::string>& names) {
        TNotebook nb;
        nb.AddMode = 0;
        for (const std::string& name : names)
            nb.Tree().AddRoot(name);
        nb.SaveNotebook(StdPath("history.nib"));
        Form->OpenFile(Path("history.nib"));
        Idle();
        // A failed ASSERT leaves just this helper; the calling test still runs on.
        ASSERT_TRUE(Notebook().BackList.empty());
    }
    TTreeNode* Section(const std::string& name) {
        // GetNext also steps into children, so the whole tree is searched and the first of several
        // equal names wins. A missing name gives null, which the callers here pass on unchecked.
        for (TTreeNode* n = Tree().GetFirstNode(); n; n = n->GetNext())
            if (n->Text() == name)
                return n;
        return nullptr;
    }
    // Needs a selected section. The bytes are read as UTF-8, which suits the plain ASCII names of
    // these tests.
    QString Current() { return QString::fromStdString(std::string(Tree().Selected()->Text())); }
    TAction* BackAction() { return Form->Action(QStringLiteral("NationHistLeft")); }
    TAction* ForwardAction() { return Form->Action(QStringLiteral("NationHistRight")); }
    QToolButton* Button(const char* action) {
        return qobject_cast<QToolButton*>(Form->ToolBarN->widgetForAction(
            Form->Action(QString::fromLatin1(action))));
    }
    // Opens a drop-down menu as its button's arrow does and returns its entries' captions.
    QStringList OpenMenu(const char* name) {
        QMenu* menu = Form->Menu(QString::fromLatin1(name));
        // popup() returns at once, where exec() would block the test until the menu closed. The
        // menu stays open afterwards, so the caller has to hide it or go through Choose.
        menu->popup(Form->mapToGlobal(QPoint(10, 10)));
        Idle();
        QStringList captions;
        for (QAction* a : menu->actions())
            captions << a->text();
        return captions;
    }
    void Choose(const char* menuName, const char* entry) {
        QMenu* menu = Form->Menu(QString::fromLatin1(menuName));
        // The entry is looked up by object name, not by caption.
        auto* action = menu->findChild<QAction*>(QString::fromLatin1(entry));
        ASSERT_NE(action, nullptr) << entry;
        // trigger() runs the action but does not close the popup, hence the hide() after it.
        action->trigger();
        menu->hide();
        Idle();
    }
    // Joins the names front first with no separator, so one-letter names keep it readable: C, B, A
    // gives "CBA".
    std::string History(const std::deque<TTreeNode*>& list) {
        std::string out;
        for (TTreeNode* n : list)
            out += n->Text();
        return out;
    }
};

TEST_F(THistoryTest, WorkedSequenceThroughKeysAndMenus) {
    OpenNotebook({"S", "A", "B", "C"});
    // S is missing from the list below because the selection made by opening is not recorded.
    for (int i = 0; i < 3; ++i)
        Key(Form->TV, Qt::Key_Down); // visits A, B, C
    EXPECT_EQ(History(Notebook().BackList), "CBA");
    EXPECT_TRUE(BackAction()->isEnabled());
    EXPECT_FALSE(ForwardAction()->isEnabled());

    // Back moves the front of BackList to the front of ForwardList: "CBA" and "" become "BA" and
    // "C".
    Key(Form->TV, Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(Current(), "B");
    EXPECT_EQ(History(Notebook().BackList), "BA");
    EXPECT_EQ(History(Notebook().ForwardList), "C");

    // From the editor, which has keys of its own on the arrows.
    Form->RE->setFocus();
    Key(Form->RE, Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(Current(), "C");
    EXPECT_EQ(History(Notebook().BackList), "CBA");
    EXPECT_TRUE(Notebook().ForwardList.empty());
    Key(Form->RE, Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(Current(), "B");
    Key(Form->RE, Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(Current(), "C");

    // The menu leaves out the current section C, the front of "CBA".
    EXPECT_EQ(OpenMenu("ALeftPopup"), QStringList({"B", "A"}));
    // Back entries are numbered from 1, so item 2 is A, two steps away. First C and then B cross
    // over, which leaves ForwardList as "BC".
    Choose("ALeftPopup", "LeftArrowItem2");
    EXPECT_EQ(Current(), "A");
    EXPECT_EQ(History(Notebook().BackList), "A");
    EXPECT_EQ(History(Notebook().ForwardList), "BC");
    EXPECT_FALSE(BackAction()->isEnabled());

    EXPECT_EQ(OpenMenu("ARightPopup"), QStringList({"B", "C"}));
    // Forward entries are numbered from 0, so item 1 is the second one, C. B and then C return to
    // BackList, giving "CBA" again.
    Choose("ARightPopup", "RightArrowItem1");
    EXPECT_EQ(Current(), "C");
    EXPECT_EQ(History(Notebook().BackList), "CBA");
    EXPECT_TRUE(Notebook().ForwardList.empty());
}

TEST_F(THistoryTest, HintsNameTheSectionEachButtonGoesTo) {
    OpenNotebook({"S", "say \"hi\"", "B"});
    const struct {
        TAction* Action;
        const char* ToolTip;
        const char* StatusTip;
    } disabled[] = {{BackAction(), "Back", "Back to just selected"},
                    {ForwardAction(), "Go forward", "Go forward to just backed"}};
    for (const auto& d : disabled) {
        EXPECT_FALSE(d.Action->isEnabled());
        EXPECT_EQ(d.Action->toolTip(), d.ToolTip);
        EXPECT_EQ(d.Action->statusTip(), d.StatusTip);
    }
    Key(Form->TV, Qt::Key_Down);
    EXPECT_FALSE(BackAction()->isEnabled()) << "one entry is the current section";
    Key(Form->TV, Qt::Key_Down);
    // The name goes between quotes as it is; quotes inside it are not escaped.
    EXPECT_EQ(BackAction()->toolTip(), "Back to \"say \"hi\"\"");
    EXPECT_EQ(BackAction()->statusTip(), "Back to just selected");
    EXPECT_EQ(Button("NationHistLeft")->toolTip(), BackAction()->toolTip());
    // This leaves one entry in BackList, so Back loses its target and its hint returns to the
    // plain word.
    Key(Form->TV, Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(ForwardAction()->toolTip(), "Go to \"B\"");
    EXPECT_EQ(ForwardAction()->statusTip(), "Go forward to just backed");
    EXPECT_EQ(BackAction()->toolTip(), "Back");

    // A rename shows at the next idle.
    Tree().SetText(Section("B"), "Bee");
    Idle();
    EXPECT_EQ(ForwardAction()->toolTip(), "Go to \"Bee\"");
    // Deleting the only section ahead disables Forward.
    Tree().Delete(Section("Bee"));
    // The deleted node has to be out of ForwardList by now, since the hint is built from a node's
    // name.
    Idle();
    EXPECT_FALSE(ForwardAction()->isEnabled());
    EXPECT_EQ(ForwardAction()->toolTip(), "Go forward");
}

TEST_F(THistoryTest, DisabledButtonsIgnoreShortcutsAndKeepTheirMenusShut) {
    OpenNotebook({"S", "A"});
    // One visit puts just A in BackList, so there is nothing behind it and nothing ahead.
    Key(Form->TV, Qt::Key_Down);
    Form->RE->setFocus();
    Key(Form->RE, Qt::Key_Left, Qt::AltModifier);
    Key(Form->RE, Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(Current(), "A");
    EXPECT_EQ(History(Notebook().BackList), "A");

    for (const char* name : {"NationHistLeft", "NationHistRight"}) {
        QToolButton* button = Button(name);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->popupMode(), QToolButton::MenuButtonPopup);
        EXPECT_FALSE(button->isEnabled());
        // The arrow sits at the right end of the button.
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(button->width() - 3, button->height() / 2));
        // Gives a menu that did open the time to show, so the check below cannot pass too early.
        Idle();
        EXPECT_FALSE(button->menu()->isVisible()) << name;
    }
    // S is recorded this time, because it is reached by a key and not by opening. BackList holds S
    // and A, and Back becomes enabled.
    Key(Form->TV, Qt::Key_Up);
    QToolButton* back = Button("NationHistLeft");
    EXPECT_TRUE(back->isEnabled());
    // The first two buttons of the bar, Back then Forward.
    const QList<QAction*> bar = Form->ToolBarN->actions();
    EXPECT_EQ(bar.indexOf(BackAction()), 0);
    EXPECT_EQ(bar.indexOf(ForwardAction()), 1);
}

TEST_F(THistoryTest, MenusOfferTenBackAndElevenForwardWithTheFirstInBold) {
    std::vector<std::string> names{"S"};
    for (int i = 0; i < 25; ++i)
        names.push_back("n" + std::to_string(i));
    names.push_back("R&D");
    OpenNotebook(names);
    for (int i = 0; i < 25; ++i)
        Key(Form->TV, Qt::Key_Down);
    ASSERT_EQ(Current(), "n24");
    // 25 sections were visited but the list stops at 20, dropping the oldest: n24 down to n5
    // remain.
    ASSERT_EQ(Notebook().BackList.size(), 20u);

    QStringList back = OpenMenu("ALeftPopup");
    ASSERT_EQ(back.size(), 10);
    EXPECT_EQ(back.front(), "n23");
    EXPECT_EQ(back.back(), "n14");
    QMenu* left = Form->Menu(QStringLiteral("ALeftPopup"));
    // Qt draws a menu's default action in bold.
    EXPECT_EQ(left->defaultAction(), left->actions().front());
    EXPECT_EQ(left->actions().front()->objectName(), "LeftArrowItem1");
    EXPECT_EQ(left->actions().back()->objectName(), "LeftArrowItem10");
    EXPECT_EQ(left->actions().front()->statusTip(), "Select this section");
    left->hide();

    // Twelve steps back from n24 reach n12 and put n13 to n24 ahead. That is twelve sections for a
    // menu of eleven, so n24 is left off.
    for (int i = 0; i < 12; ++i)
        Key(Form->TV, Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(Current(), "n12");
    const QStringList forward = OpenMenu("ARightPopup");
    ASSERT_EQ(forward.size(), 11);
    EXPECT_EQ(forward.front(), "n13");
    EXPECT_EQ(forward.back(), "n23");
    QMenu* right = Form->Menu(QStringLiteral("ARightPopup"));
    EXPECT_EQ(right->defaultAction(), right->actions().front());
    EXPECT_EQ(right->actions().back()->objectName(), "RightArrowItem10");
    right->hide();

    // A name is shown as it is: its ampersand marks an access letter.
    Key(Form->TV, Qt::Key_End);
    // End visits "R&D", the last section, and Home goes back to S, so "R&D" is the nearest one
    // behind.
    Key(Form->TV, Qt::Key_Home);
    back = OpenMenu("ALeftPopup");
    EXPECT_EQ(back.front(), "R&D");
    Form->Menu(QStringLiteral("ALeftPopup"))->hide();
}

} // namespace
