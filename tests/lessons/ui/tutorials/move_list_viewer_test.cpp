// The Move List viewer on a small annotated game in the academy: which stop
// it speaks first, what its list shows, what a click or ">>" does, and what
// it leaves in the user's progress when it closes.
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../../../gui/qt_test_app.h"
#include "app/app_state.h"
#include "app/users.h"
#include "board/board_view.h"
#include "game/game_cursor.h"
#include "game/game_record.h"
#include "lessons/room_games.h"
#include "lessons/ui/tutorials/install_tutorials.h"
#include "lessons/ui/tutorials/move_list_viewer.h"
#include "platform/qt/app_event.h"
#include "shell/main_frame.h"
#include "shell/room_system.h"
#include "shell/window_slots.h"

namespace qv {
namespace {

// Ten plies; stops at plies 1, 4, 7 and 9; ply 2 has words but no clip.
constexpr const char* kGame =
    "[Event \"Lesson\"]\n[White \"Student\"]\n[Black \"Teacher\"]\n[Result \"*\"]\n\n"
    "1. e4 {Open the centre. {W:s0}{S:e2e4}} e5 {Black answers the same.} "
    "2. Nf3 Nc6 {The knight defends. {W:s1}{H:e5}} 3. Bc4 Bc5 "
    "4. c3 {A pawn prepares d4. {W:s2}} Nf6 5. d4 {The centre again. {W:s3}{PAUSE}} exd4 *\n";
constexpr int kGameNumber = 137;
// The list shows the pieces as figurines (the chess figures of Unicode).
const std::string kKnight = "\u2658";
const std::string kBishop = "\u2657";

// Records what the viewer asks of the voice; a test ends a commentary.
class RecordingVoice : public CommentaryVoice {
 public:
  bool ArchiveReady(int slot) override {
    slots.push_back(slot);
    return archive;
  }
  bool Play(int, const std::string& script, std::function<void(int)> owner) override {
    scripts.push_back(script);
    owner_ = std::move(owner);
    active = true;
    owner_(0);
    return true;
  }
  void Pause() override { paused = true; }
  void Resume() override { paused = false; }
  bool Paused() const override { return paused; }
  void Skip() override {}
  bool Active() const override { return active; }
  void Stop() override { End(); }
  void End() {
    if (!active) return;
    active = false;
    paused = false;
    if (owner_) owner_(1);
  }

  bool archive = true;
  bool active = false;
  bool paused = false;
  std::vector<int> slots;
  std::vector<std::string> scripts;

 private:
  std::function<void(int)> owner_;
};

class MoveListViewerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetWindowTable();
    InstallWindowTableBackend();
    InstallTutorials();
    RegisterWindow(kMainFrameSlot, &owner_);
    CreateRoomWindow(&owner_);
    SetCurrentRoomId(4);
    SetCurrentBoardView(&view_);
    root_ = std::filesystem::temp_directory_path() / ("qv_viewer_" + std::to_string(::getpid()));
    std::filesystem::create_directories(root_);
    CreateAppState(root_.string());
    ASSERT_EQ(CreateUserRecordBuffer(), 1);
    UserRecord user;
    SetUserRecord(&user);
    path_ = (root_ / "game.pgn").string();
    std::ofstream(path_, std::ios::binary) << kGame;
    auto voice = std::make_unique<RecordingVoice>();
    voice_ = voice.get();
    SetCommentaryVoice(std::move(voice));
    shown_ = hidden_ = 0;
    TheMoveListViewerHooks().showCurriculumWindow = [this] { ++shown_; };
    TheMoveListViewerHooks().hideCurriculumWindow = [this] { ++hidden_; };
  }
  void TearDown() override {
    CloseMoveListViewer(4);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (GameRecord* game = GameOfRoom(4)) {
      UnregisterGame(game);
      if (CurrentGame() == game) SetCurrentGame(nullptr);
      DestroyGame(game);
    }
    SetCommentaryVoice(nullptr);
    TheMoveListViewerHooks() = {};
    SetCurrentBoardView(nullptr);
    delete TheRoomWindow();
    ResetWindowTable();
    FreeAppState();
    std::error_code error;
    std::filesystem::remove_all(root_, error);
  }

  MoveListViewer* Open() {
    EXPECT_EQ(OpenMoveListViewer(&owner_, path_, kVarekGameKind, kGameNumber), 0);
    return dynamic_cast<MoveListViewer*>(MoveListViewerOfRoom(4));
  }
  std::int32_t& Resume() { return CurrentUserRecord()->lessonResumePoints[kGameNumber]; }
  std::vector<std::string> Cells(const MoveListViewer& viewer) {
    std::vector<std::string> cells;
    for (int ply = 1; ply <= viewer.PliesListed(); ++ply)
      cells.push_back(viewer.CellText(ply));
    return cells;
  }

  QWidget owner_;
  BoardView view_{1, false};
  RecordingVoice* voice_ = nullptr;
  std::filesystem::path root_;
  std::string path_;
  int shown_ = 0;
  int hidden_ = 0;
};

TEST_F(MoveListViewerTest, OpensOnTheFirstStopAndWalksThemAllToTheCurriculum) {
  MoveListViewer* viewer = Open();
  ASSERT_NE(viewer, nullptr);
  EXPECT_EQ(hidden_, 1);
  EXPECT_EQ(voice_->slots.front(), 4);
  ASSERT_EQ(voice_->scripts, (std::vector<std::string>{"{W:s0}{S:e2e4}"}));
  EXPECT_EQ(viewer->Stops().Current(), 0);
  EXPECT_TRUE(viewer->Playing());
  EXPECT_EQ(viewer->Button(MoveListViewer::kPlay)->text(), "X");
  // Stop 0 shows plies 1 to 3; the rest wait.
  EXPECT_EQ(Cells(*viewer), (std::vector<std::string>{"e4", "e5", kKnight + "f3", "???", "???",
                                                      "???", "???", "???", "???", "???"}));
  EXPECT_EQ(viewer->Course()->Text()->toPlainText().toStdString(),
            "Open the centre.\nBlack answers the same.");

  // Each commentary's end lets the timer start the next one.
  for (int stop = 1; stop < 4; ++stop) {
    voice_->End();
    viewer->PlaybackTick();
    EXPECT_EQ(viewer->Stops().Current(), stop);
  }
  EXPECT_EQ(voice_->scripts.back(), "{W:s3}{PAUSE}");
  voice_->End();
  viewer->PlaybackTick();
  EXPECT_FALSE(viewer->Playing());
  EXPECT_EQ(voice_->scripts.size(), 4u);
  EXPECT_EQ(viewer->CellText(10), "exd4");

  viewer->close();
  EXPECT_EQ(MoveListViewerOfRoom(4), nullptr);
  EXPECT_EQ(Resume(), 3);
  EXPECT_EQ(shown_, 1);
}

TEST_F(MoveListViewerTest, PicturesAndMarkersFrameTheListAndTheMenuWaitsForTheClose) {
  // Two people: both get the user picture, a loose file in the program folder.
  QImage user(76, 97, QImage::Format_RGB888);
  user.fill(Qt::darkCyan);
  ASSERT_TRUE(user.save(QString::fromStdString((root_ / "User.BMP").string()), "BMP"));
  std::unique_ptr<MainFrame> frame(CreateMainWindow());
  ASSERT_TRUE(frame->menuBar()->isEnabled());
  MoveListViewer* viewer = Open();
  ASSERT_NE(viewer, nullptr);
  EXPECT_FALSE(frame->menuBar()->isEnabled());
  for (int side : {0, 1}) {
    ASSERT_NE(viewer->Picture(side), nullptr);
    EXPECT_EQ(viewer->Picture(side)->pixmap().size(), QSize(76, 97)) << side;
  }
  // Black's marker above the list, White's below it.
  auto* black = viewer->findChild<QPushButton*>("30384");
  auto* white = viewer->findChild<QPushButton*>("30380");
  ASSERT_NE(black, nullptr);
  ASSERT_NE(white, nullptr);
  viewer->resize(viewer->width(), viewer->MinimumHeight() + 100);
  QCoreApplication::processEvents();
  EXPECT_LT(black->geometry().bottom(), viewer->List()->geometry().top());
  EXPECT_GT(white->geometry().top(), viewer->List()->geometry().bottom());
  EXPECT_GE(viewer->minimumHeight(), 2 * 97);

  // The hidden Pause, Play and Stop work the commentary; the rooms send Stop.
  for (int id : {MoveListViewer::kPlayCommentary, MoveListViewer::kPauseCommentary,
                 MoveListViewer::kStopCommentary}) {
    auto* button = viewer->findChild<QPushButton*>(QString::number(id));
    ASSERT_NE(button, nullptr) << id;
    EXPECT_TRUE(button->isHidden()) << id;
  }
  ASSERT_TRUE(voice_->active);
  viewer->Command(MoveListViewer::kPauseCommentary);
  EXPECT_TRUE(voice_->paused);
  EXPECT_FALSE(viewer->Playing());
  viewer->Command(MoveListViewer::kPlayCommentary);
  EXPECT_FALSE(voice_->paused);
  EXPECT_TRUE(viewer->Playing());
  EXPECT_EQ(voice_->scripts.size(), 1u) << "resumed, not started again";
  EXPECT_TRUE(SendCommand(viewer, MoveListViewer::kStopCommentary));
  EXPECT_FALSE(voice_->active);
  EXPECT_FALSE(viewer->Playing());

  viewer->close();
  EXPECT_TRUE(frame->menuBar()->isEnabled());
}

TEST_F(MoveListViewerTest, ReopeningPlaysTheStoredStopAgain) {
  Resume() = 3;
  MoveListViewer* viewer = Open();
  ASSERT_NE(viewer, nullptr);
  EXPECT_EQ(viewer->Stops().Current(), 3);
  ASSERT_EQ(voice_->scripts, (std::vector<std::string>{"{W:s3}{PAUSE}"}));
  // The game waits before the stop's first move: the script plays it.
  EXPECT_EQ(CurrentPly(GameOfRoom(4)), 8);
  // Closing before every stop was visited keeps the stop reached.
  viewer->close();
  EXPECT_EQ(Resume(), 3);
}

TEST_F(MoveListViewerTest, AClickInTheBlackColumnGoesToItsStopWithoutSpeech) {
  MoveListViewer* viewer = Open();
  ASSERT_NE(viewer, nullptr);
  const std::size_t spoken = voice_->scripts.size();
  // Row 2, Black: ply 6 (3... Bc5) lies in the stop from ply 4.
  viewer->Click(2, 2);
  EXPECT_EQ(viewer->Stops().Current(), 1);
  EXPECT_EQ(voice_->scripts.size(), spoken);
  EXPECT_FALSE(viewer->Playing());
  EXPECT_EQ(viewer->Course()->Text()->toPlainText().toStdString(), "The knight defends.");
  EXPECT_EQ(CurrentPly(GameOfRoom(4)), 3);
  EXPECT_EQ(viewer->CellText(6), kBishop + "c5");
  EXPECT_EQ(viewer->CellText(7), "???");
  for (int ply : {4, 5, 6})
    EXPECT_TRUE(viewer->Framed(ply)) << ply;
  for (int ply : {3, 7})
    EXPECT_FALSE(viewer->Framed(ply)) << ply;
}

TEST_F(MoveListViewerTest, ToTheEndListsAndFramesTheWholeGame) {
  MoveListViewer* viewer = Open();
  ASSERT_NE(viewer, nullptr);
  viewer->Command(MoveListViewer::kToEnd);
  EXPECT_EQ(viewer->Stops().Current(), 3);
  EXPECT_EQ(CurrentPly(GameOfRoom(4)), 10);
  EXPECT_EQ(viewer->ListPly(), 10);
  for (int ply = 1; ply <= 10; ++ply)
    EXPECT_NE(viewer->CellText(ply), "???") << ply;
  EXPECT_TRUE(viewer->Framed(9));
  EXPECT_TRUE(viewer->Framed(10));
  EXPECT_FALSE(viewer->Framed(8));

  viewer->Command(MoveListViewer::kToStart);
  EXPECT_EQ(viewer->Stops().Current(), -1);
  EXPECT_EQ(CurrentPly(GameOfRoom(4)), 0);
  EXPECT_EQ(viewer->CellText(1), "???");
}

TEST_F(MoveListViewerTest, AGameWithoutClipsPlaysNothingAndListsEveryMove) {
  std::ofstream(path_, std::ios::binary)
      << "[Event \"Plain\"]\n\n1. e4 {Words only.} e5 2. Nf3 Nc6 *\n";
  MoveListViewer* viewer = Open();
  ASSERT_NE(viewer, nullptr);
  EXPECT_TRUE(voice_->scripts.empty());
  EXPECT_EQ(Cells(*viewer), (std::vector<std::string>{"e4", "e5", kKnight + "f3", kKnight + "c6"}));
  viewer->Command(MoveListViewer::kNextStop);
  EXPECT_TRUE(voice_->scripts.empty());
  viewer->close();
  // No stop was reached.
  EXPECT_EQ(Resume(), -1);
}

TEST_F(MoveListViewerTest, APauseInTheCommentaryWaitsForThePlayButton) {
  MoveListViewer* viewer = Open();
  ASSERT_NE(viewer, nullptr);
  ASSERT_TRUE(PauseViewerForScript());
  EXPECT_TRUE(voice_->paused);
  EXPECT_FALSE(viewer->Playing());
  EXPECT_NE(viewer->Course()->Text()->toPlainText().indexOf("Press the Play button"), -1);
  viewer->Command(MoveListViewer::kPlay);
  EXPECT_FALSE(voice_->paused);
  EXPECT_TRUE(viewer->Playing());
  EXPECT_EQ(voice_->scripts.size(), 1u);
  EXPECT_EQ(viewer->Course()->Text()->toPlainText().indexOf("Press the Play button"), -1);
}

TEST_F(MoveListViewerTest, AFileThatDoesNotLoadOpensNothing) {
  std::ofstream(path_, std::ios::binary) << "[Event \"Broken\"]\n\n1. e5 e4 *\n";
  EXPECT_EQ(OpenMoveListViewer(&owner_, path_, kTobranGameKind, kGameNumber), 0);
  EXPECT_EQ(MoveListViewerOfRoom(4), nullptr);
  EXPECT_EQ(shown_, 1);
  EXPECT_EQ(OpenMoveListViewer(nullptr, path_, kTobranGameKind, kGameNumber), -1);
}

TEST_F(MoveListViewerTest, AnAlternativeChosenBecomesTheLineShown) {
  std::ofstream(path_, std::ios::binary)
      << "[Event \"Lines\"]\n\n1. e4 {{W:a}} e5 (1... c5 {The Sicilian. {W:b}} 2. Nf3 d6) "
         "2. Nf3 {{W:c}} *\n";
  MoveListViewer* viewer = Open();
  ASSERT_NE(viewer, nullptr);
  viewer->Command(MoveListViewer::kToEnd);
  EXPECT_TRUE(viewer->AlternativeTexts(1).empty());
  EXPECT_EQ(viewer->AlternativeTexts(2), (std::vector<std::string>{"c5"}));
  EXPECT_EQ(viewer->CellText(2), "e5");
  viewer->ChooseAlternative(1);
  EXPECT_EQ(viewer->PliesListed(), 4);
  EXPECT_EQ(viewer->CellText(2), "c5");
  EXPECT_EQ(viewer->CellText(4), "d6");
  // The line's own commentary makes its stops.
  EXPECT_EQ(viewer->Stops().StopCount(), 2);
  EXPECT_EQ(viewer->Stops().FirstPly(1), 2);
}

TEST_F(MoveListViewerTest, AnotherGameInTheRoomClosesTheViewer) {
  MoveListViewer* viewer = Open();
  ASSERT_NE(viewer, nullptr);
  GameRecord* record =
      CreateGame(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kWhite, 1, 0);
  ASSERT_NE(StartAcademyGame(record), nullptr);
  DestroyGame(record);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(MoveListViewerOfRoom(4), nullptr);
  // The stop reached is kept as at any close.
  EXPECT_EQ(Resume(), 0);
}

TEST_F(MoveListViewerTest, WithoutItsVoiceArchiveTheGameIsShownStopByStopInSilence) {
  voice_->archive = false;
  MoveListViewer* viewer = Open();
  ASSERT_NE(viewer, nullptr);
  EXPECT_TRUE(voice_->scripts.empty());
  EXPECT_FALSE(viewer->Playing());
  EXPECT_EQ(viewer->Stops().Current(), 0);
  EXPECT_EQ(viewer->CellText(3), kKnight + "f3");
  EXPECT_EQ(viewer->CellText(4), "???");
  viewer->Command(MoveListViewer::kNextStop);
  EXPECT_EQ(viewer->Stops().Current(), 1);
  EXPECT_EQ(CurrentPly(GameOfRoom(4)), 3);
  EXPECT_TRUE(voice_->scripts.empty());
}

TEST_F(MoveListViewerTest, EveryShippedLessonGameOpensWithAStopForEachClip) {
  int games = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(
           std::filesystem::path(QV_PROGRAM_DIR) / "Data")) {
    if (entry.path().extension() != ".pgn") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    int clips = 0;
    for (std::size_t at = text.find("{W:"); at != std::string::npos; at = text.find("{W:", at + 1))
      ++clips;
    if (clips == 0) continue;
    ++games;
    voice_->scripts.clear();
    ASSERT_EQ(OpenMoveListViewer(&owner_, entry.path().string(), kVarekGameKind, kGameNumber), 0);
    auto* viewer = dynamic_cast<MoveListViewer*>(MoveListViewerOfRoom(4));
    ASSERT_NE(viewer, nullptr) << entry.path();
    EXPECT_EQ(viewer->Stops().StopCount(), clips) << entry.path();
    ASSERT_EQ(voice_->scripts.size(), 1u) << entry.path();
    EXPECT_EQ(voice_->scripts[0], viewer->Stops().StopScript(0));
    EXPECT_FALSE(viewer->Course()->Text()->toPlainText().isEmpty()) << entry.path();
    viewer->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  EXPECT_GE(games, 3);
}

}  // namespace
}  // namespace qv
