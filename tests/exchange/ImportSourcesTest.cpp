// The import readers: each format against what it holds, and the bad inputs.
#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cmark.h>

#include <filesystem>
#include <unistd.h>

#include "../core/TempFiles.h"
#include "core/CodePage.h"
#include "core/Errors.h"
#include "core/FileIO.h"
#include "core/Lifecycle.h"
#include "core/NibFormat.h"
#include "core/Notebook.h"
#include "core/SectionTree.h"
#include "exchange/ImportReaders.h"
#include "exchange/ImportSources.h"
#include "exchange/ImportTool.h"

namespace fs = std::filesystem;

namespace {

// Feeds the import readers with input written into temporary folders, built in memory or kept as
// fixtures, and compares what they return. A reader's result is a flat list of sections with
// levels, which Outline turns into one string. Later tests take such a list on through
// EncodeImport or BuildImport, where UTF-8 text becomes the notebook's bytes and lost characters
// are recorded, and the last ones run the tool as a process. ImportLimits() is state shared by the
// whole program, so a test that changes it must put it back. For Markdown, a full libcmark parse
// gives the headings to expect.
const std::string Fixtures = LUMKO_EXCHANGE_FIXTURES;

// "level:name" per section, then "|text" when it has one.
std::string Outline(const TImportResult& r) {
    // A line break is added after each section whatever its text ends with, so a text that ends in
    // one shows two: "see\n" appears as "|see\n\n". An empty text gets no "|" at all.
    std::string out;
    for (const TImportSection& s : r.Sections) {
        out += std::to_string(s.Level) + ":" + s.Name;
        if (!s.Text.empty())
            out += "|" + s.Text;
        out += "\n";
    }
    return out;
}

// Returns the message, so a test can look for parts of it. An import that succeeds gives a text
// that none of the expected messages contains, and an exception of another type passes through and
// fails the test.
std::string ImportError(const std::string& path) {
    try {
        ReadImportSource(path, TCodePage::Win1251);
    } catch (const ELumkoError& e) {
        return e.what();
    }
    return "(no error)";
}

// Restores the limits a test changed.
struct TLimitsGuard {
    // Copies the limits when the guard is made. The destructor writes them back through the
    // reference ImportLimits() returns, also when a failed ASSERT leaves the test early.
    TImportLimits Saved = ImportLimits();
    ~TLimitsGuard() { ImportLimits() = Saved; }
};

} // namespace

TEST(ImportSources, ContentDecidesBeforeTheExtension) {
    TTempDir dir;
    // The first five names say nothing of the format or something else than the content does, and
    // the content wins. The others have no signature and go by the extension in either case, so
    // the "#" line in plain.txt stays text. Two rows give their length because their literals
    // contain NUL bytes.
    const struct {
        const char* Name;
        std::string Bytes;
        TImportFormat Format;
    } cases[] = {
        {"notes.txt", std::string("NIB\x01\0\0\0\0\0\0\0\0", 12), TImportFormat::Nib},
        {"notes.md", "<Treepad version 3.0>\n", TImportFormat::TreePad},
        {"x.txt", "<hj-Treepad version 0.9>\n", TImportFormat::TreePad},
        {"tree.xml", "<?xml version=\"1.0\"?>\n<cherrytree>\n</cherrytree>\n",
         TImportFormat::CherryTreeXml},
        {"db.bin", std::string("SQLite format 3\0", 16), TImportFormat::CherryTreeSqlite},
        {"READ.MD", "# Title\n", TImportFormat::Markdown},
        {"plain.markdown", "text\n", TImportFormat::Markdown},
        {"plain.txt", "# not a heading here\n", TImportFormat::Text},
        {"noext", "text\n", TImportFormat::Text},
    };
    for (const auto& c : cases) {
        WriteText(dir.File(c.Name), c.Bytes);
        EXPECT_EQ(DetectImportFormat(dir.File(c.Name)), c.Format) << c.Name;
    }
    EXPECT_EQ(DetectImportFormat(dir.Path), TImportFormat::Folder);
    EXPECT_EQ(ImportError(dir.File("missing.md")),
              "Can not open file \"" + dir.File("missing.md") + "\".");
    // Opening a FIFO for reading waits until someone writes to it, so the kind of file has to be
    // found out before it is opened, or this test would hang.
    ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0600), 0);
    EXPECT_NE(ImportError(dir.File("fifo")).find("neither a file nor a folder"), std::string::npos);
}

TEST(ImportSources, MarkdownHeadingsBecomeSectionsAndTheTextStaysByteForByte) {
    const std::string md = "Intro  \r\n\r\n"
                           "# One\n"
                           "text *one*\n\n"
                           "### Jumped\n"
                           "```\n# fenced, no heading\n```\n"
                           "    # indented code\n"
                           "> # quoted\n"
                           "Two `code` \\#\n"
                           "===\n"
                           "## Deep\n"
                           "last line without break";
    // Text before the first heading belongs to the section of the file itself, at level 0. "###
    // Jumped" follows a level 1 heading and becomes level 2, since no level may be skipped. Marks
    // inside the fence, the indented code and the quote make no sections. Names lose their
    // Markdown, so "Two `code` \#" becomes "Two code #", while texts keep theirs.
    const TImportResult r = ReadMarkdown(md, "f.md");
    EXPECT_EQ(Outline(r), "0:f.md|Intro  \r\n\r\n\n"
                          "1:One|text *one*\n\n\n"
                          "2:Jumped|```\n# fenced, no heading\n```\n    # indented code\n"
                          "> # quoted\n\n"
                          "1:Two code #\n"
                          "2:Deep|last line without break\n");
    // A document of nothing but headings, and one without any.
    EXPECT_EQ(Outline(ReadMarkdown("# A\n## B\n", "h")), "0:h\n1:A\n2:B\n");
    // Even an empty document gives the one section that stands for the file.
    EXPECT_EQ(Outline(ReadMarkdown("", "e")), "0:e\n");
}

// The headings a full parse of the whole text finds at the document's top level, as
// "level:name;" with the name as its text runs.
static std::string FullParseHeadings(const std::string& md) {
    cmark_node* doc = cmark_parse_document(md.data(), md.size(), CMARK_OPT_DEFAULT);
    std::string out;
    // Goes over the document's direct children only, so a heading inside a quote or a list item is
    // not counted, just as it makes no section in the import.
    for (cmark_node* c = cmark_node_first_child(doc); c; c = cmark_node_next(c)) {
        if (cmark_node_get_type(c) != CMARK_NODE_HEADING)
            continue;
        std::string name;
        cmark_iter* it = cmark_iter_new(c);
        // The iterator reports containers on entering and on leaving, so only the entering event
        // is used. Going through all descendants also finds text inside emphasis and links.
        for (cmark_event_type e; (e = cmark_iter_next(it)) != CMARK_EVENT_DONE;) {
            cmark_node* n = cmark_iter_get_node(it);
            const cmark_node_type t = cmark_node_get_type(n);
            if (e == CMARK_EVENT_ENTER &&
                (t == CMARK_NODE_TEXT || t == CMARK_NODE_CODE || t == CMARK_NODE_HTML_INLINE))
                name += cmark_node_get_literal(n);
            else if (e == CMARK_EVENT_ENTER &&
                     (t == CMARK_NODE_SOFTBREAK || t == CMARK_NODE_LINEBREAK))
                name += ' ';
        }
        // The iterator is freed before the document it walks over, and name holds copies of the
        // literals.
        cmark_iter_free(it);
        out += std::to_string(cmark_node_get_heading_level(c)) + ":" + name + ";";
    }
    cmark_node_free(doc);
    return out;
}

TEST(ImportSources, MarkdownFindsTheHeadingsAFullParseFinds) {
    // Blocks whose end or kind hangs on more than a line's first character.
    const char* const docs[] = {
        "<div>\nhtml text\n# inside html\n\n# after\n",
        "<!-- comment\nstill comment\n# in comment\nend -->\n# out\n",
        "<script>\ncode here\n# in script\n</script>\n# out\n",
        "[ref]: /url\n\"title\nmore words\"\n===\n",
        "[ref]:\nhttp://x\nplain\n===\n",
        "# top\npara one\nstill para\nTitle text\n---\nbody\n",
        "- item\n  more item\n  # heading in item\n# top\n",
        "> quote\nlazy line\n# top\n",
        "    indented code\n    more code\nprose\n# top\n",
        "~~~\ncode\nwords\n~~~~\n# top\n",
        "1. one\n   two words\n\n   three\nfour\n# top\n",
        "\tTabbed code\n\tmore\nText [link][ref] and `code`\n# H *em* [ref]\n\n[ref]: /u\n",
        "Setext with [ref]\nsecond line\n===\n\n[ref]: /u\n",
        "caf\xC3\xA9 line\n\xD0\xBC\xD0\xB8\xD1\x80\n====\n",
        "a\r\nb\r\n# crlf\r\nc\rd\r## cr\r",
    };
    for (const char* md : docs) {
        std::string found;
        const TImportResult r = ReadMarkdown(md, "m");
        // Levels as written: none of these jumps.
        for (size_t i = 1; i < r.Sections.size(); ++i)
            found += std::to_string(r.Sections[i].Level) + ":" + r.Sections[i].Name + ";";
        EXPECT_EQ(found, FullParseHeadings(md)) << md;
    }
}

// A big document is cut into parts read in parallel: fences and HTML blocks holding heading
// lines, definitions used before they come, and a definition cut in two by a part's first
// byte still give every heading a full parse finds, and each section its text exactly.
TEST(ImportSources, BigMarkdownGivesWhatAFullParseGives) {
    std::string md;
    // The level and the exact text each heading must come back with, noted while the document is
    // being built. The names are checked against the full parse instead.
    struct TWant {
        int Level;
        std::string Text;
    };
    std::vector<TWant> want;
    const std::string words = "plain words and \xD1\x81\xD0\xBB\xD0\xBE\xD0\xB2\xD0\xB0 here\n";
    constexpr size_t Part = size_t{4} << 20; // where the reader cuts the text (among others)
    bool placed = false;
    // Goes on until the text has passed 9 MiB, that is two parts of 4 MiB and one more, so it is
    // cut more than once.
    for (int i = 0; md.size() < 2 * Part + (size_t{1} << 20); ++i) {
        // Gives the levels 1, 2, 3, 2 for i = 0 to 3 and then starts over, so the pattern never
        // goes more than one level deeper at a time.
        const int level = 1 + (i % 4 == 3 ? 1 : i % 4);
        std::string heading = std::string(static_cast<size_t>(level), '#') + " H" + std::to_string(i);
        // The label is defined only on the document's last line, so a part read by itself cannot
        // know it. The first such heading is H5.
        if (i % 11 == 5)
            heading += " see [late]";
        md += heading + "\n";
        std::string body;
        // Seven kinds of body take turns, the last being an empty one. The fence and the comment
        // carry 600 lines each that look like headings, so a reader that started inside one
        // without knowing it would report many false sections.
        switch (i % 7) {
        case 0:
            for (int k = 0; k < 40; ++k)
                body += words;
            break;
        case 1:
            body = "```\n";
            for (int k = 0; k < 600; ++k)
                body += "# not a heading " + std::to_string(k) + "\n" + words;
            body += "```\n";
            break;
        case 2:
            body = "<div>\n# inside html\n</div>\n\n";
            break;
        case 3:
            body = "> quote \"x\" (y)\nlazy line\n";
            break;
        case 4:
            body = "[early" + std::to_string(i) + "]: /u\n\n";
            break;
        case 5:
            // An HTML comment goes on over blank lines.
            body = "<!-- note\n\n";
            for (int k = 0; k < 600; ++k)
                body += "# in comment " + std::to_string(k) + "\n\n" + words;
            body += "-->\n";
            break;
        default:
            break;
        }
        // The 64 spare bytes keep the filler's length below from wrapping. The turn before still
        // fitted with 64 to spare, and the heading added since takes far fewer than 56 of them, so
        // more than the 8 bytes needed are left.
        if (!placed && md.size() + body.size() + 64 > Part) {
            // A definition whose line ends at the cut: the part after it begins with its
            // destination, and only then comes a setext heading (whose lines, as the parser
            // tells them, begin with the definition's).
            placed = true;
            // The filler brings the text to Part - 8 bytes, its two line breaks to Part - 6, and
            // the six bytes of "[ref]:" exactly to Part.
            body = std::string(Part - 8 - md.size(), 'p') + "\n\n";
            md += body + "[ref]:";
            ASSERT_EQ(md.size(), Part);
            md += "\nhttp://x\nplain\n===\n";
            // The definition appears in neither text: its lines count as part of the setext
            // heading, so the section before ends with the filler and its blank line.
            want.push_back({level, body});
            want.push_back({1, ""});
            // The body chosen by the switch is dropped this time, as the filler took its place.
            continue;
        }
        md += body;
        want.push_back({level, body});
    }
    md += "# last\n\n[late]: /target\n";
    want.push_back({1, "\n[late]: /target\n"});

    const TImportResult r = ReadMarkdown(md, "big");
    // One more than wanted, for the section of the file itself. It comes first, which is why the
    // loop compares section i with entry i - 1.
    ASSERT_EQ(r.Sections.size(), want.size() + 1);
    std::string found;
    for (size_t i = 1; i < r.Sections.size(); ++i) {
        // Stops at the first difference, since one missed heading would shift all that follow and
        // fail each of them too.
        ASSERT_EQ(r.Sections[i].Level, want[i - 1].Level) << "section " << i;
        ASSERT_EQ(r.Sections[i].Text, want[i - 1].Text) << "section " << i;
        found += std::to_string(r.Sections[i].Level) + ":" + r.Sections[i].Name + ";";
    }
    EXPECT_EQ(found, FullParseHeadings(md));
    // The brackets are gone from the name only if the definition at the far end of the document
    // was known when the heading was read.
    EXPECT_NE(found.find("H5 see late;"), std::string::npos);
    EXPECT_NE(found.find("1:plain;"), std::string::npos);
}

// Texts go into the notebook's bytes the same at every place, whichever way the converter
// takes through them (words of short characters, line breaks, characters the page lacks).
TEST(ImportSources, TextsGoIntoTheCodePageAtEveryPlace) {
    // The pieces mix letters of one to four bytes, all three kinds of line break and characters
    // that one page has and another lacks.
    const std::string pieces[] = {
        "\xD0\xBC\xD0\xB8\xD1\x80\nworld\r\n\xD1\x8A\r\xD0\x81 \xD1\x91\xE2\x82\xAC\xE2\x80\x94\n\n",
        "caf\xC3\xA9 \xC3\x9F \xC3\xBC\xC2\xA0x\r",
        "emoji \xF0\x9F\x98\x80 and \xE6\x97\xA5\xE6\x9C\xAC end",
        "\xD1\x8A\n\xD1\x8A\r\n\xD1\x8A\xD1\x8A\xD1\x8A\xD1\x8A\n\xCE\xA3\xCE\xA3 \xD0\xB6\xD0\xB6\xD0\xB6\xD0\xB6",
    };
    for (const TCodePage cp : {TCodePage::Win1251, TCodePage::Win1252, TCodePage::Dos866, TCodePage::Utf8})
        for (const std::string& piece : pieces)
            for (size_t shift = 0; shift <= 9; ++shift) {
                // Zero to nine letters in front move every character of the piece to ten different
                // offsets, and the repetition puts it in the middle of a text as well as at the
                // end.
                const std::string text = std::string(shift, 'a') + piece + piece;
                TImportResult r;
                r.Sections = {{0, "name", text, false}};
                EncodeImport(r, cp);
                // The expected bytes come from the plain way, line breaks first and then the whole
                // text at once, and the importer's converter must agree with it.
                const TEncoded expected = EncodeUtf8(ToCrLf(text), cp);
                const std::string what = testing::PrintToString(text) + " in " + std::to_string(int(cp));
                EXPECT_TRUE(r.Sections[0].Native);
                EXPECT_EQ(r.Sections[0].Text, expected.Bytes) << what;
                // Lost is set exactly when a character did not fit the page. Only then is the text
                // kept in Shown, with LF breaks; otherwise Shown stays empty.
                EXPECT_EQ(r.Sections[0].Lost, !expected.Ok()) << what;
                EXPECT_EQ(r.Sections[0].Shown, expected.Ok() ? "" : TextToLf(text)) << what;
            }
}

TEST(ImportSources, TextIsUtf8WhenValidElseTheCodePage) {
    TTempDir dir;
    // Starts with the UTF-8 byte order mark, which must not become part of the text.
    WriteText(dir.File("u.txt"), "\xEF\xBB\xBF\xD0\x9C\xD0\xB8\xD1\x80\r\n");
    WriteText(dir.File("c.txt"), "\xCC\xE8\xF0\n"); // the same word in Windows-1251
    // The reader leaves the CR LF as it found it; line breaks are brought into one form only when
    // the text is encoded for a notebook.
    EXPECT_EQ(Outline(ReadImportSource(dir.File("u.txt"), TCodePage::Win1251)),
              "0:u.txt|\xD0\x9C\xD0\xB8\xD1\x80\r\n\n");
    EXPECT_EQ(Outline(ReadImportSource(dir.File("c.txt"), TCodePage::Win1251)),
              "0:c.txt|\xD0\x9C\xD0\xB8\xD1\x80\n\n");
}

TEST(ImportSources, AFolderIsItsTreeOfTextAndMarkdownFiles) {
    TTempDir dir;
    const std::string root = dir.File("notes");
    fs::create_directories(root + "/b-sub/deeper");
    fs::create_directories(root + "/.hidden");
    WriteText(root + "/c.txt", "see\n");
    WriteText(root + "/a.md", "pre\n# H\nh\n");
    WriteText(root + "/b-sub/deeper/x.txt", "x");
    WriteText(root + "/.secret.txt", "no");
    WriteText(root + "/.hidden/y.txt", "no");
    WriteText(root + "/picture.png", "png");
    WriteText(dir.File("outside.txt"), "out");
    fs::create_symlink(dir.File("outside.txt"), root + "/link-out.txt");
    fs::create_symlink(root + "/c.txt", root + "/link-in.txt");
    // Entries come out in order of their names, files and folders mixed, and a Markdown file's
    // headings go one level below the file. Hidden entries are passed over and are not counted as
    // skipped. A link is followed when its target lies inside the imported folder.
    const TImportResult r = ReadImportSource(root, TCodePage::Win1251);
    EXPECT_EQ(Outline(r), "0:notes\n"
                          "1:a.md|pre\n\n"
                          "2:H|h\n\n"
                          "1:b-sub\n"
                          "2:deeper\n"
                          "3:x.txt|x\n"
                          "1:c.txt|see\n\n"
                          "1:link-in.txt|see\n\n");
    EXPECT_EQ(r.Skipped, 2u); // the picture and the link that leads out

    // This link leads back to a folder that contains it, so following it would never end. The
    // import is refused with a message that names the link.
    fs::create_symlink(root, root + "/b-sub/loop");
    EXPECT_NE(ImportError(root).find("loop"), std::string::npos) << ImportError(root);
}

TEST(ImportSources, TreePadNodesBecomeTheTree) {
    // The line that closes every node; text runs up to it, however many lines there are.
    const std::string end = "<end node> 5P9i0s8y19Z\n";
    // Each node gives its type, a start line, its name, its level and then its text. CR LF and LF
    // are mixed on purpose, and both must be read. Levels move down by one because the file
    // becomes the top section, so the child at level 1 ends up at 2.
    const std::string tp = "<Treepad version 2.7>\r\n"
                           "dt=Text\r\n<node>\r\nRoot\r\n0\r\nline 1\r\nline 2\r\n" + end +
                           "dt=Text\n<node>\nChild\n1\n" + end +
                           "dt=Text\n<node>\nSecond root\n0\nx\n" + end;
    EXPECT_EQ(Outline(ReadTreePad(tp, "t.hjt")),
              "0:t.hjt\n1:Root|line 1\nline 2\n2:Child\n1:Second root|x\n");

    // A correct beginning that stops after the node's level, so the rows below can add either text
    // without an end or the end and a second node.
    const std::string head = "<Treepad version 2.7>\ndt=Text\n<node>\nRoot\n0\n";
    const struct {
        std::string Bytes;
        const char* Says;
    } bad[] = {
        {head + "text but no end", "ends in the middle of node \"Root\""},
        {head + end + "dt=Text\n<node>\nJump\n2\n" + end, "more than one level below"},
        {"<Treepad version 2.7>\ndt=Text\n<node>\nN\nfirst\n" + end, "is not a number"},
        {"<Treepad version 2.7>\ndt=RTF\n<node>\nN\n0\n" + end, "type \"RTF\" cannot be imported"},
        {"<Treepad version 2.7>\ndt=Text\n<node>\nN", "ends in the middle of a node"},
    };
    // ReadTreePad must throw for each row; when it returns, ADD_FAILURE reports the input that was
    // accepted.
    for (const auto& c : bad) {
        try {
            ReadTreePad(c.Bytes, "t");
            ADD_FAILURE() << c.Bytes;
        } catch (const ELumkoError& e) {
            EXPECT_NE(std::string(e.what()).find(c.Says), std::string::npos) << e.what();
        }
    }
}

// What the fixtures' README says the notebook holds, node by node.
static const char* const CherryTreeOutline =
    "1:Заметки|First paragraph of plain text.\n\nSecond paragraph with a bold word and an italic "
    "word and a red word.\n\nA bulleted list:\n• apples\n• pears\n• plums\nSee the Debian "
    "website.\n\nПривет, мир! Это строка на русском языке.\n"
    "2:Проект|Project node with a code box and a table.\n"
    "def greet(name):\n    return \"Hello, \" + name + \" <&>\"\nprint(greet(\"world\"))"
    "\nA table:\nName | Value\nМосква | 12.5\nEnd of project node.\n"
    "3:A & B <test> \"q\"|An embedded 16x16 red PNG image:\n[image]\nText after the image.\n"
    "3:Empty node\n"
    "2:Plain notes|Plain text line one.\nLine two with <angle> & ampersand.\nТретья строка.\n"
    "1:script.py|import sys\n\nfor arg in sys.argv:\n    print(arg)\n"
    "1:Misc|Last top-level node, rich text.\n";

TEST(ImportSources, CherryTreeXmlAndSqliteGiveWhatTheNotebookHolds) {
    // The XML and the SQLite file hold the same notebook, so apart from the file's own name one
    // outline serves both. Pictures leave "[image]" in the text and tables become lines with their
    // cells divided by bars.
    for (const char* file : {"rich.ctd", "rich.ctb"}) {
        const TImportResult r = ReadImportSource(Fixtures + "/" + file, TCodePage::Win1251);
        EXPECT_EQ(Outline(r), std::string("0:") + file + "\n" + CherryTreeOutline) << file;
    }
    EXPECT_EQ(Outline(ReadImportSource(Fixtures + "/plain.ctd", TCodePage::Win1251)),
              "0:plain.ctd\n"
              "1:Parent|This is the parent node.\nIt has two children.\nThird line of the parent.\n"
              "2:Child A|First child, line one.\nFirst child, line two.\n"
              "2:Child B|Second child, line one.\nSecond child, line two.\nSecond child, line "
              "three.\n");
}

TEST(ImportSources, HostileOrDamagedFilesAreRefusedNamingTheFile) {
    TTempDir dir;
    // The limits are lowered at the end of this test and must not stay so for the tests after it.
    TLimitsGuard guard;
    const std::string rich = ReadText(Fixtures + "/rich.ctd");
    const std::string ctb = ReadText(Fixtures + "/rich.ctb");
    // 300 open nodes and no closing tags: the limit of 256 levels must be reported before the
    // parser gets to the end of the file and complains about that.
    std::string deep = "<?xml version=\"1.0\"?>\n<cherrytree>";
    for (int i = 0; i < 300; ++i)
        deep += "<node name=\"n\">";
    // Expanded, the name in the first row would have only 8 * 10 * 10 = 800 letters. It is refused
    // for having a document type at all, not for its size. The last row announces a header of 5
    // bytes and holds 2.
    const struct {
        const char* Name;
        std::string Bytes;
        const char* Says;
    } cases[] = {
        {"bomb.ctd",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [<!ENTITY a \"aaaaaaaaaa\">"
         "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\">]>"
         "<cherrytree><node name=\"&c;\"/></cherrytree>",
         "document type (DTD)"},
        {"cut.ctd", rich.substr(0, rich.size() / 2), "XML"},
        {"deep.ctd", deep, "deeper than 256 levels"},
        {"cut.ctb", ctb.substr(0, 4096), "damaged"},
        {"bad.nib", std::string("NIB\x01\x05\0\0\0ab", 10), "Invalid file structure"},
    };
    for (const auto& c : cases) {
        WriteText(dir.File(c.Name), c.Bytes);
        const std::string error = ImportError(dir.File(c.Name));
        // rfind with position 0 tests whether the message begins with this text, so the file is
        // named first whichever reader failed.
        EXPECT_EQ(error.rfind("Cannot import \"" + dir.File(c.Name) + "\": ", 0), 0u) << error;
        EXPECT_NE(error.find(c.Says), std::string::npos) << c.Name << ": " << error;
    }

    // A file past the limit is refused before it is read: a sparse gigabyte, and a small file
    // under a small limit.
    const std::string big = dir.File("big.md");
    WriteText(big, "");
    // Only the size is set and no data is written, so the file takes hardly any space on file
    // systems that support holes.
    fs::resize_file(big, uint64_t{1} << 30);
    EXPECT_NE(ImportError(big).find("1024 MB large; files over 512 MB"), std::string::npos)
        << ImportError(big);
    // The limit is given in bytes, here 1 MB, and the file below has 2.
    ImportLimits().MaxFileSize = 1 << 20;
    WriteText(dir.File("two.txt"), std::string(2 << 20, 'x'));
    EXPECT_NE(ImportError(dir.File("two.txt")).find("over 1 MB"), std::string::npos);
    ImportLimits().MaxDepth = 2;
    // Three folders lie below "f" where two levels are allowed. All of them are empty, so the
    // depth alone is the reason for the refusal.
    fs::create_directories(dir.File("f/a/b/c"));
    EXPECT_NE(ImportError(dir.File("f")).find("deeper than 2 levels"), std::string::npos);
}

TEST(ImportSources, ANotebookIsMergedAsASubtree) {
    TTempDir dir;
    // Name=T; A with text x, its child B.
    WriteText(dir.File("n.nib"), std::string("NIB\x01\x08\0\0\0Name=T\r\n\x07\0\0\0A\r\n\tB\r\n"
                                             "\x01\0\0\0x\0\0\0\0",
                                             36));
    // Four bytes of signature, a header of 8 and an outline of 7 bytes with a length before each,
    // then a text of 1 byte and an empty one, again with their lengths, make the 36 bytes given
    // above. A and B move one level down, under the section of the file.
    EXPECT_EQ(Outline(ReadImportSource(dir.File("n.nib"), TCodePage::Win1251)),
              "0:n.nib\n1:A|x\n2:B\n");
}

TEST(ImportSources, TheBuiltTreeTakesTheSectionsAndListsTextThePageCannotHold) {
    TSectionTree tree;
    tree.AddRoot("first");
    tree.AddRoot("last");
    TImportResult r;
    // The last member tells whether a text is already in the notebook's own bytes. Level 3
    // directly after level 1 skips one, so "jump" must end up as a child of the section before it.
    r.Sections = {{0, "file", "a\nb", false},
                  {1, "Имя", "Текст", false},
                  {3, "jump", "", false},
                  {1, "raw", "r\r\n", true}};
    std::vector<TLossyImport> lossy;
    // The 1 is the place among the roots, so the import lands between "first" and "last".
    TTreeNode* top = BuildImport(tree, 1, r, TCodePage::Win1252, &lossy);
    ASSERT_EQ(tree.RootCount(), 3);
    EXPECT_EQ(tree.Root(1), top);
    EXPECT_EQ(top->Data()->Content, "a\r\nb");
    ASSERT_EQ(top->Count(), 2);
    // Windows-1252 has no Cyrillic, so each letter becomes one question mark, three here and five
    // in the text.
    EXPECT_EQ(top->Child(0)->Text(), "???");
    EXPECT_EQ(top->Child(0)->Data()->Content, "?????");
    EXPECT_EQ(top->Child(0)->Child(0)->Text(), "jump");
    // Marked as the notebook's own bytes, so it goes in unchanged.
    EXPECT_EQ(top->Child(1)->Data()->Content, "r\r\n");
    // One entry for the section although both its name and its text lost characters. It holds the
    // text as it was, in UTF-8.
    ASSERT_EQ(lossy.size(), 1u);
    EXPECT_EQ(lossy[0].Node, top->Child(0));
    EXPECT_EQ(lossy[0].Shown, "Текст");
}

TEST(ImportSources, AUtf8NotebookTakesEveryCharacterAndOtherEncodingsComeThroughUnicode) {
    TImportResult r;
    r.Sections = {{0, "file", "a\nb", false}, {1, "Jürgen ✓", "Straße 😀\r\nΣ", false}};
    TSectionTree utf8;
    std::vector<TLossyImport> lossy;
    TTreeNode* top = BuildImport(utf8, 0, r, TCodePage::Utf8, &lossy);
    EXPECT_TRUE(lossy.empty());
    EXPECT_EQ(top->Data()->Content, "a\r\nb");
    EXPECT_EQ(top->Child(0)->Text(), "Jürgen ✓");
    // The line break that was CR LF already is not doubled.
    EXPECT_EQ(top->Child(0)->Data()->Content, "Straße 😀\r\nΣ");
    // A name the page cannot hold is told as well as a text.
    TSectionTree cp1251;
    // Now the text fits and only the name has characters that Windows-1251 lacks, so an entry can
    // come from the name alone.
    r.Sections[1].Text = "fits";
    BuildImport(cp1251, 0, r, TCodePage::Win1251, &lossy);
    ASSERT_EQ(lossy.size(), 1u);
    EXPECT_EQ(lossy[0].Node, cp1251.Root(0)->Child(0));

    // A UTF-8 notebook merged into a 1251 one: its text decoded, not taken as 1251 bytes.
    TTempDir dir;
    {
        TNotebook written;
        written.CodePage = TCodePage::Utf8;
        // WriteNib is given the header list and not the notebook, so the encoding has to stand in
        // the list for the file to say it.
        written.InfoList.SetValue(CodePageKey, "65001");
        written.Tree().AddRoot("Ёлка")->Data()->Content = "Ёж";
        WriteFileAtomic(dir.File("u.nib"), [&](const TByteSink& sink) {
            WriteNib(written.InfoList, written.Tree(), sink);
        });
    }
    const TImportResult merged = ReadImportSource(dir.File("u.nib"), TCodePage::Win1251);
    ASSERT_EQ(merged.Sections.size(), 2u);
    EXPECT_EQ(merged.Sections[1].Name, "Ёлка");
    EXPECT_EQ(merged.Sections[1].Text, "Ёж");
    // Decoded to UTF-8 by the reader, the text still has to be encoded for the notebook that takes
    // it in.
    EXPECT_FALSE(merged.Sections[1].Native);
}

TEST(ImportSources, TheCommandLineBuildsANotebookOrWritesNothing) {
    TTempDir dir;
    WriteText(dir.File("a.md"), "# A\ntext\n");
    WriteText(dir.File("b.txt"), "plain");
    const std::string out = dir.File("out.nib");
    const std::string tool = LUMKO_NIB_TOOL;
    // Runs the tool and returns its exit code. Both output files are overwritten by each run, so
    // they must be read before the next one.
    const auto run = [&](const std::string& args) {
        return WEXITSTATUS(std::system((tool + " " + args + " >" + dir.File("stdout") + " 2>" +
                                        dir.File("stderr")).c_str()));
    };
    EXPECT_EQ(run("import " + out + " " + dir.File("a.md") + " " + dir.File("b.txt")), 0);
    EXPECT_EQ(ReadText(dir.File("stdout")), "ok: 3 sections\n");
    EXPECT_EQ(run("tree " + out), 0);
    // The columns are index, level, text size in bytes and name. "text\n" counts 6 because its
    // line break is stored as CR LF.
    EXPECT_EQ(ReadText(dir.File("stdout")), "0\t0\t0\ta.md\n1\t1\t6\tA\n2\t0\t5\tb.txt\n");

    WriteText(dir.File("bad.ctd"), "<?xml version=\"1.0\"?><cherrytree><node");
    const std::string other = dir.File("other.nib");
    // The first file is good and the second is cut off. One bad input is enough for exit code 1
    // and for no notebook to be written.
    EXPECT_EQ(run("import " + other + " " + dir.File("a.md") + " " + dir.File("bad.ctd")), 1);
    EXPECT_NE(ReadText(dir.File("stderr")).find("Cannot import \"" + dir.File("bad.ctd")),
              std::string::npos);
    EXPECT_FALSE(fs::exists(other));
    EXPECT_EQ(run("import " + other), 2);

    EXPECT_NE(ReadText(dir.File("stderr")).find("usage: lumko-nib import OUT.nib IN..."),
              std::string::npos);

    // Text the code page cannot hold: a UTF-8 notebook, never "?".
    WriteText(dir.File("wide.md"), "# Jürgen ✓\nStraße\n");
    const std::string wide = dir.File("wide.nib");
    EXPECT_EQ(run("import " + wide + " " + dir.File("wide.md")), 0);
    EXPECT_EQ(run("header " + wide), 0);
    EXPECT_EQ(ReadText(dir.File("stdout")), "CodePage=65001\n");
    EXPECT_EQ(run("tree " + wide), 0);
    // "Straße" takes 7 bytes in UTF-8, since ß needs two, and CR LF makes it 9.
    EXPECT_EQ(ReadText(dir.File("stdout")), "0\t0\t0\twide.md\n1\t1\t9\tJürgen ✓\n");
}

// Goes all the way round with the tool: notebook, Markdown file, notebook. The texts are full of
// lines that Markdown would read as headings, lists, quotes or fences, so they come back unchanged
// only if the import takes off exactly the backslashes the export put in.
TEST(ImportSources, AMarkdownExportComesBackAsTheNotebookWas) {
    TTempDir dir;
    const std::string tool = LUMKO_NIB_TOOL;
    const auto run = [&](const std::string& args) {
        return WEXITSTATUS(std::system((tool + " " + args + " >" + dir.File("stdout") + " 2>" +
                                        dir.File("stderr")).c_str()));
    };
    const std::string longLine(100000, 'x');
    const struct {
        int Level;
        std::string Name, Text;
    } sections[] = {
        {0, "Plain", "just text"},
        {1, "# not *a* [link] `code` <b>", "# heading?\r\n## two\r\n- item\r\n* star\r\n+ plus\r\n"
                                           "1. one\r\n2) two\r\n> quote\r\n```\r\n~~~\r\n"},
        {2, "Empty", ""},
        {2, "Setext", "line\r\n===\r\nline\r\n---\r\n***\r\n"},
        {1, "HTML & escapes", "<div>x</div>\r\n<!-- c -->\r\n\\# already\r\n1\\. too\r\n"
                              "[ref]: http://x\r\n    indented\r\n\r\n\r\nblank lines\r\n\r\n"},
        {0, "Кириллица", "Текст # не заголовок\r\n# Заголовок\r\n" + longLine},
        {1, "Trailing", "ends with a break\r\n"},
    };
    TNotebook written;
    std::vector<TTreeNode*> parents;
    for (const auto& s : sections) {
        const std::string name = EncodeUtf8(s.Name, TCodePage::Win1251).Bytes;
        // Keeps the ancestors of the section to be added and drops the deeper ones, so
        // parents.back() is its parent; the rows therefore may not skip a level.
        parents.resize(static_cast<size_t>(s.Level));
        TTreeNode* n = s.Level == 0 ? written.Tree().AddRoot(name)
                                    : written.Tree().AddChild(parents.back(), name);
        n->Data()->Content = EncodeUtf8(s.Text, TCodePage::Win1251).Bytes;
        parents.push_back(n);
    }
    WriteFileAtomic(dir.File("a.nib"), [&](const TByteSink& sink) {
        WriteNib(written.InfoList, written.Tree(), sink);
    });
    // Without the exported file there is nothing to import, so the test ends here and shows what
    // the tool wrote to stderr.
    ASSERT_EQ(run("export " + dir.File("a.nib") + " --format md " + dir.File("a.md")), 0)
        << ReadText(dir.File("stderr"));
    ASSERT_EQ(run("import " + dir.File("b.nib") + " " + dir.File("a.md")), 0)
        << ReadText(dir.File("stderr"));
    const TNibFile back = ReadNibFile(dir.File("b.nib"));
    ASSERT_EQ(back.Sections->RootCount(), 1);
    EXPECT_EQ(back.Sections->Root(0)->Text(), "a.md");
    std::vector<std::string> got;
    // The import adds a section for the file on top. It is left out here, and the levels below it
    // are lowered by one to match the table.
    ForEachWithLevel(*back.Sections, [&](TTreeNode* node, int level) {
        if (level > 0)
            got.push_back(std::to_string(level - 1) + ":" + std::string(node->Text()) + "|" +
                          node->Data()->Content);
    });
    std::vector<std::string> want;
    for (const auto& s : sections)
        want.push_back(std::to_string(s.Level) + ":" + EncodeUtf8(s.Name, TCodePage::Win1251).Bytes +
                       "|" + EncodeUtf8(s.Text, TCodePage::Win1251).Bytes);
    EXPECT_EQ(got, want);
}

// The application object lives until RUN_ALL_TESTS has returned, so it is there for every test
// that opens a database.
int main(int argc, char** argv) {
    // Qt's SQL drivers are plugins, found through the application.
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
