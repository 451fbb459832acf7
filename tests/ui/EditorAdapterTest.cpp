// The section editor and its adapter: bytes in a code page to widget text and back, selection
// and line figures, the transfer to and from a section, change and modified tracking.
#include <QApplication>
#include <QLineEdit>
#include <QSyntaxHighlighter>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "core/CodePage.h"
#include "core/uSection.h"
#include "editor/EditorAdapter.h"

// Runs a real editor widget and its adapter together, loading bytes or a section, acting on the
// widget by key presses or cursor calls, then comparing what the adapter reports with the widget's
// own state. The widget, adapter and code page live in the fixture, so each test starts with new
// ones in Win1251. Loading and saving convert through that code page, while SectionToEditor and
// EditorToSection also carry top line, selection and modified state. Callbacks are counted to show
// when a change or caret move is reported.
struct TEditorFixture : testing::Test {
    TEditorFixture() : Adapter(Editor, &CodePage) { Editor.resize(400, 200); }

    // The widget's text with its breaks as line feeds, no-break spaces kept.
    QString WidgetText() const {
        // toRawText keeps U+00A0, which toPlainText would turn into a space, but it separates
        // blocks with U+2029, hence the replacement.
        return Editor.document()->toRawText().replace(QChar::ParagraphSeparator, u'\n');
    }
    // Puts the caret at pos without a selection.
    void PutCaret(int pos) {
        // textCursor returns a copy, so the moved cursor has to be set back on the widget to take
        // effect.
        QTextCursor cursor = Editor.textCursor();
        cursor.setPosition(pos);
        Editor.setTextCursor(cursor);
    }
    void Type(const QString& text) {
        Editor.setFocus();
        QTest::keyClicks(&Editor, text);
    }

    // The adapter is built from the editor and this variable's address, so both must stay declared
    // before it; they are then also destroyed after it.
    TCodePage CodePage = TCodePage::Win1251;
    TLumkoEditor Editor;
    TEditorAdapter Adapter;
};

// Widget is the text expected after loading Bytes, and Saved the bytes expected back. They differ
// from Bytes wherever a lone CR or LF was loaded: "\n\r\n\r" reads as LF, CRLF, CR, which makes
// three breaks and saves as three CRLFs.
struct TRoundTripCase {
    const char* Name;
    std::string Bytes;
    QString Widget;
    std::string Saved;
};

TEST_F(TEditorFixture, BytesBecomeWidgetTextAndComeBackWithCrLf) {
    const TRoundTripCase cases[] = {
        {"empty", "", "", ""},
        {"one line", "abc", "abc", "abc"},
        {"crlf", "a\r\nb\r\n", "a\nb\n", "a\r\nb\r\n"},
        {"lf", "a\nb", "a\nb", "a\r\nb"},
        {"cr", "a\rb\r", "a\nb\n", "a\r\nb\r\n"},
        {"mixed", "\n\r\n\r", "\n\n\n", "\r\n\r\n\r\n"},
        {"cr before crlf", "a\r\r\nb", "a\n\nb", "a\r\n\r\nb"},
        // "Привет мир" with a no-break space (0xA0), which plain-text export would lose.
        {"cyrillic", "\xcf\xf0\xe8\xe2\xe5\xf2\xa0\xec\xe8\xf0\r\n\xdf",
         QString::fromUtf16(u"Привет\u00a0мир\nЯ"),
         "\xcf\xf0\xe8\xe2\xe5\xf2\xa0\xec\xe8\xf0\r\n\xdf"},
    };
    for (const TRoundTripCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Adapter.LoadText(c.Bytes);
        EXPECT_EQ(WidgetText(), c.Widget);
        EXPECT_EQ(Adapter.SaveText(), c.Saved);
        EXPECT_EQ(Adapter.LastSaveBadCount(), 0u);
    }
}

TEST_F(TEditorFixture, ConversionFollowsTheCurrentCodePage) {
    Adapter.LoadText("\xe9");
    EXPECT_EQ(WidgetText(), QString::fromUtf16(u"й"));
    // Only the variable changes and the adapter is kept: it reads the code page through its
    // pointer at each conversion, so the same byte 0xE9 now loads as another letter.
    CodePage = TCodePage::Win1252;
    Adapter.LoadText("\xe9");
    EXPECT_EQ(WidgetText(), QString::fromUtf16(u"é"));
    EXPECT_EQ(Adapter.SaveText(), "\xe9");
}

TEST_F(TEditorFixture, UnrepresentableCharactersAreKeptAsQuestionMarksAndReported) {
    Editor.setPlainText(QString::fromUtf16(u"x日y€z日"));
    // The euro sign exists in Win1251 as 0x88 and survives. The other character does not, and both
    // its occurrences count, giving 2.
    EXPECT_EQ(Adapter.SaveText(), "x?y\x88z?");
    EXPECT_EQ(Adapter.LastSaveBadCount(), 2u);
    EXPECT_EQ(Adapter.LastSaveFirstBad(), QString::fromUtf16(u"日"));

    // A save without losses must reset both figures, or the previous save's report would linger.
    Editor.setPlainText("fine");
    EXPECT_EQ(Adapter.SaveText(), "fine");
    EXPECT_EQ(Adapter.LastSaveBadCount(), 0u);
    EXPECT_TRUE(Adapter.LastSaveFirstBad().isEmpty());
}

struct TLineCase {
    const char* Name;
    std::string Bytes;
    int Caret; // -1: at the end
    int Line, Column, Lines;
};

TEST_F(TEditorFixture, CaretLineColumnAndLineCount) {
    const TLineCase cases[] = {
        {"empty", "", -1, 0, 0, 0},
        {"abc at end", "abc", -1, 0, 3, 1},
        {"after last break", "a\r\nb\r\n", -1, 2, 0, 2},
        {"inside second line", "a\r\nbc", 3, 1, 1, 2},
        {"start of text", "a\r\nb", 0, 0, 0, 2},
    };
    for (const TLineCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Adapter.LoadText(c.Bytes);
        // characterCount includes the document's final paragraph separator, so the last caret
        // position is one less; for empty text that is 1 - 1 = 0.
        PutCaret(c.Caret < 0 ? Editor.document()->characterCount() - 1 : c.Caret);
        int32_t start = -1, end = -1;
        Adapter.GetSelection(start, end);
        const int32_t line = Adapter.CaretLine();
        EXPECT_EQ(line, c.Line);
        EXPECT_EQ(end - Adapter.LineStart(line), c.Column);
        EXPECT_EQ(Adapter.LineCount(), c.Lines);
    }
    // A line beyond the text gives -1 and is not clamped, unlike selection positions.
    EXPECT_EQ(Adapter.LineStart(99), -1);
}

TEST_F(TEditorFixture, SelectionCountsALineBreakAsOneCharacter) {
    Adapter.LoadText("ab\r\ncd\r\nef");
    Adapter.SetSelection(1, 6);
    int32_t start = -1, end = -1;
    Adapter.GetSelection(start, end);
    EXPECT_EQ(start, 1);
    EXPECT_EQ(end, 6);
    EXPECT_EQ(Editor.textCursor().selectedText(),
              QString("b") + QChar::ParagraphSeparator + "cd" + QChar::ParagraphSeparator);

    // A backward selection puts the caret at its end argument; reading stays ordered.
    Adapter.SetSelection(6, 1);
    EXPECT_EQ(Editor.textCursor().position(), 1);
    Adapter.GetSelection(start, end);
    EXPECT_EQ(start, 1);
    EXPECT_EQ(end, 6);

    // Out-of-range positions are clamped to the text.
    Adapter.SetSelection(-5, 500);
    Adapter.GetSelection(start, end);
    EXPECT_EQ(start, 0);
    // Three pairs of letters and two breaks of one character each make 8.
    EXPECT_EQ(end, 8);
}

static std::string NumberedLines(int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "line " + std::to_string(i) + "\r\n";
    return text;
}

TEST_F(TEditorFixture, SectionRoundTripRestoresTopLineAndSelectionWithoutMarkingModified) {
    Editor.show();
    TSection first, second;
    first.Content = NumberedLines(300);
    second.Content = "other";

    SectionToEditor(first, Adapter);
    EXPECT_EQ(Adapter.FirstVisibleLine(), 0);
    Adapter.ScrollLines(120);
    // The selection lies above the visible part: setting it must not scroll there.
    Adapter.SetSelection(30, 25);
    ASSERT_EQ(Adapter.FirstVisibleLine(), 120);
    EditorToSection(first, Adapter);
    EXPECT_EQ(first.TopLine, 120);
    EXPECT_EQ(first.SelStart, 25);
    EXPECT_EQ(first.SelEnd, 30);
    EXPECT_EQ(first.Content, NumberedLines(300)); // unmodified: not rewritten

    // Showing another section in between resets the scroll position, so the 120 found afterwards
    // can only come from what the section stored.
    SectionToEditor(second, Adapter);
    EXPECT_EQ(Adapter.FirstVisibleLine(), 0);
    SectionToEditor(first, Adapter);
    EXPECT_EQ(Adapter.FirstVisibleLine(), 120);
    int32_t start = -1, end = -1;
    Adapter.GetSelection(start, end);
    EXPECT_EQ(start, 25);
    EXPECT_EQ(end, 30);
    EXPECT_FALSE(Adapter.GetModified());
    // With undo history left over, Ctrl+Z could bring the previous section's text into this one.
    EXPECT_FALSE(Editor.document()->isUndoAvailable());
}

TEST_F(TEditorFixture, AnEditedSectionIsStoredWithCrLf) {
    Editor.show();
    TSection section;
    section.Content = "a\nb";
    SectionToEditor(section, Adapter);
    PutCaret(3);
    Type("c");
    EditorToSection(section, Adapter);
    EXPECT_EQ(section.Content, "a\r\nbc");
}

// Changes only the format of each block's first character, which makes Qt signal a content change
// although the text stays the same.
struct TMarkFirstChar : QSyntaxHighlighter {
    using QSyntaxHighlighter::QSyntaxHighlighter;
    void highlightBlock(const QString& text) override {
        if (!text.isEmpty())
            setFormat(0, 1, QColor(Qt::red));
    }
};

TEST_F(TEditorFixture, ChangeNotifyIsDetachedWhileASectionLoads) {
    Editor.show();
    int changes = 0;
    bool modifiedWhenNotified = false;
    // The callback is attached before the section loads, so a notification leaking out of the load
    // would be counted. It also reads the modified flag, which must therefore be set before the
    // callback runs.
    Adapter.OnChange = [&] {
        ++changes;
        modifiedWhenNotified = Adapter.GetModified();
    };
    TSection section;
    section.Content = "some\r\ntext";
    SectionToEditor(section, Adapter);
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(Adapter.ChangeNotify());
    // Re-formatting is no edit: the window would copy "unmodified" into the notebook.
    TMarkFirstChar highlighter(Editor.document());
    highlighter.rehighlight();
    EXPECT_EQ(changes, 0);

    Type("x");
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(modifiedWhenNotified);

    Adapter.SetChangeNotify(false);
    Type("y");
    EXPECT_EQ(changes, 1);
    Adapter.SetChangeNotify(true);

    // Replacing the whole text is one change, reported while attached.
    Adapter.LoadText("new");
    // The count goes from 1 to 2, so the "y" typed while detached is not reported late after
    // attaching again.
    EXPECT_EQ(changes, 2);
    Adapter.Clear();
    EXPECT_EQ(changes, 3);
    EXPECT_TRUE(Editor.document()->isEmpty());
}

TEST_F(TEditorFixture, ModifiedFlagFollowsTypingAndStaysSetThroughUndo) {
    Editor.show();
    Adapter.LoadText("abc");
    // LoadText alone leaves the text modified; a caller that loads stored text has to clear the
    // flag, as the section transfer does.
    EXPECT_TRUE(Adapter.GetModified());
    Adapter.SetModified(false);
    EXPECT_FALSE(Adapter.GetModified());
    EXPECT_FALSE(Editor.document()->isModified());

    Type("x");
    EXPECT_TRUE(Adapter.GetModified());
    // Undo brings back the text Qt counts as unmodified; the edit may already be stored.
    QTest::keyClick(&Editor, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(Editor.toPlainText(), "abc");
    EXPECT_TRUE(Adapter.GetModified());

    Adapter.SetModified(false);
    EXPECT_FALSE(Adapter.GetModified());
    Adapter.SetModified(true);
    EXPECT_TRUE(Editor.document()->isModified());
}

TEST_F(TEditorFixture, SelectionNotificationReportsCaretMoves) {
    Adapter.LoadText("abc\r\ndef");
    int moves = 0;
    Adapter.OnSelectionChange = [&] { ++moves; };
    Adapter.SetSelection(1, 2);
    // Only a nonzero count is required, since one move may be reported more than once.
    EXPECT_GT(moves, 0);
    moves = 0;
    Editor.setFocus();
    QTest::keyClick(&Editor, Qt::Key_End);
    EXPECT_GT(moves, 0);
}

TEST_F(TEditorFixture, ReadOnlyEditorIgnoresTyping) {
    Editor.show();
    Adapter.LoadText("abc");
    Adapter.SetReadOnly(true);
    Type("x");
    EXPECT_EQ(Adapter.SaveText(), "abc");
    Adapter.SetReadOnly(false);
    // Typing again after the lock is lifted shows that the keys do reach the widget, so the
    // unchanged text above was due to the read-only state.
    Type("x");
    EXPECT_NE(Adapter.SaveText(), "abc");
}

TEST_F(TEditorFixture, ADetachedEditorStaysReadOnlyWhateverTheBusyStateSays) {
    const struct {
        bool ReadOnly, Detached, Expected;
    } cases[] = {
        {false, false, false}, {true, false, true}, {false, true, true}, {true, true, true}};
    // The cases share one editor, so each also has to replace the states left by the one before:
    // the third clears ReadOnly while Detached alone keeps the editor locked.
    for (const auto& c : cases) {
        // Both orders of setting the two states give the same result.
        Adapter.SetReadOnly(c.ReadOnly);
        Adapter.SetDetached(c.Detached);
        EXPECT_EQ(Editor.isReadOnly(), c.Expected) << c.ReadOnly << c.Detached;
        Adapter.SetDetached(c.Detached);
        Adapter.SetReadOnly(c.ReadOnly);
        EXPECT_EQ(Editor.isReadOnly(), c.Expected) << c.ReadOnly << c.Detached;
    }
}

TEST(LumkoEditor, TabMovesTheFocusInsteadOfTyping) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* editor = new TLumkoEditor;
    auto* next = new QLineEdit;
    layout->addWidget(editor);
    layout->addWidget(next);
    window.show();
    QApplication::setActiveWindow(&window);
    // hasFocus is true only in an active window, so the focus checks below depend on this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    editor->setFocus();
    ASSERT_TRUE(editor->hasFocus());
    QTest::keyClick(editor, Qt::Key_Tab);
    EXPECT_TRUE(next->hasFocus());
    EXPECT_TRUE(editor->toPlainText().isEmpty());
}
