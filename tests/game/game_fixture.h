// Shared set-up of the game tests: a clean service table and settings, a
// test-driven tick count, a recorder of the panels' game events, and helpers
// that play moves given as text.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/window_table.h"
#include "chess/fen.h"
#include "game/engine/engine_player.h"
#include "game/engine_answer.h"
#include "game/game_cursor.h"
#include "game/game_events.h"
#include "game/game_record.h"
#include "game/game_result.h"
#include "game/game_services.h"
#include "game/submit_move.h"

namespace qv::testing {

struct RecordedEvent {
  GameEvent event;
  GameRecord* game;
  bool operator==(const RecordedEvent&) const = default;
};

class GameFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    Services() = GameServices{};
    PlayOptions() = GamePlayOptions{};
    tick_ = 1000;
    SetGameTickSource([this] { return tick_; });
    Services().ShowMessageBox = [this](const std::string& text, unsigned) {
      boxes_.push_back(text);
      return kIdOk;
    };
    Services().ShowModelessMessageBoxTimed = [this](const std::string& text, unsigned, int) {
      boxes_.push_back(text);
    };
    Services().ShowStatusText = [this](int line, const std::string& text) {
      if (line == 0) status_ = text;
    };
    Services().ClearStatusText = [this](int line) {
      if (line == 0) status_.clear();
    };
    // The recorder hears what the game status window (slot 8) hears.
    recorder_ = SubscribeToGameEvents(
        [this](GameRecord* game, GameEvent event) {
          events_.push_back({event, game});
        },
        kGameStatusSlot);
  }

  void TearDown() override {
    DestroyAllGames();
    for (GameRecord* game : loose_)
      DestroyGame(game);
    recorder_.Reset();
    SetGameTickSource({});
    Services() = GameServices{};
  }

  // A registered game of two humans from the initial position or a FEN.
  GameRecord* NewGame(std::uint32_t flags = kPlainGame, const std::string& fen = "",
                      TimeControl control = {kTimeInfiniteAnalysis, 0, 0, 0}) {
    EngineSlot white, black;
    white.name = "Ann";
    black.name = "Bob";
    white.timeControl = black.timeControl = control;
    Board88 board;
    int side = kWhite, number = 1;
    if (!fen.empty()) {
      EXPECT_EQ(ParseFen(fen, board, side, number), kFenOk) << fen;
    }
    GameRecord* game = CreateGame(flags, nullptr, &white, &black, nullptr,
                                  fen.empty() ? nullptr : &board, nullptr, side, number, 0);
    EXPECT_NE(game, nullptr);
    EXPECT_TRUE(RegisterGame(game, 1));
    SetCurrentGame(game);
    ActivateGame(game);
    return game;
  }

  // Plays blank-separated moves through SubmitMove; each must be legal.
  void Play(GameRecord* game, const std::string& moves) {
    std::istringstream words(moves);
    std::string word;
    while (words >> word) {
      MoveRecord move;
      ASSERT_TRUE(LegalMoveFromText(move, word, game->board, game->sideToMove)) << word;
      ASSERT_EQ(SubmitMove(game, &move, false, true), 0) << word;
    }
  }

  // Adds moves to the tree only (no clocks, no result test).
  void Add(GameRecord* game, const std::string& moves) {
    std::istringstream words(moves);
    std::string word;
    while (words >> word) {
      MoveRecord move;
      ASSERT_TRUE(LegalMoveFromText(move, word, game->board, game->sideToMove)) << word;
      ASSERT_NE(AddMove(game, &move), nullptr) << word;
    }
  }

  std::vector<GameEvent> EventCodes() const {
    std::vector<GameEvent> codes;
    for (const RecordedEvent& e : events_)
      codes.push_back(e.event);
    return codes;
  }

  std::uint32_t tick_ = 1000;
  std::vector<std::string> boxes_;
  std::string status_;
  std::vector<RecordedEvent> events_;
  GameEventSubscription recorder_;
  std::vector<GameRecord*> loose_;  // unregistered games destroyed at the end
};

// The board of a FEN. The checks of what no game reaches take such boards
// too: ParseFen reads them in full and answers that they are no chess position.
// The stand-in XBoard engine: a shell script that answers as its arguments say
// and logs what it heard.
inline const std::string kFakeEngine = std::string(QV_SOURCE_DIR) + "/tests/game/fake_engine.sh";

// A text file's lines (what a stand-in engine heard), empty when it is missing.
inline std::vector<std::string> ReadLines(const std::filesystem::path& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line))
    lines.push_back(line);
  return lines;
}

// The engine programs a test names are its own choice: every imported engine
// may run without asking (and nothing is added to the trusted list). Call it
// after resetting the engine services.
inline void AllowImportedEngines() {
  TheEngineServices().confirmEngineProgram = [](const std::string&, const std::string&,
                                                const std::string&) { return true; };
}

inline Board88 BoardFromFen(const std::string& fen, int* side = nullptr) {
  Board88 board;
  int s = kWhite, number = 1;
  const int code = ParseFen(fen, board, s, number);
  EXPECT_TRUE(code == kFenOk || code == kFenNotAChessPosition) << fen << ": " << code;
  if (side != nullptr) *side = s;
  return board;
}

}  // namespace qv::testing
