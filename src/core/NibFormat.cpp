#include "core/NibFormat.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Errors.h"
#include "core/InfoList.h"
#include "core/Notebook.h"
#include "core/SectionTree.h"
#include "core/uSection.h"
#include "core/uUtils.h"

namespace {

uint32_t GetLength(const unsigned char* p);

class TReader {
public:
    explicit TReader(std::string_view image) : FImage(image) {}

    // A 32-bit length followed by that many bytes, all inside the image.
    std::string_view Block() {
        if (FImage.size() - FPos < 4)
            throw ELumkoError(MsgInvalidStructure);
        const uint32_t raw =
            GetLength(reinterpret_cast<const unsigned char*>(FImage.data() + FPos));
        FPos += 4;
        if (raw > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()) ||
            raw > FImage.size() - FPos)
            throw ELumkoError(MsgInvalidStructure);
        std::string_view block = FImage.substr(FPos, raw);
        FPos += raw;
        return block;
    }

    void Skip(size_t n) { FPos += n; }
    size_t Left() const { return FImage.size() - FPos; }

private:
    std::string_view FImage;
    size_t FPos = 0;
};

// Calls add(level, name) for each outline line, at most maxItems times: maxItems is how many
// section blocks the rest of the file could hold, and more lines than that make the file
// invalid (false), so that a file of line breaks cannot make the reader allocate many times its
// size. The lines are still checked to the end, so that a bad level is reported as it would be
// otherwise.
template <class F>
bool ParseOutline(std::string_view outline, TCodePage codePage, uint64_t maxItems, F add) {
    const size_t nul = outline.find('\0');
    if (nul != std::string_view::npos)
        outline = outline.substr(0, nul);
    int previous = 0;
    bool first = true;
    uint64_t lines = 0;
    size_t pos = 0;
    while (pos < outline.size()) {
        size_t end = outline.find_first_of("\r\n", pos);
        if (end == std::string_view::npos)
            end = outline.size();
        std::string_view line = outline.substr(pos, end - pos);
        if (end < outline.size())
            end += (outline[end] == '\r' && end + 1 < outline.size() && outline[end + 1] == '\n')
                       ? 2
                       : 1;
        pos = end;

        const size_t indent = std::min(line.find_first_not_of("\t "), line.size());
        const std::string_view name = line.substr(indent);
        const int level = indent > static_cast<size_t>(std::numeric_limits<int>::max())
                              ? std::numeric_limits<int>::max()
                              : static_cast<int>(indent);
        int depth = 0;
        if (!first) {
            if (level > previous + 1)
                throw ELumkoError(
                    FormatStr(MsgInvalidLevel, level,
                              DecodeToUtf8(CutStoredText(name, codePage), codePage).c_str()));
            depth = level;
        }
        first = false;
        if (lines++ < maxItems)
            add(depth, name);
        previous = depth;
    }
    return lines <= maxItems;
}

// Builds a tree from outline lines in order, each at most one level deeper than the one
// before, without a list of ancestors: going up walks the parents, which costs no more than
// the steps down that came before.
class TOutlineBuilder {
public:
    explicit TOutlineBuilder(TSectionTree& tree) : FTree(tree) {}
    void Add(int level, std::string_view name) {
        TTreeNode* parent = nullptr;
        if (FLast) {
            if (level > FLevel) {
                parent = FLast;
            } else {
                TTreeNode* n = FLast;
                for (int l = FLevel; l > level; --l)
                    n = n->Parent();
                parent = n->Parent();
            }
        }
        FLast = FTree.AddChild(parent, name);
        FLevel = level;
    }

private:
    TSectionTree& FTree;
    TTreeNode* FLast = nullptr;
    int FLevel = 0;
};

uint32_t GetLength(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Sequential reads of a file through a small buffer: sections go from the buffer, which stays
// in the cache, straight into their own strings; large blocks are read into them directly.
class TFileReader {
public:
    explicit TFileReader(const std::string& path) : FPath(path) {
        FFd = OpenFileForReading(path, FLeft);
    }
    ~TFileReader() {
        if (FFd >= 0)
            ::close(FFd);
    }
    TFileReader(const TFileReader&) = delete;
    TFileReader& operator=(const TFileReader&) = delete;

    // Bytes still in the file, as its size said when it was opened.
    uint64_t Left() const { return FLeft + (FEnd - FPos); }

    // Exactly n bytes, or false at the end of the file.
    bool Read(char* out, size_t n) {
        while (n > 0) {
            if (FPos == FEnd) {
                if (n >= sizeof FBuffer)
                    return Direct(out, n);
                if (!Fill())
                    return false;
            }
            const size_t k = std::min(n, FEnd - FPos);
            std::memcpy(out, FBuffer + FPos, k);
            FPos += k;
            out += k;
            n -= k;
        }
        return true;
    }

    // A 32-bit length followed by that many bytes, as ParseNib checks it.
    void Block(std::string& out) {
        unsigned char raw[4];
        if (!Read(reinterpret_cast<char*>(raw), 4))
            Invalid();
        const uint32_t n = GetLength(raw);
        if (n > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()) || n > Left())
            Invalid();
        out.resize(n);
        if (!Read(out.data(), n))
            Invalid();
    }

    // The same block as a view: into the buffer when the block lies wholly in it (valid until
    // the next read), else into spill.
    std::string_view BlockView(std::string& spill) {
        unsigned char raw[4];
        if (!Read(reinterpret_cast<char*>(raw), 4))
            Invalid();
        const uint32_t n = GetLength(raw);
        if (n > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()) || n > Left())
            Invalid();
        if (n <= FEnd - FPos) {
            const std::string_view view(FBuffer + FPos, n);
            FPos += n;
            return view;
        }
        spill.resize(n);
        if (!Read(spill.data(), n))
            Invalid();
        return spill;
    }

    [[noreturn]] void Invalid() const {
        throw ELumkoError(FormatStr(MsgInvalidFileStructure, ShownPath(FPath).c_str()));
    }

private:
    [[noreturn]] void Fail(int error) {
        if (FFd >= 0)
            ::close(FFd);
        FFd = -1;
        throw ELumkoError(
            FormatStr("Cannot open file \"%s\". %s", ShownPath(FPath).c_str(), std::strerror(error)));
    }
    ssize_t ReadSome(char* out, size_t n) {
        for (;;) {
            const ssize_t got = ::read(FFd, out, n);
            if (got >= 0 || errno != EINTR) {
                if (got < 0)
                    Fail(errno);
                FLeft -= std::min<uint64_t>(FLeft, static_cast<uint64_t>(got));
                return got;
            }
        }
    }
    bool Fill() {
        FPos = 0;
        FEnd = static_cast<size_t>(ReadSome(FBuffer, sizeof FBuffer));
        return FEnd > 0;
    }
    bool Direct(char* out, size_t n) {
        while (n > 0) {
            const ssize_t got = ReadSome(out, n);
            if (got == 0)
                return false;
            out += got;
            n -= static_cast<size_t>(got);
        }
        return true;
    }

    std::string FPath;
    int FFd = -1;
    uint64_t FLeft = 0;
    size_t FPos = 0, FEnd = 0;
    // Aligned, so the kernel copies into it at full speed.
    alignas(4096) char FBuffer[1 << 16];
};

void PutLength(std::string& out, size_t n) {
    if (n > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        throw ELumkoError("The notebook is too large to be saved: a block passes 2 GB");
    const auto v = static_cast<uint32_t>(n);
    const char bytes[4] = {char(v & 0xFF), char(v >> 8 & 0xFF), char(v >> 16 & 0xFF),
                           char(v >> 24 & 0xFF)};
    out.append(bytes, 4);
}


} // namespace

std::optional<TCodePage> DeclaredCodePage(std::string_view header) {
    const size_t nul = header.find('\0');
    if (nul != std::string_view::npos)
        header = header.substr(0, nul);
    const std::string_view key = CodePageKey;
    for (size_t pos = 0; pos < header.size();) {
        size_t end = header.find_first_of("\r\n", pos);
        if (end == std::string_view::npos)
            end = header.size();
        const std::string_view line = header.substr(pos, end - pos);
        pos = end + 1;
        const size_t eq = line.find('=');
        if (eq != key.size() || !std::equal(key.begin(), key.end(), line.begin(), [](char a, char b) {
                return (a | 0x20) == (b | 0x20);
            }))
            continue;
        std::string_view value = line.substr(eq + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
            value.remove_prefix(1);
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
            value.remove_suffix(1);
        int number = 0;
        const auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
        std::optional<TCodePage> cp;
        if (ec == std::errc() && ptr == value.data() + value.size())
            cp = CodePageFromNumber(number);
        if (!cp)
            throw ELumkoError(FormatStr(MsgUnknownCodePage,
                                        DecodeToUtf8(CutCodePageText(value), TCodePage::Win1252)
                                            .c_str()));
        return cp;
    }
    return std::nullopt;
}

TNibData ParseNib(std::string_view image, TCodePage codePage) {
    if (image.size() < 4 || std::memcmp(image.data(), "NIB", 3) != 0 || image[3] != 1)
        throw ELumkoError(MsgInvalidStructure);
    TReader reader(image);
    reader.Skip(4);
    TNibData data;
    data.Header = reader.Block();
    data.CodePage = DeclaredCodePage(data.Header).value_or(codePage);
    codePage = data.CodePage;
    const std::string_view outline = reader.Block();
    if (!ParseOutline(outline, codePage, reader.Left() / 4, [&](int level, std::string_view name) {
            data.Items.push_back({level, name, {}});
        }))
        throw ELumkoError(MsgInvalidStructure);
    for (TNibItem& item : data.Items)
        item.Content = reader.Block();
    return data;
}

namespace {

// Appends name as the outline can carry it: line breaks (and NUL, which would end the whole
// outline) become blanks, and leading blanks and TABs, which would read as levels, go.
void AppendOutlineName(std::string& out, std::string_view name) {
    bool leading = true;
    for (size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (c == '\r' && i + 1 < name.size() && name[i + 1] == '\n')
            continue; // CR LF becomes one blank, at the LF
        if (c == '\r' || c == '\n' || c == '\0')
            c = ' ';
        if (leading && (c == ' ' || c == '\t'))
            continue;
        leading = false;
        out += c;
    }
}

} // namespace

TNibFile::TNibFile() : Sections(std::make_unique<TSectionTree>()) {}
TNibFile::~TNibFile() = default;
TNibFile::TNibFile(TNibFile&&) noexcept = default;
TNibFile& TNibFile::operator=(TNibFile&&) noexcept = default;

TNibFile NibFileFromData(const TNibData& data) {
    TNibFile file;
    file.Header = data.Header;
    file.CodePage = data.CodePage;
    TOutlineBuilder builder(*file.Sections);
    for (const TNibItem& item : data.Items)
        builder.Add(item.Level, item.Name);
    TTreeNode* node = file.Sections->GetFirstNode();
    for (const TNibItem& item : data.Items) {
        node->Data()->Content = item.Content;
        node = node->GetNext();
    }
    return file;
}

// The nodes are made as the outline is read and filled as the blocks come: beside the tree,
// only the outline's own bytes are held, and only until the tree is built.
TNibFile ReadNibFile(const std::string& path, TCodePage codePage) {
    TFileReader reader(path);
    char magic[4];
    if (!reader.Read(magic, 4) || std::memcmp(magic, "NIB", 3) != 0 || magic[3] != 1)
        reader.Invalid();
    TNibFile file;
    reader.Block(file.Header);
    file.CodePage = DeclaredCodePage(file.Header).value_or(codePage);
    codePage = file.CodePage;
    {
        std::string outline;
        reader.Block(outline);
        TOutlineBuilder builder(*file.Sections);
        if (!ParseOutline(outline, codePage, reader.Left() / 4,
                          [&](int level, std::string_view name) { builder.Add(level, name); }))
            reader.Invalid();
    }
    for (TTreeNode* node = file.Sections->GetFirstNode(); node; node = node->GetNext())
        reader.Block(node->Data()->Content);
    return file;
}

void ScanNibFile(const std::string& path, TCodePage codePage,
                 const std::function<void(int, std::string_view, std::string_view)>& section,
                 const std::function<void(TCodePage)>& encoding) {
    TFileReader reader(path);
    char magic[4];
    if (!reader.Read(magic, 4) || std::memcmp(magic, "NIB", 3) != 0 || magic[3] != 1)
        reader.Invalid();
    std::string header, outline, content;
    reader.Block(header);
    codePage = DeclaredCodePage(header).value_or(codePage);
    reader.Block(outline);
    std::vector<std::pair<int, std::string_view>> items;
    if (!ParseOutline(outline, codePage, reader.Left() / 4,
                      [&](int level, std::string_view name) { items.emplace_back(level, name); }))
        reader.Invalid();
    if (encoding)
        encoding(codePage);
    // The texts are searched where they were read, and never stay in memory.
    for (const auto& [level, name] : items)
        section(level, name, reader.BlockView(content));
}

std::string OutlineName(std::string_view name) {
    std::string out;
    AppendOutlineName(out, name);
    return out;
}

std::string BuildOutline(const TSectionTree& tree) {
    std::string out;
    ForEachWithLevel(tree, [&](TTreeNode* node, int level) {
        out.append(static_cast<size_t>(level), '\t');
        const size_t start = out.size();
        AppendOutlineName(out, node->Text());
        // An empty line reads back as "(No Name)": write what will be read, so that the file
        // comes out of a read and a write unchanged.
        if (out.size() == start)
            out += NoName;
        out += "\r\n";
    });
    return out;
}

void WriteNib(const TInfoList& header, const TSectionTree& tree, const TByteSink& sink) {
    std::string small;
    auto length = [&](size_t n) {
        small.clear();
        PutLength(small, n);
        sink(small);
    };
    sink(std::string_view("NIB\x01", 4));
    length(header.TextSize());
    for (const std::string& line : header.Lines) {
        sink(line);
        sink("\r\n");
    }
    const std::string outline = BuildOutline(tree);
    length(outline.size());
    sink(outline);
    tree.ForEach([&](TTreeNode* n) {
        const std::string& content = n->Data()->Content;
        length(content.size());
        sink(content);
    });
}

std::string BuildNib(const TInfoList& header, const TSectionTree& tree) {
    size_t total = 12 + header.TextSize();
    tree.ForEach(
        [&](TTreeNode* n) { total += 4 + n->Text().size() + 2 + n->Data()->Content.size(); });
    std::string image;
    image.reserve(total + static_cast<size_t>(tree.Count()) * 4); // room for the indents
    WriteNib(header, tree, [&](std::string_view piece) { image.append(piece); });
    return image;
}

bool HasNibSignature(const std::string& path) {
    int fd = -1;
    try {
        uint64_t size = 0;
        fd = OpenFileForReading(path, size);
    } catch (const ELumkoError&) {
        return false;
    }
    char magic[4];
    ssize_t got = 0;
    do
        got = ::read(fd, magic, sizeof magic);
    while (got < 0 && errno == EINTR);
    ::close(fd);
    return got == 4 && std::memcmp(magic, "NIB\x01", 4) == 0;
}
