/*
 * Reads a results file whole into memory and decodes what follows kResultsBodyStart, either as a
 * plain run of doubles or as float records whose lengths depend on the mesh. The record reader
 * walks vertices, edges and blocks in the body's order, working out from the stage's classes how
 * many pairs each node carries. One offset is shared by all reads, so a wrong pair count shifts
 * every later record as well as the closing length check.
 */
#include "FinalBody.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/core/BinaryFile.h"
#include "solvers/ResultsFile.h"

namespace solvertest {

std::vector<std::uint8_t> ReadAllBytes(const std::string& path)
{
    fw::BinaryFile f(path, fw::BinaryFile::ReadOnly);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(f.Length()));
    f.Read(bytes.data(), bytes.size());
    return bytes;
}

std::vector<double> ReadSolutionBody(const std::string& path)
{
    const std::vector<std::uint8_t> bytes = ReadAllBytes(path);
    std::vector<double> out;
    // A tail shorter than 8 bytes is dropped: 20 body bytes give two values.
    for (std::size_t at = kResultsBodyStart; at + 8 <= bytes.size(); at += 8) {
        double v;
        std::memcpy(&v, bytes.data() + at, 8);  // little-endian host
        out.push_back(v);
    }
    return out;
}

std::vector<FinalNode> ReadFinalBody(const std::string& path, CScalarSolver& s, const CScalarDerivatives& stage)
{
    const std::vector<std::uint8_t> bytes = ReadAllBytes(path);
    std::size_t at = kResultsBodyStart;
    // Past the end this yields 0 but still advances the offset, so a short file is never overread
    // and the final comparison still fails.
    auto f32 = [&] {
        float v = 0;
        if (at + 4 <= bytes.size())
            std::memcpy(&v, bytes.data() + at, 4);
        at += 4;
        return v;
    };
    auto node = [&](int pairs) {
        FinalNode n;
        n.value = f32();
        for (int i = 0; i < pairs; ++i) {
            const double x = f32();
            n.pairs.push_back({x, static_cast<double>(f32())});
        }
        return n;
    };
    std::vector<FinalNode> out;
    for (std::size_t v = 0; v < s.Vertices().size(); ++v) {
        if (!(s.Vertices()[v].vflags & CSolverVertex::Active))
            continue;
        int pairs = 1;
        if (stage.VertexClass(static_cast<std::int32_t>(v)) & CScalarDerivatives::SeveralSectors) {
            // interface sides, plus one for an inactive block
            pairs = 0;
            bool inactive = false;
            CHalfSide* first = s.Vertices()[v].side;
            CHalfSide* side = first;
            do {
                if (stage.EdgeClass(static_cast<std::int32_t>(side->edge - s.Edges().data())) &
                    CScalarDerivatives::EdgeInterface)
                    ++pairs;
                // A side without a block counts as inactive, and several such sides still add one
                // pair: two interface edges and two inactive blocks make three pairs.
                inactive = inactive || !side->block || !(side->block->flags & CSolverBlock::Active);
                side = side->next;
            } while (side != first);
            pairs += inactive ? 1 : 0;
        }
        out.push_back(node(pairs));
    }
    for (std::size_t e = 0; e < s.Edges().size(); ++e) {
        const CSolverEdge& edge = s.Edges()[e];
        if (!(edge.flags & CSolverEdge::Active))
            continue;
        const bool twoSided = stage.EdgeClass(static_cast<std::int32_t>(e)) & CScalarDerivatives::EdgeInterface;
        // A record takes 4 + 8 * pairs bytes, so 20 on an interface edge and 12 elsewhere.
        for (int k = 0; k < edge.innerCount; ++k)
            out.push_back(node(twoSided ? 2 : 1));
    }
    for (const CSolverBlock& block : s.Blocks())
        if (block.flags & CSolverBlock::Active)
            for (int i = 0; i < block.interiorCount; ++i)
                out.push_back(node(1));
    EXPECT_EQ(at, bytes.size()) << "the body holds exactly the nodes' records";
    return out;
}

}  // namespace solvertest
