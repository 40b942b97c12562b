// vdxf IN.dxf OUT.mod: imports a DXF drawing into a new model, as File >
// Import DXF does in an empty model window, writes the model file and says
// what was read and what was left out (and why reading stopped early).
//
// Exit status: 0 when the whole drawing was read and written, 3 when it
// was read to its end and written but something was left out, merged or
// straightened (the message says what) or the model is empty, 1 when
// reading stopped early (a damaged or short file) or the model could not
// be written, 2 for a usage error.
#include <clocale>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "model/DxfImport.h"
#include "model/ModelDoc.h"
#include "platform/core/ConsoleUi.h"
#include "platform/core/Errors.h"

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "C");
    if (argc != 3) {
        std::fprintf(stderr,
                     "usage: vdxf IN.dxf OUT.mod\n"
                     "exit status: 0 the whole drawing was imported; 3 something was left out, merged or\n"
                     "straightened, or the model is empty; 1 reading stopped early (damaged or short file)\n"
                     "or the model could not be written; 2 usage\n");
        return 2;
    }
    fw::SetUi(std::make_unique<fw::ConsoleUi>(std::cerr));
    const std::string in = argv[1], out = argv[2];
    CModelDoc doc;
    doc.SetAutoDelete(false);
    if (!doc.OnNewDocument())
        return 1;
    CDxfImportReport report;
    if (!fw::RunReportingErrors([&] { report = ImportDxf(doc, in); }))
        return 1;
    std::printf("lines: %d\narcs: %d\ncircles: %d\npoints: %d\npolylines: %d\ninsertions: %d\n", report.lines,
                report.arcs, report.circles, report.points, report.polylines, report.insertions);
    std::printf("vertices: %d\nedges: %d\nblocks: %d\n", doc.m_nVertices, doc.m_nEdges, doc.m_nBlocks);
    if (report.NeedsMessage())
        std::printf("%s\n", FormatDxfReport(report, in).c_str());
    const bool empty = doc.m_nVertices == 0;
    if (empty)
        std::printf("the model is empty\n");
    if (!doc.OnSaveDocument(out))
        return 1;
    if (report.stop != CDxfImportReport::Completed)
        return 1;
    return report.NeedsMessage() || empty ? 3 : 0;
}
