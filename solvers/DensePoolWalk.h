// CDensePoolWalk: a walk over the used elements of a pool in storage order,
// forwards or backwards, for the loops that every iteration step repeats (the
// factor solves and the boundary couplings of every block).
//
// A pool in which nothing was freed since it was built or reset has no holes:
// its used elements are the ordinals 0 .. count - 1, packed chunk after chunk.
// The walk then steps by the element size inside a chunk and looks a chunk up
// only when it crosses into the next one, where CItemPoolCursor tests every
// slot's marker through a call of its own.  A pool with holes is walked with
// the cursor, so the elements and their order are the same either way.
//
// The walk reads the pool only: nothing may be allocated or freed in it
// while a walk is under way.
#pragma once

#include <cstddef>

#include "foundation/ItemPool.h"

class CDensePoolWalk {
public:
    explicit CDensePoolWalk(const CItemPool& pool)
        : m_pool(pool), m_dense(!pool.HasHoles()), m_nPerChunk(pool.GetElementsPerChunk()),
          m_nSize(pool.GetElementSize()), m_nCount(pool.GetCount())
    {
    }

    // The first (last) used element, or null when there is none.
    void* First()
    {
        if (!m_dense)
            return m_cursor.First(m_pool);
        m_nOrdinal = 0;
        return Place();
    }
    void* Last()
    {
        if (!m_dense)
            return m_cursor.Last(m_pool);
        m_nOrdinal = m_nCount - 1;
        return Place();
    }
    // The next (previous) used element, or null past the end.
    void* Next()
    {
        if (!m_dense)
            return m_cursor.Next();
        if (!m_pCurrent || ++m_nOrdinal >= m_nCount)
            return m_pCurrent = nullptr;
        if (++m_nSlot == m_nPerChunk)
            return Place();
        return m_pCurrent += m_nSize;
    }
    void* Prev()
    {
        if (!m_dense)
            return m_cursor.Prev();
        if (!m_pCurrent || --m_nOrdinal < 0)
            return m_pCurrent = nullptr;
        if (m_nSlot-- == 0)
            return Place();
        return m_pCurrent -= m_nSize;
    }

private:
    // The element of m_nOrdinal, looked up through the pool's chunk index.
    char* Place()
    {
        if (m_nOrdinal < 0 || m_nOrdinal >= m_nCount)
            return m_pCurrent = nullptr;
        m_nSlot = m_nOrdinal % m_nPerChunk;
        return m_pCurrent = static_cast<char*>(m_pool.GetAt(m_nOrdinal));
    }

    const CItemPool& m_pool;
    CItemPoolCursor m_cursor;  // pools with holes
    bool m_dense;
    int m_nPerChunk;
    std::size_t m_nSize;
    int m_nCount;
    int m_nOrdinal = -1;
    int m_nSlot = 0;            // slot of the current element in its chunk
    char* m_pCurrent = nullptr;
};
