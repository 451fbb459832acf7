/*
 * Turns a list of tree nodes into a self-contained snapshot and writes that as one file or as a
 * folder of files. TakeExportSnapshot copies names and texts still in the notebook's code page;
 * decoding and escaping happen while writing. The one-file writers cut the sections into blocks,
 * convert these through ExportInOrder and pass the results on in section order, whereas a folder
 * export writes one file per section into a staging folder that moves into place at the end.
 * Sections name their parent by index, and a parent must stand before its children everywhere.
 */
#include "exchange/ExportWriters.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unordered_map>
#include <unordered_set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/BigBuffer.h"
#include "core/Errors.h"
#include "core/Lifecycle.h"
#include "core/LinkScan.h"
#include "core/Notebook.h"
#include "core/ParallelWork.h"
#include "core/SectionTree.h"
#include "core/uSection.h"
#include "exchange/ExportBlocks.h"

namespace fs = std::filesystem;

namespace {

// The sink takes pieces of about this size rather than one per tag.
constexpr size_t FlushSize = 1 << 20;

// Gathers small pieces and keeps the order of everything given to it. The destructor does not
// flush, so a writer must call Flush at its end; when an exception passes through, what is still
// buffered is dropped. The sink is held by reference and must outlive this object.
class TBufferedSink {
public:
    // The extra 4096 bytes let a piece run a little past FlushSize before the flush without
    // growing the string.
    explicit TBufferedSink(const TByteSink& sink) : Sink(sink) { Buffer.reserve(FlushSize + 4096); }
    ~TBufferedSink() = default;
    std::string& Out() { return Buffer; }
    void MaybeFlush() {
        if (Buffer.size() >= FlushSize)
            Flush();
    }
    void Flush() {
        if (!Buffer.empty())
            Sink(Buffer);
        Buffer.clear();
    }
    // A converted block goes to the sink as it is, without a copy, unless it is small.
    void Put(std::string_view piece) {
        // The limit is 64 KiB, one sixteenth of FlushSize.
        if (piece.size() < FlushSize / 16) {
            Buffer.append(piece);
            MaybeFlush();
            return;
        }
        // What was buffered earlier must go out first, or the large piece would overtake it.
        Flush();
        Sink(piece);
    }

private:
    const TByteSink& Sink;
    std::string Buffer;
};

// Counts progress in bytes of source text in the code page, not in bytes written, so the total is
// known before anything is converted. The callback may throw to stop the export, and the writers
// let that exception through.
class TProgressCounter {
public:
    TProgressCounter(const TExportSnapshot& s, const TExportProgress& progress) : Progress(progress) {
        for (const TExportSection& section : s.Sections)
            Total += section.Text.size();
        // A first report of 0 gives the receiver the total, and a chance to cancel, before any
        // work is done.
        Report();
    }
    void Add(size_t bytes) {
        Done += bytes;
        Report();
    }
    // One report per section, as if they had been written one by one.
    void Add(const TExportSnapshot& s, std::pair<size_t, size_t> range) {
        for (size_t i = range.first; i < range.second; ++i)
            Add(s.Sections[i].Text.size());
    }

private:
    void Report() {
        if (Progress)
            Progress(Done, Total);
    }
    const TExportProgress& Progress;
    uint64_t Done = 0, Total = 0;
};

std::string ToUtf8Lf(std::string_view bytes, TCodePage cp) {
    return TextToLf(DecodeToUtf8(bytes, cp));
}

// Counts characters by skipping the continuation bytes, those of the form 10xxxxxx: a two-byte
// Cyrillic letter counts as one.
size_t Utf8Length(std::string_view s) {
    size_t n = 0;
    for (const char c : s)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// These four ranges are the characters CommonMark lets a backslash escape; before any other
// character the backslash is literal.
bool IsAsciiPunct(char c) {
    return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') ||
           (c >= '{' && c <= '~');
}

bool IsBlankTail(std::string_view s) {
    return s.find_first_not_of(" \t") == std::string_view::npos;
}

// Appends utf8 with &, <, > (and " with quote set) escaped, and the characters HTML does not
// allow in a document (C0 and C1 controls other than tab, line feed and form feed, and the
// noncharacters) shown as U+FFFD.
void AppendHtml(std::string& out, std::string_view utf8, bool quote = false) {
    const size_t n = utf8.size();
    size_t plain = 0; // start of the run not yet copied
    // Copies the plain run that ends before at, adds the substitute and starts the next run after
    // the replaced bytes. Text with nothing to replace is therefore copied in a single append at
    // the end.
    const auto replace = [&](size_t at, size_t len, std::string_view with) {
        out.append(utf8.data() + plain, at - plain);
        out.append(with);
        plain = at + len;
    };
    for (size_t i = 0; i < n;) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            switch (c) {
            case '&': replace(i, 1, "&amp;"); break;
            case '<': replace(i, 1, "&lt;"); break;
            case '>': replace(i, 1, "&gt;"); break;
            case '"':
                if (quote)
                    replace(i, 1, "&quot;");
                break;
            default:
                if ((c < 0x20 && c != '\t' && c != '\n' && c != '\f') || c == 0x7F)
                    replace(i, 1, "\xEF\xBF\xBD");
            }
            ++i;
            continue;
        }
        // The length comes from the lead byte alone, so the input has to be valid UTF-8, as the
        // decoding functions deliver it.
        const size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        if (c == 0xC2 && i + 1 < n && static_cast<unsigned char>(utf8[i + 1]) < 0xA0) {
            replace(i, 2, "\xEF\xBF\xBD"); // U+0080..U+009F
        } else if (len >= 3 && i + len <= n) {
            // Puts the code point together from the lead byte's low bits and six bits of each
            // following byte: EF BF BE gives 0xFFFE.
            char32_t cp = c & (len == 3 ? 0x0F : 0x07);
            for (size_t k = 1; k < len; ++k)
                cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
            // The second test ignores the lowest bit and the plane, so it finds the last two code
            // points of every plane, such as U+FFFF and U+1FFFE.
            if ((cp >= 0xFDD0 && cp <= 0xFDEF) || (cp & 0xFFFE) == 0xFFFE)
                replace(i, len, "\xEF\xBF\xBD");
        }
        i += len;
    }
    out.append(utf8.data() + plain, n - plain);
}

// Byte offset in utf8 of the UTF-16 index units.
size_t Utf8OffsetOf(std::string_view utf8, size_t units) {
    // A character of four UTF-8 bytes takes two UTF-16 units, the others one. In "a", an emoji,
    // "b", index 3 skips 1 + 4 bytes and gives offset 5.
    size_t i = 0;
    while (i < utf8.size() && units > 0) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        const size_t len = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        // The subtraction is capped because units is unsigned: an index in the middle of a
        // surrogate pair would wrap round instead of ending after the character.
        units -= std::min(units, size_t(len == 4 ? 2 : 1));
        i += len;
    }
    return std::min(i, utf8.size());
}

// Whether a line can hold a link at all: every link has a scheme's colon, an e-mail's "@"
// or a host starting "www." or "ftp.". Most lines of prose have none of them.
bool MayHoldLink(std::string_view line) {
    if (std::memchr(line.data(), ':', line.size()) || std::memchr(line.data(), '@', line.size()))
        return true;
    const auto lower = [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); };
    // The search starts at 3 since three letters must stand before the dot; this also keeps dot -
    // 3 from going below zero.
    for (size_t dot = line.find('.', 3); dot != std::string_view::npos; dot = line.find('.', dot + 1)) {
        const char a = lower(line[dot - 3]), b = lower(line[dot - 2]), c = lower(line[dot - 1]);
        if ((a == 'w' && b == 'w' && c == 'w') || (a == 'f' && b == 't' && c == 'p'))
            return true;
    }
    return false;
}

// One line of section text with its URLs and e-mail addresses as links.
void AppendHtmlLine(std::string& out, std::string_view line) {
    // Skips the way through UTF-16 for lines that cannot match. It may let through lines without a
    // link but must not hold back one that has any.
    if (!MayHoldLink(line)) {
        AppendHtml(out, line);
        return;
    }
    // FindLinks works on UTF-16 and gives its spans in UTF-16 units, so each span is turned back
    // into byte offsets of the line. The loop relies on the spans being in order and not
    // overlapping, because it copies the text between at and the next start.
    const std::u16string wide = DecodeToUtf16(line, TCodePage::Utf8);
    const std::vector<TLinkSpan> links = FindLinks(wide);
    size_t at = 0; // byte offset in line
    for (const TLinkSpan& link : links) {
        const size_t start = Utf8OffsetOf(line, static_cast<size_t>(link.Start));
        const size_t end = Utf8OffsetOf(line, static_cast<size_t>(link.Start + link.Length));
        AppendHtml(out, line.substr(at, start - at));
        const std::string_view text = line.substr(start, end - start);
        std::string target;
        if (link.Kind == TLinkKind::Email)
            target = "mailto:" + std::string(text);
        else
            target = EncodeUtf16(LinkTarget(std::u16string_view(wide).substr(
                                     static_cast<size_t>(link.Start), static_cast<size_t>(link.Length))),
                                 TCodePage::Utf8)
                         .Bytes;
        out += "<a href=\"";
        // The target stands inside a quoted attribute, so quotation marks must be escaped here,
        // unlike in the visible text after it.
        AppendHtml(out, target, true);
        out += "\">";
        AppendHtml(out, text);
        out += "</a>";
        at = end;
    }
    AppendHtml(out, line.substr(at));
}

// Each line goes to AppendHtmlLine by itself, so no link can run over a line end. A text ending in
// a line feed brings one more, empty line, which adds nothing to the output.
void AppendHtmlText(std::string& out, std::string_view utf8Lf) {
    size_t start = 0;
    while (start <= utf8Lf.size()) {
        const size_t end = utf8Lf.find('\n', start);
        const std::string_view line =
            utf8Lf.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        AppendHtmlLine(out, line);
        if (end == std::string_view::npos)
            break;
        out += '\n';
        start = end + 1;
    }
}

// Columns of the blanks a line starts with, tabs to the next multiple of four, and their length.
size_t IndentOf(std::string_view line, size_t& columns) {
    // Two spaces, a tab and a space give 5 columns and a length of 4 bytes: the tab moves from
    // column 2 to 4.
    size_t i = 0;
    columns = 0;
    for (; i < line.size() && (line[i] == ' ' || line[i] == '\t'); ++i)
        columns = line[i] == '\t' ? (columns / 4 + 1) * 4 : columns + 1;
    return i;
}

// Where a backslash goes so that CommonMark reads rest (a line less its indent) as paragraph
// text, or npos when it reads it so already.
size_t MarkdownEscapeAt(std::string_view rest) {
    if (rest.empty())
        return std::string_view::npos;
    const char c = rest[0];
    // Lines that look escaped already take one more backslash, so that unescaping is exact.
    if (c == '\\')
        return rest.size() > 1 && IsAsciiPunct(rest[1]) ? 0 : std::string_view::npos;
    // Digits may begin an ordered list. "1. x" returns 1 and becomes "1\. x", because a backslash
    // before the digit itself would be literal.
    size_t digits = 0;
    while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9')
        ++digits;
    if (digits > 0) {
        // A number already followed by an escape gets a second backslash, so "1\. x" is stored as
        // "1\\. x" and UnescapeMarkdownLines takes off just one.
        if (digits + 1 < rest.size() && rest[digits] == '\\' && IsAsciiPunct(rest[digits + 1]))
            return digits;
        // CommonMark allows at most nine digits in a list marker and wants a blank or the line's
        // end after it, so "1.5 kg" stays as it is.
        if (digits <= 9 && digits < rest.size() && (rest[digits] == '.' || rest[digits] == ')') &&
            (digits + 1 == rest.size() || rest[digits + 1] == ' ' || rest[digits + 1] == '\t'))
            return digits;
        return std::string_view::npos;
    }
    // The end of the line counts as a blank: a lone "#" or "-" is a marker too.
    const auto followedByBlank = [&](size_t at) {
        return at == rest.size() || rest[at] == ' ' || rest[at] == '\t';
    };
    size_t run = 0;
    while (run < rest.size() && rest[run] == c)
        ++run;
    // Three or more of the same character, blanks between allowed.
    const auto thematic = [&] {
        size_t count = 0;
        for (const char k : rest) {
            if (k == c)
                ++count;
            else if (k != ' ' && k != '\t')
                return false;
        }
        return count >= 3;
    };
    switch (c) {
    case '#':
        // One to six signs and a blank make a heading; "#tag" and seven signs do not.
        return run <= 6 && followedByBlank(run) ? 0 : std::string_view::npos;
    case '=':
        // A line of equals signs alone would turn the paragraph line above it into a heading.
        return IsBlankTail(rest.substr(run)) ? 0 : std::string_view::npos;
    case '-':
        // Covers three meanings of the dash: a list item, the underline of a heading, and a rule
        // such as "- - -".
        return followedByBlank(1) || IsBlankTail(rest.substr(run)) || thematic() ? 0
                                                                                 : std::string_view::npos;
    case '*':
        return followedByBlank(1) || thematic() ? 0 : std::string_view::npos;
    case '_':
        return thematic() ? 0 : std::string_view::npos;
    case '+':
        return followedByBlank(1) ? 0 : std::string_view::npos;
    case '`':
    case '~':
        // Three or more open a fenced code block, which would swallow the lines after it.
        return run >= 3 ? 0 : std::string_view::npos;
    case '>':
    case '<':
    case '[':
        // Quotes, HTML blocks and link definitions are not told apart from harmless text; the
        // first character is enough to escape. An extra backslash there does not change what is
        // shown.
        return 0;
    default:
        return std::string_view::npos;
    }
}

// Calls f with each line and whether a line feed followed it. "a\n" gives one call, not a second
// one for an empty rest, and empty text gives none, so putting the lines together again restores
// the input exactly.
template <class F> void ForEachLine(std::string_view text, F f) {
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            f(text.substr(start), false);
            return;
        }
        f(text.substr(start, end - start), true);
        start = end + 1;
    }
}


// Section text from code page bytes to UTF-8 with LF line ends in one pass through a table of
// the 256 bytes, escaped for HTML or for Markdown's line starts on the way: the bytes below
// 0x80 are ASCII in every single-byte page, so the rules that look at ASCII look at the bytes.
// A page that is not one byte per character goes the long way round.
class TTextDecoder {
public:
    TTextDecoder(TCodePage cp, bool html) : CodePage(cp), Single(IsSingleByte(cp)) {
        if (!Single)
            return;
        // Decodes and, for HTML, escapes every possible byte once in advance. The entries for CR
        // and LF are not used for output, because ForEachCpLine takes the breaks away before
        // AppendPiece sees the text.
        for (int b = 0; b < 256; ++b) {
            const std::string one(1, static_cast<char>(b));
            std::string e = b == '\r' || b == '\n' ? one : DecodeToUtf8(one, cp);
            if (html) {
                std::string escaped;
                AppendHtml(escaped, e);
                e = escaped;
            }
            // The copy has no check of its own: an entry must fit the 16 bytes of its row. The
            // longest HTML escape made here, "&amp;", takes five.
            std::memcpy(Enc[b], e.data(), e.size());
            Len[b] = static_cast<unsigned char>(e.size());
            MaxLen = std::max(MaxLen, e.size());
        }
    }

    // Appends bytes holding no line break. Every byte copies a whole table entry and the
    // output moves on by the entry's length: no branch per byte.
    void AppendPiece(std::string& out, std::string_view bytes) const {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
        const size_t old = out.size();
        // Makes room for the worst case and one whole row more, because the last copy writes 16
        // bytes even when its entry has only one. Three bytes with MaxLen 5 need 3 * 5 + 16 = 31;
        // the string is cut to what was really written afterwards.
        out.resize(old + bytes.size() * MaxLen + sizeof(Enc[0]));
        char* w = out.data() + old;
        for (size_t i = 0; i < bytes.size(); ++i) {
            std::memcpy(w, Enc[p[i]], sizeof(Enc[0]));
            w += Len[p[i]];
        }
        out.resize(static_cast<size_t>(w - out.data()));
    }

    // Only lines that may hold a link are decoded to a string and scanned; the others go straight
    // through the table, which already contains the HTML escapes. The decoder must have been made
    // with html set.
    void AppendHtmlText(std::string& out, std::string_view bytes) const {
        if (!Single)
            return ::AppendHtmlText(out, ToUtf8Lf(bytes, CodePage));
        ForEachCpLine(bytes, [&](std::string_view piece, bool ended) {
            if (MayHoldLink(piece)) {
                AppendHtmlLine(out, DecodeToUtf8(piece, CodePage));
            } else {
                AppendPiece(out, piece);
            }
            if (ended)
                out += '\n';
        });
    }

    // Has to apply the same rules as EscapeMarkdownLines, which serves the other code pages and
    // the folder export; a change in one belongs in the other.
    void AppendMarkdownText(std::string& out, std::string_view bytes) const {
        if (!Single) {
            out += EscapeMarkdownLines(ToUtf8Lf(bytes, CodePage));
            return;
        }
        ForEachCpLine(bytes, [&](std::string_view piece, bool ended) {
            size_t columns = 0;
            const size_t indent = IndentOf(piece, columns);
            // With four or more columns of indent CommonMark recognises none of these markers, so
            // such lines are left alone.
            const size_t at = columns < 4 ? MarkdownEscapeAt(piece.substr(indent)) : std::string_view::npos;
            if (at == std::string_view::npos) {
                AppendPiece(out, piece);
            } else {
                // For "  3) x" the indent is 2 and the place 1, so the line becomes "  3\) x".
                AppendPiece(out, piece.substr(0, indent + at));
                out += '\\';
                AppendPiece(out, piece.substr(indent + at));
            }
            if (ended)
                out += '\n';
        });
    }

    void AppendText(std::string& out, std::string_view bytes) const {
        if (!Single) {
            out += ToUtf8Lf(bytes, CodePage);
            return;
        }
        ForEachCpLine(bytes, [&](std::string_view piece, bool ended) {
            AppendPiece(out, piece);
            if (ended)
                out += '\n';
        });
    }

private:
    // The lines of bytes, each without its break (CR LF, CR or LF); ended tells whether one
    // followed.
    template <class F> static void ForEachCpLine(std::string_view bytes, F f) {
        const char* const base = bytes.data();
        const size_t n = bytes.size();
        // The next CR and the next LF, each looked for again only once passed.
        const auto next = [&](char c, size_t from) {
            // Gives n when the character does not occur again. As n is not below start inside the
            // loop, a text with LF ends alone is searched for CR just once.
            const void* at = from < n ? std::memchr(base + from, c, n - from) : nullptr;
            return at ? static_cast<size_t>(static_cast<const char*>(at) - base) : n;
        };
        size_t cr = next('\r', 0), lf = next('\n', 0);
        size_t start = 0;
        while (start < n) {
            if (cr < start)
                cr = next('\r', start);
            if (lf < start)
                lf = next('\n', start);
            const size_t end = std::min(cr, lf);
            if (end == n) {
                f(bytes.substr(start), false);
                return;
            }
            f(bytes.substr(start, end - start), true);
            // CR followed by LF is one break: in "a\r\nb" the line ends at 1 and the next starts
            // at 3. LF followed by CR counts as two breaks.
            start = end + (end == cr && end + 1 < n && base[end + 1] == '\n' ? 2 : 1);
        }
    }

    TCodePage CodePage;
    bool Single;
    char Enc[256][16] = {};
    unsigned char Len[256] = {};
    size_t MaxLen = 1;
};

// Top sections get h1 and level 5 gets h6; anything deeper stays at h6, where DeepIndentStyle
// takes over.
int HtmlHeadingLevel(int level) {
    return std::min(level + 1, 6);
}

// HTML has no heading below h6, so depth is shown as a margin from level 6 on: 2em there, 4em at
// level 7.
std::string DeepIndentStyle(int level) {
    return level >= 6 ? FormatStr(" style=\"margin-left:%dem\"", (level - 5) * 2) : std::string();
}

std::string Join(const std::vector<std::string>& parts, std::string_view sep) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i)
            out += sep;
        out += parts[i];
    }
    return out;
}

std::string SystemReason(int error) {
    return std::strerror(error);
}

// Takes the error as an argument because building the message could change errno; callers read it
// straight after the failed call.
[[noreturn]] void ThrowCreate(const std::string& path, int error) {
    throw ELumkoError(FormatStr("Cannot create file \"%s\". %s", path.c_str(), SystemReason(error).c_str()));
}

void WriteWhole(const std::string& path, const std::string& data) {
    // O_EXCL makes this fail when the file exists. It writes only into a fresh staging folder, so
    // an existing file there would mean that two sections got the same path.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        ThrowCreate(path, errno);
    size_t done = 0;
    while (done < data.size()) {
        // A write may take only part of the data, so the loop goes on from done. An interrupted
        // call is repeated, and one that writes nothing is reported as a full disk so that the
        // loop cannot spin.
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // Kept before close, which may overwrite errno.
            const int error = n < 0 ? errno : ENOSPC;
            ::close(fd);
            ThrowCreate(path, error);
        }
        done += static_cast<size_t>(n);
    }
    // Some file systems report a failed write only on closing, so this result counts as well.
    if (::close(fd) != 0)
        ThrowCreate(path, errno);
}

// A name that exists already is no error, since several files share their parent folders. That it
// is a folder is checked earlier, by ExistingExportTargets.
void MakeFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST)
        ThrowCreate(path, errno);
}


} // namespace

// Compares exactly, case included, with the names ExportFormatName gives, so the names are written
// in one place. A new format must be added to this list too, or it can be stored but not read
// back.
std::optional<TExportFormat> ExportFormatFromName(std::string_view name) {
    for (const TExportFormat f : {TExportFormat::Text, TExportFormat::Html, TExportFormat::Markdown,
                                  TExportFormat::MarkdownFolder, TExportFormat::TextFolder})
        if (name == ExportFormatName(f))
            return f;
    return std::nullopt;
}

// These names are kept in the settings and typed on the command line; with a name changed, a
// stored default falls back to HTML.
const char* ExportFormatName(TExportFormat format) {
    switch (format) {
    case TExportFormat::Text: return "txt";
    case TExportFormat::Html: return "html";
    case TExportFormat::Markdown: return "md";
    case TExportFormat::MarkdownFolder: return "md-folder";
    case TExportFormat::TextFolder: return "txt-folder";
    }
    return "txt";
}

bool IsFolderFormat(TExportFormat format) {
    return format == TExportFormat::MarkdownFolder || format == TExportFormat::TextFolder;
}

const char* ExportExtension(TExportFormat format) {
    switch (format) {
    case TExportFormat::Html: return "html";
    case TExportFormat::Markdown:
    case TExportFormat::MarkdownFolder: return "md";
    default: return "txt";
    }
}

// The nodes must come with parents before their children, as a walk through the tree gives them.
// Everything the writers need is copied, so the tree may change once this has returned. Fields
// stays empty without header.
TExportSnapshot TakeExportSnapshot(const TNotebook& notebook, const std::vector<TTreeNode*>& nodes,
                                   bool header) {
    TExportSnapshot s;
    s.CodePage = notebook.CodePage;
    s.Title = DecodeToUtf8(notebook.InfoList.Value("Name"), notebook.CodePage);
    if (header) {
        static const struct {
            const char* Label;
            const char* Key;
        } Fields[] = {{"Name", "Name"},           {"Author", "Author"},
                      {"Address", "Addr"},        {"Description", "Descript"},
                      {"Key words", "KeyWords"},  {"Created", "flCreate"},
                      {"Changed", "flWrite"}};
        for (const auto& f : Fields) {
            const std::string value = notebook.InfoList.Value(f.Key);
            // Empty fields are left out, so a notebook without any filled in has no header at all.
            if (!value.empty())
                s.Fields.emplace_back(f.Label, TextToLf(DecodeToUtf8(value, notebook.CodePage)));
        }
    }
    std::unordered_map<const TTreeNode*, int> index;
    index.reserve(nodes.size());
    s.Sections.reserve(nodes.size());
    std::vector<size_t> offsets(1, 0); // where each text goes in the store
    offsets.reserve(nodes.size() + 1);
    for (TTreeNode* node : nodes) {
        offsets.push_back(offsets.back() + node->Data()->Content.size());
        TExportSection section;
        // The name keeps its code page bytes; the writers decode it where they use it.
        section.Name = std::string(node->Text());
        // The parent is the nearest ancestor that is exported too. With A > B > C and only A and C
        // chosen, C gets A as its parent and level 1. When no ancestor is in the list the section
        // counts as a top one.
        for (const TTreeNode* up = node->Parent(); up; up = up->Parent()) {
            const auto it = index.find(up);
            if (it != index.end()) {
                section.Parent = it->second;
                section.Level = s.Sections[static_cast<size_t>(it->second)].Level + 1;
                break;
            }
        }
        // Entered after the search for the parent, with the index the section is about to get in
        // Sections.
        index.emplace(node, static_cast<int>(s.Sections.size()));
        s.Sections.push_back(std::move(section));
    }
    // Most of the time goes into the fresh pages of the copy, which many cores fill faster
    // than one; the main window waits for this, so it should be short. A thread gets about
    // a quarter megabyte of text at a time, so that a small notebook starts none.
    const size_t total = offsets.back();
    TBigBuffer buffer = NewBigBuffer(total);
    char* const store = buffer.get();
    // The store is owned by a shared pointer, so the views in Section.Text stay good when the
    // snapshot is moved or copied. The buffer's own deleter goes along, since the memory may not
    // be returned in another way.
    s.TextStore = std::shared_ptr<const char[]>(
        buffer.release(), [release = buffer.get_deleter()](const char* p) { release(const_cast<char*>(p)); });
    // The number of sections per share: 1000 sections with 100 MiB in all give 1000 * 256 KiB /
    // 100 MiB, that is 2. With no text at all, everything is one share.
    const size_t grain = total ? std::max<size_t>(1, nodes.size() * (size_t{256} << 10) / total) : nodes.size();
    // Each section has its own stretch of the store and its own element, and Sections no longer
    // grows, so the threads need no lock.
    ParallelFor(nodes.size(), grain, [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) {
            const std::string& text = nodes[i]->Data()->Content;
            std::memcpy(store + offsets[i], text.data(), text.size());
            s.Sections[i].Text = std::string_view(store + offsets[i], text.size());
        }
    });
    return s;
}

namespace {

using TRange = std::pair<size_t, size_t>;

// Consecutive ranges of the sections of about blockBytes each, counting a section's name, a
// few bytes for its markup and, with texts set, its text: many empty sections are split too.
std::vector<TRange> SectionBlocks(const TExportSnapshot& s, size_t blockBytes, bool texts) {
    // Ranges include the first index and exclude the second. A block closes after the section that
    // reaches the limit, so no section is split. With a limit of 1000 and five sections of 6 + 64
    // + 430 = 500 bytes the blocks are 0-2, 2-4 and 4-5.
    std::vector<TRange> blocks;
    size_t begin = 0, bytes = 0;
    for (size_t i = 0; i < s.Sections.size(); ++i) {
        const TExportSection& section = s.Sections[i];
        bytes += section.Name.size() + 64 + (texts ? section.Text.size() : 0);
        if (bytes >= blockBytes) {
            blocks.emplace_back(begin, i + 1);
            begin = i + 1;
            bytes = 0;
        }
    }
    if (begin < s.Sections.size())
        blocks.emplace_back(begin, s.Sections.size());
    return blocks;
}

// Room for a block's output, so that it seldom grows while it is converted: Cyrillic takes
// two bytes in UTF-8.
void ReserveFor(std::string& out, const TExportSnapshot& s, TRange range) {
    size_t bytes = 0;
    for (size_t i = range.first; i < range.second; ++i)
        bytes += s.Sections[i].Text.size() + s.Sections[i].Name.size() + 64;
    out.reserve(2 * bytes);
}

} // namespace

// Writes each section as its full path, a line of equals signs, the text and an empty line, after
// the header fields if there are any.
void WriteExportText(const TExportSnapshot& s, const TByteSink& sink, const TExportProgress& progress,
                     const TExportSplit& split) {
    const TTextDecoder decoder(s.CodePage, false);
    TBufferedSink buffer(sink);
    TProgressCounter counter(s, progress);
    std::string& out = buffer.Out();
    if (!s.Fields.empty()) {
        for (const auto& [label, value] : s.Fields)
            out += label + ": " + value + "\n";
        out += '\n';
    }
    const std::vector<TRange> blocks = SectionBlocks(s, split.BlockBytes, true);
    // May run for several blocks at a time: it reads only the snapshot and the decoder and writes
    // to its own out, which hides the buffer's. The shared buffer and counter are touched in the
    // second callback alone.
    const auto produce = [&](size_t b, std::string& out) {
        const TRange range = blocks[b];
        ReserveFor(out, s, range);
        // The names above the block's first section, which the sections before it would have
        // left in the path.
        std::vector<std::string> path;
        // Climbs from the nearest parent to the top, hence the reverse afterwards. Without this, a
        // block starting in the middle of a branch would lose the names above it.
        for (int up = s.Sections[range.first].Parent; up >= 0; up = s.Sections[static_cast<size_t>(up)].Parent)
            path.push_back(DecodeToUtf8(s.Sections[static_cast<size_t>(up)].Name, s.CodePage));
        std::reverse(path.begin(), path.end());
        for (size_t i = range.first; i < range.second; ++i) {
            const TExportSection& section = s.Sections[i];
            // Drops the names left by the section before. After A / B / C a section D of level 1
            // keeps only A, and its line is "A / D". The level equals the number of exported
            // ancestors, so this does not lengthen the path.
            path.resize(static_cast<size_t>(section.Level));
            path.push_back(DecodeToUtf8(section.Name, s.CodePage));
            const std::string line = Join(path, " / ");
            out += line;
            out += '\n';
            // As long as the line above in characters, not bytes, and at least one sign when the
            // name is empty.
            out.append(std::max<size_t>(1, Utf8Length(line)), '=');
            out += '\n';
            const size_t before = out.size();
            decoder.AppendText(out, section.Text);
            // Adds the last line's end only if the text lacks it; an empty text gets none, just
            // the separating empty line.
            if (out.size() > before && out.back() != '\n')
                out += '\n';
            out += '\n';
        }
    };
    ExportInOrder(blocks.size(), split.Threads, produce, [&](size_t b, const std::string& out) {
        buffer.Put(out);
        counter.Add(s, blocks[b]);
    });
    buffer.Flush();
}

// Writes one page with a title, the header fields, a list of links to the sections and then the
// sections. The fixed beginning goes straight into the buffer; the two long parts are converted
// block by block.
void WriteExportHtml(const TExportSnapshot& s, const TByteSink& sink, const TExportProgress& progress,
                     const TExportSplit& split) {
    const TTextDecoder decoder(s.CodePage, true);
    TBufferedSink buffer(sink);
    TProgressCounter counter(s, progress);
    std::string& out = buffer.Out();
    const std::string title = s.Title.empty() ? std::string(NoName) : s.Title;
    out += "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"generator\" content=\"Lumko\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
    AppendHtml(out, title);
    out += "</title>\n<style>\n"
           "body { font-family: sans-serif; margin: 2em; line-height: 1.4; }\n"
           ".notebook { font-size: 1.6em; font-weight: bold; margin: 0 0 .5em; }\n"
           "dl.header { display: grid; grid-template-columns: max-content auto; gap: .2em 1em; }\n"
           "dl.header dt { font-weight: bold; }\n"
           "dl.header dd { margin: 0; white-space: pre-wrap; }\n"
           "nav ul { list-style: none; padding-left: 0; }\n"
           // A browser lays out and paints only the texts near the view: the page of a big
           // notebook opens in minutes, not hours, and in a fraction of the memory.
           "pre { font-family: monospace; white-space: pre-wrap; overflow-wrap: anywhere; "
           "margin: 0 0 1.5em; content-visibility: auto; contain-intrinsic-size: auto 30em; }\n"
           "h1, h2, h3, h4, h5, h6 { margin: 1em 0 .4em; }\n"
           "</style>\n</head>\n<body>\n<header>\n<p class=\"notebook\">";
    AppendHtml(out, title);
    out += "</p>\n";
    if (!s.Fields.empty()) {
        out += "<dl class=\"header\">\n";
        for (const auto& [label, value] : s.Fields) {
            out += "<dt>";
            AppendHtml(out, label);
            out += "</dt><dd>";
            AppendHtml(out, value);
            out += "</dd>\n";
        }
        out += "</dl>\n";
    }
    out += "</header>\n";
    const size_t n = s.Sections.size();
    // Without sections there are no blocks, so the element that produceSections would open is
    // opened here; the closing tag at the end is written in either case.
    if (n == 0)
        out += "<main>\n";
    // The blocks of the contents list, then those of the sections.
    const std::vector<TRange> contents = SectionBlocks(s, split.BlockBytes, false);
    // Cut separately from the contents list, whose blocks do not count the texts and so cover many
    // more sections each.
    const std::vector<TRange> blocks = SectionBlocks(s, split.BlockBytes, true);
    const auto produceContents = [&](TRange range, std::string& out) {
        // Only the block with section 0 opens the list and only the one reaching n closes it, so
        // the tags come once however the list is cut.
        if (range.first == 0)
            out += "<nav>\n<p><b>Contents</b></p>\n<ul>\n";
        for (size_t i = range.first; i < range.second; ++i) {
            const TExportSection& section = s.Sections[i];
            out += section.Level > 0 ? FormatStr("<li style=\"margin-left:%dem\">", section.Level * 2)
                                     : std::string("<li>");
            // Links and headings are joined by position, counted from 1: the first section is "s1"
            // in both places. Equal or empty names therefore cause no clash.
            out += FormatStr("<a href=\"#s%zu\">", i + 1);
            AppendHtml(out, DecodeToUtf8(section.Name, s.CodePage));
            out += "</a></li>\n";
        }
        if (range.second == n)
            out += "</ul>\n</nav>\n";
    };
    const auto produceSections = [&](TRange range, std::string& out) {
        ReserveFor(out, s, range);
        if (range.first == 0)
            out += "<main>\n";
        for (size_t i = range.first; i < range.second; ++i) {
            const TExportSection& section = s.Sections[i];
            const int h = HtmlHeadingLevel(section.Level);
            const std::string indent = DeepIndentStyle(section.Level);
            out += FormatStr("<h%d id=\"s%zu\"%s>", h, i + 1, indent.c_str());
            AppendHtml(out, DecodeToUtf8(section.Name, s.CodePage));
            out += FormatStr("</h%d>\n", h);
            // A section without text gets its heading alone, not an empty box.
            if (!section.Text.empty()) {
                // The parser drops a line break right after <pre>: this one, not the text's own.
                out += "<pre" + indent + ">\n";
                decoder.AppendHtmlText(out, section.Text);
                out += "</pre>\n";
            }
        }
    };
    // One row of jobs covers both parts, the contents first. With 2 contents blocks, job 4 is
    // section block 2. Progress counts section texts, so only the later jobs report any.
    ExportInOrder(
        contents.size() + blocks.size(), split.Threads,
        [&](size_t b, std::string& out) {
            if (b < contents.size())
                produceContents(contents[b], out);
            else
                produceSections(blocks[b - contents.size()], out);
        },
        [&](size_t b, const std::string& out) {
            buffer.Put(out);
            if (b >= contents.size())
                counter.Add(s, blocks[b - contents.size()]);
        });
    buffer.Out() += "</main>\n</body>\n</html>\n";
    buffer.Flush();
}

// Puts at most one backslash into a line, where MarkdownEscapeAt says, and leaves the rest
// untouched. UnescapeMarkdownLines undoes it exactly. The input must already have LF line ends.
std::string EscapeMarkdownLines(std::string_view utf8Lf) {
    std::string out;
    out.reserve(utf8Lf.size() + utf8Lf.size() / 64);
    ForEachLine(utf8Lf, [&](std::string_view line, bool ended) {
        size_t columns = 0;
        const size_t indent = IndentOf(line, columns);
        const size_t at = columns < 4 ? MarkdownEscapeAt(line.substr(indent)) : std::string_view::npos;
        if (at == std::string_view::npos) {
            out += line;
        } else {
            out.append(line.substr(0, indent + at));
            out += '\\';
            out.append(line.substr(indent + at));
        }
        if (ended)
            out += '\n';
    });
    return out;
}

std::string UnescapeMarkdownLines(std::string_view markdownLf) {
    std::string out;
    out.reserve(markdownLf.size());
    ForEachLine(markdownLf, [&](std::string_view line, bool ended) {
        size_t columns = 0;
        const size_t indent = IndentOf(line, columns);
        std::string_view rest = line.substr(indent);
        size_t digits = 0;
        while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9')
            ++digits;
        // With no digits this removes a backslash at the line's start, with digits the one after
        // them: "\# x" becomes "# x" and "12\. x" becomes "12. x". The same limit of four columns
        // applies as when escaping, or indented lines would lose a backslash of their own.
        if (columns < 4 && digits + 1 < rest.size() && rest[digits] == '\\' &&
            IsAsciiPunct(rest[digits + 1])) {
            out.append(line.substr(0, indent + digits));
            out.append(line.substr(indent + digits + 1));
        } else {
            out += line;
        }
        if (ended)
            out += '\n';
    });
    return out;
}

// Meant for a heading's text: it escapes marks wherever they stand, so "a*b #1" becomes "a\*b
// \#1". The line functions look only at the start of a line.
std::string EscapeMarkdownInline(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size() + 8);
    for (const char c : utf8) {
        switch (c) {
        case '\\': case '`': case '*': case '_': case '[': case ']': case '<': case '>':
        case '&': case '#': case '!':
            out += '\\';
            break;
        default:
            break;
        }
        // A line break in a heading would end it; no name holds one, but a header value might.
        out += c == '\n' || c == '\r' ? ' ' : c;
    }
    return out;
}

// Writes the mark, then a heading and the text for each section. The header fields of the snapshot
// are not used here.
void WriteExportMarkdown(const TExportSnapshot& s, const TByteSink& sink,
                         const TExportProgress& progress, const TExportSplit& split) {
    const TTextDecoder decoder(s.CodePage, false);
    TBufferedSink buffer(sink);
    TProgressCounter counter(s, progress);
    std::string& out = buffer.Out();
    out += MarkdownExportMark;
    const std::vector<TRange> blocks = SectionBlocks(s, split.BlockBytes, true);
    const auto produce = [&](size_t b, std::string& out) {
        ReserveFor(out, s, blocks[b]);
        for (size_t i = blocks[b].first; i < blocks[b].second; ++i) {
            const TExportSection& section = s.Sections[i];
            // One sign more than the level, at most six, so sections below level 5 all look
            // equally deep in the file.
            out.append(static_cast<size_t>(std::min(section.Level + 1, 6)), '#');
            const std::string name = EscapeMarkdownInline(DecodeToUtf8(section.Name, s.CodePage));
            if (!name.empty())
                out += ' ' + name;
            out += '\n';
            // The text follows as written, ended by one line break that belongs to no text.
            const size_t before = out.size();
            decoder.AppendMarkdownText(out, section.Text);
            // The extra line feed is added even if the text ends in one: "a" gives "a\n" and "a\n"
            // gives "a\n\n", so the two stay different. An empty text adds nothing.
            if (out.size() > before)
                out += '\n';
        }
    };
    ExportInOrder(blocks.size(), split.Threads, produce, [&](size_t b, const std::string& out) {
        buffer.Put(out);
        counter.Add(s, blocks[b]);
    });
    buffer.Flush();
}

// Makes one path component from a section name; separators are replaced, so the result cannot lead
// into another folder. Different names may give the same result, and ExportFolderPaths sorts that
// out.
std::string SafeFileName(std::string_view utf8Name, size_t maxBytes) {
    std::string name;
    name.reserve(utf8Name.size());
    for (const char ch : utf8Name) {
        const auto c = static_cast<unsigned char>(ch);
        const bool bad = c < 0x20 || c == 0x7F || std::strchr("/\\:*?\"<>|", ch) != nullptr;
        name += bad ? '_' : ch;
    }
    // Hidden files and names a command would take for an option.
    size_t lead = 0;
    // The whole leading run is replaced, so "../x" first becomes ".._x" and then "___x".
    while (lead < name.size() && (name[lead] == '.' || name[lead] == '-' || name[lead] == ' '))
        name[lead++] = '_';
    // Windows does not keep blanks and dots at the end of a name.
    for (size_t i = name.size(); i > 0 && (name[i - 1] == ' ' || name[i - 1] == '.'); --i)
        name[i - 1] = '_';
    if (name.size() > maxBytes) {
        size_t cut = maxBytes;
        // Moves the cut back to the start of a character. Three Cyrillic letters take 6 bytes;
        // with a limit of 5 the cut goes to 4 and two whole letters remain.
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.resize(cut);
    }
    if (name.empty())
        name = "_";
    // The device names some systems reserve, whatever the extension.
    std::string stem = LowerAsciiName(name.substr(0, name.find('.')));
    // Blanks before the dot do not make a device name harmless, so "con .txt" is treated like
    // "con.txt".
    while (!stem.empty() && stem.back() == ' ')
        stem.pop_back();
    static const char* const Reserved[] = {"con", "prn", "aux", "nul"};
    bool reserved = std::find_if(std::begin(Reserved), std::end(Reserved),
                                 [&](const char* r) { return stem == r; }) != std::end(Reserved);
    if (stem.size() == 4 && (stem.starts_with("com") || stem.starts_with("lpt")) && stem[3] >= '0' &&
        stem[3] <= '9')
        reserved = true;
    if (reserved)
        name.insert(0, "_");
    return name;
}

// Gives one relative path per section, in the order of s.Sections. A section with children becomes
// a folder with its text in an index file: A with the child B gives "A/index.md" and "A/B.md".
// Both the question about existing files and the export rely on getting the same paths for the
// same snapshot.
std::vector<std::string> ExportFolderPaths(const TExportSnapshot& s, TExportFormat format) {
    const std::string ext = std::string(".") + ExportExtension(format);
    const size_t n = s.Sections.size();
    std::vector<char> hasChildren(n, 0);
    for (const TExportSection& section : s.Sections)
        if (section.Parent >= 0)
            hasChildren[static_cast<size_t>(section.Parent)] = 1;
    // Per folder (by the index of its section, -1 the top) the names taken, in lower case.
    std::unordered_map<int, std::unordered_set<std::string>> taken;
    std::vector<std::string> folder(n), paths(n);
    for (size_t i = 0; i < n; ++i) {
        const TExportSection& section = s.Sections[i];
        auto& used = taken[section.Parent];
        // Taken before the first child is named, so a child called "Index" becomes "Index (2)" and
        // does not land on its parent's file.
        if (section.Parent >= 0 && used.empty())
            used.insert("index"); // the parent's own text
        const std::string base = SafeFileName(DecodeToUtf8(section.Name, s.CodePage));
        std::string name = base;
        // Tries "Notes (2)", "Notes (3)" and so on until one is free. Names are compared in lower
        // case, because "Notes" and "notes" are one file on some systems.
        for (int k = 2; used.count(LowerAsciiName(name)); ++k)
            name = FormatStr("%s (%d)", base.c_str(), k);
        used.insert(LowerAsciiName(name));
        // Already filled in, because the parent comes earlier in the list. It ends with a slash,
        // or is empty at the top.
        const std::string dir = section.Parent >= 0 ? folder[static_cast<size_t>(section.Parent)] : "";
        if (hasChildren[i]) {
            folder[i] = dir + name + "/";
            paths[i] = folder[i] + "index" + ext;
        } else {
            paths[i] = dir + name + ext;
        }
    }
    return paths;
}

// Returns the files the export would replace and throws when a folder stands where a file must go,
// or the other way round. It changes nothing on the disk.
std::vector<std::string> ExistingExportTargets(const TExportSnapshot& s, TExportFormat format,
                                               const std::string& out) {
    std::error_code ec;
    std::vector<std::string> existing;
    const fs::file_status top = fs::status(out, ec);
    if (!IsFolderFormat(format)) {
        if (fs::is_directory(top))
            throw ELumkoError(FormatStr("\"%s\" is a folder, not a file.", out.c_str()));
        if (fs::exists(top))
            existing.push_back(out);
        return existing;
    }
    if (!fs::exists(top))
        return existing;
    if (!fs::is_directory(top))
        throw ELumkoError(FormatStr("\"%s\" is a file, not a folder.", out.c_str()));
    std::unordered_set<std::string> folders;
    for (const std::string& rel : ExportFolderPaths(s, format)) {
        // Goes through every folder above the file: "A/B/index.md" checks "A" and then "A/B". The
        // set saves asking again for a folder that many files share.
        for (size_t slash = rel.find('/'); slash != std::string::npos; slash = rel.find('/', slash + 1)) {
            const std::string dir = out + "/" + rel.substr(0, slash);
            if (folders.insert(dir).second && fs::exists(dir, ec) && !fs::is_directory(dir, ec))
                throw ELumkoError(FormatStr("\"%s\" is a file, not a folder.", dir.c_str()));
        }
        const std::string path = out + "/" + rel;
        // Looks at a link itself and not at what it points to, since the final rename replaces the
        // link. A link that leads nowhere is therefore reported as existing too.
        const fs::file_status st = fs::symlink_status(path, ec);
        if (fs::is_directory(st))
            throw ELumkoError(FormatStr("\"%s\" is a folder, not a file.", path.c_str()));
        if (fs::exists(st))
            existing.push_back(path);
    }
    return existing;
}

namespace {

// A folder beside target that the export fills and that becomes target, or whose files move
// into it, at the end; removed with what it holds when the export does not get there.
class TStagingFolder {
public:
    // Placed in the target's parent folder so that the final renames stay within one file system,
    // where they need no copying.
    explicit TStagingFolder(const std::string& target) {
        const fs::path t = fs::path(target).lexically_normal();
        fs::path parent = t.parent_path();
        if (parent.empty())
            parent = ".";
        std::string name = t.filename().string();
        if (name.empty() || name == "." || name == "..")
            name = "export";
        // The name is cut to 100 bytes to leave room for the additions: 1 + 100 + 20 bytes stay
        // well under the usual limit of 255. mkdtemp replaces the six X in the string itself.
        std::string tmpl = (parent / ("." + name.substr(0, 100) + ".lumko-export-XXXXXX")).string();
        if (!::mkdtemp(tmpl.data()))
            ThrowCreate(target, errno);
        Holder = tmpl;
        // Made with the user's usual permissions rather than mkdtemp's private ones.
        Root = Holder + "/out";
        MakeFolder(Root);
    }
    ~TStagingFolder() {
        // Errors are swallowed, as a destructor that runs during another exception must not throw.
        // After a finished export this removes only what is left of the holder.
        std::error_code ec;
        fs::remove_all(Holder, ec);
    }
    std::string Holder, Root;
};

// A rename replaces an existing file in one step, so a reader sees the old file or the new one and
// no half of either.
void MoveInto(const std::string& from, const std::string& to) {
    if (::rename(from.c_str(), to.c_str()) != 0)
        ThrowCreate(to, errno);
}

} // namespace

// Writes a snapshot to its target without asking: callers that want to spare existing files must
// call ExistingExportTargets first. An exception from progress ends the export.
void ExportToPath(const TExportSnapshot& s, TExportFormat format, const std::string& out,
                  const TExportProgress& progress) {
    if (out.empty())
        throw ELumkoError("No file name given for the export.");
    if (!IsFolderFormat(format)) {
        if (fs::is_directory(out))
            throw ELumkoError(FormatStr("\"%s\" is a folder, not a file.", out.c_str()));
        // The writers give their pieces to the sink and do not know the file, so the same code can
        // serve another receiver.
        WriteFileAtomic(out, [&](const TByteSink& sink) {
            switch (format) {
            case TExportFormat::Html: WriteExportHtml(s, sink, progress); break;
            case TExportFormat::Markdown: WriteExportMarkdown(s, sink, progress); break;
            default: WriteExportText(s, sink, progress); break;
            }
        });
        return;
    }
    ExistingExportTargets(s, format, out); // throws when something is in the way
    const std::vector<std::string> paths = ExportFolderPaths(s, format);
    // From here on a failure or a cancel while writing leaves the target untouched, because the
    // files are still in the staging folder, which its destructor removes.
    TStagingFolder staging(out);
    TProgressCounter counter(s, progress);
    for (size_t i = 0; i < paths.size(); ++i) {
        const TExportSection& section = s.Sections[i];
        const std::string& rel = paths[i];
        // The ending marks a section with children, since ExportFolderPaths keeps "index" free in
        // every such folder. A parent is handled before its children, so its folder is there in
        // time and one level at a time is enough.
        if (rel.ends_with("/index.md") || rel.ends_with("/index.txt"))
            MakeFolder(staging.Root + "/" + rel.substr(0, rel.rfind('/')));
        std::string text = ToUtf8Lf(section.Text, s.CodePage);
        if (format == TExportFormat::MarkdownFolder)
            text = EscapeMarkdownLines(text);
        WriteWhole(staging.Root + "/" + rel, text);
        // Reported after the file is written, so the last report means that all files exist,
        // though not yet in their final place.
        counter.Add(section.Text.size());
    }
    std::error_code ec;
    if (!fs::exists(out, ec)) {
        // The whole folder appears under its name at once.
        MoveInto(staging.Root, out);
        return;
    }
    // Into a folder that is there already: each file takes its place, and nothing else there
    // is touched.
    for (const std::string& rel : paths) {
        for (size_t slash = rel.find('/'); slash != std::string::npos; slash = rel.find('/', slash + 1))
            MakeFolder(out + "/" + rel.substr(0, slash));
        // The files move one at a time in section order; an error stops here, with the earlier
        // ones already in place.
        MoveInto(staging.Root + "/" + rel, out + "/" + rel);
    }
}
