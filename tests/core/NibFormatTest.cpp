// NIB files byte for byte: the layout, every read error, the stamps and the round trip.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <memory>
#include <fstream>
#include <sys/stat.h>

#include "NotebookFixture.h"
#include "TempFiles.h"
#include "core/Errors.h"
#include "core/FileIO.h"
#include "core/NibFormat.h"
#include "core/uUtils.h"

namespace {

// Checks the reading and writing of notebook images against literal bytes, hand-built images and
// round trips. Le and Nib assemble images without using the writer under test, and ErrorOf turns a
// parse failure into its message for comparison. Tests load these images straight into a fixture's
// notebook or pass them through a temporary folder. Several round trips load into a second
// fixture, so what it shows can only have come from the image. The failure tests also compare the
// notebook's state after the throw.
const std::string Example("NIB\x01"
                          "\x08\0\0\0Name=T\r\n"
                          "\x07\0\0\0A\r\n\tB\r\n"
                          "\x01\0\0\0x"
                          "\0\0\0\0",
                          36);

// Puts the low byte first: 100 becomes the bytes 64 00 00 00 in hex. The braced list keeps zero
// bytes, where a string made from a C literal would end at the first one.
std::string Le(uint32_t v) {
    return std::string{char(v & 0xFF), char(v >> 8 & 0xFF), char(v >> 16 & 0xFF),
                       char(v >> 24 & 0xFF)};
}

// A file image from its header text, outline text and section blocks.
std::string Nib(const std::string& header, const std::string& outline,
                const std::vector<std::string>& blocks) {
    // The lengths are always right for the given texts, but the number of blocks is not tied to
    // the number of outline lines. Tests use that to build images where the two disagree.
    std::string s =
        "NIB\x01" + Le(uint32_t(header.size())) + header + Le(uint32_t(outline.size())) + outline;
    for (const std::string& b : blocks)
        s += Le(uint32_t(b.size())) + b;
    return s;
}

// Returns a text on success too, so a missing error shows up as a failed comparison. Exceptions of
// other types pass through and fail the test.
std::string ErrorOf(const std::string& image) {
    try {
        ParseNib(image);
    } catch (const ELumkoError& e) {
        return e.what();
    }
    return "no error";
}

} // namespace

// Example needs its explicit length because it holds zero bytes: 4 for the signature and version,
// 4 + 8 for the header, 4 + 7 for the outline, 4 + 1 for the text of A and 4 for the empty text of
// B make 36.
TEST(NibFormat, WorkedExampleReadsAndWritesByteForByte) {
    TNotebookFixture f;
    f.Notebook.LoadImage(Example);
    EXPECT_EQ(f.Names(), (std::vector<std::string>{"A", ">B"}));
    // The header has "Name", so finding it as "name" shows that keys match without regard to case.
    EXPECT_EQ(f.Notebook.InfoList.Value("name"), "T");
    EXPECT_EQ(f.Section(f.Tree().NodeAt(0)).Content, "x");
    EXPECT_EQ(f.Section(f.Tree().NodeAt(1)).Content, "");
    EXPECT_EQ(f.Tree().Selected(), f.Tree().NodeAt(0)) << "first root selected";
    EXPECT_EQ(f.Editor.Text, "x");
    // The image comes back unchanged although a section is selected now, so BuildImage itself adds
    // no stamps to the header.
    EXPECT_EQ(f.Notebook.BuildImage(), Example);
}

// Every image goes three ways: read from a file, parsed alone, and loaded over an open notebook,
// which must then look as it did before.
TEST(NibFormat, ReadErrorsLeaveTheOpenNotebookAsItWas) {
    // The structure cases break one thing each: a lower-case signature, another version byte,
    // lengths that are cut off or promise more than follows, and fewer blocks than outline lines.
    // Example cut to 33 bytes ends one byte into the last four-byte length. In the level cases an
    // item stands two levels below its predecessor, and the message names the level and the item,
    // converted to UTF-8: C0 becomes D0 90.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"nib\x01", "Invalid file structure"},
        {"NIB\x02" + Example.substr(4), "Invalid file structure"},
        {"NIB", "Invalid file structure"},
        {"NIB\x01\x08\0", "Invalid file structure"},
        {"NIB\x01" + Le(0xFFFFFFFF), "Invalid file structure"},
        {"NIB\x01" + Le(100) + "Name=T", "Invalid file structure"},
        {Nib("", "A\r\n\tB\r\n", {"x"}), "Invalid file structure"},
        {Nib("", "A\r\n", {}), "Invalid file structure"},
        {Example.substr(0, 33), "Invalid file structure"},
        {Nib("", "A\r\n\t\tB\r\n", {"", ""}), "Invalid level (2) for item \"B\""},
        {Nib("", "A\r\n\t\t\xC0\r\n", {"", ""}), "Invalid level (2) for item \"\xD0\x90\""},
        // More lines than the file holds blocks for; a bad level further on is still named.
        {Nib("", std::string(5000, '\n'), {""}), "Invalid file structure"},
        {Nib("", "A\r\nB\r\nC\r\n\t\tD\r\n", {""}), "Invalid level (2) for item \"D\""},
        // A name of a megabyte is cut short, between two of its Windows-1251 characters.
        {Nib("", "A\r\n\t\t" + std::string(1 << 20, '\xC0') + "\r\n", {"", ""}),
         "Invalid level (2) for item \"" + [] {
             std::string a;
             // Makes ShownTextLength - 3 letters, which leaves room for the three dots. Each
             // letter takes two bytes in UTF-8, so the limit counts characters, not bytes.
             for (size_t i = 0; i + 3 < ShownTextLength; ++i)
                 a += "\xD0\x90";
             return a;
         }() + "...\""},
    };
    TTempDir dir;
    const std::string path = dir.File("bad.nib");
    for (const auto& [image, message] : cases) {
        WriteText(path, image);
        // A file is named where its structure is wrong.
        const std::string fromFile = message == MsgInvalidStructure
                                         ? "Invalid file structure in \"" + path + "\""
                                         : message;
        try {
            ReadNibFile(path);
            ADD_FAILURE() << "no error reading " << message << " from a file";
        } catch (const ELumkoError& e) {
            EXPECT_EQ(std::string(e.what()), fromFile) << "read from a file";
        }
        TNotebookFixture f;
        f.Notebook.LoadImage(Example);
        // The notebook gets a state that a successful load would not leave, such as a visit of B
        // in the history, so that a load which changes something before it fails is noticed.
        f.Notebook.SetModified(true);
        f.Notebook.FileName = "/old.nib";
        f.Notebook.ClearHistory();
        f.Notebook.BackList = {f.Tree().NodeAt(1)};
        EXPECT_EQ(ErrorOf(image), message);
        try {
            f.Notebook.LoadImage(image);
            ADD_FAILURE() << "no error for " << message;
        } catch (const ELumkoError& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
        EXPECT_EQ(f.Names(), (std::vector<std::string>{"A", ">B"}));
        EXPECT_EQ(f.Notebook.InfoList.Value("Name"), "T");
        EXPECT_EQ(f.Notebook.BackList.size(), 1u);
        EXPECT_TRUE(f.Notebook.Modified());
        EXPECT_EQ(f.Notebook.FileName, "/old.nib");
        // A load that throws must still leave these two at their resting values, the same ones
        // expected after a completed save.
        EXPECT_FALSE(f.Notebook.Loading);
        EXPECT_EQ(f.Notebook.AddMode, 3);
    }
}

TEST(NibFormat, OutlineLevels) {
    // Each leading tab or space is one level, and CRLF, LF and CR all end a line, while the last
    // line may go without. The first item becomes a root however far it is indented: "\t\tA" is a
    // root and "\tB" after it is its child. An empty line is still a section and gets the name
    // "(No Name)".
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"A\r\n\tB\r\nC\r\n", {"A", ">B", "C"}},
        {"A\r\n\tB\r\n\t\tC\r\nD\r\n", {"A", ">B", ">>C", "D"}},
        {"A\n B\r\n  C\rD", {"A", ">B", ">>C", "D"}},
        {"\t\tA\r\n\tB\r\n", {"A", ">B"}},
        {"A\r\n\r\nB\0C\r\n", {"A", "(No Name)", "B"}},
    };
    for (const auto& [outline, names] : cases) {
        TNotebookFixture f;
        // One empty block for each expected name, because too few blocks would be refused as a
        // wrong structure.
        std::vector<std::string> blocks(names.size(), "");
        f.Notebook.LoadImage(Nib("", std::string(outline), blocks));
        EXPECT_EQ(f.Names(), names) << outline;
    }
}

// Bytes behind the last block are ignored on reading and are not written back: the image built
// afterwards holds just the signature and two zero lengths.
TEST(NibFormat, EmptyHeaderTreeAndExtraBytes) {
    TNotebookFixture f;
    f.Notebook.LoadImage(Nib("", "", {}) + "trailing");
    EXPECT_EQ(f.Tree().Count(), 0);
    EXPECT_TRUE(f.Notebook.InfoList.Empty());
    EXPECT_EQ(f.Notebook.BuildImage(), Nib("", "", {}));
}

// The value is written as it is, so its line break ends the header line: "Descript=one" and "two"
// come back as two lines, and the lookup finds only "one".
TEST(NibFormat, HeaderLineBreaksSplitIntoLines) {
    TInfoList header;
    header.SetValue("Descript", "one\r\ntwo");
    TNotebookFixture f;
    f.Tree().AddRoot("A");
    f.Notebook.InfoList = header;
    f.Notebook.LoadImage(f.Notebook.BuildImage());
    EXPECT_EQ(f.Notebook.InfoList.Value("Descript"), "one");
    EXPECT_EQ(f.Notebook.InfoList.Lines.size(), 2u);
}

// A line break in a name would split its outline line and leading blanks would read as levels, so
// the writer replaces breaks and zero bytes with a space and drops leading blanks. When nothing is
// left, as with " \r\n", the name reads back as "(No Name)".
TEST(NibFormat, NamesTheOutlineCannotCarryAreMadeSafe) {
    TNotebookFixture f;
    const std::vector<std::pair<std::string, std::string>> names = {
        {"two\r\nlines", "two lines"}, {"lf\nonly", "lf only"},
        {"  \tindented", "indented"},  {std::string("nul\0byte", 8), "nul byte"},
        {" \r\n", "(No Name)"},        {"plain", "plain"},
    };
    TTreeNode* parent = f.Tree().AddRoot("root");
    for (const auto& [name, expected] : names) {
        TTreeNode* n = f.Tree().AddChild(parent, name);
        f.Section(n).Content = "text of " + expected;
    }
    TNotebookFixture g;
    g.Notebook.LoadImage(f.Notebook.BuildImage());
    ASSERT_EQ(g.Tree().Count(), int(names.size()) + 1);
    // Node 0 is the root, so the child for entry i is node i + 1. Comparing the texts as well
    // shows that names and blocks stayed in step; a name split into two lines would shift every
    // text behind it.
    for (size_t i = 0; i < names.size(); ++i) {
        TTreeNode* n = g.Tree().NodeAt(int(i) + 1);
        EXPECT_EQ(n->Level(), 1);
        EXPECT_EQ(n->Text(), names[i].second);
        EXPECT_EQ(g.Section(n).Content, "text of " + names[i].second);
    }
    // The first notebook still holds the raw names and the second the cleaned ones, so equal
    // images mean that cleaning a clean name changes nothing.
    EXPECT_EQ(g.Notebook.BuildImage(), f.Notebook.BuildImage()) << "the file reads back as written";
}

TEST(NibFormat, RoundTripKeepsNamesLevelsOrderAndTexts) {
    TNotebookFixture f;
    f.Notebook.AddMode = 0;
    TTreeNode* a = f.Tree().AddRoot("\xC0\xE1\xE2");
    TTreeNode* b = f.Tree().AddChild(a, "B");
    f.Tree().AddChild(b, "C");
    f.Tree().AddRoot("D");
    int i = 0;
    f.Tree().ForEach([&](TTreeNode* n) {
        // Each text is 1000 bytes longer than the one before, starting from just the line break,
        // so swapped or shifted blocks cannot compare equal.
        f.Section(n).Content = std::string(size_t(i++) * 1000, 'z') + "\r\n";
    });
    f.Notebook.InfoList.SetValue("Author", "me");
    const std::string image = f.Notebook.BuildImage();
    TNotebookFixture g;
    g.Notebook.LoadImage(image);
    EXPECT_EQ(g.Names(), f.Names());
    EXPECT_EQ(g.Notebook.BuildImage(), image);
}

TEST(NibFormat, SaveStampsOnlyItsOwnOrANewFile) {
    TTempDir dir;
    const std::string own = dir.File("own.nib"), other = dir.File("other.nib");
    TNotebookFixture f;
    f.Tree().AddRoot("A");
    TTreeNode* b = f.Tree().AddRoot("B");
    // B is the second node, index 1, which is the value expected for Activate after the first
    // save.
    f.Tree().Select(b);

    // A new notebook to a file that does not exist: all three stamps.
    f.Notebook.SaveNotebook(own);
    const std::string first = f.Notebook.InfoList.Value("flWrite");
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(f.Notebook.InfoList.Value("flCreate"), first);
    EXPECT_EQ(f.Notebook.InfoList.Value("Activate"), "1");
    // The test sets the name itself; without it the next save would not be to the notebook's own
    // file.
    f.Notebook.FileName = own;

    // Its own file again: flCreate kept, flWrite and Activate updated.
    f.Notebook.Now = [] { return 46001.25; };
    f.Tree().Select(f.Tree().NodeAt(0));
    f.Notebook.SaveNotebook(own);
    EXPECT_EQ(f.Notebook.InfoList.Value("flCreate"), first);
    EXPECT_NE(f.Notebook.InfoList.Value("flWrite"), first);
    EXPECT_EQ(f.Notebook.InfoList.Value("Activate"), "0");

    // Another file (Save As): nothing stamped, the old stamps copied.
    const std::vector<std::string> before = f.Notebook.InfoList.Lines;
    // The clock moves on again, so a stamp written by mistake would show in the header lines.
    f.Notebook.Now = [] { return 46002.0; };
    f.Notebook.SaveNotebook(other);
    EXPECT_EQ(f.Notebook.InfoList.Lines, before);
    EXPECT_EQ(ReadWholeFile(other), ReadWholeFile(own));
    EXPECT_FALSE(f.Notebook.Loading);
    EXPECT_EQ(f.Notebook.AddMode, 3);
}

// The notebook has no file name but the target exists, so this counts neither as a new file nor as
// Save As. The creation stamp that stays is the one in the notebook's header, as the file being
// replaced has none; the write stamp and Activate are still set.
TEST(NibFormat, AnUnnamedNotebookSavedOverAFileKeepsItsCreationStamp) {
    TTempDir dir;
    const std::string path = dir.File("existing.nib");
    WriteText(path, Example);
    TNotebookFixture f;
    f.Tree().AddRoot("A");
    f.Notebook.InfoList.SetValue("flCreate", "long ago");
    f.Notebook.SaveNotebook(path);
    EXPECT_EQ(f.Notebook.InfoList.Value("flCreate"), "long ago");
    EXPECT_FALSE(f.Notebook.InfoList.Value("flWrite").empty());
    EXPECT_EQ(f.Notebook.InfoList.Value("Activate"), "0");
    TNotebookFixture g;
    g.Notebook.LoadNotebook(path);
    EXPECT_EQ(g.Notebook.InfoList.Lines, f.Notebook.InfoList.Lines);
}

TEST(NibFormat, TheFirstRootIsSelectedWhateverActivateSaysAndTheOnlyVisit) {
    TNotebookFixture f;
    f.Notebook.LoadImage(Example);
    // Both lists point into the tree that the next load replaces, so any entry left over would be
    // a dangling pointer.
    f.Notebook.BackList = {f.Tree().NodeAt(1), f.Tree().NodeAt(0)};
    f.Notebook.ForwardList = {f.Tree().NodeAt(1)};
    // Activate=2 would pick C, yet A is expected to be selected and to be the only visit.
    f.Notebook.LoadImage(Nib("Activate=2\r\n", "A\r\nB\r\nC\r\n", {"a", "b", "c"}));
    EXPECT_EQ(f.Tree().Selected(), f.Tree().NodeAt(0));
    EXPECT_EQ(f.Editor.Text, "a");
    EXPECT_EQ(f.Notebook.BackList, std::deque<TTreeNode*>{f.Tree().NodeAt(0)})
        << "no visit of a freed section is left";
    EXPECT_TRUE(f.Notebook.ForwardList.empty());
}

namespace {

// Fails when it is told of a changed node: a read that names an unnamed section then fails
// half-way, after the old tree is gone.
struct TFailingObserver : TTreeObserver {
    void NodeChanged(TTreeNode*) override { throw ELumkoError("no more"); }
};

} // namespace

TEST(NibFormat, AReadFailingHalfWayLeavesNoHistoryOfFreedSections) {
    TNotebookFixture f;
    f.Notebook.LoadImage(Example);
    f.Notebook.BackList = {f.Tree().NodeAt(0), f.Tree().NodeAt(1)};
    f.Notebook.ForwardList = {f.Tree().NodeAt(1)};
    TFailingObserver failing;
    f.Tree().AddObserver(&failing);
    // Two lines and two blocks form a valid image, so parsing succeeds. The error comes later,
    // when the empty second name is filled in and the observer is told of it.
    EXPECT_THROW(f.Notebook.LoadImage(Nib("", "A\r\n\r\n", {"", ""})), ELumkoError);
    // The observer is declared after the fixture and so is destroyed before it; it has to be
    // detached while it still exists.
    f.Tree().RemoveObserver(&failing);
    EXPECT_TRUE(f.Notebook.BackList.empty());
    EXPECT_TRUE(f.Notebook.ForwardList.empty());
    EXPECT_FALSE(f.Notebook.Loading);
    EXPECT_EQ(f.Notebook.AddMode, 3);
    f.Tree().ForEach(
        [](TTreeNode* n) { EXPECT_NE(n->Data(), nullptr) << "every node has its section"; });
}

// Typing changes only the editor here, so the text reaches the file only if the save first stores
// it in the selected section.
TEST(NibFormat, SaveStoresTheEditorFirst) {
    TTempDir dir;
    TNotebookFixture f;
    f.Tree().AddRoot("A");
    f.Editor.Type("typed");
    f.Notebook.SaveNotebook(dir.File("a.nib"));
    TNotebookFixture g;
    g.Notebook.LoadNotebook(dir.File("a.nib"));
    EXPECT_EQ(g.Section(g.Tree().NodeAt(0)).Content, "typed");
}

TEST(NibFormat, EmptyNotebookIsAValidFileWithoutActivate) {
    TTempDir dir;
    TNotebookFixture f;
    // A value left from before makes the removal visible: with no section to select, the save must
    // not keep it.
    f.Notebook.InfoList.SetValue("Activate", "4");
    f.Notebook.SaveNotebook(dir.File("empty.nib"));
    EXPECT_EQ(f.Notebook.InfoList.Value("Activate"), "");
    const TNibData data = ParseNib(ReadWholeFile(dir.File("empty.nib")));
    EXPECT_TRUE(data.Items.empty());
}

TEST(NibFormat, FailedWriteKeepsOldFileAndHeader) {
    TTempDir dir;
    const std::string path = dir.File("keep.nib");
    WriteText(path, Example);
    TNotebookFixture f;
    f.Tree().AddRoot("A");
    // A folder where the file should be: the write cannot replace it.
    const std::string blocked = dir.File("blocked.nib");
    std::filesystem::create_directory(blocked);
    // Taken before the failed saves: stamps set for a write that did not succeed must not stay in
    // the header.
    const auto header = f.Notebook.InfoList.Lines;
    EXPECT_THROW(f.Notebook.SaveNotebook(blocked), ELumkoError);
    EXPECT_EQ(f.Notebook.InfoList.Lines, header);
    EXPECT_THROW(f.Notebook.SaveNotebook(dir.File("missing/x.nib")), ELumkoError);
    // Repeats the call only to look at the message; that it throws is already checked above.
    try {
        f.Notebook.SaveNotebook(dir.File("missing/x.nib"));
    } catch (const ELumkoError& e) {
        // Only the start of the message is compared, so the reason that follows may vary.
        EXPECT_NE(std::string(e.what()).find("Cannot create file \"" + dir.File("missing/x.nib")),
                  std::string::npos);
    }
    EXPECT_FALSE(f.Notebook.Loading);
    EXPECT_EQ(ReadWholeFile(path), Example);
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path))
        EXPECT_EQ(entry.path().filename().string().rfind(".keep", 0), std::string::npos)
            << "no temporary file is left behind";
}

// The message joins the path with the system's text for a missing file. Opening fails before the
// tree is touched, so the section that was there remains.
TEST(NibFormat, OpenErrorNamesPathAndReason) {
    TNotebookFixture f;
    f.Tree().AddRoot("kept");
    try {
        f.Notebook.LoadNotebook("/nonexistent/file.nib");
        ADD_FAILURE();
    } catch (const ELumkoError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Cannot open file \"/nonexistent/file.nib\". No such file or directory");
    }
    EXPECT_EQ(f.Names(), (std::vector<std::string>{"kept"}));
}

TEST(NibFormat, FileReadMatchesTheImageAcrossBufferSizes) {
    TTempDir dir;
    TNotebookFixture f;
    f.Notebook.AddMode = 0;
    // Texts around the reader's buffer size, and one far larger, in between small ones.
    const size_t sizes[] = {0, 1, 65535, 65536, 65537, 3, 300000, 17, 131072};
    TTreeNode* parent = nullptr;
    int i = 0;
    for (size_t n : sizes) {
        TTreeNode* node = parent ? f.Tree().AddChild(parent, "s" + std::to_string(i))
                                 : f.Tree().AddRoot("s" + std::to_string(i));
        std::string text(n, '\0');
        // The letter depends on the position and on the section: section 0 starts a, h, o, v, c.
        // The pattern repeats every 26 bytes, and 65536 is no multiple of 26, so text displaced by
        // a whole buffer would not match.
        for (size_t k = 0; k < n; ++k)
            text[k] = char('a' + (k * 7 + size_t(i)) % 26);
        f.Section(node).Content = text;
        // Sections 0, 3 and 6 become parents of the three that follow them, as far as there are
        // any, which puts large and small texts on several levels.
        parent = (i % 3 == 0) ? node : parent;
        ++i;
    }
    const std::string image = f.Notebook.BuildImage();
    WriteText(dir.File("big.nib"), image);
    TNotebookFixture g;
    g.Notebook.LoadNotebook(dir.File("big.nib"));
    EXPECT_EQ(g.Names(), f.Names());
    EXPECT_EQ(g.Notebook.BuildImage(), image);
}

TEST(NibFormat, AFileIsReadIntoATreeThatTheNotebookTakesOver) {
    TTempDir dir;
    const std::string path = dir.File("two.nib");
    WriteText(path, Nib("Name=N\r\n", "A\r\n\tB\r\n\t\tC\r\n\r\n\tE\r\n",
                        {"a", "", "c", "d", "e"}));
    TNibFile file = ReadNibFile(path);
    EXPECT_EQ(file.Header, "Name=N\r\n");
    ASSERT_EQ(file.Sections->Count(), 5);
    std::vector<std::string> read;
    // Each entry joins level, name and text, so "0=d" is a root without a name whose text is d.
    ForEachWithLevel(*file.Sections, [&](TTreeNode* n, int level) {
        read.push_back(std::to_string(level) + std::string(n->Text()) + "=" + n->Data()->Content);
    });
    // The empty name is the notebook's to fill in, as it does for every new section.
    EXPECT_EQ(read, (std::vector<std::string>{"0A=a", "1B=", "2C=c", "0=d", "1E=e"}));

    TNotebookFixture f;
    TTreeNode* old = f.Tree().AddRoot("old");
    f.Section(old).Content = "old text";
    f.Notebook.SetModified(true);
    std::unique_ptr<TSectionTree> handed;
    // Takes ownership of the replaced tree. Without this the test could not look at the old
    // sections after the load.
    f.Notebook.FreeTree = [&](std::unique_ptr<TSectionTree> tree) { handed = std::move(tree); };
    // The parsed file is moved from, so its tree now belongs to the notebook and the variable must
    // not be used again.
    f.Notebook.LoadParsed(std::move(file));
    EXPECT_EQ(f.Names(), (std::vector<std::string>{"A", ">B", ">>C", "(No Name)", ">E"}));
    EXPECT_EQ(f.Tree().Selected(), f.Tree().GetFirstNode());
    EXPECT_EQ(f.Editor.Text, "a");
    EXPECT_EQ(f.Notebook.BackList, (std::deque<TTreeNode*>{f.Tree().GetFirstNode()}));
    EXPECT_TRUE(f.Notebook.Modified()) << "the caller marks it";
    EXPECT_FALSE(f.Notebook.Loading);
    // The old sections were handed over whole, for the caller to free where it likes.
    ASSERT_TRUE(handed);
    ASSERT_EQ(handed->Count(), 1);
    // The old pointer may still be followed here only because the handed-over tree owns its node.
    EXPECT_EQ(handed->GetFirstNode(), old);
    EXPECT_EQ(old->Data()->Content, "old text");
}

TEST(NibFormat, AFifoIsRefusedWithoutWaitingForAWriter) {
    TTempDir dir;
    const std::string fifo = dir.File("pipe.nib");
    // Opening a FIFO for reading normally waits until someone opens it for writing. Nobody does
    // here, so a reader that waited would hang the test instead of failing it.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string message = "Cannot open file \"" + fifo + "\". It is not a regular file";
    // The plus signs turn both lambdas into plain function pointers of one type, which the braced
    // list needs to have a common element type.
    for (auto read : {+[](const std::string& p) { ReadNibFile(p); },
                      +[](const std::string& p) { ReadWholeFile(p); }}) {
        try {
            read(fifo);
            ADD_FAILURE() << "a FIFO was read";
        } catch (const ELumkoError& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
    }
}
