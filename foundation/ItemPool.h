// The fixed-size element pool: the one container of records of a fixed size
// (model vertices, edges, blocks and labels, mesh nodes and edges, label items,
// postprocessor tables and contours, every solver stage's working records).
//
//   CItemPool pool(sizeof(CMeshNode));
//   auto* node = static_cast<CMeshNode*>(pool.Alloc());   // zero-filled
//   ...
//   CItemPoolCursor cur;
//   for (void* p = cur.First(pool); p; p = cur.Next()) { ... }
//
// Element contract (every record type kept in a pool relies on it):
//  - Alloc hands out elements filled with zero bytes;
//  - while an element is in use, bit 0 of its first 32-bit word is clear (the
//    record's first field is a flags word with bit 0 reserved, or a pointer
//    aligned to at least 2 bytes);
//  - Free sets that bit and overwrites the second 32-bit word (the free-list
//    link); everything else in the element keeps what it held.
//
// Storage order.  Elements are carved from chunks of 2048 bytes; a chunk has an
// 8-byte header and then floor(2040 / size) elements packed from byte 8.  The
// ordinal of an element is (chunk number) x (elements per chunk) + slot, counted
// over the chunks in the order they were added.  Fresh chunks hand out their
// elements in ascending order, a freed element is the next one handed out
// (LIFO), and Defragment packs the used elements into a dense prefix.  Files
// write references as ordinals taken after Defragment, and meshing and tie
// rules elsewhere depend on this order, so it is part of the contract.
//
// IndexOf and GetAt are constant time: the pool keeps an index of its chunks
// (an array in storage order and a hash set of chunk addresses).
//
// Memory.  Chunks come from slabs of 2 MiB (aligned to 2 MiB, so a chunk's
// slab is found by masking its address; one huge page where the system
// gives them) that every pool of the process shares: the first chunk of a
// slab holds its bookkeeping, the other 1023 are handed out to pools and come
// back when a pool releases them (Compact, FreeAll, the destructor).  A slab
// goes back to the system when all its chunks are free again (one empty slab
// is kept for the next chunk asked for); it goes back lazily, so that the
// system takes its pages only when it needs them and a slab made soon after
// reuses them without faulting them in again.  So a pool of any size costs about its chunks, and a chunk costs no
// system allocation of its own.  The slabs' lists are behind one lock; a
// pool's own records are not (see the last paragraph).
//
// A pool holds only plain fields and pointers to heap memory, nothing that
// points into the pool object itself, so a record that contains a pool may be
// moved by copying its bytes (as Defragment's relocate functions do).  A pool
// of all-zero bytes has no chunk and is unusable (element size 0): a record
// kept in another pool constructs its own pools in place before use.
//
// A pool and its cursors belong to one thread at a time; only the shared
// slabs are locked, so pools on different threads work independently.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

class CItemPoolCursor;

class CItemPool {
public:
    static constexpr std::size_t kChunkBytes = 2048;   // one chunk, header included
    static constexpr std::size_t kChunkHeader = 8;     // chunk bytes before slot 0
    static constexpr std::size_t kMinElementSize = 8;
    static constexpr std::size_t kMaxElementSize = kChunkBytes - kChunkHeader;
    static constexpr std::size_t kSlabBytes = std::size_t(1) << 21;

    // The process's slabs: how many are held, and how many of their chunks
    // pools hold (for tests and the benchmarks).
    struct SlabCounts {
        std::size_t slabs = 0;
        std::size_t chunksInUse = 0;
    };
    static SlabCounts CountSlabs();

    // relocate(newPlace, oldPlace): copies one element from oldPlace to
    // newPlace and mends every reference to it.  Defragment calls it once per
    // moved element; the pool never copies element contents itself.
    using RelocateFn = std::function<void(void* newPlace, void* oldPlace)>;

    // A size below 8 becomes 8; a size above 2040 makes the pool unusable
    // (element size 0).  Nothing is allocated until the first Alloc.
    explicit CItemPool(std::size_t elementSize);
    ~CItemPool();                                   // releases every chunk, as FreeAll
    CItemPool(const CItemPool&) = delete;
    CItemPool& operator=(const CItemPool&) = delete;
    // The moved-from pool is left empty and unusable.
    CItemPool(CItemPool&& other) noexcept;
    CItemPool& operator=(CItemPool&& other) noexcept;

    // A used element filled with zero bytes.  Adds a chunk when no element is
    // free; throws fw::MemoryError when memory is exhausted (the pool is then
    // unchanged) and also on an unusable pool.
    void* Alloc();
    // Returns a used element of this pool to the front of the free list (the
    // next Alloc returns it) and marks the pool holey.  Freeing twice or
    // freeing a foreign element is a caller error the pool does not detect.
    void Free(void* element);
    // Keeps every chunk and makes every element free, in storage order, so
    // that Alloc starts again from ordinal 0.  Count 0, dense.
    void Reset();
    // Releases every chunk: the pool is as after construction.
    void FreeAll();
    // Releases the chunks that hold no used element.  Without holes only
    // trailing chunks can be empty; with holes an empty chunk in the middle is
    // released as well and the ordinals behind it drop by one chunk's worth.
    // Reset followed by Compact empties a pool and gives its memory back.
    void Compact();
    // Moves used elements from the end of the storage order into the free
    // places nearer the start (highest used element first, each into the
    // lowest free place at that moment), so that the used elements become the
    // prefix of length GetCount().  Does nothing on a dense pool.
    void Defragment(const RelocateFn& relocate);

    // The ordinal of the element that contains `p`; -1 for an empty pool, a
    // pointer in no chunk of this pool, into a chunk's header or into the
    // unused rest of a chunk.  Does not look at the marker bit.
    int IndexOf(const void* p) const;
    // The element with this ordinal, or null when the ordinal lies beyond the
    // last chunk (a negative ordinal counts as a large unsigned one).  Does not
    // look at the marker bit.
    void* GetAt(int ordinal) const;

    std::size_t GetElementSize() const { return m_nElementSize; }
    int GetCount() const { return m_nCount; }
    bool HasHoles() const { return (m_nFlags & kHoles) != 0; }
    int GetElementsPerChunk() const { return m_nPerChunk; }
    int GetChunkCount() const { return static_cast<int>(m_nChunks); }
    // Is this element marked free?  For record owners that walk elements by
    // ordinal (GetAt) and must skip the free ones.
    static bool IsFree(const void* element);

private:
    friend class CItemPoolCursor;
    static constexpr std::uint16_t kHoles = 1;

    char* SlotPtr(std::size_t chunk, std::size_t slot) const;
    // Chunk number and slot of an element known to be ours (no validation).
    std::size_t ChunkOf(const void* element) const;
    std::size_t SlotOf(const void* element) const;
    std::uint32_t LinkOf(const void* element) const;   // ordinal + 1 of the next free
    void SetLink(void* element, std::uint32_t link);
    std::uint32_t LinkTo(const void* element) const;   // the link value naming `element`
    void* FromLink(std::uint32_t link) const;
    void PushFree(void* element);
    void AddChunk();
    void RebuildChunkIndex();
    void RebuildFreeListAscending();
    // The hash set of chunk addresses (open addressing, linear probing).
    bool IsOurChunk(const char* chunk) const;
    void InsertChunkAddress(char* chunk);
    bool GrowAddressSet(std::size_t minCapacity);

    // The chunk list in storage order (this is also the chunk index).
    char** m_chunks = nullptr;
    std::size_t m_nChunks = 0;
    std::size_t m_nChunkCapacity = 0;
    // Chunk addresses, for telling our chunks from foreign memory in IndexOf;
    // a power-of-two table at most half full, null entries empty.
    char** m_chunkSet = nullptr;
    std::size_t m_nChunkSetCapacity = 0;
    void* m_pFree = nullptr;          // free-list head, null when no element is free
    std::uint32_t m_nFreeLink = 0;    // link value naming m_pFree (0 when null)
    std::uint16_t m_nElementSize = 0; // 0 marks an unusable pool
    std::uint16_t m_nChunkEnd = 0;    // offset in a chunk just past its last element
    std::uint16_t m_nFlags = 0;       // bit 0: holes
    int m_nPerChunk = 0;              // floor(2040 / element size)
    int m_nCount = 0;                 // used elements
};

// Walks the used elements of a pool in storage order, forwards or backwards.
// Each step returns the new current element, or null when there is none.  The
// current element may be freed during a walk: Next continues with the next
// used element.  A cursor owns nothing and needs no state in the pool.
class CItemPoolCursor {
public:
    CItemPoolCursor() = default;

    void* First(const CItemPool& pool);
    void* Last(const CItemPool& pool);
    void* Next();
    void* Prev();
    void* Current() const { return m_pCurrent; }

private:
    bool StepForward();   // one slot on; false past the last chunk
    bool StepBack();      // one slot back; false before the first chunk

    void* m_pCurrent = nullptr;
    std::size_t m_nChunk = 0;          // chunk number that holds m_pCurrent
    const CItemPool* m_pPool = nullptr;
};
