// A saved game's bytes (".QVG", versions 4 to 9) as the file open reads them;
// version 9 bytes also as the record a saved tournament embeds.
#include <span>
#include <vector>

#include "fuzz_entry.h"
#include "game/game_record.h"
#include "game/saved_game.h"

namespace {

qv::GameRecord* FreshGame() {
  return qv::CreateGame(qv::kPlainGame, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                        qv::kWhite, 1, 0);
}

}  // namespace

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> image(data, size);
  qv::GameRecord* game = FreshGame();
  FuzzCheck(game != nullptr);
  bool quoted = false;
  if (qv::LoadSavedGameImage(image, "fuzz.qvg", game, quoted) == 0) {
    // A game that loads saves as version 9, which loads and saves the same.
    const std::vector<std::uint8_t> written = qv::SavedGameImage(game);
    qv::GameRecord* again = FreshGame();
    FuzzCheck(qv::LoadSavedGameImage(written, "again.qvg", again, quoted) == 0);
    FuzzCheck(qv::SavedGameImage(again) == written);
    qv::DestroyGame(again);
  }
  qv::DestroyGame(game);

  if (size > 33 && data[33] == qv::kSavedGameVersion) {
    qv::GameRecord* embedded = FreshGame();
    std::size_t consumed = 0;
    if (qv::DecodeSavedGameV9(embedded, image, true, &consumed) >= 0) FuzzCheck(consumed <= size);
    qv::DestroyGame(embedded);
  }
  return 0;
}
