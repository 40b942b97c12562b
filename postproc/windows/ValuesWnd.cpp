/*
 * Shows the values of a field at one point as a tree and lets its items choose what the field
 * picture draws. OnInitialUpdate builds the tree once, with m_items (definitions) and m_table
 * (tree items and markup texts) matched by index. FillValues then asks for the texts at a point,
 * stores the point in metres and opens the root; a miss closes the root instead, so an expanded
 * root stands for "values are shown". Typed coordinates come back through the item object to
 * AcceptTypedPoint and from there to FillValues. Commands on a quantity go to the field window as
 * a CPictureSwitch. The tree items hold plain text for the label editor, while drawRow paints the
 * markup over them.
 */
#include "postproc/windows/ValuesWnd.h"

#include <QApplication>
#include <QClipboard>
#include <QHelpEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <functional>

#include "foundation/FloatParse.h"
#include "foundation/MarkupText.h"
#include "foundation/NumberFormat.h"
#include "foundation/ui/MarkupControls.h"
#include "platform/core/StringTable.h"
#include "platform/core/Ui.h"
#include "platform/qt/PainterSurface.h"
#include "postproc/core/PictureSettings.h"
#include "postproc/core/ShowDoc.h"
#include "postproc/windows/FieldView.h"
#include "resources/CommandIds.h"
#include "resources/ids/ValuesIds.h"

namespace {

// The item data role for an item's key. OnInitialUpdate writes it and KeyOf reads it back, so
// identity does not depend on the text, which changes with the point.
constexpr int kKeyRole = Qt::UserRole + 0x200;

fw::Color ToColor(const QColor& c) { return fw::Rgb(c.red(), c.green(), c.blue()); }

}  // namespace

// The markup as rich text for the tooltip: scripts as <sub> and <sup>, Greek
// groups as their letters.
QString MarkupHtml(const std::string& text)
{
    // Two stacks run in step, one entry per open group: the closing tag and whether the group is
    // Greek. For example "H{-y}" becomes "H<sub>y</sub>".
    QString html;
    std::vector<QString> closers;
    std::vector<bool> greek;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '{') {
            // The character after the brace is consumed as the group's code even when it is none
            // of '+', '-' and 'g'; such a group adds no tag. A brace at the very end of the text
            // gets the code '\0'.
            const char code = i + 1 < text.size() ? text[++i] : '\0';
            closers.push_back(code == '+' ? "</sup>" : code == '-' ? "</sub>" : "");
            // Greek is inherited by nested groups, so a script inside a Greek group is still
            // converted.
            greek.push_back(code == 'g' || (!greek.empty() && greek.back()));
            html += code == '+' ? "<sup>" : code == '-' ? "<sub>" : "";
        } else if (c == '}' && !closers.empty()) {
            // A closing brace without an open group does not get here; it falls through to the
            // last branch and is shown as a character.
            html += closers.back();
            closers.pop_back();
            greek.pop_back();
        } else if (c == '&') {
            // An ampersand in the markup is dropped and has no counterpart in the tooltip.
            continue;
        } else {
            std::size_t n = 1;
            // Bytes of the form 10xxxxxx continue a UTF-8 character. They are taken together with
            // their lead byte, because converting them one at a time would give invalid
            // characters.
            while (i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80)
                ++n;
            std::string piece = text.substr(i, n);
            i += n - 1;
            if (!greek.empty() && greek.back())
                piece = GreekLetters(piece);
            // Escaping is done piece by piece, so that '<' in a text stays visible while the tags
            // added above keep their meaning.
            html += QString::fromStdString(piece).toHtmlEscaped();
        }
    }
    // Groups left open at the end of the text are closed here, innermost first, to keep the tags
    // properly nested.
    for (auto it = closers.rbegin(); it != closers.rend(); ++it)
        html += *it;
    return html;
}

namespace {

// The pen and brush of the item images.
QPen ImagePen(const QColor& c, double w = 1.2) { return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

// Draws a line from a to b with a filled head at b. The pen and brush stay set to the arrow's
// colour afterwards, so a caller that draws on must set its own.
void Arrow(QPainter& p, QPointF a, QPointF b, const QColor& c)
{
    p.setPen(ImagePen(c, 1.5));
    p.drawLine(a, b);
    const double dx = b.x() - a.x(), dy = b.y() - a.y(), len = std::hypot(dx, dy);
    // Equal end points have no direction; leaving here avoids a division by zero.
    if (len <= 0)
        return;
    const double ux = dx / len, uy = dy / len;
    QPolygonF head;
    // The head is the tip and two points 4 back along the line and 2.5 to either side. For an
    // arrow from (1, 8) to (15, 8) these are (11, 10.5) and (11, 5.5).
    head << b << QPointF(b.x() - 4 * ux - 2.5 * uy, b.y() - 4 * uy + 2.5 * ux)
         << QPointF(b.x() - 4 * ux + 2.5 * uy, b.y() - 4 * uy - 2.5 * ux);
    p.setBrush(c);
    p.drawPolygon(head);
}

// One full sine period from x = 1 to x = 15 about y = 8 with amplitude 5, so its crest lies near y
// = 3. The level lines of the peak, RMS and average images are placed against these numbers.
void Wave(QPainter& p, const QColor& c)
{
    QPainterPath path;
    path.moveTo(1, 8);
    for (int x = 1; x <= 15; ++x)
        path.lineTo(x, 8 - 5 * std::sin((x - 1) * 6.283185307179586 / 14.0));
    p.setPen(ImagePen(c));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

void Folder(QPainter& p, bool open)
{
    const QColor edge(150, 110, 30), face(240, 200, 90), inside(250, 225, 140);
    p.setPen(ImagePen(edge, 1.0));
    p.setBrush(face);
    p.drawRect(QRectF(1.5, 4.5, 13, 9));
    p.drawRect(QRectF(1.5, 2.5, 5, 2));
    // The open folder is the closed one with a slanted front drawn over it, so the front has to
    // come last.
    if (open) {
        p.setBrush(inside);
        QPolygonF lid;
        lid << QPointF(3.5, 7.5) << QPointF(15.5, 7.5) << QPointF(13.5, 13.5) << QPointF(1.5, 13.5);
        p.drawPolygon(lid);
    }
}

// Draws image i on a 16 by 16 grid. The pairs 2/3, 4/5 and 6/7 are the closed and open forms of
// one image, even for closed and odd for open; OnExpansion relies on this numbering. A number
// without a case draws nothing and leaves the image transparent.
void DrawImage(QPainter& p, int i)
{
    const QColor ink(40, 48, 60), blue(40, 110, 200), red(200, 50, 40), green(60, 150, 70), amber(230, 160, 30);
    switch (i) {
    case ValuesImage::kProbe:  // a probe touching a point
        p.setPen(ImagePen(ink, 1.5));
        p.drawLine(QPointF(14, 2), QPointF(6, 10));
        p.setBrush(amber);
        p.drawEllipse(QPointF(13, 3), 2, 2);
        p.setBrush(red);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(4, 12), 2.5, 2.5);
        break;
    case 2:
    case 3: Folder(p, i == 3); break;
    case 4:
    case 5:  // a scalar: a dot, ringed when open
        p.setPen(ImagePen(blue));
        p.setBrush(i == 4 ? blue : QColor(Qt::white));
        p.drawEllipse(QPointF(8, 8), 4, 4);
        if (i == 5) {
            p.setBrush(blue);
            p.drawEllipse(QPointF(8, 8), 1.5, 1.5);
        }
        break;
    case 6:
    case 7: Arrow(p, QPointF(2, 14), QPointF(14, 2), i == 6 ? blue : green); break;
    case ValuesImage::kXComponent: Arrow(p, QPointF(1, 8), QPointF(15, 8), red); break;
    case ValuesImage::kYComponent: Arrow(p, QPointF(8, 15), QPointF(8, 1), green); break;
    case ValuesImage::kRms:
        Wave(p, blue);
        p.setPen(ImagePen(red));
        // The RMS of a sine is its amplitude over the square root of two: 8 - 5 * 0.707 is about
        // 4.5.
        p.drawLine(QPointF(1, 4.5), QPointF(15, 4.5));
        break;
    case ValuesImage::kPeak:
        Wave(p, blue);
        p.setPen(ImagePen(red));
        p.drawLine(QPointF(1, 3), QPointF(15, 3));
        break;
    case ValuesImage::kAverage:
        Wave(p, blue);
        p.setPen(ImagePen(red));
        p.drawLine(QPointF(1, 8), QPointF(15, 8));
        break;
    case ValuesImage::kComplex:  // the complex plane
        p.setPen(ImagePen(ink, 1.0));
        p.drawLine(QPointF(1, 13), QPointF(15, 13));
        p.drawLine(QPointF(3, 15), QPointF(3, 1));
        Arrow(p, QPointF(3, 13), QPointF(13, 4), blue);
        break;
    case ValuesImage::kMomentary:  // a clock
        p.setPen(ImagePen(ink));
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(8, 8), 6.5, 6.5);
        p.drawLine(QPointF(8, 8), QPointF(8, 3.5));
        p.drawLine(QPointF(8, 8), QPointF(11.5, 9.5));
        break;
    case ValuesImage::kStresses:  // a square pulled apart
        p.setPen(ImagePen(ink));
        p.setBrush(QColor(200, 215, 235));
        p.drawRect(QRectF(5, 5, 6, 6));
        Arrow(p, QPointF(11, 8), QPointF(15.5, 8), red);
        Arrow(p, QPointF(5, 8), QPointF(0.5, 8), red);
        break;
    case ValuesImage::kStrains: {  // a sheared square
        QPolygonF s;
        s << QPointF(2, 13) << QPointF(10, 13) << QPointF(14, 3) << QPointF(6, 3);
        p.setPen(ImagePen(ink));
        p.setBrush(QColor(200, 235, 205));
        p.drawPolygon(s);
        break;
    }
    case ValuesImage::kFailure: {  // a crack
        QPolygonF s;
        s << QPointF(9, 1) << QPointF(5, 8) << QPointF(9, 8) << QPointF(6, 15);
        p.setPen(ImagePen(red, 1.8));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(s);
        break;
    }
    case ValuesImage::kMagnitude:  // a circle with its radius
        p.setPen(ImagePen(ink));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(8, 8), 6.5, 6.5);
        Arrow(p, QPointF(8, 8), QPointF(13, 4), blue);
        break;
    case ValuesImage::kAngle:  // an angle with its arc
        p.setPen(ImagePen(ink, 1.5));
        p.drawLine(QPointF(2, 14), QPointF(15, 14));
        p.drawLine(QPointF(2, 14), QPointF(12, 3));
        p.setPen(ImagePen(red));
        // The square is centred on the corner (2, 14) with radius 7. Qt counts arc angles in
        // sixteenths of a degree, and 48 degrees matches the slanted line, whose slope of 11 to 10
        // is about 47.7 degrees.
        p.drawArc(QRectF(-5, 7, 14, 14), 0, 48 * 16);
        break;
    case ValuesImage::kGradient: {  // nabla
        QPolygonF s;
        s << QPointF(2, 3) << QPointF(14, 3) << QPointF(8, 14);
        p.setPen(ImagePen(ink, 1.5));
        p.setBrush(QColor(250, 230, 180));
        p.drawPolygon(s);
        break;
    }
    default: break;
    }
}

}  // namespace

// Builds the icons in the order of their image numbers, so the position in the vector is the
// number the items use. Numbers that draw nothing still take a place, otherwise the later ones
// would shift.
std::vector<QIcon> ValuesImages()
{
    std::vector<QIcon> icons;
    for (int i = 0; i < ValuesImage::kCount; ++i) {
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::transparent);
        {
            // The painter lives in its own block so that it has finished with the pixmap before
            // the icon is made from it.
            QPainter p(&pixmap);
            p.setRenderHint(QPainter::Antialiasing);
            DrawImage(p, i);
        }
        icons.emplace_back(pixmap);
    }
    return icons;
}

// A cross with a small ring, open around the centre so that the point itself stays visible. The
// hot spot (15, 15) lies at the centre of the ring.
QCursor ValuesPickCursor()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    {
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        // The same shape is drawn twice, a wide white one below a thin black one, which keeps the
        // cursor visible on dark and on light colours.
        for (const auto& [colour, width] : {std::pair{QColor(Qt::white), 3.0}, std::pair{QColor(Qt::black), 1.0}}) {
            p.setPen(QPen(colour, width));
            p.drawLine(QPointF(15.5, 2), QPointF(15.5, 12));
            p.drawLine(QPointF(15.5, 19), QPointF(15.5, 29));
            p.drawLine(QPointF(2, 15.5), QPointF(12, 15.5));
            p.drawLine(QPointF(19, 15.5), QPointF(29, 15.5));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QPointF(15.5, 15.5), 3.5, 3.5);
        }
        p.setPen(QPen(QColor(200, 50, 40), 1.5));
        p.drawLine(QPointF(22, 9), QPointF(28, 3));  // the probe's needle
    }
    return QCursor(pixmap, 15, 15);
}

// ---------------------------------------------------------------------------
// The item object

int CValuesItemObject::BeginLabelEdit(CTreeItemRecord& record)
{
    // Gives 0 for the coordinate items and 1 for the others. The test needs the keys from kAngle
    // to kY to be contiguous; ActivateItem and EditCoordinate use the same range and must change
    // with it.
    const int key = m_wnd.KeyOf(record.item);
    return key >= ValuesKey::kAngle && key <= ValuesKey::kY ? 0 : 1;
}

void CValuesItemObject::EndLabelEdit(CTreeItemRecord& record)
{
    // No text or a blank one leaves the shown point as it was, without a message; anything else
    // goes on to be parsed.
    if (!record.text)
        return;
    const std::string text = record.text->toStdString();
    if (TrimBlanks(text).empty())
        return;
    m_wnd.AcceptTypedPoint(record.item, text);
}

void CValuesItemObject::OnUpdateCommand(fw::CommandUi& ui)
{
    // A command other than Copy is disabled when it is asked about here, and Copy needs values on
    // show.
    ui.Enable(ui.Id() == ID_EDIT_COPY && m_wnd.CanCopy());
}

void CValuesItemObject::OnCommand(int id)
{
    if (id == ID_EDIT_COPY)
        m_wnd.OnCopy();
}

// Takes the current item and tells ActivateItem whether a double click is being handled, because
// the tree itself already reacts to a double click on an item with children.
int CValuesItemObject::DefaultAction() { return m_wnd.ActivateItem(m_wnd.currentItem(), m_wnd.m_bDoubleClick); }

// ---------------------------------------------------------------------------
// CValuesWnd

CValuesWnd::CValuesWnd(FieldView* view)
    : m_pView(view),
      m_object(*this, view && view->GetFamily().DrawsLayer(CResultsFamily::PictureLayer::Tensors) ? IDR_VALUES_STRESS_MENU
                                                                                                    : IDR_VALUES_MENU)
{
    setObjectName(QStringLiteral("ValuesWnd"));
    setMinimumWidth(120);
    setDragEnabled(false);
    setEditTriggers(QAbstractItemView::EditKeyPressed);
    SetImageList(ValuesImages());
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { OnExpansion(item, true); });
    connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) { OnExpansion(item, false); });

    // The handlers ask View() each time they run instead of keeping the pointer from construction,
    // and pass nothing on when it is null.
    OnCommand(ID_POST_FIELD_PICTURE, [this] {
        if (FieldView* v = View())
            v->SendCommand(ID_POST_FIELD_PICTURE);
    });
    fw::CommandTarget::OnUpdate(ID_POST_FIELD_PICTURE, [](fw::CommandUi& ui) { ui.Enable(true); });
    OnCommandRange(ID_POST_LEGEND, ID_POST_LEGEND_CLOSE, [this](int id) {
        if (FieldView* v = View())
            v->OnLegend(id);
    });
    OnUpdateRange(ID_POST_LEGEND, ID_POST_LEGEND_CLOSE, [this](fw::CommandUi& ui) {
        FieldView* v = View();
        const fw::CommandState s = v ? v->QueryCommand(ui.Id()) : fw::CommandState{};
        ui.Enable(s.enabled);
        ui.SetCheck(s.check);
    });
    // Edit Point lies in the range of the layer toggles.
    OnCommandRange(ID_VALUES_COLOR_PLOT, ID_VALUES_TENSOR_PLOT, [this](int id) {
        // The range handler would otherwise treat this id as a layer toggle, so it is sorted out
        // first, here and in the update handler below.
        if (id == ID_VALUES_EDIT_POINT)
            OnEditPoint();
        else
            OnPlotToggle(id);
    });
    OnUpdateRange(ID_VALUES_COLOR_PLOT, ID_VALUES_TENSOR_PLOT, [this](fw::CommandUi& ui) {
        if (ui.Id() == ID_VALUES_EDIT_POINT)
            ui.Enable(true);
        else
            OnUpdatePlotToggle(ui);
    });
    OnCommand(ID_POST_VALUES_CLOSE, [this] {
        if (FieldView* v = View())
            v->SendCommand(ID_POST_VALUES_CLOSE);
    });
    fw::CommandTarget::OnUpdate(ID_POST_VALUES_CLOSE, [](fw::CommandUi& ui) { ui.Enable(true); });
}

CValuesWnd::~CValuesWnd()
{
    // The field window's pointer is cleared only while it still names this window; if it already
    // names another, both the pointer and the picking are left alone.
    if (FieldView* v = View(); v && v->m_pValuesWnd == this) {
        v->m_pValuesWnd = nullptr;
        // The picture's point picking ends with its window (unless another
        // window has been opened meanwhile).
        QPointer<FieldView> view(v);
        // The call runs from the event loop, after this destructor has returned. With the field
        // window as context the timer is dropped if that window is destroyed first.
        QTimer::singleShot(0, v, [view] {
            if (view && !view->m_pValuesWnd)
                view->OnLocalValues(ID_POST_VALUES_END);
        });
    }
}

ShowDoc* CValuesWnd::Document() const
{
    FieldView* v = View();
    return v ? v->GetDocument() : nullptr;
}

const CResultsFamily& CValuesWnd::Family() const
{
    const FieldView* v = View();
    // Without a field window the scalar family stands in, so callers get a usable reference and
    // need no check.
    return v ? v->GetFamily() : ScalarResultsFamily();
}

void CValuesWnd::OnInitialUpdate()
{
    // The tree is built once. The flag is set after the document check, so a call without a
    // document leaves a later one free to build it.
    if (m_bBuilt)
        return;
    ShowDoc* doc = Document();
    if (!doc)
        return;
    m_bBuilt = true;
    CTreeViewEx::OnInitialUpdate();
    // Rows high enough for scripts: the markup's height over the plain text's.
    {
        // A one-pixel image is enough here, since the markup is only measured and not drawn. The
        // sample has a subscript and a superscript, so it reaches both below and above plain text.
        QImage probe(1, 1, QImage::Format_ARGB32_Premultiplied);
        fw::PainterSurface surface(&probe);
        CMarkupText markup;
        markup.Create("H{-y}{+2}", &surface, MarkupScreenFontOf(this));
        surface.Suspend();
        const int plain = fontMetrics().height();
        const int normal = std::max(plain, iconSize().height()) + 2;
        // The markup's height less 6 is compared with the plain height and only the excess is
        // added. With a plain height of 15, icons of 16 and markup of 25 the row is 18 + 4 + 2 =
        // 24.
        m_nItemHeight = normal + std::max(0, markup.Height() - 6 - plain) + 2;
    }
    m_items = ValuesTreeItems(*doc);
    const std::vector<std::string> texts = ValuesStartTexts(*doc, m_items);
    m_table.clear();
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        const CValuesItem& def = m_items[i];
        // A parent is looked up by its index among the entries already made, so ValuesTreeItems
        // has to list parents before their children.
        QTreeWidgetItem* parent = def.parent >= 0 ? m_table[static_cast<std::size_t>(def.parent)].item : nullptr;
        QTreeWidgetItem* item = InsertItem(&m_object, QString(), def.image, def.image, parent);
        item->setData(0, kKeyRole, def.key);
        item->setSizeHint(0, QSize(-1, m_nItemHeight));
        // The control's own text is drawn over by the markup.
        item->setForeground(0, QBrush(Qt::transparent));
        // One entry is added per definition, in the same order; the functions below use an index
        // found in one list for the other.
        m_table.push_back({item, std::string()});
    }
    SetTexts(texts);
    if (QTreeWidgetItem* root = RootItem()) {
        // The root starts closed, which means that no values are shown yet: Copy is off and
        // RefreshValues does nothing until a point has been filled in.
        root->setExpanded(false);
        setCurrentItem(root);
    }
}

// Stores the markup for drawing and its stripped form as the item's own text. If fewer texts than
// items are given, the remaining items keep theirs.
void CValuesWnd::SetTexts(const std::vector<std::string>& texts)
{
    for (std::size_t i = 0; i < m_table.size() && i < texts.size(); ++i) {
        m_table[i].text = texts[i];
        m_table[i].item->setText(0, QString::fromStdString(StripMarkup(texts[i])));
    }
}

int CValuesWnd::IndexOf(const QTreeWidgetItem* item) const
{
    for (std::size_t i = 0; i < m_table.size(); ++i)
        if (m_table[i].item == item)
            return static_cast<int>(i);
    return -1;
}

QTreeWidgetItem* CValuesWnd::ItemOfKey(int key) const
{
    // When several items carry the same key, the first one in tree order is returned.
    for (const Entry& e : m_table)
        if (KeyOf(e.item) == key)
            return e.item;
    return nullptr;
}

int CValuesWnd::KeyOf(const QTreeWidgetItem* item) const
{
    // A null item counts as a heading, so callers may pass currentItem() or itemAt() unchecked.
    return item ? item->data(0, kKeyRole).toInt() : ValuesKey::kHeading;
}

std::string CValuesWnd::StoredText(const QTreeWidgetItem* item) const
{
    const int i = IndexOf(item);
    return i < 0 ? std::string("!Item not found") : m_table[static_cast<std::size_t>(i)].text;
}

// Tells whether the item is the quantity now shown by the colour map; drawRow and the tooltip then
// use blue. It is worked out from the picture's settings at each call, so there is no state here
// to keep in step.
bool CValuesWnd::IsBlue(const QTreeWidgetItem* item) const
{
    const FieldView* v = View();
    if (!v || !(v->picture.plotFlags & PlotFlags::kColorMap))
        return false;
    const int key = KeyOf(item);
    // The phase line of the potential's complex value shares its key with no quantity.
    const int i = IndexOf(item);
    if (i >= 0 && m_items[static_cast<std::size_t>(i)].text == CValuesItem::Text::Caption)
        return false;
    return IsQuantityKey(Family(), key) && key == v->picture.quantity;
}

// ---------------------------------------------------------------------------
// Filling

void CValuesWnd::FillValues(double x, double y)
{
    // The coordinates are in the document's current length unit. The window needs its document and
    // a built tree, otherwise the call does nothing.
    ShowDoc* doc = Document();
    QTreeWidgetItem* root = RootItem();
    if (!doc || !root)
        return;
    std::vector<std::string> texts;
    // The present texts are handed over as the starting values, and the list has the length and
    // order of m_items.
    for (const Entry& e : m_table)
        texts.push_back(e.text);
    if (ValuesTextsAt(*doc, m_items, x, y, texts)) {
        // The point is kept in metres so that it survives a change of the length unit. With 1000
        // units per metre an x of 25 is stored as 0.025, and after a change to 100 units per metre
        // RefreshValues asks for 2.5. A factor that is not positive counts as 1.
        const double perMetre = doc->UnitsPerMetre() > 0.0 ? doc->UnitsPerMetre() : 1.0;
        m_lastX = x / perMetre;
        m_lastY = y / perMetre;
        // The texts must be set before the root is opened: OnExpansion closes the root again as
        // long as its text is the one for a miss.
        SetTexts(texts);
        const bool opening = !root->isExpanded();
        if (opening) {
            // When the root opens, the headings below it are opened first; value items with
            // children are left as they are. A root that is already open keeps the branches as the
            // user arranged them.
            for (std::size_t i = 0; i < m_table.size(); ++i)
                if (!IsValueKey(m_items[i].key) && m_table[i].item->childCount() > 0)
                    m_table[i].item->setExpanded(true);
            root->setExpanded(true);
        }
        if (m_firstVisible) {
            // Brings back the scroll position noted at the last miss, once, because closing the
            // root had lost it.
            scrollToItem(m_firstVisible, QAbstractItemView::PositionAtTop);
            m_firstVisible = nullptr;
        }
    } else {
        // The topmost item has to be noted before the root closes and the rows below it disappear.
        m_firstVisible = itemAt(QPoint(2, 2));
        // This text is also the mark of a miss that OnExpansion compares with, so both places must
        // load the same string.
        m_table[0].text = LoadListItem(IDS_VALUES_ROOT, 1);
        root->setText(0, QString::fromStdString(m_table[0].text));
        root->setExpanded(false);
        setCurrentItem(root);
    }
    viewport()->update();
    // update() only schedules painting, while repaint() paints at once, without waiting for the
    // event loop.
    viewport()->repaint();
}

// Fills the last point in again, for instance with a new length unit. A closed root means that
// there are no values to refresh.
void CValuesWnd::RefreshValues()
{
    ShowDoc* doc = Document();
    QTreeWidgetItem* root = RootItem();
    if (!doc || !root || !root->isExpanded())
        return;
    FillValues(m_lastX * doc->UnitsPerMetre(), m_lastY * doc->UnitsPerMetre());
}

void CValuesWnd::OnExpansion(QTreeWidgetItem* item, bool expanded)
{
    if (expanded && item == RootItem() &&
        QString::fromStdString(m_table[0].text)
                .compare(QString::fromStdString(LoadListItem(IDS_VALUES_ROOT, 1)), Qt::CaseInsensitive) == 0) {
        item->setExpanded(false);  // no values to show after a miss
        return;
    }
    const int image = GetItemImage(item);
    if (image == 2 || image == 4 || image == 6 || image == 3 || image == 5 || image == 7) {
        // Rounds down to the closed image of the pair. Image 5 gives 4, so expanding shows 5 and
        // collapsing shows 4; images outside the three pairs do not change.
        const int even = image - (image % 2 ? 1 : 0);
        const int shown = expanded ? even + 1 : even;
        SetItemImage(item, shown, shown);
    }
}

// ---------------------------------------------------------------------------
// Activation and editing

int CValuesWnd::ActivateItem(QTreeWidgetItem* item, bool doubleClick)
{
    // Returns 1 when the item was acted on and 0 when nothing was done here. The order matters: a
    // quantity with children is put on the colour map, not expanded, unless it was double-clicked.
    if (!item)
        return 0;
    if (doubleClick && item->childCount() > 0)
        return 0;  // the control expands or collapses it
    const int key = KeyOf(item);
    const int i = IndexOf(item);
    const bool caption = i >= 0 && m_items[static_cast<std::size_t>(i)].text == CValuesItem::Text::Caption;
    if (IsQuantityKey(Family(), key) && !caption) {
        if (FieldView* v = View()) {
            CPictureSwitch sw;
            sw.mask = PlotFlags::kColorMap;
            sw.quantity = key;
            v->SetPicture(sw);
        }
        viewport()->update();
        return 1;
    }
    if (key >= ValuesKey::kAngle && key <= ValuesKey::kY) {
        EditCoordinate(item);
        return 1;
    }
    if (item->childCount() > 0) {
        item->setExpanded(!item->isExpanded());
        return 1;
    }
    return 0;
}

void CValuesWnd::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The flag is true only while the base handler runs, so DefaultAction sees it when it is
    // reached from a double click and not when it is reached in another way.
    m_bDoubleClick = true;
    CTreeViewEx::mouseDoubleClickEvent(event);
    m_bDoubleClick = false;
}

bool CValuesWnd::EditCoordinate(QTreeWidgetItem* item)
{
    const int key = KeyOf(item);
    if (key < ValuesKey::kAngle || key > ValuesKey::kY)
        return false;
    return EditLabel(item);
}

bool CValuesWnd::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    const bool opened = CTreeViewEx::edit(index, trigger, event);
    if (opened)
        if (QLineEdit* editor = EditControl()) {
            // The editor offers the point as a pair, in the current unit.
            const ShowDoc* doc = Document();
            const double perMetre = doc ? doc->UnitsPerMetre() : 1.0;
            // The stored point is turned back from metres into the current unit, and the item's
            // key decides how the pair is written. This replaces the item's display text, with
            // which the editor was opened.
            const std::string text =
                EditPointText(KeyOf(itemFromIndex(index)), m_lastX * perMetre, m_lastY * perMetre);
            editor->setText(QString::fromStdString(text));
            editor->selectAll();
            // Up and Down end the edit as Enter does.
            editor->installEventFilter(this);
        }
    return opened;
}

bool CValuesWnd::eventFilter(QObject* watched, QEvent* event)
{
    // Only the open label editor is watched; its other keys go on to the base class.
    if (event->type() == QEvent::KeyPress && watched == EditControl()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            // Return is sent synchronously, so the event may live on the stack. Returning true
            // then swallows the original arrow key. The Return itself passes this filter
            // untouched, as it is neither Up nor Down.
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(watched, &enter);
            return true;
        }
    }
    return CTreeViewEx::eventFilter(watched, event);
}

bool CValuesWnd::AcceptTypedPoint(QTreeWidgetItem* item, const std::string& text)
{
    // The result tells whether the text could be read as a pair, not whether there were values at
    // the point: FillValues may still have shown a miss.
    double a = 0.0, b = 0.0;
    if (!ParsePointText(text, a, b)) {
        fw::ShowMessageId(IDS_VALUES_BAD_POINT, fw::MbOk | fw::MbIconWarning);
        // The edit is opened again with what the user typed, trimmed, so that a slip can be
        // corrected without typing the pair anew.
        EditLabelLater(item, QString::fromStdString(std::string(TrimBlanks(text))));
        return false;
    }
    double x = 0.0, y = 0.0;
    // What the two numbers mean depends on the item that was edited, so its key goes along with
    // them; x and y come out in the current length unit.
    PointOfTypedPair(KeyOf(item), a, b, x, y);
    FillValues(x, y);
    // The mouse goes onto the point when the picture shows it.
    FieldView* v = View();
    if (v && v->isVisible() && v->viewport()->isVisible()) {
        const CRect2f r = v->GetVisibleRect();
        // The rectangle's corners may come in either order, hence the minimum and maximum on both
        // axes.
        if (!r.IsEmpty() && x >= std::min(r.x0, r.x1) && x <= std::max(r.x0, r.x1) && y >= std::min(r.y0, r.y1) &&
            y <= std::max(r.y0, r.y1)) {
            const CPointI p = v->WorldToClient(CPointF(static_cast<float>(x), static_cast<float>(y)));
            const QPoint client = v->ClientFromLogical(fw::Point{p.x, p.y});
            // The mouse is moved only while the picture's own window is the active one, so it does
            // not jump when the user is working elsewhere.
            if (QApplication::activeWindow() && v->window() == QApplication::activeWindow())
                QCursor::setPos(v->viewport()->mapToGlobal(client));
        }
    }
    return true;
}

void CValuesWnd::OnEditPoint()
{
    const ShowDoc* doc = Document();
    QTreeWidgetItem* root = RootItem();
    if (!doc || !root)
        return;
    // Polar coordinates start with the radius and Cartesian ones with x; either item accepts the
    // whole pair.
    const int key = doc->IsPolar() ? ValuesKey::kRadius : ValuesKey::kX;
    if (!root->isExpanded())
        root->setExpanded(true);
    QTreeWidgetItem* item = ItemOfKey(key);
    if (!item)
        return;
    // The item's parent is opened as well, so that the row to be edited is visible.
    if (item->parent() && !item->parent()->isExpanded())
        item->parent()->setExpanded(true);
    EditCoordinate(item);
}

// ---------------------------------------------------------------------------
// Commands

bool CValuesWnd::CanCopy() const
{
    const QTreeWidgetItem* root = RootItem();
    return root && root->isExpanded();
}

std::string CValuesWnd::CopyText() const
{
    // Walks the tree from the root and gives one plain line for each value item in an open branch.
    // A closed value item still gives its own line but not those of its children.
    std::string out;
    bool first = true;
    std::function<void(const QTreeWidgetItem*)> visit = [&](const QTreeWidgetItem* item) {
        // Index 0 is the root and -1 an item outside the table; neither is copied.
        if (IsValueKey(KeyOf(item)) && IndexOf(item) > 0) {
            // The line break goes before each line but the first, so the text does not end with
            // one.
            if (!first)
                out += "\r\n";
            out += StripMarkup(StoredText(item));
            first = false;
        }
        if (item->isExpanded())
            for (int i = 0; i < item->childCount(); ++i)
                visit(item->child(i));
    };
    if (const QTreeWidgetItem* root = RootItem())
        visit(root);
    return out;
}

void CValuesWnd::OnCopy()
{
    if (!CanCopy())
        return;
    if (QClipboard* clipboard = QApplication::clipboard())
        clipboard->setText(QString::fromStdString(CopyText()));
}

namespace {

struct Layer {
    int flag = 0;   // the plot flag; 0 none in this family
    int kind = -1;  // the item's kind for the layer; -1 none
};

}  // namespace

void CValuesWnd::OnUpdatePlotToggle(fw::CommandUi& ui)
{
    const FieldView* v = View();
    QTreeWidgetItem* item = currentItem();
    const int i = IndexOf(item);
    const int key = KeyOf(item);
    const CResultsFamily& family = Family();
    // This holds only with a field window, so the cases below may read the picture's settings once
    // it is true. Captions are excluded, as in IsBlue and ActivateItem.
    const bool quantity = v && i >= 0 && IsQuantityKey(family, key) &&
                          m_items[static_cast<std::size_t>(i)].text != CValuesItem::Text::Caption;
    const int flags = v ? v->picture.plotFlags : 0;
    bool enabled = false, checked = false;
    switch (ui.Id()) {
    case ID_VALUES_COLOR_PLOT:
        enabled = quantity;
        checked = quantity && (flags & PlotFlags::kColorMap) && v->picture.quantity == key;
        break;
    case ID_VALUES_VECTOR_PLOT: {
        // A kind of -1 means that the quantity has no vector form, which disables the command.
        const int kind = quantity ? ValuesVectorKind(family, key) : -1;
        const int flag = family.LayerFlag(CResultsFamily::PictureLayer::Vectors);
        enabled = kind >= 0;
        // The check needs both the layer and this very kind. When vectors of another quantity are
        // shown it is off, and the command then switches to this kind instead of hiding the layer.
        checked = enabled && (flags & flag) && v->picture.vectorKind == kind;
        break;
    }
    case ID_VALUES_EQUILINES: {
        // A flag of 0 means that the family has no such layer, so the command is disabled there.
        const int flag = family.LayerFlag(CResultsFamily::PictureLayer::FieldLines);
        enabled = quantity && flag != 0;
        checked = enabled && (flags & flag);
        break;
    }
    case ID_VALUES_TENSOR_PLOT: {
        const int kind = quantity ? ValuesTensorKind(family, key) : -1;
        enabled = kind >= 0;
        checked = enabled && (flags & PlotFlags::kStressTensors) && v->picture.tensorKind == kind;
        break;
    }
    case ID_VALUES_DEFORMED_BOUNDARY:
    case ID_VALUES_DEFORMED_SHAPE: {
        const int flag = ui.Id() == ID_VALUES_DEFORMED_BOUNDARY ? PlotFlags::kStressDeformedBoundary
                                                                : PlotFlags::kStressDeformedShape;
        enabled = quantity && family.DrawsLayer(CResultsFamily::PictureLayer::DeformedShape);
        checked = enabled && (flags & flag);
        break;
    }
    default: break;
    }
    ui.Enable(enabled);
    ui.SetCheck(checked ? 1 : 0);
}

void CValuesWnd::OnPlotToggle(int id)
{
    FieldView* v = View();
    if (!v)
        return;
    // The state is worked out by the update handler itself, so a command cannot act on a state
    // other than the one the menu shows, and a disabled one does nothing.
    fw::CommandUi state(id);
    OnUpdatePlotToggle(state);
    if (!state.State().enabled)
        return;
    // A checked command switches its layer off. The mask names the layer and -1 asks for it to go,
    // while any other value says what to show: on a quantity already on the colour map the value
    // is -1, on another one its key.
    const bool on = state.State().check != 0;
    const int key = KeyOf(currentItem());
    const CResultsFamily& family = Family();
    CPictureSwitch sw;
    switch (id) {
    case ID_VALUES_COLOR_PLOT:
        sw.mask = PlotFlags::kColorMap;
        sw.quantity = on ? -1 : key;
        break;
    case ID_VALUES_VECTOR_PLOT:
        sw.mask = family.LayerFlag(CResultsFamily::PictureLayer::Vectors);
        sw.vectorKind = on ? -1 : ValuesVectorKind(family, key);
        break;
    case ID_VALUES_EQUILINES:
        sw.mask = family.LayerFlag(CResultsFamily::PictureLayer::FieldLines);
        sw.lines = on ? -1 : 1;
        break;
    case ID_VALUES_TENSOR_PLOT:
        sw.mask = PlotFlags::kStressTensors;
        sw.tensorKind = on ? -1 : ValuesTensorKind(family, key);
        break;
    case ID_VALUES_DEFORMED_BOUNDARY:
        sw.mask = PlotFlags::kStressDeformedBoundary;
        sw.lines = on ? -1 : 1;
        break;
    case ID_VALUES_DEFORMED_SHAPE:
        sw.mask = PlotFlags::kStressDeformedShape;
        sw.shape = on ? -1 : 1;
        break;
    default: return;
    }
    v->SetPicture(sw);
    // Only a change of the colour map can move the blue mark to another item, so the other layers
    // need no repaint of the tree.
    if (sw.mask & PlotFlags::kColorMap)
        viewport()->update();
}

// ---------------------------------------------------------------------------
// Drawing and the tooltip

QRect CValuesWnd::TextRect(const QModelIndex& index) const
{
    // The text starts 6 pixels after the icon: a row from x = 20 with icons of 16 has its text at
    // 42. drawRow and the tooltip both use this rectangle, so the fit test agrees with what is
    // painted.
    const QRect row = visualRect(index);
    const int left = row.left() + iconSize().width() + 6;
    return QRect(left, row.top(), std::max(0, row.right() - left), row.height());
}

void CValuesWnd::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The item's own text is kept for the label editor and drawn by the
    // markup below; the control must not draw it as well, neither in the
    // item's (transparent) colour nor in the selected row's colour.
    QStyleOptionViewItem row(option);
    row.palette.setBrush(QPalette::HighlightedText, Qt::transparent);
    CTreeViewEx::drawRow(painter, row, index);
    const QTreeWidgetItem* item = itemFromIndex(index);
    const int i = IndexOf(item);
    if (i < 0)
        return;
    const QRect text = TextRect(index);
    if (text.width() <= 0 || text.height() <= 0)
        return;
    // Blue takes precedence over the selection colour, so the mapped quantity stays recognisable
    // when selected. A selected row uses the highlighted colour only while the tree has the focus.
    QColor colour = palette().color(QPalette::Text);
    if (IsBlue(item))
        colour = QColor(0, 0, 255);
    else if (selectionModel() && selectionModel()->isSelected(index))
        colour = palette().color(hasFocus() ? QPalette::HighlightedText : QPalette::Text);
    // The image reaches from the text's left edge to the right edge of the viewport and is at
    // least one pixel in size, since a painter cannot work on an empty image. Being transparent,
    // it lets the row's background show through.
    QImage image(QSize(viewport()->width() - text.left() + 1, text.height()).expandedTo(QSize(1, 1)),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        fw::PainterSurface surface(&image);
        CMarkupText markup;
        const fw::Rect r = markup.Create(m_table[static_cast<std::size_t>(i)].text, &surface, MarkupScreenFontOf(this));
        surface.SetBkMode(fw::BkMode::Transparent);
        surface.SetTextColor(ToColor(colour));
        // Centres the markup in the row, never above its top, and shifts it by r.top because the
        // bounds need not start at 0. For a height of 24 and bounds from -2 to 18 the offset is 2
        // + 2 + 3 = 7.
        markup.Draw(surface, 0, std::max(0, (text.height() - (r.bottom - r.top)) / 2) - r.top + 3);
        surface.Suspend();
    }
    painter->drawImage(text.topLeft(), image);
}

bool CValuesWnd::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        QTreeWidgetItem* item = itemAt(help->pos());
        const int i = IndexOf(item);
        // No item under the mouse: a tooltip still on show is removed, and the event is marked as
        // ignored.
        if (i < 0) {
            QToolTip::hideText();
            event->ignore();
            return true;
        }
        const std::string& text = m_table[static_cast<std::size_t>(i)].text;
        const QRect rect = TextRect(indexFromItem(item));
        // The width is measured with the same font as in drawRow, again on a one-pixel image.
        QImage probe(1, 1, QImage::Format_ARGB32_Premultiplied);
        int width = 0;
        {
            fw::PainterSurface surface(&probe);
            CMarkupText markup;
            markup.Create(text, &surface, MarkupScreenFontOf(this));
            width = markup.Width();
            surface.Suspend();
        }
        // Only an item that does not fit shows its whole text.
        if (rect.left() + width + 4 <= viewport()->width()) {
            QToolTip::hideText();
            return true;
        }
        QString html = MarkupHtml(text);
        if (IsBlue(item))
            html = QStringLiteral("<span style=\"color:#0000ff\">") + html + QStringLiteral("</span>");
        // The nobr tag keeps the value on one line. The rectangle makes Qt hide the tooltip as
        // soon as the mouse leaves the item's text.
        QToolTip::showText(help->globalPos(), QStringLiteral("<nobr>") + html + QStringLiteral("</nobr>"), viewport(),
                           rect);
        return true;
    }
    return CTreeViewEx::viewportEvent(event);
}
