#include "editor/EditorAdapter.h"

#include <utility>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>

#include "core/CodePage.h"
#include "editor/EditorLayout.h"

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
    // Every shown document is one of ours, so that it keeps its undo steps.
    setDocument(NewDocument(this, false));
    WatchDocument();
}

TLumkoEditor::~TLumkoEditor() = default;

// Shaping a line of a megabyte costs most of its layout; Latin and Cyrillic need none (the
// scripts that do are still shaped), so texts with such lines go without.
QFont TLumkoEditor::DocumentFont(const TEditorDocument& document) const {
    QFont f = font();
    if (document.LongLines)
        f.setStyleStrategy(QFont::PreferNoShaping);
    return f;
}

bool TLumkoEditor::HasLongLines(const QString& text) {
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        if ((end < 0 ? text.size() : end) - start > LongBlock)
            return true;
        if (end < 0)
            return false;
        start = end + 1;
    }
}

TEditorDocument* TLumkoEditor::NewDocument(QObject* parent, bool longLines) const {
    auto* doc = new TEditorDocument(parent);
    doc->LongLines = longLines;
    doc->setDefaultFont(DocumentFont(*doc));
    auto* layout = new TEditorLayout(doc);
    layout->ViewWidth = [this] { return viewport()->width(); };
    doc->setDocumentLayout(layout);
    return doc;
}

TEditorDocument* TLumkoEditor::Document() const {
    return static_cast<TEditorDocument*>(document());
}

void TLumkoEditor::WatchDocument() {
    for (const QMetaObject::Connection& c : std::exchange(FWatch, {}))
        disconnect(c);
    TEditorDocument* doc = Document();
    FWatch << connect(doc, &QTextDocument::undoCommandAdded, this, [doc] {
        doc->UndoSteps = std::min(doc->UndoSteps + 1, UndoLimit);
        doc->RedoSteps = 0;
    });
    FWatch << connect(doc, &QTextDocument::contentsChange, this,
                      &TLumkoEditor::DocumentContentsChange);
    FWatch << connect(doc, &QTextDocument::contentsChanged, this,
                      &TLumkoEditor::DocumentContentsChanged);
    FWatch << connect(doc, &QTextDocument::modificationChanged, this,
                      &TLumkoEditor::DocumentModificationChanged);
}

bool TLumkoEditor::CanUndo() const {
    return !isReadOnly() && Document()->UndoSteps > 0 && document()->isUndoAvailable();
}

bool TLumkoEditor::CanRedo() const {
    return !isReadOnly() && Document()->RedoSteps > 0 && document()->isRedoAvailable();
}

void TLumkoEditor::Undo() {
    if (!CanUndo())
        return;
    TEditorDocument* doc = Document();
    undo();
    --doc->UndoSteps;
    ++doc->RedoSteps;
}

void TLumkoEditor::Redo() {
    if (!CanRedo())
        return;
    TEditorDocument* doc = Document();
    redo();
    --doc->RedoSteps;
    doc->UndoSteps = std::min(doc->UndoSteps + 1, UndoLimit);
}

// A long block is laid out whole, which is slow: its glyphs are kept for the painting and
// caret placing that follow instead of being shaped again for each.
static void KeepLongBlocks(QTextDocument* doc) {
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        if (b.length() > TLumkoEditor::LongBlock && b.layout() && !b.layout()->cacheEnabled())
            b.layout()->setCacheEnabled(true);
}

void TLumkoEditor::ShowDocument(TEditorDocument* document) {
    if (document == this->document())
        return;
    // Font changes reached only the document shown then.
    const QFont f = DocumentFont(*document);
    if (document->defaultFont() != f || document->defaultFont().styleStrategy() != f.styleStrategy())
        document->setDefaultFont(f);
    if (document->LongLines)
        KeepLongBlocks(document);
    // Showing another text is no edit of either.
    for (const QMetaObject::Connection& c : std::exchange(FWatch, {}))
        disconnect(c);
    auto* layout = dynamic_cast<TEditorLayout*>(document->documentLayout());
    if (layout)
        layout->Deferred = true;
    setDocument(document);
    if (layout)
        layout->Deferred = false;
    WatchDocument();
    emit DocumentShown();
}

void TLumkoEditor::ClearUndo() {
    document()->clearUndoRedoStacks();
    Document()->UndoSteps = 0;
    Document()->RedoSteps = 0;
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
    : FEditor(editor), FCodePage(std::move(codePage)), FScratch(editor.Document()) {
    // contentsChanged, unlike contentsChange, comes after Qt has set the modified flag, which
    // the window's handler reads.
    connect(&editor, &TLumkoEditor::DocumentContentsChanged, this, [this] { ContentsChanged(); });
    connect(&editor, &TLumkoEditor::DocumentContentsChange, this, [this] {
        if (FLoading)
            return;
        if (TKept* kept = ShownKept())
            kept->Valid = false;
    });
    connect(&editor, &TLumkoEditor::DocumentModificationChanged, this, [this](bool changed) {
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

// The kept documents are ours and go with us; the editor is left with its own.
TEditorAdapter::~TEditorAdapter() {
    OnChange = nullptr;
    OnSelectionChange = nullptr;
    Show(FScratch);
}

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
    Show(FScratch);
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

QString TEditorAdapter::Decode(std::string_view bytes, TCodePage cp) const {
    if (!IsSingleByte(cp)) {
        QString text = QString::fromStdU16String(DecodeToUtf16(bytes, cp));
        if (text.contains(u'\r')) {
            text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            text.replace(u'\r', u'\n');
        }
        return text;
    }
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
    return text;
}

void TEditorAdapter::LoadText(std::string_view bytes) {
    if (FHasNextText) {
        FHasNextText = false;
        SetWidgetText(std::exchange(FNextText, QString()));
        return;
    }
    SetWidgetText(Decode(bytes, FCodePage()));
}

TEditorAdapter::TKept* TEditorAdapter::ShownKept() const {
    const QTextDocument* shown = FEditor.document();
    for (TKept& kept : FKept)
        if (kept.Doc == shown)
            return &kept;
    return nullptr;
}

size_t TEditorAdapter::KeptChars() const {
    size_t chars = 0;
    for (const TKept& kept : FKept)
        chars += static_cast<size_t>(kept.Doc->characterCount());
    return chars;
}

// The document in view changes as one step: no change notification and nothing modified by
// the change itself.
void TEditorAdapter::Show(TEditorDocument* doc) {
    QScopedValueRollback loading(FLoading, true);
    FEditor.ShowDocument(doc);
    if (FOrphan && FOrphan != doc)
        delete std::exchange(FOrphan, nullptr);
}

void TEditorAdapter::DropKept(size_t index) {
    TEditorDocument* doc = FKept[index].Doc;
    FKept.erase(FKept.begin() + static_cast<std::ptrdiff_t>(index));
    if (doc == FEditor.document())
        Show(FScratch);
    delete doc;
}

// Keeps the most recent documents within the limits; the shown one stays whatever its size.
void TEditorAdapter::TrimKept() {
    size_t bytes = 0;
    size_t count = ShownKept() ? 1 : 0;
    for (size_t i = 0; i < FKept.size();) {
        if (FKept[i].Doc == FEditor.document()) {
            ++i;
            continue;
        }
        const size_t size = static_cast<size_t>(FKept[i].Doc->characterCount()) *
                            (BytesPerKeptChar + (FKept[i].Doc->LongLines ? GlyphBytesPerChar : 0));
        if (count + 1 > KeptMax || bytes + size > KeptLimit) {
            DropKept(i);
            continue;
        }
        bytes += size;
        ++count;
        ++i;
    }
}

// Built apart from the view and laid out lazily: a text that goes in as one block would
// otherwise be laid out whole at once, and then again when shown.
void TEditorAdapter::ShowNew(const TSection& section, QString text, std::string bytes,
                             bool valid) {
    for (size_t i = 0; i < FKept.size(); ++i)
        if (FKept[i].Section == &section) {
            DropKept(i);
            break;
        }
    TEditorDocument* doc = FEditor.NewDocument(this, TLumkoEditor::HasLongLines(text));
    const int length = static_cast<int>(text.size());
    {
        QScopedValueRollback loading(FLoading, true);
        doc->setUndoRedoEnabled(false);
        // A trailing break makes the insertion span two blocks, which the plain layout only
        // marks for later; taking it away again changes the block count, the same.
        text += QLatin1Char('\n');
        doc->setPlainText(text);
        text.clear();
        // Inside an edit block a cursor does not place itself on a laid-out line.
        QTextCursor end(doc);
        end.beginEditBlock();
        end.setPosition(length);
        end.setPosition(length + 1, QTextCursor::KeepAnchor);
        end.removeSelectedText();
        end.endEditBlock();
        doc->setUndoRedoEnabled(true);
    }
    FKept.insert(FKept.begin(), TKept{&section, doc, std::move(bytes), FCodePage(), valid});
    Show(doc);
    FEditor.ClearUndo();
    TrimKept();
    SetModified(true);
    ContentsChanged();
}

void TEditorAdapter::LoadSection(const TSection& section) {
    if (FHasNextText) {
        FHasNextText = false;
        ShowNew(section, std::exchange(FNextText, QString()), {}, false);
        return;
    }
    const TCodePage cp = FCodePage();
    for (size_t i = 0; i < FKept.size(); ++i) {
        TKept& kept = FKept[i];
        if (kept.Section != &section)
            continue;
        if (!kept.Valid || kept.CodePage != cp || kept.Bytes != section.Content)
            break;
        std::rotate(FKept.begin(), FKept.begin() + static_cast<std::ptrdiff_t>(i),
                    FKept.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        Show(FKept.front().Doc);
        SetModified(true);
        ContentsChanged();
        return;
    }
    ShowNew(section, Decode(section.Content, cp), section.Content, true);
}

void TEditorAdapter::ForgetSection(const TSection* section) {
    for (size_t i = 0; i < FKept.size(); ++i)
        if (FKept[i].Section == section) {
            // The text stays in view until something else is shown; it just is not kept.
            TKept kept = std::move(FKept[i]);
            FKept.erase(FKept.begin() + static_cast<std::ptrdiff_t>(i));
            if (kept.Doc == FEditor.document())
                FOrphan = kept.Doc;
            else
                delete kept.Doc;
            return;
        }
}

void TEditorAdapter::ForgetAll() {
    while (!FKept.empty())
        ForgetSection(FKept.back().Section);
}

// Lines ended by CR LF, as stored.
static std::u16string StoredForm(const QString& raw) {
    std::u16string text;
    text.reserve(static_cast<size_t>(raw.size()) + static_cast<size_t>(raw.size()) / 16);
    for (const QChar c : raw) {
        const char16_t u = c.unicode();
        if (u == QChar::ParagraphSeparator || u == QChar::LineSeparator)
            text += u"\r\n";
        else
            text += u;
    }
    return text;
}

std::u16string TEditorAdapter::UnicodeText() const {
    return StoredForm(FEditor.document()->toRawText());
}

std::u16string TEditorAdapter::UnicodeLines(const QString& text) {
    QString lines = text;
    lines.replace(u'\n', QChar::ParagraphSeparator);
    return StoredForm(lines);
}

std::string TEditorAdapter::SaveText() const {
    // The raw text keeps no-break spaces, which toPlainText would turn into blanks.
    const QString raw = FEditor.document()->toRawText();
    const std::u16string text = StoredForm(raw);
    const TCodePage cp = FCodePage();
    TEncoded encoded = EncodeUtf16(text, cp);
    FLastBadCount = encoded.BadCount;
    FLastFirstBad = encoded.FirstBadChar;
    if (TKept* kept = ShownKept()) {
        // Kept as these bytes only when loading them would give this very text back.
        kept->Valid = false;
        const QString back = Decode(encoded.Bytes, cp);
        bool same = encoded.BadCount == 0 && back.size() == raw.size();
        for (qsizetype i = 0; same && i < raw.size(); ++i)
            same = back[i] == raw[i] ||
                   (back[i] == u'\n' && raw[i] == QChar::ParagraphSeparator);
        if (same) {
            kept->Bytes = encoded.Bytes;
            kept->CodePage = cp;
            kept->Valid = true;
        }
    }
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
