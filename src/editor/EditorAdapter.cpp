#include "editor/EditorAdapter.h"

#include <utility>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

#include "core/CodePage.h"

// The margin at the editor's left: a press selects the line beside it, a drag extends the
// selection line by line.
class TSelectionBar : public QWidget {
public:
    explicit TSelectionBar(TLumkoEditor& editor) : QWidget(&editor), FEditor(editor) {
        setObjectName(QStringLiteral("SelectionBar"));
        setCursor(Qt::ArrowCursor);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton)
            return;
        FEditor.setFocus(Qt::MouseFocusReason);
        FEditor.SelectLinesTo(MapY(event), event->modifiers() & Qt::ShiftModifier);
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (event->buttons() & Qt::LeftButton)
            FEditor.SelectLinesTo(MapY(event), true);
    }

private:
    int MapY(QMouseEvent* event) const {
        // The bar and the viewport are siblings.
        return FEditor.viewport()->mapFromGlobal(mapToGlobal(event->position().toPoint())).y();
    }
    TLumkoEditor& FEditor;
};

TLumkoEditor::TLumkoEditor(QWidget* parent) : QPlainTextEdit(parent) {
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    FBar = new TSelectionBar(*this);
    setViewportMargins(SelectionBarWidth, 0, 0, 0);
    WatchDocument();
}

TLumkoEditor::~TLumkoEditor() = default;

void TLumkoEditor::WatchDocument() {
    disconnect(FUndoAdded);
    FUndoSteps = 0;
    FRedoSteps = 0;
    FUndoAdded = connect(document(), &QTextDocument::undoCommandAdded, this, [this] {
        FUndoSteps = std::min(FUndoSteps + 1, UndoLimit);
        FRedoSteps = 0;
    });
}

bool TLumkoEditor::CanUndo() const {
    return !isReadOnly() && FUndoSteps > 0 && document()->isUndoAvailable();
}

bool TLumkoEditor::CanRedo() const {
    return !isReadOnly() && FRedoSteps > 0 && document()->isRedoAvailable();
}

void TLumkoEditor::Undo() {
    if (!CanUndo())
        return;
    undo();
    --FUndoSteps;
    ++FRedoSteps;
}

void TLumkoEditor::Redo() {
    if (!CanRedo())
        return;
    redo();
    --FRedoSteps;
    FUndoSteps = std::min(FUndoSteps + 1, UndoLimit);
}

void TLumkoEditor::ShowDocument(QTextDocument* document) {
    if (document != this->document())
        setDocument(document);
    WatchDocument();
}

void TLumkoEditor::ClearUndo() {
    document()->clearUndoRedoStacks();
    FUndoSteps = 0;
    FRedoSteps = 0;
}

void TLumkoEditor::ScrollToTop(int block) {
    QScrollBar* vbar = verticalScrollBar();
    const QTextBlock target = document()->findBlockByNumber(block);
    if (target.isValid())
        vbar->setValue(target.firstLineNumber());
    for (int guard = 0; guard < 10000 && TopBlock().blockNumber() < block &&
                        vbar->value() < vbar->maximum();
         ++guard)
        vbar->setValue(vbar->value() + 1);
    for (int guard = 0; guard < 10000 && TopBlock().blockNumber() > block && vbar->value() > 0;
         ++guard)
        vbar->setValue(vbar->value() - 1);
}

void TLumkoEditor::keyPressEvent(QKeyEvent* event) {
    // The built-in undo would not keep to the limit.
    if (event == QKeySequence::Undo) {
        Undo();
        return;
    }
    if (event == QKeySequence::Redo) {
        Redo();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void TLumkoEditor::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    const QRect r = contentsRect();
    FBar->setGeometry(r.left(), r.top(), SelectionBarWidth, r.height());
}

void TLumkoEditor::SelectLinesTo(int y, bool extend) {
    const QTextBlock block = cursorForPosition(QPoint(0, y)).block();
    if (!block.isValid())
        return;
    if (!extend || FBarAnchor < 0 || FBarAnchor >= document()->blockCount())
        FBarAnchor = block.blockNumber();
    const QTextBlock anchor = document()->findBlockByNumber(FBarAnchor);
    QTextCursor cursor(document());
    // Whole lines with their breaks, in the direction of the drag.
    const bool down = block.blockNumber() >= FBarAnchor;
    const QTextBlock first = down ? anchor : block;
    const QTextBlock last = down ? block : anchor;
    const int start = first.position();
    const int end = std::min(last.position() + last.length(), document()->characterCount() - 1);
    cursor.setPosition(down ? start : end);
    cursor.setPosition(down ? end : start, QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

TEditorAdapter::TEditorAdapter(TLumkoEditor& editor, std::function<TCodePage()> codePage)
    : FEditor(editor), FCodePage(std::move(codePage)) {
    QTextDocument* doc = editor.document();
    // contentsChanged, unlike contentsChange, comes after Qt has set the modified flag, which
    // the window's handler reads.
    connect(doc, &QTextDocument::contentsChanged, this, [this] { ContentsChanged(); });
    connect(doc, &QTextDocument::modificationChanged, this, [this](bool changed) {
        if (changed && !FLoading)
            FModified = true;
    });
    const auto selectionMoved = [this] {
        if (OnSelectionChange)
            OnSelectionChange();
    };
    connect(&editor, &QPlainTextEdit::cursorPositionChanged, this, selectionMoved);
    connect(&editor, &QPlainTextEdit::selectionChanged, this, selectionMoved);
}

TEditorAdapter::TEditorAdapter(TLumkoEditor& editor, const TCodePage* codePage)
    : TEditorAdapter(editor, [codePage] { return *codePage; }) {}

// The window's handler copies the editor's flag into the notebook's, so it must not hear of
// changes that leave the editor unmodified (a highlighter re-formatting a block).
void TEditorAdapter::ContentsChanged() {
    if (!FLoading && FNotify && OnChange && GetModified())
        OnChange();
}

QString TEditorAdapter::LastSaveFirstBad() const {
    if (FLastBadCount == 0)
        return {};
    return QString::fromUcs4(&FLastFirstBad, 1);
}

// A new text is not an undoable edit, and a single change notification. It still counts as
// a change: a caller that shows a section's own text clears the flag (SectionToEditor does).
void TEditorAdapter::SetWidgetText(const QString& text) {
    QTextDocument* doc = FEditor.document();
    {
        QScopedValueRollback loading(FLoading, true);
        doc->setUndoRedoEnabled(false);
        FEditor.setPlainText(text);
        doc->setUndoRedoEnabled(true);
        FEditor.ClearUndo();
    }
    SetModified(true);
    ContentsChanged();
}

void TEditorAdapter::LoadNextAs(const QString& text) {
    FNextText = text;
    FHasNextText = true;
}

QString TEditorAdapter::Text() const {
    return FEditor.toPlainText();
}

void TEditorAdapter::LoadText(std::string_view bytes) {
    if (FHasNextText) {
        FHasNextText = false;
        SetWidgetText(std::exchange(FNextText, QString()));
        return;
    }
    const TCodePage cp = FCodePage();
    char16_t table[256];
    for (int b = 0; b < 256; ++b)
        table[b] = static_cast<char16_t>(ByteToUnicode(static_cast<unsigned char>(b), cp));
    // One pass: decode and turn CR LF, CR and LF into the document's single break.
    QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    QChar* out = text.data();
    qsizetype n = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        if (b == '\r') {
            out[n++] = QLatin1Char('\n');
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
        } else {
            out[n++] = QChar(table[b]);
        }
    }
    text.truncate(n);
    SetWidgetText(text);
}

std::string TEditorAdapter::SaveText() const {
    // The raw text keeps no-break spaces, which toPlainText would turn into blanks.
    const QString raw = FEditor.document()->toRawText();
    std::u16string text;
    text.reserve(static_cast<size_t>(raw.size()) + static_cast<size_t>(raw.size()) / 16);
    for (const QChar c : raw) {
        const char16_t u = c.unicode();
        if (u == QChar::ParagraphSeparator || u == QChar::LineSeparator)
            text += u"\r\n";
        else
            text += u;
    }
    TEncoded encoded = EncodeUtf16(text, FCodePage());
    FLastBadCount = encoded.BadCount;
    FLastFirstBad = encoded.FirstBadChar;
    return std::move(encoded.Bytes);
}

void TEditorAdapter::GetSelection(int32_t& start, int32_t& end) const {
    const QTextCursor cursor = FEditor.textCursor();
    start = cursor.selectionStart();
    end = cursor.selectionEnd();
}

void TEditorAdapter::SetSelection(int32_t start, int32_t end) {
    QTextDocument* doc = FEditor.document();
    const int last = doc->characterCount() - 1;
    QTextCursor cursor(doc);
    cursor.setPosition(std::clamp(start, 0, last));
    cursor.setPosition(std::clamp(end, 0, last), QTextCursor::KeepAnchor);
    // setTextCursor scrolls the caret into view; the caller's view stays where it was.
    QScrollBar* vbar = FEditor.verticalScrollBar();
    QScrollBar* hbar = FEditor.horizontalScrollBar();
    const int top = vbar->value();
    const int left = hbar->value();
    FEditor.setTextCursor(cursor);
    vbar->setValue(top);
    hbar->setValue(left);
}

int32_t TEditorAdapter::FirstVisibleLine() const {
    return FEditor.verticalScrollBar()->value();
}

void TEditorAdapter::ScrollLines(int32_t lines) {
    QScrollBar* vbar = FEditor.verticalScrollBar();
    vbar->setValue(vbar->value() + lines);
}

bool TEditorAdapter::GetModified() const {
    return FModified || FEditor.document()->isModified();
}

void TEditorAdapter::SetModified(bool value) {
    FModified = value;
    FEditor.document()->setModified(value);
}

void TEditorAdapter::Clear() {
    SetWidgetText(QString());
}

void TEditorAdapter::SetReadOnly(bool value) {
    FReadOnly = value;
    FEditor.setReadOnly(FReadOnly || FDetached);
}

void TEditorAdapter::SetDetached(bool value) {
    FDetached = value;
    FEditor.setReadOnly(FReadOnly || FDetached);
}

int32_t TEditorAdapter::CaretLine() const {
    return FEditor.document()->findBlock(FEditor.textCursor().selectionEnd()).blockNumber();
}

int32_t TEditorAdapter::LineStart(int32_t line) const {
    const QTextBlock block = FEditor.document()->findBlockByNumber(line);
    return block.isValid() ? block.position() : -1;
}

int32_t TEditorAdapter::LineCount() const {
    const QTextDocument* doc = FEditor.document();
    const int blocks = doc->blockCount();
    // A block's length counts its break; the final block has length 1 when it is empty.
    return doc->lastBlock().length() <= 1 ? blocks - 1 : blocks;
}
