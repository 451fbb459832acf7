// A section's place in the tree as one text: its ancestors' names and its own, joined by
// backslashes. Names are not escaped.
#pragma once

#include <string>

#include "core/SectionTree.h"
#include "core/uSection.h" // TTreeNode owns its TSection: needed wherever a node is built

// "A\B\C" for C, child of B, child of the top-level A; a top-level section gives its name.
inline std::string SectionPath(const TTreeNode* node) {
    if (!node)
        return {};
    std::string path(node->Text());
    for (const TTreeNode* p = node->Parent(); p; p = p->Parent())
        path = std::string(p->Text()) + '\\' + path;
    return path;
}
