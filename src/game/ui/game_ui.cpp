#include "game/ui/game_ui.h"

#include "app/app_state.h"
#include "app/shell/main_frame.h"
#include "app/window_table.h"
#include "game/game_record.h"
#include "game/game_services.h"
#include "game/ui/notation_change.h"
#include "platform/app_messages.h"

namespace qv {

void InstallGameUi() {
  // A new notation style re-notates the current game and tells the panels.
  AppStateHooks hooks = TheAppStateHooks();
  hooks.notationChanged = [](int style, bool waitDialog) {
    GameRecord* game = CurrentGame();
    ChangeGameNotation(game, style, waitDialog);
    BroadcastToPanels(WM_QV_GAMECHANGED, kEventNotationChanged,
                      reinterpret_cast<std::intptr_t>(game), false);
  };
  SetAppStateHooks(hooks);
  // The file commands report their work on the status line.
  if (!Services().ShowStatusText)
    Services().ShowStatusText = [](int line, const std::string& text) {
      ShowStatusText(line, text);
    };
  if (!Services().ClearStatusText)
    Services().ClearStatusText = [](int line) { ClearStatusText(line); };
}

}  // namespace qv
