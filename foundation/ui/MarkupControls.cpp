// Markup statics, check boxes, radio buttons, push buttons and list boxes.
#include "foundation/ui/MarkupControls.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QEvent>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cmath>

#include "platform/qt/PainterSurface.h"

namespace {

// Only red, green and blue are carried over, so a colour's alpha has no effect on the text drawn
// with it.
fw::Color ToColor(const QColor& c) { return fw::Rgb(c.red(), c.green(), c.blue()); }

// Lays `text` out against a one-pixel probe image, because CMarkupText::Create wants a surface
// while the callers only need the layout. The layout stays in `markup`, whose Width, Height and
// Draw they use afterwards; of the returned rectangle only the top is used here, when a static is
// first placed.
fw::Rect RenderFor(const QWidget* w, CMarkupText& markup, const std::string& text)
{
    QImage probe(1, 1, QImage::Format_ARGB32_Premultiplied);
    fw::PainterSurface surface(&probe);
    const fw::Rect r = markup.Create(text, &surface, MarkupScreenFontOf(w));
    surface.Suspend();
    return r;
}

// Draws `markup` into an image of the target's size, transparently, and
// copies the image onto the widget (inside its paint event).
void PaintOnto(QWidget* target, const QRect& area, const CMarkupText& markup, int x, int y, bool enabled,
               const QColor& textColor, QPainter* painter = nullptr)
{
    // The image covers just `area`, so x and y count from the corner of `area` and text reaching
    // beyond its size is cut off.
    QImage image(area.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The surface lives only inside this block, so it is gone before the image is copied to
        // the widget.
        fw::PainterSurface surface(&image);
        surface.SetBkMode(fw::BkMode::Transparent);
        if (enabled) {
            surface.SetTextColor(ToColor(textColor));
            markup.Draw(surface, x, y);
        } else {
            // A disabled text takes the palette's light and dark colours for the embossing;
            // `textColor` plays no part then.
            const QPalette& pal = target->palette();
            markup.DrawDisabled(surface, x, y, ToColor(pal.color(QPalette::Light)), ToColor(pal.color(QPalette::Dark)));
        }
        surface.Suspend();
    }
    // A caller that is already painting must pass its painter, since Qt allows only one active
    // painter on a widget at a time. Without one, a painter is opened here.
    if (painter) {
        painter->drawImage(area.topLeft(), image);
    } else {
        QPainter p(target);
        p.drawImage(area.topLeft(), image);
    }
}

}  // namespace

CMarkupScreenFont MarkupScreenFontOf(const QWidget* w)
{
    const QFont f = w->font();
    CMarkupScreenFont screen;
    screen.face = f.family().toStdString();
    // Qt answers -1 for the point size of a font that was set in pixels. Its pixel size is then
    // converted at 96 pixels to the inch, so 16 pixels give 16 * 72 / 96 = 12 points, and this
    // branch never goes below 1.
    screen.points = f.pointSizeF() > 0 ? static_cast<int>(std::lround(f.pointSizeF()))
                                       : std::max(1, static_cast<int>(std::lround(f.pixelSize() * 72.0 / 96.0)));
    return screen;
}

// ---------------------------------------------------------------------------
// CMarkupControl

bool CMarkupControl::OnGetText(std::string& text) const
{
    text = m_strText;
    return true;
}

fw::Rect CMarkupControl::Render(CMarkupText& markup, const std::string& text) const
{
    return RenderFor(GetWidget(), markup, text);
}

// Without a `target` the control's own widget is painted. No painter is handed on, so PaintOnto
// opens its own and the caller must not hold an active one on that widget.
void CMarkupControl::PaintMarkup(const CMarkupText& markup, int x, int y, bool enabled, QWidget* target) const
{
    QWidget* w = target ? target : GetWidget();
    PaintOnto(w, w->rect(), markup, x, y, enabled, w->palette().color(QPalette::WindowText));
}

// ---------------------------------------------------------------------------
// CMarkupStatic

void CMarkupStatic::PreSubclassWindow()
{
    QWidget* w = GetWidget();
    m_strText = fw::ControlHost::DefWindowText(w);
    const fw::Rect r = Render(m_markup, m_strText);
    const QRect g = w->geometry();
    // The position is corrected by the top of the rendered rectangle: a static at y = 40 with
    // r.top = 3 moves to y = 37. The size is replaced by that of the text plus one pixel each way,
    // whatever size the static had before.
    w->setGeometry(g.x(), g.y() - r.top, m_markup.Width() + 1, m_markup.Height() + 1);
    // Assistive tools get the text without its markup codes.
    w->setAccessibleName(QString::fromStdString(MarkupPlainText(m_strText)));
    m_bEnabled = w->isEnabled();
    w->update();
}

// Painting reads m_bEnabled and not the widget, so EnabledChange has to refresh that copy before
// the repaint. The event still answers false, since noting the state does not use it up.
bool CMarkupStatic::OnEvent(QEvent* event)
{
    QWidget* w = GetWidget();
    switch (event->type()) {
    case QEvent::Paint:
        // Laid out again at each paint, so a changed font shows in the text; the widget's size,
        // however, changes only when a text is set.
        Render(m_markup, m_strText);
        PaintMarkup(m_markup, 0, 0, m_bEnabled != 0);
        return true;
    case QEvent::EnabledChange:
        if (w->isEnabled() != (m_bEnabled != 0)) {
            m_bEnabled = w->isEnabled();
            w->update();
        }
        return false;
    default: return false;
    }
}

bool CMarkupStatic::OnSetText(std::string_view text)
{
    QWidget* w = GetWidget();
    m_strText = std::string(text);
    Render(m_markup, m_strText);
    // Only the size follows the new text. The position keeps the upward shift that
    // PreSubclassWindow made for the first caption.
    w->resize(m_markup.Width() + 1, m_markup.Height() + 1);
    w->setAccessibleName(QString::fromStdString(MarkupPlainText(m_strText)));
    w->update();
    return true;
}

// ---------------------------------------------------------------------------
// CMarkupCheckBox and CMarkupRadioButton

QSize CMarkupCheckBox::ImageSize() const
{
    const QWidget* w = GetWidget();
    QStyleOptionButton opt;
    opt.initFrom(w);
    const QStyle* style = w->style();
    // The sizes come from the current style, which can give radio buttons and check boxes
    // indicators of different sizes.
    if (IsRadio())
        return QSize(style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, &opt, w),
                     style->pixelMetric(QStyle::PM_ExclusiveIndicatorHeight, &opt, w));
    return QSize(style->pixelMetric(QStyle::PM_IndicatorWidth, &opt, w),
                 style->pixelMetric(QStyle::PM_IndicatorHeight, &opt, w));
}

void CMarkupCheckBox::PreSubclassWindow()
{
    QWidget* w = GetWidget();
    m_strText = fw::ControlHost::DefWindowText(w);
    Render(m_markup, m_strText);
    const int textW = m_markup.Width();
    const int textH = m_markup.Height();
    const QSize image = ImageSize();
    const QRect g = w->geometry();
    // The widget never gets smaller than it was. A 13 pixel image and an 80 pixel text want 13 +
    // 80 + 6 + 3 = 102 pixels; a control 120 wide stays at 120, one 90 wide grows to 102.
    const int width = std::max(image.width() + textW + 6 + 3, g.width());
    const int height = std::max(textH + 1, g.height());
    // Text and image are centred separately in the final height: with a height of 20 and a text 13
    // high, the text starts at (20 - 14) / 2 = 3. Paint relies on both offsets, so they must be
    // set before the first paint.
    m_nTextY = (height - (textH + 1)) / 2;
    m_nImageY = (height - image.height()) / 2;
    m_rcImage = fw::Rect{0, m_nImageY, image.width(), m_nImageY + image.height()};
    // Taller than its template: grows evenly up and down.
    w->setGeometry(g.x(), g.y() - (height - g.height()) / 2, width, height);
    w->setAccessibleName(QString::fromStdString(MarkupPlainText(m_strText)));
    m_bDisabled = !w->isEnabled();
    w->update();
}

// Draws the indicator, then the text, then the focus frame, all with one painter. It needs
// m_markup freshly rendered, which OnEvent does just before, and the positions worked out by
// PreSubclassWindow.
void CMarkupCheckBox::Paint()
{
    auto* button = static_cast<QAbstractButton*>(GetWidget());
    QStyleOptionButton opt;
    opt.initFrom(button);
    opt.rect = QRect(m_rcImage.left, m_rcImage.top, m_rcImage.Width(), m_rcImage.Height());
    // initFrom describes the widget as a whole. The check and press states are set again below
    // from the button, and the focus is taken out because its frame goes round the text and not
    // the indicator.
    opt.state &= ~(QStyle::State_On | QStyle::State_Off | QStyle::State_NoChange | QStyle::State_Sunken |
                   QStyle::State_HasFocus);
    const auto* box = qobject_cast<const QCheckBox*>(button);
    // The partial state is tested first because isChecked() is also true for a partially checked
    // box.
    if (box && box->checkState() == Qt::PartiallyChecked)
        opt.state |= QStyle::State_NoChange;
    else
        opt.state |= button->isChecked() ? QStyle::State_On : QStyle::State_Off;
    if (button->isDown() && !m_bDisabled)
        opt.state |= QStyle::State_Sunken;
    if (m_bDisabled)
        opt.state &= ~QStyle::State_Enabled;
    QPainter p(button);
    button->style()->drawPrimitive(IsRadio() ? QStyle::PE_IndicatorRadioButton : QStyle::PE_IndicatorCheckBox, &opt,
                                   &p, button);
    // The text starts 5 pixels after the image, at 18 for an image 13 wide. Of the 9 pixels added
    // to the width in PreSubclassWindow, the other 4 remain on the right for the focus frame.
    const int textX = m_rcImage.Width() + 5;
    PaintOnto(button, button->rect(), m_markup, textX, m_nTextY, !m_bDisabled,
              button->palette().color(QPalette::WindowText), &p);
    if (button->hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(button);
        // Both corners belong to the rectangle. With a 13 pixel image and an 80 pixel text it runs
        // from x = 17 to x = 99, just clear of the text, which fills 18 to 97.
        focus.rect = QRect(QPoint(m_rcImage.Width() + 4, m_nTextY + 1),
                           QPoint(m_rcImage.Width() + m_markup.Width() + 6, m_nTextY + m_markup.Height()));
        button->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, button);
    }
}

bool CMarkupCheckBox::OnEvent(QEvent* event)
{
    QWidget* w = GetWidget();
    switch (event->type()) {
    case QEvent::Paint:
        // Must come before Paint, which takes the text and its width from m_markup.
        Render(m_markup, m_strText);
        Paint();
        return true;
    case QEvent::EnabledChange:
        if (m_bDisabled != !w->isEnabled()) {
            m_bDisabled = !w->isEnabled();
            w->update();
        }
        return false;
    default: return false;
    }
}

void CMarkupCheckBox::OnFocusChanged(bool gained)
{
    // The focus frame is drawn by Paint, so it appears or vanishes only with a repaint.
    GetWidget()->update();
    // A notifying button reports its focus already (through the host).
    const fw::ControlHost::ControlInfo* info = GetHost()->FindControl(GetWidget());
    // Sent only for controls without StyleNotify, as the others would report the same change
    // twice. A widget the host has no record of sends nothing.
    if (info && !(info->style & fw::StyleNotify))
        GetHost()->SendNotify(info->id, gained ? fw::Notify::ButtonSetFocus : fw::Notify::ButtonKillFocus);
}

bool CMarkupCheckBox::OnSetText(std::string_view text)
{
    QWidget* w = GetWidget();
    m_strText = std::string(text);
    Render(m_markup, m_strText);
    // The same sum as in PreSubclassWindow. The control only grows in width; its height and the
    // vertical offsets stay as they were, and a shorter text does not shrink it.
    const int wanted = ImageSize().width() + m_markup.Width() + 6 + 3;
    if (w->width() < wanted)
        w->resize(wanted, w->height());
    w->setAccessibleName(QString::fromStdString(MarkupPlainText(m_strText)));
    w->update();
    return true;
}

// ---------------------------------------------------------------------------
// CMarkupButton

void CMarkupButton::Fit()
{
    QWidget* w = GetWidget();
    Render(m_markup, m_strText);
    // Leaves at least 14 pixels across and 5 down around the text and never shrinks the button. A
    // 60 pixel text turns a button 50 wide into one 74 wide with the text at x = 7. The top left
    // corner stays, so growth goes right and down.
    const int width = std::max(m_markup.Width() + 14, w->width());
    const int height = std::max(m_markup.Height() + 5, w->height());
    w->resize(width, height);
    // Paint uses these offsets without working them out again, so Fit has to run after each change
    // of the caption.
    m_nTextX = (width - m_markup.Width()) / 2;
    m_nTextY = (height - m_markup.Height()) / 2;
}

void CMarkupButton::PreSubclassWindow()
{
    // The button keeps its other states: a disabled or default button from
    // the template stays disabled or default.
    m_strText = fw::ControlHost::DefWindowText(GetWidget());
    Fit();
    GetWidget()->setAccessibleName(QString::fromStdString(MarkupPlainText(m_strText)));
    GetWidget()->update();
}

void CMarkupButton::Paint()
{
    auto* button = static_cast<QPushButton*>(GetWidget());
    QStyleOptionButton opt;
    opt.initFrom(button);
    // initFrom does not fill in the features, so the default and auto-default marks are copied
    // from the button by hand.
    opt.features = QStyleOptionButton::None;
    if (button->isDefault())
        opt.features |= QStyleOptionButton::DefaultButton;
    if (button->autoDefault())
        opt.features |= QStyleOptionButton::AutoDefaultButton;
    const bool pressed = button->isDown();
    opt.state |= pressed ? QStyle::State_Sunken : QStyle::State_Raised;
    QPainter p(button);
    // Draws only the button's frame and face; the caption is added below as markup, on top of the
    // focus frame.
    button->style()->drawControl(QStyle::CE_PushButtonBevel, &opt, &p, button);
    if (button->hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(button);
        focus.rect = button->style()->subElementRect(QStyle::SE_PushButtonFocusRect, &opt, button);
        button->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, button);
    }
    Render(m_markup, m_strText);
    // The caption of a pressed button moves one pixel right and down along with the face.
    const int shift = pressed ? 1 : 0;
    PaintOnto(button, button->rect(), m_markup, m_nTextX + shift, m_nTextY + shift, button->isEnabled(),
              button->palette().color(QPalette::ButtonText), &p);
}

// Unlike the check box, no copy of the enabled state is kept: Paint asks the button itself, so
// painting is the only event to handle.
bool CMarkupButton::OnEvent(QEvent* event)
{
    if (event->type() == QEvent::Paint) {
        Paint();
        return true;
    }
    return false;
}

bool CMarkupButton::OnSetText(std::string_view text)
{
    m_strText = std::string(text);
    Fit();
    GetWidget()->setAccessibleName(QString::fromStdString(MarkupPlainText(m_strText)));
    GetWidget()->update();
    return true;
}

// ---------------------------------------------------------------------------
// CMarkupListBox

namespace {

// Draws and measures the lines of a list box. Nothing is cached: each call parses the line's
// markup anew, so a changed text or view font needs no bookkeeping here.
class MarkupItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QWidget* view = option.widget;
        const bool selected = option.state & QStyle::State_Selected;
        const bool enabled = option.state & QStyle::State_Enabled;
        const QPalette& pal = option.palette;
        // The background is filled first, since the image with the text is transparent wherever
        // nothing is drawn.
        painter->fillRect(option.rect, pal.color(selected ? QPalette::Highlight : QPalette::Base));
        CMarkupText markup;
        RenderFor(view, markup, index.data(Qt::DisplayRole).toString().toStdString());
        // The image has the size of the line, so a text wider than the line is cut at its edge and
        // cannot run into a neighbour.
        QImage image(option.rect.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            fw::PainterSurface surface(&image);
            surface.SetBkMode(fw::BkMode::Transparent);
            if (enabled) {
                surface.SetTextColor(ToColor(pal.color(selected ? QPalette::HighlightedText : QPalette::Text)));
                markup.Draw(surface, 0, 0);
            } else {
                markup.DrawDisabled(surface, 0, 0, ToColor(pal.color(QPalette::Light)),
                                    ToColor(pal.color(QPalette::Dark)));
            }
            surface.Suspend();
        }
        painter->drawImage(option.rect.topLeft(), image);
        if (option.state & QStyle::State_HasFocus) {
            QStyleOptionFocusRect focus;
            // Filled in by hand, because initFrom would take the rectangle and state of the whole
            // view and not those of this line.
            focus.rect = option.rect;
            focus.palette = pal;
            focus.state = option.state;
            view->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, view);
        }
    }

    // Measures with the same font and layout as paint, so that a line is exactly as high as the
    // text drawn into it.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        CMarkupText markup;
        RenderFor(option.widget, markup, index.data(Qt::DisplayRole).toString().toStdString());
        return QSize(markup.Width(), markup.Height());
    }
};

}  // namespace

void CMarkupListBox::PreSubclassWindow()
{
    if (auto* list = qobject_cast<QListWidget*>(GetWidget())) {
        // With uniform sizes the view would give all lines the size of one, but markup lines
        // differ in height.
        list->setUniformItemSizes(false);
        // The list does not take ownership in setItemDelegate; making it the delegate's parent is
        // what frees the delegate together with the list.
        list->setItemDelegate(new MarkupItemDelegate(list));
    }
}

// ---------------------------------------------------------------------------
// CMarkupControls

CMarkupControls::~CMarkupControls()
{
    m_buttons.clear();
    m_radioButtons.clear();
    m_checkBoxes.clear();
    m_statics.clear();
}

// Works in two passes: it first collects the controls not yet attached, then wraps those whose
// caption holds a '{'. A second run therefore passes over what the first took.
void CMarkupControls::SubclassAll(fw::ControlHost& dialog)
{
    // A copy: taking controls over changes their records, not their order.
    struct Candidate {
        QWidget* widget;
        fw::ControlKind kind;
    };
    std::vector<Candidate> candidates;
    for (const fw::ControlHost::ControlInfo& info : dialog.Controls())
        if (!info.attached)
            candidates.push_back(Candidate{info.widget, info.kind});
    for (const Candidate& c : candidates) {
        if (dialog.GetWindowText(c.widget).find('{') == std::string::npos)
            continue;
        switch (c.kind) {
        case fw::ControlKind::Static: {
            auto control = std::make_unique<CMarkupStatic>();
            // Kept only when the takeover succeeds; otherwise the wrapper is destroyed at the end
            // of this case and the widget is not counted. The other kinds follow the same pattern.
            if (control->SubclassWindow(c.widget))
                m_statics.push_back(std::move(control));
            break;
        }
        case fw::ControlKind::RadioButton: {
            auto control = std::make_unique<CMarkupRadioButton>();
            if (control->SubclassWindow(c.widget))
                m_radioButtons.push_back(std::move(control));
            break;
        }
        case fw::ControlKind::CheckBox: {
            auto control = std::make_unique<CMarkupCheckBox>();
            if (control->SubclassWindow(c.widget))
                m_checkBoxes.push_back(std::move(control));
            break;
        }
        case fw::ControlKind::PushButton: {
            auto control = std::make_unique<CMarkupButton>();
            if (control->SubclassWindow(c.widget))
                m_buttons.push_back(std::move(control));
            break;
        }
        // List boxes end up here too: CMarkupListBox is not made by this function.
        default: break;
        }
    }
}
