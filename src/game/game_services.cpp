#include "game/game_services.h"

namespace qv {

GameServices& Services() {
  static GameServices services;
  return services;
}

GamePlayOptions& PlayOptions() {
  static GamePlayOptions options;
  return options;
}

}  // namespace qv
