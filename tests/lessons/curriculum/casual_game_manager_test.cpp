// The tutorial recommender: what it proposes for a game's situation, the
// guided order, the pages a part needs and the cycle that starts over.
#include "lessons/curriculum/casual_game_manager.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "../../app/app_fixture.h"
#include "chess/fen.h"
#include "game/game_record.h"
#include "room_numbers.h"

namespace qv {
namespace {

// Each hook of the manager is replaced by a lambda that records its call in a member, so a test
// reads results from shown_, started_, messages_ and the like instead of a window. The game has a
// human as White and an engine as Black, which several tests rely on when they hand the move to
// Black.
class Recommender : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    ::mkdir(Path("Data/Users/Lea").c_str(), 0755);
    UserRecord user;
    SetFixedText(user.name, "Lea");
    // A current user must exist before any test runs, because MarkDone and the cycle test write
    // through CurrentUserRecord() without a null check.
    ASSERT_EQ(SetUserRecord(&user), 1);
    EngineSlot white;
    white.kind = kHumanPlayer;
    EngineSlot black;
    black.kind = kEnginePlayer;
    game_ = CreateGame(0, nullptr, &white, &black, nullptr, nullptr, nullptr, kWhite, 1, 0);
    ASSERT_NE(game_, nullptr);
    CasualGameHooks hooks;
    // The lambdas capture this and read the members when they are called, so a change a test makes
    // to game_ or picks_ later is still seen.
    hooks.playRoomGame = [this] { return game_; };
    hooks.showProposal = [this](const std::string& sentence, int button) {
      shown_.push_back(sentence);
      button_ = button;
    };
    hooks.setPanelCaption = [this](const std::string& caption) { caption_ = caption; };
    // Draws are scripted: the bound asked for is logged in draws_, then the next value of picks_
    // is returned, or 0 once the queue is empty. A test that queues nothing therefore gets a fixed
    // outcome. The pick is not checked against the bound.
    hooks.random = [this](int below) {
      draws_.push_back(below);
      if (picks_.empty()) return 0;
      const int pick = picks_.front();
      picks_.pop_front();
      return pick;
    };
    hooks.enterAcademyForTutorial = [this] { ++academyEntries_; };
    hooks.startTutorial = [this](const std::string& title, int first, int lesson, int tutorial) {
      started_.push_back(title + " " + std::to_string(first) + " " + std::to_string(lesson) + " " +
                         std::to_string(tutorial));
    };
    hooks.message = [this](const std::string& text) { messages_.push_back(text); };
    manager_.SetHooks(hooks);
  }
  void TearDown() override {
    // The game goes before the base fixture is torn down, the reverse of the order in SetUp.
    DestroyGame(game_);
    AppFixture::TearDown();
  }

  // The board is parsed straight into the game, but the side to move has to be copied over
  // separately; the move number is dropped. A failed ASSERT leaves only this helper, and the
  // calling test carries on with whatever was parsed.
  void SetPosition(const char* fen) {
    int side = kWhite;
    int moveNumber = 1;
    ASSERT_EQ(ParseFen(fen, game_->board, side, moveNumber), kFenOk) << fen;
    game_->sideToMove = static_cast<std::uint8_t>(side);
  }
  // Title and part are joined into one string such as "The Rook 1", so a single comparison checks
  // both.
  std::string Proposal() const {
    return manager_.ProposalTitle() + " " + std::to_string(manager_.ProposalPart());
  }
  // Sets the done flag directly in the user's record, without going through a proposal. A title
  // and part that match no entry change nothing and raise no failure, so the spelling has to agree
  // with the table.
  void MarkDone(const char* title, int part) {
    for (const TutorialEntry& e : manager_.Entries())
      if (e.title == title && e.part == part)
        CurrentUserRecord()
            ->tutorialPartsDone[static_cast<std::size_t>(CCasualGameManager::DoneFlagIndex(e))] = 1;
  }

  CCasualGameManager manager_;
  GameRecord* game_ = nullptr;
  std::vector<std::string> shown_;
  int button_ = 0;
  std::string caption_;
  // Values the random hook hands out, front first.
  std::deque<int> picks_;
  // The bounds the manager passed to the random hook, one for each draw.
  std::vector<int> draws_;
  int academyEntries_ = 0;
  std::vector<std::string> started_;
  std::vector<std::string> messages_;
};

TEST_F(Recommender, TheTableHoldsItsThirtyFiveParts) {
  const std::vector<TutorialEntry>& all = manager_.Entries();
  ASSERT_EQ(all.size(), 35u);
  // An entry's sequence must equal its index, so the table's own order and the sequence numbers
  // cannot drift apart.
  for (std::size_t i = 0; i < all.size(); ++i)
    EXPECT_EQ(all[i].sequence, i);
  EXPECT_EQ(manager_.Cell(kTopicCheck, 0).size(), 6u);
  EXPECT_EQ(manager_.Cell(kTopicCheck, 0)[5].lessonNumber, 174);
  EXPECT_EQ(manager_.Cell(kTopicPieces, 6)[1].firstPage, 9);
  // A cell without tutorials comes back as an empty list.
  EXPECT_TRUE(manager_.Cell(2, 0).empty());
  EXPECT_TRUE(manager_.Cell(13, 0).empty());
  // Every done flag lies inside the user's 910 bytes, none shared.
  std::vector<int> flags;
  // Each flag is looked up among the earlier ones before it is added, so the expected count is 0;
  // adding it first would make every entry match itself.
  for (const TutorialEntry& e : all) {
    const int flag = CCasualGameManager::DoneFlagIndex(e);
    EXPECT_LT(flag, kTutorialPartsDoneSize);
    EXPECT_EQ(std::count(flags.begin(), flags.end(), flag), 0);
    flags.push_back(flag);
  }
}

// Showing the panel is enough to produce a proposal; no game event is sent here.
TEST_F(Recommender, ANewGameInAssistedModeProposesTheBoard) {
  manager_.SetTutorialPanel(kPlayRoom, true);
  EXPECT_TRUE(manager_.TutorialPanelShown(kPlayRoom));
  EXPECT_EQ(Proposal(), "The Board 0");
  EXPECT_EQ(manager_.ProposalText(), "Would you like to review a tutorial about The Board?");
  ASSERT_FALSE(shown_.empty());
  // Only the last sentence shown is compared, which leaves room for more than one call of the
  // hook.
  EXPECT_EQ(shown_.back(), manager_.ProposalText());
  EXPECT_EQ(button_, kTextJumpToTutorial);
}

// The third argument of AnalyseGameEvent carries the piece touched. The first part not yet done is
// proposed, and once both are done a random draw chooses between them.
TEST_F(Recommender, APieceTouchedProposesItsTutorialPartByPart) {
  manager_.SetTutorialPanel(kPlayRoom, true);
  const int whiteRook = kWhite | kRook;
  manager_.AnalyseGameEvent(game_, -1, whiteRook);
  EXPECT_EQ(Proposal(), "The Rook 0");
  MarkDone("The Rook", 0);
  manager_.AnalyseGameEvent(game_, -1, whiteRook);
  EXPECT_EQ(Proposal(), "The Rook 1");
  MarkDone("The Rook", 1);
  // Both done: either part, as the draw falls.
  picks_ = {1, 0};
  // The queued picks 1 and 0 are used up by this event and the next one, giving part 1 and then
  // part 0.
  manager_.AnalyseGameEvent(game_, -1, whiteRook);
  EXPECT_EQ(Proposal(), "The Rook 1");
  manager_.AnalyseGameEvent(game_, -1, whiteRook);
  EXPECT_EQ(Proposal(), "The Rook 0");
  // The bound of the draw is 2, the number of parts the rook has.
  EXPECT_EQ(draws_.back(), 2);
  // Other pieces by their kinds.
  manager_.AnalyseGameEvent(game_, -1, kWhite | kKnight);
  EXPECT_EQ(Proposal(), "The Knight 0");
  // It is White's turn, yet a black king is accepted: the proposal follows the kind of the piece
  // and not its colour.
  manager_.AnalyseGameEvent(game_, -1, kBlack | kKing);
  EXPECT_EQ(Proposal(), "The King 0");
  // An empty square or Black to move names no piece: the proposal stays.
  manager_.AnalyseGameEvent(game_, -1, 0);
  // 255 stands in the piece argument when an event concerns no piece, and like 0 it must leave the
  // proposal alone.
  manager_.AnalyseGameEvent(game_, -1, 255);
  game_->sideToMove = kBlack;
  manager_.AnalyseGameEvent(game_, -1, kBlack | kBishop);
  EXPECT_EQ(Proposal(), "The King 0");
}

// All cases run on one manager without a reset, so each position has to replace the proposal left
// by the one before. The order also matters at the end, where the last case's result is expected
// to survive.
TEST_F(Recommender, TheMovesOfThePositionNameTheSituation) {
  manager_.SetTutorialPanel(kPlayRoom, true);
  struct Case {
    const char* why;
    const char* fen;
    const char* proposal;
  };
  // In the pin case the queen on e2 faces the knight on e6 with the king behind it on e8, while
  // both castling moves are open too. In the stalemate case b5-b6 takes a7 from the king on a8,
  // and the king on c7 already covers b7 and b8.
  const Case cases[] = {
      {"castling is possible", "4k3/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQ - 0 1", "Castling 0"},
      {"a pin found later wins over castling", "4k3/pppp1ppp/4n3/8/8/8/PPPPQPPP/R3K2R w KQ - 0 1",
       "Pins 0"},
      {"en passant", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "En Passant 0"},
      {"promotion", "8/1P5k/8/8/8/8/8/K7 w - - 0 1", "Promotion 0"},
      {"a move that stalemates", "k7/2K5/8/1P6/8/8/8/8 w - - 0 1", "Stalemate 0"},
  };
  for (const Case& c : cases) {
    SetPosition(c.fen);
    // Event 9 with no piece makes the manager look through the moves of the position just set.
    manager_.AnalyseGameEvent(game_, 9, 255);
    EXPECT_EQ(Proposal(), c.proposal) << c.why;
  }
  // With Black to move and a computer playing Black, the moves are not read.
  SetPosition("4k3/pppppppp/8/8/8/8/PPPPPPPP/R3K2R b KQ - 0 1");
  // Both routes are tried with Black to move, a touched pawn and a reading of the moves. Neither
  // may replace the proposal, so "Stalemate 0" from the last case above is still there.
  manager_.AnalyseGameEvent(game_, -1, kWhite | kPawn);
  manager_.AnalyseGameEvent(game_, 9, 255);
  EXPECT_EQ(Proposal(), "Stalemate 0");
}

// With a result set, event 9 leaves the proposal made when the panel opened, while event 1
// replaces it.
TEST_F(Recommender, AFinishedGameProposesOnlyForItsStateChange) {
  manager_.SetTutorialPanel(kPlayRoom, true);
  SetPosition("4k3/8/8/8/8/8/5q2/4K2r w - - 0 1");
  game_->result = 1;  // White is checkmated by the computer
  manager_.AnalyseGameEvent(game_, 9, 255);
  EXPECT_EQ(Proposal(), "The Board 0");
  manager_.AnalyseGameEvent(game_, 1, 255);
  EXPECT_EQ(Proposal(), "Check and Checkmate 0");
}

// Without the panel an event yields no proposal at all, and the lesson number reads -1. Hiding the
// panel later keeps the last proposal but stops new ones: the touched queen does not displace "The
// Board 0".
TEST_F(Recommender, NothingIsAnalysedWithoutThePlayRoomsPanel) {
  manager_.AnalyseGameEvent(game_, 0, 255);
  EXPECT_FALSE(manager_.HasProposal());
  EXPECT_EQ(manager_.ProposalLessonNumber(), -1);
  manager_.SetTutorialPanel(kPlayRoom, true);
  manager_.SetTutorialPanel(kPlayRoom, false);
  EXPECT_FALSE(manager_.TutorialPanelShown(kPlayRoom));
  manager_.AnalyseGameEvent(game_, -1, kWhite | kQueen);
  EXPECT_EQ(Proposal(), "The Board 0");
}

// The academy's panel follows the table's order and starts the tutorial at once, so started_ is
// filled without a call to JumpToTutorial. The play room's panel only offers a jump.
TEST_F(Recommender, GuidedOrderWalksThePartsAndStartsThem) {
  manager_.SetTutorialPanel(kAcademy, true);
  EXPECT_EQ(Proposal(), "The Board 0");
  EXPECT_EQ(manager_.ProposalText(), "Would you like to complete a tutorial about The Board?");
  EXPECT_EQ(button_, kTextStartTutorial);
  EXPECT_EQ(started_, (std::vector<std::string>{"The Board 0 0 0"}));
  EXPECT_EQ(academyEntries_, 0);
  EXPECT_FALSE(manager_.JumpedFromPlayRoom());
  // The part has to be marked done before the next one is asked for, since the search takes its
  // place in the order from the done flags.
  manager_.MarkProposalDone();
  ASSERT_TRUE(manager_.ProposeNextInOrder());
  EXPECT_EQ(Proposal(), "The Board 1");
  // A later part of a tutorial already begun is offered with a different sentence from the first
  // part.
  EXPECT_EQ(manager_.ProposalText(), "Would you like to know more about The Board?");
  EXPECT_EQ(manager_.ProposalLessonNumber(), 161);
}

TEST_F(Recommender, JumpingFromThePlayRoomEntersTheAcademy) {
  manager_.SetTutorialPanel(kPlayRoom, true);
  manager_.AnalyseGameEvent(game_, -1, kWhite | kRook);
  // With part 0 done, the second touch of the rook moves the proposal to part 1, so the jump must
  // start at page 9 with lesson 164 and tutorial 3.
  MarkDone("The Rook", 0);
  manager_.AnalyseGameEvent(game_, -1, kWhite | kRook);
  manager_.JumpToTutorial();
  EXPECT_EQ(academyEntries_, 1);
  EXPECT_TRUE(manager_.JumpedFromPlayRoom());
  EXPECT_EQ(started_, (std::vector<std::string>{"The Rook 9 164 3"}));
}

TEST_F(Recommender, ASecondPartNeedsAboutHalfItsPages) {
  struct Case {
    const char* title;
    int part;
    int needed;  // pages from the first one
  };
  // 9-30: 21 pages, odd, 9 needed; 8-22: 14 pages, even, 7 needed.
  for (const Case c : {Case{"The Rook", 1, 9}, Case{"Check and Checkmate", 1, 7}}) {
    // Flags left by the previous round would change which part is proposed. They are cleared
    // first, then the tutorial's other parts are marked done so that the wanted part is the one
    // left.
    CurrentUserRecord()->tutorialPartsDone.fill(0);
    manager_.SetTutorialPanel(kPlayRoom, true);
    for (const TutorialEntry& e : manager_.Entries())
      if (e.title == c.title && e.part != c.part) MarkDone(c.title, e.part);
    const bool rook = std::string(c.title) == "The Rook";
    if (rook)
      manager_.AnalyseGameEvent(game_, -1, kWhite | kRook);
    else
      manager_.ProposeForSituation(kTopicCheck, 0);
    ASSERT_EQ(Proposal(), std::string(c.title) + " " + std::to_string(c.part));
    manager_.JumpToTutorial();  // a run starts with no page seen
    const int first = manager_.ProposalFirstPage();
    // If either of these two pages were counted, the total would reach the limit one page early
    // and the EXPECT_FALSE below would fail.
    manager_.MarkProposalPageSeen(first - 1);   // before the part: not counted
    manager_.MarkProposalPageSeen(first + 40);  // past the 40 flags: ignored
    // Marks one page fewer than needed. For the rook that is pages 9 to 16, eight pages; page 17
    // is then the ninth and tips the answer to true.
    for (int i = 0; i < c.needed - 1; ++i)
      manager_.MarkProposalPageSeen(first + i);
    EXPECT_FALSE(manager_.EnoughProposalPagesSeen()) << c.title;
    manager_.MarkProposalPageSeen(first + c.needed - 1);
    EXPECT_TRUE(manager_.EnoughProposalPagesSeen()) << c.title;
  }
  // A first part needs no count.
  manager_.ProposeForSituation(kTopicBoard, 0);
  // Clearing the flags between the two calls makes the second one start again from part 0.
  CurrentUserRecord()->tutorialPartsDone.fill(0);
  manager_.ProposeForSituation(kTopicBoard, 0);
  EXPECT_EQ(Proposal(), "The Board 0");
  EXPECT_TRUE(manager_.EnoughProposalPagesSeen());
}

TEST_F(Recommender, DoingTheLastPartStartsTheCycleOverOnce) {
  UserRecord& user = *CurrentUserRecord();
  // Set to 1 so that the drop to 0 when the cycle ends can be seen.
  user.guidedTutorials = 1;
  // Leaves a single part open, so one MarkProposalDone later completes the whole table.
  for (const TutorialEntry& e : manager_.Entries())
    if (e.title != "Algebraic Notation") MarkDone(e.title.c_str(), e.part);
  ASSERT_TRUE(manager_.ProposeNextInOrder());
  EXPECT_EQ(Proposal(), "Algebraic Notation 0");
  // One open part is enough for the check to refuse and leave the flags as they are.
  EXPECT_FALSE(manager_.CheckAllTutorialsDone());
  manager_.ShowProposalDoneMessage();
  EXPECT_EQ(messages_, (std::vector<std::string>{
                           "Congratulations, you have completed the tutorial about Algebraic "
                           "Notation!"}));
  manager_.MarkProposalDone();
  // The check itself does the work of starting over: it sets the cycle flag, ends the guided
  // order, changes the caption and clears the done flags.
  EXPECT_TRUE(manager_.CheckAllTutorialsDone());
  EXPECT_EQ(user.proposalCycleDone, 1);
  EXPECT_EQ(user.guidedTutorials, 0);
  EXPECT_EQ(caption_, "Available Tutorial");
  for (std::uint8_t flag : user.tutorialPartsDone)
    ASSERT_EQ(flag, 0);
  ASSERT_TRUE(manager_.ProposeNextInOrder());
  EXPECT_EQ(Proposal(), "The Board 0");
  // Once the cycle is done, later checks answer at once and clear nothing.
  MarkDone("The Board", 0);
  // Only one part is done at this point, yet the answer is true because the cycle flag decides;
  // the part's flag must still be set afterwards.
  EXPECT_TRUE(manager_.CheckAllTutorialsDone());
  EXPECT_EQ(user.tutorialPartsDone[static_cast<std::size_t>(
                CCasualGameManager::DoneFlagIndex(manager_.Entries()[0]))],
            1);
}

TEST_F(Recommender, TheEndOfAGameOffersToLeaveAssistedMode) {
  manager_.SetTutorialPanel(kPlayRoom, true);
  std::vector<std::string> questions;
  bool answer = false;
  // The hook captures answer by reference, so changing the variable below changes the reply of the
  // same hook. It refers to locals of this test and is valid only while the body runs.
  manager_.Hooks().askYesNo = [&](const std::string& q) {
    questions.push_back(q);
    return answer;
  };
  game_->result = 0;  // still running: nothing asked
  manager_.OfferLeaveAssistedMode(game_, "1-0");
  EXPECT_TRUE(questions.empty());
  game_->result = 2;
  // The text passed in becomes the start of the question. A "no" leaves the panel shown, and the
  // "yes" further down hides it.
  manager_.OfferLeaveAssistedMode(game_, "White wins");
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0], "White wins. Leave Assisted Mode?");
  EXPECT_TRUE(manager_.TutorialPanelShown(kPlayRoom));
  answer = true;
  manager_.OfferLeaveAssistedMode(game_, "White wins");
  EXPECT_FALSE(manager_.TutorialPanelShown(kPlayRoom));
}

}  // namespace
}  // namespace qv
