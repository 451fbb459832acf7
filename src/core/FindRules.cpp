/*
 * Reads the go to boxes: GoToTarget parses each text with ParseWholeNumber, drops the signs
 * through Magnitude and limits the line to the line count.
 */
#include "core/FindRules.h"

#include <limits>

static bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::optional<int32_t> ParseWholeNumber(std::string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty())
        return std::nullopt;
    int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
        // Lets 2147483648 through, because with a minus it is the lowest 32-bit number; without
        // one, the check after the loop refuses it. Stopping here also keeps a long run of digits
        // from overflowing the 64 bits.
        if (value > int64_t(std::numeric_limits<int32_t>::max()) + 1)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return static_cast<int32_t>(value);
}

// The absolute value; the most negative number has none in 32 bits and counts as the largest.
static int32_t Magnitude(int32_t v) {
    if (v == std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::max();
    return v < 0 ? -v : v;
}

std::optional<TGoToTarget> GoToTarget(std::string_view lineText, std::string_view positionText,
                                      int32_t lineCount) {
    const std::optional<int32_t> line = ParseWholeNumber(lineText);
    if (!line)
        return std::nullopt;
    TGoToTarget target{Magnitude(*line), 1};
    if (!positionText.empty()) {
        const std::optional<int32_t> position = ParseWholeNumber(positionText);
        if (!position)
            return std::nullopt;
        target.Position = Magnitude(*position);
    }
    // Tested before the line is limited: a typed 0 is an error, while a lineCount of 0 turns a
    // valid line into 0.
    if (target.Line == 0 || target.Position == 0)
        return std::nullopt;
    if (target.Line > lineCount)
        target.Line = lineCount;
    return target;
}
