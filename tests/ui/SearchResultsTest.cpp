#include "editor/SearchResults.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QTextCursor>
#include <QTableView>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

#include "FormFixture.h"
#include "core/FindAll.h"
#include "editor/ExFindForm.h"
#include "editor/SectionSearch.h"
#include "shell/ColorButton.h"

namespace {

struct TSearchResultsTest : TFormFixture {
    TExFindForm& F() { return *Form->findChild<TExFindForm*>(QStringLiteral("ExFindForm")); }
    TSearchResults& R() { return *Form->findChild<TSearchResults*>(QStringLiteral("SearchResults")); }
    QTableView* View() { return R().View(); }

    // Top-level sections (a name starting with '.' is a child of the one before) with their
    // texts, saved and opened; the first is shown. Parents stay collapsed.
    void OpenSections(const std::vector<std::pair<std::string, std::string>>& sections,
                      TCodePage cp = TCodePage::Win1251) {
        TNotebook nb;
        nb.AddMode = 0;
        if (cp != nb.CodePage)
            nb.ChangeEncoding(cp);
        TTreeNode* last = nullptr;
        for (const auto& [name, text] : sections) {
            TTreeNode* n = name[0] == '.' && last ? nb.Tree().AddChild(last, name.substr(1))
                                                   : nb.Tree().AddRoot(name);
            if (name[0] != '.')
                last = n;
            n->Data()->Content = text;
        }
        nb.SaveNotebook(StdPath("find.nib"));
        Form->OpenFile(Path("find.nib"));
        Idle();
    }
    // Find all from the dialog's Find page, run to its end.
    void FindAll(const QString& text, bool matchCase = false, bool wholeWord = false) {
        F().ShowFindDialog(TExFindForm::FindPage);
        F().FindComboBox->setEditText(text);
        F().CheckMatchCase->setChecked(matchCase);
        F().CheckWholeWord->setChecked(wholeWord);
        Idle();
        ASSERT_TRUE(F().FindAllButton->isVisible());
        F().FindAllButton->click();
        Finish();
    }
    void Finish() {
        for (int i = 0; i < 10000 && R().Running(); ++i)
            QCoreApplication::processEvents();
        Idle();
    }
    QString Cell(int row, int column) {
        return View()->model()->index(row, column).data().toString();
    }
    QStringList Rows() {
        QStringList out;
        for (int r = 0; r < R().RowCount(); ++r)
            out << Cell(r, 0) + "|" + Cell(r, 1) + "|" + Cell(r, 2);
        return out;
    }
    QString Title() { return R().Dock()->windowTitle(); }
    QString SelectedText() { return Form->RE->textCursor().selectedText(); }
    std::string SelectedName() { return std::string(Tree().Selected()->Text()); }
};

TEST_F(TSearchResultsTest, ListsEveryMatchInTreeOrderWithoutTouchingTheNotebook) {
    OpenSections({{"Alpha", "a cat\r\nno\r\ncat and Cat\r\n"},
                  {".Kid", "concatenate\r\n"},
                  {"Beta", "nothing here"},
                  {"Gamma", "first CAT line\r\nthen the end"}});
    // A remembered caret past the match does not hide it.
    Tree().Root(2)->Data()->SelStart = Tree().Root(2)->Data()->SelEnd = 20;
    // Unsaved text of the shown section is searched as it is in the editor.
    QTextCursor c(Form->RE->document());
    c.insertText(QStringLiteral("cat! "));
    Idle();
    const std::string stored = Tree().Root(0)->Data()->Content;
    const size_t history = Notebook().BackList.size();
    const bool modified = Notebook().Modified();

    FindAll(QStringLiteral("cat"));
    EXPECT_EQ(Rows(), QStringList({"Alpha|1|cat! a cat", "Alpha|1|cat! a cat", "Alpha|3|cat and Cat",
                                   "Alpha|3|cat and Cat", "Alpha / Kid|1|concatenate",
                                   "Gamma|1|first CAT line"}));
    EXPECT_EQ(Title(), "Search results - 6 matches in 3 sections");
    EXPECT_TRUE(R().Dock()->isVisible());
    EXPECT_FALSE(F().isVisible());
    EXPECT_EQ(SelectedName(), "Alpha");
    EXPECT_EQ(Tree().Root(0)->Data()->Content, stored);
    EXPECT_EQ(Notebook().BackList.size(), history);
    EXPECT_EQ(Notebook().Modified(), modified);
    EXPECT_FALSE(Tree().Root(0)->Expanded());

    // Case and whole words as the dialog says.
    FindAll(QStringLiteral("cat"), false, true);
    EXPECT_EQ(R().RowCount(), 5);
    FindAll(QStringLiteral("Cat"), true);
    EXPECT_EQ(Rows(), QStringList({"Alpha|3|cat and Cat"}));
    EXPECT_EQ(Title(), "Search results - 1 match in 1 section");
    FindAll(QStringLiteral("dog"));
    EXPECT_EQ(Title(), "Search results - 0 matches");
}

TEST_F(TSearchResultsTest, EnterAndF4WalkTheMatchesFromAnywhere) {
    OpenSections({{"One", "x\r\nfind me\r\n"}, {".Deep", "and find\r\nfind"}, {"Two", "find"}});
    FindAll(QStringLiteral("find"));
    ASSERT_EQ(R().RowCount(), 4);
    View()->setFocus();
    View()->setCurrentIndex(View()->model()->index(1, 0));
    Key(View(), Qt::Key_Return);
    EXPECT_EQ(SelectedName(), "Deep");
    EXPECT_EQ(SelectedText(), "find");
    EXPECT_EQ(Form->RE->textCursor().selectionStart(), 4);
    EXPECT_EQ(Notebook().BackList.front(), Tree().Selected());

    // F4 from the editor, Shift+F4 from the tree; round the ends.
    Form->RE->setFocus();
    Key(Qt::Key_F4);
    EXPECT_EQ(SelectedName(), "Deep");
    EXPECT_EQ(Form->RE->textCursor().selectionStart(), 9);
    Key(Qt::Key_F4);
    EXPECT_EQ(SelectedName(), "Two");
    EXPECT_EQ(SelectedText(), "find");
    Key(Qt::Key_F4);
    EXPECT_EQ(SelectedName(), "One");
    EXPECT_EQ(Form->RE->textCursor().selectionStart(), 2);
    Form->TV->setFocus();
    Key(Qt::Key_F4, Qt::ShiftModifier);
    EXPECT_EQ(SelectedName(), "Two");
    EXPECT_EQ(View()->currentIndex().row(), 3);

    // A double click shows its row too.
    R().Dock()->resize(600, 300);
    View()->scrollToTop();
    Idle();
    const QRect rect = View()->visualRect(View()->model()->index(0, 2));
    ASSERT_TRUE(View()->viewport()->rect().contains(rect.center()));
    QTest::mouseClick(View()->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(View()->viewport(), Qt::LeftButton, {}, rect.center());
    Idle();
    EXPECT_EQ(SelectedName(), "One");
    EXPECT_EQ(SelectedText(), "find");

    // Once the pane is closed, F4 is the tree's again: it opens the branch.
    R().Dock()->close();
    Form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    Form->TV->setFocus();
    Idle();
    Form->SelectSection(Tree().Root(0));
    const bool expanded = Tree().Root(0)->Expanded();

    Key(Qt::Key_F4);
    EXPECT_NE(Tree().Root(0)->Expanded(), expanded);
    // The View menu brings the pane back.
    Form->Action(QStringLiteral("ViewSearchResults"))->Execute();
    Idle();
    EXPECT_TRUE(R().Dock()->isVisible());
}

TEST_F(TSearchResultsTest, StaleRowsAreGreyedAndDoNothing) {
    OpenSections({{"One", "find"}, {"Two", "the find\r\n"}, {"Three", "find it"}});
    FindAll(QStringLiteral("find"));
    ASSERT_EQ(R().RowCount(), 3);
    EXPECT_TRUE(R().IsLive(0) && R().IsLive(1) && R().IsLive(2));

    // An unsaved edit in the shown section moves its match away.
    QTextCursor c(Form->RE->document());
    c.insertText(QStringLiteral("X"));
    Idle();
    EXPECT_FALSE(R().IsLive(0));
    EXPECT_EQ(View()->model()->index(0, 0).data(Qt::UserRole).toBool(), false);
    Form->RE->setTextCursor(c);
    R().Activate(0);
    EXPECT_EQ(SelectedText(), "");
    EXPECT_EQ(Form->RE->textCursor().position(), 1);

    // Still stale once stored, after leaving the section.
    R().Activate(2);
    EXPECT_EQ(SelectedName(), "Three");
    EXPECT_FALSE(R().IsLive(0));
    R().Activate(0);
    EXPECT_EQ(SelectedName(), "Three");

    // A deleted section's row does nothing, and so do F4 onto it and the rows around it.
    Tree().Delete(Tree().Root(1));
    Idle();
    EXPECT_FALSE(R().IsLive(1));
    const auto sel = std::pair(Form->RE->textCursor().selectionStart(), SelectedName());
    R().Activate(1);
    EXPECT_EQ(std::pair(Form->RE->textCursor().selectionStart(), SelectedName()), sel);
    // A new notebook leaves every row stale.
    Notebook().SetModified(false);
    Form->Action(QStringLiteral("FileNew"))->Execute();
    Idle();
    EXPECT_FALSE(R().IsLive(2));
    R().Activate(2);
    R().Step(1);
}

TEST_F(TSearchResultsTest, ALimitStopsTheListAndEscCancelsARunningSearch) {
    std::vector<std::pair<std::string, std::string>> many;
    for (int i = 0; i < 1000; ++i)
        many.push_back({"S" + std::to_string(i), "a word, a word\r\n"});
    OpenSections(many);
    R().Limit = 5;
    FindAll(QStringLiteral("word"));
    EXPECT_EQ(R().RowCount(), 5);
    EXPECT_EQ(Title(), "Search results - more than 5 matches in 3 sections");

    R().Limit = 100000;
    R().SliceMs = 0; // every slice ends as soon as it may
    F().FindComboBox->setEditText(QStringLiteral("word"));
    F().FindAllButton->click();
    ASSERT_TRUE(R().Running());
    EXPECT_EQ(R().RowCount(), 256);
    EXPECT_TRUE(Title().endsWith("(searching...)")) << Title().toStdString();
    QCoreApplication::processEvents();
    EXPECT_GT(R().RowCount(), 256);
    // A new search replaces the one under way.
    F().FindComboBox->setEditText(QStringLiteral("a"));
    F().FindAllButton->click();
    EXPECT_EQ(Cell(0, 2).left(3), "a w");
    View()->setFocus();
    Key(View(), Qt::Key_Escape);
    EXPECT_FALSE(R().Running());
    const int kept = R().RowCount();
    EXPECT_GT(kept, 0);
    EXPECT_LT(kept, 2000);
    EXPECT_TRUE(Title().endsWith("(cancelled)")) << Title().toStdString();
    QCoreApplication::processEvents();
    EXPECT_EQ(R().RowCount(), kept);

    // Deleting a section while the search runs starts it over on the tree as it is.
    F().FindComboBox->setEditText(QStringLiteral("word"));
    F().FindAllButton->click();
    ASSERT_TRUE(R().Running());
    Tree().Delete(Tree().Root(0));
    R().SliceMs = 5;
    Finish();
    EXPECT_EQ(R().RowCount(), 2 * 999);
    EXPECT_EQ(Cell(0, 0), "S1");
}

TEST_F(TSearchResultsTest, CtrlShiftFSearchesTheSelectionFromTheEditorMenu) {
    OpenSections({{"One", "alpha beta\r\nbeta"}, {"Two", "Beta"}});
    const QList<QAction*> entries = Form->EditorMenu->actions();
    const qsizetype find = entries.indexOf(Form->Action(QStringLiteral("EditorFind")));
    ASSERT_GE(find, 0);
    EXPECT_EQ(entries[find + 1], Form->Action(QStringLiteral("EditorFindAll")));
    Form->RE->setFocus();
    QTextCursor c(Form->RE->document());
    c.setPosition(6);
    c.setPosition(10, QTextCursor::KeepAnchor);
    Form->RE->setTextCursor(c);
    Key(Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    Finish();
    EXPECT_EQ(R().RowCount(), 3);
    EXPECT_EQ(F().FindComboBox->currentText(), "beta");
    // Without a selection it opens the Find page.
    c.clearSelection();
    Form->RE->setTextCursor(c);
    Key(Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(F().isVisible());
    EXPECT_EQ(F().Page(), TExFindForm::FindPage);
}

// Whether every surrogate of text is one of a pair.
bool Paired(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            return false;
    }
    return true;
}

TEST_F(TSearchResultsTest, AUtf8NotebookFoldsUnicodeCaseAndKnowsUnicodeWords) {
    std::string emoji;
    for (int i = 0; i < 100; ++i)
        emoji += "😀";
    OpenSections({{"Дневник", "Строка один\r\nи строка, СТРОКА\r\n😀 строками"},
                  {".Straße", "ẞ und ß, STRASSE\r\nΟΔΟΣ οδός\r\n😀smile😀"},
                  {"Long", emoji + "xстрока" + "x" + emoji}},
                 TCodePage::Utf8);
    ASSERT_EQ(Notebook().CodePage, TCodePage::Utf8);
    FindAll(QStringLiteral("строка"));
    const QString longRow = Rows().value(4);
    EXPECT_EQ(Rows().mid(0, 4),
              QStringList({"Дневник|1|Строка один", "Дневник|2|и строка, СТРОКА",
                           "Дневник|2|и строка, СТРОКА", "Дневник|3|😀 строками"}));
    EXPECT_EQ(Title(), "Search results - 5 matches in 2 sections");
    // The cut of a long line parts no character, and the mark is the match.
    EXPECT_TRUE(longRow.startsWith("Long|1|\u2026")) << longRow.toStdString();
    EXPECT_TRUE(longRow.endsWith("\u2026")) << longRow.toStdString();
    EXPECT_TRUE(Paired(longRow)) << longRow.toStdString();
    EXPECT_FALSE(longRow.contains(QChar(0xFFFD)));

    // The match selected where it is, past characters of two bytes and a surrogate pair.
    View()->setFocus();
    View()->setCurrentIndex(View()->model()->index(3, 0));
    Key(View(), Qt::Key_Return);
    EXPECT_EQ(SelectedName(), "Дневник");
    EXPECT_EQ(SelectedText(), "строка");
    EXPECT_EQ(Form->RE->textCursor().selectionStart(), 12 + 17 + 3);
    R().Activate(4);
    EXPECT_EQ(SelectedName(), "Long");
    EXPECT_EQ(SelectedText(), "строка");
    EXPECT_EQ(Form->RE->textCursor().selectionStart(), 201);
    EXPECT_TRUE(R().IsLive(4));
    EXPECT_TRUE(R().IsLive(0));

    // Whole words by Unicode letters: "строками" is another word, and so is "xстрока".
    FindAll(QStringLiteral("СТРОКА"), false, true);
    EXPECT_EQ(Rows(), QStringList({"Дневник|1|Строка один", "Дневник|2|и строка, СТРОКА",
                                   "Дневник|2|и строка, СТРОКА"}));
    FindAll(QStringLiteral("СТРОКА"), true, true);
    EXPECT_EQ(Rows(), QStringList({"Дневник|2|и строка, СТРОКА"}));
    // Simple case folding: ẞ and ß alike, final sigma as sigma.
    FindAll(QStringLiteral("ß"));
    EXPECT_EQ(R().RowCount(), 2);
    FindAll(QStringLiteral("οδοσ"), false, true);
    EXPECT_EQ(Rows(), QStringList({"Дневник / Straße|2|ΟΔΟΣ οδός"}));
    // The row of the shown section is checked against the editor's text; an emoji is no
    // letter.
    FindAll(QStringLiteral("smile"), false, true);
    ASSERT_EQ(R().RowCount(), 1);
    R().Activate(0);
    EXPECT_EQ(SelectedText(), "smile");
    EXPECT_TRUE(R().IsLive(0));
    FindAll(QStringLiteral("οδοσ"), false, true);
    R().Activate(0);
    EXPECT_EQ(SelectedText(), "ΟΔΟΣ");
    EXPECT_TRUE(R().IsLive(0));
    QTextCursor c(Form->RE->document());
    c.setPosition(19);
    c.insertText(QStringLiteral("ω"));
    Idle();
    EXPECT_FALSE(R().IsLive(0));
}

// The core's case folding and word bytes of each page are the ones the editor's search takes
// from Qt, so the pane, the command-line tool and "Each section" compare alike.
TEST(TFindAllTables, AgreeWithQt) {
    for (const TCodePage cp : {TCodePage::Win1251, TCodePage::Win1252, TCodePage::Dos866}) {
        EXPECT_EQ(CodePageCaseFolding(cp), ByteCaseFolding(cp)) << int(cp);
        const std::array<uint8_t, 256> word = CodePageWordBytes(cp);
        for (int b = 0; b < 256; ++b) {
            const QChar ch(static_cast<char16_t>(ByteToUnicode(static_cast<unsigned char>(b), cp)));
            EXPECT_EQ(bool(word[b]), ch.isLetterOrNumber() || ch == u'_') << int(cp) << " " << b;
        }
    }
}

} // namespace
