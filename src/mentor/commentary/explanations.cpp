/*
 * Explains the legal moves of one prepared position, building each text when it is first asked for
 * and keeping it. PrepareMoveExplanations has to run first: it stores the board, its legal moves
 * and its tactical map, and the other cache functions take their indexes from that move list.
 * MoveExplanation joins a move's notation with a book comment or, failing that, with what
 * ExplainMove finds in the move's features. FindMoveByText turns typed squares into an index of
 * the same list. ExplainMove itself works on its arguments alone and leaves the cache untouched.
 */
#include "mentor/commentary/explanations.h"

#include <algorithm>
#include <optional>

#include "chess/notation.h"
#include "mentor/commentary/book_services.h"
#include "mentor/commentary/message_table.h"
#include "mentor/commentary/move_words.h"
#include "mentor/commentary/tactical_map.h"
#include "platform/gui_thread.h"

namespace qv {
namespace {

// Slots for every index a move list can have.
constexpr int kExplanationSlots = 512;

// The texts run parallel to moves: texts[i] belongs to moves[i], and nullopt means not computed
// yet. The map describes the prepared position, while after is working space that is handed to
// BuildMoveFeatures anew for each move.
struct ExplanationCache {
  Board88 board;
  int side = kWhite;
  MoveList moves;
  TacticalMap map;
  TacticalMap after;
  std::vector<std::optional<std::string>> texts;
};

// The coach report's list of explained moves: the GUI thread's alone
// (checked in the check build); the annotator's threads never reach it.
ExplanationCache& Cache() {
  QV_ASSERT_GUI_THREAD();
  static ExplanationCache cache;
  return cache;
}

// The words of the pieces on the squares (the position after the move),
// joined as a list.
std::string PieceList(const Board88& after, const std::uint8_t* squares, int n) {
  std::string words;
  for (int i = 0; i < n; ++i) {
    // Squares off the board or empty after the move name no piece and are passed over.
    if (!OnBoard(squares[i]) || after[squares[i]] == 0) continue;
    ListConnector(i + 1, n, false, 5, words);
    words += CommentaryText(kRowPiece, KindOf(after[squares[i]]), 1);
  }
  return words;
}

std::string Filled(int id, int key1, int key2, const std::string& fill) {
  return FillRow(CommentaryText(id, key1, key2), fill);
}

}  // namespace

void ExplainMove(const Board88& board, int /*side*/, const MoveRecord& move, const MoveFeatures& f,
                 std::string& out) {
  // The order of the tests is the ranking: the first match decides the text and later findings go
  // unmentioned. Mate, stalemate and a mate threat come before the board copy because their texts
  // name no pieces.
  if (f.mates) {
    out += CommentaryText(kRowExplainMate, 0, 0);
    return;
  }
  if (f.stalemates) {
    out += CommentaryText(kRowExplainStalemate, 0, 0);
    return;
  }
  if (f.mateThreat) {
    out += CommentaryText(kRowExplainMateThreat, 0, 0);
    return;
  }
  Board88 after = board;
  MoveRecord played = move;
  // MakeMove writes undo data into the record and changes the board, so both are copies. With a
  // square off the board the move is not played, and after stays the position before it.
  if (OnBoard(move.from) && OnBoard(move.to)) MakeMove(played, after);
  const int targets = f.threatTargetCount;
  // Two or more targets outrank even a check, while a single target waits further down the chain.
  // Here the number of targets is the first key: attacking three pieces asks for key 3.
  if (targets >= 2) {
    out +=
        Filled(kRowExplainThreats, targets, 1, PieceList(after, f.threatTargets.data(), targets));
    return;
  }
  std::string text;
  if (f.skewers.count > 0) {
    text = Filled(kRowExplainSkewer, 0, 0,
                  PieceList(after, f.skewers.squares.data(), f.skewers.count));
  } else if ((move.flags & (kMoveCheck | kMoveMate)) != 0) {
    // A check that answers a check is named before a discovered one when both hold, and the plain
    // check text is the fallback.
    text = CommentaryText(f.checkAgainstCheck ? kRowExplainCheckAgainstCheck
                          : f.discoveredCheck ? kRowExplainDiscoveredCheck
                                              : kRowExplainCheck,
                          0, 0);
  } else if (f.trapped.count > 0) {
    text = Filled(kRowExplainTrapped, 0, 0,
                  PieceList(after, f.trapped.squares.data(), f.trapped.count));
  } else if (f.pinsNoFreeMove.count > 0) {
    text = Filled(kRowExplainPinNoFreeMove, 0, 0,
                  PieceList(after, f.pinsNoFreeMove.squares.data(), f.pinsNoFreeMove.count));
  } else if (f.pinsFreeMove.count > 0) {
    text = Filled(kRowExplainPinFreeMove, 0, 0,
                  PieceList(after, f.pinsFreeMove.squares.data(), f.pinsFreeMove.count));
  } else if (targets == 1) {
    // The clamp keeps the second key within 1 to 7.
    text = Filled(kRowExplainThreats, 1, std::clamp<int>(f.threatAttackers[0], 1, 7),
                  PieceList(after, f.threatTargets.data(), 1));
  } else if (f.unpinnedOwn.count > 0) {
    text = Filled(kRowExplainUnpinned, 0, 0,
                  PieceList(after, f.unpinnedOwn.squares.data(), f.unpinnedOwn.count));
  } else if (f.saved.count > 0) {
    text = Filled(kRowExplainSaved, 0, 0, PieceList(after, f.saved.squares.data(), f.saved.count));
  } else if (f.movedToDefended) {
    text = CommentaryText(kRowExplainMovedToDefended, 0, 0);
  } else if (f.movedToSafety) {
    text =
        CommentaryText(kRowExplainMovedToSafety, OnBoard(move.to) ? KindOf(after[move.to]) : 0, 0);
  } else if (f.promotionReady != kNoSquare) {
    text = CommentaryText(kRowExplainPromotionReady, 0, 0);
  } else if (f.newPassed.count > 0) {
    text = CommentaryText(kRowExplainNewPassed, f.newPassed.count > 1 ? 1 : 0, 0);
  } else if (f.enemyIsolated.count > 0) {
    text = CommentaryText(kRowExplainEnemyIsolated, f.enemyIsolated.count > 1 ? 1 : 0, 0);
  } else if (f.promotionStopped != kNoSquare) {
    text = CommentaryText(kRowExplainPromotionStopped, 0, 0);
  } else if (f.onlyOpenFile) {
    text = CommentaryText(kRowExplainOnlyOpenFile, 0, 0);
  } else if (f.blockadedPawn != kNoSquare) {
    text = CommentaryText(kRowExplainBlockade, 0, 0);
  } else if (f.rookBehindPasser != kNoSquare) {
    text = CommentaryText(kRowExplainRookBehindPasser, 0, 0);
  } else if (f.ownShortCastleOpened || f.ownLongCastleOpened) {
    text = CommentaryText(kRowExplainCastleOpened, 0, 0);
  } else if (f.enemyShortCastleClosed || f.enemyLongCastleClosed) {
    text = CommentaryText(kRowExplainCastleClosed, 0, 0);
  } else if (f.fianchetto) {
    text = CommentaryText(kRowExplainFianchetto, 0, 0);
  } else if ((move.flags & kMoveEnPassant) != 0) {
    text = CommentaryText(kRowExplainEnPassant, 0, 0);
  }
  out += text;
}

void PrepareMoveExplanations(const Board88& board, int side) {
  ExplanationCache& cache = Cache();
  // The old texts must go together with the old moves, since an index would otherwise answer for a
  // move of the former position.
  cache.texts.assign(kExplanationSlots, std::nullopt);
  cache.board = board;
  cache.side = side;
  // The generator takes a board it may change, so it gets a copy and the caller's board stays as
  // it was.
  Board88 work = board;
  GenerateLegalMoves(work, cache.moves, side);
  BuildTacticalMap(board, side, cache.map);
}

int ExplanationMoveCount() {
  return Cache().moves.count;
}

std::string MoveExplanation(int moveIndex, std::vector<MoveRecord>& moves, int plyCount,
                            bool useBook, int style) {
  ExplanationCache& cache = Cache();
  // Before the first PrepareMoveExplanations texts is empty, so the size test also turns away a
  // call that comes too early.
  if (moveIndex < 0 || moveIndex >= cache.moves.count || plyCount < 0 ||
      moveIndex >= static_cast<int>(cache.texts.size()))
    return {};
  std::optional<std::string>& slot = cache.texts[static_cast<std::size_t>(moveIndex)];
  // A kept text wins over the arguments: style and useBook count on the first call for a move,
  // until the slots are emptied again. This path does not write the move into moves either.
  if (slot) return *slot;
  const MoveRecord& move = cache.moves[moveIndex];
  // The list only grows here: with plyCount 10 and 10 entries it becomes 11 long, and entries
  // after plyCount are kept.
  if (static_cast<int>(moves.size()) <= plyCount)
    moves.resize(static_cast<std::size_t>(plyCount) + 1);
  moves[static_cast<std::size_t>(plyCount)] = move;

  std::string explanation;
  std::string comment, name;
  // The handle has to live as long as book, which is a reference through it.
  const auto held = CommentaryBook();
  const CommentaryBookServices& book = *held;
  // The length is plyCount + 1 because the looked-up line includes the move just written.
  if (useBook && book.lookupLine && book.lookupLine(moves.data(), plyCount + 1, comment, name)) {
    if (comment.empty())
      explanation = CommentaryText(kRowBookMoveNoComment, 0, 0);
    else
      explanation = name.empty() ? comment : name + " " + comment;
  }
  if (explanation.empty()) {
    MoveFeatures features;
    BuildMoveFeatures(cache.board, move, cache.map, cache.after, features);
    ExplainMove(cache.board, cache.side, move, features, explanation);
  }
  std::string text =
      MoveTextInList(cache.board, MovesOf(cache.moves), moveIndex, style, StyleOptionsOf(style));
  text += '\t';
  text += explanation;
  // Stripping comes after the joining, so commands from the notation, the book and the message
  // rows all go before the text is kept.
  StripBraceCommands(text);
  slot = text;
  return text;
}

void FreeMoveExplanations() {
  // Only the texts are dropped. The moves and the map stay, so the same indexes remain valid and
  // the texts are computed again on request.
  Cache().texts.assign(kExplanationSlots, std::nullopt);
}

int FindMoveByText(std::string_view text) {
  if (text.size() < 4) return -1;
  auto file = [](char c) {
    const char lower = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return lower >= 'a' && lower <= 'h' ? lower - 'a' : -1;
  };
  auto rank = [](char c) { return c >= '1' && c <= '8' ? c - '1' : -1; };
  const int fromFile = file(text[0]), fromRank = rank(text[1]);
  const int toFile = file(text[2]), toRank = rank(text[3]);
  if (fromFile < 0 || fromRank < 0 || toFile < 0 || toRank < 0) return -1;
  // Rows count down from the eighth rank: "e7" gives file 4 and rank 6, hence row 7 - 6 = 1.
  const int from = SquareOf(7 - fromRank, fromFile);
  const int to = SquareOf(7 - toRank, toFile);
  const char letter = text.size() > 4 ? text[4] : '\0';
  int promotion = 0;
  switch (letter) {
    case 'q':
    case 'Q':
    case ' ':
    case '\t':
    case '\0':
      promotion = kQueen;
      break;
    case 'r':
    case 'R':
      promotion = kRook;
      break;
    case 'b':
    case 'B':
      promotion = kBishop;
      break;
    case 'n':
    case 'N':
      promotion = kKnight;
      break;
    default:
      // An unknown letter is not refused at once: -1 matches no promotion, yet an ordinary move
      // with the same squares is still found.
      promotion = -1;
      break;
  }
  const ExplanationCache& cache = Cache();
  for (int i = 0; i < cache.moves.count; ++i) {
    const MoveRecord& move = cache.moves[i];
    if (move.from != from || move.to != to) continue;
    // The four promotions of a pawn share origin and destination, so the piece kind in the flags
    // tells them apart.
    if ((move.flags & kMovePromotion) != 0 && (move.flags & kPromotionKindMask) != promotion)
      continue;
    return i;
  }
  return -1;
}

}  // namespace qv
