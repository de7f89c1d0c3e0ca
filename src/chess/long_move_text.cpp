#include "chess/long_move_text.h"

#include <cctype>

#include "chess/language.h"

namespace qv {

namespace {

// Without its check or mate sign: a sign describes the move, it does not
// pick it, and a writer may leave it out.
std::string_view WithoutSign(std::string_view text) {
  while (!text.empty() && (text.back() == '+' || text.back() == '#'))
    text.remove_suffix(1);
  return text;
}

// Letters compared as the host may have written them in either case.
bool SameText(std::string_view a, std::string_view b) {
  a = WithoutSign(a);
  b = WithoutSign(b);
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

}  // namespace

StyleOptions LongMoveTextOptions() {
  StyleOptions o;
  o.hyphen = 1;
  o.captureMark = 1;
  o.enPassantMark = 1;
  o.promotionMark = 2;
  o.castlingMark = 1;
  o.checkMark = 1;
  o.mateMark = 2;
  o.upperPromotion = 1;
  return o;
}

std::string LongMoveText(const Board88& board, const MoveList& list, int index) {
  const ScopedNotationLanguage english(kEnglish);
  return MoveTextInList(board, MovesOf(list), index, kStyleLongAlgebraic, LongMoveTextOptions());
}

int FindLongMoveText(const Board88& board, const MoveList& list, std::string_view text) {
  const ScopedNotationLanguage english(kEnglish);
  const StyleOptions options = LongMoveTextOptions();
  for (int i = 0; i < list.count; ++i) {
    if (SameText(MoveTextInList(board, MovesOf(list), i, kStyleLongAlgebraic, options), text))
      return i;
  }
  return -1;
}

}  // namespace qv
