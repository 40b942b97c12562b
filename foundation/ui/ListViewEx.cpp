// The report list that draws its own rows.
#include "foundation/ui/ListViewEx.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHeaderView>
#include <QPainter>
#include <QResizeEvent>
#include <QStyleOptionFocusRect>

namespace {

constexpr int kIconSize = 16;
const QString kDots = QStringLiteral("...");

// The icon drawn over `colour` at half strength (cut or highlighted rows).
QPixmap Blended(const QIcon& icon, const QColor& colour)
{
    QPixmap pixmap = icon.pixmap(kIconSize, kIconSize);
    QPainter p(&pixmap);
    // SourceAtop keeps the pixmap's own alpha, so only the icon's opaque pixels are tinted and its
    // transparent surroundings stay transparent.
    p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    QColor half = colour;
    half.setAlpha(128);
    p.fillRect(pixmap.rect(), half);
    return pixmap;
}

}  // namespace

CListViewEx::CListViewEx(QWidget* parent) : QTreeView(parent)
{
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // Leaves free space to the right of the last column, which DrawItem fills with the highlight
    // when m_bFullWidthHighlight is set.
    header()->setStretchLastSection(false);
    // These three colours are read from the palette once, here, whereas DrawItem asks the palette
    // for the highlight colours at every draw.
    m_clrText = palette().color(QPalette::Text);
    m_clrTextBk = palette().color(QPalette::Base);
    m_clrBkgnd = palette().color(QPalette::Base);
}

CListViewEx::~CListViewEx() = default;

void CListViewEx::SetFullWidthHighlight(bool on)
{
    m_bFullWidthHighlight = on;
    viewport()->update();
}

void CListViewEx::SetAlwaysShowSelection(bool on)
{
    m_bAlwaysShowSelection = on;
    viewport()->update();
}

void CListViewEx::SetStateImageList(std::vector<QIcon> images, int width)
{
    m_stateImages = std::move(images);
    // Without images no room is reserved, whatever width is passed, and a negative width counts as
    // zero. DrawItem shifts the icon and the label by this offset.
    m_cxStateImageOffset = m_stateImages.empty() ? 0 : std::max(0, width);
    viewport()->update();
}

void CListViewEx::SetBkColor(const QColor& colour)
{
    // Changes only the colour around the cells; the fill behind the texts is m_clrTextBk and
    // stays. The viewport's palette gets the colour too, so that the space below the last row
    // matches.
    m_clrBkgnd = colour;
    QPalette pal = viewport()->palette();
    pal.setColor(QPalette::Base, colour);
    viewport()->setPalette(pal);
}

QString CListViewEx::MakeShortString(const std::function<int(QStringView)>& extent, const QString& text, int width,
                                     int offset)
{
    // `offset` is the horizontal padding the caller will draw with, and counts as used width. With
    // 6 pixels per character, dots of 18, offset 4 and width 60, a text of 12 characters needs 76
    // and is cut to 6 characters: 36 + 4 + 18 = 58.
    if (text.isEmpty() || extent(text) + offset <= width)
        return text;
    const int dots = extent(kDots);
    QString shortened = text;
    // Measures again after every cut, since character widths differ. The loop stops at length one,
    // so a very narrow cell may get one character and the dots even where the two together are too
    // wide.
    while (shortened.size() > 1 && extent(shortened) + offset + dots > width) {
        // Whole characters only: a surrogate pair goes as one.
        qsizetype cut = shortened.size() - 1;
        if (cut > 0 && shortened.at(cut).isLowSurrogate() && shortened.at(cut - 1).isHighSurrogate())
            --cut;
        shortened.truncate(std::max<qsizetype>(cut, 1));
    }
    // Where not even the dots fit, nothing is shown.
    if (dots + offset > width)
        return QString();
    return shortened + kDots;
}

QString CListViewEx::MakeShortString(const QFontMetrics& metrics, const QString& text, int width, int offset)
{
    return MakeShortString([&metrics](QStringView s) { return metrics.horizontalAdvance(s.toString()); }, text, width,
                           offset);
}

void CListViewEx::RepaintSelectedItems()
{
    const QModelIndex current = currentIndex();
    auto rowRect = [this](const QModelIndex& index) {
        // visualRect covers one cell only; the rectangle is widened to the viewport because the
        // highlight and the focus frame span the row.
        QRect r = visualRect(index);
        return QRect(0, r.top(), viewport()->width(), r.height());
    };
    if (current.isValid())
        viewport()->update(rowRect(current));
    // With m_bAlwaysShowSelection a selected row looks the same with and without focus, so only
    // the current row, which carries the focus frame, has to be repainted.
    if (!m_bAlwaysShowSelection && selectionModel())
        for (const QModelIndex& index : selectionModel()->selectedRows())
            viewport()->update(rowRect(index));
    // The rows are drawn once control is back in the event loop, never from
    // here: the focus comes and goes in the middle of other work (the
    // workspace moves it while it takes a closing window down), and drawing
    // now would draw the windows around the list in whatever state that
    // work left them.
}

void CListViewEx::resizeEvent(QResizeEvent* event)
{
    QTreeView::resizeEvent(event);
    m_cxClient = viewport()->width();
}

void CListViewEx::focusInEvent(QFocusEvent* event)
{
    QTreeView::focusInEvent(event);
    RepaintSelectedItems();
}

void CListViewEx::focusOutEvent(QFocusEvent* event)
{
    QTreeView::focusOutEvent(event);
    // The in-place editor taking the focus changes nothing.
    QWidget* now = QApplication::focusWidget();
    // focusWidget() is null when no widget of this application has the focus; that counts as focus
    // lost and repaints.
    if (!(now && isAncestorOf(now)))
        RepaintSelectedItems();
}

void CListViewEx::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (!m_bOwnerDrawn) {
        QTreeView::drawRow(painter, option, index);
        return;
    }
    // Moves to column 0, because DrawItem reads the icon, the state image and the cut and drop
    // flags from the index it is given.
    DrawItem(*painter, option.rect, index.siblingAtColumn(0));
}

void CListViewEx::DrawItem(QPainter& p, const QRect& rowRect, const QModelIndex& index) const
{
    const QAbstractItemModel* model = index.model();
    if (!model)
        return;
    const bool focus = hasFocus();
    const bool selected = selectionModel() && selectionModel()->isRowSelected(index.row(), index.parent());
    const bool dropTarget = index.data(kDropTargetRole).toBool();
    // A drop target is highlighted even if it is not selected and the list has no focus, as
    // happens while dragging from another window.
    const bool highlighted = ((focus || m_bAlwaysShowSelection) && selected) || dropTarget;
    const QHeaderView* head = header();

    // Geometry of the first column: state image, icon, label.
    const int x0 = head->sectionViewportPosition(0);
    const int firstRight = x0 + head->sectionSize(0);
    const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
    const QRect stateRect(x0, rowRect.top(), m_cxStateImageOffset, rowRect.height());
    const int iconWidth = icon.isNull() ? 0 : kIconSize;
    // QRect::right() is the last pixel inside, hence the + 1, which also holds for a state width
    // of zero. With the column at 0 and 120 wide and a state width of 16, the icon starts at 16
    // and the label at 32, with 88 pixels left. In a row 20 high the icon sits 2 pixels down.
    const QRect iconRect(stateRect.right() + 1, rowRect.top() + (rowRect.height() - kIconSize) / 2, iconWidth,
                         kIconSize);
    QRect label(iconRect.left() + iconWidth, rowRect.top(), firstRight - (iconRect.left() + iconWidth),
                rowRect.height());

    // Takes the maximum over the visible columns instead of the last one's edge, since the header
    // may show the columns in another order than the model's.
    int columnsRight = firstRight;
    for (int c = 1; c < model->columnCount(index.parent()); ++c)
        if (!head->isSectionHidden(c))
            columnsRight = std::max(columnsRight, head->sectionViewportPosition(c) + head->sectionSize(c));
    QRect area(label.left(), rowRect.top(), columnsRight - label.left(), rowRect.height());
    const int clientWidth = viewport()->width();
    // Only ever widens the area; columns that already reach past the viewport keep their right
    // edge.
    if (m_bFullWidthHighlight && area.right() + 1 < clientWidth)
        area.setRight(clientWidth - 1);

    const QColor highlight = palette().color(QPalette::Highlight);
    const QColor textColour = highlighted ? palette().color(QPalette::HighlightedText) : m_clrText;
    p.save();
    // Whatever lies left of the label and right of the area is background.
    p.fillRect(rowRect, m_clrBkgnd);
    // The area begins at the label, so the highlight does not run behind the state image and icon;
    // a highlighted row's icon is tinted instead.
    p.fillRect(area, highlighted ? highlight : m_clrTextBk);

    // Icons: a cut row's blended with the background, a highlighted one's with the highlight.
    const int state = index.data(kStateImageRole).toInt();
    // State numbers start at 1, so state 1 draws image 0. A row without the role yields 0 and
    // draws no image, as does a number beyond the list.
    if (state >= 1 && state <= 15 && static_cast<std::size_t>(state) <= m_stateImages.size())
        m_stateImages[static_cast<std::size_t>(state - 1)].paint(&p, QRect(stateRect.topLeft(), QSize(m_cxStateImageOffset, rowRect.height())));
    if (!icon.isNull() && rowRect.width() > 1) {
        // Cut is tested first, so a row both cut and highlighted shows the cut look.
        if (index.data(kCutRole).toBool())
            p.drawPixmap(iconRect.topLeft(), Blended(icon, m_clrTextBk));
        else if (highlighted)
            p.drawPixmap(iconRect.topLeft(), Blended(icon, highlight));
        else
            icon.paint(&p, iconRect);
    }

    // First column: the label narrowed by the state images' width.
    p.setPen(textColour);
    label.setRight(label.right() - m_cxStateImageOffset);
    // The offset 4 is the sum of the 2 pixels of padding on each side in the drawText call below;
    // change both together. The further columns pair 12 with 6 and 6 in the same way.
    const QString first = MakeShortString(fontMetrics(), index.data(Qt::DisplayRole).toString(), label.width(), 4);
    p.drawText(label.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, first);

    // Further columns.
    for (int c = 1; c < model->columnCount(index.parent()); ++c) {
        if (head->isSectionHidden(c))
            continue;
        const QModelIndex cell = index.siblingAtColumn(c);
        const QString text = cell.data(Qt::DisplayRole).toString();
        if (text.isEmpty())
            continue;
        const QRect cellRect(head->sectionViewportPosition(c), rowRect.top(), head->sectionSize(c), rowRect.height());
        const QString shown = MakeShortString(fontMetrics(), text, cellRect.width(), 12);
        Qt::Alignment align = Qt::AlignLeft;
        // The model's alignment applies only to a text that fits; a shortened one stays
        // left-aligned. A missing alignment role converts to 0 and also gives left.
        if (shown == text) {
            const Qt::Alignment wanted = Qt::Alignment(cell.data(Qt::TextAlignmentRole).toInt());
            if (wanted & Qt::AlignRight)
                align = Qt::AlignRight;
            else if (wanted & Qt::AlignHCenter)
                align = Qt::AlignHCenter;
        }
        p.drawText(cellRect.adjusted(6, 0, -6, 0), align | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    }

    // The focus rectangle round the whole row.
    if (focus && currentIndex().isValid() && currentIndex().row() == index.row() &&
        currentIndex().parent() == index.parent()) {
        // Reached when row and parent match; the column is not compared, because the current index
        // may lie in any column while the frame surrounds the whole area.
        QStyleOptionFocusRect frame;
        frame.initFrom(this);
        frame.rect = area;
        frame.backgroundColor = highlighted ? highlight : m_clrTextBk;
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, &p, this);
    }
    p.restore();
}
