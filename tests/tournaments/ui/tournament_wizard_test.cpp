/*
 * Drives the tournament wizard through its real pages and checks what the user is asked and told,
 * what the pages show and which tournament comes out. The fixture gives each test a temporary data
 * folder with seven personality files, and points the global session and UI hooks at recorders.
 * The wizard runs modally, so a test hands its steps to Run, which queues them on the event loop
 * before opening the wizard; they then run inside the wizard's own loop. Pages and widgets are
 * reached by object name.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QWizard>
#include <filesystem>
#include <functional>

#include "../../gui/gui_temp_folder.h"
#include "../../gui/qt_test_app.h"
#include "app/app_state.h"
#include "game/personality.h"
#include "tournaments/ui/tournament_session.h"
#include "tournaments/ui/tournament_windows.h"

namespace qv {
namespace {

class TournamentWizardTest : public TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    MakeFolder("Data");
    ASSERT_EQ(CreateAppState(root_), 1);
    std::filesystem::create_directories(PersonalitiesFolder());
    struct Entry {
      const char* name;
      int rating;
      std::uint32_t kind;
    };
    // Four ratings lie in 1500..1900, with Dov exactly on the upper end and Eli just above it. Fay
    // alone lies in 1000..1400, and Gus alone is of the famous players' kind.
    for (const Entry& e : {Entry{"Ada", 1550, kKindCustom}, Entry{"Bea", 1600, kKindCustom},
                           Entry{"Cy", 1700, kKindCustom}, Entry{"Dov", 1900, kKindCustom},
                           Entry{"Eli", 2000, kKindCustom}, Entry{"Fay", 1000, kKindCustom},
                           Entry{"Gus", 2600, kKindFamousPlayer}}) {
      Personality p;
      p.baseRating = e.rating;
      p.kind = e.kind;
      ASSERT_TRUE(WritePersonalityFile(PersonalityPath(PersonalitiesFolder(), e.name), p));
    }
    // The fresh session comes first: assigned after the callback, it would wipe the callback out
    // again.
    TheTournamentSession() = TournamentSession{};
    TheTournamentSession().message = [this](const std::string& text) { messages_.push_back(text); };
    TheTournamentUiHooks() = TournamentUiHooks{};
    TheTournamentUiHooks().inform = [this](QWidget*, const QString& text) {
      messages_.push_back(text.toStdString());
    };
    // Answering yes lets the wizard go on with fewer opponents than asked, while the question is
    // kept for the test.
    TheTournamentUiHooks().confirm = [this](QWidget*, const QString& text) {
      questions_.push_back(text.toStdString());
      return true;
    };
    TheTournamentUiHooks().askNewTournamentFile = [this](QWidget*) { return Path("w.QVT"); };
  }
  // The session and the hooks are global and their lambdas hold this fixture's pointer, so both
  // are reset before the fixture goes away.
  void TearDown() override {
    TheTournamentSession() = TournamentSession{};
    TheTournamentUiHooks() = TournamentUiHooks{};
    FreeAppState();
    TempFolderTest::TearDown();
  }

  // Runs the wizard with `steps` working on it once it is up.
  bool Run(const std::function<void(QWizard&)>& steps) {
    QTimer::singleShot(0, [steps] {
      auto* wizard = qobject_cast<QWizard*>(QApplication::activeModalWidget());
      ASSERT_NE(wizard, nullptr);
      steps(*wizard);
      // Steps that do not finish the wizard, or whose accept() is refused, leave it open;
      // rejecting it ends the modal loop so that Run can return.
      if (wizard->isVisible()) wizard->reject();
    });
    return RunTournamentWizard(nullptr);
  }

  template <typename T>
  static T* Child(QWizard& w, const char* name) {
    T* child = w.findChild<T*>(name);
    EXPECT_NE(child, nullptr) << name;
    return child;
  }

  // Filled by both the session's message callback and the inform hook, in the order they arrive.
  std::vector<std::string> messages_;
  std::vector<std::string> questions_;
};

// Random opponents of a class with fewer personalities than asked: the user
// agrees to go on with those, the rounds page offers 4 rounds of the round
// robin of 4, and the tournament keeps the hourglass clock.
TEST_F(TournamentWizardTest, RandomOpponentsFromAShortClassWithAnHourglassClock) {
  QString summary, games;
  int rounds = 0;
  ASSERT_TRUE(Run([&](QWizard& w) {
    Child<QRadioButton>(w, "hourglass")->click();
    Child<QSpinBox>(w, "hourglassSeconds")->setValue(45);
    w.next();
    Child<QComboBox>(w, "ratingClass")->setCurrentIndex(3);  // Club Player: 1500..1900
    Child<QSpinBox>(w, "randomCount")->setValue(6);
    w.next();
    w.next();
    summary = Child<QLabel>(w, "summary")->text();
    games = Child<QLabel>(w, "games")->text();
    rounds = Child<QSpinBox>(w, "rounds")->value();
    w.accept();
  }));
  ASSERT_EQ(questions_.size(), 1u);
  EXPECT_EQ(questions_[0],
            "There are only 4 players in your rating range (1500 - 1900). Do you want to start "
            "the tournament only with them?");
  EXPECT_EQ(summary, "Unrated Round Robin Tournament\n4 Players\n45 Hourglass Seconds");
  EXPECT_EQ(rounds, 4);
  // Four players make 4 * 3 / 2 = 6 pairings, and four rounds of them make 24 games.
  EXPECT_EQ(games, "24");

  const Tournament& t = TheTournamentSession().tournament;
  ASSERT_TRUE(HasTournament());
  EXPECT_EQ(t.PlayerCount(), 4);
  // Both ends count: without Dov at 1900 only three players would be in range.
  for (const TournamentPlayer& p : t.players)
    EXPECT_TRUE(p.rating >= 1500 && p.rating <= 1900) << p.Name() << " " << p.rating;
  EXPECT_EQ(t.record.timeControlKind, 6);
  // The 45 seconds entered are kept in milliseconds.
  EXPECT_EQ(t.record.baseTime, 45000);
  EXPECT_EQ(t.GamesTotal(), 24);
}

// Choosing by hand: the Grand Master Style class shows only the famous
// players' kind, by name alone; the moves-in-minutes clock is stored with its
// sudden death and the clock values carry over to the next run.
TEST_F(TournamentWizardTest, HandPickedGrandMastersAndMovesInMinutes) {
  std::vector<QString> shown;
  Run([&](QWizard& w) {
    Child<QRadioButton>(w, "movesInMinutes")->click();
    Child<QSpinBox>(w, "moves")->setValue(30);
    Child<QSpinBox>(w, "perMinutes")->setValue(90);
    Child<QSpinBox>(w, "suddenMinutes")->setValue(15);
    w.next();
    Child<QRadioButton>(w, "chooseOpponents")->click();
    Child<QComboBox>(w, "ratingClass")->setCurrentIndex(1);
    w.next();
    auto* players = Child<QListWidget>(w, "players");
    // count() includes hidden rows, so each row is asked whether it is hidden.
    for (int i = 0; i < players->count(); ++i)
      if (!players->item(i)->isHidden()) shown.push_back(players->item(i)->text());
  });
  EXPECT_EQ(shown, std::vector<QString>{"Gus"});
  EXPECT_TRUE(questions_.empty());

  // Swiss from "My Level" (1000..1400 without a user): only the one
  // personality in range is taken, too few, and the wizard stays.
  int perMinutes = 0;
  // Reads the spin box before touching anything; the 90 must have outlived the first run although
  // that one was rejected.
  Run([&](QWizard& w) {
    perMinutes = Child<QSpinBox>(w, "perMinutes")->value();
    Child<QRadioButton>(w, "movesInMinutes")->click();
    Child<QRadioButton>(w, "swiss")->click();
    w.next();
    Child<QRadioButton>(w, "chooseOpponents")->click();
    w.next();
    auto* players = Child<QListWidget>(w, "players");
    // Ticks rows without asking whether they are hidden, so the refusal below also shows that
    // ticks on hidden rows do not count towards the six.
    for (int i = 0; i < players->count(); ++i)
      players->item(i)->setCheckState(Qt::Checked);
    w.next();
    w.accept();
  });
  EXPECT_EQ(perMinutes, 90) << "the last values are kept";
  ASSERT_FALSE(messages_.empty());
  EXPECT_EQ(messages_.back(),
            "You need at least six players for a Swiss tournament. You must add some more "
            "players.");
  EXPECT_FALSE(HasTournament());
}

}  // namespace
}  // namespace qv
