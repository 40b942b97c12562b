/*
 * Checks CItemPool, which hands out zeroed fixed-size elements from 2048-byte chunks and names
 * each place by an ordinal counted chunk by chunk. The first tests fix single rules with small
 * worked cases; a random run then drives the pool and ReferencePool, a model written on ordinals,
 * through the same operations and compares them after each step. Three rules recur: a freed
 * element is the next one handed out, Free sets the holes flag that decides how Defragment and
 * Compact behave, and Compact renumbers elements without moving them. The last tests count the
 * slabs behind the chunks, which the whole process shares, so they compare counts taken before and
 * after.
 */
#include "foundation/ItemPool.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <deque>
#include <random>
#include <utility>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/Errors.h"

namespace {

// Collects the ordinals of the used elements as the cursor meets them, so a comparison with an
// ascending list checks the set and the order at once.
std::vector<int> ForwardOrdinals(const CItemPool& pool)
{
    std::vector<int> out;
    CItemPoolCursor cur;
    for (void* p = cur.First(pool); p; p = cur.Next())
        out.push_back(pool.IndexOf(p));
    return out;
}

// Mirror of ForwardOrdinals from the other end; on an unchanged pool the result must be the exact
// reverse.
std::vector<int> BackwardOrdinals(const CItemPool& pool)
{
    std::vector<int> out;
    CItemPoolCursor cur;
    for (void* p = cur.Last(pool); p; p = cur.Prev())
        out.push_back(pool.IndexOf(p));
    return out;
}

// Each call takes an element and leaves it used. The pointer is dropped, so a caller that needs
// the element again gets it with GetAt.
int AllocOrdinal(CItemPool& pool)
{
    return pool.IndexOf(pool.Alloc());
}

// A relocate function that copies the element and records the move as
// (new ordinal, old ordinal).
struct MoveLog {
    const CItemPool* pool;
    std::vector<std::pair<int, int>> moves;
    CItemPool::RelocateFn Fn()
    {
        // The function holds a pointer to this log, so the log must stay in place until Defragment
        // returns. It also calls IndexOf in the middle of a defragmentation, so the pool has to
        // answer for both places while elements are still moving.
        return [this](void* to, void* from) {
            std::memcpy(to, from, pool->GetElementSize());
            moves.emplace_back(pool->IndexOf(to), pool->IndexOf(from));
        };
    }
};

}  // namespace

TEST(ItemPool, ElementSizeAndChunkGeometry)
{
    struct Row {
        std::size_t requested;
        std::size_t size;
        int perChunk;
    };
    // Sizes below 8 are raised to 8; larger ones are kept as given, without rounding (26 stays
    // 26). A chunk has 2040 bytes for elements, so 24 gives 2040 / 24 = 85 and 26 gives 78 with a
    // rest. From 2041 on no element fits and both values are 0. The last row would pass for 8 if
    // the size were cut to 16 bits.
    const Row rows[] = {
        {1, 8, 255},   {5, 8, 255},   {8, 8, 255},     {24, 24, 85}, {26, 26, 78},
        {1000, 1000, 2}, {2040, 2040, 1}, {2041, 0, 0}, {65536 + 8, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.requested);
        CItemPool pool(r.requested);
        EXPECT_EQ(pool.GetElementSize(), r.size);
        EXPECT_EQ(pool.GetElementsPerChunk(), r.perChunk);
        EXPECT_EQ(pool.GetCount(), 0);
        EXPECT_EQ(pool.GetChunkCount(), 0);
    }
}

TEST(ItemPool, UnusablePoolRefusesToAllocate)
{
    // 4096 is more than the 2040 bytes a chunk can give one element, so the constructor accepts
    // the size and the failure comes only at Alloc. The failed Alloc must leave the count at 0.
    CItemPool pool(4096);
    EXPECT_THROW(pool.Alloc(), fw::MemoryError);
    EXPECT_EQ(pool.GetCount(), 0);
    EXPECT_EQ(pool.GetAt(0), nullptr);
}

TEST(ItemPool, NewPoolHasNothing)
{
    CItemPool pool(24);
    int local = 0;
    CItemPoolCursor cur;
    EXPECT_EQ(cur.First(pool), nullptr);
    EXPECT_EQ(cur.Last(pool), nullptr);
    EXPECT_EQ(pool.IndexOf(&local), -1);
    EXPECT_EQ(pool.GetAt(0), nullptr);
}

TEST(ItemPool, AllocFillsChunksInStorageOrder)
{
    CItemPool pool(24);
    EXPECT_EQ(AllocOrdinal(pool), 0);
    EXPECT_EQ(pool.GetChunkCount(), 1);
    // A chunk holds 85 elements of 24 bytes, so ordinals 1 to 84 must all come from the chunk that
    // the first Alloc opened.
    for (int i = 1; i < 85; ++i)
        ASSERT_EQ(AllocOrdinal(pool), i);
    EXPECT_EQ(pool.GetChunkCount(), 1);
    EXPECT_EQ(AllocOrdinal(pool), 85);   // the 86th opens a second chunk
    EXPECT_EQ(pool.GetChunkCount(), 2);
    EXPECT_EQ(pool.GetCount(), 86);
    // Within a chunk, ascending addresses.
    EXPECT_EQ(static_cast<char*>(pool.GetAt(1)) - static_cast<char*>(pool.GetAt(0)), 24);
}

TEST(ItemPool, AllocZeroFillsReusedElements)
{
    for (std::size_t size : {8u, 24u, 1000u}) {
        CItemPool pool(size);
        auto* a = static_cast<unsigned char*>(pool.Alloc());
        std::memset(a, 0xAA, size);
        a[0] = 0xA8;   // bit 0 clear while used
        pool.Free(a);
        auto* b = static_cast<unsigned char*>(pool.Alloc());
        // Free puts the element at the head of the free list, so the next Alloc must return the
        // same address. Without that the check for zeros would look at fresh memory instead of a
        // reused element.
        ASSERT_EQ(a, b);
        EXPECT_TRUE(std::all_of(b, b + size, [](unsigned char c) { return c == 0; })) << size;
    }
}

TEST(ItemPool, FreeTouchesOnlyTheMarkerBitAndTheLink)
{
    CItemPool pool(24);
    auto* e = static_cast<std::uint32_t*>(pool.Alloc());
    pool.Alloc();
    // Fills all six words of the 24-byte element with different even values. Even, because bit 0
    // of the first word is the free marker and must be clear while the element is used.
    for (int i = 0; i < 6; ++i)
        e[i] = 0x12345670u + 2 * i;
    pool.Free(e);
    EXPECT_TRUE(CItemPool::IsFree(e));
    EXPECT_EQ(e[0], 0x12345671u);   // marker set, other bits kept
    // Starts at word 2 because word 1 holds the free-list link while the element is free, so its
    // old value is lost.
    for (int i = 2; i < 6; ++i)
        EXPECT_EQ(e[i], 0x12345670u + 2 * i);
}

TEST(ItemPool, FreedElementsComeBackLastInFirstOut)
{
    CItemPool pool(24);
    void* a = pool.Alloc();
    void* b = pool.Alloc();
    pool.Alloc();
    pool.Free(a);
    pool.Free(b);
    EXPECT_TRUE(pool.HasHoles());
    EXPECT_EQ(pool.Alloc(), b);
    EXPECT_EQ(pool.Alloc(), a);
    // With both freed elements taken again, the list goes on with the untouched places behind
    // them, here ordinal 3.
    EXPECT_EQ(AllocOrdinal(pool), 3);
}

TEST(ItemPool, ResetStartsAgainFromOrdinalZero)
{
    CItemPool pool(24);
    for (int i = 0; i < 200; ++i)
        pool.Alloc();
    // Freeing one element sets the holes flag, so the check after Reset proves that Reset clears
    // it.
    pool.Free(pool.GetAt(7));
    pool.Reset();
    EXPECT_EQ(pool.GetCount(), 0);
    EXPECT_FALSE(pool.HasHoles());
    // 200 elements at 85 per chunk need three chunks. Reset keeps them all; only the elements
    // become free.
    EXPECT_EQ(pool.GetChunkCount(), 3);
    CItemPoolCursor cur;
    EXPECT_EQ(cur.First(pool), nullptr);
    EXPECT_EQ(cur.Last(pool), nullptr);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(AllocOrdinal(pool), i);
}

TEST(ItemPool, WalkThatFreesEveryElementVisitsEachOnce)
{
    CItemPool pool(1000);   // two per chunk: the walk crosses many chunks
    for (int i = 0; i < 9; ++i)
        pool.Alloc();
    std::vector<int> seen;
    CItemPoolCursor cur;
    for (void* p = cur.First(pool); p; p = cur.Next()) {
        // The ordinal is read before Free. After it, Next must still find its way on from an
        // element that is already on the free list.
        seen.push_back(pool.IndexOf(p));
        pool.Free(p);
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(pool.GetCount(), 0);
    EXPECT_EQ(cur.First(pool), nullptr);
    EXPECT_EQ(cur.Last(pool), nullptr);
}

TEST(ItemPool, CursorWalksBothWaysOverHoles)
{
    CItemPool pool(1000);
    for (int i = 0; i < 7; ++i)
        pool.Alloc();
    // Ordinals do not shift when other elements are freed, so the list can be worked off in order.
    // Chunk 3 (ordinals 6 and 7) ends up with no used element and chunks 0 to 2 with one each, so
    // the cursor has to skip single places as well as a whole chunk.
    for (int o : {0, 3, 4, 6})
        pool.Free(pool.GetAt(o));
    EXPECT_EQ(ForwardOrdinals(pool), (std::vector<int>{1, 2, 5}));
    EXPECT_EQ(BackwardOrdinals(pool), (std::vector<int>{5, 2, 1}));
}

TEST(ItemPool, LastOnDensePool)
{
    // Exactly full chunks: the free list is empty.
    CItemPool full(1000);
    for (int i = 0; i < 4; ++i)
        full.Alloc();
    CItemPoolCursor cur;
    EXPECT_EQ(cur.Last(full), full.GetAt(3));
    EXPECT_EQ(BackwardOrdinals(full), (std::vector<int>{3, 2, 1, 0}));

    // Free elements after the used ones, the head at a chunk's first slot.
    CItemPool partial(1000);
    for (int i = 0; i < 5; ++i)
        partial.Alloc();
    // Five elements leave ordinal 5, the second slot of chunk 2, as the only free place, so the
    // last used element shares its chunk with the head of the free list.
    EXPECT_EQ(cur.Last(partial), partial.GetAt(4));
    // After Reset and two allocations the head is ordinal 2, the first slot of chunk 1. The last
    // used element then lies in the chunk before the head, and chunk 2 is free as well.
    partial.Reset();
    partial.Alloc();
    partial.Alloc();
    EXPECT_EQ(BackwardOrdinals(partial), (std::vector<int>{1, 0}));
}

TEST(ItemPool, DefragmentMovesTheHighestUsedIntoTheLowestFree)
{
    CItemPool pool(24);
    for (int i = 0; i < 6; ++i)
        pool.Alloc();
    // Leaves 0, 2 and 5 used. Three elements must end up in 0 to 2, and only place 1 is free
    // there, so a single move from 5 to 1 is enough.
    for (int o : {1, 3, 4})
        pool.Free(pool.GetAt(o));
    MoveLog log{&pool, {}};
    pool.Defragment(log.Fn());
    EXPECT_EQ(log.moves, (std::vector<std::pair<int, int>>{{1, 5}}));
    EXPECT_EQ(ForwardOrdinals(pool), (std::vector<int>{0, 1, 2}));
    EXPECT_FALSE(pool.HasHoles());
    // The free list is rebuilt in ascending order, so allocation goes on right behind the used
    // prefix, whatever the order of the frees was.
    EXPECT_EQ(AllocOrdinal(pool), 3);
    EXPECT_EQ(AllocOrdinal(pool), 4);
}

TEST(ItemPool, DefragmentAcrossChunks)
{
    struct Case {
        int total;
        std::vector<int> freed;
        std::vector<std::pair<int, int>> moves;
    };
    // Two elements per chunk, so positions cross chunk boundaries.
    const Case cases[] = {
        {8, {0, 1, 2}, {{0, 7}, {1, 6}, {2, 5}}},
        {8, {1, 6}, {{1, 7}}},
        {7, {0}, {{0, 6}}},
        {7, {6}, {}},                          // only the last freed: nothing to move
        {6, {0, 1, 2, 3, 4, 5}, {}},           // all free
        {9, {2, 3, 4, 5}, {{2, 8}, {3, 7}, {4, 6}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.total);
        CItemPool pool(1000);
        for (int i = 0; i < c.total; ++i)
            static_cast<std::uint32_t*>(pool.Alloc())[2] = i + 100;   // identity tag
        for (int o : c.freed)
            pool.Free(pool.GetAt(o));
        MoveLog log{&pool, {}};
        pool.Defragment(log.Fn());
        EXPECT_EQ(log.moves, c.moves);
        const int used = c.total - static_cast<int>(c.freed.size());
        std::vector<int> prefix(used);
        for (int i = 0; i < used; ++i)
            prefix[i] = i;
        EXPECT_EQ(ForwardOrdinals(pool), prefix);
        // Free list ascending right behind the prefix.
        for (int i = used; i < pool.GetChunkCount() * 2; ++i)
            EXPECT_EQ(AllocOrdinal(pool), i);
    }
}

TEST(ItemPool, DefragmentOfDensePoolDoesNothing)
{
    CItemPool pool(24);
    for (int i = 0; i < 100; ++i)
        pool.Alloc();
    int calls = 0;
    // Without holes the used elements already form a prefix, so the relocate function must not be
    // called, and neither must it for a pool without chunks.
    pool.Defragment([&](void*, void*) { ++calls; });
    EXPECT_EQ(calls, 0);
    CItemPool empty(24);
    empty.Defragment([&](void*, void*) { ++calls; });
    EXPECT_EQ(calls, 0);
}

TEST(ItemPool, CompactWithHolesReleasesAnEmptyMiddleChunk)
{
    CItemPool pool(1000);
    for (int i = 0; i < 6; ++i)
        static_cast<std::uint32_t*>(pool.Alloc())[2] = i;
    pool.Free(pool.GetAt(2));
    pool.Free(pool.GetAt(3));   // chunk 1 is now empty
    pool.Free(pool.GetAt(5));
    pool.Compact();
    EXPECT_EQ(pool.GetChunkCount(), 2);
    // Compact drops chunks but moves no elements, so place 3, freed as ordinal 5, is still a hole
    // and the flag stays set. Only chunk 1 went, which turns ordinal 4 into 2.
    EXPECT_TRUE(pool.HasHoles());
    EXPECT_EQ(pool.GetCount(), 3);
    EXPECT_EQ(ForwardOrdinals(pool), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(static_cast<std::uint32_t*>(pool.GetAt(2))[2], 4u);   // was ordinal 4
    EXPECT_EQ(AllocOrdinal(pool), 3);                               // ascending free list
    // Place 3 was the last free one in the two chunks left, so this call opens a new chunk.
    EXPECT_EQ(AllocOrdinal(pool), 4);
}

TEST(ItemPool, CompactWithoutHolesReleasesTrailingChunks)
{
    CItemPool pool(24);
    for (int i = 0; i < 300; ++i)
        pool.Alloc();
    pool.Reset();
    pool.Compact();
    EXPECT_EQ(pool.GetChunkCount(), 0);
    EXPECT_EQ(pool.GetAt(0), nullptr);
    EXPECT_EQ(AllocOrdinal(pool), 0);

    // Used prefix ending inside chunk 1: chunks 2 and 3 go, the free list is
    // cut after the last element of chunk 1.
    CItemPool dense(24);
    for (int i = 0; i < 4 * 85; ++i)
        dense.Alloc();
    dense.Reset();
    // 100 elements fill chunk 0 (85) and 15 places of chunk 1. The 70 places from 100 to 169 stay
    // free when the two chunks behind them go.
    for (int i = 0; i < 100; ++i)
        dense.Alloc();
    dense.Compact();
    EXPECT_EQ(dense.GetChunkCount(), 2);
    for (int i = 100; i < 170; ++i)
        ASSERT_EQ(AllocOrdinal(dense), i);
    EXPECT_EQ(dense.GetChunkCount(), 2);
    EXPECT_EQ(AllocOrdinal(dense), 170);   // a fresh chunk, not a dangling link
    EXPECT_EQ(dense.GetChunkCount(), 3);
}

TEST(ItemPool, IndexOfRoundsDownAndRejectsForeignPointers)
{
    CItemPool pool(26);   // 78 per chunk, chunk end 2036: 12 bytes unused
    for (int i = 0; i < 100; ++i)
        pool.Alloc();
    auto* e5 = static_cast<char*>(pool.GetAt(5));
    EXPECT_EQ(pool.IndexOf(e5 + 13), 5);
    EXPECT_EQ(pool.IndexOf(e5 + 25), 5);
    EXPECT_EQ(pool.IndexOf(e5 + 26), 6);
    // Steps back over the header to the start of the chunk. The elements begin at byte 8 and end
    // at 8 + 78 * 26 = 2036, so byte 2035 is the last one of ordinal 77, and header bytes belong
    // to no element.
    char* chunk0 = static_cast<char*>(pool.GetAt(0)) - CItemPool::kChunkHeader;
    EXPECT_EQ(pool.IndexOf(chunk0), -1);
    EXPECT_EQ(pool.IndexOf(chunk0 + 7), -1);
    EXPECT_EQ(pool.IndexOf(chunk0 + 2035), 77);
    EXPECT_EQ(pool.IndexOf(chunk0 + 2036), -1);   // the unused rest
    EXPECT_EQ(pool.IndexOf(chunk0 + 2047), -1);
    EXPECT_EQ(pool.IndexOf(nullptr), -1);
    int local = 0;
    EXPECT_EQ(pool.IndexOf(&local), -1);
    CItemPool other(26);
    // A pointer into a chunk of another pool is refused too, even though it is a valid element
    // there with the same size.
    EXPECT_EQ(pool.IndexOf(other.Alloc()), -1);
}

TEST(ItemPool, GetAtAndIndexOfAreInverse)
{
    CItemPool pool(40);
    for (int i = 0; i < 1000; ++i)
        pool.Alloc();
    // Covers free places as well as used ones: 51 elements of 40 bytes fit in a chunk, so 1000
    // elements take 20 chunks with 1020 places. GetAt answers for all of them and gives null
    // outside that range.
    const int total = pool.GetChunkCount() * pool.GetElementsPerChunk();
    for (int o = 0; o < total; ++o)
        ASSERT_EQ(pool.IndexOf(pool.GetAt(o)), o);
    EXPECT_EQ(pool.GetAt(total), nullptr);
    EXPECT_EQ(pool.GetAt(-1), nullptr);
    EXPECT_EQ(pool.GetAt(INT32_MIN), nullptr);
}

TEST(ItemPool, MoveKeepsElementsAndOrdinals)
{
    CItemPool a(24);
    for (int i = 0; i < 100; ++i)
        static_cast<std::uint32_t*>(a.Alloc())[2] = i;
    void* e40 = a.GetAt(40);
    CItemPool b(std::move(a));
    EXPECT_EQ(b.GetCount(), 100);
    EXPECT_EQ(b.IndexOf(e40), 40);
    EXPECT_EQ(a.GetChunkCount(), 0);
    EXPECT_EQ(a.IndexOf(e40), -1);
    CItemPool c(8);
    // Gives the target a chunk and another element size, so the assignment must replace contents
    // and geometry alike. The next ordinal, 100, shows that the free list came over too.
    c.Alloc();
    c = std::move(b);
    EXPECT_EQ(c.GetElementSize(), 24u);
    EXPECT_EQ(static_cast<std::uint32_t*>(c.GetAt(99))[2], 99u);
    EXPECT_EQ(AllocOrdinal(c), 100);
}

// Records may own pools and still be moved by Defragment's byte copy: a pool
// holds nothing that points into itself.
TEST(ItemPool, RecordOwningAPoolSurvivesRelocationByByteCopy)
{
    struct Record {
        std::uint32_t flags;   // bit 0 reserved for the outer pool
        std::uint32_t id;
        CItemPool inner;
    };
    CItemPool outer(sizeof(Record));
    std::vector<Record*> recs;
    for (int i = 0; i < 6; ++i) {
        // flags starts at 0, which keeps bit 0 clear as the outer pool needs for a used element.
        // Record i gets i + 1 inner elements with the values 10 * i + k, so its contents can be
        // checked from its id alone.
        auto* r = new (outer.Alloc()) Record{0, static_cast<std::uint32_t>(i), CItemPool(16)};
        for (int k = 0; k <= i; ++k)
            static_cast<std::uint32_t*>(r->inner.Alloc())[2] = 10 * i + k;
        recs.push_back(r);
    }
    for (int i : {0, 2}) {
        // The destructor must run before Free, since Free writes its marker and link over the
        // first words of the record. The pool knows only a size and runs no destructors itself.
        recs[i]->~Record();
        outer.Free(recs[i]);
    }
    // The byte copy hands the inner pool to the new place. No destructor may run on the old bytes,
    // or the chunks that the moved record now owns would be given back.
    outer.Defragment([&](void* to, void* from) { std::memcpy(to, from, sizeof(Record)); });
    CItemPoolCursor cur;
    std::vector<std::uint32_t> ids;
    for (void* p = cur.First(outer); p; p = cur.Next()) {
        auto* r = static_cast<Record*>(p);
        ids.push_back(r->id);
        ASSERT_EQ(r->inner.GetCount(), static_cast<int>(r->id) + 1);
        const void* first = r->inner.GetAt(0);
        EXPECT_EQ(r->inner.IndexOf(first), 0);
        EXPECT_EQ(static_cast<const std::uint32_t*>(first)[2], 10 * r->id);
        r->inner.Alloc();   // the moved pool keeps working
    }
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{5, 1, 4, 3}));   // 5 -> 0, 4 -> 2
    // Destroys the four records still used, so that each inner pool gives back its chunks before
    // the outer one goes.
    for (void* p = cur.First(outer); p; p = cur.Next())
        static_cast<Record*>(p)->~Record();
}

// ---- Randomised comparison against a reference model written on ordinals
// straight from the pool's rules.

namespace {

// Keeps one entry per ordinal, where ordinal = chunk * m_per + slot. Chunks are not stored but
// follow from the length of m_used, so that must stay a multiple of m_per.
class ReferencePool {
public:
    explicit ReferencePool(int perChunk) : m_per(perChunk) {}

    int Total() const { return static_cast<int>(m_used.size()); }
    int Chunks() const { return Total() / m_per; }
    int Count() const { return static_cast<int>(std::count(m_used.begin(), m_used.end(), true)); }
    bool Used(int o) const { return m_used[o]; }
    int Tag(int o) const { return m_tag[o]; }
    bool Holes() const { return m_holes; }

    int Alloc(int tag)
    {
        // A new chunk is added only when nothing is free, and its places join the list in
        // ascending order. With 2 per chunk and 4 places in use, 4 and 5 are added and 4 is handed
        // out.
        if (m_free.empty()) {
            const int first = Total();
            m_used.resize(first + m_per, false);
            m_tag.resize(first + m_per, -1);
            for (int i = 0; i < m_per; ++i)
                m_free.push_back(first + i);
        }
        const int o = m_free.front();
        m_free.pop_front();
        m_used[o] = true;
        m_tag[o] = tag;
        return o;
    }
    // Expects a used ordinal and does not check it. The flag is set even when the highest used
    // element is freed and no gap arises. The tag stays behind, so Tag means something only for
    // used ordinals.
    void Free(int o)
    {
        m_used[o] = false;
        m_free.push_front(o);
        m_holes = true;
    }
    // Keeps the chunks and makes every place free in ascending order; FreeAll drops the chunks as
    // well.
    void Reset()
    {
        std::fill(m_used.begin(), m_used.end(), false);
        RebuildFree();
        m_holes = false;
    }
    void FreeAll()
    {
        m_used.clear();
        m_tag.clear();
        m_free.clear();
        m_holes = false;
    }
    // Copies the chunks that have a used element, in order, so later ordinals move down by m_per
    // for each chunk dropped. The holes flag is left as it was, even if no gap remains.
    void Compact()
    {
        std::vector<bool> used;
        std::vector<int> tag;
        for (int c = 0; c < Chunks(); ++c) {
            bool any = false;
            for (int s = 0; s < m_per; ++s)
                any = any || m_used[c * m_per + s];
            // Without holes only a trailing run of empty chunks goes; with
            // holes every empty chunk does.  (Dense pools have no empty chunk
            // before a used one, so one rule serves both.)
            if (!any)
                continue;
            for (int s = 0; s < m_per; ++s) {
                used.push_back(m_used[c * m_per + s]);
                tag.push_back(m_tag[c * m_per + s]);
            }
        }
        if (!m_holes) {
            // Dense: the free list keeps its order, cut to the chunks left.
            m_used = used;
            m_tag = tag;
            // m_used must already be the shortened one here, because the test calls Total(). With
            // 85 per chunk and 100 used, Total() is 170 and ordinals from 170 on leave the list.
            std::erase_if(m_free, [&](int o) { return o >= Total(); });
            return;
        }
        m_used = used;
        m_tag = tag;
        RebuildFree();
    }
    std::vector<std::pair<int, int>> Defragment()
    {
        std::vector<std::pair<int, int>> moves;
        // Returns without touching the free list or the flag. With no places back would start at
        // -1, and a pool emptied by Compact can still have its holes flag set.
        if (Total() == 0 || !m_holes)
            return moves;
        m_free.clear();
        int front = 0;
        int back = Total() - 1;
        // Each turn moves front up or back down by one, so the two meet on the same ordinal. With
        // 8 places and 0, 1, 2 free, 7 goes to 0, 6 to 1 and 5 to 2, and they meet on 4. Freed
        // places are pushed to the front while back falls, which leaves the list ascending: 5, 6,
        // 7.
        while (!(back / m_per == front / m_per && back <= front)) {
            if (!m_used[back]) {
                m_free.push_front(back--);
            } else if (m_used[front]) {
                ++front;
            } else {
                m_used[front] = true;
                m_tag[front] = m_tag[back];
                m_used[back] = false;
                moves.emplace_back(front, back);
                m_free.push_front(back--);
            }
        }
        // The loop ends before it looks at the place where the two meet. If that place is free it
        // is the lowest free one and belongs at the head.
        if (!m_used[front])
            m_free.push_front(front);
        m_holes = false;
        return moves;
    }
    std::vector<int> UsedOrdinals() const
    {
        std::vector<int> out;
        for (int o = 0; o < Total(); ++o)
            if (m_used[o])
                out.push_back(o);
        return out;
    }

private:
    void RebuildFree()
    {
        m_free.clear();
        for (int o = 0; o < Total(); ++o)
            if (!m_used[o])
                m_free.push_back(o);
    }

    int m_per;
    std::vector<bool> m_used;
    std::vector<int> m_tag;
    std::deque<int> m_free;   // front = head
    // Set by Free and cleared by Reset, FreeAll and a Defragment that does its work.
    bool m_holes = false;
};

// The element's identity: in the first word (shifted, bit 0 stays clear) and
// spread over the rest of the element, so a bad copy shows.
void WriteTag(void* e, std::size_t size, int tag)
{
    auto* b = static_cast<unsigned char*>(e);
    // The shift keeps the marker bit clear: tag 3 is stored as 6. Bytes 4 to 7, the place of the
    // link, are neither written here nor checked in HasTag. The byte at offset 8 for tag 3 is 3 *
    // 31 + 8 = 101.
    const std::uint32_t first = static_cast<std::uint32_t>(tag) << 1;
    std::memcpy(b, &first, 4);
    for (std::size_t i = 8; i < size; ++i)
        b[i] = static_cast<unsigned char>(tag * 31 + i);
}

bool HasTag(const void* e, std::size_t size, int tag)
{
    auto* b = static_cast<const unsigned char*>(e);
    std::uint32_t first;
    std::memcpy(&first, b, 4);
    if (first != static_cast<std::uint32_t>(tag) << 1)
        return false;
    for (std::size_t i = 8; i < size; ++i)
        if (b[i] != static_cast<unsigned char>(tag * 31 + i))
            return false;
    return true;
}

// Compares every place, free ones included, through GetAt, IndexOf and IsFree, then the cursor in
// both directions. A failed ASSERT leaves only this function, so the caller has to ask for a fatal
// failure itself.
void ExpectSame(const CItemPool& pool, const ReferencePool& ref)
{
    ASSERT_EQ(pool.GetCount(), ref.Count());
    ASSERT_EQ(pool.GetChunkCount(), ref.Chunks());
    ASSERT_EQ(pool.HasHoles(), ref.Holes());
    for (int o = 0; o < ref.Total(); ++o) {
        const void* e = pool.GetAt(o);
        ASSERT_NE(e, nullptr);
        ASSERT_EQ(pool.IndexOf(e), o);
        ASSERT_EQ(CItemPool::IsFree(e), !ref.Used(o)) << "ordinal " << o;
        if (ref.Used(o)) {
            ASSERT_TRUE(HasTag(e, pool.GetElementSize(), ref.Tag(o))) << "ordinal " << o;
        }
    }
    ASSERT_EQ(pool.GetAt(ref.Total()), nullptr);
    const std::vector<int> used = ref.UsedOrdinals();
    ASSERT_EQ(ForwardOrdinals(pool), used);
    ASSERT_EQ(BackwardOrdinals(pool), std::vector<int>(used.rbegin(), used.rend()));
}

}  // namespace

class ItemPoolRandom : public testing::TestWithParam<std::size_t> {};

TEST_P(ItemPoolRandom, MatchesReferenceModel)
{
    const std::size_t size = GetParam();
    for (unsigned seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        // The seed depends only on the round and the element size, so a failing run can be
        // repeated exactly.
        std::mt19937 rng(seed * 7919 + static_cast<unsigned>(size));
        CItemPool pool(size);
        ReferencePool ref(pool.GetElementsPerChunk());
        int nextTag = 1;
        // Gives a number from 0 to n - 1 and needs n to be at least 1, which is why the loop that
        // frees elements stops once none is used.
        auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };

        for (int step = 0; step < 600; ++step) {
            const int op = pick(100);
            if (op < 55) {   // allocate a burst
                for (int k = pick(6) + 1; k > 0; --k) {
                    void* e = pool.Alloc();
                    const int tag = nextTag++;
                    WriteTag(e, size, tag);
                    // Both sides allocate once, and the ordinals must agree. That compares the
                    // order of the two free lists, which ExpectSame cannot see.
                    ASSERT_EQ(pool.IndexOf(e), ref.Alloc(tag));
                }
            } else if (op < 85) {   // free a few random used elements
                std::vector<int> used = ref.UsedOrdinals();
                for (int k = pick(5) + 1; k > 0 && !used.empty(); --k) {
                    const int i = pick(static_cast<int>(used.size()));
                    pool.Free(pool.GetAt(used[i]));
                    ref.Free(used[i]);
                    used.erase(used.begin() + i);
                }
            } else if (op < 89) {   // a walk that frees some of what it visits
                CItemPoolCursor cur;
                for (void* p = cur.First(pool); p; p = cur.Next()) {
                    if (pick(3) == 0) {
                        const int o = pool.IndexOf(p);
                        pool.Free(p);
                        ref.Free(o);
                    }
                }
            } else if (op < 94) {
                MoveLog log{&pool, {}};
                pool.Defragment(log.Fn());
                // The moves must agree in order as well as in number. The log copies whole
                // elements, so ExpectSame then finds the tags at their new ordinals.
                ASSERT_EQ(log.moves, ref.Defragment());
            } else if (op < 98) {
                pool.Compact();
                ref.Compact();
            } else if (op < 99) {
                pool.Reset();
                ref.Reset();
            } else {
                pool.FreeAll();
                ref.FreeAll();
            }
            ExpectSame(pool, ref);
            if (testing::Test::HasFatalFailure())
                return;
        }
    }
}

// These sizes give 255, 85, 2 and 1 elements per chunk. With 1, freeing any element empties a
// whole chunk.
INSTANTIATE_TEST_SUITE_P(Sizes, ItemPoolRandom, testing::Values(8, 24, 1000, 2040));

// ---- Slabs: how much memory pools hold, and when it goes back.  The slabs
// are shared by every pool of the process, so these look at differences.

TEST(ItemPoolSlabs, PoolsHoldLittleMoreThanTheirChunks)
{
    const CItemPool::SlabCounts before = CItemPool::CountSlabs();
    std::vector<CItemPool> pools;
    for (std::size_t size : {8u, 48u, 136u, 1000u, 16u, 24u})
        pools.emplace_back(size);
    std::mt19937 rng(5);
    std::size_t elements = 0;
    for (int i = 0; i < 300000; ++i) {
        CItemPool& pool = pools[rng() % pools.size()];
        void* e = pool.Alloc();
        ++elements;
        // Still 2048-aligned chunks, and the ordinal maps to the place.
        ASSERT_EQ((reinterpret_cast<std::uintptr_t>(e) & ~std::uintptr_t(2047)) + CItemPool::kChunkHeader +
                      static_cast<std::size_t>(pool.IndexOf(e) % pool.GetElementsPerChunk()) * pool.GetElementSize(),
                  reinterpret_cast<std::uintptr_t>(e));
    }
    std::size_t chunks = 0;
    for (const CItemPool& pool : pools)
        chunks += static_cast<std::size_t>(pool.GetChunkCount());
    const CItemPool::SlabCounts during = CItemPool::CountSlabs();
    EXPECT_EQ(during.chunksInUse - before.chunksInUse, chunks);
    // Every slab but the last few is full: within 10 % of the chunks' bytes.
    const std::size_t heldBytes = (during.slabs - before.slabs) * CItemPool::kSlabBytes;
    // The two extra slabs allow for ones only partly filled. The pool of 1000-byte elements alone
    // takes about 25000 chunks, as some 50000 elements go in two by two, so the 10 % is a real
    // limit.
    EXPECT_LE(heldBytes, chunks * CItemPool::kChunkBytes * 11 / 10 + 2 * CItemPool::kSlabBytes);

    // Everything given back: the slabs go too (one empty one may stay).
    pools.clear();
    const CItemPool::SlabCounts after = CItemPool::CountSlabs();
    EXPECT_EQ(after.chunksInUse, before.chunksInUse);
    EXPECT_LE(after.slabs, before.slabs + 1);
}

TEST(ItemPoolSlabs, ASlabGoesBackWhenNoneOfItsChunksIsInAPool)
{
    const CItemPool::SlabCounts before = CItemPool::CountSlabs();
    CItemPool pool(1000);   // two elements a chunk
    std::vector<void*> elements;
    for (int i = 0; i < 16000; ++i)   // 8000 chunks: about eight slabs
        elements.push_back(pool.Alloc());
    const std::size_t slabs = CItemPool::CountSlabs().slabs - before.slabs;
    EXPECT_GE(slabs, 7u);   // one may have been there, partly used or empty
    EXPECT_LE(slabs, 9u);

    // A chunk emptied in the middle goes back to its slab, and the next
    // chunk the pool adds takes it again: no new slab.
    pool.Free(elements[100]);
    pool.Free(elements[101]);
    pool.Compact();
    EXPECT_EQ(pool.GetChunkCount(), 7999);
    EXPECT_EQ(CItemPool::CountSlabs().chunksInUse - before.chunksInUse, 7999u);
    pool.Alloc();
    pool.Alloc();
    EXPECT_EQ(pool.GetChunkCount(), 8000);
    EXPECT_EQ(CItemPool::CountSlabs().slabs - before.slabs, slabs);

    // Emptying the first 6000 chunks (but the one taken again) gives back
    // the slabs wholly inside them (one may stay as the empty one); the
    // ordinals of the rest move down and still find their elements.
    for (int i = 0; i < 12000; ++i)
        if (i != 100 && i != 101)
            pool.Free(elements[static_cast<std::size_t>(i)]);
    const void* survivor = elements[15999];
    pool.Compact();
    // 11998 elements were freed, which empties 5999 of the 8000 chunks.
    EXPECT_EQ(pool.GetChunkCount(), 2001);  // the last 2000 and the chunk taken again above
    // The 2 is added on the left so that nothing is subtracted from slabs: the count must have
    // dropped by at least two.
    EXPECT_LE(CItemPool::CountSlabs().slabs - before.slabs + 2, slabs);
    // Chunks 6000 to 7999 become 0 to 1999, so the survivor's ordinal falls from 15999 to 3999
    // while its address stays the same. The assertion comes first so that GetAt is not asked for
    // -1.
    ASSERT_GE(pool.IndexOf(survivor), 0);
    EXPECT_EQ(pool.GetAt(pool.IndexOf(survivor)), survivor);

    // Reset and Compact give everything back, and the pool starts again.
    pool.Reset();
    pool.Compact();
    EXPECT_EQ(pool.GetChunkCount(), 0);
    EXPECT_EQ(CItemPool::CountSlabs().chunksInUse, before.chunksInUse);
    EXPECT_LE(CItemPool::CountSlabs().slabs, before.slabs + 1);
    EXPECT_EQ(pool.IndexOf(pool.Alloc()), 0);
    pool.FreeAll();
    EXPECT_EQ(CItemPool::CountSlabs().chunksInUse, before.chunksInUse);
}

TEST(ItemPoolSlabs, PoolsOnSeveralThreadsShareTheSlabs)
{
    const CItemPool::SlabCounts before = CItemPool::CountSlabs();
    std::vector<std::thread> threads;
    std::atomic<int> bad{0};
    for (int t = 0; t < 6; ++t) {
        // Each thread works on pools of its own, and only the slabs behind them are shared. t is
        // captured by value because the loop changes it; bad outlives the threads, which are
        // joined below.
        threads.emplace_back([t, &bad] {
            for (int round = 0; round < 20; ++round) {
                CItemPool pool(24 + 8 * static_cast<std::size_t>(t));
                std::vector<std::uint32_t*> mine;
                for (int i = 0; i < 3000; ++i) {
                    auto* e = static_cast<std::uint32_t*>(pool.Alloc());
                    // With i below 3000 the ranges of the threads do not overlap, so a chunk given
                    // to two pools at once would show as a wrong value in the check that follows.
                    e[2] = static_cast<std::uint32_t>(t * 100000 + i);
                    mine.push_back(e);
                }
                for (std::size_t i = 0; i < mine.size(); ++i)
                    if (mine[i][2] != static_cast<std::uint32_t>(t * 100000 + static_cast<int>(i)) ||
                        pool.IndexOf(mine[i]) != static_cast<int>(i))
                        ++bad;
                // Odd rounds give the chunks back through FreeAll, even ones through the pool's
                // destructor at the end of the round.
                if (round % 2)
                    pool.FreeAll();
            }
        });
    }
    // The counts below hold only after every thread has ended and its last pool is gone.
    for (std::thread& th : threads)
        th.join();
    EXPECT_EQ(bad.load(), 0);
    EXPECT_EQ(CItemPool::CountSlabs().chunksInUse, before.chunksInUse);
    EXPECT_LE(CItemPool::CountSlabs().slabs, before.slabs + 1);
}
