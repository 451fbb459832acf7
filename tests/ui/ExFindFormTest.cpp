/*
 * Drives the find and replace dialog through its own boxes, buttons and keys and checks what it
 * does to the editor, the tree and the notebook. A test loads text straight into the editor or
 * opens a notebook of several sections, fills in a request, presses a button and compares
 * selection, text and messages. The dialog belongs to the main window and is reached through it,
 * so its boxes keep their values from one request to the next within a test. Message boxes are
 * answered from a queue, which has to be filled before the click that raises them.
 */
#include "editor/ExFindForm.h"
#include "editor/SearchResults.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTabBar>
#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

#include "FormFixture.h"
#include "shell/ColorButton.h"

namespace {

// Helpers to open sections, place the caret and fill in the dialog. Positions are counted in
// characters of the shown section from 0, and a selection is given as start and end.
struct TExFindFormTest : TFormFixture {
    // Looked up anew on each call and owned by the window: neither this function nor a reference
    // it returned may be used once Form is gone.
    TExFindForm& F() { return *Form->findChild<TExFindForm*>(QStringLiteral("ExFindForm")); }

    // Opens a notebook of top-level sections (a name starting with '.' is a child of the one
    // before), each with its text; the first is shown.
    void OpenSections(const std::vector<std::pair<std::string, std::string>>& sections) {
        // The sections are built in a separate notebook, saved and opened from the file, so the
        // window gets them the same way as a user's notebook.
        TNotebook nb;
        nb.AddMode = 0;
        TTreeNode* last = nullptr;
        for (const auto& [name, text] : sections) {
            // The dot only marks a child and is cut from the name. With no top-level section
            // before it, such a name becomes a top-level section itself, dot included.
            TTreeNode* n = name[0] == '.' && last ? nb.Tree().AddChild(last, name.substr(1))
                                                   : nb.Tree().AddRoot(name);
            // Only a top-level section becomes the parent for what follows, so several dotted
            // names in a row are siblings, not a chain.
            if (name[0] != '.')
                last = n;
            // The content is set as stored bytes, in the code page and with CR LF breaks, not as
            // the editor shows it.
            n->Data()->Content = text;
        }
        nb.SaveNotebook(StdPath("find.nib"));
        Form->OpenFile(Path("find.nib"));
        Idle();
    }
    void SetText(const QString& text) {
        // setPlainText() also clears the undo history and puts the caret at the start.
        Form->RE->setPlainText(text);
        Idle();
    }
    // Without an end this sets a bare caret; -1 stands for "same as start".
    void Caret(int start, int end = -1) {
        Form->Editor().SetSelection(start, end < 0 ? start : end);
    }
    std::pair<int, int> Selection() {
        int32_t s = 0, e = 0;
        Form->Editor().GetSelection(s, e);
        return {s, e};
    }
    // Opens the dialog on a page with a request.
    void Prepare(TExFindForm::TPage page, const QString& text, int direction = 0,
                 bool allSections = false, bool matchCase = false, bool wholeWord = false) {
        // The page is opened first and the request filled in after it, so the request holds
        // whatever the boxes had before. The replacement and the prompt box are not touched: a
        // test that depends on them sets them itself.
        F().ShowFindDialog(page);
        F().FindComboBox->setEditText(text);
        // The direction is 0 for down, 1 for up and 2 for everywhere.
        F().DirectionComboBox->setCurrentIndex(direction);
        F().CheckAllFile->setChecked(allSections);
        F().CheckMatchCase->setChecked(matchCase);
        F().CheckWholeWord->setChecked(wholeWord);
        Idle();
    }
    std::string SelectedName() { return std::string(Tree().Selected()->Text()); }
};

TEST_F(TExFindFormTest, PagesLayoutsAndDefaultButtons) {
    ASSERT_FALSE(F().isVisible()); // built with the window, hidden
    Key(Form->RE, Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(F().isVisible());
    EXPECT_EQ(F().windowTitle(), QStringLiteral("Find and Replace"));
    // The pages are numbered 0 for Find, 1 for Replace and 2 for Go to.
    EXPECT_EQ(F().TabControl->currentIndex(), 0);
    EXPECT_EQ(F().LabelFind->text(), QStringLiteral("&Text to find:"));
    EXPECT_FALSE(F().ReplaceComboBox->isVisible());
    EXPECT_TRUE(F().CheckAllFile->isVisible());
    EXPECT_FALSE(F().GoToComboBox->isVisible());
    EXPECT_TRUE(F().FindButton->isDefault());
    EXPECT_TRUE(F().FindComboBox->hasFocus());
    // Find, Replace and Replace all follow the find box.
    EXPECT_FALSE(F().FindButton->isEnabled());
    // The letter goes to whatever has the focus, so this works only because opening the dialog put
    // it into the find box.
    Type(QStringLiteral("x"));
    EXPECT_TRUE(F().FindButton->isEnabled());
    Key(Qt::Key_Backspace);
    EXPECT_FALSE(F().FindButton->isEnabled());
    // The find box is empty again, and Go to must not care.
    EXPECT_TRUE(F().GoToButton->isEnabled());

    // Ctrl+G in the dialog turns to the Go to page.
    Key(Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(F().TabControl->currentIndex(), 2);
    EXPECT_EQ(F().LabelFind->text(), QStringLiteral("&Line number:"));
    EXPECT_TRUE(F().GoToComboBox->isVisible());
    EXPECT_TRUE(F().CharComboBox->isVisible());
    EXPECT_FALSE(F().CheckAllFile->isVisible());
    EXPECT_FALSE(F().FindComboBox->isVisible());
    EXPECT_TRUE(F().GoToButton->isDefault());
    EXPECT_TRUE(F().GoToComboBox->hasFocus());

    Key(Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(F().TabControl->currentIndex(), 1);
    EXPECT_TRUE(F().ReplaceComboBox->isVisible());
    EXPECT_TRUE(F().CheckAllFile->isVisible());
    EXPECT_TRUE(F().FindButton->isDefault());
    // On this page the default button follows the focus: Return in the replacement box replaces,
    // Return in the find box finds.
    F().ReplaceComboBox->setFocus();
    Idle();
    EXPECT_TRUE(F().ReplaceButton->isDefault());
    F().FindComboBox->setFocus();
    Idle();
    EXPECT_TRUE(F().FindButton->isDefault());

    // A tab click applies that page's layout too.
    F().TabControl->setCurrentIndex(0);
    Idle();
    EXPECT_FALSE(F().ReplaceComboBox->isVisible());
    Key(Qt::Key_Escape);
    EXPECT_FALSE(F().isVisible());
}

// The letters go to the dialog's window, as a keyboard's keys do.
TEST_F(TExFindFormTest, AcceleratorLettersReachTheirControls) {
    // A button's letter clicks it a moment later, as a pressed button shows.
    const auto AltKey = [this](int key) {
        Key(&F(), key, Qt::AltModifier);
        // A button pressed by its letter is clicked through animateClick(), which holds it down
        // for 100 ms. The wait is longer, so the click has happened when the caller goes on.
        QTest::qWait(150);
        Idle();
    };
    Key(Form->RE, Qt::Key_R, Qt::ControlModifier);
    // Qt delivers Alt shortcuts only within the active window, and becoming active can take a
    // moment after showing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&F()));
    AltKey(Qt::Key_W);
    EXPECT_TRUE(F().ReplaceComboBox->hasFocus());
    AltKey(Qt::Key_T);
    EXPECT_TRUE(F().FindComboBox->hasFocus());
    AltKey(Qt::Key_D);
    EXPECT_TRUE(F().DirectionComboBox->hasFocus());
    AltKey(Qt::Key_S);
    EXPECT_TRUE(F().CheckMatchCase->isChecked());
    AltKey(Qt::Key_O);
    EXPECT_TRUE(F().CheckWholeWord->isChecked());
    AltKey(Qt::Key_P);
    EXPECT_TRUE(F().CheckPrompt->isChecked());
    // On the Find page, where Replace is hidden, Alt+E is "Each section" alone.
    Key(Qt::Key_F, Qt::ControlModifier);
    AltKey(Qt::Key_E);
    EXPECT_TRUE(F().CheckAllFile->isChecked());
    // Alt+A is Replace all: it hides the dialog.
    SetText(QStringLiteral("a a"));
    Key(Qt::Key_R, Qt::ControlModifier);
    TypeInto(F().FindComboBox, QStringLiteral("a"));
    // The letters tried above left all four boxes ticked. The prompt would ask a question here,
    // and the others would change what is searched, so they are cleared.
    F().CheckPrompt->setChecked(false);
    F().CheckAllFile->setChecked(false);
    F().CheckMatchCase->setChecked(false);
    F().CheckWholeWord->setChecked(false);
    TypeInto(F().ReplaceComboBox, QStringLiteral("b"));
    AltKey(Qt::Key_A);
    EXPECT_FALSE(F().isVisible());
    EXPECT_EQ(EditorText(), QStringLiteral("b b"));
    // Alt+I is Find all: the results pane lists both matches.
    F().ShowFindDialog(TExFindForm::FindPage);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&F()));
    TypeInto(F().FindComboBox, QStringLiteral("b"));
    AltKey(Qt::Key_I);
    auto* results = Form->findChild<TSearchResults*>(QStringLiteral("SearchResults"));
    ASSERT_TRUE(results);
    // The search goes on while events are processed, so the loop keeps them coming. Its limit
    // turns a search that never finishes into a failure instead of a hang.
    for (int i = 0; i < 10000 && results->Running(); ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(results->RowCount(), 2);
}

TEST_F(TExFindFormTest, FindInTheSectionPerDirection) {
    SetText(QStringLiteral("ab Ab ab"));
    const struct {
        int Direction;
        // The matches lie at 0, 3 and 6, the middle one in another case. Down takes the first that
        // starts at or after the caret, so from 7 there is none and nothing wraps round. Up takes
        // the last that ends at or before it, so from 5 that is 3 to 5, or 0 to 2 when case
        // counts. Everywhere ignores the caret.
        int Caret;
        bool MatchCase;
        std::pair<int, int> Expected; // {-1,-1}: not found
    } cases[] = {
        {0, 0, false, {0, 2}}, {0, 1, false, {3, 5}}, {0, 1, true, {6, 8}},
        {0, 7, false, {-1, -1}}, {1, 8, false, {6, 8}}, {1, 5, false, {3, 5}},
        {1, 5, true, {0, 2}}, {1, 1, false, {-1, -1}}, {2, 7, false, {0, 2}},
    };
    for (const auto& c : cases) {
        Caret(c.Caret);
        Prepare(TExFindForm::FindPage, QStringLiteral("ab"), c.Direction, false, c.MatchCase);
        // An answer is queued only where a message is expected; a found match raises none.
        if (c.Expected.first < 0)
            Questions.Buttons = {IDOK};
        F().FindButton->click();
        Idle();
        if (c.Expected.first < 0) {
            EXPECT_EQ(Questions.LastText(), QStringLiteral("Text not found. Search complete."));
            EXPECT_EQ(Questions.Asked.back().Flags, unsigned(MB_OK | MB_ICONINFORMATION));
            EXPECT_EQ(Questions.Asked.back().Caption, QStringLiteral("Find and Replace"));
            // A failed search must leave the caret where it was.
            EXPECT_EQ(Selection(), std::make_pair(c.Caret, c.Caret));
        } else {
            EXPECT_EQ(Selection(), c.Expected) << c.Direction << " from " << c.Caret;
        }
        EXPECT_TRUE(F().isVisible()); // Find leaves the dialog open
    }
    // Down pressed again and again steps through the matches; Everywhere stays on the first.
    Caret(0);
    Prepare(TExFindForm::FindPage, QStringLiteral("ab"));
    std::vector<int> starts;
    for (int i = 0; i < 3; ++i) {
        F().FindButton->click();
        starts.push_back(Selection().first);
    }
    EXPECT_EQ(starts, (std::vector<int>{0, 3, 6}));
    F().DirectionComboBox->setCurrentIndex(2);
    F().FindButton->click();
    F().FindButton->click();
    EXPECT_EQ(Selection(), std::make_pair(0, 2));
    // Whole words.
    SetText(QStringLiteral("concat cat"));
    // The "cat" inside "concat", at 3 to 6, is passed over; the separate word starts at 7.
    Caret(0);
    Prepare(TExFindForm::FindPage, QStringLiteral("cat"), 0, false, false, true);
    F().FindButton->click();
    EXPECT_EQ(Selection(), std::make_pair(7, 10));
}

TEST_F(TExFindFormTest, HistoryOfFiftyCaseInsensitiveWithoutReordering) {
    SetText(QStringLiteral("abc"));
    // Everywhere is chosen so that the second press finds the text again, wherever the first left
    // the caret.
    Prepare(TExFindForm::FindPage, QStringLiteral("abc"), 2);
    F().FindButton->click();
    F().FindComboBox->setEditText(QStringLiteral("ABC"));
    F().FindButton->click();
    // "ABC" counts as the "abc" already listed: no second entry, and the first spelling stays.
    ASSERT_EQ(F().FindComboBox->count(), 1);
    EXPECT_EQ(F().FindComboBox->itemText(0), QStringLiteral("abc"));
    // With "abc" these make 52 different texts for 50 places. The two oldest, "abc" and "t1", fall
    // out, which leaves "t51" first and "t2" last.
    for (int i = 1; i <= 51; ++i) {
        F().FindComboBox->setEditText(QStringLiteral("t%1").arg(i));
        // None of these texts occurs in "abc", so each press brings up the message and needs its
        // answer.
        Questions.Buttons = {IDOK};
        F().FindButton->click();
    }
    ASSERT_EQ(F().FindComboBox->count(), 50);
    EXPECT_EQ(F().FindComboBox->itemText(0), QStringLiteral("t51"));
    EXPECT_EQ(F().FindComboBox->itemText(49), QStringLiteral("t2"));
    // A text already there keeps its place.
    F().FindComboBox->setEditText(QStringLiteral("T10"));
    Questions.Buttons = {IDOK};
    F().FindButton->click();
    EXPECT_EQ(F().FindComboBox->itemText(0), QStringLiteral("t51"));
    // The list keeps its "t10", but the box goes on showing the spelling the user typed.
    EXPECT_EQ(F().FindComboBox->currentText(), QStringLiteral("T10"));
    // Replace records the replacement, then the find text.
    SetText(QStringLiteral("x"));
    // The text does not occur in the section, so this also shows that a request is recorded
    // whether or not it finds something.
    Prepare(TExFindForm::ReplacePage, QStringLiteral("new find"), 2);
    F().ReplaceComboBox->setEditText(QStringLiteral("r1"));
    F().ReplaceButton->click();
    EXPECT_EQ(F().ReplaceComboBox->itemText(0), QStringLiteral("r1"));
    EXPECT_EQ(F().FindComboBox->itemText(0), QStringLiteral("new find"));
}

TEST_F(TExFindFormTest, EachSectionWalksTheTreeInTreeOrder) {
    OpenSections({{"A", "no"}, {".A1", "x target"}, {"B", "none"}, {"C", "target"}});
    // Opening the notebook may have left entries of its own. With these gone the list holds just
    // the sections the search shows.
    Notebook().ClearHistory();
    TTreeNode* a = Tree().GetFirstNode();
    TTreeNode* a1 = a->Child(0);
    TTreeNode* b = Tree().Root(1);
    TTreeNode* c = Tree().Root(2);
    // The search starts in A, which has no match, and goes on to its child before the next
    // top-level section.
    Prepare(TExFindForm::FindPage, QStringLiteral("target"), 0, true);
    F().FindButton->click();
    EXPECT_EQ(Tree().Selected(), a1);
    EXPECT_EQ(Selection(), std::make_pair(2, 8));
    F().FindButton->click();
    EXPECT_EQ(Tree().Selected(), c);
    EXPECT_EQ(Selection(), std::make_pair(0, 6));
    // Each section reached entered the history, newest first.
    EXPECT_EQ(std::vector<TTreeNode*>(Notebook().BackList.begin(), Notebook().BackList.end()),
              (std::vector<TTreeNode*>{c, b, a1}));
    // Off the end of the tree: the message, and the last section stays selected.
    Questions.Buttons = {IDOK};
    F().FindButton->click();
    EXPECT_EQ(Questions.LastText(), QStringLiteral("Text not found. Search complete."));
    EXPECT_EQ(Tree().Selected(), c);
    // Up from C's start walks back: B, then A1, searched back from its end.
    Caret(0);
    F().DirectionComboBox->setCurrentIndex(1);
    F().FindButton->click();
    EXPECT_EQ(Tree().Selected(), a1);
    EXPECT_EQ(Selection(), std::make_pair(2, 8));
    // Everywhere starts by showing the first section in tree order, searched whole.
    F().DirectionComboBox->setCurrentIndex(2);
    F().FindButton->click();
    EXPECT_EQ(Tree().Selected(), a1);
    EXPECT_EQ(Selection(), std::make_pair(2, 8));
    EXPECT_EQ(Notebook().BackList[1], a); // A was shown on the way
    // Without each section nothing else is searched.
    Tree().Select(b);
    Idle();
    F().CheckAllFile->setChecked(false);
    F().DirectionComboBox->setCurrentIndex(0);
    Questions.Buttons = {IDOK};
    F().FindButton->click();
    EXPECT_EQ(Tree().Selected(), b);
}

// Sections for the walks below, with the carets the others remember lying where a search
// from them would miss every match of theirs: the walk must search the sections it enters whole.
struct TWalkNotebook {
    // The matches are at 0 to 3 and 6 to 9 in A and B, and at 2 to 5 in C; D has none, so the walk
    // also has to pass through a section without a match.
    static std::vector<std::pair<std::string, std::string>> Sections() {
        return {{"A", "key a key"}, {"B", "key b key"}, {"C", "c key c"}, {"D", "none"}};
    }
    // In the order of the sections. B's caret at its end hides both matches from a downward
    // search, A's at 0 hides both from an upward one, and C's at 4 lies inside its match and hides
    // it from either.
    static constexpr int Remembered[] = {0, 9, 4, 0};
};

TEST_F(TExFindFormTest, EachSectionSearchesTheSectionsItEntersWhole) {
    const struct {
        const char* Name;
        int Direction;
        int Start, Caret; // the section the search starts in, its caret
        // Inside a match, as in C at 4, the match counts for neither direction: it starts before
        // the caret and ends after it. Down from there finds nothing, since D is empty of matches,
        // and up goes straight to B.
        std::vector<std::string> Expected; // per press of Find: "section start-end", "-" none
    } cases[] = {
        {"down from the middle", 0, 0, 3, {"A 6-9", "B 0-3", "B 6-9", "C 2-5", "-"}},
        {"down from past the start's matches", 0, 0, 7, {"B 0-3", "B 6-9", "C 2-5", "-"}},
        {"down from inside a match", 0, 2, 4, {"-"}},
        {"up from the middle", 1, 2, 4, {"B 6-9", "B 0-3", "A 6-9", "A 0-3", "-"}},
        {"up from the last section", 1, 3, 2, {"C 2-5", "B 6-9", "B 0-3", "A 6-9", "A 0-3", "-"}},
        {"everywhere: the first match", 2, 2, 4, {"A 0-3", "A 0-3"}},
    };
    for (const auto& c : cases) {
        // Opened afresh for each case, because the walk of the case before has moved the selection
        // and the carets.
        OpenSections(TWalkNotebook::Sections());
        std::vector<TTreeNode*> nodes;
        for (int i = 0; i < 4; ++i) {
            nodes.push_back(Tree().Root(i));
            // Written straight into the section's data, before the start section is selected
            // below.
            nodes.back()->Data()->SelStart = nodes.back()->Data()->SelEnd =
                TWalkNotebook::Remembered[i];
        }
        Tree().Select(nodes[c.Start]);
        Idle();
        // The start section gets the caret of the case in place of its remembered one: it alone is
        // searched from the caret.
        Caret(c.Caret);
        Prepare(TExFindForm::FindPage, QStringLiteral("key"), c.Direction, true);
        std::vector<std::string> found;
        for (size_t press = 0; press < c.Expected.size(); ++press) {
            // After a failed search the last match is still selected, so the selection cannot tell
            // a miss from a hit. Only a new message can.
            const size_t asked = Questions.Asked.size();
            if (c.Expected[press] == "-")
                Questions.Buttons = {IDOK};
            F().FindButton->click();
            Idle();
            const auto [s, e] = Selection();
            found.push_back(Questions.Asked.size() > asked
                                ? "-"
                                : SelectedName() + " " + std::to_string(s) + "-" +
                                      std::to_string(e));
        }
        EXPECT_EQ(found, c.Expected) << c.Name;
    }
}

TEST_F(TExFindFormTest, ReplaceAllOverEachSectionReplacesInTheSectionsItEntersWhole) {
    const struct {
        const char* Name;
        int Direction;
        int Start, Caret;
        // In the section of the start, matches on the far side of the caret stay: "down" from 3
        // leaves A's first "key". "up" from 4 leaves the one in C, which ends at 5. In the
        // sections entered later every match is replaced.
        std::vector<std::string> Expected; // the sections' texts afterwards
    } cases[] = {
        {"down", 0, 0, 3, {"key a X", "X b X", "c X c", "none"}},
        {"up", 1, 2, 4, {"X a X", "X b X", "c key c", "none"}},
        {"everywhere", 2, 2, 4, {"X a X", "X b X", "c X c", "none"}},
    };
    for (const auto& c : cases) {
        OpenSections(TWalkNotebook::Sections());
        for (int i = 0; i < 4; ++i)
            Tree().Root(i)->Data()->SelStart = Tree().Root(i)->Data()->SelEnd =
                TWalkNotebook::Remembered[i];
        Tree().Select(Tree().Root(c.Start));
        Idle();
        Caret(c.Caret);
        Prepare(TExFindForm::ReplacePage, QStringLiteral("key"), c.Direction, true);
        F().ReplaceComboBox->setEditText(QStringLiteral("X"));
        F().CheckPrompt->setChecked(false);
        F().RpAllButton->click();
        Idle();
        // Each section is selected and read through the editor, which also shows that the replaced
        // text was kept when the walk moved on.
        std::vector<std::string> texts;
        for (int i = 0; i < 4; ++i) {
            Tree().Select(Tree().Root(i));
            Idle();
            texts.push_back(EditorText().toStdString());
        }
        EXPECT_EQ(texts, c.Expected) << c.Name;
        // The replacing marked the notebook. The flag is cleared so that the next case does not
        // open its file over unsaved changes.
        Notebook().SetModified(false);
    }
}

TEST_F(TExFindFormTest, EachSectionSearchesTheEditedTextOfTheShownSection) {
    OpenSections({{"A", "old"}, {"B", "old"}});
    Caret(0);
    // These letters are so far only in the editor, not yet in what the section stores. The search
    // has to look at the editor's text to find them.
    TypeInto(Form->RE, QStringLiteral("fresh "));
    // Typing left the caret behind "fresh ", from where a downward search would miss it.
    Caret(0);
    Prepare(TExFindForm::FindPage, QStringLiteral("fresh"), 0, true);
    F().FindButton->click();
    EXPECT_EQ(Tree().Selected(), Tree().GetFirstNode());
    EXPECT_EQ(Selection(), std::make_pair(0, 5));
    // A section left with edits is searched in what it stored.
    Tree().Select(Tree().Root(1));
    Idle();
    Caret(3);
    F().DirectionComboBox->setCurrentIndex(2);
    F().FindButton->click();
    EXPECT_EQ(Tree().Selected(), Tree().GetFirstNode());
    EXPECT_EQ(EditorText(), QStringLiteral("fresh old"));
}

TEST_F(TExFindFormTest, FindTextsLongerThanALineEditsDefaultAreSearchedWhole) {
    // The find text is 40,000 characters; A holds its first 32,767 (a line edit's default
    // limit) and more, but not the whole of it; B holds it after one letter.
    const std::string longText = std::string(39999, 'x') + "z";
    // A consists of x's alone, so a find text cut anywhere before its final "z" would already
    // match at A's start. Landing in B therefore proves that the whole text was compared.
    OpenSections({{"A", std::string(40000, 'x')}, {"B", "q" + longText}});
    const QString pattern = QString::fromStdString(longText);
    F().ShowFindDialog(TExFindForm::FindPage);
    F().CheckAllFile->setChecked(true);
    QGuiApplication::clipboard()->setText(pattern);
    // The key goes to the line edit inside the combo box, since that is where a length limit would
    // cut the pasted text.
    Key(F().FindComboBox->lineEdit(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(F().FindComboBox->currentText().size(), pattern.size()); // pasted whole
    Caret(0);
    F().FindButton->click();
    EXPECT_EQ(SelectedName(), "B");
    // One letter "q", then 40,000 characters: 1 to 40001.
    EXPECT_EQ(Selection(), std::make_pair(1, 40001));
    // Compared inside EXPECT_TRUE, so that a failure does not print 40,000 characters.
    EXPECT_TRUE(F().FindComboBox->itemText(0) == pattern); // recorded whole
    // The replacement box takes a long text too.
    const QString replacement(40000, QLatin1Char('r'));
    Prepare(TExFindForm::ReplacePage, pattern, 2);
    F().ReplaceComboBox->setEditText(replacement);
    F().RpAllButton->click();
    EXPECT_TRUE(EditorText() == QStringLiteral("q") + replacement);
    // Nowhere else is it found, though A begins with a cut of it.
    Tree().Select(Tree().GetFirstNode());
    Idle();
    Caret(0);
    // The replacement above removed the only full occurrence from B, so nothing is left to find in
    // any section.
    Prepare(TExFindForm::FindPage, pattern, 0, true);
    Questions.Buttons = {IDOK};
    F().FindButton->click();
    EXPECT_EQ(Questions.LastText(), QStringLiteral("Text not found. Search complete."));
}

// A check box's Alt key ticks it at once, so a key right after it sees the box ticked.
TEST_F(TExFindFormTest, CheckBoxLettersTakeEffectAtOnce) {
    OpenSections({{"A", "none"}, {"B", "target"}});
    Key(Form->RE, Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&F()));
    Type(QStringLiteral("target"));
    ASSERT_FALSE(F().CheckAllFile->isChecked());
    // No wait follows, unlike in the test of the letters above. If the box were ticked only after
    // a delay, Return would search A alone, find nothing and never reach B.
    Key(&F(), Qt::Key_E, Qt::AltModifier);
    EXPECT_TRUE(F().CheckAllFile->isChecked());
    Key(Qt::Key_Return);
    EXPECT_EQ(SelectedName(), "B");
    EXPECT_EQ(Selection(), std::make_pair(0, 6));

    const struct {
        int Key;
        TExFindForm::TPage Page;
        // A pointer to the member, so that the table can name a box and the loop can look it up in
        // the dialog.
        QCheckBox* TExFindForm::*Box;
    } cases[] = {
        {Qt::Key_S, TExFindForm::FindPage, &TExFindForm::CheckMatchCase},
        {Qt::Key_O, TExFindForm::FindPage, &TExFindForm::CheckWholeWord},
        {Qt::Key_E, TExFindForm::FindPage, &TExFindForm::CheckAllFile},
        {Qt::Key_P, TExFindForm::ReplacePage, &TExFindForm::CheckPrompt},
    };
    for (const auto& c : cases) {
        F().ShowFindDialog(c.Page);
        QCheckBox* box = F().*c.Box;
        // Compared with the state before, not with a fixed one, as the boxes keep what earlier
        // steps set: "Each section" is already ticked here and gets unticked.
        const bool before = box->isChecked();
        Key(&F(), c.Key, Qt::AltModifier);
        EXPECT_NE(box->isChecked(), before) << box->text().toStdString();
        EXPECT_TRUE(box->hasFocus()) << box->text().toStdString();
    }
}

TEST_F(TExFindFormTest, ReplaceOnceWithItsPrompt) {
    SetText(QStringLiteral("one two one"));
    Caret(0);
    Prepare(TExFindForm::ReplacePage, QStringLiteral("one"));
    F().ReplaceComboBox->setEditText(QStringLiteral("1"));
    F().CheckPrompt->setChecked(true);
    // The question comes up during the click, so its answer must be waiting beforehand.
    Questions.Buttons = {IDNO};
    F().ReplaceButton->click();
    EXPECT_FALSE(F().isVisible());
    EXPECT_EQ(Questions.LastText(), QStringLiteral("Replace this entry?"));
    EXPECT_EQ(Questions.Asked.back().Flags, unsigned(MB_YESNO | MB_ICONQUESTION));
    EXPECT_EQ(EditorText(), QStringLiteral("one two one"));
    // After No the entry stays selected, which is what lets the next press pass it by.
    EXPECT_EQ(Selection(), std::make_pair(0, 3));
    Questions.Buttons = {IDYES};
    // The search goes on from the end of the selection at 3 and so reaches the second "one" at 8.
    // Yes puts "1" there and the caret behind it at 9. The hidden dialog's button can still be
    // clicked from code.
    F().ReplaceButton->click();
    EXPECT_EQ(EditorText(), QStringLiteral("one two 1"));
    EXPECT_EQ(Selection(), std::make_pair(9, 9));
    EXPECT_TRUE(Notebook().Modified());
    // Nothing found: nothing is asked or shown.
    F().CheckPrompt->setChecked(false);
    // No answer is queued: unlike Find, Replace says nothing when there is no match left.
    F().ReplaceButton->click();
    EXPECT_EQ(EditorText(), QStringLiteral("one two 1"));
}

TEST_F(TExFindFormTest, ReplaceAllEndsInTheLoopingCases) {
    const struct {
        const char* Name;
        // Where the replacement holds the find text, a search that looked at replaced text again
        // would never end. Each original "a" is to be replaced once, so "a a a" with "aa" becomes
        // "aa aa aa".
        QString Text, Find, Replacement;
        int Direction;
        // The matches start at 0, 2 and 4. Down from 1 skips the first and gives "a ba ba"; up
        // from 3 skips the last and gives "ab ab a".
        int Caret;
        // The answers are used in the order of the search. Up from 5 asks about the last "a"
        // first, so Yes, No, Yes gives "b a b". Cancel keeps what was replaced before it and ends
        // the run.
        std::deque<int> Answers; // empty: no prompt
        QString Expected;
    } cases[] = {
        {"everywhere, replacement holds the text", "a a a", "a", "aa", 2, 3, {}, "aa aa aa"},
        {"down, replacement holds the text", "a a a", "a", "ba", 0, 1, {}, "a ba ba"},
        {"up, replacement holds the text", "a a a", "a", "ab", 1, 3, {}, "ab ab a"},
        {"everywhere, No is not asked again", "a a a", "a", "b", 2, 0, {IDNO, IDYES, IDNO},
         "a b a"},
        {"up with No", "a a a", "a", "b", 1, 5, {IDYES, IDNO, IDYES}, "b a b"},
        {"cancel stops", "a a a", "a", "b", 0, 0, {IDYES, IDCANCEL}, "b a a"},
    };
    for (const auto& c : cases) {
        SetText(c.Text);
        Caret(c.Caret);
        Prepare(TExFindForm::ReplacePage, c.Find, c.Direction);
        F().ReplaceComboBox->setEditText(c.Replacement);
        F().CheckPrompt->setChecked(!c.Answers.empty());
        Questions.Buttons = c.Answers;
        const size_t asked = Questions.Asked.size();
        F().RpAllButton->click();
        EXPECT_EQ(EditorText(), c.Expected) << c.Name;
        // As many questions as answers: no entry is asked about twice, and none after Cancel.
        EXPECT_EQ(Questions.Asked.size() - asked, c.Answers.size()) << c.Name;
        // Without a prompt this run asked nothing, so the last question, if there is one, belongs
        // to an earlier case.
        if (!c.Answers.empty()) {
            EXPECT_EQ(Questions.Asked.back().Flags, unsigned(MB_YESNOCANCEL)) << c.Name;
        }
        EXPECT_EQ(Selection().first, Selection().second) << c.Name;
        EXPECT_FALSE(F().isVisible());
    }
}

TEST_F(TExFindFormTest, ReplaceAllIsOneUndoStepAndWalksTheSections) {
    OpenSections({{"A", "x-x"}, {"B", "none"}, {"C", "x"}});
    Caret(0);
    Prepare(TExFindForm::ReplacePage, QStringLiteral("x"), 2, false);
    F().ReplaceComboBox->setEditText(QStringLiteral("yx"));
    F().RpAllButton->click();
    EXPECT_EQ(EditorText(), QStringLiteral("yx-yx"));
    // Both replacements go back with one undo. The next run therefore starts from "x-x" again and
    // must give "yx-yx", not a text replaced twice.
    Form->RE->undo();
    EXPECT_EQ(EditorText(), QStringLiteral("x-x"));
    // Each section: every section's matches, the walk ending at the last.
    Prepare(TExFindForm::ReplacePage, QStringLiteral("x"), 2, true);
    F().RpAllButton->click();
    EXPECT_EQ(SelectedName(), "C");
    EXPECT_EQ(EditorText(), QStringLiteral("yx"));
    // A was left during the walk, so coming back shows what the walk stored there.
    Tree().Select(Tree().GetFirstNode());
    Idle();
    EXPECT_EQ(EditorText(), QStringLiteral("yx-yx"));
}

TEST_F(TExFindFormTest, ReplaceAllUndoesAndRedoesExactlyAndTellsTheNotebookOnce) {
    // Stored with CR LF; the last line holds a Cyrillic letter of the code page.
    const QString before = QStringLiteral("Ab ab\n xAB\n\nab\u0436 ab");
    const QString after = QStringLiteral("xyz xyz\n xxyz\n\nxyz\u0436 xyz");
    // The space after \xE6 matters: a hex escape takes in all hex digits that follow it, so a
    // letter a to f right behind it would become part of the number.
    OpenSections({{"A", "Ab ab\r\n xAB\r\n\r\nab\xE6 ab"}});
    EXPECT_FALSE(Notebook().Modified());
    // An earlier edit of its own undo step, which the replace all must leave in place.
    Form->RE->setFocus();
    Caret(0);
    // The one letter shifts all later positions by one, hence the "+ 1" in the caret check below.
    Type(QStringLiteral("Q"));
    // Cleared after typing, so the mark checked below can come only from the replacing.
    Notebook().SetModified(false);
    Prepare(TExFindForm::ReplacePage, QStringLiteral("ab"), 2);
    F().ReplaceComboBox->setEditText(QStringLiteral("xyz"));
    F().CheckPrompt->setChecked(false);
    F().RpAllButton->click();
    EXPECT_EQ(EditorText(), QStringLiteral("Q") + after);
    EXPECT_TRUE(Form->Editor().GetModified());
    EXPECT_TRUE(Notebook().Modified());
    // The caret after the last replacement.
    EXPECT_EQ(Selection(), std::make_pair(int(after.size()) + 1, int(after.size()) + 1));
    // Undone in one step through the editor's keys, down to the typed letter.
    Form->RE->setFocus();
    Key(Form->RE, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(EditorText(), QStringLiteral("Q") + before);
    // The typed letter is still there to undo, so the replacing has joined neither that step nor
    // wiped the history.
    EXPECT_TRUE(Form->RE->CanUndo());
    EXPECT_TRUE(Form->RE->CanRedo());
    Key(Form->RE, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(EditorText(), QStringLiteral("Q") + after);
    EXPECT_FALSE(Form->RE->CanRedo());
    // The first undo takes back the replacing, the second the typed letter. After that the text is
    // the one opened, and nothing is left to undo.
    Key(Form->RE, Qt::Key_Z, Qt::ControlModifier);
    Key(Form->RE, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(EditorText(), before);
    EXPECT_FALSE(Form->RE->CanUndo());
    // Saved: what the notebook stores is the replaced text with its line breaks.
    Key(Form->RE, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    Key(Form->RE, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    Notebook().SaveNotebook(StdPath("replaced.nib"));
    // Loaded into a second notebook, so the comparison is with what the file holds and not with
    // what the window has in memory.
    TNotebook saved;
    saved.LoadNotebook(StdPath("replaced.nib"));
    EXPECT_EQ(saved.Tree().GetFirstNode()->Data()->Content,
              "Qxyz xyz\r\n xxyz\r\n\r\nxyz\xE6 xyz");
}

TEST_F(TExFindFormTest, ReplaceAllTellsOfAReplacementTheCodePageCannotHold) {
    const struct {
        const char* Name;
        QString Replacement;
        // Whether the status line is to speak of the code page: the Cyrillic letter has a code in
        // Windows-1251, the Chinese character has none.
        bool Told;
    } cases[] = {
        {"held by the code page", QStringLiteral("\u0436"), false},
        {"not held", QStringLiteral("\u4E2D"), true},
    };
    for (const auto& c : cases) {
        OpenSections({{"A", "one two one"}, {"B", "x"}});
        // Emptied first, so that a hint left from an earlier step is not taken for one from this
        // replacing.
        Status().ShowHint(QString());
        Prepare(TExFindForm::ReplacePage, QStringLiteral("one"), 2);
        F().ReplaceComboBox->setEditText(c.Replacement);
        F().RpAllButton->click();
        // The text is replaced in both cases; the hint informs and does not prevent anything.
        EXPECT_EQ(EditorText(), c.Replacement + QStringLiteral(" two ") + c.Replacement)
            << c.Name;
        EXPECT_EQ(Status().HintText().contains(QStringLiteral("code page")), c.Told) << c.Name;
        EXPECT_TRUE(Notebook().Modified()) << c.Name;
        Notebook().SetModified(false);
    }
}

TEST_F(TExFindFormTest, GoToNumbersAndItsError) {
    QStringList lines;
    for (int i = 1; i <= 10; ++i)
        lines << QStringLiteral("line%1").arg(i);
    SetText(lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    // The table counts lines from 1 as the dialog does, LineStart() counts them from 0.
    const auto lineStart = [&](int line) { return Form->Editor().LineStart(line - 1); };
    const struct {
        const char* Line;
        const char* Position;
        int Expected; // -1: the error
    } cases[] = {
        {"-3", "", lineStart(3)},
        {"3", "2", lineStart(3) + 1},
        {"999", "", lineStart(10)},
        {"1", "500", -2}, // past the line: into the later lines, here the end
        {"0", "", -1},
        {"", "", -1},
        {"2", "0", -1},
        {"x", "1", -1},
    };
    for (const auto& c : cases) {
        // A caret away from the start, so the check after an error can see that it has not moved.
        Caret(4);
        F().ShowFindDialog(TExFindForm::GoToPage);
        F().GoToComboBox->setEditText(QString::fromLatin1(c.Line));
        F().CharComboBox->setEditText(QString::fromLatin1(c.Position));
        if (c.Expected == -1)
            Questions.Buttons = {IDOK};
        Key(F().GoToComboBox, Qt::Key_Return); // Go is the default button
        EXPECT_FALSE(F().isVisible()) << c.Line;
        if (c.Expected == -1) {
            EXPECT_EQ(Questions.LastText(),
                      QStringLiteral("Error enter. Values must be positive numbers."));
            EXPECT_EQ(Questions.Asked.back().Caption, QStringLiteral("Lumko"));
            EXPECT_EQ(Questions.Asked.back().Flags, unsigned(MB_OK | MB_ICONSTOP));
            EXPECT_EQ(Selection(), std::make_pair(4, 4));
        } else {
            // The end is taken from the text itself: it has 61 characters, so position 500 is past
            // it and the caret stops there.
            const int expected = c.Expected == -2 ? int(EditorText().size()) : c.Expected;
            EXPECT_EQ(Selection(), std::make_pair(expected, expected)) << c.Line << "/" << c.Position;
        }
    }
    EXPECT_EQ(F().GoToComboBox->count(), 0); // keeps no history
}

// Closing the window while the dialog has the focus: the dialog hands the focus back as it
// goes and is not called into once its own members are gone (the sanitized build catches a
// call).
TEST_F(TExFindFormTest, TheWindowCanGoWhileTheDialogHasTheFocus) {
    Prepare(TExFindForm::ReplacePage, QStringLiteral("x"));
    F().ReplaceComboBox->setFocus();
    // Only in an active window does the box really hold the focus, and without that the closing
    // would have no focus to hand back.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&F()));
    // Shows that the dialog has reacted to the focus, so its handling of focus changes is at work
    // when the window goes.
    ASSERT_TRUE(F().ReplaceButton->isDefault());
    // QPointer turns null when its object is deleted, so the check below is possible without
    // touching the dialog.
    const QPointer<TExFindForm> dialog(&F());
    // Destroys the window and the dialog with it. Nothing after this may go through F() or Form.
    Form.reset();
    EXPECT_TRUE(dialog.isNull());
    EXPECT_EQ(QApplication::focusWidget(), nullptr);
}

} // namespace
