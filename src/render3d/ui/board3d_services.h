// What the program and the tests reach of the 3D board's installation.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "board/display_board.h"

namespace qv {

// The display of a 3D set for a board view, its set loaded; null with the
// user's reason when OpenGL cannot start or the set does not load.
std::unique_ptr<DisplayBoard> Create3DDisplay(BoardView* view, const BoardSetInfo& set,
                                              std::string* error);
// Whether OpenGL starts here, checked once per program run (the first check
// loads the GL driver); false with the reason.
bool OpenGLUsable(std::string* error);
// Replaces the OpenGL start-up check (tests); empty: the real check.
void SetOpenGLProbe(std::function<bool(std::string*)> probe);

}  // namespace qv
