// The desktop's side of the system-colour seam of the pen-and-brush sets:
// system colours from the application palette, the screen's resolution from
// the primary screen.
#pragma once

// Installs the Qt display source and rebuilds the screen sets from it;
// nothing happens without a QGuiApplication.
void InstallQtDisplaySource();
// Puts the fixed defaults back (before the QGuiApplication goes).
void RemoveQtDisplaySource();
