// Text patterns that the editor inserts: a name and a text whose place holders are filled at
// the moment of insertion. UTF-8 throughout.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct TTextPattern {
    std::string Name;
    std::string Text; // lines separated by '\n'

    bool operator==(const TTextPattern&) const = default;
};

// What the place holders stand for.
struct TPatternValues {
    std::string Date;     // %date%
    std::string Time;     // %time%
    std::string Section;  // %section%
    std::string Notebook; // %notebook%
};

// The text with %date%, %time%, %section% and %notebook% replaced and %% as one percent sign;
// any other percent sign stays as it is. Values are put in as they are, never expanded again.
std::string ExpandPattern(std::string_view text, const TPatternValues& values);

// The examples a first start comes with.
std::vector<TTextPattern> DefaultPatterns();
