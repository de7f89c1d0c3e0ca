// The main window reference that the boxes and dialogs own themselves to and
// centre on, and the placement helpers they share.
#pragma once

#include <QWidget>

namespace qv {

// The main frame window, set by the start-up code (null until then).
void SetMainWindow(QWidget* window);
QWidget* MainWindow();

// Centres the window on the reference window's rectangle (on its parent when
// the reference is null), keeping its left and top edges at 1 or more.
void CenterWindow(QWidget* window, QWidget* reference);

// The width a top-level window needs for its whole title in the caption of a
// frame, the window manager's or a skin's: the title in the bold caption
// font, with room for the window's icon and three caption buttons.
int TitleFitWidth(const QWidget* window);

// Pixels of horizontal and vertical dialog units of a font (a quarter of its
// average letter width, an eighth of its height), as dialog templates use.
int DialogUnitsX(const QFont& font, int units);
int DialogUnitsY(const QFont& font, int units);
QRect DialogUnitsRect(const QFont& font, int x, int y, int width, int height);

// Places controls side by side across the parent's client width with equal
// gaps: the free width f is the client width minus the controls' widths; three
// controls go to f/4, f/2 + w1 and 3f/4 + w1 + w2, two to f/3 and 2f/3 + w1,
// one to f/2. Tops, widths and heights stay.
void SpreadThreeControls(QWidget* parent, QWidget* first, QWidget* second, QWidget* third);
void SpreadTwoControls(QWidget* parent, QWidget* first, QWidget* second);
void CenterOneControl(QWidget* parent, QWidget* control);

}  // namespace qv
