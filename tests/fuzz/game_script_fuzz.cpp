// A game script (".CSC") as the tournament rooms read it: any ini text. Every
// game the readers hand on names "USER" or a plain personality name.
#include "fuzz_entry.h"
#include "fuzz_temp_folder.h"
#include "tournaments/game_script.h"

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  const std::string path = qv::FuzzTempFolder::Write("script.CSC", data, size);
  const int count = qv::ScriptGameCount(path);
  FuzzCheck(count >= 0 && count <= qv::kMaxScriptGames);
  qv::ScriptGame game;
  if (qv::ReadNextScriptGame(path, game)) {
    FuzzCheck(qv::IsScriptPlayerName(game.white) && qv::IsScriptPlayerName(game.black));
    FuzzCheck(game.index >= 0 && game.index < count);
  }
  for (int i = 0; i < 4; ++i)
    if (qv::ReadScriptGameAt(path, i, game))
      FuzzCheck(qv::IsScriptPlayerName(game.white) && qv::IsScriptPlayerName(game.black));
  return 0;
}
