/*
 * Keeps an ordered tree of sections in which siblings form a ring: the parent, or the tree for
 * top-level nodes, points at the last one, whose FNext leads back to the first with LastMark set.
 * Link, LinkRun, Unlink and DeleteRange relink these rings and keep FIndex counting up from 0.
 * Structural edits tell observers before and after the links change, except during a reset, while
 * FEvents hears of added, deleted and selected nodes. FChildHint and the FCacheNode pair remember
 * recent lookups, so an edit that moves or frees nodes must leave them valid or drop them.
 */
#include "core/SectionTree.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "core/Errors.h"
#include "core/uSection.h"

// The byte at Inline is either the length of a name stored in place or OnHeap. Setting it to 0
// leaves an empty name, so a second call frees nothing.
void TNodeText::Release() noexcept {
    if (FBytes[Inline] != OnHeap)
        return;
    char* data = nullptr;
    std::memcpy(&data, FBytes, sizeof data);
    delete[] data;
    FBytes[Inline] = 0;
}

void TNodeText::Assign(std::string_view text) {
    // Built aside first: text may be this very name, and a failed allocation keeps the old one.
    unsigned char next[sizeof FBytes] = {};
    if (text.size() <= Inline) {
        std::memcpy(next, text.data(), text.size());
        next[Inline] = static_cast<unsigned char>(text.size());
    } else {
        // The heap form keeps its length in 32 bits after the pointer, so a longer name is refused
        // before anything is allocated.
        if (text.size() > std::numeric_limits<uint32_t>::max())
            throw ERangeError();
        char* data = new char[text.size()];
        std::memcpy(data, text.data(), text.size());
        const auto size = static_cast<uint32_t>(text.size());
        std::memcpy(next, &data, sizeof data);
        std::memcpy(next + sizeof data, &size, sizeof size);
        next[Inline] = OnHeap;
    }
    // The old buffer goes only after the bytes of text have been copied, since text may point into
    // it.
    Release();
    std::memcpy(FBytes, next, sizeof FBytes);
}

// The view points into the node itself or its heap buffer, so it holds only until the name is next
// assigned or released.
std::string_view TNodeText::View() const noexcept {
    if (FBytes[Inline] != OnHeap)
        return {reinterpret_cast<const char*>(FBytes), FBytes[Inline]};
    const char* data = nullptr;
    uint32_t size = 0;
    std::memcpy(&data, FBytes, sizeof data);
    std::memcpy(&size, FBytes + sizeof data, sizeof size);
    return {data, size};
}

// The last child is reached directly; another one is found by walking from the first, so the cost
// grows with i. Unlike ChildAt, this leaves no hint for the next call.
TTreeNode* TTreeNode::Child(int i) const {
    if (!FLast || i < 0 || i > FLast->Index())
        return nullptr;
    if (i == FLast->Index())
        return FLast;
    TTreeNode* n = FLast->RingNext();
    while (n->Index() < i)
        n = n->RingNext();
    return n;
}

int TTreeNode::Level() const {
    int level = 0;
    for (const TTreeNode* p = FParent; p; p = p->FParent)
        ++level;
    return level;
}

// Links run forward only, so this goes round the ring until it meets the node that points here.
// Without the test for index 0 the first sibling would get the last one as its predecessor.
TTreeNode* TTreeNode::GetPrevSibling() const {
    if (FIndex == 0)
        return nullptr;
    TTreeNode* n = RingNext();
    while (n->RingNext() != this)
        n = n->RingNext();
    return n;
}

// Pre-order step: the first child if there is one, else the next sibling of this node or of the
// nearest ancestor that has one; nullptr after the last node.
TTreeNode* TTreeNode::GetNext() const {
    if (FLast)
        return FLast->RingNext();
    for (const TTreeNode* n = this; n; n = n->FParent)
        if (TTreeNode* sibling = n->GetNextSibling())
            return sibling;
    return nullptr;
}

// A node contains itself, and nullptr is contained in nothing. Move relies on both: the first bars
// a node from becoming its own parent, the second lets it go to the top level.
bool TTreeNode::Contains(const TTreeNode* node) const {
    for (; node; node = node->FParent)
        if (node == this)
            return true;
    return false;
}

TSectionTree::TSectionTree() = default;

TSectionTree::~TSectionTree() {
    // The tree goes away with its owner: no events, the sections die with their nodes.
    FEvents = nullptr;
    FObservers.clear();
    FreeAll();
}

void TSectionTree::AddObserver(TTreeObserver* observer) {
    FObservers.push_back(observer);
}

void TSectionTree::RemoveObserver(TTreeObserver* observer) {
    FObservers.erase(std::remove(FObservers.begin(), FObservers.end(), observer), FObservers.end());
}

// The loop runs over FObservers itself, so an observer must not be added or removed from within a
// notice.
template <class F> void TSectionTree::Notify(F f) {
    for (TTreeObserver* o : FObservers)
        f(o);
}

void TSectionTree::InvalidateCache() const {
    FCacheNode = nullptr;
    FCacheIndex = -1;
}

TTreeNode* TSectionTree::ChildAt(const TTreeNode* parent, int row) const {
    const TTreeNode* last = parent ? parent->FLast : FLastRoot;
    if (!last || row < 0 || row > last->Index())
        return nullptr;
    if (row == last->Index())
        return const_cast<TTreeNode*>(last);
    TTreeNode* n = last->RingNext();
    // The hint helps only in the same list and at or before row, as the ring cannot be walked
    // back. With the hint at 40, row 42 takes two steps instead of 42.
    if (FChildHint && FChildHint->FParent == parent && FChildHint->Index() <= row)
        n = FChildHint;
    while (n->Index() < row)
        n = n->RingNext();
    FChildHint = n;
    return n;
}

// Puts a detached node, with any children it has, into parent's list; a row past the end appends
// and one below 0 prepends. FCount and the pre-order cache are left to the caller.
void TSectionTree::Link(TTreeNode* node, TTreeNode* parent, int row) {
    TTreeNode*& last = LastOf(parent);
    node->FParent = parent;
    if (!last) {
        node->FNext = reinterpret_cast<uintptr_t>(node) | TTreeNode::LastMark;
        node->FIndex = 0;
        last = node;
        return;
    }
    const int count = last->Index() + 1;
    if (row >= count) {
        // The new node takes over the marked link to the first sibling and the old last gets a
        // plain one, so the ring keeps exactly one LastMark.
        node->FNext = last->FNext;
        last->FNext = reinterpret_cast<uintptr_t>(node);
        node->FIndex = static_cast<uint32_t>(count);
        last = node;
        return;
    }
    if (row <= 0) {
        node->FNext = reinterpret_cast<uintptr_t>(last->RingNext());
        last->FNext = reinterpret_cast<uintptr_t>(node) | TTreeNode::LastMark;
        row = 0;
    } else {
        TTreeNode* prev = ChildAt(parent, row - 1);
        node->FNext = prev->FNext;
        prev->FNext = reinterpret_cast<uintptr_t>(node);
    }
    // Everything from the new node on is renumbered: inserted at row 1 of three, it gets 1 and the
    // old rows 1 and 2 become 2 and 3.
    for (TTreeNode* n = node; n; n = n->GetNextSibling())
        n->FIndex = static_cast<uint32_t>(row++);
}

// Takes node out of its list with its subtree still attached, ready for Link or Free. FCount does
// not change here.
void TSectionTree::Unlink(TTreeNode* node) {
    if (FChildHint == node)
        FChildHint = nullptr;
    TTreeNode*& last = LastOf(node->FParent);
    const int row = node->Index();
    TTreeNode* prev = row > 0 ? ChildAt(node->FParent, row - 1) : nullptr;
    TTreeNode* next = node->GetNextSibling();
    if (node == last) {
        // Without a previous sibling the node was alone, and the list becomes empty; otherwise
        // prev inherits the marked link to the first.
        if (prev)
            prev->FNext = node->FNext;
        last = prev;
    } else if (prev) {
        prev->FNext = node->FNext;
    } else {
        // The first sibling goes, so the last one's link back must lead to the second.
        last->FNext = reinterpret_cast<uintptr_t>(next) | TTreeNode::LastMark;
    }
    int index = row;
    for (TTreeNode* n = next; n; n = n->GetNextSibling())
        n->FIndex = static_cast<uint32_t>(index++);
    node->FParent = nullptr;
    node->FNext = 0;
}

// Leaves first: always the first child of the node above, so each one comes off in one step.
void TSectionTree::Free(TTreeNode* top) {
    TTreeNode* n = top;
    while (n) {
        if (n->FLast) {
            n = n->FLast->RingNext();
            continue;
        }
        // At top the climb ends, so its former parent and siblings are not touched; the caller
        // must have detached it already.
        TTreeNode* up = n == top ? nullptr : n->FParent;
        if (up) {
            if (up->FLast == n)
                up->FLast = nullptr;
            else
                up->FLast->FNext = n->FNext | TTreeNode::LastMark;
        }
        delete n;
        n = up;
    }
}

// Takes the roots off from the front, so each costs one step. No events are sent and FCount stays
// as it is.
void TSectionTree::FreeAll() {
    while (FLastRoot) {
        TTreeNode* first = FLastRoot->RingNext();
        if (first == FLastRoot)
            FLastRoot = nullptr;
        else
            FLastRoot->FNext = first->FNext | TTreeNode::LastMark;
        first->FParent = nullptr;
        Free(first);
    }
    FChildHint = nullptr;
}

TTreeNode* TSectionTree::InsertNode(TTreeNode* parent, int row, std::string_view text) {
    const int count = parent ? parent->Count() : RootCount();
    row = std::clamp(row, 0, count);
    // Read once, so that a begin notice is matched by its end notice.
    const bool notify = !Resetting();
    auto* node = new TTreeNode(parent);
    // The name is set before the first notice, so a failed allocation leaves the tree unchanged
    // and no observer waiting for EndInsert.
    try {
        node->FText.Assign(text);
    } catch (...) {
        delete node;
        throw;
    }
    if (notify)
        Notify([&](TTreeObserver* o) { o->BeginInsert(parent, row, row); });
    Link(node, parent, row);
    ++FCount;
    InvalidateCache();
    if (notify)
        Notify([](TTreeObserver* o) { o->EndInsert(); });
    // Called during a reset too, and after linking, so the handler finds the node in its place.
    if (FEvents)
        FEvents->TVAddition(node);
    return node;
}

TTreeNode* TSectionTree::AddRoot(std::string_view text) {
    return InsertNode(nullptr, RootCount(), text);
}

// Appends at the end of sibling's list, not right after sibling; nullptr stands for the top level.
TTreeNode* TSectionTree::Add(TTreeNode* sibling, std::string_view text) {
    TTreeNode* parent = sibling ? sibling->Parent() : nullptr;
    return InsertNode(parent, parent ? parent->Count() : RootCount(), text);
}

TTreeNode* TSectionTree::Insert(TTreeNode* before, std::string_view text) {
    if (!before)
        return AddRoot(text);
    return InsertNode(before->Parent(), before->Index(), text);
}

TTreeNode* TSectionTree::AddChild(TTreeNode* parent, std::string_view text) {
    return InsertNode(parent, parent ? parent->Count() : RootCount(), text);
}

TTreeNode* TSectionTree::InsertAt(TTreeNode* parent, int row, std::string_view text) {
    return InsertNode(parent, row, text);
}

// Children before their parent, counting down as each one goes, so the handler of the last
// node sees a tree of one.
void TSectionTree::DeleteEvents(TTreeNode* node) {
    // Finds the first node past the subtree by climbing until a next sibling turns up; if none
    // does, the subtree reaches the end of the tree.
    const TTreeNode* end = nullptr;
    for (const TTreeNode* n = node; n && !end; n = n->FParent)
        end = n->GetNextSibling();
    DeletionEvents(node, end);
}

// The nodes from `from` up to `end` (not included) in pre-order, told in reverse.
void TSectionTree::DeletionEvents(TTreeNode* from, const TTreeNode* end) {
    // Collected first because the links give no way to walk pre-order backwards.
    std::vector<TTreeNode*> order;
    for (TTreeNode* n = from; n && n != end; n = n->GetNext())
        order.push_back(n);
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        if (FEvents)
            FEvents->TVDeletion(*it);
        // Counted down after the handler, so for a whole tree of three nodes the handlers run with
        // FCount at 3, 2 and 1.
        --FCount;
    }
}

void TSectionTree::Delete(TTreeNode* node) {
    if (!node)
        return;
    // The selection leaves the subtree while all links are still intact: to the next sibling, else
    // the parent, else the previous sibling. When none is left, observers hear of an empty
    // selection but FEvents does not.
    if (FSelected && node->Contains(FSelected)) {
        TTreeNode* next = node->GetNextSibling();
        if (!next)
            next = node->Parent();
        if (!next)
            next = node->GetPrevSibling();
        if (next) {
            Select(next);
        } else {
            FSelected = nullptr;
            Notify([](TTreeObserver* o) { o->SelectionChanged(nullptr); });
        }
    }
    TTreeNode* parent = node->Parent();
    const int row = node->Index();
    const bool notify = !Resetting();
    if (notify)
        Notify([&](TTreeObserver* o) { o->BeginRemove(parent, row, row); });
    // Must come before Unlink, since the walk finds the end of the subtree through the node's
    // siblings and ancestors.
    DeleteEvents(node);
    Unlink(node);
    InvalidateCache();
    // Unlink drops the hint only when it is node itself; it may also be a descendant about to be
    // freed.
    FChildHint = nullptr;
    Free(node);
    if (notify)
        Notify([](TTreeObserver* o) { o->EndRemove(); });
}

void TSectionTree::Clear() {
    if (FSelected) {
        FSelected = nullptr;
        Notify([](TTreeObserver* o) { o->SelectionChanged(nullptr); });
    }
    if (!FLastRoot)
        return;
    const bool notify = !Resetting();
    const int last = RootCount() - 1;
    if (notify)
        Notify([&](TTreeObserver* o) { o->BeginRemove(nullptr, 0, last); });
    // Children before their parents and the last root first, as Delete of each root from the
    // last would give, in one walk: looking the roots up backwards would walk their ring anew
    // for each one.
    DeletionEvents(GetFirstNode(), nullptr);
    FreeAll();
    FCount = 0;
    InvalidateCache();
    if (notify)
        Notify([](TTreeObserver* o) { o->EndRemove(); });
}

void TSectionTree::Exchange(TSectionTree& other) {
    // The other tree gets no notices about its new content, so nobody may be listening to it or
    // hold a selection in it.
    if (other.FEvents || !other.FObservers.empty() || other.FSelected || other.Resetting())
        throw std::logic_error("Exchange: the other tree is in use");
    if (FSelected) {
        FSelected = nullptr;
        Notify([](TTreeObserver* o) { o->SelectionChanged(nullptr); });
    }
    BeginReset();
    try {
        // One call stands for the deletion of all old nodes, made while they are still linked.
        // They are not freed here but pass to other.
        if (FEvents && FLastRoot)
            FEvents->TVDeletionAll();
        // Top-level nodes have no parent, so swapping the pointer to the last root moves a whole
        // tree without touching its nodes.
        std::swap(FLastRoot, other.FLastRoot);
        std::swap(FCount, other.FCount);
        InvalidateCache();
        FChildHint = nullptr;
        other.InvalidateCache();
        other.FChildHint = nullptr;
        if (FEvents)
            for (TTreeNode* n = GetFirstNode(); n; n = n->GetNext())
                FEvents->TVAddition(n);
    } catch (...) {
        EndReset();
        throw;
    }
    EndReset();
}

// row counts positions before node is taken out. In A B C D, moving A to row 3 gives B C A D,
// while rows 0 and 1 would leave it in place and return without a notice.
void TSectionTree::Move(TTreeNode* node, TTreeNode* newParent, int row) {
    if (!node || node->Contains(newParent))
        throw ELumkoError("A section cannot be moved into itself");
    TTreeNode* oldParent = node->Parent();
    const int oldRow = node->Index();
    row = std::clamp(row, 0, newParent ? newParent->Count() : RootCount());
    if (oldParent == newParent && (row == oldRow || row == oldRow + 1))
        return;
    const bool notify = !Resetting();
    if (notify)
        Notify([&](TTreeObserver* o) { o->BeginMove(oldParent, oldRow, newParent, row); });
    Unlink(node);
    // Taking node out has shifted the later siblings down by one, so the target row shifts too: 3
    // becomes 2 in the example above.
    if (oldParent == newParent && row > oldRow)
        --row;
    Link(node, newParent, row);
    InvalidateCache();
    if (notify)
        Notify([](TTreeObserver* o) { o->EndMove(); });
}

// Splices a run whose nodes are already chained from head to tail by FNext. The link of tail is
// set here, with LastMark passed on or placed so that the ring keeps a single mark.
void TSectionTree::LinkRun(TTreeNode* parent, int row, TTreeNode* head, TTreeNode* tail) {
    const int count = parent ? parent->Count() : RootCount();
    TTreeNode*& last = LastOf(parent);
    if (!last) {
        tail->FNext = reinterpret_cast<uintptr_t>(head) | TTreeNode::LastMark;
        last = tail;
    } else if (row >= count) {
        tail->FNext = last->FNext;
        last->FNext = reinterpret_cast<uintptr_t>(head);
        last = tail;
    } else if (row == 0) {
        tail->FNext = reinterpret_cast<uintptr_t>(last->RingNext());
        last->FNext = reinterpret_cast<uintptr_t>(head) | TTreeNode::LastMark;
    } else {
        TTreeNode* prev = ChildAt(parent, row - 1);
        tail->FNext = prev->FNext;
        prev->FNext = reinterpret_cast<uintptr_t>(head);
    }
    // Renumbers the run and the old siblings behind it; FParent is rewritten to the same value for
    // the latter. The clamp matters when row lies past the end.
    int index = std::clamp(row, 0, count);
    for (TTreeNode* n = head; n; n = n->GetNextSibling()) {
        n->FParent = parent;
        n->FIndex = static_cast<uint32_t>(index++);
    }
}

std::vector<TTreeNode*> TSectionTree::InsertOutline(TTreeNode* parent, int row,
                                                    const std::vector<TOutlineNode>& outline) {
    std::vector<TTreeNode*> added;
    if (outline.empty())
        return added;
    // Starting from -1 makes the first item a level 0. Levels 0 1 2 1 0 pass; 0 2 fails, as the
    // item at level 2 would have no parent. The check comes before anything is built.
    int previous = -1;
    for (const TOutlineNode& item : outline) {
        if (item.Level < 0 || item.Level > previous + 1)
            throw std::invalid_argument("InsertOutline: the levels do not fit");
        previous = item.Level;
    }
    const int count = parent ? parent->Count() : RootCount();
    row = std::clamp(row, 0, count);
    added.reserve(outline.size());
    // The subtrees are built aside, where no observer sees them, then linked in one step.
    std::vector<TTreeNode*> tops;
    // The chain of nodes from the current top down to the latest item, so path[depth - 1] is the
    // parent of an item at depth.
    std::vector<TTreeNode*> path;
    try {
        for (const TOutlineNode& item : outline) {
            const auto depth = static_cast<size_t>(item.Level);
            auto* node = new TTreeNode(depth == 0 ? parent : path[depth - 1]);
            try {
                node->FText.Assign(item.Name);
            } catch (...) {
                delete node;
                throw;
            }
            if (depth == 0) {
                if (!tops.empty())
                    tops.back()->FNext = reinterpret_cast<uintptr_t>(node);
                tops.push_back(node);
            } else {
                // The largest row appends, which needs neither a walk along the list nor a
                // renumbering.
                Link(node, path[depth - 1], std::numeric_limits<int>::max());
            }
            added.push_back(node);
            // Deeper branches are closed: after levels 0 1 2, an item at level 1 cuts the path to
            // one entry and then adds itself.
            path.resize(depth);
            path.push_back(node);
        }
    } catch (...) {
        // The tree does not point at these nodes yet, so freeing the tops with their subtrees
        // undoes everything.
        for (TTreeNode* top : tops) {
            top->FNext = 0;
            Free(top);
        }
        throw;
    }
    // Observers are told of the top rows only, while FCount grows by every node: levels 0 1 1 0
    // give two rows and four nodes.
    const int k = static_cast<int>(tops.size());
    const bool notify = !Resetting();
    if (notify)
        Notify([&](TTreeObserver* o) { o->BeginInsert(parent, row, row + k - 1); });
    LinkRun(parent, row, tops.front(), tops.back());
    FCount += static_cast<int>(added.size());
    FChildHint = nullptr;
    InvalidateCache();
    if (notify)
        Notify([](TTreeObserver* o) { o->EndInsert(); });
    if (FEvents)
        for (TTreeNode* node : added)
            FEvents->TVAddition(node);
    return added;
}

TTreeNode* TSectionTree::InsertMany(TTreeNode* parent, int row, std::vector<std::string> names) {
    if (names.empty())
        return nullptr;
    const int count = parent ? parent->Count() : RootCount();
    row = std::clamp(row, 0, count);
    std::vector<TTreeNode*> added;
    // With the room reserved, push_back cannot fail and lose the node just created; each is listed
    // before its name is set, so the handler below deletes it too.
    added.reserve(names.size());
    try {
        for (const std::string& name : names) {
            auto* node = new TTreeNode(parent);
            added.push_back(node);
            node->FText.Assign(name);
        }
    } catch (...) {
        for (TTreeNode* node : added)
            delete node;
        throw;
    }
    const int k = static_cast<int>(added.size());
    const bool notify = !Resetting();
    if (notify)
        Notify([&](TTreeObserver* o) { o->BeginInsert(parent, row, row + k - 1); });
    // The new run is chained first, then spliced into the ring in one step.
    for (int i = 0; i + 1 < k; ++i)
        added[static_cast<size_t>(i)]->FNext =
            reinterpret_cast<uintptr_t>(added[static_cast<size_t>(i) + 1]);
    LinkRun(parent, row, added.front(), added.back());
    TTreeNode* const head = added.front();
    FCount += k;
    FChildHint = nullptr;
    InvalidateCache();
    if (notify)
        Notify([](TTreeObserver* o) { o->EndInsert(); });
    if (FEvents)
        for (TTreeNode* node : added)
            FEvents->TVAddition(node);
    return head;
}

// Removes the rows from first to last, both included, with their subtrees; the bounds are cut to
// the list, and an empty range does nothing.
void TSectionTree::DeleteRange(TTreeNode* parent, int first, int last) {
    const int count = parent ? parent->Count() : RootCount();
    first = std::max(first, 0);
    last = std::min(last, count - 1);
    if (first > last)
        return;
    TTreeNode* const firstNode = ChildAt(parent, first);
    TTreeNode* const lastNode = ChildAt(parent, last);
    if (FSelected) {
        TTreeNode* top = FSelected;
        // Climbs from the selection to its ancestor in parent's list, or to a root when the
        // selection lies elsewhere; the test below tells the two apart.
        while (top->Parent() != parent && top->Parent())
            top = top->Parent();
        if (top->Parent() == parent && top->Index() >= first && top->Index() <= last) {
            TTreeNode* next = lastNode->GetNextSibling();
            if (!next)
                next = parent;
            if (!next)
                next = firstNode->GetPrevSibling();
            if (next) {
                Select(next);
            } else {
                FSelected = nullptr;
                Notify([](TTreeObserver* o) { o->SelectionChanged(nullptr); });
            }
        }
    }
    const bool notify = !Resetting();
    if (notify)
        Notify([&](TTreeObserver* o) { o->BeginRemove(parent, first, last); });
    std::vector<TTreeNode*> run;
    run.reserve(static_cast<size_t>(last - first + 1));
    for (TTreeNode* n = firstNode;; n = n->GetNextSibling()) {
        run.push_back(n);
        if (n == lastNode)
            break;
    }
    // Going from the last of the run gives the same order of deletion events as deleting the rows
    // one by one from the end.
    for (auto it = run.rbegin(); it != run.rend(); ++it)
        DeleteEvents(*it);
    // Cut the run out of the ring in one step.
    TTreeNode*& ringLast = LastOf(parent);
    TTreeNode* const prev = first > 0 ? ChildAt(parent, first - 1) : nullptr;
    TTreeNode* const after = lastNode->GetNextSibling();
    if (!prev && !after) {
        ringLast = nullptr;
    } else if (!prev) {
        ringLast->FNext = reinterpret_cast<uintptr_t>(after) | TTreeNode::LastMark;
    } else if (!after) {
        prev->FNext = lastNode->FNext;
        ringLast = prev;
    } else {
        prev->FNext = reinterpret_cast<uintptr_t>(after);
    }
    // The followers close the gap: with rows 2 to 4 of seven removed, rows 5 and 6 become 2 and 3.
    int index = first;
    for (TTreeNode* n = after; n; n = n->GetNextSibling())
        n->FIndex = static_cast<uint32_t>(index++);
    FChildHint = nullptr;
    InvalidateCache();
    for (TTreeNode* n : run) {
        n->FParent = nullptr;
        n->FNext = 0;
        Free(n);
    }
    if (notify)
        Notify([](TTreeObserver* o) { o->EndRemove(); });
}

// Calls nest and only the outermost pair notifies, so a sort that permutes many levels reaches
// observers as one layout change.
void TSectionTree::BeginLayout() {
    if (FLayoutDepth++ == 0 && !Resetting())
        Notify([](TTreeObserver* o) { o->BeginLayout(); });
}

void TSectionTree::EndLayout() {
    if (FLayoutDepth == 0 || --FLayoutDepth > 0)
        return;
    if (!Resetting())
        Notify([](TTreeObserver* o) { o->EndLayout(); });
}

// order[i] is the old row of the node that goes to row i: A B C with 2 0 1 becomes C A B.
void TSectionTree::Permute(TTreeNode* parent, const std::vector<int>& order) {
    std::vector<TTreeNode*> list;
    list.reserve(order.size());
    for (TTreeNode* n = parent ? parent->GetFirstChild() : GetFirstNode(); n;
         n = n->GetNextSibling())
        list.push_back(n);
    if (order.size() != list.size())
        throw std::logic_error("Permute: the order does not match the list");
    // Equal sizes, rows in range and no repeats together prove a permutation. This is settled
    // before any link changes, because a repeated row would lose nodes from the ring.
    std::vector<bool> seen(list.size());
    for (int from : order) {
        if (from < 0 || static_cast<size_t>(from) >= list.size() || seen[static_cast<size_t>(from)])
            throw std::logic_error("Permute: the order is no permutation");
        seen[static_cast<size_t>(from)] = true;
    }
    if (list.empty())
        return;
    BeginLayout();
    const size_t n = list.size();
    for (size_t i = 0; i < n; ++i) {
        TTreeNode* node = list[static_cast<size_t>(order[i])];
        TTreeNode* next = i + 1 < n ? list[static_cast<size_t>(order[i + 1])] : nullptr;
        node->FIndex = static_cast<uint32_t>(i);
        node->FNext = next ? reinterpret_cast<uintptr_t>(next)
                           : reinterpret_cast<uintptr_t>(list[static_cast<size_t>(order[0])]) |
                                 TTreeNode::LastMark;
    }
    LastOf(parent) = list[static_cast<size_t>(order[n - 1])];
    FChildHint = nullptr;
    InvalidateCache();
    Notify([&](TTreeObserver* o) { o->ChildrenPermuted(parent, order); });
    EndLayout();
}

void TSectionTree::SetText(TTreeNode* node, std::string_view text) {
    // Sent while the old name can still be read from the node.
    Notify([&](TTreeObserver* o) { o->TextChanging(node); });
    node->FText.Assign(text);
    Notify([&](TTreeObserver* o) { o->NodeChanged(node); });
}

void TSectionTree::SetExpanded(TTreeNode* node, bool expanded) {
    if (node->FExpanded == expanded)
        return;
    node->FExpanded = expanded;
    Notify([&](TTreeObserver* o) { o->NodeChanged(node); });
}

// Sends one notice for the whole tree instead of one per node. Nodes without children keep their
// flag.
void TSectionTree::SetExpandedAll(bool expanded) {
    for (TTreeNode* n = GetFirstNode(); n; n = n->GetNext())
        if (n->HasChildren())
            n->FExpanded = expanded;
    Notify([&](TTreeObserver* o) { o->ExpandedAllChanged(expanded); });
}

// Counts nodes in pre-order from the first root, so the cost grows with the position unless the
// node is the cached one; -1 for nullptr or a node not in this tree.
int TSectionTree::AbsoluteIndex(const TTreeNode* node) const {
    if (!node)
        return -1;
    if (node == FCacheNode)
        return FCacheIndex;
    int index = 0;
    for (const TTreeNode* n = GetFirstNode(); n; n = n->GetNext(), ++index)
        if (n == node)
            return index;
    return -1;
}

TTreeNode* TSectionTree::NodeAt(int index) const {
    if (index < 0 || index >= FCount)
        return nullptr;
    TTreeNode* node = nullptr;
    int at = 0;
    // Walking on from the cached node makes rising indexes cheap: from 100 to 103 takes three
    // steps, but 99 starts again at the first node.
    if (FCacheNode && FCacheIndex <= index) {
        node = FCacheNode;
        at = FCacheIndex;
    } else {
        node = GetFirstNode();
    }
    for (; node && at < index; ++at)
        node = node->GetNext();
    FCacheNode = node;
    FCacheIndex = node ? index : -1;
    return node;
}

void TSectionTree::ForEach(const std::function<void(TTreeNode*)>& f) const {
    for (TTreeNode* n = GetFirstNode(); n; n = n->GetNext())
        f(n);
}

// TVChanging runs while FSelected is still the old node and is called for nullptr too; TVChange
// comes after the observers and only for a real node.
void TSectionTree::Select(TTreeNode* node) {
    if (node == FSelected)
        return;
    if (FEvents)
        FEvents->TVChanging(node);
    FSelected = node;
    Notify([&](TTreeObserver* o) { o->SelectionChanged(node); });
    if (node && FEvents)
        FEvents->TVChange(node);
}

void TSectionTree::BeginEdit(TTreeNode* node) {
    Notify([&](TTreeObserver* o) { o->EditRequested(node); });
}

void TSectionTree::BeginReset() {
    if (FResetDepth++ == 0)
        Notify([](TTreeObserver* o) { o->BeginReset(); });
}

void TSectionTree::EndReset() {
    if (FResetDepth == 0 || --FResetDepth > 0)
        return;
    Notify([](TTreeObserver* o) { o->EndReset(); });
    // Sent after the outermost reset ends, even if the selection is unchanged, so observers can
    // set it anew on the rebuilt content.
    Notify([&](TTreeObserver* o) { o->SelectionChanged(FSelected); });
}

#if defined(__GLIBCXX__) && UINTPTR_MAX == UINT64_MAX
// What a section costs: the name, the section with its text and links in one block of 88
// bytes, which the allocator hands out as 96.
static_assert(sizeof(TTreeNode) <= 88, "a tree node has grown");
#endif
