// The label property sheets: the sheet frame every label sheet shares, the
// page base that knows its float fields, the option pages (boundary
// conditions chosen by check boxes in group boxes), and the vertex and edge
// sheets of the electrostatic, current-flow, heat-transfer and
// magnetostatic labels.
//
// Every label operation follows one flow: unpack the label into the old
// record, let the sheet edit a working copy, and on OK pack the copy back
// and mark the document modified only when the change rule of the record
// (LabelSheetRules.h) finds a difference.  The answer is 1 for OK (changed
// or not) and 0 for Cancel; the label is untouched on Cancel.
//
//   CVertexLabelSheet sheet(label, IDD_VERTEX_ES, modelClass, {});
//   ... sheet.DoModal() ...
//
// An option page: option i is a group box without caption, its check box
// (m_optionIds[i]) and its captions and fields, in window order; the fields
// of an option are the controls after its check box up to the next button,
// enabled only while it is checked.  At most one option is checked unless a
// page says otherwise (ClearOthers).
//
// Sheets, pages and records live on the stack of the operation that runs
// them; interface thread only.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "data/LabelSheetRules.h"
#include "data/ScalarProps.h"
#include "foundation/ui/ControlGroup.h"
#include "foundation/ui/FloatEdit.h"
#include "foundation/ui/ValidatingPage.h"
#include "platform/qt/PropertySheet.h"

class CDataDoc;
class CLabelItem;

// Sets the text of control `id` of `host` to line `line` of the string
// whose number is the control id.
void SetDlgItemListText(fw::ControlHost& host, int id, int line);

// The frame of every label sheet: caption "<kind> Label Properties - <name>",
// no Apply button.
class CLabelPropSheet : public fw::PropertySheet {
public:
    explicit CLabelPropSheet(const CLabelItem& label);
    ~CLabelPropSheet() override;

    std::string m_szLabel;  // the label's name
};

// A label page: its float fields, what the user typed into, and the checks
// that leaving the page runs again.
class CLabelPage : public CValidatingPage {
public:
    explicit CLabelPage(int templateId);
    ~CLabelPage() override;

    // A range rule: the string id of the warning for `value`, or 0.
    using RangeRule = std::function<int(float value)>;
    // Registers the float edit of field `id` (attached in OnInitDialog).
    void AddFloatField(int id, CFloatEdit& edit, RangeRule range = {});
    // The warning for what field `id` holds now (a text that does not parse,
    // or a number its rule refuses); empty when valid or not registered.
    std::string FieldWarning(int id) const;
    // Sets or clears the invalid state from field `id`; true when valid.
    bool CheckField(int id);

    // Whether the value of field `id` was changed since the page opened (by
    // typing, or by a link to another field): untouched values go back to
    // their stored floats unchanged.
    bool WasTyped(int id) const { return m_typed.count(id) != 0; }
    void MarkTyped(int id) { m_typed.insert(id); }

    // Fields that show a stored float converted (per model unit instead of
    // per metre, relative instead of absolute, a reciprocal).  OpenConverted
    // registers field `id` with the float it stores, what it shows when the
    // page opens and `back`, which turns a shown value into the stored one
    // (it may read the page's state, such as Relative or Absolute).  A value
    // typed into the field whose stored form would not fit a float is
    // refused like any other out-of-range value (FitsStoredFloat).
    // StoredValue answers the float to store for what the field shows now:
    // the stored float bit for bit unless the user typed another value
    // (StoredFromShown).
    using Back = std::function<double(double shown)>;
    void OpenConverted(int id, float stored, float shownAtOpen, Back back)
    {
        m_converted[id] = {stored, shownAtOpen, std::move(back)};
    }
    float ShownAtOpen(int id) const { return m_converted.at(id).shownAtOpen; }
    float StoredValue(int id, float shownNow) const { return StoredValue(id, shownNow, ShownAtOpen(id)); }
    // The same when the field would have opened showing `shownAtOpen` in the
    // conversion chosen since (absolute instead of relative).
    float StoredValue(int id, float shownNow, float shownAtOpen) const
    {
        const Converted& converted = m_converted.at(id);
        return StoredFromShown(converted.stored, shownAtOpen, shownNow, WasTyped(id), converted.back);
    }
    // The name of field `id` in a warning: its caption, or for a coefficient
    // the term after it (FieldNameFromCaptions).
    std::string FieldName(int id) const;

protected:
    // Attaches every registered edit to its control.
    void AttachFloatFields();

    struct FloatField {
        int id;
        CFloatEdit* edit;
        RangeRule range;
    };
    std::vector<FloatField> m_floatFields;
    std::set<int> m_typed;

private:
    struct Converted {
        float stored;
        float shownAtOpen;
        Back back;
    };
    std::map<int, Converted> m_converted;
};

class COptionPage : public CLabelPage {
public:
    COptionPage(int templateId, std::vector<int> optionIds);
    ~COptionPage() override;

    // Option i starts checked when the mode is i + 1.
    void CheckMode(int mode);

    void DoDataExchange(fw::DataExchange& dx) override;
    // A check box was clicked: stores the page, reloads it (which enables
    // the checked option's fields) and puts the focus into the first field
    // of the option that is now checked.
    void OnOptionClicked(int id);
    // The focus reached an option box while a field is invalid: the invalid
    // state is dropped when the field belongs to that option (or, with
    // m_bDropOnAnyOption, whichever option it belongs to); otherwise the
    // base reports it.
    void OnOptionSetFocus(int id);
    // Any field's text changed: its parse and range decide.
    virtual void OnFieldChange(int id);
    // The controls of option `index`.
    CControlGroup OptionGroup(int index);

    std::vector<int> m_optionIds;
    std::vector<int> m_bOption;

protected:
    // Option `index` became checked in this exchange: clears the options it
    // excludes (every other one by default).
    virtual void ClearOthers(int index);

    bool m_bDropOnAnyOption = false;
};

// --- vertex labels of electrostatic, current-flow, heat-transfer and magnetostatic problems

class CVertexLabelSheet;

class CVertexLabelPage : public COptionPage {
public:
    CVertexLabelPage(int templateId, CVertexLabelSheet& sheet);
    bool OnInitDialog() override;

    CFloatEdit m_editValue;
    CFloatEdit m_editSource;

private:
    CVertexLabelSheet& m_sheet;
};

class CVertexLabelSheet : public CLabelPropSheet {
public:
    // `captionIds`: statics relabelled with line `modelClass` of their strings.
    CVertexLabelSheet(const CLabelItem& label, const CVertexProps& old, int templateId, int modelClass,
                      std::vector<int> captionIds);
    // The modal loop, then the mode from the option checks (also after Cancel).
    int DoModal() override;

    CVertexProps m_props;
    CVertexLabelPage m_page;
    int m_nModelClass;
    std::vector<int> m_captionIds;
};

// --- edge labels of electrostatic, current-flow and magnetostatic problems

class CEdgeLabelSheet;

class CEdgeLabelPage : public COptionPage {
public:
    CEdgeLabelPage(int templateId, CEdgeLabelSheet& sheet);
    // Shows a and b per model unit.
    bool OnInitDialog() override;

    CFloatEdit m_editU0;
    CFloatEdit m_editA;
    CFloatEdit m_editB;
    CFloatEdit m_editSurface;

private:
    CEdgeLabelSheet& m_sheet;
};

class CEdgeLabelSheet : public CLabelPropSheet {
public:
    CEdgeLabelSheet(const CLabelItem& label, const CEdgeProps& old, int templateId, int modelClass, int unit,
                    std::vector<int> captionIds);
    // The modal loop, then the mode from the checks and a, b per metre again
    // (values not typed keep their stored floats).
    int DoModal() override;

    const CEdgeProps m_old;
    CEdgeProps m_props;
    CEdgeLabelPage m_page;
    int m_nModelClass;
    double m_dUnitLength;  // metres per model unit
    std::vector<int> m_captionIds;
};

// The end of every label operation: after OK, `pack` writes the edited
// record into the label and the document is marked modified when `changed`;
// answers 1 after OK and 0 after Cancel (nothing is written).
int FinishLabelEdit(CDataDoc& doc, int sheetResult, bool changed, const std::function<void()>& pack);

// The label operations: 1 on OK, 0 on Cancel.  `problemType` picks the page
// (0 electrostatics, 1 magnetostatics, 2 heat transfer, 5 current flow).
int EditVertexLabel(CDataDoc& doc, CLabelItem& label, int problemType, int modelClass);
int EditEdgeLabel(CDataDoc& doc, CLabelItem& label, int problemType, int modelClass, int unit);
