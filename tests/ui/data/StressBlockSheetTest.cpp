// The stress-analysis block sheet, run as the label trees run it and driven
// as the user drives it: three pages over one record, the Cartesian / Polar
// buttons beside OK, the isotropic coupling of E, nu and G, the anisotropy
// rule deciding each page's box, and what goes into the data file (the
// reference temperature of item 60 and the shear allowables of item 91
// included).
//
// With VELLUMET_GRAB_DIR set, the three pages are saved there as pictures in
// both model classes (stress-block-<page>-<class>.png).
#include <QImage>
#include <QPushButton>

#include <cstdlib>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/LabelSheetRules.h"
#include "data/PropertyStream.h"
#include "data/PropertyTags.h"
#include "data/StressProps.h"
#include "data/ui/StressLabelSheets.h"
#include "platform/core/StringTable.h"
#include "platform/qt/DialogTemplate.h"
#include "resources/ids/DialogsHarmonicSheets.h"
#include "resources/ids/DialogsLabelSheets.h"
#include "resources/ids/DialogsStressSheets.h"
#include "support/TestUi.h"
#include "ui/data/LabelSheetTestSupport.h"

namespace {

using namespace labelsheettest;
using dialogtest::Click;
using dialogtest::Pump;
using Bytes = std::vector<std::uint8_t>;

// Positions of the pages in the sheet, used to activate them and to name the saved pictures.
constexpr int kElasticity = 0, kLoads = 1, kAllowable = 2;

// Isotropic steel: E = 2e11, nu = 0.3, G = E / 2.6, one expansion coefficient.
CBlockPropsSA Steel()
{
    // The three moduli, ratios and expansion coefficients are equal within their groups, which
    // lets the sheet open with Anisotropic clear. Axes, loads and allowables keep their defaults.
    CBlockPropsSA b;
    for (int i : {kElasticEx, kElasticEy, kElasticEz})
        b.elastic[i] = 2e11f;
    for (int i : {kElasticNuXY, kElasticNuXZ, kElasticNuYZ})
        b.elastic[i] = 0.3f;
    // An isotropic G is E / (2 * (1 + nu)) = 2e11 / 2.6, about 7.69e10. It must fit the other two
    // constants, or the block would not count as isotropic.
    b.elastic[kElasticGXY] = static_cast<float>(2e11 / 2.6);
    for (int i : {kThermalAlphaX, kThermalAlphaY, kThermalAlphaZ})
        b.thermal[i] = 1.2e-5f;
    return b;
}

CBlockPropsSA Orthotropic()
{
    // Ey breaks the equality of the moduli, and 5e10 is not the 7.69e10 that E and nu would give.
    // The ratios stay at 0.3, which later tests look for in fields that must not have changed.
    CBlockPropsSA b = Steel();
    b.elastic[kElasticEy] = 1e11f;
    b.elastic[kElasticGXY] = 5e10f;
    return b;
}

CBlockPropsSA BlockOf(const CLabelItem& label)
{
    CBlockPropsSA b;
    UnpackBlockPropsSA(label, b);
    return b;
}

// The floats of the label's item with `tag`, as the file holds them.
std::vector<float> ItemFloats(const CLabelItem& label, int tag, int count)
{
    // Walks the packed items and returns the first one with the tag that yields `count` floats. An
    // item too short to read is passed over, and an empty vector means none was found, so callers
    // check the size before indexing.
    for (PackedListIterator it(label); it; it.Next())
        if (it.Tag() == tag) {
            std::vector<float> v(static_cast<std::size_t>(count));
            if (it.ReadFloats(v.data(), count))
                return v;
        }
    return {};
}

fw::PropertyPage& Page(fw::PropertySheet& s, int index)
{
    // The sheet may refuse to leave a page with an invalid value. The expectation then fails
    // without stopping the test, and the page returned is whichever one is still active.
    EXPECT_TRUE(s.SetActivePage(index));
    Pump();
    return *s.GetActivePage();
}

// Gives an empty string when no message was shown, so a missing warning fails the comparison
// instead of reading the back of an empty list.
std::string LastWarning() { return fw::TestUi().Texts().empty() ? std::string() : fw::TestUi().Texts().back(); }

class StressBlockSheetTest : public Fixture {
protected:
    // Packs the record straight into the label of a new document, without a trip through the file.
    // Tests that expect an unmodified document rely on this leaving the modified flag down.
    CLabelItem& Block(const CBlockPropsSA& props)
    {
        Doc(ProblemStress);
        CLabelItem& label = Label(LabelBlock, "steel");
        PackBlockPropsSA(label, props);
        // Clears the recorded messages for each block, so LastWarning() cannot return one from an
        // earlier table row.
        fw::TestUi().Clear();
        return label;
    }
    // The block as read back from the saved data file.
    CBlockPropsSA ReadBack()
    {
        std::unique_ptr<CDataDoc> read = SavedAndRead();
        return BlockOf(*read->GetLabelList(LabelBlock).FindLabel("steel"));
    }
};

// --- what is stored ------------------------------------------------------------

TEST_F(StressBlockSheetTest, TypedValuesGoThroughTheFileAndBack)
{
    // One round trip: the record to start from, what the user does, and the checks. `check` gets
    // the unpacked record and also the saved label, because some rows look at the position of a
    // value inside the packed item.
    struct Row {
        const char* name;
        CBlockPropsSA stored;
        Script act;
        std::function<void(const CBlockPropsSA&, const CLabelItem& saved)> check;
    };
    // The isotropic rows use G = E / (2 * (1 + nu)) both ways. Typing nu = 0.25 gives 2e11 / 2.5 =
    // 8e10, and typing G = 1e11 gives nu = 2e11 / 2e11 - 1 = 0.
    const std::vector<Row> rows = {
        {"nu 0.25 gives G = 8e10", Steel(),
         [](fw::PropertySheet& s, fw::PropertyPage& p) {
             EXPECT_FALSE(Checked(p, IDC_ANISOTROPIC));
             Type(p, IDC_SA_NU_FIRST, "0.25");
             EXPECT_EQ(Text(p, IDC_SA_NU_FIRST + 2), "0.25") << "linked";
             Ok(s);
         },
         [](const CBlockPropsSA& b, const CLabelItem&) {
             // G is computed by the sheet, so it is compared within a few float steps. Values that
             // were typed or left alone are compared exactly.
             EXPECT_FLOAT_EQ(b.elastic[kElasticGXY], 8e10f);
             EXPECT_EQ(b.elastic[kElasticNuYZ], 0.25f);
             EXPECT_EQ(b.elastic[kElasticEx], 2e11f);
         }},
        {"G = E/2 gives nu = 0 thrice", Steel(),
         [](fw::PropertySheet& s, fw::PropertyPage& p) {
             Type(p, IDC_SA_SHEAR_MODULUS, "1e11");
             for (int i = 0; i < 3; ++i)
                 EXPECT_EQ(Text(p, IDC_SA_NU_FIRST + i), "0") << i;
             Ok(s);
         },
         [](const CBlockPropsSA& b, const CLabelItem&) {
             for (int i : {kElasticNuXY, kElasticNuXZ, kElasticNuYZ})
                 EXPECT_EQ(b.elastic[i], 0.0f) << i;
             EXPECT_EQ(b.elastic[kElasticGXY], 1e11f);
         }},
        {"reference temperature", Steel(),
         [](fw::PropertySheet& s, fw::PropertyPage&) {
             fw::PropertyPage& loads = Page(s, kLoads);
             // The field has to be enabled before typing means anything, as a user could not reach
             // a disabled one.
             EXPECT_TRUE(Enabled(loads, IDC_SA_REFERENCE_T));
             Type(loads, IDC_SA_REFERENCE_T, "293.15");
             Type(loads, IDC_SA_DELTA_T, "50");
             Ok(s);
         },
         [](const CBlockPropsSA& b, const CLabelItem& saved) {
             EXPECT_EQ(b.thermal[kThermalReferenceT], 293.15f);
             EXPECT_EQ(b.thermal[kThermalDeltaT], 50.0f);
             const std::vector<float> item = ItemFloats(saved, kTagThermal, 5);
             ASSERT_EQ(item.size(), 5u);
             EXPECT_EQ(item[4], 293.15f) << "item 60's fifth value";
         }},
        {"shear allowables", Steel(),
         [](fw::PropertySheet& s, fw::PropertyPage&) {
             fw::PropertyPage& allowable = Page(s, kAllowable);
             EXPECT_FALSE(Enabled(allowable, IDC_SA_SHEAR_POSITIVE)) << "isotropic";
             // Must come before the shear values, whose fields are disabled while the box is
             // clear. It also unlinks the tension fields, so the value typed next goes to X alone.
             Click(Item(allowable, IDC_ANISOTROPIC));
             Type(allowable, IDC_SA_TENSION_FIRST, "2.5e8");
             Type(allowable, IDC_SA_SHEAR_POSITIVE, "1e6");
             Type(allowable, IDC_SA_SHEAR_NEGATIVE, "2e6");
             Ok(s);
         },
         [](const CBlockPropsSA& b, const CLabelItem& saved) {
             EXPECT_EQ(b.allowable[kAllowShearPositive], 1e6f);
             EXPECT_EQ(b.allowable[kAllowShearNegative], 2e6f);
             EXPECT_EQ(b.allowable[kAllowTensionX], 2.5e8f);
             EXPECT_EQ(b.allowable[kAllowTensionY], 0.0f) << "anisotropic: not linked";
             const std::vector<float> item = ItemFloats(saved, kTagAllowable, 6);
             ASSERT_EQ(item.size(), 6u);
             // The two shear values are not neighbours in the item: the positive one sits at index
             // 5 and the negative one at index 2. Reading the item directly catches a swap that
             // packing and unpacking would hide between them.
             EXPECT_EQ(item[5], 1e6f) << "tau+ is item 91's sixth value";
             EXPECT_EQ(item[2], 2e6f) << "tau- is item 91's third value";
         }},
        {"polar body force", Steel(),
         [](fw::PropertySheet& s, fw::PropertyPage&) {
             // Looked up on the sheet, not on a page: the axes belong to the whole record.
             Click(Item(s, IDC_POLAR));
             fw::PropertyPage& loads = Page(s, kLoads);
             Type(loads, IDC_SA_FY0, "-9810");
             Type(loads, IDC_SA_FXY, "3");
             Ok(s);
         },
         [](const CBlockPropsSA& b, const CLabelItem&) {
             EXPECT_EQ(b.axes, 1);
             EXPECT_EQ(b.bodyForce[kBodyFy0], -9810.0f);
             EXPECT_EQ(b.bodyForce[kBodyFxy], 3.0f);
             EXPECT_EQ(b.bodyForce[kBodyFx0], 0.0f);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CLabelItem& label = Block(row.stored);
        EXPECT_EQ(Run(label, ClassPlaneParallel, 0, row.act), 1);
        EXPECT_TRUE(m_doc->IsModified());
        // Must outlive the call to `check`, since `saved` refers to a label inside this document.
        std::unique_ptr<CDataDoc> read = SavedAndRead();
        const CLabelItem& saved = *read->GetLabelList(LabelBlock).FindLabel("steel");
        row.check(BlockOf(saved), saved);
    }
}

TEST_F(StressBlockSheetTest, TheReferenceTemperatureIsShownAgain)
{
    CBlockPropsSA b = Steel();
    b.thermal[kThermalReferenceT] = 293.15f;
    CLabelItem& label = Block(b);
    Run(label, ClassPlaneParallel, 0, [](fw::PropertySheet& s, fw::PropertyPage&) {
        // The float nearest to 293.15 is 293.149994, so the field has to round for display and not
        // show the stored digits in full.
        EXPECT_EQ(Text(Page(s, kLoads), IDC_SA_REFERENCE_T), "293.15");
        Cancel(s);
    });
}

TEST_F(StressBlockSheetTest, OkWithoutTypingKeepsEveryStoredBit)
{
    // Values equal to five digits only are shown linked; untouched, they keep their bits.
    CBlockPropsSA nearly = Steel();
    // Differs from 2e11 only in the seventh digit, about six float steps. The fields look equal
    // and are linked, but writing the linked text back would turn this modulus into 2e11.
    nearly.elastic[kElasticEz] = 2.000001e11f;
    nearly.thermal[kThermalReferenceT] = 300;
    nearly.bodyForce[kBodyFy0] = -78500;
    CBlockPropsSA shear = Orthotropic();
    shear.allowable[kAllowShearPositive] = 1e6f;
    for (const CBlockPropsSA& stored : {Steel(), Orthotropic(), nearly, shear}) {
        CLabelItem& label = Block(stored);
        const Bytes before(label.Stream().begin(), label.Stream().end());
        Run(label, ClassAxisymmetric, 0, [](fw::PropertySheet& s, fw::PropertyPage&) {
            // Visiting the pages makes each one load its fields and be left again, so a page that
            // rewrites values on leaving would show up in the bytes.
            Page(s, kLoads);
            Page(s, kAllowable);
            Page(s, kElasticity);
            Ok(s);
        });
        EXPECT_EQ(Bytes(label.Stream().begin(), label.Stream().end()), before);
        EXPECT_FALSE(m_doc->IsModified());
    }
}

// --- the anisotropy rule and the pages ---------------------------------------

TEST_F(StressBlockSheetTest, AnOrthotropicBlockOpensAnisotropicOnEveryPageAndKeepsItsG)
{
    // The sheet has one box per page under the same id. Unequal moduli on the first page must show
    // as anisotropic on the other two as well, although their own values would allow linking.
    CLabelItem& label = Block(Orthotropic());
    Run(label, ClassPlaneParallel, 0, [](fw::PropertySheet& s, fw::PropertyPage&) {
        for (int page : {kElasticity, kLoads, kAllowable}) {
            fw::PropertyPage& p = Page(s, page);
            EXPECT_TRUE(Checked(p, IDC_ANISOTROPIC)) << page;
        }
        fw::PropertyPage& p = Page(s, kElasticity);
        Type(p, IDC_SA_NU_FIRST, "0.25");
        EXPECT_EQ(Text(p, IDC_SA_NU_FIRST + 1), "0.3") << "not linked";
        Ok(s);
    });
    const CBlockPropsSA b = BlockOf(label);
    // Isotropic coupling with nu = 0.25 would have replaced the stored 5e10 by 8e10.
    EXPECT_EQ(b.elastic[kElasticGXY], 5e10f) << "no coupling while anisotropic";
    EXPECT_EQ(b.elastic[kElasticNuXY], 0.25f);
}

TEST_F(StressBlockSheetTest, NoModulusDisablesTheRestOfEveryPage)
{
    CLabelItem& label = Block(Steel());
    Run(label, ClassPlaneParallel, 0, [](fw::PropertySheet& s, fw::PropertyPage& p) {
        // Young's modulus is what makes the block have properties at all, so taking it away must
        // reach the controls of pages that have not been opened yet.
        Type(p, IDC_SA_E_FIRST, "None");
        for (int id : {IDC_SA_NU_FIRST, IDC_SA_SHEAR_MODULUS, IDC_ANISOTROPIC})
            EXPECT_FALSE(Enabled(p, id)) << id;
        fw::PropertyPage& loads = Page(s, kLoads);
        for (int id : {IDC_SA_ALPHA_FIRST, IDC_SA_DELTA_T, IDC_SA_REFERENCE_T, IDC_SA_FYY, IDC_ANISOTROPIC})
            EXPECT_FALSE(Enabled(loads, id)) << id;
        fw::PropertyPage& allowable = Page(s, kAllowable);
        for (int id : {IDC_SA_TENSION_FIRST, IDC_SA_COMPRESSION_LAST, IDC_SA_SHEAR_NEGATIVE, IDC_ANISOTROPIC})
            EXPECT_FALSE(Enabled(allowable, id)) << id;
        Ok(s);
    });
    EXPECT_EQ(label.GetStreamSize(), 0u) << "a block without Young's moduli has no properties";
}

TEST_F(StressBlockSheetTest, ClearingAnisotropicOnAllowableStressesClearsTheShear)
{
    CBlockPropsSA b = Steel();
    // Equal tensions alone would leave the page isotropic, so it is the shear allowables set next
    // that check the box.
    b.allowable[kAllowTensionX] = b.allowable[kAllowTensionY] = 3e8f;
    b.allowable[kAllowShearPositive] = 1e6f;
    b.allowable[kAllowShearNegative] = 2e6f;
    CLabelItem& label = Block(b);
    Run(label, ClassPlaneParallel, 0, [](fw::PropertySheet& s, fw::PropertyPage&) {
        fw::PropertyPage& p = Page(s, kAllowable);
        EXPECT_TRUE(Checked(p, IDC_ANISOTROPIC)) << "a shear allowable is set";
        EXPECT_TRUE(Enabled(p, IDC_SA_SHEAR_POSITIVE));
        Click(Item(p, IDC_ANISOTROPIC));
        EXPECT_FALSE(Enabled(p, IDC_SA_SHEAR_POSITIVE));
        EXPECT_FALSE(Enabled(p, IDC_SA_SHEAR_FRAME));
        // Only the shear fields depend on the box; the tension field stays open for typing.
        EXPECT_TRUE(Enabled(p, IDC_SA_TENSION_FIRST));
        Ok(s);
    });
    const CBlockPropsSA stored = BlockOf(label);
    EXPECT_EQ(stored.allowable[kAllowShearPositive], 0.0f);
    EXPECT_EQ(stored.allowable[kAllowShearNegative], 0.0f);
    // Linking copies X to Y, and both were 3e8, so the tension survives while the shear is reset
    // to zero.
    EXPECT_EQ(stored.allowable[kAllowTensionY], 3e8f);
}

TEST_F(StressBlockSheetTest, ClearingAnisotropicLinksTheFieldsAndCouplesG)
{
    CLabelItem& label = Block(Orthotropic());
    Run(label, ClassPlaneParallel, 0, [](fw::PropertySheet& s, fw::PropertyPage& p) {
        Click(Item(p, IDC_ANISOTROPIC));
        // Ey was 1e11 and now repeats the 2e11 of Ex.
        EXPECT_EQ(Text(p, IDC_SA_E_FIRST + 1), Text(p, IDC_SA_E_FIRST));
        Ok(s);
    });
    const CBlockPropsSA b = BlockOf(label);
    EXPECT_EQ(b.elastic[kElasticEy], 2e11f);
    // The stored 5e10 gives way to the coupled value for E = 2e11 and nu = 0.3, about 7.69e10.
    EXPECT_FLOAT_EQ(b.elastic[kElasticGXY], static_cast<float>(2e11 / 2.6));
}

// --- refused values ------------------------------------------------------------

TEST_F(StressBlockSheetTest, OutOfRangeValuesAreRefusedWithTheirWarnings)
{
    struct Row {
        const char* name;
        CBlockPropsSA stored;
        int page, field;
        const char* text;
        // A positive value is the string id of the expected warning, and -1 stands for the general
        // message about text that is not a number.
        int warning;  // 0: accepted
    };
    // The isotropic limits belong together: nu must lie in [0, 0.5), and nu = 0.5 corresponds to G
    // = E/3, about 6.67e10. A G of 6e10 would need nu = 0.67 and is refused, but passes on an
    // anisotropic block, where G is free. A tension of 0 is accepted, a shear of 0 is not.
    const std::vector<Row> rows = {
        {"nu 0.5", Steel(), kElasticity, IDC_SA_NU_FIRST, "0.5", IDS_SA_NU_RANGE},
        {"nu 0", Steel(), kElasticity, IDC_SA_NU_FIRST, "0", 0},
        {"nu negative", Steel(), kElasticity, IDC_SA_NU_FIRST + 1, "-0.1", IDS_SA_NU_RANGE},
        {"G below E/3", Steel(), kElasticity, IDC_SA_SHEAR_MODULUS, "6e10", IDS_SA_G_RANGE},
        {"G zero", Steel(), kElasticity, IDC_SA_SHEAR_MODULUS, "0", IDS_SA_G_POSITIVE},
        {"G below E/3, anisotropic", Orthotropic(), kElasticity, IDC_SA_SHEAR_MODULUS, "6e10", 0},
        {"E negative", Steel(), kElasticity, IDC_SA_E_FIRST, "-1", IDS_SA_E_POSITIVE},
        {"Ez zero, anisotropic", Orthotropic(), kElasticity, IDC_SA_E_FIRST + 2, "0", IDS_SA_E_POSITIVE},
        {"tension 0", Steel(), kAllowable, IDC_SA_TENSION_FIRST, "0", 0},
        {"compression negative", Steel(), kAllowable, IDC_SA_COMPRESSION_FIRST, "-5", IDS_SA_ALLOWABLE_POSITIVE},
        {"shear 0", Orthotropic(), kAllowable, IDC_SA_SHEAR_POSITIVE, "0", IDS_SA_ALLOWABLE_POSITIVE},
        {"expansion not a number", Steel(), kLoads, IDC_SA_ALPHA_FIRST, "1e-5x", -1},
        {"delta T not a number", Steel(), kLoads, IDC_SA_DELTA_T, "fifty", -1},
        {"reference temperature not a number", Steel(), kLoads, IDC_SA_REFERENCE_T, "293,15", -1},
        {"body force not a number", Steel(), kLoads, IDC_SA_FYX, "--1", -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CLabelItem& label = Block(row.stored);
        const Bytes before(label.Stream().begin(), label.Stream().end());
        const int result = Run(label, ClassPlaneParallel, 0, [&](fw::PropertySheet& s, fw::PropertyPage&) {
            fw::PropertyPage& p = Page(s, row.page);
            Type(p, row.field, row.text);
            Ok(s);
            // An accepted value has closed the sheet, so the script ends here; the checks below
            // need a sheet that is still open.
            if (row.warning == 0) {
                EXPECT_FALSE(s.isVisible()) << "accepted";
                return;
            }
            EXPECT_TRUE(s.isVisible()) << "refused";
            EXPECT_EQ(LastWarning(), row.warning > 0 ? fw::LoadString(row.warning) : "Please enter a number");
            EXPECT_TRUE(Item(p, row.field)->hasFocus());
            // A refused OK leaves the sheet open, so the script has to close it, which also makes
            // the result 0.
            Cancel(s);
        });
        EXPECT_EQ(result, row.warning == 0 ? 1 : 0);
        // Accepted rows are left out, because storing their value may rightly change the bytes.
        if (row.warning != 0) {
            EXPECT_EQ(Bytes(label.Stream().begin(), label.Stream().end()), before);
        }
    }
}

TEST_F(StressBlockSheetTest, AnInvalidRatioLetGoOnAnisotropicIsStillRefused)
{
    // nu = 0.5 in the second ratio field; the focus on Anisotropic lets it go
    // (clearing the box would link it to the first), but neither another
    // page nor OK stores it.
    CLabelItem& label = Block(Orthotropic());
    const Bytes before(label.Stream().begin(), label.Stream().end());
    const int result = Run(label, ClassPlaneParallel, 0, [](fw::PropertySheet& s, fw::PropertyPage& p) {
        // This is the field after the first ratio, so it is the XZ ratio that is checked at the
        // end.
        Type(p, IDC_SA_NU_FIRST + 1, "0.5");
        p.GotoDlgCtrl(Item(p, IDC_ANISOTROPIC));
        Pump();
        EXPECT_TRUE(Item(p, IDC_ANISOTROPIC)->hasFocus()) << "let go";
        // Changing pages stores the current one, so it is refused just as OK is, and the active
        // index must not move.
        EXPECT_FALSE(s.SetActivePage(kLoads));
        EXPECT_EQ(s.GetActiveIndex(), kElasticity);
        EXPECT_EQ(LastWarning(), fw::LoadString(IDS_SA_NU_RANGE));
        Ok(s);
        EXPECT_TRUE(s.isVisible());
        // Clearing Anisotropic links the field to the first: now it may go.
        Click(Item(p, IDC_ANISOTROPIC));
        EXPECT_EQ(Text(p, IDC_SA_NU_FIRST + 1), "0.3");
        Ok(s);
        EXPECT_FALSE(s.isVisible());
    });
    EXPECT_EQ(result, 1);
    // The first ratio was 0.3 all along, and linking replaced the refused 0.5 by it.
    EXPECT_EQ(BlockOf(label).elastic[kElasticNuXZ], 0.3f);
}

// --- the coordinate buttons ------------------------------------------------------

TEST_F(StressBlockSheetTest, PolarChosenOnTheSheetRelabelsTheActivePageAtOnce)
{
    // Names a caption and its text before and after Polar is chosen. The model class is part of
    // the row because the axis letters depend on it.
    struct Row {
        int modelClass, page, caption;
        const char* cartesian;
        const char* polar;
    };
    // One caption takes its letters from both choices: in an axisymmetric model the first
    // expansion coefficient belongs to z in Cartesian axes and to r in polar ones. The braces are
    // markup for Greek letters and subscripts and are compared as raw text.
    const std::vector<Row> rows = {
        {ClassAxisymmetric, kLoads, IDC_SA_CAPTION_ALPHA_X, "{ga}{-z} =", "{ga}{-r} ="},
        {ClassAxisymmetric, kLoads, IDC_SA_CAPTION_ALPHA_Y, "{ga}{-r} =", "{ga}{-{gj}} ="},
        {ClassPlaneParallel, kLoads, IDC_SAE_CAPTION_DY_B, "·x +", "·r·cos{gq} +"},
        {ClassPlaneParallel, kElasticity, IDC_SA_CAPTION_G, "&G{-xy} =", "&G{-r{gq}} ="},
        {ClassAxisymmetric, kAllowable, IDC_SA_CAPTION_SHEAR_NEGATIVE, "{gt}{-zr}{+-} =", "{gt}{-r{gj}}{+-} ="},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.caption);
        CLabelItem& label = Block(Steel());
        Run(label, row.modelClass, 0, [&](fw::PropertySheet& s, fw::PropertyPage&) {
            // The page is opened before Polar is clicked, so its captions must change while it is
            // showing, not when it is next opened.
            fw::PropertyPage& p = Page(s, row.page);
            EXPECT_TRUE(Checked(s, IDC_CARTESIAN));
            EXPECT_EQ(Text(p, row.caption), row.cartesian);
            Click(Item(s, IDC_POLAR));
            EXPECT_TRUE(Checked(s, IDC_POLAR));
            EXPECT_FALSE(Checked(s, IDC_CARTESIAN));
            EXPECT_EQ(Text(p, row.caption), row.polar);
            Ok(s);
        });
        // Choosing the axes is a change by itself: they are stored although no field was typed in.
        EXPECT_EQ(BlockOf(label).axes, 1);
    }
}

TEST_F(StressBlockSheetTest, TheAxesWaitForAnInvalidFieldAndCancelKeepsTheLabel)
{
    CLabelItem& label = Block(Steel());
    const Bytes before(label.Stream().begin(), label.Stream().end());
    const int result = Run(label, ClassPlaneParallel, 0, [](fw::PropertySheet& s, fw::PropertyPage& p) {
        Type(p, IDC_SA_E_FIRST, "2e11x");
        // Switching the axes first takes over the active page's fields, so text that is no number
        // stops the switch and gets the focus.
        Click(Item(s, IDC_POLAR));
        EXPECT_EQ(LastWarning(), "Please enter a number");
        EXPECT_TRUE(Checked(s, IDC_CARTESIAN)) << "the axes stay";
        EXPECT_TRUE(Item(p, IDC_SA_E_FIRST)->hasFocus());
        Type(p, IDC_SA_E_FIRST, "1e11");
        Click(Item(s, IDC_POLAR));
        EXPECT_TRUE(Checked(s, IDC_POLAR));
        EXPECT_EQ(Text(p, IDC_SA_CAPTION_EY), "E{-{gq}} =");
        // Drops both the new modulus and the polar axes, which had already been accepted by the
        // sheet but not written to the label.
        Cancel(s);
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Bytes(label.Stream().begin(), label.Stream().end()), before);
    EXPECT_FALSE(m_doc->IsModified());
}

TEST_F(StressBlockSheetTest, TheCoordinateButtonsSitLevelWithOk)
{
    CBlockPropsSA polar = Orthotropic();
    polar.axes = 1;
    CLabelItem& label = Block(polar);
    // Null when the variable is not set, in which case the layout is checked and no picture is
    // saved.
    const char* dir = std::getenv("VELLUMET_GRAB_DIR");
    for (int modelClass : {ClassPlaneParallel, ClassAxisymmetric}) {
        Run(label, modelClass, 0, [&](fw::PropertySheet& s, fw::PropertyPage&) {
            EXPECT_TRUE(Checked(s, IDC_POLAR)) << "the stored axes";
            QWidget* ok = Item(s, fw::IdOk);
            QWidget* cartesian = Item(s, IDC_CARTESIAN);
            QWidget* polarButton = Item(s, IDC_POLAR);
            // One pixel is allowed, since centres are whole numbers and controls of different
            // heights can be off by rounding.
            EXPECT_LE(std::abs(cartesian->geometry().center().y() - ok->geometry().center().y()), 1);
            EXPECT_EQ(polarButton->geometry().top(), cartesian->geometry().top());
            EXPECT_EQ(cartesian->geometry().left(), s.PageRect().left());
            EXPECT_LT(cartesian->geometry().right(), polarButton->geometry().left());
            EXPECT_LT(polarButton->geometry().right(), ok->geometry().left());
            EXPECT_TRUE(qobject_cast<QPushButton*>(ok)->isDefault());
            for (int page : {kElasticity, kLoads, kAllowable}) {
                fw::PropertyPage& p = Page(s, page);
                // Controls the page has hidden are passed over. The others must lie wholly inside
                // the page, or they would be cut off on screen.
                for (const fw::ControlHost::ControlInfo& c : p.Controls())
                    if (!c.widget->isHidden()) {
                        EXPECT_TRUE(p.rect().contains(c.widget->geometry())) << page << "/" << c.id;
                    }
                if (dir)
                    s.grab().toImage().save(QString::fromStdString(std::string(dir) + "/stress-block-" +
                                                                   std::to_string(page) + "-" +
                                                                   std::to_string(modelClass) + ".png"));
            }
            // Leaves the label as it was, so the second model class opens the same polar block.
            Cancel(s);
        });
    }
}

}  // namespace

// A caption relabelled at run time is drawn as markup only when its template
// text holds markup; a template caption without it showed "{gj}" and the
// like as plain text once relabelled.
TEST(LabelPageTemplates, EveryRelabelledCaptionWithMarkupStartsAsMarkup)
{
    const int pages[] = {IDD_BLOCK_SA_ELASTICITY, IDD_BLOCK_SA_LOADS, IDD_BLOCK_SA_ALLOWABLE, IDD_EDGE_SA,
                         IDD_VERTEX_SA,           IDD_BLOCK_HE,       IDD_EDGE_HE,            IDD_VERTEX_HE,
                         IDD_EDGE_ES,             IDD_EDGE_CF,        IDD_EDGE_MS,            IDD_VERTEX_MS,
                         IDD_BLOCK_ES,            IDD_BLOCK_CF,       IDD_BLOCK_MS,           IDD_BLOCK_HT};
    // Counts the captions that were really checked, for the guard after the loops.
    int relabelled = 0;
    for (int page : pages) {
        const fw::DialogTemplate* t = fw::FindDialogTemplate(page);
        // Stops the test at a missing template, as the loop below reads through the pointer.
        ASSERT_NE(t, nullptr) << page;
        for (const fw::ControlTemplate& c : t->controls) {
            // Controls with lower ids are passed over; for the rest the control id also serves as
            // the id of the string with its texts.
            if (c.id < 31000)
                continue;
            const std::string lines = fw::LoadString(c.id);
            // Texts without a brace hold no markup, so it does not matter how their template
            // caption starts.
            if (lines.find('{') == std::string::npos)
                continue;
            ++relabelled;
            EXPECT_NE(c.caption.Resolve().find('{'), std::string::npos) << page << "/" << c.id;
        }
    }
    // Without this the test would pass even if no string were found and the loop had checked
    // nothing.
    EXPECT_GT(relabelled, 40);
}
