#include "core/SectionTree.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

#include "core/Errors.h"
#include "core/uSection.h"

TTreeNode::TTreeNode(std::string text) : FText(std::move(text)) {}

// Iterative, so that a notebook nested thousands of levels deep cannot exhaust the stack.
TTreeNode::~TTreeNode() {
    std::vector<std::unique_ptr<TTreeNode>> pending = std::move(FChildren);
    while (!pending.empty()) {
        std::unique_ptr<TTreeNode> node = std::move(pending.back());
        pending.pop_back();
        for (auto& child : node->FChildren)
            pending.push_back(std::move(child));
        node->FChildren.clear();
    }
}

int TTreeNode::Level() const {
    int level = 0;
    for (const TTreeNode* p = FParent; p; p = p->FParent)
        ++level;
    return level;
}

TTreeNode* TTreeNode::GetNextSibling() const {
    const auto& list = FParent ? FParent->FChildren : FTree->FRoots;
    const size_t next = static_cast<size_t>(FIndex) + 1;
    return next < list.size() ? list[next].get() : nullptr;
}

TTreeNode* TTreeNode::GetPrevSibling() const {
    if (FIndex == 0)
        return nullptr;
    const auto& list = FParent ? FParent->FChildren : FTree->FRoots;
    return list[static_cast<size_t>(FIndex) - 1].get();
}

TTreeNode* TTreeNode::GetNext() const {
    if (!FChildren.empty())
        return FChildren.front().get();
    for (const TTreeNode* n = this; n; n = n->FParent)
        if (TTreeNode* sibling = n->GetNextSibling())
            return sibling;
    return nullptr;
}

bool TTreeNode::Contains(const TTreeNode* node) const {
    for (; node; node = node->FParent)
        if (node == this)
            return true;
    return false;
}

void TTreeNode::SetData(std::unique_ptr<TSection> data) {
    FData = std::move(data);
}

std::unique_ptr<TSection> TTreeNode::TakeData() {
    return std::move(FData);
}

TSectionTree::TSectionTree() = default;

TSectionTree::~TSectionTree() {
    // The tree goes away with its owner: no events, the sections die with their nodes.
    FEvents = nullptr;
    FObservers.clear();
    TTreeNode holder("");
    holder.FChildren = std::move(FRoots);
}

void TSectionTree::AddObserver(TTreeObserver* observer) {
    FObservers.push_back(observer);
}

void TSectionTree::RemoveObserver(TTreeObserver* observer) {
    FObservers.erase(std::remove(FObservers.begin(), FObservers.end(), observer), FObservers.end());
}

template <class F> void TSectionTree::Notify(F f) {
    for (TTreeObserver* o : FObservers)
        f(o);
}

void TSectionTree::InvalidateCache() const {
    FCacheNode = nullptr;
    FCacheIndex = -1;
}

void TSectionTree::Renumber(TChildren& list, size_t from) {
    for (size_t i = from; i < list.size(); ++i)
        list[i]->FIndex = static_cast<int>(i);
}

TTreeNode* TSectionTree::InsertNode(TTreeNode* parent, int row, std::string text) {
    TChildren& list = SiblingsOf(parent);
    row = std::clamp(row, 0, static_cast<int>(list.size()));
    const bool notify = !Resetting();
    if (notify)
        Notify([&](TTreeObserver* o) { o->BeginInsert(parent, row, row); });
    auto owned = std::make_unique<TTreeNode>(std::move(text));
    TTreeNode* node = owned.get();
    node->FTree = this;
    node->FParent = parent;
    list.insert(list.begin() + row, std::move(owned));
    Renumber(list, static_cast<size_t>(row));
    ++FCount;
    InvalidateCache();
    if (notify)
        Notify([](TTreeObserver* o) { o->EndInsert(); });
    if (FEvents)
        FEvents->TVAddition(node);
    return node;
}

TTreeNode* TSectionTree::AddRoot(std::string text) {
    return InsertNode(nullptr, RootCount(), std::move(text));
}

TTreeNode* TSectionTree::Add(TTreeNode* sibling, std::string text) {
    TTreeNode* parent = sibling ? sibling->Parent() : nullptr;
    return InsertNode(parent, static_cast<int>(SiblingsOf(parent).size()), std::move(text));
}

TTreeNode* TSectionTree::Insert(TTreeNode* before, std::string text) {
    if (!before)
        return AddRoot(std::move(text));
    return InsertNode(before->Parent(), before->Index(), std::move(text));
}

TTreeNode* TSectionTree::AddChild(TTreeNode* parent, std::string text) {
    return InsertNode(parent, static_cast<int>(SiblingsOf(parent).size()), std::move(text));
}

TTreeNode* TSectionTree::InsertAt(TTreeNode* parent, int row, std::string text) {
    return InsertNode(parent, row, std::move(text));
}

// Children before their parent, counting down as each one goes, so the handler of the last
// node sees a tree of one.
void TSectionTree::DeleteEvents(TTreeNode* node) {
    std::vector<TTreeNode*> order;
    const TTreeNode* end = nullptr;
    for (const TTreeNode* n = node; n && !end; n = n->FParent)
        end = n->GetNextSibling();
    for (TTreeNode* n = node; n && n != end; n = n->GetNext())
        order.push_back(n);
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        if (FEvents)
            FEvents->TVDeletion(*it);
        --FCount;
    }
}

void TSectionTree::Delete(TTreeNode* node) {
    if (!node)
        return;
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
    DeleteEvents(node);
    TChildren& list = SiblingsOf(parent);
    std::unique_ptr<TTreeNode> doomed = std::move(list[static_cast<size_t>(row)]);
    list.erase(list.begin() + row);
    Renumber(list, static_cast<size_t>(row));
    InvalidateCache();
    doomed.reset();
    if (notify)
        Notify([](TTreeObserver* o) { o->EndRemove(); });
}

void TSectionTree::Clear() {
    if (FSelected) {
        FSelected = nullptr;
        Notify([](TTreeObserver* o) { o->SelectionChanged(nullptr); });
    }
    if (FRoots.empty())
        return;
    const bool notify = !Resetting();
    const int last = RootCount() - 1;
    if (notify)
        Notify([&](TTreeObserver* o) { o->BeginRemove(nullptr, 0, last); });
    for (int i = last; i >= 0; --i)
        DeleteEvents(Root(i));
    TTreeNode holder("");
    holder.FChildren = std::move(FRoots);
    FRoots.clear();
    FCount = 0;
    InvalidateCache();
    if (notify)
        Notify([](TTreeObserver* o) { o->EndRemove(); });
}

void TSectionTree::Move(TTreeNode* node, TTreeNode* newParent, int row) {
    if (!node || node->Contains(newParent))
        throw ELumkoError("A section cannot be moved into itself");
    TTreeNode* oldParent = node->Parent();
    const int oldRow = node->Index();
    TChildren& dest = SiblingsOf(newParent);
    row = std::clamp(row, 0, static_cast<int>(dest.size()));
    if (oldParent == newParent && (row == oldRow || row == oldRow + 1))
        return;
    const bool notify = !Resetting();
    if (notify)
        Notify([&](TTreeObserver* o) { o->BeginMove(oldParent, oldRow, newParent, row); });
    TChildren& source = SiblingsOf(oldParent);
    std::unique_ptr<TTreeNode> owned = std::move(source[static_cast<size_t>(oldRow)]);
    source.erase(source.begin() + oldRow);
    Renumber(source, static_cast<size_t>(oldRow));
    if (oldParent == newParent && row > oldRow)
        --row;
    owned->FParent = newParent;
    dest.insert(dest.begin() + row, std::move(owned));
    Renumber(dest, static_cast<size_t>(row));
    InvalidateCache();
    if (notify)
        Notify([](TTreeObserver* o) { o->EndMove(); });
}

TTreeNode* TSectionTree::InsertMany(TTreeNode* parent, int row, std::vector<std::string> names) {
    if (names.empty())
        return nullptr;
    TChildren& list = SiblingsOf(parent);
    row = std::clamp(row, 0, static_cast<int>(list.size()));
    const int count = static_cast<int>(names.size());
    const bool notify = !Resetting();
    if (notify)
        Notify([&](TTreeObserver* o) { o->BeginInsert(parent, row, row + count - 1); });
    TChildren added;
    added.reserve(names.size());
    for (std::string& name : names) {
        auto owned = std::make_unique<TTreeNode>(std::move(name));
        owned->FTree = this;
        owned->FParent = parent;
        added.push_back(std::move(owned));
    }
    list.insert(list.begin() + row, std::make_move_iterator(added.begin()),
                std::make_move_iterator(added.end()));
    Renumber(list, static_cast<size_t>(row));
    FCount += count;
    InvalidateCache();
    if (notify)
        Notify([](TTreeObserver* o) { o->EndInsert(); });
    if (FEvents)
        for (int i = row; i < row + count; ++i)
            FEvents->TVAddition(list[static_cast<size_t>(i)].get());
    return list[static_cast<size_t>(row)].get();
}

void TSectionTree::DeleteRange(TTreeNode* parent, int first, int last) {
    TChildren& list = SiblingsOf(parent);
    first = std::max(first, 0);
    last = std::min(last, static_cast<int>(list.size()) - 1);
    if (first > last)
        return;
    TTreeNode* const firstNode = list[static_cast<size_t>(first)].get();
    TTreeNode* const lastNode = list[static_cast<size_t>(last)].get();
    if (FSelected) {
        TTreeNode* top = FSelected;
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
    for (int i = last; i >= first; --i)
        DeleteEvents(list[static_cast<size_t>(i)].get());
    TTreeNode holder("");
    holder.FChildren.assign(std::make_move_iterator(list.begin() + first),
                            std::make_move_iterator(list.begin() + last + 1));
    list.erase(list.begin() + first, list.begin() + last + 1);
    Renumber(list, static_cast<size_t>(first));
    InvalidateCache();
    holder.FChildren.clear();
    if (notify)
        Notify([](TTreeObserver* o) { o->EndRemove(); });
}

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

void TSectionTree::Permute(TTreeNode* parent, const std::vector<int>& order) {
    TChildren& list = SiblingsOf(parent);
    if (order.size() != list.size())
        throw std::logic_error("Permute: the order does not match the list");
    std::vector<bool> seen(list.size());
    for (int from : order) {
        if (from < 0 || static_cast<size_t>(from) >= list.size() || seen[static_cast<size_t>(from)])
            throw std::logic_error("Permute: the order is no permutation");
        seen[static_cast<size_t>(from)] = true;
    }
    BeginLayout();
    TChildren reordered;
    reordered.reserve(list.size());
    for (int from : order)
        reordered.push_back(std::move(list[static_cast<size_t>(from)]));
    list = std::move(reordered);
    Renumber(list, 0);
    InvalidateCache();
    EndLayout();
}

void TSectionTree::SetText(TTreeNode* node, std::string text) {
    node->FText = std::move(text);
    Notify([&](TTreeObserver* o) { o->NodeChanged(node); });
}

void TSectionTree::SetExpanded(TTreeNode* node, bool expanded) {
    if (node->FExpanded == expanded)
        return;
    node->FExpanded = expanded;
    Notify([&](TTreeObserver* o) { o->NodeChanged(node); });
}

void TSectionTree::SetExpandedAll(bool expanded) {
    for (TTreeNode* n = GetFirstNode(); n; n = n->GetNext())
        if (n->HasChildren())
            n->FExpanded = expanded;
    Notify([&](TTreeObserver* o) { o->ExpandedAllChanged(expanded); });
}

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
    Notify([&](TTreeObserver* o) { o->SelectionChanged(FSelected); });
}
