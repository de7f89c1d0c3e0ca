#include "game/pgn_reader.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include "app/text_table.h"
#include "chess/fen.h"
#include "chess/files/move_text_scanner.h"
#include "chess/language.h"
#include "chess/notation.h"
#include "game/game_cursor.h"
#include "game/game_record.h"
#include "game/game_result.h"
#include "platform/gui_thread.h"
#include "platform/text_encoding.h"

namespace qv {
namespace {

PgnIndex& IndexState() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static PgnIndex index;
  return index;
}

bool IsBlankChar(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsLetter(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) != 0;
}

std::string UpperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Clocks keep milliseconds in 32 bits: a longer time is read as the longest
// one they hold, a negative number as 0.
constexpr long long kMaxTimeControlSeconds = std::numeric_limits<std::int32_t>::max() / 1000;
constexpr long long kMaxTimeControlMoves = std::numeric_limits<std::int32_t>::max();

// A number of the tag as "%d" reads it (leading blanks, a sign, digits) and
// moves the text past it; any number of digits, the value held at bound.
bool ReadTimeControlNumber(const char*& text, long long bound, int& out) {
  const char* p = text;
  while (std::isspace(static_cast<unsigned char>(*p)))
    ++p;
  const bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
  long long value = 0;
  for (; std::isdigit(static_cast<unsigned char>(*p)); ++p)
    value = std::min(bound, value * 10 + (*p - '0'));
  out = negative ? 0 : static_cast<int>(value);
  text = p;
  return true;
}

// "seconds+increment", "moves/seconds" (a ":..." after it is not kept),
// "*seconds", "seconds"; anything else, "?" and "-" among it, is no limit.
void ReadTimeControl(GameRecord* game, const std::string& value) {
  TimeControl tc{kTimeInfiniteAnalysis, 0, 0, 0};
  const char* p = value.c_str();
  int first = 0, second = 0;
  if (ReadTimeControlNumber(p, kMaxTimeControlMoves, first)) {
    // The first number is a count of moves before '/', else seconds.
    const int firstMs = std::min(first, static_cast<int>(kMaxTimeControlSeconds)) * 1000;
    const char separator = *p;
    const char* rest = p + 1;
    if (separator == '+' && ReadTimeControlNumber(rest, kMaxTimeControlSeconds, second))
      tc = {kTimeFischer, firstMs, second * 1000, 0};
    else if (separator == '/' && ReadTimeControlNumber(rest, kMaxTimeControlSeconds, second))
      tc = {kTimeMovesInMinutesB, second * 1000, first, 0};
    else
      tc = {kTimeMinutesPerGameB, firstMs, 0, 0};
  } else if (*p == '*' && ReadTimeControlNumber(++p, kMaxTimeControlSeconds, first)) {
    tc = {kTimeHourglass, first * 1000, 0, 0};
  }
  game->white.timeControl = tc;
  game->black.timeControl = tc;
}

// Cuts a text to a field of size characters with its zero.
std::string Field(const std::string& text, std::size_t size) {
  return FitFileText(text, size - 1);
}

// The format's "?" says a tag's value is not known: the game keeps it empty,
// as the writer writes an empty one.
std::string KnownValue(const std::string& value) {
  return value == "?" ? std::string() : value;
}

// --- matching a move token against the legal moves ---

int LetterKind(char c, const char* letters, int first, int last) {
  for (int k = first; k <= last; ++k)
    if (letters[k] == c) return k;
  return -1;
}

bool IsFile(char c) {
  return c >= 'a' && c <= 'h';
}
bool IsRank(char c) {
  return c >= '1' && c <= '8';
}

constexpr int kKnightOffsets[8] = {-33, -31, -18, -14, 14, 18, 31, 33};
constexpr int kRayOffsets[8] = {-16, 1, 16, -1, -15, 17, 15, -17};

// The step from one square towards another along a rank, file or diagonal;
// 0 when they share no line.
int StepTowards(int from, int to) {
  const int rows = RowOf(to) - RowOf(from);
  const int files = FileOf(to) - FileOf(from);
  if (rows != 0 && files != 0 && rows != files && rows != -files) return 0;
  return ((rows > 0) - (rows < 0)) * 16 + ((files > 0) - (files < 0));
}

// Whether taking a piece of side off `from` (to `to`) opens the line from its
// king at `king` to an enemy rook, bishop or queen. With the king not in check
// before, that is the only way a move of another piece, en passant aside,
// leaves it in check.
bool OpensLineToKing(const Board88& board, int side, int king, int from, int to) {
  const int step = StepTowards(king, from);
  if (step == 0) return false;
  for (int at = king + step; at != from; at += step)
    if (ColourOf(board[at]) != 0) return false;
  // Along the same line the piece still stands between (or takes the piece).
  if (StepTowards(king, to) == step) return false;
  for (int at = from + step; OnBoard(at); at += step) {
    const int piece = board[at];
    if (ColourOf(piece) == 0) continue;
    if (ColourOf(piece) != OtherSide(side)) return false;
    const int kind = KindOf(piece);
    const bool straight = step == 1 || step == -1 || step == 16 || step == -16;
    return kind == kQueen || kind == (straight ? kRook : kBishop);
  }
  return false;
}

// The position a move token is matched in, and whether the side to move is
// in check there (told by the reader, which marked the move that led to it).
struct MatchBoard {
  const Board88& board;
  int side;
  bool inCheck;
};

// Adds a candidate when the move does not leave the mover's king in check.
bool AddIfLegal(const MatchBoard& match, int from, int to, std::uint16_t flags, MoveRecord& out,
                int& found) {
  MoveRecord move;
  move.from = static_cast<std::uint8_t>(from);
  move.to = static_cast<std::uint8_t>(to);
  move.flags = flags;
  const Board88& board = match.board;
  const int king = board[match.side == kWhite ? kWhiteKingIndex : kBlackKingIndex];
  if (!match.inCheck && (flags & kMoveEnPassant) == 0 && OnBoard(king) &&
      board[king] == (match.side | kKing) && KindOf(board[from]) != kKing) {
    if (OpensLineToKing(board, match.side, king, from, to)) return true;
  } else {
    Board88 after = board;
    MoveRecord copy = move;
    MakeMove(copy, after);
    if (IsInCheck(after, match.side)) return true;
  }
  out = move;
  return ++found <= 1;
}

// The plain algebraic shapes, matched by looking back from the target square
// for the pieces that can reach it (the moves the generator would give).
// 1: exactly one legal move fits; 0: the shape is not one of these or not
// exactly one legal move fits (the caller then compares move texts).
int QuickMatch(const Board88& board, int side, bool inCheck, const std::string& t,
               MoveRecord& out) {
  const char* letters = CurrentPieceLetters();
  const std::size_t size = t.size();
  if (size < 2 || t[0] == 'O' || t[0] == '0') return 0;  // castling: compared as text
  std::size_t i = 0, n = size;
  int kind = kPawn;
  if (std::isupper(static_cast<unsigned char>(t[0]))) {
    kind = LetterKind(t[0], letters, 0, 4);
    if (kind < 0) return 0;
    i = 1;
  }
  int promo = 0;
  if (n > i && std::isupper(static_cast<unsigned char>(t[n - 1]))) {
    promo = LetterKind(t[n - 1], letters, 1, 4);
    if (promo < 0 || kind != kPawn) return 0;
    --n;
  }
  if (n < i + 2 || n > i + 4) return 0;
  if (!IsFile(t[n - 2]) || !IsRank(t[n - 1])) return 0;
  const int target = SquareOf('8' - t[n - 1], t[n - 2] - 'a');
  int fileHint = -1, rankHint = -1;
  const std::size_t hints = n - 2 - i;
  if (hints == 2) {
    if (!IsFile(t[i]) || !IsRank(t[i + 1])) return 0;
    fileHint = t[i] - 'a';
    rankHint = '8' - t[i + 1];
  } else if (hints == 1) {
    if (IsFile(t[i]))
      fileHint = t[i] - 'a';
    else if (IsRank(t[i]))
      rankHint = '8' - t[i];
    else
      return 0;
  }
  const int enemy = OtherSide(side);
  const int targetColour = ColourOf(board[target]);
  if (targetColour == side) return 0;
  const std::uint16_t captureFlag = targetColour == enemy ? kMoveCapture : 0;
  const MatchBoard match{board, side, inCheck};
  int found = 0;
  auto fits = [&](int from) {
    return (fileHint < 0 || FileOf(from) == fileHint) && (rankHint < 0 || RowOf(from) == rankHint);
  };
  const int own = side | kind;
  if (kind == kPawn) {
    if (rankHint >= 0) return 0;
    const bool white = side == kWhite;
    const int forward = white ? -16 : 16;
    const int lastRow = white ? 0 : 7;
    const int startRow = white ? 6 : 1;
    if ((RowOf(target) == lastRow) != (promo != 0)) return 0;
    const std::uint16_t promoFlags =
        promo != 0 ? static_cast<std::uint16_t>(kMovePromotion | promo) : 0;
    if (fileHint < 0) {
      // A push: one step, or two from the start row over an empty square.
      if (captureFlag) return 0;
      const int one = target - forward;
      if (!OnBoard(one)) return 0;
      if (board[one] == own) {
        if (!AddIfLegal(match, one, target, promoFlags, out, found)) return 0;
      } else if (board[one] == 0) {
        const int two = one - forward;
        if (OnBoard(two) && RowOf(two) == startRow && board[two] == own &&
            !AddIfLegal(match, two, target, 0, out, found))
          return 0;
      }
    } else {
      const int from = SquareOf(RowOf(target) - (white ? -1 : 1), fileHint);
      const int fileDistance = fileHint - FileOf(target);
      if (!OnBoard(from) || (fileDistance != 1 && fileDistance != -1) || board[from] != own)
        return 0;
      if (captureFlag) {
        if (!AddIfLegal(match, from, target, static_cast<std::uint16_t>(kMoveCapture | promoFlags),
                        out, found))
          return 0;
      } else {
        const int passed = board[kDoubleStepIndex];
        if (passed == kNoSquare || target != passed + forward || RowOf(passed) != RowOf(from) ||
            ColourOf(board[passed]) != enemy)
          return 0;
        if (!AddIfLegal(match, from, target, kMoveCapture | kMoveEnPassant, out, found)) return 0;
      }
    }
  } else if (kind == kKnight) {
    for (const int step : kKnightOffsets) {
      const int from = target + step;
      if (OnBoard(from) && board[from] == own && fits(from) &&
          !AddIfLegal(match, from, target, captureFlag, out, found))
        return 0;
    }
  } else {
    const int first = kind == kBishop ? 4 : 0;
    const int last = kind == kRook ? 4 : 8;
    for (int ray = first; ray < last; ++ray) {
      const int step = kRayOffsets[ray];
      for (int from = target + step; OnBoard(from); from += step) {
        const int piece = board[from];
        if (piece == own && fits(from) && !AddIfLegal(match, from, target, captureFlag, out, found))
          return 0;
        if (piece != 0 || kind == kKing) break;
      }
    }
  }
  return found == 1 ? 1 : 0;
}

// The texts of the legal moves compared with the token, at the usual detail
// and then with the from-file, the from-rank and the whole from-square.
bool TextMatch(const Board88& board, int side, const std::string& t, bool digitCastling,
               MoveRecord& out) {
  Board88 work = board;
  // The texts are compared without check marks: the legal moves need none.
  thread_local MoveList list;
  GenerateLegalMovesUnmarked(work, list, side);
  StyleOptions options;
  options.promotionMark = 1;
  options.castlingMark = digitCastling ? 2 : 1;
  options.upperPromotion = 1;
  const std::span<const MoveRecord> moves = MovesOf(list);
  for (std::size_t i = 0; i < moves.size(); ++i) {
    if (MoveTextInList(work, moves, static_cast<int>(i), kStyleAlgebraic, options) == t) {
      out = moves[i];
      return true;
    }
  }
  for (int level = 2; level <= 4; ++level) {
    for (std::size_t i = 0; i < moves.size(); ++i) {
      if (MoveTextNoCheck(work, moves, static_cast<int>(i), kStyleAlgebraic, options, level) == t) {
        out = moves[i];
        return true;
      }
    }
  }
  return false;
}

// Castling written as such ("O-O", "O-O-O", or with zeros when the token has
// them): the generated castling move of that wing, when it is legal. The
// move texts would find the same move, the only one with that text.
bool CastlingMatch(const Board88& board, int side, const std::string& t, bool digitCastling,
                   MoveRecord& out) {
  std::uint16_t wing = 0;
  if (t == (digitCastling ? "0-0" : "O-O"))
    wing = kMoveKingCastle;
  else if (t == (digitCastling ? "0-0-0" : "O-O-O"))
    wing = kMoveQueenCastle;
  else
    return false;
  Board88 work = board;
  thread_local MoveList list;
  std::uint16_t unused = 0;
  GenerateMoves(work, list, unused, side, false);
  LegalityProbe probe;
  PrepareLegalityProbe(work, side, probe);
  for (const MoveRecord& move : list) {
    if ((move.flags & wing) == 0) continue;
    if (!IsMoveLegal(work, move, probe)) return false;
    out = move;
    return true;
  }
  return false;
}

bool FindPgnMove(const Board88& board, int side, bool inCheck, const std::string& token,
                 MoveRecord& out) {
  // The token without its capture, promotion and check marks, cut at an
  // "ep" or "EP" (tokens are short: a plain loop, no search calls).
  thread_local std::string t;
  t.clear();
  for (const char c : token)
    if (c != 'x' && c != 'X' && c != '.' && c != '=' && c != '+' && c != '#') t += c;
  auto cutAt = [&](char first, char second) {
    for (std::size_t i = 0; i + 1 < t.size(); ++i)
      if (t[i] == first && t[i + 1] == second) return i;
    return std::string::npos;
  };
  std::size_t ep = cutAt('e', 'p');
  if (ep == std::string::npos) ep = cutAt('E', 'P');
  if (ep != std::string::npos) t.resize(ep);
  if (QuickMatch(board, side, inCheck, t, out) == 1) return true;
  const bool digitCastling = token.find("0-0") != std::string::npos;
  if (CastlingMatch(board, side, t, digitCastling, out)) return true;
  return TextMatch(board, side, t, digitCastling, out);
}

// --- the reader ---

// What the move text of a PGN game may hold: "{...}" and ";..." comments,
// "(...)" variations, "$n" glyphs, moves in the letters in force with their
// suffixes, and the results "1-0", "0-1", "1/2-1/2", "*" (and "?").
MoveTextSyntax PgnMoveTextSyntax() {
  MoveTextSyntax syntax;
  syntax.Add(MoveTextSyntax::kCommentOpener, "{;");
  syntax.AddWhere(MoveTextSyntax::kTokenStart, IsLetter);
  syntax.AddWhere(MoveTextSyntax::kTokenChar, IsLetter);
  syntax.Add(MoveTextSyntax::kTokenChar, "12345678+.=#-");
  syntax.AddWhere(MoveTextSyntax::kTokenAfterMove, IsLetter);
  syntax.Add(MoveTextSyntax::kSuffixStart, "!?/-=");
  syntax.Add(MoveTextSyntax::kSuffixChar, "!?/-=");
  syntax.Add(MoveTextSyntax::kResultStart, "0*?");
  syntax.Add(MoveTextSyntax::kResultChar, "012-/.*?");
  syntax.variations = true;
  syntax.dotEndsMoveNumber = true;
  syntax.castlingTakesMarks = true;
  return syntax;
}

// One reading of one game: the tag section, then the move text through the
// shared scanner, building the game's move tree as the pieces come.
class Reader final : public MoveTextReader {
 public:
  Reader(PgnLineSource& source, GameRecord* game, PgnErrorPlace* place)
      : source_(source), game_(game), place_(place) {
    if (place_ != nullptr) *place_ = PgnErrorPlace{};
  }
  // A reader of the main line alone: its moves go to mainLine, played on the
  // game's board, and the game's tree stays empty.
  Reader(PgnLineSource& source, GameRecord* game, PgnErrorPlace* place,
         std::vector<MoveRecord>& mainLine)
      : Reader(source, game, place) {
    mainLine_ = &mainLine;
    mainLine.clear();
  }

  int ReadTags(bool& ended);
  int ReadGame();

  // The scanner's callbacks.
  LineUse TakeLine(const std::string& raw, bool insideComment, std::string& line) override;
  int MoveNumber(const std::string& digits) override;
  int MoveToken(const std::string& token, bool) override { return PlayToken(token); }
  int Result(const std::string& token) override;
  void CommentText(const std::string& text) override { AppendPending(text); }
  void CommentEnd() override { AttachPending(); }
  int VariationStart() override;
  int VariationEnd() override;

 private:
  int Fail(int code, const std::string& line, int position0) {
    if (place_ != nullptr) *place_ = {static_cast<int>(source_.LineNumber()), line, position0 + 1};
    return code;
  }
  int ReadTag(std::string_view line);
  void AppendPending(std::string_view piece);
  void AttachPending();
  int ExpectedMoveNumber() const {
    const int base = PlyIndexOfMove(game_->startMoveNumber, game_->startSide);
    return (base + plies_) / 2 + 1;
  }
  int PlayToken(const std::string& token);
  int PlayMainLineToken(const std::string& token);
  // A main-line reading's variations: each played on a board of its own so
  // that its moves are checked, then dropped.
  struct Line {
    Board88 board;
    std::uint8_t side = kWhite;
    std::vector<MoveRecord> moves;
    // The move that led to the line's first position; none at the start.
    std::optional<MoveRecord> entry;
  };
  std::vector<MoveRecord>& LineMoves() {
    return depth_ == 0 ? *mainLine_ : lines_[static_cast<std::size_t>(depth_ - 1)].moves;
  }
  const MoveRecord* LastMove() {
    if (mainLine_ == nullptr) return CurrentMove(game_);
    const std::vector<MoveRecord>& moves = LineMoves();
    if (!moves.empty()) return &moves.back();
    if (depth_ == 0) return nullptr;
    const std::optional<MoveRecord>& entry = lines_[static_cast<std::size_t>(depth_ - 1)].entry;
    return entry ? &*entry : nullptr;
  }
  int StartMainLineVariation();
  int EndMainLineVariation();

  PgnLineSource& source_;
  GameRecord* game_;
  PgnErrorPlace* place_;
  // Set for a main-line reading; such a reading stops at a variation.
  std::vector<MoveRecord>* mainLine_ = nullptr;
  std::vector<Line> lines_;  // the open variations, outermost first
  // A variation the main-line reading leaves to the tree: the game is read
  // again with one.
  bool needsTree_ = false;
  std::string pending_;
  int depth_ = 0;
  std::vector<int> levelPlies_ = std::vector<int>(1, 0);
  int plies_ = 0;
};

void Reader::AppendPending(std::string_view piece) {
  if (piece.empty()) return;
  if (!pending_.empty() && !IsBlankChar(pending_.back()) && !IsBlankChar(piece.front()))
    pending_ += "\r\n";
  pending_.append(piece);
}

void Reader::AttachPending() {
  if (pending_.empty()) return;
  if (plies_ > 0 && mainLine_ != nullptr) {
    // A main-line reading keeps no move comments.
    pending_.clear();
    return;
  }
  if (plies_ > 0) {
    // A later comment of the same move goes after the earlier one.
    SetGameMoveComment(game_, CurrentMove(game_), pending_.c_str(), kCommentPlayer, true);
  } else {
    const std::optional<std::string>& old = game_->header.StartComment(kCommentPlayer);
    if (old && !old->empty())
      game_->header.SetStartComment(kCommentPlayer, *old + "\r\n" + pending_);
    else
      game_->header.SetStartComment(kCommentPlayer, pending_);
  }
  pending_.clear();
}

int Reader::ReadTag(std::string_view line) {
  std::string name, value;
  SplitPgnTagLine(line, name, value);
  GameHeader& h = game_->header;
  if (name == "EVENT") {
    h.SetEventTag(KnownValue(value));
  } else if (name == "SITE") {
    h.SetSiteTag(KnownValue(value));
  } else if (name == "DATE") {
    h.SetDateTag(value);
  } else if (name == "ROUND") {
    h.SetRoundTag(KnownValue(value));
  } else if (name == "WHITE") {
    game_->white.name = Field(value, 260);
  } else if (name == "BLACK") {
    game_->black.name = Field(value, 260);
  } else if (name == "ECO") {
    // A blank stands for "no code".
    h.SetEcoTag(value == " " ? std::string() : value);
  } else if (name == "ANNOTATOR") {
    h.SetAnnotatorTag(value);
  } else if (name == "WHITEELO") {
    h.SetEloTag(1, value);
  } else if (name == "BLACKELO") {
    h.SetEloTag(0, value);
  } else if (name == "WHITETITLE") {
    h.SetPlayerTitleTag(1, value);
  } else if (name == "BLACKTITLE") {
    h.SetPlayerTitleTag(0, value);
  } else if (name == "WHITECOUNTRY") {
    h.SetCountryTag(1, value);
  } else if (name == "BLACKCOUNTRY") {
    h.SetCountryTag(0, value);
  } else if (name == "WHITETYPE" || name == "BLACKTYPE") {
    // A computer player comes back as one; a person, or a value we do not
    // know, leaves the player a person.
    EngineSlot& slot = name == "WHITETYPE" ? game_->white : game_->black;
    slot.kind = UpperCase(value) == "PROGRAM" ? kEnginePlayer : kHumanPlayer;
  } else if (name == "PLYCOUNT") {
  } else if (name == "FEN") {
    Board88 board;
    int side = kWhite;
    int number = 1;
    const int code = ParseFen(value, board, side, number);
    if (code != kFenOk) return code;
    game_->startBoard = board;
    game_->startSide = static_cast<std::uint8_t>(side);
    game_->startMoveNumber = number;
    game_->board = board;
    game_->sideToMove = static_cast<std::uint8_t>(side);
    game_->standardStart = IsStandardStart(game_) ? 1 : 0;
  } else if (name == "RESULT") {
    const int code = PgnResultCode(value);
    if (code < 0) return kPgnIllegalResult;
    game_->result = code;
  } else if (name == "SETUP") {
    if (value != "0" && value != "1") return kPgnIllegalSetup;
  } else if (name == "TIMECONTROL") {
    ReadTimeControl(game_, value);
  } else {
    // An unknown tag stays in the comment as written, its name's letters too.
    const std::size_t blank = line.find(' ');
    std::string text(line.substr(1, (blank == std::string_view::npos ? line.size() : blank) - 1));
    text += " \"";
    text += value;
    text += '"';
    AppendPending(text);
  }
  return kPgnReadOk;
}

int Reader::ReadTags(bool& ended) {
  ended = false;
  SetInitialPosition(game_->startBoard);
  game_->startSide = kWhite;
  game_->board = game_->startBoard;
  game_->sideToMove = kWhite;
  game_->standardStart = 1;
  game_->result = 0;
  game_->startMoveNumber = 1;
  game_->notationStyle = 0;
  pending_.clear();
  std::string raw;
  bool anyTag = false;
  for (;;) {
    if (!source_.Next(raw)) {
      ended = true;
      return kPgnReadOk;
    }
    const std::string_view line = PgnLineContent(raw);
    if (!IsPgnTagLine(line)) {
      // Empty lines before the first tag belong to no game.
      if (!anyTag && line.empty()) continue;
      source_.Unread(raw);
      return kPgnReadOk;
    }
    anyTag = true;
    const int code = ReadTag(line);
    if (code != kPgnReadOk) return Fail(code, std::string(line), 1);
  }
}

// The mover's side after a move: check and mate as the legal-move generator
// marks them. Once a move led here, the side now to move was not in check
// before this legal move, so a plain move checks only through its own squares.
void MarkCheckAndMate(const Board88& board, int sideToMove, bool afterMove, MoveRecord& played) {
  played.flags &= static_cast<std::uint16_t>(~(kMoveCheck | kMoveMate));
  constexpr std::uint16_t kSpecial =
      kMoveEnPassant | kMoveQueenCastle | kMoveKingCastle | kMovePromotion;
  const bool givesCheck = afterMove && (played.flags & kSpecial) == 0
                              ? PlainMoveGivesCheck(board, played.from, played.to, sideToMove)
                              : IsInCheck(board, sideToMove);
  if (givesCheck) {
    played.flags |= kMoveCheck;
    Board88 work = board;
    if (!HasAnyLegalMove(work, sideToMove)) played.flags |= kMoveMate;
  }
}

int Reader::PlayMainLineToken(const std::string& token) {
  Board88& board = depth_ == 0 ? game_->board : lines_[static_cast<std::size_t>(depth_ - 1)].board;
  std::uint8_t& side =
      depth_ == 0 ? game_->sideToMove : lines_[static_cast<std::size_t>(depth_ - 1)].side;
  const MoveRecord* last = LastMove();
  const bool inCheck = last != nullptr ? (last->flags & kMoveCheck) != 0 : IsInCheck(board, side);
  MoveRecord move;
  if (!FindPgnMove(board, side, inCheck, token, move)) return kPgnIllegalMove;
  std::vector<MoveRecord>& moves = LineMoves();
  if (depth_ > 0 && moves.empty()) {
    // The tree enters the node of a variation's first move that is the move
    // it replaces, and the moves after it then grow on the line it replaced:
    // such a game keeps the tree's reading.
    const std::vector<MoveRecord>& outer =
        depth_ == 1 ? *mainLine_ : lines_[static_cast<std::size_t>(depth_ - 2)].moves;
    if (outer.back().from == move.from && outer.back().to == move.to) {
      needsTree_ = true;
      return kPgnIllegalSyntax;
    }
  }
  AttachPending();
  // Played as adding it to the tree would play it: the record keeps its undo
  // data, which the draw rules read back.
  MakeMove(move, board);
  side = static_cast<std::uint8_t>(OtherSide(side));
  MarkCheckAndMate(board, side, last != nullptr, move);
  moves.push_back(move);
  ++levelPlies_[static_cast<std::size_t>(depth_)];
  ++plies_;
  return kPgnReadOk;
}

int Reader::StartMainLineVariation() {
  std::vector<MoveRecord>& outer = LineMoves();
  // A variation of a variation's first move goes back beyond that line's
  // start: left to the tree.
  if (outer.empty()) {
    needsTree_ = true;
    return kPgnIllegalSyntax;
  }
  AttachPending();
  Line line;
  if (depth_ == 0) {
    line.board = game_->board;
    line.side = game_->sideToMove;
    if (outer.size() >= 2) line.entry = outer[outer.size() - 2];
  } else {
    const Line& from = lines_[static_cast<std::size_t>(depth_ - 1)];
    line.board = from.board;
    line.side = from.side;
    line.entry =
        outer.size() >= 2 ? std::optional<MoveRecord>(outer[outer.size() - 2]) : from.entry;
  }
  // The variation stands in place of the line's last move.
  UnmakeMove(outer.back(), line.board);
  line.side = static_cast<std::uint8_t>(OtherSide(line.side));
  ++depth_;
  if (levelPlies_.size() <= static_cast<std::size_t>(depth_)) levelPlies_.resize(depth_ + 1);
  levelPlies_[static_cast<std::size_t>(depth_)] = 0;
  lines_.push_back(std::move(line));
  --plies_;
  return kPgnReadOk;
}

int Reader::EndMainLineVariation() {
  if (depth_ == 0) return kPgnIllegalSyntax;
  AttachPending();
  const int k = levelPlies_[static_cast<std::size_t>(depth_)];
  // Back to the ply the variation left, as the tree's cursor goes.
  plies_ += k == 0 ? 1 : -(k - 1);
  lines_.pop_back();
  --depth_;
  return kPgnReadOk;
}

int Reader::PlayToken(const std::string& token) {
  if (mainLine_ != nullptr) return PlayMainLineToken(token);
  MoveRecord move;
  // The move that led here was marked with whether it gives check.
  const MoveRecord* last = CurrentMove(game_);
  const bool inCheck = last != nullptr ? (last->flags & kMoveCheck) != 0
                                       : IsInCheck(game_->board, game_->sideToMove);
  if (!FindPgnMove(game_->board, game_->sideToMove, inCheck, token, move)) return kPgnIllegalMove;
  AttachPending();
  const bool variation = depth_ >= 1 && levelPlies_[static_cast<std::size_t>(depth_)] == 0;
  // A move of the line in hand is the one AddMove answers with; a new
  // variation's first move is where the cursor went.
  MoveRecord* played = nullptr;
  if (variation) {
    if (AddMoveAsVariation(game_, &move)) played = CurrentMove(game_);
  } else {
    played = AddMove(game_, &move);
  }
  if (played == nullptr) return kPgnInternalError;
  MarkCheckAndMate(game_->board, game_->sideToMove, last != nullptr, *played);
  ++levelPlies_[static_cast<std::size_t>(depth_)];
  ++plies_;
  return kPgnReadOk;
}

int Reader::VariationStart() {
  if (plies_ == 0 || depth_ >= kMaxPgnVariationDepth) return kPgnIllegalSyntax;
  if (mainLine_ != nullptr) return StartMainLineVariation();
  AttachPending();
  ++depth_;
  if (levelPlies_.size() <= static_cast<std::size_t>(depth_)) levelPlies_.resize(depth_ + 1);
  levelPlies_[static_cast<std::size_t>(depth_)] = 0;
  if (StepBack(game_, false) == nullptr) return kPgnInternalError;
  --plies_;
  return kPgnReadOk;
}

int Reader::VariationEnd() {
  if (mainLine_ != nullptr) return EndMainLineVariation();
  if (depth_ == 0) return kPgnIllegalSyntax;
  AttachPending();
  const int k = levelPlies_[static_cast<std::size_t>(depth_)];
  if (k == 0) {
    // "()": back onto the move the variation was to replace.
    if (StepForward(game_) == nullptr) return kPgnInternalError;
    ++plies_;
  } else {
    for (int i = 0; i < k - 1; ++i) {
      if (StepBack(game_, false) == nullptr) return kPgnInternalError;
      --plies_;
    }
    if (CurrentMove(game_) == nullptr) return kPgnInternalError;
    if (SwitchToAlternative(game_, 0) == nullptr) return kPgnInternalError;
  }
  --depth_;
  return kPgnReadOk;
}

Reader::LineUse Reader::TakeLine(const std::string& raw, bool insideComment, std::string& line) {
  // Trailing blanks stay: a comment that goes on in the next line keeps
  // them. Inside a comment the leading blanks stay too.
  std::string_view s = raw;
  while (!s.empty() && (s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  if (!insideComment) {
    const std::string_view content = PgnLineContent(raw);
    if (IsPgnTagLine(content)) {
      source_.Unread(raw);
      return LineUse::kStop;
    }
    if (content.empty()) return LineUse::kSkip;
    s.remove_prefix(static_cast<std::size_t>(content.data() - raw.data()));
  }
  line.assign(s);
  return LineUse::kScan;
}

int Reader::MoveNumber(const std::string& digits) {
  // The scanner hands digits only; at most nine of them fit an int.
  if (digits.empty() || digits.size() > 9) return kPgnIllegalMoveNumber;
  int number = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return kPgnIllegalMoveNumber;
    number = number * 10 + (c - '0');
  }
  if (number != ExpectedMoveNumber()) return kPgnIllegalMoveNumber;
  AttachPending();
  return kPgnReadOk;
}

int Reader::Result(const std::string& token) {
  const int result = PgnResultCode(token);
  if (result < 0) return kPgnIllegalResult;
  game_->result = result;
  return kPgnReadOk;
}

// Back to the start of a game the reader built: every move was played from
// the start position, so the board there is the start board itself, without
// taking each move back again.
void RewindToStart(GameRecord* game) {
  LockMoveTree(game->tree);
  TreeGoToPly(game->tree, 0);
  game->board = game->startBoard;
  game->sideToMove = game->startSide;
  UnlockMoveTree(game->tree);
}

int Reader::ReadGame() {
  GoToPly(game_, 0);
  bool ended = false;
  const int code = ReadTags(ended);
  if (code != kPgnReadOk) return code;
  if (ended) return kPgnReadOk;

  // The syntax never changes: made once, not for every game.
  static const MoveTextSyntax kSyntax = PgnMoveTextSyntax();
  const MoveTextScan scan = ScanMoveText(source_, kSyntax, *this);
  if (needsTree_) return kPgnNeedsTree;
  if (scan.outcome == MoveTextScan::kFailed)
    return Fail(scan.code, scan.line, static_cast<int>(scan.position));
  AttachPending();
  if (mainLine_ != nullptr) {
    const int computed =
        ComputeMainLineResult(game_->startBoard, game_->startSide, game_->board, *mainLine_);
    if (computed > 0) game_->result = computed;
    game_->board = game_->startBoard;
    game_->sideToMove = game_->startSide;
    return kPgnReadOk;
  }
  // The final position decides over a stated result.
  if (depth_ != 0 || NextTreeMove(game_) != nullptr) {
    GoToPly(game_, 0);
    while (StepForward(game_) != nullptr) {
    }
  }
  const int computed = ComputeGameResult(game_);
  if (computed > 0) game_->result = computed;
  RewindToStart(game_);
  return kPgnReadOk;
}

void ResetForRead(GameRecord* game) {
  ClearGameMoves(game);
  game->header.SetStartComment(kCommentPlayer, std::nullopt);
}

// Reads with the letters in force, then English, then French; when all fail,
// the first reading is repeated so that the game and the error belong together.
template <typename Attempt>
int ReadWithRetries(GameRecord* game, Attempt attempt) {
  int languages[3] = {CurrentNotationLanguage(), kEnglish, kFrench};
  for (int i = 0; i < 3; ++i) {
    if (i > 0 && (languages[i] == languages[0] || (i == 2 && languages[1] == languages[2])))
      continue;
    ScopedNotationLanguage scope(languages[i]);
    ResetForRead(game);
    const int code = attempt();
    if (code == kPgnReadOk) return code;
  }
  ScopedNotationLanguage scope(languages[0]);
  ResetForRead(game);
  return attempt();
}

}  // namespace

int ReadPgnGame(PgnLineSource& source, GameRecord* game, PgnErrorPlace* place) {
  if (game == nullptr) return kPgnInternalError;
  Reader reader(source, game, place);
  return reader.ReadGame();
}

int ReadPgnMainLine(PgnLineSource& source, GameRecord* game, std::vector<MoveRecord>& mainLine,
                    PgnErrorPlace* place) {
  if (game == nullptr) return kPgnInternalError;
  Reader reader(source, game, place, mainLine);
  return reader.ReadGame();
}

int ReadPgnTags(PgnLineSource& source, GameRecord* game, PgnErrorPlace* place) {
  if (game == nullptr) return kPgnInternalError;
  Reader reader(source, game, place);
  bool ended = false;
  return reader.ReadTags(ended);
}

int PgnResultCode(const std::string& text) {
  if (text == "1-0") return kBlackResigned;
  if (text == "0-1") return kWhiteResigned;
  if (text == "1/2-1/2" || text == "0.5-0.5" || text == "1/2") return kDrawAgreement;
  if (text == "*" || text.empty() || text == "?") return kResultRunning;
  return -1;
}

std::string PgnErrorText(int code) {
  return LoadText(616 + code);
}

std::string PgnParseErrorMessage(int code, const PgnErrorPlace& place) {
  const std::string message = PgnErrorText(code);
  std::vector<char> buffer(message.size() + place.text.size() + 64);
  std::snprintf(buffer.data(), buffer.size(), "%s\nLine #:%d Char #: %d\n%s", message.c_str(),
                place.line, place.position, place.text.c_str());
  return buffer.data();
}

// --- index ---

void SetPgnIndexFolder(const std::string& folder) {
  IndexState().SetTempFolder(folder);
}

PgnIndex& OpenPgnIndexState() {
  return IndexState();
}

int OpenPgnIndex(const std::string& path, int& count) {
  const int code = IndexState().Open(path);
  count = IndexState().GameCount();
  return code;
}

int IndexPgnStep(const std::string& path, int& count, int continuing) {
  const int code = IndexState().Step(path, continuing != 0);
  count = IndexState().GameCount();
  return code;
}

void ClosePgnIndex() {
  IndexState().Close();
}

int ReadPgnGameAt(GameRecord* game, int n, PgnErrorPlace* place) {
  PgnIndex& index = IndexState();
  if (!index.IsOpen() || game == nullptr) return kPgnInternalError;
  if (n < 0 || n >= index.GameCount()) return kPgnReadIndexOutOfRange;
  return ReadWithRetries(game, [&]() {
    if (place != nullptr) *place = PgnErrorPlace{};
    if (!index.SeekGame(n)) return static_cast<int>(kPgnReadIndexOutOfRange);
    return ReadPgnGame(index.File(), game, place);
  });
}

std::int64_t PgnGameOffset(int n) {
  PgnIndex& index = IndexState();
  if (!index.IsOpen() || n < 1 || n > index.GameCount()) return -1;
  return index.Entries()[static_cast<std::size_t>(n - 1)].offset;
}

int ReadPgnGameTitle(GameRecord* game, std::string& title, int n, PgnErrorPlace* place) {
  PgnIndex& index = IndexState();
  if (!index.IsOpen() || game == nullptr) return kPgnInternalError;
  if (!index.SeekGame(n)) return kPgnReadIndexOutOfRange;
  const int code = ReadPgnTags(index.File(), game, place);
  if (code != kPgnReadOk) return code;
  title = PgnGameTitle(game);
  return kPgnReadOk;
}

int ReadPgnText(const std::string& text, GameRecord* game, PgnErrorPlace* place) {
  if (game == nullptr) return kPgnInternalError;
  PgnTextSource source(text);
  return ReadWithRetries(game, [&]() {
    source.Rewind();
    return ReadPgnGame(source, game, place);
  });
}

std::string PgnGameTitle(GameRecord* game) {
  if (game == nullptr) return {};
  std::string title;
  auto add = [&title](const std::string& piece, bool comma) {
    if (piece.empty() || piece == "?") return;
    const std::size_t extra = comma && !title.empty() ? 2 : 0;
    if (title.size() + piece.size() + extra + 2 >= 79) return;
    if (extra) title += ", ";
    title += piece;
  };
  const GameHeader& h = game->header;
  if (!h.DateTag().empty() && h.DateTag() != "?") add(h.DateTag() + " - ", false);
  add(game->white.name, false);
  if (!game->black.name.empty()) add(" vs " + game->black.name, false);
  add(h.EventTag(), true);
  const std::string& round = h.RoundTag();
  if (!round.empty() && round != "?" && round != "-") add("Round " + round, true);
  add(h.SiteTag(), true);
  if (title.empty()) title = "Imported Game";
  for (char& c : title) {
    if (c == '/' || c == ':' || c == '?' || c == '\\')
      c = '-';
    else if (c == '[')
      c = '(';
    else if (c == ']')
      c = ')';
  }
  return title;
}

}  // namespace qv
