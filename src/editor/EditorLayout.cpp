#include "editor/EditorLayout.h"

#include <QFontMetricsF>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QtMath>
#include <algorithm>
#include <climits>
#include <utility>
#include <vector>

#include "editor/EditorAdapter.h"

namespace {

// Runs of at least LongRun characters without a blank in text, as [start, end).
std::vector<std::pair<int, int>> LongRuns(const QString& text) {
    constexpr int LongRun = 1024;
    std::vector<std::pair<int, int>> runs;
    const int n = static_cast<int>(text.size());
    const QChar* c = text.constData();
    for (int i = 0; i < n;) {
        if (c[i].isSpace()) {
            ++i;
            continue;
        }
        int end = i + 1;
        while (end < n && !c[end].isSpace())
            ++end;
        if (end - i >= LongRun)
            runs.emplace_back(i, end);
        i = end;
    }
    return runs;
}

} // namespace

// While a document goes into the view, Qt measures the caret's block, then drops every
// block's lines, then measures again: for a text of one long line, each of these is a full
// layout. Until the document is in, a block not laid out counts as the one line it is without
// wrapping; the view lays out what it shows afterwards, once.
// Wrapping at word boundaries, Qt looks for the end of the word at the right edge before it
// breaks it anywhere: along a word of a megabyte, that is a megabyte for each of its lines.
// A long block that wraps is laid out here instead: a line near such a word is broken anywhere
// first, then at its words again when the word at its end is short; a long one starts a line
// of its own, as it would at words.
TEditorLayout::TEditorLayout(QTextDocument* doc)
    : QPlainTextDocumentLayout(doc), FBlockCount(doc->blockCount()) {}

QRectF TEditorLayout::blockBoundingRect(const QTextBlock& block) const {
    if (!block.isValid() || block.layout()->lineCount() > 0)
        return QPlainTextDocumentLayout::blockBoundingRect(block);
    if (Deferred) {
        if (!block.isVisible())
            return {};
        const qreal margin = document()->documentMargin();
        QRectF r(0, 0, margin, QFontMetricsF(document()->defaultFont()).lineSpacing());
        if (!block.next().isValid())
            r.adjust(0, 0, 0, margin);
        return r;
    }
    const_cast<TEditorLayout*>(this)->LayOutLong(block);
    return QPlainTextDocumentLayout::blockBoundingRect(block);
}

bool TEditorLayout::LayOutLong(const QTextBlock& block) {
    if (WrapsLong(block))
        LayOutWrapped(block);
    else if (RowsLong(block))
        LayOutRows(block);
    else
        return false;
    return true;
}

QSizeF TEditorLayout::documentSize() const {
    QSizeF size = QPlainTextDocumentLayout::documentSize();
    const QTextBlock wide = document()->findBlockByNumber(FWideBlock);
    if (FWideBlock >= 0 && LongUnwrapped(wide) && wide.layout()->lineCount() > 0)
        size.setWidth(std::max(size.width(), RowsWidth(wide)));
    return size;
}

void TEditorLayout::documentChanged(int from, int removed, int added) {
    QTextDocument* doc = document();
    const QTextBlock block = doc->findBlock(from);
    const int lines = block.lineCount();
    if (doc->blockCount() == FBlockCount && block.isValid() &&
        block == doc->findBlock(std::max(0, from + removed + added - 1)) && LayOutLong(block)) {
        if (block.lineCount() == lines)
            emit updateBlock(block);
        else
            emit update(QRectF(0., -doc->documentMargin(), 1e9, 1e9));
        return;
    }
    QPlainTextDocumentLayout::documentChanged(from, removed, added);
    FBlockCount = doc->blockCount();
}

bool TEditorLayout::WrapsLong(const QTextBlock& block) const {
    return ViewWidth && block.length() > TLumkoEditor::LongBlock &&
           document()->defaultTextOption().wrapMode() ==
               QTextOption::WrapAtWordBoundaryOrAnywhere;
}

bool TEditorLayout::LongUnwrapped(const QTextBlock& block) const {
    return ViewWidth && block.isValid() && block.length() > TLumkoEditor::LongBlock &&
           document()->defaultTextOption().wrapMode() == QTextOption::NoWrap;
}

bool TEditorLayout::RowsLong(const QTextBlock& block) const {
    if (!LongUnwrapped(block))
        return false;
    // No glyph is wider than the font's widest but a tab; below Reach, Qt's own layout in
    // one line is safe, and a little quicker.
    const qreal glyph = QFontMetricsF(document()->defaultFont()).maxWidth();
    const qreal tab = std::max(glyph, document()->defaultTextOption().tabStopDistance());
    if (qreal(block.length()) * tab < Reach)
        return false;
    const QString text = block.text();
    const qreal tabs = qreal(text.count(QLatin1Char('\t')));
    return (qreal(text.size()) - tabs) * glyph + tabs * tab >= Reach;
}

qreal TEditorLayout::RowsWidth(const QTextBlock& block) const {
    const QTextLayout* tl = block.layout();
    qreal width = 0;
    for (int i = 0; i < tl->lineCount(); ++i)
        width = std::max(width, tl->lineAt(i).naturalTextWidth());
    return width + 2 * document()->documentMargin();
}

void TEditorLayout::LayOutRows(const QTextBlock& block) {
    QTextDocument* doc = document();
    const qreal margin = doc->documentMargin();
    QTextLayout* tl = block.layout();
    const QTextOption unwrapped = doc->defaultTextOption();
    QTextOption rows = unwrapped;
    rows.setWrapMode(QTextOption::WrapAnywhere);
    const QSizeF size = documentSize();
    qreal height = 0;
    tl->setTextOption(rows);
    tl->beginLayout();
    for (QTextLine line = tl->createLine(); line.isValid(); line = tl->createLine()) {
        line.setLeadingIncluded(true);
        line.setLineWidth(RowWidth);
        line.setPosition(QPointF(margin, height));
        height += line.height();
        if (line.leading() < 0)
            height += qCeil(line.leading());
    }
    tl->endLayout();
    tl->setTextOption(unwrapped);
    const_cast<QTextBlock&>(block).setLineCount(block.isVisible() ? tl->lineCount() : 0);
    const QTextBlock wide = doc->findBlockByNumber(FWideBlock);
    if (FWideBlock < 0 || wide == block || !LongUnwrapped(wide) ||
        wide.layout()->lineCount() == 0 || RowsWidth(block) >= RowsWidth(wide))
        FWideBlock = block.blockNumber();
    if (documentSize() != size)
        emit documentSizeChanged(documentSize());
}

// As the base class lays out a block, with the lines broken as said above.
void TEditorLayout::LayOutWrapped(const QTextBlock& block) {
    // A line this close to a long word may reach it.
    constexpr int Near = 1 << 14;
    QTextDocument* doc = document();
    const qreal margin = doc->documentMargin();
    QTextLayout* tl = block.layout();
    const QTextOption words = doc->defaultTextOption();
    QTextOption anywhere = words;
    anywhere.setWrapMode(QTextOption::WrapAnywhere);
    const std::vector<std::pair<int, int>> runs = LongRuns(block.text());
    const int view = ViewWidth();
    const qreal width = (view > 0 ? qreal(view) : qreal(INT_MAX)) - 2 * margin;
    const int before = doc->lineCount();
    qreal height = 0;
    size_t run = 0;
    tl->setTextOption(words);
    tl->beginLayout();
    for (;;) {
        QTextLine line = tl->createLine();
        if (!line.isValid())
            break;
        line.setLeadingIncluded(true);
        const int start = line.textStart();
        while (run < runs.size() && runs[run].second <= start)
            ++run;
        if (run == runs.size() || runs[run].first >= start + Near) {
            tl->setTextOption(words);
            line.setLineWidth(width);
        } else {
            tl->setTextOption(anywhere);
            line.setLineWidth(width);
            const int end = start + line.textLength();
            size_t at = run;
            while (at < runs.size() && runs[at].second <= end)
                ++at;
            // The word at the edge is short, or a long one starts inside the line: Qt's own
            // breaking costs little, and ends the line before a long word, reading it once
            // (setNumColumns() would take a blank and one letter more after a tab).
            if (at == runs.size() || runs[at].first > start) {
                tl->setTextOption(words);
                line.setLineWidth(width);
            }
        }
        line.setPosition(QPointF(margin, height));
        height += line.height();
        if (line.leading() < 0)
            height += qCeil(line.leading());
    }
    tl->endLayout();
    tl->setTextOption(words);
    const_cast<QTextBlock&>(block).setLineCount(block.isVisible() ? tl->lineCount() : 0);
    if (doc->lineCount() != before)
        emit documentSizeChanged(documentSize());
}
