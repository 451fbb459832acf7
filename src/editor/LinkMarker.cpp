/*
 * Finds the links in the lines on screen, draws them as extra selections and reacts to the mouse
 * over them. Refresh runs at the editor's update requests, walks the blocks from the top of the
 * viewport down and hands over a new list only if the marks changed. LinkAt tells which link lies
 * under a point, and the event filter uses it for the hand cursor and for Ctrl+click. Both take
 * their spans from LinksOf, whose cache serves one document at a time.
 */
#include "editor/LinkMarker.h"

#include <QDesktopServices>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include "editor/EditorAdapter.h"
#include "shell/Actions.h"

// Lines seen lately keep their links; a page of lines and some scrolling fit easily.
static constexpr int SeenLimit = 2000;

// Without mouse tracking Qt reports moves only while a button is held, and the hand cursor would
// not appear. The filter sits on the viewport because that widget, not the editor around it,
// receives the mouse events.
TLinkMarker::TLinkMarker(TLumkoEditor& editor) : QObject(&editor), FEditor(editor) {
    editor.viewport()->setMouseTracking(true);
    editor.viewport()->installEventFilter(this);
    connect(&editor, &QPlainTextEdit::updateRequest, this, [this] { Refresh(); });
    // What was seen belongs to the document shown before, which may be gone and its address
    // taken by the new one.
    connect(&editor, &TLumkoEditor::DocumentShown, this, [this] {
        FSeen.clear();
        FSeenDocument = nullptr;
        FMarks.clear();
        {
            // Qt asks for a refresh before it takes the new list, which would overwrite it.
            QScopedValueRollback guard(FRefreshing, true);
            FEditor.setExtraSelections({});
        }
        Refresh();
    });
}

// The result refers into the cache, which a later call may clear or regrow, so use it up before
// calling again. A cache of more than SeenLimit blocks is emptied whole, and blocks are scanned
// anew as they are asked for.
const std::vector<TLinkSpan>& TLinkMarker::LinksOf(const QTextBlock& block) const {
    if (FSeenDocument != block.document() || FSeen.size() > SeenLimit) {
        FSeen.clear();
        FSeenDocument = block.document();
    }
    TBlockLinks& seen = FSeen[block.blockNumber()];
    if (seen.Revision != block.revision()) {
        const QString text = block.text();
        seen.Links = FindLinks(std::u16string_view(
            reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size())));
        seen.Revision = block.revision();
    }
    return seen.Links;
}

void TLinkMarker::Refresh() {
    if (FRefreshing)
        return;
    QScopedValueRollback guard(FRefreshing, true);
    std::vector<TMark> marks;
    const int height = FEditor.viewport()->height();
    for (QTextBlock block = FEditor.TopBlock(); block.isValid(); block = block.next()) {
        const QRectF rect = FEditor.BlockRect(block);
        if (rect.top() > height)
            break;
        if (!block.isVisible())
            continue;
        // Spans count from the start of their block, marks from the start of the document: a link
        // at 4 in a block at position 100 is marked at 104.
        for (const TLinkSpan& link : LinksOf(block))
            marks.push_back({block.position() + link.Start, link.Length, link.Kind});
    }
    // An equal list is not handed over again, which spares a repaint at update requests that move
    // no link.
    if (marks == FMarks)
        return;
    FMarks = std::move(marks);
    QList<QTextEdit::ExtraSelection> selections;
    const QPalette palette = FEditor.palette();
    for (const TMark& mark : FMarks) {
        QTextEdit::ExtraSelection selection;
        selection.cursor = QTextCursor(FEditor.document());
        selection.cursor.setPosition(mark.Position);
        selection.cursor.setPosition(mark.Position + mark.Length, QTextCursor::KeepAnchor);
        selection.format.setForeground(mark.Kind == TLinkKind::Url
                                           ? QColor(Qt::blue)
                                           : palette.color(QPalette::Text));
        selection.format.setFontUnderline(true);
        selections.append(selection);
    }
    FEditor.setExtraSelections(selections);
}

QString TLinkMarker::LinkAt(const QPoint& pos, TLinkKind& kind) const {
    const QTextCursor cursor = FEditor.cursorForPosition(pos);
    const QTextBlock block = cursor.block();
    if (!block.isValid())
        return {};
    // A point beyond the end of the line is over no character.
    const QRectF rect = FEditor.BlockRect(block);
    if (!rect.contains(QPointF(pos)))
        return {};
    const int at = cursor.positionInBlock();
    const QRect caret = FEditor.cursorRect(cursor);
    // cursorForPosition rounds to the nearer edge of a character; the one under the point
    // is left of the caret when the point is.
    const int under = pos.x() < caret.left() ? at - 1 : at;
    // For a link over characters 4 to 6, a point on the right half of 6 gives a cursor at 7 with
    // the point left of it, so under is 6 and the link is found.
    for (const TLinkSpan& link : LinksOf(block))
        if (under >= link.Start && under < link.Start + link.Length) {
            // Written only on a hit; with an empty result the caller's value stays.
            kind = link.Kind;
            return block.text().mid(link.Start, link.Length);
        }
    return {};
}

bool TLinkMarker::eventFilter(QObject* watched, QEvent* event) {
    if (watched != FEditor.viewport())
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        TLinkKind kind = TLinkKind::Url;
        // A move with a button down may be dragging a selection, so it keeps the text cursor.
        const bool url = mouse->buttons() == Qt::NoButton &&
                         !LinkAt(mouse->position().toPoint(), kind).isEmpty() &&
                         kind == TLinkKind::Url;
        const Qt::CursorShape shape = url ? Qt::PointingHandCursor : Qt::IBeamCursor;
        if (FEditor.viewport()->cursor().shape() != shape)
            FEditor.viewport()->setCursor(shape);
        break;
    }
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton || !(mouse->modifiers() & Qt::ControlModifier))
            break;
        TLinkKind kind = TLinkKind::Url;
        const QString text = LinkAt(mouse->position().toPoint(), kind);
        if (text.isEmpty() || kind != TLinkKind::Url)
            break;
        const std::u16string target = LinkTarget(std::u16string_view(
            reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size())));
        const QUrl url(QString::fromStdU16String(target), QUrl::TolerantMode);
        Dispatch([&] {
            if (url.isValid())
                QDesktopServices::openUrl(url);
        });
        // Swallows the press, so Ctrl+click on a URL neither moves the caret nor drops the
        // selection.
        return true;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
