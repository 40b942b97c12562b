// CFieldViewDlg: the Field View dialog of a field picture (View/Field
// Picture).  It edits a copy of the view's picture state: which layers are
// drawn (one check box per plot-flag bit), the colour map's quantity (a
// group of radio buttons and a list, or in the harmonic family the list and
// a value kind), the grades, the range of every quantity, the field-line
// step, the vector cell and scales, the tensor and deformation scales
// (stress) and the phase (harmonic).  One class serves the three families
// over their templates (FieldViewDialogId).
//
// The range edits are bound to the range of the quantity shown, so ranges
// edited for several quantities in one opening all apply on OK.  Suggest
// fills the edit that last had the focus with the value the default rules
// give for the part of the model now visible.  A range typed or suggested
// becomes the user's own (CPictureSettings::userRanges).
//
// Harmonic: the dialog works at the phase in its phase box.  The momentary
// ranges the user has not set show the defaults at that phase, and Suggest
// gives the values at that phase; the document changes only on OK.
//
// Refused on leaving a field: a grade count not above 2 (35150) or above 256
// (35151), a cell or field-line step not above 0 (35152, 35153), any text
// that is not a number (32775).  The field keeps the focus; OK is refused
// meanwhile.  The rule between the two ends of a range, a Maximum above the
// Minimum (35154), is checked on OK only, each time, so that a range may be
// typed end by end in any order: a refusal puts the focus into the end last
// typed and leaves the user free to correct either end.
//
//   CFieldViewDlg dlg(view);
//   if (dlg.DoModal() == fw::IdOk) view.ApplyFieldViewDlg(dlg);
#pragma once

#include <array>
#include <string>
#include <vector>

#include "foundation/ui/FloatEdit.h"
#include "foundation/ui/MarkupControls.h"
#include "foundation/ui/ValidatingDialog.h"
#include "postproc/core/FieldViewLogic.h"
#include "postproc/core/PictureSettings.h"

class CResultsFamily;
class FieldView;
class ShowDoc;

class CFieldViewDlg : public CValidatingDialog {
public:
    explicit CFieldViewDlg(FieldView& view);
    ~CFieldViewDlg() override;

    bool OnInitDialog() override;
    void DoDataExchange(fw::DataExchange& dx) override;
    void OnOK() override;

    // The check states as plot flags.
    int PlotFlagsFromChecks() const;
    void OnSuggest();
    int SuggestTarget() const { return m_nSuggestTarget; }
    // Whether the phase box holds another phase than the document's.
    bool PhaseChanged() const { return m_fPhase != m_fDocumentPhase; }
    const CResultsFamily& Family() const { return m_family; }
    int ListId() const { return m_nListId; }
    // The slot of (group, line) in the scalar and stress families.
    int SlotOf(int group, int line) const;

    int m_nQuantity = 0;
    int m_nVectorKind = 0;
    int m_nTensorKind = 0;
    CPictureSettings m_settings;
    std::array<int, 6> m_checks{-1, -1, -1, -1, -1, -1};
    int m_nGroup = 0;
    int m_nListIndex = 0;
    int m_nValueKind = 0;
    float m_fPhase = 0.0f;
    bool m_bFailureIndex = false;

private:
    void FillList();
    // The edits bound to the current quantity's range and kind's scale.
    void BindRangeEdits();
    void BindScaleEdits();
    // The range of the quantity shown, which the range edits hold.
    const CRangePair& ShownRange() const;
    // The group and line (harmonic: line and value kind) that show `slot`.
    void FindQuantity(int slot);
    // The phase of the phase box as cosine and sine (the document's own
    // while the box holds the document's phase).
    void TypedPhase(double& phaseCos, double& phaseSin) const;
    // After a new phase in the box: the ranges that follow the phase become
    // the document's defaults at that phase.
    void FollowTypedPhase();
    // On OK: a range that does not rise is shown and refused; true then.
    bool RefuseRange();
    void SetUnitTexts();
    void EnableGroups();
    void OnEditChange(int id);
    void OnChangeGrades();
    void OnEditFocus(int id);
    void OnButtonFocus(int id);
    void OnClicked(int id);
    void OnListChange();
    bool IsSuggestible(int id) const;
    // The vector scale that the scale edit shows.
    int VectorScaleIndex() const;
    CFloatEdit* EditOf(int id);
    void MarkInvalid(int id, int messageId);

    FieldView& m_view;
    ShowDoc* m_pDoc;  // its ranges at a typed phase are asked of it (not changed)
    const CResultsFamily& m_family;
    const CFieldViewPage& m_page;  // the family's controls
    int m_nListId;
    std::vector<std::vector<int>> m_groups;  // slots per group (none where the list shows value kinds)
    bool m_bSuggested = false;
    int m_nSuggestTarget = -1;
    CPictureSettings m_suggestions;
    // The document's phase in degrees, and the phases the default ranges
    // of the settings copy and the suggestions were made at.
    float m_fDocumentPhase = 0.0f;
    float m_fRangesPhase = 0.0f;
    float m_fSuggestedPhase = 0.0f;
    // Per slot, the range end (Maximum or Minimum id) typed into last in this
    // opening, 0 when neither.
    std::array<int, kMaxQuantitySlots> m_rangeTyped{};
    CFloatEdit m_editStep{nullptr, 0};
    CFloatEdit m_editScale{nullptr, 0};
    CFloatEdit m_editCell{nullptr, 0};
    CFloatEdit m_editMax{nullptr, 0};
    CFloatEdit m_editMin{nullptr, 0};
    CFloatEdit m_editTensor{nullptr, 0};
    CFloatEdit m_editDeform{nullptr, 0};
    CFloatEdit m_editPhase{nullptr, 0};
    CMarkupListBox m_list;
};
