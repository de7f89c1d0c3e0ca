// A recorded lesson played back: the text the recorder wrote, read by the
// lesson-script reader and run by the lesson player on a second board, ends
// on the teacher's final board.
#include <gtest/gtest.h>

#include <map>

#include "app/frame_tasks.h"
#include "board_squares.h"
#include "game/game_flags.h"
#include "game/game_record.h"
#include "lessons/lesson_script.h"
#include "teach_board_fixture.h"

namespace qv {
namespace {

// The player's board over a board view.
class ViewScriptBoard : public ScriptBoard {
 public:
  // The reference is only borrowed. In the test the view is declared before this adapter, so it is
  // destroyed after it.
  explicit ViewScriptBoard(BoardView& view) : view_(view) {}
  BoardView* View() const override { return &view_; }
  bool ScriptLocked() const override { return false; }
  bool BlackOnBottom() const override { return blackOnBottom_; }
  // Only the flag turns. The view is never told, so a flip in the script cannot show up in the
  // comparison of the two boards.
  void Flip() override { blackOnBottom_ = !blackOnBottom_; }
  int PieceAt(int square) const override { return view_.PieceAt(square); }
  void SetPiece(int piece, int square) override { view_.SetPiece(piece, square); }
  void RemovePiece(int square) override { view_.RemovePiece(square); }
  // The interface's last flag is dropped, and the view gets fixed values for everything except the
  // piece, the two squares and the ghost flag.
  void MovePiece(int piece, int from, int to, bool ghost, bool) override {
    view_.MovePiece(piece, from, to, false, ghost, false, 1, true);
  }
  int GhostAt(int square) const override { return view_.GhostAt(square); }
  void SetGhost(int piece, int square) override { view_.SetGhost(piece, square); }
  void RemoveGhost(int square) override { view_.RemoveGhost(square); }
  void RemoveAllGhosts() override { view_.RemoveAllGhosts(); }
  std::uint32_t HighlightAt(int square) const override { return view_.HighlightAt(square); }
  void SetHighlight(int square, std::uint32_t mask) override { view_.SetHighlight(square, mask); }
  void ClearHighlights() override { view_.ClearHighlights(); }
  void AddArrowFromCode(const std::string& code) override { view_.AddArrowFromCode(code); }
  void RemoveArrow(int from, int to) override { view_.RemoveArrow(-1, from, to); }
  void ClearArrows() override { view_.ClearArrows(); }
  void SetPosition(const Board88& position, int) override { view_.SetPosition(&position); }
  // Left empty, so playback adds no last-move marks here that would upset the comparison of
  // highlights.
  void ShowLastMove(const MoveRecord*, int) override {}
  bool IsActive() const override { return true; }
  void Refresh() override {}
  void SetInputLock(bool) override {}

 private:
  BoardView& view_;
  bool blackOnBottom_ = false;
};

// A voice without sound whose commands are the script's groups.
class SilentVoice : public ScriptVoice {
 public:
  // One timeline takes the groups in script order, so it can work out each due time after those
  // before it. Both vectors grow together, and index i must name the same command in each.
  explicit SilentVoice(const std::string& script) {
    ScriptTimeline timeline;
    for (const ScriptGroup& group : ParseLessonScript(script).groups) {
      due_.push_back(timeline.AddCommand(group.text));
      texts_.push_back(group.text);
    }
  }
  int StateWord() const override { return state_; }
  void SetStateWord(int state) override { state_ = state; }
  std::size_t CommandCount() const override { return texts_.size(); }
  std::uint32_t CommandDueMs(std::size_t i) const override { return due_[i]; }
  // The reference points into texts_, which does not change after construction, so it holds until
  // Finish.
  const std::string& CommandText(std::size_t i) const override { return texts_[i]; }
  int DataSlot() const override { return 9999; }
  bool LocksBoardInput() const override { return false; }
  int StartSound() override { return 0; }
  VoiceClock SoundClock(std::uint32_t&) override { return VoiceClock::kSilent; }
  bool SoundRunning() override { return false; }
  void Pause() override {}
  void Resume() override {}
  bool StillLive() const override { return true; }
  void NotifyOwner(int) override {}
  void NotifyOwnerText(const std::string&) override {}
  // The object frees itself, so it must come from new, and nobody may touch it or its command
  // texts afterwards.
  void Finish() override { delete this; }

 private:
  int state_ = 16;
  std::vector<std::uint32_t> due_;
  std::vector<std::string> texts_;
};

// What a person sees on a board: pieces, ghosts, marks and arrows (by
// squares and colour code).
struct Sight {
  std::map<int, int> pieces, ghosts;
  std::map<int, std::uint32_t> marks;
  // A multimap, because two arrows may join the same squares. Arrows with equal keys keep their
  // insertion order, so equality also depends on the order of their slots.
  std::multimap<std::pair<int, int>, int> arrows;
  bool operator==(const Sight&) const = default;
};

Sight SightOf(const BoardView& view) {
  Sight s;
  for (int i = 0; i < 64; ++i) {
    // Turns 0..63 into a board index with sixteen numbers to a row: i = 28 gives 3 * 16 + 4 = 52,
    // and i = 63 gives 119.
    const int square = (i / 8) * 16 + i % 8;
    // 255 means no piece or ghost, and 0 means no mark. Empty squares are left out, so the size of
    // pieces is the number of pieces on the board.
    if (view.PieceAt(square) != 255) s.pieces[square] = view.PieceAt(square);
    if (view.GhostAt(square) != 255) s.ghosts[square] = view.GhostAt(square);
    if (view.HighlightAt(square) != 0) s.marks[square] = view.HighlightAt(square);
  }
  // Slots not in use are skipped, so leftover values in them cannot make two equal boards differ.
  for (const BoardArrow& a : view.Arrows()->slots)
    if (a.inUse != 0) s.arrows.insert({{a.from, a.to}, a.Colour()});
  return s;
}

TEST(LessonPlayback, TheRecordedTextPlayedBackEndsOnTheTeachersFinalBoard) {
  TeachRoom room;
  TeachBoardSide teacher;
  teacher.Record(kTeachPutGhost, kD4, kBQ);
  teacher.Record(kTeachMovePiece, 0, kE2, kE4);
  teacher.Record(kTeachPutPiece, kE5, kWN);
  teacher.Record(kTeachAddArrow, kG1, kF3, 8);
  teacher.Record(kTeachAddArrow, kD4, kC6, 22);
  teacher.Record(kTeachAddArrow, kD4, kC6, 16);  // over another colour
  teacher.Record(kTeachSetHighlight, kD5, 2);
  teacher.Record(kTeachSetHighlight, kE4, 4);
  teacher.Record(kTeachMoveGhost, 0, kD4, kA1);  // onto a rook
  teacher.Record(kTeachRemoveArrow, kG1, kF3);
  // Undoes everything, redoes it, then undoes the last step again, so the text holds reversals as
  // well as forward steps.
  TeachStepToStart(teacher.editor.get());
  TeachStepToEnd(teacher.editor.get());
  TeachStepBack(teacher.editor.get());  // the arrow comes back
  AppendTeachChatLine(teacher.editor.get(), "Now {watch} the rook", true);
  // Clearing the board and adding one piece gives a final position unlike both the start and an
  // empty board.
  teacher.Record(kTeachRemoveAllPieces);
  teacher.Record(kTeachPutPiece, kH8, kBR);
  // The masks alternate so that each pass changes the square. The last pass, i = 11, is odd and
  // leaves mask 4 on c6.
  for (int i = 0; i < 12; ++i)  // past a page break
    teacher.Record(kTeachSetHighlight, kC6, i % 2 == 0 ? 2 : 4);
  ASSERT_TRUE(TakeTeachScript(teacher.editor.get()));

  BoardView student(1, false);
  Board88 start;
  SetInitialPosition(start);
  student.SetPosition(&start);
  ViewScriptBoard board(student);
  // The clock is moved by hand. The lambda captures this variable by reference, so each increase
  // below is what the player reads next.
  std::int64_t now = 1000;
  ResetFrameTasks();
  SetLessonScriptClock([&now] { return now; });
  TheLessonScriptServices() = {};
  TheLessonScriptServices().board = [&board](BoardView*) { return &board; };
  GameRecord* game =
      CreateGame(kPlainGame, nullptr, nullptr, nullptr, nullptr, &start, nullptr, kWhite, 1, 0);
  ASSERT_NE(game, nullptr);

  auto* voice = new SilentVoice(teacher.text);
  ASSERT_EQ(StartLessonScript(voice, nullptr, game), 1);
  SetLessonScriptKeepBoard(voice->player);
  // The cap turns a player that never finishes into a failed check below instead of a hang. It
  // allows 5000 * 250 ms, or 1250 seconds of lesson time.
  for (int pass = 0; pass < 5000 && FrameTaskCount(kLessonPlayerList) != 0; ++pass) {
    RunFrameTaskPass();
    now += 250;
  }
  EXPECT_EQ(FrameTaskCount(kLessonPlayerList), 0);
  EXPECT_EQ(SightOf(student), SightOf(teacher.view));
  EXPECT_EQ(SightOf(student).pieces.size(), 1u);

  // The clock and the board service hold references to locals of this test, so both are cleared
  // before those locals go away.
  ResetFrameTasks();
  SetLessonScriptClock({});
  TheLessonScriptServices() = {};
  DestroyGame(game);
}

}  // namespace
}  // namespace qv
