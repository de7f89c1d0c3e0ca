// make_classic_games <source> <out.pgn>
//
// Writes the classic games collection and its game index (the same name with
// ".IDX") from the hand-kept source beside this tool. Every game is played
// through the chess model move by move: a move that is not legal where it
// stands, or a move text the reader passes over, stops the tool with the
// game and the move named, so a slip in a transcription never reaches the
// collection. A game also needs a note of ours, a date before 1950 and a
// result that fits its final position (a mate or stalemate decides it), and
// no game may repeat the moves of one already taken (a game pasted twice);
// the collection as a whole must offer the drills a long game and positions
// of every number of men they ask for. The output is plain PGN: the tags, the note as a comment in
// front of the moves, the moves wrapped at 79 columns and the result.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "chess/board.h"
#include "chess/files/pgn_index.h"
#include "game/game_cursor.h"
#include "game/game_record.h"
#include "game/pgn_reader.h"
#include "platform/native_path.h"

namespace {

using qv::GameRecord;

// Games of this year or later are not taken.
constexpr int kLastYear = 1950;
// The drills take positions with these numbers of men, and games at least
// this long, from the collection.
constexpr int kFewestDrillMen = 10;
constexpr int kMostDrillMen = 24;
constexpr int kLongGamePlies = 32;

struct SourceGame {
  std::vector<std::string> tags;  // whole tag lines
  std::string note;
  std::vector<std::string> moves;  // move texts without numbers
  std::string result;
  std::string title;
};

bool IsResult(const std::string& token) {
  return token == "1-0" || token == "0-1" || token == "1/2-1/2" || token == "*";
}

// Splits the source into games: a game is its tag lines, then the move text
// up to its result; lines starting with ';' are remarks of the source.
bool ParseSource(const std::string& text, std::vector<SourceGame>& games, std::string& error) {
  std::istringstream in(text);
  std::string line;
  std::string body;
  SourceGame game;
  bool inGame = false;
  auto finish = [&]() -> bool {
    // The note is the first {...} comment; the rest are move tokens.
    std::size_t open = body.find('{');
    if (open != std::string::npos) {
      const std::size_t close = body.find('}', open);
      if (close == std::string::npos) {
        error = "unclosed comment in " + game.title;
        return false;
      }
      std::string note = body.substr(open + 1, close - open - 1);
      for (char& c : note)
        if (c == '\n') c = ' ';
      game.note = note;
      body.erase(open, close - open + 1);
    }
    std::istringstream tokens(body);
    std::string token;
    while (tokens >> token) {
      if (IsResult(token)) {
        game.result = token;
        break;
      }
      if (std::isdigit(static_cast<unsigned char>(token[0]))) {
        // "12." or "12...": a move number, maybe glued to its move.
        const std::size_t dot = token.find_last_of('.');
        if (dot == std::string::npos) {
          error = "unexpected token " + token + " in " + game.title;
          return false;
        }
        token = token.substr(dot + 1);
        if (token.empty()) continue;
      }
      game.moves.push_back(token);
    }
    if (game.result.empty()) {
      error = "no result in " + game.title;
      return false;
    }
    games.push_back(game);
    game = SourceGame{};
    body.clear();
    return true;
  };
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == ';') continue;
    if (!line.empty() && line[0] == '[') {
      if (inGame && !body.empty() && !finish()) return false;
      inGame = true;
      game.tags.push_back(line);
      if (line.rfind("[White ", 0) == 0 || line.rfind("[Black ", 0) == 0)
        game.title += (game.title.empty() ? "" : " - ") + line.substr(8, line.size() - 10);
      continue;
    }
    if (inGame) body += line + "\n";
  }
  if (inGame && !finish()) return false;
  return true;
}

// The move text as the collection writes it, wrapped at 79 columns.
std::string MoveText(const SourceGame& game) {
  std::string out;
  std::string line;
  auto put = [&](const std::string& word) {
    if (!line.empty() && line.size() + 1 + word.size() > 79) {
      out += line + "\n";
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += word;
  };
  if (!game.note.empty()) {
    std::istringstream words("{" + game.note + "}");
    std::string word;
    while (words >> word)
      put(word);
  }
  for (std::size_t i = 0; i < game.moves.size(); ++i) {
    std::string word = game.moves[i];
    if (i % 2 == 0) word = std::to_string(i / 2 + 1) + ". " + word;
    // The number and its move stay on one line.
    put(word);
  }
  put(game.result);
  out += line + "\n";
  return out;
}

// What playing a game through showed: how long it is and which numbers of
// men stood on the board on the way.
struct GameShape {
  int plies = 0;
  std::set<int> menSeen;
};

int CountMen(const qv::Board88& board) {
  int men = 0;
  for (int square = 0; square < 128; ++square)
    if (qv::OnBoard(square) && board[square] != 0) ++men;
  return men;
}

// The year of the [Date] tag, 0 when it has none.
int YearOf(const SourceGame& game) {
  for (const std::string& tag : game.tags) {
    if (tag.rfind("[Date \"", 0) != 0 || tag.size() < 11) continue;
    const std::string year = tag.substr(7, 4);
    for (char c : year)
      if (!std::isdigit(static_cast<unsigned char>(c))) return 0;
    return std::stoi(year);
  }
  return 0;
}

// The result the final position forces: "1-0" or "0-1" for a mate, "1/2-1/2"
// for a stalemate, empty when the game could go on.
std::string ForcedResult(GameRecord* game) {
  qv::Board88 board = game->board;
  qv::MoveList moves;
  qv::GenerateLegalMoves(board, moves, game->sideToMove);
  if (moves.count != 0) return {};
  if (!qv::IsInCheck(game->board, game->sideToMove)) return "1/2-1/2";
  return game->sideToMove == qv::kWhite ? "0-1" : "1-0";
}

// Plays the game through the model; an empty answer when every move was
// legal, the note is there, the game is from before 1950 and its result fits
// the final position.
std::string CheckGame(const SourceGame& source, const std::string& pgnText, GameShape& shape) {
  if (source.note.empty()) return "the game has no note of ours";
  const int year = YearOf(source);
  if (year == 0 || year >= kLastYear) return "the game is not dated before 1950";
  if (source.result == "*") return "the game has no result";
  GameRecord* game =
      qv::CreateGame(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, qv::kWhite, 1, 0);
  if (game == nullptr) return "cannot make a game record";
  qv::PgnErrorPlace place;
  const int code = qv::ReadPgnText(pgnText, game, &place);
  std::string error;
  if (code != qv::kPgnReadOk) {
    error = "reader code " + std::to_string(code) + " at line " + std::to_string(place.line) +
            ": " + place.text;
  } else if (qv::MoveCount(game) != static_cast<int>(source.moves.size())) {
    const int played = qv::MoveCount(game);
    error = "only " + std::to_string(played) + " of " + std::to_string(source.moves.size()) +
            " moves played; the first left is " +
            (played < static_cast<int>(source.moves.size()) ? source.moves[played] : "?");
  } else {
    shape.plies = qv::MoveCount(game);
    shape.menSeen.insert(CountMen(game->board));
    while (qv::StepForward(game) != nullptr)
      shape.menSeen.insert(CountMen(game->board));
    const std::string forced = ForcedResult(game);
    if (!forced.empty() && forced != source.result)
      error = "the result " + source.result + " does not fit the final position (" + forced + ")";
  }
  qv::DestroyGame(game);
  return error;
}

void PutU32(std::string& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i)
    out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace

int main(int argc, char** argv) {
  // --games-only checks each game but not what the whole collection must
  // hold (the numbers of men, a long game): for trying a few games alone.
  bool gamesOnly = false;
  if (argc == 4 && std::string(argv[1]) == "--games-only") {
    gamesOnly = true;
    --argc;
    ++argv;
  }
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_classic_games [--games-only] <source> <out.pgn>\n");
    return 2;
  }
  std::string text;
  if (!qv::ReadWholeFile(argv[1], text)) {
    std::fprintf(stderr, "make_classic_games: cannot read %s\n", argv[1]);
    return 1;
  }
  std::vector<SourceGame> games;
  std::string error;
  if (!ParseSource(text, games, error)) {
    std::fprintf(stderr, "make_classic_games: %s\n", error.c_str());
    return 1;
  }
  std::string pgn;
  std::string index;
  std::uint32_t lineNumber = 1;
  std::set<int> menSeen;
  int longGames = 0;
  std::map<std::string, std::string> taken;  // moves joined by spaces -> the game's title
  for (const SourceGame& game : games) {
    std::string moves;
    for (const std::string& move : game.moves)
      moves += move + " ";
    const auto [earlier, added] = taken.emplace(moves, game.title);
    if (!added) {
      std::fprintf(stderr, "make_classic_games: %s: the same moves as %s\n", game.title.c_str(),
                   earlier->second.c_str());
      return 1;
    }
    std::string entry;
    for (const std::string& tag : game.tags)
      entry += tag + "\n";
    entry += "\n" + MoveText(game) + "\n";
    GameShape shape;
    error = CheckGame(game, entry, shape);
    if (!error.empty()) {
      std::fprintf(stderr, "make_classic_games: %s: %s\n", game.title.c_str(), error.c_str());
      return 1;
    }
    menSeen.insert(shape.menSeen.begin(), shape.menSeen.end());
    if (shape.plies >= kLongGamePlies) ++longGames;
    PutU32(index, static_cast<std::uint32_t>(pgn.size()));
    PutU32(index, lineNumber);
    for (const char c : entry)
      if (c == '\n') ++lineNumber;
    pgn += entry;
  }
  for (int men = kFewestDrillMen; men <= kMostDrillMen && !gamesOnly; ++men) {
    if (menSeen.count(men) == 0) {
      std::fprintf(stderr, "make_classic_games: no game passes a position of %d men\n", men);
      return 1;
    }
  }
  if (longGames == 0 && !gamesOnly) {
    std::fprintf(stderr, "make_classic_games: no game of %d plies or more\n", kLongGamePlies);
    return 1;
  }
  const std::string out = argv[2];
  if (!qv::WriteFileAtomic(out, pgn) || !qv::WriteFileAtomic(qv::PgnIndexPath(out), index)) {
    std::fprintf(stderr, "make_classic_games: cannot write %s\n", out.c_str());
    return 1;
  }
  std::printf("make_classic_games: %zu games\n", games.size());
  return 0;
}
