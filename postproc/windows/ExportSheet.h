// The field export wizard: CExportSheet with the Quantities page (the
// area, the grid cells, the quantities, what to write where there is no
// field) and the File Settings page (the file, its type, the text format).
// It edits a copy of the family's CExportSettings (postproc/core/
// FieldExport.h); Finish copies the pages back, Cancel leaves the settings.
//
//   CExportSheet sheet(settings, CExportWizardData{extent, texts});
//   if (sheet.Run()) WriteExportFile(settings, source);
//
// InstallExportWizard makes it the wizard of ShowDoc::OnExportField.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "foundation/Geometry.h"
#include "foundation/ui/FloatEdit.h"
#include "foundation/ui/ValidatingPage.h"
#include "postproc/core/FieldExport.h"

// What the wizard shows of the document.
struct CExportWizardData {
    CRect2f extent;                          // the model's rectangle
    std::vector<std::string> quantityTexts;  // list line of quantity q (plain text)
};

class CExportQuantitiesPage : public CValidatingPage {
public:
    CExportQuantitiesPage(const CExportSettings& settings, const CExportWizardData& data);

    bool OnInitDialog() override;
    bool OnSetActive() override;
    // The quantities, the grid and the field checks, in that order; a
    // refusal is reported and keeps the page.
    bool OnKillActive() override;
    void DoDataExchange(fw::DataExchange& dx) override;

    // "You will get array of nx * ny = n nodes" for the page's values.
    std::string NodeCountText() const;
    // The mask with the listed quantities' bits taken from their checks.
    void TakeChecks();

    int m_bDimensions = 0;  // 1166
    int m_nOutside = 0;     // 1162 zeros, 1163 skip
    std::array<float, 4> m_fArea{};  // left, bottom, right, top
    float m_fStepX = 0.0f, m_fStepY = 0.0f;
    int m_nMask = 0;

private:
    void OnFieldChange(int id);
    void CheckAll(bool check);
    CFloatEdit& EditOf(int id);

    CExportWizardData m_data;
    std::array<CFloatEdit, 6> m_edits;  // left, bottom, right, top, step x, step y
};

class CExportFilePage : public CValidatingPage {
public:
    explicit CExportFilePage(const CExportSettings& settings);

    bool OnInitDialog() override;
    bool OnSetActive() override;
    // ExportFileCheck after the field checks (also for Finish).
    bool OnKillActive() override;
    void DoDataExchange(fw::DataExchange& dx) override;
    void OnBrowse();
    // Whether the file may be written: unless chosen in the file dialog, an
    // existing file is asked about (1013) and a new one tried; a failure is
    // reported.  False keeps the page.
    bool ExportFileCheck();
    // The folder and name joined.
    std::string PathName() const { return JoinExportPath(m_strFolder, m_strName); }

    int m_nListIndex = 0;
    int m_nType = 0;          // 1145 text, 1147 binary
    int m_nNotation = 1;      // 'e', 'g', 'f'
    int m_bJoin = 0, m_bVerbal = 0, m_bNotationCheck = 0, m_bUnit = 0;
    int m_nOrder = 0;         // 1163 rows, 1164 columns
    std::string m_strName, m_strFolder;
    int m_nDigitsIndex = -1, m_nWidthIndex = -1;
    int m_nDigits = 6, m_nWidth = 16;
    int m_bChecked = 0;       // the file dialog chose (and asked about) the file

private:
    void UpdateButtons();
    void OnNameChange();
    // The list, the extension and the enabled controls for the type.
    void ApplyType();

    int m_nShownType = -1;    // the type the controls were last set up for
    int m_nLoading = 0;       // the program is writing the controls (not the user)
};

class CExportSheet : public fw::PropertySheet {
public:
    CExportSheet(CExportSettings& settings, const CExportWizardData& data, QWidget* parent = nullptr);
    ~CExportSheet() override;

    // Runs the wizard; true on Finish, with the pages copied into the settings.
    bool Run();
    // The pages into the settings (what Finish does).
    void TakeSettings();

    CExportQuantitiesPage& QuantitiesPage() { return m_quantitiesPage; }
    CExportFilePage& FilePage() { return m_filePage; }

private:
    CExportSettings* m_pSettings;
    CExportQuantitiesPage m_quantitiesPage;
    CExportFilePage m_filePage;
};

// Back on every page but the first, Next on every page but the last,
// Finish on the last.
void SetExportWizardButtons(fw::PropertyPage& page);


class ShowDoc;
// The harmonic value kind to write: that of the colour map of the field view
// of the document behind the active view (the view itself, or the picture
// of an active X-Y plot or table), else 1 (RMS or average).
int ExportValueKind(const ShowDoc& doc);

// Installs the wizard as the one File/Export Field runs (ShowDoc::SetExportWizard).
void InstallExportWizard();
