// Dialog units: dialogs are laid out in units of the dialog font, a quarter
// of the average character width across and an eighth of the character
// height down, so a layout keeps its proportions with any font.
#pragma once

#include <QFont>
#include <QRect>

namespace fw {

// Pixels of the rectangle (x, y, width, height in dialog units) with `font`.
QRect DialogUnitsToPixels(const QFont& font, int x, int y, int width, int height);

}  // namespace fw
