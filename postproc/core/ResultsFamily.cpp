#include "postproc/core/ResultsFamily.h"

#include <algorithm>

#include "data/PropertyStream.h"
#include "data/PropertyTags.h"
#include "foundation/NumericHelpers.h"
#include "postproc/core/ResultRecords.h"
#include "problem/ProblemTypes.h"

bool CResultsFamily::Serves(int problemType) const
{
    const std::vector<int>& types = ProblemTypes();
    return std::find(types.begin(), types.end(), problemType) != types.end();
}

namespace {

// Electrostatics, magnetostatics, heat transfer and current flow: a value per
// node, the field vector per sector (and, in electrostatics, the field
// gradient recovered at loading).
class CScalarFamily final : public CResultsFamily {
public:
    int GetIndex() const override { return Scalar; }
    const char* GetName() const override { return "scalar"; }
    const std::vector<int>& ProblemTypes() const override
    {
        static const std::vector<int> types = {ProblemElectrostatics, ProblemMagnetostatics, ProblemHeatTransfer,
                                               ProblemCurrentFlow};
        return types;
    }
    int SlotCount() const override { return 14; }
    int ContourSlotCount() const override { return 23; }
    int QuantityCount(int problemType) const override
    {
        switch (problemType) {
        case ProblemElectrostatics: return 14;
        case ProblemHeatTransfer: return 8;   // no energy density, no field gradient
        default: return 9;                    // no field gradient
        }
    }
    int FluxFunctionLine(int problemType, int modelClass) const override
    {
        return problemType == ProblemMagnetostatics && modelClass == ClassAxisymmetric ? 18 : -1;
    }
    int NodeFloats() const override { return 1; }
    int FileNodeFloats() const override { return 1; }
    bool NodeFloatsAreLengths() const override { return false; }
    int SectorFloats() const override { return 5; }
    int FileSectorFloats() const override { return 2; }

    void TakeBlockItem(int, const PackedListIterator& it, CBlockProps& p) const override
    {
        switch (it.Tag()) {
        case kTagMaterial:
        case kTagMaterialPolar:
            if ((it.Code() & kCodeCurveItem) == kCodeCurveItem) {
                p.curve.Load(it.PayloadBytes());
            } else {
                float v[2];
                if (!it.ReadFloats(v, 2))
                    return;
                p.m1 = v[0];
                p.m2 = v[1];
            }
            p.flags |= CBlockProps::ScMaterial;
            if (it.DependsOnSolution())
                p.flags |= CBlockProps::ScCurve;
            else
                p.flags &= static_cast<std::uint16_t>(~CBlockProps::ScCurve);
            if (it.Tag() == kTagMaterialPolar)
                p.flags |= CBlockProps::ScPolar;
            break;
        case kTagSource: p.flags |= CBlockProps::ScSource; break;
        default: break;
        }
    }
};

// Stress analysis: displacement and temperature per node, strain per sector.
class CStressFamily final : public CResultsFamily {
public:
    int GetIndex() const override { return Stress; }
    const char* GetName() const override { return "stress"; }
    const std::vector<int>& ProblemTypes() const override
    {
        static const std::vector<int> types = {ProblemStress};
        return types;
    }
    int SlotCount() const override { return 21; }
    int ContourSlotCount() const override { return 34; }
    int QuantityCount(int) const override { return 21; }
    int FluxFunctionLine(int, int) const override { return -1; }
    int NodeFloats() const override { return 3; }
    int FileNodeFloats() const override { return 2; }
    bool NodeFloatsAreLengths() const override { return true; }
    int SectorFloats() const override { return 3; }
    int FileSectorFloats() const override { return 3; }

    void TakeBlockItem(int, const PackedListIterator& it, CBlockProps& p) const override
    {
        switch (it.Tag()) {
        case kTagElasticOld:
        case kTagElastic:
        case kTagElasticPolar:
            if (it.ReadFloats(p.elastic, 7)) {
                p.flags |= CBlockProps::SaElastic;
                if (it.Tag() == kTagElasticPolar)
                    p.flags |= CBlockProps::SaPolar;
            }
            break;
        case kTagThermal:
            if (it.ReadFloats(p.thermal, 5))
                p.flags |= CBlockProps::SaThermal;
            break;
        case kTagAllowable: it.ReadFloats(p.allowable, 6); break;
        case kTagAllowableOld: {
            // Tension and compression, the same along both axes; no shear.
            float v[2];
            if (it.ReadFloats(v, 2)) {
                std::fill(std::begin(p.allowable), std::end(p.allowable), 0.0f);
                p.allowable[kAllowTensionX] = p.allowable[kAllowTensionY] = v[0];
                p.allowable[kAllowCompressionX] = p.allowable[kAllowCompressionY] = v[1];
            }
            break;
        }
        default: break;
        }
    }
};

// Time-harmonic magnetics: complex A per node, complex B per sector.
class CHarmonicFamily final : public CResultsFamily {
public:
    int GetIndex() const override { return Harmonic; }
    const char* GetName() const override { return "harmonic"; }
    const std::vector<int>& ProblemTypes() const override
    {
        static const std::vector<int> types = {ProblemHarmonic};
        return types;
    }
    int SlotCount() const override { return 59; }
    int ContourSlotCount() const override { return 88; }
    int QuantityCount(int) const override { return 59; }
    int FluxFunctionLine(int, int modelClass) const override { return modelClass == ClassAxisymmetric ? 29 : -1; }
    int NodeFloats() const override { return 2; }
    int FileNodeFloats() const override { return 2; }
    bool NodeFloatsAreLengths() const override { return false; }
    int SectorFloats() const override { return 4; }
    int FileSectorFloats() const override { return 4; }

    void TakeBlockItem(int, const PackedListIterator& it, CBlockProps& p) const override
    {
        float v[2];
        switch (it.Tag()) {
        case kTagMaterial:
        case kTagMaterialPolar:
            if (it.ReadFloats(v, 2)) {
                p.flags |= CBlockProps::HePermeability;
                if (it.Tag() == kTagMaterialPolar)
                    p.flags |= CBlockProps::HePolar;
                p.m1 = v[0];
                p.m2 = v[1];
            }
            break;
        case kTagSource:
            if (it.ReadFloats(v, 2)) {
                p.flags |= CBlockProps::HeSource;
                p.sourceRe = static_cast<float>(v[0] * CosDeg(v[1]));
                p.sourceIm = static_cast<float>(v[0] * SinDeg(v[1]));
            }
            break;
        case kTagConductivity:
            if (it.ReadFloats(v, 1))
                p.conductivity = v[0];
            break;
        case kTagTotalCurrent: p.flags |= CBlockProps::HeTotalCurrent; break;
        default: break;
        }
    }
};

}  // namespace

const CResultsFamily& ScalarResultsFamily()
{
    static const CScalarFamily family;
    return family;
}

const CResultsFamily& StressResultsFamily()
{
    static const CStressFamily family;
    return family;
}

const CResultsFamily& HarmonicResultsFamily()
{
    static const CHarmonicFamily family;
    return family;
}

const CResultsFamily* ResultsFamilyOfType(int problemType)
{
    for (const CResultsFamily* f : {&ScalarResultsFamily(), &StressResultsFamily(), &HarmonicResultsFamily()})
        if (f->Serves(problemType))
            return f;
    return nullptr;
}
