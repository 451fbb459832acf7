// The section tree: an ordered forest of named nodes, each owning its TSection. It is the
// notebook's structure; views follow it through TTreeObserver, the notebook reacts to its
// events through TTreeEvents. Children are owned by their parent.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TSection;
class TSectionTree;

class TTreeNode {
public:
    explicit TTreeNode(std::string text);
    ~TTreeNode();
    TTreeNode(const TTreeNode&) = delete;
    TTreeNode& operator=(const TTreeNode&) = delete;

    const std::string& Text() const { return FText; }
    TTreeNode* Parent() const { return FParent; }
    int Count() const { return static_cast<int>(FChildren.size()); }
    bool HasChildren() const { return !FChildren.empty(); }
    TTreeNode* Child(int i) const { return FChildren[static_cast<size_t>(i)].get(); }
    // Position among its siblings.
    int Index() const { return FIndex; }
    int Level() const;
    TTreeNode* GetFirstChild() const { return FChildren.empty() ? nullptr : Child(0); }
    TTreeNode* GetLastChild() const { return FChildren.empty() ? nullptr : Child(Count() - 1); }
    TTreeNode* GetNextSibling() const;
    TTreeNode* GetPrevSibling() const;
    // Next node in pre-order, nullptr after the last one.
    TTreeNode* GetNext() const;
    // True when node is this node or one of its descendants.
    bool Contains(const TTreeNode* node) const;

    TSection* Data() const { return FData.get(); }
    void SetData(std::unique_ptr<TSection> data);
    std::unique_ptr<TSection> TakeData();

    int ImageIndex = 0;
    int SelectedIndex = 0;
    bool Expanded() const { return FExpanded; }

private:
    friend class TSectionTree;
    std::string FText;
    TSectionTree* FTree = nullptr;
    TTreeNode* FParent = nullptr;
    int FIndex = 0;
    bool FExpanded = false;
    std::vector<std::unique_ptr<TTreeNode>> FChildren;
    std::unique_ptr<TSection> FData;
};

// The events of the tree control; the notebook handles them.
class TTreeEvents {
public:
    virtual ~TTreeEvents() = default;
    // After a node was created, its text already set.
    virtual void TVAddition(TTreeNode* node) = 0;
    // Before a node goes away; once per node, also for subtrees and Clear.
    virtual void TVDeletion(TTreeNode* node) = 0;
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
    TTreeNode* AddRoot(std::string text);
    // Appends at the end of sibling's list.
    TTreeNode* Add(TTreeNode* sibling, std::string text);
    // Inserts directly before node.
    TTreeNode* Insert(TTreeNode* before, std::string text);
    TTreeNode* AddChild(TTreeNode* parent, std::string text);
    // Inserts at row of parent's children (nullptr parent: top level).
    TTreeNode* InsertAt(TTreeNode* parent, int row, std::string text);
    // Inserts one node per name at row of parent's children, in order, as one structural
    // change; TVAddition follows for each. Returns the first new node (nullptr for none).
    TTreeNode* InsertMany(TTreeNode* parent, int row, std::vector<std::string> names);
    // Deletes node with its subtree; a selection inside it moves to the next sibling, else the
    // parent, else the previous sibling, else nothing.
    void Delete(TTreeNode* node);
    void Clear();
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

    void SetText(TTreeNode* node, std::string text);
    void SetExpanded(TTreeNode* node, bool expanded);
    void SetExpandedAll(bool expanded);

    int RootCount() const { return static_cast<int>(FRoots.size()); }
    TTreeNode* Root(int i) const { return FRoots[static_cast<size_t>(i)].get(); }
    TTreeNode* GetFirstNode() const { return FRoots.empty() ? nullptr : Root(0); }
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
    friend class TTreeNode;
    using TChildren = std::vector<std::unique_ptr<TTreeNode>>;
    TChildren& SiblingsOf(TTreeNode* parent) { return parent ? parent->FChildren : FRoots; }
    TTreeNode* InsertNode(TTreeNode* parent, int row, std::string text);
    void Renumber(TChildren& list, size_t from);
    void DeleteEvents(TTreeNode* node);
    void InvalidateCache() const;
    template <class F> void Notify(F f);

    TChildren FRoots;
    int FCount = 0;
    TTreeNode* FSelected = nullptr;
    TTreeEvents* FEvents = nullptr;
    std::vector<TTreeObserver*> FObservers;
    int FResetDepth = 0;
    int FLayoutDepth = 0;
    mutable TTreeNode* FCacheNode = nullptr;
    mutable int FCacheIndex = -1;
};
