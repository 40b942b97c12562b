// Controls from templates, lookups, focus, notifications by id and data
// exchange; what the controls show and hold is in ControlHostValues.cpp.
#include "platform/qt/ControlHost.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTreeWidget>

#include <algorithm>
#include <map>

#include "platform/qt/Control.h"
#include "platform/qt/DialogData.h"
#include "platform/qt/DialogUnits.h"
#include "platform/qt/QtText.h"

namespace fw {

namespace {

// The dynamic property under which a host's widget carries the pointer to its ControlHost; Of()
// reads it back.
const char* const kHostProperty = "fwControlHost";

std::map<std::string, ControlFactory>& ControlClasses()
{
    // Made on first use, so classes can be registered from static initialisers in any order.
    static std::map<std::string, ControlFactory> classes;
    return classes;
}

// Kinds that take the focus unless the template says otherwise. MakeWidget gives the remaining
// kinds focus only when they have StyleTabStop.
bool IsFocusKind(ControlKind k)
{
    switch (k) {
    case ControlKind::Edit:
    case ControlKind::PushButton:
    case ControlKind::CheckBox:
    case ControlKind::RadioButton:
    case ControlKind::ComboBox:
    case ControlKind::ListBox:
    case ControlKind::CheckListBox:
    case ControlKind::TreeView:
    case ControlKind::ListView:
    case ControlKind::Custom: return true;
    default: return false;
    }
}

}  // namespace

// The event filter and the receiver of the controls' signals: one per host,
// so that everything it connected goes when the host goes.
class ControlHost::Filter : public QObject {
public:
    explicit Filter(ControlHost& host) : m_host(host) {}
    bool eventFilter(QObject* watched, QEvent* event) override { return m_host.FilterEvent(watched, event); }

    ControlHost& m_host;
    // Kept so that UpdateRadioGroups can delete the old groups before it builds new ones.
    std::vector<QButtonGroup*> m_radioGroups;
};

void RegisterControlClass(const std::string& className, ControlFactory factory)
{
    // Registering a name again replaces its factory.
    ControlClasses()[className] = std::move(factory);
}

ControlHost::ControlHost(QWidget& self) : m_self(self), m_filter(std::make_unique<Filter>(*this))
{
    // Stored as void* made from a ControlHost*, so readers must cast back to exactly ControlHost*.
    m_self.setProperty(kHostProperty, QVariant::fromValue(static_cast<void*>(this)));
}

ControlHost::~ControlHost()
{
    // Control objects may outlive the host. With their pointers cleared, their own destructors do
    // not call back into it.
    for (ControlInfo& info : m_controls)
        if (info.attached) {
            info.attached->m_widget = nullptr;
            info.attached->m_host = nullptr;
        }
    // The widget is still used here, so it must outlive its host.
    m_self.setProperty(kHostProperty, QVariant());
    // The controls go now, while the host can still answer for them; the
    // filter (and every connection it received) after them.
    std::vector<ControlInfo> controls;
    // The list is emptied before the widgets are deleted: an event or signal sent during deletion
    // then finds no record in FilterEvent or in Connect's deliver and goes no further.
    controls.swap(m_controls);
    for (ControlInfo& info : controls)
        delete info.widget;
    m_filter.reset();
}

ControlHost* ControlHost::Of(const QWidget* widget)
{
    // First looks for a host that has `widget` itself as a control. A host further out can match
    // when a nearer one does not know the widget; the search ends at the enclosing window.
    for (const QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
        const QVariant v = w->property(kHostProperty);
        if (v.isValid())
            if (auto* host = static_cast<ControlHost*>(v.value<void*>()); host && host->FindControl(widget))
                return host;
        if (w->isWindow())
            break;
    }
    // `widget` may sit inside a control (the edit of a combo box).
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QWidget* parent = w->parentWidget();
        if (!parent)
            break;
        const QVariant v = parent->property(kHostProperty);
        // The nearest host, without asking whether it knows the widget. A caller that needs a
        // record must still check FindControl.
        if (v.isValid())
            return static_cast<ControlHost*>(v.value<void*>());
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Making controls

void ControlHost::CreateControls(const DialogTemplate& tmpl)
{
    // Finishing waits until all controls exist, because radio groups, buddies and tab order depend
    // on a control's neighbours.
    for (const ControlTemplate& c : tmpl.controls)
        AddControl(c, false);
    FinishControls();
}

// Makes the widget for a template entry and sets its name, focus policy and enabled state.
// Position, signals, list items and visibility are left to AddControl.
QWidget* ControlHost::MakeWidget(const ControlTemplate& c)
{
    const QString text = ToQ(c.caption.Resolve());
    QWidget* w = nullptr;
    switch (c.kind) {
    case ControlKind::Static: {
        auto* label = new QLabel(&m_self);
        // Without this QLabel would guess the format and could take a caption with angle brackets
        // for rich text.
        label->setTextFormat(Qt::PlainText);
        label->setText(text);
        label->setWordWrap(true);
        Qt::Alignment align = Qt::AlignTop;
        // Right wins over centre when both styles are set.
        align |= (c.style & StyleRight) ? Qt::AlignRight : (c.style & StyleCenter) ? Qt::AlignHCenter : Qt::AlignLeft;
        label->setAlignment(align);
        if (c.style & (StyleBorder | StyleSunken))
            label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        w = label;
        break;
    }
    case ControlKind::Icon: {
        auto* label = new QLabel(&m_self);
        QIcon icon = QApplication::windowIcon();
        if (icon.isNull())
            icon = QIcon(QStringLiteral(":/images/icon-32.png"));
        label->setPixmap(icon.pixmap(32, 32));
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        w = label;
        break;
    }
    case ControlKind::Frame: {
        auto* frame = new QFrame(&m_self);
        // The height is tested first: 100 by 1 becomes a horizontal line, 1 by 50 a vertical one,
        // 100 by 50 a sunken panel, and 2 by 2 still a horizontal line.
        frame->setFrameStyle((c.cy <= 2 ? QFrame::HLine : c.cx <= 2 ? QFrame::VLine : QFrame::Panel) | QFrame::Sunken);
        w = frame;
        break;
    }
    case ControlKind::GroupBox: {
        // A group box only frames other controls: it takes no clicks, so the
        // controls it lies over (those before it in window order, which Qt
        // stacks under it) still get the mouse.
        auto* group = new QGroupBox(text, &m_self);
        group->setAttribute(Qt::WA_TransparentForMouseEvents);
        w = group;
        break;
    }
    case ControlKind::Edit:
        if (c.style & StyleMultiline) {
            auto* edit = new QPlainTextEdit(&m_self);
            edit->setPlainText(text);
            edit->setReadOnly(c.style & StyleReadOnly);
            // Otherwise Tab would be typed into the text and the keyboard could not leave the
            // field with it.
            edit->setTabChangesFocus(true);
            w = edit;
        } else {
            auto* edit = new QLineEdit(text, &m_self);
            edit->setReadOnly(c.style & StyleReadOnly);
            if (c.style & StylePassword)
                edit->setEchoMode(QLineEdit::Password);
            if (c.style & StyleRight)
                edit->setAlignment(Qt::AlignRight);
            else if (c.style & StyleCenter)
                edit->setAlignment(Qt::AlignHCenter);
            // The pattern also matches empty text, so the field can be cleared. The edit owns the
            // validator.
            if (c.style & StyleNumber)
                edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
            w = edit;
        }
        break;
    case ControlKind::PushButton: {
        auto* button = new QPushButton(text, &m_self);
        // A focused push button takes Enter, as the dialog's default does.
        button->setAutoDefault(true);
        button->setDefault(c.style & StyleDefault);
        w = button;
        break;
    }
    case ControlKind::CheckBox: {
        auto* box = new QCheckBox(text, &m_self);
        box->setTristate(c.style & StyleThreeState);
        w = box;
        break;
    }
    case ControlKind::RadioButton: {
        auto* radio = new QRadioButton(text, &m_self);
        radio->setAutoExclusive(false);  // the groups of the template decide
        w = radio;
        break;
    }
    case ControlKind::ComboBox: {
        auto* combo = new QComboBox(&m_self);
        // Editable unless the style asks for a plain drop-down list; the line edit that other
        // methods look for exists in the editable case alone.
        combo->setEditable(!(c.style & StyleDropDownList));
        combo->setInsertPolicy(QComboBox::NoInsert);
        // What the user types is what the box holds: no completion from the
        // list (0.0001 would become an offered 0.00018, a new name "Wa" an
        // offered "Wall"); the drop-down still offers the list.
        if (combo->isEditable())
            combo->setCompleter(nullptr);
        // The template height is counted at 8 units a row, with at least five rows: a height of
        // 100 shows 12, a height of 14 still shows 5.
        combo->setMaxVisibleItems(std::max(5, c.cy / 8));
        w = combo;
        break;
    }
    case ControlKind::ListBox:
    case ControlKind::CheckListBox: {
        auto* list = new QListWidget(&m_self);
        list->setSelectionMode((c.style & StyleExtendedSel) ? QAbstractItemView::ExtendedSelection
                               : (c.style & StyleMultiSelect) ? QAbstractItemView::MultiSelection
                                                                : QAbstractItemView::SingleSelection);
        // Uniform sizes let the list measure one row for all, which owner-drawn rows of differing
        // heights would break.
        list->setUniformItemSizes(!(c.style & StyleOwnerDraw));
        w = list;
        break;
    }
    case ControlKind::ProgressBar: {
        auto* bar = new QProgressBar(&m_self);
        bar->setRange(0, 100);
        bar->setValue(0);
        bar->setTextVisible(false);
        w = bar;
        break;
    }
    case ControlKind::TreeView:
    case ControlKind::ListView: {
        auto* tree = new QTreeWidget(&m_self);
        tree->setHeaderHidden(c.kind == ControlKind::TreeView);
        tree->setRootIsDecorated(c.kind == ControlKind::TreeView);
        w = tree;
        break;
    }
    case ControlKind::Custom: {
        const auto it = ControlClasses().find(c.className);
        if (it != ControlClasses().end())
            w = it->second(&m_self);
        // An unregistered class, or a factory that returned null, leaves a sunken frame in its
        // place, so the control still has a widget and a record.
        if (!w) {
            auto* frame = new QFrame(&m_self);
            frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            w = frame;
        }
        // Holds even if a factory ignored the parent it was given: geometry and the lookups that
        // climb parents rely on it.
        w->setParent(&m_self);
        break;
    }
    }

    w->setObjectName(QStringLiteral("ctl%1").arg(c.id));
    // StyleNoTabStop still lets a click give the focus, but Tab passes the control by. A kind
    // outside IsFocusKind takes no focus at all without StyleTabStop.
    if (IsFocusKind(c.kind))
        w->setFocusPolicy((c.style & StyleNoTabStop) ? Qt::ClickFocus : Qt::StrongFocus);
    else
        w->setFocusPolicy((c.style & StyleTabStop) ? Qt::StrongFocus : Qt::NoFocus);
    if (c.style & StyleDisabled)
        w->setEnabled(false);
    return w;
}

// Adds a control after the template's own, at the end of the window order. FinishControls then
// works over the whole list, since the newcomer may join the last radio group or become a label's
// buddy.
QWidget* ControlHost::CreateControl(const ControlTemplate& control, bool pixels)
{
    QWidget* w = AddControl(control, pixels);
    FinishControls();
    return w;
}

QWidget* ControlHost::AddControl(const ControlTemplate& control, bool pixels)
{
    QWidget* w = MakeWidget(control);
    ControlInfo info;
    info.id = control.id;
    info.kind = control.kind;
    info.style = control.style;
    info.widget = w;
    // The record must be in the list before the filter and the signals are connected, as both look
    // the widget up there.
    m_controls.push_back(info);
    if (pixels) {
        // m_templateRects runs parallel to m_controls, index for index. An empty entry marks a
        // control placed in pixels, which PlaceControl leaves where it is.
        m_templateRects.emplace_back();
        w->setGeometry(control.x, control.y, control.cx, control.cy);
    } else {
        m_templateRects.emplace_back(QRect(control.x, control.y, control.cx, control.cy));
        PlaceControl(m_controls.size() - 1);
    }
    w->installEventFilter(m_filter.get());
    // Connected before the items are added, so signals raised while a list is being filled already
    // pass through the handlers Connect installs.
    Connect(m_controls.back());
    for (const TemplateText& item : control.items)
        AddString(control.id, item.Resolve());
    // Shown explicitly, because Qt keeps a child hidden when it is added to a parent that is
    // already visible.
    w->setVisible(!(control.style & StyleHidden));
    return w;
}

void ControlHost::FinishControls()
{
    // All three steps can be repeated: they go over the full list again each time a control is
    // added.
    UpdateRadioGroups();
    UpdateBuddies();
    // Tab order is window order.
    QWidget* previous = nullptr;
    for (const ControlInfo& c : m_controls) {
        // Controls that take no focus are left out of the chain, so the ones on either side are
        // linked directly.
        if (c.widget->focusPolicy() == Qt::NoFocus)
            continue;
        if (previous)
            QWidget::setTabOrder(previous, c.widget);
        previous = c.widget;
    }
}

void ControlHost::PlaceControl(std::size_t i)
{
    const std::optional<QRect>& r = m_templateRects[i];
    if (!r)
        return;
    // Dialog units are measured by the font, so the same template rectangle gives other pixels
    // after a font change; ApplyTemplateGeometry then places the controls again.
    QRect px = DialogUnitsToPixels(m_self.font(), r->x(), r->y(), r->width(), r->height());
    // A combo box's template height includes its open list.
    if (m_controls[i].kind == ControlKind::ComboBox)
        px.setHeight(m_controls[i].widget->sizeHint().height());
    m_controls[i].widget->setGeometry(px);
}

void ControlHost::ApplyTemplateGeometry()
{
    // Overwrites any position given since to a control from the template; controls placed in
    // pixels stay put.
    for (std::size_t i = 0; i < m_controls.size(); ++i)
        PlaceControl(i);
}

// Turns the widget's Qt signals into Notify codes. The branch is chosen by widget class, not by
// template kind, so a custom control whose factory returns a QLineEdit, say, reports like an edit.
void ControlHost::Connect(ControlInfo& info)
{
    QWidget* w = info.widget;
    QObject* context = m_filter.get();
    // Holds the widget pointer rather than the record, since records move when m_controls grows.
    // The record is looked up at each signal, and a missing one ends the delivery.
    auto deliver = [this, w](Notify code) {
        const ControlInfo* i = FindControl(w);
        if (!i)
            return;
        // The attached Control hears of it first and can keep it from the host by returning true.
        if (i->attached && i->attached->OnReflect(code))
            return;
        SendNotify(i->id, code);
    };
    // SendNotify goes to the first control with an id; controls that share an
    // id (statics) reach their own Control through `deliver`.
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        // Covers push buttons, check boxes and radio buttons. clicked is not emitted by
        // setChecked, so setting a state from the program stays silent.
        QObject::connect(button, &QAbstractButton::clicked, context, [deliver] { deliver(Notify::ButtonClicked); });
    } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        // textChanged is emitted for changes by the program too, so handlers of EditChange also
        // run when the text is set in code. The combo box below uses activated and textEdited,
        // which report the user's actions.
        QObject::connect(edit, &QLineEdit::textChanged, context, [deliver] { deliver(Notify::EditChange); });
    } else if (auto* text = qobject_cast<QPlainTextEdit*>(w)) {
        QObject::connect(text, &QPlainTextEdit::textChanged, context, [deliver] { deliver(Notify::EditChange); });
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
        QObject::connect(combo, qOverload<int>(&QComboBox::activated), context,
                         [deliver] { deliver(Notify::ComboSelChange); });
        if (QLineEdit* line = combo->lineEdit())
            QObject::connect(line, &QLineEdit::textEdited, context, [deliver] { deliver(Notify::ComboEditChange); });
    } else if (auto* list = qobject_cast<QListWidget*>(w)) {
        QObject::connect(list, &QListWidget::itemSelectionChanged, context, [this, deliver] {
            // While the counter is above zero, selection changes stay unreported; code that raises
            // it must lower it again, or the list stays mute.
            if (m_programmaticSelection == 0)
                deliver(Notify::ListSelChange);
        });
        QObject::connect(list, &QListWidget::itemDoubleClicked, context,
                         [deliver] { deliver(Notify::ListDoubleClick); });
        // itemChanged reports any change to an item, not just its check mark, so plain lists are
        // not connected to it.
        if (info.kind == ControlKind::CheckListBox)
            QObject::connect(list, &QListWidget::itemChanged, context, [this, deliver] {
                if (m_programmaticSelection == 0)
                    deliver(Notify::ListCheckChange);
            });
    } else if (auto* tree = qobject_cast<QTreeWidget*>(w)) {
        // Not guarded by the counter: a current item set by the program is reported as well.
        QObject::connect(tree, &QTreeWidget::currentItemChanged, context,
                         [deliver] { deliver(Notify::TreeSelChange); });
        QObject::connect(tree, &QTreeWidget::itemDoubleClicked, context,
                         [deliver] { deliver(Notify::TreeDoubleClick); });
    }
}

void ControlHost::UpdateRadioGroups()
{
    // Deleting a QButtonGroup leaves its buttons alone; they are just ungrouped until they are
    // added below.
    for (QButtonGroup* g : m_filter->m_radioGroups)
        delete g;
    m_filter->m_radioGroups.clear();
    QButtonGroup* current = nullptr;
    for (const ControlInfo& c : m_controls) {
        // StyleGroup on any kind of control ends the running group. Radios A and B, an edit with
        // StyleGroup, then radio C: A and B exclude each other and C stands in a group of its own.
        // An edit without the style would leave all three together.
        if (c.style & StyleGroup)
            current = nullptr;
        auto* radio = qobject_cast<QRadioButton*>(c.widget);
        if (!radio || c.kind != ControlKind::RadioButton)
            continue;
        if (!current) {
            current = new QButtonGroup(m_filter.get());
            current->setExclusive(true);
            m_filter->m_radioGroups.push_back(current);
        }
        current->addButton(radio);
    }
}

void ControlHost::UpdateBuddies()
{
    // A static's mnemonic moves the focus to the next control that takes it.
    for (std::size_t i = 0; i < m_controls.size(); ++i) {
        auto* label = qobject_cast<QLabel*>(m_controls[i].widget);
        if (!label || m_controls[i].kind != ControlKind::Static || (m_controls[i].style & StyleNoPrefix))
            continue;
        if (!label->text().contains(QLatin1Char('&')))
            continue;
        // Looks forward in window order and takes the first control that accepts focus, even by
        // click alone. A label with none after it gets no buddy.
        for (std::size_t j = i + 1; j < m_controls.size(); ++j)
            if (m_controls[j].widget->focusPolicy() != Qt::NoFocus) {
                label->setBuddy(m_controls[j].widget);
                break;
            }
    }
}

// ---------------------------------------------------------------------------
// Looking controls up

QWidget* ControlHost::GetDlgItem(int id) const
{
    const ControlInfo* info = FindControl(id);
    return info ? info->widget : nullptr;
}

const ControlHost::ControlInfo* ControlHost::FindControl(int id) const
{
    // Ids need not be unique; the first in window order wins, so later controls with the same id
    // must be found by widget.
    for (const ControlInfo& c : m_controls)
        if (c.id == id)
            return &c;
    return nullptr;
}

const ControlHost::ControlInfo* ControlHost::FindControl(const QWidget* widget) const
{
    // Matches the control's own widget, not one inside it. The pointer returned is good only until
    // a control is added, because the records then move.
    for (const ControlInfo& c : m_controls)
        if (c.widget == widget)
            return &c;
    return nullptr;
}

ControlHost::ControlInfo* ControlHost::FindInfo(const QWidget* widget)
{
    for (ControlInfo& c : m_controls)
        if (c.widget == widget)
            return &c;
    return nullptr;
}

int ControlHost::GetDlgCtrlID(const QWidget* widget) const
{
    // Climbs from the widget to the host, so the inner edit of a combo box answers with the
    // combo's id. Zero means that no control was met on the way.
    for (const QWidget* w = widget; w && w != &m_self; w = w->parentWidget())
        if (const ControlInfo* info = FindControl(w))
            return info->id;
    return 0;
}

QWidget* ControlHost::NextControl(const QWidget* widget) const
{
    // Written as i + 1 < size because size - 1 would wrap round for an empty list. The last
    // control has no successor and gives null.
    for (std::size_t i = 0; i + 1 < m_controls.size(); ++i)
        if (m_controls[i].widget == widget)
            return m_controls[i + 1].widget;
    return nullptr;
}

unsigned ControlHost::GetDialogCode(const QWidget* widget) const
{
    const ControlInfo* info = FindControl(widget);
    if (!info)
        return 0;
    switch (info->kind) {
    case ControlKind::Static:
    case ControlKind::Icon:
    case ControlKind::Frame:
    case ControlKind::GroupBox: return DlgcStatic;
    case ControlKind::Edit: return DlgcWantChars | DlgcHasSetSel | DlgcWantArrows;
    case ControlKind::PushButton: {
        const auto* button = qobject_cast<const QPushButton*>(widget);
        // Asks the live button, since the default can move between buttons at run time. The
        // template style decides only where the widget is not a QPushButton.
        const bool isDefault = button ? button->isDefault() : (info->style & StyleDefault) != 0;
        return DlgcButton | (isDefault ? DlgcDefPushButton : DlgcUndefPushButton);
    }
    case ControlKind::CheckBox: return DlgcButton;
    case ControlKind::RadioButton: return DlgcButton | DlgcRadioButton;
    case ControlKind::ComboBox:
    case ControlKind::ListBox:
    case ControlKind::CheckListBox:
    case ControlKind::TreeView:
    case ControlKind::ListView: return DlgcWantChars | DlgcWantArrows;
    case ControlKind::ProgressBar:
    case ControlKind::Custom: return 0;
    }
    return 0;
}

unsigned ControlHost::DialogCodeOf(const QWidget* widget)
{
    const ControlHost* host = Of(widget);
    return host ? host->GetDialogCode(widget) : 0;
}

// ---------------------------------------------------------------------------
// Focus

QWidget* ControlHost::FocusedControl() const
{
    QWidget* focus = QApplication::focusWidget();
    // The focus may be on a widget inside a control, so this climbs until a recorded one is met.
    // Focus outside this host gives null.
    for (QWidget* w = focus; w && w != &m_self; w = w->parentWidget())
        if (FindControl(w))
            return w;
    return nullptr;
}

int ControlHost::FocusedId() const
{
    QWidget* w = FocusedControl();
    // FocusedControl returns recorded widgets only, so the lookup cannot fail here.
    return w ? FindControl(w)->id : 0;
}

void ControlHost::GotoDlgCtrl(QWidget* widget)
{
    if (!widget)
        return;
    // The focus moves first, then the text is selected, so typing replaces the old entry.
    widget->setFocus(Qt::OtherFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        edit->selectAll();
    else if (auto* combo = qobject_cast<QComboBox*>(widget); combo && combo->lineEdit())
        combo->lineEdit()->selectAll();
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget))
        plain->selectAll();
}

void ControlHost::NextDlgCtrl(bool previous)
{
    std::vector<QWidget*> stops;
    // ClickFocus lacks the Tab bit and drops out here. isVisibleTo asks whether the control would
    // show if the host did, so this also works before the dialog is on screen.
    for (const ControlInfo& c : m_controls)
        if ((c.widget->focusPolicy() & Qt::TabFocus) && c.widget->isEnabled() && c.widget->isVisibleTo(&m_self))
            stops.push_back(c.widget);
    if (stops.empty())
        return;
    QWidget* current = FocusedControl();
    const auto it = std::find(stops.begin(), stops.end(), current);
    // When the focus is on none of the stops, the move starts at the first one, or at the last
    // when going back.
    std::size_t i = it == stops.end() ? (previous ? stops.size() - 1 : 0) : static_cast<std::size_t>(it - stops.begin());
    // Wraps at both ends. With three stops, back from 0 is (0 + 3 - 1) % 3 = 2 and on from 2 is 0;
    // adding the size before subtracting keeps the unsigned index from wrapping below zero.
    if (it != stops.end())
        i = previous ? (i + stops.size() - 1) % stops.size() : (i + 1) % stops.size();
    GotoDlgCtrl(stops[i]);
}

// ---------------------------------------------------------------------------
// Notifications

void ControlHost::OnNotify(Notify code, int id, std::function<void()> handler)
{
    // A single id is stored as a range of one, so SendNotify has one kind of entry to search; the
    // wrapper drops the id the handler does not want.
    m_handlers.push_back(Handler{code, id, id, [h = std::move(handler)](int) { h(); }});
}

void ControlHost::OnNotifyRange(Notify code, int firstId, int lastId, std::function<void(int)> handler)
{
    // Both ends of the range belong to it.
    m_handlers.push_back(Handler{code, firstId, lastId, std::move(handler)});
}

void ControlHost::SendNotify(int id, Notify code)
{
    // Searched from the newest binding back, and one handler at most runs. If 105 is bound alone
    // and the range 100 to 110 later, a notification from 105 goes to the range handler.
    for (auto it = m_handlers.rbegin(); it != m_handlers.rend(); ++it)
        if (it->code == code && id >= it->first && id <= it->last) {
            // Copied: a handler may bind further handlers.
            const std::function<void(int)> fn = it->fn;
            fn(id);
            // Leaves at once: if the handler bound another, m_handlers may have moved and the
            // iterator is no longer valid.
            return;
        }
    OnUnhandledNotify(id, code);
}

// Does nothing by default; an override receives what no binding matched.
void ControlHost::OnUnhandledNotify(int, Notify) {}

// Sees the events of each control before its widget does. True ends the event here, false passes
// it on to the widget.
bool ControlHost::FilterEvent(QObject* watched, QEvent* event)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    const ControlInfo* found = widget ? FindControl(widget) : nullptr;
    if (!found)
        return false;
    // Copies: handlers may add controls (moving the records) or detach this one.
    const int id = found->id;
    const ControlKind kind = found->kind;
    const unsigned style = found->style;
    // The attached Control can consume any event, focus changes included; the host's own handling
    // below is then skipped.
    if (Control* attached = found->attached; attached && attached->OnEvent(event))
        return true;
    const QEvent::Type type = event->type();
    if (type != QEvent::FocusIn && type != QEvent::FocusOut) {
        // A static reports a click when the button is released and only if it has StyleNotify; the
        // widget still gets the event.
        if (type == QEvent::MouseButtonRelease && kind == ControlKind::Static && (style & StyleNotify))
            SendNotify(id, Notify::StaticClicked);
        return false;
    }
    // A popup (the list of a combo box) does not take the focus from its control.
    if (static_cast<QFocusEvent*>(event)->reason() == Qt::PopupFocusReason)
        return false;
    // The control handles the focus change first, then the host hears of it,
    // as a control reports its focus after it took it; the host may move the
    // focus again from its handler.
    const bool gained = type == QEvent::FocusIn;
    // Qt may say twice that a control got the focus (when its window is shown
    // and again when it is activated); the host hears of each change once.
    ControlInfo* info = FindInfo(widget);
    // With two FocusIn events in a row, the first finds hasFocus false and is reported; the second
    // finds it true and is handled by the widget alone.
    const bool repeated = info->hasFocus == gained;
    info->hasFocus = gained;
    // Calls the widget's handler directly, as sending the event would come back through this
    // filter. The cast is needed because event() is protected in QWidget but public in QObject.
    // From here on the event is spent, hence the true returned below.
    static_cast<QObject*>(widget)->event(event);
    if (repeated)
        return true;
    Notify code{};
    bool notify = true;
    switch (kind) {
    case ControlKind::Edit: code = gained ? Notify::EditSetFocus : Notify::EditKillFocus; break;
    case ControlKind::PushButton:
    case ControlKind::CheckBox:
    case ControlKind::RadioButton:
        code = gained ? Notify::ButtonSetFocus : Notify::ButtonKillFocus;
        // Buttons report their focus only on request, whereas edits, combo boxes and lists do so
        // without the style.
        notify = (style & StyleNotify) != 0;
        break;
    case ControlKind::ComboBox: code = gained ? Notify::ComboSetFocus : Notify::ComboKillFocus; break;
    case ControlKind::ListBox:
    case ControlKind::CheckListBox: code = gained ? Notify::ListSetFocus : Notify::ListKillFocus; break;
    default: notify = false; break;
    }
    if (notify) {
        // Looked up anew, since handling the event may have moved the records or changed which
        // Control is attached.
        const ControlInfo* now = FindControl(widget);
        if (!(now && now->attached && now->attached->OnReflect(code)))
            SendNotify(id, code);
    }
    // Looked up once more after the handlers ran. This call also reaches kinds that have no focus
    // notification, such as trees and custom controls.
    if (const ControlInfo* now = FindControl(widget); now && now->attached)
        now->attached->OnFocusChanged(gained);
    return true;
}

// ---------------------------------------------------------------------------
// Attaching controls and data exchange

void ControlHost::AttachControl(Control& control, QWidget* widget)
{
    // An unknown widget or one already taken leaves everything as it was, without a report;
    // SubclassWindow checks both beforehand.
    ControlInfo* info = FindInfo(widget);
    if (!info || info->attached)
        return;
    // The link has two sides, the record's pointer and the Control's own pair. They are set and
    // cleared together, so that neither side is left pointing at a destroyed object.
    info->attached = &control;
    control.m_widget = widget;
    control.m_host = this;
}

void ControlHost::DetachControl(Control& control)
{
    // Searches by Control rather than by widget, so it does no harm when the object is not
    // attached here.
    for (ControlInfo& c : m_controls)
        if (c.attached == &control)
            c.attached = nullptr;
    control.m_widget = nullptr;
    control.m_host = nullptr;
}

bool ControlHost::UpdateData(bool saveAndValidate)
{
    DataExchange dx(*this, saveAndValidate);
    try {
        // A failed check throws and ends the exchange at that point, so the fields after it are
        // not processed. Other exceptions pass through to the caller.
        DoDataExchange(dx);
    } catch (const DataExchangeFailure&) {
        return false;
    }
    return true;
}

// Exchanges nothing by default, so UpdateData succeeds for a host without fields.
void ControlHost::DoDataExchange(DataExchange&) {}

}  // namespace fw
