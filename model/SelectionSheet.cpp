/*
 * Lets the user view and change the spacing and labels of the selected items. OnProperties gathers
 * the selection's statistics, passes them to an installed runner that fills in a choice, and hands
 * both to ApplySelectionSheet, which writes back only real differences. The runner must be set
 * beforehand, or the command does nothing. The text and label helpers convert between stored
 * values and what the sheet shows.
 */
#include "model/SelectionSheet.h"

#include "foundation/FloatParse.h"
#include "foundation/NumberFormat.h"
#include "model/ModelDoc.h"
#include "platform/core/StringTable.h"
#include "resources/ids/ModelDialogsIds.h"
#include "resources/ids/StringsFoundation.h"

namespace {

SelectionSheetRunner& Runner()
{
    // Built on the first call, so a runner can be installed even during static initialisation.
    static SelectionSheetRunner runner;
    return runner;
}

}  // namespace

void SetSelectionSheetRunner(SelectionSheetRunner runner) { Runner() = std::move(runner); }
const SelectionSheetRunner& GetSelectionSheetRunner() { return Runner(); }

// Zero and negative values give an empty text, which CheckSpacingText reads back as -1.
std::string FormatSpacing(double value) { return value > 0.0 ? FormatNumber(value, -8, 4) : std::string(); }

// Returns 0 or the string id of the message to show; value is written only on success.
int CheckSpacingText(std::string_view text, double& value)
{
    const std::string_view t = TrimBlanks(text);
    if (t.empty()) {
        value = -1.0;
        return 0;
    }
    double v = 0.0;
    if (!ParseDoubleText(t, v))
        return IDS_ENTER_NUMBER;
    if (v < 0.0)
        return IDS_SPACING_POSITIVE;
    value = v;
    return 0;
}

std::string ModelLabelName(const CModelDoc& doc, int ordinal)
{
    if (ordinal < 0)
        return {};
    const auto* l = static_cast<const CModelLabel*>(doc.m_labels.GetAt(ordinal));
    return l ? std::string(l->szName) : std::string();
}

std::vector<std::string> SelectionLabelChoices(const CModelDoc& doc, int kind, const std::vector<std::string>& extra)
{
    static constexpr std::uint8_t kUsage[3] = {LU_BLOCK, LU_EDGE, LU_VERTEX};
    std::vector<std::string> out;
    auto listed = [&](const std::string& name) {
        for (const std::string& n : out)
            if (n == name)
                return true;
        return false;
    };
    CItemPoolCursor cur;
    for (void* p = cur.First(doc.m_labels); p; p = cur.Next()) {
        const auto* l = static_cast<const CModelLabel*>(p);
        // Any other kind lists just the extra names. The comparison is exact, so names differing
        // in case both appear.
        if (kind >= 0 && kind < 3 && (l->nUsage & kUsage[kind]) && !listed(l->szName))
            out.emplace_back(l->szName);
    }
    for (const std::string& name : extra)
        if (!name.empty() && !listed(name))
            out.push_back(name);
    return out;
}

std::string StartLabelText(const CModelDoc& doc, int label, const std::string& none)
{
    if (label == -1)
        return none;
    if (label < 0)
        return {};
    return ModelLabelName(doc, label);
}

void ApplySelectionSheet(CModelDoc& doc, const CSelectionStats& stats, const CSelectionSheetChoice& choice,
                         const std::string& none)
{
    const int m = choice.spacingMode;
    const double v = m != 0 ? choice.spacing : 0.0;
    // A blank spacing arrives as -1 and is ignored. Mode 0 sets spacing 0; the same mode with the
    // same value changes nothing.
    if (m >= 0 && v >= 0.0 && (m != stats.spacingMode || (m != 0 && v != stats.spacing)))
        doc.SetSelectionSpacing(v);
    const std::int32_t starts[3] = {stats.blockLabel, stats.edgeLabel, stats.vertexLabel};
    std::string texts[3];
    bool changed[3] = {false, false, false};
    for (int k = 0; k < 3; ++k) {
        if (!choice.hasPage[k] || starts[k] == -3)
            continue;
        const std::string start = StartLabelText(doc, starts[k], none);
        const std::string& t = choice.labels[k];
        // Negative starts other than -1 and -3 give an empty start text, so a field left empty
        // counts as unchanged.
        if (t == start || (starts[k] == -1 && t.empty()))
            continue;
        texts[k] = t == none ? std::string() : t;
        changed[k] = true;
    }
    // Indices run block, edge, vertex, but the call takes them in reverse. An empty text stands
    // for the chosen "none", while a null pointer marks a kind without a change.
    if (changed[0] || changed[1] || changed[2])
        doc.SetSelectionLabels(changed[2] ? texts[2].c_str() : nullptr, changed[1] ? texts[1].c_str() : nullptr,
                               changed[0] ? texts[0].c_str() : nullptr);
}

void CModelDoc::OnProperties()
{
    CSelectionStats stats;
    GetSelectionStats(stats);
    const SelectionSheetRunner& run = GetSelectionSheetRunner();
    CSelectionSheetChoice choice;
    if (!run || !run(*this, stats, choice))
        return;
    ApplySelectionSheet(*this, stats, choice, fw::LoadString(IDS_LABEL_NONE));
}
