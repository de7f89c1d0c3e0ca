/*
 * Draws the material for the board-memory exercises and words the differences between the user's
 * recreated board and the target. Random positions are placed man by man and discarded whole until
 * the material and check tests both pass. Classic positions and games come from random entries of
 * the PGN index, which must already be open. A game that does not fit is destroyed before the next
 * draw, and the one returned passes to the caller.
 */
#include "drills/memory_drill_positions.h"

#include <algorithm>
#include <cstdio>

#include "app/app_state.h"
#include "app/text_table.h"
#include "drills/puzzle_builder.h"
#include "game/game_cursor.h"
#include "game/game_flags.h"
#include "game/game_record.h"
#include "game/game_result.h"
#include "game/pgn_reader.h"
#include "platform/native_path.h"

namespace qv {
namespace {

constexpr int kTextColourWhite = 10105;
constexpr int kTextColourBlack = 10106;
constexpr int kTextFirstPieceName = 162;  // King, Queen, Rook, Bishop, Knight, Pawn
constexpr int kTextErrorsHeading = 438;
constexpr int kTextMissingPiece = 436;
constexpr int kTextExtraPiece = 435;
constexpr int kTextWrongSide = 437;

// How many of each kind a colour may get in a random position (Pawns: any).
constexpr int kMostOfKind[6] = {1, 1, 2, 1, 2, 99};

// The pattern comes from the text table, so its conversions must match the arguments in number,
// order and type. The result is cut at 255 characters.
std::string Format(int textId, auto... arguments) {
  const std::string pattern = LoadText(textId);
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, pattern.c_str(), arguments...);
  return buffer;
}

int CountOfPiece(const Board88& board, int piece) {
  int count = 0;
  for (int square = 0; square < 128; ++square)
    if (OnBoard(square) && board[square] == piece) ++count;
  return count;
}

// One try of the placement: Kings, a Pawn each, then drawn pieces.
void PlaceMemoryMen(int men, Board88& board, const RandomBelowFn& random) {
  ClearBoard(board);
  PlaceRandomPiece(board, kWhite | kKing, 0, 7, 0, 7, random);
  PlaceRandomPiece(board, kBlack | kKing, 0, 7, 0, 7, random);
  if (men >= 3) PlaceRandomPiece(board, kWhite | kPawn, 1, 6, 0, 7, random);
  if (men >= 4) PlaceRandomPiece(board, kBlack | kPawn, 1, 6, 0, 7, random);
  // Counting the board finds how many men the steps above placed: 2, 3 or 4. With men = 9, five
  // more are drawn.
  for (int placed = CountMen(board); placed < men; ++placed) {
    int piece = 0;
    // A kind already at its limit for that colour is drawn again. The loop can always end on a
    // Pawn, whose limit of 99 exceeds the 64 squares.
    do {
      const int kind = random(5) + 1;
      const int colour = random(2) != 0 ? kWhite : kBlack;
      piece = colour | kind;
    } while (CountOfPiece(board, piece) >= kMostOfKind[KindOf(piece)]);
    PlaceRandomPiece(board, piece, 0, 7, 0, 7, random);
  }
}

// Reads game n of the open index into a fresh exercise record; null when it
// cannot be read.
GameRecord* ReadExerciseGame(int n) {
  GameRecord* game = NewExerciseGame();
  if (game == nullptr) return nullptr;
  if (ReadPgnGameAt(game, n) != kPgnReadOk) {
    DestroyGame(game);
    return nullptr;
  }
  return game;
}

}  // namespace

// Here random(n) gives 0 to n - 1, so level 2 yields 0..5 plus 7. Any level other than 2 or 3
// counts as level 1.
int MemoryDrillMen(int level, const RandomBelowFn& random) {
  if (level == 2) return random(6) + 7;
  if (level == 3) return random(12) + 13;
  return random(3) + 4;
}

int FollowDrillPlies(int level, const RandomBelowFn& random) {
  if (level == 2) return random(5) + 6;
  if (level == 3) return random(22) + 11;
  return random(3) + 3;
}

int CountMen(const Board88& board) {
  int men = 0;
  for (int square = 0; square < 128; ++square)
    if (OnBoard(square) && board[square] != 0) ++men;
  return men;
}

void RandomMemoryPosition(int men, Board88& board, int& side, const RandomBelowFn& random) {
  men = std::clamp(men, 2, 32);
  // The inner loop redraws the men until MaterialCensus reports 0; the outer one starts over when
  // the side not to move stands in check, as its King could then be taken at once.
  do {
    do {
      PlaceMemoryMen(men, board, random);
    } while (MaterialCensus(board) != 0);
    side = random(2) != 0 ? kWhite : kBlack;
  } while (IsInCheck(board, OtherSide(side)));
}

std::string ClassicGamesPath() {
  return ResolveDataPath(ProgramFolder(), "data\\tdata\\ClassicGames.PGN");
}

GameRecord* NewExerciseGame() {
  GameRecord* game = CreateGame(kClocksStopped | kNoClockNoResult | kDrillGame, nullptr, nullptr,
                                nullptr, nullptr, nullptr, nullptr, kWhite, 1, 0);
  if (game != nullptr) game->notationStyle = 1;
  return game;
}

GameRecord* DrawClassicPosition(int men, int gameCount, const RandomBelowFn& random) {
  if (gameCount <= 0) return nullptr;
  for (int draw = 0; draw < kClassicGameDraws; ++draw) {
    GameRecord* game = ReadExerciseGame(random(gameCount));
    if (game == nullptr) continue;
    // Stepping comes before counting, so the position the cursor starts from is not tested. The
    // first match ends the walk and leaves the cursor there.
    while (StepForward(game) != nullptr) {
      if (CountMen(game->board) == men) return game;
    }
    DestroyGame(game);
  }
  return nullptr;
}

GameRecord* DrawClassicGame(int plies, int gameCount, const RandomBelowFn& random) {
  if (gameCount <= 0) return nullptr;
  for (int draw = 0; draw < kClassicGameDraws; ++draw) {
    GameRecord* game = ReadExerciseGame(random(gameCount));
    if (game == nullptr) continue;
    if (MoveCount(game) >= plies) return game;
    DestroyGame(game);
  }
  return nullptr;
}

std::string RecreationErrors(const Board88& target, int targetSide, const Board88& answer,
                             int answerSide) {
  std::string errors;
  for (int row = 0; row < 8; ++row) {
    for (int column = 0; column < 8; ++column) {
      const int square = SquareOf(row, column);
      // A square with the wrong piece gives one entry: if a White Queen belongs on d4 and a Rook
      // stands there, only the missing Queen is named. An extra piece is reported only where the
      // target is empty.
      if (target[square] == answer[square]) continue;
      const char file = static_cast<char>('a' + column);
      const char rank = static_cast<char>('8' - row);
      const int piece = target[square];
      if (piece != 0) {
        const std::string colour =
            LoadText(ColourOf(piece) == kWhite ? kTextColourWhite : kTextColourBlack);
        const std::string kind = LoadText(kTextFirstPieceName + KindOf(piece));
        errors += Format(kTextMissingPiece, colour.c_str(), kind.c_str(), file, rank);
      } else {
        errors += Format(kTextExtraPiece, file, rank);
      }
    }
  }
  if (targetSide != answerSide) {
    const std::string colour = LoadText(targetSide == kWhite ? kTextColourWhite : kTextColourBlack);
    errors += Format(kTextWrongSide, colour.c_str());
  }
  if (errors.empty()) return errors;
  return LoadText(kTextErrorsHeading) + errors;
}

}  // namespace qv
