#include "drills/install_tablebases.h"

#include <mutex>
#include <utility>

#include "app/app_state.h"
#include "chess/board.h"
#include "drills/tablebase/vaze_probe.h"
#include "drills/tablebase_value.h"
#include "game/engine/engine_player.h"

namespace qv {

void InstallTablebases() {
  AppStateHooks state = TheAppStateHooks();
  // The program has one endgame-database folder: a new one replaces the old
  // in the prober's list, and the tables open from the old one are closed.
  state.addTablebaseFolder = [](const std::string& folder) {
    std::lock_guard<std::mutex> lock(tb::ProberLock());
    tb::AddTablebaseFolder(nullptr);
    tb::AddTablebaseFolder(folder.c_str());
  };
  SetAppStateHooks(std::move(state));

  // The engine slots keep the score from White's view.
  TheEngineServices().tablebaseBestMove = [](const Board88& board, int side, MoveRecord& out,
                                             int& value) {
    int forSide = 0;
    if (!TablebaseBestMoveOf(board, side, out, forSide)) return false;
    value = side == kWhite ? forSide : -forSide;
    return true;
  };
}

}  // namespace qv
