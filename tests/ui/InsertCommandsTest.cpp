/*
 * Drives the editor's insert commands through a whole form and checks the text they leave behind:
 * a date/time entry, characters from a table, the contents of a file and a link to a file. A test
 * starts a command by its key or its action. Whatever the command will ask must be prepared first:
 * file names and button results are queued in Questions, and a modal dialog is worked by a
 * zero-delay timer set beforehand. The outcome is then read from the editor's text, the modified
 * flags and the record in Questions.Asked.
 */
#include "editor/InsertCommands.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "FormFixture.h"
#include "core/Insertion.h"
#include "editor/CharsForm.h"
#include "editor/DateTimeForm.h"
#include "shell/ColorButton.h"

namespace {

using TInsertCommandsTest = TFormFixture;

TEST_F(TInsertCommandsTest, DateTimeInsertsThePickedEntryOrNothing) {
    // The clock is pinned so that the dialog and the test build the same entries; with the real
    // clock a second could pass between them.
    Notebook().Now = [] { return EncodeDateTime(2024, 3, 5, 14, 7, 9); };
    const std::vector<std::string> entries =
        DateTimeEntries(EncodeDateTime(2024, 3, 5, 14, 7, 9), Notebook().FormatSettings);
    // Escape goes first and must add nothing: the single comparison after the loop then covers
    // both passes, as text from either extra insertion would show there.
    for (const bool ok : {false, true}) {
        Form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
        // Queued before the command runs, because the modal dialog holds the caller in its own
        // event loop; the timer fires inside that loop.
        QTimer::singleShot(0, [ok] {
            auto* f = qobject_cast<TDateTimeForm*>(QApplication::activeModalWidget());
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(f->windowTitle(), QStringLiteral("Insert Date/Time"));
            ASSERT_EQ(f->ListBox->count(), 14);
            EXPECT_EQ(f->ListBox->currentRow(), 0);
            EXPECT_EQ(f->focusWidget(), f->ListBox);
            // Row 3 differs from the initial row 0, so the result shows that the chosen row is
            // used and not the default.
            f->ListBox->setCurrentRow(3);
            QTest::keyClick(f->ListBox, ok ? Qt::Key_Return : Qt::Key_Escape);
        });
        if (ok) // once by its key, once as the menu runs it
            Key(Form->RE, Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
        else
            Form->Action(QStringLiteral("EditorDateTime"))->trigger();
    }
    EXPECT_EQ(EditorText(), QString::fromStdString(entries[3]));
    EXPECT_TRUE(Notebook().Modified());
}

TEST_F(TInsertCommandsTest, CharTableCodesCopiesAndInserts) {
    Key(Form->RE, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    auto* f = Form->findChild<TCharsForm*>(QStringLiteral("CharsForm"));
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->isVisible());
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Chars' table"));
    EXPECT_TRUE(f->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(f->ChGrid->item(0, 0)->text(), QStringLiteral(" "));
    // The grid starts at code 32 with 16 codes to a row: 32 + 13 * 16 + 15 = 255.
    EXPECT_EQ(f->ChGrid->item(13, 15)->text(), QString(QChar(0x044F))); // 255 in 1251
    EXPECT_EQ(f->DecEdit->text(), QString()); // nothing selected yet
    // By the same sum row 2, column 1 is 32 + 32 + 1 = 65, and row 12, column 9 is 32 + 192 + 9 =
    // 233, hex e9 in small letters.
    const struct {
        int Row, Column;
        const char *Dec, *Hex;
    } cells[] = {{2, 1, "65", "41"}, {12, 9, "233", "e9"}, {0, 0, "32", "20"}};
    for (const auto& c : cells) {
        f->ChGrid->setCurrentCell(c.Row, c.Column);
        EXPECT_EQ(f->DecEdit->text(), QString::fromLatin1(c.Dec));
        EXPECT_EQ(f->HexEdit->text(), QString::fromLatin1(c.Hex));
    }
    // The loop ended on the space, so the A is selected again for the clipboard checks.
    f->ChGrid->setCurrentCell(2, 1);
    QTest::mouseClick(f->HexLabel, Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("41"));
    QTest::mouseClick(f->DecLabel, Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("65"));
    f->CopyButton->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("A"));
    // Double-clicks insert one after another; Insert inserts and closes.
    f->ChGridDblClick();
    // Code 32 + 2 * 16 + 2 = 66, the B. It stays current after the double-click, so the Insert
    // button adds a second one and the text becomes ABB.
    f->ChGrid->setCurrentCell(2, 2);
    f->ChGridDblClick();
    EXPECT_TRUE(f->isVisible());
    f->InsButton->click();
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(EditorText(), QStringLiteral("ABB"));
    // Each use opens a further table.
    Form->Action(QStringLiteral("EditorChar"))->trigger();
    // The first table was closed but is still a child of the form, so the search finds it beside
    // the new one.
    EXPECT_EQ(Form->findChildren<TCharsForm*>().size(), 2);
}

TEST_F(TInsertCommandsTest, FileAtCursorByEncodingAndItsQuestions) {
    WriteFile("utf8.txt", "\xD0\xB6 ok");          // valid UTF-8
    WriteFile("cp.txt", "\xE6 ok");                  // 1251: the same letter
    // The length is given because a string built from the bare literal would end at the NUL,
    // leaving a plain text file.
    WriteFile("bin.dat", std::string("a\0b", 3));    // not text
    TAction* insert = Form->Action(QStringLiteral("EditorFileAtCursor"));
    Questions.FileNames = {Path("utf8.txt")};
    insert->trigger();
    EXPECT_EQ(EditorText(), QString::fromUtf8("\xD0\xB6 ok"));
    EXPECT_TRUE(Questions.Asked.back().Filter.startsWith(QStringLiteral("Text")) ||
                Questions.Asked.back().Filter.section(QStringLiteral(";;"), 0, 0).contains(
                    QStringLiteral("*.txt")));
    Form->RE->clear();
    Questions.FileNames = {Path("cp.txt")};
    insert->trigger();
    EXPECT_EQ(EditorText(), QString::fromUtf8("\xD0\xB6 ok"));
    // Not text: asked first; No inserts nothing.
    Form->RE->clear();
    // One name and one button for each of the two runs, used in order: the first run is answered
    // No, the second Yes.
    Questions.FileNames = {Path("bin.dat"), Path("bin.dat")};
    Questions.Buttons = {IDNO, IDYES};
    insert->trigger();
    EXPECT_TRUE(Questions.LastText().contains(QStringLiteral("NUL")));
    EXPECT_EQ(EditorText(), QString());
    insert->trigger();
    EXPECT_EQ(EditorText().size(), 3);
    // A file that cannot be read: the message, nothing changed.
    Questions.FileNames = {Path("missing.txt")};
    Questions.Buttons = {IDOK};
    insert->trigger();
    Idle();
    EXPECT_TRUE(Questions.LastText().contains(QStringLiteral("missing.txt")));
    EXPECT_EQ(EditorText().size(), 3);
    // Cancelling the dialog inserts nothing.
    Questions.FileNames = {QString()};
    insert->trigger();
    EXPECT_EQ(EditorText().size(), 3);
}

// Files with no data in them (sparse), as large as a case needs: nothing is read, and nothing
// of them takes room on the disk.
TEST_F(TInsertCommandsTest, AFileTooLargeForTheMemoryIsRefusedBeforeItIsRead) {
    // Read before the probe is installed, so it is the system's own figure. Both variables are
    // static because the probe's lambda captures nothing.
    static const uint64_t system = AvailableMemory();
    static uint64_t available = 0;
    SetMemoryProbe([] { return available ? available : system; });
    // The first file is one byte over the fixed limit and is refused with the system's real
    // memory. The second is far below that limit, but its 20 MB are refused with 64 MB available,
    // so an insertion is reckoned to need more than three times the file's size.
    const struct {
        uint64_t Size;
        uint64_t Available; // 0: the system's
        const char* Said;
    } cases[] = {
        {MaxInsertSize + 1, 0, "at most 1024 MB can be inserted"},
        {uint64_t{20} << 20, uint64_t{64} << 20, "need more memory than is available (64 MB)"},
    };
    Form->RE->setFocus();
    Type(QStringLiteral("kept"));
    // Typing set both modified flags; they are cleared so that the checks in the loop see only
    // what a refused insertion does.
    Notebook().SetModified(false);
    Form->Editor().SetModified(false);
    TAction* insert = Form->Action(QStringLiteral("EditorFileAtCursor"));
    for (const auto& c : cases) {
        available = c.Available;
        const std::string path = StdPath("huge.txt");
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(c.Size)), 0);
        ::close(fd);
        Questions.FileNames = {Path("huge.txt")};
        Questions.Buttons = {IDOK}; // the error box, and no question before it
        const size_t asked = Questions.Asked.size();
        insert->trigger();
        Idle();
        ASSERT_EQ(Questions.Asked.size(), asked + 2); // the file dialog, the message
        EXPECT_TRUE(Questions.LastText().contains(QStringLiteral("huge.txt")));
        EXPECT_TRUE(Questions.LastText().contains(QString::fromLatin1(c.Said)))
            << Questions.LastText().toStdString();
        EXPECT_EQ(EditorText(), QStringLiteral("kept"));
        EXPECT_FALSE(Notebook().Modified());
        EXPECT_FALSE(Form->Editor().GetModified());
    }
    // Room enough for a file of 2 MB: inserted.
    WriteFile("fits.txt", std::string(2u << 20, 'z'));
    Questions.FileNames = {Path("fits.txt")};
    insert->trigger();
    SetMemoryProbe(nullptr);
    EXPECT_EQ(EditorText(), QStringLiteral("kept") + QString(2 << 20, u'z'));
}

TEST_F(TInsertCommandsTest, LinkIsAFileUri) {
    // Two spaces in a row, a # and a % are the hard characters: in a URI a bare # would start a
    // fragment and a bare % an escape, so they become %23 and %25, and each space its own %20.
    Questions.FileNames = {QStringLiteral("/tmp/my  notes/#1 100%.txt")};
    Form->RE->setFocus();
    Key(Form->RE, Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(EditorText(), QStringLiteral("file:///tmp/my%20%20notes/%231%20100%25.txt"));
    // Still the first line: the link brings no line break with it.
    EXPECT_EQ(Form->Editor().CaretLine(), 0);
    int32_t s = 0, e = 0;
    Form->Editor().GetSelection(s, e);
    EXPECT_EQ(e, EditorText().size()); // the caret after the link
}

} // namespace
