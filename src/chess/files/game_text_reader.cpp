/*
 * Turns one game of loosely written text into replayed moves, comment strings and a record of
 * players, place and result. ReadGameTextMultiLang builds a TextReader, whose Run lets
 * ScanMoveText split the lines and call back with what it finds. Moves are matched against the
 * legal moves of a scratch board and stored, while comments, header lines and, in tolerant
 * reading, other text gather in one pending string. Flush hands over the moves read before that
 * string and then the string, so both callbacks keep the order of the text. The ply count gives
 * the expected move number and the move a comment belongs to.
 */
#include "chess/files/game_text_reader.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "chess/files/move_text_scanner.h"
#include "chess/language.h"
#include "chess/move_text.h"
#include "chess/notation.h"
#include "platform/text_encoding.h"

namespace qv {
namespace {

// The values index the row and at arrays of ParseImportTagWords, so they run from 0 without gaps
// and kFieldCount stays last.
enum Field {
  kWhiteField,
  kBlackField,
  kSiteField,
  kEventField,
  kDateField,
  kScoringField,
  kTitleField,
  kResultField,
  kRoundField,
  kFieldCount
};

// One spelling of a field's name. startsGame marks words that open a new game once moves have been
// read. pgnForm marks the spellings that end in an opening quote, whose value runs to the next
// quote instead of to the end of the line.
struct TagWord {
  const char* word;
  Field field;
  bool startsGame;
  bool pgnForm;
};

// In this order; a later row of a field decides over an earlier one. The
// German word for White is there twice: in the program's UTF-8 and as the
// 8-bit text ("\xDF" is the sharp s) that a text handed over as it stands
// may hold.
const TagWord kImportTagWords[] = {
    {"white:", kWhiteField, true, false},       {"black:", kBlackField, false, false},
    {"location:", kSiteField, false, false},    {"where:", kSiteField, false, false},
    {"place:", kSiteField, false, false},       {"venue:", kSiteField, false, false},
    {"site:", kSiteField, false, false},        {"event:", kEventField, false, false},
    {"what:", kEventField, false, false},       {"occasion:", kEventField, false, false},
    {"date:", kDateField, false, false},        {"year:", kDateField, false, false},
    {"time:", kDateField, false, false},        {"when:", kDateField, false, false},
    {"title:", kTitleField, true, false},       {"scoring:", kScoringField, true, false},
    {"result:", kResultField, false, false},    {"round:", kRoundField, false, false},
    {"wei\xC3\x9F:", kWhiteField, true, false}, {"wei\xDF:", kWhiteField, true, false},
    {"schwarz:", kBlackField, false, false},    {"ort:", kSiteField, false, false},
    {"jahr:", kDateField, false, false},        {"punktwertung:", kScoringField, true, false},
    {"partie:", kTitleField, true, false},      {"blancs:", kWhiteField, true, false},
    {"noirs:", kBlackField, false, false},      {"lieu:", kSiteField, false, false},
    {"score:", kScoringField, true, false},     {"titre:", kTitleField, true, false},
    {"blancs :", kWhiteField, true, false},     {"noirs :", kBlackField, false, false},
    {"lieu :", kSiteField, false, false},       {"score :", kScoringField, true, false},
    {"titre :", kTitleField, true, false},      {"event \"", kEventField, true, true},
    {"site \"", kSiteField, true, true},        {"date \"", kDateField, true, true},
    {"white \"", kWhiteField, true, true},      {"black \"", kBlackField, false, true},
    {"result \"", kResultField, false, true},   {"round \"", kRoundField, false, true},
    {"title \"", kTitleField, true, true},
};

// ASCII only, without the C library's locale lookup: the tag-word search
// runs it over every header text.
char Lower(char c) {
  // Bytes outside A to Z pass unchanged and one byte stays one byte, so a place found in a lowered
  // copy is also the place in the original text.
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The cast is needed because std::isalnum is undefined for negative values, which a plain char
// above 127 may have.
bool IsAlnum(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

// The line feed counts as blank here, so AddPiece puts no extra space after the line end that
// LineDone added.
bool IsBlankChar(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// First occurrence without regard to letter case, from pos on.
std::size_t FindNoCase(std::string_view text, std::string_view word, std::size_t pos = 0) {
  // Besides answering early, this covers an empty text; the loop below adds instead of subtracting
  // sizes, so it cannot wrap around.
  if (word.size() > text.size()) return std::string_view::npos;
  if (word.empty()) return pos <= text.size() ? pos : std::string_view::npos;
  const char first = Lower(word[0]);
  for (std::size_t i = pos; i + word.size() <= text.size(); ++i) {
    if (Lower(text[i]) != first) continue;
    std::size_t k = 1;
    while (k < word.size() && Lower(text[i + k]) == Lower(word[k]))
      ++k;
    if (k == word.size()) return i;
  }
  return std::string_view::npos;
}

// The first occurrence not preceded by a letter or digit, in a lowered text
// (the word is lowered on the way).
std::size_t FindLoweredTagWord(std::string_view lowered, std::string_view word) {
  std::string key(word);
  for (char& c : key)
    c = Lower(c);
  // In "website:" the word "site:" follows a letter and is passed over; the search then goes on
  // one character further, so a later free-standing "site:" is still found.
  for (std::size_t at = lowered.find(key); at != std::string_view::npos;
       at = lowered.find(key, at + 1))
    if (at == 0 || !IsAlnum(lowered[at - 1])) return at;
  return std::string_view::npos;
}

// A move in standard algebraic notation with English letters ("Nbd7",
// "exd5", "e8=Q", "O-O+"), found by its squares and piece instead of by the
// text of every legal move: the index of the one legal move it names, or -1
// when the token is not of that form or names no move or several (the full
// matcher then decides).
int FindStandardMove(std::string_view token, const Board88& board,
                     std::span<const MoveRecord> moves) {
  // Check and mate signs are dropped without being compared with the position.
  while (!token.empty() && (token.back() == '+' || token.back() == '#'))
    token.remove_suffix(1);
  if (token.empty()) return -1;
  int found = -1;
  // Stores the first match and refuses a second one, which makes the callers below answer -1 for
  // an ambiguous token.
  auto take = [&found](int i) {
    if (found >= 0) return false;
    found = i;
    return true;
  };
  const int count = static_cast<int>(moves.size());
  if (token == "O-O" || token == "O-O-O") {
    // The mask holds the castling bit and kMoveIllegal together, so equality with the castling bit
    // alone means the right castling and not marked illegal.
    const std::uint16_t flag = token.size() == 3 ? kMoveKingCastle : kMoveQueenCastle;
    for (int i = 0; i < count; ++i)
      if ((moves[static_cast<std::size_t>(i)].flags & (flag | kMoveIllegal)) == flag && !take(i))
        return -1;
    return found;
  }
  int kind = kPawn;
  constexpr std::string_view kPieces = "KQRBN";
  // The place of the letter in kPieces is used directly as the piece kind, both here and for the
  // promotion, so the order of the letters must match the kind numbers. A token without a piece
  // letter stays a pawn move.
  if (const std::size_t k = kPieces.find(token.front()); k != std::string_view::npos) {
    kind = static_cast<int>(k);
    token.remove_prefix(1);
  }
  int promotion = 0;
  // K is excluded, so a promotion kind lies between 1 and 4 and 0 can stand for none. The length
  // test keeps at least a square in front of the letter: "e8=Q" and "e8Q" both leave "e8" with
  // promotion 1.
  if (token.size() >= 3 && kPieces.find(token.back()) != std::string_view::npos &&
      token.back() != 'K') {
    if (kind != kPawn) return -1;
    promotion = static_cast<int>(kPieces.find(token.back()));
    token.remove_suffix(1);
    if (token.back() == '=') token.remove_suffix(1);
  }
  if (token.size() < 2) return -1;
  const char toFile = token[token.size() - 2], toRank = token.back();
  if (toFile < 'a' || toFile > 'h' || toRank < '1' || toRank > '8') return -1;
  token.remove_suffix(2);
  // What is left now is the origin and the capture sign. "Nbxd7" has become "bx" here, and then
  // "b", which gives fromFile 1 and no rank. The capture sign is not checked against the move.
  if (!token.empty() && token.back() == 'x') token.remove_suffix(1);
  int fromFile = -1, fromRank = -1;
  if (!token.empty() && token.front() >= 'a' && token.front() <= 'h') {
    fromFile = token.front() - 'a';
    token.remove_prefix(1);
  }
  if (!token.empty() && token.front() >= '1' && token.front() <= '8') {
    fromRank = token.front() - '1';
    token.remove_prefix(1);
  }
  // Anything left over is not of the standard form, so the token goes to the full matcher.
  if (!token.empty()) return -1;
  // Board rows count down from the eighth rank: "d7" becomes row 7 - 6 = 1, file 3.
  const int to = SquareOf(7 - (toRank - '1'), toFile - 'a');
  for (int i = 0; i < count; ++i) {
    const MoveRecord& move = moves[static_cast<std::size_t>(i)];
    if (move.to != to || (move.flags & kMoveIllegal) != 0 || KindOf(board[move.from]) != kind)
      continue;
    if (fromFile >= 0 && FileOf(move.from) != fromFile) continue;
    if (fromRank >= 0 && 7 - RowOf(move.from) != fromRank) continue;
    const bool promotes = (move.flags & kMovePromotion) != 0;
    if (promotes != (promotion != 0)) {
      if (promotion == 0) return -1;  // "e8" alone: the full matcher knows its rules
      continue;
    }
    // The move list holds a separate record for a promotion piece, and the kind bits in the flags
    // pick the one named.
    if (promotes && (move.flags & kPromotionKindMask) != promotion) continue;
    if (!take(i)) return -1;
  }
  return found;
}

// Line feeds are not trimmed. The callers have none at the edges: tag values end before a line
// end, and Flush turns line ends into blanks first.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
    text.remove_suffix(1);
  return text;
}

// What a field of size characters with its zero keeps of a text.
std::string Cut(std::string_view text, std::size_t size) {
  return FitFileText(text, size - 1);
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

bool IsFigurine(char c) {
  for (const unsigned char code : kFigurineCodes)
    if (static_cast<unsigned char>(c) == code) return true;
  return false;
}

// What a game text may hold: comments in any of the usual brackets and
// marks, moves in the letters of the text's language or as figurines (or
// numeric, four digits), with suffixes, glyphs and the three results.
MoveTextSyntax GameTextSyntax(bool placeholders) {
  MoveTextSyntax syntax;
  // The round bracket is a comment opener, so a bracketed variation standing between tokens is
  // read as a comment and its moves are not played.
  syntax.Add(MoveTextSyntax::kCommentOpener, "\"&(;@[\\^{|~");
  auto alpha = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; };
  syntax.AddWhere(MoveTextSyntax::kTokenStart, alpha);
  syntax.AddWhere(MoveTextSyntax::kTokenStart, IsFigurine);
  if (placeholders) syntax.Add(MoveTextSyntax::kTokenStart, "-");
  // A figurine inside a token is the piece of a promotion.
  syntax.AddWhere(MoveTextSyntax::kTokenChar, IsAlnum);
  syntax.AddWhere(MoveTextSyntax::kTokenChar, IsFigurine);
  syntax.Add(MoveTextSyntax::kTokenChar, "+.-=/");
  syntax.AddWhere(MoveTextSyntax::kTokenAfterMove, IsAlnum);
  syntax.Add(MoveTextSyntax::kTokenAfterMove, "+-=/");
  syntax.Add(MoveTextSyntax::kSuffixStart, "!?#");
  syntax.Add(MoveTextSyntax::kSuffixChar, "!?/-=#");
  // Results that begin with 1 need no entry: the scanner starts them as a move number and changes
  // over at the "-" or "/".
  syntax.Add(MoveTextSyntax::kResultStart, "0*");
  syntax.Add(MoveTextSyntax::kResultChar, "0123456789-/.*?");
  // The fourth digit in a row turns a number into a move, so move numbers reach MoveNumber with at
  // most three digits.
  syntax.fourDigitMoves = true;
  return syntax;
}

// The scanner's listener for one game, holding the board, the moves and the text not yet handed
// over. It keeps references to the caller's record, source, callbacks and error, so it must not
// outlive the call that made it.
class TextReader final : public MoveTextReader {
 public:
  TextReader(int language, ImportGameInfo& info, const ImportOptions& options,
             PgnLineSource& source, const ImportCommentCallback& onComment,
             const ImportMoveCallback& onMove, ImportError& error)
      : language_(language),
        info_(info),
        options_(options),
        source_(source),
        onComment_(onComment),
        onMove_(onMove),
        error_(error) {}

  int Run();

  // The scanner's callbacks.
  LineUse TakeLine(const std::string& raw, bool insideComment, std::string& line) override;
  // The line feed matters for header text: ParseImportTagWords ends a value there. Nothing is
  // added while no text is waiting, so empty lines do not create a comment.
  void LineDone() override {
    if (!pending_.empty()) AddChar('\n');
  }
  int MoveNumber(const std::string& digits) override;
  int MoveToken(const std::string& token, bool digitCastling) override;
  int Result(const std::string& token) override;
  void CommentText(const std::string& text) override { AddPiece(text); }
  void Separator(char c) override {
    if (options_.tolerant && !pending_.empty()) AddChar(c);
  }
  int StrayCharacter(char c) override;

 private:
  void AddChar(char c) { pending_ += c; }
  // Joins pieces with one space unless either side already has a blank at the seam. AddChar, in
  // contrast, appends exactly what it gets.
  void AddPiece(std::string_view piece) {
    if (piece.empty()) return;
    if (!pending_.empty() && !IsBlankChar(pending_.back()) && !IsBlankChar(piece.front()))
      pending_ += ' ';
    pending_.append(piece);
  }
  // Sends the pending text as the comment after the move plyIndex, once the moves up to it are
  // out. A negative index means no move came before, so the text is searched for tag words first.
  void Flush(int plyIndex);
  void HandMoves(int upToPly);
  // 0 played (or counted), else error 4.
  int Play(std::string token);
  // Plays the legal move of that index.
  int PlayIndex(int index);
  // The return value 0 is the one Run gives for an error; the caller tells it from "another game
  // follows" by the error code.
  int Fail(int code, std::size_t position, const std::string& line) {
    error_.code = code;
    error_.line = static_cast<int>(source_.LineNumber());
    error_.position = static_cast<int>(position);
    error_.text = line;
    // The moves read before the error are the caller's all the same.
    HandMoves(static_cast<int>(moves_.size()));
    return 0;
  }

  int language_;
  ImportGameInfo& info_;
  // A copy, because Run changes some options for the column export.
  ImportOptions options_;
  PgnLineSource& source_;
  const ImportCommentCallback& onComment_;
  const ImportMoveCallback& onMove_;
  ImportError& error_;

  // Text read since the last Flush: comments, header lines and, in tolerant reading, whatever is
  // no move.
  std::string pending_;
  Board88 board_;
  int side_ = kWhite;
  MoveList legal_;
  std::vector<MoveRecord> moves_;
  // Index of the first entry in moves_ that the move callback has not had yet.
  std::size_t handed_ = 0;
  int plies_ = 0;  // moves read (played or counted)
  bool inHeader_ = false;
};

void TextReader::HandMoves(int upToPly) {
  // The comparison is made in int on purpose: with -1 for "before the first move" an unsigned one
  // would let every move through. The size test is needed too, because merely counted plies have
  // no entry in moves_.
  if (!onMove_) return;
  while (handed_ < moves_.size() && static_cast<int>(handed_) <= upToPly)
    onMove_(moves_[handed_++]);
}

void TextReader::Flush(int plyIndex) {
  std::string text;
  // The swap leaves pending_ empty for the text that follows, whatever becomes of this one.
  text.swap(pending_);
  if (plyIndex < 0) ParseImportTagWords(text, info_);
  if (onComment_ && onMove_) {
    for (char& c : text)
      if (c == '\r' || c == '\n') c = ' ';
    text = std::string(Trim(text));
    HandMoves(plyIndex);
    // Only while no result is known is a comment after a move examined for one. A comment that
    // yields a result is used up by it and does not reach the comment callback.
    if (plyIndex >= 0 && info_.result == kImportUnknown) {
      const int result = ImportResultFromText(text, plyIndex);
      if (result != kImportUnknown) {
        info_.result = static_cast<std::int16_t>(result);
        return;
      }
    }
    if (!text.empty()) onComment_(text);
  }
}

// The token comes by value because NormalizeMoveText rewrites it; MoveToken still has the original
// wording to keep as text if this fails.
int TextReader::Play(std::string token) {
  // Without a move callback the board is not needed, and Run has not generated legal moves, so
  // tokens are counted unseen.
  if (!onMove_) {
    ++plies_;
    return 0;
  }
  // With countFrom 20 the plies 0 to 19 are played and the 21st token is the first one only
  // counted. Text waiting here is handed over at the next fitting move number or at the end of the
  // game.
  if (options_.countFrom > 0 && plies_ >= options_.countFrom) {
    ++plies_;
    return 0;
  }
  if (options_.placeholders) {
    if (token.empty() || token[0] != '-') return 4;
    // The count has not gone up yet, so plies_ - 1 is the placeholder before this one, the move
    // the waiting text follows.
    if (!pending_.empty()) Flush(plies_ - 1);
    ++plies_;
    return 0;
  }
  if (language_ == kEnglish && !options_.fullParsing) {
    // The quick way for plain English notation. A miss is no error: the token goes on to the text
    // matchers below.
    const int index = FindStandardMove(token, board_, MovesOf(legal_));
    if (index >= 0) return PlayIndex(index);
  }
  bool numeric = !token.empty();
  for (const char c : token)
    if (!std::isdigit(static_cast<unsigned char>(c))) numeric = false;
  // The program's own texts in the figurine style name pieces by their codes.
  const bool figurine = std::any_of(token.begin(), token.end(), IsFigurine);
  const int style = numeric ? kStyleNumeric : figurine ? kStyleFigurine : kStyleAlgebraic;
  NormalizeMoveText(token, style);
  const std::span<const MoveRecord> moves = MovesOf(legal_);
  // One past the last move means no match. It stays in place when ParseMoveText finds none or
  // several, and the range test below turns it into error 4.
  int index = static_cast<int>(moves.size());
  if (options_.fullParsing) {
    const MoveTextMatch match = ParseMoveText(token, board_, moves, style);
    if (match.count == 1) index = match.first;
  } else {
    index = FindMoveByText(token, board_, moves, style);
  }
  if (index < 0 || index >= static_cast<int>(moves.size())) return 4;
  return PlayIndex(index);
}

int TextReader::PlayIndex(int index) {
  // Copied out, because generating the next moves refills legal_. The order below matters as well:
  // the side must change after the move is made and before its replies are generated.
  MoveRecord move = MovesOf(legal_)[static_cast<std::size_t>(index)];
  MakeMove(move, board_);
  moves_.push_back(move);
  side_ = OtherSide(side_);
  GenerateLegalMoves(board_, legal_, side_);
  ++plies_;
  // The waiting text stood before this move, so it belongs to the previous one. After the second
  // move plies_ is 2 and the text goes to index 0; after the first it is 1 and -1 marks header
  // text.
  if (!pending_.empty()) Flush(plies_ - 2);
  return 0;
}

// Prepares a line for the scanner, or keeps it away from it. The untouched raw line stays
// available for Unread, so the next call sees a following game's first line in full.
MoveTextReader::LineUse TextReader::TakeLine(const std::string& raw, bool insideComment,
                                             std::string& line) {
  line = raw;
  while (!line.empty() &&
         (line.back() == ' ' || line.back() == '\t' || line.back() == '\r' || line.back() == '\n'))
    line.pop_back();
  // Emptied before the tests below, so nothing in such a line can start a new game or be read as a
  // move.
  if (!line.empty() && line[0] == '%') line.clear();
  // Before the first move the same words and "1." belong to this game, hence the test of plies_.
  if (plies_ > 0 && IsImportGameStart(line, insideComment)) {
    source_.Unread(raw);
    return LineUse::kStop;
  }
  // A semicolon opens a comment without a closer, so the scanner takes the rest of the line after
  // column 34 as a comment. The length test makes sure something follows.
  if (options_.columnText && line.size() > 35 && line[34] == ' ') line[34] = ';';
  // An empty line ends a header block, and outside one it begins the next, except within a
  // comment. The column export has just the one block at its start, since its empty lines never
  // lead back into a header.
  if (options_.headerBlocks && line.empty()) {
    if (inHeader_)
      inHeader_ = false;
    else if (!options_.columnText && !insideComment)
      inHeader_ = true;
  }
  if (!inHeader_) return LineUse::kScan;
  AddPiece(line);
  return LineUse::kSkip;
}

int TextReader::MoveNumber(const std::string& digits) {
  // Two plies share a number: after 4 plies "3" is expected, and after 5 it is still 3, which lets
  // "3..." stand before Black's move. In tolerant reading another number is ordinary text.
  if (std::stoi(digits) != plies_ / 2 + 1) {
    if (!options_.tolerant) return 5;
    AddPiece(digits);
  } else if (!pending_.empty()) {
    Flush(plies_ - 1);
  }
  return 0;
}

int TextReader::MoveToken(const std::string& token, bool digitCastling) {
  const int code = Play(token);
  if (code == 0) return 0;
  // Placeholder texts hold nothing but placeholders where moves stand.
  if (!options_.tolerant || (options_.placeholders && !digitCastling)) return code;
  // The token failed as a move but is kept for the next comment. In placeholder texts this is
  // reached only by castling written with zeros.
  AddPiece(token);
  return 0;
}

// Other tokens, such as "*", leave the result as it is and are no error. A result set here also
// keeps Flush from looking for one in later comments.
int TextReader::Result(const std::string& token) {
  if (token == "1-0")
    info_.result = kImportWhiteWon;
  else if (token == "0-1")
    info_.result = kImportBlackWon;
  else if (token == "1/2-1/2" || token == "0.5-0.5")
    info_.result = kImportDraw;
  return 0;
}

int TextReader::StrayCharacter(char c) {
  // Strict reading tells two errors apart: 2 for the signs that occur within moves, 3 for any
  // other character.
  if (!options_.tolerant) return c == '+' || c == '-' || c == '=' || c == '/' ? 2 : 3;
  AddChar(c);
  return 0;
}

int TextReader::Run() {
  // Must stand before the scan, because the move texts are matched with the notation letters in
  // force.
  ScopedNotationLanguage letters(language_);
  info_.white.clear();
  info_.black.clear();
  info_.site.clear();
  info_.event.clear();
  info_.date.clear();
  info_.result = kImportUnknown;
  // The column export has a fixed form, so it is read strictly and with a header block whatever
  // the caller asked for.
  if (options_.columnText) {
    options_.tolerant = 0;
    options_.headerBlocks = 1;
  }
  SetInitialPosition(board_);
  side_ = kWhite;
  if (onMove_) GenerateLegalMoves(board_, legal_, side_);

  inHeader_ = options_.headerBlocks != 0;
  const MoveTextScan scan =
      ScanMoveText(source_, GameTextSyntax(options_.placeholders != 0), *this);
  if (scan.outcome == MoveTextScan::kFailed) return Fail(scan.code, scan.position, scan.line);
  // The text after the last move, or the whole text when there was no move; in that case the index
  // is -1 and tag words are still taken.
  Flush(plies_ - 1);
  // Only an empty title is composed, so one from a tag word stays. It comes after Flush, which may
  // just have filled the fields it is made of.
  if (info_.title.empty()) info_.title = ImportGameTitle(info_);
  // Flush hands over moves only when both callbacks are set; with a move callback alone, all moves
  // go out here.
  HandMoves(static_cast<int>(moves_.size()));
  return scan.outcome == MoveTextScan::kSourceEnded ? 1 : 0;
}

}  // namespace

// Finds one deciding word per field, reads the value behind it and then removes both. In "White: A
// Black: B" the value of "White:" would run to the line end, but "Black:" at 9 cuts it there,
// giving "A" and "B" and leaving nothing of the two behind.
void ParseImportTagWords(std::string& text, ImportGameInfo& info) {
  // Per field the deciding row and where its word stands.
  int row[kFieldCount];
  std::size_t at[kFieldCount];
  for (int f = 0; f < kFieldCount; ++f) {
    row[f] = -1;
    at[f] = std::string::npos;
  }
  const int rows = static_cast<int>(sizeof kImportTagWords / sizeof *kImportTagWords);
  // Every word is looked for in one lowered copy of the text.
  std::string lowered = text;
  for (char& c : lowered)
    c = Lower(c);
  for (int r = 0; r < rows; ++r) {
    const std::size_t found = FindLoweredTagWord(lowered, kImportTagWords[r].word);
    if (found == std::string::npos) continue;
    row[kImportTagWords[r].field] = r;
    at[kImportTagWords[r].field] = found;
  }
  struct Span {
    std::size_t begin, end;
  };
  std::vector<Span> spans;
  for (int f = 0; f < kFieldCount; ++f) {
    if (row[f] < 0) continue;
    const TagWord& word = kImportTagWords[row[f]];
    const std::size_t start = at[f] + std::strlen(word.word);
    std::size_t end = text.find_first_of(word.pgnForm ? "\"\r\n" : "\r\n", start);
    if (end == std::string::npos) end = text.size();
    // Several fields may share a line, so a value ends where the nearest other deciding word
    // begins. This also keeps the spans to be erased from overlapping.
    for (int g = 0; g < kFieldCount; ++g)
      if (g != f && row[g] >= 0 && at[g] >= start && at[g] < end) end = at[g];
    const std::string value(Trim(std::string_view(text).substr(start, end - start)));
    switch (f) {
      case kWhiteField:
        info.white = Cut(value, 32);
        break;
      case kBlackField:
        info.black = Cut(value, 32);
        break;
      case kSiteField:
        info.site = Cut(value, 50);
        break;
      case kEventField:
        info.event = Cut(value, 50);
        break;
      case kDateField:
        info.date = Cut(value, 20);
        break;
      case kScoringField:
        info.scoring = Cut(value, 80);
        break;
      case kTitleField:
        info.title = Cut(value, 80);
        break;
      case kRoundField:
        info.round = Cut(value, 20);
        break;
      case kResultField:
        info.result = static_cast<std::int16_t>(ImportResultFromText(value, 0));
        break;
      default:
        break;
    }
    std::size_t spanEnd = end;
    // The closing quote goes with the value, although it is not part of it.
    if (word.pgnForm && spanEnd < text.size() && text[spanEnd] == '"') ++spanEnd;
    spans.push_back({at[f], spanEnd});
  }
  // Out of the text, last first so that the earlier places stay valid.
  std::sort(spans.begin(), spans.end(),
            [](const Span& a, const Span& b) { return a.begin > b.begin; });
  for (const Span& span : spans)
    text.erase(span.begin, span.end - span.begin);
}

// The figures count anywhere in the text, but the words only when they are the whole text, so a
// remark that merely mentions a draw gives no result. An even plyIndex is a move by White:
// "resigns" after index 4, White's third move, gives kImportWhiteWon.
int ImportResultFromText(std::string_view text, int plyIndex) {
  if (text.find("1-0") != std::string_view::npos) return kImportWhiteWon;
  if (text.find("0-1") != std::string_view::npos) return kImportBlackWon;
  if (text.find("1/2-1/2") != std::string_view::npos ||
      text.find("0.5-0.5") != std::string_view::npos)
    return kImportDraw;
  if (EqualsNoCase(text, "resigns") || EqualsNoCase(text, "resign") ||
      EqualsNoCase(text, "resigned"))
    return plyIndex % 2 == 0 ? kImportWhiteWon : kImportBlackWon;
  if (EqualsNoCase(text, "draw") || EqualsNoCase(text, "drawn")) return kImportDraw;
  return kImportUnknown;
}

// Tag words are tested before insideComment is, so a comment left open does not swallow the next
// game's header. The quoted form in [White "A"] is found at position 1, after the bracket. A first
// move number counts only outside comments.
bool IsImportGameStart(std::string_view line, bool insideComment) {
  for (const TagWord& word : kImportTagWords) {
    if (!word.startsGame) continue;
    // Only a word among the first three characters counts: nothing further
    // need be searched.
    const std::string_view key = word.word;
    const std::size_t found = FindNoCase(line.substr(0, key.size() + 2), key);
    if (found != std::string_view::npos && found < 3) return true;
  }
  if (insideComment) return false;
  std::size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
    ++i;
  const std::string_view rest = line.substr(i);
  // The second character keeps out "10." and the result "1-0".
  if (rest.size() < 2 || rest[0] != '1' || (rest[1] != '.' && rest[1] != ' ')) return false;
  std::size_t k = 2;
  while (k < rest.size() && (rest[k] == ' ' || rest[k] == '\t'))
    ++k;
  // Both tests are needed to refuse a continuation with Black's move: the first sees "1. ... e5",
  // where blanks come before the dots, the second "1... e5", whose first dot has already been
  // passed.
  return rest.substr(k, 3) != "..." && rest.substr(0, 4) != "1...";
}

// Pieces are joined until the length limit. One that does not fit is left out whole, and a shorter
// one after it may still get in.
std::string ImportGameTitle(const ImportGameInfo& info) {
  if (ImportVersusWord().empty()) SetImportDefaults();
  std::string title;
  auto add = [&title](const std::string& piece, bool comma) {
    if (piece.empty() || piece == "?") return;
    const std::size_t extra = comma && !title.empty() ? 2 : 0;
    // The title stays at 76 bytes or fewer: with 60 there, a piece of 14 and its comma make 78 in
    // this sum and fit, while a piece of 15 makes 79 and is skipped.
    if (title.size() + piece.size() + extra + 2 >= 79) return;
    if (extra) title += ", ";
    title += piece;
  };
  // The question mark is tested here because add would only see "? - ", which it does not
  // recognize as unknown. The round below is tested for the same reason.
  if (!info.date.empty() && info.date != "?") add(info.date + " - ", false);
  add(info.white, false);
  if (!info.black.empty()) add(" " + ImportVersusWord() + " " + info.black, false);
  add(info.event, true);
  if (!info.round.empty() && info.round != "?" && info.round != "-")
    add(ImportRoundWord() + " " + info.round, true);
  add(info.site, true);
  if (title.empty()) title = ImportDefaultEvent();
  for (char& c : title) {
    if (c == '/' || c == ':' || c == '?' || c == '\\')
      c = '-';
    else if (c == '[')
      c = '(';
    else if (c == ']')
      c = ')';
  }
  // The pieces already keep within the limit, so this can shorten only the default event;
  // Utf8Prefix does the cutting because the text is UTF-8.
  return std::string(Utf8Prefix(title, 79));
}

int ReadGameTextMultiLang(int language, ImportGameInfo& info, const ImportOptions& options,
                          bool readFirstLine, PgnLineSource& source,
                          const ImportCommentCallback& onComment, const ImportMoveCallback& onMove,
                          ImportError& error) {
  // Cleared first, so code 0 afterwards means that this game was read without an error.
  error = ImportError{};
  if (readFirstLine) source.SetLineNumber(0);
  TextReader reader(language, info, options, source, onComment, onMove, error);
  return reader.Run();
}

}  // namespace qv
