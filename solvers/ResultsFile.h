// The results file (.res) as the solver stages write it: signature "ER"
// " 310", the 38-byte header (the time of solution, then 34 zero bytes) and
// the body from byte 44.  Every body lists the active nodes in the model's
// order: active vertices, then the inner nodes of active edges edge by edge,
// then the interior nodes of active blocks block by block.  No count is
// stored; readers rebuild the active sets from the model and its labels.
//
// Bodies of the scalar types: the solution (one float64 per node), then, after
// the derivative stage, the final body (per node a float32 value and float32
// pairs of the field vector, ScalarDerivatives.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/ItemPool.h"
#include "solvers/DensePoolWalk.h"
#include "platform/core/Archive.h"

inline constexpr std::size_t kResultsHeaderBytes = 38;
inline constexpr std::size_t kResultsBodyStart = 6 + kResultsHeaderBytes;

// The signature and the header: `time` is when the solve started (seconds
// since 1970, read back as unsigned), so edits made during it make the
// results out of date.
inline void WriteResultsHeader(fw::ArchiveWriter& out, std::uint32_t time)
{
    out.Bytes("ER", 2);
    out.Bytes(" 310", 4);
    out.U32(time);
    out.Zeros(kResultsHeaderBytes - 4);
}

// Walks every used element of a pool in storage order as T; fn allocates
// and frees nothing in the pool.
template <class T, class Pool, class Fn> void ForEachPoolItem(Pool& pool, Fn&& fn)
{
    CDensePoolWalk walk(pool);
    for (void* item = walk.First(); item; item = walk.Next())
        fn(*static_cast<T*>(item));
}
