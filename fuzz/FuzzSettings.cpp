// Arbitrary bytes as a settings file: the parser must neither crash nor read anything it
// cannot write back, so whatever it reads (values and the lines it keeps as they were)
// survives being written and read again unchanged. A version 5 export is written as REGEDIT4,
// once: from then on the same holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "settings/RegStore.h"

// Format(Parse(Text)) reads back as what was parsed, and writes the same text again.
static void CheckRoundTrip(const TRegData& First, const std::string& Written) {
    TRegData second;
    if (!ParseRegText(Written, second) || !(second == First))
        std::abort();
    if (FormatRegText(second) != Written)
        std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const std::string_view text(reinterpret_cast<const char*>(Data), Size);
    TRegData first;
    if (!ParseRegText(text, first)) {
        if (!first.Sections.empty() || !first.Lines.empty())
            std::abort(); // a file that is no export gives nothing
        return 0;
    }
    const std::string written = FormatRegText(first);
    // The file's own line ends are kept.
    if (written.rfind(first.CrLf ? "REGEDIT4\r\n" : "REGEDIT4\n", 0) != 0)
        std::abort();
    TRegData second;
    if (!ParseRegText(written, second))
        std::abort();
    // A kept hex(1) line of a version 5 export that is no UTF-16 reads as text in REGEDIT4.
    const bool version5 = text.substr(0, text.find('\n')).find("Windows Registry Editor") !=
                          std::string_view::npos;
    if (!(second == first)) {
        if (!version5)
            std::abort();
        CheckRoundTrip(second, FormatRegText(second));
    } else {
        CheckRoundTrip(first, written);
    }
    return 0;
}
