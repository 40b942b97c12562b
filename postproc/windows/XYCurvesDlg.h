// CXYCurvesDlg: the XY-Plot Curves dialog of an X-Y plot (View/XY-Plot
// Curves).  It edits a copy of the plot's curve groups: which group gives
// the vertical axis (radios named after each group's first quantity; a
// group without values along the contour cannot be chosen), which of its
// quantities are drawn (two lists with Add, Add All, Delete, Delete All),
// the group's vertical range (Suggest fills the bound edited last with the
// automatic value), markers and gridlines, and in the harmonic family the
// value kind.  Each group keeps its own edits while another is chosen; OK
// hands everything back (Apply), Cancel nothing.
//
//   CXYCurvesDlg dlg(plot);
//   if (dlg.DoModal() == fw::IdOk) dlg.Apply();
#pragma once

#include <vector>

#include "foundation/ui/FloatEdit.h"
#include "foundation/ui/MarkupControls.h"
#include "foundation/ui/ValidatingDialog.h"
#include "postproc/core/XYPlotCurves.h"

class CResultsFamily;
class ShowDoc;
class XYPlotView;

class CXYCurvesDlg : public CValidatingDialog {
public:
    explicit CXYCurvesDlg(XYPlotView& plot);
    ~CXYCurvesDlg() override;

    // The template of the document's family and problem type (the
    // electrostatic one without a document).
    static int TemplateOf(const ShowDoc* doc);

    bool OnInitDialog() override;
    // The copied groups, style, current group and value kind into the plot;
    // the legend follows the current group, or closes when it shows nothing.
    void Apply();

    // The buttons.
    void OnAdd();
    void OnAddAll();
    void OnDelete();
    void OnDeleteAll();
    void OnSuggest();
    void OnGroup(int index);
    void OnValueKind(int kind);

    std::vector<CurveGroup> m_groups;
    int m_nGroup = 0;
    int m_bMarkers = 0;
    int m_bGridlines = 0;
    int m_nAvailable = -1;   // selection of the available list
    int m_nShownSel = -1;    // selection of the shown list
    int m_nFocusedBound = -1;
    int m_nValueKind = 0;
    CFloatEdit m_editMax{nullptr, 0};
    CFloatEdit m_editMin{nullptr, 0};

    CurveGroup& Group() { return m_groups.at(static_cast<std::size_t>(m_nGroup)); }

private:
    // Binds the edits to the current group, the unit statics, the lists and
    // (harmonic) the kind radios; then the buttons.
    void LoadGroup();
    void FillLists();
    void LoadSelections();
    void UpdateButtons();
    void RecalcRange();
    void ShowKinds();
    void OnEditChange(int id);

    XYPlotView& m_plot;
    const ShowDoc* m_pDoc;
    const CResultsFamily& m_family;
    CMarkupListBox m_listAvailable;
    CMarkupListBox m_listShown;
};
