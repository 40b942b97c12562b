#include "foundation/ItemPool.h"

#include <cstdlib>
#include <sys/mman.h>
#include <mutex>
#include <new>
#include <cstring>
#include <utility>

#include "platform/core/Errors.h"

// Layout on this (64-bit) target.  A chunk is a 2048-byte block aligned to
// 2048 bytes, so the chunk of one of our elements is found by masking its
// address.  The 8-byte header holds the chunk's number (32 bits) and 32 unused
// bits; the chunk order lives in m_chunks, not in the headers.
//
// A free element's first 32-bit word has bit 0 set (its other bits are kept);
// its second 32-bit word links to the next free element as that element's
// ordinal + 1 (0 ends the list).  So an element of 8 bytes can hold a link on a
// 64-bit target, and only the first two words of a freed element change.
// Ordinals therefore stay below 2^32 - 1; the pool refuses to grow past the
// largest int ordinal, which IndexOf must be able to return.

namespace {

constexpr std::uint32_t kMarker = 1;

// --- the shared slabs ---
//
// A slab is kSlabBytes aligned to kSlabBytes, mapped from the system on its
// own and advised as a huge page: the size of one, so a slab costs one page
// fault (not 512) and its chunks one TLB entry, which the factor walks of
// every iteration step feel.  Its first chunk is its header; chunks 1 .. 1023
// are handed out, the never-used ones in ascending order (carved), the
// returned ones from a stack linked through their first word.  Slabs with a
// free chunk sit in a doubly linked list; the first of it serves.
//
// An emptied slab beyond the one kept empty is given back lazily
// (MADV_FREE): the system takes its pages when it needs them, and until then
// the slab rests, mapped, on a list from which the next new slab is taken
// without faulting its pages in again.  A solve that frees a stage's pools
// and builds the next stage's (or a block's couplings, freed once the block
// is condensed) then reuses the pages it had.  At most kMaxRestingSlabs
// rest; beyond that an emptied slab is unmapped.

constexpr std::size_t kChunksPerSlab = CItemPool::kSlabBytes / CItemPool::kChunkBytes;
constexpr std::size_t kMaxRestingSlabs = 256;

struct SlabHeader {
    SlabHeader* prev;        // in the list of slabs with free chunks
    SlabHeader* next;
    char* freeChunks;        // returned chunks, linked through their first pointer
    std::size_t carved;      // chunks handed out at least once (header included)
    std::size_t inUse;       // chunks held by pools
    bool listed;
};

// A fresh mapping of one slab, aligned to its size; null when the system has
// no memory for it.
void* MapSlab()
{
    const std::size_t size = CItemPool::kSlabBytes;
    void* raw = mmap(nullptr, 2 * size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + size - 1) & ~static_cast<std::uintptr_t>(size - 1);
    if (aligned > start)
        munmap(raw, aligned - start);
    if (aligned + size < start + 2 * size)
        munmap(reinterpret_cast<void*>(aligned + size), start + 2 * size - (aligned + size));
    void* slab = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
    madvise(slab, size, MADV_HUGEPAGE);  // advice only: a refusal changes nothing
#endif
    return slab;
}

class SlabSource {
public:
    char* Take()
    {
        std::lock_guard lock(m_mutex);
        SlabHeader* slab = m_available;
        if (!slab) {
            if (m_empty) {
                slab = std::exchange(m_empty, nullptr);
            } else {
                void* memory = nullptr;
                if (m_nResting > 0) {
                    memory = m_resting[--m_nResting];
                } else {
                    memory = MapSlab();
                    if (!memory)
                        return nullptr;
                }
                // A resting slab's bytes may be its old ones or zeros: the
                // header is written anew and every chunk is cleared when a
                // pool adds it.
                slab = new (memory) SlabHeader{nullptr, nullptr, nullptr, 1, 0, false};
                ++m_nSlabs;
            }
            Link(slab);
        }
        char* chunk;
        if (slab->freeChunks) {
            chunk = slab->freeChunks;
            std::memcpy(&slab->freeChunks, chunk, sizeof(char*));
        } else {
            chunk = reinterpret_cast<char*>(slab) + slab->carved++ * CItemPool::kChunkBytes;
        }
        ++slab->inUse;
        ++m_nInUse;
        if (!slab->freeChunks && slab->carved == kChunksPerSlab)
            Unlink(slab);
        return chunk;
    }

    void Give(char* chunk)
    {
        auto* slab = reinterpret_cast<SlabHeader*>(reinterpret_cast<std::uintptr_t>(chunk) &
                                                   ~static_cast<std::uintptr_t>(CItemPool::kSlabBytes - 1));
        std::lock_guard lock(m_mutex);
        std::memcpy(chunk, &slab->freeChunks, sizeof(char*));
        slab->freeChunks = chunk;
        --slab->inUse;
        --m_nInUse;
        if (slab->inUse > 0) {
            if (!slab->listed)
                Link(slab);
            return;
        }
        // All free: keep it as the one empty slab, or give it back.
        if (slab->listed)
            Unlink(slab);
        slab->freeChunks = nullptr;
        slab->carved = 1;
        if (!m_empty) {
            m_empty = slab;
            return;
        }
        slab->~SlabHeader();
        --m_nSlabs;
        if (m_nResting < kMaxRestingSlabs) {
#ifdef MADV_FREE
            madvise(slab, CItemPool::kSlabBytes, MADV_FREE);
#endif
            // Nothing is written into a resting slab: a write would make its
            // page dirty again and keep it from the system.
            m_resting[m_nResting++] = slab;
            return;
        }
        munmap(slab, CItemPool::kSlabBytes);
    }

    CItemPool::SlabCounts Counts()
    {
        std::lock_guard lock(m_mutex);
        return {m_nSlabs, m_nInUse};
    }

private:
    void Link(SlabHeader* slab)
    {
        slab->prev = nullptr;
        slab->next = m_available;
        if (m_available)
            m_available->prev = slab;
        m_available = slab;
        slab->listed = true;
    }
    void Unlink(SlabHeader* slab)
    {
        (slab->prev ? slab->prev->next : m_available) = slab->next;
        if (slab->next)
            slab->next->prev = slab->prev;
        slab->prev = slab->next = nullptr;
        slab->listed = false;
    }

    std::mutex m_mutex;
    SlabHeader* m_available = nullptr;
    SlabHeader* m_empty = nullptr;
    void* m_resting[kMaxRestingSlabs] = {};  // given back lazily, the last one taken first
    std::size_t m_nSlabs = 0;
    std::size_t m_nInUse = 0;
    std::size_t m_nResting = 0;
};

// Never destroyed: pools in static objects may give chunks back at exit.
SlabSource& Slabs()
{
    static SlabSource* source = new SlabSource;
    return *source;
}

std::uint32_t ReadWord(const void* p, std::size_t word)
{
    std::uint32_t v;
    std::memcpy(&v, static_cast<const char*>(p) + 4 * word, 4);
    return v;
}

void WriteWord(void* p, std::size_t word, std::uint32_t v)
{
    std::memcpy(static_cast<char*>(p) + 4 * word, &v, 4);
}

void SetMarker(void* p) { WriteWord(p, 0, ReadWord(p, 0) | kMarker); }
void ClearMarker(void* p) { WriteWord(p, 0, ReadWord(p, 0) & ~kMarker); }

char* ChunkBase(const void* p)
{
    const auto a = reinterpret_cast<std::uintptr_t>(p);
    return reinterpret_cast<char*>(a & ~static_cast<std::uintptr_t>(CItemPool::kChunkBytes - 1));
}

void SetChunkNumber(char* chunk, std::uint32_t n) { WriteWord(chunk, 0, n); }

std::size_t HashChunk(const char* chunk, std::size_t mask)
{
    // Chunk addresses are multiples of 2048; Fibonacci hashing spreads them.
    const auto a = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(chunk) >> 11);
    return static_cast<std::size_t>((a * 0x9E3779B97F4A7C15ull) >> 20) & mask;
}

}  // namespace

CItemPool::CItemPool(std::size_t elementSize)
{
    if (elementSize < kMinElementSize)
        elementSize = kMinElementSize;
    if (elementSize > kMaxElementSize)
        return;   // unusable: element size 0
    m_nElementSize = static_cast<std::uint16_t>(elementSize);
    m_nPerChunk = static_cast<int>(kMaxElementSize / elementSize);
    m_nChunkEnd = static_cast<std::uint16_t>(kChunkHeader + m_nPerChunk * elementSize);
}

CItemPool::~CItemPool()
{
    FreeAll();
    std::free(m_chunks);
    std::free(m_chunkSet);
}

CItemPool::CItemPool(CItemPool&& other) noexcept
{
    *this = std::move(other);
}

CItemPool& CItemPool::operator=(CItemPool&& other) noexcept
{
    if (this == &other)
        return *this;
    FreeAll();
    std::free(m_chunks);
    std::free(m_chunkSet);
    m_chunks = std::exchange(other.m_chunks, nullptr);
    m_nChunks = std::exchange(other.m_nChunks, 0);
    m_nChunkCapacity = std::exchange(other.m_nChunkCapacity, 0);
    m_chunkSet = std::exchange(other.m_chunkSet, nullptr);
    m_nChunkSetCapacity = std::exchange(other.m_nChunkSetCapacity, 0);
    m_pFree = std::exchange(other.m_pFree, nullptr);
    m_nFreeLink = std::exchange(other.m_nFreeLink, 0);
    m_nElementSize = std::exchange(other.m_nElementSize, 0);
    m_nChunkEnd = std::exchange(other.m_nChunkEnd, 0);
    m_nFlags = std::exchange(other.m_nFlags, 0);
    m_nPerChunk = std::exchange(other.m_nPerChunk, 0);
    m_nCount = std::exchange(other.m_nCount, 0);
    return *this;
}

bool CItemPool::IsFree(const void* element)
{
    return (ReadWord(element, 0) & kMarker) != 0;
}

char* CItemPool::SlotPtr(std::size_t chunk, std::size_t slot) const
{
    return m_chunks[chunk] + kChunkHeader + slot * m_nElementSize;
}

std::size_t CItemPool::ChunkOf(const void* element) const
{
    return ReadWord(ChunkBase(element), 0);
}

std::size_t CItemPool::SlotOf(const void* element) const
{
    const char* base = ChunkBase(element);
    return (static_cast<const char*>(element) - base - kChunkHeader) / m_nElementSize;
}

std::uint32_t CItemPool::LinkOf(const void* element) const
{
    return ReadWord(element, 1);
}

void CItemPool::SetLink(void* element, std::uint32_t link)
{
    WriteWord(element, 1, link);
}

std::uint32_t CItemPool::LinkTo(const void* element) const
{
    if (!element)
        return 0;
    return static_cast<std::uint32_t>(ChunkOf(element) * m_nPerChunk + SlotOf(element) + 1);
}

void* CItemPool::FromLink(std::uint32_t link) const
{
    if (link == 0)
        return nullptr;
    const std::size_t ordinal = link - 1;
    return SlotPtr(ordinal / m_nPerChunk, ordinal % m_nPerChunk);
}

void CItemPool::PushFree(void* element)
{
    SetLink(element, m_nFreeLink);
    m_pFree = element;
    m_nFreeLink = LinkTo(element);
}

bool CItemPool::IsOurChunk(const char* chunk) const
{
    if (m_nChunkSetCapacity == 0)
        return false;
    const std::size_t mask = m_nChunkSetCapacity - 1;
    // At most half full, so an empty entry ends every probe.
    for (std::size_t i = HashChunk(chunk, mask);; i = (i + 1) & mask) {
        if (m_chunkSet[i] == chunk)
            return true;
        if (!m_chunkSet[i])
            return false;
    }
}

void CItemPool::InsertChunkAddress(char* chunk)
{
    const std::size_t mask = m_nChunkSetCapacity - 1;
    std::size_t i = HashChunk(chunk, mask);
    while (m_chunkSet[i])
        i = (i + 1) & mask;
    m_chunkSet[i] = chunk;
}

bool CItemPool::GrowAddressSet(std::size_t minCapacity)
{
    std::size_t capacity = 64;
    while (capacity < minCapacity)
        capacity *= 2;
    auto** set = static_cast<char**>(std::calloc(capacity, sizeof(char*)));
    if (!set)
        return false;
    std::free(m_chunkSet);
    m_chunkSet = set;
    m_nChunkSetCapacity = capacity;
    for (std::size_t c = 0; c < m_nChunks; ++c)
        InsertChunkAddress(m_chunks[c]);
    return true;
}

void CItemPool::RebuildChunkIndex()
{
    // Chunks were only released: the table keeps its size.
    if (m_nChunkSetCapacity)
        std::memset(m_chunkSet, 0, m_nChunkSetCapacity * sizeof(char*));
    for (std::size_t c = 0; c < m_nChunks; ++c) {
        SetChunkNumber(m_chunks[c], static_cast<std::uint32_t>(c));
        InsertChunkAddress(m_chunks[c]);
    }
}

void CItemPool::AddChunk()
{
    if (m_nElementSize == 0)
        throw fw::MemoryError();
    // Ordinals must stay representable as int (IndexOf) and as link values.
    const std::size_t chunkNo = m_nChunks;
    if ((chunkNo + 1) * static_cast<std::size_t>(m_nPerChunk) > 0x7FFFFFFFu)
        throw fw::MemoryError();

    // Make room in the index first, so that a failure leaves the pool unchanged.
    if (m_nChunks == m_nChunkCapacity) {
        const std::size_t capacity = m_nChunkCapacity < 8 ? 16 : 2 * m_nChunkCapacity;
        auto** chunks = static_cast<char**>(std::realloc(m_chunks, capacity * sizeof(char*)));
        if (!chunks)
            throw fw::MemoryError();
        m_chunks = chunks;
        m_nChunkCapacity = capacity;
    }
    if (2 * (m_nChunks + 1) > m_nChunkSetCapacity && !GrowAddressSet(4 * (m_nChunks + 1)))
        throw fw::MemoryError();
    char* chunk = Slabs().Take();
    if (!chunk)
        throw fw::MemoryError();
    m_chunks[m_nChunks++] = chunk;
    InsertChunkAddress(chunk);

    std::memset(chunk, 0, kChunkBytes);
    SetChunkNumber(chunk, static_cast<std::uint32_t>(chunkNo));
    // Mark the new elements free and link them in ascending order.
    const std::uint32_t firstLink = static_cast<std::uint32_t>(chunkNo * m_nPerChunk + 1);
    for (int slot = 0; slot < m_nPerChunk; ++slot) {
        char* e = SlotPtr(chunkNo, slot);
        WriteWord(e, 0, kMarker);
        SetLink(e, slot + 1 < m_nPerChunk ? firstLink + slot + 1 : 0);
    }
    // Append the run at the end of the free list.  Alloc only adds a chunk
    // when the free list is empty, so the walk is short in practice; it is
    // bounded by the number of elements.
    if (!m_pFree) {
        m_pFree = SlotPtr(chunkNo, 0);
        m_nFreeLink = firstLink;
        return;
    }
    void* tail = m_pFree;
    const std::size_t cap = chunkNo * m_nPerChunk;
    for (std::size_t i = 0; i < cap && LinkOf(tail) != 0; ++i)
        tail = FromLink(LinkOf(tail));
    SetLink(tail, firstLink);
}

void* CItemPool::Alloc()
{
    if (!m_pFree)
        AddChunk();
    void* e = m_pFree;
    m_nFreeLink = LinkOf(e);
    m_pFree = FromLink(m_nFreeLink);
    std::memset(e, 0, m_nElementSize);
    ++m_nCount;
    return e;
}

void CItemPool::Free(void* element)
{
    SetMarker(element);
    PushFree(element);
    m_nFlags |= kHoles;
    --m_nCount;
}

void CItemPool::RebuildFreeListAscending()
{
    // Push from the highest place down, so the list ends ascending.
    m_pFree = nullptr;
    m_nFreeLink = 0;
    for (std::size_t c = m_nChunks; c-- > 0;) {
        for (int s = m_nPerChunk; s-- > 0;) {
            char* e = SlotPtr(c, s);
            if (IsFree(e))
                PushFree(e);
        }
    }
}

void CItemPool::Reset()
{
    for (std::size_t c = 0; c < m_nChunks; ++c)
        for (int s = 0; s < m_nPerChunk; ++s)
            SetMarker(SlotPtr(c, s));
    RebuildFreeListAscending();
    m_nFlags &= ~kHoles;
    m_nCount = 0;
}

void CItemPool::FreeAll()
{
    for (std::size_t c = 0; c < m_nChunks; ++c)
        Slabs().Give(m_chunks[c]);
    m_nChunks = 0;
    if (m_nChunkSetCapacity)
        std::memset(m_chunkSet, 0, m_nChunkSetCapacity * sizeof(char*));
    m_pFree = nullptr;
    m_nFreeLink = 0;
    m_nFlags &= ~kHoles;
    m_nCount = 0;
}

void CItemPool::Compact()
{
    if (m_nChunks == 0)
        return;

    if (!HasHoles()) {
        // Dense: the used elements are a prefix and the free list runs in
        // ascending order over the rest, so only trailing chunks can be empty.
        bool released = false;
        while (m_nChunks > 0 && m_pFree) {
            char* last = m_chunks[m_nChunks - 1];
            if (ChunkBase(m_pFree) == last) {
                if (SlotOf(m_pFree) != 0)
                    break;   // this chunk holds used elements
                m_pFree = nullptr;
                m_nFreeLink = 0;
            }
            Slabs().Give(last);
            --m_nChunks;
            released = true;
        }
        if (released) {
            RebuildChunkIndex();
            // The free list continued into the released chunks: cut it after
            // the last element that remains (free, as the list is the tail).
            if (m_pFree)
                SetLink(SlotPtr(m_nChunks - 1, m_nPerChunk - 1), 0);
        }
        return;
    }

    // Holey: release every chunk whose elements are all free, then rebuild
    // the free list in ascending order over the chunks that remain.
    std::size_t kept = 0;
    for (std::size_t c = 0; c < m_nChunks; ++c) {
        bool anyUsed = false;
        for (int s = 0; s < m_nPerChunk && !anyUsed; ++s)
            anyUsed = !IsFree(SlotPtr(c, s));
        if (anyUsed)
            m_chunks[kept++] = m_chunks[c];
        else
            Slabs().Give(m_chunks[c]);
    }
    m_nChunks = kept;
    RebuildChunkIndex();
    RebuildFreeListAscending();
}

void CItemPool::Defragment(const RelocateFn& relocate)
{
    if (m_nChunks == 0 || !HasHoles())
        return;

    // front walks forwards from ordinal 0, back backwards from the last
    // element; each is (chunk, slot).  The free list is rebuilt from the
    // highest place down as `back` moves, so it ends in ascending order.
    std::size_t fc = 0;
    int fs = 0;
    std::size_t bc = m_nChunks - 1;
    int bs = m_nPerChunk - 1;
    m_pFree = nullptr;
    m_nFreeLink = 0;

    auto stepBack = [&] {
        if (bs > 0) {
            --bs;
        } else {
            --bc;   // never below chunk 0: the stop test ends the walk first
            bs = m_nPerChunk - 1;
        }
    };
    // Each round moves `front` on or `back` back, and they meet: at most one
    // round per element.
    const std::size_t cap = m_nChunks * m_nPerChunk + 1;
    for (std::size_t round = 0; round < cap; ++round) {
        if (bc == fc && bs <= fs)
            break;
        char* back = SlotPtr(bc, bs);
        char* front = SlotPtr(fc, fs);
        if (IsFree(back)) {
            PushFree(back);
            stepBack();
        } else if (!IsFree(front)) {
            if (++fs == m_nPerChunk) {
                ++fc;
                fs = 0;
            }
        } else {
            ClearMarker(front);
            relocate(front, back);
            SetMarker(back);
            PushFree(back);
            stepBack();
        }
    }
    char* front = SlotPtr(fc, fs);
    if (IsFree(front))
        PushFree(front);
    m_nFlags &= ~kHoles;
}

CItemPool::SlabCounts CItemPool::CountSlabs()
{
    return Slabs().Counts();
}

int CItemPool::IndexOf(const void* p) const
{
    if (m_nChunks == 0 || !p)
        return -1;
    const char* base = ChunkBase(p);
    if (!IsOurChunk(base))
        return -1;
    const std::size_t offset = static_cast<const char*>(p) - base;
    if (offset < kChunkHeader || offset >= m_nChunkEnd)
        return -1;
    return static_cast<int>(ReadWord(base, 0) * static_cast<std::size_t>(m_nPerChunk) +
                            (offset - kChunkHeader) / m_nElementSize);
}

void* CItemPool::GetAt(int ordinal) const
{
    if (m_nChunks == 0)
        return nullptr;
    const auto u = static_cast<std::size_t>(static_cast<unsigned>(ordinal));
    const std::size_t chunk = u / m_nPerChunk;
    if (chunk >= m_nChunks)
        return nullptr;
    return SlotPtr(chunk, u % m_nPerChunk);
}

// ---- CItemPoolCursor
//
// Without holes the used elements are the prefix before the free-list head,
// so the walk stops at the head without testing marker bits; with holes the
// marker bit of every element is tested.  The holes flag is re-read at every
// step, so an element freed during a walk does not stop it.

bool CItemPoolCursor::StepForward()
{
    const CItemPool& pool = *m_pPool;
    char* next = static_cast<char*>(m_pCurrent) + pool.m_nElementSize;
    if (next - pool.m_chunks[m_nChunk] + pool.m_nElementSize > pool.m_nChunkEnd) {
        if (++m_nChunk >= pool.m_nChunks)
            return false;
        next = pool.SlotPtr(m_nChunk, 0);
    }
    m_pCurrent = next;
    return true;
}

bool CItemPoolCursor::StepBack()
{
    const CItemPool& pool = *m_pPool;
    char* cur = static_cast<char*>(m_pCurrent);
    if (cur == pool.SlotPtr(m_nChunk, 0)) {
        if (m_nChunk == 0)
            return false;
        --m_nChunk;
        m_pCurrent = pool.SlotPtr(m_nChunk, pool.m_nPerChunk - 1);
    } else {
        m_pCurrent = cur - pool.m_nElementSize;
    }
    return true;
}

void* CItemPoolCursor::First(const CItemPool& pool)
{
    m_pPool = &pool;
    m_pCurrent = nullptr;
    if (pool.m_nChunks == 0)
        return nullptr;
    m_nChunk = 0;
    m_pCurrent = pool.SlotPtr(0, 0);
    if (pool.HasHoles()) {
        if (CItemPool::IsFree(m_pCurrent))
            return Next();
    } else if (m_pCurrent == pool.m_pFree) {
        m_pCurrent = nullptr;
    }
    return m_pCurrent;
}

void* CItemPoolCursor::Next()
{
    if (!m_pCurrent)
        return nullptr;
    const CItemPool& pool = *m_pPool;
    // Bounded by the number of elements: every round advances one slot.
    for (;;) {
        if (!StepForward()) {
            m_pCurrent = nullptr;
            break;
        }
        if (pool.HasHoles()) {
            if (!CItemPool::IsFree(m_pCurrent))
                break;
        } else {
            if (m_pCurrent == pool.m_pFree)
                m_pCurrent = nullptr;
            break;
        }
    }
    return m_pCurrent;
}

void* CItemPoolCursor::Last(const CItemPool& pool)
{
    m_pPool = &pool;
    m_pCurrent = nullptr;
    if (pool.m_nChunks == 0)
        return nullptr;
    m_nChunk = pool.m_nChunks - 1;
    if (pool.HasHoles() || !pool.m_pFree) {
        m_pCurrent = pool.SlotPtr(m_nChunk, pool.m_nPerChunk - 1);
        if (pool.HasHoles() && CItemPool::IsFree(m_pCurrent))
            return Prev();
        return m_pCurrent;
    }
    // Dense with free elements: the last used element is the one before the
    // free-list head.
    m_pCurrent = pool.m_pFree;
    m_nChunk = pool.ChunkOf(pool.m_pFree);
    return Prev();
}

void* CItemPoolCursor::Prev()
{
    if (!m_pCurrent)
        return nullptr;
    const CItemPool& pool = *m_pPool;
    for (;;) {
        if (!StepBack()) {
            m_pCurrent = nullptr;
            break;
        }
        if (!pool.HasHoles() || !CItemPool::IsFree(m_pCurrent))
            break;
    }
    return m_pCurrent;
}
