#include "settings/LmkPatterns.h"

#include <algorithm>
#include <string>
#include <utility>

#include "settings/LmkRegFile.h"

std::vector<TTextPattern> ReadPatterns(TLmkRegFile& store) {
    const int32_t count = store.ReadInteger(PatternsSection, "Count", -1);
    if (count < 0)
        return DefaultPatterns();
    std::vector<TTextPattern> patterns;
    for (int32_t i = 0; i < std::min<int32_t>(count, MaxPatterns); ++i) {
        const std::string n = std::to_string(i);
        // A pattern without its name was not written by us; the others still count.
        if (!store.ValueExists(PatternsSection, "Name" + n))
            continue;
        patterns.push_back({store.ReadString(PatternsSection, "Name" + n, ""),
                            store.ReadString(PatternsSection, "Text" + n, "")});
    }
    return patterns;
}

void WritePatterns(TLmkRegFile& store, const std::vector<TTextPattern>& patterns) {
    std::vector<std::pair<std::string, std::string>> values;
    values.reserve(patterns.size() * 2 + 1);
    // An empty list is stored too, so the examples do not come back.
    values.emplace_back("Count", std::to_string(patterns.size()));
    for (size_t i = 0; i < patterns.size(); ++i) {
        const std::string n = std::to_string(i);
        const std::string& name = patterns[i].Name;
        values.emplace_back("Name" + n, name.substr(0, name.find_first_of("\r\n")));
        values.emplace_back("Text" + n, patterns[i].Text);
    }
    store.WriteSectionTexts(PatternsSection, values);
}
