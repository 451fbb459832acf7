// Where the reordering commands and a drop put the selected section, and the one move that
// carries a section there with its subtree. Pure rules over TSectionTree; the window turns
// their results into SetModified and redraws.
#pragma once

#include <optional>

class TSectionTree;
class TTreeNode;

// A place in the tree, named relative to a section (nullptr Target only for the top level).
enum class TPlaceKind {
    TopEnd,     // the end of the top level
    TopStart,   // the start of the top level
    Before,     // directly before Target, in its level
    LevelEnd,   // the end of Target's level
    FirstChild, // the first child of Target
    LastChild,  // the last child of Target
};

struct TMovePlace {
    TPlaceKind Kind = TPlaceKind::TopEnd;
    TTreeNode* Target = nullptr;
};

enum class TOrderCommand {
    UpOneLevel,
    UpToRoot,
    Up,
    Down,
    MakeFirst,
    MakeLast,
    MakePrevsChild,
    MakeNextsChild,
    // The toolbar's "Shift left": out of the parent, landing directly after it.
    ShiftLeft,
};

// Where command puts s; none when it finds no neighbour to move by (no parent, no previous
// or next sibling) or s is nullptr. A command that finds a place marks the notebook
// modified, even when s is already there.
std::optional<TMovePlace> OrderPlace(TOrderCommand command, TTreeNode* s);

// The parts of a tree row a drop point can fall on.
enum class TDropRegion {
    Button,       // the expand button
    Indent,       // the indentation left of the row's button
    Label,        // the name
    RightOfLabel, // the blank area right of the name
    BelowLast,    // below the last row of the tree
    Icon,         // the row's picture
    Outside,      // outside the tree
};

// Where a drop in region puts the dragged section, target being the drop target row (the
// row hovered last when the point is below the last row); none for no move.
std::optional<TMovePlace> DropPlace(TDropRegion region, TTreeNode* target);

// The parent and the row among its children (counted before the move, as
// TSectionTree::Move takes it) that place names.
struct TMoveSlot {
    TTreeNode* Parent = nullptr;
    int Row = 0;
};
TMoveSlot ResolvePlace(const TSectionTree& tree, const TMovePlace& place);

// Moves s with its subtree to place, as one tree move: s keeps its identity and section, the
// selection is not touched. A place inside s's own subtree changes nothing. A parent left
// without children is collapsed; s's new parent is expanded so that s stays visible.
// Returns whether s's parent or its position among its siblings changed.
bool MoveSection(TSectionTree& tree, TTreeNode* s, const TMovePlace& place);
