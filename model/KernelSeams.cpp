// Stand-ins for operations that later parts of the model subsystem provide.
// (Mesh removal, CModelDoc::RemoveMesh, lives with the mesh driver in
// MeshBuilder.cpp.)
#include "model/KernelSeams.h"

#include <optional>

#include "model/ModelDoc.h"

// The problem documents: open problems that name this model's file take the
// document and give it their settings.  Stand-in: no problem is open.
std::optional<CModelProblemSettings> CModelDoc::AttachToOpenProblems()
{
    return std::nullopt;
}

void CModelDoc::DetachFromOpenProblems() {}
