// Changes another program makes to the open notebook's file, through the window: a reload
// offered for an unmodified notebook, the question before overwriting unsaved changes, a file
// deleted or replaced by a rename, and the window's own saves, which ask nothing.
#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <cstdio>
#include <gtest/gtest.h>

#include "FormFixture.h"
#include "recovery/DiskWatch.h"

namespace {

struct TDiskWatchTest : TFormFixture {
    TDiskWatchTest() {
        WriteSampleNib("notes.nib");
        Form->OpenFile(Path("notes.nib"));
        Idle();
    }
    // Another program's notebook, written as Lumko writes (a new file renamed into place) or,
    // with inPlace, into the file itself.
    void WriteOther(const char* name, const std::vector<std::pair<std::string, std::string>>& s) {
        TNotebook nb;
        nb.AddMode = 0;
        for (const auto& [text, content] : s)
            nb.Tree().AddRoot(text)->Data()->Content = content;
        nb.SaveNotebook(StdPath(name));
    }
    // Lets the watch see what happened: until when holds, or for a while when it is not given.
    void Settle(const std::function<bool()>& when = {}) {
        for (int i = 0; i < 100 && !(when && when()); ++i)
            QTest::qWait(when ? 20 : 5);
        Idle();
    }
    void WaitForQuestions(size_t count) {
        Settle([&] { return Questions.Asked.size() >= count; });
        ASSERT_EQ(Questions.Asked.size(), count);
    }
    void SelectNamed(const char* name) {
        for (TTreeNode* n = Tree().GetFirstNode(); n; n = n->GetNext())
            if (n->Text() == name)
                Form->SelectSection(n);
        Idle();
    }
    QString Reload() const {
        return QStringLiteral("The file \"notes.nib\" was changed by another program. Reload it?");
    }
    QString Overwrite() const {
        return QStringLiteral(
            "\"notes.nib\" was changed by another program since it was opened. Overwrite it?");
    }
    void TypeSomething() {
        Form->RE->setFocus();
        Type(QStringLiteral("mine "));
        ASSERT_TRUE(Notebook().Modified());
    }
    std::string OnDisk() const { return ReadWholeFile(StdPath("notes.nib")); }
};

TEST_F(TDiskWatchTest, AnUnmodifiedNotebookIsReloadedKeepingTheSelectedSection) {
    SelectNamed("B");
    Questions.Buttons = {IDYES};
    WriteOther("notes.nib", {{"A", "alpha 2"}, {"New", "n"}, {"B", "beta 2"}});
    WaitForQuestions(1);
    EXPECT_EQ(Questions.LastText(), Reload());
    EXPECT_EQ(Questions.Asked[0].Flags & MB_TYPEMASK, static_cast<unsigned>(MB_YESNO));
    EXPECT_EQ(Names(), "A;New;B;");
    ASSERT_NE(Tree().Selected(), nullptr);
    EXPECT_EQ(Tree().Selected()->Text(), "B");
    EXPECT_EQ(EditorText(), QStringLiteral("beta 2"));
    EXPECT_FALSE(Notebook().Modified());

    // No: the notebook stays as it is, and the next save asks before overwriting.
    Questions.Buttons = {IDNO};
    WriteOther("notes.nib", {{"Other", "o"}});
    WaitForQuestions(2);
    EXPECT_EQ(Names(), "A;New;B;");
    Settle();
    EXPECT_EQ(Questions.Asked.size(), 2u) << "one question for one change";
    Questions.Buttons = {IDCANCEL};
    Key(Form->TV, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(Questions.LastText(), Overwrite());
    EXPECT_NE(OnDisk().find("Other"), std::string::npos);
}

TEST_F(TDiskWatchTest, UnsavedChangesAreNeverReloadedAndTheSaveAsks) {
    TypeSomething();
    WriteOther("notes.nib", {{"Theirs", "t"}});
    Settle();
    EXPECT_TRUE(Questions.Asked.empty()) << "nothing is reloaded over unsaved changes";
    EXPECT_EQ(Names(), "A;.A1;B;");

    // Cancel: nothing written, the changes kept.
    Questions.Buttons = {IDCANCEL};
    Key(Form->RE, Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(Questions.Asked.size(), 1u);
    EXPECT_EQ(Questions.LastText(), Overwrite());
    const unsigned flags = Questions.Asked[0].Flags;
    EXPECT_EQ(flags & MB_TYPEMASK, static_cast<unsigned>(MB_YESNOCANCEL));
    EXPECT_TRUE(flags & MB_OVERWRITESAVEAS);
    EXPECT_EQ(flags & MB_DEFMASK, static_cast<unsigned>(MB_DEFBUTTON3)) << "Cancel by default";
    EXPECT_NE(OnDisk().find("Theirs"), std::string::npos);
    EXPECT_TRUE(Notebook().Modified());

    // Save As...: the notebook goes to another file, theirs stays.
    Questions.Buttons = {IDNO};
    Questions.FileNames = {Path("mine.nib")};
    Key(Form->RE, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(Questions.Asked.back().Kind, TScriptedQuestions::TKind::SaveFile);
    EXPECT_NE(OnDisk().find("Theirs"), std::string::npos);
    EXPECT_NE(ReadWholeFile(StdPath("mine.nib")).find("mine alpha"), std::string::npos);
    EXPECT_EQ(Notebook().FileName, StdPath("mine.nib"));
    EXPECT_FALSE(Notebook().Modified());
}

TEST_F(TDiskWatchTest, OverwriteWritesOverTheirChanges) {
    TypeSomething();
    WriteOther("notes.nib", {{"Theirs", "t"}});
    Questions.Buttons = {IDYES};
    Key(Form->RE, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(Questions.LastText(), Overwrite());
    EXPECT_NE(OnDisk().find("mine alpha"), std::string::npos);
    EXPECT_FALSE(Notebook().Modified());
    // Known again: the next save asks nothing, and neither does the watch.
    Key(Form->RE, Qt::Key_S, Qt::ControlModifier);
    Settle();
    EXPECT_EQ(Questions.Asked.size(), 1u);
}

TEST_F(TDiskWatchTest, TheWindowsOwnSavesAskNothing) {
    for (int i = 0; i < 3; ++i) {
        TypeSomething();
        Key(Form->RE, Qt::Key_S, Qt::ControlModifier);
        Settle();
    }
    // Save As to another file and back watches each in turn.
    Questions.FileNames = {Path("copy.nib")};
    Key(Form->RE, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    Settle();
    EXPECT_EQ(Questions.Asked.size(), 1u) << "only the Save As dialog";
    Questions.Buttons = {IDYES};
    WriteOther("copy.nib", {{"C", "c"}});
    WaitForQuestions(2);
    EXPECT_EQ(Questions.LastText(),
              QStringLiteral("The file \"copy.nib\" was changed by another program. Reload it?"));
    EXPECT_EQ(Names(), "C;");
}

TEST_F(TDiskWatchTest, ADeletedFileIsSaidOnceAndSaveWritesItAnew) {
    Questions.Buttons = {IDOK};
    ASSERT_EQ(std::remove(StdPath("notes.nib").c_str()), 0);
    WaitForQuestions(1);
    EXPECT_EQ(Questions.LastText(),
              QStringLiteral("The file \"notes.nib\" was deleted or moved away. Save writes it anew."));
    // More goes on in the folder: nothing more is said.
    WriteFile("unrelated.txt", "x");
    Settle();
    EXPECT_EQ(Questions.Asked.size(), 1u);
    EXPECT_EQ(Names(), "A;.A1;B;") << "the notebook stays";

    TypeSomething();
    Key(Form->RE, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(Questions.Asked.size(), 1u) << "no question: there is nothing to overwrite";
    EXPECT_NE(OnDisk().find("mine alpha"), std::string::npos);
}

TEST_F(TDiskWatchTest, AFileReplacedByARenameOrWrittenInPlaceIsSeenEveryTime) {
    // Our own save first, so that a backup holds the file's old data.
    Key(Form->TV, Qt::Key_S, Qt::ControlModifier);
    // What sync clients do: the new version is written elsewhere and renamed over the file.
    for (const char* version : {"one", "two"}) {
        const size_t asked = Questions.Asked.size();
        Questions.Buttons = {IDYES};
        WriteOther("incoming.tmp", {{version, version}});
        ASSERT_EQ(std::rename(StdPath("incoming.tmp").c_str(), StdPath("notes.nib").c_str()), 0);
        WaitForQuestions(asked + 1);
        EXPECT_EQ(Questions.LastText(), Reload());
        EXPECT_EQ(Names(), std::string(version) + ";");
    }
    // And a program that writes into the file itself.
    WriteOther("incoming.tmp", {{"three", "3"}});
    const std::string image = ReadWholeFile(StdPath("incoming.tmp"));
    Questions.Buttons = {IDYES};
    {
        QFile f(Path("notes.nib"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(image.data(), static_cast<qint64>(image.size()));
    }
    WaitForQuestions(3);
    EXPECT_EQ(Names(), "three;");
}

TEST_F(TDiskWatchTest, TheOverwriteQuestionNamesItsButtons) {
    auto box = CreateMessageBox(nullptr, QStringLiteral("Lumko"), Overwrite(),
                                MB_YESNOCANCEL | MB_ICONEXCLAMATION | MB_OVERWRITESAVEAS |
                                    MB_DEFBUTTON3);
    EXPECT_EQ(box->button(QMessageBox::Yes)->text(), QStringLiteral("Overwrite"));
    EXPECT_EQ(box->button(QMessageBox::No)->text(), QStringLiteral("Save As..."));
    EXPECT_EQ(static_cast<QAbstractButton*>(box->defaultButton()), box->button(QMessageBox::Cancel));
    // Without the flag the box is as before.
    auto plain = CreateMessageBox(nullptr, QStringLiteral("Lumko"), QStringLiteral("?"),
                                  MB_YESNOCANCEL);
    EXPECT_NE(plain->button(QMessageBox::Yes)->text(), QStringLiteral("Overwrite"));
}

} // namespace
