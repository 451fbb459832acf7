// The open notebook: the section tree with its sections, the header, the file name, the
// modified flag and the visit history, with the rules that tie them together. The window owns
// one and implements TNotebookView; the editor is the window's (TEditorIntf).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/CodePage.h"
#include "core/DateTime.h"
#include "core/FileIO.h"
#include "core/InfoList.h"
#include "core/SectionTree.h"
#include "core/TreeUndo.h"

class TEditorIntf;
struct TNibFile;

// The parts of the window the notebook drives directly.
class TNotebookView {
public:
    virtual ~TNotebookView() = default;
    virtual void SetTreeEnabled(bool /*enabled*/) {}
    // Gives the tree the input focus if it can take it.
    virtual void FocusTree() {}
    // The modified flag changed: repaint the modified mark.
    virtual void ModifiedChanged() {}
    // A section was shown: refresh the caret position panels.
    virtual void UpdatePosition() {}
};

inline constexpr const char* NoName = "(No Name)";
inline constexpr size_t MaxBackList = 20;
inline constexpr size_t MaxBackMenu = 10;
inline constexpr size_t MaxForwardMenu = 11;

class TNotebook : public TTreeEvents {
public:
    TNotebook();
    ~TNotebook() override;

    // editor and view may be nullptr (the command-line tool has neither); they must outlive
    // the notebook or be reset first.
    void SetEditor(TEditorIntf* editor) { Editor = editor; }
    void SetView(TNotebookView* view) { View = view; }

    TSectionTree& Tree() { return FTree; }
    const TSectionTree& Tree() const { return FTree; }
    // The undo steps of the tree's changes; a load or a new notebook forgets them.
    TTreeUndo& TreeUndo() { return FTreeUndo; }
    TInfoList InfoList;

    std::string FileName = NoName;
    bool Modified() const { return FModified; }
    void SetModified(bool value);

    // Bit 0: select new sections; bit 1: open them for renaming.
    int AddMode = 3;
    bool Loading = false;
    std::deque<TTreeNode*> BackList;    // newest first, at most MaxBackList
    std::deque<TTreeNode*> ForwardList; // next first
    bool GoingBack = false;
    void RecordVisit(TTreeNode* node);
    void ForgetSection(TTreeNode* node);
    void ClearHistory();
    // The history walks. select makes a section the selected one as the user would (through
    // the window, which may do more than the tree); without it the tree selects directly.
    using TSelectFn = std::function<void(TTreeNode*)>;
    bool CanGoBack() const { return BackList.size() > 1; }
    bool CanGoForward() const { return !ForwardList.empty(); }
    // Back to BackList entry 1; the section left waits at the front of ForwardList.
    void GoBack(const TSelectFn& select = {});
    // Forward to ForwardList entry 0, recorded as a visit.
    void GoForward(const TSelectFn& select = {});
    // Item k of the Back menu (BackList entry k + 1), passing over the k + 1 newer ones,
    // which wait in ForwardList in their visiting order.
    void GoBackTo(size_t item, const TSelectFn& select = {});
    // Item k of the Forward menu (ForwardList entry k), passing over the k before it.
    void GoForwardTo(size_t item, const TSelectFn& select = {});
    // What the two drop-down menus list, first item first.
    std::vector<TTreeNode*> BackMenuSections() const;
    std::vector<TTreeNode*> ForwardMenuSections() const;

    // Tree events.
    void TVAddition(TTreeNode* node) override;
    void TVDeletion(TTreeNode* node) override;
    void TVDeletionAll() override;
    void TVChanging(TTreeNode* node) override;
    void TVChange(TTreeNode* node) override;
    // The editor's text changed.
    void REChange();

    // The encoding of all stored text, and where stamps take "now" and the locale's formats.
    TCodePage CodePage = TCodePage::Win1251;
    // The encoding of a file whose header declares none.
    TCodePage DefaultCodePage = TCodePage::Win1251;

    // Section texts the window holds as Unicode rather than as stored bytes (an edited text
    // not yet stored, a text the encoding could not hold), lines ended by CR LF.
    using TUnicodeTexts = std::unordered_map<const TTreeNode*, std::u16string>;
    // How many characters of the notebook (header, names, texts, those of texts taking the
    // place of the stored ones) the encoding to cannot hold.
    size_t UnfitCount(TCodePage to, const TUnicodeTexts& texts = {}) const;
    // Stores every text in the encoding to (the editor's first), the texts given taking the
    // place of the stored ones, declares it in the header and marks the notebook modified. ELumkoError, with
    // nothing changed, when to cannot hold every character. The editor keeps its text: the
    // window's converts from Unicode with the notebook's encoding of the moment.
    void ChangeEncoding(TCodePage to, const TUnicodeTexts& texts = {});
    std::function<TDateTime()> Now;
    TFormatSettings FormatSettings;

    void BeginBusy();
    // focusTree: a load hands the focus to the tree; a save leaves it where it was.
    void EndBusy(bool focusTree = true);
    // Writes the notebook as a NIB file (see NibFormat.h); stamps the header when writing to
    // its own file or when it has none. Changes neither FileName nor Modified.
    void SaveNotebook(const std::string& fileName);
    // Keeps the version a save replaces (see TKeepOldFile); none by default.
    TKeepOldFile KeepOld;
    // Replaces the notebook by the one in fileName. The file is parsed completely first: a
    // file that cannot be read leaves the notebook, its header and its history untouched.
    // Once the old sections are gone the history is emptied, since it would name freed ones;
    // it then holds the first section, selected after the read.
    void LoadNotebook(const std::string& fileName);
    // Replaces the notebook by the one in a file image.
    void LoadImage(std::string_view image);
    // Replaces the notebook by one read with ReadNibFile, taking over its tree; the old
    // sections go to FreeTree.
    void LoadParsed(TNibFile&& file);
    // Replaces every section by those of tree (see TSectionTree::Exchange), the history
    // emptied; the old sections go to FreeTree.
    void ReplaceTree(std::unique_ptr<TSectionTree> tree);
    // Takes the sections of a replaced tree, which nothing points into any more; by default
    // they are freed at once. A window frees them elsewhere, so that giving up a big notebook
    // costs it no time.
    std::function<void(std::unique_ptr<TSectionTree>)> FreeTree;
    // The file image SaveNotebook would write, without stamping.
    std::string BuildImage();

    TEditorIntf* Editor = nullptr;
    TNotebookView* View = nullptr;

    // The selected section takes the editor's view state, and its text when it changed.
    void StoreEditor();

private:
    void SelectFrom(const TSelectFn& select, TTreeNode* node);
    void ClearEditorQuietly();
    void StampHeader(const std::string& fileName);
    TSectionTree FTree;
    TTreeUndo FTreeUndo{FTree};
    bool FModified = false;
};

// Whether two paths name the same file (the platform's comparison: exact on Linux).
bool SameFileName(const std::string& a, const std::string& b);
