// The 3D menus' description of a skin: MenuData/MainPage.ini with the start
// page, both navigation bars, the rooms' shortcut bars and the kids room's
// overlays, and the TGA pictures it names (four states of every button).
#pragma once

#include <QColor>
#include <QString>

struct MenuPageColours {
  QColor back;    // the start page's background
  QColor face;    // buttons
  QColor accent;  // the focused and pressed states, frames
  QColor text;    // texts
};

// Writes into <skin folder>/MenuData.
void WriteMenuPage(const QString& skinFolder, const MenuPageColours& colours);
