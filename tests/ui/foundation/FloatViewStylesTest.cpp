// Printing and pictures of a float view draw with a pen-and-brush set made
// for their device, and the screen set is current again afterwards.
#include <QApplication>

#include <gtest/gtest.h>

#include "foundation/DrawStyles.h"
#include "foundation/FloatDoc.h"
#include "foundation/ui/FloatView.h"
#include "platform/core/EmfWriter.h"
#include "platform/core/RecordingSurface.h"
#include "platform/core/ScriptedUi.h"

namespace {

// Notes the set in force each time it draws.
class StylesView : public CFloatView {
public:
    using CFloatView::CFloatView;
    void OnDraw(fw::DrawSurface& dc) override
    {
        dc.SetPen(g_pCurrentDrawStyles->GetPen(8));
        seen.push_back({g_pCurrentDrawStyles->IsMonochrome(), g_pCurrentDrawStyles->Dpi(),
                        g_pCurrentDrawStyles->GetPen(8)});
    }
    struct Seen {
        bool mono;
        int dpi;
        fw::Pen pen8;
    };
    std::vector<Seen> seen;
};

TEST(FloatViewStylesTest, PrintingAndPicturesUseADeviceSetAndGiveItBack)
{
    fw::InstallScriptedUi();
    CFloatDoc doc;
    doc.SetAutoDelete(false);
    doc.SetExtent(0, 0, 10, 10);
    QWidget holder;
    auto* view = new StylesView(&holder);
    doc.AddView(view);
    holder.resize(200, 150);
    holder.show();
    view->OnInitialUpdate();
    CDrawStyles* screen = g_pCurrentDrawStyles;
    ASSERT_EQ(screen, &ColorScreenDrawStyles());

    fw::PrintInfo info;
    info.drawRect = fw::Rect{0, 0, 2550, 3300};
    // A grey-scale view on a 300-dpi printer.
    view->SetMonochrome(true);
    fw::RecordingSurface grey(fw::DeviceCaps{300, 300, 2550, 3300, 0, 0, true});
    view->OnPrint(grey, info);
    view->SetMonochrome(false);
    EXPECT_EQ(g_pCurrentDrawStyles, screen);
    fw::RecordingSurface colour(fw::DeviceCaps{600, 600, 5100, 6600, 0, 0, true});
    info.drawRect = fw::Rect{0, 0, 5100, 6600};
    view->OnPrint(colour, info);
    EXPECT_EQ(g_pCurrentDrawStyles, screen);
    fw::EmfWriter emf(CFloatView::kPictureWidthHimetric, CFloatView::kPictureHeightHimetric, 96);
    view->RenderPicture(emf, false);
    EXPECT_EQ(g_pCurrentDrawStyles, screen);

    ASSERT_EQ(view->seen.size(), 3u);
    // Grey: monochrome, 1/36 inch marks in black.
    EXPECT_TRUE(view->seen[0].mono);
    EXPECT_EQ(view->seen[0].dpi, 300);
    EXPECT_EQ(view->seen[0].pen8, fw::Pen::Solid(fw::kBlack, 8));
    // The colour printer: red marks 600/36 pixels wide.
    EXPECT_FALSE(view->seen[1].mono);
    EXPECT_EQ(view->seen[1].pen8, fw::Pen::Solid(fw::Rgb(255, 0, 0), 16));
    // Pictures: twice the reference device's resolution.
    EXPECT_EQ(view->seen[2].dpi, 192);
    delete view;
}

}  // namespace
