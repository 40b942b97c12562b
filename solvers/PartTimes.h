#pragma once

#include <cstdio>
#include <cstdlib>
#include <ctime>

// The parts of a solve timed for the benchmarks: with VELLUMET_STAGE_TIMES set,
// each part's wall time, the solving thread's own CPU time and that of the
// whole process (workers and the model check included) go to standard error.
class CPartTimes {
public:
    CPartTimes() : m_on(std::getenv("VELLUMET_STAGE_TIMES") != nullptr) { Mark(); }
    // The part that ended now.
    void Part(const char* name)
    {
        if (!m_on)
            return;
        const double wall = m_wall, thread = m_thread, process = m_process;
        Mark();
        std::fprintf(stderr, "  %-8s %6.3f s wall, CPU %6.3f s solving thread, %6.3f s all threads\n", name,
                     m_wall - wall, m_thread - thread, m_process - process);
    }

private:
    static double Seconds(clockid_t clock)
    {
        timespec t{};
        clock_gettime(clock, &t);
        return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
    }
    void Mark()
    {
        if (!m_on)
            return;
        m_wall = Seconds(CLOCK_MONOTONIC);
        m_thread = Seconds(CLOCK_THREAD_CPUTIME_ID);
        m_process = Seconds(CLOCK_PROCESS_CPUTIME_ID);
    }

    bool m_on;
    double m_wall = 0, m_thread = 0, m_process = 0;
};
