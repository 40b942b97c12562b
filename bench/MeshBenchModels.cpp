// MeshBenchModels OUTDIR H...: writes the geometries of the mesher benchmark
// for each mesh size H, as a model file of the program (every vertex with the
// user spacing H) and as a Gmsh geometry with the same points and arcs (the
// characteristic length H at every point):
//   annulus-H.mod/.geo  the coaxial annulus between radii 1 and 4 (two
//                       circles of four quarter arcs), one region with a hole;
//   plate-H.mod/.geo    a 20 x 10 plate with 50 round holes of radius 0.4 on a
//                       10 x 5 grid (each hole four quarter arcs).
// The circles also bound regions of their own (the disks); only the annulus
// and the plate carry a label, so `vmesh -l` meshes just the surface that
// Gmsh meshes.
// bench/mesh_vs_gmsh.sh runs vmesh and gmsh on them.
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "model/ModelDoc.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTol = 1e-6;

struct Circle {
    double cx, cy, r;
};

// The model: a polygon (or nothing) as the outer contour, circles of four
// quarter arcs counter-clockwise starting at angle 0.
bool WriteModel(const std::string& path, const std::vector<std::pair<double, double>>& polygon,
                const std::vector<Circle>& circles, float h, float labelX, float labelY)
{
    CModelDoc doc;
    doc.SetAutoDelete(false);
    doc.OnNewDocument();
    auto V = [&](double x, double y) { return doc.AddVertex(static_cast<float>(x), static_cast<float>(y), kTol); };
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const auto& a = polygon[i];
        const auto& b = polygon[(i + 1) % polygon.size()];
        doc.AddEdge(V(a.first, a.second), V(b.first, b.second), 0.0, kTol);
    }
    for (const Circle& c : circles)
        for (int k = 0; k < 4; ++k) {
            const double t0 = kPi / 2 * k, t1 = kPi / 2 * (k + 1);
            doc.AddEdge(V(c.cx + c.r * std::cos(t0), c.cy + c.r * std::sin(t0)),
                        V(c.cx + c.r * std::cos(t1), c.cy + c.r * std::sin(t1)), kPi / 2, kTol);
        }
    CItemPoolCursor cur;
    for (void* p = cur.First(doc.m_vertices); p; p = cur.Next()) {
        auto* v = static_cast<CModelVertex*>(p);
        v->fSpacing = h;
        v->nFlags |= VF_USERSPACING;
    }
    doc.m_bSpacingDirty = true;
    auto* label = static_cast<CModelLabel*>(doc.m_labels.Alloc());
    std::snprintf(label->szName, sizeof label->szName, "%s", "surface");
    ++doc.m_nLabels;
    doc.BlockAtPoint(labelX, labelY)->nLabel = 0;
    return doc.OnSaveDocument(path);
}

// The same geometry for Gmsh (built-in kernel), one plane surface.
bool WriteGeo(const std::string& path, const std::vector<std::pair<double, double>>& polygon,
              const std::vector<Circle>& circles, double h)
{
    std::ofstream out(path);
    out.precision(9);
    out << "h = " << h << ";\n";
    int point = 0, curve = 0, loop = 0;
    std::vector<int> loops;
    if (!polygon.empty()) {
        const int first = point + 1;
        for (const auto& p : polygon)
            out << "Point(" << ++point << ") = {" << p.first << ", " << p.second << ", 0, h};\n";
        const int firstCurve = curve + 1;
        for (std::size_t i = 0; i < polygon.size(); ++i)
            out << "Line(" << ++curve << ") = {" << first + int(i) << ", " << first + int((i + 1) % polygon.size())
                << "};\n";
        out << "Curve Loop(" << ++loop << ") = {";
        for (int c = firstCurve; c <= curve; ++c)
            out << c << (c < curve ? ", " : "};\n");
        loops.push_back(loop);
    }
    for (const Circle& c : circles) {
        const int centre = ++point;
        out << "Point(" << centre << ") = {" << c.cx << ", " << c.cy << ", 0, h};\n";
        const int first = point + 1;
        for (int k = 0; k < 4; ++k)
            out << "Point(" << ++point << ") = {" << c.cx + c.r * std::cos(kPi / 2 * k) << ", "
                << c.cy + c.r * std::sin(kPi / 2 * k) << ", 0, h};\n";
        const int firstCurve = curve + 1;
        for (int k = 0; k < 4; ++k)
            out << "Circle(" << ++curve << ") = {" << first + k << ", " << centre << ", " << first + (k + 1) % 4
                << "};\n";
        out << "Curve Loop(" << ++loop << ") = {" << firstCurve << ", " << firstCurve + 1 << ", " << firstCurve + 2
            << ", " << firstCurve + 3 << "};\n";
        loops.push_back(loop);
    }
    out << "Plane Surface(1) = {";
    for (std::size_t i = 0; i < loops.size(); ++i)
        out << loops[i] << (i + 1 < loops.size() ? ", " : "};\n");
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "C");
    if (argc < 3) {
        std::fprintf(stderr, "usage: MeshBenchModels OUTDIR H...\n");
        return 2;
    }
    const std::string dir = argv[1];
    for (int i = 2; i < argc; ++i) {
        const std::string tag = argv[i];
        const double h = std::strtod(argv[i], nullptr);
        if (!(h > 0)) {
            std::fprintf(stderr, "MeshBenchModels: bad size %s\n", argv[i]);
            return 2;
        }
        // The annulus: the outer circle (the region) and the inner one (its hole).
        const std::vector<Circle> annulus{{0, 0, 4}, {0, 0, 1}};
        // The plate and its holes.
        const std::vector<std::pair<double, double>> plate{{0, 0}, {20, 0}, {20, 10}, {0, 10}};
        std::vector<Circle> holes;
        for (int row = 0; row < 5; ++row)
            for (int col = 0; col < 10; ++col)
                holes.push_back({1.0 + 2.0 * col, 1.0 + 2.0 * row, 0.4});
        bool ok = WriteModel(dir + "/annulus-" + tag + ".mod", {}, annulus, static_cast<float>(h), 2.5f, 0.0f) &&
                  WriteGeo(dir + "/annulus-" + tag + ".geo", {}, annulus, h) &&
                  WriteModel(dir + "/plate-" + tag + ".mod", plate, holes, static_cast<float>(h), 0.2f, 0.2f) &&
                  WriteGeo(dir + "/plate-" + tag + ".geo", plate, holes, h);
        if (!ok) {
            std::fprintf(stderr, "MeshBenchModels: cannot write the models for %s\n", argv[i]);
            return 1;
        }
    }
    return 0;
}
