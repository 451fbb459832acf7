/*
 * Numbers list entries for display and for digit shortcuts, and trims a list to a capacity by
 * dropping entries from its end.
 */
#include "core/FileLists.h"

#include "core/Errors.h"
#include "core/uUtils.h"

std::string NumberedCaption(int index, std::string_view name) {
    return FormatStr("%d %s", index + 1, ShownPath(name).c_str());
}

std::optional<char> EntryShortcutDigit(int index) {
    if (index >= 0 && index <= 8)
        return static_cast<char>('1' + index);
    if (index == 9)
        return '0';
    return std::nullopt;
}

bool CutToCapacity(std::vector<std::string>& list, int32_t capacity) {
    // A negative capacity counts as zero; cast directly, it would become a huge size and nothing
    // would be cut.
    const size_t keep = capacity > 0 ? static_cast<size_t>(capacity) : 0;
    if (list.size() <= keep)
        return false;
    list.resize(keep);
    return true;
}
