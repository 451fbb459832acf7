#include "exchange/ImportSources.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <filesystem>
#include <set>
#include <system_error>
#include <thread>
#include <utility>

#ifdef __SSE2__
#include <emmintrin.h>
#include <tmmintrin.h>
#endif

#include "core/Errors.h"
#include "core/FileIO.h"
#include "core/Lifecycle.h"
#include "core/NibFormat.h"
#include "core/ParallelWork.h"
#include "core/SectionTree.h"
#include "core/uUtils.h"
#include "exchange/ByteWords.h"
#include "exchange/ImportReaders.h"

namespace fs = std::filesystem;

TImportLimits& ImportLimits() {
    static TImportLimits limits;
    return limits;
}

void ThrowImportError(const std::string& path, const std::string& what) {
    throw ELumkoError(FormatStr("Cannot import \"%s\": %s", ShownPath(path).c_str(), what.c_str()));
}

// The file's text as UTF-8: a view of its bytes when they are valid UTF-8 (after a byte order
// mark), else decoded from the code page into decoded.
static std::string_view Utf8Of(std::string_view bytes, TCodePage codePage, std::string& decoded) {
    std::string_view text = bytes;
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    if (IsValidUtf8(text))
        return text;
    decoded = DecodeToUtf8(bytes, codePage);
    return decoded;
}

// The same as a string of its own.
static std::string TextAsUtf8(std::string_view bytes, TCodePage codePage) {
    std::string decoded;
    const std::string_view utf8 = Utf8Of(bytes, codePage, decoded);
    return utf8.data() == decoded.data() ? std::move(decoded) : std::string(utf8);
}

namespace {

// The page's two longest runs of two-byte characters it holds in a run of its bytes (lead
// byte, continuation bytes low to high, what to add to the continuation byte): most of the
// page's letters, converted sixteen bytes at a time. Page is the core's table of its bytes.
struct TEncodeTable {
    const unsigned char* Page;
    struct TRun {
        unsigned char Lead = 0, Low = 0, High = 0, Add = 0;
    } Runs[2];
    explicit TEncodeTable(TCodePage cp) : Page(PageByteTable(cp)) {
        for (unsigned lead = 0xC2; lead <= 0xDF; ++lead) {
            for (unsigned low = 0x80; low <= 0xBF;) {
                const auto byteOf = [&](unsigned cont) {
                    return Page[((lead & 0x1F) << 6) | (cont & 0x3F)];
                };
                const unsigned add = (byteOf(low) - low) & 0xFF;
                unsigned high = low;
                while (byteOf(low) && high < 0xBF && byteOf(high + 1) &&
                       ((byteOf(high + 1) - (high + 1)) & 0xFF) == add)
                    ++high;
                const TRun run{static_cast<unsigned char>(lead), static_cast<unsigned char>(low),
                               static_cast<unsigned char>(high), static_cast<unsigned char>(add)};
                const auto length = [](const TRun& r) { return r.Lead ? r.High - r.Low + 1 : 0; };
                if (byteOf(low) && length(run) > length(Runs[1])) {
                    Runs[1] = run;
                    if (length(Runs[1]) > length(Runs[0]))
                        std::swap(Runs[0], Runs[1]);
                }
                low = high + 1;
            }
        }
    }
    static const TEncodeTable& For(TCodePage cp) {
        if (cp == TCodePage::Win1252) {
            static const TEncodeTable w1252(TCodePage::Win1252);
            return w1252;
        }
        if (cp == TCodePage::Dos866) {
            static const TEncodeTable d866(TCodePage::Dos866);
            return d866;
        }
        static const TEncodeTable w1251(TCodePage::Win1251);
        return w1251;
    }
};

} // namespace

namespace {

// Eight bytes without a line break or the lead byte of a character of three or four bytes.
inline bool ShortCharsWord(const unsigned char* p, uint64_t& word) {
    std::memcpy(&word, p, 8);
    // A lead byte of three or four bytes has its top three bits set.
    return !HasByte(word, '\n') && !HasByte(word, '\r') &&
           !ZeroBytes((word & Bytes('\xE0')) ^ Bytes('\xE0'));
}

// Eight bytes of ASCII without a line break, copied as they are.
inline bool PlainWord(const unsigned char* p, uint64_t& word) {
    std::memcpy(&word, p, 8);
    return !(word & 0x8080808080808080ULL) && !HasByte(word, '\n') && !HasByte(word, '\r');
}

} // namespace

#ifdef __SSE2__
// Sixteen bytes of ASCII (no line break) and characters of the table's two runs, converted
// at once: each lead byte takes its continuation byte (the next one, even past the block) and
// gives its page byte, continuation bytes give nothing. False when the block holds anything
// else; else the page bytes in place (value), the continuation bytes to drop and the leads.
__attribute__((always_inline)) inline bool ClassifyBlock(const unsigned char* p, const TEncodeTable& table,
                                                         __m128i& value, unsigned& drop, unsigned& leads) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
    const __m128i ascii = _mm_cmpgt_epi8(v, _mm_set1_epi8(-1));
    const __m128i breaks = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n')),
                                        _mm_cmpeq_epi8(v, _mm_set1_epi8('\r')));
    const __m128i cont = _mm_cmpeq_epi8(_mm_and_si128(v, _mm_set1_epi8(static_cast<char>(0xC0))),
                                        _mm_set1_epi8(static_cast<char>(0x80)));
    value = _mm_and_si128(ascii, v);
    __m128i lead = _mm_setzero_si128();
    for (const TEncodeTable::TRun& run : table.Runs) {
        // next - Low, unsigned, no more than High - Low: within the run.
        const __m128i offset = _mm_sub_epi8(next, _mm_set1_epi8(static_cast<char>(run.Low)));
        const __m128i inRun = _mm_cmpeq_epi8(
            _mm_min_epu8(offset, _mm_set1_epi8(static_cast<char>(run.High - run.Low))), offset);
        const __m128i its = _mm_and_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(run.Lead))), inRun);
        value = _mm_or_si128(value, _mm_and_si128(its, _mm_add_epi8(next, _mm_set1_epi8(static_cast<char>(run.Add)))));
        lead = _mm_or_si128(lead, its);
    }
    const unsigned a = static_cast<unsigned>(_mm_movemask_epi8(ascii));
    leads = static_cast<unsigned>(_mm_movemask_epi8(lead));
    drop = static_cast<unsigned>(_mm_movemask_epi8(cont));
    return !_mm_movemask_epi8(breaks) && (a | leads | drop) == 0xFFFF && drop == ((leads << 1) & 0xFFFF);
}

static bool ConvertBlock(const unsigned char*& p, char*& o, const TEncodeTable& table) {
    __m128i value;
    unsigned drop, leads;
    if (!ClassifyBlock(p, table, value, drop, leads))
        return false;
    alignas(16) char bytes[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(bytes), value);
    if (!drop) {
        std::memcpy(o, bytes, 16);
        o += 16;
    } else {
        for (unsigned k = 0; k < 16; ++k) {
            *o = bytes[k];
            o += ((drop >> k) & 1) ^ 1;
        }
    }
    p += 16 + (leads >> 15);
    return true;
}

// For each set of bytes of eight to keep, the shuffle that packs them to the front.
struct TPackTable {
    alignas(16) unsigned char Index[256][8];
    TPackTable() {
        for (unsigned keep = 0; keep < 256; ++keep) {
            unsigned n = 0;
            for (unsigned k = 0; k < 8; ++k)
                if (keep & (1u << k))
                    Index[keep][n++] = static_cast<unsigned char>(k);
            while (n < 8)
                Index[keep][n++] = 0x80;
        }
    }
};
const TPackTable PackTable;

// The same with SSSE3's byte shuffle packing the bytes, where the processor has it.
__attribute__((target("ssse3"))) static bool ConvertBlockPacked(const unsigned char*& p, char*& o,
                                                                  const TEncodeTable& table) {
    __m128i value;
    unsigned drop, leads;
    if (!ClassifyBlock(p, table, value, drop, leads))
        return false;
    const unsigned keep = ~drop & 0xFFFF;
    const __m128i low = _mm_shuffle_epi8(
        value, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(PackTable.Index[keep & 0xFF])));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(o), low);
    o += std::popcount(keep & 0xFF);
    const __m128i high = _mm_shuffle_epi8(
        _mm_srli_si128(value, 8),
        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(PackTable.Index[keep >> 8])));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(o), high);
    o += std::popcount(keep >> 8);
    p += 16 + (leads >> 15);
    return true;
}

const bool HasSsse3 = __builtin_cpu_supports("ssse3");
#endif

// Valid UTF-8 into the code page with CR LF line ends in one pass; what the page cannot hold
// becomes "?", and lost tells whether anything did. The text is built in a buffer kept by the
// thread (room for the worst case: every character a line break) and copied out at its size;
// a big text gets a buffer of its own, so that no thread keeps hundreds of megabytes.
static std::string EncodeSectionText(std::string_view utf8, TCodePage cp, bool& lost) {
    lost = false;
    // A UTF-8 notebook holds every character: only the line ends change.
    if (!IsSingleByte(cp))
        return ToCrLf(utf8);
    const size_t room = utf8.size() * 2 + 16;
    thread_local std::string kept;
    std::string own;
    std::string& buffer = room <= (size_t{1} << 20) ? kept : own;
    if (buffer.size() < room)
        buffer.resize(room);
    char* const out = buffer.data();
    char* o = out;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const unsigned char* const end = p + utf8.size();
    const TEncodeTable& table = TEncodeTable::For(cp);
    while (p < end) {
#ifdef __SSE2__
        if (end - p >= 17 &&
            (HasSsse3 ? ConvertBlockPacked(p, o, table) : ConvertBlock(p, o, table)))
            continue;
#endif
        // A word of ASCII and two-byte characters without a line break (Latin and Cyrillic
        // text): converted without a branch per character, which a mix of scripts would
        // mispredict. A character begun in the word's last byte takes its second byte from
        // beyond the word. A character the page lacks sends the word the long way.
        uint64_t word;
        if (end - p >= 9 && ShortCharsWord(p, word)) {
            char* const from = o;
            bool missing = false;
            for (int k = 0; k < 8; ++k) {
                const unsigned char c = p[k];
                const unsigned char two = table.Page[((c & 0x1F) << 6) | (p[k + 1] & 0x3F)];
                *o = static_cast<char>(c < 0x80 ? c : two);
                missing |= c >= 0xC0 && two == 0;
                o += (c & 0xC0) != 0x80;
            }
            if (!missing) {
                p += p[7] >= 0xC0 ? 9 : 8;
                continue;
            }
            o = from;
        }
        const unsigned char c = *p;
        if (c == '\n' || c == '\r') {
            *o++ = '\r';
            *o++ = '\n';
            p += (c == '\r' && p + 1 < end && p[1] == '\n') ? 2 : 1;
            continue;
        }
        if (c < 0x80) {
            // ASCII stays as it is; words of ASCII go eight bytes at a time.
            *o++ = static_cast<char>(c);
            ++p;
            uint64_t word;
            while (end - p >= 8 && PlainWord(p, word)) {
                std::memcpy(o, &word, 8);
                o += 8;
                p += 8;
            }
            continue;
        }
        char32_t ch;
        if (c < 0xE0 && end - p >= 2) {
            ch = (char32_t(c & 0x1F) << 6) | (p[1] & 0x3F);
            p += 2;
        } else {
            const size_t n = c < 0xF0 ? 2 : 3;
            ch = c & (c < 0xF0 ? 0x0F : 0x07);
            for (size_t k = 1; k <= n && p + k < end; ++k)
                ch = (ch << 6) | (p[k] & 0x3F);
            p += std::min<size_t>(n + 1, static_cast<size_t>(end - p));
        }
        unsigned char b = ch < 0x10000 ? table.Page[ch] : 0;
        if (!b) {
            lost = true;
            b = '?';
        }
        *o++ = static_cast<char>(b);
    }
    return std::string(out, o);
}

// One section into the notebook's bytes, from its UTF-8 text.
static void EncodeSection(TImportSection& s, std::string_view utf8, TCodePage codePage) {
    const TEncoded name = EncodeUtf8(s.Name, codePage);
    bool lost = false;
    std::string text = EncodeSectionText(utf8, codePage, lost);
    s.Lost = lost || !name.Ok();
    if (s.Lost)
        s.Shown = TextToLf(utf8);
    s.Name = OutlineName(name.Bytes);
    s.Text = std::move(text);
    s.Native = true;
}

// Each thread's allocations come from a heap of its own, which glibc grows a few pages at a
// time, each step a call that takes the process's memory-map lock: threads converting
// hundreds of megabytes queue on that lock. Growing the heap first in big steps (and giving
// the memory back at once) leaves it room to grow into without those calls.
static void MakeRoomForAllocations(size_t bytes) {
    constexpr size_t Step = size_t{96} << 10; // below the size malloc maps on its own
    std::vector<void*> blocks;
    blocks.reserve(bytes / Step + 1);
    for (size_t done = 0; done < bytes; done += Step)
        if (void* block = std::malloc(Step))
            blocks.push_back(block);
    for (void* block : blocks)
        std::free(block);
}

// Encodes the sections that are not yet in the notebook's bytes, utf8Of(i, scratch) giving
// section i's text (total bytes in all), on all cores; progress is told (from the calling
// thread) the bytes done of those texts, added to base.
template <class F>
static void EncodeSections(std::vector<TImportSection>& sections, TCodePage codePage, F utf8Of,
                           uint64_t total, const TImportProgress& progress, uint64_t base) {
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<uint64_t> done{0};
    constexpr size_t Grain = 32;
    const size_t workers = ParallelWorkers(sections.size(), Grain);
    ParallelFor(sections.size(), Grain, [&](size_t begin, size_t end) {
        thread_local bool roomy = false;
        if (workers > 1 && !std::exchange(roomy, true))
            MakeRoomForAllocations(static_cast<size_t>(total / workers + total / workers / 4));
        std::string scratch;
        uint64_t bytes = 0;
        for (size_t i = begin; i < end; ++i) {
            if (sections[i].Native)
                continue;
            const std::string_view utf8 = utf8Of(i, scratch);
            bytes += utf8.size();
            EncodeSection(sections[i], utf8, codePage);
        }
        const uint64_t now = done += bytes;
        if (progress && std::this_thread::get_id() == caller && !progress(base + now))
            throw EAbort();
    });
}

void EncodeImport(TImportResult& result, TCodePage codePage) {
    uint64_t total = 0;
    for (const TImportSection& s : result.Sections)
        total += s.Native ? 0 : s.Text.size();
    EncodeSections(
        result.Sections, codePage,
        [&](size_t i, std::string&) { return std::string_view(result.Sections[i].Text); }, total,
        {}, 0);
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
                std::string decoded;
                part = ReadMarkdown(Utf8Of(bytes, CodePage, decoded), name);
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

static TImportResult ReadImportSourceAs(const std::string& path, TImportFormat format,
                                        TCodePage codePage, const TImportProgress& progress) {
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
        std::string decoded;
        try {
            switch (format) {
            case TImportFormat::Markdown:
                result = ReadMarkdown(Utf8Of(bytes, codePage, decoded), name, progress);
                break;
            case TImportFormat::TreePad:
                result = ReadTreePad(Utf8Of(bytes, codePage, decoded), name);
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

TImportResult ReadImportSource(const std::string& path, TCodePage codePage,
                               const TImportProgress& progress) {
    return ReadImportSourceAs(path, DetectImportFormat(path), codePage, progress);
}

TImportResult ReadImportEncoded(const std::string& path, TCodePage codePage,
                                const TImportProgress& progress) {
    const TImportFormat format = DetectImportFormat(path);
    if (format != TImportFormat::Markdown && format != TImportFormat::Text) {
        TImportResult result = ReadImportSourceAs(path, format, codePage, progress);
        EncodeImport(result, codePage);
        return result;
    }
    // Text and Markdown: the sections' texts are converted from the file's bytes where they
    // stand; reading and finding the sections count as half of the work, converting as the rest.
    CheckSize(path);
    const TFileBytes bytes = ReadFileBytes(path);
    std::string decoded;
    const std::string_view utf8 = Utf8Of(bytes.View(), codePage, decoded);
    const uint64_t size = utf8.size();
    const auto half = [&](uint64_t done) { return !progress || progress(done / 2); };
    TImportResult result;
    try {
        if (format == TImportFormat::Markdown) {
            const TMarkdownOutline outline = ReadMarkdownOutline(utf8, NameOf(path), half);
            result.Sections.resize(outline.Sections.size());
            for (size_t i = 0; i < outline.Sections.size(); ++i) {
                result.Sections[i].Level = outline.Sections[i].Level;
                result.Sections[i].Name = outline.Sections[i].Name;
            }
            CheckDepth(path, result);
            EncodeSections(
                result.Sections, codePage,
                [&](size_t i, std::string& scratch) {
                    return MarkdownSectionText(utf8, outline, i, scratch);
                },
                size, progress, size / 2);
        } else {
            result.Sections.resize(1);
            result.Sections[0].Name = NameOf(path);
            EncodeSection(result.Sections[0], utf8, codePage);
        }
    } catch (const ELumkoError& e) {
        ThrowImportError(path, e.what());
    }
    if (progress && !progress(size))
        throw EAbort();
    return result;
}

TTreeNode* BuildImport(TSectionTree& tree, int row, const TImportResult& source, TCodePage codePage,
                       std::vector<TLossyImport>* lossy) {
    TImportResult copy = source;
    return BuildImport(tree, row, std::move(copy), codePage, lossy);
}

TTreeNode* BuildImport(TSectionTree& tree, int row, TImportResult&& source, TCodePage codePage,
                       std::vector<TLossyImport>* lossy) {
    if (source.Sections.empty())
        return nullptr;
    EncodeImport(source, codePage);
    std::vector<TTreeNode*> parents;
    TTreeNode* top = nullptr;
    for (TImportSection& s : source.Sections) {
        // One top section; a level jump is kept as the nearest level there is.
        const int level = top ? std::clamp(s.Level, 1, static_cast<int>(parents.size())) : 0;
        parents.resize(static_cast<size_t>(level));
        TTreeNode* node = level == 0 ? tree.InsertAt(nullptr, row, s.Name)
                                     : tree.AddChild(parents.back(), s.Name);
        if (!top)
            top = node;
        node->Data()->Content = std::move(s.Text);
        if (s.Lost && lossy)
            lossy->push_back({node, std::move(s.Shown)});
        parents.push_back(node);
    }
    return top;
}
