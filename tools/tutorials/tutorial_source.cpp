/*
 * Expands a tutorial source into pages of narration and command groups, with the voice clips they
 * need, and renders the pages as file bytes. Expander takes one directive a line and collects the
 * open page in separate buffers, which EndPage joins in a fixed order. A chess board follows the
 * positions and moves of the source, so moves, destinations, mates and the author's claims are
 * tested against the rules of the game. The board outlives the page, so a later page may go on
 * from it until a question gives the position up. The first error ends the run with the source
 * name and line number.
 */
#include "tutorial_source.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <sstream>

#include "chess/board.h"
#include "chess/fen.h"
#include "chess/notation.h"

namespace qv::tools {

namespace {

// A text of nothing but white space comes back empty. The casts matter because isspace is
// undefined for a negative char.
std::string Trim(const std::string& text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
    ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
    --end;
  return text.substr(begin, end - begin);
}

// Empty fields are kept, so that a field keeps its place: "a||b" gives "a", "" and "b". An empty
// text still gives one empty field.
std::vector<std::string> SplitFields(const std::string& text) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  while (true) {
    const std::size_t bar = text.find('|', start);
    fields.push_back(Trim(text.substr(start, bar == std::string::npos ? bar : bar - start)));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return fields;
}

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  std::string word;
  while (in >> word)
    words.push_back(word);
  return words;
}

// 0x88 square of "e4", or -1.
int ReadSquare(const std::string& text) {
  if (text.size() != 2) return -1;
  const char file = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  if (file < 'a' || file > 'h' || text[1] < '1' || text[1] > '8') return -1;
  // Row 0 is rank 8, so "e4" is row 4, file 4. The file letter may be in either case.
  return SquareOf('8' - text[1], file - 'a');
}

// Where a move is shown to the player and what its answer text is.
struct MoveForms {
  std::string answer;  // e2e4, e7e8Q, e5d6ep or Se1g1Sh1f1
  std::string script;  // the board groups that play it
};

MoveForms FormsOf(const MoveRecord& move, int side) {
  const std::string from = SquareName(move.from), to = SquareName(move.to);
  MoveForms forms;
  if (move.flags & (kMoveKingCastle | kMoveQueenCastle)) {
    const bool kingSide = (move.flags & kMoveKingCastle) != 0;
    // The row comes from the king's own square, so the same lines serve both colours.
    const int row = RowOf(move.from);
    const std::string rookFrom = SquareName(SquareOf(row, kingSide ? 7 : 0));
    const std::string rookTo = SquareName(SquareOf(row, kingSide ? 5 : 3));
    forms.answer = "S" + from + to + "S" + rookFrom + rookTo;
    forms.script = "{S:" + from + to + "}{S:" + rookFrom + rookTo + "}";
  } else if (move.flags & kMoveEnPassant) {
    forms.answer = from + to + "ep";
    // The captured pawn stands on the file moved to and the rank moved from: after e5d6 the group
    // takes off d5.
    forms.script = "{S:" + from + to + "}{X:" + to.substr(0, 1) + from.substr(1, 1) + "}";
  } else if (move.flags & kMovePromotion) {
    // The kind bits of the flags index this string, whose blank at 0 stands for no promotion.
    const char letter = " QRBN"[move.flags & kPromotionKindMask];
    forms.answer = from + to + letter;
    forms.script =
        "{S:" + from + to + "}{P:" + std::string(1, side == kWhite ? 'W' : 'B') + letter + to + "}";
  } else {
    forms.answer = from + to;
    forms.script = "{S:" + from + to + "}";
  }
  return forms;
}

// A move text without the marks writers differ on: check, mate, "=" before
// a promotion letter and the en-passant suffix.
std::string BareMoveText(std::string text) {
  std::erase(text, '=');
  while (!text.empty() && (text.back() == '+' || text.back() == '#'))
    text.pop_back();
  // The suffixes are tried after the check marks are gone, so "exd6ep+" ends as "exd6". A text
  // that is nothing but a suffix is left alone.
  for (const char* suffix : {"e.p.", "ep"}) {
    const std::string tail = suffix;
    if (text.size() > tail.size() && text.ends_with(tail)) text.resize(text.size() - tail.size());
  }
  return text;
}

std::string SanOf(const Board88& board, const MoveRecord& move, int side) {
  return BareMoveText(MoveToText(board, move, side, kStyleAlgebraic));
}

// Works on copies, so the caller's position is untouched. Both conditions are needed: without the
// check, a stalemate would count as mate.
bool GivesMate(Board88 board, MoveRecord move, int side) {
  MakeMove(move, board);
  return IsInCheck(board, OtherSide(side)) && !HasAnyLegalMove(board, OtherSide(side));
}

// Holds the state of one run over one source. The text buffers belong to the open page and are
// cleared by the page directive; board_, side_, hasPosition_ and arrowsShown_ carry over from page
// to page. A method that returns false has already set error through Fail, so callers just pass
// the false on.
class Expander {
 public:
  Expander(const std::string& name, ExpandedTutorial& out) : name_(name), out_(out) {}

  bool Run(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
      ++lineNumber_;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const std::string trimmed = Trim(line);
      if (trimmed.empty() || trimmed[0] == '#') continue;
      const std::size_t blank = trimmed.find(' ');
      const std::string word = trimmed.substr(0, blank);
      const std::string rest = blank == std::string::npos ? "" : Trim(trimmed.substr(blank + 1));
      if (!Directive(word, rest)) return false;
    }
    // No directive closes the last page, so it is closed here, before the pages are counted.
    if (!EndPage()) return false;
    if (out_.title.empty() || out_.folders.empty() || prefix_.empty())
      return Fail("title, folder and clips are required");
    if (static_cast<int>(out_.pages.size()) < out_.minPages) {
      lineNumber_ = 0;
      return Fail("has " + std::to_string(out_.pages.size()) + " pages, needs " +
                  std::to_string(out_.minPages));
    }
    return true;
  }

  std::string error;

 private:
  // Returns false so that a check can fail and leave its method in one statement.
  bool Fail(const std::string& what) {
    error = name_ + ":" + std::to_string(lineNumber_) + ": " + what;
    return false;
  }

  bool NeedPage() {
    if (!inPage_) return Fail("outside a page");
    return true;
  }

  bool NeedPosition() {
    if (!hasPosition_) return Fail("no position on the board yet");
    return true;
  }

  // Runs one directive. The order within a page matters where the board is concerned: play,
  // expect, moves and the move questions use the position as the lines above have left it. The
  // clips and quiz values are read when a clip or question is built, so they must stand before the
  // first page that uses them.
  bool Directive(const std::string& word, const std::string& rest) {
    if (word == "title") {
      out_.title = rest;
    } else if (word == "folder") {
      out_.folders.push_back(rest);
    } else if (word == "clips") {
      prefix_ = rest;
    } else if (word == "pages") {
      out_.minPages = std::atoi(rest.c_str());
    } else if (word == "quiz") {
      out_.quizPoints = std::atoi(rest.c_str());
      // atoi gives 0 for a text that is no number, so this refuses such a text as well.
      if (out_.quizPoints <= 0) return Fail("a quiz needs its points per question");
    } else if (word == "part") {
      const std::vector<std::string> w = Words(rest);
      if (w.size() != 2) return Fail("part <number> <first page>");
      const int first = std::atoi(w[1].c_str());
      // The part directive stands before the page it names.
      const int next = static_cast<int>(out_.pages.size()) + (inPage_ ? 1 : 0);
      // The first page counts as 0 here: ahead of all pages the directive must say 0, and with two
      // pages closed and a third open it must say 3.
      if (first != next)
        return Fail("part " + w[0] + " should start on page " + w[1] + ", not " +
                    std::to_string(next));
      out_.parts.emplace_back(std::atoi(w[0].c_str()), first);
    } else if (word == "page") {
      // The page before is stored first, because the lines below overwrite its buffers.
      if (!EndPage()) return false;
      inPage_ = true;
      page_ = ExpandedPage{};
      if (!rest.empty()) {
        if (rest[0] != '@' || rest.size() < 2) return Fail("a page label starts with @");
        page_.label = rest.substr(1);
      }
      setup_.clear();
      actions_.clear();
      question_.clear();
      say_.clear();
    } else if (word == "start") {
      if (!NeedPage()) return false;
      return SetPosition("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    } else if (word == "fen") {
      if (!NeedPage()) return false;
      return SetPosition(rest);
    } else if (word == "place") {
      if (!NeedPage()) return false;
      return Place(rest);
    } else if (word == "flip") {
      if (!NeedPage()) return false;
      if (rest != "w" && rest != "b") return Fail("flip w or b");
      setup_ += rest == "w" ? "{F:W}" : "{F:B}";
    } else if (word == "say") {
      if (!NeedPage()) return false;
      // Narration is written as it stands between the page's brackets, ahead of its brace groups,
      // and @ opens a label line, so these characters would be taken for structure.
      if (rest.find_first_of("{}[]@") != std::string::npos)
        return Fail("narration may not hold braces, brackets or @");
      // Several say lines make one narration, joined by single blanks.
      say_ += (say_.empty() ? "" : " ") + rest;
    } else if (word == "moves") {
      if (!NeedPage() || !NeedPosition()) return false;
      std::string squares;
      if (!Destinations(rest, squares)) return false;
      setup_ += "{N:" + squares + "}";
    } else if (word == "mark") {
      if (!NeedPage()) return false;
      // Squares are read two characters at a time. An odd length leaves a single character at the
      // end, which ReadSquare refuses: "e4d" fails on "d".
      for (std::size_t i = 0; i < rest.size(); i += 2) {
        if (ReadSquare(rest.substr(i, 2)) < 0) return Fail("not a square list: " + rest);
      }
      setup_ += "{N:" + rest + "}";
    } else if (word == "arrow") {
      if (!NeedPage()) return false;
      if (rest.size() != 5 || ReadSquare(rest.substr(1, 2)) < 0 ||
          ReadSquare(rest.substr(3, 2)) < 0)
        return Fail("an arrow is a colour letter and two squares");
      actions_ += "{A:" + rest + "}";
    } else if (word == "play") {
      if (!NeedPage() || !NeedPosition()) return false;
      // Each move is looked up in the position left by the one before it, so its script must be
      // added and the board advanced before the next word.
      for (const std::string& text : Words(rest)) {
        MoveRecord move;
        if (!FindMoveText(text, move)) return false;
        actions_ += "{D:900}" + FormsOf(move, side_).script;
        MakeMove(move, board_);
        side_ = OtherSide(side_);
      }
      // Names the side to move after the whole line: two moves begun by White end in {M:W}.
      actions_ += side_ == kWhite ? "{M:W}" : "{M:B}";
    } else if (word == "expect") {
      // What the author says of the position, held against the model.
      if (!NeedPage() || !NeedPosition()) return false;
      const bool moves = HasAnyLegalMove(board_, side_);
      const bool check = IsInCheck(board_, side_);
      // No legal move means mate with check and stalemate without it; otherwise the state is check
      // or play. The author's word must match exactly.
      const std::string state =
          !moves ? (check ? "mate" : "stalemate") : (check ? "check" : "play");
      if (rest != state) return Fail("the position is " + state + ", not " + rest);
    } else if (word == "do") {
      if (!NeedPage()) return false;
      // The text is passed on unchecked and the board does not follow it, so pieces moved by it
      // are unknown to later directives.
      actions_ += rest;
    } else if (word == "jump") {
      if (!NeedPage()) return false;
      actions_ += "{D:1500}{J:" + rest + "}";
    } else if (word.rfind("ask-", 0) == 0 || word == "knight") {
      if (!NeedPage()) return false;
      // Besides the page having room for one question, a second would reuse the same "q" clip
      // name.
      if (!question_.empty()) return Fail("one question a page");
      return Question(word, SplitFields(rest));
    } else {
      return Fail("unknown directive " + word);
    }
    return true;
  }

  bool SetPosition(const std::string& fen) {
    Board88 board;
    int side = kWhite, moveNumber = 1;
    const int code = ParseFen(fen, board, side, moveNumber);
    // Parsed into locals, so a refused text leaves the current position as it was.
    if (code != kFenOk) return Fail("not a chess position (" + std::to_string(code) + "): " + fen);
    // A side that has just moved cannot have left its own king attacked, so such a position could
    // not arise in play.
    if (IsInCheck(board, OtherSide(side)))
      return Fail("the side that has just moved is left in check: " + fen);
    board_ = board;
    side_ = side;
    hasPosition_ = true;
    // The group is written from the parsed board and not copied from the source, so every position
    // directive ends in the same form.
    setup_ += "{B:" + WriteFen(board, side, moveNumber, true) + "}";
    return true;
  }

  // "w Ke1 Ra1 ke8 pa7": the side to move, then the men, upper case White.
  bool Place(const std::string& text) {
    const std::vector<std::string> w = Words(text);
    if (w.empty() || (w[0] != "w" && w[0] != "b")) return Fail("place <w|b> <men>");
    char grid[8][8];
    for (auto& row : grid)
      std::fill(row, row + 8, '.');
    for (std::size_t i = 1; i < w.size(); ++i) {
      // A man is a letter and a square, three characters in all: "Ke1" is K on e1. Any other
      // length becomes -1 and is refused below.
      const int square = w[i].size() == 3 ? ReadSquare(w[i].substr(1)) : -1;
      if (square < 0 || std::string("KQRBNPkqrbnp").find(w[i][0]) == std::string::npos)
        return Fail("not a man on a square: " + w[i]);
      char& cell = grid[RowOf(square)][FileOf(square)];
      if (cell != '.') return Fail("two men on " + w[i].substr(1));
      cell = w[i][0];
    }
    std::string fen;
    for (int row = 0; row < 8; ++row) {
      // Empty squares are counted until a man or the end of the row: men on a1 and e1 alone give
      // "R3K3" for a rook and king, the last 3 being added after the loop.
      int run = 0;
      for (int file = 0; file < 8; ++file) {
        if (grid[row][file] == '.') {
          ++run;
          continue;
        }
        if (run) fen += std::to_string(run);
        run = 0;
        fen += grid[row][file];
      }
      if (run) fen += std::to_string(run);
      if (row < 7) fen += '/';
    }
    // Castling only where the men stand for it: the model works the rights
    // out from the placement.
    Board88 board;
    int side = kWhite, moveNumber = 1;
    fen += w[0] == "w" ? " w - - 0 1" : " b - - 0 1";
    if (ParseFen(fen, board, side, moveNumber) != kFenOk)
      return Fail("not a chess position: " + fen);
    return SetPosition(fen);
  }

  // Expects squares to be empty on entry, since emptiness is what tells that the man has no move.
  // Both callers see to that.
  bool Destinations(const std::string& text, std::string& squares) {
    const int from = ReadSquare(text);
    // The range test stands first, so that -1 is not used as an index.
    if (from < 0 || board_[from] == 0) return Fail("no man on " + text);
    // The moves are made for the man's own colour, which need not be the side to move, so a lesson
    // can show what either side's men do.
    const int side = ColourOf(board_[from]);
    MoveList list;
    GenerateLegalMoves(board_, list, side);
    for (const MoveRecord& move : list) {
      const std::string to = SquareName(move.to);
      // A promotion gives several moves to one square, which is listed once. The search cannot
      // match across two entries, as a square is a letter followed by a digit.
      if (move.from == from && squares.find(to) == std::string::npos) squares += to;
    }
    if (squares.empty()) return Fail("the man on " + text + " has no move");
    return true;
  }

  // A move in SAN ("Nf3", "O-O", "exd6") or from-to form ("g1f3", "e7e8q").
  bool FindMoveText(const std::string& text, MoveRecord& found) {
    MoveList list;
    GenerateLegalMoves(board_, list, side_);
    for (const MoveRecord& move : list) {
      std::string coordinate = SquareName(move.from) + SquareName(move.to);
      // The from-to form takes its promotion letter in lower case: "e7e8q" matches the queen,
      // while "e7e8" without a letter does not match this form.
      if (move.flags & kMovePromotion) coordinate += " qrbn"[move.flags & kPromotionKindMask];
      const std::string wanted = BareMoveText(text);
      // The mark stripping applies to both forms, so "e5d6ep" is found as "e5d6" and "e7e8=q" as
      // "e7e8q".
      if (wanted == coordinate || wanted == SanOf(board_, move, side_)) {
        found = move;
        return true;
      }
    }
    return Fail("not a legal move for the side to move: " + text);
  }

  // Lists the words to be spoken and returns the group that plays them. The number is that of the
  // open page, counted from 1, so this must run before the page is stored: with three pages
  // closed, a question's clip ends in _04q and the narration's in _04.
  std::string Clip(const std::string& suffix, const std::string& words) {
    char number[16];
    std::snprintf(number, sizeof number, "%02d", static_cast<int>(out_.pages.size()) + 1);
    const std::string name = prefix_ + "_" + number + suffix;
    out_.clips.push_back({name, words});
    return "{W:" + name + "}";
  }

  // Empty outside a quiz, so callers can append it without a test; with five points a question it
  // is ":5".
  std::string Points() const {
    return out_.quizPoints > 0 ? ":" + std::to_string(out_.quizPoints) : "";
  }

  // These characters separate the parts of a question group, so one inside a field would shift the
  // parts behind it.
  static bool Plain(const std::string& field) {
    return field.find_first_of("{};:") == std::string::npos;
  }

  // Checks the fields and builds the one question group of the page. Field 0 is the question text,
  // shown and spoken through its clip; what the others hold depends on the kind. The caller has
  // already made sure that a page is open and has no question yet.
  bool Question(const std::string& kind, const std::vector<std::string>& f) {
    for (const std::string& field : f) {
      if (!Plain(field)) return Fail("question fields may not hold { } ; or :");
    }
    const std::string quiz = out_.quizPoints > 0 ? "B" : "";
    if (kind == "ask-move" || kind == "ask-mate") {
      if (!NeedPosition()) return false;
      const bool mate = kind == "ask-mate";
      // ask-move has text, move, right reply and wrong reply. ask-mate leaves out the move,
      // because the mates are found on the board, so its replies sit one place earlier.
      if (f.size() != (mate ? 3u : 4u)) return Fail(kind + " has the wrong number of fields");
      std::vector<MoveRecord> answers;
      if (mate) {
        MoveList list;
        GenerateLegalMoves(board_, list, side_);
        for (const MoveRecord& move : list) {
          // Every mating move is gathered, so a player who finds another one is not told it is
          // wrong.
          if (GivesMate(board_, move, side_)) answers.push_back(move);
        }
        if (answers.empty()) return Fail("no mate in one here");
      } else {
        MoveRecord move;
        if (!FindMoveText(f[1], move)) return false;
        answers.push_back(move);
      }
      const std::string& right = f[mate ? 1 : 2];
      const std::string& wrong = f[mate ? 2 : 3];
      // Other mates are as good as the first: taken without a box.
      std::string alternatives;
      // The first answer has its own place in the group, so this starts at 1. With a second mate
      // d1d8, the reply "Yes" and 5 points, the entry is "d1d8:$cYes:5".
      for (std::size_t i = 1; i < answers.size(); ++i) {
        alternatives +=
            (i > 1 ? ";" : "") + FormsOf(answers[i], side_).answer + ":$c" + right + Points();
      }
      question_ = "{V" + quiz + ":" + f[0] + Clip("q", f[0]) + ";" +
                  FormsOf(answers[0], side_).answer + ";" + right + Points() + ";" + wrong;
      if (!alternatives.empty()) question_ += ";" + alternatives;
      question_ += "}";
      // The player makes the answer (or the wrong move the user keeps), so
      // the next page sets up its own position before it asks for moves.
      hasPosition_ = false;
    } else if (kind == "ask-squares") {
      if (f.size() != 4) return Fail("ask-squares has the wrong number of fields");
      std::string squares = f[1];
      // "=moves e2" asks for all squares the man on e2 can reach, worked out by Destinations from
      // the board; the square starts at character 7. Other texts are taken as a written square
      // list.
      if (squares.rfind("=moves ", 0) == 0) {
        if (!NeedPosition()) return false;
        squares.clear();
        if (!Destinations(f[1].substr(7), squares)) return false;
      } else {
        for (std::size_t i = 0; i < squares.size(); i += 2) {
          if (ReadSquare(squares.substr(i, 2)) < 0) return Fail("not a square list: " + squares);
        }
      }
      question_ = "{I:" + f[0] + Clip("q", f[0]) + ";" + squares + ";" + f[2] + ";" + f[3] +
                  ";That square is not one of them.}";
    } else if (kind == "ask-choice") {
      // The text, a choice and a reply for each answer, and the number make an even count: 6
      // fields for two choices, 8 for three, 10 for four. An odd count means a choice without its
      // reply, or the reverse.
      if (f.size() < 6 || f.size() > 10 || f.size() % 2 != 0)
        return Fail("ask-choice needs two to four choices with replies and the right number");
      const int right = std::atoi(f.back().c_str());
      const int choices = static_cast<int>(f.size() - 2) / 2;
      // The number counts from 1. A text that is no number reads as 0 and is refused here too.
      if (right < 1 || right > choices) return Fail("the right choice is not one of them");
      question_ = "{Q:" + f[0] + Clip("q", f[0]);
      for (int i = 0; i < choices; ++i) {
        const bool good = i + 1 == right;
        // Choice i is at 1 + 2i with its reply right behind it, so the second choice (i = 1) takes
        // fields 3 and 4.
        question_ += ";" + f[1 + 2 * i] + ";" + f[2 + 2 * i];
        // In a quiz each choice carries a score, with 0 for the wrong ones; in a lesson none does.
        if (out_.quizPoints > 0) question_ += good ? Points() : ":0";
      }
      question_ += ";" + f.back() + "}";
    } else if (kind == "ask-type") {
      if (f.size() != 4) return Fail("ask-type has the wrong number of fields");
      question_ = "{E:" + f[0] + Clip("q", f[0]) + ";" + f[1] + ";" + f[2] + ";" + f[3] + "}";
    } else if (kind == "knight") {
      if (f.size() != 2 || ReadSquare(f[1]) < 0) return Fail("knight <text> | <square>");
      question_ = "{KNIGHT:" + f[0] + Clip("q", f[0]) + ";" + f[1] + "}";
      hasPosition_ = false;  // the exercise walks the knight about
    } else {
      return Fail("unknown question " + kind);
    }
    return true;
  }

  // Closes the open page, if there is one, and stores it. With no page open it succeeds, which
  // lets the first page directive and the end of the source call it freely.
  bool EndPage() {
    if (!inPage_) return true;
    if (say_.empty() && question_.empty()) return Fail("a page says nothing");
    page_.narration = say_;
    // Marks of the page before do not carry over: a page starts clean unless
    // it draws its own.
    std::string commands;
    if (setup_.find("{N:") == std::string::npos) commands += "{C}";
    // Tested before the flag is set anew, because it still tells whether the page before drew
    // arrows.
    if (arrowsShown_) commands += "{R}";
    arrowsShown_ = actions_.find("{A:") != std::string::npos;
    // The order is fixed whatever the order of the source lines: the board is set up, the
    // narration is spoken, the actions run and the question comes last.
    commands += setup_;
    if (!say_.empty()) commands += Clip("", say_);
    commands += actions_ + question_;
    page_.commands = commands;
    out_.pages.push_back(page_);
    inPage_ = false;
    return true;
  }

  std::string name_;
  // Filled in place while the source is read, so it must outlive the expander.
  ExpandedTutorial& out_;
  std::string prefix_;
  int lineNumber_ = 0;
  bool inPage_ = false;
  ExpandedPage page_;
  std::string say_, setup_, actions_, question_;
  Board88 board_;
  int side_ = kWhite;
  // False until a position directive succeeds, and again after a question that lets the player
  // change the board.
  bool hasPosition_ = false;
  bool arrowsShown_ = false;
};

}  // namespace

// Clears out before the run. After a failure it may still hold the pages and clips read so far, so
// the result counts only when this returns true.
bool ExpandTutorialSource(const std::string& text, const std::string& sourceName,
                          ExpandedTutorial& out, std::string& error) {
  out = ExpandedTutorial{};
  Expander expander(sourceName, out);
  if (expander.Run(text)) return true;
  error = expander.error;
  return false;
}

// Writes the pages in order, numbered from 1, with CRLF line ends. A page is its number line, an
// optional "@label" line, then the narration and the commands between brackets. Title and folders
// are not part of the bytes; the caller uses them for the path.
std::string TutorialFileBytes(const ExpandedTutorial& tutorial) {
  std::string bytes;
  int number = 0;
  for (const ExpandedPage& page : tutorial.pages) {
    bytes += std::to_string(++number) + ".\r\n";
    if (!page.label.empty()) bytes += "@" + page.label + "\r\n";
    bytes += "[";
    if (!page.narration.empty()) bytes += page.narration + "\r\n";
    if (!page.commands.empty()) bytes += page.commands + "\r\n";
    bytes += "]\r\n";
  }
  return bytes;
}

}  // namespace qv::tools
