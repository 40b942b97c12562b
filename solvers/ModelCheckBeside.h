// CModelCheckBeside: the whole-file model check (CheckModelFile, which builds
// a private model document from the file: much of a large model's reading
// time) run beside a stage's own reading and building, on a thread of its own.
//
// The stage runs its work through Around: the check's end is awaited before
// the results are written and when the work fails, and a failed check is the
// stage's failure, as if the check had come first.  So the stage solves the
// model that the document shows or none at all, as before.
#pragma once

#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>

#include "model/ModelFile.h"
#include "platform/core/Archive.h"
#include "solvers/StageFrame.h"
#include "solvers/WorkerPool.h"

class CModelCheckBeside {
public:
    CModelCheckBeside() = default;
    CModelCheckBeside(const CModelCheckBeside&) = delete;
    CModelCheckBeside& operator=(const CModelCheckBeside&) = delete;
    // A check still under way is awaited (its failure unseen: only a stage
    // that ended by another path gets here with one).
    ~CModelCheckBeside()
    {
        if (m_check.valid())
            m_check.wait();
    }

    // May the check of a stage with this input run on a thread of its own?
    // Not for a stage on one worker, which keeps to one thread.
    static bool Beside(const CStageInput& input)
    {
        return (input.workers > 0 ? input.workers : SolverWorkerCount(input.solve.m_nThreads)) > 1;
    }

    // Starts the check of `model` from its position, on a copy of it (the
    // caller reads on; the copy shares its bytes).  On this thread, before it
    // returns, when `beside` is false (a stage on one worker keeps to one
    // thread) or no thread can be started.  Bytes that passed the check just
    // before, in the stage that came first (the solver before its derivative
    // stage), are not checked again: the check's outcome depends on the bytes
    // alone.
    void Start(fw::ArchiveReader& model, bool beside)
    {
        if (TakePassed(model))
            return;
        auto copy = std::make_shared<fw::ArchiveReader>(model);
        auto check = [copy] {
            CheckModelFile(*copy);
            RememberPassed(*copy);
        };
        if (!beside) {
            check();
            return;
        }
        try {
            m_check = std::async(std::launch::async, check);
        } catch (const std::system_error&) {
            check();
        }
    }

    // Waits for a started check and throws its failure.
    void Join()
    {
        if (m_check.valid())
            m_check.get();
    }

    // body(), then Join, then write(); when body throws, Join first (the
    // check's failure replaces body's).
    template <class Body, class Write> void Around(Body&& body, Write&& write)
    {
        try {
            body();
        } catch (...) {
            Join();
            throw;
        }
        Join();
        write();
    }

private:
    // The bytes (from the position the check started at) that passed last,
    // kept until a stage takes them or others pass; so at most one model's
    // bytes are held.  Any thread may pass a check.
    struct Passed {
        std::mutex mutex;
        std::optional<fw::ArchiveReader> model;
    };
    static Passed& LastPassed()
    {
        static Passed passed;
        return passed;
    }
    static void RememberPassed(const fw::ArchiveReader& model)
    {
        Passed& passed = LastPassed();
        std::lock_guard lock(passed.mutex);
        passed.model = model;
    }
    // Did `model`, from its position, pass just before?  The memory is
    // taken either way.
    static bool TakePassed(const fw::ArchiveReader& model)
    {
        Passed& passed = LastPassed();
        std::lock_guard lock(passed.mutex);
        const bool same = passed.model && passed.model->Position() == model.Position() && passed.model->SameBytes(model);
        passed.model.reset();
        return same;
    }

    std::future<void> m_check;
};

// The opening of every stage that reads a model's blocks (the scalar and
// stress solvers and their derivative stages): the mesh read with the model
// check beside it, then its labels resolved and checked.
template <class Mesh> void LoadCheckedMesh(Mesh& mesh, fw::ArchiveReader& model)
{
    mesh.LoadMeshCheckingBeside(model);
    mesh.ResolveLabels();
    mesh.CheckBlockMeshes();
    mesh.CheckLabelling();
    mesh.FreeMeshLabels();
}
