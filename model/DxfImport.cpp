#include "model/DxfImport.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <initializer_list>
#include <exception>
#include <numbers>
#include <unordered_map>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/FloatParse.h"
#include "foundation/NumericHelpers.h"
#include "model/ModelDoc.h"
#include "model/EdgeGeometry.h"
#include "model/MeshBuilder.h"
#include "platform/core/BinaryFile.h"
#include "platform/core/Errors.h"
#include "platform/core/PrintableText.h"
#include "platform/core/StringTable.h"
#include "platform/core/Ui.h"
#include "problem/StatusText.h"
#include "resources/CommandIds.h"
#include "resources/StringIds.h"

// --- the import ---

namespace {

constexpr int kMaxNesting = 32;
constexpr float kMaxCoordinate = 1e15f;
constexpr double kDegreesToRadians = 0.017453292519943295;
// A segment shorter than this many coincidence tolerances of the model the
// drawing makes is left out: the kernel tells features apart only when they
// are much larger than its tolerance.
constexpr double kMinSizePerTolerance = 100;
// An arc whose radius exceeds this many times the size of the drawing's
// vertices is added straight: it differs from its chord by a few
// ten-thousandths of the drawing, or it is a full turn far beyond the drawing
// that would make every other entity too small.
constexpr double kMaxArcRadiusPerSize = 1000;

// The groups of one entity, up to the group with code 0 that follows it.
struct CEntityGroups {
    std::vector<CDxfGroup> groups;

    // The last group with this code (entities list each once).
    const CDxfGroup* Find(int code) const
    {
        for (auto it = groups.rbegin(); it != groups.rend(); ++it)
            if (it->code == code)
                return &*it;
        return nullptr;
    }
    const CDxfGroup* First(int code) const
    {
        for (const CDxfGroup& g : groups)
            if (g.code == code)
                return &g;
        return nullptr;
    }
};

// A block definition: its base point and where its first entity starts.
struct CDxfBlock {
    double bx = 0, by = 0;
    CDxfReader::Mark firstEntity;
};

class CDxfImport {
public:
    CDxfImport(CModelDoc& doc, CDxfReader& reader, CDxfImportReport& report)
        : m_doc(doc), m_reader(reader), m_report(&report)
    {
        m_stack.emplace_back();  // the identity
    }

    void Run()
    {
        FindEntities();
        fw::GetUi().EscPressed();  // an earlier key press must not cancel this import
        const CDxfReader::Mark entities = m_reader.Tell();
        if (!Measure(entities))
            return;
        m_reader.Seek(entities);
        ReadEntities();
    }

private:
    void Next()
    {
        m_groupMark = m_reader.Tell();
        m_reader.ReadGroup(m_group);
    }

    // Reads the groups after the current group up to the next group with
    // code 0, which becomes the current one.  When the file ends or a
    // damaged line comes first, the entity keeps the groups read so far:
    // an entity whose groups are all there is still added (as it would have
    // been at its last group), and reading stops after it (ResumeStop).  The
    // current group then ends every loop over an entity's parts.
    void ReadEntity(CEntityGroups& entity)
    {
        entity.groups.clear();
        for (;;) {
            try {
                Next();
            } catch (const CDxfEnd&) {
                Interrupt();
                return;
            } catch (const CDxfDamaged&) {
                Interrupt();
                return;
            }
            if (m_group.code == 0)
                return;
            entity.groups.push_back(m_group);
        }
    }

    void Interrupt()
    {
        m_interrupted = std::current_exception();
        m_group = CDxfGroup{};
    }

    // Goes on with the end of the file or the damage that ended the last
    // entity.
    void ResumeStop()
    {
        if (m_interrupted)
            std::rethrow_exception(std::exchange(m_interrupted, nullptr));
    }

    // An entity without a group it needs; one cut short by the end of
    // reading is not counted (the stop says why).
    void Incomplete()
    {
        if (!m_interrupted)
            ++m_report->incomplete;
    }

    bool Real(const CEntityGroups& e, int code, double& v) const
    {
        const CDxfGroup* g = e.Find(code);
        if (!g)
            return false;
        v = m_reader.Real(*g);
        return true;
    }

    // Sections: the header (when there is one) is read, other sections are
    // skipped, until the entities begin.
    void FindEntities()
    {
        for (;;) {
            do
                Next();
            while (!m_group.Is(0, "SECTION"));
            Next();
            if (m_group.Is(2, "ENTITIES"))
                return;
            if (m_group.value == "HEADER") {
                ReadHeader();
                continue;
            }
            do
                Next();
            while (!m_group.Is(0, "ENDSEC"));
        }
    }

    void ReadHeader()
    {
        m_bHeader = true;
        Next();
        for (;;) {
            if (m_group.Is(0, "ENDSEC"))
                return;
            if (m_group.code == 9 && (m_group.value == "$EXTMIN" || m_group.value == "$EXTMAX")) {
                const int which = m_group.value == "$EXTMIN" ? 0 : 1;
                bool gotX = false, gotY = false;
                double x = 0, y = 0;
                for (;;) {
                    Next();
                    if (m_group.code == 9 || m_group.code == 0)
                        break;
                    if (m_group.code == 10)
                        x = m_reader.Real(m_group), gotX = true;
                    else if (m_group.code == 20)
                        y = m_reader.Real(m_group), gotY = true;
                }
                if (gotX && gotY) {
                    m_ext[which][0] = x;
                    m_ext[which][1] = y;
                    m_bExt[which] = true;
                }
                continue;  // the group that ended the variable is examined in turn
            }
            Next();
        }
    }

    // The import tolerance is a ten-thousandth of the drawing's measured
    // extent: header extents are often stale (left from a drawing long
    // erased, or 1e20 placeholders), and a new model's default extents say
    // nothing of a drawing in micrometres.  The header's extents count only
    // when both corners were read, are finite and ordered, do not both have
    // size 0, and contain the drawing; then the model's extents become
    // theirs and the view zooms to them while the drawing is added.  A
    // drawing with no size (a point, or nothing) takes its tolerance from
    // them, else from the model's extents.  The tolerance is always positive.
    void SetToleranceAndExtents()
    {
        const double x0 = m_ext[0][0], y0 = m_ext[0][1], x1 = m_ext[1][0], y1 = m_ext[1][1];
        const bool finite = m_bHeader && m_bExt[0] && m_bExt[1] && std::isfinite(x0) && std::isfinite(y0) &&
                            std::isfinite(x1) && std::isfinite(y1) && x0 <= x1 && y0 <= y1 &&
                            (x1 > x0 || y1 > y0) && std::fabs(x0) < 1e30 && std::fabs(x1) < 1e30 &&
                            std::fabs(y0) < 1e30 && std::fabs(y1) < 1e30;
        const CRect2f header(static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1),
                             static_cast<float>(y1));
        const CRect2f& drawing = m_extent;
        const bool contains = drawing.IsEmpty() || (header.x0 <= drawing.x0 && header.y0 <= drawing.y0 &&
                                                    drawing.x1 <= header.x1 && drawing.y1 <= header.y1);
        double w = 0, h = 0;
        if (!drawing.IsEmpty()) {
            w = double(drawing.x1) - drawing.x0;
            h = double(drawing.y1) - drawing.y0;
        }
        if (finite && contains) {
            m_doc.SetExtent(header.x0, header.y0, header.x1, header.y1);
            m_report->headerExtents = true;
            ZoomActiveViewTo(m_doc, m_doc.GetExtent());
            if (!(std::max(w, h) > 0)) {
                w = x1 - x0;
                h = y1 - y0;
            }
        }
        if (!(std::max(w, h) > 0)) {
            const CRect2f r = m_doc.GetExtents();
            if (!r.IsEmpty()) {
                w = double(r.x1) - r.x0;
                h = double(r.y1) - r.y0;
            }
        }
        m_tol = 0.0001 * std::max(w, h);
        if (!(m_tol > 0) || !std::isfinite(m_tol))
            m_tol = m_doc.m_dTolerance > 0 ? m_doc.m_dTolerance : 1e-6;
        m_report->tolerance = m_tol;
    }

    // The drawing is read without adding anything, once for the extent of
    // its vertices and, when an arc's radius is beyond the limit that
    // extent sets, once more for the extent of what will be added.  That
    // extent gives the import tolerance.  The coincidence tolerance of the
    // model grows with its extent as edges are added; measured first, the
    // largest it will reach decides which pieces are too short to be told
    // from a point.  When there are such pieces, one more reading decides
    // which ends join (Join).  False when Esc cancelled the import.
    bool Measure(const CDxfReader::Mark& entities)
    {
        CDxfImportReport scratch;
        CDxfImportReport* const report = m_report;
        m_report = &scratch;
        // A model without vertices has only its default extents: they are no
        // part of what the model will hold.
        const CRect2f model = m_doc.m_nVertices > 0 ? m_doc.GetExtents() : CRect2f();
        m_vertexExtent = model;
        m_extent = CRect2f();
        m_largestRadius = 0;
        m_shortest = HUGE_VAL;
        m_pass = Pass::Vertices;
        MeasurePass(entities);
        const CPointF size = m_vertexExtent.IsEmpty() ? CPointF{0, 0} : m_vertexExtent.Size();
        m_maxRadius = kMaxArcRadiusPerSize * std::max(double(size.x), double(size.y));
        if (scratch.stop != CDxfImportReport::Cancelled && m_largestRadius > m_maxRadius) {
            m_extent = CRect2f();
            m_pass = Pass::Extent;
            MeasurePass(entities);
        }
        if (scratch.stop != CDxfImportReport::Cancelled) {
            m_report = report;
            SetToleranceAndExtents();
            m_report = &scratch;
            CRect2f all;
            all.Union(m_extent, model);
            double reach = 0;  // the farthest a point of the model will be from the origin
            if (!all.IsEmpty())
                reach = std::hypot(std::max(std::fabs(double(all.x0)), std::fabs(double(all.x1))),
                                   std::max(std::fabs(double(all.y0)), std::fabs(double(all.y1))));
            // At least twice the import tolerance: the kernel finds the start
            // of anything shorter at its end.
            m_minSize = std::max(kMinSizePerTolerance * CModelDoc::kToleranceFactor * reach, 2 * m_tol);
            if (!std::isfinite(m_minSize))
                m_minSize = 0;  // only points beyond the model's range, left out anyway
            if (m_shortest < m_minSize) {
                m_pass = Pass::Join;
                MeasurePass(entities);
            }
        }
        m_report = report;
        m_pass = Pass::Add;
        if (scratch.stop == CDxfImportReport::Cancelled) {
            m_report->stop = CDxfImportReport::Cancelled;
            return false;
        }
        m_report->minSize = m_minSize;
        m_report->maxRadius = m_maxRadius;
        return true;
    }

    // One measuring run through the entities; a damaged or short file ends
    // it where the import will stop too.
    void MeasurePass(const CDxfReader::Mark& entities)
    {
        m_reader.Seek(entities);
        m_stack.resize(1);
        try {
            ReadEntities();
        } catch (const CDxfEnd&) {
        } catch (const CDxfDamaged&) {
        }
        m_stack.resize(1);
    }

    void ReadEntities()
    {
        Next();
        for (int entities = 0;; ++entities) {
            ResumeStop();
            if (fw::GetUi().EscPressed()) {
                m_report->stop = CDxfImportReport::Cancelled;
                return;
            }
            if (entities % 256 == 0)
                ShowProgress();
            while (m_group.code != 0)
                Next();
            const std::string& kind = m_group.value;
            if (kind == "LINE")
                Line();
            else if (kind == "ARC")
                Arc();
            else if (kind == "CIRCLE")
                Circle();
            else if (kind == "POINT")
                Point();
            else if (kind == "POLYLINE")
                Polyline();
            else if (kind == "INSERT") {
                if (!m_bHeader) {
                    m_report->stop = CDxfImportReport::InsertNoHeader;
                    return;
                }
                Insert();
            } else if (kind == "ENDBLK") {
                if (m_stack.size() > 1)
                    EndBlock();
                else
                    Next();
            } else if (kind == "ENDSEC") {
                if (m_stack.size() > 1)
                    m_report->stop = CDxfImportReport::UnclosedBlock;
                return;
            } else {
                if (kind != "SEQEND" && kind != "VERTEX")
                    ++m_report->skippedKinds[kind];
                Next();
            }
        }
    }

    void ShowProgress()
    {
        const std::int64_t size = std::max<std::int64_t>(m_reader.Size(), 1);
        const int percent = static_cast<int>(std::min<std::int64_t>(100, m_reader.Tell().offset * 100 / size));
        ShowStatusText(IDS_DXF_IMPORTING, percent);
    }

    const CDxfTransform& Current() const { return m_stack.back(); }

    // The transform of an entity that lies in its own plane (arcs, circles,
    // 2D polylines, insertions): the current one, after the mirror in x that an
    // extrusion direction of (0, 0, -1) means.  False when the plane is
    // neither the drawing's nor its mirror image.
    bool PlaneTransform(const CEntityGroups& e, CDxfTransform& t)
    {
        t = Current();
        double nx = 0, ny = 0, nz = 1;
        Real(e, 210, nx);
        Real(e, 220, ny);
        Real(e, 230, nz);
        const double len = std::max({std::fabs(nx), std::fabs(ny), std::fabs(nz)});
        if (!(len > 0) || std::fabs(nx) > 1e-9 * len || std::fabs(ny) > 1e-9 * len) {
            ++m_report->outOfPlane;
            return false;
        }
        if (nz < 0) {
            t.m11 = -t.m11;
            t.m21 = -t.m21;
        }
        return true;
    }

    // The plane transform of an arc or circle, when it keeps arcs arcs;
    // false (the entity counted as left out) otherwise.
    bool ArcTransform(const CEntityGroups& e, CDxfTransform& t)
    {
        if (!PlaneTransform(e, t))
            return false;
        if (!t.KeepsArcs()) {
            ++m_report->arcsUnderTransform;
            return false;
        }
        return true;
    }

    // Points the model can hold: finite and far from the float range's end
    // (a huge insertion point or scale would otherwise give the kernel
    // infinite coordinates).  Anything else is counted and left out.
    bool InRange(std::initializer_list<CPointF> points)
    {
        for (const CPointF& p : points)
            if (!(std::fabs(p.x) <= kMaxCoordinate) || !(std::fabs(p.y) <= kMaxCoordinate)) {
                ++m_report->outOfRange;
                return false;
            }
        return true;
    }

    // Adds the edge from a to b subtending `angle` (the end vertex first);
    // while measuring, adds its extent.  An arc whose radius is beyond the
    // limit the drawing's size sets is added straight.  A piece shorter
    // than the least size is not added: its ends join into one vertex, so
    // the pieces that meet it meet each other (counted as merged).  A piece
    // of length 0 is nothing.
    void AddSegment(const CPointF& a, const CPointF& b, double angle)
    {
        if (!InRange({a, b}) || a == b)
            return;
        double radius = 0;
        CRect2f rect = SegmentRect(a, b, angle, radius);
        switch (m_pass) {
        case Pass::Vertices:
            m_vertexExtent.Union(m_vertexExtent, CRect2f::FromPoint(a));
            m_vertexExtent.Union(m_vertexExtent, CRect2f::FromPoint(b));
            m_largestRadius = std::max(m_largestRadius, radius);
            m_extent.Union(m_extent, rect);
            m_shortest = std::min(m_shortest, Distance(a, b));
            return;
        case Pass::Extent:
            if (radius > m_maxRadius)
                rect = SegmentRect(a, b, 0, radius);
            m_extent.Union(m_extent, rect);
            return;
        case Pass::Join:
            Join(a, b);
            return;
        case Pass::Add:
            break;
        }
        const CPointF ja = Joined(a), jb = Joined(b);
        // Ends this close are one vertex to the kernel as well.
        if (Distance(ja, jb) < 2 * m_tol) {
            ++m_report->merged;
            return;
        }
        if (radius > m_maxRadius) {
            angle = 0;
            ++m_report->straightened;
        }
        CModelVertex* end = m_doc.AddVertex(jb.x, jb.y, m_tol);
        CModelVertex* start = m_doc.AddVertex(ja.x, ja.y, m_tol);
        m_doc.AddEdge(start, end, angle, m_tol);
    }

    // The vertex a point became: itself, or the end of a short piece it was
    // joined to.
    CPointF Joined(const CPointF& p)
    {
        CPointF root = p;
        for (auto it = m_joined.find(Key(root)); it != m_joined.end(); it = m_joined.find(Key(root)))
            root = it->second;
        // Every point on the way now leads straight to the root.
        for (CPointF q = p; !(q == root);) {
            auto it = m_joined.find(Key(q));
            q = it->second;
            it->second = root;
        }
        return root;
    }

    // Joins the ends of the piece from a to b when, as far as earlier joins
    // have moved them, they are closer than the least size: b's vertex
    // becomes a's.  Pieces are taken in the order the drawing lists them,
    // so a run of short pieces joins only until the next end is far enough
    // away (a finely divided curve keeps every piece of about that size).
    void Join(const CPointF& a, const CPointF& b)
    {
        const CPointF ja = Joined(a), jb = Joined(b);
        if (!(ja == jb) && Distance(ja, jb) < m_minSize)
            m_joined[Key(jb)] = ja;
    }

    static std::uint64_t Key(const CPointF& p)
    {
        // + 0.0f: -0 and 0 are one point.
        return std::uint64_t(std::bit_cast<std::uint32_t>(p.x + 0.0f)) << 32 |
               std::bit_cast<std::uint32_t>(p.y + 0.0f);
    }

    void Line()
    {
        CEntityGroups e;
        ReadEntity(e);
        double x1, y1, x2, y2;
        if (!Real(e, 10, x1) || !Real(e, 20, y1) || !Real(e, 11, x2) || !Real(e, 21, y2)) {
            Incomplete();
            return;
        }
        AddSegment(TransformDxfPoint(Current(), x1, y1), TransformDxfPoint(Current(), x2, y2), 0);
        ++m_report->lines;
    }

    void Arc()
    {
        CEntityGroups e;
        ReadEntity(e);
        double cx, cy, r, a1, a2;
        if (!Real(e, 10, cx) || !Real(e, 20, cy) || !Real(e, 40, r) || !Real(e, 50, a1) || !Real(e, 51, a2) ||
            !(r > 0)) {
            Incomplete();
            return;
        }
        CDxfTransform t;
        if (!ArcTransform(e, t))
            return;
        double sweep = std::fmod(a2 - a1, 360.0);
        if (sweep < 0)
            sweep += 360;
        const CPointF p1 = TransformDxfPoint(t, cx + r * CosDeg(a1), cy + r * SinDeg(a1));
        const CPointF p2 = TransformDxfPoint(t, cx + r * CosDeg(a2), cy + r * SinDeg(a2));
        const double angle = sweep * kDegreesToRadians;
        AddSegment(p1, p2, t.Mirrors() ? -angle : angle);
        ++m_report->arcs;
    }

    void Circle()
    {
        CEntityGroups e;
        ReadEntity(e);
        double cx, cy, r;
        if (!Real(e, 10, cx) || !Real(e, 20, cy) || !Real(e, 40, r) || !(r > 0)) {
            Incomplete();
            return;
        }
        CDxfTransform t;
        if (!ArcTransform(e, t))
            return;
        const CPointF left = TransformDxfPoint(t, cx - r, cy);
        const CPointF right = TransformDxfPoint(t, cx + r, cy);
        // Two half circles between the same vertices (found again).
        AddSegment(right, left, std::numbers::pi);
        AddSegment(right, left, -std::numbers::pi);
        ++m_report->circles;
    }

    void Point()
    {
        CEntityGroups e;
        ReadEntity(e);
        double x, y;
        if (!Real(e, 10, x) || !Real(e, 20, y)) {
            Incomplete();
            return;
        }
        const CPointF p = TransformDxfPoint(Current(), x, y);
        if (!InRange({p}))
            return;
        if (m_pass != Pass::Add) {
            m_vertexExtent.Union(m_vertexExtent, CRect2f::FromPoint(p));
            m_extent.Union(m_extent, CRect2f::FromPoint(p));
            return;
        }
        const CPointF j = Joined(p);
        m_doc.AddVertex(j.x, j.y, m_tol);
        ++m_report->points;
    }

    // Skips the vertices and the SEQEND of a polyline that is not read.
    void SkipPolylineVertices()
    {
        CEntityGroups v;
        while (m_group.Is(0, "VERTEX"))
            ReadEntity(v);
        if (m_group.Is(0, "SEQEND"))
            ReadEntity(v);
    }

    void Polyline()
    {
        CEntityGroups e;
        ReadEntity(e);
        int flags = 0;
        if (const CDxfGroup* g = e.Find(70))
            flags = m_reader.Integer(*g);
        if (flags & (16 | 64)) {
            ++m_report->meshPolylines;
            SkipPolylineVertices();
            return;
        }
        CDxfTransform t;
        if (!PlaneTransform(e, t)) {
            SkipPolylineVertices();
            return;
        }
        const bool closed = flags & 1;
        const bool arcsKept = t.KeepsArcs();
        const double sense = t.Mirrors() ? -1.0 : 1.0;
        bool suppress = false;
        int count = 0, frame = 0;
        CPointF first, previous;
        double previousBulge = 0;
        auto segment = [&](const CPointF& from, const CPointF& to, double bulge) {
            if (bulge != 0 && !arcsKept) {
                ++m_report->arcsUnderTransform;
                return;
            }
            AddSegment(from, to, sense * 4 * std::atan(bulge));
        };
        CEntityGroups v;
        while (m_group.Is(0, "VERTEX")) {
            ReadEntity(v);
            // The control points of a spline-fit polyline's frame shaped
            // its curve; the curve's own vertices follow or precede them.
            if (const CDxfGroup* g = v.Find(70); g && (m_reader.Integer(*g) & 16)) {
                ++frame;
                continue;
            }
            double x, y, bulge = 0;
            Real(v, 42, bulge);
            if (const CDxfGroup* lineType = v.Find(6))
                suppress = lineType->value != "CONTINUOUS";
            if (!Real(v, 10, x) || !Real(v, 20, y)) {
                Incomplete();
                continue;
            }
            const CPointF p = TransformDxfPoint(t, x, y);
            if (count == 0)
                first = p;
            else if (!suppress)
                segment(previous, p, previousBulge);
            else
                ++m_report->suppressed;
            previous = p;
            previousBulge = bulge;
            ++count;
        }
        // A polyline cut short by the end of reading is not known to end
        // here: it is not closed.
        if (closed && count >= 2 && !m_interrupted) {
            if (suppress)
                ++m_report->suppressed;
            else
                segment(previous, first, previousBulge);
        }
        if (count == 0 && frame > 0)
            Incomplete();  // a frame without its curve
        if (m_group.Is(0, "SEQEND"))
            ReadEntity(v);
        ++m_report->polylines;
    }

    // Finds every block defined before the entities, in one pass from the
    // start of the file: the first definition of a name is the one used.
    void IndexBlocks()
    {
        m_bIndexed = true;
        const CDxfGroup savedGroup = m_group;
        const CDxfReader::Mark savedGroupMark = m_groupMark, savedMark = m_reader.Tell();
        m_reader.Seek({});
        try {
            Next();
            for (;;) {
                if (m_group.value == "ENTITIES")
                    break;
                if (!m_group.Is(0, "BLOCK")) {
                    Next();
                    continue;
                }
                CEntityGroups e;
                ReadEntity(e);
                ResumeStop();
                const CDxfGroup* name = e.First(2);
                if (!name || m_blocks.count(name->value))
                    continue;
                CDxfBlock block;
                Real(e, 10, block.bx);
                Real(e, 20, block.by);
                block.firstEntity = m_groupMark;
                m_blocks.emplace(name->value, block);
            }
        } catch (const CDxfEnd&) {
        } catch (...) {
            // A damaged line ends the import here; a measuring pass that
            // meets it leaves no index behind, so adding meets it too.
            m_bIndexed = false;
            m_blocks.clear();
            throw;
        }
        m_reader.Seek(savedMark);
        m_group = savedGroup;
        m_groupMark = savedGroupMark;
    }

    void Insert()
    {
        CEntityGroups e;
        ReadEntity(e);
        if (m_interrupted)
            return;  // nothing after it could be read, the block's end included
        const CDxfReader::Mark returnMark = m_groupMark;  // the group with code 0 after the insertion
        const CDxfGroup* name = e.First(2);
        double x = 0, y = 0, sx = 1, sy = 1, rotation = 0;
        if (!name || !Real(e, 10, x) || !Real(e, 20, y)) {
            Incomplete();
            return;
        }
        Real(e, 41, sx);
        Real(e, 42, sy);
        Real(e, 50, rotation);
        if (!m_bIndexed)
            IndexBlocks();
        const auto found = m_blocks.find(name->value);
        if (found == m_blocks.end()) {
            ++m_report->undefinedInserts;
            return;
        }
        const bool open = std::any_of(m_stack.begin(), m_stack.end(),
                                      [&](const CDxfTransform& t) { return t.block == name->value; });
        if (open || static_cast<int>(m_stack.size()) > kMaxNesting) {
            ++m_report->recursiveInserts;
            return;
        }
        // The insertion lies in its own plane, as arcs do: C is the current
        // transform after that plane's mirror.
        CDxfTransform C;
        if (!PlaneTransform(e, C))
            return;
        // L = R(rotation) S; the new transform is C L, translated so that
        // the block's base point lands on the insertion point.
        const double c = CosDeg(rotation), s = SinDeg(rotation);
        const double l11 = c * sx, l12 = -s * sy, l21 = s * sx, l22 = c * sy;
        CDxfTransform t;
        t.m11 = C.m11 * l11 + C.m12 * l21;
        t.m12 = C.m11 * l12 + C.m12 * l22;
        t.m21 = C.m21 * l11 + C.m22 * l21;
        t.m22 = C.m21 * l12 + C.m22 * l22;
        const double bx = found->second.bx, by = found->second.by;
        const double dx = x - (l11 * bx + l12 * by), dy = y - (l21 * bx + l22 * by);
        t.tx = C.m11 * dx + C.m12 * dy + C.tx;
        t.ty = C.m21 * dx + C.m22 * dy + C.ty;
        t.returnMark = returnMark;
        t.block = name->value;
        m_stack.push_back(std::move(t));
        ++m_report->insertions;
        m_reader.Seek(found->second.firstEntity);
        Next();
    }

    void EndBlock()
    {
        m_reader.Seek(m_stack.back().returnMark);
        m_stack.pop_back();
        Next();
    }

    // The extent of the edge from a to b subtending `angle` (as the kernel
    // makes it) and its radius (0 straight, infinite when a float cannot
    // hold it).
    static CRect2f SegmentRect(const CPointF& a, const CPointF& b, double angle, double& radius)
    {
        CModelVertex va{}, vb{};
        va.x = a.x;
        va.y = a.y;
        vb.x = b.x;
        vb.y = b.y;
        CModelEdge e{};
        e.side[1].pVertex = angle < 0 ? &vb : &va;  // start
        e.side[0].pVertex = angle < 0 ? &va : &vb;  // end
        SetEdgeArc(&e, std::fabs(angle));
        CRect2f r = GetEdgeRect(&e, false);
        radius = e.fRadius;
        if (!std::isfinite(radius) || !std::isfinite(r.x0) || !std::isfinite(r.y0) || !std::isfinite(r.x1) ||
            !std::isfinite(r.y1)) {
            radius = HUGE_VAL;
            r = CRect2f(a.x, a.y, b.x, b.y);
            r.Normalize();
        }
        return r;
    }

    static double Distance(const CPointF& a, const CPointF& b)
    {
        return std::hypot(double(b.x) - a.x, double(b.y) - a.y);
    }

    enum class Pass { Vertices, Extent, Join, Add };

    CModelDoc& m_doc;
    CDxfReader& m_reader;
    CDxfImportReport* m_report;  // a scratch report while measuring
    CDxfGroup m_group;
    CDxfReader::Mark m_groupMark;
    std::vector<CDxfTransform> m_stack;
    std::map<std::string, CDxfBlock> m_blocks;
    bool m_bIndexed = false;
    bool m_bHeader = false;
    double m_ext[2][2] = {};
    bool m_bExt[2] = {false, false};
    double m_tol = 0;
    Pass m_pass = Pass::Add;
    CRect2f m_vertexExtent;      // of every vertex the drawing adds
    CRect2f m_extent;            // of every edge and vertex the drawing adds
    double m_largestRadius = 0;  // of the arcs as drawn
    double m_shortest = HUGE_VAL;  // the shortest piece of positive length
    double m_maxRadius = HUGE_VAL;
    double m_minSize = 0;
    // Ends of short pieces joined to another end (by Key), see Joined.
    std::unordered_map<std::uint64_t, CPointF> m_joined;
    std::exception_ptr m_interrupted;  // what ended the entity read last, see ReadEntity
};

}  // namespace

CDxfImportReport ImportDxf(CModelDoc& doc, const std::string& path)
{
    CDxfReader reader(path);
    CDxfImportReport report;
    CDxfImport import(doc, reader, report);
    try {
        import.Run();
    } catch (const CDxfEnd&) {
        report.stop = CDxfImportReport::EndOfFile;
    } catch (const CDxfDamaged& d) {
        report.stop = CDxfImportReport::Damaged;
        report.stopLine = d.line;
    } catch (const fw::Exception& e) {
        report.stop = CDxfImportReport::KernelFailure;
        report.stopText = e.what();
    }
    ShowStatusText(0);
    doc.SetExtent(doc.GetExtents());
    return report;
}

void CModelDoc::OnImportDxf()
{
    std::string path;
    if (!fw::GetUi().PromptFileName(path, true, std::string(), "AutoCAD Models (*.dxf);;All Files (*)", ".dxf"))
        return;
    CDxfImportReport report;
    {
        fw::WaitCursor wait;
        if (!fw::RunReportingErrors([&] { report = ImportDxf(*this, path); }))
            return;  // the file could not be opened: nothing changed
    }
    if (report.NeedsMessage())
        fw::GetUi().MessageBox(FormatDxfReport(report, path),
                               fw::MbOk | (report.stop == CDxfImportReport::Completed ||
                                                   report.stop == CDxfImportReport::Cancelled
                                               ? fw::MbIconInformation
                                               : fw::MbIconWarning));
}
