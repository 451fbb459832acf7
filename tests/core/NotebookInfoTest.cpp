/*
 * Checks the facts gathered about a notebook: section counts per level, estimated file size,
 * details of the file on disk, and header values squeezed onto one line. Each test builds its own
 * TNotebook or temporary folder, so they share no state and can run in any order. The size
 * estimate is held against the image that BuildImage really produces, and for a notebook beyond 2
 * GiB against a sum worked out by hand.
 */
#include "core/NotebookInfo.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sys/stat.h>

#include "TempFiles.h"
#include "core/InfoList.h"
#include "core/Notebook.h"
#include "core/uSection.h"

namespace {

TEST(NotebookInfo, StatisticsCountLevelsAndSections) {
    TNotebook nb;
    nb.AddMode = 0;
    EXPECT_EQ(NotebookStats(nb.InfoList, nb.Tree()).Count, 0);
    // An empty tree still gives one entry, a zero for level 0, so the list of counts is not empty.
    EXPECT_EQ(NotebookStats(nb.InfoList, nb.Tree()).LevelCounts, std::vector<int32_t>{0});
    TTreeNode* a = nb.Tree().AddRoot("A");
    nb.Tree().AddChild(a, "B");
    nb.Tree().AddRoot("C");
    TNotebookStats s = NotebookStats(nb.InfoList, nb.Tree());
    EXPECT_EQ(s.MaxLevel, 1);
    EXPECT_EQ(s.Count, 3);
    EXPECT_EQ(s.LevelCounts, (std::vector<int32_t>{2, 1}));
    EXPECT_EQ(LevelCountsText(s), "Level 0\t" + std::string(40, '.') + " 2\nLevel 1\t" +
                                      std::string(40, '.') + " 1\n");
    // Back up from a deep branch to the roots.
    TTreeNode* deep = nb.Tree().AddChild(nb.Tree().AddChild(a->GetFirstChild(), "D"), "E");
    nb.Tree().AddChild(deep, "F");
    // The tree is now A, B, D, E, F, each one level below the last, and then the root C. The count
    // has to drop from level 4 straight to 0, giving two roots and one section on each deeper
    // level.
    s = NotebookStats(nb.InfoList, nb.Tree());
    EXPECT_EQ(s.MaxLevel, 4);
    EXPECT_EQ(s.LevelCounts, (std::vector<int32_t>{2, 1, 1, 1, 1}));
}

// The estimate is what a save that does not stamp the header writes.
TEST(NotebookInfo, EstimateIsTheSizeOfTheImage) {
    const struct {
        const char* Header;
        std::vector<std::pair<std::string, int>> Nodes; // name, level
    } cases[] = {
        {"", {}},
        {"", {{"A", 0}}},
        {"Name=x\r\nAuthor=me\r\n", {{"A", 0}, {"B", 1}, {"C", 2}, {"D", 0}}},
        // Names the outline rewrites: leading blanks, line breaks, empty.
        {"", {{"  lead", 0}, {"\r\n\tx\r\ny", 1}, {"", 1}, {" \r ", 0}, {std::string("a\0b", 3), 0}}},
    };
    for (const auto& c : cases) {
        TNotebook nb;
        nb.AddMode = 0;
        nb.InfoList.SetText(c.Header);
        std::vector<TTreeNode*> parents;
        int i = 0;
        for (const auto& [name, level] : c.Nodes) {
            // Cuts the list down to the ancestors of the new node, so its last entry is the
            // parent. After A, B, C a node at level 0 empties it and becomes a root. A level may
            // therefore exceed the one before by at most one.
            parents.resize(static_cast<size_t>(level));
            TTreeNode* n = level == 0 ? nb.Tree().AddRoot("") : nb.Tree().AddChild(parents.back(), "");
            nb.Tree().SetText(n, name);
            // Texts of 0, 7, 14 and 21 bytes make a size that is left out or counted twice change
            // the sum.
            n->Data()->Content = std::string(static_cast<size_t>(i++ * 7), 'x');
            parents.push_back(n);
        }
        EXPECT_EQ(EstimateFileSize(nb.InfoList, nb.Tree()),
                  static_cast<int64_t>(nb.BuildImage().size()))
            << c.Nodes.size() << " nodes";
    }
}

// Needs over 2 GiB of memory, since resize fills both strings with zero bytes.
TEST(NotebookInfo, EstimatePassesTwoGibibytesIn64Bits) {
    TNotebook nb;
    nb.AddMode = 0;
    // Two sections of 1 GiB each: neither passes the 32-bit size, the total does.
    for (int i = 0; i < 2; ++i)
        nb.Tree().AddRoot("S")->Data()->Content.resize(size_t(1) << 30);
    // Two outline lines, each a one-byte name and CR LF: 6 bytes.
    const int64_t outline = 2 * (1 + 2);
    // 12 is the signature and the lengths of header and outline, and 2 * 4 the lengths of the two
    // texts. With the outline that makes 26 bytes on top of 2147483648, which a signed 32-bit
    // number cannot hold.
    EXPECT_EQ(EstimateFileSize(nb.InfoList, nb.Tree()), 12 + 2 * 4 + outline + (int64_t(1) << 31));
}

TEST(NotebookInfo, FileFactsAndAttributeLetters) {
    TTempDir dir;
    EXPECT_FALSE(ReadFileFacts(dir.File("missing.nib")));
    EXPECT_FALSE(ReadFileFacts(dir.Path)) << "a folder is no notebook file";
    EXPECT_FALSE(ReadFileFacts(""));
    const std::string plain = dir.File("plain.nib");
    WriteText(plain, std::string(3000, 'x'));
    // The minute of slack allows for file times that are coarser than the system clock or slightly
    // behind it.
    const auto before = std::chrono::system_clock::now() - std::chrono::minutes(1);
    std::optional<TFileFacts> f = ReadFileFacts(plain);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->Size, 3000u);
    ASSERT_TRUE(f->Written);
    EXPECT_GT(*f->Written, before);
    EXPECT_TRUE(f->Accessed);
    // The creation time is optional, so its absence is no failure.
    if (f->Created) { // where the file system keeps it
        EXPECT_GT(*f->Created, before);
    }
    EXPECT_EQ(AttributeLetters(*f), "");

    const std::string hidden = dir.File(".hidden.nib");
    // The file must be written before chmod takes the write permission away.
    WriteText(hidden, "x");
    chmod(hidden.c_str(), 0444);
    f = ReadFileFacts(hidden);
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->Hidden);
    // root may write anything: only then is the file not read-only for the user.
    EXPECT_EQ(f->ReadOnly, geteuid() != 0);
    EXPECT_EQ(AttributeLetters(*f), geteuid() != 0 ? "HR" : "H");

    // The letters come in the fixed order A, H, R, S, and a flag that is off leaves no gap.
    TFileFacts all;
    all.Archive = all.Hidden = all.ReadOnly = all.System = true;
    EXPECT_EQ(AttributeLetters(all), "AHRS");
    all.Hidden = false;
    EXPECT_EQ(AttributeLetters(all), "ARS");
}

TEST(NotebookInfo, HeaderValuesStayOnOneLine) {
    // A CR LF pair becomes one space, and so does a CR or LF alone. The reversed pair in "a\n\rb"
    // counts as two breaks and gives two spaces. Breaks are not merged or trimmed, so two pairs
    // alone leave two spaces.
    const struct {
        const char* In;
        const char* Out;
    } cases[] = {
        {"", ""},
        {"plain", "plain"},
        {"one\r\ntwo", "one two"},
        {"one\ntwo\rthree", "one two three"},
        {"\r\n\r\n", "  "},
        {"a\n\rb", "a  b"},
        {"tab\tkept", "tab\tkept"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OneLineValue(c.In), c.Out) << c.In;
    // What OneLineValue gives reads back from a header as it was.
    TInfoList list;
    list.SetValue("Descript", OneLineValue("first\r\nsecond\nthird"));
    TInfoList back;
    back.SetText(list.Text());
    EXPECT_EQ(back.Value("Descript"), "first second third");
}

} // namespace
