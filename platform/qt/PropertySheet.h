// Property sheets and their pages: several pages, each built from its own
// template (its caption is the page's tab text), shown one at a time under
// tabs, with OK, Cancel and an optional Apply and Help; or as a wizard with
// Back, Next (or Finish in its place) and Cancel, without tabs or Apply.
//
//   CGeneralPage general;          // pages derive from fw::PropertyPage
//   fw::PropertySheet sheet("Problem Properties");
//   sheet.AddPage(&general);
//   sheet.ShowApplyButton(false);
//   if (sheet.DoModal() == fw::IdOk) ...
//
// Leaving a page (another tab, OK, Apply, Back, Next, Finish) first asks the
// page (OnKillActive); a page that answers false stays active and nothing
// else happens.  Pages are created (controls, then OnInitDialog) when first
// shown.  OK and Apply then ask every created page to apply (OnApply; the
// default stores nothing more and calls OnOK); Cancel asks the active page
// (OnQueryCancel) and then tells every created page (OnReset -> OnCancel).
//
// The sheet does not own its pages; a page may be destroyed before or after
// the sheet.  The sheet's own buttons are controls of the sheet (ids IdOk,
// IdCancel, IdApplyNow, ID_HELP, IdWizBack, IdWizNext, IdWizFinish), and a
// derived sheet may add controls of its own in OnInitDialog (CreateControl
// with pixel rectangles; PageRect and the buttons' geometry tell where).
#pragma once

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <string>
#include <vector>

#include "platform/qt/ControlHost.h"
#include "platform/qt/DialogData.h"

class QFrame;
class QTabBar;

namespace fw {

class PropertySheet;

class PropertyPage : public QWidget, public ControlHost {
public:
    explicit PropertyPage(int templateId);
    explicit PropertyPage(DialogTemplate tmpl);
    // For pages whose template is named later (Construct).
    PropertyPage();
    ~PropertyPage() override;

    void Construct(int templateId);
    int GetTemplateId() const { return m_templateId; }
    const DialogTemplate* Template() const;

    // The tab text: the template's caption unless SetCaption gave another.
    std::string GetCaption() const;
    void SetCaption(std::string caption);

    PropertySheet* GetSheet() const { return m_sheet; }
    bool IsPageCreated() const { return m_created; }
    // Enables the sheet's Apply button (when shown) while changes wait.
    void SetModified(bool changed = true);
    bool IsModified() const { return m_modified; }

    // Once, when the page is first shown: loads the controls (UpdateData(false)).
    virtual bool OnInitDialog();
    // The page becomes active; the default reloads the controls from the
    // members each time after the first.  False keeps the old page.
    virtual bool OnSetActive();
    // The page is to be left; the default stores the controls
    // (UpdateData(true)) and answers whether that succeeded.
    virtual bool OnKillActive();
    virtual void OnOK();
    virtual void OnCancel();
    // OK and Apply: the default calls OnOK and answers true; false keeps the
    // sheet open on this page.
    virtual bool OnApply();
    // Cancel: the default calls OnCancel.
    virtual void OnReset();
    // Cancel was pressed on this page: false keeps the sheet open.
    virtual bool OnQueryCancel();
    // Wizard buttons: 0 goes to the previous/next page, -1 stays, another
    // value goes to the page with that template id.
    virtual int OnWizardBack();
    virtual int OnWizardNext();
    // Finish: false keeps the wizard open.
    virtual bool OnWizardFinish();
    void OnCommandHelp();

private:
    friend class PropertySheet;
    bool CreatePageWindow(PropertySheet& sheet);

    int m_templateId = 0;
    DialogTemplate m_ownTemplate;
    bool m_hasOwnTemplate = false;
    std::string m_caption;
    bool m_hasCaption = false;
    PropertySheet* m_sheet = nullptr;
    bool m_created = false;
    bool m_firstSetActive = true;
    bool m_modified = false;
};

// Wizard buttons to enable (SetWizardButtons).
enum WizardButtons : unsigned {
    WizBack = 0x1,
    WizNext = 0x2,
    WizFinish = 0x4,          // Finish shown in place of Next
    WizDisabledFinish = 0x8,  // Finish shown in place of Next, disabled
};

class PropertySheet : public QDialog, public ControlHost {
public:
    explicit PropertySheet(std::string caption = {}, QWidget* parent = nullptr, int selectPage = 0);
    ~PropertySheet() override;

    void AddPage(PropertyPage* page);
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    PropertyPage* GetPage(int index) const;
    int GetPageIndex(const PropertyPage* page) const;
    int GetActiveIndex() const { return m_active; }
    PropertyPage* GetActivePage() const { return GetPage(m_active); }
    // Leaves the active page (which may refuse) and shows page `index`.
    bool SetActivePage(int index);
    bool SetActivePage(PropertyPage* page) { return SetActivePage(GetPageIndex(page)); }

    void SetTitle(std::string caption);
    std::string GetTitle() const { return m_caption; }
    // Before the window is made.
    void SetWizardMode() { m_wizard = true; }
    bool IsWizard() const { return m_wizard; }
    void ShowApplyButton(bool show) { m_showApply = show; }
    void ShowHelpButton(bool show) { m_showHelp = show; }
    void SetWizardButtons(unsigned flags);
    unsigned GetWizardButtons() const { return m_wizardButtons; }
    void SetFinishText(const std::string& text);

    // Runs the sheet modally: IdOk, IdCancel, or IdWizFinish for a wizard
    // ended with Finish; -1 when a page's template is missing.
    virtual int DoModal();
    // Makes the window (buttons, the first page, OnInitDialog) without
    // showing it; what DoModal does first.
    bool CreateSheetWindow();
    bool IsWindowCreated() const { return m_created; }
    void EndDialog(int result);
    int GetModalResult() const { return m_modalResult; }
    // As if the user pressed the sheet's button `id`.
    void PressButton(int id);

    // After the buttons and the first page exist.
    virtual bool OnInitDialog();
    // The area of the pages, in the sheet's pixels.
    QRect PageRect() const { return m_pageRect; }

protected:
    void OnUnhandledNotify(int id, Notify code) override;
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;
    void accept() override;

private:
    bool Activate(int index, bool leaveCheck);
    bool LeaveActivePage();
    void OnOkButton();
    void OnCancelButton();
    void OnApplyButton();
    void OnBack();
    void OnNext();
    void OnFinish();
    void UpdateWizardButtons();
    void UpdateApplyButton();
    void LayOut();
    int DefaultButtonId() const;
    bool IsDlgButtonEnabled(int id) const;

    std::string m_caption;
    std::vector<QPointer<PropertyPage>> m_pages;
    int m_startPage = 0;
    int m_active = -1;
    bool m_wizard = false;
    bool m_showApply = true;
    bool m_showHelp = false;
    bool m_created = false;
    bool m_syncingTabs = false;
    unsigned m_wizardButtons = WizBack | WizNext;
    int m_modalResult = IdCancel;
    QTabBar* m_tabs = nullptr;
    QFrame* m_wizardLine = nullptr;
    QFrame* m_pane = nullptr;
    QRect m_pageRect;

    friend class PropertyPage;
};

}  // namespace fw
