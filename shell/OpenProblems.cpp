/*
 * Shares one unowned interface pointer between threads, null until set.
 */
#include "shell/OpenProblems.h"

#include <atomic>

namespace {

constinit std::atomic<IOpenProblems*> g_openProblems{nullptr};

}  // namespace

void SetOpenProblems(IOpenProblems* problems)
{
    // Pairs with the acquire load, so readers see the object's earlier writes.
    g_openProblems.store(problems, std::memory_order_release);
}

IOpenProblems* OpenProblems()
{
    return g_openProblems.load(std::memory_order_acquire);
}
