// The section editor RE and its adapter to the core's TEditorIntf: section bytes in the
// notebook code page become the widget's Unicode text and back, positions and lines are the
// document's characters and blocks.
#pragma once

#include <QObject>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "core/CodePage.h"
#include "core/uSection.h"

class TSelectionBar;

// A document the editor shows, with the undo steps the editor's limit allows on it: each
// section's document keeps its own.
class TEditorDocument : public QTextDocument {
public:
    explicit TEditorDocument(QObject* parent) : QTextDocument(parent) {}
    int UndoSteps = 0;
    int RedoSteps = 0;
    // Built from a text with a line too long to lay out quickly: its long lines keep their
    // glyphs, and it is shown without shaping.
    bool LongLines = false;
};

// The editor widget of the main window: plain text only; Tab moves the focus; lines do not
// wrap until asked to. Undo keeps at most UndoLimit steps of the shown document; the
// undo keys go through Undo and Redo. A margin at the left selects whole lines.
// The shown document changes from section to section: whoever follows its changes connects
// to the Document... signals, which always come from the shown one.
class TLumkoEditor : public QPlainTextEdit {
    Q_OBJECT
public:
    static constexpr int UndoLimit = 100;
    static constexpr int SelectionBarWidth = 10;

    explicit TLumkoEditor(QWidget* parent = nullptr);
    ~TLumkoEditor() override;

    bool CanUndo() const;
    bool CanRedo() const;
    void Undo();
    void Redo();
    // Shows document, with the undo steps it kept; document must outlive its showing.
    void ShowDocument(TEditorDocument* document);
    TEditorDocument* Document() const;
    // A new empty document for this editor, owned by parent; nothing shows it yet.
    TEditorDocument* NewDocument(QObject* parent, bool longLines) const;
    // Whether text has a line of more than LongBlock characters: one costs a noticeable time
    // to lay out.
    static bool HasLongLines(const QString& text);
    static constexpr int LongBlock = 8192;
    // Forgets the undo steps of the shown document.
    void ClearUndo();
    // The view's geometry for the features that mark what is shown.
    QTextBlock TopBlock() const { return firstVisibleBlock(); }
    QRectF BlockRect(const QTextBlock& block) const {
        return blockBoundingGeometry(block).translated(contentOffset());
    }
    // Scrolls line by line until block is the first one shown, or as close as it comes.
    void ScrollToTop(int block);

signals:
    // Another document is in view.
    void DocumentShown();
    void DocumentContentsChange(int position, int removed, int added);
    void DocumentContentsChanged();
    void DocumentModificationChanged(bool changed);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class TSelectionBar;
    void WatchDocument();
    QFont DocumentFont(const TEditorDocument& document) const;
    void SelectLinesTo(int y, bool extend);

    TSelectionBar* FBar = nullptr;
    QList<QMetaObject::Connection> FWatch;
    // The block a drag in the selection bar started at.
    int FBarAnchor = -1;
};

// Implements TEditorIntf on a TLumkoEditor, which it does not own and which must outlive it.
// The code page is read at every conversion, so it follows the notebook's. LoadText and Clear
// replace the text as one change: modified, one change notification, no undo step.
// LoadSection keeps the documents of the sections shown last, so that showing one again
// costs no new document and its undo steps survive: a kept document is shown only while the
// section's Content is byte for byte what the document holds.
class TEditorAdapter : public QObject, public TEditorIntf {
public:
    TEditorAdapter(TLumkoEditor& editor, std::function<TCodePage()> codePage);
    // codePage must outlive the adapter.
    TEditorAdapter(TLumkoEditor& editor, const TCodePage* codePage);
    ~TEditorAdapter() override;

    // The window's REChange and RESelectionChange. They run inside Qt signal handlers, so
    // they must not throw (the window wraps them in its dispatch).
    std::function<void()> OnChange;
    std::function<void()> OnSelectionChange;

    // The text SaveText would store, as Unicode: lines ended by CR LF.
    std::u16string UnicodeText() const;
    // A text with LF line ends (as Text gives it) in that form.
    static std::u16string UnicodeLines(const QString& text);
    // What the last SaveText could not hold in the code page (written as '?').
    size_t LastSaveBadCount() const { return FLastBadCount; }
    // The first such character; empty when there was none.
    QString LastSaveFirstBad() const;

    void LoadText(std::string_view bytes) override;
    void LoadSection(const TSection& section) override;
    // The section is going away: what was kept for it goes too.
    void ForgetSection(const TSection* section);
    // Every section is going away: nothing is kept for any of them.
    void ForgetAll();
    // How many documents are kept and their characters, the shown one included.
    size_t KeptCount() const { return FKept.size(); }
    size_t KeptChars() const;
    // A kept document takes about this many bytes per character (its text and the bytes it
    // was checked against); the kept ones other than the shown one stay within KeptLimit, and
    // there are at most KeptMax with the shown one.
    static constexpr size_t BytesPerKeptChar = 3;
    // What the kept glyphs of a document with long lines add, about.
    static constexpr size_t GlyphBytesPerChar = 24;
    static constexpr size_t KeptLimit = size_t{64} << 20;
    static constexpr size_t KeptMax = 8;
    // The next LoadText shows text instead of its bytes: a section's text that the code page
    // could not hold is kept as it was typed until a save the user agreed to.
    void LoadNextAs(const QString& text);
    // The shown text, line breaks as '\n'.
    QString Text() const;
    std::string SaveText() const override;
    // Ordered: start <= end; end is where the caret line is counted.
    void GetSelection(int32_t& start, int32_t& end) const override;
    void SetSelection(int32_t start, int32_t end) override;
    int32_t FirstVisibleLine() const override;
    void ScrollLines(int32_t lines) override;
    bool GetModified() const override;
    void SetModified(bool value) override;
    bool ChangeNotify() const override { return FNotify; }
    void SetChangeNotify(bool attached) override { FNotify = attached; }
    void Clear() override;
    void SetReadOnly(bool value) override;
    // Set while no section is shown: the editor then takes no text, since nothing would keep
    // it, whatever SetReadOnly says.
    void SetDetached(bool value);
    int32_t CaretLine() const override;
    int32_t LineStart(int32_t line) const override;
    int32_t LineCount() const override;

private:
    // A section's document, with the bytes it shows; Valid when they are exact: the document
    // is unchanged since and the bytes decode to its text.
    struct TKept {
        const TSection* Section = nullptr;
        TEditorDocument* Doc = nullptr;
        std::string Bytes;
        TCodePage CodePage{};
        bool Valid = false;
    };
    void SetWidgetText(const QString& text);
    void ContentsChanged();
    QString Decode(std::string_view bytes, TCodePage cp) const;
    TKept* ShownKept() const;
    void Show(TEditorDocument* doc);
    void ShowNew(const TSection& section, QString text, std::string bytes, bool valid);
    void DropKept(size_t index);
    void TrimKept();

    TLumkoEditor& FEditor;
    std::function<TCodePage()> FCodePage;
    // The document for text that belongs to no section.
    TEditorDocument* FScratch = nullptr;
    // Most recently shown first.
    mutable std::vector<TKept> FKept;
    // A forgotten section's document still in view, deleted once another one is shown.
    TEditorDocument* FOrphan = nullptr;
    QString FNextText;
    bool FHasNextText = false;
    bool FNotify = true;
    bool FLoading = false;
    bool FReadOnly = false;
    bool FDetached = false;
    // Stays set once the user edited, even when undo brings the document back to the state
    // that Qt counts as unmodified: the notebook may already hold parts of the change.
    bool FModified = false;
    mutable size_t FLastBadCount = 0;
    mutable char32_t FLastFirstBad = 0;
};
