// The command framework: enabled-when rules re-evaluated when idle and before every run,
// shortcuts, check items, menu entries under other captions, and the dispatch point.
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <stdexcept>

#include "TestQuestions.h"
#include "core/Errors.h"
#include "shell/Actions.h"

// Drives a command list on an active window and checks when its commands run: by shortcut, by
// Execute or trigger from code, and through menu entries. Most tests share Cmd, whose step counts
// into Runs and whose rule returns Allowed. Setting Allowed tells the list nothing, so the shown
// enabled state lags behind the rule until the loop goes idle, UpdateAll is called or a run is
// tried. The constructor waits for the window to become active because the key clicks sent later
// need it.
struct TActionsFixture : testing::Test {
    TActionsFixture() {
        Window.resize(200, 100);
        Window.show();
        Window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&Window));
        Cmd = List.Add(
            QStringLiteral("Cmd"), QStringLiteral("Command"), QKeySequence(Qt::Key_F9),
            QStringLiteral("Cmd|Runs the command"), [this] { ++Runs; }, [this] { return Allowed; });
    }

    // Declared before List, which takes its address: built first, destroyed last.
    QWidget Window;
    TActionList List{&Window};
    TScriptedQuestions Questions;
    bool Allowed = true;
    int Runs = 0;
    TAction* Cmd = nullptr;
};

TEST_F(TActionsFixture, RulesAreReevaluatedWhenTheLoopGoesIdle) {
    EXPECT_TRUE(Cmd->isEnabled());
    Allowed = false;
    // Writing Allowed emits no signal, so the one awaited here can come only from a re-evaluation
    // while wait() runs the loop.
    QSignalSpy changed(Cmd, &QAction::changed);
    // Waiting lets the loop block, which is when rules are looked at again.
    ASSERT_TRUE(changed.wait());
    EXPECT_FALSE(Cmd->isEnabled());
}

TEST_F(TActionsFixture, EveryRunLooksAtTheRuleFirst) {
    Allowed = false; // the action still shows enabled: nothing has been re-evaluated
    ASSERT_TRUE(Cmd->isEnabled());
    EXPECT_FALSE(Cmd->Execute());
    QTest::keyClick(&Window, Qt::Key_F9);
    EXPECT_EQ(Runs, 0);

    Allowed = true; // enabled by the rule, although the action still shows disabled
    ASSERT_FALSE(Cmd->isEnabled());
    // Qt does not fire the shortcut of a disabled QAction, so this key counts only if the rule is
    // asked again before the shortcut is matched.
    QTest::keyClick(&Window, Qt::Key_F9);
    EXPECT_EQ(Runs, 1);
    EXPECT_TRUE(Cmd->Execute());
    EXPECT_EQ(Runs, 2);
}

TEST_F(TActionsFixture, AnActionWithoutAStepIsAlwaysDisabled) {
    // The empty fifth argument is the step. The rule returns true, so only the missing step can
    // keep the action disabled.
    TAction* idle =
        List.Add(QStringLiteral("Idle"), QStringLiteral("Idle"), {}, {}, {}, [] { return true; });
    List.UpdateAll();
    EXPECT_FALSE(idle->isEnabled());
    EXPECT_FALSE(idle->Execute());
}

TEST_F(TActionsFixture, HintsSplitAtTheBar) {
    EXPECT_EQ(Cmd->toolTip(), "Cmd");
    EXPECT_EQ(Cmd->statusTip(), "Runs the command");
    // Without a bar the whole hint serves as both tool tip and status tip.
    Cmd->SetHint(QStringLiteral("Whole"));
    EXPECT_EQ(Cmd->toolTip(), "Whole");
    EXPECT_EQ(Cmd->statusTip(), "Whole");
}

TEST_F(TActionsFixture, NamesFindTheActions) {
    EXPECT_EQ(List.Action(QStringLiteral("Cmd")), Cmd);
    EXPECT_EQ(List.Find(QStringLiteral("Nope")), nullptr);
    EXPECT_THROW(List.Action(QStringLiteral("Nope")), std::logic_error);
    // A name already in the list is refused, which keeps lookups by name unambiguous.
    EXPECT_THROW(List.Add(QStringLiteral("Cmd"), {}, {}, {}), std::logic_error);
}

TEST_F(TActionsFixture, CheckItemsFlipBeforeTheirStepRuns) {
    bool seen = false;
    TAction* check = List.Add(
        QStringLiteral("Check"), QStringLiteral("Check"), QKeySequence(Qt::Key_F10), {},
        [&] { seen = List.Action(QStringLiteral("Check"))->isChecked(); },
        [this] { return Allowed; });
    check->setCheckable(true);
    // The mark goes from off to on and the step already sees it on; F10 then turns it off, and the
    // step sees that too.
    EXPECT_TRUE(check->Execute());
    EXPECT_TRUE(seen);
    QTest::keyClick(&Window, Qt::Key_F10);
    EXPECT_FALSE(check->isChecked());
    EXPECT_FALSE(seen);
    // A stale shortcut that finds the command disabled leaves the mark alone.
    Allowed = false;
    // Qt flips a checkable action before it emits triggered, so a refused run must still end with
    // the mark off.
    check->trigger();
    EXPECT_FALSE(check->isChecked());
}

TEST_F(TActionsFixture, MenuEntriesRunTheirActionUnderAnotherCaption) {
    QMenu menu;
    QAction* entry = Cmd->MenuEntry(QStringLiteral("Other caption"));
    menu.addAction(entry);
    // Qt menus show the text after the tab in the shortcut column.
    EXPECT_EQ(entry->text(), "Other caption\tF9");
    EXPECT_EQ(entry->statusTip(), "Runs the command");
    entry->trigger();
    EXPECT_EQ(Runs, 1);
    Allowed = false;
    List.UpdateAll();
    EXPECT_FALSE(entry->isEnabled());
    Allowed = true;
    List.UpdateAll();
    EXPECT_TRUE(entry->isEnabled());
}

TEST_F(TActionsFixture, DispatchShowsErrorsOnceAndAbortsSilently) {
    const struct {
        std::function<void()> Step;
        const char* Shown; // nullptr: nothing is shown
    } cases[] = {
        {[] { throw ELumkoError("Disk full"); }, "Disk full."},
        {[] { throw std::runtime_error("Bad thing"); }, "Bad thing."},
        {[] { throw EAbort(); }, nullptr},
        {[] { throw 42; }, "Unknown error."},
    };
    for (const auto& c : cases) {
        Questions.Asked.clear();
        if (c.Shown)
            Questions.Buttons = {IDOK};
        TAction* inner = List.Find(QStringLiteral("Inner"));
        if (!inner)
            inner = List.Add(QStringLiteral("Inner"), {}, {}, {}, [] {});
        inner->OnExecute = c.Step;
        // A command that runs another from code gets its error, and only the outer one shows.
        bool after = false;
        // The step holds a reference to this round's local, so it is replaced in each round before
        // Cmd is triggered again.
        Cmd->OnExecute = [&] {
            List.Action(QStringLiteral("Inner"))->Execute();
            after = true;
        };
        List.UpdateAll();
        Cmd->trigger();
        // The error leaves the inner Execute as an exception and skips the assignment after it.
        EXPECT_FALSE(after);
        EXPECT_FALSE(Dispatching());
        if (c.Shown) {
            // Two runs were nested, yet exactly one question was asked: the inner run passes the
            // error on without showing it.
            ASSERT_EQ(Questions.Asked.size(), 1u);
            EXPECT_EQ(Questions.Asked[0].Caption, "Lumko");
            EXPECT_EQ(Questions.Asked[0].Text, c.Shown);
        } else {
            EXPECT_TRUE(Questions.Asked.empty());
        }
    }
}
