// Draws the program's toolbar images, its icon and its splash picture as PNG
// files.  The pictures in resources/images/ were made with this program; run
// it again (target vm_draw_images, argument: the output folder) after a change.
//
// Toolbar images are named after their command id (cmd-57600.png) and drawn
// on a 32 x 32 grid; the toolbars scale them to their icon size.
#include <QApplication>
#include <QDir>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Builds a list of small drawing functions, one per toolbar command, and runs each against a fresh
// transparent image that is then written to the output folder. The icon in five sizes and the
// splash follow the same path: image, painter, drawing function, `p.end()`, `Save`. Shared helpers
// (pen, sheet of paper, text lines, magnifier, mesh, window) leave their pen and brush set on the
// painter, so a drawing sets what it needs before each shape. Later shapes cover earlier ones,
// which makes the order of calls part of each picture. A failed write is reported and remembered
// in the exit code, but the remaining pictures are still drawn.
const QColor kInk(40, 48, 60);
const QColor kPaper(252, 252, 248);
const QColor kBlue(40, 110, 200);
const QColor kGreen(60, 150, 70);
const QColor kRed(200, 50, 40);
const QColor kAmber(230, 160, 30);
const QColor kMesh(128, 200, 0);

// Round caps matter beyond looks: strokes that meet without sharing a path join cleanly, and a
// single `drawPoint` comes out as a round dot as wide as the pen.
QPen InkPen(double width = 2.0, QColor colour = kInk)
{
    QPen pen(colour, width);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    return pen;
}

// Draws an opaque page that hides whatever lies under it. The top right corner is cut off when
// `folded` is set; otherwise the cut has length 0, its two points coincide and the outline is a
// plain rectangle.
void Sheet(QPainter& p, QRectF r, bool folded = true)
{
    QPainterPath path;
    const double fold = folded ? 7 : 0;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right() - fold, r.top());
    path.lineTo(r.right(), r.top() + fold);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    p.setPen(InkPen(1.6));
    p.setBrush(kPaper);
    p.drawPath(path);
    if (folded) {
        // The flap is left open on its diagonal: the fill closes it anyway, and the outline above
        // has already stroked that edge.
        QPainterPath corner;
        corner.moveTo(r.right() - fold, r.top());
        corner.lineTo(r.right() - fold, r.top() + fold);
        corner.lineTo(r.right(), r.top() + fold);
        p.setBrush(QColor(215, 220, 228));
        p.drawPath(corner);
    }
}

// Rules `n` text lines, 4 units apart, with each odd one 4 units shorter for a ragged edge. For
// the sheet (4, 3, 15, 19) and n = 3 they lie at y = 8, 12 and 16 and end at x = 15, 11 and 15.
// Nothing clips them, so `n` must suit the height of `r`.
void Lines(QPainter& p, QRectF r, int n)
{
    p.setPen(InkPen(1.4, QColor(140, 150, 165)));
    for (int i = 0; i < n; ++i) {
        const double y = r.top() + 5 + i * 4.0;
        p.drawLine(QPointF(r.left() + 4, y), QPointF(r.right() - 4 - (i % 2) * 4, y));
    }
}

// The sign of `sign` picks the mark in the glass: positive gives a plus, negative a minus, zero a
// small frame.
void Magnifier(QPainter& p, QPointF c, double radius, int sign)
{
    p.setPen(InkPen(3.5, kInk));
    // The handle goes first so that the glass covers its inner end. It starts 0.7 radius along
    // both axes, about 0.99 radius from the centre, which is just at the rim.
    p.drawLine(c + QPointF(radius * 0.7, radius * 0.7), c + QPointF(radius * 1.7, radius * 1.7));
    QRadialGradient glass(c, radius);
    glass.setColorAt(0, QColor(235, 245, 255));
    glass.setColorAt(1, QColor(180, 210, 240));
    p.setPen(InkPen(2.2));
    p.setBrush(glass);
    p.drawEllipse(c, radius, radius);
    p.setPen(InkPen(2.2, kBlue));
    // The horizontal bar serves both plus and minus; the vertical one below turns it into a plus.
    if (sign != 0)
        p.drawLine(c + QPointF(-radius * 0.5, 0), c + QPointF(radius * 0.5, 0));
    if (sign > 0)
        p.drawLine(c + QPointF(0, -radius * 0.5), c + QPointF(0, radius * 0.5));
    if (sign == 0) {
        // The glass gradient is still the brush here. It is placed in painter coordinates, so the
        // frame's inside blends with the lens around it.
        p.drawRect(QRectF(c.x() - radius * 0.45, c.y() - radius * 0.45, radius * 0.9, radius * 0.9));
    }
}

// A small triangular mesh over a square, the program's emblem.
void MeshPatch(QPainter& p, QRectF r, QColor edge, const QBrush& fill, double width)
{
    // Three cells a side, two triangles a cell: 18 triangles. Grid point (0, 0) is the bottom left
    // corner, so `j` grows upwards against the painter's y axis. In a patch at (4, 4) of size 24,
    // point (1, 1) is (12, 20).
    const int n = 3;
    auto pt = [&](int i, int j) {
        return QPointF(r.left() + r.width() * i / n, r.bottom() - r.height() * j / n);
    };
    // A gradient given as `fill` keeps its painter coordinates from one triangle to the next, so
    // it runs over the whole patch instead of restarting in each.
    p.setBrush(fill);
    p.setPen(InkPen(width, edge));
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            QPointF a = pt(i, j), b = pt(i + 1, j), c = pt(i + 1, j + 1), d = pt(i, j + 1);
            // Neighbouring cells are split along opposite diagonals, a to c when i + j is even and
            // b to d when it is odd, which gives the alternating mesh pattern.
            if ((i + j) % 2 == 0) {
                // The temporary vector lives until the end of the full expression, so its data
                // stays valid during the call.
                p.drawPolygon(std::vector<QPointF>{a, b, c}.data(), 3);
                p.drawPolygon(std::vector<QPointF>{a, c, d}.data(), 3);
            } else {
                p.drawPolygon(std::vector<QPointF>{a, b, d}.data(), 3);
                p.drawPolygon(std::vector<QPointF>{b, c, d}.data(), 3);
            }
        }
    }
}

// The title strip takes the top 5 units whatever the height of `r`.
void Window(QPainter& p, QRectF r)
{
    p.setPen(InkPen(1.6));
    p.setBrush(kPaper);
    p.drawRect(r);
    p.setBrush(kBlue);
    p.drawRect(QRectF(r.left(), r.top(), r.width(), 5));
}

// `name` is the output file name without ".png". It is kept as a bare pointer, so it must outlive
// the list, as string literals do. `draw` gets a new painter for each image and need not restore
// its state.
struct Picture {
    const char* name;
    std::function<void(QPainter&)> draw;
};

// Each entry becomes one file, so names must be unique or a later picture overwrites an earlier
// one.
std::vector<Picture> ToolbarPictures()
{
    std::vector<Picture> pics;
    // File New
    pics.push_back({"cmd-57600", [](QPainter& p) {
        Sheet(p, QRectF(7, 3, 18, 26));
        p.setPen(InkPen(2.0, kAmber));
        QPointF c(22, 22);
        // Four full diameters, 45 degrees apart, make a star with eight rays of length 5.
        for (int k = 0; k < 4; ++k) {
            const double a = k * M_PI / 4;
            p.drawLine(c + QPointF(5 * std::cos(a), 5 * std::sin(a)), c - QPointF(5 * std::cos(a), 5 * std::sin(a)));
        }
    }});
    // File Open
    pics.push_back({"cmd-57601", [](QPainter& p) {
        p.setPen(InkPen(1.6));
        p.setBrush(QColor(240, 200, 90));
        QPainterPath back;
        back.moveTo(3, 8); back.lineTo(11, 8); back.lineTo(13, 11); back.lineTo(26, 11); back.lineTo(26, 26);
        back.lineTo(3, 26); back.closeSubpath();
        p.drawPath(back);
        p.setBrush(QColor(250, 220, 120));
        QPainterPath front;
        front.moveTo(3, 26); front.lineTo(8, 15); front.lineTo(30, 15); front.lineTo(26, 26); front.closeSubpath();
        p.drawPath(front);
    }});
    // File Save
    pics.push_back({"cmd-57603", [](QPainter& p) {
        p.setPen(InkPen(1.6));
        p.setBrush(kBlue);
        p.drawRoundedRect(QRectF(4, 4, 24, 24), 2, 2);
        p.setBrush(kPaper);
        p.drawRect(QRectF(9, 4, 14, 9));
        p.setBrush(QColor(210, 215, 225));
        p.drawRect(QRectF(8, 18, 16, 10));
        p.setBrush(kInk);
        p.drawRect(QRectF(18, 6, 3, 5));
    }});
    // Edit Cut
    pics.push_back({"cmd-57635", [](QPainter& p) {
        p.setPen(InkPen(2.0));
        p.drawLine(QPointF(10, 4), QPointF(20, 20));
        p.drawLine(QPointF(22, 4), QPointF(12, 20));
        p.setBrush(Qt::NoBrush);
        p.setPen(InkPen(2.2, kRed));
        p.drawEllipse(QPointF(10, 24), 4.5, 4.5);
        p.drawEllipse(QPointF(22, 24), 4.5, 4.5);
    }});
    // Edit Copy
    pics.push_back({"cmd-57634", [](QPainter& p) {
        Sheet(p, QRectF(4, 3, 15, 19), false);
        Lines(p, QRectF(4, 3, 15, 19), 3);
        Sheet(p, QRectF(13, 10, 15, 19), false);
        Lines(p, QRectF(13, 10, 15, 19), 3);
    }});
    // Edit Paste
    pics.push_back({"cmd-57637", [](QPainter& p) {
        p.setPen(InkPen(1.6));
        p.setBrush(QColor(190, 140, 80));
        p.drawRoundedRect(QRectF(4, 5, 18, 23), 2, 2);
        p.setBrush(QColor(200, 200, 205));
        p.drawRect(QRectF(9, 3, 8, 5));
        Sheet(p, QRectF(14, 12, 15, 17), false);
        Lines(p, QRectF(14, 12, 15, 17), 3);
    }});
    // File Print
    pics.push_back({"cmd-57607", [](QPainter& p) {
        Sheet(p, QRectF(9, 3, 14, 10), false);
        p.setPen(InkPen(1.6));
        p.setBrush(QColor(190, 195, 205));
        p.drawRoundedRect(QRectF(3, 12, 26, 11), 2, 2);
        // The printed page goes over the printer's body, while the blank sheet above was drawn
        // before it and has its lower edge covered.
        Sheet(p, QRectF(9, 19, 14, 10), false);
        p.setPen(Qt::NoPen);
        p.setBrush(kGreen);
        p.drawEllipse(QPointF(25, 16), 1.5, 1.5);
    }});
    // Help About
    pics.push_back({"cmd-57664", [](QPainter& p) {
        // The gradient's centre lies up and to the left of the disc's centre (16, 16), which puts
        // the highlight there.
        QRadialGradient g(QPointF(13, 12), 16);
        g.setColorAt(0, QColor(120, 180, 250));
        g.setColorAt(1, kBlue);
        p.setPen(InkPen(1.6));
        p.setBrush(g);
        p.drawEllipse(QPointF(16, 16), 13, 13);
        p.setPen(InkPen(3.0, Qt::white));
        p.drawLine(QPointF(16, 14), QPointF(16, 23));
        // The dot of the "i": with the round cap it is a disc 3 units across.
        p.drawPoint(QPointF(16, 9));
    }});
    // Context Help: an arrow with a question mark
    pics.push_back({"cmd-57669", [](QPainter& p) {
        QPainterPath arrow;
        arrow.moveTo(4, 3); arrow.lineTo(4, 22); arrow.lineTo(9, 17); arrow.lineTo(13, 25);
        arrow.lineTo(16, 24); arrow.lineTo(12, 16); arrow.lineTo(18, 16); arrow.closeSubpath();
        p.setPen(InkPen(1.4));
        p.setBrush(Qt::white);
        p.drawPath(arrow);
        // The size is in points, so the glyph's size in pixels depends on the image's resolution.
        QFont f("DejaVu Sans", 15, QFont::Bold);
        p.setFont(f);
        p.setPen(kBlue);
        p.drawText(QRectF(16, 2, 16, 22), Qt::AlignCenter, "?");
    }});
    // Window New Window
    pics.push_back({"cmd-57648", [](QPainter& p) {
        Window(p, QRectF(3, 4, 18, 15));
        Window(p, QRectF(11, 13, 18, 15));
    }});
    // Select Objects: an arrow
    pics.push_back({"cmd-32801", [](QPainter& p) {
        QPainterPath arrow;
        arrow.moveTo(8, 3); arrow.lineTo(8, 26); arrow.lineTo(14, 20); arrow.lineTo(19, 29);
        arrow.lineTo(23, 27); arrow.lineTo(18, 19); arrow.lineTo(26, 19); arrow.closeSubpath();
        p.setPen(InkPen(1.6));
        p.setBrush(Qt::white);
        p.drawPath(arrow);
    }});
    // Insert Vertices/Edges: two vertices and an arc between them
    pics.push_back({"cmd-32802", [](QPainter& p) {
        p.setPen(InkPen(2.2, kBlue));
        p.setBrush(Qt::NoBrush);
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock: this
        // runs from 20 to 160 degrees. The top of the ellipse is (16, 7), where the middle marker
        // sits.
        p.drawArc(QRectF(5, 7, 22, 30), 20 * 16, 140 * 16);
        p.drawLine(QPointF(6, 26), QPointF(26, 26));
        p.setPen(InkPen(1.4));
        p.setBrush(kRed);
        for (QPointF v : {QPointF(6, 26), QPointF(26, 26), QPointF(16, 7)})
            p.drawRect(QRectF(v.x() - 2.5, v.y() - 2.5, 5, 5));
    }});
    pics.push_back({"cmd-32835", [](QPainter& p) { Magnifier(p, QPointF(13, 13), 9, +1); }});
    pics.push_back({"cmd-32836", [](QPainter& p) { Magnifier(p, QPointF(13, 13), 9, -1); }});
    pics.push_back({"cmd-32837", [](QPainter& p) { Magnifier(p, QPointF(13, 13), 9, 0); }});
    // Build Mesh
    pics.push_back({"cmd-32811", [](QPainter& p) {
        MeshPatch(p, QRectF(4, 4, 24, 24), QColor(60, 110, 0), QColor(200, 235, 150), 1.3);
    }});
    // Remove Mesh
    pics.push_back({"cmd-32817", [](QPainter& p) {
        // The patch is smaller and paler than in Build Mesh, leaving room for the red cross at the
        // lower right.
        MeshPatch(p, QRectF(4, 4, 22, 22), QColor(120, 130, 110), QColor(225, 230, 215), 1.2);
        p.setPen(InkPen(3.5, kRed));
        p.drawLine(QPointF(17, 17), QPointF(29, 29));
        p.drawLine(QPointF(29, 17), QPointF(17, 29));
    }});
    // Local Values: a probe over a coloured field
    pics.push_back({"cmd-34003", [](QPainter& p) {
        // The gradient's ends match the rectangle's top and bottom, so the full colour range
        // shows, red above and blue below.
        QLinearGradient g(0, 4, 0, 28);
        g.setColorAt(0, QColor(230, 60, 50));
        g.setColorAt(0.5, QColor(250, 220, 60));
        g.setColorAt(1, QColor(60, 120, 230));
        p.setPen(InkPen(1.4));
        p.setBrush(g);
        p.drawRect(QRectF(3, 4, 26, 24));
        p.setPen(InkPen(2.0));
        p.drawLine(QPointF(16, 8), QPointF(16, 24));
        p.drawLine(QPointF(8, 16), QPointF(24, 16));
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(16, 16), 3, 3);
    }});
    // Legend: a colour scale with ticks
    pics.push_back({"cmd-34005", [](QPainter& p) {
        const QColor steps[] = {QColor(230, 50, 50), QColor(240, 150, 40), QColor(240, 230, 60),
                                QColor(90, 200, 90), QColor(60, 140, 230), QColor(120, 60, 200)};
        p.setPen(InkPen(1.2));
        // The count must match the length of `steps`. Six bands of 4.3 units from y = 3 end at
        // 28.8, inside the grid.
        for (int i = 0; i < 6; ++i) {
            p.setBrush(steps[i]);
            p.drawRect(QRectF(5, 3 + i * 4.3, 9, 4.3));
            p.drawLine(QPointF(17, 5 + i * 4.3), QPointF(27, 5 + i * 4.3));
        }
    }});
    // Add to Contour
    pics.push_back({"cmd-35509", [](QPainter& p) {
        p.setPen(InkPen(2.2, kBlue));
        // Without this a brush would fill the area between the open path and the line joining its
        // ends.
        p.setBrush(Qt::NoBrush);
        QPainterPath path;
        path.moveTo(3, 24); path.lineTo(11, 10); path.lineTo(19, 18);
        p.drawPath(path);
        p.setPen(InkPen(1.2));
        p.setBrush(kAmber);
        for (QPointF v : {QPointF(3, 24), QPointF(11, 10), QPointF(19, 18)})
            p.drawEllipse(v, 2.5, 2.5);
        p.setPen(InkPen(2.8, kGreen));
        p.drawLine(QPointF(24, 18), QPointF(24, 30));
        p.drawLine(QPointF(18, 24), QPointF(30, 24));
    }});
    // X-Y Plot
    pics.push_back({"cmd-35520", [](QPainter& p) {
        p.setPen(InkPen(1.4));
        p.setBrush(kPaper);
        p.drawRect(QRectF(3, 3, 26, 26));
        p.setPen(InkPen(1.5));
        p.drawLine(QPointF(7, 5), QPointF(7, 25));
        p.drawLine(QPointF(7, 25), QPointF(27, 25));
        p.setPen(InkPen(2.0, kRed));
        QPainterPath curve;
        curve.moveTo(8, 22);
        curve.cubicTo(13, 2, 18, 30, 26, 8);
        p.setBrush(Qt::NoBrush);
        p.drawPath(curve);
    }});
    // Integral Calculator
    pics.push_back({"cmd-35522", [](QPainter& p) {
        p.setPen(InkPen(1.4));
        p.setBrush(QColor(215, 220, 230));
        p.drawRoundedRect(QRectF(5, 2, 22, 28), 3, 3);
        p.setBrush(QColor(200, 230, 200));
        p.drawRect(QRectF(8, 5, 16, 7));
        QFont f("DejaVu Serif", 14, QFont::Normal, true);
        p.setFont(f);
        p.setPen(kInk);
        // The literal is decoded as UTF-8, so the compiler must encode narrow strings that way for
        // the integral sign to appear.
        p.drawText(QRectF(5, 11, 22, 19), Qt::AlignCenter, QString::fromUtf8("\u222B"));
    }});
    // Table
    pics.push_back({"cmd-35523", [](QPainter& p) {
        p.setPen(InkPen(1.4));
        p.setBrush(kPaper);
        p.drawRect(QRectF(3, 4, 26, 24));
        p.setBrush(QColor(190, 210, 240));
        p.drawRect(QRectF(3, 4, 26, 6));
        p.setPen(InkPen(1.0, QColor(120, 130, 145)));
        // With the header from 4 to 10, lines at 16 and 22 leave three rows of 6 units each.
        for (double y : {16.0, 22.0})
            p.drawLine(QPointF(3, y), QPointF(29, y));
        for (double x : {12.0, 20.0})
            p.drawLine(QPointF(x, 4), QPointF(x, 28));
    }});
    return pics;
}

// The program icon: a meshed block with a coloured field over it.
void DrawIcon(QPainter& p, double size)
{
    // Everything below is laid out on a 64 x 64 grid. At size 16 the scale is 0.25, so the mesh
    // edges of 1.6 shrink to 0.4 pixel. The scale stays on the painter, which the caller ends
    // right afterwards.
    p.scale(size / 64.0, size / 64.0);
    QLinearGradient bg(0, 0, 64, 64);
    bg.setColorAt(0, QColor(40, 90, 170));
    bg.setColorAt(1, QColor(20, 50, 110));
    p.setPen(Qt::NoPen);
    p.setBrush(bg);
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);
    // The field runs from the bottom left corner to the top right, blue to red.
    QLinearGradient field(10, 54, 54, 10);
    field.setColorAt(0, QColor(60, 120, 240));
    field.setColorAt(0.5, QColor(250, 230, 80));
    field.setColorAt(1, QColor(240, 70, 50));
    MeshPatch(p, QRectF(11, 11, 42, 42), QColor(255, 255, 255, 220), field, 1.6);
}

// Text and rings are placed by fractions of the size, but ring radii, mesh and fonts are fixed, so
// another splash size needs them adjusted too.
void DrawSplash(QPainter& p, QSize size)
{
    const double w = size.width(), h = size.height();
    QLinearGradient bg(0, 0, w, h);
    bg.setColorAt(0, QColor(22, 44, 88));
    bg.setColorAt(1, QColor(10, 22, 48));
    p.fillRect(QRectF(0, 0, w, h), bg);

    // Equipotential-like rings around two charges, drawn as the program would.
    const QPointF a(w * 0.70, h * 0.45), b(w * 0.88, h * 0.62);
    for (int k = 1; k <= 14; ++k) {
        const double t = k / 14.0;
        // The hue goes from about 0.07 (orange) for the innermost ring to 0.68 (blue) for the
        // outermost. The partial alpha lets the two ring families show through each other.
        QColor c = QColor::fromHsvF(std::max(0.0, 0.02 + 0.66 * t), 0.75, 1.0, 0.55);
        p.setPen(QPen(c, 1.6));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(a, 14 + 13 * k, 11 + 10.5 * k);
        p.drawEllipse(b, 6 + 6 * k, 5 + 5 * k);
    }
    // The shift and the opacity apply to the mesh alone; without the restore the text below would
    // be moved and dimmed as well.
    p.save();
    p.translate(w * 0.06, h * 0.52);
    p.setOpacity(0.9);
    MeshPatch(p, QRectF(0, 0, 84, 84), QColor(170, 220, 120), QColor(40, 80, 60, 160), 1.2);
    p.restore();

    p.setPen(Qt::white);
    QFont title("DejaVu Sans", 36, QFont::Bold);
    p.setFont(title);
    p.drawText(QRectF(w * 0.06, h * 0.10, w * 0.9, h * 0.25), Qt::AlignLeft | Qt::AlignVCenter, "Vellumet");
    QFont sub("DejaVu Sans", 12);
    p.setFont(sub);
    p.setPen(QColor(200, 215, 240));
    p.drawText(QRectF(w * 0.06, h * 0.33, w * 0.9, h * 0.12), Qt::AlignLeft | Qt::AlignVCenter,
               "Finite-element analysis of physical fields");
}

// The format is given explicitly and does not depend on the file's extension. The result is
// returned so that the caller can go on after a failure.
bool Save(const QImage& image, const QString& path)
{
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    // Must come before any font or text drawing. It also takes Qt's own options out of `argc` and
    // `argv`, so the check below counts what is left: with "-platform offscreen out" one argument
    // remains.
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    // The folder is not created here; if it does not exist, each save fails with its message.
    const QDir out(QString::fromLocal8Bit(argv[1]));
    bool ok = true;
    for (const Picture& pic : ToolbarPictures()) {
        QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds uninitialised pixels, so it must be cleared before drawing.
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        pic.draw(p);
        // The painter has to let go of the image before it is saved.
        p.end();
        // `Save` stands before `&& ok` so that it still runs after an earlier failure; the other
        // way round, the first failed file would stop the rest from being written.
        ok = Save(image, out.filePath(QString::fromLatin1(pic.name) + ".png")) && ok;
    }
    for (int size : {16, 32, 48, 64, 128}) {
        QImage icon(size, size, QImage::Format_ARGB32_Premultiplied);
        icon.fill(Qt::transparent);
        QPainter p(&icon);
        p.setRenderHint(QPainter::Antialiasing);
        DrawIcon(p, size);
        p.end();
        ok = Save(icon, out.filePath(QString("icon-%1.png").arg(size))) && ok;
    }
    // The splash has no transparency and needs no clearing, because `DrawSplash` first fills the
    // whole area with its background.
    QImage splash(480, 280, QImage::Format_RGB32);
    QPainter p(&splash);
    p.setRenderHint(QPainter::Antialiasing);
    DrawSplash(p, splash.size());
    p.end();
    ok = Save(splash, out.filePath("splash.png")) && ok;
    // Exit codes: 0 when each file was written, 1 when at least one failed, 2 for wrong arguments.
    return ok ? 0 : 1;
}
