// The section tree commands of the main window: adding, renaming, deleting, expanding and
// collapsing sections, the name commands, and the tree's context menu.
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QToolBar>
#include <tuple>

#include "core/DateTime.h"
#include "core/Errors.h"
#include "core/Lifecycle.h"
#include "core/SectionPath.h"
#include "core/uSection.h"
#include "editor/EditorAdapter.h"
#include "navigator/SectionModel.h"
#include "navigator/SectionTreeView.h"
#include "shell/Actions.h"
#include "shell/Icons.h"
#include "shell/uLumko.h"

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
    constexpr qsizetype Max = 60;
    QString shown = text.left(Max).replace(u'\n', u' ').replace(u'\r', u' ');
    if (text.size() > Max)
        shown += QStringLiteral("...");
    return shown.toStdString();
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

void TLumkoForm::CreateNaviActions() {
    TActionList& a = *FActions;
    // The notebook, and so its tree, lives as long as the window and its actions.
    TSectionTree* const tree = &Notebook.Tree();
    const auto usable = [this, tree] { return TreeUsable() && tree->Selected(); };

    a.Add(QStringLiteral("NaviNewSection"), QStringLiteral("In the end"), QKeySequence(Qt::Key_F5),
          {}, [this] { AddSection(PlaceAtEnd); })
        ->setIcon(LumkoIcon("list-add", "section-add.svg"));
    a.Add(QStringLiteral("NaviNewBefore"), QStringLiteral("Before"),
          QKeySequence(Qt::CTRL | Qt::Key_F5), {}, [this] { AddSection(PlaceBefore); });
    a.Add(QStringLiteral("NaviNewAfter"), QStringLiteral("After"),
          QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Insert), {},
          [this] { AddSection(PlaceAfter); });
    a.Add(QStringLiteral("NaviNewChild"), QStringLiteral("Child"),
          QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F5), {}, [this] { AddSection(PlaceChild); })
        ->setIcon(LumkoIcon("go-next", "section-child.svg"));

    a.Add(
        QStringLiteral("NaviRename"), QStringLiteral("Rename"), QKeySequence(Qt::Key_F2), {},
        [tree] { tree->BeginEdit(tree->Selected()); }, usable);
    a.Add(
         QStringLiteral("NaviDelete"), QStringLiteral("Delete"), QKeySequence(Qt::Key_F8), {},
         [tree] { tree->Delete(tree->Selected()); },
         [this, tree] {
             return TreeUsable() && focusWidget() == TV && tree->Selected() && !TV->IsEditing();
         })
        ->setIcon(LumkoIcon("edit-delete", "section-delete.svg"));
    a.Add(
        QStringLiteral("NaviECNode"), QStringLiteral("Expand/Collapse node"),
        QKeySequence(Qt::Key_F4), {},
        [tree] {
            TTreeNode* s = tree->Selected();
            tree->SetExpanded(s, !s->Expanded());
        },
        [usable, tree] { return usable() && tree->Selected()->HasChildren(); });
    TAction* ecTree = a.Add(
        QStringLiteral("NaviECTree"), QStringLiteral("Expand/Collapse tree"),
        QKeySequence(Qt::CTRL | Qt::Key_F4), {},
        [this, tree] {
            const bool expand = Action(QStringLiteral("NaviECTree"))->isChecked();
            // Closing a branch that holds the selection moves it to the branch, as a tree
            // control does; the section shown is then one the user can see.
            if (!expand)
                while (tree->Selected() && tree->Selected()->Parent())
                    tree->Select(tree->Selected()->Parent());
            tree->SetExpandedAll(expand);
            TV->scrollTo(Model->IndexFromNode(tree->Selected()));
        },
        usable);
    ecTree->setCheckable(true);

    // Their dialogs come with their own features; until then they stay out of sight.
    for (const auto& [name, caption, key] :
         {std::tuple{"NaviFind", "Find section...", QKeySequence(Qt::Key_F7)},
          std::tuple{"NaviSort", "Sort...", QKeySequence(Qt::SHIFT | Qt::Key_F4)},
          std::tuple{"NaviCreateList", "List...", QKeySequence(Qt::Key_F6)}})
        a.Add(QString::fromLatin1(name), QString::fromLatin1(caption), key, {})->setVisible(false);
    Action(QStringLiteral("NaviFind"))->setIcon(LumkoIcon("edit-find", "section-find.svg"));

    a.Add(QStringLiteral("NameCopy"), QStringLiteral("Copy name"), {}, {}, [this, tree] {
        if (TTreeNode* s = tree->Selected())
            QGuiApplication::clipboard()->setText(NameText(std::string(s->Text()), Notebook.CodePage));
    });
    a.Add(QStringLiteral("NameCopyPath"), QStringLiteral("Copy path"), {}, {}, [this, tree] {
        if (TTreeNode* s = tree->Selected())
            QGuiApplication::clipboard()->setText(NameText(SectionPath(s), Notebook.CodePage));
    });
    a.Add(QStringLiteral("NameByClip"), QStringLiteral("Name by clipboard"), {}, {}, [this, tree] {
        TTreeNode* s = tree->Selected();
        const QString text = QGuiApplication::clipboard()->text();
        if (s && !text.isEmpty())
            RenameSection(s, text);
    });
    a.Add(QStringLiteral("NameByTime"), QStringLiteral("Name by date&&time"), {}, {}, [this, tree] {
        if (TTreeNode* s = tree->Selected())
            RenameSection(s, QString::fromStdString(
                                 FormatDateTime("ddddd", Notebook.Now(), Notebook.FormatSettings)));
    });

    TAction* buttons = a.Add(QStringLiteral("NationToolBar"), QStringLiteral("Navigation buttons"),
                             {}, {}, [this] { ToolBarN->setVisible(ToolBarN->isHidden()); });
    buttons->setCheckable(true);
    buttons->CheckedWhen = [this] { return !ToolBarN->isHidden(); };

    // Entries of the tree's context menu that have no command.
    a.Add(QStringLiteral("TvppCut"), QStringLiteral("Cut"), {}, {});
    a.Add(QStringLiteral("TvppCopy"), QStringLiteral("Copy"), {}, {});
    a.Add(QStringLiteral("TvppPaste"), QStringLiteral("Paste"), {}, {});
    a.Add(QStringLiteral("NaviQSort"), QStringLiteral("Quick sort"), {}, {});
}

void TLumkoForm::AddSection(TTreeNode* (*place)(TSectionTree&, TTreeNode*)) {
    TSectionTree& tree = Notebook.Tree();
    // The new section's name opens for editing in the tree, which therefore takes the focus.
    if (TreeUsable())
        TV->setFocus();
    place(tree, tree.Selected());
}

void TLumkoForm::RenameSection(TTreeNode* node, const QString& text) {
    std::string name = OutlineName(EncodeName(text, Notebook.CodePage));
    if (name.empty())
        return;
    Notebook.Tree().SetText(node, std::move(name));
    Notebook.SetModified(true);
}

void TLumkoForm::TVEdited(TTreeNode* node, const QString& newText) {
    if (!node || newText.isEmpty())
        return;
    try {
        if (auto name = EditedName(node->Text(), EncodeName(newText, Notebook.CodePage))) {
            Notebook.Tree().SetText(node, std::move(*name));
            Notebook.SetModified(true);
        }
    } catch (const ELumkoError& e) {
        // Reported once the tree's editor has closed, not from inside its commit.
        ShowErrorLater(QString::fromStdString(e.what()));
    }
}

void TLumkoForm::ShowContextMenu(const QPoint& globalPos) {
    UpdateActions();
    TVPopup->popup(globalPos);
}

void TLumkoForm::ShowEditorMenu(const QPoint& pos) {
    UpdateActions();
    QMenu* menu = RE->createStandardContextMenu();
    menu->addSeparator();
    menu->addAction(Action(QStringLiteral("EditorExit")));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->installEventFilter(this);
    menu->popup(RE->viewport()->mapToGlobal(pos));
}
