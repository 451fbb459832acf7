// Sections on the system clipboard: the program's own form and plain text (see
// core/SectionClip.h), put there and taken back. Plain functions over QClipboard.
#pragma once

#include <vector>

#include "core/CodePage.h"
#include "core/DeletedSections.h"

class TTreeNode;

// Puts the subtree of node on the clipboard in both forms.
void CopySectionsToClipboard(const TTreeNode* node, TCodePage cp);
// Whether the clipboard holds something to paste: the program's sections or text.
bool ClipboardHasSections();
// What Paste inserts, in pre-order: the program's sections, else one section for plain text;
// nothing for an empty clipboard. ELumkoError when the content is refused: a big payload is
// refused on its declared size, before it is read.
std::vector<TDeletedSection> SectionsFromClipboard(TCodePage cp);
