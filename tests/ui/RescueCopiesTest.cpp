// The rescue copy through the window: written while the notebook is modified, offered back to
// the next window once its writer is gone, never offered to another live window.
#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <filesystem>
#include <sys/stat.h>

#include "FormFixture.h"
#include "core/Errors.h"
#include "core/NibFormat.h"
#include "core/RescueCopy.h"
#include "recovery/RescueCopies.h"
#include "shell/MessageBox.h"

namespace {

struct TRescueCopiesTest : TFormFixture {
    std::string Folder() const { return RescueFolder(); }
    TRescueCopies& Rescue() const {
        auto* r = Form->findChild<TRescueCopies*>(QStringLiteral("RescueCopies"));
        EXPECT_NE(r, nullptr);
        return *r;
    }
    // Opens the sample notebook (its sections' checksums taken), selects B and types.
    void OpenAndType(const QString& text) {
        WriteSampleNib("n.nib");
        Form->OpenFile(Path("n.nib"));
        Rescue().Flush();
        Form->SelectSection(Tree().Root(1));
        Form->RE->setFocus();
        Key(Qt::Key_End, Qt::ControlModifier);
        Type(text);
    }
    TRescueCopy WrittenCopy() {
        Rescue().WriteNow();
        Rescue().Flush();
        EXPECT_FALSE(Rescue().CopyPath().empty());
        return DecodeRescueCopy(ReadWholeFile(Rescue().CopyPath()));
    }
    // What a killed window leaves: its copy, with no one holding the lock.
    std::string LeaveCrashedCopy(const char* name = "crashed.lrc") {
        const std::string crashed = Folder() + "/" + name;
        WrittenCopy();
        std::filesystem::copy_file(Rescue().CopyPath(), crashed);
        return crashed;
    }
    void NewWindow() {
        Form.reset();
        Form = std::make_unique<TLumkoForm>();
        Form->show();
        Form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(Form.get()));
        Idle();
        Idle();
    }
};

} // namespace

TEST_F(TRescueCopiesTest, RestoreGivesTheNotebookBackAndSaveWritesTheOriginal) {
    OpenAndType(QStringLiteral(" typed"));
    const TRescueCopy copy = WrittenCopy();
    // Only what changed is in the copy: A and A1 are referred to in the file.
    ASSERT_EQ(copy.Items.size(), 3u);
    EXPECT_TRUE(copy.Items[0].Referred);
    EXPECT_TRUE(copy.Items[1].Referred);
    EXPECT_EQ(copy.Items[2].Text, "beta typed");
    struct stat st {};
    ASSERT_EQ(stat(Rescue().CopyPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(Folder().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    const std::string crashed = LeaveCrashedCopy();
    const std::string own = Rescue().CopyPath();
    Questions.Buttons = {IDYES};
    NewWindow();
    // The clean exit of the first window took its own copy along.
    EXPECT_FALSE(FileExists(own));
    ASSERT_EQ(Questions.Asked.size(), 1u);
    EXPECT_TRUE(Questions.LastText().startsWith(
        QStringLiteral("Lumko was closed without saving \"n.nib\" (changes of ")))
        << Questions.LastText().toStdString();
    EXPECT_TRUE(Questions.LastText().endsWith(QStringLiteral("). Restore them?")));
    EXPECT_EQ(Questions.Asked[0].Flags & (MB_TYPEMASK | MB_DEFMASK | MB_RESCUEBUTTONS),
              MB_YESNOCANCEL | MB_DEFBUTTON1 | MB_RESCUEBUTTONS);
    EXPECT_EQ(Names(), "A;.A1;B;");
    EXPECT_EQ(Tree().Selected(), Tree().Root(1));
    EXPECT_EQ(EditorText(), QStringLiteral("beta typed"));
    EXPECT_TRUE(Notebook().Modified());
    EXPECT_EQ(Notebook().FileName, StdPath("n.nib"));

    Rescue().Flush();
    Key(Qt::Key_S, Qt::ControlModifier);
    Rescue().Flush();
    const TNibFile saved = ReadNibFile(StdPath("n.nib"));
    EXPECT_EQ(saved.Sections->Root(1)->Data()->Content, "beta typed");
    EXPECT_EQ(saved.Sections->GetFirstNode()->GetNext()->Data()->Content, "one");
    // Saved: neither the restored copy nor one of this window is left.
    EXPECT_FALSE(FileExists(crashed));
    EXPECT_TRUE(ScanRescueCopies(Folder()).empty());
}

// Told to end, the program writes the changes of the last moment and leaves the copy, with no
// lock behind it, for the next start to offer.
TEST_F(TRescueCopiesTest, TheEndOfTheProgramKeepsTheLastChangesForTheNextStart) {
    OpenAndType(QStringLiteral(" typed"));
    EXPECT_TRUE(Rescue().CopyPath().empty()) << "no copy yet: typing stopped a moment ago";
    TRescueCopies::KeepAllForExit();
    const std::string own = Rescue().CopyPath();
    ASSERT_FALSE(own.empty());
    // Gone with its window: the copy stays, without its lock (the next window takes one).
    Form.reset();
    EXPECT_TRUE(FileExists(own));
    EXPECT_FALSE(FileExists(own + ".lock"));
    Questions.Buttons = {IDYES};
    NewWindow();
    ASSERT_EQ(Questions.Asked.size(), 1u);
    EXPECT_TRUE(Questions.LastText().startsWith(
        QStringLiteral("Lumko was closed without saving \"n.nib\"")))
        << Questions.LastText().toStdString();
    EXPECT_EQ(Tree().Selected(), Tree().Root(1));
    EXPECT_EQ(EditorText(), QStringLiteral("beta typed"));
    EXPECT_TRUE(Notebook().Modified());

    // A window without unsaved changes leaves nothing.
    Rescue().Flush();
    Key(Qt::Key_S, Qt::ControlModifier);
    Rescue().Flush();
    TRescueCopies::KeepAllForExit();
    NewWindow();
    EXPECT_TRUE(ScanRescueCopies(Folder()).empty());
}

TEST_F(TRescueCopiesTest, LaterKeepsTheCopyDiscardRemovesItADamagedOneIsKeptAside) {
    OpenAndType(QStringLiteral("x"));
    const std::string crashed = LeaveCrashedCopy();
    WriteFileAtomic(Folder() + "/bad.lrc", "not a rescue copy");
    // Newest first: the damaged one reads as the oldest.
    Questions.Buttons = {IDCANCEL, IDOK};
    NewWindow();
    ASSERT_EQ(Questions.Asked.size(), 2u);
    EXPECT_TRUE(Questions.Asked[1].Text.contains(QStringLiteral("is damaged; it was kept aside")))
        << Questions.Asked[1].Text.toStdString();
    EXPECT_TRUE(FileExists(Folder() + "/bad.lrc.damaged"));
    EXPECT_EQ(Names(), "(No Name);");
    EXPECT_TRUE(FileExists(crashed));

    Questions.Asked.clear();
    Questions.Buttons = {IDNO};
    NewWindow();
    EXPECT_EQ(Questions.Asked.size(), 1u);
    EXPECT_FALSE(FileExists(crashed));
    EXPECT_FALSE(Notebook().Modified());
    // The damaged copy is not offered again, nor removed.
    Questions.Asked.clear();
    NewWindow();
    EXPECT_TRUE(Questions.Asked.empty());
    EXPECT_TRUE(FileExists(Folder() + "/bad.lrc.damaged"));
}

TEST_F(TRescueCopiesTest, AnotherWindowNeverOffersALiveWindowsCopy) {
    OpenAndType(QStringLiteral("x"));
    WrittenCopy();
    auto second = std::make_unique<TLumkoForm>();
    second->show();
    Idle();
    Idle();
    // Opening the same file in it asks nothing either.
    second->OpenFile(Path("n.nib"));
    Idle();
    Idle();
    EXPECT_TRUE(Questions.Asked.empty());
    second.reset();
    EXPECT_TRUE(FileExists(Rescue().CopyPath()));
}

TEST_F(TRescueCopiesTest, AFileChangedOnDiskGetsOnlyTheChangedSectionsBack) {
    OpenAndType(QStringLiteral("x"));
    LeaveCrashedCopy();
    Form.reset();
    TNotebook nb;
    nb.AddMode = 0;
    TTreeNode* a = nb.Tree().AddRoot("A");
    a->Data()->Content = "alpha";
    nb.Tree().AddChild(a, "A1")->Data()->Content = "one, edited elsewhere";
    nb.Tree().AddRoot("B")->Data()->Content = "beta";
    nb.SaveNotebook(StdPath("n.nib"));
    Questions.Buttons = {IDYES};
    NewWindow();
    ASSERT_EQ(Questions.Asked.size(), 1u);
    EXPECT_TRUE(Questions.LastText().contains(
        QStringLiteral("The file was changed on disk after the copy was made")));
    EXPECT_TRUE(Questions.LastText().endsWith(QStringLiteral("(B).")))
        << Questions.LastText().toStdString();
    Form->SelectSection(Tree().GetFirstNode()->GetNext());
    EXPECT_EQ(EditorText(), QStringLiteral("one, edited elsewhere"));
    Form->SelectSection(Tree().Root(1));
    EXPECT_EQ(EditorText(), QStringLiteral("betax"));
    EXPECT_TRUE(Notebook().Modified());
}

TEST_F(TRescueCopiesTest, AnOpenRescueFolderIsRefusedWithAMessage) {
    ASSERT_EQ(chmod(Folder().c_str(), 0755), 0);
    Questions.Buttons = {IDOK};
    NewWindow();
    Idle();
    ASSERT_EQ(Questions.Asked.size(), 1u);
    EXPECT_TRUE(Questions.LastText().startsWith(QStringLiteral("No rescue copies can be kept")))
        << Questions.LastText().toStdString();
    // Typing then writes nothing there.
    Key(Form->RE, Qt::Key_A);
    Rescue().WriteNow();
    Rescue().Flush();
    EXPECT_TRUE(Rescue().CopyPath().empty());
    chmod(Folder().c_str(), 0700);
}

TEST_F(TRescueCopiesTest, AFailedWriteLeavesTheFileAndTheLastGoodCopy) {
    OpenAndType(QStringLiteral("1"));
    WrittenCopy();
    const std::string good = ReadWholeFile(Rescue().CopyPath());
    const std::string file = ReadWholeFile(StdPath("n.nib"));
    Type(QStringLiteral("2"));
    SetRescueWriteFault(ENOSPC);
    Rescue().WriteNow();
    Rescue().Flush();
    SetRescueWriteFault(0);
    EXPECT_EQ(ReadWholeFile(Rescue().CopyPath()), good);
    EXPECT_EQ(ReadWholeFile(StdPath("n.nib")), file);
    EXPECT_TRUE(Status().HintText().startsWith(QStringLiteral("The rescue copy could not be written")))
        << Status().HintText().toStdString();
    // The next try succeeds.
    EXPECT_EQ(WrittenCopy().Items[2].Text, "beta12");
}

TEST_F(TRescueCopiesTest, AnUntitledNotebookIsWrittenWholeAndSavingRemovesTheCopy) {
    Form->RE->setFocus();
    Type(QStringLiteral("draft"));
    const TRescueCopy copy = WrittenCopy();
    EXPECT_TRUE(copy.OriginalPath.empty());
    ASSERT_EQ(copy.Items.size(), 1u);
    EXPECT_EQ(copy.Items[0].Text, "draft");
    const std::string path = Rescue().CopyPath();
    Questions.FileNames = {Path("saved.nib")};
    Key(Qt::Key_S, Qt::ControlModifier);
    Rescue().Flush();
    EXPECT_FALSE(FileExists(path));
}

TEST_F(TRescueCopiesTest, OpeningANotebookWithACopyOffersItOnce) {
    OpenAndType(QStringLiteral("x"));
    LeaveCrashedCopy();
    // New, with the changes given up: this window's own copy goes, the crashed one stays.
    Questions.Buttons = {IDNO};
    Key(Qt::Key_N, Qt::ControlModifier);
    Rescue().Flush();
    ASSERT_EQ(ScanRescueCopies(Folder()).size(), 1u);
    Questions.Asked.clear();
    Questions.Buttons = {IDCANCEL};
    Form->OpenFile(Path("n.nib"));
    Idle();
    ASSERT_EQ(Questions.Asked.size(), 1u);
    EXPECT_TRUE(Questions.LastText().startsWith(QStringLiteral("Lumko was closed without saving")));
    EXPECT_FALSE(Notebook().Modified());
    // Later: not asked again by this window.
    Form->OpenFile(Path("n.nib"));
    Idle();
    EXPECT_EQ(Questions.Asked.size(), 1u);
    Questions.Buttons = {IDYES};
    NewWindow();
    EXPECT_EQ(Questions.Asked.size(), 2u);
    Form->SelectSection(Tree().Root(1));
    EXPECT_EQ(EditorText(), QStringLiteral("betax"));
}
