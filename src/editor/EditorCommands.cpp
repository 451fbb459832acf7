// The editor commands.
#include "editor/EditorCommands.h"

#include <QApplication>
#include <QClipboard>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <tuple>

#include "core/Notebook.h"
#include "editor/EditorAdapter.h"
#include "editor/LinkMarker.h"
#include "shell/Actions.h"

namespace {

// Wraps the string's own UTF-16 units without copying them, so the view is good only while that
// QString lives and stays unchanged. Callers use it within one call and do not store it.
std::u16string_view View(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size())};
}

// The document's text with every break as '\n', no-break spaces kept.
QString DocumentText(const QTextDocument& doc) {
    // toPlainText would turn no-break spaces into plain ones, and the commands that write this
    // text back would then lose them. Each separator is swapped for exactly one '\n', so an index
    // into the result is also a position in the document; Shift relies on that.
    QString text = doc.toRawText();
    for (QChar& c : text)
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            c = u'\n';
    return text;
}

// Tests one UTF-16 unit. Combining marks count, so an "e" followed by U+0301 stays in one word.
// Half of a surrogate pair is no letter, so a character beyond U+FFFF ends a word.
bool IsWordChar(char16_t c) {
    const QChar ch(c);
    return ch.isLetterOrNumber() || ch.isMark() || c == u'_';
}

} // namespace

// The actions must exist before CreateEntries runs, since it looks each one up by name to place it
// in the menus.
TEditorCommands::TEditorCommands(TWorkbench& workbench) : W(workbench) {
    FLinks = new TLinkMarker(W.EditorWidget());
    CreateActions();
    CreateEntries();
    QClipboard* clipboard = QGuiApplication::clipboard();
    // dataChanged reports later changes only, so the state of the clipboard at start is read once
    // here; otherwise Paste would stay disabled until the next copy.
    if (const QMimeData* data = clipboard->mimeData())
        FClipHasText = data->hasText();
    // The platform tells of every change of the clipboard's content once, own copies too.
    connect(clipboard, &QClipboard::dataChanged, this,
            [this] { Dispatch([this] { ClipboardChanged(); }); });
    TLumkoEditor* re = &W.EditorWidget();
    connect(re, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { Dispatch([&] { ShowPopup(pos); }); });
}

// With the flag off, a clipboard change that arrives during destruction stops in ClipboardChanged
// before it touches the document.
TEditorCommands::~TEditorCommands() {
    FAutoClip = false;
    delete FLinks;
}

// The commands that edit through a QTextCursor must ask this first: the widget's read-only flag
// stops typing, not changes made by a cursor. The flag also covers the time when no section is
// shown.
bool TEditorCommands::Editable() const {
    return !W.EditorWidget().isReadOnly();
}

// For each action the first function runs the command and the second, where given, tells whether
// it is enabled. Commands without the second stay enabled and do their own checks when run.
void TEditorCommands::CreateActions() {
    TWorkbench& a = W;
    TLumkoEditor* const re = &W.EditorWidget();
    // Captures the pointer by value, because copies of this function live on in the actions after
    // CreateActions has returned.
    const auto selected = [re] { return re->textCursor().hasSelection(); };

    // Ctrl+Z belongs to the tree's Undo delete while the tree has the focus.
    TAction* undo = a.AddAction(
        QStringLiteral("EditorUndo"), QStringLiteral("Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z),
        {}, [re] { re->Undo(); }, [re] { return re->CanUndo(); });
    // A widget shortcut fires only while a widget that holds the action has the focus, so the
    // action must also be added to the editor. Without addAction the key would do nothing there.
    undo->setShortcutContext(Qt::WidgetShortcut);
    re->addAction(undo);
    a.AddAction(
        QStringLiteral("EditorRedo"), QStringLiteral("Redo"), {}, {}, [re] { re->Redo(); },
        [re] { return re->CanRedo(); });
    a.AddAction(QStringLiteral("EditorCut"), QStringLiteral("Cut"),
                QKeySequence(Qt::CTRL | Qt::Key_X), {}, [re] { re->cut(); }, selected);
    a.AddAction(QStringLiteral("EditorCopy"), QStringLiteral("Copy"),
                QKeySequence(Qt::CTRL | Qt::Key_C), {}, [re] { re->copy(); }, selected);
    // Enabled from the flag that ClipboardChanged keeps, so updating the actions does not have to
    // query the clipboard.
    a.AddAction(
        QStringLiteral("EditorPaste"), QStringLiteral("Paste"), QKeySequence(Qt::CTRL | Qt::Key_V),
        {}, [re] { re->paste(); }, [this] { return FClipHasText; });
    // The clipboard keys are the editor's while it has the focus; the tree has its own.
    for (const char* name : {"EditorCut", "EditorCopy", "EditorPaste"}) {
        TAction* action = a.Action(QString::fromLatin1(name));
        action->setShortcutContext(Qt::WidgetShortcut);
        re->addAction(action);
    }
    a.AddAction(
        QStringLiteral("EditorDelete"), QStringLiteral("Delete"), {}, {},
        [this, re] {
            // The enabled state looks only at the selection, which a read-only section can have
            // too, so the right to edit is checked here.
            if (Editable())
                re->textCursor().removeSelectedText();
        },
        selected);
    a.AddAction(
        QStringLiteral("EditorSelectAll"), QStringLiteral("Select All"),
        QKeySequence(Qt::CTRL | Qt::Key_A), {}, [re] { re->selectAll(); },
        [re] { return !re->document()->isEmpty(); });

    // Run by the features that bring their dialogs; until then out of sight.
    for (const auto& [name, caption, key, hint] : {
             // The loop needs every element to have the same tuple type, so an entry without a key
             // still spells out QKeySequence() and one without a hint gives "". In a caption "&&"
             // shows as one ampersand; a single one would be taken as an accelerator mark.
             std::tuple{"EditorFind", "Find...", QKeySequence(Qt::CTRL | Qt::Key_F), ""},
             std::tuple{"EditorReplace", "Replace...", QKeySequence(Qt::CTRL | Qt::Key_R), ""},
             std::tuple{"EditorGoto", "Goto...", QKeySequence(Qt::CTRL | Qt::Key_G), ""},
             std::tuple{"EditorDateTime", "Date && Time...",
                        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T), ""},
             std::tuple{"EditorChar", "Char...", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C),
                        ""},
             std::tuple{"EditorFileAtCursor", "File at cursor...", QKeySequence(),
                        "Insert file|Insert any file as text at the cursor position"},
             std::tuple{"EditorLinkToFile", "Link to file:///...",
                        QKeySequence(Qt::CTRL | Qt::Key_L), ""},
         })
        a.AddAction(QString::fromLatin1(name), QString::fromLatin1(caption), key,
                    QString::fromLatin1(hint))
            ->setVisible(false);
    // Brought to life by the pattern commands.
    a.AddAction(QStringLiteral("EditorPattern"), QStringLiteral("Pattern..."), {}, {});

    a.AddAction(QStringLiteral("EditorShr"), QStringLiteral("Shift right"),
                QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Period), {},
                [this] { Shift(true); });
    a.AddAction(QStringLiteral("EditorShl"), QStringLiteral("Shift left"),
                QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Comma), {},
                [this] { Shift(false); });
    a.AddAction(QStringLiteral("EditorUpperCase"), QStringLiteral("Upper case"), {}, {},
                [this] { ChangeCase(TCaseChange::Upper); });
    a.AddAction(QStringLiteral("EditorLowerCase"), QStringLiteral("Lower case"), {}, {},
                [this] { ChangeCase(TCaseChange::Lower); });
    a.AddAction(
        QStringLiteral("EditorInvertCase"), QStringLiteral("Invert Case"), {}, {},
        [this] { ChangeCase(TCaseChange::Invert); }, [this] { return Editable(); });

    TAction* dos = a.AddAction(QStringLiteral("EditorToDos"), QStringLiteral("Dos"), {}, {},
                               [this] { ConvertCoding(TDosWin::Dos); });
    TAction* win = a.AddAction(QStringLiteral("EditorToWin"), QStringLiteral("Win"), {}, {},
                               [this] { ConvertCoding(TDosWin::Win); });
    // The two act as radio buttons without an action group: both take their mark from FCoding, so
    // at most one is checked. ConvertCoding sets FCoding and then updates the actions.
    for (TAction* radio : {dos, win})
        radio->setCheckable(true);
    dos->CheckedWhen = [this] { return FCoding == TDosWin::Dos; };
    win->CheckedWhen = [this] { return FCoding == TDosWin::Win; };
    dos->Update();
    win->Update();

    TAction* autoClip = a.AddAction(QStringLiteral("EditAutoClip"), QStringLiteral("Auto clipboard"),
                                    QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V), {});
    autoClip->setCheckable(true);
    // Assigned after AddAction because it captures the action that call returns. Qt flips a
    // checkable action before it emits triggered, so isChecked already gives the new state.
    autoClip->OnExecute = [this, autoClip] { FAutoClip = autoClip->isChecked(); };
    TAction* wrap = a.AddAction(QStringLiteral("EditWordWrap"), QStringLiteral("Word wrap"),
                                QKeySequence(Qt::CTRL | Qt::Key_W), {});
    wrap->setCheckable(true);
    wrap->OnExecute = [this, wrap] { WordWrap(wrap->isChecked()); };
    autoClip->Update();
    wrap->Update();

    // ChangeFontSize does not clamp, so the enabled tests of these two actions are what keeps the
    // size in bounds.
    a.AddAction(
        QStringLiteral("ViewFontBigger"), QStringLiteral("Font bigger"), {}, {},
        [this] { ChangeFontSize(2); }, [re] { return re->font().pointSize() < MaxFontSize; });
    a.AddAction(
        QStringLiteral("ViewFontLower"), QStringLiteral("Font lower"), {}, {},
        [this] { ChangeFontSize(-2); }, [re] { return re->font().pointSize() > MinFontSize; });
}

// Makes a new action at each call, owned by the window, because the same action cannot stand twice
// in one menu.
QAction* TEditorCommands::Separator() {
    auto* separator = new QAction(W.Window());
    separator->setSeparator(true);
    return separator;
}

void TEditorCommands::CreateEntries() {
    auto act = [this](const char* name) -> QAction* { return W.Action(QString::fromLatin1(name)); };
    const QString menu = QStringLiteral("EditorMenu");
    const QString main = QStringLiteral("Main");
    // Entries appear in the order given; a null name puts a separator at that place.
    auto entries = [&](std::initializer_list<const char*> names) {
        for (const char* name : names)
            W.AddEntry(menu, main, name ? act(name) : Separator());
    };
    // The closing null separates these entries from the submenus that are added next, so the order
    // of the calls below is the order in the menu.
    entries({"EditorUndo", "EditorRedo", nullptr, "EditorCut", "EditorCopy", "EditorPaste",
             "EditorDelete", nullptr, "EditorSelectAll", nullptr, "EditorFind", "EditorReplace",
             "EditorGoto", nullptr, "EditorShr", "EditorShl", nullptr});
    QMenu* toggle = W.AddSubmenu(menu, main, QStringLiteral("Toggle case"),
                                 QStringLiteral("EditorCaseMenu"));
    toggle->addAction(act("EditorUpperCase"));
    toggle->addAction(act("EditorLowerCase"));
    toggle->addAction(act("EditorInvertCase"));
    QMenu* coding =
        W.AddSubmenu(menu, main, QStringLiteral("Coding"), QStringLiteral("EditorCodingMenu"));
    coding->addAction(act("EditorToDos"));
    coding->addAction(act("EditorToWin"));
    QMenu* insert =
        W.AddSubmenu(menu, main, QStringLiteral("Insert"), QStringLiteral("EditorInsertMenu"));
    for (const char* name : {"EditorDateTime", "EditorChar", "EditorPattern"})
        insert->addAction(act(name));
    entries({nullptr, "EditAutoClip", "EditWordWrap"});

    const QString view = QStringLiteral("ViewMenu");
    W.AddEntry(view, QStringLiteral("Editor"), Separator());
    W.AddEntry(view, QStringLiteral("Editor"), act("ViewFontBigger"));
    W.AddEntry(view, QStringLiteral("Editor"), act("ViewFontLower"));

    // The context menu's accelerator letters are chosen by hand.
    const QString popup = QStringLiteral("REPopup");
    // A null caption means a separator, and the name is then ignored. Otherwise the entry belongs
    // to the same action as in the main menu but carries its own caption, here with an
    // accelerator.
    auto item = [&](const char* name, const char* caption) {
        W.AddEntry(popup, main,
                   caption ? W.Action(QString::fromLatin1(name))
                                 ->MenuEntry(QString::fromUtf8(caption))
                           : Separator());
    };
    item("EditorUndo", "&Undo");
    item("", nullptr);
    item("EditorCut", "Cu&t");
    item("EditorCopy", "&Copy");
    item("EditorPaste", "&Paste");
    item("EditorDelete", "&Delete");
    item("", nullptr);
    item("EditorSelectAll", "Select &All");
    item("", nullptr);
    item("EditorUpperCase", "Upp&er case");
    item("EditorLowerCase", "&Lower case");
    item("", nullptr);
    QMenu* reInsert =
        W.AddSubmenu(popup, main, QStringLiteral("&Insert"), QStringLiteral("REInsertMenu"));
    for (const auto& [name, caption] :
         {std::pair{"EditorDateTime", "&Date && Time..."}, std::pair{"EditorChar", "&Char..."},
          std::pair{"EditorPattern", "&Pattern..."},
          std::pair{"EditorFileAtCursor", "&File at cursor..."},
          std::pair{"EditorLinkToFile", "&Link to file:///..."}})
        reInsert->addAction(W.Action(QString::fromLatin1(name))->MenuEntry(QString::fromUtf8(caption)));
    item("", nullptr);
    item("EditorExit", "E&xit");
}

// The actions are updated first so that the menu opens with enabled states that fit the present
// selection and undo steps.
void TEditorCommands::ShowPopup(const QPoint& pos) {
    W.UpdateActions();
    TLumkoEditor& re = W.EditorWidget();
    // For a scroll area Qt gives the requested position in viewport coordinates, so it is mapped
    // from the viewport and not from the editor itself. popup returns at once, without waiting for
    // a choice.
    W.Menu(QStringLiteral("REPopup"))->popup(re.viewport()->mapToGlobal(pos));
}

void TEditorCommands::Shift(bool right) {
    if (!Editable())
        return;
    TLumkoEditor& re = W.EditorWidget();
    QTextCursor cursor = re.textCursor();
    if (!cursor.hasSelection())
        return;
    // ShiftLines gets the whole text, so the selection's document positions can serve as indexes
    // into it and the From and To it returns as document positions.
    const QString text = DocumentText(*re.document());
    const TShiftEdit edit =
        ShiftLines(View(text), cursor.selectionStart(), cursor.selectionEnd(), right);
    // Replacing the range with one insertText makes the shift a single undo step. When nothing
    // changed, the document is left alone and no step is added.
    if (edit.Changed) {
        cursor.setPosition(edit.From);
        cursor.setPosition(edit.To, QTextCursor::KeepAnchor);
        cursor.insertText(QString::fromStdU16String(edit.Text));
    }
    // SelStart and SelEnd count in the text after the edit, so they may be applied only once the
    // insertion is done. The selection is kept so that the command can be repeated on the same
    // lines.
    cursor.setPosition(edit.SelStart);
    cursor.setPosition(edit.SelEnd, QTextCursor::KeepAnchor);
    re.setTextCursor(cursor);
}

void TEditorCommands::ChangeCase(TCaseChange change) {
    if (!Editable())
        return;
    TLumkoEditor& re = W.EditorWidget();
    QTextCursor cursor = re.textCursor();
    // Without a selection the word at the caret is taken. WordAt works in columns of the line, so
    // the block's position is added: in a block at position 120, a word in columns 4 to 9 becomes
    // the selection 124 to 129.
    if (!cursor.hasSelection()) {
        const QTextBlock block = cursor.block();
        const QString line = block.text();
        int32_t start = 0, end = 0;
        WordAt(View(line), cursor.positionInBlock(), IsWordChar, start, end);
        cursor.setPosition(block.position() + start);
        cursor.setPosition(block.position() + end, QTextCursor::KeepAnchor);
    }
    const QLocale locale;
    // The table is built anew at each call, so it follows the notebook's current code page. The
    // function returns a string, not a character, because a case form can be longer: "ß" in upper
    // case is "SS".
    const TCaseTable table(W.Notebook().CodePage, [&](char32_t c) {
        const QString one = QString::fromUcs4(&c, 1);
        switch (change) {
        case TCaseChange::Upper:
            return locale.toUpper(one).toStdU32String();
        case TCaseChange::Lower:
            return locale.toLower(one).toStdU32String();
        case TCaseChange::Invert:
            break;
        }
        // A letter that upper case changes is a small one; any other goes to its small form.
        const QString upper = locale.toUpper(one);
        // For example "a" becomes "A", which differs, so "A" is the result; "B" is its own upper
        // case, so it goes to "b"; "7" has neither form and stays as it is.
        return (upper != one ? upper : locale.toLower(one)).toStdU32String();
    });
    // selectedText marks the breaks between blocks with U+2029, not '\n'; insertText makes blocks
    // of that character again, so no conversion is needed here.
    const QString selected = cursor.selectedText();
    const QString changed = QString::fromStdU16String(table.Apply(View(selected)));
    // Text that comes out the same is not inserted, which would mark the section modified and add
    // an undo step. Both branches leave the cursor without a selection.
    if (changed != selected)
        cursor.insertText(changed);
    else
        cursor.clearSelection();
    re.setTextCursor(cursor);
}

void TEditorCommands::ConvertCoding(TDosWin command) {
    // Set before the check for editing, so the menu mark follows the command even when the text is
    // read-only and stays unconverted. UpdateActions must come after it, since the marks are read
    // from FCoding.
    FCoding = command;
    W.UpdateActions();
    if (!Editable())
        return;
    TLumkoEditor& re = W.EditorWidget();
    QTextDocument* doc = re.document();
    const QString text = DocumentText(*doc);
    const QString converted =
        QString::fromStdU16String(ConvertDosWin(View(text), W.Notebook().CodePage, command));
    // Choosing a coding that alters no character leaves the document unmodified and its undo steps
    // as they were.
    if (converted == text)
        return;
    // Replacing the whole document moves the caret and the view, so both are noted first. The edit
    // itself goes through a separate cursor and is one undo step.
    const int caret = re.textCursor().position();
    const int top = re.verticalScrollBar()->value();
    QTextCursor cursor(doc);
    cursor.select(QTextCursor::Document);
    cursor.insertText(converted);
    // characterCount includes the separator that ends the last block, so the last valid position
    // is one less: "abc" counts 4 and the caret can stand at 3 at most. The limit matters if the
    // converted text is shorter.
    cursor.setPosition(std::min(caret, doc->characterCount() - 1));
    re.setTextCursor(cursor);
    // Must follow setTextCursor, which scrolls to make the caret visible and would undo the
    // restored position.
    re.verticalScrollBar()->setValue(top);
}

void TEditorCommands::ClipboardChanged() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard->mimeData();
    // Updated before the auto clipboard test, because Paste depends on it whether or not capturing
    // is on.
    FClipHasText = data && data->hasText();
    // Only into a section that is shown and may be edited.
    if (!FAutoClip || !FClipHasText || !Editable())
        return;
    const QString clip = data->text();
    TLumkoEditor& re = W.EditorWidget();
    QTextDocument* doc = re.document();
    QTextCursor cursor(doc);
    // Captured text goes to the end of the document, wherever the caret is.
    cursor.movePosition(QTextCursor::End);
    // Only whether the text is empty or ends with a break counts.
    std::u16string last;
    if (!doc->isEmpty()) {
        // The last character counted is the separator that ends the document, so the last one of
        // the text is at count - 2: "ab" counts 3 and "b" is at 1. An empty document counts 1,
        // which would give -1, hence the check above.
        const QChar c = doc->characterAt(doc->characterCount() - 2);
        last = c == QChar::ParagraphSeparator || c == QChar::LineSeparator ? u"\n" : u"x";
    }
    cursor.insertText(QString::fromStdU16String(CaptureInsertion(last, View(clip))));
    // Moves the caret behind the inserted text and scrolls it into view, so the next capture is
    // seen to follow this one.
    re.setTextCursor(cursor);
    QApplication::beep();
}

void TEditorCommands::WordWrap(bool on) {
    TEditorAdapter& adapter = W.Editor();
    TLumkoEditor& re = W.EditorWidget();
    // Wrapping changes no text: the notebook must not hear of it.
    const bool notify = adapter.ChangeNotify();
    // The former state is put back at the end, not simply true, since notifications may already
    // have been off when the command ran.
    adapter.SetChangeNotify(false);
    re.setUpdatesEnabled(false);
    const QTextCursor cursor = re.textCursor();
    // The top is remembered as a block number because the scroll bar counts laid-out lines: a
    // paragraph that wraps to five lines counts five, so an old scroll value would point elsewhere
    // after the switch.
    const int top = re.TopBlock().blockNumber();
    re.setLineWrapMode(on ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    re.setTextCursor(cursor);
    // Comes after setTextCursor, which may scroll to the caret. Updates are still off here, so the
    // steps in between are not painted.
    re.ScrollToTop(top);
    re.setUpdatesEnabled(true);
    adapter.SetChangeNotify(notify);
}

void TEditorCommands::ChangeFontSize(int delta) {
    TLumkoEditor& re = W.EditorWidget();
    QFont font = re.font();
    // Needs a font sized in points: for one sized in pixels pointSize returns -1.
    font.setPointSize(font.pointSize() + delta);
    re.setFont(font);
}
