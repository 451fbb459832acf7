// Arbitrary bytes as a notebook file: whatever the reader accepts must load into a notebook
// that holds exactly the parsed items, and the image the notebook writes must parse back to
// the same items and come out of a second load and write byte for byte.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/Errors.h"
#include "core/InfoList.h"
#include "core/NibFormat.h"
#include "core/Notebook.h"
#include "core/SectionTree.h"
#include "core/uSection.h"

static void Require(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "fuzz_nib: %s\n", what);
        std::abort();
    }
}

// The notebook holds the items, in pre-order, with the name a section gets when it is created.
static void RequireSame(const TNotebook& notebook, const TNibData& data, const char* what) {
    Require(notebook.Tree().Count() == static_cast<int>(data.Items.size()), what);
    size_t i = 0;
    notebook.Tree().ForEach([&](TTreeNode* node) {
        const TNibItem& item = data.Items[i++];
        const std::string_view name = item.Name.empty() ? std::string_view(NoName) : item.Name;
        Require(node->Level() == item.Level, what);
        Require(node->Text() == name, what);
        Require(node->Data()->Content == item.Content, what);
    });
    TInfoList header;
    header.SetText(data.Header);
    Require(header.Lines == notebook.InfoList.Lines, what);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    const std::string_view image(reinterpret_cast<const char*>(bytes), size);
    TNibData parsed;
    try {
        parsed = ParseNib(image);
    } catch (const ELumkoError&) {
        return 0;
    }
    try {
        TNotebook notebook;
        notebook.LoadImage(image);
        RequireSame(notebook, parsed, "the loaded notebook differs from the parsed file");

        const std::string rebuilt = notebook.BuildImage();
        TNotebook second;
        second.LoadImage(rebuilt);
        RequireSame(second, parsed, "the rebuilt image holds other items");
        Require(second.BuildImage() == rebuilt, "a written image changed in a second round");
    } catch (const ELumkoError& e) {
        std::fprintf(stderr, "fuzz_nib: an accepted file failed later: %s\n", e.what());
        std::abort();
    }
    return 0;
}
