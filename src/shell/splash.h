// The splash shown while the program starts. It lives on the main thread (Qt
// windows belong to it) and is repainted between the start-up steps; it
// waits for nothing.
#pragma once

class QSplashScreen;

namespace qv {

// Shows the splash; false when none could be shown.
bool StartSplash();
// Lets the splash paint between two start-up steps.
void PumpSplash();
// Closes it; 0 when there was none.
int EndSplash();
QSplashScreen* TheSplash();

}  // namespace qv
