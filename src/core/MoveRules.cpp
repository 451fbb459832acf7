/*
 * Turns a command or a drop region into a place relative to some section, then into a parent and
 * row, and carries out the move. OrderPlace and DropPlace choose the place without changing the
 * tree. MoveSection resolves it through ResolvePlace just before moving, so the row fits the tree
 * as it stands then. An empty result from either chooser means there is nothing to pass on.
 */
#include "core/MoveRules.h"

#include "core/SectionTree.h"

std::optional<TMovePlace> OrderPlace(TOrderCommand command, TTreeNode* s) {
    if (!s)
        return std::nullopt;
    TTreeNode* const parent = s->Parent();
    TTreeNode* const prev = s->GetPrevSibling();
    TTreeNode* const next = s->GetNextSibling();
    switch (command) {
    case TOrderCommand::UpOneLevel:
        if (!parent)
            return std::nullopt;
        return TMovePlace{TPlaceKind::Before, parent};
    case TOrderCommand::ShiftLeft:
        if (!parent)
            return std::nullopt;
        // No place kind means "directly after", so it is expressed as before the parent's next
        // sibling, or as the end of the parent's level when the parent is last.
        if (TTreeNode* after = parent->GetNextSibling())
            return TMovePlace{TPlaceKind::Before, after};
        return TMovePlace{TPlaceKind::LevelEnd, parent};
    case TOrderCommand::UpToRoot:
        return TMovePlace{TPlaceKind::TopEnd, nullptr};
    case TOrderCommand::Up:
        if (!prev)
            return std::nullopt;
        return TMovePlace{TPlaceKind::Before, prev};
    case TOrderCommand::Down:
        if (!next)
            return std::nullopt;
        // Directly after the next sibling, so S ends after it at the top level too.
        if (TTreeNode* after = next->GetNextSibling())
            return TMovePlace{TPlaceKind::Before, after};
        // With no sibling beyond next, the end of the level is the spot after it; s serves as
        // Target only to name that level.
        return TMovePlace{TPlaceKind::LevelEnd, s};
    case TOrderCommand::MakeFirst:
        if (parent)
            return TMovePlace{TPlaceKind::FirstChild, parent};
        return TMovePlace{TPlaceKind::TopStart, nullptr};
    case TOrderCommand::MakeLast:
        return TMovePlace{TPlaceKind::LevelEnd, s};
    case TOrderCommand::MakePrevsChild:
        if (!prev)
            return std::nullopt;
        return TMovePlace{TPlaceKind::FirstChild, prev};
    case TOrderCommand::MakeNextsChild:
        if (!next)
            return std::nullopt;
        return TMovePlace{TPlaceKind::FirstChild, next};
    }
    return std::nullopt;
}

std::optional<TMovePlace> DropPlace(TDropRegion region, TTreeNode* target) {
    if (!target)
        return std::nullopt;
    switch (region) {
    case TDropRegion::Button:
    case TDropRegion::Indent:
        return TMovePlace{TPlaceKind::FirstChild, target};
    case TDropRegion::Label:
        return TMovePlace{TPlaceKind::Before, target};
    case TDropRegion::RightOfLabel:
        return TMovePlace{TPlaceKind::LastChild, target};
    case TDropRegion::BelowLast:
        return TMovePlace{TPlaceKind::LevelEnd, target};
    case TDropRegion::Icon:
    case TDropRegion::Outside:
        return std::nullopt;
    }
    return std::nullopt;
}

// Target is dereferenced for every kind except TopEnd and TopStart, so it must not be nullptr for
// the others.
TMoveSlot ResolvePlace(const TSectionTree& tree, const TMovePlace& place) {
    TTreeNode* const t = place.Target;
    switch (place.Kind) {
    case TPlaceKind::TopEnd:
        return {nullptr, tree.RootCount()};
    case TPlaceKind::TopStart:
        return {nullptr, 0};
    case TPlaceKind::Before:
        // The row counts s itself when it shares the level. With A, B, C, D, moving B down means
        // before D, row 3; once B has left its old position it stands at index 2.
        return {t->Parent(), t->Index()};
    case TPlaceKind::LevelEnd:
        return {t->Parent(), t->Parent() ? t->Parent()->Count() : tree.RootCount()};
    case TPlaceKind::FirstChild:
        return {t, 0};
    case TPlaceKind::LastChild:
        return {t, t->Count()};
    }
    return {};
}

bool MoveSection(TSectionTree& tree, TTreeNode* s, const TMovePlace& place) {
    if (!s)
        return false;
    const TMoveSlot slot = ResolvePlace(tree, place);
    // Every place inside s's subtree has its parent there.
    if (s->Contains(slot.Parent))
        return false;
    // Both are read before the move, which changes them, and serve the collapse and the result
    // below.
    TTreeNode* const oldParent = s->Parent();
    const int oldRow = s->Index();
    tree.Move(s, slot.Parent, slot.Row);
    if (oldParent && !oldParent->HasChildren())
        tree.SetExpanded(oldParent, false);
    if (slot.Parent)
        tree.SetExpanded(slot.Parent, true);
    // The final position is compared, not slot.Row: for the last of three siblings MakeLast gives
    // row 3 while its index stays 2, which counts as no change.
    return s->Parent() != oldParent || s->Index() != oldRow;
}
