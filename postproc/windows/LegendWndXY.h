// CLegendWndXY: the legend docked beside an X-Y plot.  A tree of every curve
// group of the plot (named after its first quantity) with its quantities
// (their symbols); a radio mark shows the current group, check marks the
// drawn quantities, and a drawn quantity has a sample of its pen (and its
// marker) beside its symbol.  Names and symbols are markup, painted by the
// legend itself.
//
// A click on a mark (or space on the caret item) makes a group current or
// toggles a curve; a click on the text only selects; expanding a group
// makes it current (one group is expanded at a time).  The legend prints
// itself for the plot's printing and picture export (PrintCurveLegend) and
// puts that picture on the clipboard (Copy Legend).  Its right button opens
// menu 1079.  An item whose text does not fit shows it whole in a tooltip.
//
// The tree is filled once (Fill); marks and samples follow the plot's state
// whenever an item repaints, the names the coordinates (RefreshNames).
#pragma once

#include <QPointer>
#include <QTreeWidget>

#include <string>
#include <vector>

#include "platform/core/Command.h"
#include "platform/qt/ClipboardPicture.h"

class XYPlotView;
namespace fw {
class DrawSurface;
struct Rect;
}  // namespace fw

class CLegendWndXY : public QTreeWidget, public fw::CommandTarget {
    Q_OBJECT

public:
    // Item data (Qt::UserRole) of a group item: this plus its first quantity.
    static constexpr int kGroupData = 1000;
    // The room of the check and radio marks left of the text.
    static constexpr int kMarkWidth = 19;

    explicit CLegendWndXY(XYPlotView* plot);
    ~CLegendWndXY() override;

    XYPlotView* Plot() const { return m_pPlot; }
    // The plot goes first (or closes its legend): the legend forgets it.
    void DetachPlot() { m_pPlot = nullptr; }

    // One group item per curve group, one quantity item per quantity of its
    // list; the current group expanded.  Runs once.
    void Fill();
    bool IsReady() const { return m_bReady; }
    // Every item's name read again from the document (after a change of
    // coordinates: the components' symbols name the new axes).
    void RefreshNames();
    // Expands the current group's item only, and makes it the caret item
    // unless the caret is one of its children.
    void ExpandCurrentGroup();
    // A click on the item's mark, or space: a group becomes current, a
    // quantity of the current group is toggled.
    void Activate(QTreeWidgetItem* item);

    // The legend printed into `rect` of the surface (logical units, y down);
    // `picture` for picture export and the clipboard (type half as large again).
    void Print(fw::DrawSurface& dc, const fw::Rect& rect, bool picture);
    // Copy Legend: the printed form offered on the clipboard, drawn on request.
    void OnEditCopyPicture();
    fw::ClipboardPicture* ClipboardSource() const { return m_clipSource.data(); }

    // The markup text of an item (a group's name or a quantity's symbol).
    const std::string& MarkupOf(const QTreeWidgetItem* item) const;
    QTreeWidgetItem* GroupItem(int group) const;
    // Whether an item's mark is set (current group / shown quantity).
    bool IsMarked(const QTreeWidgetItem* item) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // The tooltip of an item that is cut off: its markup text, whole.
    bool viewportEvent(QEvent* event) override;

private:
    friend class CLegendXYDelegate;
    struct Entry {
        QTreeWidgetItem* item;
        std::string markup;
    };
    void OnItemExpanded(QTreeWidgetItem* item);
    void SendToPlot(int id);
    // The entry of an item with its item data (kGroupData + the first
    // quantity of a group, or a quantity): its markup and plain text.
    void SetEntry(Entry& entry, int data);

    XYPlotView* m_pPlot;
    std::vector<Entry> m_items;
    bool m_bReady = false;
    bool m_bExpanding = false;
    QPointer<fw::ClipboardPicture> m_clipSource;
};
