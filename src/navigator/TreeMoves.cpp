// Reordering and dragging sections.
#include "navigator/TreeMoves.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>

#include "core/MoveRules.h"
#include "core/Notebook.h"
#include "navigator/SectionModel.h"
#include "navigator/SectionTreeView.h"
#include "shell/Actions.h"
#include "shell/Icons.h"

namespace {

// One row serves both halves of the setup: CreateActions registers an action under Name, and
// CreateEntries finds it again by the same Name. Name and Caption are read as Latin-1, so other
// characters would come out wrong.
struct TOrderEntry {
    const char* Name;
    const char* Caption;
    QKeyCombination Key;
    TOrderCommand Command;
    // The commands that may carry a section across many rows redraw once, at the end.
    bool SuspendRedraw;
};

// The rows' order is the order in both Order menus. Names are repeated as text in SeparatorAfter
// and in the toolbar's forwarding buttons, so a renamed row has to be renamed there too.
// TOrderCommand::ShiftLeft has no row: only the toolbar runs it.
const TOrderEntry OrderEntries[] = {
    {"OrderUpOneLevel", "Up one level", Qt::CTRL | Qt::Key_Backspace, TOrderCommand::UpOneLevel,
     false},
    {"OrderUpToRoot", "Up to root", Qt::CTRL | Qt::SHIFT | Qt::Key_Backspace,
     TOrderCommand::UpToRoot, false},
    {"OrderUp", "Move up", Qt::CTRL | Qt::Key_Up, TOrderCommand::Up, true},
    {"OrderDown", "Move down", Qt::CTRL | Qt::Key_Down, TOrderCommand::Down, true},
    {"OrderMakeFirst", "Make first", Qt::CTRL | Qt::SHIFT | Qt::Key_Home,
     TOrderCommand::MakeFirst, true},
    {"OrderMakeLast", "Make last", Qt::CTRL | Qt::SHIFT | Qt::Key_End, TOrderCommand::MakeLast,
     true},
    {"OrderMakePrevsChild", "Make previous's child", Qt::CTRL | Qt::SHIFT | Qt::Key_Up,
     TOrderCommand::MakePrevsChild, false},
    {"OrderMakeNextsChild", "Make next's child", Qt::CTRL | Qt::SHIFT | Qt::Key_Down,
     TOrderCommand::MakeNextsChild, false},
};

// Entries after which both Order menus draw a separator.
bool SeparatorAfter(const char* name) {
    // QLatin1String compares the characters; comparing the bare pointers would depend on where the
    // literals are stored.
    const QLatin1String n(name);
    return n == QLatin1String("OrderUpToRoot") || n == QLatin1String("OrderDown") ||
           n == QLatin1String("OrderMakeLast");
}

} // namespace

// Actions come first because CreateEntries looks them up by name. The drop handler and the actions
// keep this, so the object has to stay alive as long as they can be called.
TTreeMoves::TTreeMoves(TWorkbench& workbench) : W(workbench) {
    CreateActions();
    CreateEntries();
    W.TreeView().OnDropSection = [this](TTreeNode* target, TDropRegion region) {
        TVDragDrop(target, region);
    };
}

void TTreeMoves::CreateActions() {
    TSectionTree* const tree = &W.Tree();
    // Needs only a usable tree and a selection. Whether the command has anywhere to move the
    // section is left to RunOrder. The tree is captured as a pointer by value, since the handler
    // outlives this method.
    const auto usable = [this, tree] { return W.TreeUsable() && tree->Selected(); };
    for (const TOrderEntry& e : OrderEntries) {
        const TOrderCommand command = e.Command;
        const bool suspend = e.SuspendRedraw;
        W.AddAction(QString::fromLatin1(e.Name), QString::fromLatin1(e.Caption),
                    QKeySequence(e.Key), {}, [this, command, suspend] {
                        RunOrder(command, suspend);
                    },
                    usable);
    }

    // The toolbar's buttons run the Order commands, which check their own rules first.
    const auto forward = [this](const char* name) {
        // The action is looked up at the click, not here. Only the pointer to the name is kept, so
        // callers have to pass string literals.
        return [this, name] { W.Action(QString::fromLatin1(name))->Execute(); };
    };
    W.AddAction(QStringLiteral("NationUp"), QStringLiteral("Up"), {},
                QStringLiteral("Move up|Move section up on the current level"), forward("OrderUp"))
        ->setIcon(LumkoIcon("go-up", "move-up.svg"));
    W.AddAction(QStringLiteral("NationDown"), QStringLiteral("Down"), {},
                QStringLiteral("Move down|Move section down on the current level"),
                forward("OrderDown"))
        ->setIcon(LumkoIcon("go-down", "move-down.svg"));
    // Calls RunOrder directly, as no Order entry exists to forward to. Without a place for the
    // section RunOrder simply returns, so a click then changes nothing.
    W.AddAction(QStringLiteral("NationLeft"), QStringLiteral("Shift left"), {},
                QStringLiteral("Move left|Make section child of parent section"),
                [this] { RunOrder(TOrderCommand::ShiftLeft); })
        ->setIcon(LumkoIcon("format-indent-less", "move-left.svg"));
    W.AddAction(QStringLiteral("NationRight"), QStringLiteral("Shift right"), {},
                QStringLiteral("Move right|Make section child of prevouse section"),
                forward("OrderMakePrevsChild"))
        ->setIcon(LumkoIcon("format-indent-more", "move-right.svg"));
}

void TTreeMoves::CreateEntries() {
    const std::pair<const char*, const char*> menus[] = {{"NaviMenu", "NaviOrderMenu"},
                                                         {"TVPopup", "TVOrderMenu"}};
    // The same rows fill the navigation menu and the tree's popup, so a new row in OrderEntries
    // shows up in both without further work.
    for (const auto& [menu, name] : menus) {
        QMenu* order = W.AddSubmenu(QString::fromLatin1(menu), QStringLiteral("Order"),
                                    QStringLiteral("Order"), QString::fromLatin1(name));
        for (const TOrderEntry& e : OrderEntries) {
            order->addAction(W.Action(QString::fromLatin1(e.Name)));
            if (SeparatorAfter(e.Name))
                order->addSeparator();
        }
    }

    const QString bar = QStringLiteral("ToolBarN");
    const QString slot = QStringLiteral("Move");
    W.AddEntry(bar, slot, W.Action(QStringLiteral("NationUp")));
    W.AddEntry(bar, slot, W.Action(QStringLiteral("NationDown")));
    // The toolbar is the separator's parent and deletes it. It goes into the same slot as the
    // buttons, between the vertical and the sideways pair.
    auto* separator = new QAction(W.ToolBar(bar));
    separator->setSeparator(true);
    W.AddEntry(bar, slot, separator);
    W.AddEntry(bar, slot, W.Action(QStringLiteral("NationLeft")));
    W.AddEntry(bar, slot, W.Action(QStringLiteral("NationRight")));
}

// The place is worked out before anything is touched: when there is none, no edit is committed, no
// undo step is opened and the notebook is not marked modified.
void TTreeMoves::RunOrder(TOrderCommand command, bool suspendRedraw) {
    TSectionTree& tree = W.Tree();
    TTreeNode* const s = tree.Selected();
    const auto place = OrderPlace(command, s);
    if (!place)
        return;
    // A name being typed belongs to the section before it moves.
    W.TreeView().CommitEdit();
    TSectionTreeView& tv = W.TreeView();
    // Painting is switched off only if it was on. When a caller has already suspended it, redraw
    // is false and the view is left suspended for that caller to restore.
    const bool redraw = suspendRedraw && tv.updatesEnabled();
    if (redraw)
        tv.setUpdatesEnabled(false);
    // The destructor turns painting on again on every way out, an exception from the move
    // included; otherwise the tree would stay frozen. It runs after scrollTo, so the move and the
    // scroll appear together.
    struct TRedraw {
        TSectionTreeView& View;
        bool On;
        ~TRedraw() {
            if (On)
                View.setUpdatesEnabled(true);
        }
    } restore{tv, redraw};
    {
        // The inner block ends the step's lifetime right after the move, before the view scrolls
        // and the notebook is marked.
        TTreeUndo::TStep step(W.Notebook().TreeUndo(), "move");
        MoveSection(tree, s, *place);
    }
    // The index is fetched after the move, because it has to describe the section's new row and
    // parent.
    tv.scrollTo(W.Model().IndexFromNode(s));
    W.SetModified(true);
}

// The dragged section is not passed in: it is taken from the tree's selection, so the selection
// must still be on it when the drop arrives.
void TTreeMoves::TVDragDrop(TTreeNode* target, TDropRegion region) {
    TSectionTree& tree = W.Tree();
    TTreeNode* const s = tree.Selected();
    if (!s)
        return;
    // DropPlace knows only the target and the region, not which section is dragged.
    const auto place = DropPlace(region, target);
    if (!place)
        return;
    TTreeUndo::TStep step(W.Notebook().TreeUndo(), "move");
    // Unlike RunOrder, a drop marks the notebook modified only when MoveSection returns true.
    if (MoveSection(tree, s, *place))
        W.SetModified(true);
}
