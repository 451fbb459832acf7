/*
 * Takes rescue copies through their whole life on real files in a temporary directory: built,
 * encoded, decoded, compared with the notebook they were based on, and turned back into a section
 * tree. SampleNib supplies the base image and SampleCopy a copy that refers into it, so the two
 * must be edited together. The later tests cover the disk side: locks decide which copies a scan
 * returns, a failed write leaves the earlier content, and the folder has to be private.
 */
#include "core/RescueCopy.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "TempFiles.h"
#include "core/Errors.h"
#include "core/NibFormat.h"
#include "core/Notebook.h"
#include "core/uSection.h"

namespace {

// A saved notebook: A "alpha" (child A1 "one"), B "beta".
std::string SampleNib() {
    TNotebook nb;
    // With AddMode 0 a new node is neither selected nor renamed, so the contents are set straight
    // on the sections without the editor taking part.
    nb.AddMode = 0;
    TTreeNode* a = nb.Tree().AddRoot("A");
    a->Data()->Content = "alpha";
    nb.Tree().AddChild(a, "A1")->Data()->Content = "one";
    nb.Tree().AddRoot("B")->Data()->Content = "beta";
    return nb.BuildImage();
}

// A copy of that notebook with B's text changed and a new section C; the others referred to.
TRescueCopy SampleCopy(const std::string& path, const std::string& image) {
    TRescueCopy copy;
    copy.TimeMs = 1700000000000;
    copy.OriginalPath = path;
    // The identity is taken from the file at path, so callers must write the notebook there first.
    copy.Base = FileIdentityOf(path);
    copy.Header = "Name=Diary\r\n";
    // A and A1 carry no text, only their places 0 and 1 in the base image. B and C hold their own
    // text, so they can be restored without the base.
    copy.Items = {{0, "A", true, 0, {}, false},
                  {1, "A1", true, 1, {}, false},
                  {0, "B", false, 0, "beta typed", false},
                  {0, "C", false, 0, "new", false}};
    // Selected counts items from zero, so 2 is B.
    copy.Selected = 2;
    copy.SelStart = copy.SelEnd = 4;
    copy.Unicode = {{3, "n\xC3\xA9w"}};
    // The checksum covers only the sections that Refs() names, here A and A1, so Items must be
    // filled before this line.
    copy.BaseChecksum = ReferredChecksum(SectionHashes(ParseNib(image)), copy.Refs());
    return copy;
}

// Flattens the tree into one string, in depth-first order with a dot for each level, so a single
// comparison checks order, nesting and text: A with child A1 gives "A=alpha;.A1=one;".
std::string Outline(const TNibFile& file) {
    std::string out;
    for (TTreeNode* n = file.Sections->GetFirstNode(); n; n = n->GetNext())
        out += std::string(static_cast<size_t>(n->Level()), '.') + std::string(n->Text()) + "=" +
               n->Data()->Content + ";";
    return out;
}

} // namespace

TEST(RescueCopyTest, ImageRoundTripsAndAnyDamageIsTold) {
    TTempDir dir;
    const std::string nib = dir.File("n.nib");
    WriteText(nib, SampleNib());
    const TRescueCopy copy = SampleCopy(nib, SampleNib());
    const std::string image = EncodeRescueCopy(copy);
    const TRescueCopy back = DecodeRescueCopy(image);
    EXPECT_EQ(back.OriginalPath, nib);
    EXPECT_EQ(back.TimeMs, copy.TimeMs);
    EXPECT_EQ(back.Base, copy.Base);
    EXPECT_EQ(back.BaseChecksum, copy.BaseChecksum);
    EXPECT_EQ(back.Header, copy.Header);
    ASSERT_EQ(back.Items.size(), 4u);
    EXPECT_TRUE(back.Items[1].Referred);
    EXPECT_EQ(back.Items[1].BaseIndex, 1u);
    EXPECT_EQ(back.Items[2].Text, "beta typed");
    // B holds text of its own instead of a reference, and comes back marked as changed.
    EXPECT_TRUE(back.Items[2].Changed);
    EXPECT_EQ(back.Selected, 2);
    EXPECT_EQ(back.SelEnd, 4);
    ASSERT_EQ(back.Unicode.size(), 1u);
    EXPECT_EQ(back.Unicode[0].Text, "n\xC3\xA9w");

    // A cut anywhere, a flipped byte, another file: all read as damaged, none crashes.
    std::string flipped = image;
    // XOR with a nonzero mask changes the byte whatever its value, so this image can't equal the
    // good one by chance.
    flipped[flipped.size() / 2] ^= 0x20;
    for (const std::string& bad : {image.substr(0, image.size() - 1), image.substr(0, 12),
                                   flipped, std::string(), SampleNib()})
        EXPECT_THROW(DecodeRescueCopy(bad), ELumkoError);
}

TEST(RescueCopyTest, RestoresWholeWhileTheFileIsTheSameAndOnlyChangedSectionsOtherwise) {
    TTempDir dir;
    const std::string nib = dir.File("n.nib");
    WriteText(nib, SampleNib());
    // The copy goes through its encoded form first, so the restores below work from what a reader
    // would get, not from the fields set in memory.
    const TRescueCopy copy = DecodeRescueCopy(EncodeRescueCopy(SampleCopy(nib, SampleNib())));

    TBaseCheck check = CheckRescueBase(copy);
    ASSERT_EQ(check.State, TBaseState::Same);
    // The referred sections take their text from check.Image, "alpha" and "one", while B and C
    // take theirs from the copy.
    const TNibFile whole = RestoreWhole(copy, check.Image);
    EXPECT_EQ(Outline(whole), "A=alpha;.A1=one;B=beta typed;C=new;");
    EXPECT_EQ(whole.Header, "Name=Diary\r\n");

    // Another program changed A1 and added D: A1 cannot come back from the copy, B and C can.
    TNotebook nb;
    nb.AddMode = 0;
    TTreeNode* a = nb.Tree().AddRoot("A");
    a->Data()->Content = "alpha";
    nb.Tree().AddChild(a, "A1")->Data()->Content = "one, edited elsewhere";
    nb.Tree().AddRoot("B")->Data()->Content = "beta";
    nb.Tree().AddRoot("D")->Data()->Content = "d";
    // Saving over the same path changes the text of the referred A1, so the file no longer matches
    // what the copy recorded.
    nb.SaveNotebook(nib);
    check = CheckRescueBase(copy);
    ASSERT_EQ(check.State, TBaseState::Changed);
    std::vector<std::string> names;
    // The current file is the base here: A1 keeps its newer text, B is replaced, D stays, and C,
    // which the file lacks, is added at the end. The names collect just the sections taken from
    // the copy.
    const TNibFile changed = RestoreChanged(copy, check.Image, &names);
    EXPECT_EQ(Outline(changed), "A=alpha;.A1=one, edited elsewhere;B=beta typed;D=d;C=new;");
    EXPECT_EQ(names, (std::vector<std::string>{"B", "C"}));

    std::remove(nib.c_str());
    EXPECT_EQ(CheckRescueBase(copy).State, TBaseState::Gone);
    TRescueCopy untitled = copy;
    // An empty identity means there was no file to compare with, so the state is Whole and not
    // Gone, although the copy still has its OriginalPath.
    untitled.Base = {};
    EXPECT_EQ(CheckRescueBase(untitled).State, TBaseState::Whole);
    // A reference with no file to take it from is a damaged copy, not a crash.
    EXPECT_THROW(RestoreWhole(copy, {}), ELumkoError);
}

// The expected order is b (200), a (100), then the unreadable d. The locked c is left out although
// its time, 300, is the newest.
TEST(RescueCopyTest, ALockedCopyIsNotListedAndDamagedOnesAreNewestFirst) {
    TTempDir dir;
    const auto write = [&](const std::string& name, int64_t time) {
        TRescueCopy c;
        c.TimeMs = time;
        // The single section holds its own text, so these copies need no base notebook.
        c.Items = {{0, "S", false, 0, name, false}};
        WriteRescueFile(dir.File(name), EncodeRescueCopy(c));
        return dir.File(name);
    };
    const std::string older = write("a.lrc", 100);
    const std::string newer = write("b.lrc", 200);
    const std::string live = write("c.lrc", 300);
    WriteText(dir.File("d.lrc"), "garbage");
    TRescueLock writer;
    ASSERT_TRUE(writer.TryLock(live));
    struct stat st {};
    ASSERT_EQ(stat(older.c_str(), &st), 0);
    // st_mode also holds the file type, so the mask leaves just the permission bits: read and
    // write for the owner, nothing for others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    {
        // The found entries keep their files locked, so this vector must outlive the second scan
        // below. The inner braces end its life before the lock checks that follow.
        std::vector<TFoundRescue> found = ScanRescueCopies(dir.Path);
        ASSERT_EQ(found.size(), 3u);
        EXPECT_EQ(found[0].Path, newer);
        EXPECT_EQ(found[1].Path, older);
        EXPECT_TRUE(found[2].Damaged);
        // While one process holds them, another finds none.
        EXPECT_TRUE(ScanRescueCopies(dir.Path).empty());
        const std::string aside = KeepRescueAside(found[2].Path);
        EXPECT_EQ(aside, dir.File("d.lrc.damaged"));
        EXPECT_EQ(ReadText(aside), "garbage");
    }
    // Both locks live in one process and still exclude each other, so a lock belongs to its
    // object, not to the process.
    TRescueLock other;
    EXPECT_FALSE(other.TryLock(live));
    writer.Release();
    EXPECT_TRUE(other.TryLock(live));
}

TEST(RescueCopyTest, AFailedWriteKeepsTheLastGoodCopy) {
    TTempDir dir;
    const std::string path = dir.File("x.lrc");
    WriteRescueFile(path, "good");
    // Makes the next write fail as on a full disk. It must be set back to 0, or it could reach
    // later writes in the same run.
    SetRescueWriteFault(ENOSPC);
    EXPECT_THROW(WriteRescueFile(path, "newer"), ELumkoError);
    SetRescueWriteFault(0);
    EXPECT_EQ(ReadText(path), "good");
    EXPECT_FALSE(FileExists(path + ".tmp"));
}

TEST(RescueCopyTest, TheFolderIsMadePrivateAndAnOpenOneRefused) {
    TTempDir dir;
    // Neither "state" nor "Lumko" exists yet, so the call has to create the parents as well.
    const std::string folder = dir.File("state/Lumko/rescue");
    std::string error;
    ASSERT_TRUE(PrepareRescueFolder(folder, &error)) << error;
    struct stat st {};
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // Mode 0755 lets group and others read and enter the folder, which is enough for the next call
    // to refuse it.
    chmod(folder.c_str(), 0755);
    EXPECT_FALSE(PrepareRescueFolder(folder, &error));
    EXPECT_NE(error.find("other users have access"), std::string::npos) << error;

    TEnvVar state("XDG_STATE_HOME", "/somewhere/state");
    EXPECT_EQ(RescueFolder(), "/somewhere/state/Lumko/rescue");
    // A relative XDG_STATE_HOME is ignored, so the path falls back to .local/state under HOME.
    TEnvVar relative("XDG_STATE_HOME", "relative");
    TEnvVar home("HOME", "/home/u");
    EXPECT_EQ(RescueFolder(), "/home/u/.local/state/Lumko/rescue");
}
