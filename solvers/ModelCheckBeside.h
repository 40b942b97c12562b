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
    // caller reads on).  On this thread, before it returns, when `beside` is
    // false (a stage on one worker keeps to one thread) or no thread can be
    // started.
    void Start(fw::ArchiveReader& model, bool beside)
    {
        if (!beside) {
            CheckModelFile(model);
            return;
        }
        auto copy = std::make_shared<fw::ArchiveReader>(model);
        try {
            m_check = std::async(std::launch::async, [copy] { CheckModelFile(*copy); });
        } catch (const std::system_error&) {
            CheckModelFile(*copy);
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
