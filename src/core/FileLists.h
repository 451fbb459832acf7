// The numbered file lists of the menus (recent files, favorites): the captions of their
// entries, the digit of each entry's shortcut, and the cut to a list's capacity.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The capacities the options page offers.
inline constexpr int32_t MinListCapacity = 0;
inline constexpr int32_t MaxListCapacity = 99;

// "%d %s" with index + 1 and the name, a long path cut in its middle.
std::string NumberedCaption(int index, std::string_view name);
// The digit key of the shortcut of entry index: '1' to '9' for the first nine entries, '0'
// for the tenth (the key after 9 on the keyboard), none after that.
std::optional<char> EntryShortcutDigit(int index);
// Cuts list to its first capacity entries; a capacity of 0 or less empties it. Returns
// whether anything was cut.
bool CutToCapacity(std::vector<std::string>& list, int32_t capacity);
