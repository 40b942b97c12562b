// The angle toolbars and their combo box.
#include "shell/ui/AngleToolBar.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>

#include <cmath>
#include <cstdlib>

#include "foundation/FloatParse.h"
#include "platform/core/StringTable.h"
#include "resources/StringIds.h"

namespace {

// The degree sign in UTF-8.
constexpr const char* kDegree = "\xC2\xB0";
// Index i here is the angle of box entry i. OnAngleKillFocus and ShowAngle both rely on that
// order, and the values are whole numbers, so comparing them with == is exact.
constexpr double kEntryAngles[] = {0.0, 90.0, 180.0, 270.0};

}  // namespace

CAngleComboBox::CAngleComboBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
    // Without this, Enter would add typed text as a new entry, while the toolbar expects exactly
    // four.
    setInsertPolicy(QComboBox::NoInsert);
}

void CAngleComboBox::keyPressEvent(QKeyEvent* event)
{
    // Shift is left out of the mask, so Shift+Down still opens the list, while Alt or Ctrl with an
    // arrow goes to QComboBox.
    const Qt::KeyboardModifiers mods = event->modifiers() & (Qt::AltModifier | Qt::ControlModifier);
    switch (event->key()) {
    case Qt::Key_Escape:
        // An empty text is no number, so the commit that follows keeps the previous angle and
        // shows it again.
        lineEdit()->clear();
        [[fallthrough]];
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Moving the focus may already commit through focusOutEvent. The emit below makes sure of
        // a commit when the focus does not move.
        if (QWidget* main = window())
            main->setFocus(Qt::OtherFocusReason);
        emit committed();
        event->accept();
        return;
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (mods == 0 && !view()->isVisible()) {
            showPopup();
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    QComboBox::keyPressEvent(event);
}

void CAngleComboBox::focusOutEvent(QFocusEvent* event)
{
    QComboBox::focusOutEvent(event);
    // The list popping up takes the focus for a moment; that is no leaving.
    if (event->reason() != Qt::PopupFocusReason)
        emit committed();
}

CAngleToolBar::CAngleToolBar(const QString& title, int commandId, QWidget* parent)
    : QToolBar(title, parent), m_nCommandId(commandId)
{
    setObjectName(QStringLiteral("AngleToolBar%1").arg(commandId));
    setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
    m_pAngleBox = new CAngleComboBox(this);
    m_pAngleBox->setObjectName(QStringLiteral("AngleBox%1").arg(commandId));
    // The four strings must have consecutive ids in the order of kEntryAngles.
    for (int i = 0; i < 4; ++i)
        m_pAngleBox->addItem(QString::fromStdString(fw::LoadString(IDS_ANGLE_FIRST + i)));
    QFont font(QString::fromStdString(fw::LoadString(IDS_FONT_FACE)));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(12);
    m_pAngleBox->setFont(font);
    m_pAngleBox->setEnabled(false);
    m_pAngleBox->setCurrentIndex(0);
    connect(m_pAngleBox, &CAngleComboBox::committed, this, &CAngleToolBar::OnAngleKillFocus);
    // activated is raised by the user's choice and not by setCurrentIndex, so ShowAngle does not
    // call the handler again.
    connect(m_pAngleBox, qOverload<int>(&QComboBox::activated), this, [this](int) { OnAngleKillFocus(); });
}

// Qt takes the box off the toolbar after this destructor, hiding it: a box
// that has the focus loses it then and says so.  Nothing of it may reach
// the toolbar any more.
CAngleToolBar::~CAngleToolBar() { disconnect(m_pAngleBox, nullptr, this, nullptr); }

double CAngleToolBar::ReduceAngle(double angle)
{
    // fmod keeps the sign of the dividend: 450 gives 90, -450 gives -90, and -360 gives -0.0,
    // which the next line turns into 0.0.
    const double r = std::fmod(angle, 360.0);
    return r == 0.0 ? 0.0 : r;  // no "-0"
}

void CAngleToolBar::OnAngleKillFocus()
{
    const QString text = m_pAngleBox->currentText();
    const int entry = m_pAngleBox->findText(text, Qt::MatchExactly);
    // Starts from the old angle, which stays when the text cannot be read.
    double angle = m_dAngle;
    if (entry >= 0 && entry < 4)
        angle = kEntryAngles[entry];
    else
        ParseDegreesText(text.toStdString(), angle);
    m_dAngle = ReduceAngle(angle);
    ShowAngle();
}

void CAngleToolBar::SetAngle(double angle)
{
    // fmod of an infinity is NaN, which would match no entry and stay in m_dAngle.
    if (!std::isfinite(angle))
        return;
    m_dAngle = ReduceAngle(angle);
    ShowAngle();
}

void CAngleToolBar::ShowAngle()
{
    // Signs count here: 270 selects the last entry, but -90 matches none and is shown as a number.
    for (int i = 0; i < 4; ++i)
        if (m_dAngle == kEntryAngles[i]) {
            m_pAngleBox->setCurrentIndex(i);
            m_pAngleBox->setEditText(m_pAngleBox->itemText(i));
            return;
        }
    m_pAngleBox->setEditText(QString::fromStdString(fw::FormatPrintf("%g", m_dAngle) + kDegree));
}
