// CLegendWnd: the colour legend docked beside a field picture: the name of
// the colour map's quantity, its symbol with a factor 10^E and its unit,
// the column of grade colours and the values at evenly spaced marks
// (LegendLayout.h).  It is also a control: a drag over the colour column
// sets the range, a double click or Set Default Range (32840) fits the
// range to the visible part of the picture, Copy Legend (57634) puts the
// legend on the clipboard as a picture drawn on request, Gray Scale Plot
// switches the picture and the legend to grey.  Its right button opens menu
// 1078.  Printing and picture export draw it into their own surfaces.
//
// The legend lives while its picture shows a colour map: the next
// DrawLegend after the colour map went off closes it.
#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <string>

#include "foundation/ui/RubberBand.h"
#include "platform/core/Command.h"
#include "platform/qt/ClipboardPicture.h"
#include "platform/qt/PainterSurface.h"
#include "postproc/core/LegendLayout.h"

class FieldView;

class CLegendWnd : public QWidget, public fw::CommandTarget {
    Q_OBJECT

public:
    explicit CLegendWnd(FieldView* view);
    ~CLegendWnd() override;

    FieldView* View() const { return m_pView; }
    // The view goes first: the legend forgets it.
    void DetachView() { m_pView = nullptr; }

    // Works out the titles and label layout from the picture and repaints;
    // with a surface, draws into it (within m_rectDraw) instead.  Closes the
    // legend when the picture shows no colour map; answers false then.
    bool DrawLegend(fw::DrawSurface* dc = nullptr);
    // Draws titles, grades and labels from the current layout into m_rectDraw.
    void Draw(fw::DrawSurface& dc);
    // Printing: the legend in `rect` of the page.
    void Print(fw::DrawSurface& dc, const fw::Rect& rect);

    // Commands.
    void OnCopyLegend();
    void OnSetDefaultRange();
    // A drag over the colour column from y0 to y1 (client pixels): more than
    // 3 pixels sets the range of the values there; answers whether it did.
    bool ApplyDrag(int y0, int y1);
    // The value at a client y of the colour column.
    double ValueAt(int y) const;

    const CLegendLayout& Layout() const { return m_layout; }
    const std::string& Title() const { return m_title; }
    const std::string& Subtitle() const { return m_subtitle; }
    const std::string& KindText() const { return m_kindText; }
    const fw::Rect& ScaleRect() const { return m_rectScale; }
    fw::ClipboardPicture* ClipboardSource() const { return m_clipSource.data(); }
    // The box count of the last drawing and the label texts, top first.
    int BoxCount() const { return m_nBoxes; }
    std::vector<std::string> LabelTexts() const;
    // The window's picture as the last paint left it (tests read its pixels).
    const QImage& BackingImage();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    friend class CLegendTracker;
    void SendToView(int id);
    void EnsureImage();
    // Draws into a surface other than the window's, in `rect`: no
    // background fill, no switch of the pen-and-brush set.
    void DrawInto(fw::DrawSurface& dc, const fw::Rect& rect);

    FieldView* m_pView;
    fw::Rect m_rectScale{};
    fw::Rect m_rectDraw{};
    QPointer<fw::ClipboardPicture> m_clipSource;
    std::string m_title, m_subtitle, m_kindText;
    CLegendLayout m_layout;
    int m_nBoxes = 0;
    bool m_bPrinting = false;
    bool m_bDirty = true;
    QImage m_image;
    fw::PainterSurface m_surface{&m_image};
};

// The range drag of the legend: status pane 1 shows "lower : upper" while it
// lives, and the band is two horizontal lines across the colour column.
class CLegendTracker : public CRubberBand {
public:
    explicit CLegendTracker(CLegendWnd& legend);
    ~CLegendTracker() override;
    void DrawShape(fw::DrawSurface& dc, const fw::Rect& previous, bool erasePrevious, bool drawCurrent) override;

    CLegendWnd& m_legend;
    double m_multiplier = 1.0;
    int m_decimals = 0;

private:
    int m_savedPaneWidth = -1;
};
