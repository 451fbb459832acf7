// Backups of earlier versions through the window: each save keeps the version it replaces,
// as many as the "Saving" page says, and File > "Open backup..." opens one.
#include <QLabel>
#include <QSpinBox>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "DialogSteps.h"
#include "FormFixture.h"
#include "core/Backups.h"
#include "recovery/SavingPage.h"
#include "settings/SavingOptions.h"
#include "shell/ColorButton.h"
#include "shell/OptionsDlg.h"

namespace {

// Saves a notebook through the window and compares the files in its backup folder with what the
// disk held before each save. TypeAndSave returns the content about to be replaced, Backups reads
// back what was kept, and ShowSavingPage reaches the settings that control the count. A test
// usually sets the count, saves a few times and compares the two lists. The constructor opens
// notes.nib first, since the helpers work on that file.
struct TBackupCommandsTest : TFormFixture {
    TBackupCommandsTest() {
        WriteSampleNib("notes.nib");
        Form->OpenFile(Path("notes.nib"));
        Idle();
    }
    // Tied to the path of notes.nib and not to the open notebook, so it names the same folder
    // after a test has opened another file.
    std::string Folder() const { return BackupFolderFor(StdPath("notes.nib")); }
    // Types into the shown section and saves; returns what the file held before.
    std::string TypeAndSave(const QString& text) {
        // Read before the key is sent, because the save overwrites this content; it is what the
        // new backup should hold.
        const std::string before = ReadWholeFile(StdPath("notes.nib"));
        // A dialog may have been active before, and the typed keys must reach the editor.
        Form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(Form.get()));
        Form->RE->setFocus();
        Type(text);
        Key(Qt::Key_S, Qt::ControlModifier);
        EXPECT_FALSE(Notebook().Modified());
        return before;
    }
    // Contents in the order ListBackups gives, which the tests expect to be oldest first.
    std::vector<std::string> Backups() const {
        std::vector<std::string> out;
        for (const std::string& b : ListBackups(Folder()))
            out.push_back(ReadWholeFile(b));
        return out;
    }
    // The step must close the dialog itself by clicking a button; nothing here does it afterwards.
    void ShowSavingPage(std::function<void(TOptionsDlg&, TSavingPage&)> step) {
        Form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(Form.get()));
        QCoreApplication::processEvents();
        // Armed before F9 is sent, so the handler is waiting when the dialog appears. It holds its
        // own copy of the step.
        WhenShown<TOptionsDlg>([step](TOptionsDlg& d) {
            QTreeWidgetItem* saving = nullptr;
            // The page is looked up by its caption, so its position in the tree may change.
            for (int i = 0; i < d.OpTV->topLevelItemCount(); ++i)
                if (d.OpTV->topLevelItem(i)->text(0) == QStringLiteral("Saving"))
                    saving = d.OpTV->topLevelItem(i);
            ASSERT_NE(saving, nullptr);
            d.OpTV->setCurrentItem(saving);
            // Found by object name as a plain QWidget; the cast relies on that name belonging to a
            // TSavingPage.
            auto* page = static_cast<TSavingPage*>(
                d.findChild<QWidget*>(QStringLiteral("SavingPage")));
            ASSERT_NE(page, nullptr);
            EXPECT_TRUE(page->isVisible());
            step(d, *page);
        });
        Key(Form->TV, Qt::Key_F9);
    }
};

TEST_F(TBackupCommandsTest, EachSaveKeepsTheReplacedVersionUpToTheConfiguredCount) {
    ::chmod(StdPath("notes.nib").c_str(), 0604);
    RegFile->WriteInteger("Options", "BackupCount", 2);
    std::vector<std::string> replaced;
    for (const char* text : {"x", "y", "z"})
        replaced.push_back(TypeAndSave(QString::fromLatin1(text)));
    // Three saves replace the original, the text with x, and the text with x and y. A count of 2
    // drops the oldest, replaced[0]; the version with z is the notebook itself and no backup.
    EXPECT_EQ(Backups(), (std::vector<std::string>{replaced[1], replaced[2]}));
    for (const std::string& b : ListBackups(Folder())) {
        struct stat st {};
        ASSERT_EQ(::stat(b.c_str(), &st), 0);
        // The mask strips the file type bits from st_mode, leaving permissions to compare with the
        // 0604 set before the first save.
        EXPECT_EQ(st.st_mode & 07777, 0604u) << "the file's mode is kept";
    }
    struct stat st {};
    ASSERT_EQ(::stat(StdPath("notes.nib").c_str(), &st), 0);
    // A backup left as a hard link to the notebook would raise this count to 2.
    EXPECT_EQ(st.st_nlink, 1u) << "the notebook has no second name";
    EXPECT_TRUE(Questions.Asked.empty());
}

TEST_F(TBackupCommandsTest, NoneAreKeptWhenTheCountIsZero) {
    TypeAndSave(QStringLiteral("x"));
    // With no count stored, the default already keeps a backup, so there is one for the zero
    // setting to remove.
    ASSERT_EQ(Backups().size(), 1u);
    RegFile->WriteInteger("Options", "BackupCount", 0);
    TypeAndSave(QStringLiteral("y"));
    TypeAndSave(QStringLiteral("z"));
    // Zero does more than stop new backups: the one kept by the first save is gone as well.
    EXPECT_TRUE(Backups().empty());
}

TEST_F(TBackupCommandsTest, ABackupThatCannotBeMadeLetsTheSaveHappenAndSaysSo) {
    // The state folder open to others: refused, never used.
    const QString state = StateDir.filePath(QStringLiteral("Lumko"));
    // Created before the save so that the save meets an existing folder with mode 0755, which lets
    // group and others read and enter it.
    ASSERT_TRUE(QDir().mkpath(state));
    ::chmod(QFile::encodeName(state).constData(), 0755);
    Questions.Buttons = {IDOK};
    Form->RE->setFocus();
    Type(QStringLiteral("kept"));
    Key(Qt::Key_S, Qt::ControlModifier);
    Idle();
    EXPECT_FALSE(Notebook().Modified());
    // The text on disk shows that the save itself went through, although the backup was refused.
    EXPECT_NE(ReadWholeFile(StdPath("notes.nib")).find("kept"), std::string::npos);
    ASSERT_EQ(Questions.Asked.size(), 1u);
    EXPECT_TRUE(Questions.LastText().startsWith(
        QStringLiteral("The file was saved, but its earlier version could not be kept as a "
                       "backup. The folder ")))
        << Questions.LastText().toStdString();
    EXPECT_TRUE(Questions.LastText().contains(QStringLiteral("other users have access")));
    EXPECT_TRUE(Backups().empty());
}

TEST_F(TBackupCommandsTest, OpenBackupShowsTheNotebooksBackupFolder) {
    const QStringList file = Entries(Form->FileMenu);
    const qsizetype at = file.indexOf(QStringLiteral("Save As..."));
    // If the entry were missing, at would be -1 and the next check would look at the first entry
    // instead.
    ASSERT_GE(at, 0);
    EXPECT_EQ(file.value(at + 1), QStringLiteral("Open backup..."));

    // Nothing kept yet: said, and no dialog.
    Questions.Buttons = {IDOK};
    Form->Action(QStringLiteral("FileOpenBackup"))->trigger();
    Idle();
    EXPECT_EQ(Questions.LastText(), QStringLiteral("There is no backup of \"notes.nib\" yet."));

    const std::string first = TypeAndSave(QStringLiteral("new text"));
    ASSERT_EQ(ListBackups(Folder()).size(), 1u);
    const QString backup = QFile::decodeName(ListBackups(Folder())[0].c_str());
    // The scripted answer to the file dialog: the single backup made by the save above.
    Questions.FileNames = {backup};
    Form->Action(QStringLiteral("FileOpenBackup"))->trigger();
    Idle();
    EXPECT_EQ(Questions.Asked.back().Kind, TScriptedQuestions::TKind::OpenFile);
    // For an open-file question, Text holds the folder the dialog was given.
    EXPECT_EQ(Questions.Asked.back().Text, QFile::decodeName(Folder().c_str()));
    EXPECT_EQ(Notebook().FileName, backup.toStdString()) << "opened as any notebook";
    EXPECT_EQ(Names(), "A;.A1;B;");
    EXPECT_EQ(EditorText(), QStringLiteral("alpha")) << "the version before the save";

    // A notebook without a file has no backups to show.
    Form->Action(QStringLiteral("FileNew"))->trigger();
    Idle();
    // Has the enabled rules looked at again, so the check below does not read a stale state.
    Form->UpdateActions();
    EXPECT_FALSE(Form->Action(QStringLiteral("FileOpenBackup"))->isEnabled());
}

TEST_F(TBackupCommandsTest, TheSavingPageStoresItsValuesAndAppliesThemAtOnce) {
    // The whole settings file is kept as text, so a change to any key after Cancel would show.
    const std::string settings = ReadWholeFile(RegFile->GetFileName());
    ShowSavingPage([](TOptionsDlg& d, TSavingPage& p) {
        EXPECT_EQ(p.RescueIntervalEdit->value(), 30);
        EXPECT_EQ(p.RescueIntervalEdit->minimum(), 5);
        EXPECT_EQ(p.RescueIntervalEdit->maximum(), 600);
        EXPECT_EQ(p.BackupCountEdit->value(), 3);
        EXPECT_EQ(p.BackupCountEdit->minimum(), 0);
        EXPECT_EQ(p.BackupCountEdit->maximum(), 99);
        const QString state = QFile::decodeName(LumkoStateFolder().c_str());
        EXPECT_TRUE(p.FoldersLabel->text().contains(state + QStringLiteral("/backups")));
        EXPECT_TRUE(p.FoldersLabel->text().contains(state + QStringLiteral("/rescue")));
        // Both values are changed before Cancel, so there is something to discard.
        p.RescueIntervalEdit->setValue(10);
        p.BackupCountEdit->setValue(0);
        d.CancelBtn->click();
    });
    EXPECT_EQ(ReadWholeFile(RegFile->GetFileName()), settings) << "Cancel changes nothing";

    ShowSavingPage([](TOptionsDlg& d, TSavingPage& p) {
        p.RescueIntervalEdit->setValue(10);
        p.BackupCountEdit->setValue(1);
        d.OkBtn->click();
    });
    // The fallback of -1 lies outside both ranges, so a missing key cannot pass for a stored
    // value.
    EXPECT_EQ(RegFile->ReadInteger("Options", "RescueInterval", -1), 10);
    EXPECT_EQ(RegFile->ReadInteger("Options", "BackupCount", -1), 1);
    EXPECT_EQ(ReadSavingOptions(*RegFile), (TSavingOptions{10, 1}));
    TypeAndSave(QStringLiteral("x"));
    const std::string last = TypeAndSave(QStringLiteral("y"));
    // The save of x keeps the original; the save of y keeps the text with x and, at a count of 1,
    // pushes the original out.
    EXPECT_EQ(Backups(), (std::vector<std::string>{last})) << "one kept, from the next save on";

    ShowSavingPage([](TOptionsDlg& d, TSavingPage& p) {
        EXPECT_EQ(p.RescueIntervalEdit->value(), 10) << "the stored values shown";
        EXPECT_EQ(p.BackupCountEdit->value(), 1);
        d.CancelBtn->click();
    });
    // Stored values out of range are brought into it.
    RegFile->WriteInteger("Options", "RescueInterval", 1);
    RegFile->WriteInteger("Options", "BackupCount", 1000);
    // 1 is raised to the lower limit 5 and 1000 is cut to the upper limit 99, the same limits the
    // page's edits have.
    EXPECT_EQ(ReadSavingOptions(*RegFile), (TSavingOptions{5, 99}));
}

} // namespace
