// The geometry of contour drawing: direction marks sized by the pen and
// placed at three quarters of a segment, and arcs as polylines that stay on
// their circle.
#include <gtest/gtest.h>

#include <cmath>

#include "postproc/core/ContourDrawing.h"

namespace {

constexpr double kPi = 3.141592653589793;
const CHitResult kNothing{};

TEST(ContourDrawing, MarkSizeFollowsThePen)
{
    struct Case {
        const char* name;
        double d;          // in pen widths
        double a, w, s;    // in pen widths
    };
    const Case cases[] = {
        {"long: 15 by 6", 40.0, 15.0, 6.0, 26.0},
        {"at 30 widths: half the length", 30.0, 15.0, 6.0, 16.0},
        {"short: half the length, 6 wide", 12.0, 6.0, 6.0, 7.0},
        {"shorter: at least 4 wide", 6.0, 3.0, 4.0, 4.0},
        {"below two widths: no mark", 1.5, 0.0, 0.0, 1.5},
        {"nothing: the notch one width on", 0.0, 0.0, 0.0, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CLineStyle m;
        m.unit = 0.5;
        m.SetArrowSize(c.d * m.unit);
        EXPECT_NEAR(m.a, c.a * m.unit, 1e-12);
        EXPECT_NEAR(m.w, c.w * m.unit, 1e-12);
        EXPECT_NEAR(m.s, c.s * m.unit, 1e-12);
    }
}

TEST(ContourDrawing, MarkTipAtThreeQuarters)
{
    CContour contour;
    CContourPart* p = contour.AddPart();
    const CContourSegment* line = p->AddLineOrArc(1, 1, kNothing, 5, 4, kNothing, 0);   // length 5
    CLineStyle m;
    m.unit = 0.01;
    ASSERT_TRUE(m.PlaceArrow(*line));
    EXPECT_NEAR(m.P.x + m.A.x, 1 + 0.75 * 4, 1e-9);
    EXPECT_NEAR(m.P.y + m.A.y, 1 + 0.75 * 3, 1e-9);
    EXPECT_NEAR(std::hypot(m.A.x, m.A.y), 15 * m.unit, 1e-9);
    EXPECT_NEAR(std::hypot(m.W.x, m.W.y), 6 * m.unit, 1e-9);
    EXPECT_NEAR(m.A.x * m.W.x + m.A.y * m.W.y, 0.0, 1e-12);   // the width is across
    m.unit = 4.0;   // half the segment below one pen width: no mark
    EXPECT_FALSE(m.PlaceArrow(*line));

    // An arc: the tip on the circle at three quarters of the sweep.
    const CContourSegment* arc = p->AddLineOrArc(5, 4, kNothing, 5, 6, kNothing, kPi);  // centre (5, 5), R 1
    m.unit = 0.01;
    ASSERT_TRUE(m.PlaceArrow(*arc));
    // The mark is straight, a long along the chord from its base: its tip
    // meets the circle up to the overshoot of a past the chord (a^2 / 2R at most).
    const double tx = m.P.x + m.A.x - 5, ty = m.P.y + m.A.y - 5;
    EXPECT_NEAR(std::hypot(tx, ty), 1.0, 0.15 * 0.15 / 2);
    EXPECT_NEAR(std::atan2(ty, tx), -kPi / 2 + 0.75 * kPi, 0.15 * 0.15 / 2);
    EXPECT_NEAR(std::hypot(m.P.x - 5, m.P.y - 5), 1.0, 1e-6);   // the base on the circle too
}

TEST(ContourDrawing, ArcPolylinesStayOnTheirCircle)
{
    struct Case {
        const char* name;
        CPointD from, to;
        bool clockwise;
        double sweep;
    };
    const Case cases[] = {
        {"quarter counter-clockwise", {1, 0}, {0, 1}, false, kPi / 2},
        {"three quarters clockwise", {1, 0}, {0, 1}, true, 1.5 * kPi},
        {"equal ends: a full circle", {1, 0}, {1, 0}, false, 2 * kPi},
    };
    for (double scale : {10.0, 1000.0}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << " at scale " << scale);
            const std::vector<CPointD> pts = ArcPolylinePoints(c.from, c.to, {0, 0}, c.clockwise, scale);
            ASSERT_FALSE(pts.empty());
            EXPECT_EQ(pts.back().x, c.to.x);
            EXPECT_EQ(pts.back().y, c.to.y);
            const double step = 1 / std::sqrt(1 + 2 * scale);
            EXPECT_EQ(static_cast<int>(pts.size()), static_cast<int>(c.sweep / step) + 1);
            CPointD prev = c.from;
            double turned = 0;
            for (const CPointD& p : pts) {
                EXPECT_NEAR(std::hypot(p.x, p.y), 1.0, 1e-9);
                double t = std::atan2(prev.x * p.y - prev.y * p.x, prev.x * p.x + prev.y * p.y);
                turned += c.clockwise ? -t : t;
                // The chord strays from the circle by less than a sixteenth of a device unit.
                EXPECT_LT((1 - std::cos(std::fabs(t) / 2)) * scale, 1.0 / 16 + 1e-9);
                prev = p;
            }
            EXPECT_NEAR(turned, c.sweep, 1e-9);
        }
    }
}

}  // namespace
