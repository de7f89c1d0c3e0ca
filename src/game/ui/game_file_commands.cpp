// Stand-in until the file commands land: nothing opens, nothing is saved.
#include "game/ui/game_file_commands.h"

namespace qv {

GameRecord* OpenGameFile(const char*) {
  return nullptr;
}
int SaveGameAs(const char*, GameRecord*) {
  return 0;
}
int SavePgnTextAs(const char*, const std::string&) {
  return 0;
}

}  // namespace qv
