// The Board Settings dialog: what a flat set and a 3D board that cannot draw
// everything grey out, what OK stores and writes, and what survives it.
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QTimer>

#include <functional>
#include <memory>

#include "app/app_state.h"
#include "app/settings.h"
#include "board/board_settings_dialog.h"
#include "board/board_view.h"
#include "board_fixture.h"

namespace qv {
namespace {

// Common starting values for the tests. Icons at 2 and shadows at 3 are choices that a flat board
// cannot offer, while reflections and bump mapping at 1 have to come through OK even when their
// controls are greyed.
BoardOptions StoredOptions() {
  BoardOptions o;
  o.highlightMoves = 2;
  o.twoClickMoves = 1;
  o.quickEntry = 1;
  o.slidingPieces = 0;
  o.piecesCanReflect = 1;
  o.bumpMapping = 1;
  o.shadowType = 3;
  o.icons = 2;
  o.transitions = 1;
  o.coordinates = 0;
  return o;
}

// What a user sees of one control. Both halves matter, because a greyed option may show something
// other than the stored value.
struct Look {
  bool checked;
  bool enabled;
};
Look LookOf(BoardSettingsDialog& d, int id) {
  return {d.Control(id)->isChecked(), d.Control(id)->isEnabled()};
}

// Runs the dialog as Options > Board Settings... does and acts on it once it is up.
int RunWith(BoardOptions* options, std::function<void(BoardSettingsDialog&)> act) {
  // The call below blocks until the dialog ends, so the action is queued first and runs inside the
  // dialog's event loop. The action has to click OK (1) or Cancel (2) itself, or the call never
  // returns.
  QTimer::singleShot(0, [act] {
    auto* dialog = qobject_cast<BoardSettingsDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    act(*dialog);
  });
  return ShowBoardSettingsDialog(nullptr, options);
}

class BoardSettings : public testing::Test {
 protected:
  // The current board is a plain pointer to this view, so it is cleared before the view is
  // destroyed.
  void TearDown() override {
    SetCurrentBoardView(nullptr);
    view_.reset();
  }
  void FlatBoard() {
    view_ = std::make_unique<BoardView>(1);
    view_->SelectBoardSet("Tiny");
    SetCurrentBoardView(view_.get());
  }
  BoardFolder folder_;
  // Declared after the folder and therefore destroyed before it, so the view never outlives the
  // files of its set.
  std::unique_ptr<BoardView> view_;
};

TEST_F(BoardSettings, AFlatSetGreysTheIconsAndThe3DOptionsWhoseValuesSurviveOk) {
  FlatBoard();
  ASSERT_TRUE(view_->Display()->IsActive());
  BoardOptions options = StoredOptions();
  // Glare is kept outside BoardOptions, so it is switched on separately; the test can then see OK
  // turn it off.
  SetGlareOn(1);
  ASSERT_EQ(GlareOn(), 1);
  const int result = RunWith(&options, [](BoardSettingsDialog& d) {
    EXPECT_EQ(d.windowTitle(), "Board Settings");
    const Look iconsOff = LookOf(d, kBsIconsOff);
    EXPECT_TRUE(iconsOff.checked);
    EXPECT_FALSE(LookOf(d, kBsIconsOff + 1).enabled);
    EXPECT_FALSE(LookOf(d, kBsIconsOff + 2).enabled);
    EXPECT_FALSE(LookOf(d, kBsIconsOff + 2).checked);
    for (int id : {kBsReflections, kBsBumpMapping, kBsGlare}) {
      EXPECT_FALSE(LookOf(d, id).checked) << id;
      EXPECT_FALSE(LookOf(d, id).enabled) << id;
    }
    // Stored "Realistic" without stencil shadows shows "Complex".
    EXPECT_FALSE(LookOf(d, kBsShadowOff + 3).enabled);
    EXPECT_TRUE(LookOf(d, kBsShadowOff + 2).checked);
    EXPECT_TRUE(LookOf(d, kBsHighlightOff + 2).checked);
    EXPECT_TRUE(LookOf(d, kBsTwoClickMoves).checked);
    EXPECT_TRUE(LookOf(d, kBsTwoClickMoves).enabled);
    // The clicks turn coordinates from 0 to 1, highlighting from 2 to 1, two-click moves from 1 to
    // 0 through the opposite button, and sliding from 0 to 1. Control 1 then accepts.
    d.Control(kBsCoordinates)->click();
    d.Control(kBsHighlightOff + 1)->click();
    d.Control(kBsDragAndDrop)->click();
    d.Control(kBsSlidingPieces)->click();
    d.Control(1)->click();
  });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(options.icons, 0);
  EXPECT_EQ(options.piecesCanReflect, 1);  // greyed: the stored value stays
  EXPECT_EQ(options.bumpMapping, 1);
  // Unlike the greyed check boxes, the shadow group stores what it shows: 3 was displayed as 2 and
  // is saved as 2.
  EXPECT_EQ(options.shadowType, 2);
  EXPECT_EQ(options.highlightMoves, 1);
  EXPECT_EQ(options.twoClickMoves, 0);
  EXPECT_EQ(options.slidingPieces, 1);
  EXPECT_EQ(options.coordinates, 1);
  EXPECT_EQ(options.quickEntry, 1);
  EXPECT_EQ(GlareOn(), 0);  // glare cannot be drawn, so it is off
  // Written to the user's ini at once.
  BoardOptions read;
  LoadBoardSettings(read, "gameroom");
  EXPECT_EQ(read.icons, 0);
  EXPECT_EQ(read.piecesCanReflect, 1);
  EXPECT_EQ(read.bumpMapping, 1);
  EXPECT_EQ(read.shadowType, 2);
  EXPECT_EQ(read.highlightMoves, 1);
  EXPECT_EQ(read.coordinates, 1);
  EXPECT_EQ(read.slidingPieces, 1);
}

TEST_F(BoardSettings, CancelChangesNothing) {
  FlatBoard();
  BoardOptions options = StoredOptions();
  const int result = RunWith(&options, [](BoardSettingsDialog& d) {
    d.Control(kBsCoordinates)->click();
    d.Control(kBsQuickEntry)->click();
    // Control 2 is Cancel. The two clicks before it have changed the dialog but must not reach the
    // options.
    d.Control(2)->click();
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(options.coordinates, 0);
  EXPECT_EQ(options.quickEntry, 1);
  EXPECT_EQ(options.icons, 2);
}

TEST_F(BoardSettings, WithoutABoardOnlyTheIconsCanBeChosen) {
  // No view has been made current, so the dialog has no display to ask for its abilities.
  BoardOptions options = StoredOptions();
  RunWith(&options, [](BoardSettingsDialog& d) {
    EXPECT_TRUE(LookOf(d, kBsIconsOff + 2).checked);
    EXPECT_TRUE(LookOf(d, kBsIconsOff + 1).enabled);
    EXPECT_FALSE(LookOf(d, kBsReflections).enabled);
    EXPECT_FALSE(LookOf(d, kBsShadowOff + 3).enabled);
    d.Control(kBsIconsOff + 1)->click();
    d.Control(1)->click();
  });
  EXPECT_EQ(options.icons, 1);
  EXPECT_EQ(options.piecesCanReflect, 1);
  // Nothing is queued to close a dialog here, so with null options the call has to return 0
  // without opening one.
  EXPECT_EQ(ShowBoardSettingsDialog(nullptr, nullptr), 0);
}

// The rules for a 3D board, on the capabilities it reports.
TEST_F(BoardSettings, AnimatedFiguresAndOpenGLHoldTheirOptions) {
  BoardOptions options = StoredOptions();
  options.twoClickMoves = 0;
  // The abilities are filled in by hand and passed straight to the dialog, which tests the rules
  // for a 3D board without having to draw one.
  BoardSettingsCapabilities caps;
  caps.running = true;
  caps.animatedFigures = true;
  caps.display.openGL = true;
  caps.display.stencilShadows = true;
  caps.display.reflections = true;
  caps.display.bumpMapping = true;
  caps.display.pieceShadows = true;
  BoardSettingsDialog d(&options, caps, nullptr);
  EXPECT_TRUE(LookOf(d, kBsTwoClickMoves).checked);
  EXPECT_FALSE(LookOf(d, kBsTwoClickMoves).enabled);
  EXPECT_FALSE(LookOf(d, kBsDragAndDrop).enabled);
  EXPECT_TRUE(LookOf(d, kBsSlidingPieces).checked);
  EXPECT_FALSE(LookOf(d, kBsSlidingPieces).enabled);
  EXPECT_TRUE(LookOf(d, kBsShadowOff + 1).checked);  // OpenGL: "Simple"
  EXPECT_FALSE(LookOf(d, kBsShadowOff + 2).enabled);
  EXPECT_FALSE(LookOf(d, kBsBumpMapping).enabled);  // not with OpenGL
  EXPECT_TRUE(LookOf(d, kBsReflections).enabled);
  EXPECT_TRUE(LookOf(d, kBsIconsOff + 2).checked);
  // accept() stores the values just as OK does, without any event loop.
  d.accept();
  // The box was shown checked, yet the stored 0 stays: a value forced by the figures must not
  // replace the user's choice for other sets.
  EXPECT_EQ(options.twoClickMoves, 0);  // held by the figures, not stored
  EXPECT_EQ(options.slidingPieces, 0);
  EXPECT_EQ(options.shadowType, 1);
  EXPECT_EQ(options.bumpMapping, 1);
  EXPECT_EQ(options.piecesCanReflect, 1);
}

// A board that cannot draw the figures' shadows greys every shadow but "Off"
// and keeps the stored choice through OK.
TEST_F(BoardSettings, WithoutPieceShadowsOnlyOffCanBeChosen) {
  BoardSettingsCapabilities caps;
  caps.running = true;
  // Stencil shadows are available, so the missing piece shadows are the only reason for the greyed
  // choices.
  caps.display.stencilShadows = true;
  for (int stored = 0; stored < 4; ++stored) {
    BoardOptions options = StoredOptions();
    options.shadowType = stored;
    BoardSettingsDialog d(&options, caps, nullptr);
    EXPECT_TRUE(LookOf(d, kBsShadowOff).enabled);
    for (int i = 1; i < 4; ++i)
      EXPECT_FALSE(LookOf(d, kBsShadowOff + i).enabled) << stored << " " << i;
    // Even a stored 3, whose button is greyed, comes back as 3. This differs from the flat set,
    // where 3 is replaced by 2.
    d.accept();
    EXPECT_EQ(options.shadowType, stored);
  }
}

}  // namespace
}  // namespace qv
