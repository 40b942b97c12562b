// The field export wizard with real pages, driven offscreen with scripted
// message boxes and file prompts: the node count, the refusals of the
// Quantities page, the File Settings page's type switch (extension, list,
// format controls), the buttons of an empty name, the replace question and
// the probe that leaves nothing behind, Browse, and Finish copying the
// pages into the settings.
//
// With VELLUMET_GRAB_DIR set, both pages are saved there
// (export-<template id>.png).
#include <QApplication>
#include <QWidget>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/ScriptedUi.h"
#include "platform/core/StringTable.h"
#include "platform/qt/QtUi.h"
#include "postproc/windows/ExportSheet.h"
#include "resources/ids/ExportIds.h"
#include "support/TempDir.h"
#include "ui/dialogs/DialogTestSupport.h"
#include "ui/platform/FileDialogDriver.h"

namespace {

using dialogtest::Pump;

// Does nothing unless VELLUMET_GRAB_DIR is set, so the calls can stay in the tests. Events are
// pumped first so that pending layout and painting are done before the picture is taken; the
// dialog id becomes part of the file name.
void Grab(QWidget& w, int id)
{
    if (const char* dir = std::getenv("VELLUMET_GRAB_DIR")) {
        Pump();
        w.grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/export-%1.png").arg(id));
    }
}

// True when the control exists, is not explicitly hidden and is enabled. Tests pass the sheet to
// ask about the wizard buttons and a page to ask about its own controls. A missing control counts
// as unusable, so an EXPECT_FALSE on a wrong id would pass unnoticed.
bool Usable(fw::ControlHost& host, int id)
{
    QWidget* w = host.GetDlgItem(id);
    return w && !w->isHidden() && w->isEnabled();
}

// Keeps the settings, the wizard data and the sheet for one test. A test may change the settings
// first, then calls Start, drives the pages and reads the outcome from the recorded messages, the
// temporary folder or, after TakeSettings, the settings.
class ExportSheetTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The scripted Ui belongs to the framework; the pointer kept here is for queueing answers
        // and reading messages.
        ui = &fw::InstallScriptedUi();
        // An extent of 10 x 5 makes the expected numbers easy to follow: the initial 21 x 21 nodes
        // mean steps of 10 / 20 = 0.5 and 5 / 20 = 0.25. The model's path supplies the folder and
        // the base name of the suggested export file.
        SetUpExportSettings(settings, CRect2f(0.0f, 0.0f, 10.0f, 5.0f), 0, 0, dir / "coax.pbm");
        data.extent = CRect2f(0.0f, 0.0f, 10.0f, 5.0f);
        // Fourteen texts match the fourteen low bits of the quantity mask, 0x3fff when all are
        // checked.
        for (int q = 0; q < 14; ++q)
            data.quantityTexts.push_back("Quantity " + std::to_string(q) + " Q" + std::to_string(q));
    }
    void TearDown() override { QApplication::processEvents(); }

    // Builds a new sheet from the current settings, so changes to them must come before this call.
    // A second call replaces the earlier sheet, and page references taken from that one are then
    // dangling. A failed ASSERT here leaves this helper but not the test that called it.
    void Start()
    {
        sheet = std::make_unique<CExportSheet>(settings, data);
        ASSERT_TRUE(sheet->CreateSheetWindow());
        dialogtest::Activate(*sheet);
    }
    // Types `text` into the field as one change (a paste).
    static void TypeInto(fw::ControlHost& page, int id, const std::string& text)
    {
        // Paste is given no target, so the field must have the focus, and the focus change must
        // have been processed, before the text is sent.
        page.GotoDlgCtrl(page.GetDlgItem(id));
        Pump();
        dialogtest::Paste(text);
    }
    // Next from the Quantities page, the File Settings page then active.
    void ToFilePage()
    {
        // Next runs the checks of the Quantities page, so this works only while its fields are
        // valid and at least one quantity is checked.
        sheet->PressButton(fw::IdWizNext);
        ASSERT_EQ(sheet->GetActivePage(), &sheet->FilePage());
    }
    std::string LastMessage() const
    {
        const std::vector<std::string> texts = ui->Texts();
        // An empty list gives an empty string, since back() on an empty vector is undefined.
        return texts.empty() ? std::string() : texts.back();
    }

    fwtest::TempDir dir;
    fw::ScriptedUi* ui = nullptr;
    CExportSettings settings;
    CExportWizardData data;
    // Declared last so that it is destroyed first: TakeSettings writes through to `settings`,
    // which must outlive the sheet.
    std::unique_ptr<CExportSheet> sheet;
};

}  // namespace

// Checks what the first page shows on opening, then that edits reach the node count at once,
// without Next being pressed.
TEST_F(ExportSheetTest, QuantitiesPageShowsTheGridAndTheQuantities)
{
    settings.m_nMask = 0x5;  // quantities 0 and 2
    Start();
    CExportQuantitiesPage& page = sheet->QuantitiesPage();
    ASSERT_EQ(sheet->GetActivePage(), &page);
    EXPECT_EQ(page.GetDlgItemText(IDC_EXPORT_NODE_COUNT), "You will get array of 21 * 21 = 441 nodes");
    EXPECT_TRUE(Usable(*sheet, fw::IdWizNext));
    EXPECT_FALSE(Usable(*sheet, fw::IdWizBack));
    ASSERT_EQ(page.GetCount(IDC_EXPORT_LIST), 14);
    EXPECT_EQ(page.GetItemText(IDC_EXPORT_LIST, 2), "Quantity 2 Q2");
    for (int q = 0; q < 14; ++q)
        EXPECT_EQ(page.GetItemCheck(IDC_EXPORT_LIST, q), q == 0 || q == 2) << q;
    Grab(*sheet, IDD_EXPORT_QUANTITIES);

    // Each field recounts the nodes as it changes.
    TypeInto(page, IDC_EXPORT_STEP_X, "2.5");
    // The step alone changes: 10 / 2.5 = 4 intervals, hence 5 nodes across, while the 21 rows
    // stay.
    EXPECT_EQ(page.GetDlgItemText(IDC_EXPORT_NODE_COUNT), "You will get array of 5 * 21 = 105 nodes");
    TypeInto(page, IDC_EXPORT_TOP, "1");
    // With the top at 1 and the vertical step still 0.25 there are 1 / 0.25 = 4 intervals, hence 5
    // rows.
    EXPECT_EQ(page.GetDlgItemText(IDC_EXPORT_NODE_COUNT), "You will get array of 5 * 5 = 25 nodes");

    dialogtest::Click(page.GetDlgItem(IDC_EXPORT_SELECT_ALL));
    for (int q = 0; q < 14; ++q)
        EXPECT_TRUE(page.GetItemCheck(IDC_EXPORT_LIST, q));
    dialogtest::Click(page.GetDlgItem(IDC_EXPORT_CLEAR_ALL));
    for (int q = 0; q < 14; ++q)
        EXPECT_FALSE(page.GetItemCheck(IDC_EXPORT_LIST, q));
}

// Next must keep the page active and give a message for bad input. The test ends by moving on to
// the next page, which shows that a refusal does not block the wizard once the input is put right.
TEST_F(ExportSheetTest, QuantitiesPageRefusesWhatCannotBeExported)
{
    Start();
    CExportQuantitiesPage& page = sheet->QuantitiesPage();
    struct Case {
        const char* what;
        int field;
        const char* text;
        int message;  // the refusal's string
    } cases[] = {
        {"not a number", IDC_EXPORT_LEFT, "1.5.5", 32775},
        {"zero step", IDC_EXPORT_STEP_Y, "0", IDS_EXPORT_BAD_STEP},
        {"negative step", IDC_EXPORT_STEP_X, "-1", IDS_EXPORT_BAD_STEP},
        {"grid too fine", IDC_EXPORT_STEP_X, "1e-7", IDS_EXPORT_TOO_MANY_NODES},
    };
    // The grid case asks for 10 / 1e-7, about 100 million intervals across, times 21 rows. The
    // field's old text is put back after each case, so the next one fails for its own reason
    // alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string old = page.GetDlgItemText(c.field);
        TypeInto(page, c.field, c.text);
        // Cleared after typing, so that what is found below was said in answer to Next.
        ui->Clear();
        sheet->PressButton(fw::IdWizNext);
        EXPECT_EQ(sheet->GetActivePage(), &page);
        const std::string expected = fw::LoadString(c.message);
        ASSERT_FALSE(ui->Texts().empty());
        // Comparing the first 20 characters identifies the message without depending on the rest
        // of its wording.
        EXPECT_EQ(LastMessage().substr(0, 20), expected.substr(0, 20));
        TypeInto(page, c.field, old);
    }
    // An area beside the model, reversed: refused, and ordered on the way.
    TypeInto(page, IDC_EXPORT_LEFT, "20");
    // The model ends at x = 10, so the range 11 to 20 lies wholly outside it whichever way round
    // it is given.
    TypeInto(page, IDC_EXPORT_RIGHT, "11");
    ui->Clear();
    sheet->PressButton(fw::IdWizNext);
    EXPECT_EQ(ui->Texts(), std::vector<std::string>{"Your region contains no point to export"});
    // The edges are swapped before the refusal, in the page's values as well as in the visible
    // fields: index 0 is the left edge, index 2 the right.
    EXPECT_EQ(page.m_fArea[0], 11.0f);
    EXPECT_EQ(page.m_fArea[2], 20.0f);
    EXPECT_EQ(page.GetDlgItemText(IDC_EXPORT_LEFT), "11");
    // A valid area again, so that the next refusal can come only from the missing quantities.
    TypeInto(page, IDC_EXPORT_LEFT, "0");
    TypeInto(page, IDC_EXPORT_RIGHT, "10");

    // No quantity checked.
    dialogtest::Click(page.GetDlgItem(IDC_EXPORT_CLEAR_ALL));
    ui->Clear();
    sheet->PressButton(fw::IdWizNext);
    EXPECT_EQ(sheet->GetActivePage(), &page);
    EXPECT_EQ(ui->Texts(), std::vector<std::string>{"There is not any quantity to export!"});
    dialogtest::Click(page.GetDlgItem(IDC_EXPORT_SELECT_ALL));
    ToFilePage();
}

// The list on this page holds text layouts for a text file and number precisions for a binary one,
// so a type switch refills it and has to bring the old selection into the new range.
TEST_F(ExportSheetTest, FileTypeSwitchesExtensionListAndFormatControls)
{
    Start();
    ToFilePage();
    CExportFilePage& page = sheet->FilePage();
    // The model's coax.pbm has become coax.txt, in the same folder.
    EXPECT_EQ(page.GetDlgItemText(IDC_EXPORT_NAME), "coax.txt");
    EXPECT_EQ(page.GetDlgItemText(IDC_EXPORT_FOLDER), dir.Path());
    EXPECT_EQ(page.GetItemText(IDC_EXPORT_LIST, 2), "Alligned by spaces");
    EXPECT_EQ(page.GetCurSel(IDC_EXPORT_WIDTH), 6);   // "16"
    EXPECT_EQ(page.GetCurSel(IDC_EXPORT_DIGITS), 3);  // "6"
    EXPECT_EQ(page.GetCurSel(IDC_EXPORT_NOTATION), 1);
    EXPECT_TRUE(Usable(*sheet, fw::IdWizBack));
    EXPECT_TRUE(Usable(*sheet, fw::IdWizFinish));
    EXPECT_FALSE(Usable(*sheet, fw::IdWizNext));
    Grab(*sheet, IDD_EXPORT_FILE);

    page.SetCurSel(IDC_EXPORT_LIST, 2);
    page.SendNotify(IDC_EXPORT_LIST, fw::Notify::ListSelChange);
    dialogtest::Click(page.GetDlgItem(IDC_EXPORT_BINARY));
    EXPECT_EQ(page.GetDlgItemText(IDC_EXPORT_NAME), "coax.dat");
    ASSERT_EQ(page.GetCount(IDC_EXPORT_LIST), 2);
    EXPECT_EQ(page.GetItemText(IDC_EXPORT_LIST, 1), "Double (Real*8)");
    EXPECT_EQ(page.GetCurSel(IDC_EXPORT_LIST), 1);  // limited to the last line
    // Titles and number format concern text output, so they are disabled for a binary file, while
    // name, folder, precision and node order stay available.
    for (int id : {IDC_EXPORT_TITLE_SYMBOL, IDC_EXPORT_TITLE_NAME, IDC_EXPORT_TITLE_UNIT, IDC_EXPORT_TITLE_JOINED,
                   IDC_EXPORT_WIDTH, IDC_EXPORT_DIGITS, IDC_EXPORT_NOTATION})
        EXPECT_FALSE(Usable(page, id)) << id;
    for (int id : {IDC_EXPORT_NAME, IDC_EXPORT_FOLDER, IDC_EXPORT_LIST, IDC_EXPORT_ROWS, IDC_EXPORT_COLUMNS})
        EXPECT_TRUE(Usable(page, id)) << id;

    dialogtest::Click(page.GetDlgItem(IDC_EXPORT_TEXT));
    EXPECT_EQ(page.GetDlgItemText(IDC_EXPORT_NAME), "coax.txt");
    EXPECT_EQ(page.GetCount(IDC_EXPORT_LIST), 3);
    for (int id : {IDC_EXPORT_TITLE_SYMBOL, IDC_EXPORT_WIDTH, IDC_EXPORT_NOTATION})
        EXPECT_TRUE(Usable(page, id)) << id;
}

// Without a name there is no file to probe, and Back probes just as Finish does, so both buttons
// are disabled until a name is typed.
TEST_F(ExportSheetTest, EmptyNameDisablesFinishAndBack)
{
    Start();
    ToFilePage();
    CExportFilePage& page = sheet->FilePage();
    TypeInto(page, IDC_EXPORT_NAME, "");
    EXPECT_FALSE(Usable(*sheet, fw::IdWizFinish));
    EXPECT_FALSE(Usable(*sheet, fw::IdWizBack));
    EXPECT_FALSE(Usable(*sheet, fw::IdWizNext));
    // Pressing the disabled button from code must not close the sheet either.
    sheet->PressButton(fw::IdWizFinish);
    EXPECT_TRUE(sheet->isVisible());
    TypeInto(page, IDC_EXPORT_NAME, "grid");
    EXPECT_TRUE(Usable(*sheet, fw::IdWizFinish));
    EXPECT_TRUE(Usable(*sheet, fw::IdWizBack));
    // Back probes the file as leaving the page does, and comes back to it.
    sheet->PressButton(fw::IdWizBack);
    EXPECT_EQ(sheet->GetActivePage(), &sheet->QuantitiesPage());
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{});
}

// Goes through the outcomes of Finish on one folder: replacement declined, a new name accepted, a
// missing folder and an overlong name. The folder listing shows that the probe leaves no file of
// its own.
TEST_F(ExportSheetTest, ExistingFileIsAskedAboutAndNewOneLeavesNothing)
{
    fwtest::WriteBytes(dir / "coax.txt", "old grid");
    Start();
    ToFilePage();
    // The answer is queued before Finish, because the question is asked while the button press is
    // being handled.
    ui->PushAnswer(fw::AnswerNo);
    sheet->PressButton(fw::IdWizFinish);
    EXPECT_TRUE(sheet->isVisible());
    ASSERT_EQ(ui->Texts().size(), 1u);
    EXPECT_EQ(ui->Texts()[0], dir / "coax.txt" + " already exists.\nDo you want to replace it?");
    EXPECT_EQ(fwtest::ReadBytes(dir / "coax.txt"), "old grid");

    // Another name: tried, and the trial file removed again.
    TypeInto(sheet->FilePage(), IDC_EXPORT_NAME, "fresh.txt");
    ui->Clear();
    sheet->PressButton(fw::IdWizFinish);
    EXPECT_EQ(sheet->GetModalResult(), fw::IdWizFinish);
    EXPECT_TRUE(ui->Texts().empty());
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"coax.txt"});

    // A folder that does not exist: the system's reason, and the page stays.
    Start();
    ToFilePage();
    TypeInto(sheet->FilePage(), IDC_EXPORT_FOLDER, dir / "missing");
    ui->Clear();
    sheet->PressButton(fw::IdWizFinish);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(ui->Texts().size(), 1u);
    // A name longer than the system takes is refused, never cut.
    TypeInto(sheet->FilePage(), IDC_EXPORT_FOLDER, dir.Path());
    TypeInto(sheet->FilePage(), IDC_EXPORT_NAME, std::string(300, 'n') + ".txt");
    // 300 letters plus the four of ".txt" make 304: the field kept the whole name.
    EXPECT_EQ(sheet->FilePage().GetDlgItemText(IDC_EXPORT_NAME).size(), 304u);
    ui->Clear();
    sheet->PressButton(fw::IdWizFinish);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(ui->Texts().size(), 1u);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"coax.txt"});
}

// Follows changes on both pages into the settings, which are read only after Finish and
// TakeSettings.
TEST_F(ExportSheetTest, BrowseChoosesTheFileAndFinishTakesThePages)
{
    fwtest::WriteBytes(dir / "chosen.dat", "old");
    Start();
    CExportQuantitiesPage& quantities = sheet->QuantitiesPage();
    TypeInto(quantities, IDC_EXPORT_LEFT, "10");  // reversed: ordered on Next
    TypeInto(quantities, IDC_EXPORT_RIGHT, "2");
    TypeInto(quantities, IDC_EXPORT_STEP_X, "0.25");
    dialogtest::Click(quantities.GetDlgItem(IDC_EXPORT_SKIP));
    dialogtest::Click(quantities.GetDlgItem(IDC_EXPORT_DIMENSIONS));
    quantities.SetItemCheck(IDC_EXPORT_LIST, 0, false);
    ToFilePage();
    CExportFilePage& file = sheet->FilePage();
    dialogtest::Click(file.GetDlgItem(IDC_EXPORT_BINARY));
    dialogtest::Click(file.GetDlgItem(IDC_EXPORT_COLUMNS));
    // The scripted file prompt returns this queued path when Browse is clicked.
    ui->PushFileName(dir / "chosen.dat");
    dialogtest::Click(file.GetDlgItem(IDC_EXPORT_BROWSE));
    EXPECT_EQ(ui->FileDialogs(), std::vector<std::string>{"Save Exported File as:"});
    EXPECT_EQ(file.GetDlgItemText(IDC_EXPORT_NAME), "chosen.dat");
    // The file dialog asked about the existing file: Finish asks no more.
    ui->Clear();
    sheet->PressButton(fw::IdWizFinish);
    EXPECT_EQ(sheet->GetModalResult(), fw::IdWizFinish);
    EXPECT_TRUE(ui->Texts().empty());
    sheet->TakeSettings();
    EXPECT_EQ(settings.m_strPath, dir / "chosen.dat");
    // The order is left, bottom, right, top. The typed 10 and 2 have been swapped, and the grid's
    // origin below follows the new left edge.
    EXPECT_EQ(settings.m_fArea, (std::array<float, 4>{2.0f, 0.0f, 10.0f, 5.0f}));
    EXPECT_EQ(settings.m_dOriginX, 2.0);
    EXPECT_EQ(settings.m_dStepX, 0.25);
    // 0x3fff without bit 0, the quantity unchecked above.
    EXPECT_EQ(settings.m_nMask, 0x3ffe);
    // The clicks toggle: skipping outside nodes was off and is now on, dimensions were on and are
    // now absent. The title options keep their values although a binary file disables their
    // controls.
    EXPECT_EQ(settings.m_nOptions, kExportColumnByColumn | kExportSkipOutside | kExportBinary |
                                       kExportTitleSymbol | kExportTitleUnit | kExportTitleJoined);
    // The probe must not truncate an existing file, even one the user agreed to replace; the
    // wizard itself writes no grid.
    EXPECT_EQ(fwtest::ReadBytes(dir / "chosen.dat"), "old");
}

// Same promise as with the scripted prompt, but with the Qt file dialog, which asks the replace
// question itself. The page must remember that answer, or Finish would ask a second time.
TEST_F(ExportSheetTest, BrowseOverAnExistingFileAsksOnceInTheRealDialog)
{
    fwtest::WriteBytes(dir / "chosen.dat", "old");
    Start();
    ToFilePage();
    CExportFilePage& file = sheet->FilePage();
    dialogtest::Click(file.GetDlgItem(IDC_EXPORT_BINARY));
    {
        // The name typed without extension is the binary type's file, which
        // exists: the dialog asks about it.
        std::unique_ptr<fw::Ui> scripted = fw::SetUi(std::make_unique<fw::QtUi>());
        // Set up before the click, which returns only after the dialog has been answered.
        FileDialogDriver user(FileDialogAct().Name("chosen").Answer(QMessageBox::Yes));
        dialogtest::Click(file.GetDlgItem(IDC_EXPORT_BROWSE));
        // The scripted Ui is put back before the assertions, so that a failing one cannot leave
        // the Qt Ui installed; `ui` stays valid because the same object returns.
        fw::SetUi(std::move(scripted));
        ASSERT_EQ(user.questions.size(), 1);
        EXPECT_EQ(user.questions[0], "chosen.dat already exists.\nDo you want to replace it?");
    }
    EXPECT_EQ(file.GetDlgItemText(IDC_EXPORT_NAME), "chosen.dat");
    // Finish asks no more.
    ui->Clear();
    sheet->PressButton(fw::IdWizFinish);
    EXPECT_EQ(sheet->GetModalResult(), fw::IdWizFinish);
    EXPECT_TRUE(ui->Texts().empty());
    sheet->TakeSettings();
    EXPECT_EQ(settings.m_strPath, dir / "chosen.dat");
}

// The combos store line numbers, and the settings must receive the values those lines stand for.
TEST_F(ExportSheetTest, FormatCombosGiveWidthDigitsAndLetter)
{
    Start();
    ToFilePage();
    CExportFilePage& file = sheet->FilePage();
    struct Choice {
        int id, line;
    } choices[] = {{IDC_EXPORT_WIDTH, 15}, {IDC_EXPORT_DIGITS, 0}, {IDC_EXPORT_NOTATION, 2}};
    for (const Choice& c : choices) {
        file.SetCurSel(c.id, c.line);
        file.SendNotify(c.id, fw::Notify::ComboSelChange);
    }
    sheet->PressButton(fw::IdWizFinish);
    ASSERT_EQ(sheet->GetModalResult(), fw::IdWizFinish);
    sheet->TakeSettings();
    EXPECT_EQ(settings.m_nWidth, 25);
    EXPECT_EQ(settings.m_nDigits, 3);
    EXPECT_EQ(settings.m_cFormat, 'f');
    // The three values must also be acceptable together, not just one by one.
    EXPECT_TRUE(IsValidExportFormat(settings.m_nWidth, settings.m_nDigits, settings.m_cFormat));
}
