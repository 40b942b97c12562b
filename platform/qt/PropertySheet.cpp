// Property sheets, wizards and their pages.
#include "platform/qt/PropertySheet.h"

#include <QFrame>
#include <QKeyEvent>
#include <QPushButton>
#include <QTabBar>

#include <algorithm>

#include "platform/core/StringTable.h"
#include "platform/qt/Dialog.h"
#include "platform/qt/DialogUnits.h"
#include "resources/ids/CommandsPlatform.h"
#include "resources/ids/StringsFoundation.h"

namespace fw {

// ---------------------------------------------------------------------------
// PropertyPage

PropertyPage::PropertyPage(int templateId) : ControlHost(static_cast<QWidget&>(*this)), m_templateId(templateId)
{
    // Stays hidden until Activate has built the controls and shows the page.
    hide();
}

// The page carries its template, so no lookup by id is needed. The id is still kept, because the
// answers of OnWizardBack and OnWizardNext are matched against it.
PropertyPage::PropertyPage(DialogTemplate tmpl)
    : ControlHost(static_cast<QWidget&>(*this)), m_templateId(tmpl.id), m_ownTemplate(std::move(tmpl)),
      m_hasOwnTemplate(true)
{
    hide();
}

PropertyPage::PropertyPage() : ControlHost(static_cast<QWidget&>(*this)) { hide(); }

PropertyPage::~PropertyPage() = default;

// From now on Template() looks the id up again, even if the page was given a template of its own.
// Controls already created are not rebuilt.
void PropertyPage::Construct(int templateId)
{
    m_templateId = templateId;
    m_hasOwnTemplate = false;
}

const DialogTemplate* PropertyPage::Template() const
{
    return m_hasOwnTemplate ? &m_ownTemplate : FindDialogTemplate(m_templateId);
}

// The flag is tested, not the text, so a caption set to an empty string still replaces the
// template's. In a wizard the window then shows the sheet's own title.
std::string PropertyPage::GetCaption() const
{
    if (m_hasCaption)
        return m_caption;
    const DialogTemplate* t = Template();
    return t ? t->caption.Resolve() : std::string();
}

void PropertyPage::SetCaption(std::string caption)
{
    m_caption = std::move(caption);
    m_hasCaption = true;
}

// A page without a sheet just keeps the flag. With one, the Apply button is worked out from the
// flags of all pages, so clearing this one leaves it enabled while another page is modified.
void PropertyPage::SetModified(bool changed)
{
    m_modified = changed;
    if (m_sheet)
        m_sheet->UpdateApplyButton();
}

bool PropertyPage::CreatePageWindow(PropertySheet& sheet)
{
    if (m_created)
        return true;
    const DialogTemplate* t = Template();
    if (!t)
        return false;
    // Set before the controls and OnInitDialog run, so code called from them already finds the
    // page created and cannot build it twice.
    m_created = true;
    m_sheet = &sheet;
    setParent(&sheet);
    setObjectName(QStringLiteral("page%1").arg(t->id));
    setGeometry(sheet.PageRect());
    CreateControls(*t);
    OnInitDialog();
    return true;
}

bool PropertyPage::OnInitDialog()
{
    UpdateData(false);
    return true;
}

bool PropertyPage::OnSetActive()
{
    // The default OnInitDialog has just loaded the controls, so the first activation skips the
    // reload. Later ones pick up members that other pages changed meanwhile.
    if (m_firstSetActive)
        m_firstSetActive = false;
    else
        UpdateData(false);
    return true;
}

// A false answer from here stops a tab change, OK, Apply and Finish alike, because each of them
// asks this first.
bool PropertyPage::OnKillActive() { return UpdateData(true); }
void PropertyPage::OnOK() {}
void PropertyPage::OnCancel() {}

bool PropertyPage::OnApply()
{
    OnOK();
    return true;
}

void PropertyPage::OnReset() { OnCancel(); }
bool PropertyPage::OnQueryCancel() { return true; }
int PropertyPage::OnWizardBack() { return 0; }
int PropertyPage::OnWizardNext() { return 0; }
bool PropertyPage::OnWizardFinish() { return true; }
void PropertyPage::OnCommandHelp() { ShowProgramHelp(); }

// ---------------------------------------------------------------------------
// PropertySheet

namespace {

// Dialog units of the sheet's frame: margins, buttons and their gaps.
constexpr int kMargin = 7;
constexpr int kButtonWidth = 50;
constexpr int kButtonHeight = 14;
constexpr int kButtonGap = 4;

}  // namespace

PropertySheet::PropertySheet(std::string caption, QWidget* parent, int selectPage)
    : QDialog(parent), ControlHost(static_cast<QWidget&>(*this)), m_caption(std::move(caption)),
      m_startPage(selectPage)
{
    setWindowTitle(QString::fromStdString(m_caption));
}

PropertySheet::~PropertySheet()
{
    // The pages belong to their owners, not to this window.
    for (QPointer<PropertyPage>& page : m_pages)
        if (page) {
            // Qt deletes child widgets with their parent, so the page must be unparented before
            // the base destructor runs. A page destroyed earlier reads as null through its
            // QPointer and is skipped.
            page->hide();
            page->setParent(nullptr);
            page->m_sheet = nullptr;
        }
}

void PropertySheet::AddPage(PropertyPage* page)
{
    if (!page)
        return;
    m_pages.emplace_back(page);
    page->m_sheet = this;
    // A page added late gets the last tab, which keeps tab and page indices equal, and a new
    // layout, since it may be larger than the others. Its controls still wait until it is first
    // shown.
    if (m_created) {
        if (m_tabs)
            m_tabs->addTab(QString::fromStdString(page->GetCaption()));
        LayOut();
    }
}

PropertyPage* PropertySheet::GetPage(int index) const
{
    // Null both for an index out of range and for a page already destroyed. GetActivePage relies
    // on the first while m_active is still -1.
    return index >= 0 && index < GetPageCount() ? m_pages[index].data() : nullptr;
}

int PropertySheet::GetPageIndex(const PropertyPage* page) const
{
    for (int i = 0; i < GetPageCount(); ++i)
        if (m_pages[i] == page)
            return i;
    return -1;
}

void PropertySheet::SetTitle(std::string caption)
{
    m_caption = std::move(caption);
    // In a wizard with an active page the window shows that page's caption, so only the stored
    // title changes here; Activate uses it for pages without a caption.
    if (!m_wizard || m_active < 0)
        setWindowTitle(QString::fromStdString(m_caption));
}

bool PropertySheet::CreateSheetWindow()
{
    if (m_created)
        return true;
    // Every template is checked before anything is made, so a failure leaves the sheet uncreated
    // and a later call can try again. A destroyed page fails the check too.
    for (const QPointer<PropertyPage>& page : m_pages)
        if (!page || !page->Template())
            return false;
    m_created = true;
    setObjectName(QStringLiteral("PropertySheet"));

    auto button = [this](int id, int stringId, unsigned style = 0) {
        // The rectangle is empty because LayOut places the buttons later.
        CreateControl(ControlTemplate(ControlKind::PushButton, id, LoadString(stringId), 0, 0, 0, 0, style), true);
    };
    if (m_wizard) {
        m_wizardLine = new QFrame(this);
        m_wizardLine->setFrameStyle(QFrame::HLine | QFrame::Sunken);
        button(IdWizBack, IDS_WIZARD_BACK);
        button(IdWizNext, IDS_WIZARD_NEXT, StyleDefault);
        button(IdWizFinish, IDS_WIZARD_FINISH);
        button(IdCancel, IDS_DIALOG_CANCEL);
    } else {
        // The pane the pages sit on, framed under the tabs.
        m_pane = new QFrame(this);
        m_pane->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
        m_tabs = new QTabBar(this);
        m_tabs->setObjectName(QStringLiteral("SheetTabs"));
        m_tabs->setDrawBase(false);
        for (const QPointer<PropertyPage>& page : m_pages)
            m_tabs->addTab(QString::fromStdString(page->GetCaption()));
        // Connected after the tabs are added: the first addTab already changes the current index
        // and would otherwise activate page 0 ahead of the start page.
        QObject::connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
            if (m_syncingTabs || index == m_active)
                return;
            // The tab bar has already moved when this runs. If the page refuses to be left, the
            // old tab is selected again, with m_syncingTabs set so that this is not taken for
            // another request.
            if (!SetActivePage(index)) {
                m_syncingTabs = true;
                m_tabs->setCurrentIndex(m_active);
                m_syncingTabs = false;
            }
        });
        button(IdOk, IDS_DIALOG_OK, StyleDefault);
        button(IdCancel, IDS_DIALOG_CANCEL);
        button(IdApplyNow, IDS_DIALOG_APPLY);
        ShowDlgItem(IdApplyNow, m_showApply);
        EnableDlgItem(IdApplyNow, false);
    }
    button(ID_HELP, IDS_DIALOG_HELP);
    ShowDlgItem(ID_HELP, m_showHelp);
    // Must come before Activate, which places the first page in the m_pageRect computed here, and
    // after the buttons are shown or hidden, since hidden ones take no room.
    LayOut();

    // Clamped, so a start page of 5 in a sheet of 3 pages opens page 2. No page is active yet, so
    // none has to be asked to leave.
    if (!m_pages.empty())
        Activate(std::clamp(m_startPage, 0, GetPageCount() - 1), false);
    if (m_wizard)
        UpdateWizardButtons();
    OnInitDialog();
    return true;
}

// Works downwards from the tabs to the pages and the buttons, then fixes the window's size. Width
// and height are maximised separately: pages of 300 x 200 and 250 x 240 pixels give an area of 300
// x 240, in which both fit.
void PropertySheet::LayOut()
{
    const QFont f = font();
    auto px = [&f](int x, int y, int w, int h) { return DialogUnitsToPixels(f, x, y, w, h); };
    int pageW = 0, pageH = 0;
    for (const QPointer<PropertyPage>& page : m_pages)
        if (page)
            if (const DialogTemplate* t = page->Template()) {
                const QRect r = px(0, 0, t->cx, t->cy);
                pageW = std::max(pageW, r.width());
                pageH = std::max(pageH, r.height());
            }
    const QRect margin = px(0, 0, kMargin, kMargin);
    const QRect buttonSize = px(0, 0, kButtonWidth, kButtonHeight);
    const int gap = px(0, 0, kButtonGap, 0).width();
    const int m = margin.width();
    int top = margin.height();
    if (m_tabs) {
        const int tabH = m_tabs->sizeHint().height();
        m_tabs->setGeometry(m, top, pageW, tabH);
        top += tabH + margin.height() / 2;
    }
    m_pageRect = QRect(m, top, pageW, pageH);
    if (m_pane) {
        const int tabBottom = m_tabs->geometry().bottom() + 1;
        // With m = 14 the pane sticks out 7 pixels to the left, right and bottom of the pages. Its
        // top row overlaps the last row of the tabs, and lower() keeps it behind both.
        m_pane->setGeometry(m_pageRect.left() - m / 2, tabBottom - 1, m_pageRect.width() + m,
                            m_pageRect.bottom() + 1 + m / 2 - tabBottom + 1);
        m_pane->lower();
    }
    int y = m_pageRect.bottom() + 1 + margin.height() + (m_pane ? margin.height() / 2 : 0);
    if (m_wizardLine) {
        m_wizardLine->setGeometry(0, y - margin.height() / 2, pageW + 2 * m, 2);
        y += margin.height() / 2;
    }
    const int width = pageW + 2 * m;
    const int bw = buttonSize.width(), bh = buttonSize.height();
    // The buttons from the right: Help, Apply, Cancel, OK; or Help, Cancel,
    // Next (with Finish in its place), Back, the wizard's Back and Next touching.
    int x = width - m;
    // Puts a button with its right edge at x, then moves x left past it and the gap. From x = 400,
    // with buttons 75 wide and a gap of 6, Help lands at 325, Apply at 244 and Cancel at 163;
    // without Help, Apply takes 325.
    auto place = [&](int id, int gapBefore) {
        QWidget* w = GetDlgItem(id);
        // isVisible would not do here: it is false for every button while the sheet itself is not
        // shown.
        if (!w || w->isHidden())
            return;
        x -= bw;
        w->setGeometry(x, y, bw, bh);
        x -= gapBefore;
    };
    place(ID_HELP, gap);
    if (m_wizard) {
        place(IdCancel, gap);
        // Next and Finish get the same rectangle whether hidden or not, so UpdateWizardButtons can
        // swap them without a new layout.
        QWidget* next = GetDlgItem(IdWizNext);
        QWidget* finish = GetDlgItem(IdWizFinish);
        x -= bw;
        next->setGeometry(x, y, bw, bh);
        finish->setGeometry(x, y, bw, bh);
        x -= bw;
        GetDlgItem(IdWizBack)->setGeometry(x, y, bw, bh);
    } else {
        place(IdApplyNow, gap);
        place(IdCancel, gap);
        place(IdOk, gap);
    }
    setFixedSize(width, y + bh + margin.height());
    // Matters when AddPage lays out again: pages already created follow the new area, the others
    // take it when they are created.
    for (const QPointer<PropertyPage>& page : m_pages)
        if (page && page->IsPageCreated())
            page->setGeometry(m_pageRect);
}

bool PropertySheet::OnInitDialog() { return true; }

int PropertySheet::DoModal()
{
    AdoptActiveWindowAsOwner(*this);
    if (!CreateSheetWindow())
        return -1;
    // Reset for each run; EndDialog overwrites it and passes the same value through done() to
    // exec().
    m_modalResult = IdCancel;
    setModal(true);
    return exec();
}

void PropertySheet::EndDialog(int result)
{
    m_modalResult = result;
    done(result);
}

bool PropertySheet::SetActivePage(int index)
{
    if (index < 0 || index >= GetPageCount())
        return false;
    // Without a window no page can be shown, so the index is only kept as the page to start with.
    if (!m_created) {
        m_startPage = index;
        return true;
    }
    return Activate(index, true);
}

bool PropertySheet::LeaveActivePage()
{
    PropertyPage* current = GetActivePage();
    return !current || current->OnKillActive();
}

// Every change of page goes through here, and the order matters. The old page is asked first, then
// the new one is created and asked, and only then is the old one hidden and m_active changed, so
// any refusal leaves the old page in place. leaveCheck is false when no page is active yet or the
// active one has already been asked.
bool PropertySheet::Activate(int index, bool leaveCheck)
{
    PropertyPage* page = GetPage(index);
    if (!page)
        return false;
    // Choosing the active page again succeeds without storing or reloading its controls.
    if (index == m_active)
        return true;
    if (leaveCheck && !LeaveActivePage())
        return false;
    if (!page->CreatePageWindow(*this))
        return false;
    if (!page->OnSetActive())
        return false;
    // m_active has not changed yet, so this is still the page being left.
    if (PropertyPage* old = GetActivePage())
        old->hide();
    m_active = index;
    page->setGeometry(m_pageRect);
    page->show();
    page->raise();
    // The change did not come from the tab bar, so the bar is brought along with its signal
    // ignored.
    if (m_tabs && m_tabs->currentIndex() != index) {
        m_syncingTabs = true;
        m_tabs->setCurrentIndex(index);
        m_syncingTabs = false;
    }
    if (m_wizard) {
        const std::string caption = page->GetCaption();
        setWindowTitle(QString::fromStdString(caption.empty() ? m_caption : caption));
        page->NextDlgCtrl();
    }
    return true;
}

void PropertySheet::SetWizardButtons(unsigned flags)
{
    m_wizardButtons = flags;
    // Flags set earlier, for instance by the first page's OnSetActive while the window is being
    // built, are applied at the end of CreateSheetWindow or here.
    if (m_created && m_wizard)
        UpdateWizardButtons();
}

// Either Finish flag swaps Next for Finish, but only WizFinish enables it: WizBack |
// WizDisabledFinish gives an enabled Back, a greyed Finish and no Next.
void PropertySheet::UpdateWizardButtons()
{
    const bool finish = (m_wizardButtons & (WizFinish | WizDisabledFinish)) != 0;
    EnableDlgItem(IdWizBack, (m_wizardButtons & WizBack) != 0);
    ShowDlgItem(IdWizNext, !finish);
    EnableDlgItem(IdWizNext, (m_wizardButtons & WizNext) != 0);
    ShowDlgItem(IdWizFinish, finish);
    EnableDlgItem(IdWizFinish, (m_wizardButtons & WizFinish) != 0);
    const int def = DefaultButtonId();
    // The default mark moves with the button on show, so it is also taken off the other one.
    for (int id : {IdWizNext, IdWizFinish})
        if (auto* b = qobject_cast<QPushButton*>(GetDlgItem(id)))
            b->setDefault(id == def);
}

void PropertySheet::SetFinishText(const std::string& text)
{
    // The text goes to the button itself, so the window must exist, even before DoModal.
    if (!m_created)
        CreateSheetWindow();
    SetDlgItemText(IdWizFinish, text);
    // Back and Next keep their flags: 0xB (Back, Next, disabled Finish) becomes 0x7.
    m_wizardButtons = (m_wizardButtons & ~WizDisabledFinish) | WizFinish;
    if (m_wizard)
        UpdateWizardButtons();
}

void PropertySheet::UpdateApplyButton()
{
    if (!m_created || m_wizard)
        return;
    bool modified = false;
    for (const QPointer<PropertyPage>& page : m_pages)
        if (page && page->IsModified())
            modified = true;
    EnableDlgItem(IdApplyNow, modified);
}

int PropertySheet::DefaultButtonId() const
{
    if (!m_wizard)
        return IdOk;
    return (m_wizardButtons & (WizFinish | WizDisabledFinish)) ? IdWizFinish : IdWizNext;
}

// Does not look at the button's state; OnBack, OnNext and OnFinish check it themselves.
void PropertySheet::PressButton(int id) { SendNotify(id, Notify::ButtonClicked); }

void PropertySheet::OnUnhandledNotify(int id, Notify code)
{
    if (code != Notify::ButtonClicked)
        return;
    switch (id) {
    case IdOk: OnOkButton(); break;
    case IdCancel: OnCancelButton(); break;
    case IdApplyNow: OnApplyButton(); break;
    case IdWizBack: OnBack(); break;
    case IdWizNext: OnNext(); break;
    case IdWizFinish: OnFinish(); break;
    case ID_HELP:
        if (PropertyPage* page = GetActivePage())
            page->OnCommandHelp();
        else
            ShowProgramHelp();
        break;
    default: break;
    }
}

// The active page stores its controls, then the created pages apply in list order; pages never
// shown are skipped. The first refusal ends the loop and brings that page forward, but pages
// before it have already applied.
void PropertySheet::OnOkButton()
{
    if (!LeaveActivePage())
        return;
    for (const QPointer<PropertyPage>& page : m_pages)
        if (page && page->IsPageCreated() && !page->OnApply()) {
            // No leave check, as the active page has just passed OnKillActive above.
            Activate(GetPageIndex(page), false);
            return;
        }
    EndDialog(IdOk);
}

void PropertySheet::OnApplyButton()
{
    if (!LeaveActivePage())
        return;
    for (const QPointer<PropertyPage>& page : m_pages)
        if (page && page->IsPageCreated()) {
            if (!page->OnApply()) {
                Activate(GetPageIndex(page), false);
                return;
            }
            // Cleared page by page and without SetModified, so the button is updated once, after
            // the loop. If the second of three pages refuses, the first is already unmarked and
            // Apply is left as it was.
            page->m_modified = false;
        }
    UpdateApplyButton();
    // The active page was stored on leaving; it stays and shows the members.
    if (PropertyPage* page = GetActivePage())
        page->UpdateData(false);
}

void PropertySheet::OnCancelButton()
{
    if (PropertyPage* page = GetActivePage(); page && !page->OnQueryCancel())
        return;
    for (const QPointer<PropertyPage>& page : m_pages)
        if (page && page->IsPageCreated())
            page->OnReset();
    EndDialog(IdCancel);
}

void PropertySheet::OnBack()
{
    PropertyPage* page = GetActivePage();
    if (!page || !IsDlgButtonEnabled(IdWizBack))
        return;
    const int r = page->OnWizardBack();
    if (r == -1)
        return;
    // From page 2 an answer of 0 gives page 1. Any other answer picks the page with that template
    // id, the last one if several share it, and an id that no page has also falls back to page 1.
    // On the first page the target is -1 and nothing happens.
    int target = m_active - 1;
    if (r != 0)
        for (int i = 0; i < GetPageCount(); ++i)
            if (m_pages[i] && m_pages[i]->GetTemplateId() == r)
                target = i;
    if (target >= 0)
        Activate(target, true);
}

void PropertySheet::OnNext()
{
    PropertyPage* page = GetActivePage();
    if (!page || !IsDlgButtonEnabled(IdWizNext))
        return;
    // Asked before the page is left, so its controls are not yet stored in its members; Activate
    // does that through OnKillActive, which can still refuse.
    const int r = page->OnWizardNext();
    if (r == -1)
        return;
    int target = m_active + 1;
    if (r != 0)
        for (int i = 0; i < GetPageCount(); ++i)
            if (m_pages[i] && m_pages[i]->GetTemplateId() == r)
                target = i;
    // On the last page an answer of 0 points past the end and the wizard stays where it is.
    if (target < GetPageCount())
        Activate(target, true);
}

void PropertySheet::OnFinish()
{
    PropertyPage* page = GetActivePage();
    if (!page || !IsDlgButtonEnabled(IdWizFinish))
        return;
    // Here the controls are stored before OnWizardFinish, so that method can work from the
    // members.
    if (!page->OnKillActive() || !page->OnWizardFinish())
        return;
    // Calls OnOK rather than OnApply, so no page can refuse any more.
    for (const QPointer<PropertyPage>& p : m_pages)
        if (p && p->IsPageCreated())
            p->OnOK();
    EndDialog(IdWizFinish);
}

bool PropertySheet::IsDlgButtonEnabled(int id) const
{
    QWidget* w = GetDlgItem(id);
    // A hidden button counts as disabled: Next does nothing while Finish stands in its place, even
    // with WizNext set.
    return w && w->isEnabled() && !w->isHidden();
}

void PropertySheet::keyPressEvent(QKeyEvent* event)
{
    // Enter on the number pad arrives with KeypadModifier and has to count as plain.
    const bool plain = event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier;
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        PressButton(DefaultButtonId());
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        PressButton(IdCancel);
        event->accept();
        return;
    }
    if (m_tabs && (event->modifiers() & Qt::ControlModifier) &&
        (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab || event->key() == Qt::Key_PageDown ||
         event->key() == Qt::Key_PageUp) &&
        GetPageCount() > 0) {
        const bool back = event->key() == Qt::Key_Backtab || event->key() == Qt::Key_PageUp ||
                          (event->modifiers() & Qt::ShiftModifier);
        // Adding the count less one steps back without going negative: of 4 pages, back from 0
        // gives 3 % 4 = 3, and forward from 3 gives 4 % 4 = 0.
        SetActivePage((m_active + (back ? GetPageCount() - 1 : 1)) % GetPageCount());
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Closing the window makes QDialog call this, so it takes the same path as the Cancel button, and
// the active page can refuse through OnQueryCancel.
void PropertySheet::reject() { PressButton(IdCancel); }
void PropertySheet::accept() { PressButton(DefaultButtonId()); }

}  // namespace fw
