/*
 * Searches the sections of the notebook for a pattern and lists each match as a row in a dock
 * pane, from which the user can jump to it. Start prepares the pattern and a copy of the shown
 * text, Slice works through the tree in turns on a timer, and Finish ends the run. Rows keep bare
 * node pointers, so the object observes the tree and marks rows dead when their nodes go. IsLive
 * checks a row against the present text before it is drawn as live or opened; Activate and Step do
 * the jump.
 */
#include "editor/SearchResults.h"

#include <QAbstractTableModel>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMainWindow>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QTableView>
#include <QApplication>
#include <cstring>
#include <iterator>
#include <unordered_set>

#include "core/Notebook.h"
#include "core/TextSearch.h"
#include "core/uSection.h"
#include "editor/EditorAdapter.h"
#include "exchange/Utf8Search.h"
#include "shell/Actions.h"
#include "shell/Workbench.h"

static const QString Caption = QStringLiteral("Search results");
// How much of a long line a row shows around its match, in characters.
static constexpr int ContextBefore = 40;
static constexpr int ContextAfter = 160;

// One match, placed in three texts: MarkStart and MarkLength count UTF-16 units in the shown cut,
// Offset counts bytes in the section's stored text, Position and Length count in the editor's
// document. Node may be followed only while Dead is false.
struct TResultRow {
    TTreeNode* Node = nullptr;
    QString Path;
    QString Text; // the line, or a cut of it around the match
    int32_t Line = 0;
    int32_t MarkStart = 0; // the match in Text
    int32_t MarkLength = 0;
    size_t Offset = 0;     // the match in the stored text
    int64_t Position = 0;  // and in the editor's
    int64_t Length = 0;
    bool Dead = false;     // the section is gone
};

// Feeds the rows to the table view. Qt::UserRole tells whether a row still matches; it is worked
// out at each request, not stored, so a repaint is enough to grey or revive a row. Rows are added
// and cleared through Append and Clear, whose begin and end calls keep the view in step.
class TResultModel : public QAbstractTableModel {
public:
    explicit TResultModel(const TSearchResults& owner) : FOwner(owner) {}
    std::vector<TResultRow> Rows;

    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(Rows.size());
    }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 3; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= static_cast<int>(Rows.size()))
            return {};
        const TResultRow& r = Rows[static_cast<size_t>(index.row())];
        if (role == Qt::DisplayRole) {
            switch (index.column()) {
            case 0: return r.Path;
            case 1: return r.Line;
            default: return r.Text;
            }
        }
        if (role == Qt::TextAlignmentRole && index.column() == 1)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        if (role == Qt::UserRole)
            return FOwner.IsLive(index.row());
        return {};
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (o != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        static const char* const names[] = {"Section", "Line", "Text"};
        return QString::fromLatin1(names[section]);
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }
    void Append(std::vector<TResultRow>& rows) {
        if (rows.empty())
            return;
        const int first = static_cast<int>(Rows.size());
        beginInsertRows({}, first, first + static_cast<int>(rows.size()) - 1);
        std::move(rows.begin(), rows.end(), std::back_inserter(Rows));
        endInsertRows();
        rows.clear();
    }
    void Clear() {
        beginResetModel();
        Rows.clear();
        endResetModel();
    }

private:
    const TSearchResults& FOwner;
};

namespace {
// Greys a stale row and marks the match in the line.
class TResultDelegate : public QStyledItemDelegate {
public:
    TResultDelegate(const TResultModel& model, QObject* parent)
        : QStyledItemDelegate(parent), FModel(model) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        const bool live = index.data(Qt::UserRole).toBool();
        if (!live)
            opt.palette.setColor(QPalette::Text, opt.palette.color(QPalette::Disabled, QPalette::Text));
        if (index.column() != 2 || !live) {
            QStyledItemDelegate::paint(painter, opt, index);
            return;
        }
        const TResultRow& r = FModel.Rows[static_cast<size_t>(index.row())];
        // Drawn without text, the item still gets its background and selection from the style. The
        // line is then painted over it in three pieces, each starting where the measured width of
        // the one before ends.
        opt.text.clear();
        opt.widget->style()->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        const QRect area = opt.rect.adjusted(3, 0, -3, 0);
        const QFontMetrics fm(opt.font);
        const QString before = r.Text.left(r.MarkStart);
        const QString match = r.Text.mid(r.MarkStart, r.MarkLength);
        const QString after = r.Text.mid(r.MarkStart + r.MarkLength);
        const bool selected = opt.state & QStyle::State_Selected;
        const QColor text = opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
        painter->save();
        painter->setClipRect(area);
        int x = area.left();
        painter->setPen(text);
        painter->drawText(QRect(x, area.top(), area.width(), area.height()),
                          Qt::AlignVCenter | Qt::TextSingleLine, before);
        x += fm.horizontalAdvance(before);
        const int w = fm.horizontalAdvance(match);
        painter->fillRect(QRect(x, area.top() + 1, w, area.height() - 2), QColor(255, 214, 0));
        painter->setPen(Qt::black);
        painter->drawText(QRect(x, area.top(), w + 1, area.height()),
                          Qt::AlignVCenter | Qt::TextSingleLine, match);
        x += w;
        painter->setPen(text);
        painter->drawText(QRect(x, area.top(), area.right() - x, area.height()),
                          Qt::AlignVCenter | Qt::TextSingleLine, after);
        painter->restore();
    }

private:
    const TResultModel& FModel;
};

QString Decode(std::string_view bytes, TCodePage cp) {
    return QString::fromStdU16String(DecodeToUtf16(bytes, cp));
}

// The CR LF pairs of text, each one character in the editor.
int64_t CrLfPairs(std::string_view text) {
    int64_t pairs = 0;
    const char* end = text.data() + text.size();
    for (const char* p = text.data(); p < end;) {
        const void* cr = std::memchr(p, '\r', static_cast<size_t>(end - p));
        if (!cr)
            break;
        // The scan goes on right after the CR, so CR CR LF counts one pair, and a CR at the very
        // end counts none.
        p = static_cast<const char*>(cr) + 1;
        if (p < end && *p == '\n')
            ++pairs;
    }
    return pairs;
}

// Bytes of the form 10xxxxxx continue a UTF-8 character and never begin one: in C3 A9 the A9 is
// such a byte, the C3 is not.
bool IsUtf8Tail(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The last (first) n units of text, one fewer where the cut would part a surrogate pair.
QString RightChars(const QString& text, qsizetype n) {
    QString right = text.right(n);
    if (right.size() < text.size() && !right.isEmpty() && right[0].isLowSurrogate())
        right.remove(0, 1);
    return right;
}
QString LeftChars(const QString& text, qsizetype n) {
    QString left = text.left(n);
    if (left.size() < text.size() && !left.isEmpty() && left.back().isHighSurrogate())
        left.chop(1);
    return left;
}

QString SectionPathText(const TTreeNode* node, TCodePage cp) {
    QString path = Decode(node->Text(), cp);
    const QString separator = QString::fromLatin1(ResultPathSeparator.data(),
                                                  static_cast<int>(ResultPathSeparator.size()));
    for (const TTreeNode* p = node->Parent(); p; p = p->Parent())
        path = Decode(p->Text(), cp) + separator + path;
    return path;
}
} // namespace

TSearchResults::TSearchResults(TWorkbench& workbench)
    : QObject(workbench.Window()), W(workbench), FModel(std::make_unique<TResultModel>(*this)) {
    setObjectName(QStringLiteral("SearchResults"));
    auto* window = qobject_cast<QMainWindow*>(W.Window());
    FDock = new QDockWidget(Caption, W.Window());
    FDock->setObjectName(QStringLiteral("SearchResultsDock"));
    FDock->setAllowedAreas(Qt::BottomDockWidgetArea | Qt::TopDockWidgetArea |
                           Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    FView = new QTableView(FDock);
    FView->setObjectName(QStringLiteral("SearchResultsView"));
    FView->setModel(FModel.get());
    // A table, not a tree: rows of one height come in by the thousand, which a table view
    // takes in a step each.
    FView->setShowGrid(false);
    FView->setWordWrap(false);
    FView->verticalHeader()->hide();
    FView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    FView->verticalHeader()->setDefaultSectionSize(FView->fontMetrics().height() + 4);
    FView->horizontalHeader()->setHighlightSections(false);
    FView->setSelectionBehavior(QAbstractItemView::SelectRows);
    FView->setSelectionMode(QAbstractItemView::SingleSelection);
    FView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FView->setItemDelegate(new TResultDelegate(*FModel, FView));
    FView->horizontalHeader()->setStretchLastSection(true);
    FView->horizontalHeader()->resizeSection(0, 220);
    FView->horizontalHeader()->resizeSection(1, 50);
    FView->installEventFilter(this);
    FDock->setWidget(FView);
    if (window)
        window->addDockWidget(Qt::BottomDockWidgetArea, FDock);
    FDock->hide();
    connect(FView, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { Dispatch([&] { Activate(index.row()); }); });
    FTimer = new QTimer(this);
    // A zero interval fires once the event loop has worked off its waiting events, so a run goes
    // on between the user's keys and clicks.
    FTimer->setInterval(0);
    connect(FTimer, &QTimer::timeout, this, [this] { Dispatch([this] { Slice(); }); });
    // An edit or a change of section may make rows stale: they are greyed as they are drawn.
    connect(&W.EditorWidget(), &TLumkoEditor::DocumentContentsChanged, FView->viewport(),
            [this] { FView->viewport()->update(); });
    W.Tree().AddObserver(this);
    // F4 and Shift+F4 walk the results from anywhere in the window while there are any.
    qApp->installEventFilter(this);
}

TSearchResults::~TSearchResults() {
    qApp->removeEventFilter(this);
    W.Tree().RemoveObserver(this);
    // The dock goes before the members do: its view and delegate refer to FModel, which is
    // destroyed after this body.
    delete FDock;
}

// The keys of the walk: F4 ahead, Shift+F4 back, from any widget of the window or the pane.
int TSearchResults::WalkKey(QObject* watched, QEvent* event) const {
    // ShortcutOverride comes before the key press and asks whether a widget wants the key for
    // itself. Both must be recognised: the first wins the key from the shortcuts, the second acts
    // on it.
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
        return 0;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_F4 || !watched->isWidgetType() || RowCount() == 0 ||
        !FDock->isVisible())
        return 0;
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    if (mods != Qt::NoModifier && mods != Qt::ShiftModifier)
        return 0;
    auto* widget = static_cast<QWidget*>(watched);
    // A floating dock is a window of its own, so its widgets are found by ancestry.
    if (widget->window() != W.Window() && !FDock->isAncestorOf(widget) && widget != FDock)
        return 0;
    return mods == Qt::ShiftModifier ? -1 : 1;
}

bool TSearchResults::Running() const {
    return FRunning;
}

int TSearchResults::RowCount() const {
    return static_cast<int>(FModel->Rows.size());
}

// Begins a new search, dropping a run still under way and its rows. The first slice runs at once,
// so a small notebook can be finished before this returns. A pattern that is empty or that the
// code page cannot hold leaves FNext null, and the slice ends with no rows.
void TSearchResults::Start(const TFindAllRequest& request) {
    FTimer->stop();
    FRequest = request;
    const TCodePage cp = W.Notebook().CodePage;
    if (IsSingleByte(cp)) {
        // The pattern is given raw pointers into FFold and FWord, so these tables must stay as
        // they are for as long as FPattern is in use.
        FFold = CodePageCaseFolding(cp);
        FWord = CodePageWordBytes(cp);
        // A text the code page cannot hold is in no section.
        const TEncoded pattern = EncodeUtf16(request.Text.toStdU16String(), cp);
        FPatternOk = pattern.Ok() && !pattern.Bytes.empty();
        FPattern = std::make_unique<TLinePattern>(TBytePattern(
            pattern.Bytes, TSearchRules<char>{request.MatchCase ? nullptr : FFold.data(),
                                              request.WholeWord ? FWord.data() : nullptr}));
    } else {
        // The case forms and words of the find dialog in a UTF-8 notebook.
        FPattern = std::make_unique<TLinePattern>(
            TUtf8LinePattern(Utf8SearchPattern(request.Text, request.MatchCase),
                             request.WholeWord ? IsUnicodeWordChar : nullptr, nullptr));
        FPatternOk = !PatternEmpty(*FPattern);
    }
    // The byte to look for is the pattern's rarest in the first texts.
    std::string sample;
    for (TTreeNode* n = W.Tree().GetFirstNode(); n && sample.size() < 65536; n = n->GetNext())
        sample.append(n->Data()->Content, 0, 65536 - sample.size());
    TunePattern(*FPattern, sample);
    FModel->Clear();
    FSections = 0;
    FLimited = FCancelled = FRestart = false;
    FShown = W.Tree().Selected();
    // The editor may hold text not yet stored in the node, so the shown section is searched in a
    // copy taken now, which later edits do not disturb.
    FShownText = FShown ? W.Editor().SaveText() : std::string();
    FNext = FPatternOk ? W.Tree().GetFirstNode() : nullptr;
    FRunning = true;
    FDock->show();
    FDock->raise();
    Slice();
}

// One turn of the search. It takes sections from FNext until the tree ends, the limit is passed or
// the time is up, hands the new rows to the model in one batch, then finishes or starts the timer
// for the next turn. Time is checked between sections, so each one is searched in a single turn.
void TSearchResults::Slice() {
    if (!FRunning)
        return;
    // The tree changed between turns, and FNext may point to a node that is gone. The search
    // begins again at the first node before FNext is read, and the rows so far are dropped, or
    // they would be listed twice.
    if (FRestart) {
        FModel->Clear();
        FSections = 0;
        FLimited = FRestart = false;
        FNext = W.Tree().GetFirstNode();
    }
    QElapsedTimer clock;
    clock.start();
    const TCodePage cp = W.Notebook().CodePage;
    const bool utf8 = !IsSingleByte(cp);
    std::vector<TResultRow> rows;
    size_t total = FModel->Rows.size();
    size_t bytes = 0;
    while (FNext && !FLimited) {
        TTreeNode* node = FNext;
        FNext = node->GetNext();
        const std::string_view text =
            node == FShown ? std::string_view(FShownText) : std::string_view(node->Data()->Content);
        bytes += text.size();
        QString path;
        size_t offset = 0;
        int64_t position = 0;
        ForEachLineMatch(text, *FPattern, [&](const TLineMatch& m) {
            // Tested before the match is recorded, so FLimited means there was at least one match
            // beyond Limit; a search with exactly Limit matches ends as complete.
            if (total >= Limit) {
                FLimited = true;
                return false;
            }
            if (path.isNull()) {
                path = SectionPathText(node, cp);
                ++FSections;
            }
            // Positions move on from the match before: a match never starts inside a CR LF.
            const std::string_view gap = text.substr(offset, m.Start - offset);
            // In "ab\r\ncd" with the match at byte 4, the gap has 4 bytes and one CR LF, so the
            // position is 3. The next gap starts at this match, not after it, so its characters
            // are counted then; this needs matches in ascending order.
            position += utf8 ? EditorLength(gap, cp)
                             : static_cast<int64_t>(gap.size()) - CrLfPairs(gap);
            offset = m.Start;
            TResultRow r;
            r.Node = node;
            r.Path = path;
            r.Line = m.Line;
            r.Offset = m.Start;
            r.Position = position;
            r.Length = EditorLength(text.substr(m.Start, m.Length), cp);
            // The cut is first made in bytes, four for each character wanted, the most UTF-8
            // needs: up to 160 before the match and 640 after it, within the line. A match 500
            // bytes into its line starts its cut at byte 340 of the line. Characters are counted
            // after decoding.
            size_t from = m.Start - std::min<size_t>(m.Start - m.LineStart, ContextBefore * 4);
            size_t to = m.Start + m.Length + std::min<size_t>(m.LineEnd - m.Start - m.Length, ContextAfter * 4);
            // The cut falls between characters: a UTF-8 character has at most three bytes
            // after its first.
            for (int k = 0; utf8 && k < 3 && from > m.LineStart && IsUtf8Tail(text[from]); ++k)
                ++from;
            for (int k = 0; utf8 && k < 3 && to < m.LineEnd && IsUtf8Tail(text[to]); ++k)
                --to;
            QString before = Decode(text.substr(from, m.Start - from), cp);
            QString after = Decode(text.substr(m.Start + m.Length, to - m.Start - m.Length), cp);
            const QString match = Decode(text.substr(m.Start, m.Length), cp);
            if (before.size() > ContextBefore || from > m.LineStart)
                before = QChar(0x2026) + RightChars(before, ContextBefore);
            if (after.size() > ContextAfter || to < m.LineEnd)
                after = LeftChars(after, ContextAfter) + QChar(0x2026);
            r.Text = before + match + after;
            // Taken after the ellipsis was added, so the mark lands on the match: with 40 units
            // kept before it, MarkStart is 41.
            r.MarkStart = static_cast<int32_t>(before.size());
            r.MarkLength = static_cast<int32_t>(match.size());
            rows.push_back(std::move(r));
            ++total;
            return true;
        });
        // Short enough that typing never waits on it.
        if ((bytes >= (size_t(1) << 20) || rows.size() >= 256) && clock.elapsed() >= SliceMs)
            break;
        // The clock counts only after 1 MiB of text or with 256 rows waiting; a turn with time
        // left counts its next MiB from zero.
        if (bytes >= (size_t(1) << 20))
            bytes = 0;
    }
    FModel->Append(rows);
    if (!FNext || FLimited)
        Finish(false);
    else {
        UpdateTitle();
        FTimer->start();
    }
}

// Ends a run, whether complete, limited or cancelled. The rows and FPattern stay, since IsLive
// needs both; the run's node pointers and text copy are let go. FRunning is cleared before
// UpdateTitle, which reads it.
void TSearchResults::Finish(bool cancelled) {
    FTimer->stop();
    FRunning = false;
    FCancelled = cancelled;
    FNext = FShown = nullptr;
    FShownText.clear();
    FShownText.shrink_to_fit();
    UpdateTitle();
}

void TSearchResults::Cancel() {
    if (FRunning)
        Finish(true);
}

void TSearchResults::UpdateTitle() {
    QString title = Caption + QStringLiteral(" - ") +
                    QString::fromStdString(FindAllSummary(FModel->Rows.size(), FSections, FLimited));
    if (FRunning)
        title += QStringLiteral(" (searching...)");
    else if (FCancelled)
        title += QStringLiteral(" (cancelled)");
    FDock->setWindowTitle(title);
}

// Whether the row's match still stands in the present text. Dead is tested first, because the node
// of a dead row must no longer be read. A section not shown is tested in its stored text at
// Offset, the shown one in the editor's document at Position, encoded back into the bytes the
// pattern works on.
bool TSearchResults::IsLive(int row) const {
    if (row < 0 || row >= RowCount() || !FPattern)
        return false;
    const TResultRow& r = FModel->Rows[static_cast<size_t>(row)];
    if (r.Dead)
        return false;
    if (r.Node != W.Tree().Selected())
        return PatternMatchesAt(*FPattern, r.Node->Data()->Content, r.Offset);
    // The shown section may hold unsaved text: the match is checked in the editor, with a
    // character on either side for the whole-word rule (both halves of a surrogate pair).
    const QTextDocument* doc = W.EditorWidget().document();
    const int64_t count = doc->characterCount() - 1;
    if (r.Position + r.Length > count)
        return false;
    const auto at = [&](int64_t i) {
        const QChar c = doc->characterAt(static_cast<int>(i));
        return c == QChar::ParagraphSeparator ? QChar(u'\n') : c;
    };
    int64_t first = r.Position > 0 ? r.Position - 1 : 0;
    if (first > 0 && first < r.Position && at(first).isLowSurrogate())
        --first;
    int64_t last = std::min(count, r.Position + r.Length + 1);
    if (last < count && last > r.Position + r.Length && at(last - 1).isHighSurrogate())
        ++last;
    QString around;
    for (int64_t i = first; i < last; ++i)
        around += at(i);
    const TCodePage cp = W.Notebook().CodePage;
    // A match at Position 10 with Length 3 gives characters 9 to 13, and lead is character 9
    // alone. Its encoded size, 2 for an é in UTF-8, is the offset at which the pattern must match.
    const TEncoded lead = EncodeUtf16(around.left(r.Position - first).toStdU16String(), cp);
    const TEncoded bytes = EncodeUtf16(around.toStdU16String(), cp);
    return lead.Ok() && bytes.Ok() && PatternMatchesAt(*FPattern, bytes.Bytes, lead.Bytes.size());
}

// Makes the row current before testing it, so that Step moves on from a stale row instead of
// sticking at it. After SelectSection the row is tested again: the section may not have changed,
// and the text now in the editor is what counts.
void TSearchResults::Activate(int row) {
    if (row < 0 || row >= RowCount())
        return;
    FView->setCurrentIndex(FModel->index(row, 0));
    if (!IsLive(row))
        return;
    const TResultRow& r = FModel->Rows[static_cast<size_t>(row)];
    if (r.Node != W.Tree().Selected())
        W.SelectSection(r.Node);
    if (r.Node != W.Tree().Selected() || !IsLive(row))
        return;
    TLumkoEditor& re = W.EditorWidget();
    QTextCursor cursor(re.document());
    cursor.setPosition(static_cast<int>(r.Position));
    cursor.setPosition(static_cast<int>(r.Position + r.Length), QTextCursor::KeepAnchor);
    re.setTextCursor(cursor);
    re.ensureCursorVisible();
}

// Moves by delta rows and wraps at both ends: with 5 rows, row 4 and +1 give 0, row 0 and -1 give
// (-1 % 5 + 5) % 5 = 4. With no current row it starts from -1 going ahead or from count going
// back, which leads to the first or the last row.
void TSearchResults::Step(int delta) {
    const int count = RowCount();
    if (count == 0)
        return;
    const int current = FView->currentIndex().isValid() ? FView->currentIndex().row()
                                                        : (delta > 0 ? -1 : count);
    Activate(((current + delta) % count + count) % count);
}

bool TSearchResults::eventFilter(QObject* watched, QEvent* event) {
    if (const int delta = WalkKey(watched, event)) {
        // Taken before the window's shortcuts see the key, which the tree commands share.
        event->accept();
        // Only the press takes a step; the ShortcutOverride before it is just claimed, or one key
        // would move two rows.
        if (event->type() == QEvent::KeyPress)
            Dispatch([this, delta] { Step(delta); });
        return true;
    }
    if (watched == FView && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape && FRunning) {
            Dispatch([this] { Cancel(); });
            return true;
        }
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && FView->currentIndex().isValid()) {
            Dispatch([this] { Activate(FView->currentIndex().row()); });
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

// Has to run while the nodes are still in the tree, as it walks them. From each removed child it
// goes on for as long as the nodes lie inside that child, so Contains must count a node as inside
// itself.
void TSearchResults::BeginRemove(TTreeNode* parent, int first, int last) {
    std::unordered_set<const TTreeNode*> gone;
    for (int row = first; row <= last; ++row) {
        const TTreeNode* top = W.Tree().ChildAt(parent, row);
        for (const TTreeNode* n = top; n && top->Contains(n); n = n->GetNext())
            gone.insert(n);
    }
    for (TResultRow& r : FModel->Rows)
        if (gone.count(r.Node))
            r.Dead = true;
    // A new node could be given the freed address and would then be searched in the old copy.
    if (FRunning && gone.count(FShown))
        FShown = nullptr;
    // Needed even when no row was hit, as FNext may be among the removed nodes.
    Restart();
    FView->viewport()->update();
}

// Treats each node as lost: the rows stay listed but dead, and a run ends as cancelled, which also
// drops its node pointers.
void TSearchResults::BeginReset() {
    for (TResultRow& r : FModel->Rows)
        r.Dead = true;
    if (FRunning)
        Finish(true);
    FView->viewport()->update();
}

// Sets a flag and leaves the work to the next Slice, so the tree is not walked from inside its own
// notice of a change. Without a run there is nothing to repeat, and the rows stay.
void TSearchResults::Restart() {
    if (FRunning)
        FRestart = true;
}
