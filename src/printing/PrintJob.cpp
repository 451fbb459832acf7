/*
 * Turns lines of text into printed pages. The constructor takes all measurements from the printer
 * as it is set up at that moment, so paper or resolution must not change afterwards. Begin opens
 * the painter, PrintLine wraps a document line into visual lines, and PlaceLine gives each a
 * height on the page and starts pages as needed. End closes the job; a job that was begun but not
 * ended is aborted by the destructor.
 */
#include "printing/PrintJob.h"

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPrinter>
#include <QTextLayout>
#include <cmath>

#include "core/CodePage.h"
#include "core/Errors.h"

const char* const PdfPrinterName = "Print to file (PDF)";

bool IsPdfPrinter(const QPrinter& printer) {
    return printer.outputFormat() == QPrinter::PdfFormat;
}

QString PrinterName(const QPrinter& printer) {
    return IsPdfPrinter(printer) ? QString::fromLatin1(PdfPrinterName) : printer.printerName();
}

TPrinterGeometry PrinterGeometry(const QPrinter& printer) {
    const int dpi = printer.resolution();
    QPageLayout layout = printer.pageLayout();
    // In full page mode margins do not reduce the paint rectangle, and Begin puts the printer in
    // that mode. The layout is a copy, so the printer keeps its own margins.
    layout.setMode(QPageLayout::StandardMode);
    // The printable area is what the smallest margins the printer allows leave.
    layout.setMargins(layout.minimumMargins());
    const QRect paper = layout.fullRectPixels(dpi);
    const QRect printable = layout.paintRectPixels(dpi);
    TPrinterGeometry g;
    g.DpiX = g.DpiY = dpi;
    g.PaperWidth = paper.width();
    g.PaperHeight = paper.height();
    g.OffsetX = printable.left();
    g.OffsetY = printable.top();
    g.PageWidth = printable.width();
    g.PageHeight = printable.height();
    return g;
}

static double RenderHeight(const TPrinterGeometry& g, const TRect32& rect) {
    return TwipsToDots(rect.Bottom, g.DpiY) - TwipsToDots(rect.Top, g.DpiY);
}

// Geometry, Area, Rect and FPages are each computed from the ones before, so their order of
// declaration in the class must stay.
TPrintJob::TPrintJob(QPrinter& printer, const QFont& font, TCodePage codePage,
                     const TMarginsRect& margins)
    : P(printer), Geometry(PrinterGeometry(printer)), Area(TextArea(Geometry, margins)),
      Rect(RenderRectTwips(Geometry, Area)), Font(font, &printer), CodePage(codePage),
      FPages(RenderHeight(Geometry, Rect)) {
    const TPrinterGeometry& g = Geometry;
    // Drawn from the paper's corner (full page), so the printable area's offset is added here.
    Origin = QPointF(g.OffsetX + TwipsToDots(Rect.Left, g.DpiX),
                     g.OffsetY + TwipsToDots(Rect.Top, g.DpiY));
    Width = TwipsToDots(Rect.Right, g.DpiX) - TwipsToDots(Rect.Left, g.DpiX);
    const QFontMetricsF metrics(Font, &printer);
    LineHeight = metrics.height();
    const auto dash = static_cast<int32_t>(std::ceil(metrics.horizontalAdvance(QLatin1Char('-'))));
    FSeparator = ::SeparatorLength(Area.Right - Area.Left, g.DpiX, g.DpiY, dash);
    Option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // A rich edit control's default tab stops: every half inch. Qt scales the distance from
    // the screen's resolution to the printer's; how much is measured rather than assumed.
    QTextOption probe;
    // With a probe of 100, an "x" found at 625 gives a scale of 6.25; at 600 dpi a half inch is
    // 300 dots, so the distance set is 300 / 6.25 = 48.
    probe.setTabStopDistance(100);
    QTextLayout tab(QStringLiteral("\tx"), Font, &printer);
    tab.setTextOption(probe);
    tab.beginLayout();
    QTextLine line = tab.createLine();
    line.setLineWidth(1e9);
    tab.endLayout();
    const qreal scale = line.cursorToX(1) / 100;
    Option.setTabStopDistance(g.DpiX / 2.0 / (scale > 0 ? scale : 1));
}

TPrintJob::~TPrintJob() {
    if (Begun && !Ended)
        Abort();
}

// Uses a page filler of its own, so the test takes no room on the real pages.
void TPrintJob::CheckRoom() const {
    TPageFiller(RenderHeight(Geometry, Rect)).Place(LineHeight);
}

void TPrintJob::Begin() {
    // Known before the first page: no job is started that could not place a line.
    CheckRoom();
    P.setFullPage(true);
    if (!Painter.begin(&P)) {
        P.setFullPage(false);
        throw ELumkoError(FormatStr("The printer \"%s\" could not start the job",
                                    PrinterName(P).toUtf8().constData()));
    }
    // Set only once the painter runs, so a failed start is not aborted later.
    Begun = true;
    Painter.setFont(Font);
    Painter.setPen(Qt::black);
}

// OnNewPage runs before the line is drawn, so when it throws, the line is left out. An empty draw
// takes up the height and paints nothing.
void TPrintJob::PlaceLine(const std::function<void(const QPointF&)>& draw) {
    const TPageFiller::TPlace place = FPages.Place(LineHeight);
    if (place.NewPage) {
        if (!P.newPage() || P.printerState() == QPrinter::Error)
            throw ELumkoError(FormatStr("The printer \"%s\" stopped the job",
                                        PrinterName(P).toUtf8().constData()));
        if (OnNewPage)
            OnNewPage();
    }
    if (draw)
        draw(Origin + QPointF(0, place.Top));
}

void TPrintJob::PrintLine(std::string_view line) {
    if (line.empty()) {
        PlaceLine({});
        return;
    }
    QTextLayout layout(QString::fromStdU16String(DecodeToUtf16(line, CodePage)), Font, &P);
    layout.setTextOption(Option);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine())
        l.setLineWidth(Width);
    layout.endLayout();
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine l = layout.lineAt(i);
        // QTextLine::draw adds the line's own y to the point given; taking it off leaves the
        // height to the page filler alone.
        PlaceLine([&](const QPointF& topLeft) { l.draw(&Painter, topLeft - QPointF(0, l.y())); });
    }
}

void TPrintJob::End() {
    // Set first, so that the destructor does not abort again when this throws.
    Ended = true;
    const bool ok = Painter.end() && P.printerState() != QPrinter::Error;
    P.setFullPage(false);
    if (!ok)
        throw ELumkoError(FormatStr("The printer \"%s\" did not take the job",
                                    PrinterName(P).toUtf8().constData()));
}

void TPrintJob::Abort() {
    Ended = true;
    // Aborted before the painter ends, because ending the painter would complete the job.
    P.abort();
    if (Painter.isActive())
        Painter.end();
    P.setFullPage(false);
}
