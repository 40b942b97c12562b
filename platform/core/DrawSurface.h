// The drawing surface: the one interface through which every picture of the
// program is drawn (model, field pictures, graphs, legends), so that a single
// drawing routine serves the window, the printer and every picture file.
//
// Backends:
//   - PainterSurface (platform/qt): QPainter on a view's backing image, on a
//     printer page or on an image;
//   - EmfWriter, WmfWriter (platform/core): picture files that other programs open;
//   - RecordingSurface (platform/core): keeps the calls, for tests.
//
// Coordinates.  Drawing calls take integer logical coordinates.  The surface
// maps them to device pixels with a window/viewport mapping:
//     device = (logical - window origin) * viewport extent / window extent + viewport origin
// MapMode::Text is one logical unit per pixel with y down; Anisotropic uses
// the extents as given; Isotropic shrinks one viewport extent so that a
// logical unit has the same physical size on both axes.  The program's views
// use Anisotropic with window extent (1000, 1000), viewport extent
// (1000, -1000) and the viewport origin at the lowest pixel row: one logical
// unit per pixel with y up.
//
// Pixel rules (they matter for XOR drawing, which must erase exactly what it
// drew): a line leaves out its last point, so a polyline drawn segment by
// segment touches every pixel once; Rectangle, Ellipse and FillRect cover the
// device rectangle of their corners without its right column and bottom row
// (after normalising in device space); a pen of width w > 1 is centred on
// the figure's outline.
//
// State (pen, brush, font, colours, raster operation, mapping, clip, current
// position) lives in the base class and is saved and restored as a whole by
// Save/Restore.  The clip region is kept in device pixels (Region), as it
// must be for visibility questions (RectVisible, GetClipBox) to be exact.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Region.h"

namespace fw {

struct Color {
    std::uint8_t r = 0, g = 0, b = 0;
    friend constexpr bool operator==(Color, Color) = default;
};
constexpr Color Rgb(int r, int g, int b)
{
    return Color{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b)};
}
constexpr Color XorColor(Color a, Color b)
{
    return Color{static_cast<std::uint8_t>(a.r ^ b.r), static_cast<std::uint8_t>(a.g ^ b.g),
                 static_cast<std::uint8_t>(a.b ^ b.b)};
}
inline constexpr Color kBlack = Rgb(0, 0, 0);
inline constexpr Color kWhite = Rgb(255, 255, 255);

struct Size {
    int cx = 0, cy = 0;
    friend constexpr bool operator==(Size, Size) = default;
};

enum class PenStyle : std::uint8_t {
    Solid,
    Dot,   // one pixel on, one off (cosmetic only)
    None,  // draws nothing: fills without an outline
};

// Width in device pixels; 0 and 1 are the thin (cosmetic) pen.  Wider pens
// have round ends and joins.
struct Pen {
    PenStyle style = PenStyle::Solid;
    int width = 1;
    Color color = kBlack;
    friend bool operator==(const Pen&, const Pen&) = default;
    static Pen Solid(Color c, int w = 1) { return Pen{PenStyle::Solid, w, c}; }
    static Pen Dotted(Color c) { return Pen{PenStyle::Dot, 1, c}; }
    static Pen Null() { return Pen{PenStyle::None, 1, kBlack}; }
};

enum class BrushStyle : std::uint8_t {
    Solid,
    Hollow,    // fills nothing
    Halftone,  // a checkerboard of `color` and white; (x + y) even device pixels take `color`
};

struct Brush {
    BrushStyle style = BrushStyle::Solid;
    Color color = kWhite;
    friend bool operator==(const Brush&, const Brush&) = default;
    static Brush Solid(Color c) { return Brush{BrushStyle::Solid, c}; }
    static Brush Hollow() { return Brush{BrushStyle::Hollow, kBlack}; }
    static Brush Halftone(Color c = kBlack) { return Brush{BrushStyle::Halftone, c}; }
};

// A font by face and height.  Height in logical units: negative means the
// em height (character height without internal leading), positive the cell
// height, 0 a default of about 8 points.  Weight 400 normal, 700 bold.
struct Font {
    std::string face = "Sans Serif";
    int height = 0;
    int weight = 400;
    bool italic = false;
    bool underline = false;
    friend bool operator==(const Font&, const Font&) = default;
};

// Measurements of the current font, in logical units.
struct TextMetrics {
    int height = 0;  // ascent + descent
    int ascent = 0;
    int descent = 0;
    int internalLeading = 0;
    int externalLeading = 0;
    int aveCharWidth = 0;
    int maxCharWidth = 0;
};

// How text is placed at its reference point.  One horizontal and one
// vertical value combined with |.  "Top" and "bottom" are those of the text
// as read: the text is always drawn upright, whatever the mapping.
enum TextAlign : unsigned {
    AlignLeft = 0x0,
    AlignRight = 0x2,
    AlignCenter = 0x6,
    AlignTop = 0x0,
    AlignBottom = 0x8,
    AlignBaseline = 0x18,
    AlignHorizontalMask = 0x6,
    AlignVerticalMask = 0x18,
};

enum class BkMode : std::uint8_t { Transparent, Opaque };  // text background

// How a pen or brush colour meets the pixels already there.
enum class RasterOp : std::uint8_t {
    Copy,    // the colour replaces the pixel
    Xor,     // pixel XOR colour: drawing twice restores the picture
    Invert,  // pixel becomes its inverse whatever the colour
};

enum class MapMode : std::uint8_t { Text, Isotropic, Anisotropic };

// Measures text for surfaces that cannot measure it themselves (the picture
// writers and the recorder).  The Qt layer installs a measurer with real font
// metrics at start-up; without one a fixed estimate is used (average
// character width half the em height), which keeps tests deterministic.
class TextMeasurer {
public:
    virtual ~TextMeasurer() = default;
    // `pixelHeight` follows Font::height's sign rule, already in device pixels.
    virtual TextMetrics Metrics(const Font& font, int pixelHeight) = 0;
    virtual int Width(const Font& font, int pixelHeight, std::string_view utf8) = 0;
    // For each code point of `utf8`, the width of the text up to and
    // including it, in device pixels and unrounded where the measurer can:
    // the per-character advances that picture files store.  The default
    // measures each prefix with Width.
    virtual std::vector<double> PrefixWidths(const Font& font, int pixelHeight, std::string_view utf8);
    // The family that measures `font`: what a picture file names, so that
    // its player draws with the font the advances came from.
    virtual std::string FaceName(const Font& font) { return font.face; }
};
TextMeasurer& GetTextMeasurer();
std::unique_ptr<TextMeasurer> SetTextMeasurer(std::unique_ptr<TextMeasurer> measurer);

// What a drawing routine may ask of the device.
struct DeviceCaps {
    int dpiX = 96;  // logical pixels per inch
    int dpiY = 96;
    int width = 0;  // drawable area in device pixels
    int height = 0;
    int physicalOffsetX = 0;  // printers: unprintable margin at the paper's left and top edges
    int physicalOffsetY = 0;
    bool color = true;  // false for a monochrome printer
};

class DrawSurface {
public:
    DrawSurface();
    virtual ~DrawSurface();
    DrawSurface(const DrawSurface&) = delete;
    DrawSurface& operator=(const DrawSurface&) = delete;

    // --- The device -----------------------------------------------------------
    virtual DeviceCaps Caps() const = 0;
    // True for printer pages and pictures (metafiles, clipboard): drawing
    // routines then neither poll Esc nor draw with XOR.
    bool IsPrinting() const { return m_printing; }
    void SetPrinting(bool printing) { m_printing = printing; }
    // The colour the device shows for `c` (a monochrome device: black or white).
    virtual Color NearestColor(Color c) const { return c; }

    // --- Mapping ---------------------------------------------------------------
    void SetMapMode(MapMode mode);
    void SetWindowOrg(int x, int y);
    void SetWindowExt(int cx, int cy);
    void SetViewportOrg(int x, int y);
    void SetViewportExt(int cx, int cy);
    MapMode GetMapMode() const { return m_state.mapMode; }
    Point GetWindowOrg() const { return m_state.windowOrg; }
    Size GetWindowExt() const { return m_state.windowExt; }
    Point GetViewportOrg() const { return m_state.viewportOrg; }
    // The viewport extent in force (after the isotropic adjustment).
    Size GetViewportExt() const;
    // The common y-up setting of views and pictures: Anisotropic, window
    // extent (1000, 1000), viewport extent (1000, -1000), viewport origin
    // (x, y) = the device pixel of logical (0, 0).
    void SetYUpMapping(int originX, int originY);

    Point LogicalToDevice(Point p) const;
    Point DeviceToLogical(Point p) const;
    Rect LogicalToDevice(const Rect& r) const;  // both corners mapped, not normalised
    Rect DeviceToLogical(const Rect& r) const;
    // Logical units to device pixels for a length along x (for pen widths and font heights).
    int LogicalLengthToDevice(int length, bool vertical) const;

    // --- State -----------------------------------------------------------------
    // Save returns the new depth (1 for the first save); Restore(-1) goes back
    // one level, Restore(n) to the state saved by the call that returned n.
    int Save();
    void Restore(int level = -1);

    void SetPen(const Pen& pen);
    void SetBrush(const Brush& brush);
    void SetFont(const Font& font);
    void SetTextColor(Color c);
    void SetBkColor(Color c);
    void SetBkMode(BkMode mode);
    void SetTextAlign(unsigned align);
    void SetRasterOp(RasterOp op);
    const Pen& GetPen() const { return m_state.pen; }
    const Brush& GetBrush() const { return m_state.brush; }
    const Font& GetFont() const { return m_state.font; }
    Color GetTextColor() const { return m_state.textColor; }
    Color GetBkColor() const { return m_state.bkColor; }
    BkMode GetBkMode() const { return m_state.bkMode; }
    unsigned GetTextAlign() const { return m_state.textAlign; }
    RasterOp GetRasterOp() const { return m_state.rop; }

    // --- Drawing (logical coordinates) -------------------------------------------
    void MoveTo(int x, int y);
    void LineTo(int x, int y);  // from the current position, which moves to (x, y)
    Point GetCurrentPosition() const { return m_state.current; }
    void Line(int x0, int y0, int x1, int y1) { MoveTo(x0, y0); LineTo(x1, y1); }
    void Polyline(const std::vector<Point>& points);
    // Filled with the brush (alternate rule), outlined with the pen.
    void Polygon(const std::vector<Point>& points);
    // Several closed outlines filled together with the alternate rule (holes).
    void PolyPolygon(const std::vector<std::vector<Point>>& polygons);
    void Rectangle(const Rect& r);  // brush inside, pen on the outline
    void Ellipse(const Rect& box);  // inscribed in the box
    // The part of the ellipse inscribed in `box` from the ray towards `start`
    // to the ray towards `end`, counter-clockwise in logical coordinates (so
    // with y up it runs counter-clockwise on the page).  Equal rays: the whole ellipse.
    void Arc(const Rect& box, Point start, Point end);
    // Fills with `brush` under the raster operation, without an outline;
    // the surface's brush is left as it was.
    void FillRect(const Rect& r, const Brush& brush);
    // The polygons filled between BeginPieces and EndPieces (solid brushes,
    // no pen) are pieces of `outline` (closed implicitly): a shape cut along
    // lines, each cut point rounded on its own, so the pieces may stray from
    // the outline's edges by a fraction of a pixel where a cut meets them.
    // A surface that fills pixels itself paints the outline's pixels and no
    // others, each in the brush of the piece that holds its centre (the
    // nearest piece where the rounding left a pixel to none, the last where
    // pieces overlap), at EndPieces with the clip and raster operation then
    // in force; so two outlines that share an edge meet as their polygons
    // would, however they are cut.  Pictures and printers fill the pieces
    // as they come.  A BeginPieces while pieces are open ends them first.
    void BeginPieces(const std::vector<Point>& outline);
    void EndPieces();
    void SetPixel(int x, int y, Color c);  // under the raster operation
    // UTF-8 text at its reference point (see TextAlign), in the text colour.
    void TextOut(int x, int y, std::string_view utf8);
    Size GetTextExtent(std::string_view utf8) const;  // logical units
    TextMetrics GetTextMetrics() const;

    // --- Clipping --------------------------------------------------------------
    enum class ClipOp : std::uint8_t { Copy, And, Or, Diff };
    // Rectangles in logical coordinates; Copy replaces the clip, the others
    // combine the rectangle with the clip in force (no clip = the whole device).
    void SelectClipRect(const Rect& r, ClipOp op = ClipOp::Copy);
    void IntersectClipRect(const Rect& r) { SelectClipRect(r, ClipOp::And); }
    void ExcludeClipRect(const Rect& r) { SelectClipRect(r, ClipOp::Diff); }
    // A region in device pixels (see PolygonRegion).
    void SelectClipRegion(const Region& region, ClipOp op = ClipOp::Copy);
    void SelectNoClip();
    bool HasClip() const { return m_state.hasClip; }
    // The clip in force in device pixels (the whole device when there is none).
    Region GetClipRegion() const;
    // The smallest logical rectangle around what can still be drawn (normalised).
    Rect GetClipBox() const;
    bool RectVisible(const Rect& r) const;  // any pixel of the logical rectangle visible
    bool PtVisible(int x, int y) const;
    // The device-pixel region inside a logical polygon (alternate rule), for
    // clipping to shapes and for combining shapes with Region's operations.
    Region PolygonRegion(const std::vector<Point>& points) const;

protected:
    // The device rectangle and the ellipse of a logical rectangle follow the
    // pixel rules above; backends receive logical coordinates and the state
    // through the getters.  Each hook is called after the state has changed.
    virtual void DoMoveTo(int /*x*/, int /*y*/) {}
    virtual void DoLineTo(int x0, int y0, int x1, int y1) = 0;
    virtual void DoPolyline(const std::vector<Point>& points) = 0;
    virtual void DoPolyPolygon(const std::vector<std::vector<Point>>& polygons) = 0;
    virtual void DoRectangle(const Rect& r) = 0;
    virtual void DoEllipse(const Rect& box) = 0;
    virtual void DoArc(const Rect& box, Point start, Point end) = 0;
    virtual void DoFillRect(const Rect& r, const Brush& brush) = 0;
    virtual void DoSetPixel(int x, int y, Color c) = 0;
    virtual void DoTextOut(int x, int y, std::string_view utf8) = 0;
    virtual void DoBeginPieces(const std::vector<Point>& /*outline*/) {}
    virtual void DoEndPieces() {}
    // Measure the current font on the device and convert to logical units.
    virtual Size DoGetTextExtent(std::string_view utf8) const;
    virtual TextMetrics DoGetTextMetrics() const;
    // The current font measured in device pixels (`pixelHeight`: the font's
    // height on the device, sign rule kept).  Defaults use GetTextMeasurer();
    // the Qt backend measures with the device's own fonts.
    virtual TextMetrics MeasureMetrics(int pixelHeight) const;
    virtual int MeasureWidth(int pixelHeight, std::string_view utf8) const;
    // A state change: the backend reads the new value with the getters.
    enum class Change : std::uint8_t { Pen, Brush, Font, TextColor, BkColor, BkMode, TextAlign, RasterOp, Mapping, Clip };
    virtual void OnChange(Change /*what*/) {}
    // Save and Restore: called after the base has pushed or popped its state
    // (Restore: `levels` states were dropped).  Picture writers record them.
    virtual void OnSave() {}
    virtual void OnRestore(int /*levels*/) {}
    // The clip that the base keeps only as rectangles and regions is also
    // offered to writers in the form the drawing routine used.
    virtual void OnClipRect(const Rect& /*r*/, ClipOp /*op*/) {}
    virtual void OnClipRegion(const Region& /*r*/, ClipOp /*op*/) {}

private:
    struct State {
        MapMode mapMode = MapMode::Text;
        Point windowOrg{0, 0};
        Size windowExt{1, 1};
        Point viewportOrg{0, 0};
        Size viewportExt{1, 1};
        Pen pen;
        Brush brush;
        Font font;
        Color textColor = kBlack;
        Color bkColor = kWhite;
        BkMode bkMode = BkMode::Opaque;
        unsigned textAlign = AlignLeft | AlignTop;
        RasterOp rop = RasterOp::Copy;
        bool hasClip = false;
        Region clip;  // device pixels; meaningful when hasClip
        Point current{0, 0};
    };
    void CombineClip(const Region& region, ClipOp op);
    Region DeviceRegion() const;

    State m_state;
    std::vector<State> m_saved;
    bool m_printing = false;
    bool m_pieces = false;  // between BeginPieces and EndPieces
};

// The tracking rectangle of mouse gestures: a frame `border` thick drawn
// inside `r` by inverting pixels through a halftone pattern; when `previous`
// is given, that frame (with `previousBorder`) is inverted back in the same
// pass, and pixels the two frames share are left alone so nothing flickers.
// Drawing the same frame twice restores the picture.  Rectangles in device
// (client) pixels with y down, whatever the mapping; `r` is normalised first,
// and a zero border draws nothing.
void DrawDragRect(DrawSurface& s, const Rect& r, Size border, const Rect* previous, Size previousBorder);

// An elliptic arc by Arc's rules as cubic Bezier segments in logical
// coordinates: the start point, then three points per segment (at most a
// quarter turn each).  Backends draw it as a curve or flatten it.
struct PointD {
    double x = 0, y = 0;
};
std::vector<PointD> ArcBezier(const Rect& box, Point start, Point end);
// The same arc as a polyline whose chords are at most `maxStep` logical units.
std::vector<Point> ArcPoints(const Rect& box, Point start, Point end, double maxStep);

// Clips the segment (x0, y0)-(x1, y1) to the box [left, right] x [top,
// bottom] (Liang-Barsky), moving its ends in place; false when nothing is
// left.  For backends whose coordinates have a limited range.
bool ClipSegmentToBox(double& x0, double& y0, double& x1, double& y1, double left, double top, double right,
                      double bottom);

}  // namespace fw
