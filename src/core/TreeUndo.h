// Undo and redo of changes to the section tree. It watches the tree and writes down what each
// change did, in places (rows from the top level down) rather than nodes, and what it
// needs to put it back: the removed subtrees, the old names, the orders a sort undid. So
// undoing costs what the change cost: a move is moved back, a sort is permuted back.
// The tree must outlive it; it registers as one of the tree's observers.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "core/DeletedSections.h"
#include "core/SectionTree.h"

class TTreeUndo : private TTreeObserver {
public:
    static constexpr size_t Capacity = 100;

    explicit TTreeUndo(TSectionTree& tree);
    ~TTreeUndo() override;
    TTreeUndo(const TTreeUndo&) = delete;
    TTreeUndo& operator=(const TTreeUndo&) = delete;

    // Everything the tree does while a TStep lives is one step, named caption ("move" for
    // "Undo move"); the selection at its start is the one undoing it brings back. A nested
    // TStep joins the outer one; a step in which the tree did not change is dropped. A new
    // step forgets what was undone. A structural change made outside every step forgets
    // all steps, since they would no longer fit the tree (a load or a new notebook does so).
    class TStep {
    public:
        TStep(TTreeUndo& undo, std::string caption);
        ~TStep();
        TStep(const TStep&) = delete;
        TStep& operator=(const TStep&) = delete;

    private:
        TTreeUndo& FUndo;
        bool FOuter;
    };

    // For an insertion made outside a step (an import, a paste: sections built in a way of
    // their own): call it right after the new subtrees are in the tree, count of them from
    // first on among their siblings, with no other change to the tree since the last step.
    // Undoing then removes them as one step named caption ("import" for "Undo import"); the
    // insertions and namings that made them count as that step instead of forgetting the
    // steps before. The selection before the first of them is the one undoing brings back.
    void RecordInsertion(TTreeNode* first, std::string caption, int count = 1);

    // Inside a step whose changes the caller has taken back itself (a cancelled operation):
    // nothing of it is kept.
    void Forget();

    bool CanUndo() const { return !FDirty && !FUndo.empty(); }
    bool CanRedo() const { return !FDirty && !FRedo.empty(); }
    // The newest step's caption; empty when there is none.
    std::string UndoCaption() const;
    std::string RedoCaption() const;
    size_t UndoCount() const { return FUndo.size(); }

    // Puts the tree back as it was before the newest step, which goes to the redo list;
    // returns the section that was selected before it (nullptr for none or nothing undone).
    // The tree's events run as for any change: the caller keeps new sections from being
    // selected or renamed one by one, and selects the returned one. When a step no longer
    // fits the tree (a bug elsewhere), ELumkoError, and every step is forgotten.
    TTreeNode* Undo();
    // Does the newest undone step again; returns the section selected when it was undone.
    TTreeNode* Redo();
    void Clear();

private:
    using TPath = std::vector<int>;
    enum class TOpKind { Insert, Remove, Move, Permute, Rename };
    // One change as the tree reported it, with what its reversal needs. Paths name the
    // places as the tree was right after the change.
    struct TOp {
        TOpKind Kind = TOpKind::Insert;
        TPath Parent;  // the list changed (Move: where the node is now)
        int Row = 0;   // first row (Move, Rename: the node's row)
        int Last = 0;  // Insert: last row
        std::vector<TDeletedSection> Sections; // Remove: the subtrees removed
        TPath Target;  // Move: the parent it came from
        int TargetRow = 0; // Move: the row to move it to, counted before the move
        std::vector<int> Order; // Permute: as TSectionTree::Permute took it
        std::string Name;       // Rename: the old name
    };
    struct TStepData {
        std::string Caption;
        std::optional<TPath> Selection;
        std::vector<TOp> Ops;
    };

    static TOp MakeOp(TOpKind kind, TPath parent);
    static TPath PathOf(const TTreeNode* node);
    TTreeNode* Resolve(const TPath& path) const;
    TTreeNode* ResolveNode(const TPath& parent, int row) const;
    std::optional<TPath> SelectionPath() const;
    void Revert(const TOp& op);
    TTreeNode* Replay(std::deque<TStepData>& from, std::deque<TStepData>& to);
    void Push(std::deque<TStepData>& list, TStepData step);
    // A change outside every step: what is kept no longer fits.
    void Unrecorded();
    void Settle();

    // TTreeObserver
    void BeginInsert(TTreeNode* parent, int first, int last) override;
    void BeginRemove(TTreeNode* parent, int first, int last) override;
    void BeginMove(TTreeNode* from, int row, TTreeNode* to, int destRow) override;
    void EndMove() override;
    void BeginReset() override;
    void TextChanging(TTreeNode* node) override;
    void ChildrenPermuted(TTreeNode* parent, const std::vector<int>& order) override;

    TSectionTree& FTree;
    std::deque<TStepData> FUndo; // newest last
    std::deque<TStepData> FRedo;
    // The step being written down, by a TStep or by undoing and redoing.
    TStepData* FRecording = nullptr;
    TStepData FOpen;
    int FDepth = 0;
    // Insertions and namings happened outside a step; RecordInsertion may still claim them.
    bool FDirty = false;
    std::optional<TPath> FDirtySelection;
    // Between BeginMove and EndMove.
    TTreeNode* FMoving = nullptr;
    TTreeNode* FMovedFrom = nullptr;
    int FMovedRow = 0;
};
