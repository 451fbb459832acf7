/*
 * Moves a section's text and view state between the tree node's data and the editor, and prepares
 * the section of a new node.
 */
#include "core/uSection.h"

#include <limits>

#include "core/Errors.h"
#include "core/Notebook.h"
#include "core/SectionTree.h"

TSection* TSection::Create(TSectionTree& tree, TTreeNode* node, bool select, bool rename) {
    TSection* section = node->Data();
    if (node->Text().empty())
        tree.SetText(node, NoName);
    if (select)
        tree.Select(node);
    if (rename)
        tree.BeginEdit(node);
    return section;
}

int32_t TSection::Size() const {
    if (Content.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        throw ERangeError();
    return static_cast<int32_t>(Content.size());
}

void TEditorIntf::LoadSection(const TSection& section) {
    LoadText(section.Content);
}

void SectionToEditor(TSection& section, TEditorIntf& editor) {
    // The old setting is put back at the end, so a caller that had already detached the
    // notification keeps it detached.
    const bool notify = editor.ChangeNotify();
    editor.SetChangeNotify(false);
    editor.LoadSection(section);
    editor.ScrollLines(section.TopLine);
    editor.SetSelection(section.SelStart, section.SelEnd);
    editor.SetChangeNotify(notify);
    editor.SetModified(false);
}

void EditorToSection(TSection& section, const TEditorIntf& editor) {
    editor.GetSelection(section.SelStart, section.SelEnd);
    section.TopLine = editor.FirstVisibleLine();
    // The view state above is stored regardless, but an unmodified text keeps its stored bytes,
    // line ends included, instead of being rewritten by SaveText.
    if (editor.GetModified())
        section.Content = editor.SaveText();
}
