// Markup layout with fixed test metrics: every character of a font with em
// height e is e/2 wide (rounded up); the cell height of a font is its em
// height + 2 for negative heights and the height itself for positive ones.
// With the 8-point screen font at 96 dpi: normal -11 (cell 13, 6 per
// character), small -9 (cell 11, 5 per character), Greek +13 (7 per
// character); normal text at y 3, subscripts at 13 - 11 + 6 = 8.
#include "foundation/MarkupText.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/RecordingSurface.h"

namespace {

int CodePoints(std::string_view s)
{
    int n = 0;
    for (unsigned char c : s)
        n += (c & 0xC0) != 0x80;
    return n;
}

class FixedMeasurer : public fw::TextMeasurer {
public:
    fw::TextMetrics Metrics(const fw::Font&, int pixelHeight) override
    {
        fw::TextMetrics m;
        m.height = pixelHeight < 0 ? -pixelHeight + 2 : pixelHeight;
        m.ascent = m.height * 4 / 5;
        m.descent = m.height - m.ascent;
        m.aveCharWidth = CharWidth(pixelHeight);
        m.maxCharWidth = m.aveCharWidth;
        return m;
    }
    int Width(const fw::Font&, int pixelHeight, std::string_view utf8) override
    {
        return CharWidth(pixelHeight) * CodePoints(utf8);
    }
    static int CharWidth(int pixelHeight)
    {
        const int h = pixelHeight < 0 ? -pixelHeight : pixelHeight;
        return (h + 1) / 2;
    }
};

class MarkupTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_old = fw::SetTextMeasurer(std::make_unique<FixedMeasurer>());
    }
    void TearDown() override { fw::SetTextMeasurer(std::move(m_old)); }

    std::unique_ptr<fw::TextMeasurer> m_old;
};

using R = CMarkupRun;

}  // namespace

void PrintTo(const CMarkupRun& r, std::ostream* os)
{
    *os << "{font " << int(r.font) << " at " << r.x << "," << r.y << " \"" << r.text << "\"}";
}

namespace {


struct LayoutRow {
    const char* text;
    std::vector<R> runs;
    int width;
};

// N normal, S small (scripts), G Greek, SG small Greek, NU/SU underlined.
const LayoutRow kLayouts[] = {
    // A sigma, then a subscript x and a superscript + stacked at one x, then
    // " =" after the wider of the two.
    {"{gs}{-x}{++} =", {{R::Greek, 0, 3, "σ"}, {R::Small, 7, 8, "x"}, {R::Small, 7, 0, "+"}, {R::Normal, 12, 3, " ="}}, 24},
    // The mnemonic inside a subscript is small and underlined.
    {"E{-&x} =", {{R::Normal, 0, 3, "E"}, {R::SmallUnderline, 6, 8, "x"}, {R::Normal, 11, 3, " ="}}, 23},
    // A small Greek theta as the subscript of an epsilon.
    {"{ge}{-{gq}} =", {{R::Greek, 0, 3, "ε"}, {R::SmallGreek, 7, 8, "θ"}, {R::Normal, 12, 3, " ="}}, 24},
    // The empty group draws nothing.
    {"(mm{})", {{R::Normal, 0, 3, "(mm"}, {R::Normal, 18, 3, ")"}}, 24},
    // Two superscripts in a row follow each other; normal text after them.
    {"x{+a}{+b}c", {{R::Normal, 0, 3, "x"}, {R::Small, 6, 0, "a"}, {R::Small, 11, 0, "b"}, {R::Normal, 16, 3, "c"}}, 22},
    // A superscript after a subscript stacks; ordinary text in between does not.
    {"T{-o}{+4}", {{R::Normal, 0, 3, "T"}, {R::Small, 6, 8, "o"}, {R::Small, 6, 0, "4"}}, 11},
    {"T{-o} {+4}", {{R::Normal, 0, 3, "T"}, {R::Small, 6, 8, "o"}, {R::Normal, 11, 3, " "}, {R::Small, 17, 0, "4"}}, 22},
    // A plain group skips the letters before its first special character; a
    // '+' that does not follow '{' is ordinary.
    {"a{xyz+1}b", {{R::Normal, 0, 3, "a"}, {R::Normal, 6, 3, "b"}}, 12},
    {"a{xy&zw}", {{R::Normal, 0, 3, "a"}, {R::NormalUnderline, 6, 3, "z"}, {R::Normal, 12, 3, "w"}}, 18},
    {"1-2+g", {{R::Normal, 0, 3, "1-2+g"}}, 30},
    // A mnemonic marks any next character, a brace included.
    {"&{x", {{R::NormalUnderline, 0, 3, "{"}, {R::Normal, 6, 3, "x"}}, 12},
    // Capital Greek letters and a Greek group inside a superscript.
    {"{gD}T{+{gp}}", {{R::Greek, 0, 3, "Δ"}, {R::Normal, 7, 3, "T"}, {R::SmallGreek, 13, 0, "π"}}, 18},
    // Greek groups take the normal cursor as it is (no restart).
    {"{-x}{gs}", {{R::Small, 0, 8, "x"}, {R::Greek, 0, 3, "σ"}}, 7},
    {"", {}, 0},
    // Unbalanced texts: an open group closes at the end; a stray '}' is skipped.
    {"E{-x", {{R::Normal, 0, 3, "E"}, {R::Small, 6, 8, "x"}}, 11},
    {"a}b", {{R::Normal, 0, 3, "a"}, {R::Normal, 6, 3, "b"}}, 12},
    {"}}", {}, 0},
};

TEST_F(MarkupTest, LayoutTable)
{
    for (const LayoutRow& row : kLayouts) {
        CMarkupText text;
        const fw::Rect r = text.Create(row.text);
        EXPECT_EQ(text.Layout().runs, row.runs) << row.text;
        EXPECT_EQ(text.Width(), row.width) << row.text;
        EXPECT_EQ(r, (fw::Rect{0, 3, row.width, 19 + 3})) << row.text;
    }
}

TEST_F(MarkupTest, RadiationCaption)
{
    // The R is underlined, the minus between the terms is ordinary text, and
    // the subscript o and the superscript 4 of the second T are stacked.
    CMarkupText text;
    text.Create("&Radiation: F{-n} = {gb}·k{-sb}·(T{+4} - T{-o}{+4})");
    const std::vector<R>& runs = text.Layout().runs;
    ASSERT_GE(runs.size(), 12u);
    EXPECT_EQ(runs[0], (R{R::NormalUnderline, 0, 3, "R"}));
    EXPECT_EQ(runs[1], (R{R::Normal, 6, 3, "adiation: F"}));
    std::vector<std::string> texts;
    for (const R& r : runs)
        texts.push_back(r.text);
    const std::vector<std::string> expected = {"R", "adiation: F", "n", " = ", "β", "·k", "sb", "·(T", "4", " - T",
                                               "o", "4", ")"};
    EXPECT_EQ(texts, expected);
    const R& o = runs[10];
    const R& four = runs[11];
    EXPECT_EQ(o.font, R::Small);
    EXPECT_EQ(o.y, 8);
    EXPECT_EQ(four.y, 0);
    EXPECT_EQ(o.x, four.x);
    EXPECT_EQ(runs[9].font, R::Normal);
    EXPECT_EQ(runs[12].x, o.x + 5) << "the closing parenthesis follows the stacked scripts";
}

TEST_F(MarkupTest, HeightIsTheNormalCellPlusSix)
{
    for (const char* s : {"plain", "x{+2}", "x{-2}", ""}) {
        CMarkupText text;
        text.Create(s);
        EXPECT_EQ(text.Height(), 13 + 6) << s;
    }
}

TEST_F(MarkupTest, ScriptFontsFollowTheResolution)
{
    // Above 108 dpi the small font is 11 pixels and the normal font follows
    // the resolution: 8 points at 120 dpi is 13 pixels (cell 15).
    fw::RecordingSurface fine(fw::DeviceCaps{120, 120, 800, 600, 0, 0, true});
    CMarkupText text;
    text.Create("E{-x}", &fine);
    EXPECT_EQ(text.Fonts().normal.height, -13);
    EXPECT_EQ(text.Fonts().small.height, -11);
    EXPECT_EQ(text.Fonts().greek.height, 15);
    EXPECT_EQ(text.Height(), 15 + 6);
    EXPECT_EQ(text.Layout().runs[1].y, 15 - 13 + 6);
}

TEST_F(MarkupTest, LongRunsAreNotCut)
{
    const std::string longText(300, 'a');
    CMarkupText text;
    text.Create("x{-" + longText + "}");
    ASSERT_EQ(text.Layout().runs.size(), 2u);
    EXPECT_EQ(text.Layout().runs[1].text, longText);
    EXPECT_EQ(text.Width(), 6 + 300 * 5);
}

TEST_F(MarkupTest, DeepNestingIsBounded)
{
    // Any nesting depth lays out without recursion; closing braces unwind it.
    const std::string deep = std::string(5000, '{') + "x" + std::string(5000, '}') + "y";
    CMarkupText text;
    text.Create(deep);
    EXPECT_EQ(MarkupPlainText(deep), "y");
    EXPECT_EQ(text.Width(), 6);
}

TEST_F(MarkupTest, DrawPlacesRunsAndKeepsTheSurface)
{
    fw::RecordingSurface s;
    s.SetTextColor(fw::Rgb(1, 2, 3));
    s.SetBkMode(fw::BkMode::Transparent);
    CMarkupText text;
    text.Create("E{-x}", &s);
    text.Draw(s, 100, 50);
    const std::vector<std::string> expected = {"text 100 53 \"E\"", "text 106 58 \"x\""};
    EXPECT_EQ(s.DrawingCalls(), expected) << s.Text();
    EXPECT_EQ(s.GetTextColor(), fw::Rgb(1, 2, 3));
    EXPECT_EQ(s.GetBkMode(), fw::BkMode::Transparent);
}

TEST_F(MarkupTest, OpaqueDrawFillsTheBackgroundFirst)
{
    fw::RecordingSurface s;
    s.SetBkColor(fw::Rgb(200, 200, 200));
    CMarkupText text;
    text.Create("ab", &s);
    text.Draw(s, 0, 0);
    const std::vector<std::string> calls = s.DrawingCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], "fillrect 0 0 12 19 solid 200,200,200");
    EXPECT_EQ(calls[1], "text 0 3 \"ab\"");
}

TEST_F(MarkupTest, DisabledTextIsEmbossed)
{
    fw::RecordingSurface s;
    s.SetBkMode(fw::BkMode::Transparent);
    CMarkupText text;
    text.Create("ab", &s);
    s.Clear();
    text.DrawDisabled(s, 10, 10, fw::Rgb(255, 255, 255), fw::Rgb(128, 128, 128));
    std::vector<std::string> colourAndText;
    for (const std::string& line : s.Calls())
        if (line.rfind("textcolor", 0) == 0 || line.rfind("text ", 0) == 0)
            colourAndText.push_back(line);
    const std::vector<std::string> expected = {"textcolor 255,255,255", "text 11 14 \"ab\"", "textcolor 128,128,128",
                                               "text 10 13 \"ab\"", "textcolor 0,0,0"};
    EXPECT_EQ(colourAndText, expected) << s.Text();
}

TEST_F(MarkupTest, NothingIsDrawnBeforeCreate)
{
    fw::RecordingSurface s;
    CMarkupText text;
    text.Draw(s, 0, 0);
    text.DrawDisabled(s, 0, 0, fw::kWhite, fw::kBlack);
    EXPECT_TRUE(s.DrawingCalls().empty());
}

TEST_F(MarkupTest, DrawDirectOnAPrinterScalesToItsFont)
{
    // A printing surface whose current font has a cell height of 40: the
    // normal fonts take 40, the small ones 30, in the printing face; the
    // margin is a third of the normal cell because the small cell exceeds 14.
    fw::RecordingSurface s(fw::DeviceCaps{600, 600, 4000, 6000, 0, 0, true});
    s.SetPrinting(true);
    s.SetFont(fw::Font{"Times", 40, 400, false, false});
    s.Clear();
    const int width = CMarkupText::DrawDirect("W{-x}", s, 100, 200);
    EXPECT_EQ(width, 20 + 15);
    const std::vector<std::string> expected = {"text 100 213 \"W\"", "text 120 236 \"x\""};
    EXPECT_EQ(s.DrawingCalls(), expected) << s.Text();
    EXPECT_NE(s.Text().find("font \"Arial\" 40 400"), std::string::npos) << s.Text();
    EXPECT_NE(s.Text().find("font \"Arial\" 30 400"), std::string::npos) << s.Text();
    EXPECT_EQ(s.GetFont().face, "Times") << "the surface's font is restored";
}

TEST_F(MarkupTest, DrawDirectFollowsAYUpMapping)
{
    // Offsets go down the page: on a y-up surface they are subtracted.  A
    // screen surface takes 8 points truncated (-10 at 96 dpi: cell 12, 5 per
    // character) and the small -9 (cell 11): margin 3, subscript 6 + 12 - 11.
    fw::RecordingSurface s;
    s.SetYUpMapping(0, 500);
    CMarkupText::DrawDirect("E{-x}", s, 10, 100);
    const std::vector<std::string> expected = {"text 10 97 \"E\"", "text 15 93 \"x\""};
    EXPECT_EQ(s.DrawingCalls(), expected) << s.Text();
}

TEST_F(MarkupTest, PlainTextAndMnemonic)
{
    EXPECT_EQ(MarkupPlainText("E{-x} ="), "Ex =");
    EXPECT_EQ(MarkupPlainText("{ge}{-r} (F/m)"), "εr (F/m)");
    EXPECT_EQ(MarkupPlainText("(W/m{+2})"), "(W/m2)");
    EXPECT_EQ(MarkupMnemonic("&J{-o} ="), "J");
    EXPECT_EQ(MarkupMnemonic("E{-&x} ="), "x");
    EXPECT_EQ(MarkupMnemonic("{gD}T"), "");
    EXPECT_EQ(MarkupMnemonic("a&&b"), "&");
}

TEST(StripMarkup, KeepsTheEnclosedTextAndDropsTheNotation)
{
    struct Case {
        const char* markup;
        const char* plain;
    };
    const Case cases[] = {
        {"E{-x} = 1.5 V/m{+2}", "Ex = 1.5 V/m2"},
        {"{gs}{-xy}", "σxy"},               // Greek groups read as the letters drawn
        {"no markup at all", "no markup at all"},
        {"", ""},
        {"{}", ""},                          // the empty group that only marks markup
        {"m{+3}/s{+2}", "m3/s2"},
        {"J{-{gf}}", "Jφ"},                  // nested groups
        {"E{-x", "Ex"},                      // a group left open at the end
        {"{", ""},                           // nothing after the brace
        {"a}b", "a}b"},                      // a brace that closes nothing stays
        {"&Field {gD}T", "&Field ΔT"},       // mnemonic marks are not notation
        {"{\xCE\xB1x}y", "xy"},             // a code character of two bytes goes whole
        {"T = 20 \xC2\xB0" "C", "T = 20 \xC2\xB0" "C"},
        // Symbols and units: the Greek letter or sign the screen draws, Latin
        // letters and other characters outside the group as typed.
        {"Resistivity {gr} = 1.7241e-8 {gW}•m", "Resistivity ρ = 1.7241e-8 Ω•m"},
        {"{gq} = 0 deg", "θ = 0 deg"},
        {"Conductivity {gl}", "Conductivity λ"},
        {"{gm}{-r}", "μr"},
        {"{gd}{-{gqo}}", "δθο"},              // a Greek subscript of two letters
        {"{gj}\n\n{g\xC2\xB0}", "ϕ\n\n\xC2\xB0"},  // a sign in a Greek group stays
        {"{gV}{gJ}{gjv}", "ςϑϕϖ"},           // the letters of the variant forms
        {"{gab&cd}e", "αβ&cde"},             // the Greek run ends at a mnemonic mark
        {"{gs}{-x}{++} =", "σx+ ="},          // '+' and 'g' after the code are ordinary
        {"{g", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StripMarkup(c.markup), c.plain) << c.markup;
}

TEST(GreekLetters, SymbolPositions)
{
    EXPECT_EQ(GreekLetters("abgdeqlmprstwfjy"), "αβγδεθλμπρστωφϕψ");
    EXPECT_EQ(GreekLetters("DGJSWV"), "ΔΓϑΣΩς");
    EXPECT_EQ(GreekLetters("x1 ,"), "ξ1 ,");
}

}  // namespace
