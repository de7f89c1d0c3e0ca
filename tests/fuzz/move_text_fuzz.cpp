// Move text as it is typed on the board (keyboard entry, key by key), read
// from a game text or an engine's line, matched against the legal moves of a
// position. The first byte chooses the notation style (its low three bits; 6
// and 7 are no style) and the language; a first line ended by '\n' that reads
// as FEN gives the position, any other the initial one; the rest is the text.
#include <string>
#include <vector>

#include "chess/fen.h"
#include "chess/language.h"
#include "chess/move_text.h"
#include "chess/notation.h"
#include "fuzz_entry.h"
#include "game/game_cursor.h"

namespace {

// Every match names moves of the list.
void CheckMatch(const qv::MoveTextMatch& match, std::size_t moves) {
  FuzzCheck(match.matched.size() == moves);
  FuzzCheck(match.count >= 0 && static_cast<std::size_t>(match.count) <= moves);
  FuzzCheck(match.count == 0 ? static_cast<std::size_t>(match.first) == moves
                             : static_cast<std::size_t>(match.first) < moves);
}

}  // namespace

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int style = data[0] & 7;
  const int language = (data[0] >> 3) % qv::kLanguageCount;
  std::string_view text = FuzzText(data + 1, size - 1);

  qv::Board88 board;
  int side = qv::kWhite;
  int number = 1;
  const std::size_t end = text.find('\n');
  bool placed = false;
  if (end != std::string_view::npos) {
    placed = qv::ParseFen(text.substr(0, end), board, side, number) == qv::kFenOk;
    text.remove_prefix(end + 1);
  }
  if (!placed) {
    qv::SetInitialPosition(board);
    side = qv::kWhite;
  }

  qv::ScopedNotationLanguage scope(language);
  qv::MoveList list;
  qv::GenerateLegalMoves(board, list, side);
  const std::span<const qv::MoveRecord> moves = qv::MovesOf(list);

  // A text read whole (a game text, a typed move confirmed) or as a prefix.
  CheckMatch(qv::ParseMoveText(text, board, moves, style), moves.size());
  CheckMatch(qv::MatchMoveText(text, board, moves, style, true, false), moves.size());
  FuzzCheck(static_cast<std::size_t>(qv::FindMoveByText(text, board, moves, style)) <=
            moves.size());
  (void)qv::InferStyleOptions(text, style);

  // Keyboard entry: every byte a key, backspace (8) and enter (13) among them.
  std::string typed;
  for (const char c : text.substr(0, 40)) {
    const qv::QuickEntryResult state =
        qv::QuickEntryKey(typed, static_cast<unsigned char>(c), board, moves, style, true);
    FuzzCheck(state.squares.size() % 2 == 0);
    if (state.matchCount > 0) FuzzCheck(static_cast<std::size_t>(state.firstMatch) < moves.size());
  }

  // An engine's line, words played one after another: every move legal where
  // it stands.
  const std::vector<qv::MoveRecord> line =
      qv::ParseMoveList(std::string(text), board, side, 512, false);
  qv::Board88 work = board;
  int mover = side;
  for (qv::MoveRecord move : line) {
    qv::MoveList legal;
    qv::GenerateLegalMoves(work, legal, mover);
    FuzzCheck(qv::FindMove(move, legal) < legal.count);
    qv::MakeMove(move, work);
    mover = qv::OtherSide(mover);
  }

  // The letters of a text in another language.
  std::string translated(text);
  qv::TranslateMoveLetters(translated, language, (language + 1) % qv::kLanguageCount);
  qv::NormalizeMoveText(translated, style);
  return 0;
}
