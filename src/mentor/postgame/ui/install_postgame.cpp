/*
 * Connects the post-game analysis to the rest of the program by storing functions in four service
 * tables. InstallPostGame gives the statistics code its opening count and names from the reference
 * book, and gives the game-end, play-room and command code the calls that record a game and that
 * open or close the windows. The lambdas look the book up at call time, so installing does not
 * load or index it.
 */
#include "mentor/postgame/ui/install_postgame.h"

#include "game/players/game_end_processing.h"
#include "game/ui/game_commands.h"
#include "mentor/postgame/postgame_record.h"
#include "mentor/postgame/postgame_services.h"
#include "mentor/postgame/ui/player_statistics_window.h"
#include "mentor/postgame/ui/post_game_window.h"
#include "reference/opening_book.h"
#include "shell/play_rooms.h"

namespace qv {

namespace {

// The reference book with its index of named openings, built on first use.
BookSlot* IndexedReferenceBook() {
  BookSlot* book = BookInSlot(kReferenceBookSlot);
  // An empty slot, an unloaded book and a failed index all come back as null, which the callers
  // turn into 0 or an empty name.
  if (book == nullptr || !book->Loaded() || !EnsureBookIndex(*book)) return nullptr;
  return book;
}

}  // namespace

void InstallPostGame() {
  PostGameServices& book = ThePostGameServices();
  book.bookOpeningCount = [] {
    BookSlot* slot = IndexedReferenceBook();
    return slot != nullptr ? BookOpeningCount(*slot) : 0;
  };
  book.bookOpeningName = [](int index) {
    BookSlot* slot = IndexedReferenceBook();
    return slot != nullptr ? BookOpeningName(*slot, index) : std::string();
  };

  GameEndServices& end = GameEndHooks();
  end.AppendGameStatistics = [](GameRecord* game, UserRecord* user, int outcome, int change) {
    AppendPostGameRecord(game, user, outcome, change);
  };
  end.ShowPostGameAnalysis = [](GameRecord* game, UserRecord* user, int outcome, int change,
                                std::string& suggestion, int rated,
                                const std::string& categoryLine) {
    ShowPostGameAnalysis(game, user, outcome, change, suggestion, rated != 0, categoryLine);
  };
  ThePlayRoomServices().closePostGameAnalysis = [](GameRecord*) { ClosePostGameAnalysis(); };
  TheGameCommandServices().closePostGameAnalysis = ClosePostGameAnalysis;
  TheGameCommandServices().showPlayerStatistics = ShowPlayerStatistics;
}

}  // namespace qv
