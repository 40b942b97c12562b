// Huge pages for large buffers that are filled once.
#pragma once

#include <cstddef>
#include <vector>

namespace fw {

// Asks the system to back the whole huge pages inside [p, p + bytes) with
// huge pages when it first touches them: for large arrays filled once (a
// solver's node area, a pool's slabs, a whole file read into memory), one
// fault per 2 MiB instead of one per 4 KiB.  Advice only: nothing changes when
// the system refuses it, and the memory must not have been touched yet.
void AdviseHugePages(void* p, std::size_t bytes);

// `count` value-initialised elements in storage advised for huge pages
// before it was first touched.
template <class T> std::vector<T> HugePageVector(std::size_t count)
{
    std::vector<T> v;
    v.reserve(count);
    AdviseHugePages(v.data(), count * sizeof(T));
    v.resize(count);
    return v;
}

}  // namespace fw
