/*
 * Shows the curve groups of an X-Y plot as a two-level tree and turns clicks, keys and menu
 * choices into calls on that plot. Which group is current and which curves are drawn is kept in
 * the plot alone: the delegate and IsMarked read it at each repaint, so a change needs only a
 * viewport update here. The tree itself holds just the item data, from which SetEntry derives the
 * texts. Fill has to run before expansions and tooltips are answered, and two flags keep
 * expansions made by the code from being taken for the user's. The plot pointer may become null,
 * so the methods that use it test it first.
 */
#include "postproc/windows/LegendWndXY.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolTip>

#include <algorithm>
#include <memory>
#include <optional>

#include "foundation/DrawStyles.h"
#include "foundation/MarkupText.h"
#include "foundation/ui/FloatView.h"
#include "foundation/ui/PopupMenuWnd.h"
#include "platform/core/Errors.h"
#include "platform/qt/MenuUpdate.h"
#include "platform/qt/PainterSurface.h"
#include "postproc/core/ShowDoc.h"
#include "postproc/core/XYPlotDrawing.h"
#include "postproc/windows/FieldView.h"  // the values window holds its picture
#include "postproc/windows/ValuesWnd.h"
#include "postproc/windows/XYPlotFrame.h"
#include "postproc/windows/XYPlotView.h"
#include "resources/CommandIds.h"
#include "resources/ids/XYPlotIds.h"

// Paints every item of the legend: its mark, its markup text and, for a
// drawn curve, the curve's pen and marker.
class CLegendXYDelegate : public QStyledItemDelegate {
public:
    explicit CLegendXYDelegate(CLegendWndXY* legend) : QStyledItemDelegate(legend), m_legend(legend) {}

    // The tree uses uniform row heights, so one row's hint has to serve them all. That is why the
    // height comes from a fixed tall sample and not just from the item's own markup.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        const QTreeWidgetItem* item = m_legend->itemFromIndex(index);
        CMarkupText markup;
        markup.Create(item ? m_legend->MarkupOf(item) : std::string());
        // As high as a symbol with a subscript and a superscript, and the mark.
        CMarkupText tall;
        tall.Create("H{-y}{+2}");
        size.setHeight(std::max({size.height(), tall.Height() + 2, 20}));
        // The 40 pixels beyond the text leave room for the pen sample that paint draws to the
        // right of it.
        size.setWidth(CLegendWndXY::kMarkWidth + markup.Width() + 40);
        return size;
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QTreeWidgetItem* item = m_legend->itemFromIndex(index);
        XYPlotView* plot = m_legend->Plot();
        if (!item || !plot)
            return;
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        // Text and icon are emptied because the row's markup is drawn separately below; the style
        // is asked only for the row's background.
        opt.text.clear();
        opt.icon = QIcon();
        QStyle* style = m_legend->style();
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, m_legend);
        const QRect r = option.rect;
        const bool group = item->parent() == nullptr;
        const bool marked = m_legend->IsMarked(item);
        // The mark, as the platform draws check boxes and radio buttons.
        QStyleOptionButton mark;
        // Centres the 16-pixel mark in the row: in a row 20 high it starts 2 pixels down.
        mark.rect = QRect(r.left() + 1, r.top() + (r.height() - 16) / 2, 16, 16);
        mark.state = QStyle::State_Enabled | (marked ? QStyle::State_On : QStyle::State_Off);
        style->drawPrimitive(group ? QStyle::PE_IndicatorRadioButton : QStyle::PE_IndicatorCheckBox, &mark, painter,
                             m_legend);

        // Text and sample through the drawing surface, on an image of the row.
        const int left = r.left() + CLegendWndXY::kMarkWidth;
        // Measured to the viewport's edge and not to the item's own width, so the samples of all
        // rows end at the same x.
        const int width = m_legend->viewport()->width() - left;
        if (width <= 0 || r.height() <= 0)
            return;
        QImage image(width, r.height(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels; the transparent fill also lets the selection
        // background drawn above show through around the text.
        image.fill(Qt::transparent);
        {
            // The inner block ends the surface's life before the image is drawn into the row.
            fw::PainterSurface s(&image);
            const bool selected = (option.state & QStyle::State_Selected) != 0;
            const fw::Color text = GetSystemColor(selected ? SystemColorRole::HighlightText : SystemColorRole::WindowText);
            s.SetTextColor(text);
            s.SetBkMode(fw::BkMode::Transparent);
            CMarkupText markup;
            markup.Create(m_legend->MarkupOf(item), &s);
            markup.Draw(s, 0, (r.height() - markup.Height()) / 2);
            const ShowDoc* doc = plot->GetDocument();
            // Only a marked quantity gets a sample. The test for empty groups has to come before
            // Current() is asked for one.
            if (!group && marked && doc && !plot->m_groups.empty()) {
                CDrawStylesScope styles(ScreenDrawStyles(plot->m_bGray));
                const int slot = plot->Current().SlotOf(item->data(0, Qt::UserRole).toInt());
                const int y = r.height() / 2;
                // With markup 30 wide and a width of 120 the line runs from 35 to 115 and the
                // marker sits at 75. Where the text leaves no room, x1 is not beyond x0 and the
                // sample is left out.
                const int x0 = markup.Width() + 5, x1 = width - 5;
                if (slot >= 0 && x1 > x0) {
                    s.SetPen(CurvePen(slot));
                    s.Line(x0, y, x1, y);
                    if (plot->m_nAxesFlags & XYPlotView::kDrawMarkers)
                        DrawCurveMarker(s, (x0 + x1) / 2, y, slot, false);
                }
            }
            s.Suspend();
        }
        painter->drawImage(left, r.top(), image);
    }

private:
    CLegendWndXY* m_legend;
};

CLegendWndXY::CLegendWndXY(XYPlotView* plot) : m_pPlot(plot)
{
    setObjectName(QStringLiteral("LegendWndXY"));
    setColumnCount(1);
    header()->hide();
    setItemDelegate(new CLegendXYDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAllColumnsShowFocus(true);
    setDragDropMode(QAbstractItemView::NoDragDrop);
    setUniformRowHeights(true);
    setMinimumSize(80, 80);
    // The signal also comes from setExpanded calls in this class, which OnItemExpanded tells apart
    // by m_bExpanding.
    connect(this, &QTreeWidget::itemExpanded, this, &CLegendWndXY::OnItemExpanded);
    OnCommand(ID_EDIT_COPY, [this] { OnEditCopyPicture(); });
    OnCommand(ID_POST_LEGEND_CLOSE, [this] { SendToPlot(ID_POST_LEGEND_CLOSE); });
    OnCommand(ID_POST_GRAY_SCALE, [this] { SendToPlot(ID_POST_GRAY_SCALE); });
    OnUpdate(ID_POST_GRAY_SCALE, [this](fw::CommandUi& ui) { ui.SetCheck(m_pPlot && m_pPlot->m_bGray ? 1 : 0); });
}

CLegendWndXY::~CLegendWndXY()
{
    m_bReady = false;
    // The clipboard owns the source and may keep it longer than the legend lives; if it has
    // already deleted it, the QPointer is null.
    if (m_clipSource)
        m_clipSource->Unlink();
    // The plot's pointer is cleared only if it still names this legend, so one that has since
    // taken its place is left alone.
    if (m_pPlot && m_pPlot->m_pLegend == this)
        m_pPlot->m_pLegend = nullptr;
}

// Tooltip events are answered here completely, so the base class does not show a tip of its own
// for them.
bool CLegendWndXY::viewportEvent(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QTreeWidget::viewportEvent(event);
    auto* help = static_cast<QHelpEvent*>(event);
    QTreeWidgetItem* item = itemAt(help->pos());
    if (!item || !m_bReady) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    const QRect row = visualItemRect(item);
    const QRect text(row.left() + kMarkWidth, row.top(), std::max(0, row.right() - row.left() - kMarkWidth),
                     row.height());
    CMarkupText markup;
    markup.Create(MarkupOf(item));
    // Only an item that is cut off shows its whole text.
    if (text.left() + markup.Width() + 4 <= viewport()->width()) {
        QToolTip::hideText();
        return true;
    }
    // The nobr tags keep the text on one line, and the rectangle makes the tip vanish once the
    // pointer leaves this row's text.
    QToolTip::showText(help->globalPos(), QStringLiteral("<nobr>") + MarkupHtml(MarkupOf(item)) + QStringLiteral("</nobr>"),
                       viewport(), text);
    return true;
}

void CLegendWndXY::SendToPlot(int id)
{
    if (m_pPlot)
        m_pPlot->SendCommand(id);
}

void CLegendWndXY::Fill()
{
    if (m_bReady || !m_pPlot)
        return;
    const ShowDoc* doc = m_pPlot->GetDocument();
    if (!doc)
        return;
    m_bExpanding = true;
    // Groups are added in the plot's order, so a top-level index equals the group's index;
    // ExpandCurrentGroup and GroupItem depend on that.
    for (std::size_t i = 0; i < m_pPlot->m_groups.size(); ++i) {
        const CurveGroup& g = m_pPlot->m_groups[i];
        auto* groupItem = new QTreeWidgetItem(this);
        SetEntry(m_items.emplace_back(Entry{groupItem, {}}), kGroupData + g.First());
        // The quantity list ends at its first negative entry. SetEntry uses the reference from
        // emplace_back at once, before the next one can move the vector's elements.
        for (int k = 0; g.list[k] >= 0; ++k)
            SetEntry(m_items.emplace_back(Entry{new QTreeWidgetItem(groupItem), {}}), g.list[k]);
        groupItem->setExpanded(static_cast<int>(i) == m_pPlot->m_nCurrent);
    }
    m_bExpanding = false;
    m_bReady = true;
}

void CLegendWndXY::SetEntry(Entry& entry, int data)
{
    const ShowDoc* doc = m_pPlot ? m_pPlot->GetDocument() : nullptr;
    if (!doc)
        return;
    entry.item->setData(0, Qt::UserRole, data);
    // The data value alone selects the kind of text: 1005 gives the name of quantity 5, for a
    // group, while 5 gives its symbol.
    entry.markup = data >= kGroupData ? doc->GetQuantityName(data - kGroupData) : doc->GetQuantitySymbol(data);
    // The plain text serves the tree (search, widths); the legend paints the markup.
    entry.item->setText(0, QString::fromStdString(StripMarkup(entry.markup)));
}

// Each item's stored data is fed back through SetEntry, so the items themselves stay and with them
// the expansion and the caret.
void CLegendWndXY::RefreshNames()
{
    for (Entry& e : m_items)
        SetEntry(e, e.item->data(0, Qt::UserRole).toInt());
    viewport()->update();
}

const std::string& CLegendWndXY::MarkupOf(const QTreeWidgetItem* item) const
{
    // Gives unknown items an empty text that can be returned by reference.
    static const std::string none;
    for (const Entry& e : m_items)
        if (e.item == item)
            return e.markup;
    return none;
}

QTreeWidgetItem* CLegendWndXY::GroupItem(int group) const { return topLevelItem(group); }

bool CLegendWndXY::IsMarked(const QTreeWidgetItem* item) const
{
    if (!m_pPlot || m_pPlot->m_groups.empty() || !item)
        return false;
    const int data = item->data(0, Qt::UserRole).toInt();
    const CurveGroup& current = m_pPlot->Current();
    if (!item->parent())
        return data == kGroupData + current.First();
    // A quantity of another group has no slot in the current one and so counts as unmarked.
    return current.SlotOf(data) >= 0 && current.Shows(data);
}

void CLegendWndXY::ExpandCurrentGroup()
{
    if (!m_pPlot || m_pPlot->m_groups.empty())
        return;
    // Held while items are opened and closed, since OnItemExpanded would otherwise call back into
    // this method.
    m_bExpanding = true;
    QTreeWidgetItem* currentItem = nullptr;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = topLevelItem(i);
        const bool current = i == m_pPlot->m_nCurrent;
        item->setExpanded(current);
        if (current)
            currentItem = item;
    }
    m_bExpanding = false;
    QTreeWidgetItem* caret = this->currentItem();
    if (currentItem && (!caret || caret->parent() != currentItem))
        setCurrentItem(currentItem);
    viewport()->update();
}

void CLegendWndXY::Activate(QTreeWidgetItem* item)
{
    if (!item || !m_pPlot || m_pPlot->m_groups.empty())
        return;
    const int data = item->data(0, Qt::UserRole).toInt();
    if (!item->parent()) {
        // The group is named by its first quantity, recovered from the item data, and the full
        // mask asks for its curves.
        m_pPlot->SetAxisCurves(data - kGroupData, 0xFFFF);
    } else {
        const CurveGroup& current = m_pPlot->Current();
        // Only the current group's quantities are shown (one group is expanded).
        if (current.SlotOf(data) < 0)
            return;
        // Flips the bit numbered by the quantity, not by its slot: with mask 6, quantity 2 gives
        // 2, and a second click gives 6 again.
        m_pPlot->SetAxisCurves(-1, current.mask ^ (1u << data));
    }
    viewport()->update();
}

void CLegendWndXY::OnItemExpanded(QTreeWidgetItem* item)
{
    if (!m_bReady || m_bExpanding || !item || item->parent() || !m_pPlot)
        return;
    // The plot is switched first because ExpandCurrentGroup reads the current group back from it
    // and closes the other items.
    m_pPlot->SetAxisCurves(item->data(0, Qt::UserRole).toInt() - kGroupData, 0xFFFF);
    ExpandCurrentGroup();
}

void CLegendWndXY::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    // The item is looked up before the base class handles the press, which may expand a group and
    // shift the rows.
    QTreeWidgetItem* item = itemAt(p);
    QTreeWidget::mousePressEvent(event);
    if (event->button() != Qt::LeftButton || !item)
        return;
    // Only the mark counts; a click on the text only selects.
    const QRect r = visualItemRect(item);
    // The row's rectangle starts after the tree's indentation, as in paint, so for both levels the
    // mark takes the first 19 pixels.
    if (p.x() >= r.left() && p.x() < r.left() + kMarkWidth)
        Activate(item);
}

void CLegendWndXY::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space) {
        Activate(currentItem());
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

void CLegendWndXY::contextMenuEvent(QContextMenuEvent* event)
{
    std::unique_ptr<QMenu> menu = CPopupMenuWnd::BuildMenu(IDR_XY_LEGEND_CONTEXT_MENU, nullptr, this, 0);
    if (!menu)
        return;
    fw::UpdateMenuItems(*this, *menu);
    const int id = CPopupMenuWnd::Run(*menu, event->globalPos());
    // The menu is destroyed before the command runs, because the command may be the one that
    // closes this legend. Nothing of the legend is touched after OnCmdMsg for the same reason.
    menu.reset();
    if (id == 0)
        return;
    fw::RunReportingErrors([&] {
        fw::CommandMessage msg{fw::CommandMessage::Execute, id, nullptr};
        OnCmdMsg(msg);
    });
}

// ---------------------------------------------------------------------------
// Printing and the clipboard

void CLegendWndXY::Print(fw::DrawSurface& dc, const fw::Rect& rect, bool picture)
{
    const ShowDoc* doc = m_pPlot ? m_pPlot->GetDocument() : nullptr;
    if (!doc || m_pPlot->m_groups.empty())
        return;
    PrintCurveLegend(dc, *doc, m_pPlot->Current(), rect, picture,
                     (m_pPlot->m_nAxesFlags & XYPlotView::kDrawMarkers) != 0);
}

void CLegendWndXY::OnEditCopyPicture()
{
    if (!m_pPlot)
        return;
    const CXYPlotFrame* frame = m_pPlot->Frame();
    const int frameWidth = frame ? frame->ClientWidth() : 0;
    // The picture keeps the legend's share of the frame's width: 200 of 800 pixels gives 3810, the
    // same quarter that is used when no frame width is known. Multiplying first keeps the integer
    // division from dropping the fraction too early.
    const int pictureWidth = frameWidth > 0 ? std::max(1, width() * 15240 / frameWidth) : 15240 / 4;
    // The drawing function runs later, when the picture is requested, so it holds a guarded
    // pointer that turns null with the legend.
    QPointer<CLegendWndXY> self(this);
    auto* source = new fw::ClipboardPicture(pictureWidth, 10160, CFloatView::PictureDpi(), [self](fw::DrawSurface& s) {
        // Only while the legend and its plot are there.
        if (!self || !self->m_pPlot)
            return;
        const fw::DeviceCaps caps = s.Caps();
        std::shared_ptr<CDrawStyles> styles = UseDeviceDrawStyles(self->m_pPlot->m_bGray, 2 * caps.dpiX);
        // The mapping is set back to plain device pixels so that the rectangle from 0, 0 to the
        // surface's size fills it; Restore then returns the caller's state.
        const int level = s.Save();
        s.SetMapMode(fw::MapMode::Text);
        s.SetWindowOrg(0, 0);
        s.SetViewportOrg(0, 0);
        self->Print(s, fw::Rect{0, 0, caps.width, caps.height}, true);
        s.Restore(level);
    });
    // The clipboard takes ownership of the source here; m_clipSource only observes it and becomes
    // null when the clipboard's content is replaced.
    QGuiApplication::clipboard()->setMimeData(source);
    m_clipSource = source;
}
