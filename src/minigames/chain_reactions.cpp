#include "minigames/chain_reactions.h"

#include <algorithm>
#include <cstdlib>

#include "app/common_utils.h"
#include "app/users.h"
#include "game/game_record.h"
#include "game/game_services.h"
#include "minigames/mini_game_common.h"
#include "minigames/mini_game_services.h"
#include "minigames/mini_game_worker.h"

namespace qv {
namespace mini_cr {
namespace {

constexpr std::uint8_t kStartPieces[kLevels + 1] = {0,  12, 22, 25, 20, 24, 22, 20, 22, 24, 22,
                                                    20, 20, 20, 20, 22, 22, 20, 22, 22, 22};

// The target of a level before the difficulty factor.
int BaseTarget(int level) {
  if (level == 1) return 8;
  if (level == 2) return 15;
  return (level - 1) * 10;
}

// Pieces per move without a chain, times 100.
int SpawnTable(int level) {
  return level <= 10 ? level * 100 : 1000 + (level - 10) * 50;
}

constexpr int kKingSteps[8] = {-17, -16, -15, -1, 1, 15, 16, 17};
constexpr int kRookSteps[4] = {-16, -1, 1, 16};
constexpr int kBishopSteps[4] = {-17, -15, 15, 17};
constexpr int kKnightSteps[8] = {-33, -31, -18, -14, 14, 18, 31, 33};

bool Empty(const Board88& board, int square) {
  return OnBoard(square) && board[square] == 0;
}

// Every square strictly between from and to on a line of step is empty.
bool LineClear(const Board88& board, int from, int to, int step) {
  for (int square = from + step; square != to; square += step)
    if (!OnBoard(square) || board[square] != 0) return false;
  return true;
}

bool StepAllowed(const Board88& board, int piece, int from, int to) {
  const int dr = RowOf(to) - RowOf(from);
  const int dc = FileOf(to) - FileOf(from);
  const int adr = std::abs(dr);
  const int adc = std::abs(dc);
  const int sr = (dr > 0) - (dr < 0);
  const int sc = (dc > 0) - (dc < 0);
  const bool diagonal = adr == adc && adr > 0;
  const bool straight = (adr == 0) != (adc == 0);
  switch (KindOf(piece)) {
    case kKing:
      return std::max(adr, adc) == 1;
    case kQueen:
      return (diagonal || straight) && LineClear(board, from, to, sr * 16 + sc);
    case kRook:
      return straight && LineClear(board, from, to, sr * 16 + sc);
    case kBishop:
      return diagonal && LineClear(board, from, to, sr * 16 + sc);
    case kKnight:
      return (adr == 1 && adc == 2) || (adr == 2 && adc == 1);
    case kPawn:
      return dc == 0 && dr == (ColourOf(piece) == kBlack ? 1 : -1);
    default:
      return false;
  }
}

}  // namespace

void CRData::Reset() {
  if (Board) ClearBoard(*Board);
  Won = false;
  Lost = false;
  Points = 0;
}

CRLogic::~CRLogic() {
  CRData::DestroyInstance();
  Data = nullptr;
}

void CRLogic::Init() {
  CRData::SetInstance(new CRData);
  Data = CRData::Instance();
  for (int level = 1; level <= kLevels; ++level) {
    StartPieces[level] = kStartPieces[level];
    LevelTarget[level] = BaseTarget(level);
    KnightWeight[level] = level >= 4 ? 0.2f : 0.0f;
    KingWeight[level] = level >= 3 ? 0.2f : 0.0f;
    BishopWeight[level] = level >= 2 ? 0.2f : 0.0f;
    RookWeight[level] = 0.2f;
  }
}

bool CRLogic::Pause(int ms) {
  return Worker == nullptr || Worker->Pause(ms);
}

template <class Call>
void CRLogic::OnView(Call call) {
  if (Worker) {
    Worker->View(call);
  } else if (MiniGameBoard* view = MiniGameView()) {
    call(*view);
  }
}

void CRLogic::StartLevel(int level, Board88& board) {
  if (level < 1 || level > kLevels) return;
  Data->Board = &board;
  Data->Reset();
  Data->Level = static_cast<std::uint8_t>(level);
  Data->ChainedCount = 0;
  const UserRecord* user = MiniGameUser();
  const double factor = 1.0 + (user ? static_cast<double>(user->ChainReactionsDifficulty) : 0.0);
  LevelTarget[level] = static_cast<std::int32_t>(BaseTarget(level) * factor);
  SpawnCount = static_cast<float>(SpawnTable(level)) / 100.0f;
  if (!FirstTutorialLevel) SpawnPieces(StartPieces[level]);
  if (SecondTutorialLevel) ShowHintMoves();
  const Board88 shown = board;
  OnView([shown](MiniGameBoard& view) {
    for (int square = 0; square < 128; ++square)
      if (OnBoard(square) && shown[square] != 0) view.TintPieceByKind(square, true);
  });
}

bool CRLogic::DoMove(int fromColumn, int fromRow, int toColumn, int toRow) {
  if (Data == nullptr || Data->Board == nullptr) return false;
  if (!InBoard(fromColumn, fromRow) || !InBoard(toColumn, toRow)) return false;
  Board88& board = *Data->Board;
  const int from = SquareAt(fromColumn, fromRow);
  const int to = SquareAt(toColumn, toRow);
  const int piece = board[from];
  if (from == to || piece == 0 || board[to] != 0) return false;
  if (!StepAllowed(board, piece, from, to)) return false;

  OnView([from, to](MiniGameBoard& view) { view.TransferPiece(from, to); });
  board[to] = static_cast<std::uint8_t>(piece);
  board[from] = 0;

  const int chained = ChainSize(toColumn, toRow, piece, true);
  const bool uncovered = AnyChain(true);
  if (Worker && Worker->StopRequested()) return true;
  EndTurn(chained <= 2 && !uncovered);
  if (SecondTutorialLevel) ShowHintMoves();
  if (!FirstTutorialLevel && BoardIsEmpty()) SpawnPieces(static_cast<int>(SpawnCount));
  return true;
}

std::vector<int> CRLogic::AttackedSquares(int square, int kind) const {
  Board88 copy = *Data->Board;
  copy[square] = static_cast<std::uint8_t>(kBlack | kind);
  MoveList list;
  std::uint16_t count = 0;
  GenerateSideMoves(copy, list, count, kBlack);
  std::vector<int> squares;
  for (int i = 0; i < count; ++i) {
    // Only the virtual piece connects; a tutorial's own black men do not.
    if (list[i].from != square) continue;
    if (std::find(squares.begin(), squares.end(), list[i].to) == squares.end())
      squares.push_back(list[i].to);
  }
  return squares;
}

int CRLogic::ChainSize(int column, int row, int piece, bool animate) {
  if (!InBoard(column, row)) return 0;
  Board88& board = *Data->Board;
  const int square = SquareAt(column, row);
  const int kind = KindOf(piece);
  auto sameKind = [&board, kind](int target) {
    return board[target] != 0 && KindOf(board[target]) == kind;
  };
  std::vector<int> chain{square};
  for (int target : AttackedSquares(square, kind))
    if (sameKind(target)) chain.push_back(target);
  if (!animate || chain.size() < 3) return static_cast<int>(chain.size());

  Connections.clear();
  for (std::size_t i = 1; i < chain.size(); ++i)
    Connections.push_back({static_cast<std::uint8_t>(square), static_cast<std::uint8_t>(chain[i]),
                           PointUnit * (i <= 2 ? 2 : 3),
                           i <= 2 ? kArrowChainNear : kArrowChainFar});
  Connections.push_back({static_cast<std::uint8_t>(square), static_cast<std::uint8_t>(square),
                         PointUnit * 2, kArrowChainNear});

  // Extension waves: pieces of the kind that the chain's pieces attack join it.
  std::vector<int> frontier = chain;
  for (int wave = 0; wave < 10 && !frontier.empty(); ++wave) {
    std::vector<int> next;
    for (int from : frontier) {
      for (int target : AttackedSquares(from, KindOf(board[from]))) {
        if (!sameKind(target) || std::find(chain.begin(), chain.end(), target) != chain.end())
          continue;
        Connections.push_back({static_cast<std::uint8_t>(from), static_cast<std::uint8_t>(target),
                               PointUnit * (Connections.size() >= 3 ? 3 : 2), kArrowChainFar});
        next.push_back(target);
      }
    }
    chain.insert(chain.end(), next.begin(), next.end());
    frontier = std::move(next);
  }
  Data->ChainedCount += static_cast<std::uint32_t>(chain.size());

  const std::vector<CRConnection> records = Connections;
  if (Worker) {
    Worker->Main([] {
      if (Services().StopVoice) Services().StopVoice();
    });
  } else if (Services().StopVoice) {
    Services().StopVoice();
  }
  OnView([records](MiniGameBoard& view) {
    for (const CRConnection& c : records)
      if (c.from != c.to) view.AddArrow(c.from, c.to, c.colour, false);
  });
  const int sound = records.size() <= 3 ? static_cast<int>(records.size()) - 2 : 4;
  const std::string file = "CR_Connection" + std::to_string(sound) + ".wav";
  if (!Pause(20)) return static_cast<int>(chain.size());
  if (Worker)
    Worker->Main([file] { PlayMiniGameSound(file, 0.5); });
  else
    PlayMiniGameSound(file, 0.5);
  if (!Pause(2000)) return static_cast<int>(chain.size());

  for (int removed : chain)
    board[removed] = 0;
  OnView([chain](MiniGameBoard& view) {
    for (int removed : chain) {
      view.TintPieceByKind(removed, false);
      view.RemovePiece(removed);
    }
  });
  for (const CRConnection& c : records)
    Data->Points += c.value;
  for (int pass = 0; pass < 3; ++pass) {
    OnView([records, pass](MiniGameBoard& view) {
      for (const CRConnection& c : records) {
        view.SetSquareLabel(c.to, std::to_string(c.value));
        view.SetMarkA(c.to, (c.value / 7 - 1 == 1 ? 11 : 17) - pass);
      }
    });
    if (!Pause(20)) return static_cast<int>(chain.size());
  }
  if (!Pause(1500)) return static_cast<int>(chain.size());
  OnView([records](MiniGameBoard& view) {
    for (const CRConnection& c : records)
      view.SetMarkA(c.to, 1);
    view.ClearSquareLabels();
    view.ClearArrows();
  });
  return static_cast<int>(chain.size());
}

bool CRLogic::AnyChain(bool animate) {
  Board88& board = *Data->Board;
  bool any = false;
  bool found = true;
  while (found) {
    found = false;
    for (int row = 0; row < 8; ++row) {
      for (int column = 0; column < 8; ++column) {
        const int piece = board[SquareAt(column, row)];
        if (piece == 0) continue;
        if (ChainSize(column, row, piece, animate) > 2) {
          found = true;
          if (!animate) return true;
        }
        if (Worker && Worker->StopRequested()) return any || found;
      }
    }
    any = any || found;
    // Removing chains can uncover more: look again until a pass finds none.
    if (!animate) break;
  }
  return any;
}

void CRLogic::SpawnPieces(int count) {
  Board88& board = *Data->Board;
  int empty = 0;
  for (int row = 0; row < 8; ++row)
    for (int column = 0; column < 8; ++column)
      if (board[SquareAt(column, row)] == 0) ++empty;
  count = std::min({count, static_cast<int>(MaxSpawn), empty});
  const int level = Data->Level;
  // Whether a White piece of the kind may stand on the empty square: it makes
  // no chain there and uncovers none.
  auto fits = [&](int column, int row, int kind) {
    const int square = SquareAt(column, row);
    const int piece = kWhite | kind;
    if (ChainSize(column, row, piece, false) >= 3) return false;
    board[square] = static_cast<std::uint8_t>(piece);
    if (AnyChain(false)) {
      board[square] = 0;
      return false;
    }
    return true;
  };
  placed_.clear();
  for (int attempt = 0; attempt < 2000 && count > 0; ++attempt) {
    const int column = RandomBelow(8);
    const int row = RandomBelow(8);
    if (board[SquareAt(column, row)] != 0) continue;
    const float r = static_cast<float>(RandomBelow(1000));
    int kind = kQueen;
    float bound = 1000.0f * KnightWeight[level];
    if (r < bound) {
      kind = kKnight;
    } else if (r < (bound += 1000.0f * KingWeight[level])) {
      kind = kKing;
    } else if (r < (bound += 1000.0f * BishopWeight[level])) {
      kind = kBishop;
    } else if (r < (bound += 1000.0f * RookWeight[level])) {
      kind = kRook;
    }
    if (!fits(column, row, kind)) continue;
    placed_.push_back(SquareAt(column, row));
    --count;
  }
  static constexpr int kSweepKinds[5] = {kKnight, kKing, kBishop, kRook, kQueen};
  const int firstKind = level <= 1 ? 3 : level == 2 ? 2 : level == 3 ? 1 : 0;
  for (int row = 0; row < 8 && count > 0; ++row) {
    for (int column = 0; column < 8 && count > 0; ++column) {
      if (board[SquareAt(column, row)] != 0) continue;
      for (int k = firstKind; k < 5; ++k) {
        if (fits(column, row, kSweepKinds[k])) {
          placed_.push_back(SquareAt(column, row));
          --count;
          break;
        }
      }
    }
  }
  if (!Pause(500)) return;
  std::vector<std::pair<int, int>> shown;
  for (int square : placed_)
    shown.emplace_back(square, board[square]);
  const Board88 all = board;
  OnView([shown, all](MiniGameBoard& view) {
    for (const auto& [square, piece] : shown)
      view.SetPiece(square, piece);
    for (int square = 0; square < 128; ++square)
      if (OnBoard(square) && all[square] != 0) view.TintPieceByKind(square, true);
  });
}

void CRLogic::EndTurn(bool noChain) {
  if (Data->ChainedCount >= static_cast<std::uint32_t>(LevelTarget[Data->Level]))
    Data->Won = true;
  else if (noChain && !FirstTutorialLevel)
    SpawnPieces(static_cast<int>(SpawnCount));
  // The first tutorial level lays out each stage only once the move is over:
  // a chain that empties the board between two stages loses nothing, the
  // game judges the next stage's layout instead.
  if (!FirstTutorialLevel && !CanAnyPieceMove()) Data->Lost = true;
}

bool CRLogic::CanAnyPieceMove() const {
  return CanAnyPieceMove(*Data->Board);
}

bool CRLogic::CanAnyPieceMove(const Board88& board) const {
  for (int square = 0; square < 128; ++square) {
    if (!OnBoard(square) || board[square] == 0) continue;
    const int piece = board[square];
    auto anyEmpty = [&](const int* steps, int n) {
      for (int i = 0; i < n; ++i)
        if (Empty(board, square + steps[i])) return true;
      return false;
    };
    switch (KindOf(piece)) {
      case kKing:
      case kQueen:
        if (anyEmpty(kKingSteps, 8)) return true;
        break;
      case kRook:
        if (anyEmpty(kRookSteps, 4)) return true;
        break;
      case kBishop:
        if (anyEmpty(kBishopSteps, 4)) return true;
        break;
      case kKnight:
        if (anyEmpty(kKnightSteps, 8)) return true;
        break;
      case kPawn:
        if (Empty(board, square + (ColourOf(piece) == kBlack ? 16 : -16))) return true;
        break;
      default:
        break;
    }
  }
  return false;
}

bool CRLogic::BoardIsEmpty() const {
  const Board88& board = *Data->Board;
  for (int square = 0; square < 128; ++square)
    if (OnBoard(square) && board[square] != 0) return false;
  return true;
}

void CRLogic::ShowHintMoves() {
  Board88& board = *Data->Board;
  OnView([](MiniGameBoard& view) {
    view.ClearArrows();
    view.ClearHighlights();
  });
  Board88 copy = board;
  MoveList list;
  std::uint16_t count = 0;
  GenerateSideMoves(copy, list, count, kWhite);
  std::vector<std::pair<int, int>> marked;
  for (int i = 0; i < count; ++i) {
    const int from = list[i].from;
    const int to = list[i].to;
    const int piece = board[from];
    if (piece == 0 || board[to] != 0) continue;
    board[from] = 0;
    bool chains = ChainSize(FileOf(to), RowOf(to), piece, false) > 2;
    if (!chains) {
      board[to] = static_cast<std::uint8_t>(piece);
      chains = AnyChain(false);
      board[to] = 0;
    }
    board[from] = static_cast<std::uint8_t>(piece);
    if (chains) marked.emplace_back(from, to);
  }
  const Board88 shown = board;
  OnView([marked, shown](MiniGameBoard& view) {
    for (const auto& [from, to] : marked) {
      view.Highlight(from, kMiniGameHighlightFrom);
      view.Highlight(to, kMiniGameHighlightTo);
      view.AddArrow(from, to, kArrowHint, KindOf(shown[from]) == kKnight);
    }
  });
}

std::int32_t CRLogic::TargetOfLevel() const {
  return Data ? LevelTarget[Data->Level] : 0;
}

}  // namespace mini_cr

MiniGameWorker& ChainReactionsWorker() {
  static MiniGameWorker worker;
  return worker;
}

bool ChainReactionsBusy() {
  return ChainReactionsWorker().Busy();
}

namespace {

mini_cr::CRLogic& Logic() {
  if (!mini_cr::CRLogic::Exists()) mini_cr::CRLogic::SetInstance(new mini_cr::CRLogic);
  return *mini_cr::CRLogic::Instance();
}

}  // namespace

ChainReactions::ChainReactions(int level, bool tutorial)
    : Level(std::clamp(level, 1, mini_cr::kLevels)), Tutorial(tutorial) {}

int ChainReactions::SetupLevel(Board88& board, bool tutorial) {
  Tutorial = tutorial;
  mini_cr::CRLogic& logic = Logic();
  logic.Worker = nullptr;
  logic.FirstTutorialLevel = Tutorial && Level == 1;
  logic.SecondTutorialLevel = Tutorial && Level == 2;
  work_ = board;
  if (logic.FirstTutorialLevel) {
    TutorialState = LoadGameTutorial(1, kMiniGameChainReactions);
    NextGameStage(TutorialState, work_);
  }
  logic.StartLevel(Level, work_);
  if (logic.FirstTutorialLevel) ApplyGameStage(TutorialState, work_);
  board = work_;
  UpdateInfoPanel();
  if (GameRecord* game = MiniGameRecord()) game->result = kLevelPlaying;
  return 0;
}

int ChainReactions::OnMove(GameRecord* game, const MoveRecord& move) {
  if (game == nullptr || game->result != kLevelPlaying) return 0;
  // One move at a time: a move while the last one still plays out is dropped.
  if (ChainReactionsBusy()) return 0;
  mini_cr::CRLogic& logic = Logic();
  if (logic.FirstTutorialLevel && !IsTutorialMove(TutorialState, move)) {
    ApplyGameStage(TutorialState, game->board);
    return 0;
  }
  work_ = game->board;
  logic.Data->Board = &work_;
  MiniGameWorker& worker = ChainReactionsWorker();
  logic.Worker = &worker;
  const int from = move.from;
  const int to = move.to;
  worker.Start([this, &logic, &worker, from, to] {
    logic.DoMove(FileOf(from), RowOf(from), FileOf(to), RowOf(to));
    if (worker.StopRequested()) return;
    const bool won = logic.Data->Won;
    const bool lost = logic.Data->Lost;
    const Board88 after = work_;
    worker.Finish([this, &logic, won, lost, after] {
      logic.Worker = nullptr;
      GameRecord* current = MiniGameRecord();
      if (current == nullptr) return;
      current->board = after;
      UpdateInfoPanel();
      if (won) current->result = kLevelWon;
      if (lost) current->result = kLevelLost;
      if (logic.FirstTutorialLevel) {
        NextGameStage(TutorialState, current->board);
        // Lost only when the stage now laid out leaves nothing to move.
        if (!won && !logic.CanAnyPieceMove(current->board)) current->result = kLevelLost;
      }
    });
  });
  return 0;
}

void ChainReactions::CheckEnd() {
  if (ChainReactionsBusy()) return;
  GameRecord* game = MiniGameRecord();
  UserRecord* user = MiniGameUser();
  if (game == nullptr || user == nullptr || game->result == kLevelResultShown) return;
  if (game->result == kLevelWon) {
    game->result = kLevelResultShown;
    if (!Tutorial) user->ChainReactionsLevel = std::min(user->ChainReactionsLevel + 1, 21);
    OpenResult(kMiniGameChainReactions, kMiniGameVictory);
    PlayMiniGameSound("GameOverWithSuccess.wav", 0.3);
  } else if (game->result == kLevelLost) {
    game->result = kLevelResultShown;
    OpenResult(kMiniGameChainReactions, kMiniGameDefeat);
    PlayMiniGameSound("GameOverWithFailure.wav", 0.3);
  } else if (BoardFull(game->board)) {
    game->result = kLevelLost;
  }
}

void ChainReactions::UpdateInfoPanel() {
  const mini_cr::CRLogic* logic = mini_cr::CRLogic::Instance();
  if (logic == nullptr || logic->Data == nullptr) return;
  InfoLevel(logic->Data->Level);
  InfoRow(1,
          "Chained:", Ratio(static_cast<int>(logic->Data->ChainedCount), logic->TargetOfLevel()));
  InfoRow(2, "Points:", std::to_string(logic->Data->Points));
  InfoRow(3, "", "");
}

}  // namespace qv
