/*
 * Holds the one program-wide pointer to the installed interface and passes label selections on as
 * view hints.
 */
#include "problem/OpenProblems.h"

#include <atomic>

#include "platform/core/Document.h"

namespace {

constinit std::atomic<IOpenProblems*> g_openProblems{nullptr};

}  // namespace

void SetOpenProblems(IOpenProblems* problems)
{
    // Pairs with the acquire load, so a reader sees the object's construction completed.
    g_openProblems.store(problems, std::memory_order_release);
}

IOpenProblems* OpenProblems()
{
    return g_openProblems.load(std::memory_order_acquire);
}

void SelectLabelInTreeViews(fw::Document* problem, int kind, const char* name)
{
    if (problem && name && kind >= 0 && kind <= 2)
        problem->UpdateAllViews(nullptr, kHintSelectLabel + kind, name);
}
