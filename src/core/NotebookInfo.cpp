/*
 * Measures a section tree in one walk, without building the file it would become, and asks the
 * operating system about a file on disk. NotebookStats gathers size and level counts together;
 * EstimateFileSize keeps only the size and LevelCountsText prints the counts. ReadFileFacts and
 * AttributeLetters form a second chain, from a path to its attribute letters. No state is kept
 * between calls.
 */
#include "core/NotebookInfo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Errors.h"
#include "core/InfoList.h"
#include "core/Notebook.h"
#include "core/SectionTree.h"
#include "core/uSection.h"

namespace {

// The byte length of a node's outline line as BuildOutline writes it, without building it.
int64_t OutlineLineSize(std::string_view name, int level) {
    size_t size = 0;
    bool leading = true;
    // At level 2 the name " \r\nAb" gives 2 + 2 + 2 = 6: the blank and the line break lead and are
    // dropped, so only "Ab" counts.
    for (size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (c == '\r' && i + 1 < name.size() && name[i + 1] == '\n')
            continue; // CR LF becomes one blank
        if (c == '\r' || c == '\n' || c == '\0')
            c = ' ';
        if (leading && (c == ' ' || c == '\t'))
            continue;
        leading = false;
        ++size;
    }
    if (size == 0)
        size = std::char_traits<char>::length(NoName);
    return static_cast<int64_t>(level) + static_cast<int64_t>(size) + 2;
}

} // namespace

TNotebookStats NotebookStats(const TInfoList& header, const TSectionTree& tree) {
    TNotebookStats s;
    int64_t size = 12 + static_cast<int64_t>(header.TextSize());
    // Levels follow the walk: no walking up for each node's level.
    int level = 0;
    for (const TTreeNode* n = tree.GetFirstNode(); n;) {
        // A step down adds just one level, so one new entry keeps LevelCounts at MaxLevel + 1
        // elements and the index below in range.
        if (level > s.MaxLevel) {
            s.MaxLevel = level;
            s.LevelCounts.push_back(0);
        }
        ++s.LevelCounts[static_cast<size_t>(level)];
        ++s.Count;
        size += 4 + OutlineLineSize(n->Text(), level);
        if (n->Data())
            size += static_cast<int64_t>(n->Data()->Content.size());
        if (n->HasChildren()) {
            n = n->GetFirstChild();
            ++level;
            continue;
        }
        // Climb from a leaf to the nearest node with a next sibling. Past the last root n becomes
        // null and the walk ends before level, then -1, can serve as an index.
        while (n && !n->GetNextSibling()) {
            n = n->Parent();
            --level;
        }
        if (n)
            n = n->GetNextSibling();
    }
    s.EstimatedSize = size;
    return s;
}

int64_t EstimateFileSize(const TInfoList& header, const TSectionTree& tree) {
    return NotebookStats(header, tree).EstimatedSize;
}

std::string LevelCountsText(const TNotebookStats& stats) {
    std::string out;
    const std::string dots(40, '.');
    for (size_t i = 0; i < stats.LevelCounts.size(); ++i)
        out += FormatStr("Level %d\t%s %d\n", static_cast<int>(i), dots.c_str(),
                         static_cast<int>(stats.LevelCounts[i]));
    return out;
}

static std::chrono::system_clock::time_point TimeOf(const struct statx_timestamp& t) {
    using namespace std::chrono;
    return system_clock::time_point(
        duration_cast<system_clock::duration>(seconds(t.tv_sec) + nanoseconds(t.tv_nsec)));
}

std::optional<TFileFacts> ReadFileFacts(const std::string& path) {
    if (path.empty())
        return std::nullopt;
    struct statx st {};
    // Flags 0 follow a symbolic link, so size and times are the target's, while Hidden goes by the
    // link's own name.
    if (statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &st) != 0)
        return std::nullopt;
    if (!S_ISREG(st.stx_mode))
        return std::nullopt;
    TFileFacts f;
    f.Size = st.stx_size;
    // The mask tells which times were filled in; a zero field taken unchecked would pass for 1970.
    if (st.stx_mask & STATX_BTIME)
        f.Created = TimeOf(st.stx_btime);
    if (st.stx_mask & STATX_MTIME)
        f.Written = TimeOf(st.stx_mtime);
    if (st.stx_mask & STATX_ATIME)
        f.Accessed = TimeOf(st.stx_atime);
    const size_t slash = path.rfind('/');
    const std::string_view name =
        slash == std::string::npos ? std::string_view(path) : std::string_view(path).substr(slash + 1);
    f.Hidden = !name.empty() && name.front() == '.';
    // access also fails on a read-only file system, which the mode bits would not show.
    f.ReadOnly = access(path.c_str(), W_OK) != 0;
    return f;
}

std::string AttributeLetters(const TFileFacts& facts) {
    std::string out;
    if (facts.Archive)
        out += 'A';
    if (facts.Hidden)
        out += 'H';
    if (facts.ReadOnly)
        out += 'R';
    if (facts.System)
        out += 'S';
    return out;
}

std::string OneLineValue(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // "a\r\nb\n\nc" becomes "a b  c": the pair gives one blank, two separate LFs give two.
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}
