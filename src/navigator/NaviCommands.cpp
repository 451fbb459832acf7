// The section tree commands.
#include "navigator/NaviCommands.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QToolBar>

#include "core/DateTime.h"
#include "core/Errors.h"
#include "core/Lifecycle.h"
#include "core/Notebook.h"
#include "core/SectionPath.h"
#include "core/uSection.h"
#include "editor/EditorAdapter.h"
#include "navigator/SectionModel.h"
#include "navigator/SectionTreeView.h"
#include "shell/Actions.h"
#include "shell/Icons.h"
#include "shell/MessageBox.h"
#include "shell/ShownText.h"

// Where each new-section command puts its node; with nothing selected (an empty tree) every
// one adds the first top-level section.
static TTreeNode* PlaceAtEnd(TSectionTree& tree, TTreeNode* s) {
    return s ? tree.Add(s, std::string()) : tree.AddRoot(std::string());
}
static TTreeNode* PlaceBefore(TSectionTree& tree, TTreeNode* s) {
    return s ? tree.Insert(s, std::string()) : tree.AddRoot(std::string());
}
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
    return CutShown(text, Max).replace(u'\n', u' ').replace(u'\r', u' ').toStdString();
}

// A name from a widget, the clipboard or the clock in the notebook's code page; a character
// the page cannot hold would silently turn into "?", so the name is refused instead.
static std::string EncodeName(const QString& text, TCodePage cp) {
    TEncoded encoded = EncodeUtf16(text.toStdU16String(), cp);
    if (!encoded.Ok())
        throw ELumkoError(FormatStr(MsgLossyName, Excerpt(text).c_str()));
    return std::move(encoded.Bytes);
}

static QString NameText(const std::string& bytes, TCodePage cp) {
    return QString::fromStdU16String(DecodeToUtf16(bytes, cp));
}

TNaviCommands::TNaviCommands(TWorkbench& workbench) : W(workbench) {
    CreateActions();
    CreateEntries();
    W.Tree().AddObserver(this);
    W.Model().OnEdited = [this](TTreeNode* node, const QString& text) {
        Dispatch([&] { TVEdited(node, text); });
    };
    QObject::connect(&W.TreeView(), &TSectionTreeView::deleteKeyPressed, W.Window(), [this] {
        Dispatch([this] { W.Action(QStringLiteral("NaviDelete"))->Execute(); });
    });
}

TNaviCommands::~TNaviCommands() {
    W.Tree().RemoveObserver(this);
}

void TNaviCommands::CreateActions() {
    TWorkbench& a = W;
    // The notebook, and so its tree, lives as long as the window and its actions.
    TSectionTree* const tree = &W.Tree();
    TSectionTreeView* const tv = &W.TreeView();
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
             return W.TreeUsable() && W.Window()->focusWidget() == tv && tree->Selected() &&
                    !tv->IsEditing();
         })
        ->setIcon(LumkoIcon("edit-delete", "section-delete.svg"));
    // Ctrl+Z belongs to the text while the editor has the focus; in the tree it undoes this.
    TAction* undo = a.AddAction(
        QStringLiteral("NaviUndoDelete"), QStringLiteral("Undo delete"),
        QKeySequence(Qt::CTRL | Qt::Key_Z),
        QStringLiteral("Undo delete|Bring back the section deleted last"), [this] { UndoDelete(); },
        [this] { return !FDeleted.Empty() && W.TreeUsable(); });
    undo->setShortcutContext(Qt::WidgetShortcut);
    tv->addAction(undo);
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
            const bool expand = W.Action(QStringLiteral("NaviECTree"))->isChecked();
            // Closing a branch that holds the selection moves it to the branch, as a tree
            // control does; the section shown is then one the user can see.
            if (!expand)
                while (tree->Selected() && tree->Selected()->Parent())
                    tree->Select(tree->Selected()->Parent());
            tree->SetExpandedAll(expand);
            tv->scrollTo(W.Model().IndexFromNode(tree->Selected()));
        },
        usable);
    ecTree->setCheckable(true);


    const TCodePage* const cp = &W.Notebook().CodePage;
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
                    if (s && !text.isEmpty())
                        RenameSection(s, text);
                });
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
    buttons->CheckedWhen = [toolBarN] { return !toolBarN->isHidden(); };

    // Entries of the tree's context menu that have no command.
    a.AddAction(QStringLiteral("TvppCut"), QStringLiteral("Cut"), {}, {});
    a.AddAction(QStringLiteral("TvppCopy"), QStringLiteral("Copy"), {}, {});
    a.AddAction(QStringLiteral("TvppPaste"), QStringLiteral("Paste"), {}, {});
    a.AddAction(QStringLiteral("NaviQSort"), QStringLiteral("Quick sort"), {}, {});
}

void TNaviCommands::CreateEntries() {
    auto act = [this](const char* name) { return W.Action(QString::fromLatin1(name)); };
    const QString navi = QStringLiteral("NaviMenu");
    QMenu* add = W.AddSubmenu(navi, QStringLiteral("Add"), QStringLiteral("Add section"),
                              QStringLiteral("NaviAddMenu"));
    add->addAction(act("NaviNewSection")->MenuEntry(QStringLiteral("At the end")));
    add->addAction(act("NaviNewBefore")->MenuEntry(QStringLiteral("Before current")));
    add->addAction(act("NaviNewAfter")->MenuEntry(QStringLiteral("After current")));
    add->addAction(act("NaviNewChild")->MenuEntry(QStringLiteral("As child")));
    for (const char* name : {"NaviRename", "NaviDelete", "NaviUndoDelete"})
        W.AddEntry(navi, QStringLiteral("Edit"), act(name));
    for (const char* name : {"NaviECNode", "NaviECTree"})
        W.AddEntry(navi, QStringLiteral("Expand"), act(name));

    const QString popup = QStringLiteral("TVPopup");
    QMenu* tvAdd = W.AddSubmenu(popup, QStringLiteral("Add"), QStringLiteral("Add section"),
                                QStringLiteral("TVAddMenu"));
    for (const char* name : {"NaviNewSection", "NaviNewBefore", "NaviNewAfter", "NaviNewChild"})
        tvAdd->addAction(act(name));
    for (const char* name : {"TvppCut", "TvppCopy", "TvppPaste", "NaviDelete", "NaviUndoDelete"})
        W.AddEntry(popup, QStringLiteral("Edit"), act(name));
    W.AddEntry(popup, QStringLiteral("Name"), act("NaviRename"));
    QMenu* name = W.AddSubmenu(popup, QStringLiteral("Name"), QStringLiteral("Name section"),
                               QStringLiteral("NameMenu"));
    for (const char* entry : {"NameCopy", "NameCopyPath", "NameByClip", "NameByTime"})
        name->addAction(act(entry));
    W.AddEntry(popup, QStringLiteral("QSort"), act("NaviQSort"));

    W.AddEntry(QStringLiteral("NCPopup"), QStringLiteral("Main"), act("NationToolBar"));
}

void TNaviCommands::AddSection(TTreeNode* (*place)(TSectionTree&, TTreeNode*)) {
    TSectionTree& tree = W.Tree();
    // The new section's name opens for editing in the tree, which therefore takes the focus.
    if (W.TreeUsable())
        W.TreeView().setFocus();
    place(tree, tree.Selected());
}

void TNaviCommands::RenameSection(TTreeNode* node, const QString& text) {
    std::string name = OutlineName(EncodeName(text, W.Notebook().CodePage));
    if (name.empty())
        return;
    W.Tree().SetText(node, std::move(name));
    W.SetModified(true);
}

void TNaviCommands::TVEdited(TTreeNode* node, const QString& newText) {
    if (!node || newText.isEmpty())
        return;
    try {
        if (auto name = EditedName(node->Text(), EncodeName(newText, W.Notebook().CodePage))) {
            W.Tree().SetText(node, std::move(*name));
            W.SetModified(true);
        }
    } catch (const ELumkoError& e) {
        // Reported once the tree's editor has closed, not from inside its commit; then the
        // editor opens again with what was typed, so the user can mend it.
        const QString message = QString::fromStdString(e.what());
        QMetaObject::invokeMethod(
            W.Window(),
            [this, node, message, newText] {
                Dispatch([&] {
                    ShowErrorBox(message);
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
    // The shown section's latest text goes into the copy too.
    W.Notebook().StoreEditor();
    FDeleted.Push(CopySubtree(s));
    FDeleting = true;
    try {
        W.Tree().Delete(s);
    } catch (...) {
        FDeleting = false;
        throw;
    }
    FDeleting = false;
}

void TNaviCommands::UndoDelete() {
    if (FDeleted.Empty())
        return;
    TNotebook& notebook = W.Notebook();
    const TDeletedSubtree copy = FDeleted.Pop();
    struct TRestoreAddMode {
        TNotebook& N;
        int Mode;
        ~TRestoreAddMode() { N.AddMode = Mode; }
    } restore{notebook, notebook.AddMode};
    // Neither selected nor opened for renaming one by one: the restored top section is
    // selected once it is complete.
    notebook.AddMode = 0;
    TTreeNode* top = RestoreSubtree(W.Tree(), copy);
    notebook.AddMode = restore.Mode;
    if (!top)
        return;
    if (TTreeNode* parent = top->Parent())
        W.Tree().SetExpanded(parent, true);
    W.SelectSection(top);
    W.TreeView().scrollTo(W.Model().IndexFromNode(top));
    W.SetModified(true);
}

void TNaviCommands::BeginReset() {
    FDeleted.Clear();
}

void TNaviCommands::BeginRemove(TTreeNode* parent, int first, int last) {
    // Every top-level section at once and not by Delete: a new notebook.
    if (!FDeleting && !parent && first == 0 && last == W.Tree().RootCount() - 1)
        FDeleted.Clear();
}
