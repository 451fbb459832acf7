// The export writers: each format's layout, the Markdown read back by libcmark, the HTML by a
// strict HTML5 parser, folder names, and what a cancelled, failed or refused export leaves.
#include <gtest/gtest.h>

#include <cmark.h>

#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>

#include "core/CodePage.h"
#include "core/Errors.h"
#include "core/Notebook.h"
#include "core/SectionTree.h"
#include "core/uSection.h"
#include "../core/TempFiles.h"
#include "exchange/ExportWriters.h"

namespace fs = std::filesystem;

namespace {

// Drives the exporters from small notebooks built in memory and checks the result as a string
// gathered through a byte sink, as files on disk, or as the work of the command-line tool run as a
// process. A test lists its sections as TNode rows, TBook makes a tree of them, and a snapshot of
// that tree goes to Render or ExportToPath. Where a reader exists for the format, the output is
// parsed again by libcmark or html5lib and compared with the stored text. Names stand in the rows
// as UTF-8 and texts as the notebook's Windows-1251 bytes.
std::string Cp(const std::string& utf8) {
    return EncodeUtf8(utf8, TCodePage::Win1251).Bytes;
}

// Lines joined with CR LF, as a section stores them.
std::string Lines(std::initializer_list<const char*> lines) {
    std::string out;
    for (const char* l : lines) {
        if (!out.empty())
            out += "\r\n";
        out += Cp(l);
    }
    return out;
}

// Name is converted to Windows-1251 when TBook builds the tree. Text goes into the section
// untouched, so it must already be in that code page with CR LF breaks, as Lines() makes it.
struct TNode {
    const char* Name;
    int Level; // in the tree
    std::string Text;
};

// A notebook whose sections are given in tree order with their levels.
struct TBook {
    // path holds the chain from a root down to the node added last. Cutting it to Level entries
    // leaves the new node's parent at the back: after rows of levels 0, 1 and 2, a row of level 1
    // cuts three entries to one and hangs under the root. A row may be at most one level deeper
    // than the row before it, or resize would pad the chain with null pointers.
    explicit TBook(const std::vector<TNode>& nodes) {
        Notebook.AddMode = 0;
        std::vector<TTreeNode*> path;
        for (const TNode& n : nodes) {
            path.resize(static_cast<size_t>(n.Level));
            TTreeNode* node = n.Level == 0 ? Notebook.Tree().AddRoot(Cp(n.Name))
                                           : Notebook.Tree().AddChild(path.back(), Cp(n.Name));
            node->Data()->Content = n.Text;
            path.push_back(node);
        }
    }
    // Follows GetNext until it gives null. The tests rely on this order being that of the rows,
    // since they pair a row's index with the index of an exported section.
    std::vector<TTreeNode*> All() const {
        std::vector<TTreeNode*> out;
        for (TTreeNode* n = Notebook.Tree().GetFirstNode(); n; n = n->GetNext())
            out.push_back(n);
        return out;
    }
    // Takes the whole notebook. A test that exports only some sections calls TakeExportSnapshot
    // with a list of its own.
    TExportSnapshot Snapshot(bool header = false) const { return TakeExportSnapshot(Notebook, All(), header); }
    TNotebook Notebook;
};

// Only Html and Markdown are told apart here and every other value goes to the text writer, so the
// folder formats have to be tested through ExportToPath.
std::string Render(const TExportSnapshot& s, TExportFormat format) {
    std::string out;
    const TByteSink sink = [&](std::string_view piece) { out += piece; };
    if (format == TExportFormat::Html)
        WriteExportHtml(s, sink);
    else if (format == TExportFormat::Markdown)
        WriteExportMarkdown(s, sink);
    else
        WriteExportText(s, sink);
    return out;
}

// The hostile texts: Markdown's block markers at line starts, HTML, Cyrillic, a long line.
const std::vector<TNode>& HostileNodes() {
    // Built once and handed out by reference, so a test can index the rows beside its results.
    // Near misses stand next to real markers: "####### seven" and the line of 5000 marks are no
    // headings, because CommonMark stops at six, and "#hashtag" lacks the space after its mark.
    static const std::vector<TNode> nodes = {
        {"# Not a heading", 0, Lines({"# one", "## two", "####### seven", "#hashtag", "  # indented"})},
        {"Lists * and _emph_", 1, Lines({"- dash", "* star", "+ plus", "1. one", "12) twelve", "-", "2."})},
        {"Quotes <b>bold</b> & more", 1, Lines({"> quoted", "   > indented quote", "<div>html</div>",
                                                "<!-- comment", "[ref]: /url"})},
        {"Fences", 2, Lines({"```", "# inside", "```", "~~~~", "~~ two"})},
        {"Setext", 0, Lines({"Title", "=====", "Sub", "---", "* * *", "___", "== x"})},
        {"Escapes \\ already", 0, Lines({"\\# was escaped", "3\\. was too", "\\n not one", "a \\# b"})},
        {"Пустой раздел", 0, ""},
        {"Кириллица", 1, Lines({"Съешь же ещё этих мягких французских булок", "# Заголовок?"})},
        {"Long", 1, std::string(100000, 'x') + "\r\n" + std::string(5000, '#')},
        {"Blank lines", 0, Lines({"", "", "after two blanks", "", ""})},
        {"Trailing #", 0, Lines({"text ##"})},
    };
    return nodes;
}

// Every heading of a CommonMark document with its level and text, and the text of what lies
// between, as libcmark reads them.
struct TRead {
    struct TSection {
        int Level;
        std::string Name;
        std::string Body; // literal texts of the blocks, soft breaks as line breaks
    };
    std::vector<TSection> Sections;
    std::string Before; // anything before the first heading
    int OtherBlocks = 0; // blocks other than paragraphs and headings
};

// Appends to out and goes down into other inline nodes such as emphasis or links, so their text is
// kept but their markers are lost. That is how a missing escape in a name shows: "_emph_" read as
// emphasis would give "emph" and no longer match.
void CollectText(cmark_node* node, std::string& out) {
    for (cmark_node* c = cmark_node_first_child(node); c; c = cmark_node_next(c)) {
        switch (cmark_node_get_type(c)) {
        case CMARK_NODE_TEXT:
        case CMARK_NODE_CODE:
        case CMARK_NODE_HTML_INLINE:
            out += cmark_node_get_literal(c);
            break;
        case CMARK_NODE_SOFTBREAK:
        case CMARK_NODE_LINEBREAK:
            out += '\n';
            break;
        default:
            CollectText(c, out);
        }
    }
}

// Looks only at the document's direct children. A list or a quote is counted in OtherBlocks and
// not entered, so its text is missing from the body as well.
TRead ReadMarkdown(const std::string& md) {
    TRead r;
    cmark_node* doc = cmark_parse_document(md.data(), md.size(), CMARK_OPT_DEFAULT);
    for (cmark_node* b = cmark_node_first_child(doc); b; b = cmark_node_next(b)) {
        std::string text;
        const cmark_node_type type = cmark_node_get_type(b);
        if (type == CMARK_NODE_HEADING) {
            CollectText(b, text);
            r.Sections.push_back({cmark_node_get_heading_level(b), text, {}});
            continue;
        }
        if (type == CMARK_NODE_PARAGRAPH)
            CollectText(b, text);
        else if (type == CMARK_NODE_CODE_BLOCK && !cmark_node_get_fence_info(b)[0])
            text = cmark_node_get_literal(b); // an indented block: shown as written
        else
            ++r.OtherBlocks;
        // Taken anew for each block, because a push_back for a heading may have moved the sections
        // in memory.
        std::string& into = r.Sections.empty() ? r.Before : r.Sections.back().Body;
        // Blocks are joined by a single line break however many blank lines lay between them,
        // which matches Visible(), where empty lines are left out.
        if (!into.empty())
            into += '\n';
        into += text;
    }
    // The literals belong to the tree and go with it; by now they have been copied into strings.
    cmark_node_free(doc);
    return r;
}

// What a reader sees of a text: its lines without the blanks around them, empty ones left out.
std::string Visible(std::string_view text) {
    // Markdown drops indentation and blank lines when it makes paragraphs, so the stored text must
    // lose them too before the two can be compared: "  # indented" becomes "# indented".
    std::string out;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        const size_t a = line.find_first_not_of(" \t");
        if (a != std::string_view::npos) {
            // A first visible character was found at a, so find_last_not_of is sure to find one as
            // well and the length is at least 1.
            line = line.substr(a, line.find_last_not_of(" \t") - a + 1);
            if (!out.empty())
                out += '\n';
            out += line;
        }
        start = end + 1;
    }
    return out;
}

// Decodes first, then drops a CR only when an LF follows it: "a\r\nb" becomes "a\nb", while a lone
// CR stays in the text.
std::string ToLf(const std::string& cp1251) {
    std::string s = DecodeToUtf8(cp1251, TCodePage::Win1251);
    std::string out;
    for (size_t i = 0; i < s.size(); ++i)
        if (!(s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n'))
            out += s[i];
    return out;
}

// system() gives a wait status and not an exit code. A shell ended by a signal, or a process that
// could not be created, comes back as -1, which equals none of the codes the tests expect.
int Shell(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

// Compares the texts as a reader sees them, without indentation and blank lines. The next test
// compares the same rows byte for byte.
TEST(ExportMarkdown, CommonMarkReadsEveryHeadingAndShowsEveryTextAsWritten) {
    const TBook book(HostileNodes());
    const TExportSnapshot s = book.Snapshot();
    const std::string md = Render(s, TExportFormat::Markdown);
    // The file's mark, an HTML comment, is the one block of its own and shows nothing.
    ASSERT_TRUE(md.starts_with(MarkdownExportMark));
    const TRead read = ReadMarkdown(md.substr(MarkdownExportMark.size()));
    EXPECT_EQ(read.Before, "");
    EXPECT_EQ(read.OtherBlocks, 0) << "a list, quote, fence, rule or HTML block was made";
    // Has to stop the test on a mismatch, since the loop below indexes the sections read by the
    // rows' indexes.
    ASSERT_EQ(read.Sections.size(), HostileNodes().size());
    for (size_t i = 0; i < HostileNodes().size(); ++i) {
        const TNode& n = HostileNodes()[i];
        SCOPED_TRACE(n.Name);
        // A root is a level 1 heading. These rows go no deeper than level 2 in the tree, so the
        // headings here end at level 3 and the cap of six is not reached.
        EXPECT_EQ(read.Sections[i].Level, std::min(n.Level + 1, 6));
        EXPECT_EQ(read.Sections[i].Name, n.Name);
        // The texts with a backslash of their own are not what a renderer shows: their
        // backslash escapes are CommonMark's, not the export's.
        if (std::string_view(n.Name).starts_with("Escapes"))
            continue;
        EXPECT_EQ(read.Sections[i].Body, Visible(ToLf(n.Text)));
    }
}

// The row with backslashes of its own is compared here too: unescaping must take off the
// backslashes the export added and leave the others.
TEST(ExportMarkdown, TextBetweenHeadingsUnescapesToTheSectionByteForByte) {
    const TBook book(HostileNodes());
    const std::string md =
        Render(book.Snapshot(), TExportFormat::Markdown).substr(MarkdownExportMark.size());
    // Split at the heading lines the writer made: a line starting "#" that no text starts with.
    std::vector<std::string> bodies;
    size_t start = 0;
    std::string* body = nullptr;
    while (start < md.size()) {
        // Takes one line together with its break. The output must end in a line break, so that end
        // + 1 gets past the last line and the loop ends.
        const size_t end = md.find('\n', start);
        const std::string line = md.substr(start, end - start + 1);
        const size_t marks = line.find_first_not_of('#');
        // A heading has one to six marks and then a space, or the line break itself when the name
        // is empty. A text's "# one" was written as "\# one" and starts with no mark, and "#######
        // seven" has seven, so both count as body lines.
        if (marks >= 1 && marks <= 6 && (line[marks] == ' ' || line[marks] == '\n')) {
            bodies.emplace_back();
            // Set again after every emplace_back, which may move the strings already in the
            // vector.
            body = &bodies.back();
        } else {
            ASSERT_NE(body, nullptr);
            *body += line;
        }
        start = end + 1;
    }
    ASSERT_EQ(bodies.size(), HostileNodes().size());
    for (size_t i = 0; i < bodies.size(); ++i) {
        SCOPED_TRACE(HostileNodes()[i].Name);
        std::string text = bodies[i];
        // An empty section is written as its heading alone, so there is no closing line break to
        // take off.
        if (!text.empty())
            text.pop_back(); // the one line break that ends every text
        EXPECT_EQ(UnescapeMarkdownLines(text), ToLf(HostileNodes()[i].Text));
    }
}

// Each row is checked in both directions. "\# a" must gain a second backslash, because unescaping
// takes one off and would otherwise turn it into "# a". Lines that CommonMark reads as plain text
// stay as they are: "-a" has no space after the dash, and "1234567890. a" has ten digits where a
// list number may have nine.
TEST(ExportMarkdown, EscapesOnlyLinesThatWouldBeMisread) {
    const struct {
        const char* Line;
        const char* Escaped;
    } cases[] = {
        {"# h", "\\# h"},          {"###### h", "\\###### h"},  {"####### h", "####### h"},
        {"#tag", "#tag"},          {"   # h", "   \\# h"},      {"    # code", "    # code"},
        {"\t# code", "\t# code"},  {"- a", "\\- a"},            {"-a", "-a"},
        {"---", "\\---"},          {"- - -", "\\- - -"},        {"* a", "\\* a"},
        {"*a*", "*a*"},            {"_ _ _", "\\_ _ _"},        {"_a_", "_a_"},
        {"+ a", "\\+ a"},          {"1. a", "1\\. a"},          {"1.5 kg", "1.5 kg"},
        {"1234567890. a", "1234567890. a"},                     {"3) a", "3\\) a"},
        {"> a", "\\> a"},          {"a > b", "a > b"},          {"```c", "\\```c"},
        {"``a``", "``a``"},        {"~~~", "\\~~~"},            {"<p>", "\\<p>"},
        {"[a]: b", "\\[a]: b"},    {"===", "\\==="},            {"== a", "== a"},
        {"\\# a", "\\\\# a"},      {"\\a", "\\a"},              {"2\\. a", "2\\\\. a"},
        {"plain", "plain"},        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Line);
        EXPECT_EQ(EscapeMarkdownLines(c.Line), c.Escaped);
        EXPECT_EQ(UnescapeMarkdownLines(c.Escaped), c.Line);
    }
}

TEST(ExportText, PathsUnderlinedThenTextThenABlankLine) {
    const TBook book({{"Parent", 0, Lines({"first", "second"})},
                      {"Дитя", 1, Lines({"ends with a break", ""})},
                      {"Empty", 2, ""}});
    // The underline is counted in characters and not in bytes: "Parent / Дитя" has 6 + 3 + 4 = 13
    // of them, though the Cyrillic letters take two bytes each. The second text already ends in a
    // line break and gets no further one before the blank line, and the empty text leaves only the
    // blank line.
    EXPECT_EQ(Render(book.Snapshot(), TExportFormat::Text),
              "Parent\n======\nfirst\nsecond\n\n"
              "Parent / Дитя\n=============\nends with a break\n\n"
              "Parent / Дитя / Empty\n=====================\n\n");
}

// A to D form a chain, each the parent of the next. With A left out of the export, B counts as
// level 0, C as 1 and D as 2.
TEST(ExportSnapshot, LevelsCountOnlyExportedAncestorsAndHeaderFieldsAreChosen) {
    TBook book({{"A", 0, ""}, {"B", 1, ""}, {"C", 2, ""}, {"D", 3, ""}, {"E", 0, ""}});
    book.Notebook.InfoList.SetValue("Name", Cp("Записи"));
    book.Notebook.InfoList.SetValue("Author", "Ann");
    book.Notebook.InfoList.SetValue("GoodNight", "secret");
    const std::vector<TTreeNode*> all = book.All();
    // B's subtree, and D with E, whose exported ancestors are none.
    const TExportSnapshot s = TakeExportSnapshot(book.Notebook, {all[1], all[2], all[3], all[4]}, true);
    ASSERT_EQ(s.Sections.size(), 4u);
    EXPECT_EQ(s.Sections[0].Level, 0);
    EXPECT_EQ(s.Sections[2].Level, 2);
    // Parent is an index into the snapshot's sections, where 1 is C.
    EXPECT_EQ(s.Sections[2].Parent, 1);
    EXPECT_EQ(s.Sections[3].Level, 0);
    EXPECT_EQ(s.Title, "Записи");
    // GoodNight was set in the header as well but is not among the fields exported. The values
    // come out as UTF-8.
    const std::vector<std::pair<std::string, std::string>> fields = {{"Name", "Записи"}, {"Author", "Ann"}};
    EXPECT_EQ(s.Fields, fields);
    EXPECT_TRUE(TakeExportSnapshot(book.Notebook, all, false).Fields.empty());
}

TEST(ExportHtml, StrictHtml5ParserAcceptsThePageAndTheTextIsKept) {
    std::vector<TNode> nodes = HostileNodes();
    nodes.push_back({"Links", 0, Lines({"see http://example.org/a?b=1&c=2, www.example.com.",
                                        "mail ann@example.org; <script>alert(1)</script>"})});
    // The length is given because the NUL would end the literal: 4 bytes up to and with the NUL, 6
    // up to the bell and 5 up to the DEL make 15.
    nodes.push_back({"Controls \x01", 0, std::string("nul\x00 bell\x07 del\x7F", 15)});
    // Eleven shared rows, Links and Controls come first, so the sections named "Deep" are numbered
    // s14 to s21.
    for (int level = 1; level <= 8; ++level)
        nodes.push_back({"Deep", level, "x"});
    TBook book(nodes);
    book.Notebook.InfoList.SetValue("Name", Cp("Заметки <&>"));
    book.Notebook.InfoList.SetValue("Descript", "two\r\nlines");
    const std::string html = Render(book.Snapshot(true), TExportFormat::Html);
    const TTempDir dir;
    WriteText(dir.File("page.html"), html);
    // With strict=True html5lib raises an exception on a parse error, Python then exits with a
    // code other than 0, and Shell hands that code back.
    const std::string check =
        "/usr/bin/python3 -c \"import html5lib,sys; html5lib.HTMLParser(strict=True)"
        ".parse(open(sys.argv[1],'rb').read().decode('utf-8'))\" " + dir.File("page.html");
    EXPECT_EQ(Shell(check), 0) << "html5lib refused the page";

    EXPECT_NE(html.find("<title>Заметки &lt;&amp;&gt;</title>"), std::string::npos);
    EXPECT_NE(html.find("<dt>Description</dt><dd>two\nlines</dd>"), std::string::npos);
    EXPECT_NE(html.find("<a href=\"#s1\"># Not a heading</a>"), std::string::npos);
    // An HTML parser drops one line break directly after <pre>, so the break written there is not
    // shown and a text that begins with an empty line keeps it.
    EXPECT_NE(html.find("<h1 id=\"s1\"># Not a heading</h1>\n<pre>\n# one\n## two\n"), std::string::npos);
    EXPECT_NE(html.find("<h2 id=\"s3\">Quotes &lt;b&gt;bold&lt;/b&gt; &amp; more</h2>"), std::string::npos);
    EXPECT_NE(html.find("<a href=\"http://example.org/a?b=1&amp;c=2\">http://example.org/a?b=1&amp;c=2</a>, "
                        "<a href=\"http://www.example.com\">www.example.com</a>."),
              std::string::npos);
    EXPECT_NE(html.find("<a href=\"mailto:ann@example.org\">ann@example.org</a>; "
                        "&lt;script&gt;alert(1)&lt;/script&gt;"),
              std::string::npos);
    // NUL, bell and DEL each become U+FFFD, which is the three bytes EF BF BD in UTF-8.
    EXPECT_NE(html.find("nul\xEF\xBF\xBD bell\xEF\xBF\xBD del\xEF\xBF\xBD"), std::string::npos);
    // s18 lies at tree level 5 and fits h6 exactly. s19 at level 6 would need an h7, which HTML
    // does not have, so it stays h6 and is set in by 2em.
    EXPECT_NE(html.find("<h6 id=\"s18\">Deep</h6>"), std::string::npos);
    EXPECT_NE(html.find("<h6 id=\"s19\" style=\"margin-left:2em\">Deep</h6>"), std::string::npos);
    // The Links row holds a script tag in its text, so a hit here would mean that text had reached
    // the page unescaped.
    EXPECT_EQ(html.find("<script"), std::string::npos);
    EXPECT_EQ(html.find("src="), std::string::npos);
}

TEST(ExportFolder, SafeNames) {
    // Forbidden characters, a leading dot or dash, and trailing dots and spaces are replaced one
    // for one, so "end. " keeps its length. Windows' reserved device names get an underscore in
    // front, in lower case or with an extension too, but "console" only begins like one.
    const struct {
        const char* Name;
        const char* Safe;
    } cases[] = {
        {"plain", "plain"},       {"a/b\\c", "a_b_c"},     {".hidden", "_hidden"},
        {"-rf", "_rf"},           {"..", "__"},            {"", "_"},
        {"CON", "_CON"},          {"nul.txt", "_nul.txt"}, {"com7", "_com7"},
        {"console", "console"},   {"end. ", "end__"},      {"tab\there", "tab_here"},
        {"a:b*c?d\"e<f>g|h", "a_b_c_d_e_f_g_h"},           {"Раздел", "Раздел"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SafeFileName(c.Name), c.Safe) << c.Name;
    // Cut at a character's boundary.
    EXPECT_EQ(SafeFileName("ЖЖЖ", 5), "ЖЖ");
    // The limit counts bytes. Each Ж takes two, so the five bytes above hold two whole letters;
    // without a second argument the limit is 200.
    EXPECT_EQ(SafeFileName(std::string(300, 'a')).size(), 200u);
}

TEST(ExportFolder, FilesFollowTheTreeWithIndexFilesAndNumberedDuplicates) {
    const TBook book({{"Top", 0, Lines({"# top text"})},
                      {"index", 1, "child named index"},
                      {"Same", 1, "one"},
                      {"same", 1, "two"},
                      {"Sub", 1, ""},
                      {"Leaf", 2, "leaf"},
                      {"Top", 0, "second top"},
                      {"a/b", 0, ""}});
    const TTempDir dir;
    const std::string out = dir.File("out");
    // A section with children becomes a folder with its text in an index file, even when that text
    // is empty, as for Sub. The child named "index" then meets its parent's index file and is
    // numbered, and "same" is numbered after "Same" because names that differ only in case count
    // as equal.
    ExportToPath(book.Snapshot(), TExportFormat::MarkdownFolder, out);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Top/index.md", "\\# top text"}, {"Top/index (2).md", "child named index"},
        {"Top/Same.md", "one"},           {"Top/same (2).md", "two"},
        {"Top/Sub/index.md", ""},         {"Top/Sub/Leaf.md", "leaf"},
        {"Top (2).md", "second top"},     {"a_b.md", ""},
    };
    // The count finds files beyond the expected ones, which the comparison of texts below would
    // not notice.
    size_t files = 0;
    for (const auto& e : fs::recursive_directory_iterator(out))
        files += e.is_regular_file();
    EXPECT_EQ(files, expected.size());
    for (const auto& [path, text] : expected)
        EXPECT_EQ(ReadText(out + "/" + path), text) << path;
    // Nothing of the export's own is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path), fs::directory_iterator()), 1);

    // The text folder holds the texts as written.
    ExportToPath(book.Snapshot(), TExportFormat::TextFolder, dir.File("txt"));
    EXPECT_EQ(ReadText(dir.File("txt/Top/index.txt")), "# top text");
}

TEST(ExportFolder, ExistingFilesAreNamedAndReplacedOthersKept) {
    const TBook book({{"A", 0, "new a"}, {"B", 0, "new b"}});
    const TTempDir dir;
    const std::string out = dir.File("out");
    EXPECT_TRUE(ExistingExportTargets(book.Snapshot(), TExportFormat::MarkdownFolder, out).empty());
    fs::create_directory(out);
    WriteText(out + "/A.md", "old a");
    WriteText(out + "/mine.txt", "keep");
    // Only A.md would be overwritten: B.md is not there yet, and mine.txt belongs to no section.
    const std::vector<std::string> existing =
        ExistingExportTargets(book.Snapshot(), TExportFormat::MarkdownFolder, out);
    EXPECT_EQ(existing, std::vector<std::string>{out + "/A.md"});
    // Replaces A.md without asking, so a caller who wants a confirmation has to call
    // ExistingExportTargets beforehand.
    ExportToPath(book.Snapshot(), TExportFormat::MarkdownFolder, out);
    EXPECT_EQ(ReadText(out + "/A.md"), "new a");
    EXPECT_EQ(ReadText(out + "/B.md"), "new b");
    EXPECT_EQ(ReadText(out + "/mine.txt"), "keep");
    // A folder where a file must go is in the way, and so is a file where a folder must.
    fs::remove(out + "/B.md");
    fs::create_directory(out + "/B.md");
    EXPECT_THROW(ExistingExportTargets(book.Snapshot(), TExportFormat::MarkdownFolder, out), ELumkoError);
    EXPECT_THROW(ExistingExportTargets(book.Snapshot(), TExportFormat::Html, out), ELumkoError);
}

TEST(ExportToPath, CancelledOrFailedExportLeavesNothingOfItsOwn) {
    const TBook book({{"A", 0, "a"}, {"B", 1, "b"}, {"C", 0, "c"}});
    for (const TExportFormat format : {TExportFormat::Text, TExportFormat::Html, TExportFormat::Markdown,
                                       TExportFormat::MarkdownFolder, TExportFormat::TextFolder}) {
        SCOPED_TRACE(ExportFormatName(format));
        const TTempDir dir;
        const std::string out = dir.File("out");
        WriteText(dir.File("keep"), "mine");
        int calls = 0;
        // Breaks off the export from inside its third progress call, so each format must report at
        // least three times for these three sections.
        const TExportProgress cancel = [&](uint64_t done, uint64_t total) {
            EXPECT_LE(done, total);
            if (++calls == 3)
                throw EAbort();
        };
        EXPECT_THROW(ExportToPath(book.Snapshot(), format, out, cancel), EAbort);
        std::vector<std::string> left;
        for (const auto& e : fs::directory_iterator(dir.Path))
            left.push_back(e.path().filename().string());
        EXPECT_EQ(left, std::vector<std::string>{"keep"});

        // An old file of the same name stays as it was.
        if (!IsFolderFormat(format)) {
            WriteText(out, "old");
            // Without the reset the counter would go on from 3 to 4, never equal 3 again, and the
            // second export would run to its end.
            calls = 0;
            EXPECT_THROW(ExportToPath(book.Snapshot(), format, out, cancel), EAbort);
            EXPECT_EQ(ReadText(out), "old");
        }
    }
    // A folder that cannot be written: the message names the place.
    if (geteuid() != 0) {
        const TTempDir dir;
        fs::create_directory(dir.File("ro"));
        chmod(dir.File("ro").c_str(), 0555);
        try {
            ExportToPath(book.Snapshot(), TExportFormat::MarkdownFolder, dir.File("ro/out"));
            ADD_FAILURE() << "no error";
        } catch (const ELumkoError& e) {
            // The message must name the path the caller asked for.
            EXPECT_NE(std::string(e.what()).find(dir.File("ro/out")), std::string::npos) << e.what();
        }
        chmod(dir.File("ro").c_str(), 0755);
        EXPECT_TRUE(fs::is_empty(dir.File("ro")));
    }
}

TEST(ExportTool, ExportsFromTheCommandLineAndKeepsWhatIsThereUnlessForced) {
    const TBook book({{"Раздел", 0, Lines({"# text"})}, {"Child", 1, "x"}});
    const TTempDir dir;
    const std::string nib = dir.File("book.nib");
    WriteText(nib, const_cast<TNotebook&>(book.Notebook).BuildImage());
    const std::string tool = std::string(LUMKO_NIB_TOOL) + " ";
    // Each run overwrites the file "err", so it holds the messages of the last command only.
    const std::string quiet = " >/dev/null 2>" + dir.File("err");
    EXPECT_EQ(Shell(tool + "export " + nib + " --format md " + dir.File("a.md") + quiet), 0);
    EXPECT_EQ(ReadText(dir.File("a.md")),
              std::string(MarkdownExportMark) + "# Раздел\n\\# text\n## Child\nx\n");
    // There already: refused, kept, then replaced with --force.
    WriteText(dir.File("a.md"), "old");
    // Without --force an existing target gives exit code 1, the message names the option, and the
    // old content stays.
    EXPECT_EQ(Shell(tool + "export " + nib + " --format md " + dir.File("a.md") + quiet), 1);
    EXPECT_NE(ReadText(dir.File("err")).find("--force"), std::string::npos);
    EXPECT_EQ(ReadText(dir.File("a.md")), "old");
    // The option also works before the file names, and the format may follow an equals sign as
    // well as a space.
    EXPECT_EQ(Shell(tool + "export --force " + nib + " --format=md " + dir.File("a.md") + quiet), 0);
    EXPECT_EQ(ReadText(dir.File("a.md")).substr(MarkdownExportMark.size(), 2), "# ");
    EXPECT_EQ(Shell(tool + "export " + nib + " --format txt-folder " + dir.File("f") + quiet), 0);
    EXPECT_EQ(ReadText(dir.File("f/Раздел/Child.txt")), "x");
    // Usage errors exit with 2, a bad notebook with 1 and writes nothing.
    EXPECT_EQ(Shell(tool + "export " + nib + " --format pdf " + dir.File("x") + quiet), 2);
    EXPECT_EQ(Shell(tool + "export " + nib + " " + dir.File("x") + quiet), 2);
    EXPECT_EQ(Shell(tool + "export " + nib + " --format html --bogus " + dir.File("x") + quiet), 2);
    WriteText(dir.File("bad.nib"), "not a notebook");
    EXPECT_EQ(Shell(tool + "export " + dir.File("bad.nib") + " --format html " + dir.File("x") + quiet), 1);
    // None of the four refused commands above may have created their common target.
    EXPECT_FALSE(fs::exists(dir.File("x")));
    // The core's commands still refuse options they do not know.
    EXPECT_EQ(Shell(tool + "check --format " + nib + quiet), 2);
}
