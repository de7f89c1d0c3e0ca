// The mini-game rules driven as the room drives them, against a recording
// board view: the room's services write what they were asked into the
// fixture, a user and a game of the room exist, pauses take no time.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "../app/app_fixture.h"
#include "app/common_utils.h"
#include "chess/board.h"
#include "game/game_record.h"
#include "game/game_services.h"
#include "minigames/install_mini_games.h"
#include "minigames/mini_game.h"
#include "minigames/mini_game_board.h"
#include "minigames/mini_game_services.h"
#include "minigames/mini_game_worker.h"

namespace qv {

// The board view as a record: what each square shows and every call made.
class RecordingBoard : public MiniGameBoard {
 public:
  struct Arrow {
    int from, to, colour;
    bool knight;
  };

  void SetMarkA(int square, int value) override { Set(markA, square, value, "A"); }
  void SetMarkB(int square, int value) override { Set(markB, square, value, "B"); }
  void SetMarkC(int square, int value) override { Set(markC, square, value, "C"); }
  void SetSquareLabel(int square, const std::string& text) override {
    std::lock_guard<std::mutex> lock(mutex);
    labels[square] = text;
    calls.push_back("label " + std::to_string(square) + " " + text);
  }
  void ClearSquareLabels() override {
    std::lock_guard<std::mutex> lock(mutex);
    labels.clear();
    calls.push_back("clear labels");
  }
  void AddArrow(int from, int to, int colour, bool knight) override {
    std::lock_guard<std::mutex> lock(mutex);
    arrows.push_back({from, to, colour, knight});
    allArrows.push_back({from, to, colour, knight});
  }
  void ClearArrows() override {
    std::lock_guard<std::mutex> lock(mutex);
    arrows.clear();
    calls.push_back("clear arrows");
  }
  void Highlight(int square, int mask) override {
    std::lock_guard<std::mutex> lock(mutex);
    highlights[square] |= mask;
  }
  void ClearHighlights() override {
    std::lock_guard<std::mutex> lock(mutex);
    highlights.clear();
  }
  void TransferPiece(int from, int to) override {
    std::lock_guard<std::mutex> lock(mutex);
    pieces[to] = pieces[from];
    pieces[from] = 0;
    calls.push_back("transfer " + std::to_string(from) + " " + std::to_string(to));
  }
  void SetPiece(int square, int piece) override {
    std::lock_guard<std::mutex> lock(mutex);
    pieces[square] = piece;
  }
  void RemovePiece(int square) override {
    std::lock_guard<std::mutex> lock(mutex);
    pieces[square] = 0;
    calls.push_back("remove " + std::to_string(square));
  }
  void MovePieceAnimated(int from, int to) override {
    std::lock_guard<std::mutex> lock(mutex);
    pieces[to] = pieces[from];
    pieces[from] = 0;
    calls.push_back("animate " + std::to_string(from) + " " + std::to_string(to));
  }
  int PieceShown(int square) const override {
    std::lock_guard<std::mutex> lock(mutex);
    const auto found = pieces.find(square);
    return found == pieces.end() ? 0 : found->second;
  }
  void SetPosition(const Board88& board) override {
    std::lock_guard<std::mutex> lock(mutex);
    pieces.clear();
    for (int square = 0; square < 128; ++square)
      if (OnBoard(square) && board[square] != 0) pieces[square] = board[square];
    calls.push_back("position");
  }
  void Refresh() override {}
  void TintPieceRed(int square, bool on) override {
    std::lock_guard<std::mutex> lock(mutex);
    if (on)
      red.insert(square);
    else
      red.erase(square);
  }
  void TintPieceByKind(int square, bool on) override {
    std::lock_guard<std::mutex> lock(mutex);
    if (on)
      kindTint.insert(square);
    else
      kindTint.erase(square);
  }

  int MarkA(int square) const { return Get(markA, square); }
  int MarkB(int square) const { return Get(markB, square); }
  int MarkC(int square) const { return Get(markC, square); }

  mutable std::mutex mutex;
  std::map<int, int> markA, markB, markC, highlights, pieces;
  std::map<int, std::string> labels;
  std::vector<Arrow> arrows, allArrows;
  std::set<int> red, kindTint;
  std::vector<std::string> calls;

 private:
  void Set(std::map<int, int>& marks, int square, int value, const char* name) {
    std::lock_guard<std::mutex> lock(mutex);
    marks[square] = value;
    calls.push_back(std::string("mark") + name + " " + std::to_string(square) + " " +
                    std::to_string(value));
  }
  int Get(const std::map<int, int>& marks, int square) const {
    std::lock_guard<std::mutex> lock(mutex);
    const auto found = marks.find(square);
    return found == marks.end() ? 0 : found->second;
  }
};

// Pieces by colour and kind.
inline constexpr int WQ = kWhite | kQueen;
inline constexpr int WR = kWhite | kRook;
inline constexpr int WB = kWhite | kBishop;
inline constexpr int WN = kWhite | kKnight;
inline constexpr int WK = kWhite | kKing;
inline constexpr int WP = kWhite | kPawn;
inline constexpr int BP = kBlack | kPawn;
inline constexpr int BN = kBlack | kKnight;

// Squares by name: Sq("e4").
inline int Sq(const char* name) {
  return SquareOf('8' - name[1], name[0] - 'a');
}

inline MoveRecord Move(const char* from, const char* to) {
  MoveRecord move;
  move.from = static_cast<std::uint8_t>(Sq(from));
  move.to = static_cast<std::uint8_t>(Sq(to));
  return move;
}

class MiniGameTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    if (AppSettings* settings = TheAppSettings()) settings->miniGames = 1;
    user = CurrentUserRecord();
    ASSERT_NE(user, nullptr);
    user->VezuDeZavorLevel = 1;
    user->MinefieldChessLevel = 1;
    user->PathFinderLevel = 1;
    user->ChainReactionsLevel = 1;
    game = CreateGame(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kWhite, 1, 0);
    ASSERT_NE(game, nullptr);
    ClearBoard(game->board);
    SetMiniGamePauseScale(0);
    SeedRandomFixed(7);
    InstallMiniGames();
    BoardRuleMode() = kMiniGameRules;

    MiniGameRoomServices& room = TheMiniGameRoomServices();
    room.BoardView = [this]() -> MiniGameBoard* { return &view; };
    room.RoomGame = [this] { return game; };
    room.PlaySound = [this](const std::string& file, double) {
      std::lock_guard<std::mutex> lock(view.mutex);
      sounds.push_back(file);
    };
    room.OpenResultDialog = [this](int type, int outcome) {
      dialogs.push_back(type * 10 + outcome);
    };
    room.ShowCreateDialog = [this] { ++createShown; };
    room.MiniGameChoices = [this](int& kind, int& square) {
      kind = headKind;
      square = headSquare;
      return choicesExist;
    };
    room.SetMiniGameInfoRow = [this](int row, const std::string& label, const std::string& value) {
      std::lock_guard<std::mutex> lock(view.mutex);
      info[row] = label + value;
    };
    Services().ShowMessageBox = [this](const std::string& text, unsigned) {
      messages.push_back(text);
      if (answers.empty()) return kIdOk;
      const int answer = answers.front();
      answers.pop_front();
      return answer;
    };
  }

  void TearDown() override {
    StopMiniGameThreads();
    SetMiniGamePauseScale(1);
    TheMiniGameRoomServices() = MiniGameRoomServices{};
    Services() = GameServices{};
    CurrentMiniGameType() = kNoMiniGame;
    BoardRuleMode() = kChessRules;
    DestroyGame(game);
    AppFixture::TearDown();
  }

  // Runs the clock step as the clock update of the room's game does.
  void Tick() { game->RunMiniGameTimerSteps(); }

  // Starts a game of a type through the start position, as the room does.
  void StartGame(int type, bool tutorial = false) {
    CurrentMiniGameType() = type;
    SetUpStartBoard(game->board, tutorial ? 1 : 0);
  }

  // Waits for the running worker (inline poster: the worker did the posted work).
  static void WaitIdle() {
    for (int i = 0; i < 20000 && MiniGameWorkerBusy(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_FALSE(MiniGameWorkerBusy());
  }

  int Count(const std::vector<std::string>& list, const std::string& item) const {
    return static_cast<int>(std::count(list.begin(), list.end(), item));
  }

  RecordingBoard view;
  GameRecord* game = nullptr;
  UserRecord* user = nullptr;
  std::vector<std::string> sounds;
  std::vector<std::string> messages;
  std::deque<int> answers;
  std::vector<int> dialogs;  // type * 10 + outcome
  std::map<int, std::string> info;
  int createShown = 0;
  int headKind = kRook;
  int headSquare = Sq("a1");
  bool choicesExist = true;
};

}  // namespace qv
