/*
 * Builds small triangle-mesh models in memory and writes them as model file bytes for the solver
 * tests. A model grows in order: vertices, edges between them, blocks that start on a side, then a
 * mesh per block, since each step uses indices or positions from the earlier ones. Nodes have two
 * numberings: local to a block, contour first and interior after, and global over the whole model.
 * Triangles are given in local numbers and are checked only on writing, where they become linked
 * half-edges. Geometry that does not fit together throws std::logic_error.
 */
#include "TestModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

#include "data/PropertyStream.h"
#include "platform/core/Archive.h"

namespace solvertest {

namespace {

// Point k of n equal steps from a to b, computed in double and rounded to float at the end. Edge
// nodes and grid points both come from here, which keeps them close enough for the position match
// in MeshGrid. n must not be 0.
CPointF Lerp(CPointF a, CPointF b, int k, int n)
{
    const double t = static_cast<double>(k) / n;
    return {static_cast<float>(a.x + (static_cast<double>(b.x) - a.x) * t),
            static_cast<float>(a.y + (static_cast<double>(b.y) - a.y) * t)};
}

void Require(bool condition, const char* what)
{
    if (!condition)
        throw std::logic_error(what);
}

// The mesh edges of a block in file form: next-half codes of half 0 and half
// 1 per mesh edge (boundary segments first), and a half leaving each node.
struct EncodedMesh {
    std::vector<std::pair<std::uint16_t, std::uint16_t>> next;
    std::vector<std::uint16_t> nodeHalf;
};

// Nodes 0 to boundary - 1 are the contour in walking order, the interior nodes follow. Triangles
// must be counterclockwise. For the single triangle {0, 1, 2} with no interior node the halves are
// 0: 0->1, 1: 1->0, 2: 1->2, 3: 2->1, 4: 2->0, 5: 0->2, and the resulting pairs are (5, 2), (1,
// 4), (3, 0).
EncodedMesh EncodeMesh(int boundary, int interior, const std::vector<std::array<int, 3>>& triangles)
{
    const int nodes = boundary + interior;
    std::map<std::pair<int, int>, int> half;  // directed (from, to) -> half code
    int meshEdges = 0;
    auto addEdge = [&](int p, int q) {
        half[{p, q}] = 2 * meshEdges;
        half[{q, p}] = 2 * meshEdges + 1;
        ++meshEdges;
    };
    // The contour segments come first, so segment i is mesh edge i and its half 2i runs along the
    // contour.
    for (int i = 0; i < boundary; ++i)
        addEdge(i, (i + 1) % boundary);
    std::map<std::pair<int, int>, int> used;
    for (const auto& t : triangles)
        for (int k = 0; k < 3; ++k) {
            const int p = t[k], q = t[(k + 1) % 3];
            Require(p >= 0 && p < nodes && q >= 0 && q < nodes && p != q, "triangle node out of range");
            if (!half.count({p, q}))
                addEdge(p, q);
            // Two neighbours that are both counterclockwise run through their common edge in
            // opposite directions, so a repeated direction means an overlap or a triangle turned
            // the wrong way.
            Require(++used[{p, q}] == 1, "a directed edge in two triangles");
        }
    // The block lies to the left of its contour: each segment needs a triangle in the walking
    // direction and must have none in the reverse direction.
    for (int i = 0; i < boundary; ++i) {
        Require(used.count({i, (i + 1) % boundary}) == 1, "a boundary segment without its triangle");
        Require(used.count({(i + 1) % boundary, i}) == 0, "a triangle outside the boundary");
    }
    std::vector<int> next(static_cast<std::size_t>(2 * meshEdges), -1);
    // Makes the half a->to the successor of the half a->from. Both leave node a, so following
    // successors circles the node.
    auto link = [&](int a, int from, int to) {
        int& slot = next[static_cast<std::size_t>(half.at({a, from}))];
        Require(slot == -1, "a half with two successors");
        slot = half.at({a, to});
    };
    // Seen from a corner of a counterclockwise triangle, the far side of the corner is followed by
    // the near one, which turns clockwise. Each triangle thus sets one link at each of its
    // corners.
    for (const auto& t : triangles) {
        link(t[0], t[2], t[1]);
        link(t[1], t[0], t[2]);
        link(t[2], t[1], t[0]);
    }
    // No triangle covers the outside of a contour node. This link jumps across it, from the
    // segment ahead to the one behind, and closes the ring.
    for (int i = 0; i < boundary; ++i)
        link(i, (i + 1) % boundary, (i + boundary - 1) % boundary);
    EncodedMesh out;
    for (int m = 0; m < meshEdges; ++m) {
        // An inner edge with a triangle on one side only leaves one of its halves unlinked, so a
        // hole in the mesh is caught here.
        Require(next[2 * m] >= 0 && next[2 * m + 1] >= 0, "a half without successor (not a closed fan)");
        out.next.emplace_back(static_cast<std::uint16_t>(next[2 * m]), static_cast<std::uint16_t>(next[2 * m + 1]));
    }
    out.nodeHalf.assign(static_cast<std::size_t>(nodes), 0xFFFF);
    // The map is sorted by (from, to), so the last write wins and a node keeps the half towards
    // its highest-numbered neighbour. A node that no triangle uses stays at 0xFFFF.
    for (const auto& [key, code] : half)
        out.nodeHalf[static_cast<std::size_t>(key.first)] = static_cast<std::uint16_t>(code);
    return out;
}

}  // namespace

int TestModel::AddVertex(float x, float y, int label)
{
    vertices.push_back({x, y, label});
    return static_cast<int>(vertices.size()) - 1;
}

// Both vertices must already exist, and their positions are used now: moving a vertex later leaves
// the inner nodes behind. `innerNodes` nodes cut the edge into innerNodes + 1 equal segments,
// stored from v0 to v1.
int TestModel::AddEdge(int v0, int v1, int innerNodes, int label)
{
    Edge e{v0, v1, label, {}};
    const CPointF a{vertices[v0].x, vertices[v0].y}, b{vertices[v1].x, vertices[v1].y};
    for (int k = 1; k <= innerNodes; ++k)
        e.inner.push_back(Lerp(a, b, k, innerNodes + 1));
    edges.push_back(e);
    return static_cast<int>(edges.size()) - 1;
}

// `startSide` is a side code, twice the edge index plus 0 when leaving v0 or 1 when leaving v1.
// With a negative value the block has an empty contour.
int TestModel::AddBlock(int startSide, int label)
{
    Block block;
    block.start = startSide;
    block.label = label;
    blocks.push_back(block);
    return static_cast<int>(blocks.size()) - 1;
}

// The `extraUsage` bits are combined on writing with those found from the items that carry the
// label. Names are not compared, so adding a name twice gives two labels.
int TestModel::AddLabel(const std::string& name, int extraUsage)
{
    labels.push_back({name, extraUsage});
    return static_cast<int>(labels.size()) - 1;
}

// The triangles count the nodes of Boundary first and then `interior`. Edges added or subdivided
// afterwards can change the contour and so shift these numbers. Nothing is checked until Write.
void TestModel::SetMesh(int block, std::vector<CPointF> interior, std::vector<std::array<int, 3>> triangles)
{
    Block& b = blocks[static_cast<std::size_t>(block)];
    b.meshed = true;
    b.interior = std::move(interior);
    b.triangles = std::move(triangles);
}

int TestModel::NextSide(int code) const
{
    // The sides leaving the origin of `code`, clockwise: by the angle of
    // their first segment, descending.
    const Edge& e = edges[static_cast<std::size_t>(code / 2)];
    // An even code leaves v0, an odd one leaves v1.
    const int origin = (code % 2 == 0) ? e.v0 : e.v1;
    auto angleOf = [&](int side) {
        const Edge& s = edges[static_cast<std::size_t>(side / 2)];
        const bool forward = side % 2 == 0;
        const Vertex& from = vertices[static_cast<std::size_t>(forward ? s.v0 : s.v1)];
        CPointF to;
        if (!s.inner.empty())
            to = forward ? s.inner.front() : s.inner.back();
        else
            to = {vertices[static_cast<std::size_t>(forward ? s.v1 : s.v0)].x,
                  vertices[static_cast<std::size_t>(forward ? s.v1 : s.v0)].y};
        return std::atan2(static_cast<double>(to.y) - from.y, static_cast<double>(to.x) - from.x);
    };
    // Example from TwoSquares: the sides leaving vertex 1 are 1 (to the left, angle pi), 12 (up,
    // pi/2) and 2 (to the right, 0), in this order after sorting. So 1 is followed by 12, and 2
    // wraps round to 1. A side alone at its vertex, as at the tip of a slit, is its own successor.
    std::vector<int> ring;
    for (int i = 0; i < static_cast<int>(edges.size()); ++i) {
        if (edges[static_cast<std::size_t>(i)].v0 == origin)
            ring.push_back(2 * i);
        if (edges[static_cast<std::size_t>(i)].v1 == origin)
            ring.push_back(2 * i + 1);
    }
    std::sort(ring.begin(), ring.end(), [&](int a, int b) { return angleOf(a) > angleOf(b); });
    const auto at = std::find(ring.begin(), ring.end(), code);
    return *(at + 1 == ring.end() ? ring.begin() : at + 1);
}

// Walks the contour from the start side with the block on the left. Each side adds its origin
// vertex and its inner nodes, while the end vertex is left to the next side. Where the contour
// runs up and down a slit, the same point appears twice and gets two local numbers.
std::vector<TestModel::BoundaryNode> TestModel::Boundary(int block) const
{
    std::vector<BoundaryNode> out;
    const int start = blocks[static_cast<std::size_t>(block)].start;
    if (start < 0 || blocks[static_cast<std::size_t>(block)].point)
        return out;
    int s = start;
    int guard = 0;
    do {
        // A contour uses each edge at most once per direction, so more steps than that mean the
        // walk never returns to its start.
        Require(++guard <= 2 * static_cast<int>(edges.size()), "a contour that does not close");
        const int e = s / 2;
        const Edge& edge = edges[static_cast<std::size_t>(e)];
        const int origin = (s % 2 == 0) ? edge.v0 : edge.v1;
        const Vertex& v = vertices[static_cast<std::size_t>(origin)];
        out.push_back({{v.x, v.y}, origin, -1, -1});
        const int n = static_cast<int>(edge.inner.size());
        for (int i = 0; i < n; ++i) {
            // Walked from v1, the inner nodes come in reverse, but `k` stays the index in the
            // edge's own order, as EdgeNode expects.
            const int k = (s % 2 == 0) ? i : n - 1 - i;
            out.push_back({edge.inner[static_cast<std::size_t>(k)], -1, e, k});
        }
        // `s ^ 1` is the same edge seen from the vertex just reached, and the next side clockwise
        // from it is the sharpest left turn. In TwoSquares the left block gives 0, 12, 8, 10 and
        // then 0 again.
        s = NextSide(s ^ 1);
    } while (s != start);
    return out;
}

// Global numbers run through the vertices, then the inner nodes edge by edge, then the interiors
// block by block. InteriorNode and NodePosition must keep to the same order.
int TestModel::EdgeNode(int edge, int k) const
{
    int node = static_cast<int>(vertices.size());
    for (int e = 0; e < edge; ++e)
        node += static_cast<int>(edges[static_cast<std::size_t>(e)].inner.size());
    return node + k;
}

int TestModel::InteriorNode(int block, int i) const
{
    int node = EdgeNode(static_cast<int>(edges.size()), 0);
    for (int b = 0; b < block; ++b)
        node += static_cast<int>(blocks[static_cast<std::size_t>(b)].interior.size());
    return node + i;
}

// One past the last block, so the first number that no node has.
int TestModel::NodeCount() const { return InteriorNode(static_cast<int>(blocks.size()), 0); }

CPointF TestModel::NodePosition(int node) const
{
    if (node < static_cast<int>(vertices.size()))
        return {vertices[static_cast<std::size_t>(node)].x, vertices[static_cast<std::size_t>(node)].y};
    int first = static_cast<int>(vertices.size());
    for (const Edge& e : edges) {
        if (node < first + static_cast<int>(e.inner.size()))
            return e.inner[static_cast<std::size_t>(node - first)];
        first += static_cast<int>(e.inner.size());
    }
    for (const Block& b : blocks) {
        if (node < first + static_cast<int>(b.interior.size()))
            return b.interior[static_cast<std::size_t>(node - first)];
        first += static_cast<int>(b.interior.size());
    }
    throw std::logic_error("no such node");
}

// Both copies of a slit node map to one global node: in SlitSquare the local nodes 1 and 5 become
// vertex 1.
std::vector<std::array<int, 3>> TestModel::GlobalTriangles(int block) const
{
    const std::vector<BoundaryNode> boundary = Boundary(block);
    auto global = [&](int local) {
        if (local < static_cast<int>(boundary.size())) {
            const BoundaryNode& n = boundary[static_cast<std::size_t>(local)];
            return n.vertex >= 0 ? VertexNode(n.vertex) : EdgeNode(n.edge, n.k);
        }
        return InteriorNode(block, local - static_cast<int>(boundary.size()));
    };
    std::vector<std::array<int, 3>> out;
    for (const auto& t : blocks[static_cast<std::size_t>(block)].triangles)
        out.push_back({global(t[0]), global(t[1]), global(t[2])});
    return out;
}

// Writes the signature, header, edge, vertex and block records, edge inner nodes, block meshes and
// labels, in this order. Counts come from the lists themselves. Throws if a contour or mesh is not
// consistent.
std::vector<std::uint8_t> TestModel::Write() const
{
    fw::ArchiveWriter w;
    w.Bytes("EM 300", 6);
    std::vector<int> usage(labels.size(), 0);
    for (std::size_t i = 0; i < labels.size(); ++i)
        usage[i] = labels[i].extraUsage;
    // The usage bits tell what kind of item carries a label: 1 block, 2 edge, 4 vertex. A label on
    // both an edge and a vertex gets 6.
    for (const Block& b : blocks)
        if (b.label >= 0)
            usage[static_cast<std::size_t>(b.label)] |= 1;
    for (const Edge& e : edges)
        if (e.label >= 0)
            usage[static_cast<std::size_t>(e.label)] |= 2;
    for (const Vertex& v : vertices)
        if (v.label >= 0)
            usage[static_cast<std::size_t>(v.label)] |= 4;

    // Header.
    w.I32(0);
    w.I16(static_cast<std::int16_t>(modelClass));
    w.I16(static_cast<std::int16_t>(edges.size()));
    w.I16(static_cast<std::int16_t>(vertices.size()));
    w.I16(static_cast<std::int16_t>(blocks.size()));
    w.I16(static_cast<std::int16_t>(labels.size()));
    // The label table comes last and its position is not known yet, so a zero holds the place
    // until the patch near the end.
    const std::size_t labelOffsetAt = w.Position();
    w.I32(0);
    for (int i = 0; i < 4; ++i)
        w.F32(0);
    w.F64(1.0);
    w.I16(0);
    w.I32(NodeCount());
    w.I32(0);
    w.I32(0);
    w.I16(0);

    for (std::size_t i = 0; i < edges.size(); ++i) {
        const Edge& e = edges[i];
        w.U16(e.inner.empty() ? 0 : 2);
        w.F32(0);
        w.F32(0);
        w.F32(0);
        w.I16(static_cast<std::int16_t>(e.inner.size()));
        w.I16(static_cast<std::int16_t>(e.label));
        // The successors of both sides are stored, each turning about its own end: edge 0 of
        // TwoSquares gets 11 at v0 and 12 at v1.
        w.I16(static_cast<std::int16_t>(NextSide(SideCode(static_cast<int>(i), 0))));
        w.I16(static_cast<std::int16_t>(NextSide(SideCode(static_cast<int>(i), 1))));
    }
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        const Vertex& v = vertices[i];
        // Any side leaving the vertex will do to enter its ring, and the first edge found supplies
        // it. A vertex without edges keeps -1.
        int side = -1;
        for (std::size_t e = 0; e < edges.size() && side < 0; ++e) {
            if (edges[e].v0 == static_cast<int>(i))
                side = SideCode(static_cast<int>(e), 0);
            else if (edges[e].v1 == static_cast<int>(i))
                side = SideCode(static_cast<int>(e), 1);
        }
        w.U16(0);
        w.F32(v.x);
        w.F32(v.y);
        w.I16(static_cast<std::int16_t>(side));
        w.F32(0);
        w.I16(static_cast<std::int16_t>(v.label));
    }
    // The block records need the mesh edge counts, but the mesh data follows only after all
    // records and edge nodes, so the encoded meshes are kept until then.
    std::vector<EncodedMesh> meshes;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const Block& b = blocks[i];
        const int boundary = static_cast<int>(Boundary(static_cast<int>(i)).size());
        meshes.push_back(b.meshed ? EncodeMesh(boundary, static_cast<int>(b.interior.size()), b.triangles)
                                  : EncodedMesh{});
        w.U16(static_cast<std::uint16_t>((b.meshed ? 4 : 0) | (b.point ? 8 : 0)));
        w.U16(static_cast<std::uint16_t>(b.interior.size()));
        w.U16(static_cast<std::uint16_t>(meshes.back().next.size()));
        w.I16(static_cast<std::int16_t>(b.meshed ? boundary : -1));
        w.I16(-1);
        w.I16(static_cast<std::int16_t>(b.start));
        w.I16(static_cast<std::int16_t>(b.label));
    }
    for (const Edge& e : edges)
        for (const CPointF& p : e.inner) {
            w.F32(p.x);
            w.F32(p.y);
        }
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        if (!blocks[i].meshed)
            continue;
        const int boundary = static_cast<int>(Boundary(static_cast<int>(i)).size());
        for (const auto& [n0, n1] : meshes[i].next) {
            w.U16(n0);
            w.U16(n1);
        }
        // Only interior nodes are written here. Their halves start at index `boundary`, since the
        // contour nodes come first in the local numbering.
        for (std::size_t k = 0; k < blocks[i].interior.size(); ++k) {
            w.F32(blocks[i].interior[k].x);
            w.F32(blocks[i].interior[k].y);
            w.U16(meshes[i].nodeHalf[static_cast<std::size_t>(boundary) + k]);
        }
    }
    w.PatchU32(labelOffsetAt, static_cast<std::uint32_t>(w.Position()));
    for (std::size_t i = 0; i < labels.size(); ++i) {
        w.U16(static_cast<std::uint16_t>(usage[i]));
        // Names fill 16 bytes padded with zeros. Longer ones are cut, and one of exactly 16
        // characters has no terminating zero.
        char name[16] = {};
        labels[i].name.copy(name, sizeof name);
        w.Bytes(name, sizeof name);
    }
    return w.Take();
}

// Fills a rectangular block with nx by ny cells of two triangles each. The contour must already
// have a node at every grid point on the rectangle's rim, so a side of nx cells needs nx - 1
// evenly spaced inner nodes. x0 < x1 and y0 < y1 keep the triangles counterclockwise.
void MeshGrid(TestModel& model, int block, float x0, float y0, float x1, float y1, int nx, int ny)
{
    const std::vector<TestModel::BoundaryNode> boundary = model.Boundary(block);
    std::vector<CPointF> interior;
    std::vector<std::vector<int>> index(static_cast<std::size_t>(nx + 1), std::vector<int>(static_cast<std::size_t>(ny + 1), -1));
    for (int i = 0; i <= nx; ++i)
        for (int j = 0; j <= ny; ++j) {
            const float x = Lerp({x0, y0}, {x1, y0}, i, nx).x;
            const float y = Lerp({x0, y0}, {x0, y1}, j, ny).y;
            int& slot = index[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
            if (i == 0 || j == 0 || i == nx || j == ny) {
                // Rim points reuse the contour's local number, found by position because the walk
                // may start at any corner.
                for (std::size_t b = 0; b < boundary.size(); ++b)
                    if (std::abs(boundary[b].p.x - x) < 1e-6f && std::abs(boundary[b].p.y - y) < 1e-6f)
                        slot = static_cast<int>(b);
                Require(slot >= 0, "grid boundary point not on the block's boundary");
            } else {
                // Interior numbers follow the contour: a 4 by 4 grid has 16 rim nodes, so its 9
                // interior nodes are 16 to 24.
                slot = static_cast<int>(boundary.size() + interior.size());
                interior.push_back({x, y});
            }
        }
    std::vector<std::array<int, 3>> triangles;
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < ny; ++j) {
            const int a = index[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
            const int b = index[static_cast<std::size_t>(i + 1)][static_cast<std::size_t>(j)];
            const int c = index[static_cast<std::size_t>(i + 1)][static_cast<std::size_t>(j + 1)];
            const int d = index[static_cast<std::size_t>(i)][static_cast<std::size_t>(j + 1)];
            // Alternate the diagonals so that the mesh is not all alike.
            if ((i + j) % 2 == 0) {
                triangles.push_back({a, b, c});
                triangles.push_back({a, c, d});
            } else {
                triangles.push_back({a, b, d});
                triangles.push_back({b, c, d});
            }
        }
    model.SetMesh(block, std::move(interior), std::move(triangles));
}

// The squares share edge 6, which the left block walks upwards and the right one downwards, so
// both use the same inner nodes. n - 1 inner nodes per edge give the n segments that MeshGrid
// needs.
TestModel TwoSquares(int n, float y0)
{
    TestModel m;
    const int v0 = m.AddVertex(0, y0), v1 = m.AddVertex(1, y0), v2 = m.AddVertex(2, y0);
    const int v3 = m.AddVertex(2, y0 + 1), v4 = m.AddVertex(1, y0 + 1), v5 = m.AddVertex(0, y0 + 1);
    m.AddEdge(v0, v1, n - 1);  // 0
    m.AddEdge(v1, v2, n - 1);  // 1
    m.AddEdge(v2, v3, n - 1);  // 2
    m.AddEdge(v3, v4, n - 1);  // 3
    m.AddEdge(v4, v5, n - 1);  // 4
    m.AddEdge(v5, v0, n - 1);  // 5
    m.AddEdge(v1, v4, n - 1);  // 6
    const int left = m.AddBlock(SideCode(0, 0), m.AddLabel("Left"));
    const int right = m.AddBlock(SideCode(1, 0), m.AddLabel("Right"));
    m.AddBlock(-1);
    MeshGrid(m, left, 0, y0, 1, y0 + 1, n, n);
    MeshGrid(m, right, 1, y0, 2, y0 + 1, n, n);
    return m;
}

TestModel SlitSquare(float y0)
{
    TestModel m;
    const int a = m.AddVertex(0, y0), b = m.AddVertex(1, y0), c = m.AddVertex(2, y0);
    const int d = m.AddVertex(2, y0 + 2), e = m.AddVertex(0, y0 + 2), tip = m.AddVertex(1, y0 + 1);
    m.AddEdge(a, b);         // 0
    m.AddEdge(b, c);         // 1
    m.AddEdge(c, d);         // 2
    m.AddEdge(d, e);         // 3
    m.AddEdge(e, a);         // 4
    m.AddEdge(b, tip, 1);    // 5: the slit, inner node (1, 0.5)
    const int block = m.AddBlock(SideCode(0, 0), m.AddLabel("Body"));
    m.AddBlock(-1);
    // Boundary: 0 (0,0), 1 (1,0), 2 (1,.5) up, 3 tip, 4 (1,.5) down, 5 (1,0),
    // 6 (2,0), 7 (2,2), 8 (0,2); interior 9 (.5,1), 10 (1.5,1), 11 (1,1.6).
    const float y = y0;
    // Triangles left of the slit use the nodes 1 and 2, those right of it 5 and 4. Mixing the
    // copies would close the slit or fail the checks in EncodeMesh; only the tip, 3, belongs to
    // both sides.
    m.SetMesh(block, {{0.5f, y + 1}, {1.5f, y + 1}, {1.0f, y + 1.6f}},
              {{0, 1, 2}, {0, 2, 9}, {2, 3, 9}, {0, 9, 8}, {3, 11, 9}, {9, 11, 8}, {11, 7, 8},
               {5, 6, 4}, {4, 6, 10}, {3, 4, 10}, {6, 7, 10}, {3, 10, 11}, {10, 7, 11}});
    return m;
}

// Edges with the same name share one label, so {0, "Floor"} and {1, "Floor"} add a single "Floor".
// Only names added in this call are matched, not labels the model already has.
TestModel WithEdgeLabels(TestModel m, const std::map<int, std::string>& names)
{
    std::map<std::string, int> index;
    for (const auto& [edge, name] : names) {
        if (!index.count(name))
            index[name] = m.AddLabel(name);
        m.edges[static_cast<std::size_t>(edge)].label = index[name];
    }
    return m;
}

// The items are appended in the order given, to the library or to the problem's own data. An empty
// list adds a label without properties.
CLabelItem* TestData::Add(int kind, const std::string& name, const std::vector<Item>& items, bool toLibrary)
{
    CDataDoc& doc = toLibrary ? library : data;
    CLabelItem* label = doc.GetLabelList(kind).AddLabel(name);
    for (const Item& item : items)
        AppendFloatItem(*label, item.code, item.values.data(), item.values.size());
    return label;
}

// Also true for a directory.
bool FileExists(const std::string& path) { return std::filesystem::exists(path); }

}  // namespace solvertest
