#include "mentor/ui/windows/advice_window.h"

#include <QCoreApplication>
#include <QPushButton>

#include <unistd.h>
#include <filesystem>

#include "../../../game/game_fixture.h"
#include "../../../gui/qt_test_app.h"
#include "app/app_state.h"
#include "game/engine/mentor_tasks.h"
#include "platform/qt/app_event.h"
#include "shell/game/printing.h"
#include "shell/window_slots.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

const std::string kRule(97, '-');

TEST(AdvicePrintLines, LinesBreakAtBlanksAfter66CharactersAtNewlinesAndAtTheWidth) {
  const std::string words70 = std::string(60, 'a') + " bbbbbbb ccc";  // blank at 60 and 68
  const std::string noBlanks(200, 'x');
  const struct {
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"short advice", {"short advice"}},
      // The blank at 68 comes after 67 collected characters: it starts the next line.
      {words70, {std::string(60, 'a') + " bbbbbbb", " ccc"}},
      // A newline starts the next line, whatever came before.
      {"one\ntwo\n\nthree", {"one", "\ntwo", "\n", "\nthree"}},
      // A run without blanks breaks at the printer's width.
      {noBlanks, {std::string(97, 'x'), std::string(97, 'x'), std::string(6, 'x')}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(AdvicePrintLines(c.text), c.lines) << c.text;
}

class AdviceWindowTest : public testing::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    dir_ = fs::temp_directory_path() / ("qv_advice_" + std::to_string(getpid()));
    fs::create_directories(dir_);
    ASSERT_EQ(CreateAppState(dir_.string()), 1);
    saved_ = TheAdviceWindowHooks();
    AdviceWindowHooks& hooks = TheAdviceWindowHooks();
    // A fake mentor: the request is noted and the advice task stands as running.
    hooks.requestAdvice = [this](GameRecord* game, int seconds) {
      requests_.push_back(seconds);
      if (refuse_) return 0;
      game->mentorTasks |= kTaskAdvice;
      return 1;
    };
    hooks.dropAdvice = [this](GameRecord* game) {
      ++dropped_;
      game->mentorTasks &= ~kTaskAdvice;
    };
    hooks.speak = [this](const std::string& script, VoiceCallback callback) -> VoiceRequest* {
      spoken_.push_back(script);
      voiceCallback_ = std::move(callback);
      return script.empty() ? nullptr : &voice_;
    };
    hooks.pauseVoice = [this](VoiceRequest*) { voiceCalls_.push_back("pause"); };
    hooks.resumeVoice = [this](VoiceRequest*) { voiceCalls_.push_back("resume"); };
    hooks.stopVoice = [this](VoiceRequest*) { voiceCalls_.push_back("stop"); };
    SetPrintLineObserver([this](const std::string& line) { printed_.push_back(line); });
    game_ = NewGame();
    window_ = std::make_unique<AdviceWindow>();
  }
  void TearDown() override {
    window_.reset();
    SetPrintLineObserver({});
    TheAdviceWindowHooks() = saved_;
    GameFixture::TearDown();
    FreeAppState();
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // The advice task's answer, as the mentor leaves it: the remark of the
  // current position and the message to every panel.
  void Answer(const std::string& remark) {
    game_->mentorTasks &= ~kTaskAdvice;
    if (MoveRecord* move = CurrentMove(game_))
      SetGameMoveComment(game_, move, remark.c_str(), kCommentOpening, false);
    else
      game_->header.SetStartComment(kCommentOpening, remark);
    SendAppMessage(window_.get(), WM_QV_ADVICESTATE, kAdviceWritten, 0);
  }

  // Think, Play, Pause, Stop, Print.
  std::string Buttons() const {
    std::string s;
    for (QPushButton* b : {window_->ThinkButton(), window_->PlayButton(), window_->PauseButton(),
                           window_->StopButton(), window_->PrintButton()})
      s += b->isEnabled() ? '1' : '0';
    return s;
  }

  fs::path dir_;
  AdviceWindowHooks saved_;
  GameRecord* game_ = nullptr;
  std::unique_ptr<AdviceWindow> window_;
  std::vector<int> requests_;
  bool refuse_ = false;
  int dropped_ = 0;
  std::vector<std::string> spoken_;
  VoiceCallback voiceCallback_;
  VoiceRequest voice_;
  std::vector<std::string> voiceCalls_;
  std::vector<std::string> printed_;
};

TEST_F(AdviceWindowTest, ThinkAsksTheMentorAndShowsItsAnswer) {
  EXPECT_EQ(Buttons(), "10000");  // no remark yet
  window_->SetSeconds(7);
  window_->Think();
  EXPECT_EQ(requests_, std::vector<int>{7});
  EXPECT_EQ(window_->Text(), "Waiting for the mentor's advice...");
  EXPECT_EQ(Buttons(), "00000");
  // Opening the window again while the mentor thinks shows the same.
  window_->Refresh();
  EXPECT_EQ(Buttons(), "00000");
  Answer("{W:Idea}Develop the knight.\nIt eyes the centre.");
  EXPECT_EQ(window_->Text(), "Develop the knight.\nIt eyes the centre.");
  EXPECT_EQ(Buttons(), "11001");

  // A refused request leaves the window as it was.
  refuse_ = true;
  window_->Think();
  EXPECT_EQ(window_->Text(), "Develop the knight.\nIt eyes the centre.");
  EXPECT_EQ(Buttons(), "11001");
}

TEST_F(AdviceWindowTest, ABookPositionIsAnsweredWithoutTheEngine) {
  Services().PositionCommentary = [](const Board88&, int, const std::vector<MoveRecord>& moves,
                                     int) {
    return moves.empty() ? std::string("The game begins.") : std::string("A book move.");
  };
  Play(game_, "e4");
  window_->Think();
  EXPECT_TRUE(requests_.empty());
  QCoreApplication::processEvents();
  EXPECT_EQ(window_->Text(), "A book move.");
  EXPECT_EQ(Buttons(), "11001");
}

TEST_F(AdviceWindowTest, NothingForAnEngineToMoveOrWithoutALegalMove) {
  Play(game_, "e4");
  game_->black.kind = kEnginePlayer;
  game_->header.SetStartComment(kCommentOpening, "old");
  window_->Refresh();
  EXPECT_EQ(window_->Text(), "");
  EXPECT_EQ(Buttons(), "00000");

  // Fool's mate: White has no move, so Think stays greyed.
  GameRecord* mated =
      NewGame(kPlainGame, "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3");
  mated->header.SetStartComment(kCommentOpening, "It is over.");
  window_->Refresh();
  EXPECT_EQ(window_->Text(), "It is over.");
  EXPECT_EQ(Buttons(), "01001");
}

TEST_F(AdviceWindowTest, PlayPauseAndStopFollowTheSpeech) {
  Answer("{W:Clip1}Castle now.{W:Clip2}");
  window_->Play();
  EXPECT_EQ(spoken_, std::vector<std::string>{"{W:Clip1}{W:Clip2}"});
  EXPECT_TRUE(window_->Speaking());
  EXPECT_EQ(Buttons().substr(0, 2) + Buttons().substr(4), "000");
  voiceCallback_(0, nullptr);  // started
  EXPECT_EQ(Buttons(), "00110");
  window_->Pause();
  EXPECT_EQ(Buttons(), "01000");
  window_->Play();  // resumes the paused speech
  EXPECT_EQ(Buttons(), "00110");
  window_->Stop();
  EXPECT_EQ(voiceCalls_, (std::vector<std::string>{"pause", "resume", "stop"}));
  EXPECT_FALSE(window_->Speaking());
  EXPECT_EQ(Buttons(), "11001");

  // The speech that ends by itself gives the buttons back too.
  window_->Play();
  voiceCallback_(0, nullptr);
  voiceCallback_(1, nullptr);
  EXPECT_FALSE(window_->Speaking());
  EXPECT_EQ(Buttons(), "11001");

  // A remark with nothing to say speaks nothing and keeps Play.
  Answer("Plain words.");
  window_->Play();
  EXPECT_FALSE(window_->Speaking());
  EXPECT_EQ(Buttons(), "11001");
}

TEST_F(AdviceWindowTest, AMoveEndsTheRequestAndTheSpeechButAJumpOnlyAtItsEnd) {
  window_->Think();
  Play(game_, "e4");
  window_->OnGameEvent(kEventMovePlayed);
  EXPECT_EQ(dropped_, 1);
  EXPECT_EQ(window_->Text(), "");  // the new position has no remark
  EXPECT_EQ(Buttons(), "10000");

  window_->Think();
  window_->OnGameEvent(kEventJumpBegins);
  window_->OnGameEvent(kEventMoveForward);
  window_->OnGameEvent(kEventMoveForward);
  EXPECT_EQ(dropped_, 1);
  window_->OnGameEvent(kEventJumpEnded);
  EXPECT_EQ(dropped_, 2);

  Answer("{W:A}Speak.");
  window_->Play();
  voiceCallback_(0, nullptr);
  window_->OnGameEvent(kEventMoveTakenBack);
  EXPECT_EQ(voiceCalls_, std::vector<std::string>{"stop"});
  EXPECT_FALSE(window_->Speaking());
  // A header edit is no reason to look again.
  window_->Think();
  window_->OnGameEvent(kEventHeaderEdited);
  EXPECT_EQ(dropped_, 2);
}

TEST_F(AdviceWindowTest, TheCommandOpensTheWindowInItsSlotAndTheCloseBoxEndsIt) {
  Services().PositionCommentary = [](const Board88&, int, const std::vector<MoveRecord>&, int) {
    return std::string("{W:Start}The game begins.");
  };
  ToggleAdviceWindow();
  AdviceWindow* window = TheAdviceWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(WindowBySlot(kAdviceSlot), window);
  EXPECT_TRUE(window->isVisible());
  QCoreApplication::processEvents();  // the book's comment comes at once
  EXPECT_EQ(window->Text(), "The game begins.");
  window->Play();
  ASSERT_TRUE(window->Speaking());
  voiceCalls_.clear();
  // The close box from inside the window's own event: gone once the event is over.
  window->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(TheAdviceWindow(), nullptr);
  EXPECT_EQ(WindowBySlot(kAdviceSlot), nullptr);
  EXPECT_FALSE(IsWindowSlotShown(kAdviceSlot));
  EXPECT_EQ(voiceCalls_, std::vector<std::string>{"stop"});
  // Opened again, it shows the stored remark.
  ToggleAdviceWindow();
  ASSERT_NE(TheAdviceWindow(), nullptr);
  EXPECT_EQ(TheAdviceWindow()->Text(), "The game begins.");
  ToggleAdviceWindow();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(TheAdviceWindow(), nullptr);
}

TEST_F(AdviceWindowTest, PrintPrintsAnyRemarkAsOneJob) {
  const std::string words =
      "Take the pawn on e5 while the knight still defends the queen, "
      "and then bring the rook to the open file.";
  Answer(words);  // no brace group: printed all the same
  window_->Print();
  const std::size_t cut = words.find(' ', 67);
  const std::vector<std::string> expected = {"START",
                                             kRule,
                                             "\n.n L\n",
                                             "The Mentor's Advice",
                                             "\n.n L\n",
                                             kRule,
                                             "\n.n L\n.n L\n",
                                             words.substr(0, cut),
                                             words.substr(cut),
                                             "\n.n L\n",
                                             kRule,
                                             "\n.n L\n",
                                             "DONE"};
  EXPECT_EQ(printed_, expected);

  printed_.clear();
  Answer("{W:Only}");  // nothing left to print once the groups are out
  window_->Print();
  EXPECT_TRUE(printed_.empty());
}

}  // namespace
}  // namespace qv
