// The classic games collection the build makes: read through its own index,
// long enough games and positions of every size the memory drills ask for,
// clean for Debian's PGN tool; and the tool refusing a transcription slip
// or a game taken twice.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "chess/files/pgn_index.h"
#include "drills/memory_drill_positions.h"
#include "game/game_cursor.h"
#include "game/game_record.h"
#include "game/pgn_reader.h"

namespace qv {
namespace {

std::string RunCommand(const std::string& command, int& status) {
  std::FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  std::string output;
  if (pipe == nullptr) {
    status = -1;
    return output;
  }
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
    output += buffer;
  status = pclose(pipe);
  return output;
}

TEST(ClassicGamesTest, TheCollectionServesTheMemoryDrills) {
  int count = 0;
  ASSERT_EQ(OpenPgnIndex(QV_CLASSIC_GAMES, count), kPgnReadOk);
  EXPECT_TRUE(OpenPgnIndexState().UsedIndexFile()) << "the index made beside it was refused";
  EXPECT_GE(count, 12);
  int longGames = 0;
  std::set<int> sizes;
  for (int n = 0; n < count; ++n) {
    GameRecord* game =
        CreateGame(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kWhite, 1, 0);
    ASSERT_EQ(ReadPgnGameAt(game, n), kPgnReadOk) << "game " << n;
    if (MoveCount(game) >= 32) ++longGames;
    while (StepForward(game) != nullptr)
      sizes.insert(CountMen(game->board));
    DestroyGame(game);
  }
  ClosePgnIndex();
  EXPECT_GE(longGames, 12);
  for (int men = 11; men <= 24; ++men)
    EXPECT_TRUE(sizes.count(men)) << men << " men";
}

TEST(ClassicGamesTest, SixtyGamesEachMoveLegalWhereItStands) {
  // The reader builds its moves from the text; here every main-line move is
  // looked up again among the legal moves of the position before it, so a
  // game the reader took in some lenient way still fails.
  int count = 0;
  ASSERT_EQ(OpenPgnIndex(QV_CLASSIC_GAMES, count), kPgnReadOk);
  EXPECT_EQ(count, 60);
  for (int n = 0; n < count; ++n) {
    GameRecord* game =
        CreateGame(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kWhite, 1, 0);
    ASSERT_EQ(ReadPgnGameAt(game, n), kPgnReadOk) << "game " << n;
    EXPECT_GE(MoveCount(game), 7) << "game " << n;
    Board88 board = game->startBoard;
    int side = game->startSide;
    for (int ply = 1; ply <= MoveCount(game); ++ply) {
      const MoveRecord* played = MoveAt(game, ply);
      ASSERT_NE(played, nullptr) << "game " << n << " ply " << ply;
      MoveList legal;
      GenerateLegalMoves(board, legal, side);
      const std::uint16_t at = FindMove(*played, legal);
      ASSERT_LT(at, legal.count) << "game " << n << " ply " << ply << " is not legal";
      MakeMove(legal[at], board);
      side = OtherSide(side);
    }
    while (StepForward(game) != nullptr) {
    }
    for (int square = 0; square < 128; ++square) {
      if ((square & 0x88) == 0) {
        EXPECT_EQ(board[square], game->board[square]) << "game " << n;
      }
    }
    DestroyGame(game);
  }
  ClosePgnIndex();
}

TEST(ClassicGamesTest, EveryGameOpensWithItsNote) {
  // Each game's move text starts with our note, as a comment, before move 1.
  std::ifstream in(QV_CLASSIC_GAMES);
  ASSERT_TRUE(in);
  std::string line;
  bool inTags = false;
  int games = 0;
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] == '[') {
      if (!inTags) ++games;
      inTags = true;
    } else if (inTags && !line.empty()) {
      EXPECT_EQ(line[0], '{') << "game " << games << ": " << line;
      inTags = false;
    }
  }
  int count = 0;
  ASSERT_EQ(OpenPgnIndex(QV_CLASSIC_GAMES, count), kPgnReadOk);
  ClosePgnIndex();
  EXPECT_EQ(games, count);
}

TEST(ClassicGamesTest, PgnExtractFindsNothingToSay) {
  const std::string tool = std::string(QV_GAMES_DIR) + "/pgn-extract";
  if (access(tool.c_str(), X_OK) != 0) GTEST_SKIP() << "no " << tool;
  int status = 0;
  const std::string output =
      RunCommand(tool + " -s -o /dev/null " + std::string(QV_CLASSIC_GAMES), status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(output, "");
}

TEST(ClassicGamesTest, TheToolRefusesAMoveThatIsNotLegal) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("qv_classic_tool_" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  struct Case {
    const char* moves;
    const char* named;  // what the refusal names; empty: accepted
  };
  const Case cases[] = {
      {"1. e4 e5 2. Nf3 Nc6 1-0", ""},
      {"1. e4 e5 2. Nf3 Ke6 1-0", "Ke6"},
      {"1. e4 e5 2. Qh6 Nc6 1-0", "Qh6"},
      {"1. e4 e5 2. Nf3 Nc6", "no result"},
  };
  for (const Case& c : cases) {
    const std::filesystem::path source = folder / "source.txt";
    std::ofstream(source) << "; a remark\n[Event \"E\"]\n[Date \"1900.01.01\"]\n[White \"W\"]\n"
                          << "[Black \"B\"]\n\n{A note.}\n"
                          << c.moves << "\n";
    const std::filesystem::path out = folder / "out.pgn";
    std::filesystem::remove(out);
    int status = 0;
    const std::string output = RunCommand(
        std::string(QV_CLASSIC_TOOL) + " --games-only " + source.string() + " " + out.string(),
        status);
    if (*c.named == '\0') {
      EXPECT_EQ(status, 0) << output;
      EXPECT_TRUE(std::filesystem::exists(PgnIndexPath(out.string())));
    } else {
      EXPECT_NE(status, 0) << c.moves;
      EXPECT_NE(output.find(c.named), std::string::npos) << output;
      EXPECT_FALSE(std::filesystem::exists(out)) << c.moves;
    }
  }
  std::filesystem::remove_all(folder);
}

TEST(ClassicGamesTest, TheToolRefusesAGameTakenTwice) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("qv_classic_twice_" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  auto game = [](const char* white, const char* moves) {
    return std::string("[Event \"E\"]\n[Date \"1900.01.01\"]\n[White \"") + white +
           "\"]\n[Black \"B\"]\n\n{A note.}\n" + moves + "\n\n";
  };
  // The second game differs from the first by its tags and its numbering
  // only; the third by a move.
  const std::filesystem::path source = folder / "source.txt";
  std::ofstream(source) << game("First", "1. e4 e5 2. Nf3 Nc6 1-0")
                        << game("Third", "1. e4 e5 2. Nf3 Nf6 1-0")
                        << game("Second", "1.e4 e5 2.Nf3 Nc6 1-0");
  const std::filesystem::path out = folder / "out.pgn";
  int status = 0;
  const std::string output = RunCommand(
      std::string(QV_CLASSIC_TOOL) + " --games-only " + source.string() + " " + out.string(),
      status);
  EXPECT_NE(status, 0);
  EXPECT_NE(output.find("Second - B: the same moves as First - B"), std::string::npos) << output;
  EXPECT_FALSE(std::filesystem::exists(out));
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace qv
