// Fixture of the mesh generator tests: a model drawn with the kernel, user
// spacings, and checks of the meshes built on it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ModelTestSupport.h"
#include "model/MeshBuilder.h"
#include "model/MeshCheck.h"
#include "model/MeshSpacing.h"
#include "platform/core/Archive.h"
#include "platform/core/ScriptedUi.h"

namespace meshtest {

class MeshTest : public modeltest::ModelTest {
protected:
    void SetUp() override { ui = &fw::InstallScriptedUi(); }

    // Every non-auxiliary vertex gets this user spacing.
    void UserSpacing(float spacing)
    {
        for (CModelVertex* v : Vertices()) {
            v->fSpacing = spacing;
            v->nFlags |= VF_USERSPACING;
        }
        doc.m_bSpacingDirty = true;
    }
    void UserSpacingAt(float x, float y, float spacing)
    {
        CModelVertex* v = VertexAt(x, y);
        ASSERT_NE(v, nullptr);
        v->fSpacing = spacing;
        v->nFlags |= VF_USERSPACING;
        doc.m_bSpacingDirty = true;
    }
    // The vertex at (x, y) loses its spacing and is frozen as a mesh node,
    // so the spacing step leaves it without one.
    void FrozenWithoutSpacingAt(float x, float y)
    {
        CModelVertex* v = VertexAt(x, y);
        ASSERT_NE(v, nullptr);
        v->fSpacing = 0.0f;
        v->nFlags = static_cast<std::uint16_t>((v->nFlags & ~VF_USERSPACING) | VF_MESHNODE);
        ++doc.m_nMeshNodes;
    }
    CModelBlock* RegionAt(float x, float y) { return doc.BlockAtPoint(x, y); }

    // Every meshed region is checked; answers their figures.
    CMeshStatistics CheckAllMeshes()
    {
        CMeshStatistics stats;
        for (CModelBlock* b : Regions()) {
            if (b->nFlags & BF_MESHED) {
                EXPECT_EQ(CheckRegionMesh(doc, b, &stats), "");
            }
        }
        EXPECT_EQ(CheckMeshNodeCounts(doc), "");
        EXPECT_EQ(CheckModelInvariants(doc), "");
        return stats;
    }
    int CountParts(CModelBlock* region)
    {
        int n = 0;
        for (CModelBlock* p = region; p; p = p->pNext)
            ++n;
        return n;
    }
    // The geometry without meshes, cut edges or auxiliary vertices.
    void ExpectNoMeshLeft()
    {
        for (CModelEdge* e : Edges())
            EXPECT_FALSE(e->nFlags & (EF_CUT | EF_MESHNODES));
        for (CModelVertex* v : Vertices())
            EXPECT_FALSE(v->nFlags & (VF_AUX | VF_MESHNODE));
        for (CModelBlock* b : Blocks())
            EXPECT_FALSE(b->nFlags & (BF_MESHED | BF_PART));
        EXPECT_EQ(doc.m_nMeshNodes, 0);
    }
    // The model file's bytes without its time stamp.
    std::vector<std::uint8_t> FileBytes()
    {
        fw::ArchiveWriter ar;
        doc.Save(ar);
        std::vector<std::uint8_t> bytes = ar.Take();
        for (int i = 6; i < 10 && i < static_cast<int>(bytes.size()); ++i)
            bytes[static_cast<std::size_t>(i)] = 0;
        return bytes;
    }

    fw::ScriptedUi* ui = nullptr;
};

}  // namespace meshtest
