/*
 * Turns the directive lines of a game source into PGN text and a list of voice clips.
 * ExpandGameSource reads line by line, playing each move on a board of its own so that an illegal
 * one stops the run with its line number. A stop gathers the board groups of the moves that follow
 * it, and closeStop hangs the finished comment on the first of them. The PGN is put together after
 * the last line, when the comments are complete.
 */
#include "annotated_game.h"

#include <sstream>

#include "chess/board.h"
#include "chess/notation.h"

namespace qv::tools {

namespace {

// Strips blanks and tabs but no '\r', so the reading loop takes the line end off before calling
// it.
std::string Trim(const std::string& text) {
  const std::size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string::npos) return {};
  return text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
}

// Reduces a move to what both spellings share, so "e8=Q+" and "e8Q" compare equal. The check marks
// go first because they may stand behind the "ep".
std::string Bare(std::string text) {
  std::erase(text, '=');
  while (!text.empty() && (text.back() == '+' || text.back() == '#'))
    text.pop_back();
  if (text.size() > 2 && text.ends_with("ep")) text.resize(text.size() - 2);
  return text;
}

// The board groups that show a move: both slides of castling, the captured
// pawn of en passant taken off, the promoted piece put in place.
std::string BoardScript(const MoveRecord& move, int side) {
  const std::string from = SquareName(move.from), to = SquareName(move.to);
  if (move.flags & (kMoveKingCastle | kMoveQueenCastle)) {
    const bool kingSide = (move.flags & kMoveKingCastle) != 0;
    const int row = RowOf(move.from);
    return "{S:" + from + to + "}{S:" + SquareName(SquareOf(row, kingSide ? 7 : 0)) +
           SquareName(SquareOf(row, kingSide ? 5 : 3)) + "}";
  }
  if (move.flags & kMoveEnPassant)
    return "{S:" + from + to + "}{X:" + to.substr(0, 1) + from.substr(1, 1) + "}";
  if (move.flags & kMovePromotion) {
    return "{S:" + from + to + "}{P:" + std::string(side == kWhite ? "W" : "B") +
           " QRBN"[move.flags & kPromotionKindMask] + to + "}";
  }
  return "{S:" + from + to + "}";
}

// A ply with an empty comment is one that no stop begins on; the PGN layout below depends on that.
struct Ply {
  std::string san;
  std::string comment;
};

}  // namespace

bool ExpandGameSource(const std::string& text, const std::string& sourceName, ExpandedGame& out,
                      std::string& error) {
  out = ExpandedGame{};
  std::istringstream in(text);
  std::string line, prefix, result = "*";
  std::vector<std::pair<std::string, std::string>> tags;
  std::vector<Ply> plies;
  Board88 board;
  SetInitialPosition(board);
  int side = kWhite;
  int lineNumber = 0;
  // The stop being written: its text, and the ply that carries its comment.
  std::string stopText, stopScript;
  // -1 means no stop is open, -2 that one waits for its first move, and 0 or more is the index in
  // plies of that first move.
  int stopPly = -1;
  auto fail = [&](const std::string& what) {
    error = sourceName + ":" + std::to_string(lineNumber) + ": " + what;
    return false;
  };
  // Runs when the next stop begins and once after the last line, since the script is complete only
  // then. With the prefix "abc" the clips are abc_1, abc_2 and so on, in step with out.stops.
  auto closeStop = [&]() {
    if (stopPly < 0) return;
    const std::string clip = prefix + "_" + std::to_string(++out.stops);
    out.clips.push_back({clip, stopText});
    plies[static_cast<std::size_t>(stopPly)].comment =
        stopText + " " + stopScript + "{D:400}{W:" + clip + "}";
    stopPly = -1;
  };
  while (std::getline(in, line)) {
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    line = Trim(line);
    if (line.empty() || line[0] == '#') continue;
    const std::size_t blank = line.find(' ');
    const std::string word = line.substr(0, blank);
    const std::string rest = blank == std::string::npos ? "" : Trim(line.substr(blank + 1));
    if (word == "file") {
      out.file = rest;
    } else if (word == "archive") {
      out.archive = rest;
    } else if (word == "clips") {
      prefix = rest;
    } else if (word == "tag") {
      const std::size_t space = rest.find(' ');
      // The value is written between quotes in the PGN tag, where a quote or backslash would need
      // escaping.
      if (space == std::string::npos || rest.find_first_of("\"\\") != std::string::npos)
        return fail("tag <name> <value>");
      tags.emplace_back(rest.substr(0, space), Trim(rest.substr(space + 1)));
    } else if (word == "stop") {
      // The text goes inside a PGN comment, which a closing brace would end early.
      if (rest.empty() || rest.find_first_of("{}") != std::string::npos)
        return fail("a stop needs a text without braces");
      closeStop();
      stopText = rest;
      stopScript.clear();
      stopPly = -2;  // the next move
    } else if (word == "moves") {
      std::istringstream moves(rest);
      std::string wanted;
      while (moves >> wanted) {
        MoveList list;
        GenerateLegalMoves(board, list, side);
        const MoveRecord* found = nullptr;
        for (const MoveRecord& move : list) {
          if (Bare(MoveToText(board, move, side, kStyleAlgebraic)) == Bare(wanted)) found = &move;
        }
        if (found == nullptr) return fail("not a legal move here: " + wanted);
        // Copied because found points into list, which lasts for this one word.
        MoveRecord move = *found;
        // The text is made before MakeMove, as it describes the move from the position it is
        // played in.
        const std::string san = MoveToText(board, move, side, kStyleAlgebraic);
        // Taken before the push, so the size is the index this move is about to get.
        if (stopPly == -2) stopPly = static_cast<int>(plies.size());
        if (stopPly >= 0) stopScript += "{D:700}" + BoardScript(move, side);
        plies.push_back({san, ""});
        MakeMove(move, board);
        side = OtherSide(side);
      }
    } else if (word == "result") {
      result = rest;
    } else {
      return fail("unknown directive " + word);
    }
  }
  closeStop();
  if (out.file.empty() || out.archive.empty() || prefix.empty() || plies.empty())
    return fail("file, archive, clips and moves are required");
  if (out.stops == 0) return fail("a lesson game needs a commentary stop");

  std::string pgn;
  for (const auto& [name, value] : tags)
    pgn += "[" + name + " \"" + value + "\"]\r\n";
  pgn += "[Result \"" + result + "\"]\r\n\r\n";
  for (std::size_t i = 0; i < plies.size(); ++i) {
    // White's plies have even indexes: i = 2 opens move 2 with "2. ", and i = 3 gets "2... " if
    // the ply before it has a comment.
    if (i % 2 == 0) pgn += std::to_string(i / 2 + 1) + ". ";
    // Black's move after a comment carries its number again.
    if (i % 2 == 1 && !plies[i - 1].comment.empty()) pgn += std::to_string(i / 2 + 1) + "... ";
    pgn += plies[i].san;
    pgn += plies[i].comment.empty() ? " " : "\r\n{" + plies[i].comment + "}\r\n";
    if (i % 2 == 1 && plies[i].comment.empty()) pgn += "\r\n";
  }
  pgn += result + "\r\n";
  out.pgn = pgn;
  return true;
}

}  // namespace qv::tools
