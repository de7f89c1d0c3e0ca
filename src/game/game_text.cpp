#include "game/game_text.h"

#include <cctype>
#include <cstdio>
#include <optional>
#include <string_view>

#include "app/text_table.h"
#include "chess/fen.h"
#include "chess/game_header.h"
#include "chess/language.h"
#include "chess/notation.h"
#include "game/game_cursor.h"
#include "game/game_record.h"
#include "game/game_result.h"
#include "game/game_services.h"
#include "game/pgn_writer.h"

namespace qv {
namespace {

struct WrapRule {
  std::size_t wordLimit;  // break before a word that would pass this...
  std::size_t minCount;   // ...when the line already holds more than this
  std::size_t hardLimit;  // break inside a word once the line passes this
  std::string_view breakPrefix;
};

// Copies a comment, breaking its lines by the rule. A CR in the text is copied
// with the character after it and counts as a break.
void AppendWrapped(std::string& out, std::string_view text, const WrapRule& rule) {
  std::size_t count = 0;
  auto lineBreak = [&] {
    out += "\r\n";
    out += rule.breakPrefix;
    count = 0;
  };
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\r') {
      out += '\r';
      if (i + 1 < text.size()) out += text[i + 1];
      i += 2;
      out += rule.breakPrefix;
      count = 0;
      continue;
    }
    if (c == ' ') {
      out += c;
      ++count;
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && text[end] != ' ' && text[end] != '\r')
      ++end;
    if (count + (end - i) > rule.wordLimit && count > rule.minCount) lineBreak();
    for (; i < end; ++i) {
      if (count > rule.hardLimit) {
        out += '-';
        lineBreak();
      }
      out += text[i];
      ++count;
    }
  }
}

void HeaderLine(std::string& out, int labelId, std::string_view value) {
  out += '[';
  out += LoadText(labelId);
  out += " \"";
  out += value;
  out += "\"]\r\n";
}

std::string Padded(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

std::string Format(const char* format, int number, const std::string& text) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, number, text.c_str());
  return buffer;
}

// Blanks next to a line break go, tabs become blanks.
std::string PgnLikeCleanUp(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      while (!out.empty() && out.back() == ' ')
        out.pop_back();
      out += "\r\n";
      ++i;
      while (i + 1 < text.size() && text[i + 1] == ' ')
        ++i;
      continue;
    }
    out += text[i];
  }
  for (char& c : out)
    if (c == '\t') c = ' ';
  return out;
}

}  // namespace

void BoardTextDump(const Board88& board, std::string& out) {
  const char* pieces = CurrentPieceLetters();
  const char* sides = CurrentSideLetters();
  const char black = sides[0] != ' ' && sides[0] != 0 ? sides[0] : 'B';
  const char white = sides[1] != ' ' && sides[1] != 0 ? sides[1] : 'W';
  out.clear();
  for (int row = 0; row < 8; ++row) {
    for (int file = 0; file < 8; ++file) {
      const int piece = board.sq[SquareOf(row, file)];
      if (piece == 0) {
        out += "--";
      } else {
        const int colour = ColourOf(piece);
        out += colour == kWhite ? white : colour == kBlack ? black : '?';
        out += KindOf(piece) <= kPawn ? pieces[KindOf(piece)] : '?';
      }
      out += "  ";
    }
    out += "\r\n";
  }
}

std::string BoardTextDump(const Board88& board) {
  std::string out;
  BoardTextDump(board, out);
  return out;
}

int ResultFromLastComment(GameRecord* game) {
  if (game == nullptr) return -1;
  int count = 0;
  std::unique_ptr<MoveListCopy> list = DuplicateMoveList(game, count);
  if (!list || list->moves.empty()) return game->result;
  const char* comment = MoveComment(&list->moves.back(), list->comments, kCommentPlayer);
  if (comment == nullptr) return game->result;
  std::string upper = comment;
  for (char& c : upper)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  struct Group {
    int first, last, result;
  };
  static constexpr Group kGroups[] = {
      {386, 387, kDrawAgreement}, {388, 390, kWhiteResigned}, {391, 393, kBlackResigned}};
  for (const Group& group : kGroups) {
    for (int id = group.first; id <= group.last; ++id) {
      const std::string word = LoadText(id);
      if (!word.empty() && upper.find(word) != std::string::npos) {
        game->result = group.result;
        return game->result;
      }
    }
  }
  return game->result;
}

void GameTextTags(GameRecord* game, std::string& out) {
  const GameHeader& h = game->header;
  const std::pair<int, std::string> tags[] = {
      {10108, h.EventTag()},
      {10107, h.SiteTag()},
      {10109, h.DateTag()},
      {10112, h.RoundTag()},
      {10105, PlayerName(game, 1)},
      {10106, PlayerName(game, 0)},
      {10111, PgnResult(game->result)},
      {10122, h.AnnotatorTag()},
      {10123, h.EcoTag()},
      {10124, h.EloTag(1)},
      {10125, h.EloTag(0)},
      {10126, h.PlayerTitleTag(1)},
      {10127, h.PlayerTitleTag(0)},
      {10128, h.CountryTag(1)},
      {10129, h.CountryTag(0)},
  };
  for (const auto& [label, value] : tags)
    if (!value.empty()) HeaderLine(out, label, value);
}

void GameTextPgnTags(GameRecord* game, std::string& out) {
  GameHeader& h = game->header;
  if (h.TitleTag().empty()) {
    std::string title = PlayerName(game, 1) + " " + LoadText(394) + " " + PlayerName(game, 0);
    if (!h.SiteTag().empty()) title += ", " + h.SiteTag();
    title += " " + h.DateTag();
    h.SetTitleTag(title.substr(0, 259));
  }
  HeaderLine(out, 10108, h.EventTag());
  HeaderLine(out, 10107, h.SiteTag());
  HeaderLine(out, 10109, h.DateTag());
  HeaderLine(out, 10112, h.RoundTag());
  HeaderLine(out, 10105, PlayerName(game, 1));
  HeaderLine(out, 10106, PlayerName(game, 0));
  HeaderLine(out, 10111, PgnResult(game->result));
  out += "\r\n";
}

void GameTextStartComment(GameRecord* game, std::string& out, GameTextLayout layout,
                          int commentSet) {
  if (commentSet < 0 || commentSet >= kStartCommentCount) return;
  const std::optional<std::string>& comment = game->header.StartComment(commentSet);
  if (!comment || comment->empty()) return;
  const bool pgn = layout == kGameTextPgnLike;
  out += pgn ? '{' : ';';
  AppendWrapped(out, *comment, {75, 40, 78, pgn ? "" : ";"});
  if (pgn) out += '}';
  out += "\r\n";
}

void GameTextMoveComment(std::string& out, const std::string& comment, GameTextLayout layout,
                         bool afterWhiteMove) {
  static constexpr std::string_view kColumnBreak = "                                   ;";
  std::string_view prefix;
  switch (layout) {
    case kGameTextPgnLike:
      out += '{';
      break;
    case kGameTextTabbed:
      out += afterWhiteMove ? "...\t;" : ";";
      prefix = "\t\t\t;";
      break;
    default:
      out += afterWhiteMove ? "...           ;" : ";";
      prefix = kColumnBreak;
      break;
  }
  AppendWrapped(out, comment, {40, 25, 42, prefix});
  if (layout == kGameTextPgnLike) out += '}';
  out += "\r\n";
}

void GameNotationText(GameRecord* game, std::string& out, bool tabbed, bool pgnLike,
                      int commentSet) {
  out.clear();
  if (game == nullptr) return;
  const GameTextLayout layout = pgnLike  ? kGameTextPgnLike
                                : tabbed ? kGameTextTabbed
                                         : kGameTextColumns;
  if (pgnLike)
    GameTextPgnTags(game, out);
  else
    GameTextTags(game, out);
  GameTextStartComment(game, out, layout, commentSet);
  if (!pgnLike) out += "\r\n";

  // Moves of the PGN-like text are read by other programs: English letters.
  std::optional<ScopedNotationLanguage> english;
  if (pgnLike) english.emplace(kEnglish);

  int count = 0;
  std::unique_ptr<MoveListCopy> list = DuplicateMoveList(game, count);
  const std::size_t moves = list ? list->moves.size() : 0;
  Board88 board = game->startBoard;
  int side = game->startSide;
  const int blackFirst = game->startSide == kBlack ? 1 : 0;
  const int startPly = PlyIndexOfMove(game->startMoveNumber, game->startSide);
  const int style = game->notationStyle;  // the user's style, as the game keeps it
  for (std::size_t k = 0; k < moves; ++k) {
    MoveRecord move = list->moves[k];
    const int e = static_cast<int>(k) + blackFirst;
    const bool white = e % 2 == 0;
    const int number = (startPly + static_cast<int>(k)) / 2 + 1;
    const std::string text = MoveToText(board, move, side, style);
    MakeMove(move, board);
    side = OtherSide(side);

    if (white) {
      if (layout == kGameTextPgnLike)
        out += Format("%d. %s ", number, text);
      else if (layout == kGameTextTabbed)
        out += Format("%d.\t%s\t", number, text);
      else
        out += Padded(Format("%3d. %s", number, text), 20);
    } else {
      if (k == 0) {
        if (layout == kGameTextPgnLike)
          out += Format("%d... ", number, "");
        else if (layout == kGameTextTabbed)
          out += Format("%d.\t...\t", number, "");
        else
          out += Padded(Format("%3d. ...", number, ""), 20);
      }
      if (layout == kGameTextPgnLike)
        out += text + " ";
      else if (layout == kGameTextTabbed)
        out += text + "\t";
      else
        out += Padded(text, 14);
    }

    const char* comment = commentSet >= 0 && commentSet <= 2
                              ? MoveComment(&list->moves[k], list->comments, commentSet)
                              : nullptr;
    if (comment != nullptr && *comment != 0) {
      GameTextMoveComment(out, comment, layout, white);
      if (white && k + 1 < moves) {
        if (layout == kGameTextPgnLike)
          out += Format("%d... ", number, "");
        else if (layout == kGameTextTabbed)
          out += "\t...\t";
        else
          out += "     ...            ";
      }
    } else if (!white) {
      out += "\r\n";
    }
  }
  out += " " + PgnResult(game->result) + "\r\n\r\n";
  if (pgnLike) out = PgnLikeCleanUp(out);
}

std::size_t GameTextSize(GameRecord* game, int commentSet, bool tabbed, bool pgnLike) {
  std::string text;
  GameNotationText(game, text, tabbed, pgnLike, commentSet);
  return text.size() + 1;
}

}  // namespace qv
