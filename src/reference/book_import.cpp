#include "reference/book_import.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <new>
#include <type_traits>

#include "app/text_table.h"
#include "chess/board.h"
#include "chess/files/game_text_reader.h"
#include "chess/files/pgn_index.h"
#include "chess/language.h"
#include "platform/native_path.h"
#include "reference/book_editor_model.h"
#include "reference/opening_book.h"

namespace qv {

namespace {

// Status texts.
constexpr int kTextCannotLoadBook = 281;  // "Unable to load book data file %s\n"
constexpr int kTextGameError = 284;       // "Error #%d on line %d at character %d\n%s\n"
constexpr int kTextCancelled = 285;       // "PGN Import Cancelled"
constexpr int kTextDeleting = 1141;
constexpr int kTextSaving = 1142;
constexpr int kTextCountingFirst = 1143;
constexpr int kTextCountingSecond = 1144;
constexpr int kTextWeighing = 1145;
constexpr int kTextFreeing = 1146;
constexpr int kTextImported = 1147;

// Arguments longer than this are refused, as are paths longer than 259.
constexpr std::size_t kMaxArgument = 267;
constexpr std::size_t kMaxPath = 259;
// Statistics look at no fewer plies than this.
constexpr int kStatisticPlies = 20;
constexpr std::uint16_t kSquareBits = 0x3F3F;

std::string Format(int id, ...) {
  const std::string format = LoadText(id);
  va_list args;
  va_start(args, id);
  va_list again;
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format.c_str(), args);
  va_end(args);
  std::string out(static_cast<std::size_t>(std::max(length, 0)), '\0');
  std::vsnprintf(out.data(), out.size() + 1, format.c_str(), again);
  va_end(again);
  return out;
}

// Nodes come from large blocks that are all freed together. A block's
// memory is taken as it stands and each node made where it is handed out, so
// that only the nodes in use are ever touched.
class NodePool {
 public:
  static constexpr std::size_t kBlock = 65536;
  static_assert(std::is_trivially_destructible_v<ImportNode>);
  ImportNode* New() {
    if (used_ == kBlock || blocks_.empty()) {
      blocks_.push_back(std::make_unique_for_overwrite<std::byte[]>(kBlock * sizeof(ImportNode)));
      used_ = 0;
    }
    return new (blocks_.back().get() + sizeof(ImportNode) * used_++) ImportNode();
  }

 private:
  std::vector<std::unique_ptr<std::byte[]>> blocks_;
  std::size_t used_ = 0;
};

struct GameStats {
  int plies = 0;
  int captures = 0;
  // Per side: index 0 Black, 1 White.
  int knight[2] = {}, queen[2] = {}, pawn[2] = {}, gambit[2] = {};
};

int PieceValue(int kind) {
  switch (kind) {
    case kQueen:
      return 9;
    case kRook:
      return 5;
    case kBishop:
    case kKnight:
      return 3;
    case kPawn:
      return 1;
    default:
      return 0;
  }
}

GameStats GatherStatistics(const std::vector<MoveRecord>& moves, int depth) {
  GameStats stats;
  stats.plies = static_cast<int>(moves.size());
  const int plies = std::min(static_cast<int>(moves.size()), std::max(depth, kStatisticPlies));
  Board88 board;
  SetInitialPosition(board);
  int side = kWhite;
  int balance = 0;  // White's material lead
  for (int ply = 0; ply < plies; ++ply) {
    MoveRecord move = moves[static_cast<std::size_t>(ply)];
    const int mover = side == kWhite ? 1 : 0;
    const int kind = KindOf(board[move.from]);
    const int captured = (move.flags & kMoveEnPassant) != 0 ? kPawn
                         : board[move.to] != 0              ? KindOf(board[move.to])
                                                            : -1;
    if (captured >= 0) {
      balance += side == kWhite ? PieceValue(captured) : -PieceValue(captured);
      if (ply < 10) ++stats.captures;
    }
    if (ply < 15) {
      if (kind == kKnight) stats.knight[mover] += 15 - ply;
      if (kind == kQueen) stats.queen[mover] += 15 - ply;
      if (kind == kPawn) stats.pawn[mover] += 15 - ply;
      if (side == kWhite && balance < 0) stats.gambit[1] += -balance;
      if (side == kBlack && balance > 0) stats.gambit[0] += balance;
    }
    MakeMove(move, board);
    side = OtherSide(side);
  }
  return stats;
}

class Importer {
 public:
  Importer(const ImportSettings& settings, const BookImportHooks& hooks, std::string& error)
      : settings_(settings), hooks_(hooks), error_(error) {
    root_ = pool_.New();
  }

  int Run(const std::string& inBook, const std::string& outBook, const std::string& pgn,
          bool deleteZero);

 private:
  bool Stopped() {
    if (hooks_.stop == nullptr || !hooks_.stop->load(std::memory_order_relaxed)) return false;
    error_ = LoadText(kTextCancelled);
    return true;
  }
  void Status(const std::string& text, int percent = -1) {
    if (hooks_.status) hooks_.status(text, percent);
  }
  bool CopyInputBook(const BookFileModel& model);
  void AppendChild(ImportNode* parent, ImportNode* child, ImportNode*& last);
  void EnterGame(const std::vector<MoveRecord>& moves, int result);
  void Count(ImportNode* node, int side, int result, const GameStats& stats);
  std::vector<ImportNode*> PreOrder() const;
  bool AssignWeights(std::size_t total);
  bool DeleteZeroWeightBranches(std::size_t total);
  bool Write(const std::string& path);

  ImportSettings settings_;
  const BookImportHooks& hooks_;
  std::string& error_;
  NodePool pool_;
  ImportNode* root_ = nullptr;
  BookTextStore inputTexts_;
  std::size_t nodes_ = 0;  // below the root
};

void Importer::AppendChild(ImportNode* parent, ImportNode* child, ImportNode*& last) {
  if (last == nullptr) {
    parent->firstChild = child;
    child->parent = parent;
  } else {
    last->next = child;
    child->prev = last;
  }
  last = child;
}

bool Importer::CopyInputBook(const BookFileModel& model) {
  // The parents whose children are still to come, with their last child.
  struct Open {
    ImportNode* parent;
    ImportNode* last;
    std::uint8_t side;
  };
  std::vector<Open> open{{root_, nullptr, kWhite}};
  for (std::size_t i = 0; i < model.words.size() && !open.empty(); ++i) {
    const std::uint16_t word = model.words[i];
    Open& frame = open.back();
    ImportNode* node = pool_.New();
    ++nodes_;
    node->word = static_cast<std::uint16_t>(word & ~(kBookLastSibling | kBookLeaf));
    node->bookIndex = static_cast<std::int32_t>(i);
    node->side = frame.side;
    AppendChild(frame.parent, node, frame.last);
    const auto childSide = static_cast<std::uint8_t>(OtherSide(frame.side));
    if ((word & kBookLastSibling) != 0) open.pop_back();
    if ((word & kBookLeaf) == 0) open.push_back(Open{node, nullptr, childSide});
  }
  return true;
}

void Importer::Count(ImportNode* node, int side, int result, const GameStats& stats) {
  node->side = static_cast<std::uint8_t>(side);
  if (settings_.colour == side || settings_.colour == 1) ++node->counted;
  if (result == kImportWhiteWon)
    ++node->whiteWins;
  else if (result == kImportBlackWon)
    ++node->blackWins;
  else
    ++node->others;
  switch (settings_.criterion) {
    case kCriterionLongGames:
    case kCriterionShortGames:
      node->s0 += stats.plies;
      break;
    case kCriterionCaptures:
    case kCriterionLowCapture:
      node->s0 += stats.captures;
      break;
    case kCriterionKnightMoves:
      node->s0 += stats.knight[0];
      node->s1 += stats.knight[1];
      break;
    case kCriterionQueenMoves:
      node->s0 += stats.queen[0];
      node->s1 += stats.queen[1];
      break;
    case kCriterionPawnMoves:
      node->s0 += stats.pawn[0];
      node->s1 += stats.pawn[1];
      break;
    case kCriterionGambits:
      node->s0 += stats.gambit[0];
      node->s1 += stats.gambit[1];
      break;
    default:
      break;
  }
}

void Importer::EnterGame(const std::vector<MoveRecord>& moves, int result) {
  // Frequency and the results need no replay of the game.
  const GameStats stats = settings_.criterion >= kCriterionLongGames
                              ? GatherStatistics(moves, settings_.depth)
                              : GameStats{};
  std::size_t count = moves.size();
  if (settings_.depth > 0) count = std::min(count, static_cast<std::size_t>(settings_.depth));
  ImportNode* at = root_;
  int side = kWhite;
  bool searching = true;
  for (std::size_t i = 0; i < count; ++i) {
    const MoveRecord& move = moves[i];
    // A book word cannot hold an under-promotion: the line ends before it.
    if ((move.flags & kMovePromotion) != 0 && (move.flags & kPromotionKindMask) != 1) break;
    const std::uint16_t squares = MakeBookWord(BookSquareOfBoardSquare(move.from),
                                               BookSquareOfBoardSquare(move.to), 0, false, false);
    ImportNode* found = nullptr;
    ImportNode* last = nullptr;
    if (searching) {
      for (ImportNode* child = at->firstChild; child != nullptr; child = child->next) {
        if ((child->word & kSquareBits) == squares) {
          found = child;
          break;
        }
        last = child;
      }
    }
    if (found == nullptr) {
      // From here on every move is new.
      searching = false;
      found = pool_.New();
      ++nodes_;
      found->word = squares;
      AppendChild(at, found, last);
    }
    Count(found, side, result, stats);
    at = found;
    side = OtherSide(side);
  }
}

std::vector<ImportNode*> Importer::PreOrder() const {
  std::vector<ImportNode*> order;
  std::vector<ImportNode*> pending;
  if (root_->firstChild != nullptr) pending.push_back(root_->firstChild);
  while (!pending.empty()) {
    ImportNode* node = pending.back();
    pending.pop_back();
    order.push_back(node);
    if (node->next != nullptr) pending.push_back(node->next);
    if (node->firstChild != nullptr) pending.push_back(node->firstChild);
  }
  return order;
}

bool Importer::AssignWeights(std::size_t total) {
  std::size_t visited = 0;
  std::vector<double> values;
  for (ImportNode* first : PreOrder()) {
    if (Stopped()) return false;
    if (++visited % 1000 == 0) {
      Status(Format(kTextWeighing, static_cast<int>(visited), static_cast<int>(total)),
             static_cast<int>(visited * 100 / std::max<std::size_t>(total, 1)));
    }
    if (first->prev != nullptr) continue;  // each group once, at its first node
    values.clear();
    double sum = 0, largest = 0;
    for (ImportNode* node = first; node != nullptr; node = node->next) {
      const double value = CriterionValue(*node, settings_);
      values.push_back(value);
      sum += value;
      largest = std::max(largest, value);
    }
    if (sum <= 0) continue;
    std::size_t i = 0;
    for (ImportNode* node = first; node != nullptr; node = node->next, ++i) {
      if (values[i] <= 0) continue;
      const int weightClass = WeightClassOfRatio(values[i] / largest);
      node->word = static_cast<std::uint16_t>((node->word & 0x3FFF) | (weightClass << 14));
    }
  }
  return true;
}

bool Importer::DeleteZeroWeightBranches(std::size_t total) {
  // Z of a node: its class and the Z of its first child and of its next
  // sibling. In reverse pre-order both are known before the node.
  const std::vector<ImportNode*> order = PreOrder();
  auto z = [](const ImportNode* node) -> std::uint64_t {
    return node == nullptr ? 0 : node->branchWeight;
  };
  std::size_t visited = 0;
  for (std::size_t k = order.size(); k-- > 0;) {
    if (Stopped()) return false;
    if (++visited % 1000 == 0) {
      Status(Format(kTextDeleting, static_cast<int>(visited), static_cast<int>(total)),
             static_cast<int>(visited * 100 / std::max<std::size_t>(total, 1)));
    }
    ImportNode* node = order[k];
    node->branchWeight =
        static_cast<std::uint64_t>(BookWordClass(node->word)) + z(node->firstChild) + z(node->next);
  }
  for (std::size_t k = order.size(); k-- > 0;) {
    ImportNode* node = order[k];
    if (node->branchWeight != 0) continue;
    // Every later sibling weighs nothing too: the list ends before this node.
    if (node->prev != nullptr) {
      node->prev->next = nullptr;
    } else {
      ImportNode* parent = node->parent != nullptr ? node->parent : root_;
      if (parent->firstChild == node) parent->firstChild = nullptr;
    }
  }
  return true;
}

bool Importer::Write(const std::string& path) {
  Status(LoadText(kTextCountingSecond));
  const std::vector<ImportNode*> order = PreOrder();
  BookFileModel model;
  model.words.reserve(order.size());
  std::uint32_t index = 0;
  for (ImportNode* node : order) {
    if (index % 1000 == 999) {
      if (Stopped()) return false;
      Status(Format(kTextSaving, static_cast<int>(index + 1), static_cast<int>(order.size())));
    }
    std::uint16_t word = static_cast<std::uint16_t>(node->word & ~(kBookLastSibling | kBookLeaf));
    if (node->firstChild == nullptr) word |= kBookLeaf;
    if (node->next == nullptr) word |= kBookLastSibling;
    model.words.push_back(word);
    // The input book's texts follow its moves to their new places.
    if (node->bookIndex >= 0)
      model.textRecords += static_cast<std::uint32_t>(
          inputTexts_.CopyNodeRecords(node->bookIndex, index + 1, model.textArea));
    ++index;
  }
  BookSaveError saveError;
  if (SaveBookFile(model, path, &saveError) != 0) {
    error_ = Format(kTextCannotLoadBook, path.c_str());
    return false;
  }
  return true;
}

int Importer::Run(const std::string& inBook, const std::string& outBook, const std::string& pgn,
                  bool deleteZero) {
  if (!inBook.empty()) {
    BookFileModel model;
    if (OpenBookFile(model, inBook) != kBookFileOk) {
      error_ = Format(kTextCannotLoadBook, inBook.c_str());
      return kBookToolFailed;
    }
    CopyInputBook(model);
    inputTexts_.LoadFromFile(model);
  }

  PgnIndex index;
  if (index.Open(pgn) != kPgnIndexOk) {
    error_ = "Unable to open PGN file " + pgn;
    return kBookToolNoPgn;
  }
  const int games = index.GameCount();
  Status(std::string(), 0);
  std::vector<MoveRecord> moves;
  moves.reserve(512);
  ImportGameInfo info;
  // Only the plies the book and the statistics look at are matched as moves;
  // the rest of each game is skipped unless the criterion wants its length.
  ImportOptions options;
  const bool wholeGames =
      settings_.criterion == kCriterionLongGames || settings_.criterion == kCriterionShortGames;
  if (settings_.depth > 0 && !wholeGames)
    options.countFrom = static_cast<std::uint16_t>(std::max(settings_.depth, kStatisticPlies));
  for (int i = 0; i < games; ++i) {
    if (Stopped()) return kBookToolFailed;
    moves.clear();
    if (!index.SeekGame(i)) continue;
    ImportError readError;
    ReadGameTextMultiLang(
        kEnglish, info, options, true, index.File(), [](const std::string&) { return 0; },
        [&moves](const MoveRecord& move) {
          if (moves.size() < 512) moves.push_back(move);
        },
        readError);
    // A game read up to an error still gives the moves before it.
    if (readError.code != 0)
      error_ = Format(kTextGameError, readError.code, readError.line, readError.position + 1,
                      readError.text.c_str());
    const int done = i + 1;
    if (done % 10 == 0 && hooks_.progress) hooks_.progress(done, games);
    if (done % 100 == 0)
      Status(Format(kTextImported, done, games),
             static_cast<int>(std::int64_t{done} * 100 / games));
    EnterGame(moves, info.result);
  }
  index.Close();
  if (Stopped()) return kBookToolFailed;

  Status(LoadText(kTextCountingFirst), 0);
  const std::size_t total = nodes_;
  if (!AssignWeights(total)) return kBookToolFailed;
  if (deleteZero && !DeleteZeroWeightBranches(total)) return kBookToolFailed;
  if (!Write(outBook)) return kBookToolFailed;
  Status(std::string(), 100);
  return kBookToolDone;
}

// The argument's value when it starts with the keyword (any case).
bool Keyword(const std::string& argument, const char* keyword, std::string& value) {
  const std::size_t length = std::char_traits<char>::length(keyword);
  if (argument.size() < length) return false;
  for (std::size_t i = 0; i < length; ++i)
    if (std::toupper(static_cast<unsigned char>(argument[i])) != keyword[i]) return false;
  value = argument.substr(length);
  return true;
}

bool Number(const std::string& text, int& out) {
  if (text.empty() || text.size() > 9) return false;
  for (char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  out = std::stoi(text);
  return true;
}

}  // namespace

double CriterionValue(const ImportNode& node, const ImportSettings& settings) {
  const double total = static_cast<double>(node.whiteWins) + node.blackWins + node.others;
  if (total == 0 || node.counted < static_cast<std::uint32_t>(std::max(settings.minMoves, 0)))
    return 0;
  const bool white = node.side == kWhite;
  switch (settings.criterion) {
    case kCriterionFrequency:
      return node.counted;
    case kCriterionWins:
      return total < 6 ? 0 : (white ? node.whiteWins : node.blackWins) / total;
    case kCriterionLosses:
      return total < 6 ? 0 : (white ? node.blackWins : node.whiteWins) / total;
    case kCriterionDraws:
      return total < 6 ? 0 : node.others / total;
    case kCriterionLongGames:
    case kCriterionCaptures:
      return node.s0 / total;
    case kCriterionShortGames:
      return (100.0 - node.s0) / total;
    case kCriterionLowCapture:
      return (10.0 - node.s0) / total;
    case kCriterionKnightMoves:
    case kCriterionQueenMoves:
    case kCriterionPawnMoves:
    case kCriterionGambits:
      return (white ? node.s1 : node.s0) / total;
    default:
      return 0;
  }
}

int WeightClassOfRatio(double ratio) {
  if (ratio >= 0.4) return 3;
  if (ratio >= 0.2) return 2;
  if (ratio >= 0.1) return 1;
  return 0;
}

int BookToolMain(int argc, const char* const* argv, std::string& error,
                 const BookImportHooks& hooks) {
  std::vector<std::string> args;
  for (int i = 0; i < argc && argv != nullptr && argv[i] != nullptr; ++i)
    args.emplace_back(argv[i]);
  return BookToolMain(args, error, hooks);
}

int BookToolMain(const std::vector<std::string>& args, std::string& error,
                 const BookImportHooks& hooks) {
  std::string inBook, outBook, pgn, command;
  ImportSettings settings;
  int deleteZero = 1;
  auto bad = [&error](const std::string& argument) {
    error = "Unknown import argument: " + argument;
    return kBookToolFailed;
  };
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& argument = args[i];
    if (argument.size() > kMaxArgument) return bad(argument);
    std::string value;
    if (Keyword(argument, "INBOOK=", value) || Keyword(argument, "OUTBOOK=", value) ||
        Keyword(argument, "PGN=", value)) {
      if (value.size() > kMaxPath) return bad(argument);
      std::string head;
      (Keyword(argument, "INBOOK=", head)    ? inBook
       : Keyword(argument, "OUTBOOK=", head) ? outBook
                                             : pgn) = value;
    } else if (Keyword(argument, "COLOR=", value)) {
      if (EqualsNoCase(value, LoadText(kTextWhite)))
        settings.colour = kWhite;
      else if (EqualsNoCase(value, LoadText(kTextBlack)))
        settings.colour = kBlack;
      else if (EqualsNoCase(value, LoadText(kTextBoth)))
        settings.colour = 1;
      else
        return bad(argument);
    } else if (Keyword(argument, "CRITERIA=", value)) {
      int found = 0;
      for (int c = kCriterionFrequency; c <= kCriterionGambits; ++c)
        if (EqualsNoCase(value, LoadText(kCriterionTextIds[c]))) found = c;
      if (found == 0) return bad(argument);
      settings.criterion = found;
    } else if (Keyword(argument, "DEPTH=", value)) {
      if (!Number(value, settings.depth)) return bad(argument);
    } else if (Keyword(argument, "MINMOVES=", value)) {
      if (!Number(value, settings.minMoves)) return bad(argument);
    } else if (Keyword(argument, "DELZEROPREF=", value)) {
      if (!Number(value, deleteZero)) return bad(argument);
    } else if (Keyword(argument, "COMMAND=", value)) {
      if (!EqualsNoCase(value, "IMPORT")) return bad(argument);
      command = value;
    } else {
      return bad(argument);
    }
  }
  if (command.empty()) return kBookToolDone;

  int result = kBookToolFailed;
  {
    Importer importer(settings, hooks, error);
    result = importer.Run(inBook, outBook, pgn, deleteZero != 0);
    if (hooks.status) hooks.status(LoadText(kTextFreeing), result == kBookToolDone ? 100 : 0);
  }
  if (hooks.status) hooks.status(std::string(), -1);
  return result;
}

}  // namespace qv
