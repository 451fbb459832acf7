#include "core/TextSearch.h"

TSearchRange SectionSearchRange(TSearchDirection direction, int64_t selStart, int64_t selEnd,
                                int64_t length) {
    const int64_t start = std::clamp<int64_t>(std::min(selStart, selEnd), 0, length);
    const int64_t end = std::clamp<int64_t>(std::max(selStart, selEnd), 0, length);
    switch (direction) {
    case TSearchDirection::Down:
        return {end, length, false};
    case TSearchDirection::Up:
        return {0, start, true};
    case TSearchDirection::Everywhere:
        break;
    }
    return {0, length, false};
}

TSearchRange EnteredSectionRange(TSearchDirection direction, int64_t length) {
    return {0, std::max<int64_t>(0, length), direction == TSearchDirection::Up};
}

TSearchRange FollowingSearchRange(TSearchDirection direction, int64_t matchStart,
                                  int64_t resumeAt, int64_t length) {
    if (direction == TSearchDirection::Up)
        return {0, std::clamp<int64_t>(matchStart, 0, length), true};
    return {std::clamp<int64_t>(resumeAt, 0, length), length, false};
}

size_t StoredOffset(std::string_view stored, int64_t position) {
    size_t i = 0;
    for (int64_t p = 0; p < position && i < stored.size(); ++p) {
        if (stored[i] == '\r' && i + 1 < stored.size() && stored[i + 1] == '\n')
            ++i;
        ++i;
    }
    return i;
}

int64_t StoredPosition(std::string_view stored, size_t offset) {
    offset = std::min(offset, stored.size());
    int64_t pairs = 0;
    for (size_t i = 0; i + 1 < offset; ++i)
        if (stored[i] == '\r' && stored[i + 1] == '\n')
            ++pairs;
    return static_cast<int64_t>(offset) - pairs;
}

int64_t StoredLength(std::string_view stored) {
    return StoredPosition(stored, stored.size());
}

int64_t FindInStored(std::string_view stored, std::string_view pattern,
                     TSearchDirection direction, int64_t selStart, int64_t selEnd,
                     const TSearchRules<char>& rules) {
    // Only the offsets a direction needs are worked out: a section searched from its start
    // costs no walk over its text before the search itself.
    const int64_t size = static_cast<int64_t>(stored.size());
    TSearchRange range{0, size, false};
    if (direction == TSearchDirection::Down)
        range.From = static_cast<int64_t>(StoredOffset(stored, std::max(selStart, selEnd)));
    else if (direction == TSearchDirection::Up)
        range = {0, static_cast<int64_t>(StoredOffset(stored, std::min(selStart, selEnd))), true};
    const int64_t at = FindInText(stored, pattern, range, rules);
    return at < 0 ? -1 : StoredPosition(stored, static_cast<size_t>(at));
}
