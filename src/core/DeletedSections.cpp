#include "core/DeletedSections.h"

#include <algorithm>

#include "core/SectionTree.h"
#include "core/uSection.h"

TDeletedSubtree CopySubtree(const TTreeNode* node) {
    TDeletedSubtree copy;
    if (!node)
        return copy;
    for (const TTreeNode* n = node; n; n = n->Parent())
        copy.Place.push_back(n->Index());
    std::reverse(copy.Place.begin(), copy.Place.end());
    const int top = node->Level();
    const TTreeNode* end = nullptr;
    for (const TTreeNode* n = node; n && !end; n = n->Parent())
        end = n->GetNextSibling();
    for (const TTreeNode* n = node; n && n != end; n = n->GetNext()) {
        TDeletedSection s;
        s.Level = n->Level() - top;
        s.Name = n->Text();
        if (const TSection* data = n->Data()) {
            s.Content = data->Content;
            s.SelStart = data->SelStart;
            s.SelEnd = data->SelEnd;
            s.TopLine = data->TopLine;
        }
        s.Expanded = n->Expanded();
        copy.Sections.push_back(std::move(s));
    }
    return copy;
}

TTreeNode* RestoreSubtree(TSectionTree& tree, const TDeletedSubtree& copy) {
    if (copy.Sections.empty() || copy.Place.empty())
        return nullptr;
    TTreeNode* parent = nullptr;
    for (size_t i = 0; i + 1 < copy.Place.size(); ++i) {
        const int row = copy.Place[i];
        const int count = parent ? parent->Count() : tree.RootCount();
        if (row >= count)
            break;
        parent = parent ? parent->Child(row) : tree.Root(row);
    }
    const int count = parent ? parent->Count() : tree.RootCount();
    const int row = std::min(copy.Place.back(), count);

    std::vector<TTreeNode*> path;
    std::vector<TTreeNode*> expand;
    TTreeNode* top = nullptr;
    for (const TDeletedSection& s : copy.Sections) {
        const auto depth = static_cast<size_t>(s.Level);
        path.resize(depth);
        TTreeNode* node =
            depth == 0 ? tree.InsertAt(parent, row, s.Name) : tree.AddChild(path.back(), s.Name);
        if (TSection* data = node->Data()) {
            data->Content = s.Content;
            data->SelStart = s.SelStart;
            data->SelEnd = s.SelEnd;
            data->TopLine = s.TopLine;
        }
        if (s.Expanded)
            expand.push_back(node);
        if (!top)
            top = node;
        path.push_back(node);
    }
    // Children first exist, then their parents open.
    for (TTreeNode* node : expand)
        tree.SetExpanded(node, true);
    return top;
}

void TDeletedList::Push(TDeletedSubtree copy) {
    FItems.push_back(std::move(copy));
    while (FItems.size() > Capacity)
        FItems.pop_front();
}

TDeletedSubtree TDeletedList::Pop() {
    TDeletedSubtree copy = std::move(FItems.back());
    FItems.pop_back();
    return copy;
}
