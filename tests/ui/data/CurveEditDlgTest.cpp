// The curve editor against the curve's own equations: points typed into the
// dialog are the points SetPoint makes, the painted curve follows the cubic
// pieces and the end lines within a pixel, the automatic ranges hold the
// curve and the origin, the closing checks find the faults they describe,
// and the swapped B(H) curve keeps its origin point and its slope.
//
// With VELLUMET_GRAB_DIR set, the editor with a lambda(T) curve and with a
// B(H) curve is saved there as curve-lambda.png and curve-bh.png.
#include "data/ui/CurveEditDlg.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

#include <QApplication>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include "ui/dialogs/DialogTestSupport.h"
#include "platform/core/RecordingSurface.h"
#include "platform/core/ScriptedUi.h"
#include "platform/core/StringTable.h"
#include "resources/ids/CurveEditIds.h"

namespace {

using dialogtest::Pump;

const CCurveAxis kBH[2] = {{"B", "T", 1, 0.0, "iron"}, {"H", "A/m", 1, 2.0, ""}};
const CCurveAxis kLambda[2] = {{"T", "K", 1, 400.0, "wall"}, {"{gl}", "W/(m K)", 2, 1.0, ""}};

CMaterialCurve Curve(std::initializer_list<std::pair<double, double>> points)
{
    CMaterialCurve c;
    for (const auto& [x, v] : points)
        c.SetPoint(x, v);
    c.m_bModified = false;
    return c;
}

// The curve as its pieces define it, evaluated here from the coefficients.
double Cubic(const CMaterialCurve& c, double t)
{
    const int n = c.GetCount();
    if (n == 0)
        return c.m_fNominal;
    if (t < c.GetPoint(0).x)
        return c.GetPoint(0).value + (t - c.GetPoint(0).x) * double(c.GetPoint(0).c1);
    int i = n - 1;
    while (i > 0 && c.GetPoint(i).x > t)
        --i;
    const CCurvePoint& p = c.GetPoint(i);
    const double d = t - p.x;
    return p.value + d * (p.c1 + d * (p.c2 + d * double(p.c3)));
}

std::vector<fw::Point> ParsePolyline(const std::string& line)
{
    std::vector<fw::Point> points;
    std::string body = line.substr(std::string("polyline ").size());
    for (char& ch : body)
        if (ch == ',')
            ch = ' ';
    std::istringstream in(body);
    int x, y;
    while (in >> x >> y)
        points.push_back(fw::Point{x, y});
    return points;
}

class CurveEditTest : public testing::Test {
protected:
    void SetUp() override { ui = &fw::InstallScriptedUi(); }

    // The dialog on `curve`, made and shown without running modally.
    std::unique_ptr<CCurveEditDlg> Open(CMaterialCurve& curve, const CCurveAxis* axes, double offset, bool swapped)
    {
        auto dlg = std::make_unique<CCurveEditDlg>(curve, axes, offset, swapped);
        EXPECT_TRUE(dlg->CreateDialogWindow());
        dialogtest::Activate(*dlg);
        return dlg;
    }
    void TypeInto(CCurveEditDlg& dlg, int id, const std::string& text)
    {
        dlg.GotoDlgCtrl(dlg.GetDlgItem(id));
        Pump();
        dialogtest::Retype(text);
        Pump();
    }

    fw::ScriptedUi* ui = nullptr;
};

TEST_F(CurveEditTest, AutomaticRangesHoldTheCurveAndTheOrigin)
{
    // Normal mode without points: the default extents, from 0 for a signed rule.
    CMaterialCurve empty;
    EXPECT_EQ(CurveAutoRange(empty, kLambda, 0, false), (CCurveRange{0, 0, 400, 1}));
    CCurveAxis anySign[2] = {kLambda[0], kLambda[1]};
    anySign[0].signRule = 0;
    anySign[1].signRule = 0;
    EXPECT_EQ(CurveAutoRange(empty, anySign, 0, false), (CCurveRange{-400, -1, 400, 1}));

    // Points: 10 percent beyond the last, the origin inside.
    const CMaterialCurve rising = Curve({{100, 2}, {300, 5}});
    const CCurveRange r = CurveAutoRange(rising, kLambda, 0, false);
    EXPECT_EQ(r[0], 0.0f);
    EXPECT_FLOAT_EQ(r[2], 330.0f);
    EXPECT_EQ(r[1], 0.0f);
    double m, M;
    rising.GetRange(0, 330, m, M);
    EXPECT_FLOAT_EQ(r[3], float(1.1 * M));

    // Swapped (H across, B up): H to 1.1 times its largest value, B to where
    // the last piece's tangent reaches it.
    const CMaterialCurve bh = Curve({{0, 0}, {1, 200}, {1.5, 1000}});
    const CCurvePoint& last = bh.GetPoint(2);
    ASSERT_GT(last.c1, 0.0f);
    bh.GetRange(0, 1.5, m, M);
    const CCurveRange s = CurveAutoRange(bh, kBH, 50, true);
    EXPECT_FLOAT_EQ(s[0], -50.0f);
    EXPECT_EQ(s[1], 0.0f);
    EXPECT_FLOAT_EQ(s[2], float(1.1 * M - 50));
    EXPECT_FLOAT_EQ(s[3], float((1.1 * M - last.value) / last.c1 + last.x));

    // A last piece whose slope is not positive would divide by it: 1.1 times the last x.
    const CMaterialCurve falling = Curve({{0, 0}, {1, 1000}, {2, 500}});
    ASSERT_LE(falling.GetPoint(2).c1, 0.0f);
    const CCurveRange f = CurveAutoRange(falling, kBH, 0, true);
    EXPECT_FLOAT_EQ(f[3], 2.2f);
    for (float v : f)
        EXPECT_TRUE(std::isfinite(v));
}

TEST_F(CurveEditTest, ClosingChecksFindTheirFaults)
{
    struct Case {
        const char* what;
        CMaterialCurve curve;
        bool swapped;
        int ordinateRule;
        int fault;
        int message;
    };
    const Case cases[] = {
        {"rising B(H)", Curve({{0, 0}, {1, 200}, {1.5, 1000}}), true, 1, -1, 0},
        // The spline turns back inside the piece before the fall already (its
        // slope at B = 1 is negative), but the point to correct is the one
        // after the fall.
        {"falling B(H)", Curve({{0, 0}, {1, 1000}, {2, 500}}), true, 1, 2, IDS_CURVE_MULTIVALUED},
        // Values that all rise, with a piece whose cubic turns back: its end point.
        {"rising B(H) whose spline turns", Curve({{0, 0}, {1, 10}, {1.1, 1000}, {2, 1001}}), true, 1, 1,
         IDS_CURVE_MULTIVALUED},
        {"rising lambda", Curve({{100, 1}, {200, 2}, {300, 3}}), false, 2, -1, 0},
        {"lambda dipping below zero", Curve({{0, 1}, {100, -0.5}, {200, 1}}), false, 2, 0, IDS_CURVE_NOT_POSITIVE},
        {"the same, non-negative rule", Curve({{0, 1}, {100, -0.5}, {200, 1}}), false, 1, 0, IDS_CURVE_NEGATIVE},
        {"lambda falling past its last point", Curve({{100, 2}, {200, 1}}), false, 2, 1, IDS_CURVE_NOT_POSITIVE},
        {"any sign allowed", Curve({{0, 1}, {100, -0.5}, {200, 1}}), false, 0, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CCurveAxis axes[2] = {c.swapped ? kBH[0] : kLambda[0], c.swapped ? kBH[1] : kLambda[1]};
        axes[1].signRule = c.ordinateRule;
        int message = 0;
        const int fault = c.swapped ? CheckSwappedCurve(c.curve) : CheckNormalCurve(c.curve, axes, &message);
        EXPECT_EQ(fault, c.fault);
        if (fault >= 0 && !c.swapped) {
            EXPECT_EQ(message, c.message);
        }

        // Closing: Yes selects the point and keeps the dialog; No closes it.
        CMaterialCurve curve = c.curve;
        auto dlg = Open(curve, axes, 0, c.swapped);
        if (fault >= 0) {
            ui->PushAnswer(fw::AnswerYes);
            dlg->OnCancel();
            EXPECT_TRUE(dlg->isVisible());
            EXPECT_EQ(dlg->SelectedPoint(), fault);
            ASSERT_FALSE(ui->Messages().empty());
            EXPECT_EQ(ui->Messages().back().text, fw::LoadString(c.message));
            EXPECT_EQ(ui->Messages().back().flags, unsigned(fw::MbYesNo | fw::MbIconQuestion));
            ui->PushAnswer(fw::AnswerNo);
        }
        dlg->OnCancel();
        EXPECT_FALSE(dlg->isVisible());
    }
}

TEST_F(CurveEditTest, YesOnAFallingBHCurveMarksThePointAfterTheFall)
{
    // H falls from 1000 to 700 between B = 1 and B = 1.5; the spline already
    // turns back inside the piece before.  Yes marks (1.5, 700) in the list
    // and the graph, so Delete takes away the bad point and the curve passes.
    CMaterialCurve curve = Curve({{0, 0}, {0.5, 400}, {1, 1000}, {1.5, 700}});
    auto dlg = Open(curve, kBH, 0, true);
    ui->PushAnswer(fw::AnswerYes);
    dlg->OnCancel();
    ASSERT_TRUE(dlg->isVisible());
    EXPECT_EQ(ui->Messages().back().text, fw::LoadString(IDS_CURVE_MULTIVALUED));
    EXPECT_EQ(dlg->SelectedPoint(), 3);
    EXPECT_EQ(dlg->Graph().Highlight(), 3);
    EXPECT_EQ(dlg->GetCurSel(IDC_CURVE_LIST), 3);
    EXPECT_EQ(dlg->GetItemText(IDC_CURVE_LIST, 3), "1.5\t700");
    ASSERT_TRUE(dlg->GetDlgItem(IDC_CURVE_DELETE)->isEnabled());
    dialogtest::Click(dlg->GetDlgItem(IDC_CURVE_DELETE));
    ASSERT_EQ(curve.GetCount(), 3);
    EXPECT_EQ(curve.GetPoint(2).x, 1.0f) << "the good data stays";
    EXPECT_EQ(curve.GetPoint(2).value, 1000.0f);
    const std::size_t asked = ui->Messages().size();
    dlg->OnCancel();
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(ui->Messages().size(), asked) << "a rising curve closes without a question";
}

TEST_F(CurveEditTest, TypedPointsAreTheCurvesOwn)
{
    // A B(H) curve with a coercive force of 100 A/m: values are shown less
    // it and entered plus it.
    CMaterialCurve curve = Curve({{0, 100}});
    CMaterialCurve reference = curve;
    auto dlg = Open(curve, kBH, 100, true);
    const struct {
        const char* x;
        const char* y;
        double storedValue;
    } typed[] = {{"1.5", "800", 900}, {"0.8", "150", 250}, {"1.9", "4e3", 4100}, {"1.5", "850", 950}};
    for (const auto& t : typed) {
        TypeInto(*dlg, IDC_CURVE_X, t.x);
        TypeInto(*dlg, IDC_CURVE_Y, t.y);
        auto* add = qobject_cast<QPushButton*>(dlg->GetDlgItem(IDC_CURVE_ADD));
        ASSERT_TRUE(add->isEnabled()) << t.x;
        // An x already in the list changes its point.
        EXPECT_EQ(add->text().toStdString(), reference.FindX(std::atof(t.x)) >= 0 ? "&Change" : "&Add");
        dialogtest::Click(add);
        reference.SetPoint(std::atof(t.x), t.storedValue);
    }
    ASSERT_EQ(curve.GetCount(), reference.GetCount());
    for (int i = 0; i < curve.GetCount(); ++i) {
        const CCurvePoint &a = curve.GetPoint(i), &b = reference.GetPoint(i);
        EXPECT_EQ(a.x, b.x);
        EXPECT_EQ(a.value, b.value);
        EXPECT_EQ(a.c1, b.c1);
        EXPECT_EQ(a.c2, b.c2);
        EXPECT_EQ(a.c3, b.c3);
    }
    // The list shows x and the value less the offset.
    EXPECT_EQ(dlg->GetItemText(IDC_CURVE_LIST, 2), "1.5\t850");
    // The same value again changes nothing: Change stays disabled.
    TypeInto(*dlg, IDC_CURVE_X, "1.5");
    TypeInto(*dlg, IDC_CURVE_Y, "850");
    EXPECT_FALSE(dlg->GetDlgItem(IDC_CURVE_ADD)->isEnabled());
    // The origin point is fixed: neither changed nor deleted.
    TypeInto(*dlg, IDC_CURVE_X, "0");
    TypeInto(*dlg, IDC_CURVE_Y, "40");
    EXPECT_FALSE(dlg->GetDlgItem(IDC_CURVE_ADD)->isEnabled());
    dlg->SelectPoint(0);
    EXPECT_FALSE(dlg->GetDlgItem(IDC_CURVE_DELETE)->isEnabled());
    dlg->SelectPoint(1);
    EXPECT_TRUE(dlg->GetDlgItem(IDC_CURVE_DELETE)->isEnabled());
    // A value that breaks the ordinate's rule is refused with its warning.
    TypeInto(*dlg, IDC_CURVE_X, "2.5");
    TypeInto(*dlg, IDC_CURVE_Y, "-300");
    EXPECT_FALSE(dlg->GetDlgItem(IDC_CURVE_ADD)->isEnabled());
    EXPECT_EQ(dlg->m_strInvalid, fw::LoadString(IDS_CURVE_NON_NEGATIVE));
}

TEST_F(CurveEditTest, AValuePlusTheCoerciveForceMustFitAFloat)
{
    // H is entered less the coercive force and stored plus it, as a float.
    const float hc = 3e38f;
    CMaterialCurve curve = Curve({{0, hc}});
    auto dlg = Open(curve, kBH, hc, true);
    TypeInto(*dlg, IDC_CURVE_X, "1.5");
    TypeInto(*dlg, IDC_CURVE_Y, "1e38");
    EXPECT_FALSE(dlg->GetDlgItem(IDC_CURVE_ADD)->isEnabled());
    EXPECT_TRUE(dlg->m_bInvalid);
    EXPECT_EQ(dlg->m_nInvalidId, IDC_CURVE_Y);
    EXPECT_EQ(dlg->m_strInvalid, "Value of H is out of range");
    dlg->OnAddChange();
    ASSERT_FALSE(ui->Texts().empty());
    EXPECT_EQ(ui->Texts().back(), "Value of H is out of range");
    EXPECT_EQ(curve.GetCount(), 1) << "nothing added";

    // Near the end of the range, still a float: stored as typed.
    TypeInto(*dlg, IDC_CURVE_Y, "3e37");
    auto* add = qobject_cast<QPushButton*>(dlg->GetDlgItem(IDC_CURVE_ADD));
    ASSERT_TRUE(add->isEnabled());
    dialogtest::Click(add);
    ASSERT_EQ(curve.GetCount(), 2);
    EXPECT_EQ(curve.GetPoint(1).value, static_cast<float>(double(3e37f) + double(hc)));
    EXPECT_TRUE(std::isfinite(curve.GetPoint(1).c1));
}

TEST_F(CurveEditTest, DeletingDownToTheOriginKeepsItsSlope)
{
    CMaterialCurve curve = Curve({{0, 0}, {1, 800}});
    const float slope = curve.GetPoint(0).c1;
    ASSERT_NE(slope, 0.0f);
    auto dlg = Open(curve, kBH, 0, true);
    dlg->SelectPoint(1);
    dialogtest::Click(dlg->GetDlgItem(IDC_CURVE_DELETE));
    ASSERT_EQ(curve.GetCount(), 1);
    EXPECT_EQ(curve.m_fNominal, slope);
    EXPECT_EQ(curve.GetPoint(0).c1, slope);  // not the 0 of a one-point spline
    EXPECT_EQ(dlg->SelectedPoint(), 0);
    EXPECT_FALSE(dlg->GetDlgItem(IDC_CURVE_DELETE)->isEnabled());
    // Closing on the origin alone gives its slope back as the nominal value.
    dlg->OnCancel();
    EXPECT_EQ(curve.m_fNominal, slope);
}

TEST_F(CurveEditTest, ThePaintedCurveFollowsItsPieces)
{
    const struct {
        const char* what;
        CMaterialCurve curve;
        const CCurveAxis* axes;
        bool swapped;
    } cases[] = {
        {"lambda(T)", Curve({{100, 0.4}, {250, 0.9}, {300, 0.7}, {500, 0.3}}), kLambda, false},
        {"B(H)", Curve({{0, 0}, {0.8, 150}, {1.4, 900}, {1.7, 4000}}), kBH, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CMaterialCurve curve = c.curve;
        auto dlg = Open(curve, c.axes, 0, c.swapped);
        CCurveGraph& g = dlg->Graph();
        fw::RecordingSurface rec(fw::DeviceCaps{96, 96, g.m_nWidth + 4, g.m_nHeight + 4, 0, 0, true});
        g.PaintTo(rec);
        std::vector<fw::Point> line;
        int markers = 0;
        for (const std::string& call : rec.Calls()) {
            if (call.rfind("polyline ", 0) == 0 && line.empty())
                line = ParsePolyline(call);
            markers += call.rfind("rectangle ", 0) == 0;
        }
        EXPECT_EQ(markers, curve.GetCount());
        const int length = c.swapped ? g.m_axes[1].nLength : g.m_axes[0].nLength;
        ASSERT_GE(static_cast<int>(line.size()), length + 1);
        // Each vertex lies within a pixel of the curve somewhere over its own
        // pixel (the sample axis), pieces and end lines alike.
        const int across = c.swapped ? 1 : 0, up = 1 - across;
        for (const fw::Point& p : line) {
            const int s = across == 0 ? p.x : p.y;
            const int v = across == 0 ? p.y : p.x;
            double lo = 1e300, hi = -1e300;
            for (int k = 0; k <= 20; ++k) {
                const double t = (s + k / 20.0 - g.m_dOffset[across]) / g.m_dScale[across];
                const double pixel = std::floor(Cubic(curve, t) * g.m_dScale[up] + g.m_dOffset[up]);
                lo = std::min(lo, pixel);
                hi = std::max(hi, pixel);
            }
            EXPECT_GE(v, lo - 1) << p.x << " " << p.y;
            EXPECT_LE(v, hi + 1) << p.x << " " << p.y;
        }
    }
}

TEST_F(CurveEditTest, ZoomHalvesTheExtentsAndReturnsToTheAutomaticRange)
{
    CMaterialCurve curve = Curve({{100, 0.4}, {250, 0.9}, {500, 0.3}});
    auto dlg = Open(curve, kLambda, 0, false);
    const CCurveRange automatic = CurveAutoRange(curve, kLambda, 0, false);
    EXPECT_EQ(curve.m_viewRange, automatic);
    dialogtest::Click(dlg->GetDlgItem(IDC_CURVE_ZOOM_IN));
    dialogtest::Click(dlg->GetDlgItem(IDC_CURVE_ZOOM_IN));
    EXPECT_EQ(curve.m_nViewFlags, CMaterialCurve::kZoomedIn);
    EXPECT_FLOAT_EQ(curve.m_viewRange[2] - curve.m_viewRange[0], (automatic[2] - automatic[0]) / 4);
    EXPECT_FLOAT_EQ(curve.m_viewRange[3] - curve.m_viewRange[1], (automatic[3] - automatic[1]) / 4);
    dialogtest::Click(dlg->GetDlgItem(IDC_CURVE_ZOOM_OUT));
    EXPECT_EQ(curve.m_nViewFlags, 0);
    EXPECT_EQ(curve.m_viewRange, automatic);
    dialogtest::Click(dlg->GetDlgItem(IDC_CURVE_ZOOM_OUT));
    EXPECT_EQ(curve.m_nViewFlags, CMaterialCurve::kZoomedOut);
    EXPECT_FLOAT_EQ(curve.m_viewRange[2] - curve.m_viewRange[0], 1.5f * (automatic[2] - automatic[0]));
    dlg->OnCancel();
}

TEST_F(CurveEditTest, AClickPicksTheNearestPointOnScreen)
{
    // H across (thousands of A/m), B up (about one tesla): a click just
    // above the origin lies nearer to the origin on screen, although in
    // A/m and tesla the point at B = 1 looks nearer.
    CMaterialCurve curve = Curve({{0, 0}, {1, 100}, {1.2, 5000}});
    auto dlg = Open(curve, kBH, 0, true);
    CCurveGraph& g = dlg->Graph();
    int px, py;
    g.GraphToClient(100.0f, 0.1f, px, py);
    EXPECT_EQ(g.FindNearestPoint(px, py), 0);
    // Through the mouse: a click on a marker selects its point.
    float h, v;
    g.PlottedPoint(2, h, v);
    g.GraphToClient(h, v, px, py);
    const QPoint client(px + g.m_axes[0].nNearMargin + 2, g.m_nHeight - g.m_axes[1].nNearMargin + 3 - py);
    QWidget* w = dlg->GetDlgItem(IDC_CURVE_GRAPH);
    QCoreApplication::postEvent(w, new QMouseEvent(QEvent::MouseButtonRelease, QPointF(client),
                                                   w->mapToGlobal(QPointF(client)), Qt::LeftButton, Qt::NoButton,
                                                   Qt::NoModifier));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(client), w->mapToGlobal(QPointF(client)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    Pump();
    EXPECT_EQ(dlg->SelectedPoint(), 2);
    EXPECT_EQ(g.Highlight(), 2);
    dlg->OnCancel();
}

TEST_F(CurveEditTest, KeysOfTheListAndTheXField)
{
    CMaterialCurve curve = Curve({{100, 0.4}, {250, 0.9}, {500, 0.3}});
    auto dlg = Open(curve, kLambda, 0, false);
    // Enter in the X field with a number goes on to the Y field.
    TypeInto(*dlg, IDC_CURVE_X, "300");
    dialogtest::Enter();
    Pump();
    EXPECT_EQ(dlg->FocusedId(), IDC_CURVE_Y);
    // Del in the list deletes the selected point; Insert goes to the X field.
    dlg->SelectPoint(1);
    dlg->GotoDlgCtrl(dlg->GetDlgItem(IDC_CURVE_LIST));
    Pump();
    dialogtest::Key(Qt::Key_Delete);
    Pump();
    ASSERT_EQ(curve.GetCount(), 2);
    EXPECT_EQ(curve.GetPoint(1).x, 500.0f);
    EXPECT_EQ(dlg->SelectedPoint(), 1);  // the same index: the next point
    dialogtest::Key(Qt::Key_Insert);
    Pump();
    EXPECT_EQ(dlg->FocusedId(), IDC_CURVE_X);
    dlg->OnCancel();
}

TEST_F(CurveEditTest, TheModalEditorTellsWhetherTheCurveChanged)
{
    const CCurveAxis abscissa = kLambda[0];
    CMaterialCurve curve = Curve({{100, 0.4}, {250, 0.9}});
    // Add a point from inside the modal loop, then close.
    QTimer::singleShot(0, [&] {
        auto* dlg = dynamic_cast<CCurveEditDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        TypeInto(*dlg, IDC_CURVE_X, "400");
        TypeInto(*dlg, IDC_CURVE_Y, "1.2");
        dialogtest::Click(dlg->GetDlgItem(IDC_CURVE_ADD));
        dlg->OnCancel();
    });
    EXPECT_TRUE(EditMaterialCurveDialog(curve, abscissa, kLambda[1], 0, false));
    EXPECT_EQ(curve.GetCount(), 3);
    EXPECT_TRUE(curve.m_bModified);
    // Nothing changed: false, and the flag stays as the caller left it.
    curve.m_bModified = false;
    QTimer::singleShot(0, [] {
        if (auto* dlg = dynamic_cast<CCurveEditDlg*>(QApplication::activeModalWidget()))
            dlg->OnCancel();
    });
    EXPECT_FALSE(EditMaterialCurveDialog(curve, abscissa, kLambda[1], 0, false));
    EXPECT_FALSE(curve.m_bModified);
    EXPECT_EQ(curve.m_fNominal, 0.4f);  // Close made the first value the nominal one
}

TEST_F(CurveEditTest, TheGraphMarksEveryPointAndTheSelectedOneInItsOwnColour)
{
    // On the screen: a green square on every point, the selected one in the
    // highlight colour; selecting another point moves the highlight.
    CMaterialCurve lambda = Curve({{250, 0.6}, {300, 0.75}, {400, 0.9}, {600, 1.3}, {800, 1.4}});
    auto dlg = Open(lambda, kLambda, 0, false);
    CCurveGraph& g = dlg->Graph();
    QWidget* w = dlg->GetDlgItem(IDC_CURVE_GRAPH);
    // Pixels of `colour` in the 5 x 5 square around point i's marker.
    auto count = [&](const QImage& image, int i, fw::Color colour) {
        float h, v;
        g.PlottedPoint(i, h, v);
        int px, py;
        g.GraphToClient(h, v, px, py);
        const QPoint centre(px + g.m_axes[0].nNearMargin + 2, g.m_nHeight - g.m_axes[1].nNearMargin + 3 - py);
        int n = 0;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const QPoint p = centre + QPoint(dx, dy);
                if (image.rect().contains(p) && image.pixelColor(p) == QColor(colour.r, colour.g, colour.b))
                    ++n;
            }
        return n;
    };
    for (int selected : {2, 4, 0}) {
        SCOPED_TRACE(selected);
        dlg->SelectPoint(selected);
        Pump();
        const QImage image = w->grab().toImage();
        for (int i = 0; i < lambda.GetCount(); ++i) {
            if (i == selected) {
                EXPECT_GE(count(image, i, CCurveGraph::kHighlightColor), 9) << i;
                EXPECT_EQ(count(image, i, CCurveGraph::kCurveColor), 0) << i;
            } else {
                EXPECT_GE(count(image, i, CCurveGraph::kCurveColor), 9) << i;
                EXPECT_EQ(count(image, i, CCurveGraph::kHighlightColor), 0) << i;
            }
        }
    }
    if (const char* dir = std::getenv("VELLUMET_GRAB_DIR")) {
        const QString base = QString::fromLocal8Bit(dir);
        EXPECT_TRUE(dlg->grab().save(base + "/curve-lambda.png"));
        CMaterialCurve bh = Curve({{0, 0}, {0.5, 80}, {1.0, 180}, {1.3, 400}, {1.5, 1200}, {1.7, 5000}, {1.9, 15000}});
        auto a = Open(bh, kBH, 0, true);
        a->SelectPoint(3);
        Pump();
        EXPECT_TRUE(a->grab().save(base + "/curve-bh.png"));
        a->OnCancel();
    }
    dlg->OnCancel();
}

}  // namespace
