// Property sheets and wizards with validating pages: a page with an invalid
// field cannot be left; OK and Apply ask every page; the wizard's buttons.
#include "foundation/ui/ValidatingPage.h"

#include <QLineEdit>
#include <QImage>
#include <QTabBar>

#include <cstdlib>

#include <gtest/gtest.h>

#include "ui/dialogs/DialogTestSupport.h"
#include "foundation/ui/FloatEdit.h"
#include "support/TestUi.h"

namespace {

using dialogtest::Activate;
using dialogtest::Pump;
using dialogtest::Retype;
using fw::ControlKind;

// Each page in these tests is built from this template, so control 1004 is the number field and
// 1028 the check box on all of them. The id is also the page's address in a wizard, where
// OnWizardNext can name it, and the caption becomes the tab text or the wizard's title.
fw::DialogTemplate PageTemplate(int id, const char* caption)
{
    return fw::DialogTemplate{id,
                              caption,
                              160,
                              80,
                              {
                                  {ControlKind::Static, 1600, "f =", 8, 10, 20, 8},
                                  {ControlKind::Edit, 1004, "", 30, 8, 60, 12},
                                  {ControlKind::CheckBox, 1028, "&Anisotropic", 8, 30, 80, 10},
                              }};
}

// Counts the calls the sheet makes to its hooks, and answers the wizard from two plain members,
// next and wizardButtons, which a test sets before the sheet asks.
class NumberPage : public CValidatingPage {
public:
    NumberPage(int id, const char* caption) : CValidatingPage(PageTemplate(id, caption))
    {
        // Runs at each change of the text. GetError supplies both the flag and the message, while
        // the id is written only on an error, so m_nInvalidId means nothing while m_bInvalid is 0.
        OnNotify(fw::Notify::EditChange, 1004, [this] {
            m_bInvalid = m_edit.GetError(&m_strInvalid);
            if (m_bInvalid)
                m_nInvalidId = 1004;
        });
    }
    void DoDataExchange(fw::DataExchange& dx) override
    {
        fw::DdxControl(dx, 1004, m_edit);
        fw::DdxCheck(dx, 1028, m_bCheck);
    }
    bool OnSetActive() override
    {
        // The button set belongs to the sheet, not to the page, so each page sets its own again
        // whenever it becomes active. A set given by a test therefore lasts until the next page
        // change.
        ++activations;
        if (GetSheet()->IsWizard())
            GetSheet()->SetWizardButtons(wizardButtons);
        return CValidatingPage::OnSetActive();
    }
    // 0 goes to the following page, -1 stays, and a page's template id jumps to that page.
    int OnWizardNext() override { return next; }
    void OnOK() override { ++oks; }
    void OnCancel() override { ++cancels; }
    // Counts, then leaves the result to the base class, so an invalid page can still refuse.
    bool OnApply() override
    {
        ++applies;
        return CValidatingPage::OnApply();
    }
    QLineEdit* Edit() { return qobject_cast<QLineEdit*>(GetDlgItem(1004)); }

    float m_fValue = 1.0f;
    // Takes the address of m_fValue, which is declared first and so already holds 1.0f when the
    // edit is constructed.
    CFloatEdit m_edit{&m_fValue, 0};
    int m_bCheck = 0;
    int activations = 0, oks = 0, cancels = 0, applies = 0;
    int next = 0;
    // Suits a page in the middle. The wizard's last page replaces Next with Finish before the
    // sheet is created.
    unsigned wizardButtons = fw::WizBack | fw::WizNext;
};

class PropertySheetTest : public testing::Test {
protected:
    void SetUp() override
    {
        sheet.AddPage(&first);
        sheet.AddPage(&second);
        // A fatal failure in SetUp keeps the test body from running, so the tests can rely on an
        // active sheet showing page 0.
        ASSERT_TRUE(sheet.CreateSheetWindow());
        ASSERT_TRUE(Activate(sheet));
    }
    QTabBar* Tabs() { return sheet.findChild<QTabBar*>(QStringLiteral("SheetTabs")); }
    // Focus has to be in the field before Retype sends its keys, hence the Pump and the focus
    // check. The asserts return only from this helper; the calling test goes on.
    void MakeFirstInvalid()
    {
        first.GotoDlgCtrl(first.Edit());
        Pump();
        ASSERT_TRUE(first.Edit()->hasFocus());
        Retype("abc");
        ASSERT_EQ(first.m_bInvalid, 1);
    }

    // Members are destroyed in reverse order, so the sheet goes before the pages whose addresses
    // it was given.
    NumberPage first{9101, "General"};
    NumberPage second{9102, "Links"};
    fw::PropertySheet sheet{"Problem Properties"};
};

TEST_F(PropertySheetTest, PagesAreMadeWhenFirstShown)
{
    EXPECT_TRUE(first.IsPageCreated());
    EXPECT_FALSE(second.IsPageCreated());
    ASSERT_NE(Tabs(), nullptr);
    EXPECT_EQ(Tabs()->count(), 2);
    EXPECT_EQ(Tabs()->tabText(1), "Links");
    // Changing the index of the tab bar emits the same signal as a user's click, so this checks
    // that the sheet follows its tabs.
    Tabs()->setCurrentIndex(1);
    EXPECT_EQ(sheet.GetActiveIndex(), 1);
    EXPECT_TRUE(second.IsPageCreated());
    EXPECT_TRUE(second.isVisible());
    EXPECT_FALSE(first.isVisible());
    EXPECT_EQ(second.Edit()->text(), "1");
}

TEST_F(PropertySheetTest, APageWithAnInvalidFieldCannotBeLeft)
{
    MakeFirstInvalid();
    // The tab bar has already moved when the sheet hears of it. Refusing means both keeping page 0
    // and setting the bar back, and the second page must not be created on the way.
    Tabs()->setCurrentIndex(1);
    EXPECT_EQ(sheet.GetActiveIndex(), 0);
    EXPECT_EQ(Tabs()->currentIndex(), 0) << "the tab goes back";
    EXPECT_FALSE(second.IsPageCreated());
    EXPECT_EQ(fw::TestUi().Texts(), std::vector<std::string>{"Please enter a number"});
    EXPECT_EQ(first.Edit()->selectedText(), "abc");

    // OK is refused the same way; the focus never left the field, so no second box.
    sheet.PressButton(fw::IdOk);
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(first.oks, 0);
    EXPECT_EQ(fw::TestUi().Texts().size(), 1u);

    // Cancel always closes.
    sheet.PressButton(fw::IdCancel);
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(sheet.GetModalResult(), fw::IdCancel);
    EXPECT_EQ(first.cancels, 1);
    EXPECT_EQ(second.cancels, 0) << "only pages that were made hear of Cancel";
}

TEST_F(PropertySheetTest, OkAppliesEveryCreatedPage)
{
    // Sets the control only; m_bCheck stays 0 until the page exchanges its data.
    first.CheckDlgButton(1028, 1);
    // Leaves the first page and creates the second, so that OK finds two created pages to apply.
    sheet.SetActivePage(1);
    sheet.PressButton(fw::IdOk);
    EXPECT_EQ(sheet.GetModalResult(), fw::IdOk);
    EXPECT_EQ(first.applies, 1);
    EXPECT_EQ(second.applies, 1);
    EXPECT_EQ(first.oks, 1);
    EXPECT_EQ(first.m_bCheck, 1) << "leaving the page stored its controls";
}

TEST_F(PropertySheetTest, ApplyFollowsTheModifiedFlag)
{
    QWidget* apply = sheet.GetDlgItem(fw::IdApplyNow);
    ASSERT_NE(apply, nullptr);
    EXPECT_FALSE(apply->isEnabled());
    // Apply starts disabled and follows this flag. Pressing it applies the page, clears the flag
    // and leaves the sheet open.
    first.SetModified();
    EXPECT_TRUE(apply->isEnabled());
    sheet.PressButton(fw::IdApplyNow);
    EXPECT_EQ(first.applies, 1);
    EXPECT_FALSE(apply->isEnabled());
    EXPECT_TRUE(sheet.isVisible());
}

// With VELLUMET_GRAB_DIR set, pictures of the sheet and the wizard are saved
// there for a look at them.
void Grab(QWidget& w, const char* name)
{
    // grab returns device pixels, so the sizes agree only at a device pixel ratio of 1.
    const QImage image = w.grab().toImage();
    EXPECT_EQ(image.size(), w.size());
    if (const char* dir = std::getenv("VELLUMET_GRAB_DIR"))
        image.save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + QString::fromLatin1(name));
}

TEST_F(PropertySheetTest, TheSheetReadsWell)
{
    // The buttons sit below the pages, inside the window.
    const QRect pages = sheet.PageRect();
    for (int id : {fw::IdOk, fw::IdCancel, fw::IdApplyNow}) {
        const QRect button = sheet.GetDlgItem(id)->geometry();
        // QRect::bottom is the last row inside the rectangle, so a greater top means no shared
        // row.
        EXPECT_GT(button.top(), pages.bottom()) << id;
        EXPECT_TRUE(sheet.rect().contains(button)) << id;
    }
    EXPECT_TRUE(sheet.rect().contains(pages));
    Grab(sheet, "property-sheet.png");
}

TEST(PropertySheetOptions, NoApplyButtonWhenAsked)
{
    NumberPage page{9103, "General"};
    fw::PropertySheet sheet("Sheet");
    // Asked for before the window is made. The button still exists but is hidden, whereas a wizard
    // has none and GetDlgItem gives null.
    sheet.ShowApplyButton(false);
    sheet.AddPage(&page);
    ASSERT_TRUE(sheet.CreateSheetWindow());
    EXPECT_TRUE(sheet.GetDlgItem(fw::IdApplyNow)->isHidden());
    EXPECT_FALSE(sheet.GetDlgItem(fw::IdOk)->isHidden());
}

TEST(PropertySheetOptions, PagesMayOutliveTheSheet)
{
    NumberPage page{9104, "General"};
    {
        fw::PropertySheet sheet("Sheet");
        sheet.AddPage(&page);
        ASSERT_TRUE(sheet.CreateSheetWindow());
    }
    // The page lives on the stack. Were it still a child of the sheet, Qt would delete it along
    // with its parent, so the sheet has to release it first, both as parent and as GetSheet.
    EXPECT_EQ(page.GetSheet(), nullptr);
    EXPECT_EQ(page.parentWidget(), nullptr);
}

class WizardTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Read when the third page becomes active, so it may be set at any time before that.
        // Wizard mode, in contrast, is chosen before CreateSheetWindow, which builds the tabs or
        // leaves them out.
        third.wizardButtons = fw::WizBack | fw::WizFinish;
        sheet.SetWizardMode();
        sheet.AddPage(&first);
        sheet.AddPage(&second);
        sheet.AddPage(&third);
        ASSERT_TRUE(sheet.CreateSheetWindow());
        ASSERT_TRUE(Activate(sheet));
    }

    NumberPage first{9201, "Create Problem"};
    NumberPage second{9202, "Edit New Problem Parameters"};
    NumberPage third{9203, "Coordinates"};
    fw::PropertySheet sheet{"Problem Properties"};
};

TEST_F(WizardTest, BackNextAndFinish)
{
    EXPECT_EQ(sheet.findChild<QTabBar*>(), nullptr) << "a wizard has no tabs";
    EXPECT_TRUE(sheet.GetDlgItem(fw::IdApplyNow) == nullptr) << "nor Apply";
    // The title is the active page's caption, not the "Problem Properties" given to the sheet.
    EXPECT_EQ(sheet.windowTitle(), "Create Problem");
    EXPECT_TRUE(sheet.GetDlgItem(fw::IdWizNext)->isVisible());
    EXPECT_TRUE(sheet.GetDlgItem(fw::IdWizFinish)->isHidden());

    sheet.PressButton(fw::IdWizNext);
    EXPECT_EQ(sheet.GetActiveIndex(), 1);
    EXPECT_EQ(sheet.windowTitle(), "Edit New Problem Parameters");
    sheet.PressButton(fw::IdWizBack);
    EXPECT_EQ(sheet.GetActiveIndex(), 0);
    dialogtest::Enter();  // Enter presses Next
    EXPECT_EQ(sheet.GetActiveIndex(), 1);
    sheet.PressButton(fw::IdWizNext);
    EXPECT_EQ(sheet.GetActiveIndex(), 2);
    // The third page's OnSetActive asked for Finish without Next, which swaps the two buttons.
    EXPECT_TRUE(sheet.GetDlgItem(fw::IdWizNext)->isHidden());
    EXPECT_TRUE(sheet.GetDlgItem(fw::IdWizFinish)->isVisible());
    EXPECT_TRUE(sheet.GetDlgItem(fw::IdWizFinish)->isEnabled());

    sheet.PressButton(fw::IdWizFinish);
    EXPECT_EQ(sheet.GetModalResult(), fw::IdWizFinish);
    // Finish reaches the pages visited earlier too, each exactly once, although the test went back
    // and forth between the first two.
    EXPECT_EQ(first.oks, 1);
    EXPECT_EQ(second.oks, 1);
    EXPECT_EQ(third.oks, 1);
}

TEST_F(WizardTest, TheWizardReadsWell)
{
    const QRect back = sheet.GetDlgItem(fw::IdWizBack)->geometry();
    const QRect next = sheet.GetDlgItem(fw::IdWizNext)->geometry();
    // QRect::right is the last column inside: a button at 100 that is 50 wide ends at 149, and its
    // neighbour starts at 150.
    EXPECT_EQ(back.right() + 1, next.left()) << "Back and Next touch";
    EXPECT_EQ(next, sheet.GetDlgItem(fw::IdWizFinish)->geometry()) << "Finish takes Next's place";
    EXPECT_TRUE(sheet.rect().contains(sheet.GetDlgItem(fw::IdCancel)->geometry()));
    Grab(sheet, "wizard.png");
}

TEST_F(WizardTest, PagesChooseWhereNextGoes)
{
    first.next = -1;
    sheet.PressButton(fw::IdWizNext);
    EXPECT_EQ(sheet.GetActiveIndex(), 0) << "-1 stays";
    // 9203 is the id of the third page, at index 2. The second page is passed over and so never
    // created.
    first.next = 9203;
    sheet.PressButton(fw::IdWizNext);
    EXPECT_EQ(sheet.GetActiveIndex(), 2) << "a template id jumps to that page";
    EXPECT_FALSE(second.IsPageCreated());
}

TEST_F(WizardTest, DisabledButtonsDoNothing)
{
    // Replaces the set the first page asked for when it became active. PressButton respects the
    // missing Next.
    sheet.SetWizardButtons(fw::WizBack);
    sheet.PressButton(fw::IdWizNext);
    EXPECT_EQ(sheet.GetActiveIndex(), 0);
    // Shows Finish but disabled, so pressing it must not close the wizard.
    sheet.SetWizardButtons(fw::WizDisabledFinish);
    EXPECT_TRUE(sheet.GetDlgItem(fw::IdWizFinish)->isVisible());
    EXPECT_FALSE(sheet.GetDlgItem(fw::IdWizFinish)->isEnabled());
    sheet.PressButton(fw::IdWizFinish);
    EXPECT_TRUE(sheet.isVisible());
}

TEST_F(WizardTest, AnInvalidFieldStopsNextAndFinish)
{
    first.GotoDlgCtrl(first.Edit());
    Pump();
    // A decimal comma does not parse as a number.
    Retype("1,5");
    sheet.PressButton(fw::IdWizNext);
    EXPECT_EQ(sheet.GetActiveIndex(), 0);
    EXPECT_EQ(fw::TestUi().Texts(), std::vector<std::string>{"Please enter a number"});
    // Puts Finish on the first page, so its refusal can be tested without leaving the invalid
    // field's page.
    sheet.SetWizardButtons(fw::WizFinish);
    sheet.PressButton(fw::IdWizFinish);
    EXPECT_TRUE(sheet.isVisible());
}

}  // namespace

namespace {

TEST(PropertySheetChecks, LeavingAPageChecksItsEnabledFieldsAgain)
{
    NumberPage page{9104, "General"};
    // A field check returns the message to show, or an empty string when the value is acceptable.
    // It is run when the page is left or OK is pressed, not while typing: "-3" parses, so the
    // change handler finds no error.
    page.AddFieldCheck(1004, [&page] {
        return page.m_fValue < 0 ? std::string("Value must be non-negative") : std::string();
    });
    fw::PropertySheet sheet("Sheet");
    sheet.AddPage(&page);
    ASSERT_TRUE(sheet.CreateSheetWindow());
    ASSERT_TRUE(Activate(sheet));
    page.GotoDlgCtrl(page.Edit());
    Pump();
    Retype("-3");
    ASSERT_EQ(page.m_bInvalid, 0) << "the page itself has no range rule";
    // Moves the focus off the field without a box, so the focus found there after OK was put back
    // by the failed check.
    page.GotoDlgCtrl(page.GetDlgItem(1028));
    Pump();

    sheet.PressButton(fw::IdOk);
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(page.m_nInvalidId, 1004);
    EXPECT_TRUE(page.Edit()->hasFocus());
    EXPECT_EQ(fw::TestUi().Texts(), std::vector<std::string>{"Value must be non-negative"});

    // A disabled field is not looked at.
    page.m_bInvalid = 0;
    // The failed check left the page marked invalid. With the flag cleared by hand, only the check
    // itself could refuse OK again, and it is skipped for a disabled field.
    page.Edit()->setEnabled(false);
    sheet.PressButton(fw::IdOk);
    EXPECT_EQ(sheet.GetModalResult(), fw::IdOk);
}

}  // namespace
