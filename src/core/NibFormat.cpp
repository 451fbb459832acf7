#include "core/NibFormat.h"

#include <cstring>
#include <limits>

#include "core/Errors.h"
#include "core/InfoList.h"
#include "core/SectionTree.h"
#include "core/uSection.h"

namespace {

class TReader {
public:
    explicit TReader(std::string_view image) : FImage(image) {}

    // A 32-bit length followed by that many bytes, all inside the image.
    std::string_view Block() {
        if (FImage.size() - FPos < 4)
            throw ELumkoError(MsgInvalidStructure);
        const auto* p = reinterpret_cast<const unsigned char*>(FImage.data() + FPos);
        const uint32_t raw = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                             uint32_t(p[3]) << 24;
        FPos += 4;
        if (raw > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()) ||
            raw > FImage.size() - FPos)
            throw ELumkoError(MsgInvalidStructure);
        std::string_view block = FImage.substr(FPos, raw);
        FPos += raw;
        return block;
    }

    void Skip(size_t n) { FPos += n; }

private:
    std::string_view FImage;
    size_t FPos = 0;
};

void ParseOutline(std::string_view outline, TCodePage codePage, std::vector<TNibItem>& items) {
    const size_t nul = outline.find('\0');
    if (nul != std::string_view::npos)
        outline = outline.substr(0, nul);
    int previous = 0;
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
        if (!items.empty()) {
            if (level > previous + 1)
                throw ELumkoError(FormatStr(MsgInvalidLevel, level,
                                            DecodeToUtf8(name, codePage).c_str()));
            depth = level;
        }
        items.push_back({depth, name, {}});
        previous = depth;
    }
}

void PutLength(std::string& out, size_t n) {
    if (n > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        throw ELumkoError("The notebook is too large to be saved: a block passes 2 GB");
    const auto v = static_cast<uint32_t>(n);
    const char bytes[4] = {char(v & 0xFF), char(v >> 8 & 0xFF), char(v >> 16 & 0xFF),
                           char(v >> 24 & 0xFF)};
    out.append(bytes, 4);
}

// Calls f(node, level) in pre-order without walking up for each node's level.
template <class F> void ForEachWithLevel(const TSectionTree& tree, F f) {
    int level = 0;
    for (TTreeNode* n = tree.GetFirstNode(); n;) {
        f(n, level);
        if (n->HasChildren()) {
            n = n->GetFirstChild();
            ++level;
            continue;
        }
        while (n && !n->GetNextSibling()) {
            n = n->Parent();
            --level;
        }
        if (n)
            n = n->GetNextSibling();
    }
}

} // namespace

TNibData ParseNib(std::string_view image, TCodePage codePage) {
    if (image.size() < 4 || std::memcmp(image.data(), "NIB", 3) != 0 || image[3] != 1)
        throw ELumkoError(MsgInvalidStructure);
    TReader reader(image);
    reader.Skip(4);
    TNibData data;
    data.Header = reader.Block();
    ParseOutline(reader.Block(), codePage, data.Items);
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

std::string OutlineName(std::string_view name) {
    std::string out;
    AppendOutlineName(out, name);
    return out;
}

std::string BuildOutline(const TSectionTree& tree) {
    std::string out;
    ForEachWithLevel(tree, [&](TTreeNode* node, int level) {
        out.append(static_cast<size_t>(level), '\t');
        AppendOutlineName(out, node->Text());
        out += "\r\n";
    });
    return out;
}

std::string BuildNib(const TInfoList& header, const TSectionTree& tree) {
    const std::string outline = BuildOutline(tree);
    size_t total = 4 + 4 + header.TextSize() + 4 + outline.size();
    tree.ForEach([&](TTreeNode* n) { total += 4 + n->Data()->Content.size(); });
    std::string image;
    image.reserve(total);
    image.append("NIB\x01", 4);
    PutLength(image, header.TextSize());
    for (const std::string& line : header.Lines) {
        image += line;
        image += "\r\n";
    }
    PutLength(image, outline.size());
    image += outline;
    tree.ForEach([&](TTreeNode* n) {
        const std::string& content = n->Data()->Content;
        PutLength(image, content.size());
        image += content;
    });
    return image;
}
