/*
 * Copies a text from percent sign to percent sign, filling in what each sign introduces, and
 * supplies example patterns whose place holders are still unfilled.
 */
#include "core/TextPatterns.h"

#include <array>
#include <utility>

std::string ExpandPattern(std::string_view text, const TPatternValues& values) {
    const std::array<std::pair<std::string_view, const std::string*>, 4> holders = {{
        {"%date%", &values.Date},
        {"%time%", &values.Time},
        {"%section%", &values.Section},
        {"%notebook%", &values.Notebook},
    }};
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const size_t percent = text.find('%', i);
        if (percent == std::string_view::npos) {
            out += text.substr(i);
            break;
        }
        out += text.substr(i, percent - i);
        const std::string_view rest = text.substr(percent);
        // Tested before the place holders, so %%date%% comes out as %date%: the first pair gives
        // one sign, date is copied, and the second pair gives the other sign.
        if (rest.starts_with("%%")) {
            out += '%';
            i = percent + 2;
            continue;
        }
        bool found = false;
        for (const auto& [holder, value] : holders)
            if (rest.starts_with(holder)) {
                out += *value;
                i = percent + holder.size();
                found = true;
                break;
            }
        if (!found) {
            // Steps over the sign alone, not over what follows it: in %x%date% the first sign and
            // the x are copied, and the scan then meets %date% and still fills it.
            out += '%';
            i = percent + 1;
        }
    }
    return out;
}

std::vector<TTextPattern> DefaultPatterns() {
    return {
        {"Date heading", "%date%\n----------\n"},
        {"Meeting notes", "Meeting of %date%, %time%\n"
                          "Present:\n"
                          "\n"
                          "Agenda:\n"
                          "1. \n"
                          "\n"
                          "Decisions:\n"
                          "\n"
                          "To do:\n"},
    };
}
