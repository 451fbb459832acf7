/*
 * Registers the Navigator's sort, quick sort and list commands with the workbench and carries them
 * out on the notebook's section tree. Each command first commits an open name editor, then holds a
 * tree-undo step in a local variable while the tree changes. Sorting is left to the dialog or to
 * the quick-sort helper, while a list is inserted here in chunks, with a progress dialog once it
 * takes long enough. The notebook is marked modified only when a command has gone through.
 */
#include "navigator/SortCommands.h"

#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <memory>

#include "core/Notebook.h"
#include "navigator/SectionTreeView.h"
#include "navigator/uListg.h"
#include "navigator/uSort.h"
#include "shell/Actions.h"

TSortCommands::TSortCommands(TWorkbench& workbench) : W(workbench) {
    W.AddAction(QStringLiteral("NaviSort"), QStringLiteral("Sort..."),
                QKeySequence(Qt::SHIFT | Qt::Key_F4), {}, [this] { NaviSortExecute(); });
    W.AddAction(QStringLiteral("NaviCreateList"), QStringLiteral("List..."),
                QKeySequence(Qt::Key_F6), {}, [this] { NaviCreateListExecute(); });
    W.AddEntry(QStringLiteral("NaviMenu"), QStringLiteral("Sort"), W.Action(QStringLiteral("NaviSort")));
    W.AddEntry(QStringLiteral("NaviMenu"), QStringLiteral("List"),
               W.Action(QStringLiteral("NaviCreateList")));
    // The second lambda asks the same QuickSortParent that the command uses, so both agree on what
    // can be sorted.
    W.AddAction(
        QStringLiteral("NaviQSort"), QStringLiteral("Quick sort"), {},
        QStringLiteral("Quick sort|Sort the subsections of the section by name"),
        [this] { NaviQSortExecute(); },
        [this] { return W.TreeUsable() && QuickSortParent().has_value(); });
    W.AddEntry(QStringLiteral("TVPopup"), QStringLiteral("QSort"),
               W.Action(QStringLiteral("NaviQSort")));
}

// The result has three cases: a node whose children are to be sorted, nullptr for the root level,
// and nullopt for nothing to sort. Test has_value() rather than the pointer, because nullptr is a
// valid answer.
std::optional<TTreeNode*> TSortCommands::QuickSortParent() const {
    TTreeNode* const s = W.Tree().Selected();
    if (!s)
        return std::nullopt;
    if (s->Count() > 1)
        return s;
    // A childless root section stands for its own level: with 3 roots the answer is nullptr. A
    // root with exactly one child falls through to nullopt, as does a childless section deeper
    // down.
    if (!s->HasChildren() && !s->Parent() && W.Tree().RootCount() > 1)
        return nullptr;
    return std::nullopt;
}

void TSortCommands::NaviQSortExecute() {
    W.TreeView().CommitEdit();
    const auto parent = QuickSortParent();
    if (!parent)
        return;
    TTreeUndo::TStep step(W.Notebook().TreeUndo(), "sort");
    QuickSortSections(W.Notebook(), *parent);
    W.SetModified(true);
}

void TSortCommands::NaviSortExecute() {
    // A name being typed counts before the tree changes.
    W.TreeView().CommitEdit();
    TTreeUndo::TStep step(W.Notebook().TreeUndo(), "sort");
    if (ShowSortDialog(W.Notebook(), W.Window()) == QDialog::Accepted)
        W.SetModified(true);
}

void TSortCommands::NaviCreateListExecute() {
    W.TreeView().CommitEdit();
    std::vector<std::string> lines;
    TListPosition position = TListPosition::Under;
    if (ShowListDialog(lines, position, W.Notebook().CodePage, W.Window()) != QDialog::Accepted)
        return;
    // Opened only after the dialog is accepted, so cancelling it starts no step.
    TTreeUndo::TStep step(W.Notebook().TreeUndo(), "list");
    InsertList(std::move(lines), position);
}

// Returns false only when the user cancels; an empty list returns true and changes nothing. With
// no selection, position is ignored and the names go after the last root.
bool TSortCommands::InsertList(std::vector<std::string> names, TListPosition position) {
    TNotebook& notebook = W.Notebook();
    TSectionTree& tree = notebook.Tree();
    TTreeNode* const s = tree.Selected();
    TTreeNode* parent = nullptr;
    int row = tree.RootCount();
    if (s) {
        // For a section at index 2 with 4 children, Under gives row 3 and Before row 2 in its
        // parent, while LevelDown gives row 4 inside it, after the last child.
        switch (position) {
        case TListPosition::Under:
            parent = s->Parent();
            row = s->Index() + 1;
            break;
        case TListPosition::Before:
            parent = s->Parent();
            row = s->Index();
            break;
        case TListPosition::LevelDown:
            parent = s;
            row = s->Count();
            break;
        }
    }
    const int total = static_cast<int>(names.size());
    if (total == 0)
        return true;

    // New sections are neither selected nor opened for renaming; the view redraws once.
    struct TRestore {
        TNotebook& Notebook;
        QWidget& View;
        // Read from the member above, so Notebook must stay declared first, and the struct must be
        // built before AddMode is set to 0. The destructor then restores it on every way out.
        int AddMode = Notebook.AddMode;
        ~TRestore() {
            Notebook.AddMode = AddMode;
            View.setUpdatesEnabled(true);
        }
    } restore{notebook, W.TreeView()};
    notebook.AddMode = 0;
    W.TreeView().setUpdatesEnabled(false);
    const bool wasModified = notebook.Modified();

    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<QProgressDialog> progress;
    // At least 1, since a chunk of zero would keep the loop from ever advancing.
    const int chunk = std::max(ChunkSize, 1);
    int done = 0;
    while (done < total) {
        const int n = std::min(chunk, total - done);
        std::vector<std::string> part(std::make_move_iterator(names.begin() + done),
                                      std::make_move_iterator(names.begin() + done + n));
        // With 250 names and chunks of 100, the calls insert at row, row + 100 and row + 200,
        // keeping the list's order.
        tree.InsertMany(parent, row + done, std::move(part));
        done += n;
        if (done == total)
            break;
        if (!progress && clock.elapsed() >= ProgressDelayMs) {
            progress = std::make_unique<QProgressDialog>(QStringLiteral("Creating sections..."),
                                                         QStringLiteral("Cancel"), 0, total,
                                                         W.Window());
            progress->setObjectName(QStringLiteral("ListProgress"));
            progress->setWindowTitle(QStringLiteral("List generation"));
            progress->setWindowModality(Qt::WindowModal);
            progress->setMinimumDuration(0);
            progress->show();
        }
        if (progress) {
            progress->setValue(done);
            // Lets the Cancel button be pressed; the window itself stays blocked.
            QCoreApplication::processEvents();
            if (progress->wasCanceled()) {
                // The new rows are contiguous: with row 3 and 200 done, rows 3 to 202 go.
                tree.DeleteRange(parent, row, row + done - 1);
                notebook.TreeUndo().Forget();
                notebook.SetModified(wasModified);
                return false;
            }
        }
    }
    if (progress)
        progress->setValue(total);
    // Sections made one level down become visible.
    if (s && s->HasChildren())
        tree.SetExpanded(s, true);
    W.SetModified(true);
    return true;
}
