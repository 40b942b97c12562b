#include "foundation/DrawStyles.h"

#include <algorithm>
#include <vector>

namespace {

// --- System colours ---------------------------------------------------------------

struct DisplaySource {
    SystemColorSource colors;
    ScreenDpiSource screenDpi;
};

DisplaySource& Source()
{
    static DisplaySource source;
    return source;
}

// A light desktop: what tests and batch runs draw with.
fw::Color DefaultSystemColor(SystemColorRole role)
{
    switch (role) {
    case SystemColorRole::Window: return fw::kWhite;
    case SystemColorRole::WindowText: return fw::kBlack;
    case SystemColorRole::ButtonFace: return fw::Rgb(240, 240, 240);
    case SystemColorRole::ButtonText: return fw::kBlack;
    case SystemColorRole::Highlight: return fw::Rgb(0, 120, 215);
    case SystemColorRole::HighlightText: return fw::kWhite;
    case SystemColorRole::GrayText: return fw::Rgb(109, 109, 109);
    }
    return fw::kBlack;
}

constexpr int kDefaultScreenDpi = 96;

// --- The tables of a set --------------------------------------------------------------

constexpr fw::Color kRed = fw::Rgb(255, 0, 0);

// Where a pen's colour comes from in the colour set.
enum class PenColor : unsigned char {
    Fixed,       // the row's screen and device colours
    Background,  // the set's background
    Color1,      // colour 1
    MarkXor,     // screen: background with its red inverted (draws visibly, XOR erases); device: red
};

struct PenRow {
    PenColor kind;
    fw::Color screen;  // colour set on the screen (Fixed rows)
    fw::Color device;  // colour set on a device (Fixed rows)
    int divisor;       // device width = dpi / divisor; 0: one pixel everywhere
};

constexpr std::array<PenRow, CDrawStyles::kPenCount> kPenRows{{
    {PenColor::Background, {}, {}, 0},                                  // 0
    {PenColor::Color1, {}, {}, 0},                                      // 1
    {PenColor::Fixed, fw::Rgb(128, 0, 128), fw::Rgb(128, 0, 128), 144}, // 2
    {PenColor::Fixed, kRed, kRed, 72},                                  // 3
    {PenColor::Fixed, fw::Rgb(0, 128, 128), fw::Rgb(0, 128, 128), 0},   // 4
    {PenColor::Fixed, fw::Rgb(128, 0, 0), fw::Rgb(128, 0, 0), 0},       // 5
    {PenColor::Fixed, fw::Rgb(0, 80, 220), fw::Rgb(0, 80, 220), 72},    // 6
    {PenColor::Fixed, kRed, kRed, 54},                                  // 7
    {PenColor::MarkXor, {}, {}, 36},                                    // 8
    {PenColor::Background, {}, {}, 54},                                 // 9
    {PenColor::Fixed, fw::Rgb(0, 80, 220), fw::Rgb(0, 80, 220), 72},    // 10
    {PenColor::Fixed, fw::Rgb(128, 128, 255), fw::Rgb(128, 128, 255), 144}, // 11
    {PenColor::Fixed, fw::kBlack, fw::kBlack, 144},                     // 12
    {PenColor::Fixed, fw::Rgb(128, 128, 128), fw::Rgb(128, 128, 128), 144}, // 13
    {PenColor::Fixed, fw::kBlack, fw::kBlack, 0},                       // 14
    {PenColor::Fixed, fw::Rgb(64, 64, 64), fw::Rgb(64, 64, 64), 0},     // 15
    // 16 and 17 exchange their colours between the screen and a device.
    {PenColor::Fixed, fw::Rgb(0, 0, 255), kRed, 144},                   // 16
    {PenColor::Fixed, kRed, fw::Rgb(0, 0, 255), 144},                   // 17
    {PenColor::Fixed, fw::kBlack, fw::kBlack, 0},                       // 18
    {PenColor::Fixed, fw::Rgb(0, 0, 128), fw::Rgb(0, 0, 128), 0},       // 19
}};

constexpr std::array<fw::Color, CDrawStyles::kRampPenCount> kColorRamp{{
    fw::Rgb(0, 170, 85), fw::Rgb(170, 0, 85), fw::Rgb(0, 0, 170), fw::Rgb(170, 85, 170), fw::Rgb(85, 170, 170),
    fw::Rgb(170, 170, 85), fw::Rgb(110, 110, 110), fw::Rgb(0, 255, 0), fw::Rgb(255, 0, 255), fw::Rgb(0, 0, 255),
    fw::Rgb(255, 0, 0), fw::Rgb(0, 255, 255), fw::Rgb(177, 177, 177), fw::Rgb(255, 255, 0), fw::kBlack,
}};
// The monochrome ramp steps by 15 per component from black.
constexpr int kGreyRampStep = 15;

constexpr std::array<fw::Color, CDrawStyles::kColorCount> kColors{{
    fw::Rgb(128, 200, 0), kRed, fw::Rgb(255, 100, 100), fw::Rgb(255, 100, 100),
}};

// Brushes 1 mark the background by XOR with these.
constexpr fw::Color kColorBrushXor = fw::Rgb(128, 0, 0);
constexpr fw::Color kMonoBrushXor = fw::Rgb(224, 224, 224);

// The thick width is 1/36 inch; so is pen 8 on a device.
constexpr int kThickDivisor = 36;

}  // namespace

void SetDisplaySource(SystemColorSource colors, ScreenDpiSource screenDpi)
{
    Source() = DisplaySource{std::move(colors), std::move(screenDpi)};
    ColorScreenDrawStyles() = CDrawStyles(false, 0);
    MonoScreenDrawStyles() = CDrawStyles(true, 0);
}

fw::Color GetSystemColor(SystemColorRole role)
{
    const SystemColorSource& colors = Source().colors;
    return colors ? colors(role) : DefaultSystemColor(role);
}

int GetScreenDpiX()
{
    const ScreenDpiSource& dpi = Source().screenDpi;
    const int value = dpi ? dpi() : kDefaultScreenDpi;
    return value > 0 ? value : kDefaultScreenDpi;
}

// ---------------------------------------------------------------------------
// CDrawStyles

CDrawStyles::CDrawStyles(bool monochrome, int dpi)
    : m_bMonochrome(monochrome),
      m_nDpi(std::max(dpi, 0)),
      m_crBackground(),
      m_crColors(),
      m_pens(),
      m_rampPens(),
      m_brushes(),
      m_nThickWidth((m_nDpi > 0 ? m_nDpi : GetScreenDpiX()) / kThickDivisor)
{
    if (monochrome) {
        m_crColors.fill(fw::kBlack);
        m_scaleStart = CHsvColor{-1.0, 0.0, 0.35};
        m_scaleEnd = CHsvColor{-1.0, 0.0, 0.95};
    } else {
        m_crColors = kColors;
        m_scaleStart = CHsvColor{0.0, 1.0, 1.0};
        m_scaleEnd = CHsvColor{280.0, 1.0, 1.0};
    }

    // Pens.  The background-coloured ones are made in MakeBackgroundSlots.
    for (int slot = 0; slot < kPenCount; ++slot) {
        const PenRow& row = kPenRows[static_cast<std::size_t>(slot)];
        fw::Color color = fw::kBlack;
        if (!monochrome) {
            if (row.kind == PenColor::Color1)
                color = m_crColors[0];
            else if (row.kind == PenColor::Fixed)
                color = IsDevice() ? row.device : row.screen;
        }
        // Geometric widths on a device; a width below one pixel still draws one.
        const int width = IsDevice() && row.divisor > 0 ? std::max(1, m_nDpi / row.divisor) : 1;
        m_pens[static_cast<std::size_t>(slot)] = fw::Pen::Solid(color, width);
    }

    for (int slot = 0; slot < kRampPenCount; ++slot) {
        const int grey = kGreyRampStep * slot;
        m_rampPens[static_cast<std::size_t>(slot)] =
            fw::Pen::Solid(monochrome ? fw::Rgb(grey, grey, grey) : kColorRamp[static_cast<std::size_t>(slot)]);
    }

    m_brushes[2] = fw::Brush::Solid(monochrome ? fw::Rgb(128, 128, 128) : fw::Rgb(0, 128, 128));
    m_brushes[3] = fw::Brush::Solid(monochrome ? fw::kWhite : fw::Rgb(128, 0, 0));

    m_crBackground = IsDevice() ? fw::kWhite : GetSystemColor(SystemColorRole::Window);
    MakeBackgroundSlots();
}

void CDrawStyles::Refresh()
{
    if (IsDevice())
        return;  // paper and pictures stay white
    m_crBackground = GetSystemColor(SystemColorRole::Window);
    MakeBackgroundSlots();
}

void CDrawStyles::MakeBackgroundSlots()
{
    // Widths were settled at construction and stay.
    for (int slot = 0; slot < kPenCount; ++slot) {
        const PenRow& row = kPenRows[static_cast<std::size_t>(slot)];
        fw::Pen& pen = m_pens[static_cast<std::size_t>(slot)];
        if (row.kind == PenColor::Background) {
            pen.color = m_crBackground;
        } else if (row.kind == PenColor::MarkXor) {
            if (IsDevice())
                pen.color = m_bMonochrome ? fw::kBlack : kRed;
            else
                pen.color = m_bMonochrome ? m_crBackground : fw::XorColor(m_crBackground, kRed);
        }
    }
    m_brushes[0] = fw::Brush::Solid(m_crBackground);
    m_brushes[1] = fw::Brush::Solid(fw::XorColor(m_crBackground, m_bMonochrome ? kMonoBrushXor : kColorBrushXor));
}

// ---------------------------------------------------------------------------
// The screen sets and the current set

CDrawStyles& ColorScreenDrawStyles()
{
    static CDrawStyles styles(false, 0);
    return styles;
}

CDrawStyles& MonoScreenDrawStyles()
{
    static CDrawStyles styles(true, 0);
    return styles;
}

void RefreshScreenDrawStyles()
{
    // The monochrome set is refreshed too: its background pens erase what a
    // grey picture window drew, and must match the window they erase on.
    ColorScreenDrawStyles().Refresh();
    MonoScreenDrawStyles().Refresh();
}

CDrawStyles* g_pCurrentDrawStyles = &ColorScreenDrawStyles();

namespace {

// The scopes in force, oldest first.
std::vector<CDrawStylesScope*>& ActiveScopes()
{
    static std::vector<CDrawStylesScope*> scopes;
    return scopes;
}

}  // namespace

CDrawStylesScope::CDrawStylesScope(CDrawStyles& styles) : m_pStyles(&styles), m_pPrevious(g_pCurrentDrawStyles)
{
    ActiveScopes().push_back(this);
    g_pCurrentDrawStyles = m_pStyles;
}

CDrawStylesScope::~CDrawStylesScope()
{
    std::vector<CDrawStylesScope*>& scopes = ActiveScopes();
    const auto self = std::find(scopes.begin(), scopes.end(), this);
    if (self == scopes.end())
        return;
    const auto next = self + 1;
    if (next == scopes.end()) {
        // The newest scope: its predecessor comes back (unless someone has
        // since pointed the pointer elsewhere by hand).
        if (g_pCurrentDrawStyles == m_pStyles)
            g_pCurrentDrawStyles = m_pPrevious;
    } else if ((*next)->m_pPrevious == m_pStyles) {
        // Ending early: the scope that followed will restore our predecessor
        // instead of our set, which may be about to go.
        (*next)->m_pPrevious = m_pPrevious;
    }
    scopes.erase(self);
}

std::shared_ptr<CDrawStyles> UseDeviceDrawStyles(bool monochrome, int dpi)
{
    // The scope ends before the set it names is destroyed (members go in
    // reverse order).
    struct Holder {
        Holder(bool mono, int d) : styles(mono, d), scope(styles) {}
        CDrawStyles styles;
        CDrawStylesScope scope;
    };
    auto holder = std::make_shared<Holder>(monochrome, dpi);
    return std::shared_ptr<CDrawStyles>(holder, &holder->styles);
}
