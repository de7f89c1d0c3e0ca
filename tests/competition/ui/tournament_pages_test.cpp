// The tournament windows under offscreen Qt, over fake web requests: the
// Tournaments page from the host's list (open rows first, the selection
// following the tournament, an error leaving the list), joining an open
// tournament without a password and a private one with the password typed
// (asked again after a wrong one), the info window asking for the pairings
// only once play has begun, the right-click menu acting on its own row, and
// the wizard's checks, kept choices and the request it sends (no password
// while Private is off).
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>
#include <string>
#include <vector>

#include "../../gui/qt_test_app.h"
#include "competition/ui/competition_front.h"
#include "competition/ui/tournament_install.h"
#include "competition/ui/tournament_pages.h"

namespace qv {
namespace {

constexpr std::int64_t kHostNow = 1000000;

// Tournament 4 (Alice's, open for an hour more, blitz 1200-1600) and 5
// (Bob's, private, ongoing).
const char* const kTournaments =
    "1000000#0#2#"
    "5#1#bob#2#0#1#0#5#0#0#990000#1000#1400#4#3#1#1##"
    "4#0#alice#0#0#0#0#10#0#1500#1003600#1200#1600#8#2#0#0##";

class TournamentPages : public testing::Test {
 protected:
  void SetUp() override {
    TournamentWebRequests& r = TheTournamentWebRequests();
    r = TournamentWebRequests{};
    r.ownName = [] { return std::string("carol"); };
    r.loggedIn = [] { return true; };
    r.now = [] { return kHostNow; };
    r.ownRatings = [] {
      OwnRatings own;
      own.rating[0] = 1300;
      own.rating[1] = 1400;
      own.rating[2] = 1700;
      return own;
    };
    r.showMessage = [this](const std::string& text) { shown.push_back(text); };
    r.ask = [this](const std::string&) { return askAnswers-- > 0; };
    r.askPassword = [this](std::string& password) {
      asked.push_back("password?");
      password = typed;
      return true;
    };
    r.list = [this](TournamentReply done) {
      asked.push_back("list");
      pendingList = std::move(done);
    };
    r.players = [this](int id, TournamentReply done) {
      asked.push_back("players " + std::to_string(id));
      pendingPlayers = std::move(done);
    };
    r.schedule = [this](int id, TournamentReply) {
      asked.push_back("schedule " + std::to_string(id));
    };
    r.join = [this](int id, const std::string& password, TournamentReply done) {
      asked.push_back("join " + std::to_string(id) + " '" + password + "'");
      std::string answer = "1000001#0#";
      if (!joinAnswers.empty()) {
        answer = joinAnswers.front();
        joinAnswers.erase(joinAnswers.begin());
      }
      done(answer);
    };
    r.create = [this](const TournamentCreateRequest& c, TournamentReply done) {
      created.push_back(c);
      done("1000002#0#");
    };
    r.requestNextGame = [this] { asked.push_back("next"); };
    TheTournamentList().RemoveAll();
    SelectedTournamentId() = -1;
    TheScheduledMatch() = ScheduledMatchState{};
  }
  void TearDown() override {
    if (TournamentInfoWindow* open = OpenTournamentInfoWindow()) delete open;
    TheTournamentWebRequests() = TournamentWebRequests{};
    TheTournamentList().RemoveAll();
  }
  std::vector<std::string> asked, shown, joinAnswers;
  std::vector<TournamentCreateRequest> created;
  std::string typed;
  int askAnswers = 0;
  TournamentReply pendingList, pendingPlayers;
};

TEST_F(TournamentPages, TheListShowsOpenTournamentsFirstAndJoinsWithoutAPassword) {
  TournamentsPage page(nullptr);
  page.Request();
  ASSERT_EQ(asked, std::vector<std::string>{"list"});
  pendingList(kTournaments);
  QTreeWidget* list = page.List();
  ASSERT_EQ(list->topLevelItemCount(), 2);
  EXPECT_EQ(page.Rows(), (std::vector<std::int32_t>{4, 5}));
  EXPECT_EQ(list->topLevelItem(0)->text(0), " alice (1500)");
  EXPECT_EQ(list->topLevelItem(0)->text(1), "fast/RR");
  EXPECT_EQ(list->topLevelItem(0)->text(2), "2/8");
  EXPECT_EQ(list->topLevelItem(0)->text(3), "61 minutes");
  EXPECT_EQ(list->topLevelItem(0)->data(0, Qt::UserRole).toInt(), 2);
  EXPECT_EQ(list->topLevelItem(1)->text(0), " bob");
  EXPECT_EQ(list->topLevelItem(1)->text(3), "Registration ended!");
  page.ClickColumn(3);  // descending: the groups stay
  EXPECT_EQ(page.Rows(), (std::vector<std::int32_t>{4, 5}));

  EXPECT_TRUE(page.JoinButton()->isEnabled());  // blitz 1400 inside 1200..1600
  list->setCurrentItem(list->topLevelItem(1));
  EXPECT_FALSE(page.JoinButton()->isEnabled());
  EXPECT_TRUE(page.InfoButton()->isEnabled());
  list->setCurrentItem(list->topLevelItem(0));
  asked.clear();
  page.JoinSelected();
  EXPECT_EQ(asked, (std::vector<std::string>{"join 4 ''", "list", "next"}));
  EXPECT_EQ(shown.back(), "Tournament joined successfully!");

  // A later list: the known tournament takes the changed fields and keeps
  // the selection; an error leaves the list; none listed empties it.
  pendingList("1000100#0#1#4#0#alice#0#0#0#0#10#0#1500#1003600#1200#1600#8#3#1#0##");
  ASSERT_EQ(list->topLevelItemCount(), 1);
  EXPECT_EQ(list->topLevelItem(0)->text(2), "3/8");
  EXPECT_EQ(list->currentItem(), list->topLevelItem(0));
  EXPECT_FALSE(page.JoinButton()->isEnabled());  // registered now
  TakeTournamentsReply("-2#");
  EXPECT_EQ(list->topLevelItemCount(), 1);
  TakeTournamentsReply("1000200#0#0#");
  EXPECT_EQ(list->topLevelItemCount(), 0);
  EXPECT_FALSE(page.JoinButton()->isEnabled());
  EXPECT_FALSE(page.InfoButton()->isEnabled());
}

TEST_F(TournamentPages, TheRightClickMenuActsOnItsRowNotOnTheSelectedOne) {
  TournamentsPage page(nullptr);
  page.Request();
  pendingList(kTournaments);
  ASSERT_EQ(page.Rows(), (std::vector<std::int32_t>{4, 5}));
  const auto items = [](const QMenu& menu) {
    std::vector<std::string> texts;
    for (const QAction* a : menu.actions())
      texts.push_back(a->text().toStdString() + (a->isEnabled() ? "" : " (greyed)"));
    return texts;
  };
  EXPECT_EQ(page.RowMenu(2), nullptr);
  EXPECT_EQ(items(*page.RowMenu(1)),
            (std::vector<std::string>{"Join this tournament (greyed)", "View tournament info"}));
  EXPECT_EQ(items(*page.RowMenu(0)),
            (std::vector<std::string>{"Join this tournament", "View tournament info"}));

  // The selection stays on row 0; the menu of row 1 opens row 1's info.
  EXPECT_EQ(page.List()->currentItem(), page.List()->topLevelItem(0));
  page.RowMenu(1);
  asked.clear();
  page.MenuCommand(kTournamentMenuInfo);
  ASSERT_NE(OpenTournamentInfoWindow(), nullptr);
  EXPECT_EQ(SelectedTournamentId(), 5);
  EXPECT_EQ(asked, std::vector<std::string>{"players 5"});
  // The same again: the open window stays, nothing asked.
  page.RowMenu(1);
  asked.clear();
  page.MenuCommand(kTournamentMenuInfo);
  EXPECT_TRUE(asked.empty());
  // A command without a menu target does nothing; a button press forgets
  // the target and acts on the selected row.
  CloseTournamentInfoWindow();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  page.MenuCommand(kTournamentMenuJoin);
  EXPECT_TRUE(asked.empty());
  page.RowMenu(1);
  page.JoinSelected();
  page.MenuCommand(kTournamentMenuJoin);
  EXPECT_EQ(asked, (std::vector<std::string>{"join 4 ''", "list", "next"}));

  // Join from the menu on a row that is not selected.
  pendingList(kTournaments);
  page.List()->setCurrentItem(page.List()->topLevelItem(1));
  page.RowMenu(0);
  asked.clear();
  page.MenuCommand(kTournamentMenuJoin);
  EXPECT_EQ(asked, (std::vector<std::string>{"join 4 ''", "list", "next"}));
  EXPECT_EQ(SelectedTournamentId(), 4);
}

TEST_F(TournamentPages, APrivateTournamentAsksThePasswordAndAgainAfterAWrongOne) {
  TakeTournamentsReply("1000000#0#1#6#0#dave#0#0#0#0#10#0#1500#1003600#1200#1600#8#2#0#1##");
  SelectedTournamentId() = 6;
  typed = "abcdefgh12345678XYZ";  // cut to the box's 16 characters
  joinAnswers = {"-26#", "1000001#0#"};
  askAnswers = 1;  // yes, try again
  JoinSelectedTournament();
  EXPECT_EQ(asked,
            (std::vector<std::string>{"password?", "join 6 'abcdefgh12345678'", "list", "next",
                                      "password?", "join 6 'abcdefgh12345678'", "list", "next"}));
  EXPECT_EQ(shown.back(), "Tournament joined successfully!");
}

TEST_F(TournamentPages, TheInfoWindowAsksForPairingsOnlyOncePlayHasBegun) {
  TakeTournamentsReply(kTournaments);
  SelectedTournamentId() = 4;
  TournamentInfoWindow info(nullptr);
  EXPECT_EQ(info.Value(0)->text(), "alice");
  EXPECT_EQ(info.Value(1)->text(), "fast/round robin");
  EXPECT_EQ(info.Value(2)->text(), "10 min/game (Blitz)");
  EXPECT_EQ(info.Value(3)->text(), "2 from 8");
  EXPECT_EQ(info.Value(5)->text(), "Registration ends in 61 minutes");
  EXPECT_FALSE(info.Button(kTournamentChangeViewButton)->isEnabled());
  EXPECT_TRUE(info.Button(kTournamentJoinButton)->isEnabled());
  info.Request();
  pendingPlayers("1000000#0#4#2#bob#2#1400#9#2#3#3#0#alice#1#1500#4#1#4#1#0#");
  ASSERT_EQ(info.Players()->topLevelItemCount(), 2);
  EXPECT_EQ(info.Players()->topLevelItem(0)->text(1), "alice");
  EXPECT_EQ(info.Players()->topLevelItem(1)->text(4), "4.5");  // 3 wins, 3 draws
  EXPECT_EQ(asked, (std::vector<std::string>{"players 4"}));   // still registering

  SelectedTournamentId() = 5;
  info.RefreshTexts();
  EXPECT_TRUE(info.Button(kTournamentChangeViewButton)->isEnabled());
  asked.clear();
  info.Request();
  pendingPlayers("1000000#0#5#1#bob#1#1400#0#1#0#0#0#");
  EXPECT_EQ(asked, (std::vector<std::string>{"players 5", "schedule 5"}));
  info.TakeScheduleReply("1000000#0#5#2#0#1#990000#1#7#11#");
  ASSERT_EQ(info.Schedule()->topLevelItemCount(), 1);
  EXPECT_EQ(info.Schedule()->topLevelItem(0)->text(0), "bob");
  EXPECT_EQ(info.Schedule()->topLevelItem(0)->text(2), "");  // id 7 is not listed
  EXPECT_EQ(info.Schedule()->topLevelItem(0)->text(4), "Black Resigned");
  info.ChangeView();
  EXPECT_TRUE(info.ShowingSchedule());
  EXPECT_FALSE(info.Button(kTournamentViewPlayerButton)->isEnabled());
  // The user's scheduled game of this tournament: "Join game" once its key is known.
  EXPECT_FALSE(info.Button(kTournamentJoinGameButton)->isEnabled());
  TheTournamentWebRequests().joinGame = [] {};
  TheScheduledMatch().tournamentId = 5;
  TheScheduledMatch().hostSessionKey = 5001;
  info.RefreshTexts();
  EXPECT_TRUE(info.Button(kTournamentJoinGameButton)->isEnabled());
}

TEST_F(TournamentPages, TheWizardChecksEachPageKeepsItsChoicesAndSendsThem) {
  CreateTournamentWizard wizard(nullptr);
  wizard.show();
  wizard.Type(0)->setChecked(true);
  wizard.next();
  wizard.Pace(0)->setChecked(true);
  wizard.next();
  wizard.TimeControl(5)->setChecked(true);  // 15 minutes: the standard rating (1700)
  wizard.next();
  // The start: 4 minutes refused, 5 pass.
  wizard.Minutes()->setValue(4);
  wizard.next();
  EXPECT_EQ(wizard.currentId(), 3);
  EXPECT_EQ(shown.back(), "Start time must exceed 4 minutes.");
  wizard.Minutes()->setValue(5);
  wizard.next();
  ASSERT_EQ(wizard.currentId(), 4);
  // Ratings start at the standard rating +/- 200.
  EXPECT_EQ(wizard.MinRating()->value(), 1500);
  EXPECT_EQ(wizard.MaxRating()->value(), 1900);
  EXPECT_EQ(wizard.Slots()->value(), 8);
  struct Case {
    int low, high;
    bool passes;
  } const cases[] = {
      {1300, 1701, false}, {1701, 1900, false}, {1700, 1700, false}, {1500, 1900, true}};
  for (const Case& c : cases) {
    wizard.MinRating()->setValue(c.low);
    wizard.MaxRating()->setValue(c.high);
    wizard.Slots()->setValue(5);
    wizard.next();
    EXPECT_EQ(wizard.currentId() == 5, c.passes) << c.low << "-" << c.high;
    if (wizard.currentId() == 5) wizard.back();
  }
  // Back to the kind: the slots chosen for round robin come back.
  wizard.back();
  wizard.back();
  wizard.back();
  wizard.back();
  ASSERT_EQ(wizard.currentId(), 0);
  wizard.Type(1)->setChecked(true);
  for (int i = 0; i < 4; ++i)
    wizard.next();
  EXPECT_EQ(wizard.Slots()->value(), 8);  // double round robin keeps its own
  wizard.back();
  wizard.back();
  wizard.back();
  wizard.back();
  wizard.Type(0)->setChecked(true);
  for (int i = 0; i < 4; ++i)
    wizard.next();
  EXPECT_EQ(wizard.Slots()->value(), 5);
  wizard.next();
  ASSERT_EQ(wizard.currentId(), 5);
  EXPECT_EQ(wizard.Summary(3)->text(), "Player slots: 5");

  // Private: the two entries must agree; a password typed while Private is
  // off is never sent.
  wizard.Private()->setChecked(true);
  wizard.Password()->setText("secret12");
  wizard.Confirmation()->setText("secret13");
  wizard.next();
  EXPECT_EQ(shown.back(), "Password and confirmation mismatch!");
  EXPECT_TRUE(created.empty());
  wizard.Private()->setChecked(false);
  wizard.next();
  ASSERT_EQ(created.size(), 1u);
  const TournamentCreateRequest& sent = created[0];
  EXPECT_EQ(sent.type, 0);
  EXPECT_EQ(sent.timeType, 0);
  EXPECT_EQ(sent.minutesPerGame, 15);
  EXPECT_EQ(sent.startDelay, 300);
  EXPECT_EQ(sent.minRating, 1500);
  EXPECT_EQ(sent.maxRating, 1900);
  EXPECT_EQ(sent.slots, 5);
  EXPECT_EQ(sent.password, "");
  EXPECT_EQ(shown.back(), "Tournament created successfully!");
}

// Each choice of the wizard is taken by a click anywhere on its line, as
// the user sees it (the wizard is wider than the radios' texts).
TEST_F(TournamentPages, AClickOnAChoicesLineChoosesIt) {
  CreateTournamentWizard wizard(nullptr);
  wizard.resize(640, 480);
  wizard.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&wizard));
  ASSERT_TRUE(wizard.Type(1)->isChecked());  // double round robin by default
  QTest::mouseClick(wizard.Type(0), Qt::LeftButton);
  EXPECT_TRUE(wizard.Type(0)->isChecked());
  wizard.next();
  QTest::mouseClick(wizard.Pace(1), Qt::LeftButton);
  EXPECT_TRUE(wizard.Pace(1)->isChecked());
  wizard.next();
  QTest::mouseClick(wizard.TimeControl(3), Qt::LeftButton);
  EXPECT_TRUE(wizard.TimeControl(3)->isChecked());
  for (int i = 0; i < 3; ++i)
    wizard.next();
  ASSERT_EQ(wizard.currentId(), 5);
  wizard.next();
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(created[0].type, 0);
  EXPECT_EQ(created[0].timeType, 1);
  EXPECT_EQ(created[0].minutesPerGame, 30);
}

// The wizard names the tournament area's folder the user is in, and -1 from
// outside the area.
TEST_F(TournamentPages, TheWizardNamesTheAreasFolderItIsCreatedIn) {
  const struct {
    bool area;
    int index;
    int sent;
  } cases[] = {{false, 0, -1}, {false, 2, -1}, {true, 0, 0}, {true, 2, 2}};
  for (const auto& c : cases) {
    created.clear();
    TheTournamentWebRequests().inTournamentArea = [&c] { return c.area; };
    TheTournamentWebRequests().currentLobbyIndex = [&c] { return c.index; };
    CreateTournamentWizard wizard(nullptr);
    wizard.show();
    for (int i = 0; i < 6; ++i)
      wizard.next();
    ASSERT_EQ(created.size(), 1u) << c.area << " " << c.index;
    EXPECT_EQ(created[0].requestedLobby, c.sent) << c.area << " " << c.index;
  }
}

TEST_F(TournamentPages, APrivateTournamentsPasswordIsSentWhole) {
  CreateTournamentWizard wizard(nullptr);
  wizard.show();
  for (int i = 0; i < 5; ++i)
    wizard.next();
  ASSERT_EQ(wizard.currentId(), 5);
  wizard.Private()->setChecked(true);
  wizard.Password()->setText("abcdefgh12345678");
  wizard.Confirmation()->setText("abcdefgh12345678");
  wizard.next();
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(created[0].password, "abcdefgh12345678");
  EXPECT_EQ(created[0].minutesPerGame, 1);  // the first fast control
  EXPECT_EQ(created[0].startDelay, 600);    // the default 10 minutes
}

// The watch's notices of a scheduled game that was not played on time go to
// the session's status prompt with OK and their priorities, like its
// questions, never into a message box of their own; the minutes-left notice
// follows the watch's rule and comes only while the prompt holds it already.
TEST_F(TournamentPages, TheWatchsNoticesGoToTheStatusPrompt) {
  TakeTournamentsReply(kTournaments);  // tournament 4: blitz, 3 minutes' wait
  const CompetitionFront saved = TheCompetitionFront();
  struct Raised {
    std::string kind;
    int message, priority;
    bool operator==(const Raised&) const = default;
  };
  std::vector<Raised> raised;
  std::vector<std::string> boxes;
  bool inArea = true;
  int promptMessage = 0;
  CompetitionFront& front = TheCompetitionFront();
  front.connectionState = [] { return 4; };
  front.inTournamentArea = [&inArea] { return inArea ? 1 : 0; };
  front.promptMessage = [&promptMessage] { return promptMessage; };
  front.askTournamentQuestion = [&raised](int message, const std::string&, int priority) {
    raised.push_back({"question", message, priority});
    return true;
  };
  front.showTournamentNotice = [&raised](int message, const std::string& text, int priority) {
    EXPECT_FALSE(text.empty()) << message;
    raised.push_back({"notice", message, priority});
    return true;
  };
  front.showMessage = [&boxes](const std::string& text) { boxes.push_back(text); };

  // minutesShown: the count of the last waiting notice, -1 before the first.
  const struct {
    const char* what;
    bool inArea, joined, areaNotice;
    int secondsToStart, promptMessage, minutesShown;
    std::vector<Raised> raised;
  } cases[] = {
      {"the opponent did not come", true, true, true, -181, 0, -1, {{"notice", 138, 7}}},
      {"the user did not come", true, false, true, -181, 0, -1, {{"notice", 139, 7}}},
      {"lost outside the area", false, false, false, -301, 0, -1, {{"notice", 140, 7}}},
      {"the prompt counts the wait", true, true, true, -30, 137, 5, {{"notice", 137, 5}}},
      {"the wait begins, another prompt up", true, true, true, -30, 0, -1, {{"notice", 137, 5}}},
      {"the waiting notice was closed", true, true, true, -30, 0, 5, {}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    raised.clear();
    boxes.clear();
    inArea = k.inArea;
    promptMessage = k.promptMessage;
    ScheduledMatchState& m = TheScheduledMatch();
    m = ScheduledMatchState{};
    m.tournamentId = 4;
    m.whiteName = "carol";
    m.blackName = m.opponentName = "dave";
    m.joined = k.joined;
    m.areaNotice = k.areaNotice;
    m.secondsToStart = k.secondsToStart;
    m.minutesShown = k.minutesShown;
    StepTournamentWatch();
    EXPECT_EQ(raised, k.raised);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
  }
  TheCompetitionFront() = saved;
}

}  // namespace
}  // namespace qv
