// The information dialog through the real window: File > "Info..." (Ctrl+Shift+I).
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include "DialogSteps.h"
#include "FormFixture.h"
#include "shell/ColorButton.h"
#include "shell/InfoForm.h"

namespace {

// Opens the information dialog by its shortcut and checks what its five pages show and what OK or
// Cancel leaves in the notebook. ShowInfo first registers a step for the dialog and then presses
// the keys, so the step runs while the dialog is up and has to close it, by OK, Cancel or Enter.
// Checks placed after ShowInfo see the result. The document page edits values of the notebook's
// InfoList, and the Name among them also sets the window's caption.
struct TInfoFormTest : TFormFixture {
    void Activate() {
        Form->activateWindow();
        // The shortcuts sent next need an active window, and activation may take a while.
        EXPECT_TRUE(QTest::qWaitForWindowActive(Form.get()));
        QCoreApplication::processEvents();
    }
    void SaveAs(const char* name) {
        Activate();
        // Set before the keys, which bring up the question for the name. Assigning, not appending,
        // drops any name left from an earlier step.
        Questions.FileNames = {Path(name)};
        Key(Form->TV, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    }
    void ShowInfo(std::function<void(TInfoForm&)> step) {
        Activate();
        // Has to precede the key press, or nothing would be waiting to answer the dialog.
        WhenShown<TInfoForm>(std::move(step));
        Key(Form->TV, Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
    }
};

TEST_F(TInfoFormTest, ANewNotebookHasNoFileFactsAndCountsItsTree) {
    TTreeNode* a = Tree().GetFirstNode();
    Tree().SetText(a, "A");
    Tree().AddChild(a, "B");
    TTreeNode* c = Tree().AddRoot("C");
    c->Data()->Content = "twelve bytes";
    Form->SelectSection(c);
    // Building the tree must not count as a change, since the test ends by checking that OK made
    // none.
    Notebook().SetModified(false);
    ShowInfo([](TInfoForm& f) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Information"));
        EXPECT_EQ(f.PageControl->count(), 5);
        EXPECT_EQ(f.PageControl->currentIndex(), 0);
        QStringList tabs;
        for (int i = 0; i < f.PageControl->count(); ++i)
            tabs << f.PageControl->tabText(i);
        EXPECT_EQ(tabs, QStringList({"Basic", "Document", "Crypt", "Statistic", "Section"}));
        // Without a file on disk these fields say so in words, while the file name and the
        // attributes stay blank.
        for (QLineEdit* e : {f.PathEdit, f.SizeEdit, f.CreationTimeEdit, f.LastWriteTimeEdit,
                             f.LastAccessTimeEdit, f.crEdit, f.mdEdit})
            EXPECT_EQ(e->text(), QStringLiteral("(not available)")) << e->objectName().toStdString();
        EXPECT_EQ(f.FileNameEdit->text(), QString());
        EXPECT_EQ(f.AttrEdit->text(), QString());
        EXPECT_TRUE(f.PathEdit->isReadOnly());
        EXPECT_FALSE(f.PathEdit->hasFrame());
        f.PageControl->setCurrentIndex(3);
        EXPECT_EQ(f.Edit1->text(), QStringLiteral("\"(No Name)\""));
        EXPECT_EQ(f.Edit3->text(), QStringLiteral("1"));
        // A, B and C are three sections; in the list below, A and C stand at level 0 and B at
        // level 1.
        EXPECT_EQ(f.Edit4->text(), QStringLiteral("3"));
        const QString dots(40, u'.');
        EXPECT_EQ(f.RichEdit->toPlainText(), "Level 0\t" + dots + " 2\nLevel 1\t" + dots + " 1");
        EXPECT_TRUE(f.RichEdit->isReadOnly());
        EXPECT_EQ(f.RichEdit->lineWrapMode(), QPlainTextEdit::NoWrap);
        f.PageControl->setCurrentIndex(4);
        EXPECT_EQ(f.Edit5->text(), QStringLiteral("\"C\" / 2"));
        // The content set above is "twelve bytes": 6 letters, a blank and 5 letters make 12.
        EXPECT_EQ(f.Edit6->text(), QStringLiteral("12 bytes"));
        EXPECT_EQ(f.Edit7->text(), QStringLiteral("0"));
        EXPECT_EQ(f.XVerEdit, nullptr) << "made when its page shows";
        // This page's fields are null until the page is first shown, so each step has to switch to
        // it before touching them.
        f.PageControl->setCurrentIndex(1);
        EXPECT_EQ(f.XVerEdit->text(), QStringLiteral("1.0"));
        // An index of -1 means that none of the five encodings is chosen.
        EXPECT_EQ(f.XMLEncodingComboBox->currentIndex(), -1);
        EXPECT_EQ(f.XMLEncodingComboBox->count(), 5);
        EXPECT_FALSE(f.StandaloneCheck->isChecked());
        // OK and not Cancel, so that the storing code runs with nothing edited.
        f.OkBtn->click();
    });
    EXPECT_FALSE(Notebook().Modified()) << "OK without an edit changes nothing";
    EXPECT_EQ(Form->windowTitle(), QStringLiteral("Lumko"));
}

TEST_F(TInfoFormTest, ASavedFileShowsItsFactsAndTheEstimateIsItsSize) {
    WriteSampleNib("sample.nib", "Sample");
    Form->OpenFile(Path("sample.nib"));
    SaveAs("first.nib"); // stamps: a new file
    QString created;
    ShowInfo([&](TInfoForm& f) {
        created = f.crEdit->text();
        EXPECT_NE(created, QStringLiteral("(not available)"));
        EXPECT_EQ(f.mdEdit->text(), created) << "a new file: both stamps alike";
        EXPECT_EQ(f.FileNameEdit->text(), QStringLiteral("first.nib"));
        // The path field holds the folder with a closing slash, without the file name.
        EXPECT_EQ(f.PathEdit->text(), QFileInfo(Path("first.nib")).absolutePath() + u'/');
        const qint64 size = QFileInfo(Path("first.nib")).size();
        // Divided by 1024.0 to keep the fraction: 1536 bytes would read 1.50. The decimal mark
        // follows the locale, so the expected text is built with QLocale as well.
        EXPECT_EQ(f.SizeEdit->text(), QLocale().toString(size / 1024.0, 'f', 2) + " KBytes");
        EXPECT_NE(f.LastWriteTimeEdit->text(), QStringLiteral("(not available)"));
        EXPECT_NE(f.LastAccessTimeEdit->text(), QStringLiteral("(not available)"));
        EXPECT_EQ(f.AttrEdit->text(), QString());
        f.PageControl->setCurrentIndex(3);
        EXPECT_EQ(f.Edit1->text(), "\"" + Path("first.nib") + "\"");
        f.CancelBtn->click();
    });
    // A Save As of a named notebook to another file does not stamp: the estimate is its size.
    SaveAs("second.nib");
    ShowInfo([&](TInfoForm& f) {
        f.PageControl->setCurrentIndex(3);
        // Compared to the byte with the file on disk, so anything a save writes and the estimate
        // leaves out makes this fail.
        EXPECT_EQ(f.Edit2->text(),
                  QLocale().toString(QFileInfo(Path("second.nib")).size()) + " bytes");
        f.CancelBtn->click();
    });
}

TEST_F(TInfoFormTest, EditedMetaDataIsStoredOnOneLine) {
    // Set beforehand and not edited in the dialog, to show that OK keeps the values of untouched
    // fields.
    Notebook().InfoList.SetValue("Author", "kept");
    ShowInfo([this](TInfoForm& f) {
        f.PageControl->setCurrentIndex(1);
        EXPECT_EQ(f.AuthEdit->text(), QStringLiteral("kept"));
        for (QLineEdit* e : {f.NameEdit, f.AuthEdit, f.LocEdit, f.KwordsEdit, f.XVerEdit})
            EXPECT_EQ(e->maxLength(), 50) << e->objectName().toStdString();
        f.NameEdit->setFocus();
        Type(QStringLiteral("Diary"));
        // Line breaks pasted into the description become blanks, as shown, so stored.
        f.DescMemo->setFocus();
        // The CR LF pair has to give one blank, not two.
        QGuiApplication::clipboard()->setText(QStringLiteral("one\r\ntwo\nthree"));
        QTest::keyClick(f.DescMemo, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(f.DescMemo->toPlainText(), QStringLiteral("one two three"));
        // Enter does not start a line: it presses OK.
        QTest::keyClick(f.DescMemo, Qt::Key_Return);
    });
    EXPECT_TRUE(Notebook().Modified());
    EXPECT_EQ(Form->windowTitle(), QStringLiteral("Diary - Lumko"));
    EXPECT_EQ(Notebook().InfoList.Value("Name"), "Diary");
    EXPECT_EQ(Notebook().InfoList.Value("Descript"), "one two three");
    EXPECT_EQ(Notebook().InfoList.Value("Author"), "kept");
    // What is saved reads back as it was shown.
    SaveAs("meta.nib");
    // Loaded into a fresh notebook, so the value can come from nowhere but the file.
    TNotebook back;
    back.LoadNotebook(StdPath("meta.nib"));
    EXPECT_EQ(back.InfoList.Value("Descript"), "one two three");

    // Clearing the name removes the key; the caption is the program's name again.
    Notebook().SetModified(false);
    ShowInfo([](TInfoForm& f) {
        f.PageControl->setCurrentIndex(1);
        f.NameEdit->selectAll();
        QTest::keyClick(f.NameEdit, Qt::Key_Delete);
        f.OkBtn->click();
    });
    EXPECT_TRUE(Notebook().Modified());
    EXPECT_EQ(Form->windowTitle(), QStringLiteral("Lumko"));
    // Searches the raw text because Value() gives an empty string for a key that is not there, and
    // so could not tell a removed key from an empty one.
    EXPECT_FALSE(Notebook().InfoList.Text().find("Name=") != std::string::npos);

    // Cancel stores nothing.
    ShowInfo([](TInfoForm& f) {
        f.PageControl->setCurrentIndex(1);
        f.AuthEdit->setFocus();
        QTest::keyClicks(f.AuthEdit, "xyz");
        f.CancelBtn->click();
    });
    EXPECT_EQ(Notebook().InfoList.Value("Author"), "kept");
}

TEST_F(TInfoFormTest, ValuesTheDialogCannotTakeStayAsTheyWere) {
    // Longer than the 50 characters the field lets a user type. A plain QLineEdit cuts text set
    // from code to its limit, and storing the cut text would lose 30 characters.
    const std::string longName(80, 'n');
    Notebook().InfoList.SetValue("Name", longName);
    ShowInfo([](TInfoForm& f) {
        f.PageControl->setCurrentIndex(1);
        EXPECT_EQ(f.NameEdit->text().size(), 80) << "shown whole";
        // Editing another field gives OK something to store, so the long name is tested against a
        // real write.
        f.LocEdit->setFocus();
        QTest::keyClicks(f.LocEdit, "Kyiv");
        f.OkBtn->click();
    });
    EXPECT_EQ(Notebook().InfoList.Value("Name"), longName);
    EXPECT_EQ(Notebook().InfoList.Value("Addr"), "Kyiv");

    // A character the code page cannot hold is refused; the dialog stays up.
    Questions.Buttons = {IDOK};
    ShowInfo([this](TInfoForm& f) {
        f.PageControl->setCurrentIndex(1);
        f.KwordsEdit->setFocus();
        Type(QString::fromUtf8("\xE4\xB8\xAD"));
        f.OkBtn->click();
        // The message is already answered when click() returns. The dialog is still open, so the
        // step has to cancel it for ShowInfo to end.
        EXPECT_TRUE(f.isVisible());
        f.CancelBtn->click();
    });
    // One message in the whole test: the long name in the first dialog caused none.
    ASSERT_EQ(Questions.Asked.size(), 1u);
    EXPECT_TRUE(Questions.LastText().contains(QStringLiteral("code page cannot hold")));
    EXPECT_EQ(Notebook().InfoList.Value("KeyWords"), "");
}

// Nothing stores or checks a password: the tab says so and leaves the header's value alone.
TEST_F(TInfoFormTest, CryptTabOffersNoPassword) {
    Notebook().InfoList.SetValue("GoodNight", "secret");
    Notebook().SetModified(false);
    ShowInfo([](TInfoForm& f) {
        f.PageControl->setCurrentIndex(2);
        // Both fields are disabled and empty even though the header holds a value.
        for (QLineEdit* e : {f.PassEdit1, f.PassEdit2}) {
            EXPECT_FALSE(e->isEnabled());
            EXPECT_EQ(e->text(), QString()) << "the stored value is never shown";
            EXPECT_EQ(e->echoMode(), QLineEdit::Password);
        }
        EXPECT_TRUE(f.PassNote->text().contains(QStringLiteral("not supported")));
        // Keys sent to a disabled field must leave it empty.
        QTest::keyClicks(f.PassEdit1, "typed");
        EXPECT_EQ(f.PassEdit1->text(), QString());
        // OK is pressed to show that the storing code passes over the password value and does not
        // blank it.
        f.OkBtn->click();
    });
    EXPECT_FALSE(Notebook().Modified());
    EXPECT_EQ(Notebook().InfoList.Value("GoodNight"), "secret");
}

} // namespace
