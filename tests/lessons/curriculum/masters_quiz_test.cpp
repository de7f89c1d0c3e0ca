// The masters quiz the curriculum ships: each of its positions is the one the
// game reached before the master's move, and the answer it wants is that move.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chess/board.h"
#include "chess/fen.h"
#include "chess/move_text.h"
#include "lessons/script/lesson_script_parser.h"
#include "lessons/tutorials/tutorial_file.h"
#include "lessons/tutorials/tutorial_state.h"

namespace qv {
namespace {

struct Game {
  const char* name;
  const char* moves;  // the game's moves in English algebraic notation
};

// Public-domain games of the nineteenth century and before.
const Game kGames[] = {
    {"Paris 1858",
     "e4 e5 Nf3 d6 d4 Bg4 dxe5 Bxf3 Qxf3 dxe5 Bc4 Nf6 Qb3 Qe7 Nc3 c6 Bg5 b5 Nxb5 cxb5 Bxb5+ "
     "Nbd7 O-O-O Rd8 Rxd7 Rxd7 Rd1 Qe6 Bxd7+ Nxd7 Qb8+ Nxb8 Rd8#"},
    {"London 1851",
     "e4 e5 f4 exf4 Bc4 Qh4+ Kf1 b5 Bxb5 Nf6 Nf3 Qh6 d3 Nh5 Nh4 Qg5 Nf5 c6 g4 Nf6 Rg1 cxb5 h4 "
     "Qg6 h5 Qg5 Qf3 Ng8 Bxf4 Qf6 Nc3 Bc5 Nd5 Qxb2 Bd6 Bxg1 e5 Qxa1+ Ke2 Na6 Nxg7+ Kd8 Qf6+ "
     "Nxf6 Be7#"},
    {"Berlin 1852",
     "e4 e5 Nf3 Nc6 Bc4 Bc5 b4 Bxb4 c3 Ba5 d4 exd4 O-O d3 Qb3 Qf6 e5 Qg6 Re1 Nge7 Ba3 b5 Qxb5 "
     "Rb8 Qa4 Bb6 Nbd2 Bb7 Ne4 Qf5 Bxd3 Qh5 Nf6+ gxf6 exf6 Rg8 Rad1 Qxf3 Rxe7+ Nxe7 Qxd7+ Kxd7 "
     "Bf5+ Ke8 Bd7+ Kf8 Bxe7#"},
    {"Paris 1750", "e4 e5 Bc4 d6 Nf3 Bg4 Nc3 g6 Nxe5 Bxd1 Bxf7+ Ke7 Nd5#"},
};

struct Question {
  int game;
  int ply;  // half-moves played before the position
  const char* answer;
};

const Question kQuestions[] = {
    {0, 18, "c3b5"}, {0, 24, "d1d7"}, {0, 30, "b3b8"}, {0, 32, "d1d8"}, {1, 42, "f3f6"},
    {1, 44, "d6e7"}, {2, 38, "e1e7"}, {2, 40, "a4d7"}, {2, 46, "a3e7"}, {3, 12, "c3d5"},
};

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find(' ', at);
    words.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return words;
}

std::string SquareName(int square) {
  return std::string(1, static_cast<char>('a' + FileOf(square))) +
         std::string(1, static_cast<char>('8' - RowOf(square)));
}

// The position before ply `ply` and the move played there, in the quiz's
// answer form (from and to squares).
void Replay(const Game& game, int ply, std::string& fen, std::string& move) {
  Board88 board;
  SetInitialPosition(board);
  int side = kWhite;
  const std::vector<std::string> moves = Words(game.moves);
  ASSERT_LT(ply, static_cast<int>(moves.size())) << game.name;
  for (int i = 0; i <= ply; ++i) {
    std::string text = moves[static_cast<std::size_t>(i)];
    while (!text.empty() && (text.back() == '+' || text.back() == '#'))
      text.pop_back();
    MoveList list;
    GenerateLegalMoves(board, list, side);
    const int found =
        FindMoveByText(text, board, std::span<const MoveRecord>(list.begin(), list.end()), 0);
    ASSERT_LT(found, static_cast<int>(list.count)) << game.name << " ply " << i << " " << text;
    MoveRecord played = list[found];
    if (i == ply) {
      fen = WriteFen(board, side, i / 2 + 1, true);
      move = SquareName(played.from) + SquareName(played.to);
      return;
    }
    MakeMove(played, board);
    side = OtherSide(side);
  }
}

// The group of a command text that starts with prefix ("B:", "VB:"), without its braces.
std::string Group(const std::string& commands, const std::string& prefix) {
  const std::size_t at = commands.find("{" + prefix);
  if (at == std::string::npos) return {};
  const std::size_t end = commands.find('}', at);
  return commands.substr(at + 1 + prefix.size(), end - at - 1 - prefix.size());
}

TEST(MastersQuiz, EveryPositionIsTheGamesAndEveryAnswerTheMastersMove) {
  TutorialState quiz;
  ASSERT_TRUE(ReadTutorialFile(
      std::string(QV_SOURCE_DIR) + "/data/Tutorials/ADVANCED/MATCH THE MASTERS/Find the Move.TUT",
      quiz));
  std::vector<const TutorialPage*> questions;
  for (const TutorialPage& page : quiz.pages) {
    // Every command of the quiz is one the script player knows.
    const ParsedLessonScript parsed = ParseLessonScript(page.commands);
    EXPECT_TRUE(parsed.balanced && parsed.rejections.empty()) << page.commands;
  }
  for (const TutorialPage& page : quiz.pages)
    if (page.commands.find("{VB:") != std::string::npos) questions.push_back(&page);
  ASSERT_EQ(questions.size(), std::size(kQuestions));
  int points = 0;
  for (std::size_t i = 0; i < questions.size(); ++i) {
    const Question& q = kQuestions[i];
    std::string fen, move;
    Replay(kGames[q.game], q.ply, fen, move);
    EXPECT_EQ(move, q.answer) << i;
    EXPECT_EQ(Group(questions[i]->commands, "B:"), fen) << i;
    const std::string vb = Group(questions[i]->commands, "VB:");
    const std::vector<std::string> fields = [&] {
      std::vector<std::string> out;
      std::size_t at = 0;
      for (std::size_t semi; (semi = vb.find(';', at)) != std::string::npos; at = semi + 1)
        out.push_back(vb.substr(at, semi - at));
      out.push_back(vb.substr(at));
      return out;
    }();
    ASSERT_GE(fields.size(), 4u) << i;
    EXPECT_EQ(fields[1], q.answer) << i;
    const std::size_t colon = fields[2].rfind(':');
    ASSERT_NE(colon, std::string::npos) << i;
    points += std::stoi(fields[2].substr(colon + 1));
  }
  EXPECT_EQ(points, 100);
}

}  // namespace
}  // namespace qv
