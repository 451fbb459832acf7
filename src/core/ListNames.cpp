/*
 * Turns two bounds given as text into a counted range, then builds one name per step of it.
 * ParseListRange picks between numbers and byte codes, and ListNames walks the result in either
 * direction. ListNames reserves room for the whole range without checking its size, so
 * CheckListLength has to run before it.
 */
#include "core/ListNames.h"

#include <limits>

#include "core/Errors.h"
#include "core/NibFormat.h"

bool ParseListInteger(std::string_view text, int64_t& value) {
    size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative)
        ++i;
    if (i == text.size())
        return false;
    int64_t v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        v = v * 10 + (text[i] - '0');
        // Stopping here keeps v far from 64-bit overflow however many digits follow. The bound is
        // one above the 32-bit maximum so that "-2147483648" gets through; without a minus sign,
        // 2147483648 is refused after the loop.
        if (v > int64_t(std::numeric_limits<int32_t>::max()) + 1)
            return false;
    }
    v = negative ? -v : v;
    if (v > std::numeric_limits<int32_t>::max() || v < std::numeric_limits<int32_t>::min())
        return false;
    value = v;
    return true;
}

TListRange ParseListRange(std::string_view from, std::string_view to) {
    if (from.empty() || to.empty())
        throw ELumkoError(FormatStr(MsgListBounds, 0, std::numeric_limits<int32_t>::max()));
    TListRange range;
    int64_t a = 0, b = 0;
    // One bound that is no integer turns both into bytes: "1" and "A" give 49 to 65, a count of
    // 17.
    if (ParseListInteger(from, a) && ParseListInteger(to, b)) {
        range.Numeric = true;
        range.First = a;
        range.Last = b;
    } else {
        range.First = static_cast<unsigned char>(from[0]);
        range.Last = static_cast<unsigned char>(to[0]);
    }
    return range;
}

void CheckListLength(const TListRange& range) {
    if (range.Count() > ListMaxCount)
        throw ELumkoError(FormatStr(MsgListTooLong, static_cast<long long>(range.Count()),
                                    static_cast<long long>(ListMaxCount)));
}

std::vector<std::string> ListNames(const TListRange& range, std::string_view prefix,
                                   std::string_view postfix) {
    std::vector<std::string> names;
    names.reserve(static_cast<size_t>(range.Count()));
    const int64_t step = range.Last >= range.First ? 1 : -1;
    std::string name;
    // The end test follows the append, so equal bounds yield one name and 5 to 3 yields 5, 4, 3.
    for (int64_t v = range.First;; v += step) {
        name.assign(prefix);
        if (range.Numeric)
            name += std::to_string(v);
        else
            name += static_cast<char>(static_cast<unsigned char>(v));
        name += postfix;
        names.push_back(OutlineName(name));
        if (v == range.Last)
            break;
    }
    return names;
}
