// The model view's state without a window: grid steps, pick distance,
// decimals and read-out factors at a scale; the display-bit commands; the
// select, insert and zoom modes; the coordinate read-out.
#include <gtest/gtest.h>

#include "model/ModelViewState.h"

namespace {

struct State : CModelViewState {};

struct ScaleCase {
    double sx, sy;
    double fineX, coarseX, pick;
    int decimalsX, decimalsY;
    double readoutX, readoutY;
};

TEST(ModelViewState, StepsDecimalsAndPickDistanceFollowTheScale)
{
    const ScaleCase cases[] = {
        // 250 px per unit: fine NiceNumber(0.004), ten-pixel NiceNumber(0.04), 3 decimals.
        {250, 250, 0.005, 0.05, 0.01, 3, 3, 1, 1},
        // 2e6 px per unit: 7 decimals shown as 4 with the read-out in thousandths.
        {2e6, 2e6, 5e-7, 5e-6, 1e-6, 4, 4, 1000, 1000},
        // Decimals 4 and 2 differ by less than 3: both take 4.
        {2000, 20, 0.0005, 0.005, 0.001, 4, 4, 1, 1},
        // Decimals 5 and 2 stay apart.
        {20000, 20, 0.00005, 0.0005, 0.0001, 5, 2, 1, 1},
        // Half a pixel per unit: log10 truncates towards zero, one decimal.
        {0.5, 0.5, 2, 20, 4, 1, 1, 1, 1},
        // A twentieth of a pixel per unit: no decimals.
        {0.05, 0.05, 20, 200, 40, 0, 0, 1, 1},
    };
    for (const ScaleCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.sx << " x " << c.sy);
        State s;
        s.m_bScaleGridWithZoom = 0;
        s.AdaptToScale(c.sx, c.sx, c.sy);
        EXPECT_NEAR(s.m_fineGrid.stepX, c.fineX, c.fineX * 1e-9);
        EXPECT_NEAR(s.m_coarseGrid.stepX, c.coarseX, c.coarseX * 1e-9);
        EXPECT_NEAR(s.m_dPickDistance, c.pick, c.pick * 1e-9);
        EXPECT_EQ(s.m_nDecimalsX, c.decimalsX);
        EXPECT_EQ(s.m_nDecimalsY, c.decimalsY);
        EXPECT_EQ(s.m_dReadoutScaleX, c.readoutX);
        EXPECT_EQ(s.m_dReadoutScaleY, c.readoutY);
    }
}

TEST(ModelViewState, InitialPickDistanceIsReplacedByTheFirstScale)
{
    State s;
    s.InitialUpdate(CRect2f(0, 0, 200, 100), 4.0, 4.0);
    EXPECT_DOUBLE_EQ(s.m_dPickDistance, 1.0);  // 0.005 x 200
    EXPECT_EQ(s.m_nViewFlags, 15);
    EXPECT_EQ(&s.SnapGrid(), &s.m_userGrid);
    EXPECT_DOUBLE_EQ(s.m_userGrid.stepX, 2.0);  // NiceNumber(10 / 4)
    s.AdaptToScale(4.0, 4.0, 4.0);
    EXPECT_DOUBLE_EQ(s.m_dPickDistance, 0.4);  // twice NiceNumber(0.25)
}

TEST(ModelViewState, UserGridFollowsTheZoomKeepingItsRatio)
{
    State s;
    s.m_userGrid = CViewGrid{0.5, 0.25, 2.0, 1.0};
    s.AdaptToScale(10.0, 40.0, 40.0);  // zoom in by 4
    EXPECT_DOUBLE_EQ(s.m_userGrid.stepY, 0.2);  // NiceNumber(0.25)
    EXPECT_DOUBLE_EQ(s.m_userGrid.stepX, 0.4);  // ratio 2 kept
    EXPECT_DOUBLE_EQ(s.m_userGrid.originX, 0.5);
    EXPECT_DOUBLE_EQ(s.m_userGrid.originY, 0.25);

    s.m_bScaleGridWithZoom = 0;
    s.AdaptToScale(40.0, 400.0, 400.0);
    EXPECT_DOUBLE_EQ(s.m_userGrid.stepX, 0.4);  // fixed steps stay
}

TEST(ModelViewState, DisplayCommandsSetAndClearTheImpliedBits)
{
    struct Case {
        int before, command, after;
    };
    const Case cases[] = {
        {2 | 4, 32831, 1 | 2 | 4},      // Mesh with Domains and Breaking: all three
        {15, 32831, 2 | 4 | 8},         // Mesh off leaves the rest
        {0, 32832, 2 | 4},              // Domains brings Breaking
        {15, 32832, 4 | 8},             // Domains off takes Mesh with it
        {1 | 2 | 4, 32833, 0},          // Breaking off clears Mesh and Domains
        {0, 32833, 4},
        {15, 32834, 7},                 // Spacing toggles alone
        {7, 32834, 15},
    };
    for (const Case& c : cases) {
        State s;
        s.m_nViewFlags = c.before;
        s.ToggleViewFlag(c.command);
        EXPECT_EQ(s.m_nViewFlags, c.after) << "flags " << c.before << " command " << c.command;
        for (int id = 32831; id <= 32834; ++id)
            EXPECT_EQ(s.IsViewFlagChecked(id), (c.after & (1 << (id - 32831))) != 0);
    }
}

TEST(ModelViewState, ModesFollowTheirCommands)
{
    enum Op { InsertMode = 32802, SelectMode = 32801, InsKey = 33001, ZoomIn = 1, ZoomOutOrFit = 2 };
    struct Step {
        int op;
        int insert, zoom;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"zoom in while inserting, then zoom out: insert again",
         {{InsertMode, 1, 0}, {ZoomIn, 0, 1}, {ZoomOutOrFit, 1, 0}}},
        {"zoom in twice returns to select", {{ZoomIn, 0, 1}, {ZoomIn, 0, 0}}},
        {"Ins in zoom mode enters insert", {{ZoomIn, 0, 1}, {InsKey, 1, 0}}},
        {"Back to Select Mode in zoom mode enters select",
         {{InsertMode, 1, 0}, {ZoomIn, 0, 1}, {SelectMode, 0, 0}, {ZoomIn, 0, 1}, {ZoomOutOrFit, 0, 0}}},
        {"outside zoom mode every mode command toggles",
         {{InsKey, 1, 0}, {SelectMode, 0, 0}, {SelectMode, 1, 0}, {InsertMode, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        State s;
        for (const Step& step : c.steps) {
            if (step.op == ZoomIn)
                s.ToggleZoomMode();
            else if (step.op == ZoomOutOrFit)
                s.LeaveZoomMode();
            else
                EXPECT_EQ(s.OnInsert(step.op), step.insert == 0);  // leaving insert recomputes spacing
            EXPECT_EQ(s.m_bInsertMode, step.insert);
            EXPECT_EQ(s.m_bZoomMode, step.zoom);
        }
    }
}

TEST(ModelViewState, ReadoutInBothForms)
{
    State s;
    s.AdaptToScale(250, 250, 250);  // 3 decimals
    EXPECT_EQ(s.FormatReadout(1.25, -0.5, false), "1.250, -0.500");
    EXPECT_EQ(s.FormatReadout(0.0, 2.0, true), "2.000, 90.0");
    EXPECT_EQ(s.FormatReadout(0.0, 0.0, true), "0.000, 0.0");
    EXPECT_EQ(s.FormatReadout(-1.0, -1.0, true), "1.414, -135.0");
    s.AdaptToScale(2e6, 2e6, 2e6);  // thousandths, 4 decimals
    EXPECT_EQ(s.FormatReadout(0.00123456, 0.0, false), "1.2346, 0.0000");
}

TEST(ModelViewState, LengthUnitScalesGridsButNotAZoomFollowingUserStep)
{
    State s;
    s.m_fineGrid = CViewGrid{0, 0, 0.01, 0.01};
    s.m_coarseGrid = CViewGrid{0, 0, 0.1, 0.1};
    s.m_userGrid = CViewGrid{1, 2, 0.5, 0.5};
    s.ScaleGrids(1000.0);
    EXPECT_DOUBLE_EQ(s.m_fineGrid.stepX, 10.0);
    EXPECT_DOUBLE_EQ(s.m_coarseGrid.stepY, 100.0);
    EXPECT_DOUBLE_EQ(s.m_userGrid.originX, 1000.0);
    EXPECT_DOUBLE_EQ(s.m_userGrid.stepX, 0.5);  // the next scale change moves it
    s.m_bScaleGridWithZoom = 0;
    s.ScaleGrids(0.001);
    EXPECT_DOUBLE_EQ(s.m_userGrid.stepX, 0.0005);
}

}  // namespace
