// The find-section dialog as a user meets it: F7, typing into its box, the two options, the
// keys that move in the list, choosing entries, and entries whose sections are gone.
#include <QCheckBox>
#include <QLineEdit>
#include <QListView>
#include <vector>

#include "FormFixture.h"
#include "navigator/SearchNodeForm.h"
#include "navigator/SearchNodeModel.h"
#include "shell/ColorButton.h"

namespace {

struct TSearchNodeFormTest : TFormFixture {
    TSearchNodeFormTest() {
        // A notebook with a collapsed branch and names in two alphabets.
        TNotebook nb;
        nb.AddMode = 0;
        nb.Tree().AddRoot("Alpha");
        TTreeNode* beta = nb.Tree().AddRoot("beta");
        nb.Tree().AddChild(beta, "ALPHABET");
        nb.Tree().AddRoot("gamma alpha");
        nb.Tree().AddRoot(EncodeUtf8("Привет мир", TCodePage::Win1251).Bytes);
        nb.Tree().AddRoot(EncodeUtf8("мир", TCodePage::Win1251).Bytes);
        nb.SaveNotebook(StdPath("find.nib"));
        Form->OpenFile(Path("find.nib"));
        Idle();
        Dialog = Form->findChild<TSearchNodeForm*>();
    }
    void Open() {
        // As the window manager does once the dialog is gone.
        Form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(Form.get()));
        Key(Form->TV, Qt::Key_F7);
        ASSERT_TRUE(Dialog->isVisible());
    }
    QStringList Entries() const {
        QStringList out;
        for (int i = 0; i < Dialog->Model()->rowCount(); ++i)
            out << Dialog->Model()->index(i).data().toString();
        return out;
    }
    int Selected() const {
        const QModelIndexList rows = Dialog->ListBox->selectionModel()->selectedRows();
        return rows.isEmpty() ? -1 : rows.first().row();
    }
    void SetText(const QString& text) {
        Dialog->Edit->selectAll();
        if (text.isEmpty())
            Key(Dialog->Edit, Qt::Key_Backspace);
        else
            TypeInto(Dialog->Edit, text);
    }
    // A click on the box itself (the check box takes clicks on its box and caption only).
    void Click(QCheckBox* box) {
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
        Idle();
    }
    QString Current() {
        return QString::fromStdU16String(DecodeToUtf16(Tree().Selected()->Text(), TCodePage::Win1251));
    }
    TTreeNode* Section(const char* name) {
        for (TTreeNode* n = Tree().GetFirstNode(); n; n = n->GetNext())
            if (n->Text() == name)
                return n;
        return nullptr;
    }

    TSearchNodeForm* Dialog = nullptr;
};

const QStringList All{"Alpha", "beta", "ALPHABET", "gamma alpha", "Привет мир", "мир"};

TEST_F(TSearchNodeFormTest, F7ShowsEverySectionInTreeOrderWithTheFirstSelected) {
    ASSERT_NE(Dialog, nullptr);
    EXPECT_FALSE(Dialog->isVisible()) << "hidden at start";
    EXPECT_EQ(Form->Action(QStringLiteral("NaviFind"))->text(), "Find section...");
    Open();
    EXPECT_EQ(Dialog->windowTitle(), "Find section");
    EXPECT_EQ(Dialog->parentWidget(), Form.get()) << "kept above the main window";
    EXPECT_FALSE(Dialog->isModal());
    EXPECT_EQ(Dialog->CancelBtn->Kind(), cbkCancel);
    EXPECT_EQ(Entries(), All) << "collapsed sections' descendants included";
    EXPECT_EQ(Selected(), 0);
    EXPECT_EQ(QApplication::focusWidget(), Dialog->Edit);
    EXPECT_FALSE(Dialog->chbFromBegining->isChecked());
    EXPECT_FALSE(Dialog->chbMathCase->isChecked());
    EXPECT_EQ(Form->findChildren<TSearchNodeForm*>().size(), 1);
}

TEST_F(TSearchNodeFormTest, PatternsWithCaseAndAnchorOptions) {
    Open();
    const struct {
        const char* Pattern;
        bool Anchor;
        bool MatchCase;
        QStringList Expected;
    } cases[] = {
        {"alpha", false, false, {"Alpha", "ALPHABET", "gamma alpha"}},
        {"alpha", false, true, {"gamma alpha"}},
        {"alpha", true, false, {"Alpha", "ALPHABET"}},
        {"ALPHA", true, true, {"ALPHABET"}},
        {"a", true, false, {"Alpha", "ALPHABET"}}, // "Alpha" holds it at the start and later
        {"МИР", false, false, {"Привет мир", "мир"}},
        {"мир", true, false, {"мир"}},
        {"МИР", false, true, {}},
        {"xyz", false, false, {}},
        {"", true, true, All},
    };
    for (const auto& c : cases) {
        // A click on Anchor refills at once; Case sensitive waits for the next keystroke.
        if (Dialog->chbMathCase->isChecked() != c.MatchCase)
            Click(Dialog->chbMathCase);
        if (Dialog->chbFromBegining->isChecked() != c.Anchor)
            Click(Dialog->chbFromBegining);
        SetText(QString::fromUtf8(c.Pattern));
        EXPECT_EQ(Entries(), c.Expected) << c.Pattern << " anchor " << c.Anchor << " case " << c.MatchCase;
        EXPECT_EQ(Selected(), -1) << "typing selects nothing";
    }
}

TEST_F(TSearchNodeFormTest, CaseOptionWaitsForTheNextFillAnchorRefillsAtOnce) {
    Open();
    SetText(QStringLiteral("alpha"));
    ASSERT_EQ(Entries().size(), 3);
    Click(Dialog->chbMathCase);
    EXPECT_EQ(Entries().size(), 3);
    Click(Dialog->chbFromBegining);
    EXPECT_EQ(Entries(), QStringList{}) << "case sensitive and anchored: no name begins with alpha";
    Click(Dialog->chbFromBegining);
    EXPECT_EQ(Entries(), QStringList{"gamma alpha"});

    // Hiding keeps text and options; showing again lists everything, first entry selected.
    Key(Dialog->Edit, Qt::Key_Escape);
    EXPECT_FALSE(Dialog->isVisible());
    Open();
    EXPECT_EQ(Dialog->Edit->text(), "alpha");
    EXPECT_TRUE(Dialog->chbMathCase->isChecked());
    EXPECT_EQ(Entries(), All);
    EXPECT_EQ(Selected(), 0);
}

TEST_F(TSearchNodeFormTest, KeysMoveInTheListNotInTheBox) {
    Open();
    SetText(QStringLiteral("a")); // Alpha, beta, ALPHABET, gamma alpha: four entries
    ASSERT_EQ(Entries().size(), 4);
    Dialog->Edit->setCursorPosition(1);
    const int page = Dialog->ListBox->viewport()->height() / Dialog->ListBox->sizeHintForRow(0);
    ASSERT_GE(page, 5) << "the list shows a page of more than four rows";
    const struct {
        int Key;
        int Expected;
    } steps[] = {
        {Qt::Key_Up, -1},      // nothing selected: nothing
        {Qt::Key_Down, 0},     // the first entry
        {Qt::Key_Up, 0},       // already at the top
        {Qt::Key_PageDown, 3}, // min(n - 1, i + page - 1)
        {Qt::Key_Down, 3},     // already at the bottom
        {Qt::Key_Up, 2},
        {Qt::Key_PageUp, 0},   // max(0, i - page + 1)
        {Qt::Key_End, 3},
        {Qt::Key_Home, 0},
    };
    for (const auto& s : steps) {
        Key(Dialog->Edit, s.Key);
        EXPECT_EQ(Selected(), s.Expected) << QKeySequence(s.Key).toString().toStdString();
    }
    EXPECT_EQ(Dialog->Edit->cursorPosition(), 1) << "the caret does not move";
    EXPECT_EQ(Dialog->Edit->text(), "a");
    Key(Dialog->Edit, Qt::Key_B);
    EXPECT_EQ(Dialog->Edit->text(), "ab") << "other keys reach the box";
    EXPECT_EQ(Entries(), QStringList{"ALPHABET"});
    Key(Dialog->Edit, Qt::Key_End);
    EXPECT_EQ(Selected(), 0);
    SetText(QStringLiteral("xyz"));
    for (int key : {Qt::Key_End, Qt::Key_Home, Qt::Key_PageDown, Qt::Key_PageUp, Qt::Key_Down})
        Key(Dialog->Edit, key);
    EXPECT_EQ(Selected(), -1) << "an empty list selects nothing";
}

TEST_F(TSearchNodeFormTest, EnterAndDoubleClickSelectTheSectionAndTheDialogStays) {
    Open();
    SetText(QStringLiteral("alpha"));
    Key(Dialog->Edit, Qt::Key_Return);
    EXPECT_EQ(Current(), "Alpha") << "nothing selected in the list: Enter does nothing";
    Key(Dialog->Edit, Qt::Key_End);
    Key(Dialog->Edit, Qt::Key_Return);
    EXPECT_EQ(Current(), "gamma alpha");
    EXPECT_TRUE(Dialog->isVisible());
    EXPECT_EQ(Entries().size(), 3) << "the list is kept";
    EXPECT_EQ(Notebook().BackList.front(), Tree().Selected()) << "a visit like any other";

    // ALPHABET sits in a collapsed branch; choosing it shows it.
    const QRect row = Dialog->ListBox->visualRect(Dialog->Model()->index(1));
    // QTest's double click lacks the first press that selects the row.
    QTest::mouseClick(Dialog->ListBox->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_EQ(Current(), "gamma alpha") << "a single click only selects the entry";
    QTest::mouseDClick(Dialog->ListBox->viewport(), Qt::LeftButton, {}, row.center());
    Idle();
    EXPECT_EQ(Current(), "ALPHABET");
    EXPECT_EQ(Form->TV->currentIndex(), Form->Model->IndexFromNode(Tree().Selected()));
    EXPECT_TRUE(Dialog->isVisible());

    QTest::mouseClick(Dialog->CancelBtn, Qt::LeftButton);
    Idle();
    EXPECT_FALSE(Dialog->isVisible());
    EXPECT_EQ(Current(), "ALPHABET");
}

TEST_F(TSearchNodeFormTest, EntriesOfDeletedSectionsDoNothing) {
    Open();
    SetText(QStringLiteral("alpha"));
    ASSERT_EQ(Entries().size(), 3);
    Tree().Select(Section("Alpha"));
    // beta goes with its child ALPHABET; new sections may take the freed addresses.
    Tree().Delete(Section("beta"));
    Tree().Delete(Section("gamma alpha"));
    for (int i = 0; i < 20; ++i)
        Tree().AddRoot("new " + std::to_string(i));
    Tree().Select(Section("Alpha"));
    Idle();
    EXPECT_EQ(Entries().size(), 3) << "the list does not follow the tree";
    for (int row : {1, 2}) {
        Dialog->ListBox->setCurrentIndex(Dialog->Model()->index(row));
        Key(Dialog->Edit, Qt::Key_Return);
        EXPECT_EQ(Current(), "Alpha") << row;
        EXPECT_EQ(Dialog->Model()->Section(row), nullptr);
    }
    EXPECT_EQ(Dialog->Model()->Section(0), Section("Alpha"));

    // Opening another notebook frees every section the list names.
    Questions.Buttons = {IDNO};
    Form->OpenFile(Path("find.nib"));
    Idle();
    Dialog->ListBox->setCurrentIndex(Dialog->Model()->index(0));
    TTreeNode* before = Tree().Selected();
    Key(Dialog->Edit, Qt::Key_Return);
    EXPECT_EQ(Tree().Selected(), before);
    EXPECT_EQ(Dialog->Model()->Section(0), nullptr);
    // The next fill sees the new tree.
    SetText(QStringLiteral("alpha"));
    Key(Dialog->Edit, Qt::Key_Down);
    Key(Dialog->Edit, Qt::Key_Down);
    Key(Dialog->Edit, Qt::Key_Return);
    EXPECT_EQ(Current(), "ALPHABET");
}

} // namespace
