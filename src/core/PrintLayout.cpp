/*
 * Converts between printer dots, millimetres and twips to find where text may go, and turns
 * notebook content into a stream of lines. PrinterMargins is the base of the geometry: TextArea
 * subtracts its borders, and RenderRectTwips converts the resulting area. ComposePrintDocument
 * feeds a TLineComposer, which splits text at line breaks, hands each line to the sink and needs
 * Finish to release the last one. TPageFiller separately stacks line heights into pages.
 */
#include "core/PrintLayout.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/Errors.h"
#include "core/InfoList.h"
#include "core/SectionTree.h"
#include "core/uSection.h"
#include "core/uUtils.h"

const char* const MsgNoRoomForLine =
    "The page margins leave no room for a single line of text. Make them smaller in Page Setup";

// A null Key marks the line whose value is content.Printed instead of a header entry. The labels
// share one width, so the values line up in a fixed-pitch font.
const TInfoLine PrintInfoLines[8] = {
    {"Name        : ", "Name"},     {"Author      : ", "Author"},
    {"Address     : ", "Addr"},     {"Description : ", "Descript"},
    {"Key Words   : ", "KeyWords"}, {"Created     : ", "flCreate"},
    {"Changed     : ", "flWrite"},  {"Printed     : ", nullptr},
};

TMarginsRect PrinterMargins(const TPrinterGeometry& g) {
    return {g.OffsetX, g.OffsetY, g.PaperWidth - g.OffsetX - g.PageWidth,
            g.PaperHeight - g.OffsetY - g.PageHeight};
}

// The result is strictly more than the border: 150 dots at 600 dpi are 6.35 mm and give 7, and 0
// dots give 1.
static int32_t DotsToMinMm(int32_t dots, int32_t dpi) {
    if (dpi <= 0)
        return 1;
    // In whole numbers: a border of exactly n millimetres must give n + 1, which rounding
    // in floating point can miss.
    return static_cast<int32_t>(int64_t(dots) * 254 / (int64_t(dpi) * 10)) + 1;
}

TMarginsRect PrinterMarginsMm(const TPrinterGeometry& g) {
    const TMarginsRect d = PrinterMargins(g);
    return {DotsToMinMm(d.Left, g.DpiX), DotsToMinMm(d.Top, g.DpiY), DotsToMinMm(d.Right, g.DpiX),
            DotsToMinMm(d.Bottom, g.DpiY)};
}

int32_t MmToDots(int32_t mm, int32_t dpi) {
    return static_cast<int32_t>(std::nearbyint(static_cast<double>(mm) / 25.4 * dpi));
}

// The origin is the corner of the printable area, not of the paper. With paper 4960 wide, OffsetX
// 100, 600 dpi and 20 mm margins (472 dots), Left is 372 and Right 4388. Nothing is clamped: a
// margin smaller than the border makes Left or Top negative.
TRect32 TextArea(const TPrinterGeometry& g, const TMarginsRect& m) {
    const TMarginsRect u = PrinterMargins(g);
    return {MmToDots(m.Left, g.DpiX) - u.Left, MmToDots(m.Top, g.DpiY) - u.Top,
            g.PaperWidth - u.Left - MmToDots(m.Right, g.DpiX),
            g.PaperHeight - u.Top - MmToDots(m.Bottom, g.DpiY)};
}

static int32_t DotsToTwips(int32_t dots, int32_t dpi) {
    return dpi > 0 ? static_cast<int32_t>(int64_t(dots) * 1440 / dpi) : 0;
}

TRect32 RenderRectTwips(const TPrinterGeometry& g, const TRect32& area) {
    if (area.Empty())
        return {0, 0, DotsToTwips(g.PageWidth, g.DpiX), DotsToTwips(g.PageHeight, g.DpiY)};
    return {DotsToTwips(area.Left, g.DpiX), DotsToTwips(area.Top, g.DpiY),
            DotsToTwips(area.Right, g.DpiX), DotsToTwips(area.Bottom, g.DpiY)};
}

// Both conversions truncate, so a round trip can lose a dot: at 600 dpi, 372 dots become 892 twips
// and then 371 dots.
int32_t TwipsToDots(int32_t twips, int32_t dpi) {
    return static_cast<int32_t>(int64_t(twips) * dpi / 1440);
}

// The width is rescaled to the vertical resolution before dividing: 4016 dots at 600 dpi across
// and 300 down become about 2008, room for 40 dashes of 50.
int32_t SeparatorLength(int32_t areaWidth, int32_t dpiX, int32_t dpiY, int32_t dashWidth) {
    if (areaWidth <= 0 || dpiX <= 0 || dashWidth <= 0)
        return 0;
    const auto scaled = static_cast<int64_t>(std::floor(double(areaWidth) / dpiX * dpiY));
    return static_cast<int32_t>(scaled / dashWidth);
}

void TLineComposer::Write(std::string_view text) {
    while (!text.empty()) {
        Empty = false;
        const size_t end = text.find_first_of("\r\n");
        if (end == std::string_view::npos) {
            Open.append(text);
            EndsWithBreak = false;
            return;
        }
        // A line that arrives whole goes out without a copy.
        if (Open.empty()) {
            Sink(text.substr(0, end));
        } else {
            Open.append(text.substr(0, end));
            Sink(Open);
            Open.clear();
        }
        // CR LF is one break only within a single call; split over two calls it ends two lines.
        const bool crlf = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
        text.remove_prefix(end + (crlf ? 2 : 1));
        EndsWithBreak = true;
    }
}

// The break goes before or after the line, depending on how the text ends so far. Appending "a",
// "b\r" and "c" sends out "a", "b" and "c" with no blank line between them.
void TLineComposer::AppendLine(std::string_view line) {
    if (Empty) {
        Write(line);
    } else if (EndsWithBreak) {
        Write(line);
        Write("\r");
    } else {
        Write("\r");
        Write(line);
    }
}

// A closing break adds no extra empty line, and the reset leaves the composer ready for another
// document.
void TLineComposer::Finish() {
    if (!Empty && !EndsWithBreak)
        Sink(Open);
    Open.clear();
    Empty = true;
    EndsWithBreak = false;
}

void ComposePrintDocument(const TPrintContent& content, const TLineSink& sink) {
    TLineComposer doc(sink);
    // A negative length cast to size_t would be enormous, hence the clamp to 0.
    const std::string separator(static_cast<size_t>(std::max(content.SeparatorLength, 0)), '-');
    if (content.Info) {
        std::string line;
        for (const TInfoLine& info : PrintInfoLines) {
            line = info.Label;
            if (!info.Key)
                line += content.Printed;
            else if (content.Header)
                line += content.Header->Value(info.Key);
            doc.AppendLine(line);
        }
        doc.AppendLine(separator);
    }
    if (content.Contents) {
        doc.AppendLine("\rCONTENTS\r");
        std::string line;
        for (const TTreeNode* s : content.Sections) {
            line.assign(static_cast<size_t>(s->Level()), '\t');
            line += s->Text();
            doc.AppendLine(line);
        }
        doc.AppendLine(separator);
    }
    for (const TTreeNode* s : content.Sections) {
        // These breaks leave the composer ending in a break, so the title, one blank line and the
        // content follow in turn.
        doc.AppendLine("\r\r\r");
        doc.AppendLine(s->Text());
        doc.AppendLine("");
        doc.AppendLine(s->Data() ? std::string_view(s->Data()->Content) : std::string_view());
    }
    doc.Finish();
}

// Names count twice when the contents list repeats them: a 5-byte name with 100 bytes of text
// gives 110, or 105 without the list. Info lines, separators and breaks are left out.
uint64_t PrintContentSize(const TPrintContent& content) {
    uint64_t size = 0;
    for (const TTreeNode* s : content.Sections)
        size += s->Text().size() * (content.Contents ? 2 : 1) +
                (s->Data() ? s->Data()->Content.size() : 0);
    return size;
}

TPageFiller::TPlace TPageFiller::Place(double lineHeight) {
    TPlace place;
    // With Height 100, lines of 40 land at 0 and 40, and the third opens a page at 0. The Y > 0
    // test keeps a line at the top from opening another page; one taller than the page throws
    // instead.
    if (Y > 0 && Y + lineHeight > Height) {
        place.NewPage = true;
        ++FPages;
        Y = 0;
    }
    if (lineHeight > Height)
        throw ELumkoError(MsgNoRoomForLine);
    place.Top = Y;
    Y += lineHeight;
    return place;
}

std::string PrintRowText(int level, std::string_view name) {
    std::string row = std::to_string(level) + " - ";
    // A list row of megabytes would be measured and laid out whole whenever it is drawn.
    row += CutCodePageText(name);
    return row;
}

bool RaiseMargins(TMarginsRect& m, const TMarginsRect& minimum) {
    bool raised = false;
    for (auto [value, least] : {std::pair{&m.Left, minimum.Left}, std::pair{&m.Top, minimum.Top},
                                std::pair{&m.Right, minimum.Right},
                                std::pair{&m.Bottom, minimum.Bottom}})
        if (*value < least) {
            *value = least;
            raised = true;
        }
    return raised;
}

// Division truncates toward zero, so a delta of 60 changes nothing and 240 takes 20 to 22. A
// result outside 0 to 999 is rejected, not clamped.
std::optional<int32_t> WheelMargin(int32_t current, int delta) {
    const int64_t value = int64_t(current) + delta / 120;
    if (value < 0 || value > 999)
        return std::nullopt;
    return static_cast<int32_t>(value);
}
