// Stand-ins for operations that later parts of the model subsystem provide.
// Until then no block is ever split into parts, so these stand-ins only keep
// the kernel's calls well defined.
#include "model/KernelSeams.h"

#include <optional>

#include "model/ModelDoc.h"

// Mesh removal of the mesh generator.  Stand-in: a meshed block just loses
// its mesh (no parts, cut edges or auxiliary vertices exist yet).
int CModelDoc::RemoveMesh(CModelBlock* b)
{
    if (!(b->nFlags & (BF_MESHED | BF_PART)))
        return 0;
    CollectBlockBoundaryNodes(nullptr);
    SetModifiedFlag();
    if (b->nFlags & BF_MESHED) {
        b->nFlags &= ~BF_MESHED;
        m_nMeshNodes -= b->nInnerNodes;
        b->nInnerNodes = 0;
        b->nMeshEdges = 0;
        FreeBlockMesh(b);
    }
    return 0;
}

// The problem documents: open problems that name this model's file take the
// document and give it their settings.  Stand-in: no problem is open.
std::optional<CModelProblemSettings> CModelDoc::AttachToOpenProblems()
{
    return std::nullopt;
}

void CModelDoc::DetachFromOpenProblems() {}
