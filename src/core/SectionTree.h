// The section tree: an ordered forest of named nodes, each owning its TSection. It is the
// notebook's structure; views follow it through TTreeObserver, the notebook reacts to its
// events through TTreeEvents. Children are owned by their parent.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/uSection.h"

class TSectionTree;

// A node's name: up to 13 bytes inside the node, a longer one in a heap block of its size.
// Names are short as a rule, and a notebook may hold millions of them.
class TNodeText {
public:
    TNodeText() noexcept { FBytes[Inline] = 0; }
    ~TNodeText() { Release(); }
    TNodeText(const TNodeText&) = delete;
    TNodeText& operator=(const TNodeText&) = delete;

    // ERangeError from 4 GiB on.
    void Assign(std::string_view text);
    std::string_view View() const noexcept;

private:
    static constexpr size_t Inline = 13;
    static constexpr unsigned char OnHeap = 0xFF;
    void Release() noexcept;
    // Inline: the bytes, then their count at [Inline]. On the heap: the pointer and a 32-bit
    // size, OnHeap at [Inline].
    unsigned char FBytes[Inline + 1];
};

// A node with its section. Siblings form a ring through their next links, in which the last
// one points back at the first (marked in the link's low bit); a parent holds its last child.
// So appending, the first child and the count cost one step, and a node costs no allocation
// beyond itself (and its name or text when they are long).
class TTreeNode {
public:
    TTreeNode(const TTreeNode&) = delete;
    TTreeNode& operator=(const TTreeNode&) = delete;

    std::string_view Text() const { return FText.View(); }
    TTreeNode* Parent() const { return FParent; }
    int Count() const { return FLast ? FLast->Index() + 1 : 0; }
    bool HasChildren() const { return FLast != nullptr; }
    // Walks the children from the first; TSectionTree::ChildAt is quick for look-ups in order.
    TTreeNode* Child(int i) const;
    // Position among its siblings.
    int Index() const { return static_cast<int>(FIndex); }
    int Level() const;
    TTreeNode* GetFirstChild() const { return FLast ? FLast->RingNext() : nullptr; }
    TTreeNode* GetLastChild() const { return FLast; }
    TTreeNode* GetNextSibling() const {
        return (FNext & LastMark) ? nullptr : reinterpret_cast<TTreeNode*>(FNext);
    }
    // Walks the ring of siblings.
    TTreeNode* GetPrevSibling() const;
    // Next node in pre-order, nullptr after the last one.
    TTreeNode* GetNext() const;
    // True when node is this node or one of its descendants.
    bool Contains(const TTreeNode* node) const;

    TSection* Data() const { return &FSection; }
    bool Expanded() const { return FExpanded; }

private:
    friend class TSectionTree;
    static constexpr uintptr_t LastMark = 1;
    explicit TTreeNode(TTreeNode* parent) : FExpanded(false), FParent(parent) {}
    ~TTreeNode() = default;
    // The next sibling, or the first one after the last.
    TTreeNode* RingNext() const { return reinterpret_cast<TTreeNode*>(FNext & ~LastMark); }

    // The section first: its tail padding takes the index.
    [[no_unique_address]] mutable TSection FSection;
    uint32_t FIndex : 31 = 0;
    uint32_t FExpanded : 1;
    TNodeText FText;

public:
    int8_t ImageIndex = 0;
    int8_t SelectedIndex = 0;

private:
    TTreeNode* FParent;
    TTreeNode* FLast = nullptr;
    uintptr_t FNext = 0;
};

// The events of the tree control; the notebook handles them.
class TTreeEvents {
public:
    virtual ~TTreeEvents() = default;
    // After a node was created, its text already set.
    virtual void TVAddition(TTreeNode* node) = 0;
    // Before a node goes away; once per node, also for subtrees and Clear.
    virtual void TVDeletion(TTreeNode* node) = 0;
    // Before every node goes away at once (TSectionTree::Exchange), in place of TVDeletion for
    // each: afterwards nothing may point at any of them, as they are freed elsewhere.
    virtual void TVDeletionAll() = 0;
    // The selection is about to move away from the selected node (to node).
    virtual void TVChanging(TTreeNode* node) = 0;
    // The selection has moved to node.
    virtual void TVChange(TTreeNode* node) = 0;
};

// Structural notifications in the order an item model needs them. parent nullptr is the top
// level. Between BeginReset and EndReset no other structural notification arrives.
class TTreeObserver {
public:
    virtual ~TTreeObserver() = default;
    virtual void BeginInsert(TTreeNode* /*parent*/, int /*first*/, int /*last*/) {}
    virtual void EndInsert() {}
    virtual void BeginRemove(TTreeNode* /*parent*/, int /*first*/, int /*last*/) {}
    virtual void EndRemove() {}
    virtual void BeginMove(TTreeNode* /*from*/, int /*row*/, TTreeNode* /*to*/, int /*destRow*/) {}
    virtual void EndMove() {}
    virtual void BeginReset() {}
    virtual void EndReset() {}
    // Sibling lists are reordered in between; every node keeps its parent and subtree.
    virtual void BeginLayout() {}
    virtual void EndLayout() {}
    // Text, image or expanded state of a node changed.
    virtual void NodeChanged(TTreeNode* /*node*/) {}
    // The node's name is about to change; Text() still gives the old one.
    virtual void TextChanging(TTreeNode* /*node*/) {}
    // Inside a layout change: parent's children were reordered, order[i] being the old
    // position of the node now at i (as Permute takes it).
    virtual void ChildrenPermuted(TTreeNode* /*parent*/, const std::vector<int>& /*order*/) {}
    // Every node was expanded or collapsed at once.
    virtual void ExpandedAllChanged(bool /*expanded*/) {}
    virtual void SelectionChanged(TTreeNode* /*node*/) {}
    // The view should open the in-place editor on node.
    virtual void EditRequested(TTreeNode* /*node*/) {}
};

class TSectionTree {
public:
    TSectionTree();
    ~TSectionTree();
    TSectionTree(const TSectionTree&) = delete;
    TSectionTree& operator=(const TSectionTree&) = delete;

    // Both must outlive the tree or be reset to nullptr first.
    void SetEvents(TTreeEvents* events) { FEvents = events; }
    void AddObserver(TTreeObserver* observer);
    void RemoveObserver(TTreeObserver* observer);

    // Node creation; each fires TVAddition. A nullptr sibling or parent means the top level.
    TTreeNode* AddRoot(std::string_view text);
    // Appends at the end of sibling's list.
    TTreeNode* Add(TTreeNode* sibling, std::string_view text);
    // Inserts directly before node.
    TTreeNode* Insert(TTreeNode* before, std::string_view text);
    TTreeNode* AddChild(TTreeNode* parent, std::string_view text);
    // Inserts at row of parent's children (nullptr parent: top level).
    TTreeNode* InsertAt(TTreeNode* parent, int row, std::string_view text);
    // Inserts one node per name at row of parent's children, in order, as one structural
    // change; TVAddition follows for each. Returns the first new node (nullptr for none).
    TTreeNode* InsertMany(TTreeNode* parent, int row, std::vector<std::string> names);
    // One node of an outline: its depth below the parent it is inserted under, and its name.
    struct TOutlineNode {
        int Level;
        std::string_view Name;
    };
    // Inserts the subtrees an outline describes, in pre-order (the first at level 0, each at
    // most one level deeper than the one before), at row of parent's children, as one
    // structural change; TVAddition follows for each. Returns the new nodes in pre-order.
    // std::invalid_argument for an outline whose levels do not fit; nothing is inserted then.
    std::vector<TTreeNode*> InsertOutline(TTreeNode* parent, int row,
                                          const std::vector<TOutlineNode>& outline);
    // Deletes node with its subtree; a selection inside it moves to the next sibling, else the
    // parent, else the previous sibling, else nothing.
    void Delete(TTreeNode* node);
    void Clear();
    // Puts other's nodes in place of this tree's own, which go to other, as one reset: the
    // events see TVDeletionAll for the old nodes and TVAddition for each new one; the
    // selection is cleared. So the caller may free the old nodes wherever it likes. other
    // must have no events, observers or selection of its own.
    void Exchange(TSectionTree& other);
    // Deletes rows first..last of parent's children with their subtrees as one structural
    // change; a selection inside them moves as Delete's does.
    void DeleteRange(TTreeNode* parent, int first, int last);
    // Moves node (with its subtree) to row of newParent's children, counted before the move.
    void Move(TTreeNode* node, TTreeNode* newParent, int row);

    // Reorders parent's children: order[i] is the old position of the node that goes to
    // position i (a permutation). Every node keeps its subtree, and the selection stays.
    // Outside a layout bracket it is one on its own.
    void Permute(TTreeNode* parent, const std::vector<int>& order);
    // Bracket for several Permute calls: observers see one layout change.
    void BeginLayout();
    void EndLayout();

    void SetText(TTreeNode* node, std::string_view text);
    void SetExpanded(TTreeNode* node, bool expanded);
    void SetExpandedAll(bool expanded);

    int RootCount() const { return FLastRoot ? FLastRoot->Index() + 1 : 0; }
    TTreeNode* Root(int i) const { return ChildAt(nullptr, i); }
    // Child row of parent (nullptr: the top level), nullptr outside the rows. Look-ups in
    // ascending order under one parent, as an item view makes them, cost one step each.
    TTreeNode* ChildAt(const TTreeNode* parent, int row) const;
    TTreeNode* GetFirstNode() const { return FLastRoot ? FLastRoot->RingNext() : nullptr; }
    int Count() const { return FCount; }
    // Pre-order position; walks the tree.
    int AbsoluteIndex(const TTreeNode* node) const;
    // Node at a pre-order position; consecutive ascending look-ups cost one step each.
    TTreeNode* NodeAt(int index) const;
    // Calls f for every node in pre-order.
    void ForEach(const std::function<void(TTreeNode*)>& f) const;

    TTreeNode* Selected() const { return FSelected; }
    // Fires TVChanging and TVChange unless node already is the selection.
    void Select(TTreeNode* node);
    void BeginEdit(TTreeNode* node);

    // Bracket for replacing the whole tree: observers see one reset instead of row changes.
    void BeginReset();
    void EndReset();
    bool Resetting() const { return FResetDepth > 0; }

private:
    TTreeNode*& LastOf(TTreeNode* parent) { return parent ? parent->FLast : FLastRoot; }
    TTreeNode* InsertNode(TTreeNode* parent, int row, std::string_view text);
    // Puts a node that belongs to no list at row of parent's children.
    void Link(TTreeNode* node, TTreeNode* parent, int row);
    // Takes node out of its parent's children; its subtree stays with it.
    void Unlink(TTreeNode* node);
    // Splices a chain of new nodes (each already pointing at the next) into parent's ring at
    // row, numbering them and those after them.
    void LinkRun(TTreeNode* parent, int row, TTreeNode* head, TTreeNode* tail);
    // Frees an unlinked node and its subtree, without recursion or allocation.
    static void Free(TTreeNode* node);
    void FreeAll();
    void DeleteEvents(TTreeNode* node);
    void DeletionEvents(TTreeNode* from, const TTreeNode* end);
    void InvalidateCache() const;
    template <class F> void Notify(F f);

    TTreeNode* FLastRoot = nullptr;
    int FCount = 0;
    TTreeNode* FSelected = nullptr;
    TTreeEvents* FEvents = nullptr;
    std::vector<TTreeObserver*> FObservers;
    int FResetDepth = 0;
    int FLayoutDepth = 0;
    mutable TTreeNode* FCacheNode = nullptr;
    mutable int FCacheIndex = -1;
    // Where ChildAt last arrived; cleared when nodes are freed.
    mutable TTreeNode* FChildHint = nullptr;
};

// Calls f(node, level) in pre-order without walking up for each node's level.
template <class F> inline void ForEachWithLevel(const TSectionTree& tree, F f) {
    int level = 0;
    for (TTreeNode* n = tree.GetFirstNode(); n;) {
        f(n, level);
        if (n->HasChildren()) {
            n = n->GetFirstChild();
            ++level;
            continue;
        }
        while (n && !n->GetNextSibling()) {
            n = n->Parent();
            --level;
        }
        if (n)
            n = n->GetNextSibling();
    }
}
