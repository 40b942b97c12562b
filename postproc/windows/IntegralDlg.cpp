/*
 * Offers the integral quantities of a document and contour in one list and shows the requested
 * ones in a second list, painted by a delegate. A quantity's code, stored with its item, is the
 * key in both lists: texts, values and lines are looked up from it. Calculate only adds an entry
 * holding the code; the number is produced when paint asks the dialog for the entry's lines, which
 * go through the cache. OnInitDialog has to come first, since it installs the delegate and records
 * the normal size and entry height that the other methods use.
 */
#include "postproc/windows/IntegralDlg.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cmath>

#include "foundation/MarkupText.h"
#include "foundation/NumberFormat.h"
#include "foundation/ui/MarkupControls.h"
#include "platform/core/StringTable.h"
#include "platform/qt/PainterSurface.h"
#include "postproc/core/ShowDoc.h"
#include "resources/ids/IntegralIds.h"

namespace {

// The code is stored twice per item: by SetItemData, which GetItemData reads back, and under this
// role, which the delegate and the duplicate search in OnCalculate read. A new kind of entry needs
// both.
constexpr int kDataRole = Qt::UserRole;

fw::Color ToColor(const QColor& c) { return fw::Rgb(c.red(), c.green(), c.blue()); }

// The value entries: each item holds a code word; its lines come from the
// dialog (which integrates the value on the first request).
class CIntegralValueDelegate : public QStyledItemDelegate {
public:
    CIntegralValueDelegate(CIntegralDlg& dlg, QListWidget* list) : QStyledItemDelegate(list), m_dlg(dlg), m_list(list) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // OnInitDialog sets this property only after installing the delegate. Until then it reads
        // as 0 and the default size applies.
        const int h = m_list->property("itemHeight").toInt();
        return h > 0 ? QSize(option.rect.width(), h) : QStyledItemDelegate::sizeHint(option, index);
    }

    // The background and the name are drawn by the painter itself, while the markup lines go by
    // way of an image, as they need a DrawSurface.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool selected = (option.state & QStyle::State_Selected) != 0;
        const QPalette& pal = option.palette;
        const QRect r = option.rect;
        painter->fillRect(r, pal.color(selected ? QPalette::Highlight : QPalette::Base));
        const QColor text = pal.color(selected ? QPalette::HighlightedText : QPalette::Text);
        const int code = index.data(kDataRole).toInt();
        // A code with a negative id names no integral and must not reach ValueLines, which would
        // ask the cache for its value.
        if (IntegralId(code) < 0 || r.width() <= 0 || r.height() <= 0)
            return;
        const std::vector<IntegralLine> lines = m_dlg.ValueLines(code);
        if (lines.empty())
            return;

        // Measure: the left parts and " = " with the right parts, in the list's font.
        const CMarkupScreenFont font = MarkupScreenFontOf(m_list);
        // The image starts transparent, so that the base or highlight colour already filled in
        // shows through around the text.
        QImage image(r.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            fw::PainterSurface surface(&image);
            surface.SetBkMode(fw::BkMode::Transparent);
            surface.SetTextColor(ToColor(text));
            std::vector<CMarkupText> left(lines.size()), right(lines.size());
            int maxL = 0, maxR = 0;
            for (std::size_t i = 0; i < lines.size(); ++i) {
                left[i].Create(i == 0 ? std::string() : lines[i].left, &surface, font);
                // Lines without a right part are titles. They stay out of the maxima, so a long
                // title does not shift the column of equals signs.
                if (!lines[i].right.empty()) {
                    right[i].Create(" = " + lines[i].right, &surface, font);
                    maxL = std::max(maxL, left[i].Width());
                    maxR = std::max(maxR, right[i].Width());
                }
            }
            const QFontMetrics fm(m_list->font());
            const int lineHeight = std::max(fm.height() + 3, left.size() > 1 ? left[1].Height() - 2 : 0);
            const int step = std::max(1, fm.height());
            const int count = static_cast<int>(lines.size());
            // All equals signs start at this x, with the two columns centred together. In a width
            // of 300 with step 16, maxL 40 and maxR 100, the spare room is 128, so xEq is 40 + 64
            // = 104 and the left parts start at 64. With no spare room the left parts start at 0.
            const int xEq = maxL + std::max(0, (r.width() - 2 * step - maxL - maxR) / 2);
            int y = std::max(0, (r.height() - lineHeight * count) / 2);
            for (int i = 0; i < count; ++i) {
                if (i == 0) {
                    // The name's row is left free in the image.
                    y += lineHeight;
                    continue;
                }
                if (!lines[i].right.empty()) {
                    left[i].Draw(surface, xEq - maxL, y);
                    right[i].Draw(surface, xEq, y);
                } else {
                    left[i].Draw(surface, step, y);
                }
                y += lineHeight;
            }
            surface.Suspend();
        }
        // The name: heavy and underlined.
        painter->save();
        QFont bold = m_list->font();
        bold.setBold(true);
        bold.setUnderline(true);
        painter->setFont(bold);
        painter->setPen(text);
        const QFontMetrics fm(m_list->font());
        const int lineHeight = fm.height() + 3;
        const int top = std::max(0, (r.height() - lineHeight * static_cast<int>(lines.size())) / 2);
        painter->drawText(QRect(r.left() + fm.height(), r.top() + top, r.width() - fm.height(), lineHeight),
                          Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(lines[0].left));
        painter->drawImage(r.topLeft(), image);
        if (option.state & QStyle::State_HasFocus) {
            QPen pen(text, 1, Qt::DotLine);
            painter->setPen(pen);
            painter->setBrush(Qt::NoBrush);
            // A one-pixel pen draws the right and bottom edges one pixel outside the rectangle
            // given, hence the reduction by 1.
            painter->drawRect(r.adjusted(0, 0, -1, -1));
        }
        painter->restore();
    }

private:
    CIntegralDlg& m_dlg;
    QListWidget* m_list;
};

}  // namespace

// The document and the contour are held by reference, so both must outlive the dialog.
CIntegralDlg::CIntegralDlg(ShowDoc& doc, const CContour& contour, QWidget* parent)
    : CValidatingDialog(doc.Family().IntegralDialogId(), parent),
      m_doc(doc),
      m_contour(contour),
      m_cache(doc, contour)
{
    OnNotify(fw::Notify::ButtonClicked, IDC_INTEGRAL_CALCULATE, [this] { OnCalculate(); });
    OnNotify(fw::Notify::ListDoubleClick, IDC_INTEGRAL_QUANTITIES, [this] { OnCalculate(); });
    OnNotify(fw::Notify::ButtonClicked, IDC_INTEGRAL_EXPAND, [this] { OnToggleSize(); });
    OnNotify(fw::Notify::ButtonClicked, IDC_INTEGRAL_COPY, [this] { OnCopy(); });
    OnNotify(fw::Notify::ListSelChange, IDC_INTEGRAL_QUANTITIES, [this] { UpdateButtons(); });
    OnNotify(fw::Notify::ListSelChange, IDC_INTEGRAL_VALUES, [this] { UpdateButtons(); });
}

CIntegralDlg::~CIntegralDlg() = default;

QListWidget* CIntegralDlg::QuantityList() const { return qobject_cast<QListWidget*>(GetDlgItem(IDC_INTEGRAL_QUANTITIES)); }

QListWidget* CIntegralDlg::ValueList() const { return qobject_cast<QListWidget*>(GetDlgItem(IDC_INTEGRAL_VALUES)); }

bool CIntegralDlg::OnInitDialog()
{
    CValidatingDialog::OnInitDialog();
    QListWidget* values = ValueList();
    QListWidget* quantities = QuantityList();
    if (!values || !quantities)
        return true;
    // The list is the delegate's parent and deletes it; setItemDelegate itself takes no ownership.
    values->setItemDelegate(new CIntegralValueDelegate(*this, values));
    // Every entry gets the same height from sizeHint, so the list need not measure each one.
    values->setUniformItemSizes(true);
    values->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);

    // The quantity list: headings (not selectable) over the offered quantities.
    ResetContent(IDC_INTEGRAL_QUANTITIES);
    const auto heading = [&](int stringId) {
        std::string text = fw::LoadString(stringId);
        if (!text.empty() && text[0] == '\t')
            text.erase(0, 1);
        const int i = AddString(IDC_INTEGRAL_QUANTITIES, text);
        // Headings carry the same code that UpdateButtons and OnCalculate assume when nothing is
        // selected, so one test covers both cases.
        SetItemData(IDC_INTEGRAL_QUANTITIES, i, kIntegralHeading);
        if (QListWidgetItem* item = quantities->item(i)) {
            QFont f = item->font();
            f.setBold(true);
            item->setFont(f);
            item->setData(kDataRole, kIntegralHeading);
        }
    };
    const auto add = [&](int code) {
        // Codes that do not apply to this document and contour are left out here, so OnCalculate
        // need not test for them again.
        if (!IsIntegralOffered(code, m_doc, m_contour))
            return;
        const std::string name = GetListItem(fw::LoadString(IntegralTextId(m_doc, code)), 1);
        const int i = AddString(IDC_INTEGRAL_QUANTITIES, "    " + name);
        SetItemData(IDC_INTEGRAL_QUANTITIES, i, code);
        if (QListWidgetItem* item = quantities->item(i))
            item->setData(kDataRole, code);
    };
    heading(IDS_INTEGRAL_GEOMETRIC_HEAD);
    for (int code : GeometricIntegralCodes())
        add(code);
    heading(IDS_INTEGRAL_PHYSICAL_HEAD);
    for (int code : PhysicalIntegralTable(m_doc).codes)
        add(code);

    // One value entry fills the visible list.
    ResetContent(IDC_INTEGRAL_VALUES);
    // The geometry is taken before any stretching, because OnToggleSize returns to it. A list 204
    // pixels high with a frame of 1 gives entries of 204 - 2 - 2 = 200 pixels. The lower limit of
    // 1 matters, as sizeHint takes 0 for "not set".
    m_normalRect = values->geometry();
    values->setProperty("itemHeight", std::max(1, m_normalRect.height() - 2 * values->frameWidth() - 2));
    UpdateButtons();
    return true;
}

void CIntegralDlg::UpdateButtons()
{
    const int sel = GetCurSel(IDC_INTEGRAL_QUANTITIES);
    const int data = sel >= 0 ? static_cast<int>(GetItemData(IDC_INTEGRAL_QUANTITIES, sel)) : kIntegralHeading;
    EnableDlgItem(IDC_INTEGRAL_CALCULATE, IntegralId(data) >= 0);
    EnableDlgItem(IDC_INTEGRAL_COPY, GetCurSel(IDC_INTEGRAL_VALUES) >= 0);
}

void CIntegralDlg::OnCalculate()
{
    const int sel = GetCurSel(IDC_INTEGRAL_QUANTITIES);
    const int code = sel >= 0 ? static_cast<int>(GetItemData(IDC_INTEGRAL_QUANTITIES, sel)) : kIntegralHeading;
    QListWidget* values = ValueList();
    if (IntegralId(code) < 0 || !values)
        return;
    values->clearSelection();
    int at = -1;
    // Entries are compared by IntegralId, not by the whole code, so two codes with the same id
    // share one entry.
    for (int i = 0; i < values->count(); ++i)
        if (IntegralId(values->item(i)->data(kDataRole).toInt()) == IntegralId(code))
            at = i;
    if (at < 0) {
        // The text is only a placeholder; the delegate paints the entry from its code.
        at = AddString(IDC_INTEGRAL_VALUES, " ");
        SetItemData(IDC_INTEGRAL_VALUES, at, code);
        values->item(at)->setData(kDataRole, code);
        values->item(at)->setSizeHint(QSize(values->viewport()->width(), values->property("itemHeight").toInt()));
    }
    values->scrollToItem(values->item(at), QAbstractItemView::PositionAtTop);
    // Only the stretched list, which has room for more than one entry, makes the requested entry
    // the current one.
    if (m_bExpanded)
        values->setCurrentRow(at);
    UpdateButtons();
}

void CIntegralDlg::OnToggleSize()
{
    QListWidget* values = ValueList();
    QListWidget* quantities = QuantityList();
    if (!values || !quantities)
        return;
    // Only the list grows; the entry height stays that of the normal size, so more entries become
    // visible. Taking the bottom from the other list's geometry relies on both lists having the
    // same parent.
    if (!m_bExpanded) {
        QRect r = m_normalRect;
        r.setBottom(quantities->geometry().bottom());
        values->setGeometry(r);
    } else {
        values->setGeometry(m_normalRect);
    }
    m_bExpanded = !m_bExpanded;
}

// Painting and Copy both get their lines here, so the copied text rests on the same cached value
// as the entry on screen.
std::vector<IntegralLine> CIntegralDlg::ValueLines(int code)
{
    return IntegralValueLines(m_doc, code, GetIntegralValue(code));
}

std::string CIntegralDlg::CopyText()
{
    const int sel = GetCurSel(IDC_INTEGRAL_VALUES);
    // With nothing selected the text is empty, and OnCopy still puts it on the clipboard,
    // replacing what was there.
    if (sel < 0)
        return {};
    return IntegralCopyText(ValueLines(static_cast<int>(GetItemData(IDC_INTEGRAL_VALUES, sel))));
}

void CIntegralDlg::OnCopy()
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(QString::fromStdString(CopyText()));
}
