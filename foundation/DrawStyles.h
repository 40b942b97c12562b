// CDrawStyles: the one place where the program's drawing colours and line
// widths are made.  A set holds 20 pens, a ramp of 15 pens, 4 brushes, the
// two ends of the colour scale, four colours and the "thick" width, built for
// one of four situations: colour or monochrome, screen or a device (printer
// page, picture file, clipboard picture).  Drawing code selects pens and
// brushes by slot from the current set, g_pCurrentDrawStyles; which slot
// draws what is the business of the drawing code.
//
// Two screen sets live for the whole run (colour and monochrome).  The
// current set is the colour screen set unless someone has put another in
// force: a picture window's grey-scale drawing (the monochrome screen set),
// or printing and pictures, which build a set for their device with
// UseDeviceDrawStyles and give it back when they are done.  Whoever puts a
// set in force restores the previous one (CDrawStylesScope).
//
// System colours reach the engine through a small seam: the user interface
// installs a source of system colours and of the screen's pixels per inch
// (SetDisplaySource); without one a fixed light table and 96 pixels per inch
// serve (tests, batch runs).
//
// Interface thread only: the sets and the current pointer are not locked.
#pragma once

#include <array>
#include <functional>
#include <memory>

#include "platform/core/DrawSurface.h"

// --- System colours ---------------------------------------------------------------

enum class SystemColorRole {
    Window,         // background of document windows and pictures
    WindowText,     // text on that background
    ButtonFace,
    ButtonText,
    Highlight,      // background of selected items
    HighlightText,
    GrayText,       // disabled text
};

using SystemColorSource = std::function<fw::Color(SystemColorRole)>;
using ScreenDpiSource = std::function<int()>;  // horizontal logical pixels per inch

// Installs where system colours and the screen resolution come from (an
// empty function: the fixed defaults) and builds both screen sets again from
// them, in place, so pointers to them stay valid.
void SetDisplaySource(SystemColorSource colors, ScreenDpiSource screenDpi);
fw::Color GetSystemColor(SystemColorRole role);
// The screen's horizontal logical pixels per inch (96 when the source
// answers nothing sensible).
int GetScreenDpiX();

// --- Pen-and-brush sets -----------------------------------------------------------

// A colour-scale end: hue in degrees (-1 for none, a grey), saturation and
// value in 0..1.
struct CHsvColor {
    double h = 0.0, s = 0.0, v = 0.0;
    friend bool operator==(const CHsvColor&, const CHsvColor&) = default;
};

class CDrawStyles {
public:
    static constexpr int kPenCount = 20;
    static constexpr int kRampPenCount = 15;
    static constexpr int kBrushCount = 4;
    static constexpr int kColorCount = 4;

    // The pens of the field pictures, by role (slots of GetPen).
    enum FieldPen : int {
        kPenFieldMesh = 1,             // mesh edges (colour 1)
        kPenFieldBoundary = 6,         // the model boundary
        kPenFieldDeformedBoundary = 3, // stress: the displaced boundary
        kPenFieldDeformedGrid = 11,    // stress: the displaced grid
        kPenFieldUndeformedGrid = 13,  // stress: the grid before displacement
        kPenFieldLines = 14,           // field lines (harmonic: at the phase)
        kPenFieldLines90 = 15,         // harmonic: field lines at the phase + 90 degrees
        kPenFieldCompression = 16,     // stress: tensor crosses, compression
        kPenFieldTension = 17,         // stress: tensor crosses, tension
        kPenFieldVectors = 18,         // vectors (harmonic: at the phase)
        kPenFieldVectors90 = 19,       // harmonic: vectors at the phase + 90 degrees
    };

    // dpi: the device's horizontal logical pixels per inch; 0 (or less) means
    // the screen: background the system window colour, every pen one pixel
    // wide, the thick width from the screen's resolution.  A device set has
    // a white background and pens as wide as the device's resolution asks.
    CDrawStyles(bool monochrome, int dpi);

    // Takes the system window colour again as background and remakes what is
    // made from it (pens 0, 8 and 9, brushes 0 and 1).  A device set keeps
    // its white background.
    void Refresh();

    bool IsMonochrome() const { return m_bMonochrome; }
    bool IsDevice() const { return m_nDpi > 0; }
    // The resolution the set was made for; 0 for a screen set.
    int Dpi() const { return m_nDpi; }

    fw::Color Background() const { return m_crBackground; }
    // Colours 1 to 4 (colour 2 paints the model view's position marker).
    fw::Color GetColor(int n) const { return m_crColors.at(static_cast<std::size_t>(n - 1)); }
    // The colour scale runs from its start, the colour of the top grade, to
    // its end, the colour of grade 0.
    const CHsvColor& ScaleStart() const { return m_scaleStart; }
    const CHsvColor& ScaleEnd() const { return m_scaleEnd; }
    const fw::Pen& GetPen(int slot) const { return m_pens.at(static_cast<std::size_t>(slot)); }
    const fw::Pen& GetRampPen(int slot) const { return m_rampPens.at(static_cast<std::size_t>(slot)); }
    const fw::Brush& GetBrush(int slot) const { return m_brushes.at(static_cast<std::size_t>(slot)); }
    // Device pixels per 1/36 inch: half-size of markers, clip margins.
    int ThickWidth() const { return m_nThickWidth; }

private:
    void MakeBackgroundSlots();

    bool m_bMonochrome;
    int m_nDpi;
    fw::Color m_crBackground;
    std::array<fw::Color, kColorCount> m_crColors;
    CHsvColor m_scaleStart;
    CHsvColor m_scaleEnd;
    std::array<fw::Pen, kPenCount> m_pens;
    std::array<fw::Pen, kRampPenCount> m_rampPens;
    std::array<fw::Brush, kBrushCount> m_brushes;
    int m_nThickWidth;
};

// The two screen sets of the run.
CDrawStyles& ColorScreenDrawStyles();
CDrawStyles& MonoScreenDrawStyles();
inline CDrawStyles& ScreenDrawStyles(bool monochrome)
{
    return monochrome ? MonoScreenDrawStyles() : ColorScreenDrawStyles();
}
// Refreshes both screen sets after a change of the system colours.
void RefreshScreenDrawStyles();

// The set that drawing code uses; never null after start-up.
extern CDrawStyles* g_pCurrentDrawStyles;

// Puts a set in force for the scope's life and then the one that was in
// force before.  Scopes normally end in reverse order; one that ends early
// hands its predecessor to the scope that followed it, so the pointer never
// returns to a set that is gone.
class CDrawStylesScope {
public:
    explicit CDrawStylesScope(CDrawStyles& styles);
    ~CDrawStylesScope();
    CDrawStylesScope(const CDrawStylesScope&) = delete;
    CDrawStylesScope& operator=(const CDrawStylesScope&) = delete;

private:
    CDrawStyles* m_pStyles;
    CDrawStyles* m_pPrevious;
};

// Builds a set for a device (monochrome flag, the device's horizontal pixels
// per inch) and puts it in force; releasing the answer restores the previous
// set and frees the new one.  Printing passes the printer's resolution,
// pictures twice the reference screen's.
std::shared_ptr<CDrawStyles> UseDeviceDrawStyles(bool monochrome, int dpi);
