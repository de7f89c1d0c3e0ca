// Stand-in until the dialog lands: nothing is shown.
#include "game/ui/game_information.h"

namespace qv {

void ShowGameInformation(GameRecord*, bool) {}

}  // namespace qv
