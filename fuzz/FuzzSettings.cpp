// Arbitrary bytes as a settings file: the parser must neither crash nor read anything it
// cannot write back, so whatever it reads survives being written and read again unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "settings/RegStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const std::string_view text(reinterpret_cast<const char*>(Data), Size);
    TRegData first;
    if (!ParseRegText(text, first)) {
        if (!first.Sections.empty())
            std::abort(); // a file that is no export gives nothing
        return 0;
    }
    const std::string written = FormatRegText(first);
    TRegData second;
    if (!ParseRegText(written, second) || !(second == first))
        std::abort();
    if (FormatRegText(second) != written)
        std::abort();
    return 0;
}
