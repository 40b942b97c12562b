// File/Save Status and File/Restore Status in the desktop program,
// offscreen, in each family: a field window's picture, grey scale (a
// harmonic window keeps its own), zoom and the window's contour come back
// after they were changed, the window is
// redrawn, and Cancel in the file dialog changes nothing.  In a harmonic
// window the restored ranges that are the defaults follow a later phase,
// and a typed one stays.
#include <cmath>

#include <gtest/gtest.h>

#include "ui/postproc/ResultsAppFixture.h"

#include "app/tools/ExampleModels.h"
#include "foundation/NumericHelpers.h"
#include "platform/core/DocTemplate.h"
#include "platform/core/ScriptedUi.h"
#include "postproc/core/Contour.h"
#include "postproc/core/FieldQuantities.h"
#include "postproc/core/PictureSettings.h"
#include "postproc/core/ShowDoc.h"
#include "postproc/windows/FieldFrame.h"
#include "postproc/windows/FieldView.h"
#include "postproc/windows/ResultsWindows.h"
#include "resources/CommandIds.h"
#include "shell/ProblemDoc.h"
#include "shell/SolveControl.h"
#include "shell/TemplateSlots.h"
#include "shell/ui/DesktopApp.h"
#include "solvers/HarmonicSolver.h"
#include "solvers/ScalarSolver.h"
#include "solvers/StressSolver.h"
#include "support/NodeExtremes.h"

// Qt after the engine headers (its "slots" macro).
#include <QApplication>
#include <QMdiSubWindow>
#include <QTemporaryDir>

#include "ui/dialogs/DialogTestSupport.h"

namespace {

class FieldSettingsTest : public ResultsAppTest<testing::TestWithParam<const char*>> {
protected:
    // Solves the example and opens its picture in a frame of 900 x 600.
    FieldView* Open(const std::string& name)
    {
        auto* view = OpenExample(name);
        if (auto* sub = view ? dynamic_cast<QMdiSubWindow*>(view->GetParentFrame()) : nullptr) {
            sub->resize(900, 600);
            dialogtest::Pump();
        }
        return view;
    }

};

int Painted(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            if ((image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF)
                ++n;
    return n;
}

TEST_P(FieldSettingsTest, SavedSettingsAndContourComeBackAfterTheyWereChanged)
{
    FieldView* view = Open(GetParam());
    ASSERT_NE(view, nullptr);
    const std::string path = dir.filePath("settings.sst").toStdString();

    // A picture worth saving: the middle half zoomed, another quantity, grey, a contour line.
    const CRect2f e = view->GetVisibleRect();
    const float cx = (e.x0 + e.x1) / 2, cy = (e.y0 + e.y1) / 2, hw = e.Width() / 4, hh = e.Height() / 4;
    view->SetVisibleRect(CRect2f(cx - hw, cy - hh, cx + hw, cy + hh));
    view->SetPicture(CPictureSwitch{PlotFlags::kColorMap, 1});
    view->SendCommand(ID_POST_GRAY_SCALE);
    CContour& contour = view->EditedContour();
    contour.AddPart()->AddLineOrArc(cx - hw / 2, cy, CHitResult{}, cx + hw / 2, cy, CHitResult{}, 0.0);
    contour.Recalculate();
    const CPictureState saved = view->picture;
    const CRect2f zoomed = view->GetVisibleRect();

    ui->PushFileName(path);
    EXPECT_TRUE(view->SendCommand(ID_POST_SAVE_STATUS));
    EXPECT_EQ(ui->FileDialogs(), std::vector<std::string>{"Save Settings"});
    EXPECT_TRUE(ui->Texts().empty());
    ASSERT_TRUE(std::filesystem::exists(path));

    // Everything changed.
    view->SendCommand(ID_POST_GRAY_SCALE);
    view->SetPicture(CPictureSwitch{PlotFlags::kColorMap, 0});
    view->SendCommand(ID_VIEW_ZOOM_TO_FIT);
    contour.Clear();
    // Cancel changes nothing.
    EXPECT_TRUE(view->SendCommand(ID_POST_RESTORE_STATUS));
    EXPECT_EQ(view->picture.quantity, 0);
    EXPECT_EQ(contour.m_nParts, 0);

    ui->PushFileName(path);
    EXPECT_TRUE(view->SendCommand(ID_POST_RESTORE_STATUS));
    EXPECT_EQ(ui->FileDialogs().back(), "Restore Settings");
    EXPECT_TRUE(ui->Texts().empty());
    // The scalar and stress windows take the saved grey scale; a harmonic
    // window keeps its own.
    EXPECT_EQ(view->IsMonochrome(), GetParam() != std::string("acwire"));
    EXPECT_EQ(view->picture.quantity, 1);
    EXPECT_EQ(view->picture.plotFlags, saved.plotFlags);
    EXPECT_EQ(view->picture.settings.ranges, saved.settings.ranges);
    EXPECT_NEAR(view->picture.settings.cellSize, saved.settings.cellSize, 1e-6 * saved.settings.cellSize);
    // The saved rectangle is shown again, all of it.
    const CRect2f v = view->GetVisibleRect();
    EXPECT_NEAR((v.x0 + v.x1) / 2, (zoomed.x0 + zoomed.x1) / 2, zoomed.Width() * 0.02);
    EXPECT_NEAR((v.y0 + v.y1) / 2, (zoomed.y0 + zoomed.y1) / 2, zoomed.Height() * 0.02);
    EXPECT_LT(v.Width(), e.Width() * 0.75f);
    ASSERT_EQ(contour.m_nParts, 1);
    EXPECT_NEAR(contour.FirstPart()->m_pFirst->x0, cx - hw / 2, 1e-5 * e.Width());
    EXPECT_NEAR(contour.FirstPart()->m_pFirst->x1, cx + hw / 2, 1e-5 * e.Width());
    view->UpdateNow();
    EXPECT_GT(Painted(view->BackingImage()), 100);
}

INSTANTIATE_TEST_SUITE_P(EveryFamily, FieldSettingsTest, testing::Values("resistor", "holeplate", "acwire"));

class HarmonicSettingsTest : public ResultsAppTest<> {};

TEST_F(HarmonicSettingsTest, RestoredDefaultRangesFollowALaterPhaseAndATypedRangeStays)
{
    // acwire at phase 90 with a range typed for the momentary total current
    // density, saved; the results closed and opened again at phase 0, the
    // file restored, then phase 45 applied.  The typed range stays; every
    // other momentary range is the document's default at 45, which holds
    // the values at 45.
    constexpr int kCurrentDensity = 8;
    FieldView* view = OpenExample("acwire");
    ASSERT_NE(view, nullptr);
    const auto j = static_cast<std::size_t>(MakeValueIndex(kCurrentDensity, 0));
    const CRangePair typed{-100000.0f, 100000.0f};
    ASSERT_TRUE(RunFieldView(*view, [&](CFieldViewDlg& dlg) {
        dialogtest::Click(dlg.GetDlgItem(kPhaseEdit));
        dialogtest::Retype("90");
        dlg.SetCurSel(dlg.ListId(), kCurrentDensity);
        dlg.SendNotify(dlg.ListId(), fw::Notify::ListSelChange);
        dialogtest::Click(dlg.GetDlgItem(kMomentaryRadio));
        dialogtest::Click(dlg.GetDlgItem(1109));
        dialogtest::Paste("100000");
        dialogtest::Click(dlg.GetDlgItem(1111));
        dialogtest::Paste("-100000");
    }));
    ASSERT_EQ(view->picture.settings.ranges[j], typed);
    const std::string path = dir.filePath("st90.sst").toStdString();
    ui->PushFileName(path);
    ASSERT_TRUE(view->SendCommand(ID_POST_SAVE_STATUS));

    // File/Close on the picture, then Edit/Analyze Results.
    CProblemDoc* problem = view->GetDocument()->Problem();
    ASSERT_NE(problem, nullptr);
    ASSERT_TRUE(app->MainFrame()->RunCommand(ID_FILE_CLOSE));
    dialogtest::Pump();
    ASSERT_EQ(problem->m_pResultsDoc, nullptr);
    problem->OnAnalyzeResults();
    dialogtest::Pump();
    auto* doc = dynamic_cast<ShowDoc*>(problem->m_pResultsDoc);
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->GetViews().size(), 1u);
    view = dynamic_cast<FieldView*>(doc->GetViews()[0]);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(doc->PhaseCos(), 1.0);

    ui->PushFileName(path);
    ASSERT_TRUE(view->SendCommand(ID_POST_RESTORE_STATUS));
    EXPECT_TRUE(ui->Texts().empty());
    ASSERT_EQ(doc->PhaseCos(), CosDeg(90.0));
    ASSERT_EQ(doc->PhaseSin(), SinDeg(90.0));
    ASSERT_EQ(view->picture.quantity, static_cast<int>(j));
    EXPECT_EQ(view->picture.settings.ranges[j], typed);

    ASSERT_TRUE(ApplyPhase(*view, "45"));
    ASSERT_EQ(doc->PhaseCos(), CosDeg(45.0));
    const CPictureSettings& s = view->picture.settings;
    EXPECT_EQ(s.ranges[j], typed);
    CPictureSettings defaults = s;
    SetDefaultRanges(defaults, *doc, doc->Minima().data(), doc->Maxima().data(), 0.0);
    const testsupport::NodeExtremes at45 = testsupport::ValuesAtTheNodes(*doc);
    const CResultsFamily& family = doc->Family();
    int followed = 0;
    for (int slot = 0; slot < static_cast<int>(at45.lo.size()); ++slot) {
        const auto q = static_cast<std::size_t>(slot);
        if (q == j || !family.DependsOnPhase(slot))
            continue;
        EXPECT_EQ(s.ranges[q], defaults.ranges[q]) << slot;
        if (at45.Defined(slot)) {
            EXPECT_TRUE(at45.HeldBy(slot, s.ranges[q])) << slot;
            ++followed;
        }
    }
    EXPECT_GT(followed, 10);
}

}  // namespace
