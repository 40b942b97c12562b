/*
 * Feeds Qt's palette colours and the primary screen's resolution to the pen-and-brush sets through
 * two callbacks handed over together. Both ask Qt afresh at each call, so they must be installed
 * after the QGuiApplication exists.
 */
#include "shell/ui/SystemColors.h"

#include <cmath>

#include <QGuiApplication>
#include <QPalette>
#include <QScreen>

#include "foundation/DrawStyles.h"

namespace {

fw::Color FromQColor(const QColor& c)
{
    // Alpha is dropped: a half-transparent palette colour comes out as its plain red, green and
    // blue.
    return fw::Rgb(c.red(), c.green(), c.blue());
}

// The palette entry of each role: "window" is the background of document
// views (QPalette::Base), as the float views fill their pictures.
fw::Color PaletteColor(SystemColorRole role)
{
    const QPalette palette = QGuiApplication::palette();
    switch (role) {
    case SystemColorRole::Window: return FromQColor(palette.color(QPalette::Base));
    case SystemColorRole::WindowText: return FromQColor(palette.color(QPalette::Text));
    case SystemColorRole::ButtonFace: return FromQColor(palette.color(QPalette::Button));
    case SystemColorRole::ButtonText: return FromQColor(palette.color(QPalette::ButtonText));
    case SystemColorRole::Highlight: return FromQColor(palette.color(QPalette::Highlight));
    case SystemColorRole::HighlightText: return FromQColor(palette.color(QPalette::HighlightedText));
    // The disabled group is named here; the other roles read the palette's current group.
    case SystemColorRole::GrayText: return FromQColor(palette.color(QPalette::Disabled, QPalette::Text));
    }
    return fw::kBlack;
}

int PrimaryScreenDpiX()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? static_cast<int>(std::lround(screen->logicalDotsPerInchX())) : 0;  // 0: the default
}

}  // namespace

void InstallQtDisplaySource()
{
    // The cast gives null both without an application and with a plain QCoreApplication, which has
    // no palette or screen.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    SetDisplaySource(PaletteColor, PrimaryScreenDpiX);
}

void RemoveQtDisplaySource()
{
    SetDisplaySource({}, {});
}
