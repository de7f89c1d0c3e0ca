// The Game Information dialog.
#pragma once

namespace qv {

struct GameRecord;

// Runs the modal dialog over the main window; editable lets the user change the tags.
void ShowGameInformation(GameRecord* game, bool editable);

}  // namespace qv
