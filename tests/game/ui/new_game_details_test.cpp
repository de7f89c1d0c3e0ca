// The New Game Details dialog's rules, driven offscreen through its controls.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include "app/settings.h"
#include "chess/clock_image.h"
#include "shell/room_system.h"
#include "ui_fixture.h"

namespace qv {
namespace {

using testing::UiFixture;

constexpr TimeControl kTenMinutes = {kTimeMinutesPerGameB, 600000, 0, 0};

class NewGameDetailsTest : public UiFixture {
 protected:
  // A plain unregistered game: Ann (White, at the bottom) against the
  // engine personality Quorvane, ten minutes each.
  GameRecord* Prepared() {
    EngineSlot white, black;
    white.name = "Ann";
    black.name = "Quorvane";
    black.kind = kEnginePlayer;
    white.timeControl = black.timeControl = kTenMinutes;
    GameRecord* game =
        CreateGame(kPlainGame, nullptr, &white, &black, nullptr, nullptr, nullptr, kWhite, 1, 0);
    loose_.push_back(game);
    return game;
  }
  int Run(GameRecord* game, std::function<void(NewGameDetailsDialog&)> act, bool ok = true,
          int timeOnly = 0) {
    Answer(std::move(act), ok);
    return ShowNewGameDetails(game, timeOnly);
  }
};

TEST_F(NewGameDetailsTest, UntouchedOkCancelAndNoGame) {
  GameRecord* game = Prepared();
  EXPECT_EQ(Run(game, nullptr), 0);
  EXPECT_EQ(Run(game, nullptr, false), kNewGameCancelled);
  EXPECT_EQ(ShowNewGameDetails(nullptr, 0), kNewGameCancelled);
  // A dialog left open by its driver counts as cancelled.
  SetNewGameDetailsDriver([](NewGameDetailsDialog&) {});
  EXPECT_EQ(ShowNewGameDetails(game, 0), kNewGameCancelled);
  EXPECT_EQ(game->white.name, "Ann");
  EXPECT_EQ(game->black.timeControl, kTenMinutes);
}

TEST_F(NewGameDetailsTest, ChangeFlagsOfEachControl) {
  // White is at the bottom (no board view): the top row is Black.
  struct Case {
    const char* what;
    std::function<void(NewGameDetailsDialog&)> act;
    int flags;
  };
  const Case cases[] = {
      {"bottom row to computer", [](auto& d) { Press(d, "1628"); }, kWhitePlayerChanged},
      {"top row to human", [](auto& d) { Press(d, "1622"); }, kBlackPlayerChanged},
      {"GUY of a human row does nothing", [](auto& d) { Press(d, "1627"); }, 0},
      {"seconds per move", [](auto& d) { ChooseTimeType(d, 1); },
       kWhiteTimeChanged | kBlackTimeChanged},
      {"blindfold", [](auto& d) { d.template findChild<QCheckBox*>("1618")->click(); },
       kWhitePlayerChanged | kBlackPlayerChanged},
      {"flip keeps the colours", [](auto& d) { Press(d, "20183"); }, kBoardTurned},
      {"flip twice",
       [](auto& d) {
         Press(d, "20183");
         Press(d, "20183");
       },
       0},
      {"flip with the human at the bottom exchanges the colours",
       [](auto& d) {
         d.template findChild<QCheckBox*>("1631")->setChecked(true);
         Press(d, "20183");
       },
       kBoardTurned | kWhitePlayerChanged | kBlackPlayerChanged},
      {"odds: a1 rook taken", [](auto& d) { d.ClickOddsBoard(9 + 2, 33 + 7 * 19 + 2); },
       kOddsStart},
      {"odds: a1 rook taken and given back",
       [](auto& d) {
         d.ClickOddsBoard(9 + 2, 33 + 7 * 19 + 2);
         d.ClickOddsBoard(9 + 2, 33 + 7 * 19 + 2);
       },
       0},
      {"odds: the king stays", [](auto& d) { d.ClickOddsBoard(9 + 4 * 19 + 2, 33 + 7 * 19 + 2); },
       0},
      {"odds: ranks 3 to 6 and outside are ignored",
       [](auto& d) {
         d.ClickOddsBoard(9 + 2, 33 + 4 * 19 + 2);
         d.ClickOddsBoard(3, 3);
         d.ClickOddsBoard(9 + 8 * 19 + 2, 33 + 2);
       },
       0},
  };
  for (const Case& c : cases) {
    ResetTimeControlMemory();
    GameRecord* game = Prepared();
    EXPECT_EQ(Run(game, c.act), c.flags) << c.what;
  }
}

TEST_F(NewGameDetailsTest, FlipWithHumanAtBottomSwapsThePlayers) {
  GameRecord* game = Prepared();
  Run(game, [](NewGameDetailsDialog& d) {
    d.findChild<QCheckBox*>("1631")->setChecked(true);
    Press(d, "20183");
    // Ann stays at the bottom, now with Black.
    EXPECT_TRUE(d.BlackAtBottom());
    EXPECT_EQ(d.RowSlot(1).name, "Ann");
    EXPECT_EQ(d.findChild<QCheckBox*>("1631")->text(), "Ann plays from Bottom");
  });
  EXPECT_EQ(game->white.name, "Quorvane");
  EXPECT_EQ(game->white.kind, kEnginePlayer);
  EXPECT_EQ(game->white.role, kRoleWhite);
  EXPECT_EQ(game->black.name, "Ann");
  EXPECT_EQ(game->black.role, kRoleBlack);

  // Without the tick the board turns and each player keeps his colour.
  game = Prepared();
  Run(game, [](NewGameDetailsDialog& d) { Press(d, "20183"); });
  EXPECT_EQ(game->white.name, "Ann");
  EXPECT_EQ(game->black.name, "Quorvane");
}

TEST_F(NewGameDetailsTest, EachRowNamesTheColourItPlays) {
  const auto colours = [](NewGameDetailsDialog& d) {
    const auto* top = d.findChild<QLabel*>("topColour");
    const auto* bottom = d.findChild<QLabel*>("bottomColour");
    if (top == nullptr || bottom == nullptr) return std::string("<no labels>");
    return (top->text() + "/" + bottom->text()).toStdString();
  };
  for (bool humanFromBottom : {false, true}) {
    GameRecord* game = Prepared();
    Run(game, [&](NewGameDetailsDialog& d) {
      // White at the bottom: Quorvane plays Black at the top.
      EXPECT_EQ(colours(d), "Black/White");
      d.findChild<QCheckBox*>("1631")->setChecked(humanFromBottom);
      Press(d, "20183");
      // Either way the top row now plays White.
      EXPECT_EQ(colours(d), "White/Black") << humanFromBottom;
      EXPECT_EQ(d.RowSlot(0).name, humanFromBottom ? "Quorvane" : "Ann");
    });
  }
}

TEST_F(NewGameDetailsTest, OddsRookTakesItsCastlingRight) {
  GameRecord* game = Prepared();
  Run(game, [](NewGameDetailsDialog& d) { d.ClickOddsBoard(9 + 2, 33 + 7 * 19 + 2); });
  EXPECT_EQ(game->startBoard[kSquareA1], 0);
  EXPECT_EQ(game->startBoard[kCastlingIndex], kWhiteKingSide | kBlackKingSide | kBlackQueenSide);
  // Given back, the rook brings its right back.
  Run(game, [](NewGameDetailsDialog& d) { d.ClickOddsBoard(9 + 2, 33 + 7 * 19 + 2); });
  EXPECT_EQ(game->startBoard[kSquareA1], kWhite | kRook);
  EXPECT_EQ(game->startBoard[kCastlingIndex], 15);
}

TEST_F(NewGameDetailsTest, SeparateMovesInMinutesWritesEachRow) {
  GameRecord* game = Prepared();
  const int flags = Run(game, [](NewGameDetailsDialog& d) {
    ChooseTimeType(d, 0);
    d.findChild<QRadioButton*>("1615")->click();
    EXPECT_FALSE(d.findChild<QSpinBox*>("1612")->isHidden());
    SetSpin(d, "1608", 30);  // top row: 30 moves in 90 minutes
    SetSpin(d, "1609", 90);
    SetSpin(d, "1612", 40);  // bottom row: 40 moves in 120 minutes
    SetSpin(d, "1613", 120);
  });
  // Black is the top row.
  EXPECT_EQ(game->black.timeControl, (TimeControl{kTimeMovesInMinutesB, 5400000, 30, 0}));
  EXPECT_EQ(game->white.timeControl, (TimeControl{kTimeMovesInMinutesB, 7200000, 40, 0}));
  EXPECT_EQ(flags, kWhiteTimeChanged | kBlackTimeChanged);

  // The values are remembered for the rest of the run; sudden death adds a
  // second period to both sides.
  game = Prepared();
  Run(game, [](NewGameDetailsDialog& d) {
    ChooseTimeType(d, 0);
    EXPECT_EQ(d.findChild<QSpinBox*>("1608")->value(), 30);
    EXPECT_TRUE(d.findChild<QSpinBox*>("1630")->isHidden());
    d.findChild<QCheckBox*>("1620")->click();
    EXPECT_FALSE(d.findChild<QSpinBox*>("1630")->isHidden());
    EXPECT_EQ(d.findChild<QSpinBox*>("1630")->value(), 60);
  });
  EXPECT_EQ(game->black.timeControl.secondPeriod, 3600000);
  EXPECT_EQ(game->white.timeControl.secondPeriod, 3600000);
}

TEST_F(NewGameDetailsTest, SecondsPerMoveShowsOneLine) {
  GameRecord* game = Prepared();
  Run(game, [](NewGameDetailsDialog& d) {
    ChooseTimeType(d, 1);
    EXPECT_EQ(d.findChild<QSpinBox*>("1608")->value(), 10);
    EXPECT_EQ(d.findChild<QLabel*>("1606")->text(), "Seconds per move");
    for (const char* id : {"1609", "1612", "1613", "1614", "1615", "1620", "1630"})
      EXPECT_TRUE(d.findChild<QWidget*>(id)->isHidden()) << id;
    SetSpin(d, "1608", 3);
  });
  EXPECT_EQ(game->white.timeControl, (TimeControl{kTimeSecondsPerMove, 3000, 0, 0}));
  EXPECT_EQ(game->black.timeControl, game->white.timeControl);
}

TEST_F(NewGameDetailsTest, ComputerNameComesBackAfterHumanRound) {
  SetRoomEngineName("Orlin", kRoomGame, kWhite);
  GameRecord* game = Prepared();
  const int flags = Run(game, [](NewGameDetailsDialog& d) {
    Press(d, "1628");  // bottom row (White) to the room's White engine
    EXPECT_EQ(d.findChild<QLineEdit*>("1626")->text(), "Orlin");
    EXPECT_FALSE(d.findChild<QWidget*>("1629")->isHidden());
    Press(d, "1627");
    EXPECT_TRUE(d.findChild<QWidget*>("1629")->isHidden());
    EXPECT_EQ(d.ComboPlayerName(1), "Ann");
    Press(d, "1628");
    EXPECT_EQ(d.findChild<QLineEdit*>("1626")->text(), "Orlin");
  });
  EXPECT_EQ(flags, kWhitePlayerChanged);
  EXPECT_EQ(game->white.kind, kEnginePlayer);
  EXPECT_EQ(game->white.name, "Orlin");
}

TEST_F(NewGameDetailsTest, TimeOnlyOpensOnTheTimeControls) {
  GameRecord* game = Prepared();
  Run(
      game,
      [](NewGameDetailsDialog& d) {
        auto* tabs = d.findChild<QTabWidget*>("1605");
        EXPECT_EQ(tabs->currentIndex(), 1);
        EXPECT_FALSE(tabs->isTabEnabled(0));
        EXPECT_FALSE(tabs->isTabEnabled(2));
        EXPECT_EQ(d.findChild<QPushButton*>("2")->text(), "Back");
      },
      false, 1);
}

}  // namespace
}  // namespace qv
