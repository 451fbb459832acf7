// UTF-8 notebooks through the real window: the save question's answer that keeps every
// character, the encoding on the Info dialog's Basic page, and the option for new notebooks.
#include <QCheckBox>
#include <QComboBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "DialogSteps.h"
#include "FormFixture.h"
#include "core/NibFormat.h"
#include "editor/CharsForm.h"
#include "editor/EditorAdapter.h"
#include "editor/ExFindForm.h"
#include "shell/Actions.h"
#include "settings/LmkOptions.h"
#include "shell/ColorButton.h"
#include "shell/InfoForm.h"
#include "shell/OptionFrame1.h"

namespace {

// "Jürgen Müller ✓ 😀"
const QString Juergen = QStringLiteral("J\u00FCrgen M\u00FCller \u2713 \U0001F600");
// The same text as the bytes a UTF-8 notebook holds: two for ü, three for the check mark and four
// for the emoji, which takes two UTF-16 units in the QString.
const std::string JuergenUtf8 = "J\xC3\xBCrgen M\xC3\xBCller \xE2\x9C\x93 \xF0\x9F\x98\x80";

// Writes a length as four bytes, lowest first: 258 gives 02 01 00 00. The zero bytes stay in the
// string because it is built from a list of chars and not from a C string.
std::string Le32(size_t v) {
    return {char(v & 0xFF), char(v >> 8 & 0xFF), char(v >> 16 & 0xFF), char(v >> 24 & 0xFF)};
}

// Builds a notebook file by hand: four signature bytes, then header, outline and blocks, each
// behind its own length. There is no block count, so callers pass one outline line for each block.
// With the 16-byte header "CodePage=65001", outline "A" and one empty block it gives 4 + 4 + 16 +
// 4 + 3 + 4 = 35 bytes. Nothing checks the contents, which lets a test put invalid UTF-8 into a
// file.
std::string NibImageOf(const std::string& header, const std::string& outline,
                       const std::vector<std::string>& blocks) {
    std::string s = "NIB\x01" + Le32(header.size()) + header + Le32(outline.size()) + outline;
    for (const std::string& b : blocks)
        s += Le32(b.size()) + b;
    return s;
}

struct TUtf8NotebookTest : TFormFixture {
    // A dialog takes the activation with it, and the main window's shortcuts need it back before
    // the next keys are sent.
    void Activate() {
        Form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(Form.get()));
        QCoreApplication::processEvents();
    }
    void ShowInfo(std::function<void(TInfoForm&)> step) {
        Activate();
        WhenShown<TInfoForm>(std::move(step));
        Key(Form->TV, Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
    }
    // Chooses an encoding on the Basic page and presses OK.
    void ChooseEncoding(TCodePage cp) {
        // The entry is found by the code page number stored with it, so its place in the list and
        // its caption may change freely. A page that is not listed gives -1, which leaves the box
        // with no choice.
        ShowInfo([cp](TInfoForm& f) {
            f.EncodingBox->setCurrentIndex(f.EncodingBox->findData(static_cast<int>(cp)));
            QTest::mouseClick(f.OkBtn, Qt::LeftButton);
        });
        Activate();
    }
    // Looks at the header in the file on disk, not at the open notebook. It is copied into a
    // string of its own because the image ends with this function.
    std::string Header(const char* name) {
        const std::string image = ReadWholeFile(StdPath(name));
        return std::string(ParseNib(image).Header);
    }
};

TEST_F(TUtf8NotebookTest, StoreAsUtf8KeepsEveryCharacterOfEverySection) {
    // The tree takes bytes in the notebook's own code page, here one for each of the seven
    // letters. After the change to UTF-8 the same title is 14 bytes long.
    Tree().SetText(Tree().GetFirstNode(), "\xC4\xED\xE5\xE2\xED\xE8\xEA"); // "Дневник" in 1251
    Form->RE->setFocus();
    // The text mixes letters that 1251 has with ü, the check mark and the emoji, which it lacks.
    Type(QStringLiteral("\u0414\u0430 ") + Juergen);
    // Left for another section, whose text fits the page.
    AddNamed(QStringLiteral("\u041C\u0438\u0440"));
    Form->RE->setFocus();
    Type(QStringLiteral("\u042F"));
    // Both answers are set before Ctrl+S: the file name for a notebook that has none yet, then
    // Yes, the first button, for the question about characters.
    Questions.FileNames = {Path("u.nib")};
    Questions.Buttons = {IDYES};
    Key(Qt::Key_S, Qt::ControlModifier);
    // The file name is question 0 and the characters question 1. The test stops here on another
    // count, since the next line reads entry 1.
    ASSERT_EQ(Questions.Asked.size(), 2u);
    EXPECT_EQ(Questions.Asked[1].ButtonTexts.value(0), QStringLiteral("Store as UTF-8"));
    EXPECT_FALSE(Notebook().Modified());
    EXPECT_EQ(Notebook().CodePage, TCodePage::Utf8);
    EXPECT_EQ(Header("u.nib").find("CodePage=65001\r\n") != std::string::npos, true)
        << Header("u.nib");

    // A second notebook reads the file, so these checks see what was written and not what the
    // window still holds.
    TNotebook back;
    back.LoadNotebook(StdPath("u.nib"));
    EXPECT_EQ(back.CodePage, TCodePage::Utf8);
    ASSERT_EQ(back.Tree().Count(), 2);
    EXPECT_EQ(back.Tree().NodeAt(0)->Text(), "\xD0\x94\xD0\xBD\xD0\xB5\xD0\xB2\xD0\xBD\xD0\xB8\xD0\xBA");
    EXPECT_EQ(back.Tree().NodeAt(0)->Data()->Content, "\xD0\x94\xD0\xB0 " + JuergenUtf8);
    EXPECT_EQ(back.Tree().NodeAt(1)->Text(), "\xD0\x9C\xD0\xB8\xD1\x80");
    // This section would have fitted 1251, but the encoding belongs to the whole notebook: its
    // single byte DF has become D0 AF as well.
    EXPECT_EQ(back.Tree().NodeAt(1)->Data()->Content, "\xD0\xAF");

    // Nothing is left to lose: the next save asks nothing, and the text opens as typed.
    Tree().Select(Tree().GetFirstNode());
    EXPECT_EQ(EditorText(), QStringLiteral("\u0414\u0430 ") + Juergen);
    Form->RE->setFocus();
    Form->RE->moveCursor(QTextCursor::End);
    // Alpha is not in 1251 either, so a notebook still on that page would have to ask again. The
    // count of questions staying at two shows that it does not.
    Type(QStringLiteral(" \u03B1"));
    Key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(Questions.Asked.size(), 2u);
    Form->OpenFile(Path("u.nib"));
    EXPECT_EQ(EditorText(), QStringLiteral("\u0414\u0430 ") + Juergen + QStringLiteral(" \u03B1"));
}

TEST_F(TUtf8NotebookTest, InvalidBytesShowAsReplacementCharactersAndSurviveEditing) {
    // FF never occurs in UTF-8, and C3 is the first byte of a pair whose second is missing.
    WriteFile("bad.nib", NibImageOf("CodePage=65001\r\n", "A\r\nB\r\n", {"x\xFFy", "\xC3"}));
    Form->OpenFile(Path("bad.nib"));
    // In the widget an escape of the byte, which Qt draws as the replacement character.
    EXPECT_EQ(EditorText(), QStringLiteral("x") + QChar(0xDCFF) + QStringLiteral("y"));
    Form->RE->setFocus();
    Form->RE->moveCursor(QTextCursor::End);
    // Typing in the section forces its text to be turned from the widget back into bytes. The
    // second section is then shown but not edited, which covers the other way a bad byte can be
    // carried.
    Type(QStringLiteral("z\u00E9"));
    Tree().Select(Tree().NodeAt(1));
    Key(Form->TV, Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(Questions.Asked.empty()) << Questions.LastText().toStdString();
    TNotebook back;
    back.LoadNotebook(StdPath("bad.nib"));
    // The escape U+DCFF goes back to the one byte FF, not to the three bytes EF BF BD of a real
    // replacement character. The typed é is stored as C3 A9.
    EXPECT_EQ(back.Tree().NodeAt(0)->Data()->Content, "x\xFFyz\xC3\xA9");
    EXPECT_EQ(back.Tree().NodeAt(1)->Data()->Content, "\xC3");
}

TEST_F(TUtf8NotebookTest, TheInfoDialogShowsAndChangesTheEncoding) {
    Form->RE->setFocus();
    Type(QStringLiteral("\u0414\u0430"));
    Questions.FileNames = {Path("i.nib")};
    Key(Form->RE, Qt::Key_S, Qt::ControlModifier);
    // The checks on Modified below mean something only if they start from a saved notebook.
    ASSERT_FALSE(Notebook().Modified());
    ShowInfo([](TInfoForm& f) {
        EXPECT_EQ(f.EncodingBox->currentText(), QStringLiteral("Windows-1251 (Cyrillic)"));
        EXPECT_TRUE(f.EncodingBox->isEnabled());
        QTest::mouseClick(f.CancelBtn, Qt::LeftButton);
    });
    EXPECT_FALSE(Notebook().Modified());

    ChooseEncoding(TCodePage::Utf8);
    EXPECT_EQ(Notebook().CodePage, TCodePage::Utf8);
    EXPECT_TRUE(Notebook().Modified());
    EXPECT_EQ(Notebook().InfoList.Value("CodePage"), "65001");
    // The text is converted as soon as OK is pressed, before any save: C4 E0 has become D0 94 D0
    // B0.
    EXPECT_EQ(Tree().GetFirstNode()->Data()->Content, "\xD0\x94\xD0\xB0");
    // Now what no page holds goes in without a word.
    Form->RE->setFocus();
    Form->RE->moveCursor(QTextCursor::End);
    TypeInto(Form->RE, QStringLiteral(" \u2713\u2713"));
    Key(Form->RE, Qt::Key_S, Qt::ControlModifier);
    // The one question is the file name from the first save.
    EXPECT_TRUE(Questions.Asked.size() == 1u) << Questions.LastText().toStdString();

    // Back to a page only when every character fits: the dialog stays open with the count.
    Questions.Buttons = {IDOK};
    bool stayed = false;
    ShowInfo([&](TInfoForm& f) {
        f.EncodingBox->setCurrentIndex(f.EncodingBox->findData(1251));
        QTest::mouseClick(f.OkBtn, Qt::LeftButton);
        // Visibility is read between the two clicks: OK was refused and left the dialog open, and
        // the Cancel after it is what closes it.
        stayed = f.isVisible();
        QTest::mouseClick(f.CancelBtn, Qt::LeftButton);
    });
    Activate();
    EXPECT_TRUE(stayed);
    // The message counts characters, not bytes: two check marks, six bytes in UTF-8. The space
    // typed before them fits 1251 and is not counted.
    EXPECT_EQ(Questions.LastText(),
              QStringLiteral("2 characters of the notebook do not fit code page 1251."));
    EXPECT_EQ(Notebook().CodePage, TCodePage::Utf8);
    EXPECT_FALSE(Notebook().Modified());

    Form->RE->setFocus();
    Form->RE->moveCursor(QTextCursor::End);
    // Three keys take away the space and both check marks, leaving only the two letters that fit
    // 1251.
    for (int i = 0; i < 3; ++i)
        Key(Form->RE, Qt::Key_Backspace);
    ChooseEncoding(TCodePage::Win1251);
    EXPECT_EQ(Notebook().CodePage, TCodePage::Win1251);
    EXPECT_EQ(Notebook().InfoList.Value("CodePage"), "1251");
    EXPECT_EQ(EditorText(), QStringLiteral("\u0414\u0430"));
    Key(Form->RE, Qt::Key_S, Qt::ControlModifier);
    TNotebook back;
    back.LoadNotebook(StdPath("i.nib"));
    EXPECT_EQ(back.CodePage, TCodePage::Win1251);
    EXPECT_EQ(back.Tree().GetFirstNode()->Data()->Content, "\xC4\xE0");
}

TEST_F(TUtf8NotebookTest, NewNotebooksUseUtf8OnlyWhenTheOptionSaysSo) {
    Form->NewNotebook();
    EXPECT_EQ(Notebook().CodePage, TCodePage::Win1251) << "off by default";
    // The default page is not written into the notebook's information; an entry appears once an
    // encoding has been chosen.
    EXPECT_TRUE(Notebook().InfoList.Empty());
    TLmkOptions options = ReadOptions(*RegFile);
    EXPECT_FALSE(options.NewUtf8);

    // The option passes through the settings page and the settings file, and the test hands
    // nothing to the window directly. The next NewNotebook has to pick it up from there.
    TFrame1 frame;
    frame.SetOptions(options);
    EXPECT_EQ(frame.NewUtf8Check->text(), QStringLiteral("New notebooks use UTF-8"));
    frame.NewUtf8Check->setChecked(true);
    WriteOptions(*RegFile, frame.Options());
    EXPECT_TRUE(ReadOptions(*RegFile).NewUtf8);

    Form->NewNotebook();
    EXPECT_EQ(Notebook().CodePage, TCodePage::Utf8);
    // Starting in UTF-8 is no change by the user, so closing an untouched notebook has nothing to
    // save.
    EXPECT_FALSE(Notebook().Modified());
    Form->RE->setFocus();
    Type(Juergen);
    Questions.FileNames = {Path("n.nib")};
    Key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(Questions.Asked.size(), 1u) << "no question about characters";
    EXPECT_EQ(Header("n.nib").find("CodePage=65001\r\n") != std::string::npos, true);
    // A text file opened now becomes a UTF-8 notebook, its characters unchanged.
    WriteFile("t.txt", JuergenUtf8 + "\n");
    Form->OpenFile(Path("t.txt"));
    // Only the line end differs from the file: its LF is held as CR LF.
    EXPECT_EQ(Tree().GetFirstNode()->Data()->Content, JuergenUtf8 + "\r\n");
}

// Section A holds no match, so a search has to go on into later sections. Some literals in the
// file are split after 9F and 89, because the e or c that follows would be read as another hex
// digit.
TEST_F(TUtf8NotebookTest, FindInEachSectionFoldsUnicodeCaseAndKnowsUnicodeWords) {
    // "ничего" / "Straße ΣΊΣΥΦΟΣ" / "xПРИВЕТы привет" / "😀 Éclair"
    WriteFile("f.nib",
              NibImageOf("CodePage=65001\r\n", "A\r\nB\r\nC\r\nD\r\n",
                         {"\xD0\xBD\xD0\xB8\xD1\x87\xD0\xB5\xD0\xB3\xD0\xBE",
                          "Stra\xC3\x9F" "e \xCE\xA3\xCE\x8A\xCE\xA3\xCE\xA5\xCE\xA6\xCE\x9F\xCE\xA3",
                          "x\xD0\x9F\xD0\xA0\xD0\x98\xD0\x92\xD0\x95\xD0\xA2\xD1\x8B "
                          "\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82",
                          "\xF0\x9F\x98\x80 \xC3\x89" "clair"}));
    auto* find = Form->findChild<TExFindForm*>(QStringLiteral("ExFindForm"));
    ASSERT_NE(find, nullptr);
    // Start and End count UTF-16 units, End being one past the match. In D the emoji takes 0 to 2
    // and the space 2 to 3, so "Éclair" is 3 to 9. In C the first "привет" stands between x and ы
    // at 1 to 7; whole word or match case passes it over and stops at 9 to 15.
    const struct {
        QString Text;
        bool MatchCase, WholeWord;
        const char* Section; // where it stops, "" for no match
        int Start, End;
    } cases[] = {
        {QStringLiteral("\u043F\u0440\u0438\u0432\u0435\u0442"), false, false, "C", 1, 7},
        {QStringLiteral("\u043F\u0440\u0438\u0432\u0435\u0442"), false, true, "C", 9, 15},
        {QStringLiteral("\u043F\u0440\u0438\u0432\u0435\u0442"), true, false, "C", 9, 15},
        // Greek capital sigmas against a final one.
        {QStringLiteral("\u03C3\u03AF\u03C3\u03C5\u03C6\u03BF\u03C2"), false, true, "B", 7, 14},
        {QStringLiteral("\u00E9CLAIR"), false, false, "D", 3, 9},
        {QStringLiteral("\U0001F600"), false, false, "D", 0, 2},
        {QStringLiteral("\u00E9CLAIR"), true, false, "", 0, 0},
    };
    for (const auto& c : cases) {
        // Opened anew for each case, so that no search begins where the one before it stopped.
        Form->OpenFile(Path("f.nib"));
        find->ShowFindDialog(TExFindForm::FindPage);
        find->FindComboBox->setEditText(c.Text);
        find->DirectionComboBox->setCurrentIndex(0);
        find->CheckAllFile->setChecked(true);
        find->CheckMatchCase->setChecked(c.MatchCase);
        find->CheckWholeWord->setChecked(c.WholeWord);
        Idle();
        if (!*c.Section)
            Questions.Buttons = {IDOK}; // "not found"
        find->FindButton->click();
        Idle();
        find->hide();
        if (!*c.Section)
            continue;
        EXPECT_EQ(std::string(Tree().Selected()->Text()), c.Section) << c.Text.toStdString();
        int32_t start = 0, end = 0;
        Form->Editor().GetSelection(start, end);
        EXPECT_EQ(std::pair(start, end), std::pair(c.Start, c.End)) << c.Text.toStdString();
    }
}

TEST_F(TUtf8NotebookTest, CaseCommandsAndTheCharacterTableWorkOnEveryCharacter) {
    WriteFile("c.nib", NibImageOf("CodePage=65001\r\n", "A\r\n", {""}));
    Form->OpenFile(Path("c.nib"));
    Form->RE->setFocus();
    TypeInto(Form->RE, QStringLiteral("\u03B1\u03B2\u03B3 \u00E9t\u00E9"));
    Form->RE->selectAll();
    Form->Action(QStringLiteral("EditorUpperCase"))->trigger();
    Idle();
    EXPECT_EQ(EditorText(), QStringLiteral("\u0391\u0392\u0393 \u00C9T\u00C9"));

    // The table shows Latin-1, and takes any code point.
    Form->RE->moveCursor(QTextCursor::End);
    Form->Action(QStringLiteral("EditorChar"))->trigger();
    Idle();
    auto* chars = Form->findChild<TCharsForm*>(QStringLiteral("CharsForm"));
    ASSERT_NE(chars, nullptr);
    // The cell agrees with rows of sixteen that begin at the space, U+0020: 32 + 13 * 16 + 15 =
    // 255.
    EXPECT_EQ(chars->ChGrid->item(13, 15)->text(), QStringLiteral("\u00FF"));
    ASSERT_NE(chars->CodePointEdit, nullptr);
    // The field takes the number in hexadecimal without a prefix. This one lies above FFFF, so a
    // single character must go in as two UTF-16 units.
    chars->CodePointEdit->setText(QStringLiteral("1F600"));
    chars->InsButton->click();
    Idle();
    EXPECT_EQ(EditorText(), QStringLiteral("\u0391\u0392\u0393 \u00C9T\u00C9\U0001F600"));
    // A number that is no character is refused with a message, and nothing goes in.
    Form->Action(QStringLiteral("EditorChar"))->trigger();
    Idle();
    // The command may have made another window, so the last one is taken here and not the first,
    // which findChild would give.
    chars = Form->findChildren<TCharsForm*>(QStringLiteral("CharsForm")).back();
    // D800 is a readable hex number but lies among the surrogates, D800 to DFFF, which stand for
    // no character on their own.
    chars->CodePointEdit->setText(QStringLiteral("D800"));
    Questions.Buttons = {IDOK};
    chars->InsButton->click();
    Idle();
    EXPECT_NE(Questions.LastText().indexOf(QStringLiteral("is no character's code point")), -1)
        << Questions.LastText().toStdString();
    EXPECT_EQ(EditorText(), QStringLiteral("\u0391\u0392\u0393 \u00C9T\u00C9\U0001F600"));
    // The refused window is still open, and all of them are put away before the main window is
    // activated for Ctrl+S.
    for (TCharsForm* f : Form->findChildren<TCharsForm*>())
        f->hide();
    Activate();
    Key(Form->RE, Qt::Key_S, Qt::ControlModifier);
    TNotebook back;
    back.LoadNotebook(StdPath("c.nib"));
    // The emoji is stored as one sequence of four bytes, although the editor holds it as two
    // units.
    EXPECT_EQ(back.Tree().GetFirstNode()->Data()->Content,
              "\xCE\x91\xCE\x92\xCE\x93 \xC3\x89T\xC3\x89\xF0\x9F\x98\x80");
}

} // namespace
