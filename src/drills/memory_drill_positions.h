// What the two board-memory exercises of the academy need besides their
// windows: the position the user memorises and the game whose moves are read
// out, both drawn at random, and the comparison of the user's recreation with
// the position asked for.
//
// Small positions are put together at random; larger ones and the games come
// from the classic games collection (data\tdata\ClassicGames.PGN in the
// program folder, with its index). The search through the collection is
// bounded: when no game fits, the caller falls back to a random position and
// tells the user.
#pragma once

#include <string>

#include "chess/board.h"
#include "chess/variants.h"

namespace qv {

struct GameRecord;

// The men (Kings included) of a memory position: level 1 four to six, level 2
// seven to twelve, level 3 thirteen to twenty-four.
int MemoryDrillMen(int level, const RandomBelowFn& random);
// The half-moves read out by the follow drill: level 1 three to five, level 2
// six to ten, level 3 eleven to thirty-two.
int FollowDrillPlies(int level, const RandomBelowFn& random);

// Positions of up to this many men are put together at random; larger ones
// come from the classic games.
constexpr int kRandomMemoryMaxMen = 9;
// Games drawn from the collection before the search gives up.
constexpr int kClassicGameDraws = 60;

// A random position of men men (2..32) and its side to move: one King of each
// colour, a Pawn of each colour on neither back rank, then Queens, Rooks,
// Bishops, Knights and Pawns drawn at random (at most one Queen, two Rooks,
// one Bishop and two Knights a colour), the side not to move not in check.
void RandomMemoryPosition(int men, Board88& board, int& side, const RandomBelowFn& random);

// The number of men on the board.
int CountMen(const Board88& board);

// The path of the classic games collection.
std::string ClassicGamesPath();

// An empty record for an exercise: no header, no players, the initial
// position, White to move, figurine-free notation. Unregistered; null when it
// cannot be made.
GameRecord* NewExerciseGame();

// Draws games from the open PGN index (gameCount games) at random until one
// reaches a position of exactly men men on its main line; answers that game
// (a new exercise record) with its cursor there. Null when the collection is
// empty or kClassicGameDraws games had no such position.
GameRecord* DrawClassicPosition(int men, int gameCount, const RandomBelowFn& random);
// Draws games until one has at least plies half-moves on its main line;
// answers it with its cursor at the start, or null as above.
GameRecord* DrawClassicGame(int plies, int gameCount, const RandomBelowFn& random);

// The user's answer against the target: empty when every square and the side
// to move agree, else the list of the differences in board order (a8 .. h1),
// then the side to move when it differs.
std::string RecreationErrors(const Board88& target, int targetSide, const Board88& answer,
                             int answerSide);

}  // namespace qv
