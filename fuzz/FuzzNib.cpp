// Arbitrary bytes as a notebook file: whatever the reader accepts must load into a notebook
// that holds exactly the parsed items, and the image the notebook writes must parse back to
// the same items and come out of a second load and write byte for byte. The streaming file
// reader must agree with the image parser on every input, errors included.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>

#include "core/Errors.h"
#include "core/InfoList.h"
#include "core/NibFormat.h"
#include "core/Notebook.h"
#include "core/SectionTree.h"
#include "core/uSection.h"
#include "core/uUtils.h"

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

// The image as a file that needs no disk.
class TMemFile {
public:
    explicit TMemFile(std::string_view image) : Fd(memfd_create("fuzz-nib", MFD_CLOEXEC)) {
        Require(Fd >= 0, "memfd_create failed");
        for (size_t done = 0; done < image.size();) {
            const ssize_t n = write(Fd, image.data() + done, image.size() - done);
            Require(n > 0, "writing the memory file failed");
            done += static_cast<size_t>(n);
        }
        Path = "/proc/self/fd/" + std::to_string(Fd);
    }
    ~TMemFile() { close(Fd); }
    TMemFile(const TMemFile&) = delete;
    TMemFile& operator=(const TMemFile&) = delete;
    int Fd;
    std::string Path;
};

static void RequireFileReadsAlike(std::string_view image, const TNibData* parsed,
                                  const std::string& parseError) {
    const TMemFile file(image);
    TNibFile read;
    try {
        read = ReadNibFile(file.Path);
    } catch (const ELumkoError& e) {
        // The file reader names the file where the image parser cannot.
        const std::string expected =
            parseError == MsgInvalidStructure
                ? FormatStr(MsgInvalidFileStructure, ShownPath(file.Path).c_str())
                : parseError;
        Require(!parsed && expected == e.what(), "the file reader fails otherwise");
        return;
    }
    Require(parsed != nullptr, "the file reader accepts a file the parser refuses");
    Require(read.Header == parsed->Header, "the file reader gives another header");
    Require(read.Sections->Count() == static_cast<int>(parsed->Items.size()),
            "the file reader gives another number of sections");
    size_t i = 0;
    ForEachWithLevel(*read.Sections, [&](TTreeNode* node, int level) {
        const TNibItem& item = parsed->Items[i++];
        Require(level == item.Level && node->Text() == item.Name &&
                    node->Data()->Content == item.Content,
                "the file reader gives another section");
    });
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    const std::string_view image(reinterpret_cast<const char*>(bytes), size);
    TNibData parsed;
    try {
        parsed = ParseNib(image);
    } catch (const ELumkoError& e) {
        RequireFileReadsAlike(image, nullptr, e.what());
        return 0;
    }
    RequireFileReadsAlike(image, &parsed, std::string());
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
