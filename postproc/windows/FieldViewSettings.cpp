// File/Save Status and File/Restore Status of the field window: the
// window's picture settings and its own contour through a settings
// file (CStatusFile).
#include <algorithm>

#include "postproc/core/ShowDoc.h"
#include "postproc/core/StatusFile.h"
#include "postproc/windows/FieldView.h"
#include "postproc/windows/LegendWnd.h"
#include "resources/CommandIds.h"

namespace {

// The settings file's view of the window.
class CFieldStatusView : public CStatusView {
public:
    explicit CFieldStatusView(FieldView& view) : m_view(view) {}
    ShowDoc& StatusDocument() override { return *m_view.GetDocument(); }
    CPictureState& StatusPicture() override { return m_view.picture; }
    CContour& StatusContour() override { return m_view.EditedContour(); }
    bool IsGreyScale() const override { return m_view.IsMonochrome(); }
    void SetGreyScale(bool grey) override { m_view.SetMonochrome(grey); }
    CRect2f StatusVisibleRect() const override { return m_view.GetVisibleRect(); }
    void SetStatusVisibleRect(const CRect2f& r) override { m_view.SetVisibleRect(r); }
    double HitTolerance() const override { return m_view.m_dHitTol; }
    void SetHitTolerance(double t) override { m_view.m_dHitTol = t; }

private:
    FieldView& m_view;
};

}  // namespace

void FieldView::RegisterSettingsCommands()
{
    OnCommandRange(ID_POST_SAVE_STATUS, ID_POST_RESTORE_STATUS, [this](int id) { OnSettings(id); });
}

bool FieldView::OnSettings(int id)
{
    ShowDoc* doc = GetDocument();
    if (!doc)
        return false;
    CFieldStatusView window(*this);
    CStatusFile file(window);
    const int mode = id == ID_POST_SAVE_STATUS ? CStatusFile::kSave : CStatusFile::kRestore;
    if (!file.SelectFile(mode))
        return false;
    if (mode == CStatusFile::kSave)
        return file.Write();
    if (!file.Read())
        return false;
    // This window's table and X-Y plot follow its contour; every window redraws.
    if (file.ContourRead())
        doc->NotifyFieldViews(this, ShowDoc::kHintContour, nullptr);
    if (m_pLegendWnd && !(picture.plotFlags & PlotFlags::kColorMap))
        OnLegend(ID_POST_LEGEND);
    doc->UpdateAllViews(nullptr, 0, nullptr);
    return true;
}
