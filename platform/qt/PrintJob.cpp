/*
 * Runs a one-page print job for a Printable on a QPrinter that comes from a dialog, a preview or a
 * PDF set-up. The entry points prepare the printer, and each of them ends in PrintOn, which draws
 * through a PainterSurface that lives only for that call. A printer that cannot start raises
 * FileError there; the two dialog routes run it under RunReportingErrors, while PrintToPdf lets it
 * through to the caller.
 */
#include "platform/qt/PrintJob.h"

#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include "platform/core/Errors.h"
#include "platform/qt/PainterSurface.h"

namespace fw {

void PrintOn(QPrinter& printer, Printable& what)
{
    const std::string name = what.PrintJobName();
    if (!name.empty())
        printer.setDocName(QString::fromStdString(name));
    // The surface's painter starts the job, so the document name has to be set before this.
    PainterSurface page(&printer);
    if (!page.IsActive()) {
        // A PDF job is reported by its file name, a real printer by its printer name.
        const std::string target =
            printer.outputFileName().isEmpty() ? printer.printerName().toStdString() : printer.outputFileName().toStdString();
        throw FileError(FileError::AccessDenied, target);
    }
    PrintInfo info;
    const DeviceCaps caps = page.Caps();
    info.drawRect = Rect{0, 0, caps.width, caps.height};
    what.OnPrint(page, info);
}

bool PrintWithDialog(QWidget* parent, Printable& what)
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, parent);
    // The picture is one page: no page range to choose.
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    return RunReportingErrors([&] { PrintOn(printer, what); });
}

bool PrintPreviewWithDialog(QWidget* parent, Printable& what)
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog dialog(&printer, parent);
    // The preview emits this whenever it needs the page again, for instance after a change of
    // paper, so OnPrint may run several times.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&what](QPrinter* target) { RunReportingErrors([&] { PrintOn(*target, what); }); });
    return dialog.exec() == QDialog::Accepted;
}

void PrintToPdf(const std::string& path, Printable& what, const QPageLayout& layout, int resolution)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setResolution(resolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(path));
    printer.setPageLayout(layout);
    PrintOn(printer, what);
}

}  // namespace fw
