// Windows metafile (.wmf) writer: the older 16-bit picture format, for
// programs that take no enhanced metafiles.
//
// A WMF player decides the viewport itself (it places the picture), so this
// writer maps everything to the picture's device pixels (y down) and writes
// only an anisotropic window of the picture's size: coordinates in the file
// are device pixels, text stays upright, arcs become polylines.  What lies
// beyond the 16-bit coordinate range is clipped geometrically, never wrapped.
//
// Clipping as MetafileWriter describes.
//
// Text is stored in the Western (1252) code page, or the Greek one (1253)
// when the text needs Greek letters; characters neither can hold become '?'.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Archive.h"
#include "platform/core/MetafileWriter.h"

namespace fw {

class WmfWriter : public MetafileWriter {
public:
    // A picture of the given device size at `dpi` (see EmfWriter for the HIMETRIC frame).
    WmfWriter(int widthPixels, int heightPixels, int dpi = 96);
    static WmfWriter ForFrame(int frameWidthHimetric, int frameHeightHimetric, int dpi = 96);

    // Ends the picture and returns the file's bytes: the standard 18-byte
    // header and the records, without the placeable header, as picture files
    // of this kind are stored by the program.  The writer takes no more drawing.
    std::vector<std::uint8_t> Finish();
    // The same with the 22-byte placeable header in front (bounds in
    // pixels and the resolution), the form other programs paste.
    std::vector<std::uint8_t> FinishPlaceable();
    void SaveToFile(const std::string& path);

    enum Function : std::uint16_t {
        MetaEof = 0x0000,
        MetaSaveDC = 0x001E,
        MetaSetBkMode = 0x0102,
        MetaSetMapMode = 0x0103,
        MetaSetRop2 = 0x0104,
        MetaSetPolyFillMode = 0x0106,
        MetaRestoreDC = 0x0127,
        MetaSelectObject = 0x012D,
        MetaSetTextAlign = 0x012E,
        MetaDeleteObject = 0x01F0,
        MetaSetBkColor = 0x0201,
        MetaSetTextColor = 0x0209,
        MetaSetWindowOrg = 0x020B,
        MetaSetWindowExt = 0x020C,
        MetaCreatePenIndirect = 0x02FA,
        MetaCreateFontIndirect = 0x02FB,
        MetaCreateBrushIndirect = 0x02FC,
        MetaLineTo = 0x0213,
        MetaMoveTo = 0x0214,
        MetaPolygon = 0x0324,
        MetaPolyline = 0x0325,
        MetaIntersectClipRect = 0x0416,
        MetaEllipse = 0x0418,
        MetaRectangle = 0x041B,
        MetaSetPixel = 0x041F,
        MetaPolyPolygon = 0x0538,
        MetaExtTextOut = 0x0A32,
    };
    static constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;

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
    void EmitClipRect(const Rect& device) override;
    int FirstSlot() const override { return 0; }

private:
    void Begin(std::uint16_t function);
    void End();
    void Simple(std::uint16_t function, std::initializer_list<std::int16_t> params);
    void WritePolyline(const std::vector<Point>& device);
    void WritePolyPolygon(const std::vector<std::vector<Point>>& device);
    std::vector<Point> ToDevice(const std::vector<Point>& logical) const;

    ArchiveWriter m_out;
    std::size_t m_recordStart = 0;
    std::uint32_t m_maxRecordWords = 3;
    bool m_finished = false;

};

}  // namespace fw
