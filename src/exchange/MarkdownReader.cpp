// Markdown: libcmark finds the headings (ATX and setext, not those inside code blocks, HTML
// blocks, quotes or lists); the text between them is cut from the file itself, byte for byte.
#include <cmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "core/Errors.h"
#include "exchange/ExportWriters.h"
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

// Byte classes for the one pass over the text: line ends, and what may decide a block
// anywhere in a line ('>' ends HTML blocks; quotes and ')' end link titles).
enum : unsigned char { Plain = 0, LineEnd = 1, Telling = 2 };
struct TByteClasses {
    unsigned char Of[256] = {};
    TByteClasses() {
        Of[static_cast<unsigned char>('\n')] = Of[static_cast<unsigned char>('\r')] = LineEnd;
        for (char c : {'>', '"', '\'', ')'})
            Of[static_cast<unsigned char>(c)] = Telling;
    }
};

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

TSkeleton BlockSkeleton(std::string_view text) {
    static const TByteClasses classes;
    TSkeleton sk;
    sk.Text.reserve(text.size() / 16 + 64);
    sk.LineStarts.reserve(text.size() / 256 + 16);
    const char* const base = text.data();
    const char* p = base;
    const char* const end = p + text.size();
    std::string_view lastCutIndent;
    bool lastCut = false;
    bool definitions = false;
    while (p < end) {
        const char* start = p;
        while (p < end && (*p == ' ' || *p == '\t'))
            ++p;
        const char* first = p;
        if (p < end && *p == '[')
            definitions = true;
        else if ((p == end || *p == '\n' || *p == '\r') && std::exchange(definitions, false))
            sk.Definitions += '\n';
        bool telling = definitions || p == end || !IsLetterByte(static_cast<unsigned char>(*p));
        unsigned char cls = Plain;
        while (p < end && (cls = classes.Of[static_cast<unsigned char>(*p)]) != LineEnd) {
            telling = telling || cls == Telling;
            ++p;
        }
        const bool cut = !telling && first != p;
        if (definitions) {
            sk.Definitions.append(start, p);
            sk.Definitions += '\n';
        }
        const std::string_view indent(start, static_cast<size_t>(first - start));
        if (!(cut && lastCut && indent == lastCutIndent)) {
            sk.LineStarts.push_back(static_cast<size_t>(start - base));
            if (cut) {
                sk.Text.append(indent);
                sk.Text += 'a';
            } else {
                sk.Text.append(start, p);
            }
            sk.Text += '\n';
        }
        lastCut = cut;
        lastCutIndent = indent;
        if (p == end)
            break;
        p += (*p == '\r' && p + 1 < end && p[1] == '\n') ? 2 : 1;
    }
    return sk;
}

cmark_node* Parse(std::string_view text) {
    cmark_node* doc = cmark_parse_document(text.data(), text.size(), CMARK_OPT_DEFAULT);
    if (!doc)
        throw std::bad_alloc();
    return doc;
}

} // namespace

static TImportResult ReadMarkdownBlocks(std::string_view utf8, const std::string& name,
                                        const TImportProgress& progress) {
    // The blocks are found in a skeleton of the text; a heading's name comes from its own lines.
    const TSkeleton skeleton = BlockSkeleton(utf8);
    if (progress && !progress(utf8.size() / 2))
        throw EAbort();
    std::unique_ptr<cmark_node, TNodeFree> doc(Parse(skeleton.Text));
    const std::vector<size_t>& lines = skeleton.LineStarts;
    const auto lineStart = [&](int line) {
        // Line numbers are 1-based; past the last line is the end of the text.
        const size_t i = static_cast<size_t>(std::max(line, 1) - 1);
        return i < lines.size() ? lines[i] : utf8.size();
    };

    TImportResult result;
    result.Sections.push_back({0, name, {}, false});
    size_t textFrom = 0; // where the current section's text begins
    int prevLevel = 0;
    // The setext headings' own lines, each closed by a blank line, and the definitions their
    // links may use: parsed once, they make the same headings in the same order.
    std::string setext;
    std::vector<size_t> setextSections;
    for (cmark_node* c = cmark_node_first_child(doc.get()); c; c = cmark_node_next(c)) {
        if (cmark_node_get_type(c) != CMARK_NODE_HEADING)
            continue;
        const size_t begin = lineStart(cmark_node_get_start_line(c));
        const size_t end = lineStart(cmark_node_get_end_line(c) + 1);
        result.Sections.back().Text.assign(utf8.substr(textFrom, begin - std::min(begin, textFrom)));
        TImportSection s;
        s.Level = std::min(cmark_node_get_heading_level(c), prevLevel + 1);
        prevLevel = s.Level;
        // An ATX heading's line is in the skeleton whole; a setext heading's lines are read
        // again below.
        if (cmark_node_get_end_line(c) > cmark_node_get_start_line(c)) {
            setext.append(utf8.substr(begin, end - begin));
            setext += "\n\n";
            setextSections.push_back(result.Sections.size());
        } else {
            AppendPlain(c, s.Name);
        }
        result.Sections.push_back(std::move(s));
        textFrom = end;
    }
    result.Sections.back().Text.assign(utf8.substr(std::min(textFrom, utf8.size())));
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

TImportResult ReadMarkdown(std::string_view utf8, const std::string& name,
                           const TImportProgress& progress) {
    const bool exported = utf8.substr(0, MarkdownExportMark.size()) == MarkdownExportMark;
    if (!exported)
        return ReadMarkdownBlocks(utf8, name, progress);
    // A file of the export: its texts come back as the notebook held them.
    TImportResult result = ReadMarkdownBlocks(utf8.substr(MarkdownExportMark.size()), name, progress);
    for (size_t i = 1; i < result.Sections.size(); ++i) {
        std::string& text = result.Sections[i].Text;
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        text = UnescapeMarkdownLines(text);
    }
    return result;
}
