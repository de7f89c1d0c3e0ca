// Computer players with opening books: each side's book is loaded into its
// player's slot, and the program plays the book's moves for both engines
// itself, without ever asking them to think, until the book ends.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "../game/game_fixture.h"
#include "game/engine/engine_answers.h"
#include "game/engine/engine_player.h"
#include "game/personality.h"
#include "reference/opening_book.h"
#include "reference/ui/install_opening_books.h"
#include "test_book.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string& kFake = testing::kFakeEngine;
using testing::ReadLines;

class BookedPlayers : public testing::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    CreateEngineAnswerQueue();
    TheEngineServices() = EngineServices{};
    testing::AllowImportedEngines();
    InstallOpeningBooks();
    dir_ = fs::temp_directory_path() / ("qv_booked_" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    DestroyAllGames();
    DestroyEngineAnswerQueue();
    TheEngineServices() = EngineServices{};
    for (int slot = 0; slot < kBookSlotCount; ++slot)
      FreeBookSlot(*BookInSlot(slot));
    GameFixture::TearDown();
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // An engine that answers nothing, with a personality that opens from its
  // book for the first plies.
  void MakeBookedEngine(EngineSlot& slot, const std::string& log, const std::string& book) {
    slot.kind = kEnginePlayer;
    slot.timeControl = {kTimeMovesInMinutes, 60000, 40, 0};
    delete slot.personality;
    slot.personality = new Personality;
    slot.personality->kind = kKindXboardEngine;
    slot.personality->word(kBookDepth) = 99;
    SetFieldText(slot.personality->engineProgram, kFake);
    SetFieldText(slot.personality->engineArguments, (dir_ / log).string() + " record");
    SetFieldText(slot.personality->bookFile, book);
  }

  fs::path dir_;
};

TEST_F(BookedPlayers, BothSidesOpenFromTheirBooksWithoutThinking) {
  // Each side's book holds only its own choices; the other side's moves are
  // there as the positions they answer.
  testing::TestBook whiteBook, blackBook;
  whiteBook.Add("e2e4 e7e5 g1f3 b8c6 f1b5", 3);
  whiteBook.Add("e2e4 c7c5 g1f3");
  blackBook.Add("e2e4 e7e5 g1f3 b8c6", 3);
  blackBook.Add("e2e4 e7e5 g1f3 g8f6", 0);
  std::ofstream(dir_ / "White.obk", std::ios::binary) << whiteBook.Bytes();
  std::ofstream(dir_ / "Black.obk", std::ios::binary) << blackBook.Bytes();

  GameRecord* game = NewGame();
  MakeBookedEngine(game->white, "white.log", "White.obk");
  MakeBookedEngine(game->black, "black.log", "Black.obk");
  // Game creation's book choice: White's book in slot 2, Black's in slot 1.
  ASSERT_EQ(
      SelectPersonalityBook(game->white.personality, 2, dir_.string(), Services().OpeningBooks), 1);
  ASSERT_EQ(
      SelectPersonalityBook(game->black.personality, 1, dir_.string(), Services().OpeningBooks), 1);
  ASSERT_EQ(StartGameEngines(game), 1);

  // Five book plies; then White's book is at its end and White's engine is
  // asked to think.
  const auto end = std::chrono::steady_clock::now() + 10s;
  while (CurrentPly(game) < 5 && std::chrono::steady_clock::now() < end) {
    DrainEngineAnswers(DispatchEngineOutput);
    std::this_thread::sleep_for(2ms);
  }
  ASSERT_EQ(CurrentPly(game), 5);
  std::string played;
  for (int ply = 1; ply <= 5; ++ply)
    played += MoveTextAt(game, ply, 0) + " ";
  EXPECT_EQ(played, "e4 e5 Nf3 Nc6 Bb5 ");
  EXPECT_EQ(game->white.lastLine.ply, kBookMoveDepth);
  EXPECT_EQ(game->black.lastLine.ply, kBookMoveDepth);
  // Black's book ends after 3.Bb5: only now is its engine asked to think.
  std::vector<std::string> black;
  const auto thinking = std::chrono::steady_clock::now() + 5s;
  do {
    std::this_thread::sleep_for(2ms);
    black = ReadLines(dir_ / "black.log");
  } while (std::find(black.begin(), black.end(), "go") == black.end() &&
           std::chrono::steady_clock::now() < thinking);
  const auto go = std::find(black.begin(), black.end(), "go");
  ASSERT_NE(go, black.end());
  EXPECT_EQ(std::count(black.begin(), black.end(), "go"), 1);
  EXPECT_NE(std::find(black.begin(), go, "f1b5"), go);
  const std::vector<std::string> white = ReadLines(dir_ / "white.log");
  EXPECT_EQ(std::count(white.begin(), white.end(), "go"), 0);
  EXPECT_NE(std::find(white.begin(), white.end(), "b8c6"), white.end());
}

}  // namespace
}  // namespace qv
