// The editor commands as a user meets them: the Editor menu, the font entries of the View
// menu and the editor's context menu, their keys and rules, and what each command does to
// the text of the shown section.
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QImage>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QUrl>

#include "FormFixture.h"
#include "core/CodePage.h"

namespace {

// Receives the addresses the window asks the desktop to open.
class TUrlCatcher : public QObject {
    Q_OBJECT
public:
    // Kept in order of arrival, so a test can check how often an address was passed on as well as
    // which one.
    QList<QUrl> Opened;
public slots:
    // QDesktopServices looks this slot up by its name, given as a string to setUrlHandler(). It
    // therefore has to stay a slot of a Q_OBJECT class, and a new name must be changed there too;
    // the compiler would not notice.
    void Open(const QUrl& url) { Opened << url; }
};

// Helpers for the tests below, which look each command up by name and drive the window through its
// editor. Those that change something end with Idle(), so a test can check the outcome right after
// the call.
struct TEditorCommandsTest : TFormFixture {
    // Shows text in the editor as the section's own, the editor focused.
    void Show(const QString& text) {
        // Inserting over a full selection replaces the old text as an ordinary edit and keeps the
        // undo history, where setPlainText() would clear it. With an empty editor and an empty
        // text nothing is recorded, on which the undo test relies.
        Form->RE->setFocus();
        Form->RE->selectAll();
        Form->RE->insertPlainText(text);
        // The insertion counts as an edit, so the flag is cleared after it, not before. A later
        // Modified() then speaks only of what the test itself did.
        Notebook().SetModified(false);
        Idle();
    }
    // Selects [start, end) of the editor's text; end is the caret.
    void Select(int start, int end) {
        // textCursor() returns a copy: nothing moves in the editor until setTextCursor() hands it
        // back.
        QTextCursor cursor = Form->RE->textCursor();
        cursor.setPosition(start);
        // KeepAnchor leaves the anchor at start while the caret goes to end. With start equal to
        // end, as in Select(8, 8), this is a bare caret and no selection.
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        Form->RE->setTextCursor(cursor);
        Idle();
    }
    // The lower position comes first whichever side the caret is on, so this cannot tell the
    // direction of a selection. Without one, both numbers are the caret.
    std::pair<int, int> Selection() const {
        const QTextCursor c = Form->RE->textCursor();
        return {c.selectionStart(), c.selectionEnd()};
    }
    // Idle() runs before the state is read, so a test may ask right after a step that did not idle
    // itself, as the font test does after setFont().
    bool Enabled(const char* name) {
        Idle();
        return Form->Action(QString::fromLatin1(name))->isEnabled();
    }
    // Executes the action itself instead of sending its key, so the focus does not decide which
    // pane gets it. The undo test needs this to undo in the editor while the tree has the focus.
    void Run(const char* name) {
        Form->Action(QString::fromLatin1(name))->Execute();
        Idle();
    }
};

} // namespace

TEST_F(TEditorCommandsTest, MenusHoldTheCommandsInTheirOrder) {
    const struct {
        // In the lists "-" is a separator and a leading ">" a submenu. A tab parts the caption
        // from its key, a single "&" marks the letter to press, and "&&" shows one ampersand.
        const char* Menu;
        QStringList Expected;
    } cases[] = {
        {"EditorMenu",
         {"Undo\tCtrl+Z", "Redo", "-", "Cut\tCtrl+X", "Copy\tCtrl+C", "Paste\tCtrl+V", "Delete",
          "-", "Select All\tCtrl+A", "-", "Find...\tCtrl+F", "Find all\tCtrl+Shift+F", "Next result\tF4",
          "Previous result\tShift+F4", "Replace...\tCtrl+R",
          "Goto...\tCtrl+G", "-", "Shift right\tCtrl+Shift+.", "Shift left\tCtrl+Shift+,",
          "-", ">Toggle case", ">Coding", ">Insert", "-", "Auto clipboard\tCtrl+Shift+V",
          "Word wrap\tCtrl+W"}},
        {"EditorCaseMenu", {"Upper case", "Lower case", "Invert Case"}},
        {"EditorCodingMenu", {"Dos", "Win"}},
        {"EditorInsertMenu",
         {"Date && Time...\tCtrl+Shift+T", "Char...\tCtrl+Shift+C", "Pattern..."}},
        {"REPopup",
         {"&Undo\tCtrl+Z", "-", "Cu&t\tCtrl+X", "&Copy\tCtrl+C", "&Paste\tCtrl+V", "&Delete", "-",
          "Select &All\tCtrl+A", "-", "Upp&er case", "&Lower case", "-", ">&Insert", "-",
          "E&xit"}},
        {"REInsertMenu",
         {"&Date && Time...\tCtrl+Shift+T", "&Char...\tCtrl+Shift+C", "&Pattern...",
          "&File at cursor...", "&Link to file:///...\tCtrl+L"}},
    };
    // The menus show the shortcut of each entry after a tab; Qt's own entries show it apart.
    const auto shown = [](const QMenu* menu) {
        QStringList out;
        // An action named "Next result" with the key F4 becomes "Next result\tF4". An entry that
        // already has a tab is left alone, and separators and submenus match no action's text
        // because of their "-" and ">".
        for (const QString& e : Entries(menu)) {
            QString text = e;
            for (QAction* a : menu->actions())
                if (a->text() == e && !a->shortcut().isEmpty() && !e.contains(u'\t'))
                    text += u'\t' + a->shortcut().toString();
            out << text;
        }
        return out;
    };
    for (const auto& c : cases)
        EXPECT_EQ(shown(Form->Menu(QString::fromLatin1(c.Menu))), c.Expected) << c.Menu;

    // The entries of the features still to come are in place, out of sight, with their keys.
    const struct {
        const char* Name;
        const char* Caption;
        // Written as QKeySequence::toString() gives it by default, the same on each platform. An
        // action without a shortcut gives an empty string.
        const char* Keys;
    } actions[] = {
        {"EditorFind", "Find...", "Ctrl+F"},
        {"EditorReplace", "Replace...", "Ctrl+R"},
        {"EditorGoto", "Goto...", "Ctrl+G"},
        {"EditorDateTime", "Date && Time...", "Ctrl+Shift+T"},
        {"EditorChar", "Char...", "Ctrl+Shift+C"},
        {"EditorFileAtCursor", "File at cursor...", ""},
        {"EditorLinkToFile", "Link to file:///...", "Ctrl+L"},
        {"EditorInvertCase", "Invert Case", ""},
        {"EditorPattern", "Pattern...", ""},
    };
    for (const auto& a : actions) {
        TAction* action = Form->Action(QString::fromLatin1(a.Name));
        EXPECT_EQ(action->text(), a.Caption) << a.Name;
        EXPECT_EQ(action->shortcut().toString(), a.Keys) << a.Name;
    }
    EXPECT_EQ(Form->Action("EditorFileAtCursor")->statusTip(),
              "Insert any file as text at the cursor position");
    const QStringList editor = Entries(Form->EditorMenu);
    // Compared by object, not by caption: the menu has to hold the very action that carries the
    // shortcut, not another one that reads the same.
    for (const char* name : {"EditorFind", "EditorReplace", "EditorGoto"})
        EXPECT_TRUE(Form->EditorMenu->actions().contains(Form->Action(name))) << name;
    // indexOf() gives -1 for an action the menu lacks, which would pass as coming first. The
    // membership check above rules that out for Find and Goto.
    EXPECT_LT(Form->EditorMenu->actions().indexOf(Form->Action("EditorSelectAll")),
              Form->EditorMenu->actions().indexOf(Form->Action("EditorFind")));
    EXPECT_LT(Form->EditorMenu->actions().indexOf(Form->Action("EditorGoto")),
              Form->EditorMenu->actions().indexOf(Form->Action("EditorShr")));
    EXPECT_TRUE(Enabled("EditorPattern"));
    EXPECT_TRUE(Enabled("EditorInvertCase"));
}

TEST_F(TEditorCommandsTest, RightClickInTheEditorOpensItsContextMenu) {
    Show(QStringLiteral("some text"));
    QWidget* viewport = Form->RE->viewport();
    const QPoint pos(30, 5);
    // The event carries the place twice, in the viewport's coordinates and in the screen's. It
    // goes to the viewport because that is the widget of a scroll area that lies under the mouse.
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, viewport->mapToGlobal(pos));
    QApplication::sendEvent(viewport, &event);
    Idle();
    // sendEvent() has returned with the menu still open, so the menu must open without a loop of
    // its own. One run with exec() would hold the test here until somebody closed it.
    EXPECT_TRUE(Form->REPopup->isVisible());
    // An open popup grabs mouse and keyboard, so it is closed before the window is torn down.
    Form->REPopup->hide();
}

TEST_F(TEditorCommandsTest, ClipboardCommandsFollowTheSelectionTextAndClipboard) {
    Show(QString());
    EXPECT_FALSE(Enabled("EditorSelectAll"));
    Show(QStringLiteral("hello world"));
    EXPECT_TRUE(Enabled("EditorSelectAll"));
    for (const char* name : {"EditorCut", "EditorCopy", "EditorDelete"})
        EXPECT_FALSE(Enabled(name)) << name;

    // The whole of "hello world" is 11 characters, hence the selection 0 to 11.
    Key(Form->RE, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(Selection(), std::make_pair(0, 11));
    Select(6, 11);
    for (const char* name : {"EditorCut", "EditorCopy", "EditorDelete"})
        EXPECT_TRUE(Enabled(name)) << name;
    Run("EditorCopy");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "world");
    // Delete must not touch the clipboard. The paste below proves it by bringing back the "world"
    // that Copy put there, at the caret Delete left at 6.
    Run("EditorDelete");
    EXPECT_EQ(EditorText(), "hello ");
    EXPECT_TRUE(Notebook().Modified());
    Run("EditorPaste");
    EXPECT_EQ(EditorText(), "hello world");
    // Cut is both halves in one: "hello" leaves the text and replaces the "world" on the
    // clipboard.
    Select(0, 5);
    Run("EditorCut");
    EXPECT_EQ(EditorText(), " world");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "hello");

    // Only text on the clipboard can be pasted.
    auto* picture = new QMimeData;
    // The picture's pixels are never set, as just the kind of the data counts here: an image
    // offers no text.
    picture->setImageData(QImage(4, 4, QImage::Format_RGB32));
    // The clipboard takes ownership of the data, so the test does not delete it.
    QGuiApplication::clipboard()->setMimeData(picture);
    EXPECT_FALSE(Enabled("EditorPaste"));
    QGuiApplication::clipboard()->setText(QStringLiteral("x"));
    EXPECT_TRUE(Enabled("EditorPaste"));
}

TEST_F(TEditorCommandsTest, UndoKeepsAHundredStepsAndCtrlZBelongsToTheFocusedPane) {
    Show(QString());
    EXPECT_FALSE(Enabled("EditorUndo"));
    EXPECT_FALSE(Enabled("EditorRedo"));
    // 105 rounds make more steps than are kept, so the oldest ones have to fall off.
    for (int i = 0; i < 105; ++i) {
        // Each Return ends a step: typing alone merges into one.
        Key(Form->RE, Qt::Key_X);
        Key(Form->RE, Qt::Key_Return);
    }
    int undone = 0;
    // The limit of 500 ends the loop if Undo never becomes disabled; the count check below then
    // fails, and the test does not hang.
    while (Enabled("EditorUndo") && undone < 500) {
        Key(Form->RE, Qt::Key_Z, Qt::ControlModifier);
        ++undone;
    }
    EXPECT_EQ(undone, 100);
    // Text is left although Undo is disabled: the earliest steps were dropped from the history,
    // not undone.
    EXPECT_FALSE(EditorText().isEmpty());
    EXPECT_TRUE(Enabled("EditorRedo"));
    // One redo leaves a step to undo and gives the text that the checks below start from.
    Run("EditorRedo");
    EXPECT_TRUE(Enabled("EditorUndo"));
    const QString text = EditorText();

    // While the tree has the focus, Undo from the menu still acts on the editor, and Ctrl+Z
    // there is Undo delete, which leaves the text alone.
    Form->RE->setFocus();
    Type(QStringLiteral("more"));
    Form->TV->setFocus();
    EXPECT_TRUE(Enabled("EditorUndo"));
    // The four typed letters went in as one step, so a single undo takes "more" away whole.
    Run("EditorUndo");
    EXPECT_EQ(EditorText(), text);
    Form->RE->setFocus();
    Type(QStringLiteral("more"));
    // The new section gives the tree something to delete. Once B is gone, the first section is
    // shown again with the text typed into it.
    AddNamed("B");
    Form->TV->setFocus();
    Key(Form->TV, Qt::Key_Delete);
    EXPECT_EQ(Names(), "(No Name);");
    EXPECT_EQ(EditorText(), text + "more");
    // B comes back and "more" stays, which tells the tree's undo from the editor's: the editor's
    // would have taken the letters.
    Key(Form->TV, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Names(), "(No Name);B;");
    Tree().Select(Tree().GetFirstNode());
    EXPECT_EQ(EditorText(), text + "more");
    // A switch starts the undo of the section shown afresh.
    Tree().Select(Tree().GetFirstNode()->GetNextSibling());
    EXPECT_FALSE(Enabled("EditorUndo"));
}

TEST_F(TEditorCommandsTest, ShiftRightAndLeftByKeys) {
    const struct {
        const char* Before;
        int Start, End;
        int Key;
        const char* After;
        // In the second case "   x" loses two blanks, " y" the only one it has, and the tab stays.
        // What is left is 2 + 1 + 1 + 1 + 2 = 7 characters, so the selection ends at 7.
        int NewStart, NewEnd;
    } cases[] = {
        // The three lines ab, empty, cd selected with the break after cd: that break stays
        // outside, the empty line gets no blanks.
        {"ab\n\ncd\nef", 0, 7, Qt::Key_Period, "  ab\n\n  cd\nef", 0, 10},
        {"   x\n y\n\tz", 0, 10, Qt::Key_Comma, " x\ny\n\tz", 0, 7},
        // Nothing to shift: the text stays and whole lines are selected.
        {"a\nbc\nd", 3, 4, Qt::Key_Comma, "a\nbc\nd", 2, 4},
        // Nothing selected: nothing happens.
        {"ab", 1, 1, Qt::Key_Period, "ab", 1, 1},
    };
    for (const auto& c : cases) {
        Show(QString::fromLatin1(c.Before));
        Select(c.Start, c.End);
        Key(Form->RE, c.Key, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(EditorText(), c.After) << c.Before;
        EXPECT_EQ(Selection(), std::make_pair(c.NewStart, c.NewEnd)) << c.Before;
        // The notebook may be marked only where the text changed, so the last two cases must leave
        // it unmodified.
        EXPECT_EQ(Notebook().Modified(), QString(c.Before) != c.After) << c.Before;
    }
    // Lines joined by the shift are no characters the code page lacks.
    EXPECT_FALSE(Status().HintText().contains("cannot store")) << Status().HintText().toStdString();
    // One undo step takes a shift back.
    Show(QStringLiteral("a\nb"));
    Select(0, 3);
    Key(Form->RE, Qt::Key_Period, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(EditorText(), "  a\n  b");
    // Two lines were shifted, and one Ctrl+Z restores both: the shift has to be a single edit, not
    // one for each line.
    Key(Form->RE, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(EditorText(), "a\nb");
}

TEST_F(TEditorCommandsTest, CaseOfTheSelectionOrTheWordAtTheCaret) {
    Show(QStringLiteral("hello world"));
    // A bare caret inside "world", which spans 6 to 11. The command takes the whole word, not just
    // the part after the caret, and leaves the caret at its end.
    Select(8, 8);
    Run("EditorUpperCase");
    EXPECT_EQ(EditorText(), "hello WORLD");
    EXPECT_EQ(Selection(), std::make_pair(11, 11));
    EXPECT_TRUE(Notebook().Modified());

    Show(QString::fromUtf16(u"Привет ЁЖИК ß"));
    // The text is 13 characters long, so this takes all of it and the caret ends up behind the
    // "ß".
    Select(0, 13);
    Run("EditorLowerCase");
    EXPECT_EQ(EditorText(), QString::fromUtf16(u"привет ёжик ß"));
    Run("EditorUpperCase"); // the caret is after the text: the word there
    EXPECT_EQ(EditorText(), QString::fromUtf16(u"привет ёжик ß"));
    Select(0, 13);
    // QString::toUpper() would turn "ß" into "SS" and make the text longer. The expected text has
    // its old length, so letters are exchanged one for one.
    Run("EditorUpperCase");
    // "ß" has no capital that Windows-1251 holds: it stays.
    EXPECT_EQ(EditorText(), QString::fromUtf16(u"ПРИВЕТ ЁЖИК ß"));

    // Invert Case swaps each letter by the same rules; what has no counterpart stays.
    Show(QString::fromUtf16(u"Hello wORLD, Ёлка-Ж 42 ß"));
    // The range starts at "Ё" and runs to the end of the text at 24. "Hello wORLD, " lies before
    // it and must keep its case; the hyphen and the digits inside it have no case to swap.
    Select(13, 24);
    Run("EditorInvertCase");
    EXPECT_EQ(EditorText(), QString::fromUtf16(u"Hello wORLD, ёЛКА-ж 42 ß"));
    EXPECT_EQ(Selection(), std::make_pair(24, 24));
    Select(8, 8);
    Run("EditorInvertCase"); // the word at the caret
    EXPECT_EQ(EditorText(), QString::fromUtf16(u"Hello World, ёЛКА-ж 42 ß"));
    // One edit each: undo gives back the text before it.
    Key(Form->RE, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(EditorText(), QString::fromUtf16(u"Hello wORLD, ёЛКА-ж 42 ß"));
    Key(Form->RE, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(EditorText(), QString::fromUtf16(u"Hello wORLD, Ёлка-Ж 42 ß"));
    // Its menu entry runs it.
    Select(0, 5);
    // The entry is looked up in the menu by its caption and triggered there, so this covers the
    // way from the menu to the command, which Run() skips.
    QAction* entry = nullptr;
    for (QAction* a : Form->Menu("EditorCaseMenu")->actions())
        if (a->text() == QStringLiteral("Invert Case"))
            entry = a;
    // Stops the test here if the menu has no such entry, before the pointer is used.
    ASSERT_NE(entry, nullptr);
    entry->trigger();
    Idle();
    EXPECT_TRUE(EditorText().startsWith(QStringLiteral("hELLO wORLD")));
}

TEST_F(TEditorCommandsTest, DosAndWinConvertTheWholeTextAndMarkTheirEntry) {
    // "Привет" as a DOS program wrote it, read as Windows-1251.
    const QString garbled = QString::fromStdU16String(
        DecodeToUtf16("\x8F\xE0\xA8\xA2\xA5\xE2 ok", TCodePage::Win1251));
    Show(garbled);
    // A text just shown counts as Win, so that entry starts out checked.
    EXPECT_TRUE(Form->Action("EditorToWin")->isChecked());
    EXPECT_FALSE(Form->Action("EditorToDos")->isChecked());
    Select(0, 2); // the selection plays no part
    Run("EditorToDos");
    // The conversion leaves a line break at the end that the shown text did not have. It is not
    // added over and over: after the four conversions below there is still just one.
    EXPECT_EQ(EditorText(), QString::fromUtf16(u"Привет ok\n"));
    EXPECT_TRUE(Notebook().Modified());
    EXPECT_TRUE(Form->Action("EditorToDos")->isChecked());
    EXPECT_FALSE(Form->Action("EditorToWin")->isChecked());
    // Choosing the checked entry converts once more; Win gives back what Dos changed.
    Run("EditorToDos");
    const QString twice = EditorText();
    EXPECT_NE(twice, QString::fromUtf16(u"Привет ok\n"));
    // Two conversions to Dos need two back to Win. The entries are commands as well as marks, so
    // choosing the checked one is not ignored.
    Run("EditorToWin");
    Run("EditorToWin");
    EXPECT_EQ(EditorText(), garbled + u'\n');
    EXPECT_TRUE(Form->Action("EditorToWin")->isChecked());
    // A character with no counterpart stays; nothing becomes "?".
    Show(QString::fromUtf16(u"°№"));
    Run("EditorToDos");
    // Conversions between code pages commonly write "?" for a character the target lacks, which
    // would lose the text for good.
    EXPECT_FALSE(EditorText().contains(u'?'));
}

TEST_F(TEditorCommandsTest, AutoClipboardAppendsEveryNewClipboardText) {
    const QString sep(30, u'-');
    QClipboard* clipboard = QGuiApplication::clipboard();
    const struct {
        const char* Before;
        // The separator has to start a line: "abc" gets a break before it, an empty text and
        // "abc\n" need none. In the last case an empty line follows the separator.
        QString After;
    } cases[] = {
        {"", sep + "\nclip\n"},
        {"abc", "abc\n" + sep + "\nclip\n"},
        {"abc\n", "abc\n" + sep + "\n\nclip\n"},
    };
    Show(QStringLiteral("keep"));
    // Still switched off here, so a change of the clipboard must leave the text alone.
    clipboard->setText(QStringLiteral("before"));
    Idle();
    EXPECT_EQ(EditorText(), "keep");
    Key(Form->RE, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(Form->Action("EditAutoClip")->isChecked());
    for (const auto& c : cases) {
        Show(QString::fromLatin1(c.Before));
        // The same word is set in each round and appended each time. What counts is that the
        // clipboard was set, not that its text differs from the last one.
        clipboard->setText(QStringLiteral("clip"));
        Idle();
        EXPECT_EQ(EditorText(), c.After) << c.Before;
        EXPECT_EQ(Selection(), std::make_pair(int(c.After.size()), int(c.After.size())));
        EXPECT_TRUE(Notebook().Modified());
    }
    // A copy inside the editor is captured too, once.
    Show(QStringLiteral("one two"));
    Select(4, 7);
    // The copied "two" goes to the end of the text, on lines of its own, and does not replace the
    // selection it came from.
    Key(Form->RE, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(EditorText(), "one two\n" + sep + "\ntwo\n");
    // No text on the clipboard: nothing.
    auto* picture = new QMimeData;
    picture->setImageData(QImage(4, 4, QImage::Format_RGB32));
    clipboard->setMimeData(picture);
    Idle();
    EXPECT_EQ(EditorText(), "one two\n" + sep + "\ntwo\n");
    // Off again: nothing.
    Run("EditAutoClip");
    EXPECT_FALSE(Form->Action("EditAutoClip")->isChecked());
    clipboard->setText(QStringLiteral("later"));
    Idle();
    EXPECT_EQ(EditorText(), "one two\n" + sep + "\ntwo\n");
}

TEST_F(TEditorCommandsTest, WordWrapKeepsSelectionAndFirstLineAndTheNotebookUnmodified) {
    QString text;
    // Each line is longer than 120 characters, too wide for the window size set below, so wrapping
    // really splits lines and changes the layout.
    for (int i = 0; i < 200; ++i)
        text += QStringLiteral("line %1 ").arg(i) + QString(60, u'w') + u' ' + QString(60, u'v') +
                u'\n';
    Show(text);
    Form->resize(700, 500);
    Idle();
    Select(5000, 5010);
    Form->RE->verticalScrollBar()->setValue(40);
    Idle();
    // The block number is noted, not the scroll bar's value: with wrapping on, the bar counts
    // wrapped lines and the same value means another place.
    const int top = Form->RE->TopBlock().blockNumber();
    EXPECT_EQ(Form->RE->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_FALSE(Form->Action("EditWordWrap")->isChecked());
    // On and off again, each checked against the same start, so a drift in either direction shows.
    for (bool on : {true, false}) {
        Key(Form->RE, Qt::Key_W, Qt::ControlModifier);
        EXPECT_EQ(Form->Action("EditWordWrap")->isChecked(), on);
        EXPECT_EQ(Form->RE->lineWrapMode(),
                  on ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
        EXPECT_EQ(Selection(), std::make_pair(5000, 5010));
        EXPECT_EQ(Form->RE->TopBlock().blockNumber(), top) << on;
        EXPECT_FALSE(Notebook().Modified());
        // Wrapping exists only on the screen and adds no breaks to the text.
        EXPECT_EQ(EditorText(), text);
    }
}

TEST_F(TEditorCommandsTest, FontSizeStaysWithinItsLimits) {
    QFont font = Form->RE->font();
    font.setPointSize(9);
    Form->RE->setFont(font);
    // The loop ends only when the command becomes disabled, so it depends on the upper limit it
    // tests.
    while (Enabled("ViewFontBigger"))
        Run("ViewFontBigger");
    // Steps of two lead from 9 over 31 to 33. At 32 the command is already off, as checked below,
    // so the limit is compared with the size before the step.
    EXPECT_EQ(Form->RE->font().pointSize(), 33);
    EXPECT_TRUE(Enabled("ViewFontLower"));
    font.setPointSize(32);
    Form->RE->setFont(font);
    EXPECT_FALSE(Enabled("ViewFontBigger"));
    // From 32 the even sizes lead down to 6, where the command goes off; one step up from there
    // gives 8.
    while (Enabled("ViewFontLower"))
        Run("ViewFontLower");
    EXPECT_EQ(Form->RE->font().pointSize(), 6);
    EXPECT_TRUE(Enabled("ViewFontBigger"));
    Run("ViewFontBigger");
    EXPECT_EQ(Form->RE->font().pointSize(), 8);
    EXPECT_FALSE(Notebook().Modified());
}

TEST_F(TEditorCommandsTest, AClickInTheLeftMarginSelectsTheLine) {
    Show(QStringLiteral("first\nsecond\nthird"));
    auto* bar = Form->RE->findChild<QWidget*>(QStringLiteral("SelectionBar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_GT(bar->width(), 0);
    const QTextBlock second = Form->RE->document()->findBlockByNumber(1);
    const QRectF rect = Form->RE->BlockRect(second);
    // The bar and the viewport are separate widgets with their own origins, so the middle of the
    // line is taken over by way of screen coordinates. Only y is used; the clicks set their own x.
    const auto barPoint = [&](const QRectF& line) {
        return bar->mapFromGlobal(
            Form->RE->viewport()->mapToGlobal(QPoint(0, int(line.center().y()))));
    };
    const QPoint inBar = barPoint(rect);
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, QPoint(3, inBar.y()));
    Idle();
    // selectedText() gives a line break as the paragraph separator U+2029, so this says that the
    // line's break is selected with it.
    EXPECT_EQ(Form->RE->textCursor().selectedText(), QString("second") + QChar::ParagraphSeparator);
    EXPECT_EQ(QApplication::focusWidget(), Form->RE);
    // Shift extends by whole lines.
    const QTextBlock third = Form->RE->document()->findBlockByNumber(2);
    const QPoint thirdInBar = barPoint(Form->RE->BlockRect(third));
    QTest::mouseClick(bar, Qt::LeftButton, Qt::ShiftModifier, QPoint(3, thirdInBar.y()));
    Idle();
    // "second" starts at 6, and "third" runs from 13 to 18. It has no break after it, so the
    // selection ends with the text.
    EXPECT_EQ(Selection(), std::make_pair(6, 18));
    EXPECT_FALSE(Notebook().Modified());
}

TEST_F(TEditorCommandsTest, LinksAreMarkedAndCtrlClickOpensThem) {
    Show(QStringLiteral("see www.example.com/x and mail me@example.org\nplain"));
    Form->RE->viewport()->repaint();
    Idle();
    // Extra selections are drawn over the text and are no part of the document, so they add
    // nothing to undo.
    const QList<QTextEdit::ExtraSelection> marks = Form->RE->extraSelections();
    ASSERT_EQ(marks.size(), 2);
    EXPECT_EQ(marks[0].cursor.selectedText(), "www.example.com/x");
    EXPECT_EQ(marks[0].format.foreground().color(), QColor(Qt::blue));
    EXPECT_TRUE(marks[0].format.fontUnderline());
    EXPECT_EQ(marks[1].cursor.selectedText(), "me@example.org");
    // An address keeps the normal text colour and is only underlined, which sets it apart from the
    // blue of a link that opens.
    EXPECT_EQ(marks[1].format.foreground().color(), Form->RE->palette().color(QPalette::Text));
    EXPECT_TRUE(marks[1].format.fontUnderline());
    // Marking is no edit.
    EXPECT_FALSE(Notebook().Modified());

    TUrlCatcher catcher;
    // From here on http addresses go to the catcher, not to a browser. The handler is unset below
    // while the catcher still exists.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "Open");
    // A cursor of its own on the document: looking up a place with it does not move the editor's
    // caret.
    QTextCursor at(Form->RE->document());
    // Position 8 is the "e" of "example", well inside the link that spans 4 to 21. The two extra
    // pixels move the point from the gap between two letters onto the letter.
    at.setPosition(8);
    const QPoint onUrl = Form->RE->cursorRect(at).center() + QPoint(2, 0);
    QTest::mouseMove(Form->RE->viewport(), onUrl);
    Idle();
    EXPECT_EQ(Form->RE->viewport()->cursor().shape(), Qt::PointingHandCursor);
    // A plain click places the caret; Ctrl+click opens.
    QTest::mouseClick(Form->RE->viewport(), Qt::LeftButton, Qt::NoModifier, onUrl);
    Idle();
    EXPECT_TRUE(catcher.Opened.isEmpty());
    QTest::mouseClick(Form->RE->viewport(), Qt::LeftButton, Qt::ControlModifier, onUrl);
    Idle();
    ASSERT_EQ(catcher.Opened.size(), 1);
    EXPECT_EQ(catcher.Opened[0], QUrl("http://www.example.com/x"));
    // An address is no link to open, and shows no hand.
    at.setPosition(33);
    const QPoint onMail = Form->RE->cursorRect(at).center() + QPoint(2, 0);
    QTest::mouseMove(Form->RE->viewport(), onMail);
    Idle();
    EXPECT_EQ(Form->RE->viewport()->cursor().shape(), Qt::IBeamCursor);
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));

    // Lines out of sight are not looked at.
    QString big;
    for (int i = 0; i < 5000; ++i)
        big += QStringLiteral("http://example.com/%1\n").arg(i);
    Show(big);
    Form->RE->viewport()->repaint();
    Idle();
    // Of 5000 links only those in view may be marked. The bound of 200 leaves room for any likely
    // window height, yet is far below the total.
    const int shown = int(Form->RE->extraSelections().size());
    EXPECT_GT(shown, 0);
    EXPECT_LT(shown, 200);
}

#include "EditorCommandsTest.moc"
