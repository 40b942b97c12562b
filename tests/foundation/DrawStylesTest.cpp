// Pen-and-brush sets: the pens, ramp, brushes and colours of the colour and
// monochrome sets on the screen and on devices, widths scaled for the
// device's resolution, Refresh after a change of the system colours, and
// the current set put in force and given back by scopes and device sets.
#include "foundation/DrawStyles.h"

#include <gtest/gtest.h>

namespace {

using fw::Rgb;

constexpr fw::Color kRed = Rgb(255, 0, 0);
constexpr fw::Color kBlue = Rgb(0, 0, 255);
// A background that is neither black nor white, so slots made from it show.
constexpr fw::Color kWindow = Rgb(10, 20, 30);

class DrawStylesTest : public testing::Test {
protected:
    void SetUp() override { UseWindowColor(kWindow, 96); }
    void TearDown() override { SetDisplaySource({}, {}); }

    void UseWindowColor(fw::Color window, int dpi)
    {
        m_window = window;
        SetDisplaySource(
            [this](SystemColorRole role) { return role == SystemColorRole::Window ? m_window : fw::kBlack; },
            [dpi] { return dpi; });
    }

    fw::Color m_window{};
};

// One row per pen: colour on the screen, colour on a device, width on a
// 300-dpi device.  Background rows use kWindow on the screen and white on
// a device.
struct PenExpectation {
    fw::Color screen;
    fw::Color device;
    int width300;
};

constexpr fw::Color kBg = kWindow;
constexpr fw::Color kBgXorRed = Rgb(10 ^ 255, 20, 30);

const PenExpectation kColorPens[CDrawStyles::kPenCount] = {
    {kBg, fw::kWhite, 1},                                // 0
    {Rgb(128, 200, 0), Rgb(128, 200, 0), 1},             // 1 colour 1
    {Rgb(128, 0, 128), Rgb(128, 0, 128), 2},             // 2 dpi/144
    {kRed, kRed, 4},                                     // 3 dpi/72
    {Rgb(0, 128, 128), Rgb(0, 128, 128), 1},             // 4
    {Rgb(128, 0, 0), Rgb(128, 0, 0), 1},                 // 5
    {Rgb(0, 80, 220), Rgb(0, 80, 220), 4},               // 6 dpi/72
    {kRed, kRed, 5},                                     // 7 dpi/54
    {kBgXorRed, kRed, 8},                                // 8 dpi/36
    {kBg, fw::kWhite, 5},                                // 9 dpi/54
    {Rgb(0, 80, 220), Rgb(0, 80, 220), 4},               // 10 dpi/72
    {Rgb(128, 128, 255), Rgb(128, 128, 255), 2},         // 11 dpi/144
    {fw::kBlack, fw::kBlack, 2},                         // 12 dpi/144
    {Rgb(128, 128, 128), Rgb(128, 128, 128), 2},         // 13 dpi/144
    {fw::kBlack, fw::kBlack, 1},                         // 14
    {Rgb(64, 64, 64), Rgb(64, 64, 64), 1},               // 15
    {kBlue, kRed, 2},                                    // 16 exchanged on devices
    {kRed, kBlue, 2},                                    // 17 exchanged on devices
    {fw::kBlack, fw::kBlack, 1},                         // 18
    {Rgb(0, 0, 128), Rgb(0, 0, 128), 1},                 // 19
};

TEST_F(DrawStylesTest, ColorSetPensOnTheScreenAndOnA300DpiDevice)
{
    const CDrawStyles screen(false, 0);
    const CDrawStyles device(false, 300);
    for (int slot = 0; slot < CDrawStyles::kPenCount; ++slot) {
        SCOPED_TRACE(slot);
        const PenExpectation& e = kColorPens[slot];
        EXPECT_EQ(screen.GetPen(slot), fw::Pen::Solid(e.screen, 1));
        EXPECT_EQ(device.GetPen(slot), fw::Pen::Solid(e.device, e.width300));
    }
    EXPECT_EQ(screen.ThickWidth(), 96 / 36);
    EXPECT_EQ(device.ThickWidth(), 8);
}

TEST_F(DrawStylesTest, MonochromePensAreBlackUnlessTheyAreTheBackground)
{
    const CDrawStyles screen(true, 0);
    const CDrawStyles device(true, 300);
    for (int slot = 0; slot < CDrawStyles::kPenCount; ++slot) {
        SCOPED_TRACE(slot);
        const bool background = slot == 0 || slot == 9;
        // Pen 8 marks by XOR on the screen (background there) and draws black on paper.
        EXPECT_EQ(screen.GetPen(slot).color, background || slot == 8 ? kBg : fw::kBlack);
        EXPECT_EQ(device.GetPen(slot).color, background ? fw::kWhite : fw::kBlack);
        EXPECT_EQ(screen.GetPen(slot).width, 1);
        // Widths do not depend on colour.
        EXPECT_EQ(device.GetPen(slot).width, kColorPens[slot].width300);
        EXPECT_EQ(device.GetPen(slot).style, fw::PenStyle::Solid);
    }
}

TEST_F(DrawStylesTest, RampPensAreThePlotCurveColoursOrAGreyRamp)
{
    const fw::Color colorRamp[CDrawStyles::kRampPenCount] = {
        Rgb(0, 170, 85),    Rgb(170, 0, 85),  Rgb(0, 0, 170),   Rgb(170, 85, 170), Rgb(85, 170, 170),
        Rgb(170, 170, 85),  Rgb(110, 110, 110), Rgb(0, 255, 0), Rgb(255, 0, 255),  Rgb(0, 0, 255),
        Rgb(255, 0, 0),     Rgb(0, 255, 255), Rgb(177, 177, 177), Rgb(255, 255, 0), fw::kBlack,
    };
    for (int dpi : {0, 600}) {
        const CDrawStyles color(false, dpi);
        const CDrawStyles mono(true, dpi);
        for (int slot = 0; slot < CDrawStyles::kRampPenCount; ++slot) {
            SCOPED_TRACE(testing::Message() << "dpi " << dpi << " slot " << slot);
            EXPECT_EQ(color.GetRampPen(slot), fw::Pen::Solid(colorRamp[slot], 1));
            EXPECT_EQ(mono.GetRampPen(slot), fw::Pen::Solid(Rgb(15 * slot, 15 * slot, 15 * slot), 1));
        }
        // Slot 15 is never made.
        EXPECT_THROW(color.GetRampPen(CDrawStyles::kRampPenCount), std::out_of_range);
    }
}

TEST_F(DrawStylesTest, BrushesColoursAndScaleEnds)
{
    struct Case {
        bool mono;
        int dpi;
        fw::Color background;
        fw::Color brushes[4];
    } const cases[] = {
        {false, 0, kBg, {kBg, Rgb(10 ^ 128, 20, 30), Rgb(0, 128, 128), Rgb(128, 0, 0)}},
        {false, 300, fw::kWhite, {fw::kWhite, Rgb(127, 255, 255), Rgb(0, 128, 128), Rgb(128, 0, 0)}},
        {true, 0, kBg, {kBg, Rgb(10 ^ 224, 20 ^ 224, 30 ^ 224), Rgb(128, 128, 128), fw::kWhite}},
        {true, 300, fw::kWhite, {fw::kWhite, Rgb(31, 31, 31), Rgb(128, 128, 128), fw::kWhite}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mono " << c.mono << " dpi " << c.dpi);
        const CDrawStyles s(c.mono, c.dpi);
        EXPECT_EQ(s.Background(), c.background);
        for (int slot = 0; slot < CDrawStyles::kBrushCount; ++slot)
            EXPECT_EQ(s.GetBrush(slot), fw::Brush::Solid(c.brushes[slot])) << "brush " << slot;
        if (c.mono) {
            for (int n = 1; n <= CDrawStyles::kColorCount; ++n)
                EXPECT_EQ(s.GetColor(n), fw::kBlack);
            EXPECT_EQ(s.ScaleStart(), (CHsvColor{-1.0, 0.0, 0.35}));
            EXPECT_EQ(s.ScaleEnd(), (CHsvColor{-1.0, 0.0, 0.95}));
        } else {
            EXPECT_EQ(s.GetColor(1), Rgb(128, 200, 0));
            EXPECT_EQ(s.GetColor(2), kRed);
            EXPECT_EQ(s.GetColor(3), Rgb(255, 100, 100));
            EXPECT_EQ(s.GetColor(4), Rgb(255, 100, 100));
            EXPECT_EQ(s.ScaleStart(), (CHsvColor{0.0, 1.0, 1.0}));
            EXPECT_EQ(s.ScaleEnd(), (CHsvColor{280.0, 1.0, 1.0}));
        }
        EXPECT_EQ(s.IsMonochrome(), c.mono);
        EXPECT_EQ(s.IsDevice(), c.dpi > 0);
    }
}

TEST_F(DrawStylesTest, DeviceWidthsFollowTheResolution)
{
    // dpi, then widths for the divisors 144, 72, 54, 36 (the thick width).
    // Below one pixel a device pen still draws one.
    const int table[][5] = {
        {300, 2, 4, 5, 8}, {600, 4, 8, 11, 16}, {192, 1, 2, 3, 5}, {72, 1, 1, 1, 2}, {1200, 8, 16, 22, 33},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row[0]);
        const CDrawStyles s(false, row[0]);
        EXPECT_EQ(s.GetPen(2).width, row[1]);
        EXPECT_EQ(s.GetPen(3).width, row[2]);
        EXPECT_EQ(s.GetPen(7).width, row[3]);
        EXPECT_EQ(s.GetPen(8).width, row[4]);
        EXPECT_EQ(s.ThickWidth(), row[4]);
        EXPECT_EQ(s.GetPen(0).width, 1);  // one-pixel pens stay thin
        EXPECT_EQ(s.Dpi(), row[0]);
    }
}

TEST_F(DrawStylesTest, ScreenThickWidthComesFromTheScreenResolution)
{
    UseWindowColor(kWindow, 144);
    EXPECT_EQ(ColorScreenDrawStyles().ThickWidth(), 4);
    EXPECT_EQ(MonoScreenDrawStyles().ThickWidth(), 4);
    EXPECT_EQ(ColorScreenDrawStyles().GetPen(8).width, 1);  // the screen keeps thin pens
    // A source that answers nothing sensible counts as 96.
    SetDisplaySource({}, [] { return 0; });
    EXPECT_EQ(GetScreenDpiX(), 96);
    EXPECT_EQ(ColorScreenDrawStyles().ThickWidth(), 2);
    // Without a source the screen is white.
    EXPECT_EQ(ColorScreenDrawStyles().Background(), fw::kWhite);
}

TEST_F(DrawStylesTest, RefreshTakesTheNewWindowColourForTheBackgroundSlotsOnly)
{
    CDrawStyles& color = ColorScreenDrawStyles();
    CDrawStyles& mono = MonoScreenDrawStyles();
    const CDrawStyles device(false, 300);
    const CDrawStyles colorBefore = color;
    const CDrawStyles monoBefore = mono;
    const CDrawStyles deviceBefore = device;

    m_window = Rgb(200, 100, 50);  // the system colours change
    RefreshScreenDrawStyles();

    const fw::Color bg = Rgb(200, 100, 50);
    EXPECT_EQ(color.Background(), bg);
    EXPECT_EQ(color.GetPen(0).color, bg);
    EXPECT_EQ(color.GetPen(9).color, bg);
    EXPECT_EQ(color.GetPen(8).color, Rgb(200 ^ 255, 100, 50));
    EXPECT_EQ(color.GetBrush(0).color, bg);
    EXPECT_EQ(color.GetBrush(1).color, Rgb(200 ^ 128, 100, 50));
    EXPECT_EQ(mono.GetPen(0).color, bg);
    EXPECT_EQ(mono.GetPen(8).color, bg);
    EXPECT_EQ(mono.GetBrush(1).color, Rgb(200 ^ 224, 100 ^ 224, 50 ^ 224));

    // Every other slot is as it was.
    for (int slot = 0; slot < CDrawStyles::kPenCount; ++slot) {
        if (slot == 0 || slot == 8 || slot == 9)
            continue;
        EXPECT_EQ(color.GetPen(slot), colorBefore.GetPen(slot)) << slot;
        EXPECT_EQ(mono.GetPen(slot), monoBefore.GetPen(slot)) << slot;
    }
    for (int slot = 2; slot < CDrawStyles::kBrushCount; ++slot)
        EXPECT_EQ(color.GetBrush(slot), colorBefore.GetBrush(slot)) << slot;

    // A device set made before the change is not a screen set: untouched,
    // also when refreshed itself.
    CDrawStyles refreshedDevice = device;
    refreshedDevice.Refresh();
    for (int slot = 0; slot < CDrawStyles::kPenCount; ++slot)
        EXPECT_EQ(refreshedDevice.GetPen(slot), deviceBefore.GetPen(slot)) << slot;
    EXPECT_EQ(refreshedDevice.Background(), fw::kWhite);
}

TEST_F(DrawStylesTest, InstallingADisplaySourceRebuildsTheScreenSetsInPlace)
{
    CDrawStyles* color = &ColorScreenDrawStyles();
    EXPECT_EQ(g_pCurrentDrawStyles, color);  // the colour screen set is current at start
    UseWindowColor(Rgb(1, 2, 3), 120);
    EXPECT_EQ(&ColorScreenDrawStyles(), color);
    EXPECT_EQ(g_pCurrentDrawStyles->Background(), Rgb(1, 2, 3));
    EXPECT_EQ(g_pCurrentDrawStyles->ThickWidth(), 3);
    EXPECT_FALSE(g_pCurrentDrawStyles->IsMonochrome());
    EXPECT_TRUE(MonoScreenDrawStyles().IsMonochrome());
}

TEST_F(DrawStylesTest, DeviceSetsAreCurrentWhileHeldAndThePreviousSetReturns)
{
    CDrawStyles* start = g_pCurrentDrawStyles;
    {
        CDrawStylesScope grey(MonoScreenDrawStyles());  // a grey picture window draws
        EXPECT_EQ(g_pCurrentDrawStyles, &MonoScreenDrawStyles());
        {
            std::shared_ptr<CDrawStyles> printer = UseDeviceDrawStyles(true, 600);
            EXPECT_EQ(g_pCurrentDrawStyles, printer.get());
            EXPECT_TRUE(printer->IsMonochrome());
            EXPECT_EQ(printer->Dpi(), 600);
            EXPECT_EQ(printer->Background(), fw::kWhite);
        }
        EXPECT_EQ(g_pCurrentDrawStyles, &MonoScreenDrawStyles());
    }
    EXPECT_EQ(g_pCurrentDrawStyles, start);
}

TEST_F(DrawStylesTest, ASetGivenBackOutOfOrderIsNeverCurrentAgain)
{
    CDrawStyles* start = g_pCurrentDrawStyles;
    std::shared_ptr<CDrawStyles> first = UseDeviceDrawStyles(false, 300);
    std::shared_ptr<CDrawStyles> second = UseDeviceDrawStyles(false, 192);
    first.reset();  // ends early: the second stays current
    EXPECT_EQ(g_pCurrentDrawStyles, second.get());
    second.reset();  // and then hands back the set from before the first
    EXPECT_EQ(g_pCurrentDrawStyles, start);

    // Three deep, the middle one ending first.
    std::shared_ptr<CDrawStyles> a = UseDeviceDrawStyles(false, 100);
    std::shared_ptr<CDrawStyles> b = UseDeviceDrawStyles(false, 200);
    std::shared_ptr<CDrawStyles> c = UseDeviceDrawStyles(false, 300);
    b.reset();
    EXPECT_EQ(g_pCurrentDrawStyles, c.get());
    c.reset();
    EXPECT_EQ(g_pCurrentDrawStyles, a.get());
    a.reset();
    EXPECT_EQ(g_pCurrentDrawStyles, start);
}

}  // namespace
