// Side bars of the main window and the frames they hold.
//
// CDockingBar is a side bar: a dock widget at the left or right edge of its
// host window (or floating in a window of its own, never closed from there)
// that holds the frames of documents one above the other.  Each frame has a
// caption row with a collapse/expand button and a close button; the expanded
// frames share the height left after the caption rows, and a bar that holds
// frames always shows one of them expanded.  The bar is shown with its first
// frame and hidden with its last.  Its own sizing edge (not the host's
// separator) sizes it: a line follows the drag, the release applies it and
// Esc (or the right button) cancels it.
//
// CDockingFrame is the frame of one document in a bar (the problem window);
// commands are offered to its bar first (the caption button commands 20001
// Close, 20002 Collapse, 20003 Expand), then to its view and its own
// handlers.  CCaptionButton draws the caption glyphs.
//
// Interface thread only.
#pragma once

#include <QAbstractButton>
#include <QDockWidget>
#include <QPointer>

#include <vector>

#include "platform/core/Command.h"
#include "platform/qt/QtChildFrame.h"

class CDockingFrame;
class QRubberBand;

inline constexpr int ID_DOCK_CLOSE = 20001;
inline constexpr int ID_DOCK_COLLAPSE = 20002;
inline constexpr int ID_DOCK_EXPAND = 20003;
// The control ids of the main frame's two bars.
inline constexpr int ID_LEFT_DOCKING_BAR = 59424;
inline constexpr int ID_RIGHT_DOCKING_BAR = 59425;

// The caption button of a docking frame: a glyph ('r' close, 't' expand,
// 'u' collapse) on a small push button.
class CCaptionButton : public QAbstractButton {
    Q_OBJECT

public:
    CCaptionButton(CDockingFrame* owner, int id, char glyph, QWidget* parent);

    int Id() const { return m_id; }
    char Glyph() const { return m_glyph; }
    void SetCommand(int id, char glyph);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CDockingFrame* m_pOwner;
    int m_id;
    char m_glyph;
};

class CDockingBar : public QDockWidget, public fw::CommandTarget {
    Q_OBJECT

public:
    // A bar of `host` with control id `id`, docked in `area` (left or right);
    // hidden until it holds a frame.
    CDockingBar(fw::QtMainWindow* host, int id, Qt::DockWidgetArea area);
    ~CDockingBar() override;

    int GetDlgCtrlID() const { return m_nId; }
    fw::QtMainWindow* Host() const { return m_pHost; }

    // Links this bar and `other` (null unlinks); answers the previous partner.
    CDockingBar* LinkPair(CDockingBar* other);
    CDockingBar* Partner() const { return m_pPartner; }

    // --- frames ---
    // Takes the frame in at the top, expands and activates it.
    void AddFrame(CDockingFrame* frame);
    // Makes the frame current (expanding it when collapsed) and activates
    // it; answers the previously current frame (null for a frame not here).
    CDockingFrame* ActivateFrame(CDockingFrame* frame);
    void ExpandFrame(CDockingFrame* frame, bool relayout = true);
    // Whether it did anything: never for a collapsed frame, nor for the only
    // frame unless forced.  The last expanded frame hands over to a neighbour.
    bool CollapseFrame(CDockingFrame* frame, bool force = false);
    virtual void RemoveFrame(CDockingFrame* frame);
    // Asks every frame's document whether it may close; false at the first
    // refusal (nothing closed after it).  Then the frames go.
    virtual bool CloseAllFrames();
    const std::vector<CDockingFrame*>& Frames() const { return m_frames; }
    CDockingFrame* CurrentFrame() const { return m_pCurrent; }
    int ExpandedCount() const { return m_nExpanded; }
    bool IsEmpty() const { return m_frames.empty(); }

    // Whether closing the last frame destroys the bar (the main frame's bars: no).
    void SetDestroyWhenEmpty(bool destroy) { m_bDestroyWhenEmpty = destroy; }

    // --- layout ---
    // Places the caption rows and frames.
    void RecalcLayout();
    // The host's layout: shows the bar when it holds frames, hides it when not.
    virtual void RecalcHostLayout();
    // The width of a bar on `host` that nobody sized yet: a quarter of the
    // host's width, at most 40 widths of the letter "A".
    int CalcDefaultSize(const QWidget* host) const;
    int DockedWidth() const { return m_nDockedWidth; }
    // The floating window's title: the current (or given) frame's document.
    void UpdateFloatingTitle(CDockingFrame* frame = nullptr);

    // --- sizing ---
    // The sizing edge in the client widget's coordinates (empty when floating).
    QRect SizingEdge() const { return m_rectEdge; }
    QWidget* Client() const { return m_pClient; }
    void StartTracking();
    // Ends a drag; `apply` makes the proposed width the docked width.
    virtual void EndTracking(bool apply);
    bool IsTracking() const { return m_bTracking; }
    int TrackingWidth() const { return m_nTrackWidth; }
    // The tracking line's place for a pointer at `clientX` (client pixels).
    void TrackTo(int clientX);
    int ClampTrackWidth(int width) const;

    // Caption metrics.
    int CaptionHeight() const { return m_nCaptionHeight; }
    int ButtonWidth() const { return m_nButtonWidth; }

protected:
    // While nobody sized the bar, its default width follows the host's.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class BarClient;
    friend class BarClient;
    void PlaceFrame(CDockingFrame* frame, int left, int& top, int right, int height);
    void SetCurrent(CDockingFrame* frame);
    void FocusCurrentPane();
    void UpdateButtons();
    void DrawTrackRect();
    void PaintClient(QPainter& painter);
    void OnTopLevelChanged(bool floating);
    void ApplyDockedWidth();
    bool IsLeft() const;

    fw::QtMainWindow* m_pHost;
    int m_nId;
    Qt::DockWidgetArea m_area;
    int m_nExpanded = 0;
    bool m_bDestroyWhenEmpty = true;
    CDockingBar* m_pPartner = nullptr;
    std::vector<CDockingFrame*> m_frames;  // first = top
    int m_nCaptionInset = 2;
    int m_nButtonWidth = 16;
    int m_nCaptionHeight = 16;
    CDockingFrame* m_pCurrent = nullptr;
    int m_nTrackWidth = 0;
    bool m_bTracking = false;
    int m_nFloatWidth = 0, m_nFloatHeight = 0;
    int m_nDockedWidth = 0;
    bool m_bSized = false;  // the docked width came from the sizing edge
    QRect m_rectEdge;
    QMargins m_insets;
    QWidget* m_pClient = nullptr;
    QRubberBand* m_pTrackLine = nullptr;
};

class CDockingFrame : public fw::QtDockingFrame {
    Q_OBJECT

public:
    CDockingFrame(fw::QtMainWindow* main, int menuId);
    ~CDockingFrame() override;

    CDockingBar* Bar() const { return m_pBar.data(); }
    bool IsExpanded() const { return m_bExpanded != 0; }
    CCaptionButton* ExpandButton() const { return m_pExpandButton; }
    CCaptionButton* CloseButton() const { return m_pCloseButton; }

    // 0 shows Collapse (20002, 'u'), 1 Expand (20003, 't').
    void SetExpandButton(int state);
    // A caption button was clicked.
    void OnCaptionButton(int id);
    // The frame's menu goes on the menu bar, it becomes the active docking
    // frame and its pane gets the focus.
    void Activate();
    // The view (null when none).
    QWidget* GetActivePane() const { return widget(); }

    // A frame of a bar activates through its bar.
    void ActivateFrame() override;
    // The views' initial update, then the frame joins its bar.
    void InitialUpdateFrame(fw::Document* doc, bool makeVisible) override;
    // The bar first, then the view and the frame's own handlers.
    bool OnCmdMsg(fw::CommandMessage& msg) override;
    // The frame's title, and the bar's caption, which names the document of
    // its current frame (a problem saved under another name, for one).
    void OnUpdateFrameTitle() override;

protected:
    void OnFrameDestroying() override;
    void OnViewPressed() override;

private:
    friend class CDockingBar;
    friend class CDockingDocTemplate;
    QPointer<CDockingBar> m_pBar;
    int m_bExpanded = 0;
    CCaptionButton* m_pExpandButton = nullptr;
    CCaptionButton* m_pCloseButton = nullptr;
};

// The frame kind "CDockingFrame" of the problem template: frames made in
// the main frame's left bar.
class CDockingDocTemplate {
public:
    // A docking frame with the template's view of `doc`, to be added to
    // `bar` at its initial update.
    static fw::Frame* CreateFrame(fw::QtMainWindow* main, CDockingBar* bar, fw::DocTemplate& tmpl, fw::Document* doc);
};
