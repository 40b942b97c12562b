#include "foundation/MarkupText.h"

#include <algorithm>
#include <cmath>

namespace {

// The level of a group: normal text, superscript, subscript.
enum Level { kNormal = 0, kSuper = 1, kSub = 2 };

// What the layout does next.  Run0/RunSuper/RunSub read a plain run of their
// level; the others are the special characters.
enum class Token { Run0, RunSuper, RunSub, Greek, Open, Close, Amp, End };

Token PlainRunOf(int level) { return level == kSuper ? Token::RunSuper : level == kSub ? Token::RunSub : Token::Run0; }

// The length of the UTF-8 sequence that starts with byte `c` (1 for a stray
// continuation byte, so a damaged text still advances).
std::size_t Utf8Length(unsigned char c)
{
    if (c >= 0xF0 && c < 0xF8)
        return 4;
    if (c >= 0xE0)
        return c < 0xF0 ? 3 : 1;
    if (c >= 0xC0)
        return 2;
    return 1;
}

// Reads the markup character by character; one object per layout.
class Reader {
public:
    explicit Reader(std::string_view text) : m_text(text) {}

    bool AtEnd() const { return m_pos >= m_text.size(); }

    // Copies the ordinary characters from the position into `run` (replacing
    // it) and returns the special character that ends them, having stepped
    // past it; End when the text ends first.  When the character at the
    // position is already special, `run` is left empty.
    Token Next(std::string& run)
    {
        run.clear();
        while (m_pos < m_text.size()) {
            const char c = m_text[m_pos];
            const bool afterOpen = m_pos > 0 && m_text[m_pos - 1] == '{';
            ++m_pos;
            switch (c) {
            case '&': return Token::Amp;
            case '{': return Token::Open;
            case '}': return Token::Close;
            case '+':
                if (afterOpen)
                    return Token::RunSuper;
                break;
            case '-':
                if (afterOpen)
                    return Token::RunSub;
                break;
            case 'g':
                if (afterOpen)
                    return Token::Greek;
                break;
            default: break;
            }
            run.push_back(c);
        }
        return Token::End;
    }

    // The single next character (whatever it is), for the mnemonic.
    std::string TakeCharacter()
    {
        if (AtEnd())
            return {};
        const std::size_t n = std::min(Utf8Length(static_cast<unsigned char>(m_text[m_pos])), m_text.size() - m_pos);
        std::string c(m_text.substr(m_pos, n));
        m_pos += n;
        return c;
    }

    // After a '}': a following '&', '{' or '}' is taken at once as the next
    // token (so "{-x}{+y}" stacks the scripts); anything else continues as a
    // plain run of `level`.
    Token AfterClose(int level)
    {
        if (AtEnd())
            return Token::End;
        const char c = m_text[m_pos];
        if (c == '&' || c == '{' || c == '}') {
            ++m_pos;
            return c == '&' ? Token::Amp : c == '{' ? Token::Open : Token::Close;
        }
        return PlainRunOf(level);
    }

private:
    std::string_view m_text;
    std::size_t m_pos = 0;
};

const fw::Font& FontOf(const CMarkupFonts& fonts, CMarkupRun::FontRole role)
{
    switch (role) {
    case CMarkupRun::Normal: return fonts.normal;
    case CMarkupRun::Small: return fonts.small;
    case CMarkupRun::Greek: return fonts.greek;
    case CMarkupRun::SmallGreek: return fonts.smallGreek;
    case CMarkupRun::NormalUnderline: return fonts.normalUnderline;
    case CMarkupRun::SmallUnderline: return fonts.smallUnderline;
    }
    return fonts.normal;
}

// The layout of one text: the cursors, the pending mnemonic and the restart
// flags shared by all nesting levels.
class Layouter {
public:
    Layouter(fw::DrawSurface& measure, const CMarkupFonts& fonts, int normalY, int subscriptY)
        : m_measure(measure), m_fonts(fonts), m_normalY(normalY), m_subY(subscriptY)
    {
    }

    CMarkupLayout Run(std::string_view text)
    {
        Reader reader(text);
        std::string run;
        int level = kNormal;
        std::vector<int> enclosing;  // the level around each open group
        Token token = Token::Run0;
        // Every step consumes at least one character or ends, except the plain
        // run that follows a '&' or '}'; so a bound of a few steps per
        // character cannot cut a real text short.
        const std::size_t maxSteps = 4 * text.size() + 8;
        for (std::size_t step = 0; step < maxSteps && token != Token::End; ++step) {
            switch (token) {
            case Token::Run0:
                level = kNormal;
                m_restartSuper = m_restartSub = true;
                if (reader.AtEnd()) {
                    token = Token::End;
                    break;
                }
                m_cursor[kNormal] = std::max({m_cursor[0], m_cursor[1], m_cursor[2]});
                DrawMnemonic(reader, kNormal);
                token = reader.Next(run);
                Add(CMarkupRun::Normal, kNormal, m_normalY, run);
                break;
            case Token::RunSuper:
            case Token::RunSub: {
                const bool super = token == Token::RunSuper;
                const int own = super ? kSuper : kSub;
                bool& restartOwn = super ? m_restartSuper : m_restartSub;
                bool& restartOther = super ? m_restartSub : m_restartSuper;
                if (restartOwn)
                    m_cursor[own] = m_cursor[kNormal];
                restartOther = true;
                level = own;
                DrawMnemonic(reader, own);
                token = reader.Next(run);
                Add(CMarkupRun::Small, own, super ? 0 : m_subY, run);
                restartOwn = false;
                break;
            }
            case Token::Greek:
                token = reader.Next(run);
                if (level == kNormal)
                    Add(CMarkupRun::Greek, kNormal, m_normalY, GreekLetters(run));
                else
                    Add(CMarkupRun::SmallGreek, level, level == kSuper ? 0 : m_subY, GreekLetters(run));
                break;
            case Token::Open:
                // Ordinary characters right after the '{' are skipped undrawn.
                enclosing.push_back(level);
                token = reader.Next(run);
                break;
            case Token::Close:
                if (!enclosing.empty()) {
                    level = enclosing.back();
                    enclosing.pop_back();
                }
                token = reader.AfterClose(level);
                break;
            case Token::Amp:
                m_mnemonicPending = true;
                token = PlainRunOf(level);
                break;
            case Token::End: break;
            }
        }
        m_layout.width = std::max({m_cursor[0], m_cursor[1], m_cursor[2]});
        return std::move(m_layout);
    }

private:
    // The pending mnemonic: the single next character, underlined, at the
    // cursor of `level`.
    void DrawMnemonic(Reader& reader, int level)
    {
        if (!m_mnemonicPending)
            return;
        m_mnemonicPending = false;
        const std::string c = reader.TakeCharacter();
        const int y = level == kNormal ? m_normalY : level == kSuper ? 0 : m_subY;
        Add(level == kNormal ? CMarkupRun::NormalUnderline : CMarkupRun::SmallUnderline, level, y, c);
    }

    void Add(CMarkupRun::FontRole role, int cursor, int y, const std::string& text)
    {
        if (text.empty())
            return;
        m_measure.SetFont(FontOf(m_fonts, role));
        const int width = m_measure.GetTextExtent(text).cx;
        m_layout.runs.push_back(CMarkupRun{role, m_cursor[cursor], y, text});
        m_cursor[cursor] += width;
    }

    fw::DrawSurface& m_measure;
    const CMarkupFonts& m_fonts;
    int m_normalY, m_subY;
    int m_cursor[3] = {0, 0, 0};
    bool m_mnemonicPending = false;
    bool m_restartSuper = true;
    bool m_restartSub = true;
    CMarkupLayout m_layout;
};

// A surface that only measures (no reference surface given): the text
// measurer of the platform at the screen's usual 96 dpi.
class MeasuringSurface : public fw::DrawSurface {
public:
    fw::DeviceCaps Caps() const override { return fw::DeviceCaps{96, 96, 0, 0, 0, 0, true}; }

protected:
    void DoLineTo(int, int, int, int) override {}
    void DoPolyline(const std::vector<fw::Point>&) override {}
    void DoPolyPolygon(const std::vector<std::vector<fw::Point>>&) override {}
    void DoRectangle(const fw::Rect&) override {}
    void DoEllipse(const fw::Rect&) override {}
    void DoArc(const fw::Rect&, fw::Point, fw::Point) override {}
    void DoFillRect(const fw::Rect&, const fw::Brush&) override {}
    void DoSetPixel(int, int, fw::Color) override {}
    void DoTextOut(int, int, std::string_view) override {}
};

// +1 when logical y grows down the page, -1 for the y-up mappings.
int DownSign(const fw::DrawSurface& s)
{
    const fw::Point a = s.LogicalToDevice(fw::Point{0, 0});
    const fw::Point b = s.LogicalToDevice(fw::Point{0, 1000});
    return b.y < a.y ? -1 : 1;
}

fw::Font MakeMarkupFont(const std::string& face, int height, bool underline)
{
    fw::Font f;
    f.face = face;
    f.height = height;
    f.weight = 400;
    f.italic = false;
    f.underline = underline;
    return f;
}

// The six fonts from the normal and small heights; the Greek fonts take the
// normal font's cell height (positive) and the small height.
CMarkupFonts MakeFonts(const std::string& face, int normalHeight, int smallHeight, int greekHeight)
{
    CMarkupFonts f;
    f.normal = MakeMarkupFont(face, normalHeight, false);
    f.small = MakeMarkupFont(face, smallHeight, false);
    f.greek = MakeMarkupFont(face, greekHeight, false);
    f.smallGreek = MakeMarkupFont(face, smallHeight, false);
    f.normalUnderline = MakeMarkupFont(face, normalHeight, true);
    f.smallUnderline = MakeMarkupFont(face, smallHeight, true);
    return f;
}

fw::TextMetrics MetricsOf(fw::DrawSurface& s, const fw::Font& font)
{
    s.SetFont(font);
    return s.GetTextMetrics();
}

// The face used on printers and in pictures, which other programs open.
constexpr const char* kPrintFace = "Arial";

}  // namespace

CMarkupLayout LayoutMarkup(std::string_view text, fw::DrawSurface& measure, const CMarkupFonts& fonts, int normalY,
                           int subscriptY)
{
    measure.Save();
    Layouter layouter(measure, fonts, normalY, subscriptY);
    CMarkupLayout layout = layouter.Run(text);
    measure.Restore();
    return layout;
}

void DrawMarkupLayout(fw::DrawSurface& surface, const CMarkupLayout& layout, const CMarkupFonts& fonts, int x, int y)
{
    if (layout.runs.empty())
        return;
    surface.Save();
    surface.SetBkMode(fw::BkMode::Transparent);
    surface.SetTextAlign(fw::AlignLeft | fw::AlignTop);
    const int down = DownSign(surface);
    for (const CMarkupRun& run : layout.runs) {
        surface.SetFont(FontOf(fonts, run.font));
        surface.TextOut(x + run.x, y + down * run.y, run.text);
    }
    surface.Restore();
}

std::string GreekLetters(std::string_view text)
{
    // Indexed by letter - 'a' (lower case) and letter - 'A' (capitals).
    static const char* const kLower[26] = {"α", "β", "χ", "δ", "ε", "φ", "γ", "η", "ι", "ϕ", "κ", "λ", "μ",
                                           "ν", "ο", "π", "θ", "ρ", "σ", "τ", "υ", "ϖ", "ω", "ξ", "ψ", "ζ"};
    static const char* const kUpper[26] = {"Α", "Β", "Χ", "Δ", "Ε", "Φ", "Γ", "Η", "Ι", "ϑ", "Κ", "Λ", "Μ",
                                           "Ν", "Ο", "Π", "Θ", "Ρ", "Σ", "Τ", "Υ", "ς", "Ω", "Ξ", "Ψ", "Ζ"};
    std::string out;
    out.reserve(text.size() * 2);
    for (char c : text) {
        if (c >= 'a' && c <= 'z')
            out += kLower[c - 'a'];
        else if (c >= 'A' && c <= 'Z')
            out += kUpper[c - 'A'];
        else
            out.push_back(c);
    }
    return out;
}

namespace {

// A measuring surface whose every character is one unit wide, so the layout
// of MarkupPlainText and MarkupMnemonic costs nothing and needs no fonts.
class CountingSurface : public MeasuringSurface {
protected:
    fw::Size DoGetTextExtent(std::string_view) const override { return fw::Size{1, 1}; }
};

CMarkupLayout PlainLayout(std::string_view text)
{
    CountingSurface s;
    return LayoutMarkup(text, s, CMarkupFonts{}, 0, 0);
}

}  // namespace

std::string MarkupPlainText(std::string_view text)
{
    std::string out;
    for (const CMarkupRun& run : PlainLayout(text).runs)
        out += run.text;
    return out;
}

std::string StripMarkup(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    int depth = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '{') {
            ++depth;
            if (i + 1 < text.size()) {
                // The code character, all of it when it is not ASCII.
                ++i;
                const bool greek = text[i] == 'g';
                while (i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80)
                    ++i;
                if (greek) {
                    // The run the screen draws in the Greek font, up to the
                    // next special character: its letters as drawn there.
                    const std::size_t end = std::min(text.find_first_of("{}&", i + 1), text.size());
                    out += GreekLetters(text.substr(i + 1, end - i - 1));
                    i = end - 1;
                }
            }
        } else if (c == '}' && depth > 0) {
            --depth;
        } else {
            out += c;
        }
    }
    return out;
}

std::string RightAligned(std::string_view text, int width)
{
    std::size_t characters = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80)
            ++characters;
    const std::size_t blanks = width > 0 && characters < static_cast<std::size_t>(width)
                                   ? static_cast<std::size_t>(width) - characters
                                   : 0;
    return std::string(blanks, ' ') + std::string(text);
}

std::string MarkupMnemonic(std::string_view text)
{
    for (const CMarkupRun& run : PlainLayout(text).runs)
        if (run.font == CMarkupRun::NormalUnderline || run.font == CMarkupRun::SmallUnderline)
            return run.text;
    return {};
}

CMarkupText::~CMarkupText() = default;

fw::Rect CMarkupText::Create(std::string_view text, fw::DrawSurface* reference, const CMarkupScreenFont& screen)
{
    MeasuringSurface own;
    fw::DrawSurface& s = reference ? *reference : own;
    const int dpi = s.Caps().dpiY;
    // The screen font's em height at the device's resolution, and the small
    // font of scripts: 9 pixels for an 8-point font up to 108 dpi, 11 above,
    // in proportion for other sizes.
    const int points = std::max(1, screen.points);
    const int normalHeight = -static_cast<int>(std::lround(points * dpi / 72.0));
    const int smallBase = dpi > 108 ? 11 : 9;
    const int smallHeight = -std::max(1, static_cast<int>(std::lround(smallBase * points / 8.0)));

    s.Save();
    const fw::TextMetrics tmN = MetricsOf(s, MakeMarkupFont(screen.face, normalHeight, false));
    const fw::TextMetrics tmS = MetricsOf(s, MakeMarkupFont(screen.face, smallHeight, false));
    s.Restore();
    m_fonts = MakeFonts(screen.face, normalHeight, smallHeight, tmN.height);

    // Superscripts at the top, normal text three pixels down, subscripts
    // touching the bottom.
    const int subY = tmN.height - tmS.height + 6;
    m_nHeight = tmN.height + 6;
    m_layout = LayoutMarkup(text, s, m_fonts, 3, subY);
    m_nWidth = m_layout.width;
    m_bNoLayout = false;
    return fw::Rect{0, 3, m_nWidth, m_nHeight + 3};
}

void CMarkupText::Draw(fw::DrawSurface& surface, int x, int y) const
{
    if (m_bNoLayout)
        return;
    if (surface.GetBkMode() == fw::BkMode::Opaque)
        surface.FillRect(fw::Rect{x, y, x + m_nWidth, y + m_nHeight}, fw::Brush::Solid(surface.GetBkColor()));
    DrawMarkupLayout(surface, m_layout, m_fonts, x, y);
}

void CMarkupText::DrawDisabled(fw::DrawSurface& surface, int x, int y, fw::Color highlight, fw::Color shadow) const
{
    if (m_bNoLayout)
        return;
    const fw::Color old = surface.GetTextColor();
    if (surface.GetBkMode() == fw::BkMode::Opaque)
        surface.FillRect(fw::Rect{x + 1, y + 1, x + 1 + m_nWidth, y + 1 + m_nHeight},
                         fw::Brush::Solid(surface.GetBkColor()));
    surface.SetTextColor(highlight);
    DrawMarkupLayout(surface, m_layout, m_fonts, x + 1, y + 1);
    surface.SetTextColor(shadow);
    DrawMarkupLayout(surface, m_layout, m_fonts, x, y);
    surface.SetTextColor(old);
}

namespace {

// The fonts of DrawDirect on `surface` and where its lines go: normal text
// `margin` below the line's top, subscripts `subY` below it.
struct DirectLayout {
    CMarkupFonts fonts;
    int margin = 3;
    int subY = 0;
};

DirectLayout MakeDirectLayout(fw::DrawSurface& surface, const CMarkupScreenFont& screen)
{
    DirectLayout out;
    if (surface.IsPrinting()) {
        // Scaled to the font the drawing routine chose for the device.
        const int h = std::max(1, surface.GetTextMetrics().height);
        const int small = std::max(1, 3 * h / 4);
        out.fonts = MakeFonts(kPrintFace, h, small, h);
    } else {
        const int dpi = surface.Caps().dpiY;
        const int h = -(std::max(1, screen.points) * dpi / 72);
        const int small = -std::max(1, static_cast<int>(std::lround((dpi > 108 ? 11 : 9) * screen.points / 8.0)));
        out.fonts = MakeFonts(screen.face, h, small, h);
    }
    const fw::TextMetrics tmN = MetricsOf(surface, out.fonts.normal);
    const fw::TextMetrics tmS = MetricsOf(surface, out.fonts.small);
    // The margin above normal text grows with large (printer) fonts.
    out.margin = tmS.height < 15 ? 3 : tmN.height / 3;
    out.subY = 2 * out.margin + tmN.height - tmS.height;
    return out;
}

}  // namespace

int CMarkupText::DrawDirect(std::string_view text, fw::DrawSurface& surface, int x, int y,
                            const CMarkupScreenFont& screen)
{
    surface.Save();
    const DirectLayout direct = MakeDirectLayout(surface, screen);
    const CMarkupLayout layout = LayoutMarkup(text, surface, direct.fonts, direct.margin, direct.subY);
    DrawMarkupLayout(surface, layout, direct.fonts, x, y);
    surface.Restore();
    surface.MoveTo(x, y);
    return layout.width;
}

int CMarkupText::DirectTopMargin(fw::DrawSurface& surface, const CMarkupScreenFont& screen)
{
    surface.Save();
    const int margin = MakeDirectLayout(surface, screen).margin;
    surface.Restore();
    return margin;
}
