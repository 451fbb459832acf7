/*
 * Checks the numbers and the text of a printout without a printer. The geometry tests describe a
 * printer by its paper size, printable page and offset, and follow margins from millimetres to
 * dots, to a text area and to twips. The composing tests collect the lines that
 * ComposePrintDocument hands to a callback for a small tree of nodes. The last tests place lines
 * on pages and check the rules for margin input.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Errors.h"
#include "core/Notebook.h"
#include "core/PrintLayout.h"
#include "core/uSection.h"

namespace {

// A4 at 600 dpi: 4960 x 7016 dots.
TPrinterGeometry A4(int32_t dpi, int32_t borderX, int32_t borderY) {
    TPrinterGeometry g;
    g.DpiX = g.DpiY = dpi;
    // Adding 0.5 before the cut rounds to the nearest dot: 210 / 25.4 * 600 = 4960.6 gives 4961.
    g.PaperWidth = static_cast<int32_t>(210 / 25.4 * dpi + 0.5);
    g.PaperHeight = static_cast<int32_t>(297 / 25.4 * dpi + 0.5);
    g.OffsetX = borderX;
    g.OffsetY = borderY;
    g.PageWidth = g.PaperWidth - 2 * borderX;
    g.PageHeight = g.PaperHeight - 2 * borderY;
    return g;
}

TEST(PrintGeometry, TextAreaKeepsItsSizeWhateverTheBorders) {
    const TMarginsRect defaults = DefaultPrintMargins();
    for (int32_t border : {0, 100, 250}) {
        const TPrinterGeometry g = A4(600, border, border / 2);
        const TRect32 area = TextArea(g, defaults);
        SCOPED_TRACE(border);
        // The area is measured from the corner of the printable page, not of the paper, so the
        // border comes off: 30 mm are 709 dots, and with a border of 100 the left edge is 609.
        EXPECT_EQ(area.Left, MmToDots(30, 600) - border);
        EXPECT_EQ(area.Top, MmToDots(20, 600) - border / 2);
        // 160 x 257 mm, within the rounding of one dot per edge.
        EXPECT_NEAR((area.Right - area.Left) / 600.0 * 25.4, 160, 0.1);
        EXPECT_NEAR((area.Bottom - area.Top) / 600.0 * 25.4, 257, 0.1);
    }
}

TEST(PrintGeometry, MillimetresToNearestDot) {
    // Negative lengths round to the nearest dot too: -3 mm at 600 dpi are -70.87 dots and give
    // -71, where a cut toward zero would give -70.
    struct {
        int32_t Mm, Dpi, Dots;
    } cases[] = {{1, 600, 24}, {20, 600, 472}, {30, 600, 709}, {0, 600, 0}, {5, 127, 25},
                 {-3, 600, -71}, {1, 72, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(MmToDots(c.Mm, c.Dpi), c.Dots) << c.Mm << " mm at " << c.Dpi;
}

TEST(PrintGeometry, MinimumMarginsAddOneMillimetre) {
    struct {
        int32_t Dpi, Border, Mm;
    } cases[] = {
        {600, 0, 1},   // no border still needs 1 mm
        {600, 100, 5}, // 4.23 mm
        {600, 236, 10}, // 9.99 mm
        {127, 45, 10}, // exactly 9 mm: still one more
    };
    // The rule is whole millimetres plus one, not rounding up: 4.23 gives 4 + 1 = 5, and 9.00
    // gives 9 + 1 = 10.
    for (const auto& c : cases) {
        const TMarginsRect m = PrinterMarginsMm(A4(c.Dpi, c.Border, c.Border));
        EXPECT_EQ(m, (TMarginsRect{c.Mm, c.Mm, c.Mm, c.Mm})) << c.Border << " dots at " << c.Dpi;
    }
    TPrinterGeometry g = A4(600, 100, 50);
    // The far borders are what paper, offset and page leave over: 4961 - 100 - 4741 = 120 on the
    // right and 7016 - 50 - 6886 = 80 at the bottom.
    g.PageWidth -= 20; // a wider right border
    g.PageHeight -= 30;
    EXPECT_EQ(PrinterMargins(g), (TMarginsRect{100, 50, 120, 80}));
}

TEST(PrintGeometry, RenderRectInTwipsFallsBackToPrintableArea) {
    const TPrinterGeometry g = A4(600, 100, 100);
    const TRect32 area = TextArea(g, DefaultPrintMargins());
    const TRect32 twips = RenderRectTwips(g, area);
    EXPECT_EQ(twips.Left, area.Left * 1440 / 600);
    EXPECT_EQ(twips.Bottom, area.Bottom * 1440 / 600);
    // Margins that leave no width or no height: the whole printable area.
    for (TMarginsRect m : {TMarginsRect{106, 20, 105, 20}, TMarginsRect{30, 150, 20, 150},
                           TMarginsRect{200, 20, 200, 20}}) {
        // The margins together exceed the paper, as 106 + 105 = 211 mm on a width of 210, so the
        // edges cross and the area counts as empty.
        const TRect32 empty = TextArea(g, m);
        EXPECT_TRUE(empty.Empty());
        EXPECT_EQ(RenderRectTwips(g, empty),
                  (TRect32{0, 0, g.PageWidth * 1440 / 600, g.PageHeight * 1440 / 600}));
    }
    // Whole-number division toward zero, both ways.
    EXPECT_EQ(RenderRectTwips(A4(7, 0, 0), {1, 1, 3, 3}), (TRect32{205, 205, 617, 617}));
    // The way back can lose a dot: 3 dots became 617 twips, and 617 * 7 / 1440 = 2.999 is cut to
    // 2.
    EXPECT_EQ(TwipsToDots(617, 7), 2);
}

TEST(PrintGeometry, SeparatorLength) {
    // The width is first scaled to the vertical resolution: 3780 * 300 / 600 / 20 = 94.5, cut to
    // 94 dashes. Less than one dash, or a negative width, gives 0.
    struct {
        int32_t Width, DpiX, DpiY, Dash, Count;
    } cases[] = {
        {3780, 600, 600, 20, 189}, {3780, 600, 300, 20, 94}, {19, 600, 600, 20, 0},
        {0, 600, 600, 20, 0},      {-50, 600, 600, 20, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SeparatorLength(c.Width, c.DpiX, c.DpiY, c.Dash), c.Count) << c.Width;
}

// The printed lines of a notebook of A (text "alpha\r\nbeta"), A's child B (no text) and C.
struct TComposeCase {
    const char* Name;
    bool Info, Contents;
    std::vector<std::string> Lines;
};

class PrintCompose : public testing::TestWithParam<TComposeCase> {};

// Each line is copied, because the view handed to the callback owns no text.
std::vector<std::string> Compose(const TPrintContent& content) {
    std::vector<std::string> lines;
    ComposePrintDocument(content, [&](std::string_view l) { lines.emplace_back(l); });
    return lines;
}

TEST_P(PrintCompose, LaysOutBlocksAndSections) {
    TNotebook nb;
    nb.AddMode = 0;
    TTreeNode* a = nb.Tree().AddRoot("A");
    a->Data()->Content = "alpha\r\nbeta";
    TTreeNode* b = nb.Tree().AddChild(a, "B");
    TTreeNode* b2 = nb.Tree().AddChild(b, "B2");
    b2->Data()->Content = "deep\r\n";
    nb.InfoList.SetValue("Name", "Guide");
    nb.InfoList.SetValue("KeyWords", "k1, k2");
    TPrintContent content;
    content.Info = GetParam().Info;
    content.Contents = GetParam().Contents;
    content.Header = &nb.InfoList;
    content.Printed = "12/9/2025 12:00:00 PM";
    content.Sections = {a, b, b2};
    content.SeparatorLength = 5;
    EXPECT_EQ(Compose(content), GetParam().Lines);
}

const std::vector<std::string> InfoLines = {
    "Name        : Guide", "Author      : ",     "Address     : ",
    "Description : ",      "Key Words   : k1, k2", "Created     : ",
    "Changed     : ",      "Printed     : 12/9/2025 12:00:00 PM", "-----"};
const std::vector<std::string> ContentsLines = {"", "CONTENTS", "A", "\tB", "\t\tB2", "-----"};
// A section is its title, a blank line and its text; four blank lines part it from the next. B has
// no text, which still counts as one empty line, so 1 + 1 + 4 = 6 blanks stand before B2. The line
// break that ends "deep" adds the last empty line.
const std::vector<std::string> Sections = {"A", "", "alpha", "beta", "", "", "", "",
                                           "B", "", "",      "",     "", "", "", "B2",
                                           "",  "deep", ""};

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Three blank lines lead to the first section, but four when the contents come before it. The
// names must consist of letters, digits and underscores, because they become part of the test
// names.
INSTANTIATE_TEST_SUITE_P(
    Blocks, PrintCompose,
    testing::Values(
        TComposeCase{"Neither", false, false, Join({{"", "", ""}, Sections})},
        TComposeCase{"InfoOnly", true, false, Join({InfoLines, {"", "", ""}, Sections})},
        TComposeCase{"ContentsOnly", false, true,
                     Join({{"", "CONTENTS", "A", "\tB", "\t\tB2", "-----", "", "", "", ""},
                           Sections})},
        TComposeCase{"Both", true, true,
                     Join({InfoLines, ContentsLines, {"", "", "", ""}, Sections})}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(PrintCompose, EmptySelectionAndEmptyText) {
    TNotebook nb;
    nb.AddMode = 0;
    TTreeNode* only = nb.Tree().AddRoot("Only");
    TPrintContent content;
    content.Info = content.Contents = true;
    content.Header = &nb.InfoList; // no keys at all: labels with nothing behind
    content.SeparatorLength = 0;   // a text area without width: empty separator lines
    std::vector<std::string> lines = Compose(content);
    // Eight labels, the empty separator, "CONTENTS" and two more empty lines make 12.
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[1], "Author      : ");
    // The empty separator is a line of its own; "CONTENTS" then follows it directly.
    EXPECT_EQ((std::vector<std::string>(lines.begin() + 8, lines.end())),
              (std::vector<std::string>{"", "CONTENTS", "", ""}));
    // Only the current section, both options off, and it has no text.
    content.Info = content.Contents = false;
    content.Sections = {only};
    EXPECT_EQ(Compose(content), (std::vector<std::string>{"", "", "", "Only", "", ""}));
}

TEST(PrintCompose, LineComposerFollowsTheAppendRule) {
    std::vector<std::string> lines;
    TLineComposer doc([&](std::string_view l) { lines.emplace_back(l); });
    doc.AppendLine("one");        // empty text: neither break
    doc.AppendLine("two\nthree"); // preceded by a break; LF ends a line too
    doc.AppendLine("four\r");     // ends with a break
    doc.AppendLine("five");       // followed by one
    doc.Finish();
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "three", "four", "five"}));
    lines.clear();
    // Finish leaves the composer empty, so "x" gets no line break from the text before.
    doc.AppendLine("x");
    doc.Finish(); // a last line without a break is handed out too
    EXPECT_EQ(lines, (std::vector<std::string>{"x"}));
}

TEST(PrintPages, LinesFillPagesAndTooSmallAreaEnds) {
    TPageFiller pages(100);
    std::vector<std::pair<bool, double>> placed;
    // Three lines reach 90 of 100; a fourth would end at 120 and opens a new page at 0. Seven
    // lines so fill three pages as 3, 3 and 1.
    for (int i = 0; i < 7; ++i) {
        const auto p = pages.Place(30);
        placed.emplace_back(p.NewPage, p.Top);
    }
    EXPECT_EQ(placed, (std::vector<std::pair<bool, double>>{
                          {false, 0}, {false, 30}, {false, 60}, {true, 0}, {false, 30},
                          {false, 60}, {true, 0}}));
    EXPECT_EQ(pages.Pages(), 3);
    // A line exactly as high as the area fits; one higher never will.
    TPageFiller exact(30);
    EXPECT_FALSE(exact.Place(30).NewPage);
    EXPECT_TRUE(exact.Place(30).NewPage);
    TPageFiller tiny(29.5);
    try {
        tiny.Place(30);
        FAIL() << "no error";
    } catch (const ELumkoError& e) {
        EXPECT_EQ(std::string(e.what()), MsgNoRoomForLine);
    }
}

TEST(PageSetupRules, RaiseMarginsAndWheel) {
    TMarginsRect m{4, 20, 0, 5};
    EXPECT_TRUE(RaiseMargins(m, {5, 5, 1, 5}));
    EXPECT_EQ(m, (TMarginsRect{5, 20, 1, 5}));
    EXPECT_FALSE(RaiseMargins(m, {5, 5, 1, 5}));
    // A wheel notch is 120, and parts of a notch are cut toward zero: 119 moves nothing, -239
    // moves one down. A result below 0 or above 999 is refused as a whole and not clamped.
    struct {
        int32_t Current;
        int Delta;
        std::optional<int32_t> Result;
    } cases[] = {{28, 360, 31}, {1, -120, 0}, {0, -120, std::nullopt}, {10, 119, 10},
                 {10, -239, 9}, {999, 120, std::nullopt}, {0, 240, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(WheelMargin(c.Current, c.Delta), c.Result) << c.Current << " " << c.Delta;
    EXPECT_EQ(PrintRowText(2, "Name"), "2 - Name");
}

} // namespace
