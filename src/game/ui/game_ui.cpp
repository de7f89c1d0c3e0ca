#include "game/ui/game_ui.h"

namespace qv {

void InstallGameUi() {}

}  // namespace qv
