// Markdown: libcmark finds the headings (ATX and setext, not those inside code blocks, HTML
// blocks, quotes or lists); the text between them is cut from the file itself, byte for byte.
#include <cmark.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "core/Errors.h"
#include "exchange/ExportWriters.h"
#include "core/ParallelWork.h"
#include "exchange/ByteWords.h"
#include "exchange/ImportReaders.h"

namespace {

struct TNodeFree {
    void operator()(cmark_node* n) const { cmark_node_free(n); }
};

// The heading's text as a renderer shows it: literal runs, a line break as a blank.
void AppendPlain(cmark_node* node, std::string& out) {
    for (cmark_node* c = cmark_node_first_child(node); c; c = cmark_node_next(c)) {
        switch (cmark_node_get_type(c)) {
        case CMARK_NODE_TEXT:
        case CMARK_NODE_CODE:
        case CMARK_NODE_HTML_INLINE:
            if (const char* lit = cmark_node_get_literal(c))
                out += lit;
            break;
        case CMARK_NODE_SOFTBREAK:
        case CMARK_NODE_LINEBREAK:
            out += ' ';
            break;
        default:
            AppendPlain(c, out);
        }
    }
}

} // namespace

namespace {

// Where the line at p ends (its CR or LF, or end), and whether a byte that tells comes before
// (one that may decide a block anywhere in a line: '>' ends HTML blocks, quotes and ')' end
// link titles): sixteen bytes at a time where the processor has SSE2 (every x86-64 does), else eight.
const char* LineEnd(const char* p, const char* end, bool& tells) {
#ifdef __SSE2__
    const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r'), gt = _mm_set1_epi8('>'),
                  quote = _mm_set1_epi8('"'), apostrophe = _mm_set1_epi8('\''),
                  paren = _mm_set1_epi8(')');
    for (; end - p >= 16; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const unsigned breaks = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr))));
        const unsigned telling = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, gt), _mm_cmpeq_epi8(v, quote)),
                         _mm_or_si128(_mm_cmpeq_epi8(v, apostrophe), _mm_cmpeq_epi8(v, paren)))));
        if (breaks) {
            const unsigned at = static_cast<unsigned>(std::countr_zero(breaks));
            tells = tells || (telling & ((1u << at) - 1)) != 0;
            return p + at;
        }
        tells = tells || telling != 0;
    }
#else
    for (; end - p >= 8; p += 8) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        if (ZeroBytes(w ^ Bytes('\n')) | ZeroBytes(w ^ Bytes('\r')))
            break;
        tells = tells || (ZeroBytes(w ^ Bytes('>')) | ZeroBytes(w ^ Bytes('"')) |
                          ZeroBytes(w ^ Bytes('\'')) | ZeroBytes(w ^ Bytes(')'))) != 0;
    }
#endif
    for (; p < end && *p != '\n' && *p != '\r'; ++p)
        tells = tells || *p == '>' || *p == '"' || *p == '\'' || *p == ')';
    return p;
}

bool IsLetterByte(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 0x80;
}

// The text with every line whose role among the blocks its first character fixes cut to its
// indentation and one letter, and dropped where it only continues a line so cut with the same
// indentation: the same blocks, for a fraction of the parsing. Such a line begins, after its
// indentation, with a letter (no marker, fence, rule, heading, tag or link label starts so)
// and holds nothing that could end an HTML block or a link title; its other characters matter
// only to a paragraph's inline content or to a code or HTML block's text, and after a line of
// the same kind and indentation it goes on whatever that one is in. A heading's line begins
// with '#', or the lines are read again (setext), so names come from the text itself.
// Lines from one that begins with '[' to the next blank line may be link reference
// definitions, whose destinations and titles can begin with a letter: they stay whole, and are
// kept aside as well, since they give links their targets anywhere in the text.
struct TSkeleton {
    std::string Text; // lines ended by LF
    std::vector<size_t> LineStarts; // where each of its lines begins in the original text
    std::string Definitions;
};

// The state one line hands to the next.
struct TSkeletonState {
    bool Definitions = false; // inside lines that may be link reference definitions
    bool LastCut = false;
    std::string_view LastCutIndent;
};

// The skeleton of the whole lines of text[from, to), starting in state, which it leaves as the
// last line does.
void BuildSkeleton(std::string_view text, size_t from, size_t to, TSkeletonState& state,
                   TSkeleton& sk) {
    sk.Text.reserve((to - from) / 16 + 64);
    sk.LineStarts.reserve((to - from) / 256 + 16);
    const char* const base = text.data();
    const char* p = base + from;
    const char* const end = base + to;
    while (p < end) {
        const char* start = p;
        while (p < end && (*p == ' ' || *p == '\t'))
            ++p;
        const char* first = p;
        if (p < end && *p == '[')
            state.Definitions = true;
        else if ((p == end || *p == '\n' || *p == '\r') && std::exchange(state.Definitions, false))
            sk.Definitions += '\n';
        bool telling = state.Definitions || p == end || !IsLetterByte(static_cast<unsigned char>(*p));
        bool tells = false;
        const char* lineEnd = LineEnd(p, end, tells);
        telling = telling || tells;
        p = lineEnd;
        const bool cut = !telling && first != p;
        if (state.Definitions) {
            sk.Definitions.append(start, p);
            sk.Definitions += '\n';
        }
        const std::string_view indent(start, static_cast<size_t>(first - start));
        if (!(cut && state.LastCut && indent == state.LastCutIndent)) {
            sk.LineStarts.push_back(static_cast<size_t>(start - base));
            if (cut) {
                sk.Text.append(indent);
                sk.Text += 'a';
            } else {
                sk.Text.append(start, p);
            }
            sk.Text += '\n';
        }
        state.LastCut = cut;
        state.LastCutIndent = indent;
        if (p == end)
            break;
        p += (*p == '\r' && p + 1 < end && p[1] == '\n') ? 2 : 1;
    }
}

// Big texts are cut into parts at line ends and their skeletons built in parallel, each part
// as if it began the text; a part that begins inside possible definitions is built again in
// that state. (A part's first line is kept even where it only continues a cut line before it:
// one more line of the same kind changes no block.)
TSkeleton BlockSkeleton(std::string_view text) {
    constexpr size_t PartSize = size_t{1} << 20;
    std::vector<size_t> cuts{0};
    for (size_t at = PartSize; at < text.size(); at += PartSize) {
        const size_t lf = text.find('\n', std::max(at, cuts.back()));
        if (lf == std::string_view::npos || lf + 1 >= text.size())
            break;
        if (lf + 1 > cuts.back())
            cuts.push_back(lf + 1);
    }
    cuts.push_back(text.size());
    const size_t parts = cuts.size() - 1;
    if (parts == 1) {
        TSkeleton sk;
        TSkeletonState state;
        BuildSkeleton(text, 0, text.size(), state, sk);
        return sk;
    }
    std::vector<TSkeleton> built(parts);
    std::vector<TSkeletonState> states(parts);
    ParallelFor(parts, 1, [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i)
            BuildSkeleton(text, cuts[i], cuts[i + 1], states[i], built[i]);
    });
    TSkeleton sk;
    size_t textSize = 0, lines = 0;
    for (const TSkeleton& b : built) {
        textSize += b.Text.size();
        lines += b.LineStarts.size();
    }
    sk.Text.reserve(textSize);
    sk.LineStarts.reserve(lines);
    TSkeletonState before;
    for (size_t i = 0; i < parts; ++i) {
        if (before.Definitions) {
            built[i] = {};
            states[i] = before;
            BuildSkeleton(text, cuts[i], cuts[i + 1], states[i], built[i]);
        }
        const TSkeleton& b = built[i];
        sk.Text.append(b.Text);
        sk.LineStarts.insert(sk.LineStarts.end(), b.LineStarts.begin(), b.LineStarts.end());
        sk.Definitions += b.Definitions;
        before = states[i];
    }
    return sk;
}

cmark_node* Parse(std::string_view text) {
    cmark_node* doc = cmark_parse_document(text.data(), text.size(), CMARK_OPT_DEFAULT);
    if (!doc)
        throw std::bad_alloc();
    return doc;
}

// A heading of the document's top level: its lines (1-based) and level, and for an ATX heading
// its name.
struct THeading {
    int StartLine = 0, EndLine = 0, Level = 0;
    std::string Name;
};

// Whether some line of text, indented less than four columns, begins with '#' and holds a
// '[': only an ATX heading's name can need the definitions (setext names are read apart).
bool MayHoldHeadingLink(std::string_view text) {
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        size_t k = at;
        while (k < end && k - at < 3 && text[k] == ' ')
            ++k;
        if (k < end && text[k] == '#' && text.substr(k, end - k).find('[') != std::string_view::npos)
            return true;
        at = end + 1;
    }
    return false;
}

// Line n (1-based) of text, without its line break.
std::string_view LineOf(std::string_view text, int n) {
    size_t at = 0;
    for (int k = 1; k < n && at < text.size(); ++k) {
        const size_t lf = text.find('\n', at);
        at = lf == std::string_view::npos ? text.size() : lf + 1;
    }
    const size_t lf = text.find('\n', at);
    return text.substr(at, (lf == std::string_view::npos ? text.size() : lf) - at);
}

// The character and length of the fence a line opens (or, with closing, closes: nothing may
// follow but blanks); length 0 when it is none.
std::pair<char, size_t> FenceOf(std::string_view line, bool closing = false) {
    size_t k = 0;
    while (k < line.size() && k < 3 && line[k] == ' ')
        ++k;
    if (k >= line.size() || (line[k] != '`' && line[k] != '~'))
        return {0, 0};
    const char c = line[k];
    size_t run = 0;
    while (k + run < line.size() && line[k + run] == c)
        ++run;
    if (run < 3)
        return {0, 0};
    if (closing && line.substr(k + run).find_first_not_of(" \t") != std::string_view::npos)
        return {0, 0};
    return {c, run};
}

struct TParsedPart {
    std::vector<THeading> Headings;
    // The part's last block may go on past a heading line (a fence or HTML block left open).
    bool MayGoOn = false;
};

// The headings of the lines [firstLine, firstLine + lineCount) in text, parsed with the
// definitions after them, which give links their targets and add no heading of the part's.
TParsedPart ParsePart(std::string_view text, int firstLine, int lineCount, std::string_view definitions) {
    std::string own;
    if (!definitions.empty() && MayHoldHeadingLink(text)) {
        own.reserve(text.size() + definitions.size() + 2);
        own.append(text);
        own += "\n\n";
        own.append(definitions);
        text = own;
    }
    std::unique_ptr<cmark_node, TNodeFree> doc(Parse(text));
    TParsedPart part;
    for (cmark_node* c = cmark_node_first_child(doc.get()); c; c = cmark_node_next(c)) {
        if (cmark_node_get_start_line(c) > lineCount)
            break;
        const cmark_node_type type = cmark_node_get_type(c);
        part.MayGoOn = false;
        if (cmark_node_get_end_line(c) >= lineCount) {
            // A block that runs to the part's end goes on past it, unless it is a fence closed
            // in the part's last line or indented code (which a heading at the margin ends).
            if (type == CMARK_NODE_HTML_BLOCK) {
                part.MayGoOn = true;
            } else if (type == CMARK_NODE_CODE_BLOCK) {
                const auto open = FenceOf(LineOf(text, cmark_node_get_start_line(c)));
                const auto close = FenceOf(LineOf(text, lineCount), true);
                part.MayGoOn = open.second &&
                               !(cmark_node_get_start_line(c) < lineCount && close.first == open.first &&
                                 close.second >= open.second);
            }
        }
        if (type != CMARK_NODE_HEADING)
            continue;
        THeading h;
        h.StartLine = cmark_node_get_start_line(c) + firstLine - 1;
        h.EndLine = cmark_node_get_end_line(c) + firstLine - 1;
        h.Level = cmark_node_get_heading_level(c);
        if (h.EndLine == h.StartLine)
            AppendPlain(c, h.Name);
        part.Headings.push_back(std::move(h));
    }
    return part;
}

// An ATX heading's line at the left margin closes every block but an open fence or HTML block,
// so a big skeleton is cut before such lines and its parts parsed in parallel; a part whose
// last block may go on is parsed again together with the next.
std::vector<THeading> FindHeadings(std::string_view sk, std::string_view definitions) {
    constexpr size_t PartSize = size_t{64} << 10;
    const auto atxLine = [&](size_t at) {
        size_t hashes = 0;
        while (at + hashes < sk.size() && sk[at + hashes] == '#' && hashes < 7)
            ++hashes;
        const char next = at + hashes < sk.size() ? sk[at + hashes] : '\n';
        return hashes >= 1 && hashes <= 6 && (next == ' ' || next == '\t' || next == '\n');
    };
    std::vector<size_t> cuts{0};
    std::vector<int> cutLines{1};
    // Lines that look like a fence's or an HTML block's are followed roughly (outside any
    // container), so that parts seldom begin inside one; where they still do, the part before
    // is parsed again with them.
    char fence = 0;
    size_t fenceLength = 0;
    bool html = false;
    int line = 1;
    for (size_t at = 0; at < sk.size();) {
        size_t lf = sk.find('\n', at);
        if (lf == std::string_view::npos)
            lf = sk.size();
        if (!fence && !html && at >= cuts.back() + PartSize && atxLine(at)) {
            cuts.push_back(at);
            cutLines.push_back(line);
        }
        size_t k = at;
        while (k < lf && k - at < 3 && sk[k] == ' ')
            ++k;
        size_t run = 0;
        while (k + run < lf && (sk[k + run] == '`' || sk[k + run] == '~') && sk[k + run] == sk[k])
            ++run;
        if (run >= 3 && (!fence || (sk[k] == fence && run >= fenceLength))) {
            fenceLength = fence ? 0 : run;
            fence = fence ? 0 : sk[k];
        } else if (!fence && k < lf && sk[k] == '<') {
            html = true;
        } else if (k == lf) {
            html = false;
        }
        at = lf + 1;
        ++line;
    }
    cuts.push_back(sk.size());
    cutLines.push_back(line);
    const size_t parts = cuts.size() - 1;
    const auto parse = [&](size_t from, size_t to) {
        return ParsePart(sk.substr(cuts[from], cuts[to] - cuts[from]), cutLines[from],
                         cutLines[to] - cutLines[from], definitions);
    };
    std::vector<TParsedPart> parsed(parts);
    ParallelFor(parts, 1, [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i)
            parsed[i] = parse(i, i + 1);
    });
    std::vector<THeading> headings;
    for (size_t i = 0; i < parts;) {
        size_t next = i + 1;
        TParsedPart part = std::move(parsed[i]);
        while (part.MayGoOn && next < parts)
            part = parse(i, ++next);
        for (THeading& h : part.Headings)
            headings.push_back(std::move(h));
        i = next;
    }
    return headings;
}

} // namespace

static TMarkdownOutline ReadMarkdownBlocks(std::string_view utf8, size_t offset,
                                          const std::string& name, const TImportProgress& progress) {
    // The blocks are found in a skeleton of the text; a heading's name comes from its own lines.
    const TSkeleton skeleton = BlockSkeleton(utf8);
    if (progress && !progress(utf8.size() / 2))
        throw EAbort();
    const std::vector<THeading> headings = FindHeadings(skeleton.Text, skeleton.Definitions);
    const std::vector<size_t>& lines = skeleton.LineStarts;
    const auto lineStart = [&](int line) {
        // Line numbers are 1-based; past the last line is the end of the text.
        const size_t i = static_cast<size_t>(std::max(line, 1) - 1);
        return i < lines.size() ? lines[i] : utf8.size();
    };

    TMarkdownOutline result;
    result.Sections.reserve(headings.size() + 1);
    result.Sections.push_back({0, name, offset, 0});
    size_t textFrom = 0; // where the current section's text begins
    int prevLevel = 0;
    const auto endText = [&](size_t at) {
        TMarkdownSection& last = result.Sections.back();
        last.From = offset + std::min(textFrom, at);
        last.Length = at - std::min(at, textFrom);
    };
    // The setext headings' own lines, each closed by a blank line, and the definitions their
    // links may use: parsed once, they make the same headings in the same order.
    std::string setext;
    std::vector<size_t> setextSections;
    for (const THeading& h : headings) {
        const size_t begin = lineStart(h.StartLine);
        const size_t end = lineStart(h.EndLine + 1);
        endText(begin);
        TMarkdownSection s;
        s.Level = std::min(h.Level, prevLevel + 1);
        prevLevel = s.Level;
        // An ATX heading's line is in the skeleton whole; a setext heading's lines are read
        // again below.
        if (h.EndLine > h.StartLine) {
            setext.append(utf8.substr(begin, end - begin));
            setext += "\n\n";
            setextSections.push_back(result.Sections.size());
        } else {
            s.Name = h.Name;
        }
        result.Sections.push_back(std::move(s));
        textFrom = end;
    }
    endText(utf8.size());
    if (!setextSections.empty()) {
        setext += skeleton.Definitions;
        std::unique_ptr<cmark_node, TNodeFree> own(Parse(setext));
        size_t k = 0;
        for (cmark_node* c = cmark_node_first_child(own.get()); c && k < setextSections.size();
             c = cmark_node_next(c))
            if (cmark_node_get_type(c) == CMARK_NODE_HEADING)
                AppendPlain(c, result.Sections[setextSections[k++]].Name);
    }
    if (progress && !progress(utf8.size()))
        throw EAbort();
    return result;
}

TMarkdownOutline ReadMarkdownOutline(std::string_view utf8, const std::string& name,
                                     const TImportProgress& progress) {
    const bool exported = utf8.substr(0, MarkdownExportMark.size()) == MarkdownExportMark;
    const size_t offset = exported ? MarkdownExportMark.size() : 0;
    TMarkdownOutline outline = ReadMarkdownBlocks(utf8.substr(offset), offset, name, progress);
    outline.Exported = exported;
    return outline;
}

std::string_view MarkdownSectionText(std::string_view utf8, const TMarkdownOutline& outline,
                                     size_t i, std::string& scratch) {
    const TMarkdownSection& s = outline.Sections[i];
    std::string_view text = utf8.substr(s.From, s.Length);
    // A file of the export: its texts come back as the notebook held them.
    if (!outline.Exported || i == 0)
        return text;
    if (!text.empty() && text.back() == '\n')
        text.remove_suffix(1);
    if (text.find('\\') == std::string_view::npos)
        return text;
    scratch = UnescapeMarkdownLines(text);
    return scratch;
}

TImportResult ReadMarkdown(std::string_view utf8, const std::string& name,
                           const TImportProgress& progress) {
    const TMarkdownOutline outline = ReadMarkdownOutline(utf8, name, progress);
    TImportResult result;
    result.Sections.reserve(outline.Sections.size());
    std::string scratch;
    for (size_t i = 0; i < outline.Sections.size(); ++i)
        result.Sections.push_back({outline.Sections[i].Level, outline.Sections[i].Name,
                                   std::string(MarkdownSectionText(utf8, outline, i, scratch)),
                                   false});
    return result;
}
