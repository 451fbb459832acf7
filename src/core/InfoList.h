// The header of the open notebook: key=value lines (title, author, time stamps...), kept in
// the notebook code page exactly as read, unknown lines included.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class TInfoList {
public:
    // Value of the first line whose key (text before the first '=') matches, ignoring case;
    // empty when there is none.
    std::string Value(std::string_view key) const;
    // A non-empty value replaces the first matching line (written key=value with the caller's
    // spelling of the key) or is appended; an empty value deletes that line.
    void SetValue(std::string_view key, std::string_view value);

    // Every line followed by CR LF.
    std::string Text() const;
    size_t TextSize() const;
    // Replaces all lines: split at CR LF, CR or LF; a NUL byte ends the text.
    void SetText(std::string_view text);

    void Clear() { Lines.clear(); }
    bool Empty() const { return Lines.empty(); }

    std::vector<std::string> Lines;
};
