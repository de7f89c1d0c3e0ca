// The lesson-script player on a board and a voice of the test's own: when
// commands fall due on the voice's clock, how many run per pass, what skip,
// pause, stop and keep-board do, what each command does to the board and the
// game, and what the end of a script puts back.
#include "lessons/lesson_script.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/frame_tasks.h"
#include "game/game_flags.h"
#include "game/game_record.h"
#include "script_squares.h"

namespace qv {
namespace {

// Runs the script player against a board, a voice and a clock that the tests control. The fixture
// wires them in: scripts become timed nodes held by a fake voice, the player takes them up one
// frame pass at a time, and their effects land in this board's maps and lists or in a shared text
// log. Time moves when a test changes the clock or the clip position, so a due time can be hit to
// the millisecond. The voice frees itself when the script ends, so a test must not touch it after
// that.
class FakeBoard : public ScriptBoard {
 public:
  BoardView* View() const override { return nullptr; }
  bool ScriptLocked() const override { return locked; }
  bool BlackOnBottom() const override { return blackOnBottom; }
  void Flip() override {
    blackOnBottom = !blackOnBottom;
    ++flips;
  }
  // An empty square has no entry in the map and reads as 255, the same value the script commands
  // use for no piece.
  int PieceAt(int square) const override { return pieces.count(square) ? pieces.at(square) : 255; }
  void SetPiece(int piece, int square) override { pieces[square] = piece; }
  void RemovePiece(int square) override { pieces.erase(square); }
  // Ghost moves and piece moves change separate maps but share the two record lists, so entry i of
  // animated belongs to entry i of moves. Moving 255 empties the origin and leaves the target as
  // it was.
  void MovePiece(int piece, int from, int to, bool ghost, bool animate) override {
    if (ghost) {
      ghosts.erase(from);
      ghosts[to] = piece;
    } else {
      pieces.erase(from);
      if (piece != 255) pieces[to] = piece;
    }
    moves.push_back({from, to});
    animated.push_back(animate);
  }
  int GhostAt(int square) const override { return ghosts.count(square) ? ghosts.at(square) : 255; }
  void SetGhost(int piece, int square) override { ghosts[square] = piece; }
  void RemoveGhost(int square) override { ghosts.erase(square); }
  void RemoveAllGhosts() override { ghosts.clear(); }
  std::uint32_t HighlightAt(int square) const override {
    return highlights.count(square) ? highlights.at(square) : 0;
  }
  // A zero mask drops the entry instead of storing 0, so the map holds lit squares only and can be
  // compared whole with an expected map.
  void SetHighlight(int square, std::uint32_t mask) override {
    if (mask == 0)
      highlights.erase(square);
    else
      highlights[square] = mask;
  }
  void ClearHighlights() override { highlights.clear(); }
  void AddArrowFromCode(const std::string& code) override { arrows.push_back(code); }
  // In a code such as "Re2e4" the first character is the arrow's kind, so the squares begin at
  // offsets 1 and 3. Erasing makes the iterator unusable, hence the return straight after it.
  void RemoveArrow(int from, int to) override {
    for (auto it = arrows.begin(); it != arrows.end(); ++it)
      if (Sq(it->c_str() + 1) == from && Sq(it->c_str() + 3) == to) {
        arrows.erase(it);
        return;
      }
  }
  void ClearArrows() override { arrows.clear(); }
  // Only the pieces are replaced. Ghosts, highlights and arrows stay, so where a test finds the
  // arrows gone after a new position, the player itself cleared them.
  void SetPosition(const Board88& position, int side) override {
    pieces.clear();
    for (int square = 0; square < 128; ++square)
      if (OnBoard(square) && position.sq[square] != 0) pieces[square] = position.sq[square];
    shownSide = side;
  }
  void ShowLastMove(const MoveRecord*, int) override { ++lastMoveShown; }
  bool IsActive() const override { return true; }
  void Refresh() override { ++refreshes; }
  void SetInputLock(bool on) override { inputLock = on; }

  bool locked = false;
  bool blackOnBottom = false;
  int flips = 0;
  std::map<int, int> pieces;
  std::map<int, int> ghosts;
  std::map<int, std::uint32_t> highlights;
  std::vector<std::string> arrows;
  std::vector<std::pair<int, int>> moves;
  std::vector<bool> animated;
  int shownSide = 0;
  int lastMoveShown = 0;
  int refreshes = 0;
  bool inputLock = false;
};

// One command as the voice holds it: its due time in milliseconds from the start of the script,
// and its text without braces.
struct Node {
  std::uint32_t due;
  std::string text;
};

// Must be created with new, because Finish deletes it. The log is held by reference and has to
// outlive the voice, which it does as a member of the fixture.
class FakeVoice : public ScriptVoice {
 public:
  FakeVoice(std::vector<std::string>& log, std::vector<Node> nodes) : log_(log), nodes_(nodes) {}
  int StateWord() const override { return state; }
  void SetStateWord(int word) override { state = word; }
  std::size_t CommandCount() const override { return nodes_.size(); }
  std::uint32_t CommandDueMs(std::size_t i) const override { return nodes_[i].due; }
  const std::string& CommandText(std::size_t i) const override { return nodes_[i].text; }
  int DataSlot() const override { return slot; }
  bool LocksBoardInput() const override { return true; }
  int StartSound() override { return sound ? 1 : 0; }
  // Without sound the position is left untouched and the answer is silent. With sound the clip
  // does not advance by itself: the test sets clipPosition and soundDone by hand.
  VoiceClock SoundClock(std::uint32_t& position) override {
    if (!sound) return VoiceClock::kSilent;
    position = clipPosition;
    return soundDone ? VoiceClock::kDone : VoiceClock::kPlaying;
  }
  bool SoundRunning() override { return sound && !soundDone; }
  std::uint32_t SpokenLengthMs() const override { return spokenMs; }
  void Pause() override { log_.push_back("pause"); }
  void Resume() override { log_.push_back("resume"); }
  bool StillLive() const override { return true; }
  void NotifyOwner(int event) override { log_.push_back("owner " + std::to_string(event)); }
  // Written with the number 4 so that text events and numbered events can be told apart in one
  // log.
  void NotifyOwnerText(const std::string& text) override { log_.push_back("owner 4 " + text); }
  void Finish() override {
    log_.push_back("finish");
    delete this;
  }

  int state = 16;
  int slot = 9999;
  bool sound = false;
  bool soundDone = false;
  std::uint32_t clipPosition = 0;
  std::uint32_t spokenMs = 0;

 private:
  std::vector<std::string>& log_;
  std::vector<Node> nodes_;
};

// Command nodes of a script as the voice builds them, every clip a second long.
std::vector<Node> Nodes(const std::string& script) {
  ScriptTimeline timeline;
  std::vector<Node> nodes;
  for (const ScriptGroup& group : ParseLessonScript(script).groups) {
    // Clips become no node; they only push back the due times of the commands after them.
    if (group.command.op == ScriptOp::kClip)
      timeline.AddClip(44100, 22050);
    else
      nodes.push_back({timeline.AddCommand(group.text), group.text});
  }
  return nodes;
}

// The game and the board start from the same position, so a difference between them later comes
// from the script.
class LessonPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetFrameTasks();
    // The clock and the services capture the fixture, so they must be replaced in TearDown before
    // this object goes away.
    SetLessonScriptClock([this] { return now; });
    SetLessonScriptRunThrough(false);
    LessonScriptServices& services = TheLessonScriptServices();
    // Clears services that another test may have left; just the ones set below are available to
    // the player.
    services = {};
    services.board = [this](BoardView*) { return &board; };
    services.showStatusText = [this](int line, const std::string& text) {
      log.push_back("status " + std::to_string(line) + " " + text);
    };
    services.clearStatusText = [this](int line) { log.push_back("clear " + std::to_string(line)); };
    services.showPauseBox = [this](const std::string& text) { log.push_back("box " + text); };
    // The text logged is the command's argument for most forms, but the whole group for one such
    // as "J:2".
    services.tutorialCommand = [this](const ScriptCommand& command) {
      log.push_back("tutorial " + command.text);
      return true;
    };
    Board88 start;
    SetUpStartBoard(start, 0);
    game =
        CreateGame(kPlainGame, nullptr, nullptr, nullptr, nullptr, &start, nullptr, kWhite, 1, 0);
    ASSERT_NE(game, nullptr);
    SetCurrentGame(game);
    board.SetPosition(game->board, kWhite);
  }
  // The order matters: ending a script puts things back on the board and in the game, so players
  // are removed while the services and the game still exist. The game stops being the current one
  // before it is destroyed.
  void TearDown() override {
    // A script still playing ends as a stop would end it.
    while (FrameTask* task =
               FindFrameTask(nullptr, kLessonPlayerList, kLessonPlayerKind, kLessonPlayerPeriod, 3))
      RemoveFrameTaskEntry(kLessonPlayerList, task);
    ResetFrameTasks();
    SetLessonScriptClock({});
    SetLessonScriptRunThrough(false);
    TheLessonScriptServices() = {};
    SetCurrentGame(nullptr);
    DestroyGame(game);
  }

  // With sound the script lasts as long as its voice plays.
  FakeVoice* Play(const std::string& script, bool sound = false) {
    // Sound is set before the start so that the player finds it from the beginning. The pointer
    // returned is good only while the script is playing.
    auto* voice = new FakeVoice(log, Nodes(script));
    voice->sound = sound;
    EXPECT_EQ(StartLessonScript(voice, nullptr, game), 1);
    return voice;
  }
  bool Playing() { return FrameTaskCount(kLessonPlayerList) == 1; }
  void Pass() { RunFrameTaskPass(); }
  // Passes until the script is over; the number of passes.
  int PlayOut(int limit = 100) {
    // The limit ends the loop for a script that waits on its voice or on the clock, since passes
    // alone move neither.
    int passes = 0;
    while (Playing() && passes < limit) {
      Pass();
      ++passes;
    }
    return passes;
  }
  int Count(const std::string& entry) {
    // Counts entries equal to the whole text, so "owner 1" does not match a longer line that
    // begins with it.
    int n = 0;
    for (const std::string& line : log)
      if (line == entry) ++n;
    return n;
  }

  // Milliseconds; it stands still unless a test adds to it.
  std::int64_t now = 1000;
  // Voice and services write to one log, so the order of events across both can be checked.
  std::vector<std::string> log;
  FakeBoard board;
  GameRecord* game = nullptr;
};

TEST_F(LessonPlayerTest, CommandsRunWhenTheTickClockReachesThem) {
  Play("{S:e2e4}{D:1000}{S:e7e5}");
  Pass();
  EXPECT_EQ(board.moves.size(), 1u);
  Pass();  // the delay
  // The script began at 1000 and the second move is due 1000 later. At 1999 it must still wait,
  // and the next millisecond brings it.
  now += 999;
  Pass();
  EXPECT_EQ(board.moves.size(), 1u);
  now += 1;
  Pass();
  EXPECT_EQ(board.moves.size(), 2u);
  PlayOut();
  EXPECT_FALSE(Playing());
}

TEST_F(LessonPlayerTest, CommandsRunWhenTheClipClockReachesThem) {
  // Clip a ends at 1000, clip b at 2000: the first move waits out the delay
  // after a, the second falls due with the end of b whatever the delay.
  FakeVoice* voice = Play("{W:a}{D:500}{S:e2e4}{W:b}{S:d2d4}");
  voice->sound = true;
  std::vector<std::pair<std::uint32_t, std::size_t>> expected = {{0, 0},    {1000, 0}, {1499, 0},
                                                                 {1500, 1}, {1999, 1}, {2000, 2}};
  // Two passes at each position show that nothing further slips through. At 1000 the delay falls
  // due and is used up without a move; at 1500 the first move runs, and at 2000 the second.
  for (auto [position, moves] : expected) {
    voice->clipPosition = position;
    Pass();
    Pass();
    EXPECT_EQ(board.moves.size(), moves) << position;
  }
  // The script ends with its voice.
  Pass();
  // Both moves are done, but the clip still reports that it is playing, and that keeps the script
  // alive.
  EXPECT_TRUE(Playing());
  voice->soundDone = true;
  PlayOut();
  EXPECT_FALSE(Playing());
}

TEST_F(LessonPlayerTest, AVoiceWithoutASoundDeviceKeepsItsMarksForItsSpokenLength) {
  // The refused move's reason: a highlight, then a clip that cannot sound.
  FakeVoice* voice = Play("{H:a4}{W:reason}");
  voice->spokenMs = 1000;
  Pass();
  EXPECT_NE(board.HighlightAt(Sq("a4")), 0u);
  now += 999;
  // Repeated passes at the same tick show that the clock decides the end, not the number of
  // passes.
  for (int i = 0; i < 3; ++i)
    Pass();
  EXPECT_TRUE(Playing());
  EXPECT_NE(board.HighlightAt(Sq("a4")), 0u);
  now += 1;
  PlayOut();
  EXPECT_FALSE(Playing());
  EXPECT_EQ(board.HighlightAt(Sq("a4")), 0u);
  EXPECT_EQ(Count("owner 1"), 1);
}

TEST_F(LessonPlayerTest, OneCommandPerPassUnlessRunThrough) {
  Play("{A:Re2e4}{A:Gd2d4}{A:Bc2c4}");
  Pass();
  EXPECT_EQ(board.arrows.size(), 1u);
  Pass();
  EXPECT_EQ(board.arrows.size(), 2u);
  PlayOut();

  // "Y:0" runs the rest in the same pass, without animation, and stays on
  // for the next script until "Y:1".
  board.moves.clear();
  board.animated.clear();
  Play("{Y:0}{S:e2e4}{S:d2d4}");
  Pass();
  EXPECT_EQ(board.moves.size(), 2u);
  // The record was cleared before this script, so both entries are its own.
  EXPECT_EQ(board.animated, (std::vector<bool>{false, false}));
  PlayOut();
  EXPECT_TRUE(LessonScriptRunThrough());
  Play("{C}{C}{Y:1}{C}{C}");
  // Run-through is still on from the last script, so this pass takes both clears and "Y:1". That
  // switches it off and ends the pass, leaving the last two commands waiting.
  Pass();
  EXPECT_FALSE(LessonScriptRunThrough());
  EXPECT_TRUE(Playing());
}

TEST_F(LessonPlayerTest, SkipRunsTheRestAtOnceWithoutFlowCommandsOrAnimation) {
  FakeVoice* voice = Play("{S:e2e4}{D:5000}{Q:Which?|a|b|1}{S:d2d4}{PAUSE}{S:c2c4}");
  voice->sound = true;
  Pass();
  ASSERT_EQ(board.moves.size(), 1u);
  voice->state = kScriptSkipping;
  Pass();
  // The move already made plus the two left: the 5000 ms delay is not waited for, and neither the
  // question nor the pause box reaches its handler.
  EXPECT_EQ(board.moves.size(), 3u);
  // The first move ran before the skip and kept its animation.
  EXPECT_EQ(board.animated, (std::vector<bool>{true, false, false}));
  EXPECT_EQ(Count("tutorial Which?|a|b|1"), 0);
  EXPECT_EQ(Count("pause"), 0);
  // The voice still plays, and the script does not wait for it.
  EXPECT_FALSE(Playing());
}

TEST_F(LessonPlayerTest, ALongSkippedScriptRunsInOnePassOnAFlatStack) {
  std::string script;
  // A call per command would need far more stack than a thread has.
  for (int i = 0; i < 50000; ++i)
    script += "{H:e4}{C}";
  FakeVoice* voice = Play(script);
  // Set before the first pass, so all 100000 commands fall to a single pass.
  voice->state = kScriptSkipping;
  Pass();
  EXPECT_FALSE(Playing());
  EXPECT_TRUE(board.highlights.empty());
}

TEST_F(LessonPlayerTest, PauseHoldsTheScriptAndAStopWhilePausedEndsIt) {
  FakeVoice* voice = Play("{S:e2e4}{D:1000}{S:e7e5}");
  Pass();
  Pass();
  // Pausing is one bit of the state word, so it is added and removed without disturbing the
  // others.
  voice->state |= kScriptPaused;
  Pass();
  // Five seconds pass while the script is held, far more than the second the next move waits for;
  // the move must still be outstanding after the pause ends.
  now += 5000;
  Pass();
  EXPECT_EQ(board.moves.size(), 1u);
  // The paused time does not count.
  voice->state &= ~kScriptPaused;
  Pass();
  EXPECT_EQ(board.moves.size(), 1u);
  voice->state |= kScriptPaused;
  // This only marks the script; the pass after it does the ending, and does so although the pause
  // bit is set.
  SetLessonScriptStop(voice->player);
  Pass();
  EXPECT_FALSE(Playing());
  EXPECT_EQ(board.moves.size(), 1u);
  EXPECT_EQ(Count("owner 1"), 1);
  EXPECT_EQ(Count("finish"), 1);
  // A script asks for continuous frames while it runs, and the count must be back at zero however
  // it ends.
  EXPECT_EQ(ContinuousFrames(), 0);
}

TEST_F(LessonPlayerTest, AStopTellsTheOwnerOnce) {
  FakeVoice* voice = Play("{S:e2e4}{D:1000}{S:e7e5}");
  Pass();
  // Unlike the stop mark, this ends the script within the call, so no pass is needed before the
  // checks.
  StopLessonScript(voice);
  EXPECT_FALSE(Playing());
  // Event 0 comes with the start and event 1 with the end, and the voice is finished after its
  // owner has been told.
  EXPECT_EQ(log, (std::vector<std::string>{"owner 0", "owner 1", "finish"}));
  EXPECT_EQ(ContinuousFrames(), 0);
  EXPECT_FALSE(board.inputLock);
  // The move went back with the end of the script.
  EXPECT_EQ(board.PieceAt(Sq("e2")), kWhite | kPawn);
  EXPECT_EQ(board.PieceAt(Sq("e4")), 255);
}

TEST_F(LessonPlayerTest, AnOrdinaryGameGetsItsPositionBackATutorialGameKeepsTheScripts) {
  // Touches pieces, ghosts, highlights, arrows, position and side to move in one script, so that
  // the end has each of them to put back.
  Play("{S:e2e4}{P:WQd5}{X:a1}{G:WNf3}{H:e4}{A:Re2e4}{B:4k3/8/8/8/8/8/8/4K3 b}{S:e1e2}{M:w}");
  EXPECT_TRUE(board.inputLock);
  PlayOut();
  EXPECT_FALSE(board.inputLock);
  Board88 start;
  SetUpStartBoard(start, 0);
  // The game's own board is compared as well as the shown one, since both have to be back at the
  // start.
  EXPECT_TRUE(start == game->board);
  EXPECT_EQ(game->sideToMove, kWhite);
  EXPECT_EQ(board.PieceAt(Sq("a1")), kWhite | kRook);
  EXPECT_EQ(board.PieceAt(Sq("e2")), kWhite | kPawn);
  EXPECT_TRUE(board.highlights.empty());
  EXPECT_TRUE(board.arrows.empty());
  EXPECT_TRUE(board.ghosts.empty());
  EXPECT_EQ(Count("owner 1"), 1);

  log.clear();
  // With this flag the script works on the game's position itself, and its end leaves the changes
  // and the marks in place.
  game->flags |= kScriptedGame;
  Play("{S:e2e4}{P:WQe8}{X:e8}{H:d4}");
  PlayOut();
  EXPECT_EQ(game->board.sq[Sq("e4")], kWhite | kPawn);
  EXPECT_EQ(game->board.sq[Sq("e2")], 0);
  // The queen is put on the king's square and then removed, so the square ends up empty and the
  // king does not come back.
  EXPECT_EQ(game->board.sq[Sq("e8")], 0);
  EXPECT_EQ(board.PieceAt(Sq("e4")), kWhite | kPawn);
  EXPECT_EQ(board.HighlightAt(Sq("d4")), 2u);
  // Outside the knight exercise a tutorial page hears no end.
  EXPECT_EQ(Count("owner 1"), 0);
}

TEST_F(LessonPlayerTest, KeepBoardLeavesTheMovedPieces) {
  FakeVoice* voice = Play("{S:e2e4}{D:1000}{S:e7e5}");
  Pass();
  // Has to come before the stop, which ends the script at once and frees the voice. Without it the
  // pawn would go back to e2.
  SetLessonScriptKeepBoard(voice->player);
  StopLessonScript(voice);
  EXPECT_EQ(board.PieceAt(Sq("e4")), kWhite | kPawn);
  EXPECT_EQ(board.PieceAt(Sq("e2")), 255);
}

// One script's effect on the board, played out with run-through.
struct CommandCase {
  const char* script;
  std::map<int, std::uint32_t> highlights;
  std::vector<std::string> arrows;
  std::vector<std::string> log;
};

TEST_F(LessonPlayerTest, CommandsAsTheyAct) {
  // Each row gives a script, the highlights and arrows left on the board, and the log. Rejected
  // commands must change nothing: in the fourth row neither "C:e4" nor "U:1" takes the mark from
  // e4. A second arrow between the same squares replaces the first, and a zero mask unlights just
  // its own square.
  const CommandCase cases[] = {
      {"{H:e4d5}{N1:a1}", {{Sq("a1"), 2}}, {}, {}},
      {"{H:e4d5}{H0:e4}", {{Sq("d5"), 2}}, {}, {}},
      {"{H2:e4}{Hi:d4}{HM:c4}", {{Sq("e4"), 4}, {Sq("d4"), 1}, {Sq("c4"), 8}}, {}, {}},
      {"{H:e4}{C:e4}{U:1}", {{Sq("e4"), 2}}, {}, {}},
      {"{H:e4}{C}", {}, {}, {}},
      {"{H:e9}{H:i4}{Hm:e4}", {}, {}, {}},
      {"{A:Re2e4}{A:Ge2e4}", {}, {"Ge2e4"}, {}},
      {"{A:Re2e4}{A:Gd2d4}{R}", {}, {}, {}},
      {"{A:Re2e4}{A:Gd2d4}{R:}", {}, {}, {}},
      {"{A:Re2e4}{A:Gd2d4}{R:e2e4}", {}, {"Gd2d4"}, {}},
      {"{K:Look here}{K}{K:a:b}{Kx}", {}, {}, {"status 0 Look here", "clear 0", "status 0 a:b"}},
      {"{7}{:x}{SUB:done}{0}{1}", {}, {}, {"owner 4 done", "owner 2", "owner 3"}},
      {"{J:2}{L:pic}{T:e4 A}{SAVE}{KNIGHT:go;e4}",
       {},
       {},
       {"tutorial J:2", "tutorial pic", "tutorial e4 A", "tutorial ", "tutorial go;e4"}},
      {"{PAUSE:Think}", {}, {}, {"pause", "box Think", "resume"}},
  };
  for (const CommandCase& c : cases) {
    // Assigned in place, because the board service hands out this object's address.
    board = FakeBoard{};
    log.clear();
    SetLessonScriptRunThrough(true);
    // The voice sounds on after the last command, so the script is still alive when the marks are
    // checked; its end would take them away.
    FakeVoice* voice = Play(c.script, true);
    Pass();
    EXPECT_EQ(board.highlights, c.highlights) << c.script;
    EXPECT_EQ(board.arrows, c.arrows) << c.script;
    // Leaves out the first entry, the "owner 0" of the start.
    std::vector<std::string> seen(log.begin() + 1, log.end());
    EXPECT_EQ(seen, c.log) << c.script;
    if (Playing()) StopLessonScript(voice);
  }
}

TEST_F(LessonPlayerTest, MovesAnimateUnlessTheScriptSaysOtherwise) {
  // The last two commands name a square off the board and half a move; both are dropped without a
  // trace in the records.
  Play("{Sx:e2e4}{s:d2d4}{S:i2i4}{S:g1}");
  PlayOut();
  EXPECT_EQ(board.moves,
            (std::vector<std::pair<int, int>>{{Sq("e2"), Sq("e4")}, {Sq("d2"), Sq("d4")}}));
  EXPECT_EQ(board.animated, (std::vector<bool>{false, true}));
}

TEST_F(LessonPlayerTest, APositionIsSetOnlyWhenItReadsWhole) {
  SetLessonScriptRunThrough(true);
  game->flags |= kScriptedGame;
  // The arrow is a witness: a position that is accepted clears the arrows, so its survival shows
  // that the rejected one changed nothing.
  board.arrows = {"Re2e4"};
  // The last rank has seven squares, one short, so the position is refused as a whole although the
  // rest of it is sound.
  Play("{B:rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN w KQkq - 0 1}");
  Pass();
  // Half a position is not shown nor given to the game.
  EXPECT_EQ(game->board.sq[Sq("g1")], kWhite | kKnight);
  EXPECT_EQ(board.arrows.size(), 1u);

  Play("{B:4k3/8/8/8/8/8/8/4K3 BLACK}");
  Pass();
  EXPECT_EQ(game->board.sq[Sq("g1")], 0);
  EXPECT_EQ(game->board.sq[Sq("e1")], kWhite | kKing);
  EXPECT_EQ(game->sideToMove, kBlack);
  EXPECT_EQ(board.shownSide, kBlack);
  EXPECT_TRUE(board.arrows.empty());
}

TEST_F(LessonPlayerTest, ALockedBoardTakesNoBoardCommands) {
  board.locked = true;
  SetLessonScriptRunThrough(true);
  Play("{S:e2e4}{H:e4}{A:Re2e4}{P:WQd5}{X:a1}{F:B}{K:x}");
  Pass();
  EXPECT_TRUE(board.moves.empty());
  EXPECT_TRUE(board.highlights.empty());
  EXPECT_TRUE(board.arrows.empty());
  // The rook on a1 is still there, so the removal was ignored too. Turning the board and showing
  // text are not board commands in this sense and still work.
  EXPECT_EQ(board.PieceAt(Sq("a1")), kWhite | kRook);
  EXPECT_EQ(board.flips, 1);
  EXPECT_EQ(Count("status 0 x"), 1);
}

TEST_F(LessonPlayerTest, TheMentorsVoiceHighlightsWithItsOwnKind) {
  // The square carries two kinds at once, so the test can tell whether clearing removes one bit or
  // the whole mask.
  board.highlights[Sq("a1")] = 2 | 16;
  SetLessonScriptRunThrough(true);
  auto* voice = new FakeVoice(log, Nodes("{H2:e4}{C}{N:d4}"));
  // Set before the start, which is why the voice is built here and not by the fixture's helper.
  voice->slot = kMentorVoiceSlot;
  voice->sound = true;
  ASSERT_EQ(StartLessonScript(voice, nullptr, game), 1);
  Pass();
  // "C" and "N" take only the mentor's kind away.
  EXPECT_EQ(board.highlights,
            (std::map<int, std::uint32_t>{{Sq("a1"), 2}, {Sq("d4"), kMentorHighlight}}));
}

TEST_F(LessonPlayerTest, NoBoardOrNoGameIsRefusedAndTheVoiceFreed) {
  TheLessonScriptServices().board = nullptr;
  // The voice belongs to the player even when the start is refused, so it is freed there and must
  // not be deleted here. The log shows an end without a start event.
  EXPECT_EQ(StartLessonScript(new FakeVoice(log, Nodes("{C}")), nullptr, game), 0);
  EXPECT_EQ(log, (std::vector<std::string>{"owner 1", "finish"}));
  EXPECT_FALSE(Playing());
}

}  // namespace
}  // namespace qv
