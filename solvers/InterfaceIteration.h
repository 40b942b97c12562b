// The parts of the interface iteration that the scalar and stress stages
// share (ScalarIteration.cpp, StressIteration.cpp): the conjugate-gradient
// loop with its cap, stagnation rule, status and progress, and a block's part
// of the products, written once over the value kind.
//
// A block's part works on the block's own records only (its boundary
// copies, interior nodes and pools) and reads the interface nodes' values,
// so it may run on any worker; its products go back into the interface
// nodes by ScatterBlockValues on the solving thread, in block order.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include "foundation/ItemPool.h"
#include "resources/ids/StringsSolvers.h"
#include "solvers/SolverRecords.h"
#include "solvers/StageFrame.h"

// --- products of the value kinds, rounded as the stages always did ---

// w += a v, w += a^T v, w -= a v, w -= a^T v (a coupling with rows at w's node).
inline void AddProduct(double& w, double a, double v) { w += a * v; }
inline void AddTransposedProduct(double& w, double a, double v) { w += a * v; }
inline void SubtractProduct(double& w, double a, double v) { w -= a * v; }
inline void SubtractTransposedProduct(double& w, double a, double v) { w -= a * v; }
inline void AddProduct(CPair2D& w, const CGenTensor2D& a, const CPair2D& v)
{
    const CPair2D t{a.m00 * v.x + a.m01 * v.y, a.m10 * v.x + a.m11 * v.y};
    w.x += t.x;
    w.y += t.y;
}
inline void AddTransposedProduct(CPair2D& w, const CGenTensor2D& a, const CPair2D& v)
{
    const CPair2D t{a.m00 * v.x + a.m10 * v.y, a.m01 * v.x + a.m11 * v.y};
    w.x += t.x;
    w.y += t.y;
}
inline void SubtractProduct(CPair2D& w, const CGenTensor2D& a, const CPair2D& v)
{
    const CPair2D t{a.m00 * v.x + a.m01 * v.y, a.m10 * v.x + a.m11 * v.y};
    w.x -= t.x;
    w.y -= t.y;
}
inline void SubtractTransposedProduct(CPair2D& w, const CGenTensor2D& a, const CPair2D& v)
{
    const CPair2D t{a.m00 * v.x + a.m10 * v.y, a.m01 * v.x + a.m11 * v.y};
    w.x -= t.x;
    w.y -= t.y;
}
inline void AddTo(double& a, double b) { a += b; }
inline void AddTo(CPair2D& a, const CPair2D& b)
{
    a.x += b.x;
    a.y += b.y;
}

// --- a block's part ---

// Does the block hold its `count` boundary records (its build gathered them)?
template <class Node> bool HoldsRecords(const std::unique_ptr<Node[]>& records, std::size_t count)
{
    return count == 0 || records != nullptr;
}
template <class Node> bool HoldsRecords(const std::vector<Node>& records, std::size_t count)
{
    return records.size() == count;
}

// The block's boundary values into its boundary records (w; p starts at 0).
// A prescribed edge's inner nodes take no part: nothing reads them.
template <class Block> void GatherBlockValues(Block& block)
{
    using Vector = decltype(block.boundary[0].w);
    const std::size_t count = static_cast<std::size_t>(block.boundaryCount);
    if (block.boundarySlots.size() != count || !HoldsRecords(block.boundary, count))
        throw fw::IdError(IDS_INTERNAL_ERROR);
    for (std::size_t i = 0; i < block.boundarySlots.size(); ++i) {
        const auto& slot = block.boundarySlots[i];
        auto& record = block.boundary[i];
        record.w = slot.source->fixed && !slot.vertex ? Vector{} : slot.source->w;
        record.p = Vector{};
    }
}

// The records' products added back into their sources.  Added, not copied:
// a contour along both sides of a slit holds two copies of one node, and
// both products count.
template <class Block> void ScatterBlockValues(const Block& block)
{
    const std::size_t count = static_cast<std::size_t>(block.boundaryCount);
    if (block.boundarySlots.size() != count || !HoldsRecords(block.boundary, count))
        throw fw::IdError(IDS_INTERNAL_ERROR);
    for (std::size_t i = 0; i < block.boundarySlots.size(); ++i) {
        auto& source = *block.boundarySlots[i].source;
        if (!source.fixed)
            AddTo(source.p, block.boundary[i].p);
    }
}

// The interior's work values of the blocks that the calling thread works
// on, by position in the block's factor (one block at a time per thread).
template <class Vector> std::vector<Vector>& InteriorWork(std::size_t count)
{
    thread_local std::vector<Vector> work;
    work.resize(count);
    return work;
}

// The interior's right-hand sides b, by position in the block's factor.
template <class Block, class Vector> void GatherInteriorLoads(const Block& block, std::vector<Vector>& w)
{
    for (std::size_t i = 0; i < w.size(); ++i)
        w[i] = block.factor.NodeAt(i)->b;
}

// One block's part of N z: the interior's answer to the boundary values (the
// interior right-hand side from them, the interior solve), and the boundary
// rows' products.
template <class Block> void ApplyBlockRemainder(Block& block)
{
    using Vector = decltype(block.boundary[0].w);
    auto& w = InteriorWork<Vector>(block.factor.Size());
    std::fill(w.begin(), w.end(), Vector{});
    auto* records = block.boundaryCount > 0 ? &block.boundary[0] : nullptr;
    for (const auto& link : block.interiorLinks)
        AddTransposedProduct(w[link.other], link.a, records[link.boundary].w);
    block.factor.Solve(w.data());
    for (const auto& link : block.interiorLinks)
        SubtractProduct(records[link.boundary].p, link.a, w[link.other]);
    for (const auto& link : block.boundaryLinks) {
        auto& record = records[link.boundary];
        auto& other = records[link.other];
        AddProduct(record.p, link.a, other.w);
        AddTransposedProduct(other.p, link.a, record.w);
    }
}

// The block's part of the initial residual: the condensed right-hand side
// of its boundary, b_B - A_BI A_II^-1 b_I, in the records' p.
template <class Block> void ApplyBlockRightHandSide(Block& block)
{
    using Vector = decltype(block.boundary[0].w);
    GatherBlockValues(block);
    auto& w = InteriorWork<Vector>(block.factor.Size());
    GatherInteriorLoads(block, w);
    block.factor.Solve(w.data());
    auto* records = block.boundaryCount > 0 ? &block.boundary[0] : nullptr;
    for (const auto& link : block.interiorLinks)
        SubtractProduct(records[link.boundary].p, link.a, w[link.other]);
}

// The block's interior from its boundary values: A_II^-1 (b_I - A_IB x_B)
// into the interior nodes' w.
template <class Block> void SolveBlockInterior(Block& block)
{
    using Vector = decltype(block.boundary[0].w);
    GatherBlockValues(block);
    auto& w = InteriorWork<Vector>(block.factor.Size());
    GatherInteriorLoads(block, w);
    auto* records = block.boundaryCount > 0 ? &block.boundary[0] : nullptr;
    for (const auto& link : block.interiorLinks)
        SubtractTransposedProduct(w[link.other], link.a, records[link.boundary].w);
    block.factor.Solve(w.data());
    for (std::size_t i = 0; i < w.size(); ++i)
        block.factor.NodeAt(i)->w = w[i];
}

// --- the loop ---

// Targets for ||r_k||^2 / ||r_0||^2 by precision level (draft, normal, high).
inline constexpr double kIterationTargets[] = {1e-10, 1e-17, 1e-30};

// The preconditioned conjugate-gradient iteration of `stage` until
// ||r||^2/||r0||^2 reaches the target of the precision level: initial()
// answers ||r0||^2 (0: nothing to solve), step() makes one step and answers
// ||r||^2.  `unknowns` sizes the cap.  Throws the non-convergence message at
// the cap and when a residual is not a finite number, and, when
// `stagnationIterations` is above 0, the stagnation message when that many
// iterations in a row bring the residual no tenth below its lowest value.
// `iterations` counts the steps made.
template <class Initial, class Step>
void RunInterfaceIteration(CSolverStage& stage, std::int64_t unknowns, int stagnationIterations, int& iterations,
                           Initial&& initial, Step&& step)
{
    // Conjugate gradients reach the exact solution in as many steps as there
    // are unknowns; rounding stretches that, but a run many times longer only
    // means the target cannot be reached.
    constexpr int kMinIterationCap = 1000;
    constexpr int kIterationsPerUnknown = 4;
    // The residual measure of conjugate gradients does not fall every step,
    // but while the iteration works it soon falls well below its lowest
    // value so far; stagnationIterations without falling below a tenth under
    // that value mean it no longer does (an operator that is not positive
    // definite, or rounding at its floor): the stage fails long before the
    // cap would end it on a large model.
    constexpr double kStagnationDecrease = 0.9;

    const int level = std::clamp(stage.Settings().m_nPrecision, 0, 2);
    const double target = kIterationTargets[level];
    stage.ShowStatus(IDS_ITERATIONS_IN_PROGRESS);
    stage.SetProgress(0);
    iterations = 0;
    const double r0 = initial();
    if (!std::isfinite(r0))
        stage.Fail(IDS_ITERATION_NOT_FINITE);
    const double logTarget = std::log(target);
    stage.CheckAbort();
    stage.ShowStatus(IDS_ITERATION, 1);

    const std::int64_t cap = std::max<std::int64_t>(kMinIterationCap, kIterationsPerUnknown * unknowns);
    if (r0 != 0.0) {
        double lowest = 1.0;  // the ratio of the initial residual
        int lowestAt = 1;
        for (int k = 2;; ++k) {
            if (k - 1 > cap)
                stage.Fail(IDS_ITERATION_NO_CONVERGENCE, static_cast<int>(cap));
            const double ratio = step() / r0;
            iterations = k - 1;
            // A residual that is not a number would pass every test below.
            if (!std::isfinite(ratio))
                stage.Fail(IDS_ITERATION_NOT_FINITE);
            double d = std::log(ratio) / logTarget;
            if (!(d >= 0.02))
                d = 0.02;
            d = std::min(d, 1.0);
            if (d >= 0.1)
                stage.ShowStatus(IDS_ITERATION_ESTIMATED, k, static_cast<int>(k / d));
            else
                stage.ShowStatus(IDS_ITERATION, k);
            stage.SetProgress(static_cast<int>(std::lround(100 * d)));
            stage.CheckAbort();
            if (ratio <= target)
                break;
            if (stagnationIterations <= 0)
                continue;
            if (ratio < kStagnationDecrease * lowest) {
                lowest = ratio;
                lowestAt = k;
            } else if (k - lowestAt >= stagnationIterations) {
                stage.Fail(IDS_ITERATION_STAGNATED, stagnationIterations);
            }
        }
    }
    stage.SetProgress(100);
    stage.ShowStatus(IDS_SAVING_SOLUTION);
}
