/*
 * Finds moves by writing, not by parsing: the look of the given text decides the style options,
 * each legal move is written out with them, and the results are compared with the text.
 * MatchMoveText does this work; ParseMoveText, FindMoveByText and QuickEntryKey differ in whether
 * they stop early and whether a prefix is enough. The comparison is case-sensitive, and only
 * QuickEntryKey normalizes what it is given, one key at a time. Piece letters depend on the
 * notation language in force on the calling thread.
 */
#include "chess/move_text.h"

#include <array>

#include "chess/language.h"

namespace qv {
namespace {

char ToUpperAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
char ToLowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool Holds(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

}  // namespace

char NormalizeMoveChar(char c, int style) {
  switch (style) {
    case kStyleDescriptive: {
      const char upper = ToUpperAscii(c);
      // These three stay lower case because the option inference looks for "ch" and 'x' in that
      // form.
      return upper == 'C' || upper == 'H' || upper == 'X' ? ToLowerAscii(c) : upper;
    }
    case kStyleCoordinate:
      return c == 'o' || c == 'O' ? 'O' : ToLowerAscii(c);
    case kStyleAlgebraic:
    case kStyleFigurine:
    case kStyleLongAlgebraic: {
      const char lower = ToLowerAscii(c);
      // The case of a to h is left as typed, since it can tell a file from a piece: b is the file,
      // B the English bishop. Other letters can be corrected, so "nf3" becomes "Nf3".
      if (lower >= 'a' && lower <= 'h') return c;
      // P is lowered, except where it is the knight's letter (Dutch).
      if (lower == 'p' && CurrentPieceLetters()[kKnight] == 'P') return 'P';
      if (lower == 'x' || lower == 'p') return lower;
      return ToUpperAscii(c);
    }
    default:
      return c;
  }
}

void NormalizeMoveText(std::string& text, int style) {
  for (char& c : text)
    c = NormalizeMoveChar(c, style);
}

StyleOptions InferStyleOptions(std::string_view text, int style) {
  StyleOptions options;
  options.promotionMark = 1;
  options.castlingMark = style == kStyleNumeric ? 0 : 1;
  options.upperPromotion = StyleOptionsOf(style).upperPromotion;
  if (Holds(text, "-")) options.hyphen = 1;
  const std::size_t x = text.find('x');
  if (x != std::string_view::npos) {
    options.captureMark = 1;
    if (style == kStyleDescriptive) {
      if (Holds(text, "E")) options.enPassantMark = 3;
    } else if (x + 3 < text.size()) {
      // An 'e' counts as an en passant mark only right after the target square: in "e5xd6ep" the x
      // is at 2, d6 at 3 and 4, and the 'e' at 5.
      const char file = ToUpperAscii(text[x + 1]);
      const char rank = text[x + 2];
      if (file >= 'A' && file <= 'H' && rank >= '1' && rank <= '8' &&
          ToUpperAscii(text[x + 3]) == 'E')
        options.enPassantMark = 1;
    }
  }
  if (Holds(text, ".")) options.enPassantMark = style == kStyleDescriptive ? 4 : 2;
  if (Holds(text, "X")) options.captureMark = 1;
  if (Holds(text, "=")) options.promotionMark = 2;
  // A coordinate text with neither O nor 0, such as "e1g1", has castling written without its mark.
  // The next line picks the zero form for texts like "0-0".
  if (style == kStyleCoordinate && !Holds(text, "O") && !Holds(text, "0")) options.castlingMark = 0;
  if (Holds(text, "0") && style != kStyleNumeric) options.castlingMark = 2;
  // Check and mate marks. A mating move is also a check, so a text with only
  // the check mark finds it too.
  if (Holds(text, "+")) {
    options.checkMark = 1;
    // "++" is the mate sign of its own, while a single "+" has mates written with the check mark.
    // The tests for '#' and " mate" come later so that they override this choice.
    options.mateMark = Holds(text, "++") ? 1 : kMateAsCheck;
  }
  if (style == kStyleDescriptive && Holds(text, "ch")) {
    options.checkMark = 2;
    options.mateMark = kMateAsCheck;
  }
  if (Holds(text, "#")) options.mateMark = 2;
  if (style == kStyleDescriptive && Holds(text, " mate")) options.mateMark = 3;
  return options;
}

MoveTextMatch MatchMoveText(std::string_view text, const Board88& board,
                            std::span<const MoveRecord> moves, int style, bool stopAtFirst,
                            bool exact) {
  const StyleOptions options = InferStyleOptions(text, style);
  MoveTextMatch result;
  result.first = static_cast<int>(moves.size());
  result.matched.assign(moves.size(), 0);
  for (std::size_t i = 0; i < moves.size(); ++i) {
    if (moves[i].flags & kMoveIllegal) continue;
    const int index = static_cast<int>(i);
    // The loop has no upper limit of its own; it ends at a match or when the writer returns an
    // empty text for a level.
    for (int level = 1;; ++level) {
      const std::string candidate = MoveTextNoCheck(board, moves, index, style, options, level);
      if (candidate.empty()) break;
      const bool hit = exact ? candidate == text : candidate.starts_with(text);
      if (!hit) continue;
      if (result.count++ == 0) result.first = index;
      result.matched[i] = 1;
      // Overwritten by each matching move, so it describes the last one: "Nf" as a prefix of "Nf3"
      // gives false, 3 characters against 2.
      result.full = candidate.size() == text.size();
      if (stopAtFirst) return result;
      // One hit settles the move, so it counts once even if several levels would give a matching
      // text.
      break;
    }
  }
  return result;
}

MoveTextMatch ParseMoveText(std::string_view text, const Board88& board,
                            std::span<const MoveRecord> moves, int style) {
  // Going through the whole list lets the caller see from count whether the text is ambiguous.
  return MatchMoveText(text, board, moves, style, false, true);
}

int FindMoveByText(std::string_view text, const Board88& board, std::span<const MoveRecord> moves,
                   int style) {
  return MatchMoveText(text, board, moves, style, true, true).first;
}

QuickEntryResult QuickEntryKey(std::string& text, int key, const Board88& board,
                               std::span<const MoveRecord> moves, int style, bool highlight) {
  QuickEntryResult result;
  char c = NormalizeMoveChar(static_cast<char>(key), style);
  // Figurine texts hold piece codes instead of letters, so a typed piece letter must be replaced
  // before it can match.
  if (style == kStyleFigurine) {
    const char* letters = CurrentPieceLetters();
    for (int kind = 0; kind < 6; ++kind) {
      if (c == letters[kind]) {
        c = static_cast<char>(kFigurineCodes[kind]);
        break;
      }
    }
  }
  const bool enter = key == kKeyEnter;
  if (key == kKeyBackspace) {
    if (!text.empty()) text.pop_back();
  } else if (!enter) {
    text += c;
  }
  // Deleting the last character is not a rejection: the result keeps its defaults, with no
  // matches.
  if (text.empty()) return result;

  const MoveTextMatch match = MatchMoveText(text, board, moves, style, false, false);
  result.matchCount = match.count;
  result.firstMatch = match.first;
  result.fullMatch = match.full;
  if (match.count > 1 && enter) {
    // "O-O" is also a prefix of "O-O-O", so two matches remain when Enter is pressed. If the
    // king-side move comes first in the list it is taken, and fullMatch is set by hand because the
    // longer text may have left it false.
    if (match.count == 2 && (moves[match.first].flags & kMoveKingCastle)) {
      result.matchCount = 1;
      result.fullMatch = true;
    } else {
      result.rejected = true;
    }
  }
  if (match.count > 0) {
    if (highlight) {
      // Marking squares first lists a square shared by several matches once, and the later scan
      // gives them in index order.
      std::array<bool, 128> marked{};
      for (std::size_t i = 0; i < moves.size(); ++i) {
        if (!match.matched[i]) continue;
        if (OnBoard(moves[i].from)) marked[moves[i].from] = true;
        if (OnBoard(moves[i].to)) marked[moves[i].to] = true;
      }
      for (int square = 0; square < 128; ++square) {
        if (marked[square]) result.squares += SquareName(square);
      }
    }
    return result;
  }
  result.rejected = true;
  // Takes back the character just added, so text again holds what it held before the key. Enter
  // added nothing and Backspace has already removed its character, so neither may remove another.
  if (!enter && key != kKeyBackspace) text.pop_back();
  return result;
}

}  // namespace qv
