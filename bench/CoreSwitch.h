// The core's half of a section switch, for a baseline: the notebook stores the section left
// and hands the arriving one to an editor that, like the window's, keeps what it showed of
// each section and shows that again while the section's text is what it was built from. What
// the window adds on top is its own: swapping the document, laying it out and painting.
#pragma once

#include <string>
#include <unordered_map>

#include "BenchUtil.h"
#include "core/Notebook.h"
#include "core/uSection.h"

class TKeepingEditor : public TEditorIntf {
public:
    void LoadText(std::string_view bytes) override {
        Shown = nullptr;
        Scratch.assign(bytes);
        Modified = true;
    }
    void LoadSection(const TSection& section) override {
        auto kept = Kept.find(&section);
        // The same check the window makes of a kept document: its bytes against Content.
        if (kept == Kept.end() || kept->second != section.Content)
            kept = Kept.insert_or_assign(&section, section.Content).first;
        Shown = &kept->second;
        Modified = true;
    }
    std::string SaveText() const override { return Shown ? *Shown : Scratch; }
    void GetSelection(int32_t& start, int32_t& end) const override {
        start = Start;
        end = End;
    }
    void SetSelection(int32_t start, int32_t end) override {
        Start = start;
        End = end;
    }
    int32_t FirstVisibleLine() const override { return Top; }
    void ScrollLines(int32_t lines) override { Top += lines; }
    bool GetModified() const override { return Modified; }
    void SetModified(bool value) override { Modified = value; }
    bool ChangeNotify() const override { return Notify; }
    void SetChangeNotify(bool attached) override { Notify = attached; }
    void Clear() override { LoadText({}); }
    void SetReadOnly(bool) override {}
    int32_t CaretLine() const override { return 0; }
    int32_t LineStart(int32_t) const override { return 0; }
    int32_t LineCount() const override { return 0; }

private:
    std::unordered_map<const TSection*, std::string> Kept;
    const std::string* Shown = nullptr;
    std::string Scratch;
    int32_t Start = 0, End = 0, Top = 0;
    bool Modified = false, Notify = true;
};

// Loads path and switches runs times between its first two sections, both shown once
// before, as the window's switch benchmark does; returns the mean time of one switch.
inline double CoreSwitchMean(const std::string& path, int runs) {
    TKeepingEditor editor;
    TNotebook nb;
    nb.SetEditor(&editor);
    nb.LoadNotebook(path);
    TTreeNode* a = nb.Tree().NodeAt(0);
    TTreeNode* b = nb.Tree().NodeAt(1);
    nb.Tree().Select(b);
    nb.Tree().Select(a);
    double total = 0;
    bool toB = true;
    for (int i = 0; i < runs; ++i) {
        const auto start = TClock::now();
        nb.Tree().Select(toB ? b : a);
        total += Seconds(start);
        toB = !toB;
    }
    nb.SetEditor(nullptr);
    return runs > 0 ? total / runs : 0;
}
