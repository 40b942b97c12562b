// FieldPictureBench PROBLEM.pbm [FLAGS [OUT.png]]: opens the results of a
// solved problem as View Results does, sets the picture a new field window
// gets (the family's defaults; the view fits the model into 1600 x 1200
// pixels) with the layers FLAGS (default: scalar colour map, mesh, field
// lines and vectors, 15; stress colour map, deformed shape and boundary,
// vectors, tensors and mesh, 63; harmonic colour map, field lines, vectors
// and mesh, 43), draws it once into a 1600 x 1200 image and prints
//   nodes N triangles T seconds S
// (S: the drawing alone, wall time).  With the user interface built the
// picture is drawn by QPainter, as the field window will draw it, and OUT.png
// receives it; without, the calls are only counted.
//
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELLUMET_BENCH=ON
//   cmake --build build-bench --target vellumet vmakeexamples FieldPictureBench
//   build-bench/bin/vmakeexamples work 0.053 && build-bench/bin/vellumet -solve work/coax.pbm
//   build-bench/bin/FieldPictureBench work/coax.pbm 15 coax.png
//
// Exit status 0 when the picture was drawn, 1 otherwise.
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include "data/DataDoc.h"
#include "data/LabelKind.h"
#include "foundation/FloatMapping.h"
#include "platform/core/Archive.h"
#include "platform/core/ConsoleUi.h"
#include "platform/core/Errors.h"
#include "platform/core/Ui.h"
#include "postproc/core/FieldPicture.h"
#include "postproc/core/ShowDoc.h"
#include "shell/ProblemFile.h"
#include "shell/ProblemFiles.h"

#ifdef VELLUMET_BENCH_WITH_QT
#include <QImage>

#include "platform/qt/PainterSurface.h"
#endif

namespace {

constexpr int kWidth = 1600;
constexpr int kHeight = 1200;

#ifdef VELLUMET_BENCH_WITH_QT
struct Target {
    QImage image{kWidth, kHeight, QImage::Format_RGB32};
    fw::PainterSurface surface{&image};
    Target() { image.fill(Qt::white); }
};
#else
class CountingSurface : public fw::DrawSurface {
public:
    fw::DeviceCaps Caps() const override { return {96, 96, kWidth, kHeight, 0, 0, true}; }
    long calls = 0;

protected:
    void DoLineTo(int, int, int, int) override { ++calls; }
    void DoPolyline(const std::vector<fw::Point>&) override { ++calls; }
    void DoPolyPolygon(const std::vector<std::vector<fw::Point>>&) override { ++calls; }
    void DoRectangle(const fw::Rect&) override { ++calls; }
    void DoEllipse(const fw::Rect&) override { ++calls; }
    void DoArc(const fw::Rect&, fw::Point, fw::Point) override { ++calls; }
    void DoFillRect(const fw::Rect&, const fw::Brush&) override { ++calls; }
    void DoSetPixel(int, int, fw::Color) override { ++calls; }
    void DoTextOut(int, int, std::string_view) override { ++calls; }
};
struct Target {
    CountingSurface surface;
};
#endif

class BenchView : public CFieldDrawView {
public:
    BenchView() : map(CFloatMapping::kFitIsotropic, 0.1, 0.5)
    {
        map.SetClientSize(kWidth, kHeight);
        target.surface.SetYUpMapping(0, kHeight - 1);
    }
    fw::DrawSurface& DrawDC() override { return target.surface; }
    const CFloatMapping& ViewMapping() const override { return map; }
    bool PollEsc() override { return false; }

    CFloatMapping map;
    Target target;
};

}  // namespace

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "C");
    if (argc < 2) {
        std::fprintf(stderr, "usage: FieldPictureBench PROBLEM.pbm [FLAGS [OUT.png]]\n");
        return 1;
    }
    fw::SetUi(std::make_unique<fw::ConsoleUi>(std::cerr));
    const std::string pbm = argv[1];
    try {
        fw::ArchiveReader ar = fw::ArchiveReader::FromFile(pbm);
        CProblemSettings settings;
        ReadProblemFile(ar, pbm, settings);
        const CResultsFamily* family = ResultsFamilyOfType(settings.m_nType);
        if (!family)
            return 1;
        CDataDoc data(settings.m_nType);
        data.SetAutoDelete(false);
        if (!data.OnOpenDocument(settings.m_szDataPath))
            return 1;
        auto lookup = [&](std::string_view name, bool) -> const CLabelItem* {
            return data.GetLabelList(LabelBlock).FindLabel(name);
        };
        ShowDoc doc(*family);
        auto whole = [](const std::string& path) {
            fw::ArchiveReader file = fw::ArchiveReader::FromFile(path);
            return file.Bytes(file.Size());
        };
        doc.OpenFromBytes(settings.m_nType, settings.m_nClass, whole(settings.m_szModelPath), whole(ResultsPathOf(pbm)),
                          lookup);

        BenchView view;
        const CRect2f extent = doc.GetExtent();
        view.map.SetVisibleRect(view.map.ZoomToExtentRect(extent), extent);
        SetDefaultPicture(view.picture, doc);
        SetDefaultRanges(view.picture.settings, doc, doc.m_fMin.data(), doc.m_fMax.data(),
                         static_cast<double>(view.map.Visible().x1) - view.map.Visible().x0);
        const int defaults[] = {15, 63, 43};
        view.picture.plotFlags = argc > 2 ? std::atoi(argv[2]) : defaults[family->GetIndex()];
        if (family->GetIndex() == CResultsFamily::Stress)
            view.picture.quantity = 2;  // von Mises

        long triangles = 0;
        for (int i = 0; i < doc.m_nBlocks; ++i)
            if (doc.BlockAt(i)->flags & CResultBlock::Active)
                triangles += (static_cast<long>(doc.BlockAt(i)->meshEdgeCount) * 2 - doc.BlockAt(i)->boundaryCount) / 3;

        const auto start = std::chrono::steady_clock::now();
        doc.DrawPicture(view);
#ifdef VELLUMET_BENCH_WITH_QT
        view.target.surface.Suspend();  // the painter ends: every figure is on the image
#endif
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("nodes %d triangles %ld seconds %.3f\n", doc.m_nMeshNodes, triangles, seconds);
#ifdef VELLUMET_BENCH_WITH_QT
        if (argc > 3 && !view.target.image.save(QString::fromLocal8Bit(argv[3]))) {
            std::fprintf(stderr, "FieldPictureBench: cannot write %s\n", argv[3]);
            return 1;
        }
#endif
    } catch (const fw::Exception& e) {
        std::fprintf(stderr, "FieldPictureBench: %s\n", e.Message().c_str());
        return 1;
    }
    return 0;
}
