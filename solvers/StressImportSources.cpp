// The stress import stage's sources: the linked problems' results files
// opened, their block labels decoded into the import records, their active
// sets checked against the body lengths, and their vertex values read.
#include "solvers/StressImport.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "data/LabelKind.h"
#include "data/LabelList.h"
#include "data/PropertyStream.h"
#include "data/PropertyTags.h"
#include "model/ModelFile.h"
#include "model/ModelFileFormat.h"
#include "platform/core/Archive.h"
#include "platform/core/PrintableText.h"
#include "resources/ids/StringsSolvers.h"
#include "shell/ProblemDoc.h"
#include "solvers/ActiveSectors.h"
#include "solvers/HarmonicSolver.h"
#include "solvers/ModelReading.h"
#include "solvers/ResultsFile.h"
#include "solvers/ScalarSolver.h"
#include "solvers/StressSolver.h"

// --- decoders ---

// Each decoder reads the label through the reader of the source problem's
// own stages, so the import sees the same materials (and so the same active
// sets and conductor entries) as the stages that wrote the source's results.

void DecodeThermalSourceLabel(CImportBlockRecord& record, const CLabelItem& label)
{
    CBlockProperty p;
    ReadBlockProperty(label, ProblemHeatTransfer, std::string(label.Name()), p);
    if (p.flags & CBlockProperty::Material)
        record.flags |= CImportBlockRecord::TemperatureSource;
}

void DecodeElectricSourceLabel(CImportBlockRecord& record, const CLabelItem& label)
{
    CBlockProperty p;
    ReadBlockProperty(label, ProblemElectrostatics, std::string(label.Name()), p);
    // A label without a material leaves its record unmarked, so SetSourceFlags keeps its blocks
    // out of the electric active set.
    if (!(p.flags & CBlockProperty::Material))
        return;
    record.flags |= CImportBlockRecord::ElectricMaterial;
    record.electric[0] = p.k1;
    record.electric[1] = p.k2;
    if (p.flags & CBlockProperty::Polar)
        record.flags |= CImportBlockRecord::ElectricPolar;
}

void DecodeMagneticSourceLabel(CImportBlockRecord& record, const CLabelItem& label)
{
    CBlockProperty p;
    ReadBlockProperty(label, ProblemMagnetostatics, std::string(label.Name()), p);
    if (!(p.flags & CBlockProperty::Material))
        return;
    record.flags |= CImportBlockRecord::MagneticMaterial;
    // A curve replaces the two constants: record.magnetic then stays zero, so MagneticCurve has to
    // be tested before those values are used.
    if (p.flags & CBlockProperty::MaterialCurve) {
        record.magneticCurve = p.materialCurve;
        record.flags |= CImportBlockRecord::MagneticCurve;
    } else {
        record.magnetic[0] = p.k1;
        record.magnetic[1] = p.k2;
    }
    if (p.flags & CBlockProperty::Polar)
        record.flags |= CImportBlockRecord::MagneticPolar;
}

void DecodeHarmonicSourceLabel(CImportBlockRecord& record, const CLabelItem& label)
{
    CHarmonicBlockProperty p;
    ReadHarmonicBlockProperty(label, p);
    if (p.flags & CHarmonicBlockProperty::Material) {
        record.flags |= CImportBlockRecord::HarmonicMaterial;
        record.harmonic[0] = p.nu1;
        record.harmonic[1] = p.nu2;
        if (p.flags & CHarmonicBlockProperty::Polar)
            record.flags |= CImportBlockRecord::HarmonicPolar;
    }
    // Kept outside the material test because the conductor entries in the results are counted by
    // this flag alone: a label with a total current but no material still takes 8 bytes.
    if (p.flags & CHarmonicBlockProperty::TotalCurrent)
        record.flags |= CImportBlockRecord::TotalCurrent;
    record.source = {p.source.real(), p.source.imag()};
    record.conductivity = p.sigma;
}

// --- sources ---

bool CStressImport::IsActiveIn(const Block* block, int source) const
{
    // A null block counts as inactive, so callers can pass either side of an edge untested.
    return block && (block->flags & ActiveIn(source));
}

// Marks pass from blocks to edges to vertices: a block is active when its label has a material in
// the source, an edge when at least one side is, a vertex when an active edge ends there. The
// records must be decoded first.
void CStressImport::SetSourceFlags(int source)
{
    static constexpr std::uint16_t kMaterialMark[kSources] = {
        CImportBlockRecord::TemperatureSource, CImportBlockRecord::ElectricMaterial,
        CImportBlockRecord::MagneticMaterial, CImportBlockRecord::HarmonicMaterial};
    for (std::int32_t i = 0; i < m_nBlocks; ++i) {
        Block& block = m_blocks[i];
        if (block.record && (block.record->flags & kMaterialMark[source]))
            block.flags |= ActiveIn(source);
    }
    for (std::int32_t i = 0; i < m_nEdges; ++i) {
        Edge& edge = m_edges[i];
        const Block* b0 = edge.side[0].block;
        const Block* b1 = edge.side[1].block;
        const bool a0 = IsActiveIn(b0, source), a1 = IsActiveIn(b1, source);
        if (!a0 && !a1)
            continue;
        edge.flags |= ActiveIn(source);
        // The labels are compared only when both sides are active, which also keeps a null block
        // from being dereferenced.
        if (IsInterfaceEdge(true, a0, a1, (edge.flags & Labelled) != 0, a0 && a1 && b0->label != b1->label))
            edge.flags |= InterfaceIn(source);
        edge.StartVertex()->flags |= ActiveIn(source);
        edge.EndVertex()->flags |= ActiveIn(source);
    }
}

// Cuts the ring of sides round the vertex into runs, one per field record in the source's results.
// It needs the interface bits from SetSourceFlags and a closed ring; without one the walk would
// not end.
std::vector<std::vector<CStressImport::Side*>> CStressImport::SourceRuns(Vertex& v, int source)
{
    std::vector<Side*> ring;
    std::vector<CRingSide> sides;
    Side* s = v.side;
    do {
        ring.push_back(s);
        sides.push_back({static_cast<std::uint8_t>((s->edge->flags & InterfaceIn(source)) ? kEdgeInterface : 0),
                         IsActiveIn(s->block, source)});
        s = s->next;
    } while (s != v.side);
    if (!(ClassifyVertex(sides) & kSeveralSectors))
        return {ring};
    const std::vector<std::size_t> ends = SectorEnds(sides, kEdgeInterface);
    std::vector<std::vector<Side*>> runs;
    // Starting after the last end lets the first run wrap past the start of the ring. With five
    // sides and ends 1 and 3, the first run takes 4, 0, 1 and the second 2, 3. With a single end
    // the do loop goes round the whole ring before it stops.
    std::size_t at = ends.back();
    for (std::size_t end : ends) {
        std::vector<Side*>& run = runs.emplace_back();
        do {
            at = (at + 1) % ring.size();
            run.push_back(ring[at]);
        } while (at != end);
    }
    return runs;
}

void CStressImport::OpenSourceResults(int source, Decoder decoder)
{
    m_linked[source] = std::make_unique<CLinkedSource>(Settings(), m_sourceLink[source]);
    CLinkedSource& linked = *m_linked[source];
    if (source == Harmonic)
        m_fFrequency = linked.Frequency();
    // The label number n indexes m_records, which must already have its full size. The sources
    // share one record per label, so the decoders add their bits to flags and leave the others
    // standing.
    linked.DecodeLabels(m_labels, CMeshLabel::Block, LabelBlock,
                        [&](std::size_t n, const CLabelItem& item) { decoder(m_records[n], item); });
    linked.ReleaseLabels();
    linked.OpenResults();
}

// Sums the body in its stored order: conductor entries, vertices, edge inner nodes, block
// interiors. The callers check the sum before they read a value, so active sets that give another
// length are refused.
std::uint64_t CStressImport::SourceBodyBytes(int source)
{
    const std::uint64_t value = ValueBytes(source), record = RecordBytes(source);
    std::uint64_t bytes = 0;
    if (source == Harmonic)
        for (const CImportBlockRecord& r : m_records)
            if (r.flags & CImportBlockRecord::TotalCurrent)
                bytes += 8;
    // One value and one record per run: in a scalar source a vertex with two runs takes 4 + 2 * 8
    // = 20 bytes.
    for (std::int32_t i = 0; i < m_nVertices; ++i)
        if (m_vertices[i].flags & ActiveIn(source))
            bytes += value + record * SourceRuns(m_vertices[i], source).size();
    for (std::int32_t i = 0; i < m_nEdges; ++i) {
        const Edge& edge = m_edges[i];
        // An inner node on an interface has a record for each side: three scalar nodes take 3 * (4
        // + 16) = 60 bytes there and 3 * (4 + 8) = 36 elsewhere.
        if (edge.flags & ActiveIn(source))
            bytes += static_cast<std::uint64_t>(edge.innerCount) *
                     (value + record * ((edge.flags & InterfaceIn(source)) ? 2 : 1));
    }
    for (std::int32_t i = 0; i < m_nBlocks; ++i)
        if (m_blocks[i].flags & ActiveIn(source))
            bytes += static_cast<std::uint64_t>(m_blocks[i].interiorCount) * (value + record);
    return bytes;
}

// Each active vertex must consume exactly the bytes SourceBodyBytes counted for it, used or not,
// or the values after it would be read from the wrong place.
void CStressImport::ReadSourceVertices(int source)
{
    fw::ArchiveReader& in = SourceFile(source);
    const bool axisymmetric = IsAxisymmetric();
    for (std::int32_t i = 0; i < m_nVertices; ++i) {
        Vertex& v = m_vertices[i];
        if (!(v.flags & ActiveIn(source)))
            continue;
        const std::vector<std::vector<Side*>> runs = SourceRuns(v, source);
        switch (source) {
        case Temperature:
            v.temperature = in.F32();
            in.Skip(kScalarRecordBytes * runs.size());
            break;
        case Electric:
        case Magnetic: {
            const EStaticSource field = StaticSourceOf(source);
            in.Skip(kScalarValueBytes);
            for (const std::vector<Side*>& run : runs) {
                const float g1 = in.F32(), g2 = in.F32();
                // Each side of the run gets a copy, so the field of a sector can be taken from the
                // side itself without finding the runs again.
                for (Side* s : run) {
                    s->gradient[field][0] = g1;
                    s->gradient[field][1] = g2;
                }
            }
            break;
        }
        default: {
            const float re = in.F32(), im = in.F32();
            // In an axisymmetric model the stored value is divided by y: 6 at y = 2 gives 3. At y
            // = 0, where the quotient is undefined, 0 is used.
            v.potential[0] = axisymmetric ? (v.y != 0.0f ? re / v.y : 0.0f) : re;
            v.potential[1] = axisymmetric ? (v.y != 0.0f ? im / v.y : 0.0f) : im;
            for (const std::vector<Side*>& run : runs) {
                float c[4];
                for (float& x : c)
                    x = in.F32();
                for (Side* s : run)
                    std::memcpy(s->flux, c, sizeof c);
            }
            break;
        }
        }
    }
}

// The order is fixed: opening decodes the labels, the flags come from the labels, the length from
// the flags, and values are read last. The reader is left after the vertices, where the edge inner
// nodes begin.
void CStressImport::ReadTemperatureSource()
{
    OpenSourceResults(Temperature, DecodeThermalSourceLabel);
    SetSourceFlags(Temperature);
    m_linked[Temperature]->CheckBodyLength(SourceBodyBytes(Temperature));
    ReadSourceVertices(Temperature);
}

void CStressImport::ReadElectricSource()
{
    OpenSourceResults(Electric, DecodeElectricSourceLabel);
    SetSourceFlags(Electric);
    m_linked[Electric]->CheckBodyLength(SourceBodyBytes(Electric));
    ReadSourceVertices(Electric);
}

void CStressImport::ReadMagneticSource()
{
    OpenSourceResults(Magnetic, DecodeMagneticSourceLabel);
    SetSourceFlags(Magnetic);
    m_linked[Magnetic]->CheckBodyLength(SourceBodyBytes(Magnetic));
    ReadSourceVertices(Magnetic);
}

void CStressImport::ReadHarmonicSource()
{
    OpenSourceResults(Harmonic, DecodeHarmonicSourceLabel);
    SetSourceFlags(Harmonic);
    m_linked[Harmonic]->CheckBodyLength(SourceBodyBytes(Harmonic));
    // The conductor entries precede the vertices: one per label with a total
    // current, in label order.
    fw::ArchiveReader& in = SourceFile(Harmonic);
    // The same test as in SourceBodyBytes, so the entries read match those counted: two such
    // labels move the first vertex 16 bytes on.
    for (CImportBlockRecord& record : m_records)
        if (record.flags & CImportBlockRecord::TotalCurrent) {
            const float re = in.F32(), im = in.F32();
            record.conductor = {re, im};
        }
    ReadSourceVertices(Harmonic);
}
