// Markup text: the small formula notation of the program's captions, axis
// titles and legends, laid out and drawn through the drawing surface.
//
// Grammar (UTF-8 text, read character by character):
//   '&', '{' and '}' are always special; '+', '-' and 'g' only right after '{'.
//   "{+...}" superscript, "{-...}" subscript, "{g...}" Greek (the Latin
//   letters of the group stand for Greek ones: "{gs}" is sigma, "{gD}" Delta);
//   '{' followed by anything else opens a plain group whose ordinary
//   characters up to the next special character are not drawn, so "{}" draws
//   nothing and only marks a caption as markup.  '}' closes the innermost
//   group.  '&' underlines the next character (the mnemonic).  Groups nest; a
//   Greek group takes the level of the group around it.
//
// Layout: three horizontal cursors (normal, superscript, subscript).  A
// superscript directly followed by a subscript, or the other way round,
// starts at the same x (stacked); two superscripts in a row follow each
// other; normal text after scripts starts after the wider of them.
//
//   CMarkupText text;
//   fw::Rect r = text.Create("E{-x} =", &surface);  // measure with the surface's fonts
//   text.Draw(surface, x, y - r.top);               // normal line where a plain caption would be
//
// Unlike a plain caption the layout has no fixed run length and any nesting
// depth the text holds.  The layout state belongs to one call: several texts
// may be laid out at once on different threads as long as each uses its own
// surface.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/DrawSurface.h"

// The six fonts of one layout: levels 0 (normal) and 1, 2 (superscript and
// subscript, which use the small fonts).
struct CMarkupFonts {
    fw::Font normal;
    fw::Font small;
    fw::Font greek;
    fw::Font smallGreek;
    fw::Font normalUnderline;
    fw::Font smallUnderline;
};

// One piece of laid-out text, at (x, y) from the starting point in logical
// units, y measured downwards on the page.
struct CMarkupRun {
    enum FontRole : std::uint8_t { Normal, Small, Greek, SmallGreek, NormalUnderline, SmallUnderline };
    FontRole font = Normal;
    int x = 0;
    int y = 0;
    std::string text;  // UTF-8; Greek groups already turned into Greek letters
    friend bool operator==(const CMarkupRun&, const CMarkupRun&) = default;
};

struct CMarkupLayout {
    std::vector<CMarkupRun> runs;
    int width = 0;  // the largest of the three cursors at the end
};

// Lays `text` out, measuring each run with its font on `measure` (whose
// state is left as it was).  Normal text is placed at y = `normalY`,
// superscripts at 0 and subscripts at `subscriptY`.
//
// Texts whose braces do not balance: a group still open at the end is closed
// there (the width is that of everything drawn); a '}' with no group open is
// skipped.
CMarkupLayout LayoutMarkup(std::string_view text, fw::DrawSurface& measure, const CMarkupFonts& fonts,
                           int normalY, int subscriptY);

// Draws a layout at (x, y) in the surface's text colour, transparently;
// offsets along y follow the page downwards whatever the mapping.
void DrawMarkupLayout(fw::DrawSurface& surface, const CMarkupLayout& layout, const CMarkupFonts& fonts, int x,
                      int y);

// The Greek letter for each Latin letter of `text` (the letter positions of
// the classic symbol font: a alpha, b beta, c chi, d delta, e epsilon, f phi,
// g gamma, h eta, i iota, j phi (open form), k kappa, l lambda, m mu, n nu,
// o omicron, p pi, q theta, r rho, s sigma, t tau, u upsilon, v pi (variant
// form), w omega, x xi, y psi, z zeta, and the capitals alike, with J the
// script theta and V the final sigma); other characters stay as they are.
std::string GreekLetters(std::string_view text);

// What a markup text reads as when its notation is dropped: the characters
// it draws, Greek letters included, without scripts or mnemonic marks
// ("E{-x} =" -> "Ex =").  For accessible names and plain-text fallbacks.
std::string MarkupPlainText(std::string_view text);

// The markup notation taken out of a text: each "{", the code character
// after it and the matching "}" are dropped, the text they enclose stays
// ("E{-x} = 1.5 V/m{+2}" -> "Ex = 1.5 V/m2"), and the letters of a Greek
// group become the Greek letters the screen draws for them (GreekLetters:
// "{gs}{-1}" -> "σ1", "{gW}•m" -> "Ω•m"), so a symbol or unit reads the same
// in plain text as on the screen.  A "}" that closes no group stays.  The
// plain text of titles in tables, clipboard texts, exported files and list
// items that do not draw markup.
std::string StripMarkup(std::string_view text);

// A plain text with blanks before it up to `width` characters, whole when it
// is longer.  Characters, not bytes: a Greek letter or sign is one column of
// a text file however many bytes it takes.  For titles over columns of
// numbers.
std::string RightAligned(std::string_view text, int width);

// The mnemonic character of a markup text (UTF-8), or "" when it has none.
std::string MarkupMnemonic(std::string_view text);

// The font of markup on the screen: a face and a point size.  Whatever
// paints markup passes its own (a window its widget's font); the default is
// the dialogs' standard font.
struct CMarkupScreenFont {
    std::string face = "Sans Serif";
    int points = 8;
    friend bool operator==(const CMarkupScreenFont&, const CMarkupScreenFont&) = default;
};

class CMarkupText {
public:
    CMarkupText() = default;
    virtual ~CMarkupText();

    // Lays the text out with the fonts made from `font` measured on
    // `reference` (a 96-dpi measuring surface when none is given) and keeps
    // the result.
    // Returns (0, 3, width, height + 3): the height is tmN.height + 6 of the
    // normal font (three pixels above and below normal text, subscripts
    // reaching the bottom), and 3 is where the normal line starts, which
    // controls subtract so that the normal text stays where a plain caption
    // would stand.  Calling Create again replaces the layout.
    fw::Rect Create(std::string_view text, fw::DrawSurface* reference = nullptr, const CMarkupScreenFont& font = {});

    // Draws the text laid out by Create with its top-left corner at (x, y):
    // transparent background mode draws only the text in the text colour;
    // opaque mode first fills the text's rectangle with the background colour.
    // Nothing before the first Create.
    void Draw(fw::DrawSurface& surface, int x, int y) const;
    // The embossed look of disabled controls: the text in `highlight` one
    // pixel right and down, then in `shadow` at (x, y).
    void DrawDisabled(fw::DrawSurface& surface, int x, int y, fw::Color highlight, fw::Color shadow) const;

    // Lays out and draws `text` straight onto `surface` from (x, y) with fonts
    // made for it: printing surfaces (printers and pictures) scale to the
    // cell height of the surface's current font, others use `font`.
    // The text is drawn transparently in the surface's text colour.  Returns
    // the width drawn.  The surface's state is left as it was.
    static int DrawDirect(std::string_view text, fw::DrawSurface& surface, int x, int y,
                          const CMarkupScreenFont& font = {});
    // How far below its y DrawDirect puts normal text on `surface` (3 on the
    // screen, a third of the font's height on printers); superscripts start
    // at y itself.  Lines drawn one under another step by at least this
    // much more than 3 beyond the font's height, or a superscript runs into
    // the line above.
    static int DirectTopMargin(fw::DrawSurface& surface, const CMarkupScreenFont& font = {});

    int Width() const { return m_nWidth; }
    int Height() const { return m_nHeight; }
    bool IsCreated() const { return !m_bNoLayout; }
    const CMarkupLayout& Layout() const { return m_layout; }
    const CMarkupFonts& Fonts() const { return m_fonts; }

private:
    CMarkupLayout m_layout;
    CMarkupFonts m_fonts;
    int m_nWidth = 0;
    int m_nHeight = 0;
    bool m_bNoLayout = true;
};
