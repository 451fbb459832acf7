#include "editor/SectionSearch.h"

#include <QElapsedTimer>
#include <QProgressDialog>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <array>

#include "core/Errors.h"
#include "core/Notebook.h"
#include "core/SectionTree.h"
#include "core/uSection.h"
#include "core/uUtils.h"
#include "editor/EditorAdapter.h"
#include "exchange/Utf8Search.h"
#include "shell/MessageBox.h"
#include "shell/Workbench.h"

static const QString FindCaption = QStringLiteral("Find and Replace");
static const QString MsgReplaceEntry = QStringLiteral("Replace this entry?");

// Case folding and word characters from Unicode, so that the editor's text and the stored
// bytes compare alike: a character of the code page folds within the page or not at all.
struct TSectionSearch::TTables {
    TCodePage Page;
    std::vector<char16_t> Fold16 = std::vector<char16_t>(0x10000);
    std::vector<uint8_t> Word16 = std::vector<uint8_t>(0x10000);
    std::array<char, 256> Fold8{};
    std::array<uint8_t, 256> Word8{};

    explicit TTables(TCodePage cp) : Page(cp), Fold8(ByteCaseFolding(cp)) {
        // UTF-8 holds every character, so Unicode's simple case folding holds as it is; a
        // page folds only within itself, as below.
        const bool utf8 = !IsSingleByte(cp);
        for (int c = 0; c < 0x10000; ++c) {
            const QChar ch(static_cast<char16_t>(c));
            Fold16[c] = ch.isSurrogate() ? ch.unicode()
                        : utf8           ? ch.toCaseFolded().unicode()
                                         : ch.toLower().unicode();
            Word16[c] = ch.isLetterOrNumber() || ch == QLatin1Char('_');
        }
        if (utf8)
            return;
        for (int b = 0; b < 256; ++b) {
            const char32_t u = ByteToUnicode(static_cast<unsigned char>(b), cp);
            Word8[b] = Word16[u & 0xFFFF];
            if (u < 0x10000)
                Fold16[u] = static_cast<char16_t>(
                    ByteToUnicode(static_cast<unsigned char>(Fold8[b]), cp));
        }
    }
};

std::array<char, 256> ByteCaseFolding(TCodePage cp) {
    std::array<char, 256> fold{};
    if (!IsSingleByte(cp)) {
        // A byte of UTF-8 is no character: only ASCII folds alone.
        for (int b = 0; b < 256; ++b)
            fold[b] = static_cast<char>(b >= 'A' && b <= 'Z' ? b + 32 : b);
        return fold;
    }
    for (int b = 0; b < 256; ++b) {
        const char32_t u = ByteToUnicode(static_cast<unsigned char>(b), cp);
        const std::optional<unsigned char> lower =
            UnicodeToByte(QChar::toLower(static_cast<char32_t>(u)), cp);
        fold[b] = static_cast<char>(lower ? *lower : b);
    }
    return fold;
}

TSectionSearch::TSectionSearch(TWorkbench& workbench) : W(workbench) {}

TSectionSearch::~TSectionSearch() = default;

const TSectionSearch::TTables& TSectionSearch::Tables() {
    const TCodePage cp = W.Notebook().CodePage;
    if (!FTables || FTables->Page != cp)
        FTables = std::make_unique<TTables>(cp);
    return *FTables;
}

TSearchRules<char16_t> TSectionSearch::EditorRules(const TFindRequest& r) {
    const TTables& t = Tables();
    return {r.MatchCase ? nullptr : t.Fold16.data(), r.WholeWord ? t.Word16.data() : nullptr};
}

TSearchRules<char> TSectionSearch::StoredRules(const TFindRequest& r) {
    const TTables& t = Tables();
    return {r.MatchCase ? nullptr : t.Fold8.data(), r.WholeWord ? t.Word8.data() : nullptr};
}

static std::u16string_view View(const QString& s) {
    return {reinterpret_cast<const char16_t*>(s.constData()), static_cast<size_t>(s.size())};
}

QString TSectionSearch::EditorText() const {
    QString text = W.EditorWidget().document()->toRawText();
    for (QChar& c : text)
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            c = QLatin1Char('\n');
    return text;
}

TSearchRange TSectionSearch::Range(const TFindRequest& request, const QString& text,
                                   bool entered) const {
    if (entered)
        return EnteredSectionRange(request.Direction, text.size());
    int32_t start = 0, end = 0;
    W.Editor().GetSelection(start, end);
    return SectionSearchRange(request.Direction, start, end, text.size());
}

void TSectionSearch::SelectMatch(int64_t start, int64_t length) {
    TLumkoEditor& re = W.EditorWidget();
    QTextCursor cursor(re.document());
    cursor.setPosition(static_cast<int>(start));
    cursor.setPosition(static_cast<int>(start + length), QTextCursor::KeepAnchor);
    re.setTextCursor(cursor);
    re.ensureCursorVisible();
}

// The section before node in tree order: the last one of the previous sibling's subtree, or
// the parent.
static TTreeNode* PreviousInTree(TTreeNode* node) {
    TTreeNode* prev = node->GetPrevSibling();
    if (!prev)
        return node->Parent();
    while (prev->HasChildren())
        prev = prev->GetLastChild();
    return prev;
}

void TSectionSearch::ShowStartSection(const TFindRequest& request) {
    if (!request.AllSections || request.Direction != TSearchDirection::Everywhere)
        return;
    TTreeNode* first = W.Tree().GetFirstNode();
    if (first && first != W.Tree().Selected())
        W.SelectSection(first);
}

namespace {
// Progress of a long walk: shown once the walk has taken a second.
class TWalkProgress {
public:
    explicit TWalkProgress(QWidget* owner, int total) : FOwner(owner), FTotal(total) {
        FClock.start();
    }
    // Throws EAbort when the user cancelled.
    void Step(int done, size_t bytes) {
        FBytes += bytes;
        if (++FSteps % 512 != 0 && FBytes < (size_t(16) << 20))
            return;
        FBytes = 0;
        if (!FDialog) {
            if (FClock.elapsed() < 1000)
                return;
            FDialog = std::make_unique<QProgressDialog>(QStringLiteral("Searching the sections..."),
                                                        QStringLiteral("Cancel"), 0, FTotal,
                                                        FOwner);
            FDialog->setWindowTitle(FindCaption);
            FDialog->setWindowModality(Qt::WindowModal);
            FDialog->setMinimumDuration(0);
        }
        FDialog->setValue(std::min(done, FTotal));
        if (FDialog->wasCanceled())
            throw EAbort();
    }

private:
    QWidget* FOwner;
    int FTotal;
    QElapsedTimer FClock;
    std::unique_ptr<QProgressDialog> FDialog;
    unsigned FSteps = 0;
    size_t FBytes = 0;
};
} // namespace

TUtf8Pattern TSectionSearch::StoredUtf8Pattern(const TFindRequest& request) {
    return Utf8SearchPattern(request.Text, request.MatchCase);
}

static bool IsWordChar(char32_t c, const void* table) {
    return c < 0x10000 && static_cast<const uint8_t*>(table)[c];
}

bool TSectionSearch::WalkOn(const TFindRequest& request) {
    TSectionTree& tree = W.Tree();
    TTreeNode* node = tree.Selected();
    if (!node)
        return false;
    const bool up = request.Direction == TSearchDirection::Up;
    // A text the code page cannot hold is in no stored section.
    const bool utf8 = !IsSingleByte(W.Notebook().CodePage);
    const TEncoded pattern =
        utf8 ? TEncoded{} : EncodeUtf16(request.Text.toStdU16String(), W.Notebook().CodePage);
    TUtf8Pattern utf8Pattern = utf8 ? StoredUtf8Pattern(request) : TUtf8Pattern();
    // The sections ahead are like the first of them.
    if (TTreeNode* first = up ? PreviousInTree(node) : node->GetNext(); utf8 && first && first->Data())
        utf8Pattern.ChooseAnchor(std::string_view(first->Data()->Content).substr(0, 1 << 16));
    const uint8_t* words = request.WholeWord ? Tables().Word16.data() : nullptr;
    const TSearchRules<char> rules = StoredRules(request);
    const auto holds = [&](const std::string& content) {
        const TSearchRange range =
            EnteredSectionRange(request.Direction, static_cast<int64_t>(content.size()));
        if (utf8)
            return FindInUtf8(content, utf8Pattern, range, words ? IsWordChar : nullptr,
                              words) >= 0;
        return pattern.Ok() && FindInText<char>(content, pattern.Bytes, range, rules) >= 0;
    };
    TWalkProgress progress(W.Window(), tree.Count());
    std::vector<TTreeNode*> passed;
    bool found = false;
    int done = 0;
    for (TTreeNode* next = up ? PreviousInTree(node) : node->GetNext(); next;
         next = up ? PreviousInTree(next) : next->GetNext()) {
        if (node != tree.Selected())
            passed.push_back(node);
        node = next;
        const TSection* s = node->Data();
        if (s && holds(s->Content)) {
            found = true;
            break;
        }
        progress.Step(++done, s ? s->Content.size() : 0);
    }
    if (node == tree.Selected())
        return false;
    // As if each section had been shown in turn: each entered the history.
    for (TTreeNode* n : passed)
        W.Notebook().RecordVisit(n);
    W.SelectSection(node);
    return found;
}

bool TSectionSearch::SearchOnce(const TFindRequest& request) {
    if (request.Text.isEmpty())
        return false;
    ShowStartSection(request);
    TLumkoEditor& re = W.EditorWidget();
    re.setUpdatesEnabled(false);
    struct TRedraw {
        TLumkoEditor& Re;
        ~TRedraw() { Re.setUpdatesEnabled(true); }
    } redraw{re};
    const QString pattern = request.Text;
    for (bool entered = false;; entered = true) {
        const QString text = EditorText();
        const int64_t at = FindInText(View(text), View(pattern), Range(request, text, entered),
                                      EditorRules(request));
        if (at >= 0) {
            SelectMatch(at, pattern.size());
            return true;
        }
        if (!request.AllSections || !WalkOn(request))
            return false;
        // The walk stopped at a section whose stored text matches; its shown text is the
        // same, so the next round finds the match there.
    }
}

void TSectionSearch::ReplaceOnce(const TFindRequest& request, const QString& replacement,
                                 bool prompt) {
    if (W.EditorWidget().isReadOnly() || !SearchOnce(request))
        return;
    if (prompt && W.Questions().MessageBox(W.Window(), FindCaption, MsgReplaceEntry,
                                           MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    QTextCursor cursor = W.EditorWidget().textCursor();
    cursor.insertText(replacement);
    W.EditorWidget().setTextCursor(cursor);
}

void TSectionSearch::ApplyAll(const std::vector<int64_t>& starts, int64_t length,
                              const QString& replacement) {
    TLumkoEditor& re = W.EditorWidget();
    TEditorAdapter& editor = W.Editor();
    // The window checks every change for characters the code page cannot hold, which over
    // the whole stretch of a large replace all would cost more than the edit: only the
    // replacement is new, so it is checked once, and the window still checks a replacement
    // that fails. The notebook hears of the change once, as of any other edit.
    const bool notify = editor.ChangeNotify();
    const bool quiet = notify && EncodeUtf16(View(replacement), W.Notebook().CodePage).Ok();
    if (quiet)
        editor.SetChangeNotify(false);
    // One edit block: one undo step. Each match is its own small change, from the last to
    // the first so the earlier positions hold: one change over the whole stretch would
    // rebuild every line in it.
    QTextCursor cursor(re.document());
    cursor.beginEditBlock();
    const QTextCharFormat format = cursor.charFormat();
    for (auto it = starts.rbegin(); it != starts.rend(); ++it) {
        cursor.setPosition(static_cast<int>(*it));
        cursor.setPosition(static_cast<int>(*it + length), QTextCursor::KeepAnchor);
        cursor.insertText(replacement, format);
    }
    cursor.endEditBlock();
    if (quiet) {
        editor.SetChangeNotify(true);
        if (editor.OnChange && editor.GetModified())
            editor.OnChange();
    }
    cursor.setPosition(static_cast<int>(starts.back() + length +
                                        (replacement.size() - length) *
                                            static_cast<int64_t>(starts.size())));
    re.setTextCursor(cursor);
}

void TSectionSearch::ReplaceAll(const TFindRequest& request, const QString& replacement,
                                bool prompt) {
    TLumkoEditor& re = W.EditorWidget();
    if (request.Text.isEmpty() || re.isReadOnly())
        return;
    ShowStartSection(request);
    const QString pattern = request.Text;
    const int64_t n = pattern.size();
    for (bool entered = false;; entered = true) {
        const QString text = EditorText();
        const TSearchRange range = Range(request, text, entered);
        const auto ask = [&](int64_t at) {
            if (!prompt)
                return TReplaceAnswer::Yes;
            SelectMatch(at, n);
            const int answer =
                W.Questions().MessageBox(W.Window(), FindCaption, MsgReplaceEntry, MB_YESNOCANCEL);
            if (answer == IDYES) {
                QTextCursor cursor = re.textCursor();
                cursor.insertText(replacement);
                re.setTextCursor(cursor);
                return TReplaceAnswer::Yes;
            }
            return answer == IDNO ? TReplaceAnswer::No : TReplaceAnswer::Cancel;
        };
        const TReplaceWalk walk =
            WalkReplaceAll(View(text), View(pattern), static_cast<size_t>(replacement.size()),
                           request.Direction, range, EditorRules(request), ask);
        if (!prompt && !walk.Replaced.empty())
            ApplyAll(walk.Replaced, n, replacement);
        if (walk.Cancelled || !request.AllSections || !WalkOn(request))
            break;
    }
    QTextCursor cursor = re.textCursor();
    cursor.setPosition(cursor.selectionStart());
    re.setTextCursor(cursor);
}
