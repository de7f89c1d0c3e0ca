// Shared pieces of the board tests: one QApplication, a program folder with a
// small flat set pack, and a game made current.
#pragma once

#include "../gui/qt_test_app.h"
#include "board_folder.h"
