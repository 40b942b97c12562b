// Enhanced metafile (.emf) writer: a drawing surface whose calls become the
// records of an enhanced metafile, which word processors, LibreOffice and
// Inkscape open as a vector picture.
//
// The picture has a frame in hundredths of a millimetre (HIMETRIC) and is
// drawn on a reference device of `dpi` pixels per inch, so its device size
// is frame x dpi / 2540 pixels.  Logical coordinates go into the records as
// they are, with the mapping records the drawing routine set, exactly as a
// player will replay them.  Clipping as MetafileWriter describes: players
// disagree on the coordinates of stored clip regions, never on rectangles.
//
//   fw::EmfWriter emf(15240, 22860);        // 6 x 9 inches at 96 dpi: 576 x 864 pixels
//   emf.SetYUpMapping(0, emf.Caps().height - 1);
//   DrawSomething(emf);
//   emf.SaveToFile(path);                   // or Finish() for the bytes
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Archive.h"
#include "platform/core/MetafileWriter.h"

namespace fw {

class EmfWriter : public MetafileWriter {
public:
    EmfWriter(int frameWidthHimetric, int frameHeightHimetric, int dpi = 96);

    // Ends the picture and returns the file's bytes; the writer takes no
    // more drawing afterwards (later calls are ignored).
    std::vector<std::uint8_t> Finish();
    // Finish and save atomically; FileError when the file cannot be written.
    void SaveToFile(const std::string& path);

    int FrameWidth() const { return m_frameWidth; }
    int FrameHeight() const { return m_frameHeight; }

    // Record types used by this writer and by the tests that read files back.
    enum Record : std::uint32_t {
        EmrHeader = 1,
        EmrPolyBezier = 2,
        EmrPolygon = 3,
        EmrPolyBezier16 = 85,
        EmrPolygon16 = 86,
        EmrPolyline16 = 87,
        EmrPolyPolygon16 = 91,
        EmrPolyline = 4,
        EmrPolyPolygon = 8,
        EmrSetWindowExtEx = 9,
        EmrSetWindowOrgEx = 10,
        EmrSetViewportExtEx = 11,
        EmrSetViewportOrgEx = 12,
        EmrEof = 14,
        EmrSetPixelV = 15,
        EmrSetMapMode = 17,
        EmrSetBkMode = 18,
        EmrSetPolyFillMode = 19,
        EmrSetRop2 = 20,
        EmrSetTextAlign = 22,
        EmrSetTextColor = 24,
        EmrSetBkColor = 25,
        EmrMoveToEx = 27,
        EmrExcludeClipRect = 29,
        EmrIntersectClipRect = 30,
        EmrSaveDC = 33,
        EmrRestoreDC = 34,
        EmrSelectObject = 37,
        EmrCreatePen = 38,
        EmrCreateBrushIndirect = 39,
        EmrDeleteObject = 40,
        EmrEllipse = 42,
        EmrRectangle = 43,
        EmrLineTo = 54,
        EmrExtCreateFontIndirectW = 82,
        EmrExtTextOutW = 84,
    };
    static constexpr std::uint32_t kSignature = 0x464D4520;  // " EMF"
    static constexpr std::uint32_t kHeaderSize = 108;

protected:
    void DoMoveTo(int x, int y) override;
    void DoLineTo(int x0, int y0, int x1, int y1) override;
    void DoPolyline(const std::vector<Point>& points) override;
    void DoPolyPolygon(const std::vector<std::vector<Point>>& polygons) override;
    void DoRectangle(const Rect& r) override;
    void DoEllipse(const Rect& box) override;
    void DoArc(const Rect& box, Point start, Point end) override;
    void DoFillRect(const Rect& r, const Brush& brush) override;
    void DoSetPixel(int x, int y, Color c) override;
    void DoTextOut(int x, int y, std::string_view utf8) override;

    void EmitCreate(const ObjectKey& key, int index) override;
    void EmitSelect(int index) override;
    void EmitDelete(int index) override;
    void EmitSaveDC() override;
    void EmitRestoreDC() override;
    void EmitTextColor(Color c) override;
    void EmitBkColor(Color c) override;
    void EmitBkMode(BkMode mode) override;
    void EmitTextAlign(unsigned align) override;
    void EmitRasterOp(RasterOp op) override;
    void EmitMapping(const Mapping& from) override;
    void EmitClipRect(const Rect& device) override;
    int FirstSlot() const override { return 1; }

private:
    // One record: Begin writes type and a size placeholder, End pads to four
    // bytes and patches the size.
    void Begin(std::uint32_t type);
    void End();
    void Simple(std::uint32_t type, std::initializer_list<std::int32_t> fields);
    void WriteRectL(const Rect& r);
    // Points as 16-bit pairs (`small`) or 32-bit pairs.
    void WritePointArray(const std::vector<Point>& points, bool small);
    void WritePoints(std::uint32_t type16, std::uint32_t type32, const std::vector<Point>& points);
    void WritePolyPolygon(const std::vector<std::vector<Point>>& polygons);

    int m_frameWidth, m_frameHeight;
    ArchiveWriter m_out;
    std::size_t m_recordStart = 0;
    std::uint32_t m_records = 0;
    bool m_finished = false;
};

}  // namespace fw
