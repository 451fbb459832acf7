// The section editor RE and its adapter to the core's TEditorIntf: section bytes in the
// notebook code page become the widget's Unicode text and back, positions and lines are the
// document's characters and blocks.
#pragma once

#include <QObject>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <cstddef>
#include <functional>

#include "core/uSection.h"

enum class TCodePage;

class TSelectionBar;

// The editor widget of the main window: plain text only; Tab moves the focus; lines do not
// wrap until asked to. Undo keeps at most UndoLimit steps of the shown document; the
// undo keys go through Undo and Redo. A margin at the left selects whole lines.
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
    // The document shown now; the undo count starts afresh (a new text has no undo).
    void ShowDocument(QTextDocument* document);
    // Forgets the undo steps of the shown document.
    void ClearUndo();
    // The view's geometry for the features that mark what is shown.
    QTextBlock TopBlock() const { return firstVisibleBlock(); }
    QRectF BlockRect(const QTextBlock& block) const {
        return blockBoundingGeometry(block).translated(contentOffset());
    }
    // Scrolls line by line until block is the first one shown, or as close as it comes.
    void ScrollToTop(int block);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class TSelectionBar;
    void WatchDocument();
    void SelectLinesTo(int y, bool extend);

    TSelectionBar* FBar = nullptr;
    // Undo steps available through Undo, at most UndoLimit, and redo steps after them.
    int FUndoSteps = 0;
    int FRedoSteps = 0;
    QMetaObject::Connection FUndoAdded;
    // The block a drag in the selection bar started at.
    int FBarAnchor = -1;
};

// Implements TEditorIntf on a TLumkoEditor, which it does not own and which must outlive it.
// The code page is read at every conversion, so it follows the notebook's. LoadText and Clear
// replace the text as one change: modified, one change notification, no undo step.
class TEditorAdapter : public QObject, public TEditorIntf {
public:
    TEditorAdapter(TLumkoEditor& editor, std::function<TCodePage()> codePage);
    // codePage must outlive the adapter.
    TEditorAdapter(TLumkoEditor& editor, const TCodePage* codePage);

    // The window's REChange and RESelectionChange. They run inside Qt signal handlers, so
    // they must not throw (the window wraps them in its dispatch).
    std::function<void()> OnChange;
    std::function<void()> OnSelectionChange;

    // What the last SaveText could not hold in the code page (written as '?').
    size_t LastSaveBadCount() const { return FLastBadCount; }
    // The first such character; empty when there was none.
    QString LastSaveFirstBad() const;

    void LoadText(std::string_view bytes) override;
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
    void SetWidgetText(const QString& text);
    void ContentsChanged();

    TLumkoEditor& FEditor;
    std::function<TCodePage()> FCodePage;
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
