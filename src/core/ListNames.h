// The names a list generation makes: prefix, a counter or a character, postfix, counting
// from the From box to the To box by +1 or -1. Texts are code page bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Lists longer than this ask first; longer than ListMaxCount are refused.
inline constexpr int64_t ListAskAbove = 1000;
inline constexpr int64_t ListMaxCount = 1000000;

inline constexpr const char* MsgListBounds = "Value must be between %d and %d";
inline constexpr const char* MsgListMany = "This creates %d sections. Continue?";
inline constexpr const char* MsgListTooLong =
    "This creates %lld sections; a list can hold at most %lld. Choose a shorter range.";

struct TListRange {
    // Numbers when both boxes hold integers, else the character codes of their first bytes.
    bool Numeric = false;
    int64_t First = 0;
    int64_t Last = 0;
    int64_t Count() const { return (Last >= First ? Last - First : First - Last) + 1; }
};

// The range of the two boxes. An empty box fails with MsgListBounds (0 and 2147483647).
TListRange ParseListRange(std::string_view from, std::string_view to);
// Whether text is an integer as the list takes it: an optional minus sign and decimal digits,
// within 32 bits.
bool ParseListInteger(std::string_view text, int64_t& value);
// The names in order. Each is made an outline name (line breaks to blanks, no leading
// blanks), as a renamed section's is.
std::vector<std::string> ListNames(const TListRange& range, std::string_view prefix,
                                   std::string_view postfix);
// Fails with MsgListTooLong for a range of more than ListMaxCount names.
void CheckListLength(const TListRange& range);
