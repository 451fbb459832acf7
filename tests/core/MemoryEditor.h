// An in-memory editor for core tests: behaves like the real one where the core can tell.
#pragma once

#include <algorithm>
#include <functional>
#include <string>

#include "core/uSection.h"

// Keeps the whole text in one string with LF line ends and converts at the borders: loading turns
// CRLF and lone CR into LF, saving writes CRLF for each LF. Selection offsets count bytes of that
// LF text, so they differ from offsets in the saved form. LoadText, Clear and Type finish in
// Changed, which counts and reports only while Notify is on; moving the selection or scrolling
// reports nothing.
class TMemoryEditor : public TEditorIntf {
public:
    void LoadText(std::string_view bytes) override {
        Text.clear();
        for (size_t i = 0; i < bytes.size(); ++i) {
            if (bytes[i] == '\r') {
                Text += '\n';
                if (i + 1 < bytes.size() && bytes[i + 1] == '\n')
                    ++i;
            } else {
                Text += bytes[i];
            }
        }
        Start = End = 0;
        Top = 0;
        Modified = true; // loading counts as a change, as in the widget
        Changed();
    }
    std::string SaveText() const override {
        std::string out;
        for (char c : Text)
            out += c == '\n' ? std::string("\r\n") : std::string(1, c);
        return out;
    }
    void GetSelection(int32_t& start, int32_t& end) const override {
        start = Start;
        end = End;
    }
    void SetSelection(int32_t start, int32_t end) override {
        const auto n = static_cast<int32_t>(Text.size());
        // Both ends are clamped but not put in order, so Start may lie after End; Type sorts them
        // before it replaces.
        Start = std::clamp(start, 0, n);
        End = std::clamp(end, 0, n);
    }
    int32_t FirstVisibleLine() const override { return Top; }
    void ScrollLines(int32_t lines) override {
        // The inner max keeps the range valid for an empty text, where LineCount is 0 and the
        // upper bound would be -1.
        Top = std::clamp(Top + lines, 0, std::max(0, LineCount() - 1));
    }
    bool GetModified() const override { return Modified; }
    void SetModified(bool value) override { Modified = value; }
    bool ChangeNotify() const override { return Notify; }
    void SetChangeNotify(bool attached) override { Notify = attached; }
    void Clear() override {
        Text.clear();
        Start = End = Top = 0;
        Modified = true;
        Changed();
    }
    void SetReadOnly(bool value) override { ReadOnly = value; }
    int32_t CaretLine() const override {
        return static_cast<int32_t>(std::count(Text.begin(), Text.begin() + End, '\n'));
    }
    int32_t LineStart(int32_t line) const override {
        size_t pos = 0;
        for (int32_t i = 0; i < line; ++i)
            pos = Text.find('\n', pos) + 1;
        return static_cast<int32_t>(pos);
    }
    int32_t LineCount() const override {
        if (Text.empty())
            return 0;
        auto n = static_cast<int32_t>(std::count(Text.begin(), Text.end(), '\n'));
        // A closing LF ends the last line and opens no new one: "a\nb" and "a\nb\n" both count 2.
        return Text.back() == '\n' ? n : n + 1;
    }

    // What a user's typing does: replaces the selection, marks modified, notifies.
    void Type(const std::string& s) {
        const auto lo = static_cast<size_t>(std::min(Start, End));
        const auto hi = static_cast<size_t>(std::max(Start, End));
        Text.replace(lo, hi - lo, s);
        // The selection collapses behind the new text: replacing offsets 1 to 3 with "xyz" leaves
        // both ends at 4.
        Start = End = static_cast<int32_t>(lo + s.size());
        Modified = true;
        Changed();
    }

    std::string Text; // LF line ends
    int32_t Start = 0, End = 0, Top = 0;
    bool Modified = false, Notify = true, ReadOnly = false;
    int ChangeCount = 0;
    std::function<void()> OnChange;

private:
    void Changed() {
        if (Notify) {
            ++ChangeCount;
            if (OnChange)
                OnChange();
        }
    }
};
