#include <gtest/gtest.h>

#include "core/ToolBarLayout.h"

namespace {

std::vector<TBandState> DesignBands() {
    std::vector<TBandState> bands;
    for (int i = 0; i < 7; ++i)
        bands.push_back({"ToolBar" + std::to_string(i), 10 * i, i == 3, false});
    return bands;
}

std::string Order(const std::vector<TBandState>& bands) {
    std::string out;
    for (const TBandState& b : bands)
        out += b.Name.substr(7) + (b.Break ? "|" : "") + (b.Visible ? "+" : "-") + " ";
    return out;
}

std::string Order(const std::vector<TButtonState>& buttons) {
    std::string out;
    for (const TButtonState& b : buttons)
        out += std::to_string(b.Tag) + (b.Visible ? "+" : "-") + " ";
    return out;
}

} // namespace

TEST(ToolBarLayoutTest, StoredBandRecordsPlaceBandsByPosition) {
    const TToolBarsRegData defaults = DefaultToolBarsData();
    TToolBarsRegData editorFirst = defaults;
    std::swap(editorFirst[0], editorFirst[2]);
    editorFirst[1].Visible = false; // Navigator hidden
    TToolBarsRegData foreign = defaults;
    foreign[0].Name = "Nothing"; // names no band: skipped, position 0 keeps what is there
    foreign[5].Name = "toolbar6"; // letter case ignored
    foreign[6].Name = "TOOLBAR5";
    TToolBarsRegData longName = defaults;
    longName[2].Name = "ToolBar2"; // stored names are cut to 8 characters, so are the bands'

    const struct {
        const char* Case;
        TToolBarsRegData Records;
        std::string Expected;
    } cases[] = {
        {"built-in table", defaults, "0+ 1+ 2+ 3|- 4- 5- 6- "},
        {"Editor first, Navigator hidden", editorFirst, "2+ 1- 0+ 3|- 4- 5- 6- "},
        {"unknown and lower-case names", foreign, "0- 1+ 2+ 3|- 4- 6- 5- "},
        {"names at the stored length", longName, "0+ 1+ 2+ 3|- 4- 5- 6- "},
    };
    for (const auto& c : cases) {
        std::vector<TBandState> bands = DesignBands();
        ApplyBandRecords(bands, c.Records);
        EXPECT_EQ(Order(bands), c.Expected) << c.Case;
    }
}

TEST(ToolBarLayoutTest, BandRecordsCutNamesAndKeepFlags) {
    std::vector<TBandState> bands = DesignBands();
    bands[0].Name = "AVeryLongToolBarName";
    bands[0].Width = 356;
    bands[0].Visible = true;
    const TToolBarsRegData records = BandRecords(bands);
    EXPECT_EQ(records[0], (TToolBarRegData{"AVeryLon", 356, false, true}));
    EXPECT_EQ(records[3], (TToolBarRegData{"ToolBar3", 30, true, false}));
    // Fewer bands than records: the rest stay empty.
    EXPECT_EQ(BandRecords({bands[1]})[1], TToolBarRegData{});
}

TEST(ToolBarLayoutTest, HiddenBandsFollowTheirPredecessorWhenTheVisibleOnesMove) {
    std::vector<TBandState> model = DesignBands();
    for (int i : {0, 1, 2, 4})
        model[static_cast<size_t>(i)].Visible = true;
    auto shown = [&](const char* name, bool brk) { return TBandState{name, 50, brk, true}; };
    const struct {
        const char* Case;
        std::vector<TBandState> Visible;
        std::string Expected;
    } cases[] = {
        {"nothing moved",
         {shown("ToolBar0", false), shown("ToolBar1", false), shown("ToolBar2", false),
          shown("ToolBar4", true)},
         "0+ 1+ 2+ 3|- 4|+ 5- 6- "},
        // Favorite dragged to the front of the first row: View stays after Editor, Service and
        // Help after Favorite.
        {"Favorite to the front",
         {shown("ToolBar4", false), shown("ToolBar0", false), shown("ToolBar1", false),
          shown("ToolBar2", false)},
         "4+ 5- 6- 0+ 1+ 2+ 3|- "},
        {"Editor onto a row of its own",
         {shown("ToolBar0", false), shown("ToolBar1", false), shown("ToolBar4", false),
          shown("ToolBar2", true)},
         "0+ 1+ 4+ 5- 6- 2|+ 3|- "},
        // A bar the window did not report follows its predecessor as a hidden one does;
        // strangers are ignored.
        {"one bar unreported, one unknown",
         {shown("ToolBar1", false), shown("ToolBar0", false), shown("Stranger", false)},
         "1+ 2+ 3|- 4+ 5- 6- 0+ "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Order(MergeVisibleBands(model, c.Visible)), c.Expected) << c.Case;
}

TEST(ToolBarLayoutTest, StoredButtonRecordsOrderAndShowButtons) {
    // The File bar as it stands on a system without the print commands: 0 1 2 3 4 5 6 7 8 12 15 16.
    std::vector<TButtonState> file;
    for (int tag : {0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 15, 16})
        file.push_back({tag, true});
    auto rec = [](std::initializer_list<std::pair<int, bool>> list) {
        TToolButtonsRegData out;
        int32_t left = 0;
        for (auto [tag, visible] : list) {
            out.push_back({static_cast<uint8_t>(tag), left, visible});
            left += 23;
        }
        return out;
    };
    const struct {
        const char* Case;
        TToolButtonsRegData Records;
        std::string Expected;
    } cases[] = {
        {"no records", {}, "0+ 1+ 2+ 3+ 4+ 5+ 6+ 7+ 8+ 12+ 15+ 16+ "},
        {"Save As hidden, Import before the separator",
         rec({{0, true}, {1, true}, {2, true}, {3, true}, {4, false}, {7, true}, {5, true},
              {6, true}, {8, true}, {12, true}, {15, true}, {16, true}}),
         "0+ 1+ 2+ 3+ 4- 7+ 5+ 6+ 8+ 12+ 15+ 16+ "},
        // Saved where Print existed: its tag is skipped; a button with no record comes after
        // its predecessor.
        {"records of buttons gone, buttons new",
         rec({{16, true}, {0, true}, {9, true}, {1, false}, {2, true}, {3, true}, {4, true},
              {5, true}, {6, true}, {7, true}, {8, true}}),
         "16+ 0+ 1- 2+ 3+ 4+ 5+ 6+ 7+ 8+ 12+ 15+ "},
        {"a tag twice: the first record counts; the rest follow their predecessors",
         rec({{1, false}, {0, true}, {1, true}}),
         "1- 2+ 3+ 4+ 5+ 6+ 7+ 8+ 12+ 15+ 16+ 0+ "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Order(ApplyButtonRecords(file, c.Records)), c.Expected) << c.Case;
}

TEST(ToolBarLayoutTest, LateButtonsGoAfterTheirDesignPredecessor) {
    EXPECT_EQ(InsertionIndexByTag({}, 3), 0u);
    EXPECT_EQ(InsertionIndexByTag({0, 1, 2, 5, 8, 12}, 9), 5u);
    EXPECT_EQ(InsertionIndexByTag({0, 1, 2}, 7), 3u);
    EXPECT_EQ(InsertionIndexByTag({4, 5}, 0), 0u);
    // Moved by the user: after the last smaller tag wherever it stands.
    EXPECT_EQ(InsertionIndexByTag({16, 0, 8, 1}, 9), 4u);
}
