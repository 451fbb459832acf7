// The figures of the information dialog: the statistics of a notebook's tree with the size it
// would have as a NIB file, what the file system knows of its file, and the rule that keeps a
// header value on one line.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TInfoList;
class TSectionTree;

struct TNotebookStats {
    // The byte size SaveNotebook would write without stamping the header, the editor's text
    // stored: 64 bits, since a notebook may pass 2 GiB.
    int64_t EstimatedSize = 0;
    int32_t Count = 0;
    // The deepest level (0 for roots only) and the number of sections of each level 0..MaxLevel.
    int32_t MaxLevel = 0;
    std::vector<int32_t> LevelCounts{0};
};

// One walk over the tree in pre-order.
TNotebookStats NotebookStats(const TInfoList& header, const TSectionTree& tree);
// The size alone: 12 + header text + 4 per section + outline + the sections' texts.
int64_t EstimateFileSize(const TInfoList& header, const TSectionTree& tree);
// The per-level lines, "Level %d\t%s %d" with a run of 40 dots, each ending in '\n'.
std::string LevelCountsText(const TNotebookStats& stats);

// What the file system tells of a file; a time it does not keep is nullopt.
struct TFileFacts {
    uint64_t Size = 0;
    std::optional<std::chrono::system_clock::time_point> Created, Written, Accessed;
    bool Archive = false;
    bool Hidden = false;
    bool ReadOnly = false;
    bool System = false;
};
// The facts of path; nullopt when it names no file that can be looked at ("(No Name)", a file
// not written yet). On Linux the creation time comes from statx where the file system keeps
// it; hidden is a name starting with '.', read-only a file the user cannot write; archive and
// system have no counterpart and stay unset.
std::optional<TFileFacts> ReadFileFacts(const std::string& path);
// The letters A, H, R, S of the attributes that are set, in this order.
std::string AttributeLetters(const TFileFacts& facts);

// A header value as one line: every line break (CR LF, CR or LF) becomes one blank, so the
// value survives the header's line structure.
std::string OneLineValue(std::string_view text);
