/*
 * Keeps undo and redo as two lists of steps, each step a series of operations written down from
 * the tree's observer calls. FRecording decides where a call goes: into the step opened by a
 * TStep, into the reverse step that Replay builds, or, when null, to code that drops the history
 * or marks it dirty. Undo and redo are the same Replay with the lists swapped, because reverting a
 * step through the tree records its opposite. Dirty insertions and namings must be claimed by
 * RecordInsertion before the next step, undo or redo, or Settle forgets the history.
 */
#include "core/TreeUndo.h"

#include <algorithm>
#include <stdexcept>

#include "core/Errors.h"

namespace {
constexpr const char* MsgUndoLost = "The tree no longer matches the undo steps; they are forgotten";
}

TTreeUndo::TTreeUndo(TSectionTree& tree) : FTree(tree) {
    FTree.AddObserver(this);
}

TTreeUndo::~TTreeUndo() {
    FTree.RemoveObserver(this);
}

// FRecording is tested as well as the depth, so a TStep opened while Replay runs joins the
// replay's step instead of starting its own.
TTreeUndo::TStep::TStep(TTreeUndo& undo, std::string caption)
    : FUndo(undo), FOuter(undo.FDepth == 0 && !undo.FRecording) {
    if (!FOuter) {
        ++FUndo.FDepth;
        return;
    }
    FUndo.Settle();
    FUndo.FOpen = TStepData{std::move(caption), FUndo.SelectionPath(), {}};
    FUndo.FRecording = &FUndo.FOpen;
    FUndo.FDepth = 1;
}

TTreeUndo::TStep::~TStep() {
    if (--FUndo.FDepth > 0 || !FOuter)
        return;
    FUndo.FRecording = nullptr;
    if (FUndo.FOpen.Ops.empty())
        return;
    // The first FUndo is this step's reference to the TTreeUndo, the second that object's list of
    // undo steps. An empty step has returned above, so it leaves the redo list intact.
    FUndo.Push(FUndo.FUndo, std::move(FUndo.FOpen));
    FUndo.FOpen = {};
    FUndo.FRedo.clear();
}

void TTreeUndo::RecordInsertion(TTreeNode* first, std::string caption, int count) {
    // Inside a step BeginInsert has already written the insertion down; a second record would
    // remove the rows twice.
    if (FRecording || !first || count < 1)
        return;
    TStepData step{std::move(caption), FDirty ? FDirtySelection : SelectionPath(), {}};
    TOp op = MakeOp(TOpKind::Insert, PathOf(first->Parent()));
    op.Row = first->Index();
    // Last is inclusive: a first row of 2 with count 3 covers rows 2 to 4.
    op.Last = op.Row + count - 1;
    step.Ops.push_back(std::move(op));
    // Left set, this flag would make the next Settle clear the very step pushed below.
    FDirty = false;
    FDirtySelection.reset();
    Push(FUndo, std::move(step));
    FRedo.clear();
}

void TTreeUndo::Forget() {
    // The address tells a TStep's recording from a replay's. With no operations left, the TStep
    // destructor drops the step.
    if (FRecording == &FOpen)
        FOpen.Ops.clear();
}

std::string TTreeUndo::UndoCaption() const {
    return CanUndo() ? FUndo.back().Caption : std::string();
}

std::string TTreeUndo::RedoCaption() const {
    return CanRedo() ? FRedo.back().Caption : std::string();
}

TTreeNode* TTreeUndo::Undo() {
    return Replay(FUndo, FRedo);
}

TTreeNode* TTreeUndo::Redo() {
    return Replay(FRedo, FUndo);
}

void TTreeUndo::Clear() {
    FUndo.clear();
    FRedo.clear();
    FDirty = false;
    FDirtySelection.reset();
}

TTreeUndo::TOp TTreeUndo::MakeOp(TOpKind kind, TPath parent) {
    TOp op;
    op.Kind = kind;
    op.Parent = std::move(parent);
    return op;
}

// Collects rows from the node upwards, then reverses them: the third child of the second root
// gives {1, 2}. A null node gives the empty path, which Resolve turns back into null, the top
// level.
TTreeUndo::TPath TTreeUndo::PathOf(const TTreeNode* node) {
    TPath path;
    for (const TTreeNode* n = node; n; n = n->Parent())
        path.push_back(n->Index());
    std::reverse(path.begin(), path.end());
    return path;
}

TTreeNode* TTreeUndo::Resolve(const TPath& path) const {
    TTreeNode* node = nullptr;
    for (int row : path) {
        node = FTree.ChildAt(node, row);
        if (!node)
            throw ELumkoError(MsgUndoLost);
    }
    return node;
}

TTreeNode* TTreeUndo::ResolveNode(const TPath& parent, int row) const {
    TTreeNode* node = FTree.ChildAt(Resolve(parent), row);
    if (!node)
        throw ELumkoError(MsgUndoLost);
    return node;
}

std::optional<TTreeUndo::TPath> TTreeUndo::SelectionPath() const {
    if (TTreeNode* s = FTree.Selected())
        return PathOf(s);
    return std::nullopt;
}

void TTreeUndo::Revert(const TOp& op) {
    switch (op.Kind) {
    case TOpKind::Insert: {
        TTreeNode* parent = Resolve(op.Parent);
        // Rows count from 0, so Last equal to the count is already out of range. Remove below
        // accepts Row equal to the count, which inserts at the end.
        if (op.Last >= (parent ? parent->Count() : FTree.RootCount()))
            throw ELumkoError(MsgUndoLost);
        FTree.DeleteRange(parent, op.Row, op.Last);
        break;
    }
    case TOpKind::Remove: {
        TTreeNode* parent = Resolve(op.Parent);
        if (op.Row > (parent ? parent->Count() : FTree.RootCount()))
            throw ELumkoError(MsgUndoLost);
        InsertSections(FTree, parent, op.Row, op.Sections);
        break;
    }
    case TOpKind::Move:
        FTree.Move(ResolveNode(op.Parent, op.Row), Resolve(op.Target), op.TargetRow);
        break;
    case TOpKind::Permute: {
        // Order must hold each number from 0 to n-1 once, as its values index inverse. {2, 0, 1}
        // gives {1, 2, 0}.
        std::vector<int> inverse(op.Order.size());
        for (size_t i = 0; i < op.Order.size(); ++i)
            inverse[static_cast<size_t>(op.Order[i])] = static_cast<int>(i);
        FTree.Permute(Resolve(op.Parent), inverse);
        break;
    }
    case TOpKind::Rename:
        FTree.SetText(ResolveNode(op.Parent, op.Row), op.Name);
        break;
    }
}

TTreeNode* TTreeUndo::Replay(std::deque<TStepData>& from, std::deque<TStepData>& to) {
    Settle();
    // An undo or redo asked for while a step is being recorded does nothing.
    if (from.empty() || FRecording)
        return nullptr;
    TStepData step = std::move(from.back());
    from.pop_back();
    // What the reversal does is written down as it happens: that is the step that redoes it.
    TStepData back{step.Caption, SelectionPath(), {}};
    FRecording = &back;
    bool layout = false;
    try {
        // A path fits the tree as it was right after its own operation, so the newest operation
        // has to be reverted first.
        for (auto it = step.Ops.rbegin(); it != step.Ops.rend(); ++it) {
            // Consecutive sorts of sibling lists reach the views as one layout change.
            const bool permute = it->Kind == TOpKind::Permute;
            if (permute != layout) {
                if (permute)
                    FTree.BeginLayout();
                else
                    FTree.EndLayout();
                layout = permute;
            }
            Revert(*it);
        }
    } catch (const std::logic_error&) {
        if (layout)
            FTree.EndLayout();
        // FRecording points at the local back and must not outlive it. The tree may be half
        // reverted by now, so no kept step can be relied on to fit.
        FRecording = nullptr;
        Clear();
        throw ELumkoError(MsgUndoLost);
    } catch (...) {
        if (layout)
            FTree.EndLayout();
        FRecording = nullptr;
        Clear();
        throw;
    }
    if (layout)
        FTree.EndLayout();
    FRecording = nullptr;
    Push(to, std::move(back));
    if (!step.Selection)
        return nullptr;
    // The step is already reverted and pushed here, so a selection path that no longer resolves
    // just means nothing to select.
    try {
        return Resolve(*step.Selection);
    } catch (const ELumkoError&) {
        return nullptr;
    }
}

void TTreeUndo::Push(std::deque<TStepData>& list, TStepData step) {
    list.push_back(std::move(step));
    while (list.size() > Capacity)
        list.pop_front();
}

void TTreeUndo::Unrecorded() {
    Clear();
}

void TTreeUndo::Settle() {
    if (FDirty)
        Clear();
}

void TTreeUndo::BeginInsert(TTreeNode* parent, int first, int last) {
    if (!FRecording) {
        // Keeps the selection from before the first unclaimed change; later ones in the same
        // import must not overwrite it.
        if (!FDirty) {
            FDirty = true;
            FDirtySelection = SelectionPath();
        }
        return;
    }
    TOp op = MakeOp(TOpKind::Insert, PathOf(parent));
    op.Row = first;
    op.Last = last;
    FRecording->Ops.push_back(std::move(op));
}

void TTreeUndo::BeginRemove(TTreeNode* parent, int first, int last) {
    // Unlike an insertion, a removal outside a step cannot be claimed afterwards, so the history
    // goes at once.
    if (!FRecording)
        return Unrecorded();
    TOp op = MakeOp(TOpKind::Remove, PathOf(parent));
    op.Row = first;
    // The rows are still in the tree at this point, which is what lets their subtrees be copied.
    TTreeNode* n = FTree.ChildAt(parent, first);
    for (int row = first; n && row <= last; ++row, n = n->GetNextSibling())
        AppendSubtree(n, op.Sections);
    FRecording->Ops.push_back(std::move(op));
}

void TTreeUndo::BeginMove(TTreeNode* from, int row, TTreeNode* /*to*/, int /*destRow*/) {
    if (!FRecording)
        return Unrecorded();
    // The node is held by pointer because its new parent and row are read from it in EndMove, once
    // the move is done.
    FMoving = FTree.ChildAt(from, row);
    FMovedFrom = from;
    FMovedRow = row;
}

void TTreeUndo::EndMove() {
    if (!FMoving || !FRecording)
        return;
    TTreeNode* const node = FMoving;
    FMoving = nullptr;
    TOp op = MakeOp(TOpKind::Move, PathOf(node->Parent()));
    op.Row = node->Index();
    // Taken after the move, like the other path, so both fit the same tree. Moving D to row 1 in
    // A, B, C, D gives A, D, B, C and a TargetRow of 3 + 1 = 4, the end of the list.
    op.Target = PathOf(FMovedFrom);
    // Moving back counts the row before the move, with the node still in the list.
    op.TargetRow = FMovedRow + (node->Parent() == FMovedFrom && node->Index() < FMovedRow ? 1 : 0);
    FRecording->Ops.push_back(std::move(op));
}

void TTreeUndo::BeginReset() {
    Clear();
    // Clear leaves the open step alone, so its operations, which describe the tree before the
    // reset, are dropped here.
    FOpen.Ops.clear();
}

// Relies on being called before the text changes, since node->Text() is stored as the old name.
void TTreeUndo::TextChanging(TTreeNode* node) {
    if (!FRecording) {
        if (!FDirty) {
            FDirty = true;
            FDirtySelection = SelectionPath();
        }
        return;
    }
    // A new section taking its first name is part of adding it.
    if (node->Text().empty())
        return;
    TOp op = MakeOp(TOpKind::Rename, PathOf(node->Parent()));
    op.Row = node->Index();
    op.Name = node->Text();
    FRecording->Ops.push_back(std::move(op));
}

void TTreeUndo::ChildrenPermuted(TTreeNode* parent, const std::vector<int>& order) {
    if (!FRecording)
        return Unrecorded();
    TOp op = MakeOp(TOpKind::Permute, PathOf(parent));
    op.Order = order;
    FRecording->Ops.push_back(std::move(op));
}
