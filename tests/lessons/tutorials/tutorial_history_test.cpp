#include "lessons/tutorials/tutorial_history.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/common_utils.h"
#include "lessons/lesson_script.h"

namespace qv {
namespace {

std::vector<TutorialPage> Pages(const std::vector<std::string>& commands) {
  std::vector<TutorialPage> pages(commands.size());
  for (std::size_t i = 0; i < commands.size(); ++i)
    pages[i].commands = commands[i];
  return pages;
}

TEST(TutorialHistory, CollectsFromTheLastPositionSetUp) {
  const std::vector<TutorialPage> pages = Pages({
      "{F:W}{B:8/8/8/8/8/8/8/K6k w}{S:a1a2}",
      "{A:Ra1a8}{K:text}",
      "{F:B}{S:h1h2}",
      "{B:4k3/4P3/8/8/8/8/8/4K3 w}{H:e7}{F:W}{F:B}",
      "{Sx:e1d1}{SAVE}{PAUSE:x}{M:B}{X:e8}{P:BKa8}{C}{V:Push;e7e8q;Yes;No}",
      "{T:e8 Q}",
      "{B:8/8/8/8/8/8/8/8 w}",
  });
  EXPECT_EQ(CollectPageHistory(pages, 0, true), "{F:W}");
  EXPECT_EQ(CollectPageHistory(pages, 2, true), "{F:B}{F:W}{B:8/8/8/8/8/8/8/K6k w}{S:a1a2}");
  // Page 6 from page 4's "B:" and page 5's groups only.
  EXPECT_EQ(CollectPageHistory(pages, 5, true),
            "{F:B}{B:4k3/4P3/8/8/8/8/8/4K3 w}{F:W}{F:B}{Sx:e1d1}{M:B}{X:e8}{P:BKa8}"
            "{S:e7e8}{P:WQe8}");
  // A page that sets its own position needs no history beyond its orientation.
  EXPECT_EQ(CollectPageHistory(pages, 6, true), "{F:B}");
  EXPECT_EQ(CollectPageHistory(pages, 7, true), "");
}

TEST(TutorialHistory, MoveQuestionAnswers) {
  const struct {
    const char* group;
    const char* answer;
  } cases[] = {
      {"V:Find;e2e4;Right;Wrong", "e2e4"},
      {"vb:Find {W:a;b};  g1f3;Right:3;Wrong", "g1f3"},
      {"V:Find;$ {S:e1g1}{S:h1f1} $Se1g1Sh1f1;R;W", "Se1g1Sh1f1"},
      {"VSETUP:Set;8/8/8/8/8/8/8/8 w;a;b;c", ""},
      {"V:Find", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MoveQuestionAnswer(c.group), c.answer) << c.group;
}

// A board that remembers its pieces as the script board does.
class FakeBoard final : public ScriptBoard {
 public:
  FakeBoard() {
    for (int& p : pieces)
      p = 255;
    for (int& g : ghosts)
      g = 255;
  }
  BoardView* View() const override { return nullptr; }
  bool ScriptLocked() const override { return false; }
  bool BlackOnBottom() const override { return false; }
  void Flip() override {}
  int PieceAt(int square) const override { return pieces[square]; }
  void SetPiece(int piece, int square) override { pieces[square] = piece; }
  void RemovePiece(int square) override { pieces[square] = 255; }
  void MovePiece(int piece, int from, int to, bool, bool animate) override {
    animated |= animate;
    pieces[from] = 255;
    pieces[to] = piece;
  }
  int GhostAt(int square) const override { return ghosts[square]; }
  void SetGhost(int piece, int square) override { ghosts[square] = piece; }
  void RemoveGhost(int square) override { ghosts[square] = 255; }
  void RemoveAllGhosts() override {
    for (int& g : ghosts)
      g = 255;
  }
  std::uint32_t HighlightAt(int) const override { return 0; }
  void SetHighlight(int, std::uint32_t) override {}
  void ClearHighlights() override { ++cleared; }
  void AddArrowFromCode(const std::string&) override {}
  void RemoveArrow(int, int) override {}
  void ClearArrows() override { ++cleared; }
  void SetPosition(const Board88& position, int) override {
    for (int s = 0; s < 128; ++s)
      pieces[s] = OnBoard(s) && position.sq[s] ? position.sq[s] : 255;
  }
  void ShowLastMove(const MoveRecord*, int) override {}
  bool IsActive() const override { return true; }
  void Refresh() override {}
  void SetInputLock(bool) override {}

  int pieces[128];
  int ghosts[128];
  bool animated = false;
  int cleared = 0;
};

TEST(TutorialHistory, ApplyingAPromotionAnswerLeavesAQueen) {
  const std::vector<TutorialPage> pages = Pages({
      "{F:B}{B:7k/4P3/8/8/8/8/8/4K3 w}",
      "{V:Promote;e7e8q;Yes;No}{A:Ra1a8}",
      "{G:WNb1}{S:e1d1}{M:B}{X:h8}{P:BKh7}",
      "",
  });
  const std::string history = CollectPageHistory(pages, 3, true);
  FakeBoard board;
  Board88 position{};
  std::uint8_t side = kWhite;
  std::vector<int> orientations;
  ApplyPageHistory(history, &board, position, side,
                   [&](int colour) { orientations.push_back(colour); });
  const int e8 = SquareFromText("e8"), e7 = SquareFromText("e7");
  EXPECT_EQ(position.sq[e8], kWhite | kQueen);
  EXPECT_EQ(position.sq[e7], 0);
  EXPECT_EQ(board.pieces[e8], kWhite | kQueen);
  EXPECT_EQ(board.pieces[e7], 255);
  EXPECT_EQ(position.sq[SquareFromText("d1")], kWhite | kKing);
  EXPECT_EQ(position.sq[SquareFromText("h8")], 0);
  EXPECT_EQ(position.sq[SquareFromText("h7")], kBlack | kKing);
  EXPECT_EQ(board.pieces[SquareFromText("h7")], kBlack | kKing);
  EXPECT_EQ(board.pieces[SquareFromText("d1")], kWhite | kKing);
  EXPECT_EQ(side, kBlack);
  // The last orientation first, then the first page's own.
  EXPECT_EQ(orientations, (std::vector<int>{kBlack, kBlack}));
  EXPECT_FALSE(board.animated);
}

}  // namespace
}  // namespace qv
