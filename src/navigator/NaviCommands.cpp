// The section tree commands.
#include "navigator/NaviCommands.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QToolBar>
#include <algorithm>

#include "core/DateTime.h"
#include "core/Errors.h"
#include "core/Lifecycle.h"
#include "core/Notebook.h"
#include "core/SectionPath.h"
#include "core/uSection.h"
#include "editor/EditorAdapter.h"
#include "navigator/SectionClipboard.h"
#include "navigator/SectionModel.h"
#include "navigator/SectionTreeView.h"
#include "shell/Actions.h"
#include "shell/Icons.h"
#include "shell/MessageBox.h"
#include "shell/ShownText.h"

// Where each new-section command puts its node; with nothing selected (an empty tree) every
// one adds the first top-level section.
static TTreeNode* PlaceAtEnd(TSectionTree& tree, TTreeNode* s) {
    // Add puts the new node last among the siblings of s, not directly after it. The name is left
    // empty here and in the functions below.
    return s ? tree.Add(s, std::string()) : tree.AddRoot(std::string());
}
static TTreeNode* PlaceBefore(TSectionTree& tree, TTreeNode* s) {
    return s ? tree.Insert(s, std::string()) : tree.AddRoot(std::string());
}
// The tree can insert before a node but not after one, so the new node goes before the next
// sibling. With siblings A, B and C, "after A" inserts before B; C has no next sibling, and adding
// at the end gives the same place.
static TTreeNode* PlaceAfter(TSectionTree& tree, TTreeNode* s) {
    if (!s)
        return tree.AddRoot(std::string());
    if (TTreeNode* next = s->GetNextSibling())
        return tree.Insert(next, std::string());
    return tree.Add(s, std::string());
}
static TTreeNode* PlaceChild(TSectionTree& tree, TTreeNode* s) {
    return s ? tree.AddChild(s, std::string()) : tree.AddRoot(std::string());
}

// Text for a message: long clipboard contents are cut short.
static std::string Excerpt(const QString& text) {
    constexpr size_t Max = 63; // 60 characters and "..."
    // Line breaks become blanks so that the excerpt stays on one line of the message. Each
    // replacement is one character for one, so the length set by CutShown holds.
    return CutShown(text, Max).replace(u'\n', u' ').replace(u'\r', u' ').toStdString();
}

// A name from a widget, the clipboard or the clock in the notebook's code page; a character
// the page cannot hold would silently turn into "?", so the name is refused instead.
static std::string EncodeName(const QString& text, TCodePage cp) {
    // Callers encode before they open an undo step or touch the tree, so a refused name leaves
    // both as they were.
    TEncoded encoded = EncodeUtf16(text.toStdU16String(), cp);
    if (!encoded.Ok())
        throw ELumkoError(FormatStr(MsgLossyName, Excerpt(text).c_str()));
    return std::move(encoded.Bytes);
}

static QString NameText(const std::string& bytes, TCodePage cp) {
    return QString::fromStdU16String(DecodeToUtf16(bytes, cp));
}

// CreateEntries finds the actions by name, so CreateActions has to run before it.
TNaviCommands::TNaviCommands(TWorkbench& workbench) : W(workbench) {
    CreateActions();
    CreateEntries();
    W.Model().OnEdited = [this](TTreeNode* node, const QString& text) {
        Dispatch([&] { TVEdited(node, text); });
    };
    // The tree's Delete key runs the same action as the menu entry, so both take the one path
    // through DeleteSection.
    QObject::connect(&W.TreeView(), &TSectionTreeView::deleteKeyPressed, W.Window(), [this] {
        Dispatch([this] { W.Action(QStringLiteral("NaviDelete"))->Execute(); });
    });
}

// The connection's context is the window, not this object, so it would not end by itself here; a
// later clipboard change would then write to a member of a destroyed object.
TNaviCommands::~TNaviCommands() {
    QObject::disconnect(FClipWatch);
}

void TNaviCommands::CreateActions() {
    TWorkbench& a = W;
    // The notebook, and so its tree, lives as long as the window and its actions.
    TSectionTree* const tree = &W.Tree();
    TSectionTreeView* const tv = &W.TreeView();
    // The rule shared by commands that work on the selected section. Handlers behind it, such as
    // Expand/Collapse node, use Selected() without a test for null.
    const auto usable = [this, tree] { return W.TreeUsable() && tree->Selected(); };

    a.AddAction(QStringLiteral("NaviNewSection"), QStringLiteral("In the end"),
                QKeySequence(Qt::Key_F5), {}, [this] { AddSection(PlaceAtEnd); })
        ->setIcon(LumkoIcon("list-add", "section-add.svg"));
    a.AddAction(QStringLiteral("NaviNewBefore"), QStringLiteral("Before"),
                QKeySequence(Qt::CTRL | Qt::Key_F5), {}, [this] { AddSection(PlaceBefore); });
    a.AddAction(QStringLiteral("NaviNewAfter"), QStringLiteral("After"),
                QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Insert), {},
                [this] { AddSection(PlaceAfter); });
    a.AddAction(QStringLiteral("NaviNewChild"), QStringLiteral("Child"),
                QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F5), {},
                [this] { AddSection(PlaceChild); })
        ->setIcon(LumkoIcon("go-next", "section-child.svg"));

    a.AddAction(
        QStringLiteral("NaviRename"), QStringLiteral("Rename"), QKeySequence(Qt::Key_F2), {},
        [tree] { tree->BeginEdit(tree->Selected()); }, usable);
    a.AddAction(
         QStringLiteral("NaviDelete"), QStringLiteral("Delete"), QKeySequence(Qt::Key_F8), {},
         [this] { DeleteSection(); },
         [this, tree, tv] {
             // Stricter than the rule for renaming: the tree itself must have the focus, with no
             // name being edited, so that the key cannot delete a section while the user is typing
             // elsewhere.
             return W.TreeUsable() && W.Window()->focusWidget() == tv && tree->Selected() &&
                    !tv->IsEditing();
         })
        ->setIcon(LumkoIcon("edit-delete", "section-delete.svg"));
    // Ctrl+Z belongs to the text while the editor has the focus; in the tree it undoes the
    // tree's changes. The captions name the step, and follow it whenever the rules run.
    TTreeUndo* const steps = &W.Notebook().TreeUndo();
    TAction* undo = a.AddAction(
        QStringLiteral("NaviUndoDelete"), QStringLiteral("Undo"),
        QKeySequence(Qt::CTRL | Qt::Key_Z),
        QStringLiteral("Undo|Undo the last change of the section tree"),
        [this] { UndoStep(false); });
    // Set after AddAction because the rule needs the action itself: it rewrites the caption each
    // time it runs. If the step's caption is "rename", the entry reads "Undo rename"; without a
    // step it is plain "Undo".
    undo->EnabledWhen = [this, steps, undo] {
        const std::string what = steps->UndoCaption();
        undo->setText(what.empty() ? QStringLiteral("Undo")
                                   : QStringLiteral("Undo ") + QString::fromStdString(what));
        return steps->CanUndo() && W.TreeUsable();
    };
    TAction* redo = a.AddAction(
        QStringLiteral("NaviRedo"), QStringLiteral("Redo"),
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z),
        QStringLiteral("Redo|Do again the change of the section tree undone last"),
        [this] { UndoStep(true); });
    // setShortcuts replaces the key given to AddAction, so that key is listed again beside Ctrl+Y.
    redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z),
                        QKeySequence(Qt::CTRL | Qt::Key_Y)});
    redo->EnabledWhen = [this, steps, redo] {
        const std::string what = steps->RedoCaption();
        redo->setText(what.empty() ? QStringLiteral("Redo")
                                   : QStringLiteral("Redo ") + QString::fromStdString(what));
        return steps->CanRedo() && W.TreeUsable();
    };

    // The clipboard keys act on sections while the tree has the focus; the editor and the
    // name editor keep their own.
    const auto inTree = [this, tv] {
        // Cut uses this rule together with a selection. Copy and Paste do not ask for the focus;
        // what keeps their keys to the tree is the shortcut context set below.
        return W.TreeUsable() && W.Window()->focusWidget() == tv && !tv->IsEditing();
    };
    TAction* cut = a.AddAction(
        QStringLiteral("TvppCut"), QStringLiteral("Cut"), QKeySequence(Qt::CTRL | Qt::Key_X),
        QStringLiteral("Cut|Move the section with its subsections to the clipboard"),
        [this] { CutSections(); }, [inTree, tree] { return inTree() && tree->Selected(); });
    TAction* copy = a.AddAction(
        QStringLiteral("TvppCopy"), QStringLiteral("Copy"), QKeySequence(Qt::CTRL | Qt::Key_C),
        QStringLiteral("Copy|Copy the section with its subsections to the clipboard"),
        [this] { CopySections(); }, [usable] { return usable(); });
    TAction* paste = a.AddAction(
        QStringLiteral("TvppPaste"), QStringLiteral("Paste"), QKeySequence(Qt::CTRL | Qt::Key_V),
        QStringLiteral("Paste|Insert the sections on the clipboard after the section"),
        [this] { PasteSections(); }, [this] { return W.TreeUsable() && FClipHasSections; });
    // The platform tells of every change of the clipboard's content, own copies too; asking
    // it at every idle moment would cost a round trip to another program each time.
    FClipHasSections = ClipboardHasSections();
    // The signal tells only of later changes, which is why the flag is first read directly above.
    // The connection is kept so that the destructor can end it.
    FClipWatch = QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged,
                                  W.Window(), [this] { FClipHasSections = ClipboardHasSections(); });
    for (TAction* action : {undo, redo, cut, copy, paste}) {
        // With this context a key works only while a widget that holds the action has the focus,
        // and the next line adds the action to the tree. Both are needed: with a window-wide
        // context these keys would compete with the editor's own Ctrl+Z, Ctrl+X, Ctrl+C and
        // Ctrl+V.
        action->setShortcutContext(Qt::WidgetShortcut);
        tv->addAction(action);
    }
    a.AddAction(
        QStringLiteral("NaviECNode"), QStringLiteral("Expand/Collapse node"),
        QKeySequence(Qt::Key_F4), {},
        [tree] {
            TTreeNode* s = tree->Selected();
            tree->SetExpanded(s, !s->Expanded());
        },
        [usable, tree] { return usable() && tree->Selected()->HasChildren(); });
    TAction* ecTree = a.AddAction(
        QStringLiteral("NaviECTree"), QStringLiteral("Expand/Collapse tree"),
        QKeySequence(Qt::CTRL | Qt::Key_F4), {},
        [this, tree, tv] {
            // The check mark is the state to reach: checked opens the whole tree, unchecked closes
            // it.
            const bool expand = W.Action(QStringLiteral("NaviECTree"))->isChecked();
            // Closing a branch that holds the selection moves it to the branch, as a tree
            // control does; the section shown is then one the user can see.
            if (!expand)
                while (tree->Selected() && tree->Selected()->Parent())
                    tree->Select(tree->Selected()->Parent());
            // Runs after the selection has climbed to its top-level section, so closing the
            // branches cannot hide it.
            tree->SetExpandedAll(expand);
            tv->scrollTo(W.Model().IndexFromNode(tree->Selected()));
        },
        usable);
    ecTree->setCheckable(true);


    // A pointer and not a copy of the value, so that the handlers below use the code page the
    // notebook has when they run.
    const TCodePage* const cp = &W.Notebook().CodePage;
    // The naming commands are added without an enabling rule, so each handler tests the selection
    // itself and does nothing when there is none.
    a.AddAction(QStringLiteral("NameCopy"), QStringLiteral("Copy name"), {}, {}, [tree, cp] {
        if (TTreeNode* s = tree->Selected())
            QGuiApplication::clipboard()->setText(NameText(std::string(s->Text()), *cp));
    });
    a.AddAction(QStringLiteral("NameCopyPath"), QStringLiteral("Copy path"), {}, {}, [tree, cp] {
        if (TTreeNode* s = tree->Selected())
            QGuiApplication::clipboard()->setText(NameText(SectionPath(s), *cp));
    });
    a.AddAction(QStringLiteral("NameByClip"), QStringLiteral("Name by clipboard"), {}, {},
                [this, tree] {
                    TTreeNode* s = tree->Selected();
                    const QString text = QGuiApplication::clipboard()->text();
                    // Tested here because the clipboard gives an empty string when it holds no
                    // text.
                    if (s && !text.isEmpty())
                        RenameSection(s, text);
                });
    // The doubled ampersand is shown as a single one; a lone "&" would mark an access key.
    a.AddAction(
        QStringLiteral("NameByTime"), QStringLiteral("Name by date&&time"), {}, {}, [this, tree] {
            if (TTreeNode* s = tree->Selected())
                RenameSection(s, QString::fromStdString(FormatDateTime(
                                     "ddddd", W.Notebook().Now(), W.Notebook().FormatSettings)));
        });

    QToolBar* const toolBarN = W.ToolBar(QStringLiteral("ToolBarN"));
    TAction* buttons =
        a.AddAction(QStringLiteral("NationToolBar"), QStringLiteral("Navigation buttons"), {}, {},
                    [toolBarN] { toolBarN->setVisible(toolBarN->isHidden()); });
    buttons->setCheckable(true);
    // isHidden() tells whether the bar itself was hidden. isVisible() would also be false while
    // the window is not shown, and the check mark would then be wrong.
    buttons->CheckedWhen = [toolBarN] { return !toolBarN->isHidden(); };

}

void TNaviCommands::CreateEntries() {
    // Looks an action up by name, so each name used below must match one registered in
    // CreateActions.
    auto act = [this](const char* name) { return W.Action(QString::fromLatin1(name)); };
    const QString navi = QStringLiteral("NaviMenu");
    QMenu* add = W.AddSubmenu(navi, QStringLiteral("Add"), QStringLiteral("Add section"),
                              QStringLiteral("NaviAddMenu"));
    // These entries carry captions of their own, while the tree's popup menu below adds the same
    // actions with the captions they were created with.
    add->addAction(act("NaviNewSection")->MenuEntry(QStringLiteral("At the end")));
    add->addAction(act("NaviNewBefore")->MenuEntry(QStringLiteral("Before current")));
    add->addAction(act("NaviNewAfter")->MenuEntry(QStringLiteral("After current")));
    add->addAction(act("NaviNewChild")->MenuEntry(QStringLiteral("As child")));
    for (const char* name : {"NaviRename", "NaviDelete", "NaviUndoDelete", "NaviRedo"})
        W.AddEntry(navi, QStringLiteral("Edit"), act(name));
    for (const char* name : {"NaviECNode", "NaviECTree"})
        W.AddEntry(navi, QStringLiteral("Expand"), act(name));

    const QString popup = QStringLiteral("TVPopup");
    QMenu* tvAdd = W.AddSubmenu(popup, QStringLiteral("Add"), QStringLiteral("Add section"),
                                QStringLiteral("TVAddMenu"));
    for (const char* name : {"NaviNewSection", "NaviNewBefore", "NaviNewAfter", "NaviNewChild"})
        tvAdd->addAction(act(name));
    for (const char* name :
         {"TvppCut", "TvppCopy", "TvppPaste", "NaviDelete", "NaviUndoDelete", "NaviRedo"})
        W.AddEntry(popup, QStringLiteral("Edit"), act(name));
    W.AddEntry(popup, QStringLiteral("Name"), act("NaviRename"));
    QMenu* name = W.AddSubmenu(popup, QStringLiteral("Name"), QStringLiteral("Name section"),
                               QStringLiteral("NameMenu"));
    for (const char* entry : {"NameCopy", "NameCopyPath", "NameByClip", "NameByTime"})
        name->addAction(act(entry));

    W.AddEntry(QStringLiteral("NCPopup"), QStringLiteral("Main"), act("NationToolBar"));
}

// The common part of the four new-section commands; place decides only the position and must
// accept a null selection, which an empty tree gives.
void TNaviCommands::AddSection(TTreeNode* (*place)(TSectionTree&, TTreeNode*)) {
    TSectionTree& tree = W.Tree();
    // The new section's name opens for editing in the tree, which therefore takes the focus.
    if (W.TreeUsable())
        W.TreeView().setFocus();
    // Opened before the node is added and alive until the method returns, so the insertion falls
    // within the step.
    TTreeUndo::TStep step(W.Notebook().TreeUndo(), "new section");
    place(tree, tree.Selected());
}

// Used by the commands that take a name from the clipboard or the clock. Encoding may throw and
// the cleaned name may be empty; both are settled before the step is opened, so neither leaves a
// step or marks the notebook as modified.
void TNaviCommands::RenameSection(TTreeNode* node, const QString& text) {
    std::string name = OutlineName(EncodeName(text, W.Notebook().CodePage));
    if (name.empty())
        return;
    TTreeUndo::TStep step(W.Notebook().TreeUndo(), "rename");
    W.Tree().SetText(node, std::move(name));
    W.SetModified(true);
}

void TNaviCommands::TVEdited(TTreeNode* node, const QString& newText) {
    if (!node || newText.isEmpty())
        return;
    try {
        // EditedName may give no name at all; then the section keeps its old one, no step is
        // opened and the notebook is not marked as modified.
        if (auto name = EditedName(node->Text(), EncodeName(newText, W.Notebook().CodePage))) {
            TTreeUndo::TStep step(W.Notebook().TreeUndo(), "rename");
            W.Tree().SetText(node, std::move(*name));
            W.SetModified(true);
        }
    } catch (const ELumkoError& e) {
        // Reported once the tree's editor has closed, not from inside its commit; then the
        // editor opens again with what was typed, so the user can mend it.
        const QString message = QString::fromStdString(e.what());
        // Everything is captured by value because the call runs from the event loop, when this
        // method's locals and the exception are gone.
        QMetaObject::invokeMethod(
            W.Window(),
            [this, node, message, newText] {
                Dispatch([&] {
                    ShowErrorBox(message);
                    // The section may have been deleted before the queued call runs. The pointer
                    // is only compared with the nodes now in the tree and not followed, so a stale
                    // one does no harm here.
                    bool alive = false;
                    W.Tree().ForEach([&](TTreeNode* n) { alive = alive || n == node; });
                    if (alive && W.TreeUsable())
                        W.TreeView().EditWithText(node, newText);
                });
            },
            Qt::QueuedConnection);
    }
}

void TNaviCommands::DeleteSection() {
    TTreeNode* s = W.Tree().Selected();
    if (!s)
        return;
    // The shown section's latest text goes into the step too.
    W.Notebook().StoreEditor();
    // The order matters: the editor's text is stored first, then the step is opened, then the
    // section goes. Storing later would leave the last typing out of what an undo brings back.
    TTreeUndo::TStep step(W.Notebook().TreeUndo(), "delete");
    W.Tree().Delete(s);
}

// Runs one step either way, then shows its result: the tree is changed with painting off and
// AddMode at 0, and only afterwards is the section the step names made visible and selected.
void TNaviCommands::UndoStep(bool redo) {
    TNotebook& notebook = W.Notebook();
    TTreeUndo& steps = notebook.TreeUndo();
    // What the shown section holds now is what a redo brings back.
    notebook.StoreEditor();
    // Puts AddMode back on every way out, including an exception from the step.
    struct TRestoreAddMode {
        TNotebook& N;
        int Mode;
        ~TRestoreAddMode() { N.AddMode = Mode; }
    } restore{notebook, notebook.AddMode};
    // Sections that come back are neither selected nor opened for renaming one by one: the
    // section selected before the step is selected once the tree is complete.
    notebook.AddMode = 0;
    TSectionTreeView& tv = W.TreeView();
    // Saved rather than assumed true, so that painting stays off afterwards if it was already off
    // before the call.
    const bool updates = tv.updatesEnabled();
    tv.setUpdatesEnabled(false);
    TTreeNode* selected = nullptr;
    try {
        selected = redo ? steps.Redo() : steps.Undo();
    } catch (...) {
        // Painting has no guard object as AddMode has, so it is restored by hand before the
        // exception goes on; otherwise the tree would stay frozen.
        tv.setUpdatesEnabled(updates);
        throw;
    }
    tv.setUpdatesEnabled(updates);
    // Restored here, ahead of the guard, so that the selection below runs under the usual mode.
    // The guard later writes the same value again.
    notebook.AddMode = restore.Mode;
    W.SetModified(true);
    // A step may name no section to select. The notebook has been marked as modified by then,
    // since the tree has changed all the same.
    if (!selected)
        return;
    // Opens every closed branch above the section, from its parent up to the top level, so that it
    // can be seen when selected. For C inside B inside A, B is opened first and then A.
    for (TTreeNode* p = selected->Parent(); p; p = p->Parent())
        if (!p->Expanded())
            W.Tree().SetExpanded(p, true);
    W.SelectSection(selected);
    tv.scrollTo(W.Model().IndexFromNode(selected));
}

void TNaviCommands::CopySections() {
    TTreeNode* s = W.Tree().Selected();
    if (!s)
        return;
    // The shown section's latest text may still be only in the editor; without this the copy would
    // hold the older text.
    W.Notebook().StoreEditor();
    CopySectionsToClipboard(s, W.Notebook().CodePage);
}

void TNaviCommands::CutSections() {
    TTreeNode* s = W.Tree().Selected();
    if (!s)
        return;
    W.Notebook().StoreEditor();
    // Copied before the delete: if copying throws, the section is still in the tree and no step
    // has been opened.
    CopySectionsToClipboard(s, W.Notebook().CodePage);
    // A cut is a delete once the copy is made, and is undone as one.
    TTreeUndo::TStep step(W.Notebook().TreeUndo(), "delete");
    W.Tree().Delete(s);
}

void TNaviCommands::PasteSections() {
    TNotebook& notebook = W.Notebook();
    // Read and checked whole before the tree changes.
    const std::vector<TDeletedSection> sections = SectionsFromClipboard(notebook.CodePage);
    // Nothing to paste leaves the tree, the undo steps and the modified mark alone. It also makes
    // sure there is something to insert, as added.front() is used below.
    if (sections.empty())
        return;
    TSectionTree& tree = W.Tree();
    TTreeNode* const s = tree.Selected();
    TTreeNode* const parent = s ? s->Parent() : nullptr;
    // Directly after the selected section, under the same parent: a section at index 2 gives row
    // 3. Without a selection the sections go after the last top-level one.
    const int row = s ? s->Index() + 1 : tree.RootCount();
    // As in UndoStep, the guard covers an exception from the insertion.
    struct TRestoreAddMode {
        TNotebook& N;
        int Mode;
        ~TRestoreAddMode() { N.AddMode = Mode; }
    } restore{notebook, notebook.AddMode};
    notebook.AddMode = 0;
    // The nodes go in with AddMode at 0, as when a step brings sections back, and the first of
    // them is selected once all are there.
    const std::vector<TTreeNode*> added = InsertSections(tree, parent, row, sections);
    // Counts only the sections that stand at the top of what was pasted: levels 0, 1, 1, 0 give 2.
    // The other two lie inside the first branch and go with it.
    const auto tops = std::count_if(sections.begin(), sections.end(),
                                    [](const TDeletedSection& d) { return d.Level == 0; });
    // Recorded after the insertion, unlike the other changes, because the step is described by the
    // first new node and the number of top sections, and the node must exist for that.
    notebook.TreeUndo().RecordInsertion(added.front(), "paste", static_cast<int>(tops));
    // Set back before the selection below, for the same reason as in UndoStep.
    notebook.AddMode = restore.Mode;
    W.SelectSection(added.front());
    W.TreeView().scrollTo(W.Model().IndexFromNode(added.front()));
    W.SetModified(true);
}
