// Printing on Qt: the printer set-up dialog (printer, paper, orientation),
// or a PDF file, which counts as a printer.  What prints is a Printable: it
// draws one page into the printer's drawing surface (a PainterSurface, whose
// device is the printable area of the page in printer pixels).
#pragma once

#include <string>

#include <QPageLayout>

#include "platform/core/DrawSurface.h"

class QPrinter;
class QWidget;

namespace fw {

struct PrintInfo {
    int currentPage = 1;
    Rect drawRect;  // the printable area in device pixels: (0, 0, width, height)
};

class Printable {
public:
    virtual ~Printable() = default;
    // Draws page `info.currentPage`.
    virtual void OnPrint(DrawSurface& page, PrintInfo& info) = 0;
    // The name of the print job (the document's title).
    virtual std::string PrintJobName() const { return {}; }
};

// Prints one page on `printer`.  FileError when the printer cannot start
// (a PDF file that cannot be created, a printer that is gone).
void PrintOn(QPrinter& printer, Printable& what);
// The set-up dialog, then the page; false when the user cancelled.  A
// failure is reported in a message box and answers false.
bool PrintWithDialog(QWidget* parent, Printable& what);
// The print preview window: the page as it will print, with the printer
// set-up and printing from there; false when closed without printing.
bool PrintPreviewWithDialog(QWidget* parent, Printable& what);
// Prints to a PDF file at `resolution` dots per inch; FileError when it
// cannot be written.
void PrintToPdf(const std::string& path, Printable& what,
                const QPageLayout& layout = QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                                        QMarginsF(0, 0, 0, 0)),
                int resolution = 600);

}  // namespace fw
