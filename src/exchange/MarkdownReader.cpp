// Markdown: libcmark finds the headings (ATX and setext, not those inside code blocks, HTML
// blocks, quotes or lists); the text between them is cut from the file itself, byte for byte.
#include <cmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "core/Errors.h"
#include "exchange/ImportReaders.h"

namespace {

struct TNodeFree {
    void operator()(cmark_node* n) const { cmark_node_free(n); }
};
struct TParserFree {
    void operator()(cmark_parser* p) const { cmark_parser_free(p); }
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

// Offsets of the starts of lines 1, 2, ... as cmark counts them (LF, CR LF or CR end a line).
std::vector<size_t> LineStarts(std::string_view text) {
    std::vector<size_t> starts;
    starts.reserve(text.size() / 40 + 2);
    starts.push_back(0);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n' || c == '\r') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            starts.push_back(i + 1);
        }
    }
    return starts;
}

} // namespace

TImportResult ReadMarkdown(std::string_view utf8, const std::string& name,
                           const TImportProgress& progress) {
    std::unique_ptr<cmark_parser, TParserFree> parser(cmark_parser_new(CMARK_OPT_DEFAULT));
    if (!parser)
        throw std::bad_alloc();
    constexpr size_t Chunk = size_t{4} << 20;
    for (size_t done = 0; done < utf8.size(); done += Chunk) {
        const size_t n = std::min(Chunk, utf8.size() - done);
        cmark_parser_feed(parser.get(), utf8.data() + done, n);
        if (progress && !progress(done + n))
            throw EAbort();
    }
    std::unique_ptr<cmark_node, TNodeFree> doc(cmark_parser_finish(parser.get()));
    if (!doc)
        throw std::bad_alloc();

    const std::vector<size_t> lines = LineStarts(utf8);
    const auto lineStart = [&](int line) {
        // Line numbers are 1-based; past the last line is the end of the text.
        const size_t i = static_cast<size_t>(std::max(line, 1) - 1);
        return i < lines.size() ? lines[i] : utf8.size();
    };

    TImportResult result;
    result.Sections.push_back({0, name, {}, false});
    size_t textFrom = 0; // where the current section's text begins
    int prevLevel = 0;
    for (cmark_node* c = cmark_node_first_child(doc.get()); c; c = cmark_node_next(c)) {
        if (cmark_node_get_type(c) != CMARK_NODE_HEADING)
            continue;
        const size_t begin = lineStart(cmark_node_get_start_line(c));
        const size_t end = lineStart(cmark_node_get_end_line(c) + 1);
        result.Sections.back().Text.assign(utf8.substr(textFrom, begin - std::min(begin, textFrom)));
        TImportSection s;
        s.Level = std::min(cmark_node_get_heading_level(c), prevLevel + 1);
        prevLevel = s.Level;
        AppendPlain(c, s.Name);
        result.Sections.push_back(std::move(s));
        textFrom = end;
    }
    result.Sections.back().Text.assign(utf8.substr(std::min(textFrom, utf8.size())));
    return result;
}
