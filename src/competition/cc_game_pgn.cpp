/*
 * Turns a reply of semicolon-separated move texts into PGN by replaying each one on a board, and
 * writes a played move back as text in the same long form. The split list goes to the builder,
 * which starts from the initial position, looks each text up among the legal moves, appends its
 * algebraic form and makes the move before it reads the next. Both directions hold English
 * notation for the length of the call. The status functions at the end work only on the codes
 * passed in.
 */
#include "competition/cc_game_pgn.h"

#include <algorithm>
#include <cctype>

#include "chess/language.h"
#include "chess/long_move_text.h"
#include "chess/notation.h"

namespace qv {

namespace {

StyleOptions PgnMoveOptions() {
  StyleOptions o;
  o.promotionMark = 1;
  o.castlingMark = 1;
  o.upperPromotion = 1;
  return o;
}

void AppendTag(std::string& pgn, const char* tag, std::string_view value) {
  pgn += "\t\t\t\t\t\t [";
  pgn += tag;
  pgn += " \"";
  for (char c : value) {
    if (c == '"' || c == '\\') pgn += '\\';  // a name never ends the tag
    pgn += c;
  }
  pgn += "\"]\n";
}

}  // namespace

std::vector<std::string> SplitCCMoves(std::string_view reply) {
  std::vector<std::string> moves;
  std::size_t first = 0;
  while (first < reply.size() && reply[first] == ' ')
    ++first;
  // A reply such as "-3" is an error code, since no move text starts with '-', so it lists no
  // moves.
  if (first < reply.size() && reply[first] == '-') return moves;
  std::size_t at = 0;
  while (at < reply.size()) {
    // Without a further ';' the end of the reply closes the last move. "e2-e4;e7-e5" gives the
    // ends 5 and 11, and at = 12 then stops the loop.
    const std::size_t end = std::min(reply.find(';', at), reply.size());
    std::string_view text = reply.substr(at, end - at);
    while (!text.empty() && (text.front() == ' ' || text.front() == '\n'))
      text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\n' || text.back() == '\r'))
      text.remove_suffix(1);
    // A trailing or doubled ';' leaves an empty piece, which would fail to replay if it were kept
    // as a move.
    if (!text.empty()) moves.emplace_back(text);
    at = end + 1;
  }
  return moves;
}

CCGamePgn BuildCCGamePgn(const CCGamePlayers& players, const std::vector<std::string>& moves) {
  const ScopedNotationLanguage english(kEnglish);
  CCGamePgn result;
  const bool opponentWhite = players.opponentColour == kWhite;
  std::string& pgn = result.pgn;
  AppendTag(pgn, "Event", "");
  AppendTag(pgn, "Site", "");
  AppendTag(pgn, "Date", "2007.3.27");
  AppendTag(pgn, "Round", "");
  AppendTag(pgn, "White", opponentWhite ? players.opponentName : players.ownName);
  AppendTag(pgn, "Black", opponentWhite ? players.ownName : players.opponentName);
  AppendTag(pgn, "TimeControl", "600");
  AppendTag(pgn, "Result", "*");
  AppendTag(pgn, "ECO", "oft ");
  pgn += '\n';

  Board88 board;
  SetInitialPosition(board);
  int side = kWhite;
  const StyleOptions pgnOptions = PgnMoveOptions();
  for (const std::string& text : moves) {
    MoveList list;
    GenerateLegalMoves(board, list, side);
    const int found = FindLongMoveText(board, list, text);
    if (found < 0) {
      // plies counts the half moves already made: 4 made names White's move "3. ", 5 made names
      // Black's "3... ". complete stays false, and pgn holds the moves up to here.
      result.message = "The move " + std::to_string(result.plies / 2 + 1) +
                       (side == kWhite ? ". " : "... ") + text.substr(0, 19) +
                       " does not replay; the game was not opened.";
      return result;
    }
    // Written before the move is made, because the text depends on the position and the legal
    // moves it was chosen from.
    const std::string san =
        MoveTextInList(board, MovesOf(list), found, kStyleAlgebraic, pgnOptions);
    if (side == kWhite) pgn += " " + std::to_string(result.plies / 2 + 1) + ".";
    pgn += " " + san;
    MoveRecord move = list[found];
    MakeMove(move, board);
    side = side == kWhite ? kBlack : kWhite;
    ++result.plies;
  }
  result.complete = true;
  return result;
}

std::string CCMoveText(const Board88& board, const MoveRecord& move, int side) {
  const ScopedNotationLanguage english(kEnglish);
  Board88 scratch = board;
  MoveList list;
  GenerateLegalMoves(scratch, list, side);
  for (int i = 0; i < list.count; ++i) {
    // The promotion kind has to match too, or each promotion from e7 to e8 would get the text of
    // the first one listed. A move that is not legal here gives an empty text.
    if (list[i].from == move.from && list[i].to == move.to &&
        (list[i].flags & kPromotionKindMask) == (move.flags & kPromotionKindMask))
      return LongMoveText(scratch, list, i);
  }
  return {};
}

CCGameEnd CheckCCGameEnd(int status, int opponentColour, int positionResult) {
  CCGameEnd end;
  end.askDraw =
      (status == 18 && opponentColour == kWhite) || (status == 19 && opponentColour == kBlack);
  switch (status) {
    // The host's end of the game: its own word for mate (2 White mated, 24
    // Black mated) and the result codes it shares with the board.
    case 2:
      end.result = 1;
      break;
    case 24:
      end.result = 2;
      break;
    case 3:
    case 4:
    case 6:
    case 8:
    case 9:
    case 10:
    case 11:
    case 22:
    case 23:
      end.result = status;
      break;
    default:
      // An open draw offer, 18 or 19, also ends up here, so it raises the question without ending
      // the game.
      end.result = positionResult;
      break;
  }
  return end;
}

int CCDrawAnswerStatus(int status, bool accept) {
  if (accept) return 9;
  return status == 18 ? 1 : 0;
}

}  // namespace qv
