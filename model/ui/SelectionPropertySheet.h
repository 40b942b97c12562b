// The Selection Properties sheet (Edit/Properties on the model): figures of
// the selection and of the whole model, and the label and mesh spacing of
// the selected items.  One page per kind of selected item - blocks, edges,
// vertices, each with a template for one item and one for several - and
// always the Summary.  The spacing setting is one for the whole sheet: each
// page that becomes active takes it from the page that was active before.
// What OK changes is applied by the model (ApplySelectionSheet).
//
//   CSelectionPropertySheet sheet(doc, stats, parent);
//   if (sheet.DoModal() == fw::IdOk) { sheet.TakeChoice(choice); ... }
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "foundation/ui/ValidatingPage.h"
#include "model/ModelDoc.h"
#include "model/SelectionSheet.h"
#include "platform/qt/PropertySheet.h"

class CSelectionPropertySheet;

// The label box: an editable combo box whose text is kept in m_text; names
// are limited to 16 bytes of UTF-8 as typed.
class CLabelComboBox : public fw::Control {
public:
    std::string m_text;

protected:
    void PreSubclassWindow() override;
    bool OnReflect(fw::Notify code) override;
};

// The spacing box: an editable combo box; choosing a line reads its number
// into m_fValue.
class CSpacingComboBox : public fw::Control {
public:
    float m_fValue = 0.0f;

protected:
    bool OnReflect(fw::Notify code) override;
};

class CSelectionPage : public CValidatingPage {
public:
    CSelectionPage(CSelectionPropertySheet& sheet, int kind, int templateId);
    ~CSelectionPage() override;

    bool OnInitDialog() override;
    bool OnSetActive() override;
    void DoDataExchange(fw::DataExchange& dx) override;
    void ReportInvalid() override;

    // The spacing controls after a change of mode: value, text, enabling.
    void RefreshSpacing();

    CLabelComboBox m_label;
    CSpacingComboBox m_spacing;
    int m_nSpacingMode = -1;  // 0 Automatic, 1 Manual, negative: neither
    int m_nKind;

protected:
    // Each page's own statics.
    virtual void FillStatics() {}
    // The caption of static `id` used as the format of `args` (each "%s",
    // "%i" or "%d" takes the next argument, "%%" is a percent sign).
    void FormatDlgItemText(int id, const std::vector<std::string>& args);
    // A node count, or "No Mesh" for 0.
    void SetNodeCount(int id, int count);
    std::string Number(double v) const;
    std::string Unit() const;

    CSelectionPropertySheet& m_sheet;

private:
    void OnModeClicked(int id);
    void OnSpacingEditChange();
    void OnSpacingKillFocus();
    void OnLabelKillFocus();
    int m_nShownMode = -1;
};

class CSelBlocksPage : public CSelectionPage {
public:
    CSelBlocksPage(CSelectionPropertySheet& sheet, bool several);

protected:
    void FillStatics() override;
};

class CSelEdgesPage : public CSelectionPage {
public:
    CSelEdgesPage(CSelectionPropertySheet& sheet, bool several);

protected:
    void FillStatics() override;
};

class CSelVerticesPage : public CSelectionPage {
public:
    CSelVerticesPage(CSelectionPropertySheet& sheet, bool several);

protected:
    void FillStatics() override;
};

class CSelSummaryPage : public CSelectionPage {
public:
    explicit CSelSummaryPage(CSelectionPropertySheet& sheet);
    bool OnInitDialog() override;
    bool OnSetActive() override;
    void DoDataExchange(fw::DataExchange& dx) override;

protected:
    void FillStatics() override;
};

class CSelectionPropertySheet : public fw::PropertySheet {
public:
    CSelectionPropertySheet(CModelDoc& doc, const CSelectionStats& stats, QWidget* parent = nullptr);
    ~CSelectionPropertySheet() override;

    // Collects the label names of the open problems of this model and adds
    // the pages (what DoModal does first); once.
    void AddPages();
    int DoModal() override;
    // What the user left in the sheet.
    void TakeChoice(CSelectionSheetChoice& choice) const;

    CModelDoc& m_doc;
    CSelectionPage* m_pLastActive = nullptr;
    CSelectionStats m_stats;
    std::vector<std::string> m_names[3];  // extra label names per kind

private:
    std::vector<std::unique_ptr<CSelectionPage>> m_pages;
};

// Installs the sheet as the model's Selection Properties.
void InstallSelectionSheet();
