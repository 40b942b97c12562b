// The label tree icons, drawn with QPainter on a 16-unit grid.
#include "data/ui/LabelImages.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

const QColor kInk(40, 48, 60);
const QColor kFolder(226, 180, 72);
const QColor kFolderDark(170, 120, 30);
// Per kind: block, edge, vertex.
const QColor kKindColour[3] = {QColor(60, 120, 210), QColor(40, 150, 80), QColor(200, 60, 50)};
const QColor kHollow(255, 255, 255);
const QColor kMissing(150, 150, 150);

// The order here is not what selects an icon; Draw maps the position within a kind to a state
// explicitly.
enum class LabelState { WithProperties, Undefined, WithoutProperties };

// Draws the folder in two layers, a darker back with a tab and a lighter front over it. The front
// must come second, or the back would cover it.
void DrawBranch(QPainter& p, bool open)
{
    p.setPen(QPen(kFolderDark, 1.0));
    p.setBrush(kFolder.darker(110));
    QPainterPath back;
    back.moveTo(1.5, 3.5);
    back.lineTo(6, 3.5);
    back.lineTo(7.5, 5);
    back.lineTo(14.5, 5);
    back.lineTo(14.5, 13.5);
    back.lineTo(1.5, 13.5);
    back.closeSubpath();
    p.drawPath(back);
    p.setBrush(kFolder);
    QPainterPath front;
    if (open) {
        // The open front is a slanted flap that starts lower, at 7.5 instead of 6.5, so more of
        // the dark back shows above it.
        front.moveTo(1.5, 13.5);
        front.lineTo(4, 7.5);
        front.lineTo(15.5, 7.5);
        front.lineTo(13, 13.5);
    } else {
        front.moveTo(1.5, 6.5);
        front.lineTo(14.5, 6.5);
        front.lineTo(14.5, 13.5);
        front.lineTo(1.5, 13.5);
    }
    front.closeSubpath();
    p.drawPath(front);
}

void DrawLabel(QPainter& p, int kind, LabelState state)
{
    // Both labels without properties and undefined ones are drawn hollow; the undefined ones are
    // told apart by grey, dotted lines and the question mark.
    const bool hollow = state != LabelState::WithProperties;
    const QColor colour = state == LabelState::Undefined ? kMissing : kKindColour[kind];
    QPen pen(state == LabelState::Undefined ? kMissing.darker(130) : colour.darker(140), 1.2);
    if (state == LabelState::Undefined)
        pen.setStyle(Qt::DotLine);
    p.setPen(pen);
    p.setBrush(hollow ? QBrush(kHollow) : QBrush(colour));
    switch (kind) {
    case 0: {  // a region
        const QPointF corners[] = {{2.5, 4.5}, {10.5, 2.5}, {13.5, 11.5}, {4.5, 13.5}};
        p.drawPolygon(corners, 4);
        break;
    }
    case 1: {  // a segment between two vertices
        // The filled form uses a thicker line, 2.6 against 1.6, since a line has no interior to
        // show the difference.
        QPen line(state == LabelState::Undefined ? kMissing : colour, hollow ? 1.6 : 2.6);
        if (state == LabelState::Undefined)
            line.setStyle(Qt::DotLine);
        p.setPen(line);
        p.drawLine(QPointF(3, 13), QPointF(13, 3));
        p.setPen(QPen(kInk, 1.0));
        p.setBrush(hollow ? QBrush(kHollow) : QBrush(kInk));
        // The squares are centred on the ends of the segment, 1.5 + 3 / 2 = 3 and 11.5 + 3 / 2 =
        // 13, and are drawn after it so that they cover its ends.
        p.drawRect(QRectF(1.5, 11.5, 3, 3));
        p.drawRect(QRectF(11.5, 1.5, 3, 3));
        break;
    }
    default:  // a point
        p.drawEllipse(QPointF(8, 8), 4.5, 4.5);
        p.setPen(QPen(kInk, 1.0));
        p.drawPoint(QPointF(8, 8));
        break;
    }
    if (state == LabelState::Undefined) {
        // A question mark: the model names the label, no file defines it.
        QFont font;
        // The size is in grid units, as the painter is already scaled: the double-size icon gets a
        // mark 20 pixels high.
        font.setPixelSize(10);
        font.setBold(true);
        p.setFont(font);
        p.setPen(QColor(200, 30, 30));
        p.drawText(QRectF(7, 5, 9, 11), Qt::AlignCenter, QStringLiteral("?"));
    }
}

QPixmap Draw(int index, int scale)
{
    QPixmap pixmap(16 * scale, 16 * scale);
    // A new QPixmap has undefined contents, so it is cleared before anything is drawn.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);
    if (index <= kImageBranchOpen) {
        DrawBranch(p, index == kImageBranchOpen);
    } else {
        // After the two branch images come three per kind. Index 6 gives kind (6 - 2) / 3 = 1 and
        // slot 4 % 3 = 1, an undefined edge, which agrees with UndefinedLabelImage(1).
        const int kind = (index - 2) / 3;
        const int slot = (index - 2) % 3;
        DrawLabel(p, kind,
                  slot == 0 ? LabelState::WithProperties
                            : (slot == 1 ? LabelState::Undefined : LabelState::WithoutProperties));
    }
    return pixmap;
}

}  // namespace

// The position in the vector is the image index, so the order must not change. Creating pixmaps
// requires a running QGuiApplication.
std::vector<QIcon> CreateLabelImages()
{
    std::vector<QIcon> images;
    images.reserve(kLabelImageCount);
    for (int i = 0; i < kLabelImageCount; ++i) {
        QIcon icon;
        // Both sizes go into one QIcon, which picks the one that suits the screen. Each is drawn
        // from the shapes, so the larger is not a stretched copy.
        icon.addPixmap(Draw(i, 1));
        icon.addPixmap(Draw(i, 2));
        images.push_back(icon);
    }
    return images;
}
