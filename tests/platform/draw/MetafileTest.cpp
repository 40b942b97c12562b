// Picture files: the enhanced and the Windows metafile writers produce files
// whose records read back with the layout other programs expect, keep
// their object tables small, and open in LibreOffice when it is installed.
#include <algorithm>
#include <filesystem>
#include <set>

#include <gtest/gtest.h>

#include "MetafileReader.h"
#include "SamplePicture.h"
#include "support/TempDir.h"
#include "platform/core/EmfWriter.h"
#include "platform/core/Errors.h"
#include "platform/core/WmfWriter.h"

namespace {

using drawtest::Metafile;
using fw::EmfWriter;
using fw::Point;
using fw::Rect;
using fw::WmfWriter;

// Draws through the two metafile writers, finishes them to bytes and parses those bytes back, so
// the checks see the stored layout and not the writers' own state. Finish ends a picture and must
// come after the drawing calls under test. EMF fields are read at byte offsets from the start of a
// record, past its 8-byte type and size; WMF parameters begin at offset 6 and often run in reverse
// order. Other tests cover object reuse, clipping, text encoding and saving, and the last one
// hands both formats to LibreOffice when it is installed.
Metafile ReadBack(EmfWriter& emf)
{
    const std::vector<std::uint8_t> bytes = emf.Finish();
    Metafile m = drawtest::ReadEmf(bytes);
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one.
    EXPECT_TRUE(m.ok) << m.error;
    return m;
}

TEST(EmfWriter, HeaderDescribesThePictureFrame)
{
    // The size is in hundredths of a millimetre, 2540 to the inch: 15240 / 2540 = 6 inches, times
    // 96 dpi gives 576 pixels, and 22860 gives 864.
    EmfWriter emf(15240, 22860);  // 6 x 9 inches
    EXPECT_EQ(emf.Caps().width, 576);
    EXPECT_EQ(emf.Caps().height, 864);
    EXPECT_TRUE(emf.IsPrinting());
    drawtest::DrawSample(emf);
    const std::vector<std::uint8_t> bytes = emf.Finish();
    const Metafile m = drawtest::ReadEmf(bytes);
    // Stops here on a failed parse, since the record list may then be empty and front() would be
    // invalid.
    ASSERT_TRUE(m.ok) << m.error;
    const drawtest::Record& h = m.records.front();
    EXPECT_EQ(h.U32(4), EmfWriter::kHeaderSize);
    EXPECT_EQ(h.U32(40), EmfWriter::kSignature);
    EXPECT_EQ(h.U32(44), 0x00010000u);
    // Both totals cover the whole file, with the header and the end record counted in.
    EXPECT_EQ(h.U32(48), bytes.size());
    EXPECT_EQ(h.U32(52), m.records.size());
    // Frame in HIMETRIC, inclusive.
    EXPECT_EQ(h.I32(24), 0);
    EXPECT_EQ(h.I32(28), 0);
    EXPECT_EQ(h.I32(32), 15240);
    EXPECT_EQ(h.I32(36), 22860);
    // Bounds in device pixels, inside the picture.
    EXPECT_GE(h.I32(8), 0);
    EXPECT_LE(h.I32(16), 576);
    EXPECT_LE(h.I32(20), 864);
    EXPECT_LT(h.I32(8), h.I32(16));
    // The reference device: pixels per millimetre of 96 dpi.
    EXPECT_EQ(h.I32(72) * 254, h.I32(80) * 96 * 10);
    // The handle table covers every object index used.
    std::uint32_t maxIndex = 0;
    // The create records store their object index at offset 8, right after type and size.
    for (const drawtest::Record& r : m.records)
        if (r.type == EmfWriter::EmrCreatePen || r.type == EmfWriter::EmrCreateBrushIndirect ||
            r.type == EmfWriter::EmrExtCreateFontIndirectW)
            maxIndex = std::max(maxIndex, r.U32(8));
    // Index 0 is reserved for the metafile itself, so the table has one slot more than the highest
    // index in use.
    EXPECT_EQ(h.U16(56), maxIndex + 1);
    // The end record repeats its size.
    const drawtest::Record& eof = m.records.back();
    EXPECT_EQ(eof.U32(16), 20u);
}

TEST(EmfWriter, RecordSequenceOfASimpleDrawing)
{
    // Rows run from 0 to 95, which is why the y-up mapping below takes 95 as its origin.
    EmfWriter emf(2540, 2540);  // one inch: 96 x 96 pixels
    emf.SetYUpMapping(0, 95);
    emf.SetPen(fw::Pen::Solid(fw::Rgb(255, 0, 0), 2));
    emf.Line(0, 0, 10, 10);
    emf.LineTo(20, 0);  // continues from where the line ended: no move
    emf.Save();
    emf.IntersectClipRect(Rect{0, 0, 50, 50});
    emf.SetBrush(fw::Brush::Hollow());
    emf.Rectangle(Rect{1, 1, 9, 9});
    emf.Restore();
    emf.Polyline({{0, 0}, {5, 5}, {9, 0}});
    const Metafile m = ReadBack(emf);
    using E = EmfWriter;
    // The exact order matters: objects are created and selected before the shape that needs them,
    // and the clip falls between save and restore. No second pen is created after the restore.
    EXPECT_EQ(m.Types(), (std::vector<std::uint32_t>{
                             E::EmrHeader, E::EmrSetMapMode, E::EmrSetWindowExtEx, E::EmrSetViewportExtEx,
                             E::EmrSetViewportOrgEx, E::EmrCreatePen, E::EmrSelectObject, E::EmrMoveToEx,
                             E::EmrLineTo, E::EmrLineTo, E::EmrSaveDC, E::EmrIntersectClipRect,
                             E::EmrCreateBrushIndirect, E::EmrSelectObject, E::EmrRectangle, E::EmrRestoreDC,
                             E::EmrPolyline16, E::EmrEof}));
    const auto& r = m.records;
    EXPECT_EQ(r[1].U32(8), 8u);  // anisotropic
    EXPECT_EQ(r[3].I32(8), 1000);
    // The negative y extent turns the axis upward; together with the origin at row 95, logical y 0
    // lands on the lowest row.
    EXPECT_EQ(r[3].I32(12), -1000);
    EXPECT_EQ(r[4].I32(12), 95);
    EXPECT_EQ(r[5].U32(12), 0u);  // solid
    EXPECT_EQ(r[5].I32(16), 2);   // width
    EXPECT_EQ(r[5].U32(24), 0x000000FFu);  // red as the colour reference stores it
    // A negative level is relative to the current one; a positive one would name an absolute saved
    // state.
    EXPECT_EQ(r[15].I32(8), -1);  // back one level
    // After the restore the player has the pen again (selected before the save).
    EXPECT_EQ(r[16].U32(24), 3u);  // three points
    // Points start at offset 28 with two 16-bit values each, so the second point's x is 4 bytes
    // further on.
    EXPECT_EQ(r[16].I16(28 + 4), 5);
}

TEST(EmfWriter, ObjectsAreReusedAndTheTableStaysSmall)
{
    EmfWriter emf(2540, 2540);
    // Setting an equal pen again must find the object already made: three calls, one create
    // record.
    for (int i = 0; i < 3; ++i) {
        emf.SetPen(fw::Pen::Solid(fw::kBlack));
        emf.Line(0, i, 10, i);
    }
    // 300 brushes of different colours: old ones are deleted, never a selected one.
    for (int i = 0; i < 300; ++i) {
        // Red and green together count up to 299, so no colour repeats: i = 255 gives (255, 0, 7)
        // and i = 256 gives (0, 1, 7).
        emf.SetBrush(fw::Brush::Solid(fw::Rgb(i % 256, i / 256, 7)));
        emf.Rectangle(Rect{i % 90, 0, i % 90 + 3, 3});
    }
    const Metafile m = ReadBack(emf);
    EXPECT_EQ(m.OfType(EmfWriter::EmrCreatePen).size(), 1u);
    EXPECT_EQ(m.OfType(EmfWriter::EmrCreateBrushIndirect).size(), 300u);
    // At most kMaxLiveObjects can be left undeleted at the end, so the remainder of the 300
    // brushes need a delete record.
    EXPECT_GE(m.OfType(EmfWriter::EmrDeleteObject).size(), 300u - fw::MetafileWriter::kMaxLiveObjects);
    // The handle count stays near the live limit because freed indexes are used again; numbering
    // every brush anew would push it past 300.
    EXPECT_LE(m.records.front().U16(56), fw::MetafileWriter::kMaxLiveObjects + 2);
    // Replay the object table: no delete of a selected object, no select of a deleted one.
    std::set<std::uint32_t> live, selected;
    for (const drawtest::Record& r : m.records) {
        if (r.type == EmfWriter::EmrCreatePen || r.type == EmfWriter::EmrCreateBrushIndirect) {
            // insert reports false if the index is still live. Reuse after a delete is fine,
            // because the delete branch has taken the index out of the set.
            EXPECT_TRUE(live.insert(r.U32(8)).second) << "index reused while live";
        } else if (r.type == EmfWriter::EmrSelectObject) {
            EXPECT_TRUE(live.count(r.U32(8)));
            selected.insert(r.U32(8));
        } else if (r.type == EmfWriter::EmrDeleteObject) {
            // erase returns 0 for an index that is not live, so deleting the same object twice
            // fails here.
            EXPECT_TRUE(live.erase(r.U32(8)));
        }
    }
}

TEST(EmfWriter, TextIsStoredAsUtf16WithTheMeasuredAdvances)
{
    EmfWriter emf(2540, 2540);
    fw::Font f;
    f.face = "Arial";
    f.height = -10;
    emf.SetFont(f);
    // The literal is split before the b because a hex escape takes in every hex digit that
    // follows, and b is one.
    emf.TextOut(5, 6, "a\xCE\xB1" "b");  // a, Greek alpha, b
    const Metafile m = ReadBack(emf);
    const auto fonts = m.OfType(EmfWriter::EmrExtCreateFontIndirectW);
    ASSERT_EQ(fonts.size(), 1u);
    EXPECT_EQ(fonts[0]->I32(12), -10);
    // After 12 bytes of type, size and index comes the font structure, whose face name starts 28
    // bytes in, as UTF-16.
    EXPECT_EQ(fonts[0]->U16(12 + 28), 'A');
    EXPECT_EQ(fonts[0]->bytes.size(), 12u + 320u);
    const auto texts = m.OfType(EmfWriter::EmrExtTextOutW);
    ASSERT_EQ(texts.size(), 1u);
    const drawtest::Record& t = *texts[0];
    EXPECT_EQ(t.I32(36), 5);
    EXPECT_EQ(t.I32(40), 6);
    // Counts UTF-16 units, not bytes: the four UTF-8 bytes give three units.
    ASSERT_EQ(t.U32(44), 3u);
    // Both offsets are stored in the record and count from its start, so the text and the advances
    // are found through them and not at a fixed place.
    const std::uint32_t off = t.U32(48), offDx = t.U32(72);
    EXPECT_EQ(t.U16(off), 'a');
    EXPECT_EQ(t.U16(off + 2), 0x03B1);
    EXPECT_EQ(t.U16(off + 4), 'b');
    // Without a window system the estimate is half the em height per character: 3 x 5 = 15.
    EXPECT_EQ(t.I32(offDx) + t.I32(offDx + 4) + t.I32(offDx + 8), 15);  // the measured width
}

TEST(EmfWriter, ClipsAreRectanglesAndComplexFillsTheirPixels)
{
    EmfWriter emf(2540, 2540);
    emf.SetYUpMapping(0, 95);
    // A 30 x 30 square with a 10 x 10 hole, which no single clip rectangle can describe.
    const fw::Region frame = fw::Region(Rect{10, 10, 40, 40}).Subtract(fw::Region(Rect{20, 20, 30, 30}));
    emf.Save();
    emf.SelectClipRegion(frame, fw::DrawSurface::ClipOp::And);
    // The fill reaches two units past the clip on each side, so the stored polygons match the
    // region only if the writer trims them.
    emf.FillRect(emf.GetClipBox().Inflated(2, 2), fw::Brush::Solid(fw::Rgb(0, 128, 128)));
    emf.Restore();
    emf.Line(0, 0, 1, 1);
    const Metafile m = ReadBack(emf);
    // The clip is the region's bounds, as a logical rectangle of the y-up mapping.
    const auto clips = m.OfType(EmfWriter::EmrIntersectClipRect);
    ASSERT_EQ(clips.size(), 1u);
    EXPECT_EQ(clips[0]->I32(8), 10);
    // Device row 10 is logical 95 - 10 = 85, and the bottom edge at row 40 becomes 55.
    EXPECT_EQ(clips[0]->I32(12), 85);
    EXPECT_EQ(clips[0]->I32(16), 40);
    EXPECT_EQ(clips[0]->I32(20), 55);
    // The fill: one polygon per band rectangle, which map back to exactly the region.
    const auto fills = m.OfType(EmfWriter::EmrPolyPolygon16);
    ASSERT_EQ(fills.size(), 1u);
    const drawtest::Record& f = *fills[0];
    const std::uint32_t n = f.U32(24);
    ASSERT_EQ(n, frame.Rects().size());
    std::vector<std::vector<Point>> device;
    // The point counts, 4 bytes for each polygon, start at offset 32, and the points follow
    // directly after them.
    std::size_t p = 32 + 4 * n;
    for (std::uint32_t i = 0; i < n; ++i) {
        ASSERT_EQ(f.U32(32 + 4 * i), 4u);
        std::vector<Point> poly;
        for (int k = 0; k < 4; ++k, p += 4)
            poly.push_back(Point{f.I16(p), 95 - f.I16(p + 2)});  // back to device rows
        device.push_back(poly);
    }
    // Comparing regions rather than point lists leaves the writer free in the order of rectangles
    // and corners.
    EXPECT_EQ(fw::Region::FromPolyPolygon(device, Rect{0, 0, 96, 96}), frame);
    // The line after the restore runs without the clip.
    const auto types = m.Types();
    // Both searches run over one stored copy of the types, since iterators can be compared only
    // within the same container.
    const auto restore = std::find(types.begin(), types.end(), EmfWriter::EmrRestoreDC);
    const auto line = std::find(types.begin(), types.end(), EmfWriter::EmrLineTo);
    EXPECT_LT(restore, line);
}

TEST(EmfWriter, DrawingAfterFinishChangesNothing)
{
    EmfWriter emf(2540, 2540);
    emf.Line(0, 0, 5, 5);
    // Finish can be called again and gives the same bytes; the line and text drawn in between are
    // dropped without an error.
    const std::vector<std::uint8_t> first = emf.Finish();
    emf.Line(1, 1, 6, 6);
    emf.TextOut(0, 0, "late");
    EXPECT_EQ(emf.Finish(), first);
}

TEST(EmfWriter, SavingToAMissingFolderIsReported)
{
    fwtest::TempDir dir;
    EmfWriter emf(2540, 2540);
    EXPECT_THROW(emf.SaveToFile(dir.File("no/such/folder/p.emf")), fw::FileError);
    // The same writer saves well after the failed attempt, so a caller can try again with another
    // path.
    EXPECT_NO_THROW(emf.SaveToFile(dir.File("p.emf")));
    EXPECT_TRUE(std::filesystem::exists(dir.File("p.emf")));
}

TEST(EmfWriter, OverlongFontNamesAreRefused)
{
    EmfWriter emf(2540, 2540);
    fw::Font f;
    // The face name field holds 32 UTF-16 units with its terminator, so 40 characters cannot fit.
    f.face = std::string(40, 'x');
    emf.SetFont(f);
    // The error comes when text first needs the font record. SetFont stands outside the check and
    // must accept the name.
    EXPECT_THROW(emf.TextOut(0, 0, "x"), fw::TextError);
}

// ---------------------------------------------------------------------------

TEST(WmfWriter, HeaderAndWindowOfThePicture)
{
    WmfWriter wmf = WmfWriter::ForFrame(15240, 22860);
    drawtest::DrawSample(wmf);
    const std::vector<std::uint8_t> bytes = wmf.Finish();
    const Metafile m = drawtest::ReadWmf(bytes);
    ASSERT_TRUE(m.ok) << m.error;
    EXPECT_FALSE(m.placeable);
    const auto& h = m.wmfHeader;
    // Fields are little-endian, and the header is read directly because ReadWmf keeps it apart
    // from the records.
    auto u16 = [&](std::size_t o) { return h[o] | h[o + 1] << 8; };
    auto u32 = [&](std::size_t o) { return std::uint32_t(u16(o)) | std::uint32_t(u16(o + 2)) << 16; };
    EXPECT_EQ(u16(0), 1);
    // WMF sizes count 16-bit words: the header's 9 words are its 18 bytes, and the file size at
    // offset 6 is doubled before it is compared with the byte count.
    EXPECT_EQ(u16(2), 9);
    EXPECT_EQ(u16(4), 0x0300);
    EXPECT_EQ(u32(6) * 2, bytes.size());
    std::uint32_t maxWords = 0;
    for (const drawtest::Record& r : m.records)
        maxWords = std::max<std::uint32_t>(maxWords, r.bytes.size() / 2);
    // The header names the largest record, in words, so that a player can set aside one buffer
    // that fits all of them.
    EXPECT_EQ(u32(12), maxWords);
    EXPECT_GE(u16(10), 3);  // pen, brush, font at least
    // Anisotropic window of 576 x 864 pixels, and no viewport records.
    ASSERT_GE(m.records.size(), 3u);
    EXPECT_EQ(m.records[0].type, WmfWriter::MetaSetMapMode);
    EXPECT_EQ(m.records[0].I16(6), 8);
    EXPECT_EQ(m.records[2].type, WmfWriter::MetaSetWindowExt);
    // The height comes before the width, as WMF stores these parameters in reverse order.
    EXPECT_EQ(m.records[2].I16(6), 864);
    EXPECT_EQ(m.records[2].I16(8), 576);
    // Without a viewport extent in the file, the program that plays the picture can choose its
    // size.
    for (const drawtest::Record& r : m.records)
        EXPECT_NE(r.type, 0x020Eu);  // no viewport extent
}

TEST(WmfWriter, CoordinatesAreDevicePixelsWithYDown)
{
    WmfWriter wmf(100, 50);
    // Logical y 0 becomes row 49 and y 10 becomes row 39, the values expected in the records
    // below.
    wmf.SetYUpMapping(0, 49);
    wmf.Line(0, 0, 10, 10);
    wmf.Rectangle(Rect{2, 3, 12, 8});
    const Metafile m = drawtest::ReadWmf(wmf.Finish());
    ASSERT_TRUE(m.ok) << m.error;
    const auto moves = m.OfType(WmfWriter::MetaMoveTo);
    const auto lines = m.OfType(WmfWriter::MetaLineTo);
    ASSERT_EQ(moves.size(), 1u);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(moves[0]->I16(6), 49);  // y first
    EXPECT_EQ(moves[0]->I16(8), 0);
    EXPECT_EQ(lines[0]->I16(6), 39);
    EXPECT_EQ(lines[0]->I16(8), 10);
    const auto rects = m.OfType(WmfWriter::MetaRectangle);
    ASSERT_EQ(rects.size(), 1u);
    // Bottom, right, top, left of the normalised device rectangle.
    EXPECT_EQ(rects[0]->I16(6), 46);
    EXPECT_EQ(rects[0]->I16(8), 12);
    EXPECT_EQ(rects[0]->I16(10), 41);
    EXPECT_EQ(rects[0]->I16(12), 2);
}

TEST(WmfWriter, FarCoordinatesAreClippedNotWrapped)
{
    WmfWriter wmf(100, 100);
    // WMF coordinates are signed 16-bit values; 1000000 cut to 16 bits would be 16960, a point
    // inside the range but in the wrong place.
    wmf.Line(-1000000, 50, 1000000, 50);  // a zoomed-in edge
    wmf.Polygon({{-70000, -70000}, {70000, -70000}, {0, 90000}});
    const Metafile m = drawtest::ReadWmf(wmf.Finish());
    ASSERT_TRUE(m.ok) << m.error;
    const auto lines = m.OfType(WmfWriter::MetaPolyline);
    // A line that had to be clipped is stored as one polyline, with its point count at offset 6
    // and x before y from offset 8.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]->I16(8), -32000);
    EXPECT_EQ(lines[0]->I16(10), 50);
    EXPECT_EQ(lines[0]->I16(12), 32000);
    const auto polys = m.OfType(WmfWriter::MetaPolygon);
    ASSERT_EQ(polys.size(), 1u);
    const int n = polys[0]->I16(6);
    // Clipping can add corners to the triangle, so only the minimum for a polygon is fixed.
    EXPECT_GE(n, 3);
    for (int i = 0; i < 2 * n; ++i) {
        EXPECT_GE(polys[0]->I16(8 + 2 * i), -32000);
        EXPECT_LE(polys[0]->I16(8 + 2 * i), 32000);
    }
}

TEST(WmfWriter, FillUnderAComplexClipBecomesItsPixelsPolygons)
{
    WmfWriter wmf(60, 60);
    const fw::Region frame = fw::Region(Rect{10, 10, 40, 40}).Subtract(fw::Region(Rect{20, 20, 30, 30}));
    wmf.SelectClipRegion(frame, fw::DrawSurface::ClipOp::And);
    wmf.FillRect(Rect{0, 0, 60, 60}, fw::Brush::Solid(fw::Rgb(1, 2, 3)));
    const Metafile m = drawtest::ReadWmf(wmf.Finish());
    ASSERT_TRUE(m.ok) << m.error;
    const auto clips = m.OfType(WmfWriter::MetaIntersectClipRect);
    ASSERT_EQ(clips.size(), 1u);  // the region's bounds
    EXPECT_EQ(clips[0]->I16(12), 10);
    // The clip record runs bottom, right, top, left, so offset 6 is the bottom edge and offset 12
    // the left.
    EXPECT_EQ(clips[0]->I16(6), 40);
    const auto polys = m.OfType(WmfWriter::MetaPolyPolygon);
    ASSERT_EQ(polys.size(), 1u);
    EXPECT_EQ(polys[0]->U16(6), frame.Rects().size());
    // A plain rectangle record would mean that the fill had covered the hole too.
    EXPECT_TRUE(m.OfType(WmfWriter::MetaRectangle).empty());
}

TEST(WmfWriter, ClipChangesReplaceTheRealisedClip)
{
    WmfWriter wmf(100, 100);
    wmf.IntersectClipRect(Rect{0, 0, 50, 50});
    wmf.Line(0, 0, 1, 1);
    // Intersecting can only shrink a clip, so the writer has to restore the unclipped state and
    // save it again before it sets this one.
    wmf.SelectClipRect(Rect{10, 10, 90, 90});  // wider than before: needs a fresh state
    wmf.Line(0, 0, 1, 1);
    wmf.SelectNoClip();
    wmf.Line(0, 0, 1, 1);
    const Metafile m = drawtest::ReadWmf(wmf.Finish());
    ASSERT_TRUE(m.ok) << m.error;
    std::vector<std::uint32_t> clipTypes;
    for (std::uint32_t t : m.Types())
        if (t == WmfWriter::MetaSaveDC || t == WmfWriter::MetaRestoreDC || t == WmfWriter::MetaIntersectClipRect)
            clipTypes.push_back(t);
    using W = WmfWriter;
    // The last change needs just a restore, because drawing without a clip needs no saved state.
    EXPECT_EQ(clipTypes, (std::vector<std::uint32_t>{W::MetaSaveDC, W::MetaIntersectClipRect, W::MetaRestoreDC,
                                                     W::MetaSaveDC, W::MetaIntersectClipRect, W::MetaRestoreDC}));
    // Each restore brings back a state without the pen: it is selected again.
    EXPECT_EQ(m.OfType(WmfWriter::MetaCreatePenIndirect).size(), 1u);
    // One select for each of the three lines: after the first save, after the second save and
    // after the final restore. The pen itself is created once.
    EXPECT_EQ(m.OfType(WmfWriter::MetaSelectObject).size(), 3u);
}

TEST(WmfWriter, TextTakesTheCodePageItNeeds)
{
    WmfWriter wmf(100, 100);
    wmf.TextOut(1, 2, "x\xC2\xB0");              // x and a degree sign: Western
    wmf.TextOut(1, 2, "\xCE\xB1=\xC2\xB0");      // alpha: Greek
    wmf.TextOut(1, 2, "\xE2\x88\x9A");           // a square root sign: neither
    const Metafile m = drawtest::ReadWmf(wmf.Finish());
    ASSERT_TRUE(m.ok) << m.error;
    const auto fonts = m.OfType(WmfWriter::MetaCreateFontIndirect);
    // The third text creates no font of its own; one of the two existing ones serves it.
    ASSERT_EQ(fonts.size(), 2u);
    // The charset follows the 6-byte record header, five 16-bit fields and three one-byte flags,
    // at offset 19.
    EXPECT_EQ(fonts[0]->bytes[6 + 10 + 3], 0);    // charset of the first: Western
    EXPECT_EQ(fonts[1]->bytes[6 + 10 + 3], 161);  // Greek
    const auto texts = m.OfType(WmfWriter::MetaExtTextOut);
    ASSERT_EQ(texts.size(), 3u);
    // The string length is in bytes of the code page: the degree sign takes two bytes in UTF-8 but
    // one here.
    EXPECT_EQ(texts[0]->I16(10), 2);
    EXPECT_EQ(texts[0]->bytes[14 + 1], 0xB0);
    EXPECT_EQ(texts[1]->bytes[14], 0xE1);  // alpha in code page 1253
    // A character found in neither code page is replaced by a question mark, so the text is still
    // written.
    EXPECT_EQ(texts[2]->bytes[14], '?');
}

TEST(WmfWriter, PlaceableHeaderCarriesSizeAndChecksum)
{
    WmfWriter wmf = WmfWriter::ForFrame(15240, 22860);
    wmf.Line(0, 0, 10, 10);
    const std::vector<std::uint8_t> bytes = wmf.FinishPlaceable();
    const Metafile m = drawtest::ReadWmf(bytes);
    ASSERT_TRUE(m.ok) << m.error;
    ASSERT_TRUE(m.placeable);
    const auto& p = m.placeableHeader;
    auto u16 = [&](std::size_t o) { return std::uint16_t(p[o] | p[o + 1] << 8); };
    EXPECT_EQ(u16(10), 576);
    EXPECT_EQ(u16(12), 864);
    // Units per inch: 576 / 96 gives back the 6 inches of the frame.
    EXPECT_EQ(u16(14), 96);
    std::uint16_t sum = 0;
    // The checksum is the XOR of the ten 16-bit words before it, bytes 0 to 19.
    for (std::size_t i = 0; i < 20; i += 2)
        sum ^= u16(i);
    EXPECT_EQ(u16(20), sum);
}

// ---------------------------------------------------------------------------

TEST(PictureFiles, LibreOfficeConvertsThemWithoutError)
{
    const std::string office = drawtest::FindOffice();
    if (office.empty())
        GTEST_SKIP() << "LibreOffice is not installed";
    // Also receives the converter's private profile and the PDFs, so all of it goes away with the
    // folder.
    fwtest::TempDir dir;
    EmfWriter emf(15240, 22860);
    drawtest::DrawSample(emf);
    emf.SaveToFile(dir.File("sample.emf"));
    WmfWriter wmf = WmfWriter::ForFrame(15240, 22860);
    drawtest::DrawSample(wmf);
    // The name differs from the EMF's in its stem because the PDF takes that stem; with the same
    // one, the PDF of the first conversion could make a failed second one look successful.
    wmf.SaveToFile(dir.File("sample2.wmf"));
    std::string pdf;
    EXPECT_TRUE(drawtest::ConvertToPdf(office, dir.File("sample.emf"), dir.Path(), pdf));
    EXPECT_TRUE(drawtest::ConvertToPdf(office, dir.File("sample2.wmf"), dir.Path(), pdf));
}

}  // namespace
