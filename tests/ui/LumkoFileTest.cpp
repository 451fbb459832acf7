// The document lifecycle through the real window: new, open, import, save, Save As, the
// questions they ask, closing, dropped files and open requests.
#include <QDropEvent>
#include <QMimeData>
#include <QSignalSpy>
#include <QUrl>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../core/OrdinaryUser.h"
#include "FormFixture.h"
#include "OpenRequestSteps.h"
#include "core/Lifecycle.h"
#include "core/OpenRequest.h"
#include "shell/OpenRequestServer.h"

using TLumkoFileTest = TFormFixture;

// Compared as a whole string in OpenReadsANotebook, so the order of the entries and the ";;"
// between them count as well.
static const QString OpenFilter = QStringLiteral(
    "All files (*);;Notes Info Base (*.nib);;Text files (*.txt);;XML Document (*.xml)");
// Save As offers only what it writes.
static const QString SaveFilter = QStringLiteral("Notes Info Base (*.nib)");

// The sections of a NIB file as names with their texts.
static std::string ReadBack(const std::string& path) {
    TNotebook nb;
    nb.LoadNotebook(path);
    std::string out;
    // GetNext goes into a node's children before its siblings, so the sample reads
    // "A=alpha;A1=one;B=beta;". The depth is not recorded: a section saved at the wrong level
    // would go unnoticed here.
    for (TTreeNode* n = nb.Tree().GetFirstNode(); n; n = n->GetNext())
        out += std::string(n->Text()) + "=" + n->Data()->Content + ";";
    return out;
}

// Raw bytes, for checks that a file was left untouched; ReadBack would miss a difference that
// loads as the same sections.
static std::string Slurp(const std::string& path) {
    return ReadWholeFile(path);
}

// Lowest byte first: 9 becomes 09 00 00 00. The braces build a string of exactly four characters,
// zeros included, where a C string would end at the first zero. Bits above the lowest 32 are
// dropped.
static std::string Le32(size_t v) {
    return {char(v & 0xFF), char(v >> 8 & 0xFF), char(v >> 16 & 0xFF), char(v >> 24 & 0xFF)};
}

// A NIB file image from its header text, outline text and section blocks.
static std::string NibImage(const std::string& header, const std::string& outline,
                            const std::vector<std::string>& blocks) {
    // The signature ends in the version byte 1. Header, outline and blocks each follow their own
    // length, and the number of blocks is not written, so the caller passes them in the order of
    // the outline's lines.
    std::string s = "NIB\x01" + Le32(header.size()) + header + Le32(outline.size()) + outline;
    for (const std::string& b : blocks)
        s += Le32(b.size()) + b;
    return s;
}

TEST_F(TLumkoFileTest, NewOnAModifiedNotebookAsksFirst) {
    const struct {
        const char* Case;
        std::deque<int> Buttons;
        std::deque<QString> Files; // Save As answers; "" cancels
        const char* Names;
        bool Modified;
        bool Written;
    } cases[] = {
        {"Cancel", {IDCANCEL}, {}, "(No Name);B;", true, false},
        {"No", {IDNO}, {}, "(No Name);", false, false},
        {"Yes, Save As cancelled", {IDYES}, {""}, "(No Name);B;", true, false},
        {"Yes, saved", {IDYES}, {"saved.nib"}, "(No Name);", false, true},
    };
    for (const auto& c : cases) {
        // After "Cancel" the notebook is still modified; clearing the mark starts the next case
        // from a clean notebook, and AddNamed then makes the one change that is asked about.
        Notebook().SetModified(false);
        Form->NewNotebook();
        AddNamed("B");
        ASSERT_TRUE(Notebook().Modified());
        // Emptied after the setup, so that front() is the question raised by Ctrl+N and the size
        // counts this case alone.
        Questions.Asked.clear();
        Questions.Buttons = c.Buttons;
        // The empty string goes through unchanged, because an empty answer is what cancels the
        // dialog; other names are placed in the test's folder.
        for (const QString& f : c.Files)
            Questions.FileNames.push_back(f.isEmpty() ? f : Path(f.toUtf8().constData()));
        // A file left by an earlier case would make the check of Written pass or fail for the
        // wrong reason.
        std::filesystem::remove(StdPath("saved.nib"));

        Key(Form->TV, Qt::Key_N, Qt::ControlModifier);
        EXPECT_EQ(Names(), c.Names) << c.Case;
        EXPECT_EQ(Notebook().Modified(), c.Modified) << c.Case;
        EXPECT_EQ(Notebook().AddMode, 3) << c.Case;
        // This holds after "Yes, saved" too: saved.nib was the name of the notebook given up, and
        // the new one starts without a file.
        EXPECT_EQ(Notebook().FileName, "(No Name)") << c.Case;
        EXPECT_EQ(FileExists(StdPath("saved.nib")), c.Written) << c.Case;
        if (c.Written) {
            EXPECT_EQ(ReadBack(StdPath("saved.nib")), "(No Name)=;B=;") << c.Case;
        }
        ASSERT_FALSE(Questions.Asked.empty());
        const auto& q = Questions.Asked.front();
        EXPECT_EQ(q.Caption, "Lumko");
        EXPECT_EQ(q.Text, "File \"(No Name)\" is modified. Save changes?");
        EXPECT_EQ(q.Flags, unsigned(MB_YESNOCANCEL | MB_ICONEXCLAMATION));
        // Nothing is asked that the case did not expect.
        EXPECT_EQ(Questions.Asked.size(), c.Buttons.size() + c.Files.size()) << c.Case;
    }
}

TEST_F(TLumkoFileTest, QuestionNamesTheFileAndYesSavesIntoIt) {
    WriteSampleNib("sample.nib");
    Form->OpenFile(Path("sample.nib"));
    Form->RE->setFocus();
    // After opening, the caret stands at the start of the selected section A, so the typed text
    // lands before "alpha".
    Type(QStringLiteral("more "));
    Questions.Buttons = {IDYES};
    Key(Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(Questions.LastText(), "File \"sample.nib\" is modified. Save changes?");
    // The notebook already has a file, so Yes writes straight into it; no file name is scripted
    // because no Save As is expected.
    EXPECT_EQ(ReadBack(StdPath("sample.nib")), "A=more alpha;A1=one;B=beta;");
    EXPECT_EQ(Names(), "(No Name);");
    EXPECT_EQ(Notebook().FileName, "(No Name)");
}

TEST_F(TLumkoFileTest, CancellingTheSaveAsThatYesOpenedCancelsTheOpen) {
    WriteSampleNib("sample.nib");
    AddNamed("B");
    // The first name answers the Open dialog, the null one cancels the Save As. Between them comes
    // the question answered with Yes, which makes three entries in Asked: Open at 0, the question
    // at 1, Save As at 2.
    Questions.FileNames = {Path("sample.nib"), QString()};
    Questions.Buttons = {IDYES};
    Key(Form->TV, Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(Questions.Asked.size(), 3u);
    EXPECT_EQ(Questions.Asked[2].Kind, TScriptedQuestions::TKind::SaveFile);
    // The file to open was already chosen, but with the save cancelled the changes are not
    // settled, so the old notebook has to stay as it was, still marked as modified.
    EXPECT_EQ(Names(), "(No Name);B;");
    EXPECT_EQ(Notebook().FileName, "(No Name)");
    EXPECT_TRUE(Notebook().Modified());
}

TEST_F(TLumkoFileTest, OpenReadsANotebook) {
    WriteSampleNib("sample.nib", "T");
    Questions.FileNames = {Path("sample.nib")};
    Key(Form->TV, Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(Questions.Asked.size(), 1u);
    EXPECT_EQ(Questions.Asked[0].Filter, OpenFilter);
    EXPECT_EQ(Names(), "A;.A1;B;");
    EXPECT_EQ(Tree().Selected()->Text(), "A");
    EXPECT_EQ(EditorText(), "alpha");
    EXPECT_EQ(Form->windowTitle(), "T - Lumko");
    EXPECT_EQ(Notebook().FileName, StdPath("sample.nib"));
    // The status bar shows the path in capitals, while FileName keeps it as written, which matters
    // on file systems that tell the cases apart.
    EXPECT_EQ(Status().FileNameText(), Path("sample.nib").toUpper());
    EXPECT_FALSE(Notebook().Modified());
    EXPECT_FALSE(Status().ModifiedMark());
    // Selecting the first section as part of opening must not count as a step the user could go
    // back to.
    EXPECT_TRUE(Notebook().BackList.empty());
    EXPECT_EQ(RegFile->ReadRecentList().at(0), StdPath("sample.nib"));
    EXPECT_EQ(Form->focusWidget(), Form->TV);
}

TEST_F(TLumkoFileTest, OpeningAnotherNotebookKeepsNothingOfTheOldOne) {
    WriteSampleNib("sample.nib");
    // A tab before a name puts it one level deeper, so X1 is a child of X. The two texts belong to
    // X and X1 in that order.
    WriteFile("other.nib", NibImage("", "X\r\n\tX1\r\n", {"ex", "ex one"}));
    Form->OpenFile(Path("sample.nib"));
    // These steps leave the old notebook with something of each kind that could leak into the
    // next: visited sections, documents kept by the editor, a typed change and a deleted section
    // that can be brought back. F8 removes A1, which is selected at that moment, hence "A;B;"
    // below.
    Form->SelectSection(Tree().NodeAt(1));
    Form->SelectSection(Tree().NodeAt(2));
    Form->RE->setFocus();
    Type(QStringLiteral("typed "));
    Form->SelectSection(Tree().NodeAt(1));
    Form->TV->setFocus();
    Key(Form->TV, Qt::Key_F8);
    ASSERT_EQ(Names(), "A;B;");
    ASSERT_GT(Form->Editor().KeptCount(), 1u);
    ASSERT_TRUE(Form->Action(QStringLiteral("NaviUndoDelete"))->isEnabled());

    // The window's own freeing, watched: what it is handed is the whole old notebook.
    std::vector<std::string> handed;
    // A copy of the window's own handler, taken before it is replaced. The replacement must still
    // call it, or the window would not do its part of giving up the tree.
    auto free = Notebook().FreeTree;
    ASSERT_TRUE(free);
    Notebook().FreeTree = [&](std::unique_ptr<TSectionTree> tree) {
        // The names are copied out before the tree is moved on; after the move the pointer is
        // empty and the nodes belong to the window's handler.
        tree->ForEach([&](TTreeNode* n) { handed.push_back(std::string(n->Text())); });
        free(std::move(tree));
    };
    // No discards the typed change, so the open goes on without a Save As.
    Questions.Buttons = {IDNO};
    Questions.FileNames = {Path("other.nib")};
    Key(Form->TV, Qt::Key_O, Qt::ControlModifier);
    Idle();
    // A1 is absent because F8 had already taken it out of the tree; what is handed over is the
    // tree as it stood when the other file was opened.
    EXPECT_EQ(handed, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(Names(), "X;.X1;");
    EXPECT_EQ(EditorText(), "ex");
    EXPECT_EQ(Form->Editor().KeptCount(), 1u) << "only the shown section's document";
    EXPECT_TRUE(Notebook().BackList.empty());
    EXPECT_TRUE(Notebook().ForwardList.empty());
    EXPECT_FALSE(Notebook().Modified());
    // Brings the actions in line with the notebook as it is now, before the undo of the deletion
    // is checked: A1 belonged to the old notebook and must not be restored into this one.
    Form->UpdateActions();
    EXPECT_FALSE(Form->Action(QStringLiteral("NaviUndoDelete"))->isEnabled());
    Form->SelectSection(Tree().NodeAt(1));
    EXPECT_EQ(EditorText(), "ex one");

    // New gives up the notebook the same way.
    handed.clear();
    // The watching handler is still in place after the open, so replacing the tree does not reset
    // FreeTree. The opened notebook is unmodified, and New gives it up without a question.
    Key(Form->TV, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(handed, (std::vector<std::string>{"X", "X1"}));
    EXPECT_EQ(Names(), "(No Name);");
    EXPECT_EQ(Form->Editor().KeptCount(), 1u);
}

TEST_F(TLumkoFileTest, TextFilesAreImportedAsOneSection) {
    const struct {
        // The extension is matched whatever its case: "Notes.TXT" counts as a text file and comes
        // in unmodified, while the other two are marked as modified from the start.
        const char* File;
        bool Modified;
    } cases[] = {{"Notes.TXT", false}, {"data.xml", true}, {"README", true}};
    for (const auto& c : cases) {
        WriteFile(c.File, "first\r\nsecond\nthird");
        Form->OpenFile(Path(c.File));
        EXPECT_EQ(Names(), std::string(c.File) + ";");
        // The input mixes both kinds of line break. The editor shows plain "\n" and no final
        // break, while the stored Content has "\r\n" throughout and one more after the last line.
        EXPECT_EQ(EditorText(), "first\nsecond\nthird");
        EXPECT_EQ(Tree().GetFirstNode()->Data()->Content, "first\r\nsecond\r\nthird\r\n");
        EXPECT_EQ(Notebook().Modified(), c.Modified) << c.File;
        EXPECT_EQ(Notebook().FileName, StdPath(c.File));
        EXPECT_EQ(Status().FileNameText(), Path(c.File).toUpper());
        // data.xml and README leave the notebook modified; without this the next OpenFile would
        // ask about changes, and Asked has to be empty at the end.
        Notebook().SetModified(false);
    }
    // Save writes the notebook beside the text file, under the ".nib" name.
    Form->OpenFile(Path("Notes.TXT"));
    Key(Form->TV, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(ReadBack(StdPath("Notes.nib")), "Notes.TXT=first\r\nsecond\r\nthird\r\n;");
    EXPECT_EQ(Notebook().FileName, StdPath("Notes.nib"));
    // The text file itself is not rewritten: its mixed line breaks are still there, though the
    // section was stored with uniform ones.
    EXPECT_EQ(Slurp(StdPath("Notes.TXT")), "first\r\nsecond\nthird");
    EXPECT_TRUE(Questions.Asked.empty());
}

TEST_F(TLumkoFileTest, ImportReadsUtf8AsUtf8AndOtherBytesInTheCodePage) {
    // "Привет" as UTF-8 with a byte order mark, and as Windows-1251 bytes.
    WriteFile("utf8.txt", "\xEF\xBB\xBF\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82");
    // The same six letters, one byte each. These bytes do not form valid UTF-8, which is what lets
    // the import tell the two files apart without a byte order mark here.
    WriteFile("ansi.txt", "\xCF\xF0\xE8\xE2\xE5\xF2");
    for (const char* file : {"utf8.txt", "ansi.txt"}) {
        Form->OpenFile(Path(file));
        EXPECT_EQ(EditorText(), QStringLiteral("\u041F\u0440\u0438\u0432\u0435\u0442")) << file;
        // Both files end up as the same code page bytes, and the byte order mark of the first is
        // not taken as text.
        EXPECT_EQ(Tree().GetFirstNode()->Data()->Content, "\xCF\xF0\xE8\xE2\xE5\xF2\r\n");
    }
}

TEST_F(TLumkoFileTest, AFileThatCannotBeOpenedChangesNothing) {
    AddNamed("B");
    // The lengths are given because the literals contain zero bytes, at which a plain C string
    // would end. This one has version byte 2 followed by eight zeros: 4 + 8 = 12.
    WriteFile("bad-version.nib", std::string("NIB\x02\0\0\0\0\0\0\0\0", 12));
    // The header claims 9 bytes but 3 follow, so the file ends too early: 4 + 4 + 3 = 11 bytes in
    // all.
    WriteFile("short.nib", std::string("NIB\x01\x09\0\0\0abc", 11));
    // An empty header, then an outline of 8 bytes: "A" with its line break is 3, two tabs and "B"
    // with its line break are 5. B stands at level 2 right below A at level 0, and a level may
    // grow by one at most.
    WriteFile("bad-level.nib", std::string("NIB\x01\0\0\0\0\x08\0\0\0A\r\n\t\tB\r\n", 20));
    const struct {
        const char* File;
        QString Message;
    } cases[] = {
        {"gone.nib", "Can not open file \"" + Path("gone.nib") + "\"."},
        {"gone.txt", "Can not open file \"" + Path("gone.txt") + "\"."},
        {"bad-version.nib", "Invalid file structure in \"" + Path("bad-version.nib") + "\""},
        {"short.nib", "Invalid file structure in \"" + Path("short.nib") + "\""},
        // No period after a closing quote: it sorts before ".".
        {"bad-level.nib", "Invalid level (2) for item \"B\""},
    };
    for (const auto& c : cases) {
        // AddNamed marked the notebook as modified. With the mark cleared, the error box is the
        // only thing that needs a button, and the later check shows that the failed open does not
        // set the mark.
        Notebook().SetModified(false);
        Questions.Buttons = {IDOK};
        Questions.FileNames = {Path(c.File)};
        Key(Form->TV, Qt::Key_O, Qt::ControlModifier);
        EXPECT_EQ(Questions.LastText(), c.Message) << c.File;
        EXPECT_EQ(Questions.Asked.back().Flags, unsigned(MB_OK | MB_ICONHAND));
        // The old sections are still there, so a file has to be read and found good before the
        // current notebook is given up. That includes bad-level.nib, whose fault shows only once
        // the outline is read.
        EXPECT_EQ(Names(), "(No Name);B;") << c.File;
        EXPECT_EQ(Notebook().FileName, "(No Name)");
        EXPECT_FALSE(Notebook().Modified());
        EXPECT_EQ(Notebook().AddMode, 3);
    }
}

TEST_F(TLumkoFileTest, AHugeHeaderNameGivesAShortCaptionAndIsSavedWhole) {
    // 16 MB of "\u0414" in Windows-1251: a window title that long breaks the X11 connection.
    const std::string name(16 << 20, '\xC4');
    WriteFile("huge.nib", NibImage("Name=" + name + "\r\n", "A\r\n", {"alpha"}));
    Questions.FileNames = {Path("huge.nib")};
    Key(Form->TV, Qt::Key_O, Qt::ControlModifier);
    // The cut text is ShownTextLength long with its three dots; the program's name comes after it
    // and is not counted.
    EXPECT_EQ(Form->windowTitle(),
              QString(ShownTextLength - 3, QChar(0x0414)) + QStringLiteral("... - Lumko"));
    // The cut is for display alone: the notebook still holds the full value, or the next save
    // would shorten it in the file.
    EXPECT_EQ(Notebook().InfoList.Value("Name"), name);

    Form->RE->setFocus();
    Type(QStringLiteral("more "));
    Key(Qt::Key_S, Qt::ControlModifier);
    // This one entry is the Open dialog. The save asked nothing, since the notebook has a file and
    // its text fits the code page.
    EXPECT_EQ(Questions.Asked.size(), 1u);
    // Loaded into a separate notebook, so the name checked comes from the file on disk and not
    // from the window's memory.
    TNotebook saved;
    saved.LoadNotebook(StdPath("huge.nib"));
    EXPECT_EQ(saved.InfoList.Value("Name"), name);
    EXPECT_EQ(ReadBack(StdPath("huge.nib")), "A=more alpha;");
}

TEST_F(TLumkoFileTest, LongNamesAndPathsAreCutInMessagesAndTheStatusBar) {
    // An invalid level for a section name of a megabyte: the box once took seconds to appear.
    WriteFile("bad.nib", NibImage("", "A\r\n\t\t" + std::string(1 << 20, 'n') + "\r\n", {"", ""}));
    Questions.Buttons = {IDOK};
    Questions.FileNames = {Path("bad.nib")};
    Key(Form->TV, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(Questions.LastText(), QStringLiteral("Invalid level (2) for item \"") +
                                        QString(ShownTextLength - 3, u'n') +
                                        QStringLiteral("...\""));
    EXPECT_EQ(Names(), "(No Name);");

    // A path near the system's limit keeps its start and its file name.
    std::string folder = QFile::encodeName(Dir.path()).toStdString();
    // A single name is usually limited to 255 bytes, so the length comes from nesting: twelve
    // folders, from "aaa..." to "lll...", add 12 * 201 = 2412 characters to the path.
    for (int i = 0; i < 12; ++i)
        folder += "/" + std::string(200, char('a' + i));
    std::filesystem::create_directories(folder);
    const std::string deep = folder + "/deep.nib";
    WriteSampleNib("sample.nib");
    std::filesystem::copy_file(StdPath("sample.nib"), deep);
    Form->OpenFile(QString::fromStdString(deep));
    const QString panel = Status().FileNameText();
    // The panel is filled to exactly the limit, with the cut in the middle: the first 100
    // characters and the file name are both still readable.
    EXPECT_EQ(static_cast<size_t>(panel.size()), ShownTextLength);
    EXPECT_TRUE(panel.endsWith(QStringLiteral("/DEEP.NIB"))) << panel.toStdString();
    EXPECT_TRUE(QString::fromStdString(deep).toUpper().startsWith(panel.left(100)));

    Questions.Buttons = {IDOK};
    Questions.FileNames = {QString::fromStdString(folder + "/gone.nib")};
    Key(Form->TV, Qt::Key_O, Qt::ControlModifier);
    const QString message = Questions.LastText();
    // The 30 leaves room for the words around the path: the opening words with their quote take 19
    // characters, the closing quote and period 2, which makes 21. The message about a damaged file
    // adds 28.
    EXPECT_LT(static_cast<size_t>(message.size()), ShownTextLength + 30);
    EXPECT_TRUE(message.startsWith(QStringLiteral("Can not open file \"") + Dir.path()))
        << message.toStdString();
    EXPECT_TRUE(message.endsWith(QStringLiteral("/gone.nib\"."))) << message.toStdString();

    // A damaged file there is named the same way.
    WriteFile("damaged.nib", std::string("NIB\x01\x09\0\0\0abc", 11));
    std::filesystem::copy_file(StdPath("damaged.nib"), folder + "/damaged.nib");
    Questions.Buttons = {IDOK};
    Questions.FileNames = {QString::fromStdString(folder + "/damaged.nib")};
    // The window now shows the notebook opened from the deep folder, so its sections are noted
    // here and compared after the failed open.
    const std::string open = Names();
    Key(Form->TV, Qt::Key_O, Qt::ControlModifier);
    const QString damaged = Questions.LastText();
    EXPECT_LT(static_cast<size_t>(damaged.size()), ShownTextLength + 30);
    EXPECT_TRUE(damaged.startsWith(QStringLiteral("Invalid file structure in \"") + Dir.path()))
        << damaged.toStdString();
    EXPECT_TRUE(damaged.endsWith(QStringLiteral("/damaged.nib\""))) << damaged.toStdString();
    EXPECT_EQ(Names(), open);
}

TEST_F(TLumkoFileTest, SaveAsWritesTheNotebookAndKeepsTheCaption) {
    // The caption is taken from this header value and not from the file name. It is set directly
    // here, so the caption has to be refreshed by hand; saving as diary.nib later must leave it
    // alone.
    Notebook().InfoList.SetValue("Name", "Diary");
    Form->UpdateCaption();
    EXPECT_EQ(Form->windowTitle(), "Diary - Lumko");
    Form->RE->setFocus();
    Type(QStringLiteral("text"));
    Questions.FileNames = {Path("diary.nib")};
    Key(Qt::Key_S, Qt::ControlModifier); // no file yet: Save is Save As
    ASSERT_EQ(Questions.Asked.size(), 1u);
    EXPECT_EQ(Questions.Asked[0].Kind, TScriptedQuestions::TKind::SaveFile);
    EXPECT_EQ(Questions.Asked[0].Filter, SaveFilter);
    EXPECT_EQ(Questions.Asked[0].DefaultSuffix, "nib");
    EXPECT_EQ(ReadBack(StdPath("diary.nib")), "(No Name)=text;");
    EXPECT_EQ(Form->windowTitle(), "Diary - Lumko");
    EXPECT_EQ(Notebook().FileName, StdPath("diary.nib"));
    EXPECT_EQ(Status().FileNameText(), Path("diary.nib").toUpper());
    EXPECT_FALSE(Notebook().Modified());

    // Saving left the focus where it was, so typing goes on in the text.
    EXPECT_EQ(Form->focusWidget(), Form->RE);
    Form->RE->setFocus();
    Type(QStringLiteral(" more"));
    Questions.FileNames = {Path("copy.nib")};
    // With Shift the dialog comes up although the notebook already has a file. The new file gets
    // the current text, diary.nib keeps what was saved before, and the notebook goes on under the
    // new name.
    Key(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(ReadBack(StdPath("copy.nib")), "(No Name)=text more;");
    EXPECT_EQ(ReadBack(StdPath("diary.nib")), "(No Name)=text;");
    EXPECT_EQ(Notebook().FileName, StdPath("copy.nib"));
    // The latest file comes first; diary.nib moves down and is not dropped.
    EXPECT_EQ(RegFile->ReadRecentList(),
              (std::vector<std::string>{StdPath("copy.nib"), StdPath("diary.nib")}));

    // A cancelled Save As dialog writes nothing and keeps the changes.
    Form->RE->setFocus();
    Type(QStringLiteral("!"));
    Questions.FileNames = {QString()};
    Key(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(Notebook().Modified());
    EXPECT_EQ(Notebook().FileName, StdPath("copy.nib"));
    // Three Save As dialogs so far: diary.nib, copy.nib and the cancelled one. The count staying
    // at three after the next Ctrl+S shows that plain Save brings up nothing.
    EXPECT_EQ(Questions.Asked.size(), 3u);

    // Save of a named notebook asks nothing.
    Key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(ReadBack(StdPath("copy.nib")), "(No Name)=text more!;");
    EXPECT_FALSE(Notebook().Modified());
    EXPECT_EQ(Questions.Asked.size(), 3u);
}

TEST_F(TLumkoFileTest, SavingAReadOnlyNotebookShowsTheErrorAndKeepsTheChanges) {
    WriteSampleNib("ro.nib");
    const std::string file = StdPath("ro.nib");
    // Read permission for all and write permission for nobody. Root could write the file all the
    // same, which is why the save below runs as an ordinary user.
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    const std::string before = Slurp(file);
    Form->OpenFile(Path("ro.nib"));
    // The folder, the settings and the notebook belong to the user the test acts as.
    const std::string home = QFile::encodeName(Dir.path()).toStdString();
    // The iterator below visits what is inside the folder but not the folder itself, so that is
    // handed over separately.
    GiveToUser(home);
    for (const auto& e : std::filesystem::recursive_directory_iterator(home))
        GiveToUser(e.path().string());
    Form->RE->setFocus();
    Type(QStringLiteral("more "));
    Questions.Buttons = {IDOK};
    {
        // The change of user lasts for this block alone; the checks after it run as the user who
        // started the test.
        TAsOrdinaryUser user;
        Key(Qt::Key_S, Qt::ControlModifier);
    }
    ASSERT_EQ(Questions.Asked.size(), 1u);
    EXPECT_EQ(Questions.LastText(),
              "Cannot create file \"" + Path("ro.nib") + "\". Permission denied.");
    EXPECT_EQ(Questions.Asked[0].Flags, unsigned(MB_OK | MB_ICONHAND));
    // The file must be whole, byte for byte: a save that emptied it before failing would lose the
    // notebook on disk.
    EXPECT_EQ(Slurp(file), before);
    EXPECT_TRUE(Notebook().Modified());
    EXPECT_EQ(Notebook().FileName, file);
    EXPECT_EQ(EditorText(), "more alpha");
}

TEST_F(TLumkoFileTest, SaveAsksBeforeReplacingAnotherNotebook) {
    const struct {
        const char* Case;
        std::deque<int> Buttons;
        std::deque<QString> Files;
        const char* FileName; // afterwards
        bool Replaced;
    } cases[] = {
        {"Yes", {IDYES}, {}, "notes.nib", true},
        {"No, then Save As", {IDNO}, {"other.nib"}, "other.nib", false},
        {"No, Save As cancelled", {IDNO}, {""}, "notes.txt", false},
        {"Cancel", {IDCANCEL}, {}, "notes.txt", false},
    };
    WriteFile("notes.txt", "imported");
    for (const auto& c : cases) {
        // Written again for each case, since "Yes" replaces it with the imported text.
        WriteSampleNib("notes.nib");
        std::filesystem::remove(StdPath("other.nib"));
        const std::string before = Slurp(StdPath("notes.nib"));
        // Importing notes.txt makes notes.nib the target of Save. That file was neither opened nor
        // written by this notebook, so replacing it needs the user's consent.
        Form->OpenFile(Path("notes.txt"));
        Questions.Asked.clear();
        Questions.Buttons = c.Buttons;
        for (const QString& f : c.Files)
            Questions.FileNames.push_back(f.isEmpty() ? f : Path(f.toUtf8().constData()));
        Key(Form->TV, Qt::Key_S, Qt::ControlModifier);
        ASSERT_FALSE(Questions.Asked.empty()) << c.Case;
        EXPECT_EQ(Questions.Asked[0].Text,
                  "File \"" + Path("notes.nib") + "\" already exists. Replace it?");
        // No leads on to Save As, and the notebook takes a new name only once something was
        // written. After the two cancelled cases it is still notes.txt, so the next Save asks
        // again.
        EXPECT_EQ(Notebook().FileName, StdPath(c.FileName)) << c.Case;
        if (c.Replaced) {
            EXPECT_EQ(ReadBack(StdPath("notes.nib")), "notes.txt=imported\r\n;") << c.Case;
        } else {
            EXPECT_EQ(Slurp(StdPath("notes.nib")), before) << c.Case;
        }
        // other.nib appears in one case only, where No was followed by a file name. In the others
        // there is no answer for a dialog, or an empty one.
        EXPECT_EQ(FileExists(StdPath("other.nib")), !c.Files.empty() && !c.Files[0].isEmpty());
    }
}

TEST_F(TLumkoFileTest, SaveAsksBeforeCharactersTurnIntoQuestionMarks) {
    Form->RE->setFocus();
    Type(QStringLiteral("Tick \u2713"));
    const QString question = QStringLiteral(
        "Section \"(No Name)\" contains characters that the notebook's code page cannot hold. "
        "Store the notebook as UTF-8, which keeps every character, or save them as \"?\"?");
    // The file is chosen first and the question about the characters comes after it, so Cancel has
    // to undo the choice as well: no x.nib is written and the notebook stays without a name.
    Questions.FileNames = {Path("x.nib")};
    Questions.Buttons = {IDCANCEL};
    Key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(Questions.LastText(), question);
    // Storing as UTF-8 is the default: Enter must not throw the characters away.
    EXPECT_EQ(Questions.Asked.back().Flags,
              unsigned(MB_YESNOCANCEL | MB_ICONEXCLAMATION | MB_DEFBUTTON1));
    // The texts belong to Yes, No and Cancel in this order, so IDNO further down means "Replace
    // with ?".
    EXPECT_EQ(Questions.Asked.back().ButtonTexts,
              (QStringList{"Store as UTF-8", "Replace with ?", "Cancel"}));
    EXPECT_FALSE(FileExists(StdPath("x.nib")));
    EXPECT_TRUE(Notebook().Modified());
    EXPECT_EQ(Notebook().FileName, "(No Name)");
    EXPECT_EQ(EditorText(), QStringLiteral("Tick \u2713"));

    // Left for another section, the text still counts, named by its section.
    AddNamed("Clean");
    Form->RE->setFocus();
    Type(QStringLiteral("\u0414\u0430")); // Cyrillic: the code page holds it
    Questions.FileNames = {Path("x.nib")};
    Questions.Buttons = {IDNO};
    Key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(Questions.LastText(), question);
    // The two Cyrillic letters are stored as one byte each, while the tick mark, which has no
    // place in the code page, became "?". The question named the first section although Clean was
    // the one being edited.
    EXPECT_EQ(ReadBack(StdPath("x.nib")), "(No Name)=Tick ?;Clean=\xC4\xE0;");
    EXPECT_FALSE(Notebook().Modified());

    // Once saved, nothing is left to lose: no more questions.
    Form->RE->setFocus();
    Type(QStringLiteral("!"));
    Key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(ReadBack(StdPath("x.nib")), "(No Name)=Tick ?;Clean=\xC4\xE0!;");
    // Two saves with a Save As dialog and a question each make four; the last save added none,
    // because the stored text no longer holds the tick mark.
    EXPECT_EQ(Questions.Asked.size(), 4u);
}

TEST_F(TLumkoFileTest, ImportedTextTheCodePageCannotHoldIsShownAndAskedAbout) {
    WriteFile("tick.txt", "ok \xE2\x9C\x93");
    // The bytes are the tick mark in UTF-8, without a byte order mark. The text is shown whole
    // although the code page lacks the character, and the import alone does not count as a change.
    Form->OpenFile(Path("tick.txt"));
    EXPECT_EQ(EditorText(), QStringLiteral("ok \u2713"));
    EXPECT_FALSE(Notebook().Modified());
    Questions.Buttons = {IDNO};
    Key(Form->TV, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(Questions.LastText(),
              "Section \"tick.txt\" contains characters that the notebook's code page cannot "
              "hold. Store the notebook as UTF-8, which keeps every character, or save them as "
              "\"?\"?");
    EXPECT_EQ(ReadBack(StdPath("tick.nib")), "tick.txt=ok ?\r\n;");
    // The editor now shows what the file holds.
    EXPECT_EQ(EditorText(), "ok ?\n");
}

TEST_F(TLumkoFileTest, ClosingAsksAboutChangesAndStaysOpenWhenTheyAreNotSettled) {
    Form->RE->setFocus();
    // Typed once for all the cases: none of them settles the change, so it is still there to be
    // asked about in the next.
    Type(QStringLiteral("x"));
    const struct {
        const char* Case;
        std::deque<int> Buttons;
        std::deque<QString> Files;
        bool Closed;
    } cases[] = {
        {"Cancel", {IDCANCEL}, {}, false},
        {"Yes, Save As cancelled", {IDYES}, {""}, false},
        {"Yes, save fails", {IDYES, IDOK}, {"no-such-folder/x.nib"}, false},
        {"No", {IDNO}, {}, true},
    };
    // The case that closes the window has to stay last, since the others need it open. In "save
    // fails" the folder does not exist: Yes, the file name and the OK for the error box make three
    // entries.
    for (const auto& c : cases) {
        Questions.Asked.clear();
        Questions.Buttons = c.Buttons;
        for (const QString& f : c.Files)
            Questions.FileNames.push_back(f.isEmpty() ? f : Path(f.toUtf8().constData()));
        Key(Form->RE, Qt::Key_X, Qt::AltModifier);
        EXPECT_EQ(Form->isVisible(), !c.Closed) << c.Case;
        // The questions, and the error of a failed save.
        EXPECT_EQ(Questions.Asked.size(), c.Buttons.size() + c.Files.size()) << c.Case;
        // Still modified even after No: closing gives up the changes without marking them as
        // saved.
        EXPECT_EQ(Notebook().Modified(), true);
    }
}

TEST_F(TLumkoFileTest, AnUnmodifiedNotebookClosesWithoutAQuestion) {
    Form->close();
    EXPECT_FALSE(Form->isVisible());
    EXPECT_TRUE(Questions.Asked.empty());
}

TEST_F(TLumkoFileTest, DroppingFilesOpensOnlyTheFirst) {
    WriteSampleNib("first.nib");
    WriteFile("second.txt", "2");
    WriteFile("third.txt", "3");
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(Path("first.nib")), QUrl::fromLocalFile(Path("second.txt")),
                  QUrl::fromLocalFile(Path("third.txt"))});
    // The editor's viewport is tried as well, because a text editor handles drops itself and could
    // insert the file names as text.
    for (QWidget* target : {static_cast<QWidget*>(Form.get()), Form->RE->viewport()}) {
        // Each round starts from a new notebook; otherwise the second would find first.nib open
        // from the first and prove nothing.
        Form->NewNotebook();
        const QPoint pos(20, 20);
        // A source that offers a move gets a copy: told "moved", it might delete the file.
        const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
        // The events are sent by hand in the order a real drag has: a target must accept the enter
        // event before it is given a drop.
        QDragEnterEvent enter(pos, offered, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        EXPECT_TRUE(enter.isAccepted());
        EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
        QDropEvent drop(QPointF(pos), offered, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        EXPECT_TRUE(drop.isAccepted());
        EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
        Idle();
        EXPECT_EQ(Notebook().FileName, StdPath("first.nib"));
        EXPECT_EQ(Names(), "A;.A1;B;");
        // The editor took no text from the drop.
        EXPECT_EQ(EditorText(), "alpha");
    }
}

TEST_F(TLumkoFileTest, OpenRequestsOpenOtherFilesOnly) {
    WriteSampleNib("sample.nib");
    Form->OpenFile(Path("sample.nib"));
    Form->RE->setFocus();
    Type(QStringLiteral("changed "));
    // The open file: nothing happens, not even the question.
    emit Form->OpenServer->openRequested(Path("sample.nib"));
    Idle();
    EXPECT_TRUE(Questions.Asked.empty());
    EXPECT_EQ(EditorText(), "changed alpha");

    WriteFile("other.txt", "other");
    Questions.Buttons = {IDNO};
    emit Form->OpenServer->openRequested(Path("other.txt"));
    Idle();
    // This one entry is the question about the change in sample.nib; No lets the other file
    // replace it.
    EXPECT_EQ(Questions.Asked.size(), 1u);
    EXPECT_EQ(Notebook().FileName, StdPath("other.txt"));
    EXPECT_EQ(EditorText(), "other");
}

TEST_F(TLumkoFileTest, OpenRequestsWaitForTheRunningCommand) {
    WriteFile("later.txt", "later");
    ASSERT_TRUE(Form->OpenServer->Listening());
    // Counts the requests as they come in, apart from their being carried out: the test needs the
    // first to have happened and the second not yet.
    QSignalSpy arrived(Form->OpenServer, &TOpenRequestServer::openRequested);
    Dispatch([&] {
        std::string error;
        // An ASSERT inside the lambda leaves just the lambda, not the test; the code after
        // Dispatch still runs.
        ASSERT_TRUE(SendServed(StdPath("later.txt"), &error)) << error;
        // The request arrives while this command runs; it must not replace the notebook now.
        ASSERT_EQ(arrived.count(), 1);
        EXPECT_EQ(Notebook().FileName, "(No Name)");
    });
    // Once the loop is idle again the request is served.
    QSignalSpy replaced(Form->Model, &QAbstractItemModel::rowsInserted);
    EXPECT_TRUE(replaced.wait());
    EXPECT_EQ(Notebook().FileName, StdPath("later.txt"));
    EXPECT_EQ(EditorText(), "later");
}

TEST_F(TLumkoFileTest, FailedOpenRequestsWhileABoxIsUpAreToldInOneBox) {
    WriteFile("other.txt", "other");
    const auto request = [this](const char* name) {
        emit Form->OpenServer->openRequested(Path(name));
    };
    const auto cannotOpen = [this](const char* name) {
        return QStringLiteral("Can not open file \"%1\".").arg(Path(name));
    };
    // One OK for each expected box: the first failure, the summary of the flood and the summary of
    // what came during that one.
    Questions.Buttons = {IDOK, IDOK, IDOK};
    Questions.WhileAsking = [&] {
        // While the first box is up, a flood; one of them can be opened.
        for (const char* name : {"gone2.nib", "gone3.nib", "other.txt", "gone4.nib"})
            request(name);
        // Even other.txt, which can be opened, has to wait until the box is closed.
        EXPECT_EQ(Notebook().FileName, "(No Name)");
        // And more while the box that tells of them is up.
        Questions.WhileAsking = [&] {
            request("gone5.nib");
            request("gone6.nib");
        };
    };
    request("gone1.nib");
    Idle();
    // Seven requests, of which six fail, give three boxes. The second names gone2.nib and counts
    // gone3.nib and gone4.nib as "2 more"; the third names gone5.nib and counts gone6.nib. The
    // file that could be opened appears in neither.
    ASSERT_EQ(Questions.Asked.size(), 3u);
    EXPECT_EQ(Questions.Asked[0].Text, cannotOpen("gone1.nib"));
    EXPECT_EQ(Questions.Asked[1].Text,
              cannotOpen("gone2.nib") + "\n2 more files could not be opened.");
    EXPECT_EQ(Questions.Asked[2].Text,
              cannotOpen("gone5.nib") + "\n1 more files could not be opened.");
    EXPECT_EQ(Questions.Asked[1].Flags, unsigned(MB_OK | MB_ICONHAND));
    EXPECT_EQ(Notebook().FileName, StdPath("other.txt"));
    EXPECT_EQ(EditorText(), "other");
}

TEST_F(TLumkoFileTest, ASettingsErrorOfManyOpensIsToldOnce) {
    // Settings below a plain file: every write to them fails.
    WriteFile("plain", "x");
    // The order matters: the old settings object goes first, then the variable changes, and the
    // object created after that uses the new path. A path below "plain" cannot be created, because
    // "plain" is a file and not a folder.
    FreeRegFile();
    qputenv("LUMKO_SETTINGS", QFile::encodeName(Path("plain") + "/lumko.reg"));
    CreateRegFile();
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        WriteFile(name, name);
    Questions.Buttons = {IDOK, IDOK};
    // The three requests arrive while the box about gone.nib is up, so they are carried out one
    // after another once it is closed.
    Questions.WhileAsking = [this] {
        for (const char* name : {"a.txt", "b.txt", "c.txt"})
            emit Form->OpenServer->openRequested(Path(name));
    };
    emit Form->OpenServer->openRequested(Path("gone.nib"));
    Idle();
    // The first box is about gone.nib, the second about the settings. Three opens ran into the
    // settings error, yet it is told once.
    ASSERT_EQ(Questions.Asked.size(), 2u);
    EXPECT_TRUE(Questions.LastText().contains(Path("plain"))) << Questions.LastText().toStdString();
    // The requests are carried out in the order they came, so the last one is what stays open.
    EXPECT_EQ(Notebook().FileName, StdPath("c.txt"));
}

TEST_F(TLumkoFileTest, ASettingsFileThatCannotBeWrittenDoesNotSpoilTheOpen) {
    // Settings below a plain file: every write to them fails.
    WriteFile("plain", "x");
    FreeRegFile();
    qputenv("LUMKO_SETTINGS", QFile::encodeName(Path("plain") + "/lumko.reg"));
    CreateRegFile();
    WriteFile("notes.txt", "text");
    Questions.Buttons = {IDOK};
    Form->OpenFile(Path("notes.txt"));
    EXPECT_EQ(Notebook().FileName, StdPath("notes.txt"));
    EXPECT_EQ(EditorText(), "text");
    EXPECT_TRUE(Questions.Asked.empty()); // told once the open is done
    // The message about the settings is put off until the event loop runs, so it appears here and
    // not inside OpenFile.
    Idle();
    ASSERT_EQ(Questions.Asked.size(), 1u);
    EXPECT_TRUE(Questions.LastText().contains(Path("plain"))) << Questions.LastText().toStdString();
    // Trouble with the settings is no change to the notebook, so closing it would not ask
    // anything.
    EXPECT_FALSE(Notebook().Modified());
}

TEST_F(TLumkoFileTest, OpenRequestsWaitWhileABoxOutsideACommandIsUp) {
    const struct {
        const char* Case;
        std::function<void()> Raise; // brings up one box, answered with its first button
        // The first button closes the box that Raise brings up. The second, No, answers the
        // question about the typed "x" that the waiting request asks when its turn comes.
        std::deque<int> Buttons;
    } cases[] = {
        // Closed from the window frame, not through a command.
        {"the close question", [this] { EXPECT_FALSE(Form->close()); }, {IDCANCEL, IDNO}},
        // Shown once the name editor has closed.
        {"a refused name",
         [this] {
             // The code page cannot hold the tick mark, so the name is refused. The box comes up
             // only when Idle runs the event loop, after the name editor is gone.
             Key(Form->TV, Qt::Key_F2);
             ConfirmName(QStringLiteral("\u2713"));
             Idle();
         },
         {IDOK, IDNO}},
    };
    WriteFile("other.txt", "other");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        Form->NewNotebook();
        Form->RE->setFocus();
        Type(QStringLiteral("x"));
        Questions.Asked.clear();
        Questions.Buttons = c.Buttons;
        Questions.WhileAsking = [this] {
            emit Form->OpenServer->openRequested(Path("other.txt"));
            EXPECT_EQ(Notebook().FileName, "(No Name)");
            EXPECT_EQ(EditorText(), "x");
        };
        c.Raise();
        // Closing the box is not enough to start the request: control is back in the test and the
        // notebook is still the old one. The request runs from the event loop, which wait() turns
        // below.
        EXPECT_EQ(Notebook().FileName, "(No Name)");
        // Once the box is closed, the request gets its turn and its own question.
        QSignalSpy replaced(Form->Model, &QAbstractItemModel::rowsInserted);
        EXPECT_TRUE(replaced.wait());
        // The box from Raise and the question of the request, nothing more: the request is neither
        // lost nor carried out twice.
        EXPECT_EQ(Questions.Asked.size(), 2u);
        EXPECT_EQ(Notebook().FileName, StdPath("other.txt"));
        EXPECT_EQ(EditorText(), "other");
    }
}

// The file picked in the Open dialog is the very one that Yes then saves into. It therefore has to
// be read after the save; read before it, the window would show the sample's sections and a later
// save would write them over the user's changes.
TEST_F(TLumkoFileTest, SavingIntoTheFileBeingOpenedOpensWhatWasSaved) {
    const struct {
        const char* Case;
        const char* Start; // nullptr: a new notebook
        std::deque<int> Buttons;
        std::deque<QString> Files; // after the Open dialog's answer
        const char* Saved;
        const char* Typing = nullptr; // a new name for B, not yet confirmed
    } cases[] = {
        {"Save As into it", nullptr, {IDYES}, {"notes.nib"}, "(No Name)=;B=;"},
        {"Save replaces it", "notes.txt", {IDYES, IDYES}, {}, "notes.txt=imported\r\n;B=;"},
        {"only a name changed", "notes.txt", {IDYES, IDYES}, {}, "notes.txt=imported\r\n;C=;", "C"},
    };
    WriteFile("notes.txt", "imported");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        WriteSampleNib("notes.nib");
        if (c.Start)
            Form->OpenFile(Path(c.Start));
        else
            Form->NewNotebook();
        AddNamed("B");
        if (c.Typing) {
            // AddNamed marked the notebook as modified. With the mark cleared, the name still
            // being typed is the one change left, and the question must come up for it too.
            Notebook().SetModified(false);
            Key(Form->TV, Qt::Key_F2);
            Type(QString::fromUtf8(c.Typing));
        }
        // Where there are two buttons, the first Yes agrees to save the changes and the second to
        // replace notes.nib, which exists beside the imported notes.txt.
        Questions.Buttons = c.Buttons;
        // The Open dialog takes the first name; any further one is for the Save As that follows
        // it.
        Questions.FileNames = {Path("notes.nib")};
        for (const QString& f : c.Files)
            Questions.FileNames.push_back(Path(f.toUtf8().constData()));
        Key(Form->TV, Qt::Key_O, Qt::ControlModifier);
        ASSERT_EQ(ReadBack(StdPath("notes.nib")), c.Saved);
        // The window shows the file as it now is, so saving again loses nothing.
        std::string shown;
        // The same form as ReadBack gives, but taken from the window's own tree, so that both can
        // be compared with Saved.
        for (TTreeNode* n = Tree().GetFirstNode(); n; n = n->GetNext())
            shown += std::string(n->Text()) + "=" + n->Data()->Content + ";";
        EXPECT_EQ(shown, c.Saved);
        EXPECT_EQ(Notebook().FileName, StdPath("notes.nib"));
        EXPECT_FALSE(Notebook().Modified());
        // Marks a change so that the save has a reason to write. If the window held stale
        // sections, this save would put them into the file.
        Notebook().SetModified(true);
        Key(Form->TV, Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(ReadBack(StdPath("notes.nib")), c.Saved);
    }
}

TEST_F(TLumkoFileTest, ANameTypedButNotConfirmedCountsAsAChange) {
    WriteFile("other.txt", "other");
    const struct {
        const char* Case;
        std::function<void()> Replace; // asks about the changes, answered Cancel
    } cases[] = {
        {"New", [this] { Key(Qt::Key_N, Qt::ControlModifier); }},
        {"an open request", [this] { emit Form->OpenServer->openRequested(Path("other.txt")); }},
        {"closing", [this] { EXPECT_FALSE(Form->close()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        // The case before ends with its change kept; without this, New would ask about it.
        Notebook().SetModified(false);
        Form->NewNotebook();
        Key(Form->TV, Qt::Key_F2);
        Type(QStringLiteral("Diary"));
        ASSERT_TRUE(Form->TV->IsEditing());
        Questions.Asked.clear();
        Questions.Buttons = {IDCANCEL};
        c.Replace();
        Idle();
        EXPECT_EQ(Questions.Asked.size(), 1u);
        // The typed name is taken over before the question is asked, so Cancel leaves "Diary" in
        // the tree, with the name editor closed and the notebook modified.
        EXPECT_EQ(Names(), "Diary;");
        EXPECT_TRUE(Notebook().Modified());
        EXPECT_FALSE(Form->TV->IsEditing());
    }
}

TEST_F(TLumkoFileTest, TextTheCodePageCannotHoldSurvivesSectionSwitchesUntilASaveIsAgreed) {
    Form->RE->setFocus();
    Type(QStringLiteral("Han \u4E2D\u6587"));
    // The user hears of it when the characters come in, not only at the save.
    EXPECT_TRUE(Status().HintText().contains(QStringLiteral("code page")))
        << Status().HintText().toStdString();
    // Kept so that the test can come back to this section after others were selected; its text,
    // not its name, is what has to survive.
    TTreeNode* first = Tree().Selected();
    AddNamed("Other");
    Tree().Select(first);
    // The section's stored text is in the code page and cannot hold these two characters, so they
    // have to be kept apart from it and used again when the section is shown.
    EXPECT_EQ(EditorText(), QStringLiteral("Han \u4E2D\u6587"));
    // Still so after a refused save, and after another round trip.
    Questions.FileNames = {Path("x.nib")};
    Questions.Buttons = {IDCANCEL};
    Key(Form->TV, Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(FileExists(StdPath("x.nib")));
    Tree().Select(Tree().GetFirstNode()->GetNextSibling());
    Tree().Select(first);
    EXPECT_EQ(EditorText(), QStringLiteral("Han \u4E2D\u6587"));
    // Edited again, it keeps what was typed last.
    Form->RE->setFocus();
    // Coming back to a section need not leave the caret behind its text, so it is moved there
    // before the next character.
    Form->RE->moveCursor(QTextCursor::End);
    Type(QStringLiteral("!"));
    Tree().Select(Tree().GetFirstNode()->GetNextSibling());
    Tree().Select(first);
    EXPECT_EQ(EditorText(), QStringLiteral("Han \u4E2D\u6587!"));
    // Only the agreed save turns them into "?".
    Questions.FileNames = {Path("x.nib")};
    Questions.Buttons = {IDNO};
    Key(Form->TV, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(ReadBack(StdPath("x.nib")), "(No Name)=Han ?" "?!;Other=;");
    EXPECT_EQ(EditorText(), QStringLiteral("Han ?" "?!"));
}

TEST_F(TLumkoFileTest, SaveLeavesTheFocusWhereItWas) {
    // One answer is enough for both saves: after the first the notebook has a file, and the second
    // writes into it without a dialog.
    Questions.FileNames = {Path("f.nib")};
    Key(Form->TV, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(Form->focusWidget(), Form->TV);
    Form->RE->setFocus();
    Type(QStringLiteral("a"));
    Key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(Form->focusWidget(), Form->RE);
    Type(QStringLiteral("b"));
    // The "b" went in right behind the "a", so the save moved neither the focus nor the caret.
    EXPECT_EQ(EditorText(), "ab");
    // Opening still hands the tree the focus.
    Form->RE->setFocus();
    // The "b" came after the last save, so opening the file asks about it, and No lets the open go
    // on.
    Questions.Buttons = {IDNO};
    Form->OpenFile(Path("f.nib"));
    EXPECT_EQ(Form->focusWidget(), Form->TV);
}

TEST_F(TLumkoFileTest, AFileWithTheNotebookSignatureOpensAsANotebookWhateverItsName) {
    Form->RE->setFocus();
    Type(QStringLiteral("inside"));
    Questions.FileNames = {Path("real.nib")};
    Key(Qt::Key_S, Qt::ControlModifier);
    // QFile::copy returns false when it fails, also when the target exists, so a true result means
    // that the new names hold the bytes of the real notebook.
    ASSERT_TRUE(QFile::copy(Path("real.nib"), Path("saved.xml")));
    ASSERT_TRUE(QFile::copy(Path("real.nib"), Path("noext")));
    for (const char* name : {"saved.xml", "noext"}) {
        Form->NewNotebook();
        Form->OpenFile(Path(name));
        EXPECT_EQ(Tree().Count(), 1) << name;
        // Imported as text, the file would show its signature and lengths in the editor. An import
        // of an ".xml" file or one without an extension would also be marked as modified, which
        // the next check rules out.
        EXPECT_EQ(EditorText(), "inside") << name;
        EXPECT_FALSE(Notebook().Modified()) << name;
    }
}
