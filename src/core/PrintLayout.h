// The rules of printing that need no printer: the page geometry in printer dots, the text
// area the page margins leave, the separator line, the composed document handed out line by
// line, the page loop, and the margin checks and steps of the page setup.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/LayoutRecords.h"

class TInfoList;
class TTreeNode;

// What a printer tells of its paper, all in printer dots.
struct TPrinterGeometry {
    int32_t DpiX = 0, DpiY = 0;
    int32_t PaperWidth = 0, PaperHeight = 0;
    // The printable area: its offset from the paper's top left corner and its size.
    int32_t OffsetX = 0, OffsetY = 0;
    int32_t PageWidth = 0, PageHeight = 0;
};

struct TRect32 {
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool Empty() const { return Right <= Left || Bottom <= Top; }
    bool operator==(const TRect32&) const = default;
};

// The unprintable borders in dots.
TMarginsRect PrinterMargins(const TPrinterGeometry& g);
// The same in whole millimetres, one more than the border truncated: the smallest margins the
// printer can print.
TMarginsRect PrinterMarginsMm(const TPrinterGeometry& g);
// Millimetres to dots, to the nearest dot, a half going to the even neighbour.
int32_t MmToDots(int32_t mm, int32_t dpi);
// The text area in dots relative to the printable area's corner; empty when the margins
// leave no room.
TRect32 TextArea(const TPrinterGeometry& g, const TMarginsRect& marginsMm);
// The rectangle the text is rendered into, in twips (1/1440 inch): the text area, or the
// whole printable area when the text area is empty.
TRect32 RenderRectTwips(const TPrinterGeometry& g, const TRect32& area);
// Twips back to dots, as a renderer places them.
int32_t TwipsToDots(int32_t twips, int32_t dpi);
// How many "-" of dashWidth dots make the separator line across areaWidth dots; 0 for an
// area without width.
int32_t SeparatorLength(int32_t areaWidth, int32_t dpiX, int32_t dpiY, int32_t dashWidth);

// Receives the composed document one line at a time, without its line break; the view is
// valid during the call only.
using TLineSink = std::function<void(std::string_view line)>;

// Builds a text by appending lines as the editor does (a line appended to a text that ends
// with a line break is followed by one, one appended to a text that does not is preceded by
// one, the first line of an empty text gets neither) and hands out every finished line.
// CR LF, CR and LF inside appended text all end a line.
class TLineComposer {
public:
    explicit TLineComposer(TLineSink sink) : Sink(std::move(sink)) {}
    void AppendLine(std::string_view line);
    // Hands out the last line unless the text ends with a line break.
    void Finish();

private:
    void Write(std::string_view text);
    TLineSink Sink;
    std::string Open; // the line not yet ended
    bool Empty = true;
    bool EndsWithBreak = false;
};

// What a print command prints; every text is in the notebook's code page.
struct TPrintContent {
    bool Info = false;
    bool Contents = false;
    const TInfoList* Header = nullptr;
    std::string Printed; // the moment of printing as text
    // In tree order; their names, levels and stored texts are read while composing.
    std::vector<const TTreeNode*> Sections;
    int32_t SeparatorLength = 0;
};

// The labels of the information block and the header keys they show.
struct TInfoLine {
    const char* Label;
    const char* Key; // nullptr: the moment of printing
};
extern const TInfoLine PrintInfoLines[8];

// The composed document, line by line: the information block, the table of contents, then
// every section's name and text.
void ComposePrintDocument(const TPrintContent& content, const TLineSink& sink);
// What ComposePrintDocument hands out, for the progress of a job: about the bytes of names
// and texts.
uint64_t PrintContentSize(const TPrintContent& content);

// The page loop: lines go onto the page from its top until one would reach below the text
// area, which then starts the next page.
class TPageFiller {
public:
    explicit TPageFiller(double areaHeight) : Height(areaHeight) {}
    struct TPlace {
        bool NewPage = false; // a new page begins with this line
        double Top = 0;       // the line's top below the text area's top
    };
    // Throws ELumkoError for a line that does not fit even on an empty page, as the text
    // area is then too small for any line and the loop would never end.
    TPlace Place(double lineHeight);
    int Pages() const { return FPages; }

private:
    double Height;
    double Y = 0;
    int FPages = 1;
};
extern const char* const MsgNoRoomForLine;

// The row of a section in the print dialog's list: "level - name", a long name cut as every
// shown name is.
std::string PrintRowText(int level, std::string_view name);

// Raises every margin below its minimum to it; returns whether any was raised.
bool RaiseMargins(TMarginsRect& margins, const TMarginsRect& minimum);
// A margin box after a turn of the mouse wheel (120 per notch, toward zero): nothing when the
// value would leave the three digits of the box.
std::optional<int32_t> WheelMargin(int32_t current, int delta);
