// The one-file exports split into blocks converted on several threads: the blocks reach the
// sink in order and whole, so every split gives the same file; progress and the sink stay on
// the calling thread, and an error or a cancel on either side stops the work cleanly.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "core/CodePage.h"
#include "core/Errors.h"
#include "core/Notebook.h"
#include "core/SectionTree.h"
#include "core/uSection.h"
#include "../core/TempFiles.h"
#include "exchange/ExportBlocks.h"
#include "exchange/ExportWriters.h"

namespace fs = std::filesystem;

namespace {

// Blocks of different sizes, so that they finish out of order.
std::string BlockText(size_t b) {
    // The text depends only on the block number, so the test can rebuild what it expects. Block 0
    // has no filler, block 1 has 2919 letters and block 2 has 838; the number and the closing
    // semicolon make a lost, repeated or shortened block visible.
    return std::to_string(b) + ":" + std::string((b * 7919) % 5000, static_cast<char>('a' + b % 26)) + ";";
}

TEST(ExportInOrder, HandsEveryBlockOnceInOrderOnTheCallingThread) {
    const struct {
        // Zero threads asks for as many as the hardware offers. The cases include no blocks at all
        // and more threads than blocks.
        size_t Count, Threads;
    } cases[] = {{0, 0}, {1, 0}, {1, 4}, {2, 8}, {7, 2}, {300, 0}, {300, 3}, {1000, 16}, {50, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Count << " blocks on " << c.Threads << " threads");
        // Guards only the producers set, which several workers fill. The variables used by the
        // consumer need no lock as long as it runs on the calling thread, which otherThread
        // checks.
        std::mutex lock;
        std::set<std::thread::id> producers;
        std::atomic<size_t> produced{0};
        std::string got, want;
        size_t expected = 0;
        bool otherThread = false;
        const auto me = std::this_thread::get_id();
        ExportInOrder(
            c.Count, c.Threads,
            [&](size_t b, std::string& out) {
                // A block must start with an empty buffer, so a buffer used before has to be
                // cleared before it is handed out again.
                EXPECT_TRUE(out.empty());
                out = BlockText(b);
                ++produced;
                std::lock_guard<std::mutex> g(lock);
                producers.insert(std::this_thread::get_id());
            },
            [&](size_t b, const std::string& out) {
                otherThread = otherThread || std::this_thread::get_id() != me;
                // The counter moves on with each call, so a skipped, repeated or swapped block
                // fails at the place where it happens.
                EXPECT_EQ(b, expected++);
                got += out;
            });
        for (size_t b = 0; b < c.Count; ++b)
            want += BlockText(b);
        EXPECT_EQ(got, want);
        // The joined text shows that no block was lost; this count shows that none was produced
        // twice.
        EXPECT_EQ(produced, c.Count);
        EXPECT_FALSE(otherThread);
        // One block or one thread: no thread is started; else the calling one only consumes.
        const size_t most = c.Threads ? c.Threads : std::max(1u, std::thread::hardware_concurrency());
        if (c.Count == 1 || most == 1) {
            EXPECT_EQ(producers, (std::set<std::thread::id>{me}));
        } else if (c.Count > 1) {
            EXPECT_EQ(producers.count(me), 0u);
        }
        // No more threads than blocks may do the work: 2 blocks on 8 threads allow at most 2
        // producers. The inner max keeps the bound at 1 when there are no blocks.
        EXPECT_LE(producers.size(), std::min(most, std::max<size_t>(1, c.Count)));
    }
}

TEST(ExportInOrder, AnErrorOnEitherSideStopsTheWorkAndIsThrownHere) {
    // One thread does the work inline and four use workers; the caller must see the same
    // exceptions either way.
    for (const size_t threads : {size_t{1}, size_t{4}}) {
        SCOPED_TRACE(threads);
        // A worker fails: nothing after the failed block is consumed.
        size_t consumed = 0;
        EXPECT_THROW(ExportInOrder(
                         1000, threads,
                         [&](size_t b, std::string& out) {
                             // The exception starts inside a producer, on a worker when there are
                             // four threads, and must reach the caller with its type intact.
                             if (b == 40)
                                 throw ELumkoError("no room");
                             out = "x";
                         },
                         [&](size_t b, const std::string&) {
                             EXPECT_LT(b, 40u);
                             ++consumed;
                         }),
                     ELumkoError);
        // Blocks 0 to 39 make 40 at most. It is an upper bound because the test leaves open how
        // many finished blocks are still handed over once the error is known.
        EXPECT_LE(consumed, 40u);
        // The consumer cancels: the workers stop within a few blocks of it.
        std::atomic<size_t> produced{0};
        EXPECT_THROW(ExportInOrder(
                         100000, threads, [&](size_t, std::string& out) {
                             out = "y";
                             ++produced;
                         },
                         [&](size_t b, const std::string&) {
                             if (b == 10)
                                 throw EAbort();
                         }),
                     EAbort);
        // The consumer throws at block 10 of 100000. The limit leaves room for blocks the workers
        // had prepared ahead, but fails if they run on without waiting for the consumer.
        EXPECT_LT(produced, 1000u);
    }
}

// Many sections at every depth, most with text: links, lines Markdown would misread, CR-only
// and LF-only line ends, Cyrillic, HTML, empty texts.
struct TManySections {
    TManySections() {
        Notebook.AddMode = 0;
        static const size_t Levels[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 2, 1, 0, 1, 1, 2};
        static const char* const Texts[] = {
            "plain line\r\nsee https://example.org/a?b=1&c=2 and mail me@example.org\r\n",
            "# heading?\r\n- item\r\n> quote\r\n```\r\n1. one",
            "",
            "\xCA\xE8\xF0\xE8\xEB\xEB\xE8\xF6\xE0 <b>&amp;</b>\rcr only\nlf only",
            "www.example.com, ftp.example.net\r\n\r\n\r\n",
            "\x01\x7F control bytes \x98",
        };
        std::vector<TTreeNode*> path;
        for (size_t i = 0; i < 700; ++i) {
            // A node can be at most one level below the one before it, so the wanted level is
            // capped by the length of the path. After level 8 comes level 2: the path is cut to
            // two entries and the new node becomes a child of the second.
            const size_t level = std::min(Levels[i % 15], path.size());
            path.resize(level);
            // The name ends with the section's number, which the split test searches for. Every
            // ninth name begins like a Markdown heading and holds a star.
            const std::string name = (i % 9 == 0 ? "# \xD0\xE0\xE7\xE4\xE5\xEB * " : "Part ") + std::to_string(i);
            TTreeNode* node = level == 0 ? Notebook.Tree().AddRoot(name) : Notebook.Tree().AddChild(path.back(), name);
            std::string text;
            // Section i joins i % 5 pieces, starting at a different one each time, so every fifth
            // section stays empty. Pieces without a closing line end run into the next one.
            for (size_t k = 0; k < i % 5; ++k)
                text += Texts[(i + k) % 6];
            node->Data()->Content = text;
            path.push_back(node);
        }
        for (TTreeNode* n = Notebook.Tree().GetFirstNode(); n; n = n->GetNext())
            Nodes.push_back(n);
    }
    TNotebook Notebook;
    // Plain pointers into the tree of Notebook, in tree order; they are valid only while that
    // notebook lives and keeps its nodes.
    std::vector<TTreeNode*> Nodes;
};

std::string Render(const TExportSnapshot& s, TExportFormat format, const TExportSplit& split,
                   const TExportProgress& progress = {}) {
    std::string out;
    const auto me = std::this_thread::get_id();
    // Appending without a lock is right only because the writers call the sink on the calling
    // thread, so each piece checks that.
    const TByteSink sink = [&](std::string_view piece) {
        EXPECT_EQ(std::this_thread::get_id(), me);
        out += piece;
    };
    if (format == TExportFormat::Html)
        WriteExportHtml(s, sink, progress, split);
    else if (format == TExportFormat::Markdown)
        WriteExportMarkdown(s, sink, progress, split);
    else
        WriteExportText(s, sink, progress, split);
    return out;
}

TEST(ExportSplit, EverySplitWritesTheSameFileAsOneBlock) {
    const TManySections book;
    for (const bool header : {false, true}) {
        const TExportSnapshot s = TakeExportSnapshot(book.Notebook, book.Nodes, header);
        for (const TExportFormat format : {TExportFormat::Text, TExportFormat::Html, TExportFormat::Markdown}) {
            SCOPED_TRACE(ExportFormatName(format));
            // A limit of 2^40 bytes is far above the size of this book, so everything falls into
            // one block on one thread; the other splits are compared with this result.
            const std::string whole = Render(s, format, {size_t{1} << 40, 1});
            // Each section's heading once, in tree order: the one block is the reference.
            size_t at = 0;
            for (size_t i = 0; i < s.Sections.size(); ++i) {
                // HTML ids count from 1, while the names count from 0. The space before the number
                // and the line end after it keep section 1 from matching 10 or 21.
                const std::string mark = format == TExportFormat::Html
                                             ? "id=\"s" + std::to_string(i + 1) + "\""
                                             : " " + std::to_string(i) + "\n";
                // Each search starts where the previous mark was found, so a heading that is out
                // of order isn't found and the assert below fails.
                at = whole.find(mark, at);
                ASSERT_NE(at, std::string::npos) << "section " << i;
            }
            // One byte is the smallest limit and gives the most block borders. It runs on four
            // threads and on one, which tells a fault in the splitting from one in the threading.
            for (const TExportSplit split : {TExportSplit{1, 4}, TExportSplit{1, 1}, TExportSplit{100, 3},
                                             TExportSplit{2000, 0}, TExportSplit{30000, 2}}) {
                SCOPED_TRACE(testing::Message() << split.BlockBytes << " bytes on " << split.Threads);
                EXPECT_EQ(Render(s, format, split), whole);
            }
        }
    }
}

TEST(ExportSplit, ProgressCountsEverySectionInOrderOnTheCallingThread) {
    const TManySections book;
    const TExportSnapshot s = TakeExportSnapshot(book.Notebook, book.Nodes, false);
    // Progress is measured in bytes of section text as held in the snapshot, not in bytes of
    // output, so the total is the same for the three formats.
    uint64_t total = 0;
    for (const TExportSection& section : s.Sections)
        total += section.Text.size();
    for (const TExportFormat format : {TExportFormat::Text, TExportFormat::Html, TExportFormat::Markdown}) {
        SCOPED_TRACE(ExportFormatName(format));
        std::vector<uint64_t> seen;
        const auto me = std::this_thread::get_id();
        Render(s, format, {500, 4}, [&](uint64_t done, uint64_t all) {
            EXPECT_EQ(std::this_thread::get_id(), me);
            EXPECT_EQ(all, total);
            seen.push_back(done);
        });
        // One call with 0 before the work and one after each section: 700 sections give 701 calls,
        // however the blocks are cut.
        ASSERT_EQ(seen.size(), s.Sections.size() + 1);
        EXPECT_EQ(seen.front(), 0u);
        EXPECT_EQ(seen.back(), total);
        // The order need not be strict, since a section without text repeats the previous value.
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    }
}

// Enough text for several blocks of the default size.
TEST(ExportSplit, CancelInALaterBlockLeavesNoFile) {
    TNotebook notebook;
    notebook.AddMode = 0;
    std::string text;
    // Every fiftieth line holds a link. A section comes to 27910 bytes, so the 300 below make
    // about 8.4 MB.
    for (int i = 0; i < 1000; ++i)
        text += (i % 50 ? "a line of text, number " : "see https://example.org/") + std::to_string(i) + "\r\n";
    for (int i = 0; i < 300; ++i)
        notebook.Tree().AddRoot("Section " + std::to_string(i))->Data()->Content = text;
    std::vector<TTreeNode*> nodes;
    for (TTreeNode* n = notebook.Tree().GetFirstNode(); n; n = n->GetNext())
        nodes.push_back(n);
    const TExportSnapshot s = TakeExportSnapshot(notebook, nodes, false);
    for (const TExportFormat format : {TExportFormat::Text, TExportFormat::Html, TExportFormat::Markdown}) {
        SCOPED_TRACE(ExportFormatName(format));
        const TTempDir dir;
        int calls = 0;
        EXPECT_THROW(ExportToPath(s, format, dir.File("out"),
                                  [&](uint64_t, uint64_t) {
                                      // The first call reports 0, so the 250th follows section 249
                                      // of 300, when most of the text has already been converted.
                                      if (++calls == 250)
                                          throw EAbort();
                                  }),
                     EAbort);
        // Neither the target nor a temporary file may stay behind; the directory is new for each
        // format, so anything found here comes from this export.
        EXPECT_TRUE(fs::is_empty(dir.Path));
        // Not cancelled, the same export writes its file whole.
        ExportToPath(s, format, dir.File("out"));
        const std::string written = ReadText(dir.File("out"));
        EXPECT_EQ(written, Render(s, format, {size_t{1} << 40, 1}));
        // Guards the test itself: if the default block size grew until this text filled only a few
        // blocks, the cancel would no longer fall in a later one.
        EXPECT_GT(written.size(), 3 * TExportSplit().BlockBytes);
    }
}

TEST(ExportSnapshot, CopiesOfTheSnapshotKeepTheTextsAfterTheNotebookChanges) {
    TManySections book;
    TExportSnapshot s = TakeExportSnapshot(book.Notebook, book.Nodes, false);
    ASSERT_EQ(s.Sections.size(), book.Nodes.size());
    for (size_t i = 0; i < book.Nodes.size(); ++i)
        ASSERT_EQ(s.Sections[i].Text, book.Nodes[i]->Data()->Content) << i;
    // Rendered while the notebook is still unchanged, as the reference for the copy.
    const std::string before = Render(s, TExportFormat::Markdown, {});
    const TExportSnapshot copy = s;
    // Drops the original snapshot, so the copy must keep the texts alive by itself.
    s = TExportSnapshot();
    // The notebook's own texts are replaced as well; a snapshot that merely referred to Content
    // would now render "changed".
    for (TTreeNode* n : book.Nodes)
        n->Data()->Content = "changed";
    EXPECT_EQ(Render(copy, TExportFormat::Markdown, {}), before);
}

} // namespace
