// The list generation dialog through the window: defaults, the names it makes, the three
// positions, the error for an empty box, the question before a long list and the refusal of
// a too long one, one model change per insertion, and a cancelled insertion taken back.
#include <QButtonGroup>
#include <QLineEdit>
#include <QProgressDialog>
#include <QSignalSpy>

#include "SortListFixture.h"
#include "navigator/SortCommands.h"
#include "navigator/uListg.h"
#include "shell/ColorButton.h"

using TListFormTest = TSortListFixture;

// Fills the boxes of the dialog; nullptr leaves a box as it is.
static void Fill(TListForm& f, const char* prefix, const char* from, const char* to,
                 const char* postfix, int position = 0) {
    // An empty string is not the same as nullptr: it clears the box, which is how a test empties
    // one on purpose.
    if (prefix)
        f.LetterFirstEdit->setText(QString::fromUtf8(prefix));
    if (from)
        f.FromEdit->setText(QString::fromUtf8(from));
    if (to)
        f.ToEdit->setText(QString::fromUtf8(to));
    if (postfix)
        f.LetterLastEdit->setText(QString::fromUtf8(postfix));
    // The ids are 0 for Under, 1 for Before and 2 for Level down. The choice is set on each call,
    // so leaving position out goes back to Under. Another id would have no button, and button()
    // would return null.
    f.ArgRadioGroup->button(position)->setChecked(true);
}

TEST_F(TListFormTest, OpensWithItsDefaults) {
    // The line already there shows that accepting replaces the vector's contents: 26 lines are
    // expected afterwards, not 27.
    std::vector<std::string> lines{"left over"};
    TListForm form(lines, Notebook().CodePage, Form.get());
    EXPECT_EQ(form.windowTitle(), "List generation");
    QStringList items;
    for (QAbstractButton* b : form.ArgRadioGroup->buttons())
        items << b->text();
    EXPECT_EQ(items, QStringList({"Under", "Before", "Level down"}));
    EXPECT_EQ(form.Position(), TListPosition::Under);
    EXPECT_EQ(form.LetterFirstEdit->text(), "");
    EXPECT_EQ(form.FromEdit->text(), "A");
    EXPECT_EQ(form.ToEdit->text(), "Z");
    EXPECT_EQ(form.LetterLastEdit->text(), "");
    EXPECT_EQ(form.LetterFirstEdit->maxLength(), 255);
    // Nine characters hold numbers from -99999999 to 999999999, which fit in 32 bits.
    EXPECT_EQ(form.FromEdit->maxLength(), 9);
    EXPECT_EQ(form.ToEdit->maxLength(), 9);
    EXPECT_EQ(form.LetterLastEdit->maxLength(), 255);
    EXPECT_TRUE(form.OkButton->isDefault());
    EXPECT_TRUE(form.CancelButton->Cancel());
    // OK with the defaults: A to Z.
    form.accept();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    ASSERT_EQ(lines.size(), 26u);
    EXPECT_EQ(lines.front(), "A");
    EXPECT_EQ(lines.back(), "Z");
}

TEST_F(TListFormTest, InsertsAtEachPositionWithoutSelectingAnything) {
    // In Result each name ends with a semicolon and has one dot for each level below the top: .q1
    // is a child of Q and ..1 a child of q2. A range may run downwards, as 5 to 4 and c to a do,
    // and may cross zero.
    const struct {
        const char* Case;
        bool SelectChild;
        int Position;
        const char *From, *To, *Prefix;
        const char* Result;
    } cases[] = {
        {"under a top-level section", false, 0, "1", "3", "", "P;1;2;3;Q;.q1;.q2;R;"},
        {"under the last child: at the end of its parent", true, 0, "5", "4", "",
         "P;Q;.q1;.q2;.5;.4;R;"},
        {"before", false, 1, "c", "a", "x", "xc;xb;xa;P;Q;.q1;.q2;R;"},
        {"level down appends after the children", false, 2, "-1", "1", "", "P;Q;.q1;.q2;.-1;.0;.1;R;"},
        {"level down on a leaf", true, 2, "1", "2", "", "P;Q;.q1;.q2;..1;..2;R;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        Roots({"P", "Q", "R"});
        TTreeNode* q = Tree().Root(1);
        Notebook().AddMode = 0;
        Tree().AddChild(q, "q1");
        TTreeNode* q2 = Tree().AddChild(q, "q2");
        // Set to a value other than the one used to build the tree, so that the check after the
        // insertion shows the command leaving this setting alone.
        Notebook().AddMode = 3;
        // The child cases select q2, level down otherwise selects Q, and the rest select P. Under
        // therefore puts the new sections right after the selected one, at its own level.
        TTreeNode* selected = c.SelectChild ? q2 : (c.Position == 2 ? q : Tree().Root(0));
        Form->SelectSection(selected);
        Notebook().SetModified(false);
        Idle();
        const auto back = Notebook().BackList;
        // The spies are made after the selection has settled, so they count only what the
        // insertion itself emits.
        QSignalSpy inserted(Form->Model, &QAbstractItemModel::rowsInserted);
        QSignalSpy current(Form->Model, &TSectionModel::currentNodeChanged);

        // Registered before the key is sent, since F6 returns only when the dialog has closed.
        WhenShown<TListForm>([&](TListForm& f) {
            Fill(f, c.Prefix, c.From, c.To, "", c.Position);
            QTest::mouseClick(f.OkButton, Qt::LeftButton);
        });
        Key(Form->TV, Qt::Key_F6);
        EXPECT_EQ(Names(), c.Result);
        // All the new sections arrive as one range of rows, so the count is 1 however many there
        // are.
        EXPECT_EQ(inserted.count(), 1) << "one model change";
        EXPECT_EQ(current.count(), 0);
        EXPECT_EQ(Tree().Selected(), selected);
        EXPECT_EQ(Notebook().BackList, back);
        EXPECT_FALSE(Form->TV->IsEditing());
        EXPECT_EQ(Notebook().AddMode, 3);
        EXPECT_TRUE(Notebook().Modified());
        // Only the two level-down cases leave the selected section with children; it must then be
        // open so that they can be seen.
        if (selected->HasChildren()) {
            EXPECT_TRUE(Form->TV->isExpanded(Form->Model->IndexFromNode(selected)));
        }
    }
}

TEST_F(TListFormTest, NamesFromPrefixRangeAndPostfix) {
    // Of a longer text only the first letter counts: AB to AC is A to A and gives the single name
    // "A.". Equal ends, as 7 to 7, also give one name.
    const struct {
        const char *Prefix, *From, *To, *Postfix;
        const char* Result;
    } cases[] = {
        {"", "A", "Z", "", "S;A;B;C;D;E;F;G;H;I;J;K;L;M;N;O;P;Q;R;S;T;U;V;W;X;Y;Z;"},
        {"Chapter ", "1", "12", "",
         "S;Chapter 1;Chapter 2;Chapter 3;Chapter 4;Chapter 5;Chapter 6;Chapter 7;Chapter 8;"
         "Chapter 9;Chapter 10;Chapter 11;Chapter 12;"},
        {"", "AB", "AC", ".", "S;A.;"},
        {"(", "7", "7", ")", "S;(7);"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.From);
        Roots({"S"});
        WhenShown<TListForm>([&](TListForm& f) {
            Fill(f, c.Prefix, c.From, c.To, c.Postfix);
            // Return in an edit box presses the default button, so this covers OK by keyboard.
            QTest::keyClick(f.ToEdit, Qt::Key_Return);
        });
        Key(Form->TV, Qt::Key_F6);
        EXPECT_EQ(Names(), c.Result);
    }
    // Cyrillic letters through the code page: A to Ve.
    Roots({"S"});
    WhenShown<TListForm>([&](TListForm& f) {
        Fill(f, "", "\xD0\x90", "\xD0\x92", ""); // UTF-8
        f.OkButton->click();
    });
    Key(Form->TV, Qt::Key_F6);
    // Names are held as bytes of the code page, so the three letters typed as UTF-8 come back as
    // C0, C1 and C2, consecutive codes in 1251.
    EXPECT_EQ(Names(), "S;\xC0;\xC1;\xC2;");
}

TEST_F(TListFormTest, BadBoxesShowTheErrorAndKeepTheDialogOpen) {
    Roots({"S"});
    WhenShown<TListForm>([&](TListForm& f) {
        // One answer for each of the three refusals. The count of 3 at the end shows that the
        // corrected list asked nothing more.
        Questions.Buttons = {IDOK, IDOK, IDOK};
        Fill(f, "", "1", "", "");
        f.OkButton->click();
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(Questions.LastText(), "Value must be between 0 and 2147483647.");
        EXPECT_EQ(Questions.Asked.back().Caption, "Lumko");
        EXPECT_EQ(f.FromEdit->text(), "1") << "contents kept";
        // Text the code page cannot hold.
        Fill(f, "\xE4\xB8\xAD", "1", "3", "");
        f.OkButton->click();
        EXPECT_TRUE(f.isVisible());
        EXPECT_TRUE(Questions.LastText().contains("code page cannot hold")) << Questions.LastText().toStdString();
        // Too long, refused without a question.
        Fill(f, "", "999999999", "-99999999", "");
        f.OkButton->click();
        EXPECT_TRUE(f.isVisible());
        // Both ends count: 999999999 + 99999999 + 1 = 1099999999. This is the longest range the
        // nine-character boxes can express.
        EXPECT_EQ(Questions.LastText().toStdString(),
                  "This creates 1099999999 sections; a list can hold at most 1000000. Choose a "
                  "shorter range.");
        // Corrected, it generates.
        Fill(f, "", "1", "3", "");
        f.OkButton->click();
        EXPECT_FALSE(f.isVisible());
    });
    Key(Form->TV, Qt::Key_F6);
    EXPECT_EQ(Names(), "S;1;2;3;");
    EXPECT_EQ(Questions.Asked.size(), 3u);
}

TEST_F(TListFormTest, CancelAndEscapeLeaveTheNotebookUntouched) {
    for (bool escape : {false, true}) {
        Roots({"S"});
        WhenShown<TListForm>([&](TListForm& f) {
            // The boxes hold a valid range, so an empty result comes from cancelling and not from
            // bad input.
            Fill(f, "", "1", "5", "");
            if (escape)
                QTest::keyClick(f.FromEdit, Qt::Key_Escape);
            else
                f.CancelButton->click();
            EXPECT_FALSE(f.isVisible());
        });
        Key(Form->TV, Qt::Key_F6);
        EXPECT_EQ(Names(), "S;");
        EXPECT_FALSE(Notebook().Modified());
    }
}

TEST_F(TListFormTest, AsksBeforeALongList) {
    Roots({"S"});
    // No: nothing is made and the dialog stays for a shorter range, or Cancel.
    WhenShown<TListForm>([&](TListForm& f) {
        Questions.Buttons = {IDNO};
        // 1001 is the smallest count that brings the question; the last part of this test makes
        // exactly 1000 without one.
        Fill(f, "", "1", "1001", "");
        f.OkButton->click();
        EXPECT_TRUE(f.isVisible());
        ASSERT_EQ(Questions.Asked.size(), 1u);
        EXPECT_EQ(Questions.LastText(), "This creates 1001 sections. Continue?");
        EXPECT_EQ(Questions.Asked.back().Flags, unsigned(MB_YESNO | MB_ICONQUESTION));
        f.CancelButton->click();
    });
    Key(Form->TV, Qt::Key_F6);
    EXPECT_EQ(Tree().Count(), 1);
    EXPECT_FALSE(Notebook().Modified());

    // Yes: all of them, in one model change; exactly 1000 asks nothing.
    Reactivate();
    QSignalSpy inserted(Form->Model, &QAbstractItemModel::rowsInserted);
    WhenShown<TListForm>([&](TListForm& f) {
        Questions.Buttons = {IDYES};
        // Counts down from n5000 to n1 as children of S. S is node 0, so n5000 is node 1 and n1 is
        // node 5000, and the tree has 5001 nodes in all.
        Fill(f, "n", "5000", "1", "", 2);
        f.OkButton->click();
    });
    Key(Form->TV, Qt::Key_F6);
    ASSERT_EQ(Tree().Count(), 5001);
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(Tree().NodeAt(1)->Text(), "n5000");
    EXPECT_EQ(Tree().NodeAt(5000)->Text(), "n1");
    EXPECT_EQ(Questions.Asked.size(), 2u);
    Reactivate();
    WhenShown<TListForm>([&](TListForm& f) {
        Fill(f, "", "1", "1000", "");
        f.OkButton->click();
    });
    Key(Form->TV, Qt::Key_F6);
    EXPECT_EQ(Tree().Count(), 6001);
    // Still the two questions from before: the 1000 sections, placed after S this time, were made
    // without asking.
    EXPECT_EQ(Questions.Asked.size(), 2u);
}

// Small parts and an immediate progress window, so that a short list shows it.
struct TListProgressTest : TSortListFixture {
    // These settings are static and shared by the whole process, so the destructor has to put them
    // back or later tests would run with small parts.
    TListProgressTest() {
        TSortCommands::ChunkSize = 100;
        TSortCommands::ProgressDelayMs = 0;
    }
    ~TListProgressTest() override {
        TSortCommands::ChunkSize = Chunk;
        TSortCommands::ProgressDelayMs = Delay;
    }
    // Presses Cancel in the progress window once it is up, if cancel is set.
    void WatchProgress(bool cancel) {
        // Polls on each turn of the event loop, because the progress window exists only while an
        // insertion is running. Being a child of the form, the timer goes with it if the window
        // never appears.
        auto* timer = new QTimer(Form.get());
        timer->setInterval(0);
        QObject::connect(timer, &QTimer::timeout, [this, timer, cancel] {
            auto* progress = Form->findChild<QProgressDialog*>("ListProgress");
            if (!progress)
                return;
            Seen = true;
            if (cancel)
                progress->cancel();
            // The timer is inside its own signal here, so it must not be deleted at once; stopping
            // it prevents another call before the deferred deletion.
            timer->deleteLater();
            timer->stop();
        });
        timer->start();
    }
    // Member initializers run before the constructor's body, so these hold the values from before
    // the change. Assigning them in the body after the change would lose the originals.
    int Chunk = TSortCommands::ChunkSize, Delay = TSortCommands::ProgressDelayMs;
    bool Seen = false;
};

TEST_F(TListProgressTest, CancelledInsertionIsTakenBack) {
    Roots({"S", "T"});
    Notebook().AddMode = 0;
    Tree().AddChild(Tree().Root(0), "s1");
    Notebook().AddMode = 3;
    Notebook().SetModified(false);
    QSignalSpy inserted(Form->Model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(Form->Model, &QAbstractItemModel::rowsRemoved);
    WhenShown<TListForm>([&](TListForm& f) {
        Fill(f, "", "1", "1000", "", 2);
        f.OkButton->click();
        // Started once OK has closed the dialog but before its event loop has returned, so the
        // timer is already waiting when the insertion begins.
        WatchProgress(true);
    });
    Key(Form->TV, Qt::Key_F6);
    EXPECT_TRUE(Seen);
    EXPECT_GE(inserted.count(), 1);
    // 1000 sections in parts of 100 would take ten insertions, so fewer than ten means that Cancel
    // took effect on the way.
    EXPECT_LT(inserted.count(), 10) << "stopped before the end";
    EXPECT_EQ(removed.count(), 1) << "what was made goes in one change";
    // The child s1 was there before and stays: taking back removes only the sections this
    // insertion made.
    EXPECT_EQ(Names(), "S;.s1;T;");
    EXPECT_FALSE(Notebook().Modified());
    EXPECT_EQ(Notebook().AddMode, 3);
    // The view must be painting again after a cancelled run too, or the tree would look frozen.
    EXPECT_TRUE(Form->TV->updatesEnabled());
    EXPECT_EQ(Tree().Selected()->Text(), "S");

    // Not cancelled, the progress window goes and every section stays.
    Reactivate();
    Seen = false;
    WhenShown<TListForm>([&](TListForm& f) {
        Fill(f, "", "1", "1000", "", 2);
        f.OkButton->click();
        WatchProgress(false);
    });
    Key(Form->TV, Qt::Key_F6);
    EXPECT_TRUE(Seen);
    // S, T and s1 make 3, and the 1000 new ones bring it to 1003. Child 0 of S is s1, so child
    // 1000 is the last one made.
    EXPECT_EQ(Tree().Count(), 1003);
    EXPECT_EQ(Tree().Root(0)->Child(1000)->Text(), "1000");
    EXPECT_TRUE(Notebook().Modified());
    Idle();
    auto* progress = Form->findChild<QProgressDialog*>("ListProgress");
    // The window may be deleted or merely hidden by now; either will do.
    EXPECT_TRUE(!progress || !progress->isVisible());
}
