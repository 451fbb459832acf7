// A section: the text page that belongs to one node of the section tree, and its transfer
// into and out of the editor that shows it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class TTreeNode;
class TSectionTree;
class TSection;

// What the core needs of the editor that shows the selected section. Text crosses this
// interface as bytes in the notebook code page; positions are characters, a line break
// counting as one.
class TEditorIntf {
public:
    virtual ~TEditorIntf() = default;
    // Replaces the whole text; CR LF, CR and LF all end a line.
    virtual void LoadText(std::string_view bytes) = 0;
    // Shows the section's Content as LoadText does. An editor may keep what it built for a
    // section it showed and show that again, as long as Content is what it was built from.
    virtual void LoadSection(const TSection& section);
    // The whole text with CR LF line ends.
    virtual std::string SaveText() const = 0;
    virtual void GetSelection(int32_t& start, int32_t& end) const = 0;
    // Sets the selection without scrolling the caret into view; end is the caret.
    virtual void SetSelection(int32_t start, int32_t end) = 0;
    virtual int32_t FirstVisibleLine() const = 0;
    virtual void ScrollLines(int32_t lines) = 0;
    virtual bool GetModified() const = 0;
    virtual void SetModified(bool value) = 0;
    // Whether the change notification reaches the notebook; detached while a section loads.
    virtual bool ChangeNotify() const = 0;
    virtual void SetChangeNotify(bool attached) = 0;
    virtual void Clear() = 0;
    virtual void SetReadOnly(bool value) = 0;
    // 0-based line of the caret and character index of that line's first character.
    virtual int32_t CaretLine() const = 0;
    virtual int32_t LineStart(int32_t line) const = 0;
    // Number of lines, not counting an empty last line (an empty editor has none).
    virtual int32_t LineCount() const = 0;
};

// One per tree node, held inside the node; the notebook's addition hook names and selects a
// new one. Content is the page as stored in the file.
class TSection {
public:
    // Names an unnamed new node "(No Name)", then selects it and opens it for renaming as
    // asked. Returns the node's section.
    static TSection* Create(TSectionTree& tree, TTreeNode* node, bool select, bool rename);

    // Byte length of Content; ERangeError from 2 GiB on.
    int32_t Size() const;

    std::string Content;
    int32_t SelStart = 0;
    int32_t SelEnd = 0;
    int32_t TopLine = 0;
};

// Shows the section in the editor without marking anything modified.
void SectionToEditor(TSection& section, TEditorIntf& editor);
// Stores the editor's view state, and its text when the editor reports a change.
void EditorToSection(TSection& section, const TEditorIntf& editor);
