// The DXF import tests' drawings, written as text group by group, and their
// fixture: a new model, a drawing imported into it from a file.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "ModelTestSupport.h"
#include "model/DxfImport.h"
#include "support/TempDir.h"
#include "support/TestUi.h"

namespace dxftest {

using modeltest::Drawing;

// A DXF text built group by group.
class Dxf {
public:
    // Writes one group as two lines, the code and then the value, and returns the object so that
    // calls can be chained. G(70, "0") takes this overload; a number takes the one below, which
    // formats it and comes back here.
    Dxf& G(int code, const std::string& value)
    {
        m_text += std::to_string(code) + "\n" + value + "\n";
        return *this;
    }
    Dxf& G(int code, double value)
    {
        // Seventeen significant digits bring a double back unchanged when it is read again, and
        // the longest such text fits easily in 64 characters.
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.17g", value);
        return G(code, std::string(buf));
    }
    Dxf& Header(double x0, double y0, double x1, double y1)
    {
        return G(0, "SECTION").G(2, "HEADER").G(9, "$ACADVER").G(1, "AC1009").G(9, "$EXTMIN").G(10, x0).G(20, y0)
            .G(30, 0.0).G(9, "$EXTMAX").G(10, x1).G(20, y1).G(30, 0.0).G(0, "ENDSEC");
    }
    // Leaves out $EXTMIN and $EXTMAX, so the text states no drawing extents at all.
    Dxf& EmptyHeader() { return G(0, "SECTION").G(2, "HEADER").G(9, "$ACADVER").G(1, "AC1009").G(0, "ENDSEC"); }
    Dxf& BeginBlocks() { return G(0, "SECTION").G(2, "BLOCKS"); }
    Dxf& Block(const std::string& name, double bx = 0, double by = 0)
    {
        // The base point goes into groups 10 and 20. The block stays open: the entities added next
        // belong to it until EndBlock().
        return G(0, "BLOCK").G(8, "0").G(2, name).G(70, "0").G(10, bx).G(20, by).G(30, 0.0).G(3, name);
    }
    Dxf& EndBlock() { return G(0, "ENDBLK").G(8, "0"); }
    Dxf& EndSection() { return G(0, "ENDSEC"); }
    Dxf& BeginEntities() { return G(0, "SECTION").G(2, "ENTITIES"); }
    // Closes the section still open before ending the file, so EndSection() must not be called
    // just before it.
    Dxf& End() { return G(0, "ENDSEC").G(0, "EOF"); }

    Dxf& Line(double x1, double y1, double x2, double y2)
    {
        return G(0, "LINE").G(8, "0").G(10, x1).G(20, y1).G(30, 0.0).G(11, x2).G(21, y2).G(31, 0.0);
    }
    Dxf& Arc(double cx, double cy, double r, double a1, double a2)
    {
        // The angles are in degrees, and the arc runs counter-clockwise from a1 to a2.
        return G(0, "ARC").G(8, "0").G(10, cx).G(20, cy).G(30, 0.0).G(40, r).G(50, a1).G(51, a2);
    }
    Dxf& Circle(double cx, double cy, double r) { return G(0, "CIRCLE").G(8, "0").G(10, cx).G(20, cy).G(40, r); }
    Dxf& Point(double x, double y) { return G(0, "POINT").G(8, "0").G(10, x).G(20, y); }
    Dxf& Insert(const std::string& name, double x, double y, double sx = 1, double sy = 1, double rot = 0)
    {
        return G(0, "INSERT").G(8, "0").G(2, name).G(10, x).G(20, y).G(41, sx).G(42, sy).G(50, rot);
    }
    // Group 66 announces that vertices follow, so Vertex() or FlaggedVertex() calls and then
    // SeqEnd() have to come next.
    Dxf& Polyline(int flags) { return G(0, "POLYLINE").G(8, "0").G(66, "1").G(10, 0.0).G(20, 0.0).G(70, std::to_string(flags)); }
    Dxf& Vertex(double x, double y, double bulge = 0, const char* lineType = nullptr)
    {
        G(0, "VERTEX").G(8, "0").G(10, x).G(20, y);
        // A straight segment gets no group 42 at all, rather than one with the value 0.
        if (bulge != 0)
            G(42, bulge);
        if (lineType)
            G(6, lineType);
        return *this;
    }
    // A polyline vertex with its own flags (group 70).
    Dxf& FlaggedVertex(double x, double y, int flags) { return G(0, "VERTEX").G(8, "0").G(10, x).G(20, y).G(70, std::to_string(flags)); }
    Dxf& SeqEnd() { return G(0, "SEQEND").G(8, "0"); }
    // The extrusion direction of the entity just begun.
    Dxf& Extrusion(double nx, double ny, double nz) { return G(210, nx).G(220, ny).G(230, nz); }

    const std::string& Text() const { return m_text; }

private:
    std::string m_text;
};

class DxfImportTest : public testing::Test, public Drawing {
protected:
    CDxfImportReport Import(const std::string& text)
    {
        // Each import writes the same file name, so a second one in a test replaces the first
        // text, while doc stays the same object.
        const std::string path = m_dir.File("drawing.dxf");
        fwtest::WriteBytes(path, text);
        return ImportDxf(doc, path);
    }
    CDxfImportReport Import(const Dxf& dxf) { return Import(dxf.Text()); }

    int ArcCount() const
    {
        int n = 0;
        for (const CModelEdge* e : Edges())
            n += IsArc(e);
        return n;
    }
    bool Inside(float x, float y) const { return doc.BlockAtPoint(x, y) != doc.m_pOuterBlock; }
    bool HasVertex(float x, float y, double tol = 1e-4) const
    {
        // The tolerance applies to x and y separately. Floats near 1000 lie about 6e-5 apart, so
        // the default of 1e-4 leaves little room there.
        for (const CModelVertex* v : Vertices())
            if (std::fabs(v->x - x) <= tol && std::fabs(v->y - y) <= tol)
                return true;
        return false;
    }

    fwtest::TempDir m_dir;
};

}  // namespace dxftest
