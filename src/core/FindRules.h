// The find dialog's rules that need no widget: the histories of its boxes and the numbers of
// go to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

inline constexpr size_t MaxFindHistory = 50;

// Records text at the top of a history, newest first, unless an entry equal to it (by
// sameText, the caller's case-insensitive comparison) is there already: that one keeps its
// place. The entry past maxCount goes.
template <class S, class Same>
void RecordInHistory(std::vector<S>& history, const S& text, Same sameText,
                     size_t maxCount = MaxFindHistory) {
    for (const S& entry : history)
        if (sameText(entry, text))
            return;
    history.insert(history.begin(), text);
    if (history.size() > maxCount)
        history.resize(maxCount);
}

// A whole number as the boxes take it: blanks around it, an optional sign, decimal digits,
// within 32 bits. Anything else, an empty text included, is none.
std::optional<int32_t> ParseWholeNumber(std::string_view text);

// Where go to puts the caret: a 1-based line (0 when the text has no lines: the caret's line)
// and the 1-based position in it.
struct TGoToTarget {
    int32_t Line = 0;
    int32_t Position = 1;
    bool operator==(const TGoToTarget&) const = default;
};
// From the texts of the line and position boxes and the number of lines (a final empty line
// not counted): the absolute values, an empty position meaning 1, a line past the last one
// meaning the last. None (an error to show) when a box holds no whole number or a value is 0.
std::optional<TGoToTarget> GoToTarget(std::string_view lineText, std::string_view positionText,
                                      int32_t lineCount);
