// Helpers of the model file tests: saving to and loading from bytes, a model
// with every kind of record, and a long polyline built record by record.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "MeshFixture.h"
#include "ModelTestSupport.h"
#include "model/ModelDoc.h"
#include "platform/core/Archive.h"
#include "support/TempDir.h"

namespace modelfiletest {

inline std::vector<std::uint8_t> SaveBytes(CModelDoc& doc)
{
    fw::ArchiveWriter ar;
    doc.Save(ar);
    return ar.Take();
}

inline std::unique_ptr<CModelDoc> LoadBytes(std::vector<std::uint8_t> bytes)
{
    auto doc = std::make_unique<CModelDoc>();
    doc->SetAutoDelete(false);
    fw::ArchiveReader ar(std::move(bytes), "test.mod");
    doc->Load(ar);
    return doc;
}

using fwtest::ReadFileBytes;

inline std::string LabelName(const CModelDoc& doc, int ordinal)
{
    if (ordinal < 0)
        return "-";
    const auto* l = static_cast<const CModelLabel*>(doc.m_labels.GetAt(ordinal));
    return l ? std::string(l->szName) : "?";
}

// A model with a record of every kind: two meshed squares sharing an edge, a
// region with an island and a point vertex, a meshed circle of arcs, labels
// on blocks, an edge and a vertex, an unused label, a user spacing and the
// block flag that is only kept.
class RichModel : public modeltest::ModelTest {
protected:
    void Build()
    {
        AddLabel("unused");
        Polygon({{0, 0}, {2, 0}, {2, 2}, {0, 2}});
        Line(2, 0, 4, 0);
        Line(4, 0, 4, 2);
        Line(4, 2, 2, 2);
        Polygon({{10, 0}, {16, 0}, {16, 6}, {10, 6}});
        Polygon({{12, 2}, {14, 2}, {14, 4}, {12, 4}});
        V(11, 5);
        Circle(20, 3, 1, 4);
        for (CModelVertex* v : Vertices())
            v->fSpacing = 1.0f;
        VertexAt(0, 0)->nFlags |= VF_USERSPACING;
        auto label = [&](const char* name) { return static_cast<std::int16_t>(AddLabel(name)); };
        const std::int16_t left = label("left");
        doc.BlockAtPoint(1, 1)->nLabel = left;
        doc.BlockAtPoint(3, 1)->nLabel = label("right");
        doc.BlockAtPoint(11, 1)->nLabel = label("air");
        doc.BlockAtPoint(11, 1)->nFlags |= BF_FILEFLAG;
        doc.BlockAtPoint(13, 3)->nLabel = label("iron");
        doc.BlockAtPoint(20, 3)->nLabel = left;
        EdgeBetween(0, 0, 2, 0)->nLabel = label("bnd");
        VertexAt(11, 5)->nLabel = label("pt");
        meshfixture::MeshFan(doc, doc.BlockAtPoint(1, 1));
        meshfixture::MeshFan(doc, doc.BlockAtPoint(3, 1));
        meshfixture::MeshFan(doc, doc.BlockAtPoint(20, 3));
    }
};

// An open polyline of n straight edges along the x axis, made record by
// record (the kernel's searches would make a long one slow): one contour
// (a tree, so degenerate) that is a hole of the outer block.
inline void BuildPolyline(CModelDoc& doc, int n)
{
    doc.OnNewDocument();
    std::vector<CModelVertex*> v;
    for (int i = 0; i <= n; ++i) {
        auto* p = static_cast<CModelVertex*>(doc.m_vertices.Alloc());
        p->x = static_cast<float>(i);
        p->nLabel = -1;
        ++doc.m_nVertices;
        v.push_back(p);
    }
    std::vector<CModelEdge*> e;
    for (int i = 0; i < n; ++i) {
        CModelEdge* p = doc.NewEdge();
        p->nLabel = -1;
        p->side[0].nSide = 0;
        p->side[1].nSide = 1;
        p->side[1].pVertex = v[static_cast<std::size_t>(i)];      // start
        p->side[0].pVertex = v[static_cast<std::size_t>(i) + 1];  // end
        e.push_back(p);
    }
    // Rings: the first and last vertex have one side, the others two (the
    // side towards +x and the side back), each the other's next.
    for (int i = 0; i <= n; ++i) {
        CEdgeSide* right = i < n ? &e[static_cast<std::size_t>(i)]->side[0] : nullptr;
        CEdgeSide* left = i > 0 ? &e[static_cast<std::size_t>(i) - 1]->side[1] : nullptr;
        if (right && left) {
            right->pNext = left;
            left->pNext = right;
        } else if (right) {
            right->pNext = right;
        } else {
            left->pNext = left;
        }
        v[static_cast<std::size_t>(i)]->pSide = right ? right : left;
    }
    CModelBlock* hole = doc.NewBlock();
    hole->pOwner = doc.m_pOuterBlock;
    doc.m_pOuterBlock->pNext = hole;
    hole->pStart = &e[0]->side[0];
    CEdgeSide* s = hole->pStart;
    do {
        s->pBlock = hole;
        s = NextInContour(s);
    } while (s != hole->pStart);
    hole->nFlags |= BF_DEGENERATE;
    doc.SetExtent(0.0f, -1.0f, static_cast<float>(n), 1.0f);
}

}  // namespace modelfiletest
