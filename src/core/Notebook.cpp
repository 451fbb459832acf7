/*
 * Keeps the section tree, the editor, the header and the visit history in step. The tree reports
 * its changes through the TV methods: TVChanging stores the editor's text in the selected section,
 * and TVChange shows the new section and records the visit. Loads and saves run between BeginBusy
 * and EndBusy, whose Loading flag stops additions and deletions from marking the notebook
 * modified. Editor and View are optional, so they are tested before use.
 */
#include "core/Notebook.h"

#include <algorithm>
#include <filesystem>

#include "core/Errors.h"
#include "core/FileIO.h"
#include "core/NibFormat.h"
#include "core/uSection.h"

TNotebook::TNotebook() : Now(NowLocal), FormatSettings(DefaultFormatSettings()) {
    FTree.SetEvents(this);
}

// FTree is destroyed after this body has run, so it is detached here and cannot call back into a
// notebook that is half gone.
TNotebook::~TNotebook() {
    FTree.SetEvents(nullptr);
}

// FModified is set before the editor is told, so a call coming back through REChange with the same
// value ends at the first test.
void TNotebook::SetModified(bool value) {
    if (value == FModified)
        return;
    FModified = value;
    if (Editor)
        Editor->SetModified(value);
    if (View)
        View->ModifiedChanged();
}

void TNotebook::RecordVisit(TTreeNode* node) {
    if (GoingBack)
        return;
    BackList.push_front(node);
    if (BackList.size() > MaxBackList)
        BackList.pop_back();
}

// A section visited repeatedly has several entries, and one left behind would point to a deleted
// node.
void TNotebook::ForgetSection(TTreeNode* node) {
    BackList.erase(std::remove(BackList.begin(), BackList.end(), node), BackList.end());
    ForwardList.erase(std::remove(ForwardList.begin(), ForwardList.end(), node), ForwardList.end());
}

void TNotebook::ClearHistory() {
    BackList.clear();
    ForwardList.clear();
}

void TNotebook::SelectFrom(const TSelectFn& select, TTreeNode* node) {
    if (select)
        select(node);
    else
        FTree.Select(node);
}

// BackList's front is the section now shown. From C, B, A this moves C to ForwardList and selects
// B, already at the front; the guard keeps RecordVisit from adding B twice and is released even if
// select throws.
void TNotebook::GoBack(const TSelectFn& select) {
    if (!CanGoBack())
        return;
    struct TGoingBack {
        explicit TGoingBack(bool& flag) : Flag(flag) { Flag = true; }
        ~TGoingBack() { Flag = false; }
        bool& Flag;
    } going(GoingBack);
    ForwardList.push_front(BackList.front());
    BackList.pop_front();
    SelectFrom(select, BackList.front());
}

void TNotebook::GoForward(const TSelectFn& select) {
    if (!CanGoForward())
        return;
    TTreeNode* target = ForwardList.front();
    ForwardList.pop_front();
    SelectFrom(select, target);
}

// With D, C, B, A and item 1, D and C move over, so ForwardList begins C, D. B is then taken out
// as well, because selecting it records a visit that puts it back in front of A.
void TNotebook::GoBackTo(size_t item, const TSelectFn& select) {
    if (item + 1 >= BackList.size())
        return;
    for (size_t i = 0; i <= item; ++i) {
        ForwardList.push_front(BackList.front());
        BackList.pop_front();
    }
    TTreeNode* target = BackList.front();
    BackList.pop_front();
    SelectFrom(select, target);
}

void TNotebook::GoForwardTo(size_t item, const TSelectFn& select) {
    if (item >= ForwardList.size())
        return;
    for (size_t i = 0; i < item; ++i) {
        BackList.push_front(ForwardList.front());
        ForwardList.pop_front();
    }
    // Passing over sections is no visit, but it may not grow the list beyond its bound.
    while (BackList.size() > MaxBackList)
        BackList.pop_back();
    TTreeNode* target = ForwardList.front();
    ForwardList.pop_front();
    SelectFrom(select, target);
}

// Starts at 1 because entry 0 is the section now shown; position k in the result matches
// GoBackTo(k).
std::vector<TTreeNode*> TNotebook::BackMenuSections() const {
    std::vector<TTreeNode*> out;
    for (size_t n = 1; n <= MaxBackMenu && n < BackList.size(); ++n)
        out.push_back(BackList[n]);
    return out;
}

std::vector<TTreeNode*> TNotebook::ForwardMenuSections() const {
    const size_t count = std::min(ForwardList.size(), MaxForwardMenu);
    return {ForwardList.begin(), ForwardList.begin() + static_cast<std::ptrdiff_t>(count)};
}

void TNotebook::TVAddition(TTreeNode* node) {
    TSection::Create(FTree, node, (AddMode & 1) != 0, (AddMode & 2) != 0);
    node->SelectedIndex = 1;
    if (!Loading)
        SetModified(true);
}

// Emptying the editor is not an edit of any section.
void TNotebook::ClearEditorQuietly() {
    if (!Editor)
        return;
    const bool notify = Editor->ChangeNotify();
    Editor->SetChangeNotify(false);
    Editor->Clear();
    Editor->SetChangeNotify(notify);
}

void TNotebook::TVDeletion(TTreeNode* node) {
    if (FTree.Count() == 1)
        ClearEditorQuietly();
    if (Loading)
        return;
    SetModified(true);
    ForgetSection(node);
}

void TNotebook::TVDeletionAll() {
    ClearEditorQuietly();
    if (Loading)
        return;
    SetModified(true);
    ClearHistory();
}

void TNotebook::StoreEditor() {
    TTreeNode* current = FTree.Selected();
    if (current && current->Data() && Editor)
        EditorToSection(*current->Data(), *Editor);
}

void TNotebook::TVChanging(TTreeNode* /*node*/) {
    StoreEditor();
}

// The editor is filled before UpdatePosition, so the caret panels are refreshed for the new text.
void TNotebook::TVChange(TTreeNode* node) {
    if (!node)
        return;
    if (Editor && node->Data())
        SectionToEditor(*node->Data(), *Editor);
    if (View)
        View->UpdatePosition();
    RecordVisit(node);
}

void TNotebook::REChange() {
    if (Editor)
        SetModified(Editor->GetModified());
}

void TNotebook::BeginBusy() {
    Loading = true;
    if (View)
        View->SetTreeEnabled(false);
    if (Editor)
        Editor->SetReadOnly(true);
    AddMode = 0;
}

// Sets AddMode to 3 whatever it was before, and clears Loading outright, so busy spans must not be
// nested. The tree is enabled before it is offered the focus.
void TNotebook::EndBusy(bool focusTree) {
    Loading = false;
    if (View)
        View->SetTreeEnabled(true);
    if (Editor)
        Editor->SetReadOnly(false);
    AddMode = 3;
    if (View && focusTree)
        View->FocusTree();
}

// Saving a copy of "a.nib" as "b.nib" leaves the header alone. This must run before the write,
// since flCreate is set only while the file does not exist yet.
void TNotebook::StampHeader(const std::string& fileName) {
    if (!SameFileName(FileName, fileName) && FileName != NoName)
        return;
    const std::string stamp = EncodeUtf8(DateTimeToStr(Now(), FormatSettings), CodePage).Bytes;
    InfoList.SetValue("flWrite", stamp);
    if (!FileExists(fileName))
        InfoList.SetValue("flCreate", stamp);
    const int selected = FTree.AbsoluteIndex(FTree.Selected());
    InfoList.SetValue("Activate", selected < 0 ? std::string() : std::to_string(selected));
}

std::string TNotebook::BuildImage() {
    StoreEditor();
    return BuildNib(InfoList, FTree);
}

void TNotebook::SaveNotebook(const std::string& fileName) {
    BeginBusy();
    // A failed write must not leave stamps for a write that never happened.
    std::vector<std::string> header = InfoList.Lines;
    try {
        StampHeader(fileName);
        StoreEditor();
        // Streamed, so the notebook is never held twice; the old file stays until it is done.
        WriteFileAtomic(
            fileName, [this](const TByteSink& sink) { WriteNib(InfoList, FTree, sink); }, KeepOld);
    } catch (...) {
        InfoList.Lines = std::move(header);
        EndBusy(false);
        throw;
    }
    EndBusy(false);
}

void TNotebook::LoadNotebook(const std::string& fileName) {
    LoadParsed(ReadNibFile(fileName, DefaultCodePage));
}

void TNotebook::ReplaceTree(std::unique_ptr<TSectionTree> tree) {
    // The history would point at the old sections, also while loading, when the deletion
    // leaves it alone.
    ClearHistory();
    // After the exchange tree holds the old sections; without FreeTree they are freed when it goes
    // out of scope.
    FTree.Exchange(*tree);
    if (FreeTree)
        FreeTree(std::move(tree));
}

void TNotebook::LoadParsed(TNibFile&& file) {
    BeginBusy();
    try {
        InfoList.SetText(file.Header);
        CodePage = file.CodePage;
        ReplaceTree(std::move(file.Sections));
    } catch (...) {
        EndBusy();
        throw;
    }
    EndBusy();
    // Selected after EndBusy, when the editor is writable again. TVChange then fills the editor
    // and makes this the first history entry.
    if (TTreeNode* first = FTree.GetFirstNode())
        FTree.Select(first);
}

void TNotebook::LoadImage(std::string_view image) {
    // Everything is checked before the open notebook is touched.
    LoadParsed(NibFileFromData(ParseNib(image, DefaultCodePage)));
}

namespace {

// Every text of a notebook in another encoding, counting what it cannot hold.
struct TRecoded {
    std::vector<std::string> Header, Names, Contents;
    size_t Unfit = 0;
};

// With keep false the texts are counted and dropped. Names and Contents follow ForEach's order,
// which ChangeEncoding relies on to match them to nodes by position.
TRecoded RecodeAll(const TInfoList& info, const TSectionTree& tree, TCodePage from,
                   TCodePage to, const TNotebook::TUnicodeTexts& texts, bool keep) {
    TRecoded out;
    auto add = [&](std::vector<std::string>& list, TEncoded&& e) {
        out.Unfit += e.BadCount;
        if (keep)
            list.push_back(std::move(e.Bytes));
    };
    for (const std::string& line : info.Lines)
        add(out.Header, Recode(line, from, to));
    tree.ForEach([&](TTreeNode* n) {
        add(out.Names, Recode(n->Text(), from, to));
        const auto text = texts.find(n);
        add(out.Contents, text != texts.end() ? EncodeUtf16(text->second, to)
                                              : Recode(n->Data()->Content, from, to));
    });
    return out;
}

} // namespace

size_t TNotebook::UnfitCount(TCodePage to, const TUnicodeTexts& texts) const {
    return RecodeAll(InfoList, FTree, CodePage, to, texts, false).Unfit;
}

void TNotebook::ChangeEncoding(TCodePage to, const TUnicodeTexts& texts) {
    // The shown text is recoded with the others; a text given for it takes its place.
    StoreEditor();
    TRecoded recoded = RecodeAll(InfoList, FTree, CodePage, to, texts, true);
    if (recoded.Unfit > 0)
        throw ELumkoError(
            recoded.Unfit == 1
                ? FormatStr("1 character of the notebook does not fit code page %d",
                            static_cast<int>(to))
                : FormatStr("%zu characters of the notebook do not fit code page %d",
                            recoded.Unfit, static_cast<int>(to)));
    InfoList.Lines = std::move(recoded.Header);
    size_t i = 0;
    FTree.ForEach([&](TTreeNode* n) {
        // A name whose bytes are the same in both encodings, such as plain ASCII, causes no tree
        // change.
        if (n->Text() != recoded.Names[i])
            FTree.SetText(n, recoded.Names[i]);
        n->Data()->Content = std::move(recoded.Contents[i]);
        ++i;
    });
    CodePage = to;
    // Must follow the replacement of the header lines above, which would otherwise overwrite the
    // new declaration.
    InfoList.SetValue(CodePageKey, std::to_string(static_cast<int>(to)));
    SetModified(true);
}

// Compares the text of the paths without asking the file system: "x/../a.nib" equals "a.nib", but
// a relative path differs from its absolute form.
bool SameFileName(const std::string& a, const std::string& b) {
    if (a == b)
        return true;
    namespace fs = std::filesystem;
    return fs::path(a).lexically_normal() == fs::path(b).lexically_normal();
}
