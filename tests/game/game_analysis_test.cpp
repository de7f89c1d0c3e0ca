// The mentor's game analysis: the comment of an analysed position, and the
// stepping of a stand-in mentor through a game with what it hears, the
// progress it reports and the comments it leaves.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/app_state.h"
#include "game/engine/engine_answers.h"
#include "game/engine/engine_player.h"
#include "game/engine/game_analysis.h"
#include "game/engine/mentor_services.h"
#include "game/engine/mentor_tasks.h"
#include "game/personality.h"
#include "game_fixture.h"
#include "platform/profile_ini.h"
#include "stand_in_mentor.h"

namespace qv::testing {
namespace {

// An entry whose variation is the moves given as text, played from board.
AnalysisEntry Entry(int score, const std::string& moves, const Board88& board, int side,
                    int time = 0, int depth = 0) {
  AnalysisEntry entry;
  entry.score = score;
  const std::vector<MoveRecord> line = ParseMoveList(moves, board, side, 50, true);
  EXPECT_EQ(line.empty(), moves.empty()) << moves;
  for (std::size_t i = 0; i < line.size(); ++i)
    entry.variation[i] = line[i];
  entry.variationLength = static_cast<int>(line.size());
  entry.searchTime = time;
  entry.depth = depth;
  return entry;
}

class AnalysisCommentTest : public ::testing::Test {
 protected:
  void SetUp() override { TheAnalysisServices() = AnalysisServices{}; }
  void TearDown() override { TheAnalysisServices() = AnalysisServices{}; }
};

TEST_F(AnalysisCommentTest, ScoresMatesAndBookEntries) {
  Board88 start;
  SetInitialPosition(start);
  int side = kWhite;
  const Board88 afterE4 =
      BoardFromFen("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", &side);
  struct Case {
    const char* name;
    AnalysisEntry entry;
    Board88 board;
    int side, ply, moveNumber;
    std::string expected;
  };
  AnalysisEntry book;
  book.variationLength = -1;
  book.score = 250;  // a book position shows no score
  const std::vector<Case> cases = {
      {"book", book, start, kWhite, 0, 1, "Book move."},
      {"even", Entry(0, "e4 e5", start, kWhite), start, kWhite, 0, 1,
       "Score 0.00  1.e4 e5  (0:00, depth 0/0)"},
      {"ahead", Entry(125, "d4", start, kWhite, 1234, 12008), start, kWhite, 0, 1,
       "Score 1.25  1.d4  (0:12, depth 8/12)"},
      {"behind by more than a pawn", Entry(-150, "e4", start, kWhite, 6100), start, kWhite, 0, 1,
       "Score -1.50  1.e4  (1:01, depth 0/0)"},
      {"behind by less than a pawn", Entry(-99, "e4", start, kWhite), start, kWhite, 0, 1,
       "Score -0.99  1.e4  (0:00, depth 0/0)"},
      {"a hundredth behind", Entry(-1, "e4", start, kWhite), start, kWhite, 0, 1,
       "Score -0.01  1.e4  (0:00, depth 0/0)"},
      {"exactly a pawn behind", Entry(-100, "e4", start, kWhite), start, kWhite, 0, 1,
       "Score -1.00  1.e4  (0:00, depth 0/0)"},
      {"mate for White", Entry(9995, "e4", start, kWhite), start, kWhite, 0, 1,
       "MATE IN 3.  1.e4  (0:00, depth 0/0)"},
      {"mate for Black", Entry(-9999, "e4", start, kWhite), start, kWhite, 0, 1,
       "MATE IN 1.  1.e4  (0:00, depth 0/0)"},
      // Black to move after ply 1 of a game that began at move 1.
      {"Black's reply", Entry(30, "e5 Nf3", afterE4, kBlack), afterE4, kBlack, 1, 1,
       "Score 0.30  1...e5 2.Nf3  (0:00, depth 0/0)"},
      // A game set up at move 20 with Black to move: ply 2 is Black's 21st move.
      {"numbered from the game's start move", Entry(30, "e5", afterE4, kBlack), afterE4, kBlack, 2,
       20, "Score 0.30  21...e5  (0:00, depth 0/0)"},
  };
  for (const Case& c : cases) {
    std::string out = "old text";
    EXPECT_EQ(AnalysisEntryComment(c.entry, c.board, c.side, c.ply, c.moveNumber, out), 1)
        << c.name;
    EXPECT_EQ(out, c.expected) << c.name;
  }
}

// The texts come from the current text table; a table text is filled by its
// own "%d" marks only, never handed to printf.
TEST_F(AnalysisCommentTest, TableTextsAreFilledNotFormatted) {
  TheAnalysisServices().tableText = [](int id, int key1, int) -> std::string {
    if (id == 151 && key1 == 0) return "%s%n%x Wert %d,%02d %d%%";
    if (id == 152) return "[%d:%02d]";
    return "";
  };
  Board88 start;
  SetInitialPosition(start);
  std::string out;
  ASSERT_EQ(AnalysisEntryComment(Entry(-250, "e4", start, kWhite, 100), start, kWhite, 0, 1, out),
            1);
  EXPECT_EQ(out, "%n%x Wert -2,50 0%  1.e4  [0:01]");
  // Entries the table lacks keep the program's wording.
  ASSERT_EQ(AnalysisEntryComment(Entry(-40, "e4", start, kWhite), start, kWhite, 0, 1, out), 1);
  EXPECT_EQ(out, "Score -0.40  1.e4  [0:00]");
}

// --- the analysis of a game with a stand-in mentor ---

using namespace std::chrono_literals;

// A move as the engines are sent it ("e2e4").
bool IsMoveLine(const std::string& line) {
  return line.size() == 4 && line[0] >= 'a' && line[0] <= 'h' && line[1] >= '1' && line[1] <= '8' &&
         line[2] >= 'a' && line[2] <= 'h' && line[3] >= '1' && line[3] <= '8';
}

class AnalysisStepTest : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    CreateEngineAnswerQueue();
    TheEngineServices() = EngineServices{};
    TheMentorServices() = MentorServices{};
    TheAnalysisServices() = AnalysisServices{};
    mentor_ = std::make_unique<StandInMentor>();
    TheAnalysisServices().postProgress = [this](void* window, int code, int percent) {
      EXPECT_EQ(window, Window());
      posts_.emplace_back(code, percent);
    };
  }
  void TearDown() override {
    for (const OpenGameEntry& entry : OpenGames().entries)
      StopGameEngines(entry.game);
    PollMentorTasks();
    SetEngineAnswerPause(false);
    DestroyAllGames();
    DestroyEngineAnswerQueue();
    TheEngineServices() = EngineServices{};
    TheMentorServices() = MentorServices{};
    TheAnalysisServices() = AnalysisServices{};
    GameFixture::TearDown();
    mentor_.reset();
  }

  void* Window() { return &window_; }
  void Mentor(const std::string& arguments) { mentor_->Answer(arguments); }
  std::vector<std::string> Heard() const { return mentor_->Heard(); }
  bool Heard(const std::string& line) const { return mentor_->Heard(line); }

  // A game of moves with its cursor at ply.
  GameRecord* Game(const std::string& moves, int ply) {
    GameRecord* game = NewGame();
    Add(game, moves);
    GoToPly(game, ply);
    return game;
  }

  // Runs the engines' answers and the mentor's posted work (the room timer's
  // work) until done, for at most ten seconds.
  bool RunUntil(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      DrainEngineAnswers(DispatchEngineOutput);
      PollMentorTasks();
      std::this_thread::sleep_for(2ms);
    }
    return true;
  }
  bool Posted(int code, int percent = -1) const {
    for (const auto& [c, p] : posts_)
      if (c == code && (percent < 0 || p == percent)) return true;
    return false;
  }

  static std::string Comment(GameRecord* game, int ply, int set) {
    const char* text = GameMoveComment(game, MoveAt(game, ply), set);
    return text != nullptr ? text : "";
  }

  std::unique_ptr<StandInMentor> mentor_;
  int window_ = 0;
  std::vector<std::pair<int, int>> posts_;
};

TEST_F(AnalysisStepTest, CommentsEveryMoveAndReturnsToItsPly) {
  WriteProfileInt(UserIniPath(), "annotator", "slightly", 70);
  WriteProfileInt(UserIniPath(), "annotator", "much", 500);
  Mentor("sequence 20 d2d4+d7d5 -15 d7d5 35 b1c3 -10 g8f6");
  GameRecord* game = Game("e4 e5 Nf3 Nc6", 4);
  AnnotationRequest seen;
  std::vector<int> scores;
  bool onWorker = false;
  const auto mainThread = std::this_thread::get_id();
  TheMentorServices().annotateGame = [&](const AnnotationRequest& request) {
    onWorker = std::this_thread::get_id() != mainThread;
    seen = request;
    for (int ply = request.firstPly; ply < request.lastPly; ++ply)
      scores.push_back(request.entries[ply].score);
    request.comment(-1, "An open game. {W:Delay250}");
    request.comment(1, "The usual reply.");
    request.comment(1, "Symmetry.");
  };

  ASSERT_EQ(StartGameAnalysis(game, 1, Window()), 1);
  // The analysis shows each position it sends the mentor.
  EXPECT_EQ(CurrentPly(game), 0);
  EXPECT_EQ(game->mentorTasks, kTaskGameAnalysis);
  ASSERT_TRUE(RunUntil([&] { return Posted(kAnalysisDone); }));

  const std::vector<std::pair<int, int>> progress = {{2, 0},  {2, 25},  {2, 50},
                                                     {2, 75}, {2, 100}, {5, 0}};
  EXPECT_EQ(posts_, progress);
  EXPECT_EQ(CurrentPly(game), 4);
  EXPECT_EQ(game->mentorTasks, 0u);
  EXPECT_EQ(game->mentor.connection, nullptr);
  EXPECT_FALSE(IsAnalysisRunning(game));

  // Each analysed move: the mentor's score (White's view), its line from the
  // position before the move, the search's depth.
  EXPECT_EQ(Comment(game, 1, kCommentAnalysis), "Score 0.20  1.d4 d5  (0:00, depth 3/0)");
  EXPECT_EQ(Comment(game, 2, kCommentAnalysis), "Score 0.15  1...d5  (0:00, depth 3/0)");
  EXPECT_EQ(Comment(game, 3, kCommentAnalysis), "Score 0.35  2.Nc3  (0:00, depth 3/0)");
  EXPECT_EQ(Comment(game, 4, kCommentAnalysis), "Score 0.10  2...Nf6  (0:00, depth 3/0)");

  // The annotator ran on the worker with the mover's scores; its texts are
  // split into plain text and brace commands on the main thread.
  EXPECT_TRUE(onWorker);
  EXPECT_EQ(seen.firstPly, 0);
  EXPECT_EQ(seen.lastPly, 4);
  EXPECT_EQ(scores, (std::vector<int>{20, -15, 35, -10}));
  EXPECT_EQ(seen.winner, -1);
  EXPECT_TRUE(seen.standardStart);
  EXPECT_FALSE(seen.explanation);
  EXPECT_EQ(seen.secondsPerMove, 1);
  EXPECT_EQ(seen.slightly, 70);
  EXPECT_EQ(seen.better, 135);
  EXPECT_EQ(seen.much, 500);
  ASSERT_TRUE(game->header.StartComment(kCommentAnnotation).has_value());
  EXPECT_EQ(*game->header.StartComment(kCommentAnnotation), "An open game. ");
  EXPECT_EQ(*game->header.StartComment(kCommentHidden), "{W:Delay250}");
  EXPECT_EQ(Comment(game, 2, kCommentAnnotation), "The usual reply.\r\nSymmetry.");

  const std::vector<std::string> heard = {
      "new", "level 0 0 0", "hard", "force",
      // The analysis's level: 1 s a move is one minute for 40 moves.
      "level 0 1 0", "easy", "white", "time 6000", "otim 6000", "go",
      // Back out of the mentor's own move, into the game's.
      "force", "undo", "e2e4", "black", "time 6000", "otim 6000", "go", "force", "undo", "e7e5",
      "white", "time 6000", "otim 6000", "go", "force", "undo", "g1f3", "black", "time 6000",
      "otim 6000", "go", "quit"};
  EXPECT_EQ(Heard(), heard);
}

// Analysing a finished game leaves its clocks as the game ended, also the
// time the side to move had spent when it resigned; so does a cancel.
TEST_F(AnalysisStepTest, AFinishedGamesClocksStayAsTheGameEnded) {
  for (const bool cancel : {false, true}) {
    SCOPED_TRACE(cancel ? "cancelled" : "done");
    posts_.clear();
    Mentor(cancel ? "sequence" : "sequence 20 d2d4 -15 d7d5 35 b1c3 -10 g8f6");
    GameRecord* game = NewGame(kPlainGame, "", {kTimeMinutesPerGame, 300000, 0, 0});
    Play(game, "e4");
    for (const char* move : {"e5", "Nf3", "Nc6"}) {
      tick_ += 4000;
      Play(game, move);
    }
    tick_ += 9000;
    UpdateClocks(game, tick_);
    FinishGame(game, kWhiteResigned);
    const std::int32_t white = ClockTimeLeft(*game, 1);
    const std::int32_t black = ClockTimeLeft(*game, 0);
    ASSERT_EQ(white, 300000 - 4000 - 9000);
    ASSERT_EQ(black, 300000 - 8000);

    ASSERT_EQ(StartGameAnalysis(game, 1, Window()), 1);
    if (cancel)
      FinishGameAnalysis(game);
    else
      ASSERT_TRUE(RunUntil([&] { return Posted(kAnalysisDone); }));
    tick_ += 20000;
    UpdateClocks(game, tick_);
    EXPECT_EQ(CurrentPly(game), 4);
    EXPECT_EQ(ClockTimeLeft(*game, 1), white);
    EXPECT_EQ(ClockTimeLeft(*game, 0), black);
    DestroyAllGames();
  }
}

// Where the analysis begins: at the last move or before the first it covers
// the whole game, from a move inside it the move before the cursor on.
TEST_F(AnalysisStepTest, StretchFollowsTheCursorAndACancelGoesBackToIt) {
  struct Case {
    int cursor;
    int first;
    std::vector<std::string> setUpMoves;
  };
  const std::vector<Case> cases = {
      {4, 0, {}}, {0, 0, {}}, {2, 1, {"e2e4"}}, {3, 2, {"e2e4", "e7e5"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cursor);
    posts_.clear();
    Mentor("sequence");  // never answers
    GameRecord* game = Game("e4 e5 Nf3 Nc6", c.cursor);
    ASSERT_EQ(StartGameAnalysis(game, 1, Window()), 1);
    EXPECT_EQ(CurrentPly(game), c.first);
    ASSERT_TRUE(Heard("go"));
    std::vector<std::string> setUp;
    const std::vector<std::string> heard = Heard();
    for (std::size_t i = 0; i < heard.size() && heard[i] != "level 0 1 0"; ++i)
      if (IsMoveLine(heard[i])) setUp.push_back(heard[i]);
    EXPECT_EQ(setUp, c.setUpMoves);

    // Cancelling during the search: the game goes back to its ply, the
    // mentor stops and the window hears of the cancel.
    FinishGameAnalysis(game);
    EXPECT_EQ(CurrentPly(game), c.cursor);
    EXPECT_EQ(game->mentorTasks, 0u);
    EXPECT_EQ(game->mentor.connection, nullptr);
    EXPECT_FALSE(IsAnalysisRunning(game));
    EXPECT_EQ(posts_.back(), std::make_pair(kAnalysisCancelled, 0));
    EXPECT_TRUE(Heard("quit"));
    for (int ply = 1; ply <= 4; ++ply)
      EXPECT_EQ(Comment(game, ply, kCommentAnalysis), "") << ply;
    DestroyAllGames();
  }
}

TEST_F(AnalysisStepTest, BookPositionsAreMarkedAndTheMentorStartsAfterThem) {
  // The book holds the first two moves of the game.
  std::vector<int> slots;
  int slot = 3;
  Services().CurrentBookSlot = [&] { return slot; };
  Services().SelectBookSlot = [&](int s) {
    slot = s;
    return true;
  };
  Services().BookLookupLine = [&](int s, const MoveRecord*, int count) {
    slots.push_back(s);
    return count <= 2;
  };
  Mentor("sequence 35 b1c3 -10 g8f6");
  GameRecord* game = Game("e4 e5 Nf3 Nc6", 4);
  ASSERT_EQ(StartGameAnalysis(game, 1, Window()), 1);
  EXPECT_EQ(CurrentPly(game), 2);
  ASSERT_TRUE(RunUntil([&] { return Posted(kAnalysisDone); }));

  const std::vector<std::pair<int, int>> progress = {{2, 25}, {2, 50}, {2, 75}, {2, 100}, {5, 0}};
  EXPECT_EQ(posts_, progress);
  EXPECT_EQ(Comment(game, 1, kCommentAnalysis), "Book move.");
  EXPECT_EQ(Comment(game, 2, kCommentAnalysis), "Book move.");
  EXPECT_EQ(Comment(game, 3, kCommentAnalysis), "Score 0.35  2.Nc3  (0:00, depth 3/0)");
  // Every look-up asked the reference book, and the current slot never moved.
  EXPECT_FALSE(slots.empty());
  for (int s : slots)
    EXPECT_EQ(s, 0);
  EXPECT_EQ(slot, 3);
  const std::vector<std::string> heard = Heard();
  ASSERT_GE(heard.size(), 7u);
  EXPECT_EQ(std::vector<std::string>(heard.begin() + 3, heard.begin() + 7),
            (std::vector<std::string>{"force", "e2e4", "e7e5", "level 0 1 0"}));
}

// A mentor that stops answering does not hold the analysis: it is given up
// after ten times its seconds (at least ten seconds), the user is told, and
// the game and its window are as before the analysis.
TEST_F(AnalysisStepTest, SilentMentorEndsTheAnalysis) {
  Mentor("sequence 20 d2d4");  // answers the first position only
  GameRecord* game = Game("e4 e5", 2);
  ASSERT_EQ(StartGameAnalysis(game, 1, Window()), 1);
  ASSERT_TRUE(RunUntil([&] { return Posted(kAnalysisProgress, 50); }));
  ASSERT_TRUE(Heard("e2e4"));
  tick_ += 9000;
  PollMentorTasks();
  EXPECT_TRUE(IsAnalysisRunning(game));
  tick_ += 2000;
  PollMentorTasks();
  EXPECT_FALSE(IsAnalysisRunning(game));
  EXPECT_EQ(posts_.back(), std::make_pair(kAnalysisFailed, 0));
  EXPECT_EQ(boxes_, std::vector<std::string>{kMentorSilentText});
  EXPECT_EQ(CurrentPly(game), 2);
  EXPECT_EQ(game->mentorTasks, 0u);
  EXPECT_EQ(Comment(game, 1, kCommentAnalysis), "");
}

TEST_F(AnalysisStepTest, EndedMentorEndsTheAnalysis) {
  Mentor("die");  // ends when it is made to move
  GameRecord* game = Game("e4 e5", 1);
  ASSERT_EQ(StartGameAnalysis(game, 1, Window()), 1);
  ASSERT_TRUE(RunUntil([&] { return Posted(kAnalysisFailed); }));
  EXPECT_FALSE(IsAnalysisRunning(game));
  EXPECT_EQ(boxes_, std::vector<std::string>{kMentorEndedText});
  EXPECT_EQ(CurrentPly(game), 1);
  EXPECT_EQ(game->mentorTasks, 0u);
  EXPECT_EQ(game->mentor.connection, nullptr);
}

TEST_F(AnalysisStepTest, RefusedStartsLeaveTheGameAsItWas) {
  Mentor("sequence");
  GameRecord* empty = Game("", 0);
  EXPECT_EQ(StartGameAnalysis(empty, 1, Window()), 0);
  EXPECT_EQ(StartGameAnalysis(nullptr, 1, Window()), 0);
  GameRecord* game = Game("e4 e5", 1);
  game->mentorTasks = kTaskHint;  // another task has the mentor
  EXPECT_EQ(StartGameAnalysis(game, 1, Window()), 0);
  EXPECT_EQ(StartBlunderExplanation(game, 1, Window()), 0);
  game->mentorTasks = 0;
  EXPECT_EQ(CurrentPly(game), 1);
  // One analysis at a time per game.
  ASSERT_EQ(StartGameAnalysis(game, 1, Window()), 1);
  EXPECT_EQ(StartBlunderExplanation(game, 1, Window()), 0);
  FinishGameAnalysis(game);
  EXPECT_EQ(CurrentPly(game), 1);
  EXPECT_EQ(game->mentor.connection, nullptr);
}

// A main line longer than the 512 moves the analysis once took is copied
// whole; one beyond the longest line is refused.
TEST_F(AnalysisStepTest, LongMainLinesAreTakenWhole) {
  GameRecord* game = Game("", 0);
  std::vector<MoveRecord> shuffle;
  for (const char* text : {"Nf3", "Nf6", "Ng1", "Ng8"}) {
    MoveRecord move;
    ASSERT_TRUE(LegalMoveFromText(move, text, game->board, game->sideToMove));
    ASSERT_NE(AddMove(game, &move), nullptr);
    shuffle.push_back(move);
  }
  for (int ply = 4; ply < 600; ++ply)
    ASSERT_NE(AddMove(game, &shuffle[ply % 4]), nullptr);
  GoToPly(game, 599);
  // From ply 598 (knights on f3 and f6, White to move).
  Mentor("sequence 0 f3g1 0 f6g8");
  ASSERT_EQ(StartGameAnalysis(game, 1, Window()), 1);
  ASSERT_TRUE(RunUntil([&] { return Posted(kAnalysisDone); }));
  EXPECT_EQ(CurrentPly(game), 599);
  EXPECT_EQ(Comment(game, 599, kCommentAnalysis).rfind("Score 0.00  300.Ng1", 0), 0u)
      << Comment(game, 599, kCommentAnalysis);
  EXPECT_EQ(Comment(game, 600, kCommentAnalysis).rfind("Score 0.00  300...Ng8", 0), 0u);
  int moves = 0;
  for (const std::string& line : Heard())
    moves += IsMoveLine(line) ? 1 : 0;
  EXPECT_EQ(moves, 598 + 1);  // the set-up and the one step

  // One move beyond the longest line the analysis takes.
  while (MoveCount(game) < kMaxAnalysedMoves + 1)
    ASSERT_NE(AddMove(game, &shuffle[MoveCount(game) % 4]), nullptr);
  posts_.clear();
  EXPECT_EQ(StartGameAnalysis(game, 1, Window()), 0);
  EXPECT_EQ(CurrentPly(game), kMaxAnalysedMoves + 1);
  EXPECT_TRUE(posts_.empty());
}

// The explanation of a blunder analyses the positions before and after the
// user's move and hands the annotator's text to the Blunder Alert dialog.
TEST_F(AnalysisStepTest, BlunderExplanationStepsOverTheUsersMove) {
  struct Case {
    const char* mentor;
    std::string extraText;
  };
  // The mentor's first reply g7g6 is not the user's Nf6: the annotator is
  // not told there was no better move; with the user's own move it is.
  const std::vector<Case> cases = {
      {"sequence -30 g7g6 9999 h5f7", ""},
      {"sequence -30 g8f6 9999 h5f7", "Unfortunately, there is no better move"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mentor);
    posts_.clear();
    Mentor(c.mentor);
    GameRecord* game = Game("e4 e5 Qh5 Nc6 Bc4 Nf6", 6);
    AnnotationRequest seen;
    std::vector<int> scores;
    TheMentorServices().annotateGame = [&](const AnnotationRequest& request) {
      seen = request;
      for (int ply = request.firstPly; ply <= request.lastPly; ++ply)
        scores.push_back(request.entries[ply].score);
      request.comment(5, "A blunder {B:f7}");
    };
    std::vector<std::pair<std::string, std::string>> explained;
    TheAnalysisServices().explainBlunder = [&](void* window, const std::string& text,
                                               const std::string& commands) {
      EXPECT_EQ(window, Window());
      explained.emplace_back(text, commands);
    };
    ASSERT_EQ(StartBlunderExplanation(game, 1, Window()), 1);
    EXPECT_EQ(CurrentPly(game), 5);
    EXPECT_EQ(game->mentorTasks, kTaskBlunderExplanation);
    ASSERT_TRUE(RunUntil([&] { return Posted(kAnalysisDone); }));

    EXPECT_EQ(seen.firstPly, 5);
    EXPECT_EQ(seen.lastPly, 6);
    EXPECT_EQ(scores, (std::vector<int>{-30, 9999}));  // the mover's view
    EXPECT_EQ(seen.extraText, c.extraText);
    EXPECT_TRUE(seen.explanation);
    EXPECT_EQ(explained,
              (std::vector<std::pair<std::string, std::string>>{{"A blunder ", "{B:f7}"}}));
    // No comments go into the game; the dialog still holds the engines' answers.
    EXPECT_EQ(Comment(game, 6, kCommentAnalysis), "");
    EXPECT_EQ(CurrentPly(game), 6);
    EXPECT_EQ(game->mentorTasks, 0u);
    EXPECT_TRUE(EngineAnswersPaused());
    SetEngineAnswerPause(false);
    const std::vector<std::string> heard = {
        "new",  "level 0 0 0", "hard",  "force",     "e2e4",      "e7e5",      "d1h5", "b8c6",
        "f1c4", "level 0 1 0", "easy",  "black",     "time 6000", "otim 6000", "go",   "force",
        "undo", "g8f6",        "white", "time 6000", "otim 6000", "go",        "quit"};
    EXPECT_EQ(Heard(), heard);
    DestroyAllGames();
  }
}

// Our own engine as the mentor: every move of a game gets its comment, and
// the game is back on its ply afterwards. The engine spends about a second and
// a half a position at the shortest level.
TEST(RealMentorAnalysis, CorvidCommentsEveryMoveOfAGame) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("qv_real_mentor_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "Data" / "Personalities");
  fs::copy_file(fs::path(QV_SOURCE_DIR) / "data" / "Personalities" / "Quorvane.QVP",
                dir / "Data" / "Personalities" / "Quorvane.QVP");
  fs::create_symlink(fs::path(QV_PROGRAM_DIR) / "Corvid350", dir / "Corvid350");
  ASSERT_EQ(CreateAppState(dir.string()), 1);
  SetProgramFolder(dir.string());
  CreateEngineAnswerQueue();
  Services() = GameServices{};
  TheMentorServices() = MentorServices{};
  TheAnalysisServices() = AnalysisServices{};
  std::vector<int> codes;
  int window = 0;
  TheAnalysisServices().postProgress = [&](void*, int code, int) { codes.push_back(code); };

  EngineSlot white, black;
  white.name = "Ann";
  black.name = "Bob";
  GameRecord* game =
      CreateGame(kPlainGame, nullptr, &white, &black, nullptr, nullptr, nullptr, kWhite, 1, 0);
  ASSERT_NE(game, nullptr);
  ASSERT_TRUE(RegisterGame(game, 1));
  SetCurrentGame(game);
  for (const char* text :
       {"e4", "c5", "Nf3", "d6", "d4", "cxd4", "Nxd4", "Nf6", "Nc3", "a6", "Be2", "e5"}) {
    MoveRecord move;
    ASSERT_TRUE(LegalMoveFromText(move, text, game->board, game->sideToMove)) << text;
    ASSERT_NE(AddMove(game, &move), nullptr);
  }
  GoToPly(game, 12);

  ASSERT_EQ(StartGameAnalysis(game, 1, &window), 1);
  const auto end = std::chrono::steady_clock::now() + 120s;
  while (std::find(codes.begin(), codes.end(), kAnalysisDone) == codes.end() &&
         std::chrono::steady_clock::now() < end) {
    DrainEngineAnswers(DispatchEngineOutput);
    PollMentorTasks();
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_EQ(codes.back(), kAnalysisDone);
  EXPECT_EQ(CurrentPly(game), 12);
  EXPECT_EQ(game->mentorTasks, 0u);
  for (int ply = 1; ply <= 12; ++ply) {
    const char* comment = GameMoveComment(game, MoveAt(game, ply), kCommentAnalysis);
    ASSERT_NE(comment, nullptr) << ply;
    // A score or a mate, a numbered line from the position, the search's figures.
    const std::string text = comment;
    EXPECT_TRUE(text.rfind("Score ", 0) == 0 || text.find("MATE IN") == 0) << text;
    const std::string number = std::to_string((ply - 1) / 2 + 1) + (ply % 2 == 1 ? "." : "...");
    EXPECT_NE(text.find("  " + number), std::string::npos) << ply << ": " << text;
    EXPECT_NE(text.find(", depth "), std::string::npos) << text;
  }

  StopGameEngines(game);
  DestroyAllGames();
  DestroyEngineAnswerQueue();
  TheAnalysisServices() = AnalysisServices{};
  FreeAppState();
  std::error_code ignored;
  fs::remove_all(dir, ignored);
}

}  // namespace
}  // namespace qv::testing
