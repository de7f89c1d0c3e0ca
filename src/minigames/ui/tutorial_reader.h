// Reads a mini-game tutorial file: a root element "level" with its number in
// "no", "stage" children with the stage's text in their first child element,
// a "boardlayout" of "piece" elements, "hints" of "show" elements and a
// "status" line. Names of elements and attributes are matched without regard
// to letter case. Elements whose squares lie off the board, or that lack
// their type or square, are dropped; everything else a stage does not know is
// skipped.
#pragma once

#include <string>

#include "minigames/tutorial_stages.h"

namespace qv {

// Parses the text of a tutorial file. On kMalformed error holds the reader's
// words with the line and column where it stopped.
TutorialReadResult ParseTutorialLevel(const std::string& bytes, TutorialDocument& level,
                                      std::string& error);
// Reads and parses a file; kCannotOpen when it cannot be read.
TutorialReadResult ReadTutorialLevel(const std::string& path, TutorialDocument& level,
                                     std::string& error);

}  // namespace qv
