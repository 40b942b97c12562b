// Hand-made meshes for tests and benchmarks of the model file: a block is
// given a triangulation over its boundary nodes (BoundaryRing.h) and chosen
// inner points, with the mesh edges, rings and flags that the mesher leaves:
// the B boundary segments first (mesh edge i leaves boundary node i by its
// side 0), the sides leaving each node linked clockwise, the block flagged
// meshed and the edges and vertices of its contour flagged as carrying mesh
// nodes, and the model's mesh-node total kept.
//
// Plain C++ (no test framework): the benchmarks use it too.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <stdexcept>
#include <utility>
#include <vector>

#include "model/BoundaryRing.h"
#include "model/EdgeDiscretisation.h"
#include "model/ModelDoc.h"

namespace meshfixture {

// Nodes 0..B-1 are the block's boundary nodes in boundary order, B.. the
// inner points.  Triangles are counter-clockwise.  Returns B.
inline int MeshBlock(CModelDoc& doc, CModelBlock* b, const std::vector<CPointF>& inner,
                     const std::vector<std::array<int, 3>>& triangles)
{
    CollectBlockBoundaryNodes(nullptr);
    const int B = CollectBlockBoundaryNodes(b);
    if (B <= 0)
        throw std::runtime_error("block without boundary nodes");
    std::vector<CMeshNode*> nodes;
    CItemPoolCursor cur;
    for (void* p = cur.First(BoundaryNodeList()); p; p = cur.Next())
        nodes.push_back(static_cast<CMeshNode*>(p));
    for (const CPointF& q : inner) {
        auto* n = static_cast<CMeshNode*>(b->pMeshNodes->Alloc());
        n->x = q.x;
        n->y = q.y;
        nodes.push_back(n);
    }

    // Mesh edges: boundary segments first, then the triangles' other sides.
    std::vector<std::pair<int, int>> edges;  // side 0 runs first -> second
    std::map<std::pair<int, int>, int> known;
    auto add = [&](int u, int v) {
        const std::pair<int, int> key(std::min(u, v), std::max(u, v));
        if (known.count(key))
            return;
        known[key] = static_cast<int>(edges.size());
        edges.emplace_back(u, v);
    };
    for (int i = 0; i < B; ++i)
        add(i, (i + 1) % B);
    for (const auto& t : triangles)
        for (int k = 0; k < 3; ++k)
            add(t[static_cast<std::size_t>(k)], t[static_cast<std::size_t>((k + 1) % 3)]);

    std::vector<CMeshEdge*> mesh;
    for (std::size_t k = 0; k < edges.size(); ++k)
        mesh.push_back(static_cast<CMeshEdge*>(b->pMeshEdges->Alloc()));
    // Sides leaving each node, by angle.
    std::vector<std::vector<std::pair<double, CMeshSide*>>> out(nodes.size());
    for (std::size_t k = 0; k < edges.size(); ++k) {
        const auto [u, v] = edges[k];
        CMeshEdge* m = mesh[k];
        m->side[0].nSide = 0;
        m->side[1].nSide = 1;
        m->side[0].pNode = nodes[static_cast<std::size_t>(v)];
        m->side[1].pNode = nodes[static_cast<std::size_t>(u)];
        const CMeshNode* a = nodes[static_cast<std::size_t>(u)];
        const CMeshNode* c = nodes[static_cast<std::size_t>(v)];
        out[static_cast<std::size_t>(u)].emplace_back(std::atan2(double(c->y) - a->y, double(c->x) - a->x), &m->side[0]);
        out[static_cast<std::size_t>(v)].emplace_back(std::atan2(double(a->y) - c->y, double(a->x) - c->x), &m->side[1]);
    }
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        auto& ring = out[i];
        // Clockwise: decreasing angle.
        std::sort(ring.begin(), ring.end(), [](const auto& p, const auto& q) { return p.first > q.first; });
        for (std::size_t k = 0; k < ring.size(); ++k)
            ring[k].second->pNext = ring[(k + 1) % ring.size()].second;
        nodes[i]->pSide = ring.empty() ? nullptr : ring.front().second;
    }

    b->nMeshEdges = static_cast<std::uint16_t>(edges.size());
    b->nInnerNodes = static_cast<std::uint16_t>(inner.size());
    b->nFlags |= BF_MESHED;
    doc.m_nMeshNodes += static_cast<int>(inner.size());
    CEdgeSide* s = b->pStart;
    do {
        CModelEdge* e = EdgeOf(s);
        if (!(e->nFlags & EF_MESHNODES)) {
            e->nFlags |= EF_MESHNODES;
            doc.m_nMeshNodes += CountEdgeNodes(e, nullptr);
        }
        CModelVertex* v = Origin(s);
        if (!(v->nFlags & VF_MESHNODE)) {
            v->nFlags |= VF_MESHNODE;
            ++doc.m_nMeshNodes;
        }
        s = NextInContour(s);
    } while (s != b->pStart);
    doc.SetModifiedFlag();
    return B;
}

// One inner node at the mean of the boundary nodes, joined to every boundary
// segment: for blocks that are star-shaped from that point.
inline int MeshFan(CModelDoc& doc, CModelBlock* b)
{
    CollectBlockBoundaryNodes(nullptr);
    const int B = CollectBlockBoundaryNodes(b);
    double sx = 0.0, sy = 0.0;
    CItemPoolCursor cur;
    for (void* p = cur.First(BoundaryNodeList()); p; p = cur.Next()) {
        sx += static_cast<CMeshNode*>(p)->x;
        sy += static_cast<CMeshNode*>(p)->y;
    }
    std::vector<std::array<int, 3>> triangles;
    for (int i = 0; i < B; ++i)
        triangles.push_back({i, (i + 1) % B, B});
    return MeshBlock(doc, b, {CPointF(static_cast<float>(sx / B), static_cast<float>(sy / B))}, triangles);
}

// A structured mesh of an axis-aligned rectangular block whose horizontal
// edges carry nx - 1 and vertical edges ny - 1 equally spaced nodes (each side
// of the rectangle one edge): every cell cut by its rising diagonal.
inline int MeshGrid(CModelDoc& doc, CModelBlock* b, int nx, int ny)
{
    CollectBlockBoundaryNodes(nullptr);
    const int B = CollectBlockBoundaryNodes(b);
    std::vector<const CMeshNode*> boundary;
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    CItemPoolCursor cur;
    for (void* p = cur.First(BoundaryNodeList()); p; p = cur.Next()) {
        const auto* n = static_cast<const CMeshNode*>(p);
        boundary.push_back(n);
        x0 = std::min(x0, double(n->x));
        x1 = std::max(x1, double(n->x));
        y0 = std::min(y0, double(n->y));
        y1 = std::max(y1, double(n->y));
    }
    if (B != 2 * (nx + ny))
        throw std::runtime_error("the rectangle's edges do not carry the grid's nodes");
    std::vector<int> id(static_cast<std::size_t>((nx + 1) * (ny + 1)), -1);
    auto at = [&](int i, int j) -> int& { return id[static_cast<std::size_t>(j * (nx + 1) + i)]; };
    for (int k = 0; k < B; ++k) {
        const int i = static_cast<int>(std::lround((boundary[static_cast<std::size_t>(k)]->x - x0) / (x1 - x0) * nx));
        const int j = static_cast<int>(std::lround((boundary[static_cast<std::size_t>(k)]->y - y0) / (y1 - y0) * ny));
        at(i, j) = k;
    }
    std::vector<CPointF> inner;
    for (int j = 1; j < ny; ++j)
        for (int i = 1; i < nx; ++i) {
            at(i, j) = B + static_cast<int>(inner.size());
            inner.emplace_back(static_cast<float>(x0 + (x1 - x0) * i / nx), static_cast<float>(y0 + (y1 - y0) * j / ny));
        }
    std::vector<std::array<int, 3>> triangles;
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            triangles.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
            triangles.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
        }
    return MeshBlock(doc, b, inner, triangles);
}

// Empty string when, for every mesh edge of a meshed block, the triangle on
// the left of side 1 (from the node of side 0 to the node of side 1, third
// node H at the end of side 1's next side) is positively oriented:
// (A - H) x (B - H) > 0 with A the node of side 1 and B that of side 0.  The
// block's boundary nodes must be in the shared list.
inline std::string CheckMeshOrientation(const CModelBlock* b)
{
    std::string problems;
    CItemPoolCursor cur;
    int k = 0;
    for (void* p = cur.First(*b->pMeshEdges); p; p = cur.Next(), ++k) {
        const auto* m = static_cast<const CMeshEdge*>(p);
        const CMeshNode* A = m->side[1].pNode;
        const CMeshNode* Bn = m->side[0].pNode;
        const CMeshNode* H = m->side[1].pNext ? m->side[1].pNext->pNode : nullptr;
        if (!A || !Bn || !H) {
            problems += "mesh edge " + std::to_string(k) + " has a side without node\n";
            continue;
        }
        const double cross = (double(A->x) - H->x) * (double(Bn->y) - H->y) - (double(A->y) - H->y) * (double(Bn->x) - H->x);
        if (!(cross > 0.0))
            problems += "mesh edge " + std::to_string(k) + ": triangle not positive\n";
    }
    return problems;
}

}  // namespace meshfixture
