/*
 * Loads chess games from JGN and EPD text, writes them back as JGN and decides whether a game has
 * ended. The file readers find the file and split off a selector through OpenNamed, then pass the
 * text to the matching text reader, which resets the game before filling it. A game holds its
 * start position and its moves only, so the writer and the state check rebuild the positions in
 * between with Replay. Bad input goes to CccError, and the code after such calls relies on it not
 * returning.
 */
#include "drills/tablebase/ccc_game.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "drills/tablebase/ccc_move_text.h"

namespace qv::tb {

namespace {

// Header items and move words hold at most this many characters.
constexpr std::size_t kItemLength = 79;
constexpr std::size_t kEpdLineLength = 255;

std::string& PositionFolder() {
  static std::string folder = "/CORVID/00POS/";
  return folder;
}

std::string Cut(std::string text) {
  if (text.size() > kCccGameTextLength) text.resize(kCccGameTextLength);
  return text;
}

// Control characters count as blanks too. The unsigned cast keeps bytes above 127 from turning
// negative and passing as blank.
bool IsBlank(char c) {
  return static_cast<unsigned char>(c) <= 32;
}

std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsBlank(text[i]))
      ++i;
    const std::size_t start = i;
    while (i < text.size() && !IsBlank(text[i]))
      ++i;
    if (i > start) words.emplace_back(text.substr(start, i - start));
  }
  return words;
}

// A selector's number: its leading digits, 0 when it has none.
int SelectorNumber(std::string_view selector) {
  int value = 0;
  const auto [end, error] =
      std::from_chars(selector.data(), selector.data() + selector.size(), value);
  (void)end;
  // "3abc" gives 3. Games and lines are counted from 1, so the 0 for a name or an overflowing
  // number matches none of them.
  return error == std::errc() ? value : 0;
}

// The items of a JGN text.
class JgnItems {
 public:
  enum class Item { kEnd, kComment, kHeader, kWord };

  explicit JgnItems(std::string_view text) : text_(text) {}

  // The first character that is not blank decides the kind of item. Brackets count only there:
  // "e2-e4(x)" is a single word, as a word runs to the next blank. Comments leave content empty,
  // headers lose their brackets.
  Item Next(std::string& content) {
    content.clear();
    while (pos_ < text_.size() && IsBlank(text_[pos_]))
      ++pos_;
    if (pos_ >= text_.size()) return Item::kEnd;
    const char first = text_[pos_++];
    if (first == '(') {
      // Comments nest: for "(a (b) c)" the depth goes 1, 2, 1, 0, and only the last bracket ends
      // the item.
      for (int depth = 1; depth > 0;) {
        if (pos_ >= text_.size()) CccError("JgnItemRead: (...) open");
        const char c = text_[pos_++];
        depth += c == '(' ? 1 : c == ')' ? -1 : 0;
      }
      return Item::kComment;
    }
    if (first == '[') {
      for (;;) {
        if (pos_ >= text_.size()) CccError("JgnItemRead: [...] open");
        const char c = text_[pos_++];
        if (c == ']') return Item::kHeader;
        if (content.size() >= kItemLength) CccError("JgnItemRead: [...] too long");
        content += c;
      }
    }
    content += first;
    while (pos_ < text_.size() && !IsBlank(text_[pos_])) {
      if (content.size() >= kItemLength) CccError("JgnItemRead: word too long");
      content += text_[pos_++];
    }
    return Item::kWord;
  }

  // The next character of a position block.
  char Char() {
    // Works on the same cursor as Next, so a position block can be read right after its header.
    // Blanks are handed out as well, and running out of text is an error here, not an end item.
    if (pos_ >= text_.size()) CccError("JgnChar: unexpected EOF");
    return text_[pos_++];
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// The position after "[posj]": 64 squares, then side and castling flags;
// other characters between them are skipped.
void ReadJgnPosition(JgnItems& items, CccPosition& position) {
  constexpr std::string_view kSquares = "PpNnBbRrQqKkEe%.-";
  constexpr std::string_view kFlags = "WwBbLSls.-";
  std::string text;
  // The count decides which alphabet applies, since 'b' is a pawnless square's bishop here and the
  // side to move below. A dash is stored as a dot, so both spell an empty square.
  while (text.size() < 64) {
    const char c = items.Char();
    if (kSquares.find(c) != std::string_view::npos) text += c == '-' ? '.' : c;
  }
  // Five flags follow the squares, the side and four castling rights, which makes 64 + 5 = 69
  // characters.
  while (text.size() < 69) {
    const char c = items.Char();
    if (kFlags.find(c) != std::string_view::npos) text += c;
  }
  CccSetPosition(text, position);
}

bool IsFile(char c) {
  return c >= 'a' && c <= 'h';
}
bool IsRank(char c) {
  return c >= '1' && c <= '8';
}

// The coordinate key of a move word, empty when the word is no move.
std::string JgnMoveKey(std::string_view word, bool whiteToMove) {
  // The word must not be empty; JgnItems never returns an empty one. Up to eight characters after
  // '$' are taken as they are and left for JgnLegalMove to judge.
  if (word.front() == '$') return std::string(word.substr(1, 8));
  // Must be tested before the short form, which is a prefix of it.
  if (word.substr(0, 5) == "0-0-0") return whiteToMove ? "e1c1" : "e8c8";
  if (word.substr(0, 3) == "0-0") return whiteToMove ? "e1g1" : "e8g8";
  // The piece letter is dropped without being compared to the board: "Ng1-f3" and "g1-f3" both
  // become "g1f3".
  if (std::string_view("PNBRQKXX").find(word.front()) != std::string_view::npos)
    word.remove_prefix(1);
  // Move numbers and dots such as "001." or "....." fail here and yield an empty key, which the
  // reader skips.
  if (word.size() < 5 || !IsFile(word[0]) || !IsRank(word[1]) ||
      std::string_view("-x%").find(word[2]) == std::string_view::npos || !IsFile(word[3]) ||
      !IsRank(word[4]))
    return {};
  std::string key{word[0], word[1], word[3], word[4]};
  // "e7-e8N" becomes "e7e8=n".
  if (word.size() > 5 && std::string_view("QRBN").find(word[5]) != std::string_view::npos) {
    key += '=';
    key += static_cast<char>(word[5] - 'A' + 'a');
  }
  return key;
}

// Finds the move by spelling out each generated move and comparing it with the key, so whatever is
// returned comes from the generator. A key that matches none is an error.
CccMove JgnLegalMove(const CccPosition& position, const std::string& key, std::string_view word) {
  CccMoveList moves;
  const int n = CccGenerateMoves(position, moves);
  for (int i = 0; i < n; ++i) {
    const CccMove move = moves[static_cast<std::size_t>(i)];
    const std::string fromTo = CccSquareName(CccFrom(move)) + CccSquareName(CccTo(move));
    const int kind = CccPromotionKind(move);
    if (kind == 0) {
      if (key == fromTo) return move;
      continue;
    }
    // A promotion without a letter means a queen, so "e7e8" never selects another piece. The
    // spelling without '=' can only come from a '$' word.
    const char letter = " nbrqkxx"[kind];
    if (key == fromTo + '=' + letter || key == fromTo + letter ||
        (kind == kCccQueen && key == fromTo))
      return move;
  }
  CccError("JgnLegalMove: bad string [%.*s]", static_cast<int>(word.size()), word.data());
}

// Equal boards are not enough: a position that has since lost a castling right or has another en
// passant square counts as different.
bool SamePosition(const CccPosition& a, const CccPosition& b) {
  return a.whiteToMove == b.whiteToMove && a.epSquare == b.epSquare && a.castling == b.castling &&
         a.board == b.board;
}

// The positions of the game from its start to after its last move.
std::vector<CccPosition> Replay(const CccGame& game) {
  // Clamped because count bounds the reads from the fixed move array. The result has one position
  // more than there are moves: entry b stands before move b, and the last entry after the final
  // move.
  const int count = std::clamp(game.count, 0, kCccGameMoves);
  std::vector<CccPosition> positions{game.start};
  positions.reserve(static_cast<std::size_t>(count) + 1);
  for (int b = 0; b < count; ++b) {
    CccPosition next;
    CccMakeMove(positions.back(), game.moves[static_cast<std::size_t>(b)], next);
    positions.push_back(next);
  }
  return positions;
}

std::string PositionBlock(const CccPosition& p) {
  // Each kind has a pair of letters, White's first: a black knight is 2 * 1 + 1 = 3, which is 'n'.
  constexpr char kLetters[] = "PpNnBbRrQqKkXxXx";
  std::string text = "\n[posj]";
  for (int rank = 7; rank >= 0; --rank) {
    text += '\n';
    for (int file = 0; file < 8; ++file) {
      const int square = CccSquare(rank, file);
      const std::uint8_t code = p.board[CccCell(square)];
      text += ' ';
      if (CccHoldsPiece(code))
        text += kLetters[2 * CccKindOf(code) + ((code & kCccBlack) ? 1 : 0)];
      else
        text += square == p.epSquare ? 'e' : '.';
    }
  }
  text += "   ";
  // These five characters must keep this order, as ReadJgnPosition takes them as characters 65 to
  // 69 of the position text.
  text += p.whiteToMove ? 'w' : 'b';
  text += p.castling[kCccWhiteQueenSide] ? 'L' : '.';
  text += p.castling[kCccWhiteKingSide] ? 'S' : '.';
  text += p.castling[kCccBlackQueenSide] ? 'l' : '.';
  text += p.castling[kCccBlackKingSide] ? 's' : '.';
  return text;
}

bool ReadWholeFile(const std::string& path, std::string& text) {
  std::error_code error;
  // With the error code a missing path simply yields false instead of throwing, and a folder is
  // refused before it is opened.
  if (!std::filesystem::is_regular_file(path, error)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// The file as named, with the extension, and both in the position folder.
bool OpenPositionFile(const std::string& name, const char* extension, std::string& opened,
                      std::string& text) {
  for (const std::string& path :
       {name, name + extension, PositionFolder() + name, PositionFolder() + name + extension}) {
    if (ReadWholeFile(path, text)) {
      opened = path;
      return true;
    }
  }
  return false;
}

// Splits "file/selector": the whole name is tried as a file first, since a
// path has slashes of its own.
void OpenNamed(std::string_view name, const char* extension, const char* reader,
               std::string& opened, std::string& selector, std::string& text) {
  // Without a selector the first game or line is meant. "games/set/3" is tried whole first, then
  // as file "games/set" with selector "3".
  selector = "1";
  if (OpenPositionFile(std::string(name), extension, opened, text)) return;
  std::string file(name);
  if (const std::size_t slash = name.rfind('/'); slash != std::string_view::npos) {
    file = std::string(name.substr(0, slash));
    selector = std::string(name.substr(slash + 1));
    if (OpenPositionFile(file, extension, opened, text)) return;
  }
  CccError("%s: '%.*s' open failed", reader, static_cast<int>(name.size()), name.data());
}

}  // namespace

void CccNewGame(CccGame& game) {
  // Clears everything first, so no moves or remarks of an earlier game survive under the new
  // start.
  game = CccGame{};
  game.title = "UNTITLED";
  CccInitialPosition(game.start);
}

// The folder is joined to names as it stands, so it has to end with a slash.
void SetCccPositionFolder(std::string folder) {
  PositionFolder() = std::move(folder);
}

// Works in two passes over one cursor: the first loop looks for the wanted heading, the second
// reads items until the next heading or the end. game is untouched while the heading is being
// sought; errors after that come when it has already been overwritten.
void CccJgnReadText(std::string_view text, std::string_view fileName, std::string_view selector,
                    CccGame& game) {
  JgnItems items(text);
  const int wanted = SelectorNumber(selector);
  std::string content;
  std::string gameText;
  JgnItems::Item item;
  // gameText doubles as the found flag; it starts with the game's number and so is never empty
  // once set.
  for (int number = 0; gameText.empty();) {
    item = items.Next(content);
    if (item == JgnItems::Item::kEnd)
      CccError("CccJgnRead: %.*s not found", static_cast<int>(selector.size()), selector.data());
    if (item != JgnItems::Item::kHeader) continue;
    const std::vector<std::string> words = Words(content);
    if (words.empty() || words[0] != "game") continue;
    ++number;
    const std::string name = words.size() > 1 ? words[1] : "NONAME";
    // A selector matches by number or by name, whichever heading comes first: "2" also picks an
    // earlier game named "2".
    if (number == wanted || name == selector) {
      char buffer[48];
      std::snprintf(buffer, sizeof buffer, "%d (%.20s)", number, name.c_str());
      gameText = buffer;
    }
  }

  CccNewGame(game);
  game.title = Cut(std::string(fileName) + " / " + gameText);
  CccPosition current = game.start;
  bool hadPosition = false;
  while ((item = items.Next(content)) != JgnItems::Item::kEnd) {
    if (item == JgnItems::Item::kComment) continue;
    if (item == JgnItems::Item::kHeader) {
      const std::vector<std::string> words = Words(content);
      if (words.empty()) continue;
      if (words[0] == "game") break;
      std::string rest;
      for (std::size_t i = 1; i < words.size(); ++i)
        rest += (i > 1 ? " " : "") + words[i];
      if (words[0] == "annotator") {
        game.annotator = Cut(rest);
      } else if (words[0] == "remark") {
        game.remark = Cut(rest);
      } else if (words[0] == "posj") {
        // The moves read so far were made from the old start; a new start
        // under them would turn them into nonsense.
        if (game.count > 0) CccError("CccJgnRead: [posj] after the moves");
        ReadJgnPosition(items, game.start);
        current = game.start;
        hadPosition = true;
      }
      continue;
    }
    const std::string key = JgnMoveKey(content, current.whiteToMove != 0);
    // Words that do not look like moves are passed over, but one that does and is not legal here
    // stops the reading.
    if (key.empty()) continue;
    const CccMove move = JgnLegalMove(current, key, content);
    if (game.count >= kCccGameMoves) CccError("CccJgnRead: more than %d moves", kCccGameMoves);
    game.moves[static_cast<std::size_t>(game.count++)] = move;
    // The running position must advance with each move, because the next word is matched against
    // the legal moves of this position.
    CccMakeMove(current, move);
  }
  // A game with its own position opens at that position, any other after its last move.
  game.current = hadPosition ? 0 : game.count;
}

void CccJgnRead(std::string_view name, CccGame& game) {
  std::string opened;
  std::string selector;
  std::string text;
  OpenNamed(name, ".JGN", "CccJgnRead", opened, selector, text);
  CccJgnReadText(text, opened, selector, game);
}

void CccEpdReadText(std::string_view text, std::string_view fileName, std::string_view selector,
                    CccGame& game) {
  const int wanted = SelectorNumber(selector);
  std::size_t start = 0;
  for (int number = 1; start < text.size(); ++number) {
    // The last line may lack a newline; the search then fails and the text's size serves as its
    // end.
    const std::size_t end = std::min(text.find('\n', start), text.size());
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (number != wanted) continue;
    // Drops the carriage return of CRLF files before the length is measured and the fields are
    // split.
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
      line.remove_suffix(1);
    if (line.size() > kEpdLineLength)
      CccError("CccEpdRead: line [%.*s] longer than %zu characters",
               static_cast<int>(selector.size()), selector.data(), kEpdLineLength);
    CccNewGame(game);
    game.title = Cut(std::string(fileName) + " / " + std::string(selector));
    CccFields fields(line);
    EpdSpos(fields, game.start);
    std::string_view word;
    // After the position only bm and id are accepted, each taking exactly one field; any other
    // word is an error.
    while (fields.Next(word)) {
      if (word == "bm") {
        if (!fields.Next(word)) CccError("EpdExtra: missing bm");
        game.remark = Cut("bm " + std::string(word));
      } else if (word == "id") {
        if (!fields.Next(word)) CccError("EpdExtra: missing id");
        game.title = Cut(game.title + " (" + std::string(word) + ")");
      } else {
        CccError("EpdExtra: bad command [%.*s]", static_cast<int>(word.size()), word.data());
      }
    }
    return;
  }
  CccError("CccEpdRead: line [%.*s] not found", static_cast<int>(selector.size()), selector.data());
}

void CccEpdRead(std::string_view name, CccGame& game) {
  std::string opened;
  std::string selector;
  std::string text;
  OpenNamed(name, ".EPD", "CccEpdRead", opened, selector, text);
  CccEpdReadText(text, opened, selector, game);
}

std::string JgnWriteText(const CccGame& game) {
  const std::vector<CccPosition> positions = Replay(game);
  const int count = static_cast<int>(positions.size()) - 1;
  const int current = std::clamp(game.current, 0, count);
  const bool whiteFirst = game.start.whiteToMove != 0;
  std::string text = "[game JgnWrite-output]" + PositionBlock(game.start);
  char number[32];
  for (int b = 0; b < count; ++b) {
    const CccPosition& before = positions[static_cast<std::size_t>(b)];
    // The current position goes in as a bracketed block. CccJgnReadText skips it as a comment, so
    // it does not trip the error for a position after moves. At 0 it is left out, as the start was
    // just written.
    if (b == current && current > 0) text += "\n(" + PositionBlock(before) + "\n)";
    // Plies 0, 1, 2 are numbered 1, 1, 2 when White starts and 1, 2, 2 when Black does.
    const int moveNumber = whiteFirst ? (b + 2) / 2 : (b + 3) / 2;
    if (before.whiteToMove) {
      std::snprintf(number, sizeof number, "\n%03d.", moveNumber);
      text += number;
    } else if (b == 0 || b == current) {
      std::snprintf(number, sizeof number, "\n%03d.  .....  ", moveNumber);
      text += number;
    }
    text += ' ' + CccMoveLongText(game.moves[static_cast<std::size_t>(b)], before);
  }
  text += "\n\n";
  return text;
}

bool JgnWrite(const CccGame& game, const std::string& path) {
  // The whole text is made first: a record whose moves do not replay is an
  // error before any file is touched.
  const std::string text = JgnWriteText(game);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out << text;
  // Closing flushes the buffer, so a failure to write the last bytes still shows in the state
  // returned below.
  out.close();
  return static_cast<bool>(out);
}

// The tests run in order of precedence, the first that applies giving the text; nullopt means the
// game goes on. result may be null and is nonzero only for checkmate.
std::optional<std::string> CccGameStateText(const CccGame& game, int* result) {
  if (result) *result = 0;
  const std::vector<CccPosition> positions = Replay(game);
  const int count = static_cast<int>(positions.size()) - 1;
  // Plies since the last capture or pawn move.
  int quiet = 0;
  for (int b = 0; b < count; ++b) {
    const CccPosition& before = positions[static_cast<std::size_t>(b)];
    const CccMove move = game.moves[static_cast<std::size_t>(b)];
    // The null move is ruled out first, so its squares are never looked up; it counts as a quiet
    // ply.
    const bool resets = move != kCccNullMove &&
                        (CccKindOf(before.board[CccCell(CccFrom(move))]) == kCccPawn ||
                         before.board[CccCell(CccTo(move))] != kCccEmpty || (move & kCccEnPassant));
    quiet = resets ? 0 : quiet + 1;
  }
  const CccPosition& last = positions.back();
  char text[64];
  CccMoveList moves;
  if (CccGenerateMoves(last, moves) == 0) {
    if (CccInCheck(last) == 0) return "Stalemate";
    // The side to move is the one mated, so -1 is a win for Black and 1 a win for White.
    if (result) *result = last.whiteToMove ? -1 : 1;
    return "Checkmate";
  }
  // A hundred plies are fifty moves by each side; 100 and 101 both print 50.
  if (quiet >= 100) {
    std::snprintf(text, sizeof text, "Draw %d moves", quiet / 2);
    return text;
  }
  int repeats = 0;
  // Positions before the last capture or pawn move cannot come back, so the search starts after
  // it. The final position matches itself, so 3 means its third appearance.
  for (int b = count - quiet; b <= count; ++b)
    repeats += SamePosition(positions[static_cast<std::size_t>(b)], last) ? 1 : 0;
  if (repeats >= 3) {
    std::snprintf(text, sizeof text, "Draw %d x position", repeats);
    return text;
  }
  int wood = 0;
  for (const std::uint8_t code : last.board) {
    if (!CccHoldsPiece(code)) continue;
    const int kind = CccKindOf(code);
    // Minor pieces weigh 1 and everything but kings 10, so a total of at most 1 means bare kings
    // or a single knight or bishop. Two minor pieces already give 2 and play on.
    wood += kind == kCccKnight || kind == kCccBishop ? 1 : kind == kCccKing ? 0 : 10;
  }
  if (wood <= 1) return "Draw lack of wood";
  // Comes last so that a real result on the final possible move is reported in preference to the
  // full list.
  if (count == kCccGameMoves) return "Movelist full";
  return std::nullopt;
}

}  // namespace qv::tb
