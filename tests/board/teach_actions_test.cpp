// Teaching board actions: each action applied and undone on a real board
// view, what reaches the owner, and the refusal of unsound received steps.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "board_squares.h"
#include "teach_board_fixture.h"

namespace qv {
namespace {

// Holds the owner reports of one test in the order they arrive. An entry has one number when the
// callback got no argument bytes and five when it did, so the tests can tell a missing argument
// block from four zero bytes.
struct Reports {
  std::vector<std::vector<int>> calls;  // code, then the four bytes when given
};
// Owner is a plain function with no context argument, so it finds the running test's Reports
// through this pointer. Outside SetUp and TearDown it is null and reports are dropped.
Reports* g_reports = nullptr;

// The bytes are copied out, widened to int, before the call returns, so no entry keeps a pointer
// into the caller's arguments. The text argument is not used here.
int Owner(int code, const std::uint8_t* args, std::string*) {
  std::vector<int> call{code};
  if (args != nullptr) call.insert(call.end(), args, args + 4);
  if (g_reports != nullptr) g_reports->calls.push_back(call);
  return 0;
}

// Member order matters: room_ is built before side_, because the side starts its script on
// construction and the recorder needs a room to write. g_reports is set only in SetUp, after all
// members exist, so a report made while side_ is being built would not be counted.
class TeachActions : public testing::Test {
 protected:
  void SetUp() override { g_reports = &reports_; }
  void TearDown() override { g_reports = nullptr; }
  TeachRoom room_;
  Reports reports_;
  TeachBoardSide side_{Owner};
};

// One row of the undo test. The steps run in field order on a board of their own: before prepares,
// the state is captured, action makes exactly one recorded step, after checks it.
struct RoundTrip {
  const char* name;
  std::function<void(TeachBoardSide&)> before;  // the board the action meets
  std::function<int(TeachBoardSide&)> action;
  std::function<void(const TeachBoardSide&)> after;  // what the action did
};

TEST_F(TeachActions, EachActionUndoesToTheBoardBeforeIt) {
  // A put takes the square and then the piece, while a move takes the piece and then both squares.
  // An empty square reads 0 in the position and ghost arrays but 255 from the view, so many rows
  // check both sides. Pieces and ghosts displace each other on a shared square, and undo has to
  // bring the displaced one back.
  const std::vector<RoundTrip> cases = {
      {"piece onto a ghost", [](auto& s) { s.Record(kTeachPutGhost, kD4, kBQ); },
       [](auto& s) { return s.Record(kTeachPutPiece, kD4, kWN); },
       [](const auto& s) {
         EXPECT_EQ(s.position[kD4], kWN);
         EXPECT_EQ(s.editor->ghosts[kD4], 0);
         EXPECT_EQ(s.view.GhostAt(kD4), 255);
       }},
      {"ghost onto a piece", [](auto&) {},
       [](auto& s) { return s.Record(kTeachPutGhost, kE2, kBN); },
       [](const auto& s) {
         EXPECT_EQ(s.position[kE2], 0);
         EXPECT_EQ(s.view.PieceAt(kE2), 255);
         EXPECT_EQ(s.view.GhostAt(kE2), kBN);
       }},
      {"piece moved onto a ghost", [](auto& s) { s.Record(kTeachPutGhost, kE4, kBQ); },
       [](auto& s) { return s.Record(kTeachMovePiece, kWP, kE2, kE4); },
       [](const auto& s) {
         EXPECT_EQ(s.position[kE4], kWP);
         EXPECT_EQ(s.editor->ghosts[kE4], 0);
         EXPECT_EQ(s.view.GhostAt(kE4), 255);
       }},
      {"ghost moved onto a piece", [](auto& s) { s.Record(kTeachPutGhost, kD4, kBQ); },
       [](auto& s) { return s.Record(kTeachMoveGhost, kBQ, kD4, kE2); },
       [](const auto& s) {
         EXPECT_EQ(s.position[kE2], 0);
         EXPECT_EQ(s.editor->ghosts[kE2], kBQ);
         EXPECT_EQ(s.editor->ghosts[kD4], 0);
       }},
      {"piece taken off", [](auto&) {}, [](auto& s) { return s.Record(kTeachRemovePiece, kE2); },
       [](const auto& s) { EXPECT_EQ(s.view.PieceAt(kE2), 255); }},
      {"arrow over another colour", [](auto& s) { s.Record(kTeachAddArrow, kE2, kE4, kRed); },
       [](auto& s) { return s.Record(kTeachAddArrow, kE2, kE4, kGreen); },
       [](const auto& s) {
         // A count of one shows that the new colour replaced the old arrow instead of lying on top
         // of it. The fatal check also guards the front() call below, which is undefined on an
         // empty list.
         ASSERT_EQ(s.view.Arrows()->count, 1);
         EXPECT_EQ(Snap(s).arrows.front(), std::make_tuple(kE2, kE4, std::uint32_t{kGreen}));
       }},
      {"arrow removed", [](auto& s) { s.Record(kTeachAddArrow, kE2, kE4, kRed); },
       [](auto& s) { return s.Record(kTeachRemoveArrow, kE2, kE4); },
       [](const auto& s) { EXPECT_EQ(s.view.Arrows()->count, 0); }},
      {"mark over a last-move mark", [](auto& s) { s.view.SetHighlight(kE4, kHighlightFrom); },
       [](auto& s) { return s.Record(kTeachSetHighlight, kE4, 4); },
       [](const auto& s) { EXPECT_EQ(s.view.HighlightAt(kE4), 4u); }},
      {"mark cleared", [](auto& s) { s.Record(kTeachSetHighlight, kE4, 2); },
       [](auto& s) { return s.Record(kTeachClearHighlight, kE4); },
       [](const auto& s) { EXPECT_EQ(s.view.HighlightAt(kE4), 0u); }},
      {"all pieces", [](auto&) {}, [](auto& s) { return s.Record(kTeachRemoveAllPieces); },
       [](const auto& s) { EXPECT_EQ(s.view.PieceAt(kE2), 255); }},
      {"all ghosts",
       [](auto& s) {
         // Two ghosts, so that an action which cleared or restored only one of them would be
         // noticed.
         s.Record(kTeachPutGhost, kD4, kBQ);
         s.Record(kTeachPutGhost, kD5, kWN);
       },
       [](auto& s) { return s.Record(kTeachRemoveAllGhosts); },
       [](const auto& s) { EXPECT_EQ(s.view.GhostAt(kD5), 255); }},
      {"all arrows",
       [](auto& s) {
         s.Record(kTeachAddArrow, kE2, kE4, kRed);
         s.Record(kTeachAddArrow, kG8, kF3, kGreen);
       },
       [](auto& s) { return s.Record(kTeachRemoveAllArrows); },
       [](const auto& s) { EXPECT_EQ(s.view.Arrows()->count, 0); }},
      {"all marks",
       [](auto& s) {
         s.Record(kTeachSetHighlight, kE4, 2);
         s.Record(kTeachSetHighlight, kD5, 4);
       },
       [](auto& s) { return s.Record(kTeachRemoveAllHighlights); },
       [](const auto& s) { EXPECT_EQ(s.view.HighlightAt(kD5), 0u); }},
      {"starting position",
       [](auto& s) {
         // The board is emptied and then given a piece, a ghost, an arrow and both kinds of mark,
         // because this action resets all of them and a single undo must restore them together.
         s.Record(kTeachRemoveAllPieces);
         s.Record(kTeachPutPiece, kA1, kBQ);
         s.Record(kTeachPutGhost, kC6, kWN);
         s.Record(kTeachAddArrow, kA1, kC6, kRed);
         s.Record(kTeachSetHighlight, kD4, 2);
         s.Record(kTeachSetHighlight, kE5, 4);
       },
       [](auto& s) { return s.Record(kTeachStartingPosition); },
       [](const auto& s) {
         Board88 start;
         SetInitialPosition(start);
         EXPECT_EQ(s.position, start);
         EXPECT_EQ(s.view.GhostAt(kC6), 255);
         EXPECT_EQ(s.view.Arrows()->count, 0);
         EXPECT_EQ(s.view.HighlightAt(kD4), 0u);
       }},
  };
  for (const RoundTrip& c : cases) {
    SCOPED_TRACE(c.name);
    // A new side for each row keeps its undo history apart from the other rows. Its reports still
    // reach the fixture's list, which this test does not read.
    TeachBoardSide side(Owner);
    c.before(side);
    // Taken after the preparation, whose own steps are in the history too. The single Undo below
    // must therefore stop here and not go back to the opening position.
    const TeachSnapshot before = Snap(side);
    ASSERT_EQ(c.action(side), 1);
    c.after(side);
    const TeachSnapshot applied = Snap(side);
    ASSERT_EQ(side.editor->undo->Undo(), 1);
    const TeachSnapshot undone = Snap(side);
    // Compared part by part so that a failure names what was not restored. The redo check further
    // down compares the snapshot as a whole.
    EXPECT_EQ(undone.position, before.position);
    EXPECT_EQ(undone.ghosts, before.ghosts);
    EXPECT_EQ(undone.pieces, before.pieces);
    EXPECT_EQ(undone.shownGhosts, before.shownGhosts);
    EXPECT_EQ(undone.marks, before.marks);
    EXPECT_EQ(undone.arrows, before.arrows);
    ASSERT_EQ(side.editor->undo->Redo(), 1);
    EXPECT_TRUE(Snap(side) == applied);
  }
}

TEST_F(TeachActions, RefusedEditsAreWrittenAndReportedButNotKept) {
  // The script already holds its opening text, so only what is appended after this point is
  // compared.
  const std::size_t length = side_.editor->text.size();
  // The four refusals in turn: an arrow that is not there, an empty square to clear, a move from
  // an empty square, and a move that ends where it began.
  EXPECT_EQ(side_.Record(kTeachRemoveArrow, kE2, kE4), 0);
  EXPECT_EQ(side_.Record(kTeachRemovePiece, kE4), 0);
  EXPECT_EQ(side_.Record(kTeachMovePiece, 0, kE4, kE5), 0);
  EXPECT_EQ(side_.Record(kTeachMovePiece, 0, kE2, kE2), 0);
  EXPECT_EQ(side_.editor->undo->Count(), 0);
  // Each refused step is still written with its own pause, and a move is written as its two
  // squares without the piece.
  EXPECT_EQ(side_.editor->text.substr(length),
            "{R:e2e4}{D:1000}{X:e4}{D:1000}{S:e4e5}{D:1000}{S:e2e2}{D:1000}");
  ASSERT_EQ(reports_.calls.size(), 4u);
  // The test passed no third byte, so it went in as 0, yet the owner is expected to receive 255 in
  // the colour place. A change to how the recorder fills that byte shows up here.
  EXPECT_EQ(reports_.calls[0], (std::vector<int>{kTeachRemoveArrow, kE2, kE4, 255, 0}));
  Board88 start;
  SetInitialPosition(start);
  EXPECT_EQ(side_.position, start);
}

TEST_F(TeachActions, TheOwnerHearsActionsAndNoticesButNotRedos) {
  side_.Record(kTeachPutPiece, kD4, kWN);
  side_.Record(kTeachRemoveAllArrows);
  side_.Record(kTeachUndoStep);  // a notice: reported, never stored
  side_.editor->undo->Undo();
  side_.editor->undo->Redo();
  // Undo steps back over the arrow removal and Redo returns to it, which leaves the two stored
  // actions. The notice adds nothing to the count.
  EXPECT_EQ(side_.editor->undo->Count(), 2);
  // The removal of all arrows arrives without an argument block, the notice with four zero bytes.
  // Neither Undo nor Redo adds an entry.
  EXPECT_EQ(reports_.calls, (std::vector<std::vector<int>>{{kTeachPutPiece, kD4, kWN, 0, 0},
                                                           {kTeachRemoveAllArrows},
                                                           {kTeachUndoStep, 0, 0, 0, 0}}));
}

TEST_F(TeachActions, ReplayRefusesUnsoundStepsAndChangesNothing) {
  struct Step {
    int type;
    std::array<std::uint8_t, 4> args;
  };
  // A square byte holds the row in its high four bits and the column in its low four, each 0 to 7,
  // so a byte with bit 0x08 or 0x80 set is off the board. For example 0x78 is row 7, column 8.
  // Bytes left out of a row are zero.
  const Step refused[] = {
      {22, {}},
      {255, {}},
      {-1, {}},
      {kTeachPutPiece, {0x08, kWN}},        // off the board to the right
      {kTeachPutPiece, {0x80, kWN}},        // below the board
      {kTeachPutPiece, {kD4, 0x00}},        // no piece
      {kTeachPutPiece, {kD4, 0x16}},        // past the white pawn
      {kTeachPutGhost, {kD4, 0x26}},        // past the black pawn
      {kTeachPutGhost, {kD4, 0x30}},        // both colours
      {kTeachRemovePiece, {0x78}},          //
      {kTeachRemoveGhost, {kD4, 0x0F}},     //
      {kTeachMovePiece, {kWP, 0x88, kE4}},  //
      {kTeachMoveGhost, {kWP, kE2, 0xFF}},  //
      {kTeachAddArrow, {kE2, 0x7F, kRed}},  //
      {kTeachRemoveArrow, {0xF8, kE4}},     //
      {kTeachSetHighlight, {kE4, 0}},       // masks are 2 and 4 only
      {kTeachSetHighlight, {kE4, 3}},       //
      {kTeachSetHighlight, {kE4, 8}},       //
      {kTeachClearHighlight, {0x0A}},       //
  };
  const TeachSnapshot before = Snap(side_);
  // The script text is kept as well, since a refused step must leave no trace in it, unlike a
  // refused edit made through Record.
  const std::string text = side_.editor->text;
  for (const Step& step : refused) {
    SCOPED_TRACE(step.type);
    EXPECT_EQ(ReplayTeachStep(side_.editor.get(), step.type, step.args.data()), 0);
  }
  EXPECT_TRUE(Snap(side_) == before);
  EXPECT_EQ(side_.editor->text, text);
  EXPECT_EQ(side_.editor->undo->Count(), 0);

  // The same kinds of step with sound bytes are carried out.
  const std::uint8_t put[4] = {kD4, kBQ, 0, 0};
  const std::uint8_t mark[4] = {kE4, 4, 0, 0};
  EXPECT_EQ(ReplayTeachStep(side_.editor.get(), kTeachPutGhost, put), 1);
  EXPECT_EQ(ReplayTeachStep(side_.editor.get(), kTeachSetHighlight, mark), 1);
  // An action without arguments may be replayed with a null argument pointer.
  EXPECT_EQ(ReplayTeachStep(side_.editor.get(), kTeachRemoveAllPieces, nullptr), 1);
  EXPECT_EQ(side_.view.GhostAt(kD4), kBQ);
  EXPECT_EQ(side_.view.HighlightAt(kE4), 4u);
  EXPECT_EQ(side_.view.PieceAt(kE2), 255);
  // A null editor is answered with 0 like any other refusal. The cast gives the null a definite
  // pointer type for the call.
  EXPECT_EQ(ReplayTeachStep(static_cast<TeachEditor*>(nullptr), kTeachFlip, nullptr), 0);
}

}  // namespace
}  // namespace qv
