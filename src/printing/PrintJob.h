// One print job: the composed document laid out line by line in the editor's font on the
// printer, wrapped at the text area's right edge and broken into pages at its bottom edge,
// so that no more than one line of the document is held at a time. Also the page geometry
// of a Qt printer and the printer's name as the program shows it.
#pragma once

#include <QFont>
#include <QPainter>
#include <QString>
#include <QTextOption>
#include <functional>
#include <string_view>

#include "core/PrintLayout.h"

class QPrinter;
enum class TCodePage;

// What the user sees as the PDF printer's name.
extern const char* const PdfPrinterName;
bool IsPdfPrinter(const QPrinter& printer);
QString PrinterName(const QPrinter& printer);
// The paper, the printable area and the resolution of the printer as it is set up now.
TPrinterGeometry PrinterGeometry(const QPrinter& printer);

// The printer must be set up (name, paper, output file, document name) and outlive the job.
// A job that is not ended is aborted when the object goes, so no half job is left queued.
class TPrintJob {
public:
    TPrintJob(QPrinter& printer, const QFont& font, TCodePage codePage,
              const TMarginsRect& margins);
    ~TPrintJob();
    TPrintJob(const TPrintJob&) = delete;
    TPrintJob& operator=(const TPrintJob&) = delete;

    // The separator line's length in "-" characters for this printer and font.
    int32_t SeparatorLength() const { return FSeparator; }
    // Throws ELumkoError when the text area cannot hold one line.
    void CheckRoom() const;
    // Throws ELumkoError when the text area cannot hold one line (before anything reaches the
    // printer) or when the printer does not take the job.
    void Begin();
    // One line of the document, bytes in the code page without a line break.
    void PrintLine(std::string_view line);
    // Throws ELumkoError when the printer failed on the way.
    void End();
    void Abort();
    int Pages() const { return FPages.Pages(); }

    // Runs after each new page is started; may throw to stop the job (EAbort for a cancel).
    std::function<void()> OnNewPage;

private:
    void PlaceLine(const std::function<void(const QPointF& topLeft)>& draw);

    QPrinter& P;
    TPrinterGeometry Geometry;
    TRect32 Area;     // dots, from the printable area's corner
    TRect32 Rect;     // twips, what is rendered into
    QPainter Painter;
    QFont Font;
    TCodePage CodePage;
    QTextOption Option;
    QPointF Origin; // the text area's top left corner, from the paper's corner
    double Width = 0;
    double LineHeight = 0;
    int32_t FSeparator = 0;
    TPageFiller FPages;
    bool Begun = false;
    bool Ended = false;
};
