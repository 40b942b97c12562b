// Side bars and docking frames.
#include "shell/ui/DockingBar.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRubberBand>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>

#include "platform/core/Document.h"
#include "platform/core/StringTable.h"
#include "platform/core/View.h"
#include "platform/qt/QtMainWindow.h"
#include "platform/qt/ViewFactory.h"

namespace {

// The tool tip of a caption button's command: the part after the newline of
// its prompt ("Closes the active document\nClose").
QString ButtonTip(int id)
{
    const std::string prompt = fw::LoadString(id);
    // Without a newline the whole prompt serves as the tip.
    const std::size_t nl = prompt.find('\n');
    return QString::fromStdString(nl == std::string::npos ? prompt : prompt.substr(nl + 1));
}

// The pixels of the sizing edge beyond the frame border.
int FrameBorder(const QWidget* w) { return std::max(2, w->style()->pixelMetric(QStyle::PM_DockWidgetFrameWidth)); }

}  // namespace

// --- CCaptionButton ----------------------------------------------------------

CCaptionButton::CCaptionButton(CDockingFrame* owner, int id, char glyph, QWidget* parent)
    : QAbstractButton(parent), m_pOwner(owner), m_id(id), m_glyph(glyph)
{
    // A click must not take the keyboard focus away from the pane of the frame.
    setFocusPolicy(Qt::NoFocus);
    setObjectName(QStringLiteral("CaptionButton"));
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_pOwner)
            m_pOwner->OnCaptionButton(m_id);
    });
}

// One button serves both Collapse and Expand: the command sent on a click and the glyph change
// together, so they cannot disagree.
void CCaptionButton::SetCommand(int id, char glyph)
{
    m_id = id;
    m_glyph = glyph;
    update();
}

void CCaptionButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QStyleOptionButton option;
    option.initFrom(this);
    option.state |= isDown() ? QStyle::State_Sunken : QStyle::State_Raised;
    style()->drawControl(QStyle::CE_PushButtonBevel, &option, &p, this);
    // The glyph, one pixel right and down while pressed, grey when disabled.
    const QColor color = palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText);
    // The glyph leaves 4 pixels on each side but never shrinks below 4: a button 18 by 16 gets a
    // glyph of 8.
    const qreal s = std::max(4, std::min(width(), height()) - 8);
    QPointF c(width() / 2.0, height() / 2.0);
    if (isDown())
        c += QPointF(1, 1);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_glyph == 'r') {
        p.setPen(QPen(color, 1.5));
        p.drawLine(c + QPointF(-s / 2, -s / 2), c + QPointF(s / 2, s / 2));
        p.drawLine(c + QPointF(-s / 2, s / 2), c + QPointF(s / 2, -s / 2));
        return;
    }
    QPainterPath triangle;
    // With a glyph size of 8, h is 4: the base lies 2 pixels to one side of the centre and the tip
    // 3 pixels to the other.
    const qreal h = s / 2;
    if (m_glyph == 't') {  // pointing down: expand
        triangle.moveTo(c + QPointF(-h, -h / 2));
        triangle.lineTo(c + QPointF(h, -h / 2));
        triangle.lineTo(c + QPointF(0, h / 2 + 1));
    } else {  // 'u', pointing up: collapse
        triangle.moveTo(c + QPointF(-h, h / 2));
        triangle.lineTo(c + QPointF(h, h / 2));
        triangle.lineTo(c + QPointF(0, -h / 2 - 1));
    }
    triangle.closeSubpath();
    p.fillPath(triangle, color);
}

// --- the bar's client area ---------------------------------------------------

class CDockingBar::BarClient : public QWidget {
public:
    explicit BarClient(CDockingBar* bar) : QWidget(bar), m_bar(bar)
    {
        setObjectName(QStringLiteral("DockingBarClient"));
        // Without tracking, moves arrive only while a button is held, and the cursor would not
        // change over the sizing edge.
        setMouseTracking(true);
        setFocusPolicy(Qt::ClickFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        m_bar->PaintClient(p);
    }
    void resizeEvent(QResizeEvent*) override { m_bar->RecalcLayout(); }
    void mousePressEvent(QMouseEvent* event) override
    {
        const QPoint pos = event->position().toPoint();
        // The order matters: a left press on the edge starts a drag, a right press during a drag
        // cancels it, and other presses fall through to activating the current frame.
        if (event->button() == Qt::LeftButton && m_bar->m_rectEdge.contains(pos)) {
            m_bar->StartTracking();
            return;
        }
        if (m_bar->m_bTracking && event->button() == Qt::RightButton) {
            m_bar->EndTracking(false);
            return;
        }
        // A press beside the frames activates the current frame.
        if (m_bar->m_pCurrent)
            m_bar->m_pCurrent->Activate();
        QWidget::mousePressEvent(event);
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        const QPoint pos = event->position().toPoint();
        if (m_bar->m_bTracking)
            m_bar->TrackTo(pos.x());
        else
            setCursor(m_bar->m_rectEdge.contains(pos) ? Qt::SplitHCursor : Qt::ArrowCursor);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (m_bar->m_bTracking && event->button() == Qt::LeftButton)
            m_bar->EndTracking(true);
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        // Keys get here because StartTracking gives this widget the focus. Esc drops the new width
        // and Enter takes it; outside a drag both go on to QWidget.
        if (m_bar->m_bTracking) {
            if (event->key() == Qt::Key_Escape) {
                m_bar->EndTracking(false);
                return;
            }
            if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
                m_bar->EndTracking(true);
                return;
            }
        }
        QWidget::keyPressEvent(event);
    }
    void focusOutEvent(QFocusEvent* event) override
    {
        // A drag ends with the mouse capture: a lost focus cancels it.
        if (m_bar->m_bTracking)
            m_bar->EndTracking(false);
        QWidget::focusOutEvent(event);
    }

private:
    CDockingBar* m_bar;
};

// --- CDockingBar -------------------------------------------------------------

CDockingBar::CDockingBar(fw::QtMainWindow* host, int id, Qt::DockWidgetArea area)
    : QDockWidget(host), m_pHost(host), m_nId(id), m_area(area)
{
    setObjectName(QStringLiteral("DockingBar%1").arg(id));
    // There is no close feature: the bar hides itself when its last frame leaves.
    setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    m_pClient = new BarClient(this);
    setWidget(m_pClient);
    const QFontMetrics fm(font());
    // Caption rows follow the font but are at least 14 pixels high: a font height of 16 gives 18.
    // The buttons are as wide as the row is high.
    m_nCaptionHeight = std::max(14, fm.height() + 2);
    m_nButtonWidth = m_nCaptionHeight;
    host->addDockWidget(area, this);
    // The host's resize events drive the default width, see eventFilter.
    host->installEventFilter(this);
    // Stays hidden until AddFrame brings the first frame.
    hide();
    connect(this, &QDockWidget::topLevelChanged, this, [this](bool floating) { OnTopLevelChanged(floating); });
    connect(this, &QDockWidget::dockLocationChanged, this, [this](Qt::DockWidgetArea where) {
        // Only the two sides are remembered, so m_area still names the last side while the bar
        // floats.
        if (where == Qt::LeftDockWidgetArea || where == Qt::RightDockWidgetArea)
            m_area = where;
        RecalcLayout();
    });

    // The caption buttons' commands: Close always, Collapse and Expand only
    // while another frame shares the bar.
    OnUpdate(ID_DOCK_CLOSE, [](fw::CommandUi& ui) { ui.Enable(true); });
    // A range registration needs the ids from Collapse to Expand to be consecutive.
    OnUpdateRange(ID_DOCK_COLLAPSE, ID_DOCK_EXPAND, [this](fw::CommandUi& ui) { ui.Enable(m_frames.size() > 1); });
}

CDockingBar::~CDockingBar()
{
    // Leaves the partner without a pointer to this bar.
    LinkPair(nullptr);
    // The frames are children of the client area and are deleted after this body has run. With
    // m_pBar null, their destructors do not call back into the dying bar.
    for (CDockingFrame* frame : m_frames)
        frame->m_pBar = nullptr;
}

// Keeps the partner pointers mutual. With A-B and C-D linked, A.LinkPair(C) clears B and D, leaves
// A-C and answers B. A null argument just dissolves the pair.
CDockingBar* CDockingBar::LinkPair(CDockingBar* other)
{
    CDockingBar* previous = m_pPartner;
    if (previous && previous->m_pPartner == this)
        previous->m_pPartner = nullptr;
    m_pPartner = other;
    if (other) {
        if (other->m_pPartner && other->m_pPartner != this)
            other->m_pPartner->m_pPartner = nullptr;
        other->m_pPartner = this;
    }
    return previous;
}

bool CDockingBar::IsLeft() const { return m_area != Qt::RightDockWidgetArea; }

void CDockingBar::SetCurrent(CDockingFrame* frame) { m_pCurrent = frame; }

void CDockingBar::FocusCurrentPane()
{
    if (!m_pCurrent)
        return;
    QWidget* pane = m_pCurrent->GetActivePane();
    // Focus already inside the pane stays where it is, so an edit field in it does not lose the
    // caret.
    if (pane && !pane->isAncestorOf(QApplication::focusWidget()) && pane != QApplication::focusWidget())
        pane->setFocus();
}

// The newest frame goes on top and becomes current. Null, or a frame already listed, is ignored.
void CDockingBar::AddFrame(CDockingFrame* frame)
{
    if (!frame || std::find(m_frames.begin(), m_frames.end(), frame) != m_frames.end())
        return;
    frame->m_pBar = this;
    // setParent hides a widget, so the frame and both buttons need the show() calls that follow.
    // The buttons sit beside the frame in the client area because a collapsed frame has height 0
    // and would clip them.
    frame->setParent(m_pClient);
    frame->m_pExpandButton->setParent(m_pClient);
    frame->m_pCloseButton->setParent(m_pClient);
    frame->show();
    frame->m_pExpandButton->show();
    frame->m_pCloseButton->show();
    m_frames.insert(m_frames.begin(), frame);
    // Made current before it is expanded, because ExpandFrame ends by focusing the pane of the
    // current frame.
    SetCurrent(frame);
    if (!frame->IsExpanded())
        ExpandFrame(frame, true);
    frame->Activate();
    // Only the first frame has to bring the hidden bar into view.
    if (m_frames.size() == 1)
        RecalcHostLayout();
    RecalcLayout();
}

// Answers the frame that was current before, which may be the same one, or null when the frame is
// not in this bar.
CDockingFrame* CDockingBar::ActivateFrame(CDockingFrame* frame)
{
    if (std::find(m_frames.begin(), m_frames.end(), frame) == m_frames.end())
        return nullptr;
    CDockingFrame* previous = m_pCurrent;
    if (frame != m_pCurrent) {
        SetCurrent(frame);
        if (!frame->IsExpanded())
            ExpandFrame(frame, true);
    }
    frame->Activate();
    return previous;
}

// Expanding does not collapse the others: expanded frames share the height. Nor does it make the
// frame current; callers that want that call SetCurrent first.
void CDockingBar::ExpandFrame(CDockingFrame* frame, bool relayout)
{
    if (frame && !frame->IsExpanded()) {
        frame->m_bExpanded = 1;
        // m_nExpanded must stay equal to the number of frames with m_bExpanded set, since
        // RecalcLayout divides the height by it.
        ++m_nExpanded;
        frame->SetExpandButton(0);
        if (relayout)
            RecalcLayout();
    }
    FocusCurrentPane();
}

bool CDockingBar::CollapseFrame(CDockingFrame* frame, bool force)
{
    if (!frame || !frame->IsExpanded())
        return false;
    // A single frame stays open unless forced, as the bar would show nothing but a caption.
    if (m_frames.size() <= 1 && !force)
        return false;
    frame->m_bExpanded = 0;
    --m_nExpanded;
    frame->SetExpandButton(1);
    // The topmost frame still expanded becomes current, even if the collapsed one was not the
    // current frame.
    if (m_nExpanded > 0) {
        for (CDockingFrame* other : m_frames)
            if (other->IsExpanded()) {
                SetCurrent(other);
                break;
            }
        // Layout comes before focus, because PlaceFrame is what shows or hides the panes.
        RecalcLayout();
        FocusCurrentPane();
        m_pCurrent->Activate();
        return true;
    }
    // None is expanded any more: the neighbour below (else above) takes over.
    const auto it = std::find(m_frames.begin(), m_frames.end(), frame);
    CDockingFrame* neighbour = nullptr;
    if (it != m_frames.end()) {
        // With A, B, C and only B expanded, collapsing B opens C; collapsing C, the last, opens B.
        if (it + 1 != m_frames.end())
            neighbour = *(it + 1);
        else if (it != m_frames.begin())
            neighbour = *(it - 1);
    }
    if (neighbour) {
        SetCurrent(neighbour);
        if (!neighbour->IsExpanded())
            ExpandFrame(neighbour, true);
        FocusCurrentPane();
        neighbour->Activate();
    } else {
        RecalcLayout();
    }
    return true;
}

// Takes a frame out of the bar without deleting it. OnFrameDestroying and the destructor both lead
// here; clearing m_pBar makes sure the second does not repeat the work.
void CDockingBar::RemoveFrame(CDockingFrame* frame)
{
    const auto it = std::find(m_frames.begin(), m_frames.end(), frame);
    if (it == m_frames.end())
        return;
    // A drag is cancelled while the list is still intact, because EndTracking focuses the current
    // pane and lays out the frames.
    if (m_bTracking)
        EndTracking(false);
    // Collapsed quietly: no neighbour is activated for a frame that goes.
    if (frame->IsExpanded()) {
        frame->m_bExpanded = 0;
        --m_nExpanded;
    }
    m_frames.erase(std::find(m_frames.begin(), m_frames.end(), frame));
    frame->m_pBar = nullptr;
    if (m_pCurrent == frame) {
        // The first expanded frame takes over.
        SetCurrent(nullptr);
        for (CDockingFrame* other : m_frames)
            if (other->IsExpanded()) {
                SetCurrent(other);
                break;
            }
    }
    // If the removed frame was the only expanded one, the top frame opens. The layout is left to
    // the end of this method, so it runs once, without the removed frame.
    if (m_nExpanded == 0 && !m_frames.empty()) {
        SetCurrent(m_frames.front());
        ExpandFrame(m_frames.front(), false);
    }
    // A floating bar left empty docks back on its side.
    if (isFloating() && m_frames.empty() && !m_bDestroyWhenEmpty) {
        setFloating(false);
        m_pHost->addDockWidget(m_area == Qt::RightDockWidgetArea ? Qt::RightDockWidgetArea : Qt::LeftDockWidgetArea,
                               this);
    }
    // The host must not keep pointing at a frame that is leaving: the new current frame takes its
    // place, or null if none is left.
    if (m_pHost->GetActiveDockingFrame() == frame) {
        if (m_pCurrent)
            m_pCurrent->OnFrameActivated();
        else
            m_pHost->SetActiveDockingFrame(nullptr);
    }
    frame->hide();
    // The buttons are not children of the frame, so hiding it does not hide them.
    frame->m_pExpandButton->hide();
    frame->m_pCloseButton->hide();
    if (m_frames.empty()) {
        RecalcHostLayout();
        if (m_bDestroyWhenEmpty)
            deleteLater();
    } else {
        RecalcLayout();
        UpdateFloatingTitle();
    }
}

bool CDockingBar::CloseAllFrames()
{
    // Frame by frame: the frames before a refusal are closed already.
    const std::vector<QPointer<CDockingFrame>> frames(m_frames.begin(), m_frames.end());
    for (const QPointer<CDockingFrame>& frame : frames) {
        if (!frame)
            continue;
        fw::Document* doc = frame->GetActiveDocument();
        if (doc && !doc->CanCloseFrame(frame))
            return false;
        frame->DestroyFrame();
    }
    RecalcHostLayout();
    return true;
}

// Brings the bar's visibility in line with its contents: hidden when empty, shown at its docked
// width otherwise.
void CDockingBar::RecalcHostLayout()
{
    if (m_frames.empty()) {
        if (!isHidden())
            hide();
        return;
    }
    if (isHidden()) {
        show();
        ApplyDockedWidth();
    }
}

// A quarter of the host, but no wider than 40 letters of the pane's font. For a host 1200 wide and
// letters 9 wide this is min(300, 360) = 300. Without a host the answer is 1, never 0.
int CDockingBar::CalcDefaultSize(const QWidget* host) const
{
    const int quarter = host ? host->width() / 4 : 0;
    QFont f = font();
    if (m_pCurrent && m_pCurrent->GetActivePane())
        f = m_pCurrent->GetActivePane()->font();
    const int letters = 40 * QFontMetrics(f).horizontalAdvance(QLatin1Char('A'));
    return std::max(1, std::min(quarter, letters));
}

bool CDockingBar::eventFilter(QObject* watched, QEvent* event)
{
    // Until the user has sized the bar, its width follows the host's. After a drag m_bSized stops
    // this, and a floating or empty bar is left alone.
    if (watched == m_pHost && event->type() == QEvent::Resize && !m_bSized && !m_frames.empty() && !isFloating()) {
        const int width = CalcDefaultSize(m_pHost);
        if (width != m_nDockedWidth) {
            m_nDockedWidth = width;
            ApplyDockedWidth();
        }
    }
    return QDockWidget::eventFilter(watched, event);
}

void CDockingBar::ApplyDockedWidth()
{
    if (isFloating())
        return;
    // The default is worked out afresh as long as the user has not chosen a width.
    if (m_nDockedWidth <= 0 || !m_bSized)
        m_nDockedWidth = CalcDefaultSize(m_pHost);
    // The bar keeps its width against the host's separator; only its own
    // sizing edge changes it.
    setMinimumWidth(m_nDockedWidth);
    setMaximumWidth(m_nDockedWidth);
    m_pHost->resizeDocks({this}, {m_nDockedWidth}, Qt::Horizontal);
}

void CDockingBar::OnTopLevelChanged(bool floating)
{
    if (floating) {
        if (m_bTracking)
            EndTracking(false);
        // Lifts the fixed width set by ApplyDockedWidth, which would otherwise keep the floating
        // window from being resized sideways.
        setMinimumWidth(0);
        setMaximumWidth(QWIDGETSIZE_MAX);
        // Filled in only when no floating size is set yet: the docked width, and half the host's
        // height but at least 200.
        if (m_nFloatWidth <= 0)
            m_nFloatWidth = m_nDockedWidth > 0 ? m_nDockedWidth : CalcDefaultSize(m_pHost);
        if (m_nFloatHeight <= 0)
            m_nFloatHeight = std::max(200, m_pHost->height() / 2);
        resize(m_nFloatWidth, m_nFloatHeight);
        // The host's shortcuts work while the focus is in the floating bar.
        addActions(m_pHost->actions());
        UpdateFloatingTitle();
    } else {
        // Once docked, the bar lies inside the host's window, where the shortcuts work without its
        // own copies.
        for (QAction* action : m_pHost->actions())
            removeAction(action);
        ApplyDockedWidth();
    }
    RecalcLayout();
}

void CDockingBar::UpdateFloatingTitle(CDockingFrame* frame)
{
    // Without an argument the current frame gives the title. An empty title leaves the old caption
    // standing.
    if (!frame)
        frame = m_pCurrent;
    if (frame && !frame->DocumentTitle().isEmpty())
        setWindowTitle(frame->DocumentTitle());
}

void CDockingBar::UpdateButtons()
{
    for (CDockingFrame* frame : m_frames) {
        // Asks the same update handlers as the command routing, so a button is enabled exactly
        // when its command is.
        frame->m_pCloseButton->setEnabled(QueryCommand(ID_DOCK_CLOSE).enabled);
        frame->m_pExpandButton->setEnabled(QueryCommand(frame->m_pExpandButton->Id()).enabled);
    }
}

void CDockingBar::RecalcLayout()
{
    const QRect client = m_pClient->rect();
    const int border = FrameBorder(this);
    // A floating bar has no sizing edge; the empty rectangle contains no point, so a press cannot
    // start a drag.
    if (isFloating()) {
        m_insets = QMargins(1, 1, 1, 1);
        m_rectEdge = QRect();
    } else if (IsLeft()) {
        // The edge faces the middle of the host: right side of a left bar, left side of a right
        // bar. QRect's right() is the last pixel, so a client 200 wide with border 2 gets an edge
        // from 197 to 199. The insets are widest on that side to keep the frames off it.
        m_rectEdge = QRect(client.right() - border, client.top(), border + 1, client.height());
        m_insets = QMargins(border, border, 3 * border, 2 * border);
    } else {
        m_rectEdge = QRect(client.left(), client.top(), border + 1, client.height());
        m_insets = QMargins(3 * border, border, border, 2 * border);
    }
    if (!m_frames.empty()) {
        const QRect free = client.marginsRemoved(m_insets);
        // Each frame costs a caption row plus one pixel, expanded or not, and the rest is shared
        // equally. With 402 pixels, three frames and captions of 18, 402 - 57 = 345 remain; two
        // expanded frames get 172 each and one pixel stays free.
        const int captions = static_cast<int>(m_frames.size()) * (m_nCaptionHeight + 1);
        const int left = std::max(0, free.height() - captions);
        const int h = m_nExpanded > 0 ? left / m_nExpanded : 0;
        int top = free.top();
        for (CDockingFrame* frame : m_frames)
            PlaceFrame(frame, free.left(), top, free.right() + 1, h);
    }
    UpdateButtons();
    UpdateFloatingTitle();
    m_pClient->update();
}

// Places one caption and the frame below it, and moves `top` past both, so the calls must run in
// list order.
void CDockingBar::PlaceFrame(CDockingFrame* frame, int left, int& top, int right, int height)
{
    // A collapsed frame's pane is hidden as well, so that Activate does not try to focus it.
    if (QWidget* pane = frame->GetActivePane())
        pane->setVisible(frame->IsExpanded());
    const QRect caption(left, top + m_nCaptionInset, right - left, m_nCaptionHeight - 2 * m_nCaptionInset);
    frame->m_pCloseButton->setGeometry(right - m_nButtonWidth, caption.top(), m_nButtonWidth, caption.height());
    frame->m_pExpandButton->setGeometry(right - 2 * m_nButtonWidth, caption.top(), m_nButtonWidth, caption.height());
    top += m_nCaptionHeight + 1;
    // A collapsed frame keeps its caption row and gets height 0.
    const int h = frame->IsExpanded() ? height : 0;
    frame->setGeometry(left, top, right - left, h);
    top += h;
}

void CDockingBar::PaintClient(QPainter& p)
{
    if (!m_rectEdge.isEmpty()) {
        QStyleOptionButton option;
        option.initFrom(m_pClient);
        option.rect = m_rectEdge;
        option.state |= QStyle::State_Raised;
        style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &option, &p, m_pClient);
    }
    // Each caption row: two etched lines from the left inset to the buttons.
    const QPalette pal = m_pClient->palette();
    const QRect free = m_pClient->rect().marginsRemoved(m_insets);
    // Walks down the rows in the same steps as PlaceFrame; a change to the spacing there must be
    // repeated here, or the lines drift away from the buttons.
    int top = free.top();
    for (CDockingFrame* frame : m_frames) {
        const int mid = top + m_nCaptionHeight / 2;
        const int x0 = free.left();
        const int x1 = free.right() - 2 * m_nButtonWidth - 2;
        // Each pass draws a dark line with a light one below it, which looks engraved. In a row 18
        // high, mid is 9 and the lines fall on 7, 8, 10 and 11.
        for (int line : {mid - 2, mid + 1}) {
            p.setPen(pal.color(QPalette::Dark));
            p.drawLine(x0, line, x1, line);
            p.setPen(pal.color(QPalette::Light));
            p.drawLine(x0, line + 1, x1, line + 1);
        }
        top += m_nCaptionHeight + 1 + (frame->IsExpanded() ? frame->height() : 0);
    }
}

// --- sizing ------------------------------------------------------------------

void CDockingBar::StartTracking()
{
    if (m_bTracking || isFloating())
        return;
    m_bTracking = true;
    // The grab keeps moves coming when the pointer leaves the bar, which happens as soon as it is
    // widened. The focus lets Esc and Enter reach the client area.
    m_pClient->grabMouse(Qt::SplitHCursor);
    m_pClient->setFocus();
    m_nTrackWidth = width();
    DrawTrackRect();
}

void CDockingBar::TrackTo(int clientX)
{
    if (!m_bTracking)
        return;
    // A left bar widens as the pointer moves right, a right bar as it moves left. With an edge of
    // 3, x = 250 proposes 254 for a left bar; a right bar 200 wide at x = -50 proposes 251.
    const int proposed = IsLeft() ? m_rectEdge.width() + clientX + 1 : width() - clientX + 1;
    m_nTrackWidth = ClampTrackWidth(proposed);
    DrawTrackRect();
}

int CDockingBar::ClampTrackWidth(int w) const
{
    const int frameWidth = m_pCurrent ? m_pCurrent->width() : 0;
    const int mdiWidth = m_pHost->MdiArea() ? m_pHost->MdiArea()->width() : 0;
    // The bar keeps room for its edge and two buttons, and can grow by the whole MDI area at most.
    // With width 200, frame 192, edge 3 and buttons of 18, low is max(39, 8) = 39; an MDI area of
    // 800 allows up to 1000.
    const int low = std::max(m_rectEdge.width() + 2 * m_nButtonWidth, width() - frameWidth);
    // The inner max keeps the upper limit from falling below low, which std::clamp does not allow.
    return std::clamp(w, low, std::max(low, width() + mdiWidth));
}

void CDockingBar::DrawTrackRect()
{
    if (!m_pTrackLine) {
        // Made on the first drag and reused. It is a child of the host because the line has to
        // show outside the bar.
        m_pTrackLine = new QRubberBand(QRubberBand::Line, m_pHost);
        m_pTrackLine->setObjectName(QStringLiteral("DockingBarTrackLine"));
    }
    // The line where the edge would go, in the host's coordinates.
    const QPoint origin = mapTo(m_pHost, QPoint(0, 0));
    const int edge = m_rectEdge.width();
    // During the drag only this line moves; the bar keeps its width until EndTracking. A left bar
    // at 0 with a tracked width of 254 and an edge of 3 puts the line at 251.
    const int x = IsLeft() ? origin.x() + m_nTrackWidth - edge : origin.x() + width() - m_nTrackWidth;
    m_pTrackLine->setGeometry(x, origin.y(), edge, height());
    m_pTrackLine->show();
    m_pTrackLine->raise();
}

void CDockingBar::EndTracking(bool apply)
{
    if (!m_bTracking)
        return;
    // Cleared first: moving the focus below makes the client area lose it, and its focusOutEvent
    // would otherwise end the drag a second time.
    m_bTracking = false;
    m_pClient->releaseMouse();
    if (m_pTrackLine)
        m_pTrackLine->hide();
    if (apply) {
        m_nDockedWidth = m_nTrackWidth;
        // From now on the width is the user's, and the host's resizing no longer changes it. A
        // cancelled drag leaves both values untouched.
        m_bSized = true;
    }
    FocusCurrentPane();
    ApplyDockedWidth();
    RecalcLayout();
}

// --- CDockingFrame -----------------------------------------------------------

CDockingFrame::CDockingFrame(fw::QtMainWindow* main, int menuId) : fw::QtDockingFrame(main, menuId)
{
    setFrameShape(QFrame::StyledPanel);
    // A new frame starts collapsed.
    m_pCloseButton = new CCaptionButton(this, ID_DOCK_CLOSE, 'r', main);
    m_pExpandButton = new CCaptionButton(this, ID_DOCK_EXPAND, 't', main);
    m_pCloseButton->setToolTip(ButtonTip(ID_DOCK_CLOSE));
    m_pCloseButton->hide();
    m_pExpandButton->hide();
    SetExpandButton(1);
}

CDockingFrame::~CDockingFrame()
{
    // Covers a frame deleted without OnFrameDestroying; after that call m_pBar is already null.
    if (m_pBar)
        m_pBar->RemoveFrame(this);
    // The buttons were never children of the frame, so they are deleted here by hand.
    delete m_pCloseButton;
    delete m_pExpandButton;
}

// State 0 means the frame is expanded, so the button offers Collapse; other values offer Expand.
void CDockingFrame::SetExpandButton(int state)
{
    if (state == 0) {
        m_pExpandButton->SetCommand(ID_DOCK_COLLAPSE, 'u');
        m_pExpandButton->setToolTip(ButtonTip(ID_DOCK_COLLAPSE));
    } else {
        m_pExpandButton->SetCommand(ID_DOCK_EXPAND, 't');
        m_pExpandButton->setToolTip(ButtonTip(ID_DOCK_EXPAND));
    }
    // The button now stands for another command, so its enabled state is asked for again.
    if (m_pBar)
        m_pExpandButton->setEnabled(m_pBar->QueryCommand(m_pExpandButton->Id()).enabled);
}

void CDockingFrame::OnUpdateFrameTitle()
{
    fw::QtDockingFrame::OnUpdateFrameTitle();
    // The bar picks its current frame's title, which need not be the title of the frame that
    // changed.
    if (m_pBar)
        m_pBar->UpdateFloatingTitle();
}

void CDockingFrame::OnCaptionButton(int id)
{
    switch (id) {
    case ID_DOCK_CLOSE: CloseFrame(); break;
    case ID_DOCK_COLLAPSE:
        if (m_pBar)
            m_pBar->CollapseFrame(this, false);
        break;
    case ID_DOCK_EXPAND:
        if (m_pBar)
            m_pBar->ExpandFrame(this, true);
        break;
    default: break;
    }
}

// Makes the frame active for the host and focuses its pane, without changing the bar's current
// frame. ActivateFrame goes through the bar, which sets the current frame and then calls this;
// calling ActivateFrame from here would never end.
void CDockingFrame::Activate()
{
    if (m_pBar)
        m_pBar->UpdateFloatingTitle(this);
    OnFrameActivated();
    QWidget* pane = GetActivePane();
    QWidget* focus = QApplication::focusWidget();
    // A hidden pane is passed over, and focus already inside the pane is not moved.
    if (pane && pane->isVisible() && focus != pane && !pane->isAncestorOf(focus))
        pane->setFocus();
}

void CDockingFrame::ActivateFrame()
{
    if (m_pBar) {
        m_pBar->ActivateFrame(this);
        return;
    }
    fw::QtDockingFrame::ActivateFrame();
}

void CDockingFrame::InitialUpdateFrame(fw::Document* doc, bool makeVisible)
{
    // Passes false so that showing the frame is left to the code below.
    fw::Frame::InitialUpdateFrame(doc, false);
    // CreateFrame sets m_pBar without entering the frame in the bar's list, and this test tells
    // the first update from later ones. The first adds and shows the frame whatever makeVisible
    // says; later ones only activate it on request.
    if (m_pBar && std::find(m_pBar->Frames().begin(), m_pBar->Frames().end(), this) == m_pBar->Frames().end())
        m_pBar->AddFrame(this);
    else if (makeVisible)
        ActivateFrame();
}

bool CDockingFrame::OnCmdMsg(fw::CommandMessage& msg)
{
    // The bar is asked first because it holds the update handlers of the dock commands; what it
    // does not handle goes the usual way.
    if (m_pBar && m_pBar->OnCmdMsg(msg))
        return true;
    return fw::QtDockingFrame::OnCmdMsg(msg);
}

// Leaves the bar before destruction proceeds, while the frame is still complete.
void CDockingFrame::OnFrameDestroying()
{
    if (m_pBar)
        m_pBar->RemoveFrame(this);
}

void CDockingFrame::OnViewPressed()
{
    // A press in the pane makes its frame the current one; a frame without a bar is just reported
    // active.
    if (m_pBar)
        m_pBar->ActivateFrame(this);
    else
        OnFrameActivated();
}

// --- CDockingDocTemplate -----------------------------------------------------

fw::Frame* CDockingDocTemplate::CreateFrame(fw::QtMainWindow* main, CDockingBar* bar, fw::DocTemplate& tmpl,
                                            fw::Document* doc)
{
    // The new frame is not yet in the bar's list, so deleting it before its initial update is
    // harmless to the bar: RemoveFrame does not find it and returns.
    auto* frame = new CDockingFrame(main, tmpl.GetResourceId());
    frame->SetDocTemplate(&tmpl);
    frame->SetView(fw::CreateView(tmpl.ViewKind(), doc, frame));
    // The bar takes it in at the frame's initial update.
    frame->m_pBar = bar;
    return frame;
}
