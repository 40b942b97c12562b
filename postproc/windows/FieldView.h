// FieldView: the field picture of a results document (ShowDoc), the main
// window of the postprocessor, one class for the three families.  It draws
// the picture through ShowDoc::DrawPicture with its picture state (the
// layers, the colour-map quantity, the grades, ranges, steps and scales),
// shows the pointer's model coordinates in status-bar pane 1, zooms, prints
// and exports its picture (with the legend's share of the page), and opens
// the colour legend (CLegendWnd) in its frame's right bar.
//
// Steps and scales follow the zoom (RescaleForZoom): field lines and vector
// cells keep their density on the screen.  A new picture starts with its
// family's defaults (SetDefaultPicture, SetDefaultRanges); Window/New Window
// starts as a copy of the window it came from (visible rectangle, picture
// state, grey flag, contour, legend and local values).
//
// Each field window owns its user contour (m_Contour): the Contour commands
// and the contour mode of the left button are in FieldViewContour.cpp; its
// table and X-Y plot follow it and close with the window.  The local
// values, the X-Y plot, the table, the Integral Calculator and Save/Restore
// Status have their handlers in FieldViewValues.cpp, FieldViewPlot.cpp,
// FieldViewTable.cpp, FieldViewIntegrals.cpp and FieldViewSettings.cpp.
#pragma once

#include "foundation/ui/FloatView.h"
#include "foundation/ui/RubberBand.h"
#include "postproc/core/Contour.h"
#include "postproc/core/FieldPicture.h"
#include "postproc/core/FieldViewLogic.h"
#include "postproc/windows/ContourEditDlg.h"

class CLegendWnd;
class CValuesWnd;
class CFieldViewDlg;
class TableView;
class FieldFrame;
class ShowDoc;

class FieldView : public CFloatView, public CFieldDrawView, public CContourEditHost {
    Q_OBJECT

public:
    explicit FieldView(QWidget* parent = nullptr);
    ~FieldView() override;

    ShowDoc* GetDocument() const;
    FieldFrame* Frame() const;
    // The document's family (scalar without a document).
    const CResultsFamily& GetFamily() const;

    // --- CFieldDrawView ---
    fw::DrawSurface& DrawDC() override { return GetDrawDC(); }
    const CFloatMapping& ViewMapping() const override { return Mapping(); }
    bool IsMetafile() const override { return IsRenderingPicture(); }

    // --- CFloatView ---
    // Rescales steps and scales by the zoom ratio, shows the rectangle, and
    // resets the read-out grid and the hit tolerance.
    void SetVisibleRect(const CRect2f& r) override;
    void OnInitialUpdate() override;
    // Hint 1 (a contour changed): nothing, each window draws its own;
    // hint 2 (coordinates): the defaults again; hint 3 (length unit, object
    // the factor): the rectangle and the contour scaled, the defaults
    // again; hint 4 (phase): the ranges the user has not set become the
    // defaults at the new phase; any other hint (and the phase's): the local
    // values shown again, the legend refreshed and the picture redrawn.
    void OnUpdate(fw::View* sender, long hint, const void* object) override;
    void OnDraw(fw::DrawSurface& dc) override;
    // The document draws one picture at a time.
    bool CanDrawNow() const override;
    void OnActivateView(bool activate) override;
    // With the legend open, the picture takes the page less the legend's
    // share (the share of the frame's width that the legend has on screen).
    void OnPrint(fw::DrawSurface& page, fw::PrintInfo& info) override;

    // --- commands ---
    // View/Field Picture (34002): the family's Field View dialog; OK applies it.
    void OnFieldPicture();
    void ApplyFieldViewDlg(const CFieldViewDlg& dlg);
    void OnZoom(int id);
    // Legend (34005) opens or closes the legend; Close Legend (34006) closes it.
    void OnLegend(int id);
    void OnGrayScale();
    // File/Export Picture (32711); false when cancelled or failed.
    bool OnExportPicture();
    // The picture into an export surface of the page size, with the legend's share.
    void RenderExport(fw::DrawSurface& surface);
    // Switches layers without the dialog (the legend's range commands).
    bool SetPicture(const CPictureSwitch& sw);
    // The family's defaults from per-slot minima and maxima.
    void SetDefaultRanges(const float* minima, const float* maxima);
    // The defaults from the document's own minima and maxima.
    void SetDocumentDefaults();
    // The document's default ranges for the ranges that follow the phase
    // (FollowDefaultRanges), every other setting kept.
    void FollowDocumentDefaults();

    // Saved settings (FieldViewSettings.cpp): File/Save Status (35536) and
    // File/Restore Status (35537); false when cancelled or failed.
    void RegisterSettingsCommands();
    bool OnSettings(int id);

    // The read-out text for a client point (Qt pixels).
    std::string ReadoutText(const QPoint& client) const;
    CReadoutDigits Digits() const;
    // Offers a command to the view's route (view, document, frame, application).
    bool SendCommand(int id);

    // The table of values along the contour (FieldViewTable.cpp): View/Table
    // brings the document's table forward or opens one; null without a contour.
    void RegisterTableCommands();
    TableView* OnTable();
    // The legend's share of a width: its client width over the frame's.
    double LegendShare() const;

    // Integral Calculator (FieldViewIntegrals.cpp): View/Integral Values (35522).
    void RegisterIntegralCommands();
    void OnIntegralValues();
    // Local values (FieldViewValues.cpp): 34003 opens the window and picks
    // points, 34004 closes it, 34007 ends picking and keeps it.
    void RegisterValuesCommands();
    void OnLocalValues(int id);
    // A point of the picture, model units, to the values window.
    void PickValuesPoint(double x, double y);
    // The left button while picking points: the press point rounded to the grid.
    void OnValuesButtonDown(const QPoint& client);
    // After a change of the document: the values window shows its point again.
    void RefreshValuesWnd();
    CValuesWnd* m_pValuesWnd = nullptr;
    // X-Y plot along the contour (FieldViewPlot.cpp).
    void RegisterPlotCommands();
    // XY-Plot (35520): activates this picture's plot, or opens one.
    void OnXYPlot();
    // The plot opened from this picture, or null.
    class XYPlotView* FindXYPlot() const;
    // --- the user contour (FieldViewContour.cpp) ---
    void RegisterContourCommands();
    void OnContourAddLines();
    void OnContourPickElements();
    void OnContourClose();
    void OnContourChangeDirection();
    void OnContourDeleteLast();
    void OnContourClear();
    void OnUpdateContourCommand(fw::CommandUi& ui);
    void OnUpdateIntegralValues(fw::CommandUi& ui);
    // The left button in contour mode: a drag adds a line or an arc of the
    // toolbar's angle, a click picks an edge or a block.
    void OnContourButtonDown(const QPoint& client);
    // The contour over the picture (XOR on the screen, copied on paper).
    void DrawContour();
    ShowDoc& ContourDocument() override;
    CFieldDrawView* ContourDrawView() override;
    fw::Pen ContourPen() const override;
    void ContourChanged() override;
    CContour& EditedContour() override;
    double PickTolerance() const override { return m_dHitTol; }
    double AuxPickTolerance() const override { return m_dHitTol; }
    double ArcAngle() const override;
    void SetArcAngle(double degrees) override;
    void EndPickMode() override;
    double m_dArcAngle = 0.0;   // the angle without a main frame's toolbar
    // This window's contour (model units of the document's length unit).
    CContour m_Contour;

    CViewGrid m_Grid;
    int m_bZoomMode = 0;
    int m_bPointMode = 0;
    int m_bContourMode = 0;
    int m_bSavedContourMode = 0;
    CLegendWnd* m_pLegendWnd = nullptr;
    double m_dHitTol = 0.0;
    FieldView* m_pSourceView = nullptr;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void UpdateCursor();
    void RefreshLegend();
    void ShowContextMenu(const QPoint& client);
    // The first real size of a new window: its defaults (or its source's
    // rectangle and settings) follow the rectangle it fits then.
    bool m_bFirstFitPending = false;
    bool m_bHoldingFit = false;
    CRect2f m_sourceRect;
    CPictureState m_sourcePicture;
};

// The rubber band of the field picture: status pane 1 shows its two
// corners in model units, rounded to the view's grid, while it lives (the
// pane twice as wide).
class CFieldTracker : public CRubberBand {
public:
    explicit CFieldTracker(FieldView& view);
    ~CFieldTracker() override;
    void DrawShape(fw::DrawSurface& dc, const fw::Rect& previous, bool erasePrevious, bool drawCurrent) override;

private:
    FieldView& m_view;
    CReadoutDigits m_digits;
    int m_savedPaneWidth = -1;
};
