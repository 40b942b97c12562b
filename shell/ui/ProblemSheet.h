// The Problem Properties sheet and the new-problem wizard.
//
// CProblemSheet edits a copy of a problem (the engine makes it: the
// new-problem wizard and Problem Properties of CProblemDoc).  For a new
// problem it is a wizard: Create Problem (name and folder, only when the
// problem has no path yet), the parameters (General), the coordinates.  For
// an existing problem it is the "Problem Properties" sheet with the General,
// Coordinates and Links pages.  Nothing reaches the problem before OK or
// Finish.
//
//   CProblemSheet sheet(copy, /*isNew=*/false);
//   if (sheet.DoModal() == fw::IdOk) ...   // copy holds the result
//
// Installed as the engine's sheets by InstallProblemSheets.
#pragma once

#include <array>
#include <string>

#include "foundation/ui/FileNameEdit.h"
#include "foundation/ui/FloatEdit.h"
#include "foundation/ui/ValidatingPage.h"

class CProblemDoc;

inline constexpr int IDD_CREATE_PROBLEM = 1074;
inline constexpr int IDD_NEW_PARAMETERS = 1075;
inline constexpr int IDD_NEW_COORDINATES = 1076;
inline constexpr int IDD_GENERAL = 1005;
inline constexpr int IDD_COORDINATES = 1006;
inline constexpr int IDD_LINKS = 1034;

// The folder browser of the Create Problem page: a save-file dialog for
// problem files titled "Create New Problem", whose folder label reads
// "Create in:" and whose OK button "Create", asking before it names an
// existing file.  Where no window can be shown (tests) the user
// interface's file prompt answers.
class CBrowseFolderDlg {
public:
    CBrowseFolderDlg(std::string fileName, std::string folder, std::string filter);
    // True when a file was chosen; its full path is then in GetPathName.
    bool DoModal();
    const std::string& GetPathName() const { return m_strPath; }

private:
    std::string m_strFileName;
    std::string m_strFolder;
    std::string m_strFilter;
    std::string m_strPath;
};

class CProblemFilePage : public CValidatingPage {
public:
    explicit CProblemFilePage(CProblemDoc& copy);

    void DoDataExchange(fw::DataExchange& dx) override;
    bool OnSetActive() override;
    int OnWizardNext() override;
    void OnBrowse();

    std::string m_strFolder;  // starts as the current folder
    std::string m_strName;
    int m_bBrowsed = 0;       // the name came from the browser

private:
    void UpdateNext();
    // A missing `folder` is named and, when the user agrees, made; false
    // keeps the page (No, or the folder could not be made).
    bool OfferFolder(std::string folder);
    CProblemDoc* m_pCopy;
};

class CProblemGeneralPage : public CValidatingPage {
public:
    CProblemGeneralPage(CProblemDoc& copy, bool wizard);

    bool OnInitDialog() override;
    bool OnSetActive() override;
    bool OnKillActive() override;
    void DoDataExchange(fw::DataExchange& dx) override;

    // The problem type at list position `pos` (-1 for none), and back.
    static int TypeAtPosition(int pos);
    static int PositionOfType(int type);

    int m_nTypePos = -1;
    int m_nFormulation = 0;  // 1 plane strain
    int m_nCurrentEdit = -1;  // the file edit that had the focus last (0..2)
    std::array<CFileNameEdit, 3> m_edits;
    CFloatEdit m_editFrequency;
    // The data path the Create Problem page made: while Data still holds it
    // a new type gives it the type's extension.
    std::string m_strMadeDataPath;

private:
    void ApplyType(int type);
    void OnFrequencyChange();
    void OnFileKillFocus(int id);
    void OnFocusTo(int id);
    void OnEditFile();
    CProblemDoc* m_pCopy;
    int m_nShownType = -2;
    int m_nShownClass = -2;
};

class CProblemCoordinatesPage : public CValidatingPage {
public:
    CProblemCoordinatesPage(CProblemDoc& copy, bool wizard);

    void DoDataExchange(fw::DataExchange& dx) override;
    bool OnSetActive() override;

    int m_nPolar = 0;  // 0 Cartesian, 1 polar

private:
    CProblemDoc* m_pCopy;
};

class CProblemLinksPage : public CValidatingPage {
public:
    explicit CProblemLinksPage(CProblemDoc& copy);

    bool OnInitDialog() override;
    bool OnSetActive() override;
    void DoDataExchange(fw::DataExchange& dx) override;

    void OnAdd();
    void OnDelete();
    void OnDeleteAll();
    // The list line of link `index`.
    std::string LinkLine(int index) const;

    int m_nSource = -1;  // the selected list line (link)
    int m_nType = -1;    // the chosen line of the type combo
    CFileNameEdit m_editProblem;

private:
    void UpdateButtons();
    void OnProblemKillFocus();
    CProblemDoc* m_pCopy;
};

class CProblemSheet : public fw::PropertySheet {
public:
    // Edits `copy`; `isNew`: the new-problem wizard.
    CProblemSheet(CProblemDoc& copy, bool isNew, QWidget* parent = nullptr);
    ~CProblemSheet() override;

    // Runs the sheet; then (whatever the answer) the copy's polar flag and
    // plane-strain flag follow the pages.  True on OK or Finish.
    bool Run();

    CProblemDoc& Copy() const { return *m_pCopy; }
    CProblemFilePage* FilePage() const { return m_pFilePage.get(); }
    CProblemGeneralPage& GeneralPage() { return m_generalPage; }
    CProblemCoordinatesPage& CoordinatesPage() { return m_coordinatesPage; }
    CProblemLinksPage* LinksPage() const { return m_pLinksPage.get(); }
    // After the sheet closed: the flags from the pages.
    void TakeFlags();

private:
    CProblemDoc* m_pCopy;
    std::unique_ptr<CProblemFilePage> m_pFilePage;
    CProblemGeneralPage m_generalPage;
    CProblemCoordinatesPage m_coordinatesPage;
    std::unique_ptr<CProblemLinksPage> m_pLinksPage;
    int m_bNew;
};

// Installs the wizard and the Problem Properties sheet as the problem
// document's (CProblemDoc::SetNewProblemWizard, SetProblemPropertiesSheet).
void InstallProblemSheets();
