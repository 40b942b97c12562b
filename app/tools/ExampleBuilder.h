// The tools the example problems are built with: a model under
// construction (vertices, straight and arc edges, labels, the mesh), the
// saving of a problem's data and problem files beside its model, new labels,
// and the steel and symmetry edges the stress examples share.
#pragma once

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "data/DataDoc.h"
#include "data/LabelKind.h"
#include "data/LabelList.h"
#include "data/MaterialCurve.h"
#include "data/PropertyStream.h"
#include "data/PropertyTags.h"
#include "data/HarmonicProps.h"
#include "data/ScalarProps.h"
#include "data/StressProps.h"
#include "model/MeshBuilder.h"
#include "model/ModelDoc.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/ConsoleUi.h"
#include "platform/core/Errors.h"
#include "shell/ProblemFile.h"

namespace vmexamples {

constexpr double kPi = 3.14159265358979323846;
constexpr double kEps0 = 8.854187817e-12;
constexpr double kMu0 = 4e-7 * kPi;

// A model under construction.
class ModelBuilder {
public:
    ModelBuilder()
    {
        m_doc.SetAutoDelete(false);
        m_doc.OnNewDocument();
    }
    CModelVertex* V(double x, double y) { return m_doc.AddVertex(static_cast<float>(x), static_cast<float>(y), Tol()); }
    void Line(double x0, double y0, double x1, double y1) { m_doc.AddEdge(V(x0, y0), V(x1, y1), 0.0, Tol()); }
    // A circle of four quarter arcs, counter-clockwise from angle 0.
    void Circle(double cx, double cy, double r)
    {
        for (int k = 0; k < 4; ++k) {
            const double t0 = kPi / 2 * k, t1 = kPi / 2 * (k + 1);
            m_doc.AddEdge(V(cx + r * std::cos(t0), cy + r * std::sin(t0)), V(cx + r * std::cos(t1), cy + r * std::sin(t1)),
                          kPi / 2, Tol());
        }
    }
    // An arc from angle t0 to t1 (counter-clockwise) in quarter arcs at most.
    void Arc(double cx, double cy, double r, double t0, double t1)
    {
        const int parts = static_cast<int>(std::ceil((t1 - t0) / (kPi / 2) - 1e-9));
        const double step = (t1 - t0) / parts;
        for (int k = 0; k < parts; ++k) {
            const double a = t0 + step * k, b = a + step;
            m_doc.AddEdge(V(cx + r * std::cos(a), cy + r * std::sin(a)), V(cx + r * std::cos(b), cy + r * std::sin(b)),
                          step, Tol());
        }
    }
    int Label(const char* name)
    {
        auto* label = static_cast<CModelLabel*>(m_doc.m_labels.Alloc());
        std::snprintf(label->szName, sizeof label->szName, "%s", name);
        return m_doc.m_nLabels++;
    }
    void LabelBlock(double x, double y, int label) { m_doc.BlockAtPoint(static_cast<float>(x), static_cast<float>(y))->nLabel = static_cast<std::int16_t>(label); }
    void LabelEdge(double x, double y, int label)
    {
        CModelEdge* e = m_doc.EdgeAtPoint(static_cast<float>(x), static_cast<float>(y), 0.0);
        if (!e)
            throw fw::TextError("no edge at a labelled point");
        e->nLabel = static_cast<std::int16_t>(label);
    }
    // Every circle quarter of (cx, cy, r) gets the label.
    void LabelCircle(double cx, double cy, double r, int label)
    {
        for (int k = 0; k < 4; ++k)
            LabelEdge(cx + r * std::cos(kPi / 4 + kPi / 2 * k), cy + r * std::sin(kPi / 4 + kPi / 2 * k), label);
    }
    // Spacing at a vertex near (x, y), or at all vertices.
    void Spacing(double h)
    {
        CItemPoolCursor cur;
        for (void* p = cur.First(m_doc.m_vertices); p; p = cur.Next()) {
            auto* v = static_cast<CModelVertex*>(p);
            v->fSpacing = static_cast<float>(h);
            v->nFlags |= VF_USERSPACING;
        }
        m_doc.m_bSpacingDirty = true;
    }
    void SpacingAt(double x, double y, double h)
    {
        CModelVertex* v = m_doc.VertexAtPoint(static_cast<float>(x), static_cast<float>(y), Tol());
        if (!v)
            throw fw::TextError("no vertex at a spacing point");
        v->fSpacing = static_cast<float>(h);
        v->nFlags |= VF_USERSPACING;
        m_doc.m_bSpacingDirty = true;
    }
    // The spacing at the four vertices of a circle made by Circle().
    void SpacingOnCircle(double cx, double cy, double r, double h)
    {
        for (int k = 0; k < 4; ++k)
            SpacingAt(cx + r * std::cos(kPi / 2 * k), cy + r * std::sin(kPi / 2 * k), h);
    }
    void MeshAndSave(const std::string& path, int modelClass)
    {
        CModelProblemSettings settings;
        settings.nClass = modelClass;
        m_doc.ApplyProblemSettings(settings);
        if (BuildMesh(m_doc, nullptr, true) != 0)
            throw fw::TextError("meshing failed: " + path);
        if (!m_doc.OnSaveDocument(path))
            throw fw::TextError("cannot save " + path);
    }

private:
    static double Tol() { return 1e-9; }
    CModelDoc m_doc;
};

inline std::string Ext(int type)
{
    switch (type) {
    case 0: return ".des";
    case 1: return ".dms";
    case 2: return ".dht";
    case 4: return ".dsa";
    case 6: return ".dhe";
    default: return ".dcf";
    }
}

// Saves the data and the problem file `name`.pbm of a problem on the model
// `model`.mod of `dir` (problems linked to each other share their model),
// with `links` (each linked problem named by its file name in `dir`).
struct LinkTo {
    int code;        // LinkForces, LinkTemperature or LinkHeat
    std::string name;
    int type;        // the linked problem's type
};
inline void SaveProblemOn(const std::string& dir, const std::string& name, const std::string& model, int type,
                          int modelClass, CDataDoc& data, int flags = 0, const std::vector<LinkTo>& links = {})
{
    const std::filesystem::path folder = std::filesystem::absolute(dir);
    const std::string base = (folder / name).string();
    if (!data.OnSaveDocument(base + Ext(type)))
        throw fw::TextError("cannot save the data of " + name);
    CProblemSettings s;
    s.m_tTimeStamp = 1;
    s.m_nType = type;
    s.m_nClass = modelClass;
    s.m_nFlags = flags | (links.empty() ? 0 : FlagHasLinks);
    s.m_nPrecision = PrecisionNormal;
    s.m_nUnit = UnitMetres;
    s.m_szModelPath = (folder / (model + ".mod")).string();
    s.m_szDataPath = base + Ext(type);
    for (const LinkTo& link : links) {
        CProblemLink& l = s.m_Links[static_cast<std::size_t>(s.m_nLinks++)];
        l.m_nCode = link.code;
        l.m_szPath = (folder / (link.name + ".pbm")).string();
        l.m_nLinkedType = link.type;
        l.m_fValue = 0;
    }
    fw::WriteFileAtomically(base + ".pbm", WriteProblemFile(s, base + ".pbm"));
}

// Saves the data and the problem file `name`.pbm of a problem on its own
// model `name`.mod of `dir`.
inline void SaveProblem(const std::string& dir, const std::string& name, int type, int modelClass, CDataDoc& data,
                        int flags = 0)
{
    SaveProblemOn(dir, name, name, type, modelClass, data, flags);
}

inline CLabelItem& NewLabel(CDataDoc& data, int kind, const char* name)
{
    return *data.GetLabelList(kind).AddLabel(name);
}

inline void Edge(CDataDoc& data, const char* name, int mode, float value)
{
    CEdgeProps p;
    p.mode = mode;
    if (mode == CEdgeProps::Value)
        p.U0 = value;
    else
        p.surface = value;
    PackEdgeProps(NewLabel(data, LabelEdge, name), p);
}

// Steel for the stress examples.
constexpr float kSteelE = 2.0e11f;
constexpr float kSteelNu = 0.3f;

inline CBlockPropsSA Steel()
{
    CBlockPropsSA steel;
    steel.elastic[kElasticEx] = steel.elastic[kElasticEy] = steel.elastic[kElasticEz] = kSteelE;
    steel.elastic[kElasticNuXY] = steel.elastic[kElasticNuXZ] = steel.elastic[kElasticNuYZ] = kSteelNu;
    steel.elastic[kElasticGXY] = kSteelE / (2 * (1 + kSteelNu));
    return steel;
}

// Symmetry edges of a quarter model: "SymX" holds ux = 0, "SymY" uy = 0.
inline void SymmetryLabels(CDataDoc& data)
{
    CEdgePropsSA x;
    x.fixedX = 1;
    PackEdgePropsSA(NewLabel(data, LabelEdge, "SymX"), x);
    CEdgePropsSA y;
    y.fixedY = 1;
    PackEdgePropsSA(NewLabel(data, LabelEdge, "SymY"), y);
}

}  // namespace vmexamples
