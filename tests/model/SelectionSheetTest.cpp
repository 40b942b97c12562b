// The rules of the Selection Properties sheet that do not need its windows:
// spacing texts, the label choices of a page and what OK applies.
#include "model/SelectionSheet.h"
#include "platform/core/ScriptedUi.h"
#include "resources/ids/ModelDialogsIds.h"
#include "resources/ids/StringsFoundation.h"
#include "tests/model/ModelTestSupport.h"

using namespace modeltest;

namespace {

// These tests call the sheet's functions directly and compare plain values, so no dialog has to
// open. The first test takes spacing texts through parsing and formatting without a document. The
// fixture tests build a small model, read its selection into CSelectionStats, fill a
// CSelectionSheetChoice as the user would, and hand both to ApplySelectionSheet. The statistics
// must be taken after selecting and before applying, because they are the "before" picture that
// the choice is measured against.
TEST(SelectionSheet, SpacingTexts)
{
    struct Case {
        const char* text;
        int result;
        double value;
    };
    // A blank text is valid and gives -1.0, while "0" gives a real 0.0. Rejected texts return the
    // string id of their message and must leave the output at 7.0.
    const Case cases[] = {
        {"", 0, -1.0},
        {"   ", 0, -1.0},
        {" 0.5 ", 0, 0.5},
        {"0", 0, 0.0},
        {"2e-3", 0, 2e-3},
        {"-1", IDS_SPACING_POSITIVE, 7.0},
        {"1 mm", IDS_ENTER_NUMBER, 7.0},
        {"1,5", IDS_ENTER_NUMBER, 7.0},
        {"nan", IDS_ENTER_NUMBER, 7.0},
        {"inf", IDS_ENTER_NUMBER, 7.0},
        {"0x1p3", IDS_ENTER_NUMBER, 7.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // 7.0 matches none of the accepted results, so finding it afterwards shows that a rejected
        // text wrote nothing.
        double v = 7.0;
        EXPECT_EQ(CheckSpacingText(c.text, v), c.result);
        EXPECT_EQ(v, c.value);
    }
    EXPECT_EQ(FormatSpacing(0.5), "0.5");
    // Formatting is not the exact inverse of parsing: zero and the blank marker -1.0 both become
    // an empty text.
    EXPECT_EQ(FormatSpacing(0.0), "");
    EXPECT_EQ(FormatSpacing(-1.0), "");
}

class SelectionSheetTest : public ModelTest {
public:
    void SetUp() override { fw::InstallScriptedUi(); }
    CSelectionStats Stats()
    {
        CSelectionStats s;
        doc.GetSelectionStats(s);
        return s;
    }
    void Square(float x0, float y0, float x1, float y1) { Polygon({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}); }
};

TEST_F(SelectionSheetTest, LabelChoicesKeepCaseVariantsAndDropExactRepeats)
{
    Line(0, 0, 1, 0);
    const int wall = AddLabel("Wall");
    AddLabel("unused");
    EdgeBetween(0, 0, 1, 0)->nLabel = static_cast<std::int16_t>(wall);
    // The label was written straight into the edge, so usage has to be recounted before the
    // choices are gathered.
    doc.UpdateLabelUsage();
    const std::vector<std::string> edges = SelectionLabelChoices(doc, SK_EDGES, {"wall", "Wall", "Inlet", "Inlet"});
    // The document's "Wall" comes first. From the extra names, "wall" stays because it differs in
    // case, the second "Wall" goes, and "Inlet" appears once. "unused" is on no edge and is
    // missing.
    EXPECT_EQ(edges, (std::vector<std::string>{"Wall", "wall", "Inlet"}));
    const std::vector<std::string> blocks = SelectionLabelChoices(doc, SK_BLOCKS, {"Core"});
    EXPECT_EQ(blocks, (std::vector<std::string>{"Core"})) << "labels of other kinds are not offered";
}

TEST_F(SelectionSheetTest, OkAppliesOnlyWhatChanged)
{
    // Three vertices with the user's spacing 0.5, on an edge labelled "A" and
    // one labelled "B".
    Line(0, 0, 1, 0);
    Line(1, 0, 2, 0);
    for (CModelVertex* v : Vertices()) {
        v->fSpacing = 0.5f;
        v->nFlags |= VF_USERSPACING;
    }
    EdgeBetween(0, 0, 1, 0)->nLabel = static_cast<std::int16_t>(AddLabel("A"));
    EdgeBetween(1, 0, 2, 0)->nLabel = static_cast<std::int16_t>(AddLabel("B"));
    doc.OnSelectAll();
    const CSelectionStats stats = Stats();
    ASSERT_EQ(stats.spacingMode, 1);
    ASSERT_EQ(stats.spacing, 0.5);
    // -2 stands for edges whose labels differ, here "A" and "B"; -1 below means that no selected
    // vertex has a label.
    ASSERT_EQ(stats.edgeLabel, -2);
    ASSERT_EQ(stats.vertexLabel, -1);

    struct Case {
        const char* what;
        int mode;
        double spacing;
        const char* edgeText;
        const char* vertexText;
        float expectSpacing;      // user spacing of every vertex afterwards (0 automatic)
        const char* expectLabelA; // label of the first edge afterwards ("" none)
        const char* expectVertex; // label of the vertices
    };
    // An empty edge text leaves the mixed labels alone, whereas "(none)" clears them. Mode -1
    // likewise keeps the spacing at 0.5.
    const Case cases[] = {
        {"nothing changed", 1, 0.5, "", "(none)", 0.5f, "A", ""},
        {"neither radio", -1, -1.0, "", "", 0.5f, "A", ""},
        {"a new manual value", 1, 0.25, "", "(none)", 0.25f, "A", ""},
        {"automatic", 0, 0.0, "", "(none)", 0.0f, "A", ""},
        {"(none) removes both edge labels", 1, 0.5, "(none)", "(none)", 0.5f, "", ""},
        {"a name for the edges and vertices", 1, 0.5, "C", "V1", 0.5f, "C", "V1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case changes the model but all share one stats value, so the state it describes is
        // restored first.
        for (CModelVertex* v : Vertices()) {
            v->fSpacing = 0.5f;
            v->nFlags |= VF_USERSPACING;
            v->nLabel = -1;
        }
        CSelectionSheetChoice choice;
        choice.spacingMode = c.mode;
        choice.spacing = c.spacing;
        choice.hasPage[SK_EDGES] = true;
        choice.hasPage[SK_VERTICES] = true;
        choice.labels[SK_EDGES] = c.edgeText;
        choice.labels[SK_VERTICES] = c.vertexText;
        EdgeBetween(0, 0, 1, 0)->nLabel = static_cast<std::int16_t>(doc.FindOrAddLabel("A"));
        EdgeBetween(1, 0, 2, 0)->nLabel = static_cast<std::int16_t>(doc.FindOrAddLabel("B"));
        ApplySelectionSheet(doc, stats, choice, "(none)");
        for (CModelVertex* v : Vertices()) {
            // Without VF_USERSPACING the vertex counts as automatic, whatever number fSpacing
            // still holds.
            EXPECT_EQ((v->nFlags & VF_USERSPACING) ? v->fSpacing : 0.0f, c.expectSpacing);
            EXPECT_EQ(ModelLabelName(doc, v->nLabel), c.expectVertex);
        }
        EXPECT_EQ(ModelLabelName(doc, EdgeBetween(0, 0, 1, 0)->nLabel), c.expectLabelA);
        if (std::string(c.expectLabelA).empty()) {
            EXPECT_EQ(EdgeBetween(1, 0, 2, 0)->nLabel, -1);
        }
    }
}

TEST_F(SelectionSheetTest, ALabelOverSixteenBytesIsRefused)
{
    Line(0, 0, 1, 0);
    doc.OnSelectAll();
    const CSelectionStats stats = Stats();
    CSelectionSheetChoice choice;
    choice.hasPage[SK_EDGES] = true;
    // A limit counted in characters would accept this text; only counting bytes refuses it.
    choice.labels[SK_EDGES] = "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9";  // 9 characters, 18 bytes
    ApplySelectionSheet(doc, stats, choice, "(none)");
    EXPECT_EQ(EdgeBetween(0, 0, 1, 0)->nLabel, -1);
    // The refused name must not be left behind in the label table either.
    EXPECT_EQ(doc.m_nLabels, 0);
}

}  // namespace
