// The Chess Coach panel over a board view: its switches edit the view's
// teaching settings, Space switches everything off and back, Tab the side,
// and the controls show what the view holds.
#include "mentor/ui/coach/coach_panel.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QKeyEvent>

#include "../../../game/game_fixture.h"
#include "../../../gui/qt_test_app.h"
#include "board/board_view.h"
#include "gui/data/resource_manager.h"
#include "platform/qt/app_event.h"
#include "shell/window_slots.h"

namespace qv {
namespace {

// Some of everything on, for Black.
constexpr TeachModeSettings kSomeOn = {1,    0, 1, 0, 1, kCoachPassedPawns, kCoachDangerZones,
                                       5276, 1};

class CoachPanelTest : public testing::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    SetCurrentBoardView(&view_);
    game_ = NewGame();
  }
  void TearDown() override {
    SetCurrentBoardView(nullptr);
    GameFixture::TearDown();
  }

  // The key released as the main window's Space and Tab commands send it.
  void Release(Qt::Key key) {
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(&panel_, &release);
  }
  bool Checked(int id) const { return panel_.Control(id)->isChecked(); }

  BoardView view_{1, false};
  CoachPanel panel_{nullptr};
  GameRecord* game_ = nullptr;
};

TEST_F(CoachPanelTest, SpaceTwiceRestoresExactlyWhatWasOn) {
  view_.SetTeachMode(kSomeOn);
  panel_.Sync();
  ASSERT_TRUE(Checked(kCoachAllLegalMoves));

  Release(Qt::Key_Space);
  EXPECT_TRUE(view_.IsTeachModeAllOff());
  EXPECT_EQ(view_.TeachMode(), TeachModeAllOffFor(1));
  EXPECT_EQ(view_.SavedTeachMode(), kSomeOn);
  // The panel shows everything off, still for Black.
  for (int id : {kCoachAllLegalMoves, kCoachPinMoves, kCoachCheckMoves})
    EXPECT_FALSE(Checked(id)) << id;
  for (int id : {kCoachPiecesOff, kCoachLocationsOff, kCoachHintsOff, kCoachForBlack})
    EXPECT_TRUE(Checked(id)) << id;

  Release(Qt::Key_Space);
  EXPECT_FALSE(view_.IsTeachModeAllOff());
  EXPECT_EQ(view_.TeachMode(), kSomeOn);
  EXPECT_EQ(view_.SavedTeachMode(), TeachModeAllOffFor(1));
  for (int id : {kCoachAllLegalMoves, kCoachPinMoves, kCoachCheckMoves, kCoachPassedPawns,
                 kCoachDangerZones, kCoachOpeningMoves, kCoachForBlack})
    EXPECT_TRUE(Checked(id)) << id;
}

TEST_F(CoachPanelTest, ASwitchPressedInAllOffModeEndsItAndTurnsOnlyItselfOn) {
  view_.SetTeachMode(kSomeOn);
  Release(Qt::Key_Space);
  ASSERT_TRUE(view_.IsTeachModeAllOff());

  panel_.Control(kCoachCaptureMoves)->click();
  EXPECT_FALSE(view_.IsTeachModeAllOff());
  TeachModeSettings capturesOnly = TeachModeAllOffFor(1);
  capturesOnly[1] = 1;
  EXPECT_EQ(view_.TeachMode(), capturesOnly);
  EXPECT_TRUE(Checked(kCoachCaptureMoves));
  EXPECT_FALSE(Checked(kCoachAllLegalMoves));
  // What was on before the first Space is gone: Space now switches between
  // the captures and nothing.
  EXPECT_EQ(view_.SavedTeachMode(), TeachModeAllOffFor(0));
  Release(Qt::Key_Space);
  Release(Qt::Key_Space);
  EXPECT_EQ(view_.TeachMode(), capturesOnly);
}

TEST_F(CoachPanelTest, OnlyTheSwitchesThatTurnSomethingOnEndAllOffMode) {
  const struct {
    int id;
    bool ends;
  } kCases[] = {{kCoachPiecesOff, false}, {kCoachLocationsOff, false}, {kCoachHintsOff, false},
                {kCoachForBlack, false},  {kCoachAllLegalMoves, true}, {kCoachIsolatedPawns, true},
                {kCoachSafeZones, true},  {kCoachOpeningMoves, true}};
  for (const auto& c : kCases) {
    view_.SetTeachModeAllOff(false);
    view_.SetTeachMode(kSomeOn);
    Release(Qt::Key_Space);
    panel_.Control(c.id)->click();
    EXPECT_EQ(view_.IsTeachModeAllOff(), !c.ends) << c.id;
  }
}

TEST_F(CoachPanelTest, TabWithNoPieceHeldOnlyFlipsTheSide) {
  view_.SetTeachMode(kSomeOn);
  panel_.Sync();
  Release(Qt::Key_Tab);
  TeachModeSettings forWhite = kSomeOn;
  forWhite[8] = 0;
  EXPECT_EQ(view_.TeachMode(), forWhite);
  EXPECT_TRUE(Checked(kCoachForWhite));
  Release(Qt::Key_Tab);
  EXPECT_EQ(view_.TeachMode(), kSomeOn);
  EXPECT_TRUE(Checked(kCoachForBlack));
}

TEST_F(CoachPanelTest, SyncReadsTheViewAndAnUnsetChoiceShowsOff) {
  view_.SetTeachMode({0, 1, 0, 1, 0, 0, 0, 0, 0});
  EXPECT_EQ(SyncCoachPanel(&panel_), 0);
  for (int id : {kCoachCaptureMoves, kCoachSkewerMoves, kCoachPiecesOff, kCoachLocationsOff,
                 kCoachHintsOff, kCoachForWhite})
    EXPECT_TRUE(Checked(id)) << id;
  EXPECT_FALSE(Checked(kCoachAllLegalMoves));
  // A game event reads the view again.
  view_.SetTeachMode(kSomeOn);
  RegisterWindow(kCoachSlot, &panel_);
  PublishGameEvent(nullptr, kEventMovePlayed);
  RegisterWindow(kCoachSlot, nullptr);
  EXPECT_TRUE(Checked(kCoachPassedPawns));
  EXPECT_EQ(SyncCoachPanel(nullptr), 16);
  SetCurrentBoardView(nullptr);
  EXPECT_EQ(SyncCoachPanel(&panel_), 29);
}

// Every shipped skin draws the five switches' swatches.
TEST(CoachPanelSkins, EveryShippedSkinHasTheSwatches) {
  for (const char* skin : {"Default", "Slate"}) {
    auto library =
        CreateResourceManager(std::string(QV_SOURCE_DIR) + "/data/Skin/" + skin + "/qv256.idx");
    ASSERT_NE(library, nullptr) << skin;
    for (const char* name :
         {"IDB_CB_BLUE", "IDB_CB_RED", "IDB_CB_GREEN", "IDB_CB_LAVENDER", "IDB_CB_PURPLE"})
      EXPECT_FALSE(getDIBByName(library.get(), name).isNull()) << skin << " " << name;
  }
}

}  // namespace
}  // namespace qv
