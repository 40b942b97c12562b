// The editing commands (Delete, Move, Duplicate) mark what they work on in
// spare bits of the records' flags.  A CCommandMarks clears the bits it is
// given on every record of a pool when it is made and again when its scope
// ends, however it ends: a command starts with its marks clear, and none of
// its marks outlives it, even when an exception cuts it short.
//
//   CCommandMarks<CModelEdge> edgeMarks(m_edges, EF_DELETEMARK);
#pragma once

#include <cstdint>

#include "foundation/ItemPool.h"

template <class T> class CCommandMarks {
public:
    CCommandMarks(const CItemPool& pool, std::uint16_t bits) : m_pool(pool), m_bits(bits) { Clear(); }
    ~CCommandMarks() { Clear(); }
    CCommandMarks(const CCommandMarks&) = delete;
    CCommandMarks& operator=(const CCommandMarks&) = delete;

    void Clear() const
    {
        CItemPoolCursor cur;
        for (void* p = cur.First(m_pool); p; p = cur.Next())
            static_cast<T*>(p)->nFlags &= static_cast<std::uint16_t>(~m_bits);
    }

private:
    const CItemPool& m_pool;
    std::uint16_t m_bits;
};
