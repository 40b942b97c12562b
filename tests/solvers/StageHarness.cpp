/*
 * Drives one solver stage over a problem written to a temporary folder, and computes a reference
 * system from the same kind of model to hold it against. The constructors write the model file and
 * fill the input, Reset makes a stage and a reader from them, Load runs the steps up to the
 * checks, and Build adds the blocks and numbers the nodes. CondensedOperator and CondensedLoads
 * then read the stage's records back as a dense system in that numbering. AssembleReference works
 * from the triangles alone, and Condense and MergeInto reduce its system without changing its
 * size.
 */
#include "StageHarness.h"

#include <cmath>
#include <stdexcept>

namespace solvertest {

Dense Zeros(int n) { return Dense(static_cast<std::size_t>(n), std::vector<double>(static_cast<std::size_t>(n), 0.0)); }

StageHarness::StageHarness(const TestModel& model, const TestData& data, int problemType, int modelClass)
    : StageHarness(model.Write(), data, problemType, modelClass)
{
    m_testModel = model;
    // A test model is a mesh without the rest of a model (no outer block,
    // no spacings): the document would refuse it.
    m_input.checkModelFile = false;
    // The delegated constructor has already made a stage, before checkModelFile was cleared; this
    // one is made from the final input.
    Reset();
}

// The file must be written and its path set before Reset, which opens it. Only the name of the
// problem file is set here, since the results path follows from it.
StageHarness::StageHarness(const std::vector<std::uint8_t>& modelFile, const TestData& data, int problemType,
                           int modelClass)
{
    const std::string modelPath = m_dir.File("m.mod");
    WriteBytes(modelPath, modelFile);
    m_input.solve.m_nType = problemType;
    m_input.solve.m_nClass = modelClass;
    m_input.solve.m_szModelPath = modelPath;
    m_input.solve.m_szPathName = m_dir.File("p.pbm");
    m_input.solve.m_pData = data.DataSnapshot();
    m_input.solve.m_pLibrary = data.LibrarySnapshot();
    m_resultsPath = m_dir.File("p.res");
    Reset();
}

// Load and BuildBlocks share the one reader, so stage and reader are renewed together. The keys of
// m_global are addresses of the old stage's nodes, so Build must run again before GlobalOf is
// used.
void StageHarness::Reset()
{
    m_stage = std::make_unique<CScalarSolver>(m_input, m_progress);
    m_model = std::make_unique<fw::ArchiveReader>(fw::ArchiveReader::FromFile(m_input.solve.m_szModelPath));
}

void StageHarness::Load(bool anchored)
{
    CScalarSolver& s = *m_stage;
    s.LoadMesh(*m_model);
    s.ResolveLabels();
    s.CheckBlockMeshes();
    s.CheckLabelling();
    s.FreeMeshLabels();
    s.PrescribedVertexValues();
    if (anchored)
        s.CheckBoundaryConditions();
}

void StageHarness::Build(bool anchored)
{
    Load(anchored);
    m_stage->BuildBlocks(*m_model);
    m_global.clear();
    CScalarSolver& s = *m_stage;
    int next = 0;
    for (CSolverVertex& v : s.Vertices())
        m_global[&v] = next++;
    // Inner nodes without records and the interiors of inactive blocks still use up their numbers,
    // so numbering depends on the counts alone. With 6 vertices and two edges of 2 and 3 inner
    // nodes, the second edge gets 8, 9 and 10 even if the first has no nodes.
    for (const CSolverEdge& edge : s.Edges())
        for (int k = 0; k < edge.innerCount; ++k, ++next)
            if (edge.nodes)
                m_global[&edge.nodes[k]] = next;
    for (const CSolverBlock& block : s.Blocks())
        for (int i = 0; i < block.interiorCount; ++i, ++next)
            if (block.flags & CSolverBlock::Active)
                m_global[&block.interior[i]] = next;
    m_nNodes = next;
}

int StageHarness::Run()
{
    return m_stage->Run();
}

int StageHarness::GlobalOf(const CSolverNode* node) const
{
    const auto it = m_global.find(node);
    return it == m_global.end() ? -1 : it->second;
}

namespace {

// Looks up one step only: with 5 to 3 and 3 to 1 in the map, 5 gives 3. A number without an entry
// stands for itself, so the -1 of an unknown node passes through to the caller.
int Map(const std::map<int, int>& representative, int g)
{
    const auto it = representative.find(g);
    return it == representative.end() ? g : it->second;
}

}  // namespace

Dense StageHarness::CondensedOperator(const std::map<int, int>& rep)
{
    CScalarSolver& s = *m_stage;
    Dense k = Zeros(m_nNodes);
    auto add = [&](const CSolverNode* a, const CSolverNode* b, double value) {
        const int ga = Map(rep, GlobalOf(a)), gb = Map(rep, GlobalOf(b));
        if (ga < 0 || gb < 0)
            throw std::logic_error("a record without global number");
        k[static_cast<std::size_t>(ga)][static_cast<std::size_t>(gb)] += value;
    };
    // If rep maps both nodes to one number, both additions land on its diagonal, as merging the
    // two rows and columns requires.
    auto couple = [&](const CSolverNode* a, const CSolverNode* b, double value) {
        add(a, b, value);
        add(b, a, value);
    };
    for (CSolverVertex& v : s.Vertices())
        if (v.vflags & CSolverVertex::Active)
            add(&v, &v, v.diagonal + v.dN);
    for (CSolverEdge& edge : s.Edges()) {
        if (!(edge.flags & CSolverEdge::Active))
            continue;
        const int n = edge.innerCount;
        // An edge without inner nodes couples its two end vertices directly. With two inner nodes
        // the chain is start to node 0, node 0 to node 1, node 1 to end, and each node's own
        // coupling points to its successor.
        const CSolverNode* first = n > 0 ? static_cast<const CSolverNode*>(&edge.nodes[0]) : edge.EndVertex();
        couple(edge.StartVertex(), first, edge.condensed + edge.remainder);
        for (int i = 0; i < n; ++i) {
            const CEdgeNode& node = edge.nodes[i];
            add(&node, &node, node.diagonal + node.dN);
            const CSolverNode* next = i + 1 < n ? static_cast<const CSolverNode*>(&edge.nodes[i + 1]) : edge.EndVertex();
            couple(&node, next, node.cM + node.cN);
        }
    }
    for (CSolverBlock& block : s.Blocks()) {
        if (!(block.flags & CSolverBlock::Active))
            continue;
        const std::vector<CBoundarySlot> slots = s.WalkBoundary(block);
        auto sourceOf = [&](std::uint32_t record) -> const CSolverNode* {
            return slots.at(static_cast<std::size_t>(record)).source;
        };
        for (const auto& link : block.boundaryLinks)
            couple(sourceOf(link.boundary), sourceOf(link.other), link.a);
        // Column by column of the boundary records: -B A^-1 B^T.
        std::vector<double> w;
        // Column q of B^T is gathered in w, solved in place and multiplied by each link. One
        // interior node with diagonal 4 and links -1 and -2 gives w = -0.25 for the first record,
        // so its column receives -0.25 and -0.5. Every record gets its own pass, hence add and not
        // couple, which would count the pairs twice.
        for (std::size_t q = 0; q < slots.size(); ++q) {
            w.assign(block.factor.Size(), 0.0);
            bool any = false;
            for (const auto& link : block.interiorLinks)
                if (link.boundary == q) {
                    w[link.other] += link.a;
                    any = true;
                }
            if (!any)
                continue;
            block.factor.Solve(w.data());
            for (const auto& link : block.interiorLinks)
                add(sourceOf(link.boundary), slots[q].source, -link.a * w[link.other]);
        }
    }
    return k;
}

std::vector<double> StageHarness::CondensedLoads(const std::map<int, int>& rep)
{
    CScalarSolver& s = *m_stage;
    std::vector<double> g(static_cast<std::size_t>(m_nNodes), 0.0);
    auto add = [&](const CSolverNode* a, double value) {
        g[static_cast<std::size_t>(Map(rep, GlobalOf(a)))] += value;
    };
    for (CSolverVertex& v : s.Vertices())
        if (v.vflags & CSolverVertex::Active)
            add(&v, v.b);
    for (CSolverEdge& edge : s.Edges())
        if (edge.flags & CSolverEdge::Active)
            for (int i = 0; i < edge.innerCount; ++i)
                add(&edge.nodes[i], edge.nodes[i].b);
    for (CSolverBlock& block : s.Blocks()) {
        if (!(block.flags & CSolverBlock::Active))
            continue;
        const std::vector<CBoundarySlot> slots = s.WalkBoundary(block);
        std::vector<double> w(block.factor.Size());
        // The right side follows the factor's own node order, which is also what link.other
        // indexes. An interior load of 8 with diagonal 4 and a link of -1 solves to 2 and adds 2
        // to the boundary node.
        for (std::size_t i = 0; i < w.size(); ++i)
            w[i] = block.factor.NodeAt(i)->b;
        block.factor.Solve(w.data());
        for (const auto& link : block.interiorLinks)
            add(slots.at(static_cast<std::size_t>(link.boundary)).source, -link.a * w[link.other]);
    }
    return g;
}

Reference AssembleReference(const TestModel& model, const std::map<int, RefMaterial>& blockMaterial,
                            int problemType, int modelClass)
{
    const int n = model.NodeCount();
    Reference ref{Zeros(n), std::vector<double>(static_cast<std::size_t>(n), 0.0)};
    const bool axisymmetric = modelClass == 1;
    const bool magnetic = problemType == 1;
    std::map<std::pair<int, int>, double> edgeWeights;  // plane weights, for axisymmetric magnetostatics
    for (const auto& [block, mat] : blockMaterial) {
        for (const auto& t : model.GlobalTriangles(block)) {
            CPointD p[3];
            for (int i = 0; i < 3; ++i)
                p[i] = model.NodePosition(t[static_cast<std::size_t>(i)]);
            // Twice the signed area: a counterclockwise triangle counts positive, a clockwise one
            // would subtract its contribution, and a degenerate one would divide by zero below.
            const double area2 = (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[1].y - p[0].y) * (p[2].x - p[0].x);
            const double area = area2 / 2;
            CPointD grad[3];
            for (int i = 0; i < 3; ++i) {
                const CPointD& a = p[(i + 1) % 3];
                const CPointD& b = p[(i + 2) % 3];
                grad[i] = {(a.y - b.y) / area2, (b.x - a.x) / area2};
            }
            // The material tensor: kx along the first material axis.
            double txx = mat.kx, tyy = mat.ky, txy = 0;
            if (mat.polar && mat.kx != mat.ky) {
                // The sum of the corners has the direction of the centroid, which is all that is
                // needed. For a centroid on the y axis, ux = 0 and uy = 1, so txx becomes ky and
                // tyy becomes kx. At the origin there is no direction and the unrotated tensor
                // stays.
                const CPointD c = p[0] + p[1] + p[2];
                const double len = std::hypot(c.x, c.y);
                if (len > 0) {
                    const double ux = c.x / len, uy = c.y / len;
                    txx = mat.kx * ux * ux + mat.ky * uy * uy;
                    tyy = mat.kx * uy * uy + mat.ky * ux * ux;
                    txy = (mat.kx - mat.ky) * ux * uy;
                }
            }
            const double rc = (p[0].y + p[1].y + p[2].y) / 3;
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) {
                    double kij = area * (grad[i].x * (txx * grad[j].x + txy * grad[j].y) +
                                         grad[i].y * (txy * grad[j].x + tyy * grad[j].y));
                    const int gi = t[static_cast<std::size_t>(i)], gj = t[static_cast<std::size_t>(j)];
                    if (axisymmetric && magnetic) {
                        // The matrix is symmetric, so i < j takes each side once per triangle; the
                        // ordered key lets neighbouring triangles add to the same side.
                        if (i < j)
                            edgeWeights[{std::min(gi, gj), std::max(gi, gj)}] += -kij;
                        continue;
                    }
                    if (axisymmetric)
                        kij *= rc;
                    ref.k[static_cast<std::size_t>(gi)][static_cast<std::size_t>(gj)] += kij;
                }
            for (int i = 0; i < 3; ++i) {
                const double ri = p[i].y, rj = p[(i + 1) % 3].y, rk = p[(i + 2) % 3].y;
                // The radius is y and varies linearly over the triangle, so each corner is
                // weighted by its own radius twice. With equal radii r this becomes area * source
                // * r / 3.
                const double load = (axisymmetric && !magnetic) ? area * mat.source * (2 * ri + rj + rk) / 12
                                                                : area * mat.source / 3;
                ref.f[static_cast<std::size_t>(t[static_cast<std::size_t>(i)])] += load;
            }
        }
    }
    for (const auto& [key, w] : edgeWeights) {
        const auto [a, b] = key;
        // Each side's summed plane weight is divided by its mean radius: 0.5 between radii 1 and 3
        // gives 0.25, subtracted off the diagonal and added on both diagonals, so rows sum to
        // zero. A side on the axis has mean radius 0 and is dropped.
        const double rm = (model.NodePosition(a).y + static_cast<double>(model.NodePosition(b).y)) / 2;
        const double weight = rm == 0 ? 0 : w / rm;
        ref.k[static_cast<std::size_t>(a)][static_cast<std::size_t>(b)] -= weight;
        ref.k[static_cast<std::size_t>(b)][static_cast<std::size_t>(a)] -= weight;
        ref.k[static_cast<std::size_t>(a)][static_cast<std::size_t>(a)] += weight;
        ref.k[static_cast<std::size_t>(b)][static_cast<std::size_t>(b)] += weight;
    }
    return ref;
}

// Gaussian elimination of the listed nodes, one after another; a node still coupled to others
// needs a nonzero pivot. With pivot 4 and coupling -2 the factor is -0.5, so a diagonal of 3
// becomes 2 and a pivot load of 6 adds 3. Row p is cleared only after every other row has used it.
// A node listed twice changes nothing the second time, as its column is already zero.
void Condense(Dense& k, std::vector<double>& f, const std::vector<int>& eliminate)
{
    const std::size_t n = f.size();
    for (int e : eliminate) {
        const std::size_t p = static_cast<std::size_t>(e);
        const double d = k[p][p];
        for (std::size_t i = 0; i < n; ++i) {
            if (i == p || k[i][p] == 0)
                continue;
            const double factor = k[i][p] / d;
            for (std::size_t j = 0; j < n; ++j)
                k[i][j] -= factor * k[p][j];
            f[i] -= factor * f[p];
        }
        for (std::size_t i = 0; i < n; ++i)
            k[i][p] = k[p][i] = 0;
        f[p] = 0;
    }
}

void MergeInto(Dense& k, std::vector<double>& f, const std::map<int, int>& representative)
{
    for (const auto& [member, rep] : representative) {
        // Merging a node into itself would double its row and then clear it.
        if (member == rep)
            continue;
        const std::size_t m = static_cast<std::size_t>(member), r = static_cast<std::size_t>(rep);
        // Rows go first, then columns, so the member's diagonal reaches the representative in two
        // moves. Diagonals 4 (member) and 3 with coupling -1 give 3 - 1 = 2, then 2 + (-1 + 4) =
        // 5.
        for (std::size_t j = 0; j < f.size(); ++j) {
            k[r][j] += k[m][j];
            k[m][j] = 0;
        }
        for (std::size_t i = 0; i < f.size(); ++i) {
            k[i][r] += k[i][m];
            k[i][m] = 0;
        }
        f[r] += f[m];
        f[m] = 0;
    }
}

}  // namespace solvertest
