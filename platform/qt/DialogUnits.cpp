// Dialog units to pixels.
#include "platform/qt/DialogUnits.h"

#include <QFontMetrics>

#include <cmath>

namespace fw {

QRect DialogUnitsToPixels(const QFont& font, int x, int y, int width, int height)
{
    const QFontMetrics fm(font);
    // The average width of the 52 Latin letters, as the platform measures it.
    const double cx = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52.0;
    const double cy = fm.height();
    auto sx = [cx](int v) { return static_cast<int>(std::lround(v * cx / 4.0)); };
    auto sy = [cy](int v) { return static_cast<int>(std::lround(v * cy / 8.0)); };
    return QRect(sx(x), sy(y), sx(width), sy(height));
}

}  // namespace fw
