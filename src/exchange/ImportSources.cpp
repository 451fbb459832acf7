#include "exchange/ImportSources.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <filesystem>
#include <set>
#include <system_error>

#include "core/Errors.h"
#include "core/FileIO.h"
#include "core/Lifecycle.h"
#include "core/NibFormat.h"
#include "core/SectionTree.h"
#include "core/uUtils.h"
#include "exchange/ImportReaders.h"

namespace fs = std::filesystem;

TImportLimits& ImportLimits() {
    static TImportLimits limits;
    return limits;
}

void ThrowImportError(const std::string& path, const std::string& what) {
    throw ELumkoError(FormatStr("Cannot import \"%s\": %s", ShownPath(path).c_str(), what.c_str()));
}

std::string ToCrLf(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 32 + 2);
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        const char* q = p;
        while (q < end && *q != '\n' && *q != '\r')
            ++q;
        out.append(p, q);
        if (q == end)
            break;
        out += "\r\n";
        p = q + ((*q == '\r' && q + 1 < end && q[1] == '\n') ? 2 : 1);
    }
    return out;
}

std::string TextAsUtf8(std::string_view bytes, TCodePage codePage) {
    std::string_view text = bytes;
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    if (IsValidUtf8(text))
        return std::string(text);
    return DecodeToUtf8(bytes, codePage);
}

namespace {

// The code page's byte for each character below U+3000 (every character of the pages is), -1
// for those it lacks: one look-up per character instead of a search.
struct TEncodeTable {
    static constexpr char32_t Size = 0x3000;
    int16_t Byte[Size];
    explicit TEncodeTable(TCodePage cp) {
        std::fill(std::begin(Byte), std::end(Byte), int16_t{-1});
        for (int b = 0; b < 256; ++b) {
            const char32_t ch = ByteToUnicode(static_cast<unsigned char>(b), cp);
            if (ch < Size)
                Byte[ch] = static_cast<int16_t>(b);
        }
    }
    static const TEncodeTable& For(TCodePage cp) {
        static const TEncodeTable w1251(TCodePage::Win1251), w1252(TCodePage::Win1252),
            d866(TCodePage::Dos866);
        return cp == TCodePage::Win1252 ? w1252 : cp == TCodePage::Dos866 ? d866 : w1251;
    }
};

} // namespace

// Valid UTF-8 into the code page with CR LF line ends in one pass; what the page cannot hold
// becomes "?", and lost tells whether anything did.
static std::string EncodeSectionText(std::string_view utf8, TCodePage cp, bool& lost) {
    lost = false;
    if (!IsSingleByte(cp)) {
        // A UTF-8 notebook holds every character: only the line ends change.
        std::string out;
        out.reserve(utf8.size() + utf8.size() / 32);
        for (size_t i = 0; i < utf8.size(); ++i) {
            const char c = utf8[i];
            if (c == '\n' || c == '\r') {
                out += "\r\n";
                if (c == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n')
                    ++i;
            } else {
                out += c;
            }
        }
        return out;
    }
    const TEncodeTable& table = TEncodeTable::For(cp);
    // Written through a pointer into room enough for the worst case (each LF becomes CR LF).
    std::string out(utf8.size() * 2, '\0');
    char* o = out.data();
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const unsigned char* const end = p + utf8.size();
    lost = false;
    while (p < end) {
        const unsigned char c = *p;
        if (c >= 0x80) {
            char32_t ch;
            if (c < 0xE0 && end - p >= 2) {
                ch = (char32_t(c & 0x1F) << 6) | (p[1] & 0x3F);
                p += 2;
            } else {
                size_t n = c < 0xF0 ? 2 : 3;
                ch = c & (c < 0xF0 ? 0x0F : 0x07);
                for (size_t k = 1; k <= n && p + k < end; ++k)
                    ch = (ch << 6) | (p[k] & 0x3F);
                p += n + 1;
            }
            int b = ch < TEncodeTable::Size ? table.Byte[ch] : -1;
            if (b < 0) {
                const std::optional<unsigned char> other = UnicodeToByte(ch, cp);
                b = other ? *other : -1;
            }
            if (b < 0) {
                lost = true;
                b = '?';
            }
            *o++ = static_cast<char>(b);
        } else if (c == '\n') {
            *o++ = '\r';
            *o++ = '\n';
            ++p;
        } else if (c == '\r') {
            *o++ = '\r';
            *o++ = '\n';
            p += (p + 1 < end && p[1] == '\n') ? 2 : 1;
        } else {
            *o++ = static_cast<char>(c);
            ++p;
        }
    }
    out.resize(static_cast<size_t>(o - out.data()));
    out.shrink_to_fit();
    return out;
}

static std::string LowerExt(const std::string& path) {
    return LowerAsciiName(ExtractFileExt(path));
}

static bool IsMarkdownName(const std::string& path) {
    const std::string ext = LowerExt(path);
    return ext == ".md" || ext == ".markdown" || ext == ".mdown" || ext == ".mkd";
}

static bool IsTextName(const std::string& path) {
    const std::string ext = LowerExt(path);
    return ext == ".txt" || ext == ".text";
}

// The first bytes of a file, at most n.
static std::string FileStart(const std::string& path, size_t n) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return {};
    std::string out(n, '\0');
    out.resize(std::fread(out.data(), 1, n, f));
    std::fclose(f);
    return out;
}

static bool StartsWithTreePad(std::string_view start) {
    if (start.substr(0, 3) == "\xEF\xBB\xBF")
        start.remove_prefix(3);
    return start.starts_with("<Treepad version") || start.starts_with("<hj-Treepad version");
}

static bool LooksLikeCherryTreeXml(std::string_view start) {
    const size_t root = start.find("<cherrytree");
    return start.find("<?xml") != std::string_view::npos && root != std::string_view::npos;
}

TImportFormat DetectImportFormat(const std::string& path) {
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (ec || !fs::exists(status))
        throw ELumkoError(FormatStr(MsgCannotOpen, ShownPath(path).c_str()));
    if (fs::is_directory(status))
        return TImportFormat::Folder;
    if (!fs::is_regular_file(status))
        ThrowImportError(path, "it is neither a file nor a folder");
    const std::string start = FileStart(path, 512);
    if (start.starts_with("NIB\x01"))
        return TImportFormat::Nib;
    if (start.starts_with(std::string_view("SQLite format 3\0", 16)))
        return TImportFormat::CherryTreeSqlite;
    if (StartsWithTreePad(start))
        return TImportFormat::TreePad;
    if (LooksLikeCherryTreeXml(start))
        return TImportFormat::CherryTreeXml;
    const std::string ext = LowerExt(path);
    if (ext == ".nib")
        return TImportFormat::Nib;
    if (ext == ".ctd")
        return TImportFormat::CherryTreeXml;
    if (ext == ".ctb")
        return TImportFormat::CherryTreeSqlite;
    if (IsMarkdownName(path))
        return TImportFormat::Markdown;
    return TImportFormat::Text;
}

// A file beyond the size limit is refused before anything is read.
static void CheckSize(const std::string& path) {
    std::error_code ec;
    const uintmax_t size = fs::file_size(path, ec);
    if (ec)
        throw ELumkoError(FormatStr(MsgCannotOpen, ShownPath(path).c_str()));
    const uint64_t limit = ImportLimits().MaxFileSize;
    if (size > limit)
        ThrowImportError(path, FormatStr("the file is %llu MB large; files over %llu MB cannot be "
                                         "imported",
                                         static_cast<unsigned long long>(size >> 20),
                                         static_cast<unsigned long long>(limit >> 20)));
}

static std::string ReadSource(const std::string& path) {
    CheckSize(path);
    return ReadWholeFile(path);
}

static std::string NameOf(const std::string& path) {
    std::string p = path;
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    return std::string(ExtractFileName(p));
}

static void CheckDepth(const std::string& path, const TImportResult& result) {
    const int limit = ImportLimits().MaxDepth;
    for (const TImportSection& s : result.Sections)
        if (s.Level > limit)
            ThrowImportError(path, FormatStr("its tree is deeper than %d levels", limit));
}

static TImportResult ReadNibSource(const std::string& path, TCodePage codePage) {
    CheckSize(path);
    TNibFile file;
    try {
        file = ReadNibFile(path, codePage);
    } catch (const ELumkoError& e) {
        ThrowImportError(path, e.what());
    }
    TImportResult result;
    TImportSection top;
    top.Name = NameOf(path);
    result.Sections.push_back(std::move(top));
    result.Sections.reserve(static_cast<size_t>(file.Sections->Count()) + 1);
    // A notebook of another encoding comes in through Unicode, as the other formats do.
    const bool native = file.CodePage == codePage;
    ForEachWithLevel(*file.Sections, [&](TTreeNode* node, int level) {
        TImportSection s;
        s.Level = level + 1;
        s.Name = native ? std::string(node->Text()) : DecodeToUtf8(node->Text(), file.CodePage);
        s.Text = native ? std::move(node->Data()->Content)
                        : DecodeToUtf8(node->Data()->Content, file.CodePage);
        s.Native = native;
        result.Sections.push_back(std::move(s));
    });
    return result;
}

namespace {

// Walks a folder: sorted by name, hidden entries left out, links followed only while they stay
// inside the folder; a link back into a folder being walked is a loop.
class TFolderReader {
public:
    TFolderReader(const std::string& root, TCodePage codePage, const TImportProgress& progress)
        : Root(fs::weakly_canonical(root)), CodePage(codePage), Progress(progress) {}

    TImportResult Read(const std::string& path) {
        Walk(fs::path(path), NameOf(path), 0);
        return std::move(Result);
    }

private:
    bool Inside(const fs::path& target) const {
        const auto rel = std::mismatch(Root.begin(), Root.end(), target.begin(), target.end());
        return rel.first == Root.end();
    }

    void Walk(const fs::path& dir, const std::string& name, int level) {
        if (level > ImportLimits().MaxDepth)
            ThrowImportError(Root.string(), FormatStr("its folders are nested deeper than %d "
                                                      "levels",
                                                      ImportLimits().MaxDepth));
        const fs::path canonical = fs::weakly_canonical(dir);
        if (!Walking.insert(canonical.string()).second)
            ThrowImportError(dir.string(), "a link leads back into a folder that holds it (a "
                                           "loop)");
        TImportSection folder;
        folder.Level = level;
        folder.Name = name;
        Result.Sections.push_back(std::move(folder));

        std::vector<fs::directory_entry> entries;
        std::error_code ec;
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
            if (!it->path().filename().string().starts_with("."))
                entries.push_back(*it);
        if (ec)
            ThrowImportError(dir.string(), "the folder cannot be read: " + ec.message());
        std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
            return a.path().filename().string() < b.path().filename().string();
        });
        for (const fs::directory_entry& e : entries) {
            const fs::path p = e.path();
            if (e.is_symlink(ec)) {
                const fs::path target = fs::weakly_canonical(p, ec);
                if (ec || !Inside(target)) {
                    ++Result.Skipped;
                    continue;
                }
            }
            const fs::file_status st = fs::status(p, ec);
            if (ec) {
                ++Result.Skipped;
                continue;
            }
            const std::string file = p.string();
            if (fs::is_directory(st)) {
                Walk(p, p.filename().string(), level + 1);
            } else if (fs::is_regular_file(st) && (IsMarkdownName(file) || IsTextName(file))) {
                ReadFile(file, level + 1);
            } else {
                ++Result.Skipped;
            }
        }
        Walking.erase(canonical.string());
    }

    void ReadFile(const std::string& file, int level) {
        const std::string bytes = ReadSource(file);
        Done += bytes.size();
        if (Done > ImportLimits().MaxFileSize)
            ThrowImportError(Root.string(),
                             FormatStr("its files hold more than %llu MB",
                                       static_cast<unsigned long long>(
                                           ImportLimits().MaxFileSize >> 20)));
        if (Progress && !Progress(Done))
            throw EAbort();
        TImportResult part;
        const std::string name = NameOf(file);
        if (IsMarkdownName(file)) {
            try {
                part = ReadMarkdown(TextAsUtf8(bytes, CodePage), name);
            } catch (const ELumkoError& e) {
                ThrowImportError(file, e.what());
            }
        } else {
            TImportSection s;
            s.Name = name;
            s.Text = TextAsUtf8(bytes, CodePage);
            part.Sections.push_back(std::move(s));
        }
        for (TImportSection& s : part.Sections) {
            s.Level += level;
            Result.Sections.push_back(std::move(s));
        }
    }

    fs::path Root;
    TCodePage CodePage;
    const TImportProgress& Progress;
    std::set<std::string> Walking;
    uint64_t Done = 0;
    TImportResult Result;
};

} // namespace

uint64_t ImportSourceSize(const std::string& path) {
    std::error_code ec;
    if (!fs::is_directory(path, ec)) {
        const uintmax_t size = fs::file_size(path, ec);
        return ec ? 0 : size;
    }
    uint64_t total = 0;
    for (fs::recursive_directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec))
            total += it->file_size(ec);
    return total;
}

TImportResult ReadImportSource(const std::string& path, TCodePage codePage,
                               const TImportProgress& progress) {
    const TImportFormat format = DetectImportFormat(path);
    const std::string name = NameOf(path);
    TImportResult result;
    if (format == TImportFormat::Folder) {
        result = TFolderReader(path, codePage, progress).Read(path);
    } else if (format == TImportFormat::Nib) {
        result = ReadNibSource(path, codePage);
    } else if (format == TImportFormat::CherryTreeSqlite) {
        CheckSize(path);
        try {
            result = ReadCherryTreeSqlite(path, name);
        } catch (const ELumkoError& e) {
            ThrowImportError(path, e.what());
        }
    } else {
        const std::string bytes = ReadSource(path);
        try {
            switch (format) {
            case TImportFormat::Markdown:
                result = ReadMarkdown(TextAsUtf8(bytes, codePage), name, progress);
                break;
            case TImportFormat::TreePad:
                result = ReadTreePad(TextAsUtf8(bytes, codePage), name);
                break;
            case TImportFormat::CherryTreeXml:
                result = ReadCherryTreeXml(bytes, name);
                break;
            default: {
                TImportSection s;
                s.Name = name;
                s.Text = TextAsUtf8(bytes, codePage);
                result.Sections.push_back(std::move(s));
            }
            }
        } catch (const ELumkoError& e) {
            ThrowImportError(path, e.what());
        }
    }
    CheckDepth(path, result);
    return result;
}

TTreeNode* BuildImport(TSectionTree& tree, int row, const TImportResult& source, TCodePage codePage,
                       std::vector<TLossyImport>* lossy) {
    if (source.Sections.empty())
        return nullptr;
    std::vector<TTreeNode*> parents;
    TTreeNode* top = nullptr;
    for (const TImportSection& s : source.Sections) {
        std::string name, content;
        bool lost = false;
        if (s.Native) {
            name = s.Name;
            content = s.Text;
        } else {
            TEncoded encodedName = EncodeUtf8(s.Name, codePage);
            name = OutlineName(encodedName.Bytes);
            content = EncodeSectionText(s.Text, codePage, lost);
            lost = lost || !encodedName.Ok();
        }
        // One top section; a level jump is kept as the nearest level there is.
        const int level = top ? std::clamp(s.Level, 1, static_cast<int>(parents.size())) : 0;
        parents.resize(static_cast<size_t>(level));
        TTreeNode* node = level == 0 ? tree.InsertAt(nullptr, row, name)
                                     : tree.AddChild(parents.back(), name);
        if (!top)
            top = node;
        node->Data()->Content = std::move(content);
        if (lost && lossy)
            lossy->push_back({node, TextToLf(s.Text)});
        parents.push_back(node);
    }
    return top;
}
