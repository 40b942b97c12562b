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

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "foundation/ItemPool.h"
#include "solvers/DensePoolWalk.h"
#include "platform/core/Archive.h"
#include "platform/core/Errors.h"
#include "platform/core/HugePages.h"
#include "platform/core/LittleEndian.h"
#include "resources/ids/StringsModel.h"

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

// A body whose size is known before it is written: every record has its
// place, so records may be stored out of order, by several threads at places
// of their own, with no copy to join the parts.  The bytes are not cleared:
// the writer fills every one.
class CResultsBody {
public:
    explicit CResultsBody(std::size_t bytes)
        : m_bytes(std::make_unique_for_overwrite<std::uint8_t[]>(bytes)), m_nSize(bytes)
    {
        fw::AdviseHugePages(m_bytes.get(), bytes);
    }
    std::size_t Size() const { return m_nSize; }
    const std::uint8_t* Data() const { return m_bytes.get(); }

    // Stores little-endian values one after another from `offset`; a store
    // past the end of the body (sized from other counts) throws rather than
    // writes, and so does CheckEnd where a part ends short of its end.
    class Cursor {
    public:
        Cursor(CResultsBody& body, std::size_t offset)
            : m_begin(body.m_bytes.get()), m_at(m_begin + std::min(offset, body.m_nSize)), m_end(m_begin + body.m_nSize)
        {
        }
        void F32(float v)
        {
            Need(4);
            fw::StoreLeF32(m_at, v);
            m_at += 4;
        }
        void F64(double v)
        {
            Need(8);
            fw::StoreLeU64(m_at, std::bit_cast<std::uint64_t>(v));
            m_at += 8;
        }
        void Bytes(const fw::ArchiveWriter& part)
        {
            const std::vector<std::uint8_t>& bytes = part.Data();
            Need(bytes.size());
            std::copy(bytes.begin(), bytes.end(), m_at);
            m_at += bytes.size();
        }

        // The part that started at `offset` ends at `end`?  (Else bytes of
        // the body would go out unwritten.)
        void CheckEnd(std::size_t end) const
        {
            if (m_at != m_begin + end)
                throw fw::IdError(IDS_INTERNAL_ERROR);
        }
        void CheckEnd() const { CheckEnd(static_cast<std::size_t>(m_end - m_begin)); }

    private:
        void Need(std::size_t n) const
        {
            if (static_cast<std::size_t>(m_end - m_at) < n)
                throw fw::IdError(IDS_INTERNAL_ERROR);  // the body was sized from other counts
        }
        std::uint8_t* m_begin;
        std::uint8_t* m_at;
        std::uint8_t* m_end;
    };

private:
    std::unique_ptr<std::uint8_t[]> m_bytes;
    std::size_t m_nSize;
};

// Walks every used element of a pool in storage order as T; fn allocates
// and frees nothing in the pool.
template <class T, class Pool, class Fn> void ForEachPoolItem(Pool& pool, Fn&& fn)
{
    CDensePoolWalk walk(pool);
    for (void* item = walk.First(); item; item = walk.Next())
        fn(*static_cast<T*>(item));
}
