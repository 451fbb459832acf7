#include "core/TextSearch.h"

#include <cstring>

#include "core/CodePage.h"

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

TUtf8Pattern::TUtf8Pattern(std::vector<std::vector<std::string>> forms) : FForms(std::move(forms)) {
    for (auto& chars : FForms)
        std::erase_if(chars, [](const std::string& f) { return f.empty(); });
    if (FForms.empty() || FForms[0].empty()) {
        FForms.clear();
        return;
    }
    for (const std::string& f : FForms[0])
        if (FAnchors.find(f.back()) == std::string::npos)
            FAnchors += f.back();
}

namespace {

// The next byte at or after p that is one of anchors, or end.
const char* NextAnchor(const char* p, const char* end, const std::string& anchors) {
    if (anchors.size() == 1) {
        const void* hit = std::memchr(p, anchors[0], static_cast<size_t>(end - p));
        return hit ? static_cast<const char*>(hit) : end;
    }
    if (anchors.size() <= 4) {
        // Sixteen bytes at a time through the compilers' vector types (one compare per
        // anchor and block), without a platform header.
        using TBlock = unsigned char __attribute__((vector_size(16)));
        TBlock want[4];
        const size_t k = anchors.size();
        for (size_t i = 0; i < k; ++i)
            for (int b = 0; b < 16; ++b)
                want[i][b] = static_cast<unsigned char>(anchors[i]);
        for (; end - p >= 16; p += 16) {
            TBlock block;
            std::memcpy(&block, p, 16);
            TBlock any = block == want[0];
            for (size_t i = 1; i < k; ++i)
                any |= block == want[i];
            uint64_t half[2];
            std::memcpy(half, &any, 16);
            if (half[0] | half[1])
                for (int b = 0; b < 16; ++b)
                    if (any[b])
                        return p + b;
        }
    }
    for (; p < end; ++p)
        if (anchors.find(*p) != std::string::npos)
            return p;
    return end;
}

// The character at byte pos (its maximal ill-formed part counts as one, U+FFFD).
char32_t CharAt(std::string_view text, size_t pos) {
    const std::string_view rest = text.substr(pos);
    const size_t len = Utf8CharLength(rest);
    const std::u16string units = DecodeToUtf16(rest.substr(0, len), TCodePage::Utf8);
    if (units.size() == 2 && units[0] >= 0xD800 && units[0] <= 0xDBFF)
        return 0x10000 + ((char32_t(units[0]) - 0xD800) << 10) + (char32_t(units[1]) - 0xDC00);
    return units.empty() ? 0 : units[0];
}

bool WholeWordInUtf8(std::string_view text, size_t start, size_t end, TIsWordChar isWord,
                     const void* context) {
    if (start > 0) {
        size_t p = start - 1;
        // Back to the start of the character before: at most three continuation bytes.
        for (int k = 0; k < 3 && p > 0 && (static_cast<unsigned char>(text[p]) & 0xC0) == 0x80;
             ++k)
            --p;
        if (isWord(CharAt(text, p), context))
            return false;
    }
    return end >= text.size() || !isWord(CharAt(text, end), context);
}

} // namespace

int64_t FindInUtf8(std::string_view utf8, const TUtf8Pattern& pattern, TSearchRange range,
                   TIsWordChar isWord, const void* context) {
    const int64_t size = static_cast<int64_t>(utf8.size());
    const int64_t from = std::max<int64_t>(0, range.From);
    const int64_t to = std::min<int64_t>(size, range.To);
    if (pattern.Empty() || to <= from)
        return -1;
    const auto& forms = pattern.Forms();
    const char* t = utf8.data();
    // Whether the whole pattern matches from the first character's form f at start.
    const auto matchesFrom = [&](int64_t start, const std::string& f) -> bool {
        if (start < from || start + static_cast<int64_t>(f.size()) > to ||
            std::memcmp(t + start, f.data(), f.size()) != 0)
            return false;
        int64_t pos = start + static_cast<int64_t>(f.size());
        for (size_t k = 1; k < forms.size(); ++k) {
            bool any = false;
            for (const std::string& g : forms[k]) {
                if (pos + static_cast<int64_t>(g.size()) <= to &&
                    std::memcmp(t + pos, g.data(), g.size()) == 0) {
                    pos += static_cast<int64_t>(g.size());
                    any = true;
                    break;
                }
            }
            if (!any)
                return false;
        }
        return !isWord || WholeWordInUtf8(utf8, static_cast<size_t>(start),
                                          static_cast<size_t>(pos), isWord, context);
    };
    // A match whose first character's last byte stands at j.
    const auto matchAt = [&](int64_t j) -> int64_t {
        for (const std::string& f : forms[0])
            if (f.back() == t[j] && matchesFrom(j - static_cast<int64_t>(f.size()) + 1, f))
                return j - static_cast<int64_t>(f.size()) + 1;
        return -1;
    };
    const std::string& anchors = pattern.Anchors();
    if (!range.Backwards) {
        for (const char* p = t + from; p < t + to; ++p) {
            p = NextAnchor(p, t + to, anchors);
            if (p == t + to)
                break;
            const int64_t at = matchAt(p - t);
            if (at >= 0)
                return at;
        }
        return -1;
    }
    int64_t best = -1;
    for (int64_t j = to - 1; j >= from; --j) {
        if (anchors.find(t[j]) == std::string::npos)
            continue;
        // Of forms of different length ending here, the one starting last is nearest to To.
        for (const std::string& f : forms[0]) {
            const int64_t start = j - static_cast<int64_t>(f.size()) + 1;
            if (f.back() == t[j] && matchesFrom(start, f))
                best = std::max(best, start);
        }
        if (best >= 0)
            return best;
    }
    return -1;
}
