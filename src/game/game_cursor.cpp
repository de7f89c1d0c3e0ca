#include "game/game_cursor.h"

#include <cctype>
#include <chrono>
#include <sstream>

#include "app/app_state.h"
#include "chess/language.h"
#include "chess/notation.h"
#include "chess/variants.h"
#include "game/engine/engine_player.h"
#include "game/game_services.h"

namespace qv {
namespace {

// Changes of the tree's links, cursor and comments are made under its lock,
// so that a worker copying the main line never sees one half done.
using TreeGuard = std::lock_guard<std::recursive_mutex>;

void FlipSide(GameRecord* game) {
  game->sideToMove = static_cast<std::uint8_t>(OtherSide(game->sideToMove));
}

// Makes the record on the board and flips the side; the record keeps its undo
// data and the new position's key.
void PlayOnBoard(GameRecord* game, MoveRecord& move) {
  MakeMove(move, game->board);
  move.positionHash = PositionHash(game->board);
  FlipSide(game);
}

void TakeOffBoard(GameRecord* game, const MoveRecord& move) {
  UnmakeMove(move, game->board);
  FlipSide(game);
}

// Adds through one of the tree's adding operations: the move is made on the
// board first so that the tree's copy carries its undo data and position key.
template <typename Adder>
MoveRecord* AddWith(GameRecord* game, const MoveRecord* move, const CommentStore* comments,
                    Adder adder) {
  if (game == nullptr || move == nullptr || game->tree == nullptr) return nullptr;
  TreeGuard guard(game->tree->lock);
  MoveRecord played = *move;
  const Board88 before = game->board;
  const std::uint8_t side = game->sideToMove;
  PlayOnBoard(game, played);
  MoveRecord* added = adder(game->tree, &played, comments);
  if (added == nullptr) {
    game->board = before;
    game->sideToMove = side;
    return nullptr;
  }
  // An existing node of the same move was entered: it gets this position's key.
  added->positionHash = played.positionHash;
  added->undoCastling = played.undoCastling;
  added->undoEnPassant = played.undoEnPassant;
  added->capturedSquare = played.capturedSquare;
  added->capturedPiece = played.capturedPiece;
  return added;
}

// Drops that give no check, and in Kriegspiel (offline) every move that takes
// nothing, are not shown: their text is "XX".
bool HiddenVariantMove(const Board88& before, const MoveRecord& move, int side) {
  const int variant = CurrentVariantType();
  if (variant == kKriegspiel)
    return !VariantOnlineGame() && (move.flags & kMoveCapture) == 0 && move.capturedPiece == 0;
  if (variant != kPocketKnight2 && variant != kPocketKnight3 && variant != kCrazyhouse)
    return false;
  if ((move.flags & 0xF0) != kDropFlag) return false;
  Board88 after = before;
  MoveRecord step = move;
  if (move.from == move.to && OnBoard(move.to))
    after[move.to] = static_cast<std::uint8_t>(side | (move.flags & kPromotionKindMask));
  else
    MakeMove(step, after);
  return !IsInCheck(after, OtherSide(side));
}

}  // namespace

// --- adding and removing ---

MoveRecord* AddMove(GameRecord* game, const MoveRecord* move, const CommentStore* comments) {
  return AddWith(game, move, comments, TreeAddMove);
}

bool AddMoveAsVariation(GameRecord* game, const MoveRecord* move, const CommentStore* comments) {
  return AddWith(game, move, comments, TreeAddVariation) != nullptr;
}

bool ReplaceMoveInTree(GameRecord* game, const MoveRecord* move, const CommentStore* comments) {
  if (game == nullptr || move == nullptr || game->tree == nullptr) return false;
  TreeGuard guard(game->tree->lock);
  // The new move stands at the cursor's level: the current move comes off first.
  MoveRecord* current = TreeCurrentMove(game->tree);
  if (current != nullptr) TakeOffBoard(game, *current);
  if (AddWith(game, move, comments, TreeReplaceMove) != nullptr) return true;
  if (current != nullptr) PlayOnBoard(game, *current);
  return false;
}

int UndoAndDeleteMove(GameRecord* game) {
  if (game == nullptr || game->tree == nullptr) return 0;
  TreeGuard guard(game->tree->lock);
  const MoveRecord* current = TreeCurrentMove(game->tree);
  if (current == nullptr) return 0;
  TakeOffBoard(game, *current);
  TreeDeleteCurrent(game->tree);
  return 1;
}

int ClearGameMoves(GameRecord* game) {
  if (game == nullptr) return 0;
  MoveTree* fresh = CreateMoveTree();
  if (fresh == nullptr) return 0;
  DestroyMoveTree(game->tree);
  game->tree = fresh;
  game->board = game->startBoard;
  return 1;
}

// --- cursor ---

MoveRecord* StepForward(GameRecord* game) {
  if (game == nullptr || game->tree == nullptr) return nullptr;
  TreeGuard guard(game->tree->lock);
  MoveRecord* move = TreeGoNext(game->tree);
  if (move != nullptr) PlayOnBoard(game, *move);
  return move;
}

MoveRecord* StepBack(GameRecord* game, bool keepComment) {
  if (game == nullptr || game->tree == nullptr) return nullptr;
  TreeGuard guard(game->tree->lock);
  MoveRecord* move = TreeCurrentMove(game->tree);
  if (move == nullptr) return nullptr;
  TakeOffBoard(game, *move);
  TreeGoBack(game->tree, keepComment);
  return move;
}

bool GoToPly(GameRecord* game, int ply) {
  if (game == nullptr) return false;
  while (CurrentPly(game) > ply && StepBack(game, false) != nullptr) {
  }
  while (CurrentPly(game) < ply && StepForward(game) != nullptr) {
  }
  return true;
}

MoveRecord* SeekPly(GameRecord* game, int ply) {
  GoToPly(game, ply);
  return CurrentMove(game);
}

// --- alternatives ---

int CurrentMoveAlternatives(GameRecord* game) {
  if (game == nullptr) return 0;
  return TreeAlternativesAfterCursor(game->tree);
}

MoveRecord* AlternativeMoveAt(GameRecord* game, int i) {
  return game != nullptr ? TreeAlternativeMove(game->tree, i) : nullptr;
}

MoveRecord* SwitchToAlternative(GameRecord* game, int i) {
  TreeGuard guard(game->tree->lock);
  MoveRecord* current = TreeCurrentMove(game->tree);
  TakeOffBoard(game, *current);
  MoveRecord* chosen = TreeSelectAlternative(game->tree, i);
  // A missing alternative leaves the cursor on the last one there is.
  MoveRecord* now = TreeCurrentMove(game->tree);
  PlayOnBoard(game, *now);
  return chosen;
}

int SelectAlternative(GameRecord* game, int i) {
  if (game == nullptr || TreeCurrentMove(game->tree) == nullptr) return 0;
  if (AlternativeMoveAt(game, i) == nullptr) return 0;
  return SwitchToAlternative(game, i) != nullptr ? 1 : 0;
}

MoveRecord* SwitchVariation(GameRecord* game) {
  if (game == nullptr || game->tree == nullptr) return nullptr;
  TreeGuard guard(game->tree->lock);
  MoveRecord* current = TreeCurrentMove(game->tree);
  if (current == nullptr) return nullptr;
  TakeOffBoard(game, *current);
  MoveRecord* next = TreeRotateAlternatives(game->tree);
  PlayOnBoard(game, *TreeCurrentMove(game->tree));
  return next;
}

int RotateToNextAlternative(GameRecord* game) {
  return SwitchVariation(game) != nullptr ? 1 : 0;
}

// --- questions ---

MoveRecord* CurrentMove(GameRecord* game) {
  return game != nullptr ? TreeCurrentMove(game->tree) : nullptr;
}

MoveRecord* NextTreeMove(GameRecord* game) {
  return game != nullptr ? TreeNextMove(game->tree) : nullptr;
}

MoveRecord* MoveAt(GameRecord* game, int ply) {
  if (game == nullptr || ply < 1) return nullptr;
  return TreeMainLineMove(game->tree, ply);
}

int MoveCount(GameRecord* game) {
  if (game == nullptr) return 0;
  return std::max(TreeMainLineLength(game->tree), 0);
}

int CurrentPly(GameRecord* game) {
  return game != nullptr ? TreeCursorPly(game->tree) : 0;
}

bool HasUnsavedMoves(GameRecord* game) {
  return game != nullptr && game->unsavedMoves && MoveCount(game) > 0;
}

const char* CurrentMoveRemark(GameRecord* game) {
  if (game == nullptr) return nullptr;
  if (const MoveRecord* move = CurrentMove(game))
    return TreeMoveComment(game->tree, move, kCommentOpening);
  const auto& start = game->header.StartComment(kCommentOpening);
  return start ? start->c_str() : nullptr;
}

// --- move lists ---

std::vector<MoveRecord> CopyMainLine(GameRecord* game, int* ply) {
  std::vector<MoveRecord> moves;
  if (game == nullptr || game->tree == nullptr) return moves;
  std::lock_guard<std::recursive_mutex> guard(game->tree->lock);
  if (ply != nullptr) *ply = game->tree->ply;
  for (const MoveTreeNode* node = game->tree->root.firstChild; node != nullptr;
       node = node->firstChild) {
    MoveRecord copy = node->record;
    for (std::uint32_t& id : copy.comment)
      id = 0;
    moves.push_back(copy);
  }
  return moves;
}

bool CopyMoveList(GameRecord* game, MoveRecord* array, int max, int& count, int& ply) {
  count = 0;
  ply = 0;
  if (game == nullptr || game->tree == nullptr) return false;
  std::lock_guard<std::recursive_mutex> guard(game->tree->lock);
  ply = game->tree->ply;
  count = std::max(TreeMainLineLength(game->tree), 0);
  if (count > max || array == nullptr) return false;
  int i = 0;
  for (const MoveTreeNode* node = game->tree->root.firstChild; node != nullptr && i < count;
       node = node->firstChild, ++i) {
    array[i] = node->record;
    for (std::uint32_t& id : array[i].comment)
      id = 0;
  }
  return true;
}

std::unique_ptr<MoveListCopy> DuplicateMoveList(GameRecord* game, int& count) {
  count = 0;
  if (game == nullptr || game->tree == nullptr) return nullptr;
  auto list = std::make_unique<MoveListCopy>();
  std::lock_guard<std::recursive_mutex> guard(game->tree->lock);
  for (const MoveTreeNode* node = game->tree->root.firstChild; node != nullptr;
       node = node->firstChild) {
    std::optional<MoveRecord> copy =
        DuplicateMoveRecord(&node->record, game->tree->comments, list->comments);
    if (!copy) return nullptr;
    list->moves.push_back(*copy);
  }
  count = static_cast<int>(list->moves.size());
  return list;
}

void FreeMoveList(std::unique_ptr<MoveListCopy>& list) {
  list.reset();
}

void MergeMoves(GameRecord* game, const MoveRecord* moves, int count,
                const CommentStore* comments) {
  if (game == nullptr || game->tree == nullptr) return;
  TreeGuard guard(game->tree->lock);
  const int ply = CurrentPly(game);
  GoToPly(game, 0);
  TreeMergeMoves(game->tree, moves, count, comments);
  // The merged line is replayed from the start so that the board follows.
  TreeGoToPly(game->tree, 0);
  game->board = game->startBoard;
  game->sideToMove = game->startSide;
  GoToPly(game, ply);
}

// --- texts ---

std::string MoveTextAt(GameRecord* game, int ply, int style) {
  if (game == nullptr || game->tree == nullptr || ply < 1) return {};
  std::lock_guard<std::recursive_mutex> guard(game->tree->lock);
  // The position before the move, replayed on a copy: the cursor stays.
  Board88 board = game->startBoard;
  int side = game->startSide;
  const MoveTreeNode* node = &game->tree->root;
  for (int i = 1; i < ply; ++i) {
    node = node->firstChild;
    if (node == nullptr) return {};
    MoveRecord step = node->record;
    MakeMove(step, board);
    side = OtherSide(side);
  }
  node = node->firstChild;
  if (node == nullptr) return {};
  MoveRecord* move = node->move;
  if (style == game->notationStyle && move->text[0] != '\0') return move->text;
  const std::string text = MoveToText(board, *move, side, style);
  if (style == game->notationStyle) SetMoveText(*move, text);
  if (HiddenVariantMove(board, *move, side)) {
    SetMoveText(*move, "XX");
    if (style == game->notationStyle) return move->text;
  }
  return text;
}

int CommentOpening(GameRecord* game) {
  if (game == nullptr || !IsStandardStart(game) || !Services().PositionCommentary) return 0;
  int ply = 0;
  const std::vector<MoveRecord> moves = CopyMainLine(game, &ply);
  // The reference book (slot 0) answers for the duration.
  const int previousSlot = Services().CurrentBookSlot ? Services().CurrentBookSlot() : 0;
  if (Services().SelectBookSlot) Services().SelectBookSlot(0);
  const std::string text = Services().PositionCommentary(game->board, game->sideToMove, moves, ply);
  if (Services().SelectBookSlot) Services().SelectBookSlot(previousSlot);
  if (text.empty()) return 0;
  if (MoveRecord* move = CurrentMove(game)) {
    SetGameMoveComment(game, move, text.c_str(), kCommentOpening, false);
    return 1;
  }
  if (ply != 0) return 0;
  game->header.SetStartComment(kCommentOpening, text);
  return 1;
}

// --- move entry ---

bool MoveByClickedSquare(MoveRecord& out, GameRecord* game, int square) {
  if (game == nullptr) return false;
  Board88 board = game->board;
  MoveList moves;
  GenerateLegalMoves(board, moves, game->sideToMove);
  for (const bool byTarget : {true, false}) {
    const MoveRecord* found = nullptr;
    int candidates = 0;
    for (const MoveRecord& move : moves) {
      if ((byTarget ? move.to : move.from) != square) continue;
      // The promotions of one pawn count as one candidate.
      if (found != nullptr && found->from == move.from && found->to == move.to) continue;
      if (found == nullptr) found = &move;
      ++candidates;
    }
    if (candidates == 1) {
      out = *found;
      return true;
    }
  }
  return false;
}

int TypedMoveKey(GameRecord* game, int key, std::string& text, QuickEntryResult& state,
                 MoveRecord& out) {
  if (game == nullptr) return 0;
  Board88 board = game->board;
  MoveList moves;
  GenerateLegalMoves(board, moves, game->sideToMove);
  state = QuickEntryKey(text, key, board, MovesOf(moves), NotationStyle(), true);
  if (state.matchCount != 1 || (key != kKeyEnter && !state.fullMatch)) return 0;
  out = moves[state.firstMatch];
  return 1;
}

bool LegalMoveFromText(MoveRecord& out, const std::string& text, const Board88& board, int side) {
  if (text.empty()) return false;
  std::string wanted;
  for (const char c : text) {
    if (std::string_view("xX.=+/\\()#").find(c) != std::string_view::npos) continue;
    if (wanted.size() >= 19) break;
    wanted.push_back(c);
  }
  for (const char* ep : {"ep", "EP"})
    if (const std::size_t at = wanted.find(ep); at != std::string::npos) wanted.resize(at);
  if (wanted.empty()) return false;

  ScopedNotationLanguage english(kEnglish);
  Board88 work = board;
  MoveList moves;
  GenerateLegalMoves(work, moves, side);
  const std::span<const MoveRecord> list = MovesOf(moves);

  // An engine's coordinate move names the two squares and, for a
  // promotion, the piece (a queen when it names none).
  const auto isFile = [](char c) { return c >= 'a' && c <= 'h'; };
  const auto isRank = [](char c) { return c >= '1' && c <= '8'; };
  if ((wanted.size() == 4 || wanted.size() == 5) && isFile(wanted[0]) && isRank(wanted[1]) &&
      isFile(wanted[2]) && isRank(wanted[3])) {
    const int from = SquareOf('8' - wanted[1], wanted[0] - 'a');
    const int to = SquareOf('8' - wanted[3], wanted[2] - 'a');
    const std::size_t piece = wanted.size() == 5
                                  ? std::string_view("qrbn").find(static_cast<char>(
                                        std::tolower(static_cast<unsigned char>(wanted[4]))))
                                  : 0;
    if (piece != std::string_view::npos) {
      for (const MoveRecord& move : list) {
        if (move.from != from || move.to != to) continue;
        if ((move.flags & kMovePromotion) != 0 &&
            (move.flags & kPromotionKindMask) != static_cast<int>(piece) + 1)
          continue;
        out = move;
        return true;
      }
    }
  }

  StyleOptions options;
  options.promotionMark = 1;
  options.castlingMark = wanted.find("0-0") != std::string::npos ? 2 : 1;
  options.upperPromotion = 1;
  auto pass = [&](int style, const StyleOptions& o) -> bool {
    for (int i = 0; i < static_cast<int>(list.size()); ++i) {
      if (MoveTextInList(work, list, i, style, o) == wanted) {
        out = list[i];
        return true;
      }
    }
    return false;
  };
  if (pass(kStyleLongAlgebraic, options)) return true;
  options.hyphen = 1;
  if (pass(kStyleLongAlgebraic, options)) return true;
  if (pass(kStyleAlgebraic, options)) return true;
  for (int level = 2; level <= 4; ++level) {
    for (int i = 0; i < static_cast<int>(list.size()); ++i) {
      if (MoveTextNoCheck(work, list, i, kStyleAlgebraic, options, level) == wanted) {
        out = list[i];
        return true;
      }
    }
  }
  return false;
}

std::vector<MoveRecord> ParseMoveList(const std::string& text, const Board88& board, int side,
                                      int limit, bool clearOnError) {
  std::vector<MoveRecord> moves;
  Board88 work = board;
  std::istringstream words(text);
  std::string word;
  while (static_cast<int>(moves.size()) < limit && words >> word) {
    // Words are read up to 19 characters; a longer word is no move.
    MoveRecord move;
    if (word.size() > 19 || !LegalMoveFromText(move, word, work, side)) {
      if (clearOnError) moves.clear();
      break;
    }
    MakeMove(move, work);
    side = OtherSide(side);
    moves.push_back(move);
  }
  return moves;
}

// --- engine helpers ---

void MoveToCoord(CoordMove& coord, const MoveRecord& move) {
  coord.fromFile = 'a' + (move.from & 7);
  coord.fromRank = '8' - (move.from >> 4);
  coord.toFile = 'a' + (move.to & 7);
  coord.toRank = '8' - (move.to >> 4);
  const int kind = move.flags & kPromotionKindMask;
  coord.promotion = kind >= 1 && kind <= 4 ? kind : 0;
}

void CoordToMove(MoveRecord& move, const CoordMove& coord) {
  auto square = [](int file, int rank) { return (std::tolower(file) - 'a') + ('8' - rank) * 16; };
  move.from = static_cast<std::uint8_t>(square(coord.fromFile, coord.fromRank));
  move.to = static_cast<std::uint8_t>(square(coord.toFile, coord.toRank));
  if (coord.promotion >= 1 && coord.promotion <= 4)
    move.flags = static_cast<std::uint16_t>(coord.promotion);
}

int EngineSanToCoord(CoordMove& coord, const std::string& text, bool isWhite) {
  GameRecord* game = CurrentGame();
  if (game == nullptr) return 0;
  MoveRecord move;
  if (!LegalMoveFromText(move, text, game->board, isWhite ? kWhite : kBlack)) return 0;
  MoveToCoord(coord, move);
  coord.promotion = (move.flags & kMovePromotion) ? (move.flags & kPromotionKindMask) : 0;
  return 1;
}

int SetEnginePost(EngineSlot* slot, bool on) {
  if (slot == nullptr || IsOwnEngine(slot)) return -1;
  if (slot->connection != nullptr) SendEnginePost(slot->connection, on);
  return 0;
}

int MonitorWindowId(int sideCode) {
  switch (sideCode) {
    case kEngineWhite:
      return 38;
    case kEngineBlack:
      return 37;
    case kEngineMentor:
      return 39;
    default:
      return -1;
  }
}

std::uint32_t EngineHandshakeMinutes() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::minutes>(now).count());
}

}  // namespace qv
