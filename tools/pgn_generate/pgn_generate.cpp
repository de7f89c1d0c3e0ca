// generate_pgn <out.pgn> [games] [seed]
//
// Writes games of random legal moves: 20 to 160 plies (fewer when a game ends
// on the board), a comment on about one move in twenty, a short variation on
// about one move in thirty, and varied tags. The same seed gives the same file.
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "chess/board.h"
#include "game/game_cursor.h"
#include "game/game_record.h"
#include "game/game_result.h"
#include "game/pgn_writer.h"

namespace {

using qv::GameRecord;

// The player draw in main uses a literal 8, which must stay equal to the number of names here.
const char* const kNames[] = {"Abel, Tom",  "Brandt, Ida", "Castro, Luis", "Dahl, Eva",
                              "Ekker, Jan", "Fiore, Ada",  "Gruber, Max",  "Holm, Liv"};
const char* const kWords[] = {"good",   "weak", "the",  "idea",   "is",  "to",          "attack",
                              "centre", "king", "pawn", "better", "was", "interesting", "threat"};

// Adds one random legal move at the game's current position. Returns false on mate or stalemate,
// or when AddMove gives null; the test for zero moves also keeps the % from dividing by zero.
bool PlayRandom(GameRecord* game, std::mt19937& rng) {
  qv::Board88 board = game->board;
  qv::MoveList moves;
  qv::GenerateLegalMoves(board, moves, game->sideToMove);
  if (moves.count == 0) return false;
  const qv::MoveRecord move = moves[static_cast<int>(rng() % moves.count)];
  return qv::AddMove(game, &move) != nullptr;
}

// Joins 2 to 13 random words with single blanks.
std::string Comment(std::mt19937& rng) {
  std::string text;
  const int words = 2 + static_cast<int>(rng() % 12);
  for (int i = 0; i < words; ++i) {
    if (i) text += ' ';
    text += kWords[rng() % (sizeof kWords / sizeof *kWords)];
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: generate_pgn <out.pgn> [games] [seed]\n");
    return 2;
  }
  const int count = argc > 2 ? std::atoi(argv[2]) : 20000;
  // One generator feeds every choice, so adding, removing or reordering a draw changes everything
  // after it for the same seed. The sequence of mt19937 is fixed by the C++ standard.
  std::mt19937 rng(argc > 3 ? static_cast<unsigned>(std::atoi(argv[3])) : 1u);
  std::FILE* file = std::fopen(argv[1], "wb");
  if (file == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  qv::PgnFileSink sink(file);
  for (int g = 0; g < count; ++g) {
    GameRecord* game =
        qv::CreateGame(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, qv::kWhite, 1, 0);
    if (game == nullptr) return 1;
    game->header.SetEventTag("Random Open " + std::to_string(1 + g % 50));
    game->header.SetSiteTag("Lakeside");
    game->header.SetRoundTag(std::to_string(1 + g % 9));
    // Days stop at 28, so the date exists in every month: game 30 gets 7-3-1990.
    game->header.SetDateTag(std::to_string(1 + g % 12) + "-" + std::to_string(1 + g % 28) + "-" +
                            std::to_string(1990 + g % 30));
    game->white.name = kNames[rng() % 8];
    game->black.name = kNames[rng() % 8];
    game->white.timeControl = {qv::kTimeFischer, 300000, 3000, 0};
    // rng() % 141 gives 0 to 140, hence 20 to 160 plies.
    const int plies = 20 + static_cast<int>(rng() % 141);
    for (int p = 0; p < plies; ++p) {
      if (!PlayRandom(game, rng)) break;
      if (rng() % 20 == 0) {
        const std::string text = Comment(rng);
        qv::SetGameMoveComment(game, qv::CurrentMove(game), text.c_str(), 0, false);
      }
      if (p > 0 && rng() % 30 == 0) {
        // A variation replacing this move: a few random moves, then back.
        qv::StepBack(game, false);
        // After the step back the move just played is legal again, so the list cannot be empty
        // here.
        qv::MoveList moves;
        qv::Board88 board = game->board;
        qv::GenerateLegalMoves(board, moves, game->sideToMove);
        const qv::MoveRecord alt = moves[static_cast<int>(rng() % moves.count)];
        if (qv::AddMoveAsVariation(game, &alt)) {
          // Counts the variation's plies, including its first, so that exactly as many steps back
          // return to the branching point. With length 3 and every move played, made is 4.
          int made = 1;
          const int length = static_cast<int>(rng() % 4);
          for (int k = 0; k < length && PlayRandom(game, rng); ++k)
            ++made;
          for (int k = 0; k < made; ++k)
            qv::StepBack(game, false);
        }
        // Returns to the main line's move, whether or not a variation was added, so the next ply
        // continues the game itself.
        qv::StepForward(game);
      }
    }
    int result = qv::ComputeGameResult(game);
    // Zero means the board has not decided the game, so one of four outcomes is drawn, an
    // unfinished game among them.
    if (result == 0) {
      const unsigned r = rng() % 4;
      result = r == 0   ? qv::kDrawAgreement
               : r == 1 ? qv::kWhiteResigned
               : r == 2 ? qv::kBlackResigned
                        : qv::kResultRunning;
    }
    game->result = result;
    // The code is kept until the game is destroyed, so a failed write does not leak it.
    const int code = qv::ExportPgn(sink, game, 0, 1);
    qv::DestroyGame(game);
    if (code != qv::kPgnWritten) {
      std::fprintf(stderr, "write failed\n");
      return 1;
    }
  }
  // Buffered output may reach the disk only now, so a full disk can first show here.
  if (std::fclose(file) != 0) return 1;
  return 0;
}
