// Counts the plain child frames ("CChildFrame") that the desktop program
// makes while it lives, and makes none after `limit` of them: a document
// that kept making itself windows then fails its test instead of hanging
// it.  The program's own frame kind is back when the counter goes.
#pragma once

#include <gtest/gtest.h>

#include "platform/core/DocTemplate.h"

class ChildFrameCounter {
public:
    explicit ChildFrameCounter(int limit = 20)
    {
        const fw::FrameFactory* real = fw::FindFrameKind(kKind);
        EXPECT_NE(real, nullptr);
        if (!real)
            return;
        m_real = *real;
        fw::RegisterFrameKind(kKind, [this, limit](fw::DocTemplate& t, fw::Document* d, fw::Frame* other) -> fw::Frame* {
            return ++m_made > limit ? nullptr : m_real(t, d, other);
        });
    }
    ~ChildFrameCounter()
    {
        if (m_real)
            fw::RegisterFrameKind(kKind, m_real);
    }
    ChildFrameCounter(const ChildFrameCounter&) = delete;
    ChildFrameCounter& operator=(const ChildFrameCounter&) = delete;

    int Made() const { return m_made; }

private:
    static constexpr const char* kKind = "CChildFrame";
    fw::FrameFactory m_real;
    int m_made = 0;
};
