// The layout of the editor's documents: Qt's plain-text layout, except that it lays out long
// blocks itself (long lines that wrap, and lines too wide for Qt's coordinates without
// wrapping) and can put off laying out while a document goes into the view. It is set on the
// document it is made for, which owns it; whatever ViewWidth reads must outlive its use.
#pragma once

#include <QPlainTextDocumentLayout>
#include <functional>

class QTextBlock;
class QTextDocument;

class TEditorLayout : public QPlainTextDocumentLayout {
public:
    explicit TEditorLayout(QTextDocument* doc);
    // Set while the document goes into the view: a block not laid out yet counts as one line.
    bool Deferred = false;
    // The width the view lays out at, which Qt keeps to itself.
    std::function<int()> ViewWidth;

    QRectF blockBoundingRect(const QTextBlock& block) const override;
    // The base class counts only the blocks it laid out itself; the widest one laid out here
    // counts too.
    QSizeF documentSize() const override;

protected:
    // An edit inside one block lays that block out at once; the base class would do it its
    // own way.
    void documentChanged(int from, int removed, int added) override;

private:
    bool WrapsLong(const QTextBlock& block) const;

    // Qt places glyphs in 26.6 fixed point: past 2^25 pixels a line's positions wrap around,
    // and such a line is drawn as overlapping glyphs, with no scrolling or caret along it.
    // Without wrapping, a block that could come near that is therefore laid out in rows of at
    // most RowWidth, broken anywhere (Qt takes no line width above about 2^23 pixels); a line
    // narrower than that stays one row, as without wrapping.
    static constexpr qreal RowWidth = 8e6;
    // What a line may reach and still leave room for a line width of Qt's on top.
    static constexpr qreal Reach = qreal(1 << 25) - qreal(1 << 23);

    bool LongUnwrapped(const QTextBlock& block) const;
    bool RowsLong(const QTextBlock& block) const;
    qreal RowsWidth(const QTextBlock& block) const;
    // Lays out here a block too long for the base class (wrapped, or in rows); false for any
    // other block.
    bool LayOutLong(const QTextBlock& block);
    void LayOutRows(const QTextBlock& block);
    void LayOutWrapped(const QTextBlock& block);

    int FBlockCount;
    // The widest block laid out in rows, by number.
    int FWideBlock = -1;
};
