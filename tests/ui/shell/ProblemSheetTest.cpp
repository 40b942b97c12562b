// The Problem Properties sheet and the new-problem wizard with real pages,
// driven offscreen with scripted message boxes and file prompts: the wizard
// from name to Finish (files named after the problem, Next only with a name,
// the replace question, a missing folder named and made on request, no file
// left behind), the groups each type and class show, the frequency's
// checks, the Links page's cases, and OK then Save read back from the file.
//
// With VELLUMET_GRAB_DIR set, every page is saved there
// (sheet-<template id>.png).
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/Archive.h"
#include "shell/ProblemFile.h"
#include "shell/ProblemWorld.h"
#include "shell/ui/ProblemSheet.h"
#include "ui/dialogs/DialogTestSupport.h"

namespace {

using dialogtest::Pump;

// Without the variable this does nothing, so an ordinary run writes no pictures. Pending events
// are delivered first so that layout and text changes made just before are in the picture. The
// result of save() is dropped: a folder that cannot be written does not fail the test, and a
// second grab with the same id replaces the first.
void Grab(QWidget& w, int id)
{
    if (const char* dir = std::getenv("VELLUMET_GRAB_DIR")) {
        Pump();
        w.grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/sheet-%1.png").arg(id));
    }
}

// A control the page does not have counts as not visible, and so does a disabled one. isHidden()
// looks at the control's own state, where isVisible() would also be false for a control whose
// parent is not on the screen.
bool Visible(fw::ControlHost& page, int id)
{
    QWidget* w = page.GetDlgItem(id);
    return w && !w->isHidden() && w->isEnabled();
}

// The sheets run without a modal loop: a test makes the window, sets controls by their ids,
// presses a button by its id and reads GetModalResult(). Answers and file names must be pushed
// into ui before the press that asks for them.
class ProblemSheetTest : public world::ProblemWorld {
protected:
    // Delivers what the test's sheets left in the event queue before the fixture's members are
    // destroyed and the next test starts.
    void TearDown() override { QApplication::processEvents(); }

    // The wizard of a new problem, made and shown.
    void StartWizard(CProblemDoc& copy, std::unique_ptr<CProblemSheet>& sheet)
    {
        // The second argument makes the wizard; the property sheets below pass false. The sheet
        // writes its results into copy, so callers declare copy before the sheet pointer and it is
        // destroyed after it. The sheet is handed out before the check, and a failed ASSERT here
        // leaves only this helper, not the calling test.
        sheet = std::make_unique<CProblemSheet>(copy, true);
        ASSERT_TRUE(sheet->CreateSheetWindow());
        dialogtest::Activate(*sheet);
    }
    static bool NextEnabled(CProblemSheet& sheet)
    {
        // Missing, disabled and hidden all give the same answer: the user cannot go on from this
        // page.
        QWidget* next = sheet.GetDlgItem(fw::IdWizNext);
        return next && next->isEnabled() && !next->isHidden();
    }
    // The position is an index in the type list, not a type number: position 4 gives
    // ProblemHeatTransfer, while a problem of type number 3 has no line in the list at all (the
    // last test).
    static void ChooseType(CProblemGeneralPage& page, int position)
    {
        page.SetCurSel(1000, position);
        // Selecting by code is followed by the notification that a user's choice would bring, so
        // that the page's reaction to a new type runs before the caller looks at its controls.
        page.SendNotify(1000, fw::Notify::ComboSelChange);
    }
};

}  // namespace

// Goes through all three pages in order on one document, checking after each step what the page
// shows and what copy holds.
TEST_F(ProblemSheetTest, TheWizardNamesEveryFileAfterTheProblemAndFinishes)
{
    CProblemDoc copy;
    std::unique_ptr<CProblemSheet> sheet;
    StartWizard(copy, sheet);
    CProblemFilePage* file = sheet->FilePage();
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(sheet->GetActivePage(), file);
    EXPECT_EQ(sheet->GetPageCount(), 3);
    EXPECT_FALSE(NextEnabled(*sheet));  // no name yet
    // Control 1146 takes the folder and 1107 the problem's name without an extension. Setting the
    // text is enough for Next to follow; no notification is sent by hand here.
    file->SetDlgItemText(1146, dir.Path());
    file->SetDlgItemText(1107, "motor");
    EXPECT_TRUE(NextEnabled(*sheet));
    // Emptying the name again shows that Next follows the present text and does not stay enabled
    // once a name has been given.
    file->SetDlgItemText(1107, "");
    EXPECT_FALSE(NextEnabled(*sheet));
    file->SetDlgItemText(1107, "motor");
    Grab(*sheet, IDD_CREATE_PROBLEM);
    // Taken before the first Next and compared after it and again after Finish, so a file made
    // only to try the folder, or one written too early by Finish, would show up as a difference.
    const std::vector<std::string> before = dir.Entries();
    sheet->PressButton(fw::IdWizNext);

    // Leaving the first page named the files and left none behind.
    CProblemGeneralPage& general = sheet->GeneralPage();
    ASSERT_EQ(sheet->GetActivePage(), &general);
    EXPECT_EQ(dir.Entries(), before);
    // The document holds full paths while the page shows bare names for files in the problem's own
    // folder: dir/motor.mod is shown as motor.mod.
    EXPECT_EQ(copy.GetPathName(), dir / "motor.pbm");
    EXPECT_EQ(copy.m_szModelPath, dir / "motor.mod");
    EXPECT_EQ(copy.m_szDataPath, dir / "motor.des");
    EXPECT_EQ(general.GetDlgItemText(1008), "motor.mod");
    EXPECT_EQ(general.GetDlgItemText(1009), "motor.des");
    Grab(*sheet, IDD_NEW_PARAMETERS);

    // Heat transfer: the data file made here takes the type's extension
    // (a heat-transfer problem cannot read electrostatic data).
    ChooseType(general, 4);
    EXPECT_EQ(general.GetDlgItemText(1009), "motor.dht");
    // A name the user typed stays as it is.
    general.SetDlgItemText(1009, "mine.dht");
    // Going from position 4 back to 0 would change a name the wizard made, as the step from
    // motor.des to motor.dht did. The typed name must come through the change untouched.
    ChooseType(general, 0);
    EXPECT_EQ(general.GetDlgItemText(1009), "mine.dht");
    // Puts the name and type back to a matching pair, so that the checks after Finish see a
    // heat-transfer problem with a .dht file.
    general.SetDlgItemText(1009, "motor.dht");
    ChooseType(general, 4);
    sheet->PressButton(fw::IdWizNext);
    CProblemCoordinatesPage& coords = sheet->CoordinatesPage();
    ASSERT_EQ(sheet->GetActivePage(), &coords);
    dialogtest::Click(coords.GetDlgItem(1087));  // millimetres
    dialogtest::Click(coords.GetDlgItem(1019));  // polar
    Grab(*sheet, IDD_NEW_COORDINATES);
    sheet->PressButton(fw::IdWizFinish);
    EXPECT_EQ(sheet->GetModalResult(), fw::IdWizFinish);
    // Called once the sheet has ended and before copy is read; the polar flag is among the values
    // checked below.
    sheet->TakeFlags();
    EXPECT_EQ(copy.m_nType, ProblemHeatTransfer);
    EXPECT_EQ(copy.m_szDataPath, dir / "motor.dht");
    EXPECT_EQ(copy.m_nUnit, UnitMillimetres);
    EXPECT_TRUE(copy.m_nFlags & FlagPolar);
    EXPECT_EQ(dir.Entries(), before);
    // The folder exists and holds no motor.pbm, so no step had a reason to ask or warn.
    EXPECT_TRUE(ui.Texts().empty());
}

TEST_F(ProblemSheetTest, AnExistingFileIsAskedAboutUnlessTheBrowserChoseIt)
{
    // The content need not be a valid problem: the test only compares these bytes afterwards to
    // see that nothing was written over them.
    fwtest::WriteBytes(dir / "motor.pbm", "keep");
    CProblemDoc copy;
    std::unique_ptr<CProblemSheet> sheet;
    StartWizard(copy, sheet);
    CProblemFilePage* file = sheet->FilePage();
    file->SetDlgItemText(1146, dir.Path());
    file->SetDlgItemText(1107, "motor");
    // No keeps the page; Yes goes on; the file is never touched.
    ui.PushAnswers({fw::AnswerNo, fw::AnswerYes});
    // Each press asks once and takes the next scripted answer: this one gets No, the press below
    // gets Yes.
    sheet->PressButton(fw::IdWizNext);
    EXPECT_EQ(sheet->GetActivePage(), file);
    ASSERT_EQ(ui.Texts().size(), 1u);
    EXPECT_EQ(ui.Texts()[0], (dir / "motor.pbm") + " already exists.\nDo you want to replace it?");
    sheet->PressButton(fw::IdWizNext);
    EXPECT_EQ(sheet->GetActivePage(), &sheet->GeneralPage());
    EXPECT_EQ(fwtest::ReadBytes(dir / "motor.pbm"), "keep");

    // Through the browser (which asked itself): no question.
    CProblemDoc other;
    std::unique_ptr<CProblemSheet> second;
    StartWizard(other, second);
    // The first half left texts behind; without this the check for no question at the end would
    // fail on them.
    ui.Clear();
    ui.PushFileName(dir / "motor.pbm");
    second->FilePage()->SendNotify(1011, fw::Notify::ButtonClicked);
    // The chosen path is split into the two fields of the page: dir/motor.pbm gives the name
    // motor, without its extension, and the folder dir. m_bBrowsed records that the name came from
    // the browser, and Next then leaves out its own question.
    EXPECT_EQ(second->FilePage()->m_strName, "motor");
    EXPECT_EQ(second->FilePage()->m_strFolder, dir.Path());
    EXPECT_EQ(second->FilePage()->m_bBrowsed, 1);
    EXPECT_TRUE(NextEnabled(*second));
    second->PressButton(fw::IdWizNext);
    EXPECT_EQ(second->GetActivePage(), &second->GeneralPage());
    EXPECT_TRUE(ui.Texts().empty());
    ASSERT_EQ(ui.FileDialogs().size(), 1u);
    EXPECT_EQ(ui.FileDialogs()[0], "Create New Problem");
}

TEST_F(ProblemSheetTest, AProblemThatIsOpenIsNeverReplaced)
{
    // The problem names no model and no data file; only its own path matters here.
    WriteProblem("motor.pbm", Problem(ProblemElectrostatics, kBase, "", ""));
    const std::string bytes = fwtest::ReadBytes(dir / "motor.pbm");
    CProblemDoc* open = Open("motor.pbm");
    ASSERT_NE(open, nullptr);
    const std::string message =
        "The problem " + (dir / "motor.pbm") + " is open.\nChoose another name, or close that problem first.";

    // Named through another spelling of its folder: the page stays, with no
    // question about replacing it.
    fw::DocTemplate* tmpl = problems;
    CProblemDoc copy;
    std::unique_ptr<CProblemSheet> sheet;
    StartWizard(copy, sheet);
    CProblemFilePage* file = sheet->FilePage();
    // With the name added this is dir/./sub/..//motor.pbm. It must be recognised as dir/motor.pbm,
    // and the message shows that plain form, not the text as typed.
    file->SetDlgItemText(1146, dir.Path() + "/./sub/..//");
    file->SetDlgItemText(1107, "motor");
    ui.PushAnswer(fw::AnswerYes);  // would replace it, were it asked
    sheet->PressButton(fw::IdWizNext);
    EXPECT_EQ(sheet->GetActivePage(), file);
    ASSERT_EQ(ui.Texts().size(), 1u);
    EXPECT_EQ(ui.Texts()[0], message);
    // A refused Next leaves the document without a path; it gets one only when the page lets go.
    EXPECT_TRUE(copy.GetPathName().empty());

    // Chosen in the browser: the same.
    ui.Clear();
    ui.PushFileName(dir / "motor.pbm");
    file->SendNotify(1011, fw::Notify::ButtonClicked);
    // The flag spares the user the replace question but not this check: an open problem is refused
    // whichever way it was chosen.
    ASSERT_EQ(file->m_bBrowsed, 1);
    sheet->PressButton(fw::IdWizNext);
    EXPECT_EQ(sheet->GetActivePage(), file);
    ASSERT_EQ(ui.Texts().size(), 1u);
    EXPECT_EQ(ui.Texts()[0], message);

    // Named through a link to its folder (the lookup every open document is
    // found by): the same.
    std::filesystem::create_directory_symlink(dir.Path(), dir / "link");
    // Tidying the text of the path cannot help here, because dir/link/motor.pbm and dir/motor.pbm
    // differ in text and are the same file only on disk.
    ui.Clear();
    file->SetDlgItemText(1146, dir / "link");
    file->SetDlgItemText(1107, "motor");
    sheet->PressButton(fw::IdWizNext);
    EXPECT_EQ(sheet->GetActivePage(), file);
    // The message keeps the spelling by way of the link, unlike the first case, where the dots
    // were removed from the path.
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{"The problem " + (dir / "link/motor.pbm") +
                                                   " is open.\nChoose another name, or close that problem first."});

    // Another name goes on.
    ui.Clear();
    file->SetDlgItemText(1146, dir.Path());
    file->SetDlgItemText(1107, "stator");
    sheet->PressButton(fw::IdWizNext);
    EXPECT_EQ(sheet->GetActivePage(), &sheet->GeneralPage());
    EXPECT_TRUE(ui.Texts().empty());
    EXPECT_EQ(copy.GetPathName(), dir / "stator.pbm");

    // One document of the file, which is as it was.
    ASSERT_EQ(tmpl->GetDocuments().size(), 1u);
    // The refused attempts neither opened the file a second time nor replaced the document that
    // was open.
    EXPECT_EQ(tmpl->GetDocuments()[0], open);
    EXPECT_EQ(fwtest::ReadBytes(dir / "motor.pbm"), bytes);
}

// The data file the wizard names for a new problem is one document with the
// data file already open, under whatever spelling that one was opened.
TEST_F(ProblemSheetTest, ANewProblemHoldsItsDataFileWhereItIsAlreadyOpen)
{
    std::filesystem::create_directory(dir / "ex");
    std::filesystem::create_directory_symlink(dir / "ex", dir / "link");
    WriteData("ex/stator.des", ProblemElectrostatics, kBase, {{LabelBlock, "air"}});
    fw::DocTemplate* dataDocs = DataTemplateOf(ProblemElectrostatics);
    // Opened by way of the link, while the wizard below names the folder ex. The two paths differ
    // in text but lead to one file.
    fw::Document* data = dataDocs->OpenDocumentFile(dir / "link/stator.des", false, false);
    ASSERT_NE(data, nullptr);

    // Runs inside OpenDocumentFile below and stands in for the user. The value it returns says
    // whether the new problem goes ahead, which is so only after Finish.
    CProblemDoc::SetNewProblemWizard([&](CProblemDoc& copy) {
        std::unique_ptr<CProblemSheet> sheet;
        StartWizard(copy, sheet);
        sheet->FilePage()->SetDlgItemText(1146, dir / "ex");
        sheet->FilePage()->SetDlgItemText(1107, "stator");
        // From the first page to the second, then to the third, then Finish. The type is left at
        // its default, which gives the data file the extension .des, so the name becomes
        // stator.des.
        sheet->PressButton(fw::IdWizNext);
        sheet->PressButton(fw::IdWizNext);
        sheet->PressButton(fw::IdWizFinish);
        sheet->TakeFlags();
        return sheet->GetModalResult() == fw::IdWizFinish;
    });
    // The empty path asks for a new problem, and that is what calls the wizard set above.
    auto* made = dynamic_cast<CProblemDoc*>(problems->OpenDocumentFile({}, false, false));
    // The wizard is static and its lambda refers to this test's fixture. It is taken away before
    // the first ASSERT, so that a failure cannot leave it in place for a later test.
    CProblemDoc::SetNewProblemWizard({});
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetPathName(), dir / "ex/stator.pbm");
    EXPECT_EQ(made->m_szDataPath, dir / "ex/stator.des");
    // The same object, not an equal one: two documents of one file could each save over the
    // other's changes.
    EXPECT_EQ(made->GetDataDoc(1), data);
    EXPECT_EQ(dataDocs->GetDocuments().size(), 1u);
    // Sharing the document renames neither side: the problem keeps dir/ex/stator.des and the
    // document keeps the path it was opened by.
    EXPECT_EQ(data->GetPathName(), dir / "link/stator.des");
    EXPECT_TRUE(ui.Texts().empty());
}

TEST_F(ProblemSheetTest, AMissingFolderIsNamedAndMadeWhenTheUserAgrees)
{
    CProblemDoc copy;
    std::unique_ptr<CProblemSheet> sheet;
    StartWizard(copy, sheet);
    // Two levels are missing, so agreeing has to make the parent folder as well.
    const std::string folder = dir / "missing/folder";
    sheet->FilePage()->SetDlgItemText(1146, folder);
    sheet->FilePage()->SetDlgItemText(1107, "motor");
    const std::string question = "The folder " + folder + " does not exist.\nDo you want to create it?";

    // No keeps the page and makes nothing.
    ui.PushAnswer(fw::AnswerNo);
    sheet->PressButton(fw::IdWizNext);
    EXPECT_EQ(sheet->GetActivePage(), sheet->FilePage());
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{question});
    // Not even the outer folder, missing, is made before the user has answered.
    EXPECT_TRUE(dir.Entries().empty());

    // Yes makes the folder and goes on, naming the files there.
    ui.Clear();
    ui.PushAnswer(fw::AnswerYes);
    sheet->PressButton(fw::IdWizNext);
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{question});
    EXPECT_EQ(sheet->GetActivePage(), &sheet->GeneralPage());
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    // Only the folder is made. The problem and model files are named in it but not written.
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    EXPECT_EQ(copy.GetPathName(), folder + "/motor.pbm");
    EXPECT_EQ(copy.m_szModelPath, folder + "/motor.mod");
    EXPECT_EQ(ui.Unscripted(), 0);
}

TEST_F(ProblemSheetTest, AFolderThatCannotBeMadeKeepsThePage)
{
    // A file stands where the folder would begin.
    fwtest::WriteBytes(dir / "plain", "x");
    CProblemDoc copy;
    std::unique_ptr<CProblemSheet> sheet;
    StartWizard(copy, sheet);
    const std::string folder = dir / "plain/folder";
    sheet->FilePage()->SetDlgItemText(1146, folder);
    sheet->FilePage()->SetDlgItemText(1107, "motor");
    // Answers the question about creating the folder; the failure that follows is a second
    // message.
    ui.PushAnswer(fw::AnswerYes);
    sheet->PressButton(fw::IdWizNext);
    EXPECT_EQ(sheet->GetActivePage(), sheet->FilePage());
    ASSERT_EQ(ui.Texts().size(), 2u);
    // rfind from position 0 tests only the beginning of the text. What follows the colon is the
    // reason, which is left open and printed if the check fails.
    EXPECT_EQ(ui.Texts()[1].rfind("The folder " + folder + " cannot be created: ", 0), 0u) << ui.Texts()[1];
    // Cancel leaves nothing behind.
    sheet->PressButton(fw::IdCancel);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"plain"});
}

TEST_F(ProblemSheetTest, TheGroupsFollowTheTypeAndTheClass)
{
    CProblemDoc copy;
    // The path is given without a file behind it; this test neither reads nor saves the problem.
    copy.SetPathName(dir / "p.pbm", false);
    CProblemSheet sheet(copy, false);
    ASSERT_TRUE(sheet.CreateSheetWindow());
    dialogtest::Activate(sheet);
    CProblemGeneralPage& page = sheet.GeneralPage();
    struct Case {
        int position;
        int modelClass;
        bool formulation;
        bool frequency;
    };
    // One sheet goes through the cases in this order, so a group must also disappear again:
    // position 5 shows the formulation group for the plane-parallel class, the next case loses it
    // by the class alone, and the fourth brings up the frequency group, which stays for both
    // classes and goes with position 4.
    const Case cases[] = {
        {0, ClassPlaneParallel, false, false}, {5, ClassPlaneParallel, true, false},
        {5, ClassAxisymmetric, false, false},  {3, ClassPlaneParallel, false, true},
        {3, ClassAxisymmetric, false, true},   {4, ClassPlaneParallel, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "position " << c.position << " class " << c.modelClass);
        ChooseType(page, c.position);
        dialogtest::Click(page.GetDlgItem(c.modelClass == ClassPlaneParallel ? 1001 : 1002));
        // Each control of a group is checked by itself, so one left behind is named by its id in
        // the failure.
        for (int id : {1017, 1012, 1013})
            EXPECT_EQ(Visible(page, id), c.formulation) << id;
        for (int id : {1014, 1015, 1004, 1016})
            EXPECT_EQ(Visible(page, id), c.frequency) << id;
        if (c.position == 5 && c.formulation)
            Grab(sheet, IDD_GENERAL);
    }
    sheet.PressButton(fw::IdCancel);
}

TEST_F(ProblemSheetTest, AFrequencyOfZeroIsAcceptedAndANegativeOneRefused)
{
    struct Case {
        const char* text;
        const char* message;  // empty: accepted
    };
    // Three ways through the check: -1 is a number but is refused for its sign, abc is not a
    // number, and 0 passes although the message speaks of positive values.
    const Case cases[] = {{"-1", "Frequency must be positive"}, {"abc", "Please enter a number"}, {"0", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The texts are compared as a whole list, so those of the previous case must go first.
        ui.Clear();
        CProblemDoc copy;
        copy.m_nType = ProblemHarmonic;
        copy.SetPathName(dir / "h.pbm", false);
        CProblemSheet sheet(copy, false);
        ASSERT_TRUE(sheet.CreateSheetWindow());
        dialogtest::Activate(sheet);
        CProblemGeneralPage& page = sheet.GeneralPage();
        ASSERT_TRUE(Visible(page, 1004));
        // Paste is given no control to write to, so the frequency field needs the keyboard first.
        page.GotoDlgCtrl(page.GetDlgItem(1004));
        dialogtest::Paste(c.text);
        sheet.PressButton(fw::IdOk);
        if (*c.message) {
            // This is also the value before any button has ended the sheet, so on its own it does
            // not tell a refusal from a cancel; the message checked next does.
            EXPECT_EQ(sheet.GetModalResult(), fw::IdCancel);  // still open
            EXPECT_EQ(ui.Texts(), std::vector<std::string>{c.message});
            sheet.PressButton(fw::IdCancel);
        } else {
            EXPECT_EQ(sheet.GetModalResult(), fw::IdOk);
            EXPECT_TRUE(ui.Texts().empty());
            EXPECT_EQ(copy.m_fFrequency, 0.0f);
        }
    }
}

TEST_F(ProblemSheetTest, TheLinksPageOffersWhatTheTypeCanTake)
{
    WriteModel("m.mod", kBase);
    WriteModel("other.mod", kBase);
    WriteProblem("es.pbm", Problem(ProblemElectrostatics, kBase, "m.mod", ""));
    WriteProblem("far.pbm", Problem(ProblemElectrostatics, kBase, "other.mod", ""));
    WriteProblem("ht.pbm", Problem(ProblemHeatTransfer, kBase, "m.mod", ""));
    struct Case {
        int type;
        std::vector<std::string> kinds;
    };
    // The kinds are compared in the order the list shows them. An empty set marks a type that
    // takes no links.
    const std::vector<Case> cases = {
        {ProblemStress, {"Electrostatic forces", "Magnetic forces", "Temperature field"}},
        {ProblemHeatTransfer, {"Generated heat"}},
        {ProblemElectrostatics, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        CProblemDoc copy;
        copy.m_nType = c.type;
        copy.m_szModelPath = dir / "m.mod";
        copy.SetPathName(dir / "p.pbm", false);
        copy.m_nLinks = 1;
        // Every case starts with this one link, set before the sheet is made, so any change in the
        // count comes from the sheet.
        copy.m_Links[0] = CProblemLink{LinkTemperature, dir / "ht.pbm", ProblemHeatTransfer, -1.0f};
        CProblemSheet sheet(copy, false);
        ASSERT_TRUE(sheet.CreateSheetWindow());
        dialogtest::Activate(sheet);
        // The page is made the active one before its controls are read.
        ASSERT_TRUE(sheet.SetActivePage(sheet.LinksPage()));
        CProblemLinksPage& page = *sheet.LinksPage();
        std::vector<std::string> kinds;
        for (int i = 0; i < page.GetCount(1083); ++i)
            kinds.push_back(page.GetItemText(1083, i));
        EXPECT_EQ(kinds, c.kinds);
        EXPECT_EQ(page.GetDlgItem(1085)->isEnabled(), !c.kinds.empty());
        if (c.kinds.empty()) {
            // A type that takes no links loses the ones it had.
            EXPECT_EQ(copy.m_nLinks, 0);
            EXPECT_FALSE(page.GetDlgItem(1084)->isEnabled());
        } else {
            // For both types that take links, the existing one is kept and listed, whichever kinds
            // are offered for new ones.
            EXPECT_EQ(copy.m_nLinks, 1);
            EXPECT_EQ(page.GetCount(1084), 1);
        }
        if (c.type == ProblemStress)
            Grab(sheet, IDD_LINKS);
        sheet.PressButton(fw::IdCancel);
    }
}

TEST_F(ProblemSheetTest, LinksAreCheckedBeforeTheyAreAddedAndAtMostThreeExist)
{
    WriteModel("m.mod", kBase);
    WriteModel("other.mod", kBase);
    WriteProblem("es.pbm", Problem(ProblemElectrostatics, kBase, "m.mod", ""));
    WriteProblem("ms.pbm", Problem(ProblemMagnetostatics, kBase, "m.mod", ""));
    WriteProblem("far.pbm", Problem(ProblemElectrostatics, kBase, "other.mod", ""));
    CProblemDoc copy;
    copy.m_nType = ProblemStress;
    copy.m_szModelPath = dir / "m.mod";
    copy.SetPathName(dir / "p.pbm", false);
    CProblemSheet sheet(copy, false);
    ASSERT_TRUE(sheet.CreateSheetWindow());
    dialogtest::Activate(sheet);
    ASSERT_TRUE(sheet.SetActivePage(sheet.LinksPage()));
    CProblemLinksPage& page = *sheet.LinksPage();
    // Selects by the text shown, so the tests do not depend on the order of the kinds. A text that
    // is not in the list leaves the selection as it was.
    auto chooseKind = [&](const std::string& text) {
        for (int i = 0; i < page.GetCount(1083); ++i)
            if (page.GetItemText(1083, i) == text)
                page.SetCurSel(1083, i);
        page.SendNotify(1083, fw::Notify::ComboSelChange);
    };
    // The order matters: choosing a kind or a line can change the file field, so the file is
    // written after both and just before the button is pressed. With a line selected the same
    // button would update that line instead of adding one.
    auto add = [&](const std::string& kind, const std::string& file) {
        chooseKind(kind);
        // A kind with a line of its own selects that line: a new link needs
        // no line selected.
        page.SetCurSel(1084, -1);
        page.SendNotify(1084, fw::Notify::ListSelChange);
        page.SetDlgItemText(1081, file);
        page.SendNotify(31910, fw::Notify::ButtonClicked);
    };
    // Nothing has been entered yet, so there is no link to add.
    EXPECT_EQ(page.GetDlgItemText(31910), "&Add");
    EXPECT_FALSE(page.GetDlgItem(31910)->isEnabled());

    // A problem with another model file: refused with its message.
    add("Electrostatic forces", "far.pbm");
    // far.pbm is built on other.mod and this problem on m.mod; the link is refused and the count
    // stays at 0.
    EXPECT_EQ(copy.m_nLinks, 0);
    ASSERT_EQ(ui.Texts().size(), 1u);
    EXPECT_EQ(ui.Texts()[0], "Coupled problems must have common model file");
    page.m_bInvalid = 0;

    add("Electrostatic forces", "es.pbm");
    ASSERT_EQ(copy.m_nLinks, 1);
    EXPECT_EQ(copy.m_Links[0].m_nCode, LinkForces);
    EXPECT_EQ(copy.m_Links[0].m_nLinkedType, ProblemElectrostatics);
    // A line is the kind, a colon, a tab and the file. The file is shown by its bare name because
    // it lies in the problem's folder.
    EXPECT_EQ(page.GetItemText(1084, 0), "Electrostatic forces:\tes.pbm");
    EXPECT_EQ(page.GetDlgItemText(31910), "&Update");  // the new line is selected
    // Nothing selected: the next ones are added.
    page.SetCurSel(1084, -1);
    page.SendNotify(1084, fw::Notify::ListSelChange);
    add("Magnetic forces", "ms.pbm");
    page.SetCurSel(1084, -1);
    page.SendNotify(1084, fw::Notify::ListSelChange);
    // The same kind and file as the first link: a repeated link is accepted and takes the third
    // place.
    add("Electrostatic forces", "es.pbm");
    ASSERT_EQ(copy.m_nLinks, 3);
    // Three links and no line selected: nothing more can be added.
    page.SetCurSel(1084, -1);
    page.SendNotify(1084, fw::Notify::ListSelChange);
    EXPECT_EQ(page.GetDlgItemText(31910), "&Add");
    EXPECT_FALSE(page.GetDlgItem(31910)->isEnabled());
    // Delete the middle one: the others move up.
    page.SetCurSel(1084, 1);
    // The links are now es, ms, es. Selecting the line at index 1 brings its file into the field,
    // which confirms below that the right one is about to be deleted.
    page.SendNotify(1084, fw::Notify::ListSelChange);
    EXPECT_EQ(page.GetDlgItemText(1081), "ms.pbm");
    page.SendNotify(4, fw::Notify::ButtonClicked);
    ASSERT_EQ(copy.m_nLinks, 2);
    // Index 1 held ms.pbm before; the last link has moved from index 2 into its place. The file
    // was typed as es.pbm and is stored with its folder.
    EXPECT_EQ(copy.m_Links[1].m_szPath, dir / "es.pbm");
    EXPECT_EQ(page.GetCount(1084), 2);
    // This button removes the two remaining links at once, with no line selected for it first.
    page.SendNotify(1078, fw::Notify::ButtonClicked);
    EXPECT_EQ(copy.m_nLinks, 0);
    EXPECT_EQ(page.GetCount(1084), 0);
    sheet.PressButton(fw::IdCancel);
}

TEST_F(ProblemSheetTest, OkThenSaveWritesWhatThePagesSay)
{
    WriteModel("m.mod", kBase);
    WriteData("d.des", ProblemElectrostatics, kBase);
    WriteProblem("p.pbm", Problem(ProblemElectrostatics, kBase, "m.mod", "d.des"));
    CProblemDoc* problem = Open("p.pbm");
    ASSERT_NE(problem, nullptr);
    // The sheet works on a copy, so the open problem keeps its settings until CopySettings below.
    CProblemDoc copy(*problem);
    CProblemSheet sheet(copy, false);
    EXPECT_EQ(sheet.GetTitle(), "Problem Properties - p.pbm");
    ASSERT_TRUE(sheet.CreateSheetWindow());
    dialogtest::Activate(sheet);
    EXPECT_EQ(sheet.GetPageCount(), 3);
    CProblemGeneralPage& general = sheet.GeneralPage();
    dialogtest::Click(general.GetDlgItem(1007));  // high precision
    dialogtest::Click(general.GetDlgItem(1002));  // axisymmetric
    ASSERT_TRUE(sheet.SetActivePage(&sheet.CoordinatesPage()));
    Grab(sheet, IDD_COORDINATES);
    dialogtest::Click(sheet.CoordinatesPage().GetDlgItem(1093));  // feet
    sheet.PressButton(fw::IdOk);
    ASSERT_EQ(sheet.GetModalResult(), fw::IdOk);
    sheet.TakeFlags();
    // Compared before the settings are copied over; afterwards the two would no longer differ.
    EXPECT_EQ(problem->CompareSettings(copy), 2);
    ASSERT_TRUE(problem->CopySettings(copy));
    ASSERT_TRUE(problem->OnSaveDocument(dir / "p.pbm"));

    // Read into fresh settings from the bytes on disk, so a value that was changed in memory but
    // not written would be caught.
    CProblemSettings read;
    fw::ArchiveReader ar(fwtest::ReadFileBytes(dir / "p.pbm"), dir / "p.pbm");
    ReadProblemFile(ar, dir / "p.pbm", read);
    EXPECT_EQ(read.m_nPrecision, PrecisionHigh);
    EXPECT_EQ(read.m_nClass, ClassAxisymmetric);
    EXPECT_EQ(read.m_nUnit, UnitFeet);
    // The problem was written with the bare names m.mod and d.des. Reading gives full paths, found
    // from the folder of the problem file.
    EXPECT_EQ(read.m_szModelPath, dir / "m.mod");
    EXPECT_EQ(read.m_szDataPath, dir / "d.des");
    problem->OnCloseDocument();
}

TEST_F(ProblemSheetTest, AHeatDynamicsProblemShowsNoTypeAndKeepsItsOwn)
{
    CProblemDoc copy;
    // Given as a number because this type is not among those the list offers. It has nothing to do
    // with position 3 of the list, which is a type with a frequency.
    copy.m_nType = 3;
    copy.SetPathName(dir / "old.pbm", false);
    CProblemSheet sheet(copy, false);
    ASSERT_TRUE(sheet.CreateSheetWindow());
    dialogtest::Activate(sheet);
    // No line is selected, and OK must not turn that into a type: 3 goes in, the list shows -1,
    // and 3 comes out.
    EXPECT_EQ(sheet.GeneralPage().GetCurSel(1000), -1);
    sheet.PressButton(fw::IdOk);
    ASSERT_EQ(sheet.GetModalResult(), fw::IdOk);
    EXPECT_EQ(copy.m_nType, 3);
}
