// The book import tool: builds an opening book from a PGN file. The first
// plies of every game go into a move tree (on top of an existing book when
// one is given), every move counts its games, their outcomes and a statistic
// of the chosen weighting criterion; the counts become weight classes, moves
// without weight may be pruned, and the tree is written as a "BOO!" book.
// The input book's names, comments and ECO codes go with its moves into the
// output, so that a book imported into itself keeps its texts.
//
// It is driven by keyword arguments like a command-line program
// (tools/book_tool runs it from a shell); inside the program it runs on the
// import's worker thread, which asks it to stop through an atomic flag, and
// reports through callbacks that the caller hands to the main thread.
//
//   INBOOK=<book>  OUTBOOK=<book>  PGN=<file>  COLOR=White|Black|Both
//   CRITERIA=<name>  DEPTH=<plies, 0 all>  MINMOVES=<n>  DELZEROPREF=<0|1>
//   COMMAND=Import
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qv {

// BookToolMain's results.
inline constexpr int kBookToolDone = 0;
inline constexpr int kBookToolFailed = 1;  // a bad argument, a stop, a book not read or written
inline constexpr int kBookToolNoPgn = 7;   // the PGN file cannot be opened

// The weighting criteria by number, and their names' text ids.
enum ImportCriterion : int {
  kCriterionFrequency = 1,
  kCriterionWins,
  kCriterionLosses,
  kCriterionDraws,
  kCriterionLongGames,
  kCriterionShortGames,
  kCriterionCaptures,
  kCriterionLowCapture,
  kCriterionKnightMoves,
  kCriterionQueenMoves,
  kCriterionPawnMoves,
  kCriterionGambits,
};
// Text id of each criterion's name, by number (index 0 unused).
inline constexpr int kCriterionTextIds[] = {0,    5041, 5042, 5043, 5044, 5045, 5046,
                                            5047, 5048, 5053, 5049, 5050, 5051};
inline constexpr int kTextWhite = 10105;
inline constexpr int kTextBlack = 10106;
inline constexpr int kTextBoth = 346;

struct BookImportHooks {
  // Set by the owner to stop the import after the current game or node.
  const std::atomic<bool>* stop = nullptr;
  // (games read, games in the file), every 10 games.
  std::function<void(int, int)> progress;
  // A status-line text (empty: clear it) and, when not -1, a percentage.
  std::function<void(const std::string&, int)> status;
};

// args[0] is the program's name; parsing stops at the count or at a null
// element. error receives the message of the last problem.
int BookToolMain(int argc, const char* const* argv, std::string& error,
                 const BookImportHooks& hooks = {});
int BookToolMain(const std::vector<std::string>& args, std::string& error,
                 const BookImportHooks& hooks = {});

// --- the parts, for the tests ---

// One counted move of the import.
struct ImportNode {
  std::uint16_t word = 0;       // squares and class; the tree bits are set on writing
  std::int32_t bookIndex = -1;  // the node's index in the input book, -1 new
  std::uint32_t counted = 0;    // F: games counted for the chosen colour
  std::uint32_t whiteWins = 0, blackWins = 0, others = 0;
  std::uint8_t side = 0;        // 16 White, 32 Black
  std::int32_t s0 = 0, s1 = 0;  // the criterion's statistics
  ImportNode* firstChild = nullptr;
  ImportNode* parent = nullptr;  // on a first child only
  ImportNode* next = nullptr;
  ImportNode* prev = nullptr;
  std::uint64_t branchWeight = 0;  // the pruning's sum over the node's subtree and later siblings
};

struct ImportSettings {
  int colour = 255;  // 16, 32, 1 for both, 255 none
  int criterion = kCriterionFrequency;
  int depth = 0;
  int minMoves = 1;
};

// A node's value under the settings (0 below the minimum or without games).
double CriterionValue(const ImportNode& node, const ImportSettings& settings);
// The class of a value against the group's largest: 3 from 0.4, 2 from 0.2,
// 1 from 0.1, else 0.
int WeightClassOfRatio(double ratio);

}  // namespace qv
