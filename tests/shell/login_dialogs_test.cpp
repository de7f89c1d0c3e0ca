#include "shell/login_dialogs.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../app/app_fixture.h"
#include "app/text_table.h"
#include "gui/dialogs/message_box.h"
#include "gui/dialogs/window_utils.h"
#include "gui/sound/wav_files.h"
#include "platform/profile_ini.h"

namespace qv {
namespace {

using Step = std::function<void(QDialog&)>;

// A program folder with users; every dialog, page and message box that comes
// up is handed to the next step of a script, and every box's text is kept.
class LoginTest : public AppFixture {
 protected:
  // The base fixture goes first, then the services and observers. Their lambdas capture this, so
  // they must not outlive the fixture object; TearDown replaces all of them.
  void SetUp() override {
    AppFixture::SetUp();
    SetBeginnerMode(0);
    LoginServices services;
    // Quitting is only counted, so the test process goes on and can check what happened after the
    // request.
    services.quitProgram = [this] { ++quits; };
    services.playSound = [this](const std::string& path, float volume) {
      sounds.push_back(path);
      volumes.push_back(volume);
    };
    services.setRecommenderOption = [this](int value) { recommender.push_back(value); };
    services.setTutorialPanel = [this](int room, int on) { panels.push_back({room, on}); };
    SetLoginServices(std::move(services));
    SetLoginDialogObserver([this](QDialog& dialog) {
      // A dialog nobody planned for fails the test and is closed at once, because no person is
      // there to end it.
      if (steps.empty()) {
        ADD_FAILURE() << "no step for " << dialog.metaObject()->className();
        dialog.done(kPageClosed);
        return;
      }
      // The step leaves the queue before it runs, since it may open another dialog. Pressing New
      // Player, for example, brings up the name page while the login dialog's own step is still
      // running; this observer is then entered again and must find the name page's step in front.
      Step step = std::move(steps.front());
      steps.pop_front();
      step(dialog);
    });
    SetMessageBoxObserver([this](MessageBoxDialog& box) {
      std::string text = box.Text().toStdString();
      std::erase(text, '\r');
      boxes.push_back(text);
      // Without a queued answer a box gets consent: Yes when it offers Yes and No, OK otherwise. A
      // test that wants a refusal must queue kIdNo.
      int answer = box.ButtonSet() == static_cast<int>(kMbYesNo) ? kIdYes : kIdOk;
      if (!answers.empty()) {
        answer = answers.front();
        answers.pop_front();
      }
      box.End(answer);
    });
  }

  // The callbacks go before the base teardown because they point into this object. The check on
  // leftover steps catches a run that showed fewer dialogs than its script expected, for instance
  // a wizard that skipped a page.
  void TearDown() override {
    SetLoginDialogObserver(nullptr);
    SetMessageBoxObserver(nullptr);
    SetLoginServices({});
    SetBeginnerMode(0);
    FreeLoginUsers();
    EXPECT_TRUE(steps.empty()) << steps.size() << " steps left";
    AppFixture::TearDown();
  }

  // A failed ASSERT leaves only this helper, not the calling test, so the caller carries on
  // without its player and later checks may fail as a result.
  void MakePlayer(const std::string& name, bool newToChess = false, int rating = 1500) {
    std::string edited = name;
    ASSERT_EQ(CreateUser(edited, nullptr, rating, false, newToChess, 0), 1) << name;
  }
  void LogIn(const std::string& name) { ASSERT_EQ(SwitchUser(name), 1) << name; }
  // The built-in player that stands for nobody, logged in as at first start.
  void LogInNobody() {
    MakePlayer(kNoUserName);
    LogIn(kNoUserName);
  }

  static std::vector<std::string> Rows(QListWidget* list) {
    std::vector<std::string> rows;
    for (int i = 0; i < list->count(); ++i)
      rows.push_back(list->item(i)->text().toStdString());
    return rows;
  }
  // Gives the current row's text, or an empty string when the list has no current row.
  static std::string Selected(QListWidget* list) {
    return list->currentItem() ? list->currentItem()->text().toStdString() : std::string();
  }
  // The cast is unchecked, so the dialog must really be a LoginDialog. click() does nothing on a
  // disabled button, in which case the dialog simply stays as it was.
  static void Press(QDialog& dialog, int id) {
    QPushButton* button = static_cast<LoginDialog&>(dialog).button(id);
    ASSERT_NE(button, nullptr);
    button->click();
  }
  // This and the page steps below cast without a check as well. Their place in the queue has to
  // match the order in which the pages appear, or a step treats one page class as another.
  static void Next(QDialog& page) { static_cast<NewPlayerPage&>(page).nextButton()->click(); }
  static void Back(QDialog& page) { static_cast<NewPlayerPage&>(page).backButton()->click(); }
  static Step TypeName(const std::string& name) {
    return [name](QDialog& page) {
      static_cast<NewPlayerNamePage&>(page).nameEdit()->setText(QString::fromStdString(name));
      Next(page);
    };
  }
  // The number is the button's id in the page's group. The age page and the knowledge page share
  // one class, so the same helper serves both: the first Choose in a script is the age, the second
  // the level.
  static Step Choose(int choice) {
    return [choice](QDialog& page) {
      static_cast<NewPlayerChoicePage&>(page).choices()->button(choice)->click();
      Next(page);
    };
  }
  static Step TypeRating(const std::string& text) {
    return [text](QDialog& page) {
      static_cast<NewPlayerRatingPage&>(page).ratingEdit()->setText(QString::fromStdString(text));
      Next(page);
    };
  }

  std::deque<Step> steps;
  // Answers for the coming message boxes, used up one per box from the front.
  std::deque<int> answers;
  std::vector<std::string> boxes;  // line breaks as "\n"
  int quits = 0;
  std::vector<std::string> sounds;
  std::vector<float> volumes;
  std::vector<int> recommender;
  std::vector<std::pair<int, int>> panels;
};

TEST(StartingRating, FollowsAgeAndKnowledge) {
  // The row is the age class and the column the knowledge level. Class 2 with level 2 gives 900
  // and class 4 with level 0 gives 300, the two values the wizard test below also expects to find
  // in the stored records.
  const int expected[5][3] = {
      {600, 900, 1200}, {450, 750, 1050}, {400, 700, 900}, {350, 500, 750}, {300, 450, 600}};
  for (int age = 0; age < 5; ++age) {
    for (int level = 0; level < 3; ++level) {
      NewPlayerAnswers answers;
      answers.ageClass = age;
      answers.knowledgeLevel = level;
      StartingRatingFor(answers);
      EXPECT_EQ(answers.rating, expected[age][level]) << age << " " << level;
    }
  }
  // An official rating is asked for instead; the table leaves it alone.
  NewPlayerAnswers rated;
  // 2150 does not occur in the table, so a rating overwritten by a table value would show.
  rated.knowledgeLevel = 3;
  rated.rating = 2150;
  StartingRatingFor(rated);
  EXPECT_EQ(rated.rating, 2150);
}

TEST_F(LoginTest, ButtonsFollowTheListAndWhoIsLoggedIn) {
  struct Case {
    const char* who;  // "" nobody at all
    bool beginner;
    bool withUsers;
    const char* cancelText;
  };
  // The cases share one program folder and build on each other, so their order matters. The case
  // with nobody logged in must come first, and Anna, made for the third case, stays in the folder
  // for the last two.
  const Case cases[] = {
      {"", false, false, "Quit"},       {"no user", false, false, "Quit"},
      {"no user", false, true, "Quit"}, {"Anna", false, true, "Cancel"},
      {"Anna", true, true, "Quit"},
  };
  // This player exists from the start, yet the first two cases expect an empty list: the player
  // that stands for nobody is not offered for login.
  MakePlayer(kNoUserName);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.who) + (c.beginner ? " beginner" : ""));
    if (c.withUsers && !UserExists("Anna")) MakePlayer("Anna");
    if (*c.who != '\0' && CurrentUserName() != c.who) LogIn(c.who);
    SetBeginnerMode(c.beginner);
    // A dialog built directly shows the users of the last scan, so the scan has to follow
    // MakePlayer. Tests that go through RunLoginDialog need no scan of their own.
    ScanLoginUsers();
    LoginDialog dialog(nullptr);
    EXPECT_EQ(dialog.list()->count() > 0, c.withUsers);
    EXPECT_EQ(dialog.button(kLoginButton)->isEnabled(), c.withUsers);
    EXPECT_EQ(dialog.button(kDeletePlayerButton)->isEnabled(), c.withUsers);
    EXPECT_TRUE(dialog.button(kNewPlayerButton)->isEnabled());
    EXPECT_EQ(dialog.button(kLoginCancelButton)->text().toStdString(), c.cancelText);
    // The Cancel button is for a logged-in player, Quit for nobody at all.
    EXPECT_EQ(dialog.button(kLoginCancelButton)->isVisibleTo(&dialog), *c.who != '\0');
    // The dialog is never shown, so isVisible() would be false for both buttons. isVisibleTo()
    // asks whether the button would appear if the dialog did.
    EXPECT_EQ(dialog.button(kLoginQuitButton)->isVisibleTo(&dialog), *c.who == '\0');
  }
}

TEST_F(LoginTest, ListIsInByteOrderAndPreselectsWhoPlays) {
  for (const char* name : {"bob", "Anna", "Zed", "Carl"})
    MakePlayer(name);
  ScanLoginUsers();
  {
    LoginDialog dialog(nullptr);
    // Byte order puts capitals before small letters: 'Z' is 0x5A and 'b' is 0x62, so "bob" comes
    // last, where an order that ignored case would put it second.
    EXPECT_EQ(Rows(dialog.list()), (std::vector<std::string>{"Anna", "Carl", "Zed", "bob"}));
    EXPECT_EQ(Selected(dialog.list()), "Anna");  // nobody, no last user: the first
  }
  TheAppSettings()->lastUser = "Zed";
  {
    LoginDialog dialog(nullptr);
    EXPECT_EQ(Selected(dialog.list()), "Zed");
  }
  LogIn("bob");
  {
    LoginDialog dialog(nullptr);
    EXPECT_EQ(Selected(dialog.list()), "bob");
  }
}

TEST_F(LoginTest, LoginSwitchesThePlayerAndStartsABeginner) {
  LogInNobody();
  MakePlayer("Anna");
  MakePlayer("Nina", /*newToChess=*/true);
  // The temporary voice files live in the user's cache folder.
  const std::string cache = Path("cache/");
  const std::string data = Path("Data/");
  std::filesystem::create_directories(cache);
  SetVoiceStreamFolder(Path("cache"));
  // Only the first two names have both the "stream_" start and the ".wav" ending, compared without
  // regard to case. The other two lack one of them each and must survive the login.
  for (const char* name : {"stream_1.wav", "STREAM_2.WAV", "keep.wav", "stream_3.txt"})
    PutFile(cache + name, "x");
  PutFile(data + "stream_9.wav", "x");

  steps.push_back([](QDialog& dialog) {
    auto& login = static_cast<LoginDialog&>(dialog);
    // Row 1 is Nina, since the list holds just Anna and Nina.
    login.list()->setCurrentRow(1);
    Press(dialog, kLoginButton);
  });
  // 1 means that a player was logged in. Leaving the dialog in another way gives the button's id
  // or kDialogClosed, as the next test shows.
  EXPECT_EQ(RunLoginDialog(nullptr), 1);
  EXPECT_EQ(CurrentUserName(), "Nina");
  EXPECT_EQ(BeginnerMode(), 1);
  EXPECT_EQ(recommender, std::vector<int>{1});
  EXPECT_EQ(panels, (std::vector<std::pair<int, int>>{{4, 1}}));
  // The first login of the session is greeted.
  ASSERT_EQ(sounds.size(), 1u);
  EXPECT_EQ(sounds[0], Path("Data/Wav/MenuStart.wav"));  // "DATA" found as "Data"
  EXPECT_FLOAT_EQ(volumes[0], 0.5f);
  // The temporary voice files are gone, nothing else; the data folder is
  // none of theirs.
  SetVoiceStreamFolder("");
  EXPECT_FALSE(PathExists(cache + "stream_1.wav"));
  EXPECT_FALSE(PathExists(cache + "STREAM_2.WAV"));
  EXPECT_TRUE(PathExists(cache + "keep.wav"));
  EXPECT_TRUE(PathExists(cache + "stream_3.txt"));
  EXPECT_TRUE(PathExists(data + "stream_9.wav"));
  EXPECT_TRUE(LoginUsers().empty());  // freed with the dialog

  // A player who is not a beginner turns beginner mode off; no greeting now.
  steps.push_back([](QDialog& dialog) {
    static_cast<LoginDialog&>(dialog).list()->setCurrentRow(0);
    Press(dialog, kLoginButton);
  });
  EXPECT_EQ(RunLoginDialog(nullptr), 1);
  EXPECT_EQ(CurrentUserName(), "Anna");
  EXPECT_EQ(BeginnerMode(), 0);
  // The count is still 1 from the first login, so the second one played nothing.
  EXPECT_EQ(sounds.size(), 1u);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(LoginTest, LeavingWithoutLoginQuitsOnlyForNobodyOrABeginner) {
  MakePlayer("Anna");
  LogIn("Anna");
  // A real player just closes the dialog.
  steps.push_back([](QDialog& dialog) { Press(dialog, kLoginCancelButton); });
  EXPECT_EQ(RunLoginDialog(nullptr), kLoginCancelButton);
  steps.push_back([](QDialog& dialog) { dialog.reject(); });
  EXPECT_EQ(RunLoginDialog(nullptr), kDialogClosed);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(quits, 0);

  // A beginner is asked; No keeps the dialog, Yes quits the program.
  SetBeginnerMode(1);
  bool stayed = false;
  // The answers are queued inside the step. The first press gets No and returns with the dialog
  // still open, which is noted while the dialog is alive; the second gets Yes and ends it. The
  // locals captured by reference outlive the step because it runs within the RunLoginDialog call
  // below.
  steps.push_back([&](QDialog& dialog) {
    answers = {kIdNo, kIdYes};
    Press(dialog, kLoginCancelButton);
    stayed = dialog.isVisible();
    Press(dialog, kLoginCancelButton);
  });
  EXPECT_EQ(RunLoginDialog(nullptr), kLoginCancelButton);
  EXPECT_TRUE(stayed);
  EXPECT_EQ(boxes, (std::vector<std::string>{"Exit Now?", "Exit Now?"}));
  EXPECT_EQ(quits, 1);
  EXPECT_TRUE(sounds.empty());
}

TEST_F(LoginTest, NobodyClosingTheDialogIsAskedToQuit) {
  LogInNobody();
  // reject() is what Escape and the window's close button lead to in a QDialog. No answer is
  // queued, so the box is answered with Yes.
  steps.push_back([](QDialog& dialog) { dialog.reject(); });
  EXPECT_EQ(RunLoginDialog(nullptr), kDialogClosed);
  EXPECT_EQ(boxes, std::vector<std::string>{"Exit Now?"});
  EXPECT_EQ(quits, 1);
  EXPECT_EQ(CurrentUserName(), "no user");  // the quit service logs off, not the dialog
}

TEST_F(LoginTest, DeletePlayerAsksRefusesTheLoggedInAndClearsLastUser) {
  for (const char* name : {"Anna", "Bob", "Carl"})
    MakePlayer(name);
  LogIn("Anna");
  const std::string ini = Path("qv.ini");
  // The small "c" differs from the player's folder on purpose: clearing the entry must find the
  // name whatever its case.
  WriteProfileString(ini, "settings", "LastUser", "carl");
  ScanLoginUsers();
  LoginDialog dialog(nullptr);
  QListWidget* list = dialog.list();

  // The logged-in player cannot go.
  list->setCurrentRow(0);
  Press(dialog, kDeletePlayerButton);
  EXPECT_EQ(boxes.back(), LoadText(1081));
  EXPECT_TRUE(PathExists(Path("Data/Users/Anna/Anna.usr")));

  // No keeps the player.
  list->setCurrentRow(2);
  // One No is queued for this press only. The next press finds the queue empty and so gets the
  // default Yes.
  answers = {kIdNo};
  Press(dialog, kDeletePlayerButton);
  EXPECT_EQ(boxes.back(), "Are you sure you want to delete all records for user Carl?");
  EXPECT_TRUE(PathExists(Path("Data/Users/Carl")));

  // Yes removes the last entry; LastUser named it (in another case) and is cleared;
  // the selection moves to the new last entry.
  Press(dialog, kDeletePlayerButton);
  EXPECT_FALSE(PathExists(Path("Data/Users/Carl")));
  EXPECT_EQ(Rows(list), (std::vector<std::string>{"Anna", "Bob"}));
  EXPECT_EQ(list->currentRow(), 1);
  // "?" would come back for a missing key, so the empty string shows that the key is still there
  // with its value cleared.
  EXPECT_EQ(GetProfileString(ini, "settings", "LastUser", "?"), "");

  // Deleting another player leaves LastUser alone.
  WriteProfileString(ini, "settings", "LastUser", "Anna");
  // No row is set here: the deletion before moved the selection to row 1, which is Bob.
  Press(dialog, kDeletePlayerButton);
  EXPECT_FALSE(PathExists(Path("Data/Users/Bob")));
  EXPECT_EQ(GetProfileString(ini, "settings", "LastUser", "?"), "Anna");
  EXPECT_EQ(Rows(list), std::vector<std::string>{"Anna"});
  EXPECT_TRUE(dialog.button(kDeletePlayerButton)->isEnabled());
}

TEST_F(LoginTest, FailuresKeepTheDialogOrPageOpenWithTheirComplaint) {
  MakePlayer("Anna");
  MakePlayer("Bob");
  LogIn("Anna");
  // Anna's record cannot be written: the switch fails, Anna stays, and the
  // dialog says so instead of reporting a login.
  const std::string usr = Path("Data/Users/Anna/Anna.usr");
  ::unlink(usr.c_str());
  ::mkdir(usr.c_str(), 0755);
  // A folder now stands where the record file belongs. Opening it for writing fails even for root,
  // which taking away write permission would not guarantee.
  ScanLoginUsers();
  {
    LoginDialog dialog(nullptr);
    // A marker value that the checks below expect to find again. The result starts at 0, which is
    // also QDialog::Rejected, so without the marker a dialog that closed could look like one that
    // stayed open. Later tests use -5 in the same way.
    dialog.setResult(-5);
    // Anna's record is not a file now, so Bob is the one entry.
    ASSERT_EQ(Rows(dialog.list()), std::vector<std::string>{"Bob"});
    EXPECT_EQ(Selected(dialog.list()), "Bob");
    Press(dialog, kLoginButton);
    EXPECT_EQ(dialog.result(), -5);
    EXPECT_EQ(CurrentUserName(), "Anna");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].starts_with(LoadText(305) + " ")) << boxes[0];
  }
  ::rmdir(usr.c_str());

  // A player of the same name made meanwhile: the summary page names the reason.
  boxes.clear();
  NewPlayerAnswers answers;
  answers.name = "Cleo";
  NewPlayerSummaryPage page(nullptr, answers);
  // The player is made after the page was built, so the name was still free when the answers were
  // given. It differs only in case, and creating "Cleo" must fail all the same.
  MakePlayer("cleo");
  page.setResult(-5);
  page.nextButton()->click();
  EXPECT_EQ(page.result(), -5);
  EXPECT_EQ(boxes, std::vector<std::string>{LoadText(1080)});
  EXPECT_EQ(PendingLoginName(), "");
}

// Each text is typed into a fresh page with fresh answers, so no case sees the result of another.
// Blanks at both ends are removed before the name is judged and stored; a refused name leaves the
// answers empty and the page open.
TEST_F(LoginTest, NamePageRefusesNamesThatCannotBeFolders) {
  MakePlayer("Bob");
  MakePlayer(kNoUserName);
  struct Case {
    std::string typed;
    std::string complaint;  // "" accepted
    std::string stored;
  };
  // The accepted "Bobby" next to the refused "BOB" shows that the whole name is compared, not its
  // beginning, and that case does not count. The complaints that quote the name show it as typed,
  // without the outer blanks.
  const std::vector<Case> cases = {
      {"", LoadText(1083), ""},
      {"   ", LoadText(1083), ""},
      {"a", "The Player Name must be at least 2 characters long. Please choose a longer one.", ""},
      {" \xC3\xA9 ", LoadText(59944), ""},  // one letter of two bytes
      {"BOB", "This player name already exists. Please choose a different name.", ""},
      // The name that stands for nobody is refused as such, not as a player that exists.
      {"No User",
       "'No User' is the name the program uses while nobody is logged in, so no player can "
       "have it.\r\nPlease enter a different player name.",
       ""},
      {"  no user ",
       "'no user' is the name the program uses while nobody is logged in, so no player can "
       "have it.\r\nPlease enter a different player name.",
       ""},
      {"a/b", LoadText(1085), ""},
      {"a\\b", LoadText(1085), ""},
      {"..", LoadText(1086), ""},
      {".hidden", LoadText(1086), ""},
      {" .x", LoadText(1086), ""},  // judged after the blanks are gone
      {"tab\there", LoadText(1085), ""},
      {"bell\x07", LoadText(1085), ""},
      {" CON ", "'CON' is a reserved device name.\r\nPlease choose another name.", ""},
      {"  Ann Lee  ", "", "Ann Lee"},
      {"Bobby", "", "Bobby"},
  };
  ScanLoginUsers();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    boxes.clear();
    NewPlayerAnswers answers;
    NewPlayerNamePage page(nullptr, answers);
    page.nameEdit()->setText(QString::fromStdString(c.typed));
    page.setResult(-5);
    page.nextButton()->click();
    if (c.complaint.empty()) {
      EXPECT_TRUE(boxes.empty()) << boxes.front();
      EXPECT_EQ(page.result(), kPageNext);
      EXPECT_EQ(answers.name, c.stored);
    } else {
      std::string expected = c.complaint;
      // The observer has already dropped the carriage returns from the recorded text, so the
      // expected text must lose them too.
      std::erase(expected, '\r');
      EXPECT_EQ(boxes, std::vector<std::string>{expected});
      EXPECT_EQ(page.result(), -5);  // the page stays
      EXPECT_EQ(answers.name, "");
    }
  }
  // The field takes 15 characters and shows the name already given.
  NewPlayerAnswers answers;
  answers.name = "Kept";
  NewPlayerNamePage page(nullptr, answers);
  EXPECT_EQ(page.nameEdit()->text().toStdString(), "Kept");
  EXPECT_EQ(page.nameEdit()->maxLength(), 15);
  EXPECT_EQ(page.backButton(), nullptr);
}

TEST_F(LoginTest, NamePageStartsInTheFieldAndSaysWhenANameIsTooLong) {
  NewPlayerAnswers answers;
  NewPlayerNamePage page(nullptr, answers);
  // show() triggers the observer, which needs a step even though this one does nothing; an empty
  // queue would fail the test and close the page.
  steps.push_back([](QDialog&) {});  // shown, and left open
  page.show();
  page.activateWindow();
  // A widget gets the application's focus only once its window is active, so the focus check has
  // to wait for that.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
  EXPECT_EQ(QApplication::focusWidget(), page.nameEdit());
  EXPECT_EQ(page.limitNote()->text().toStdString(), "At most 15 characters.");
  EXPECT_FALSE(page.limitReached());

  // Fifteen characters fit without a word.
  QTest::keyClicks(page.nameEdit(), "Zoe Anderson-Lo");
  EXPECT_FALSE(page.limitReached());
  // One more is refused, and the page says so.
  QTest::keyClicks(page.nameEdit(), "n");
  EXPECT_EQ(page.nameEdit()->text().toStdString(), "Zoe Anderson-Lo");
  EXPECT_TRUE(page.limitReached());
  EXPECT_NE(page.limitNote()->text().toStdString().find("at most 15 characters"),
            std::string::npos);
  // Shorter again, the warning goes.
  QTest::keyClick(page.nameEdit(), Qt::Key_Backspace);
  EXPECT_FALSE(page.limitReached());

  // So is a paste that does not fit.
  NewPlayerNamePage pasted(nullptr, answers);
  // The text has 20 characters and the field keeps the first 15, "Maximilian Alex". The cut itself
  // must raise the warning, although no key was refused.
  QApplication::clipboard()->setText(QStringLiteral("Maximilian Alexander"));
  pasted.nameEdit()->paste();
  EXPECT_EQ(pasted.nameEdit()->text().toStdString(), "Maximilian Alex");
  EXPECT_TRUE(pasted.limitReached());
}

TEST_F(LoginTest, WizardPagesComeUpAsOneWindowWithTheWholeTitle) {
  QWidget owner;
  owner.setGeometry(100, 100, 800, 600);
  struct Seen {
    QSize size;
    QPoint position;
    int titleWidth;
  };
  std::vector<Seen> seen;
  // Wraps a step so that size, position and title width are noted before the step runs. The first
  // entry therefore holds the place where the page came up, not the one it is moved to. The step
  // is captured by value because the wrapper outlives this call.
  auto note = [&seen](Step step) {
    return [&seen, step](QDialog& page) {
      seen.push_back({page.size(), page.pos(), TitleFitWidth(&page)});
      step(page);
    };
  };
  const QPoint moved(140, 90);
  // Level 3 puts the rating page between knowledge and avatar, which makes six pages: name, age,
  // knowledge, rating, avatar, summary.
  steps = {note([&](QDialog& page) {
             // The person moves the first page; the others follow it there.
             page.move(moved);
             TypeName("Carol")(page);
           }),
           note(Choose(2)),
           note(Choose(3)),
           note(TypeRating("1800")),
           note(Next),
           note(Next)};
  EXPECT_EQ(RunNewPlayerWizard(&owner), 1);
  ASSERT_EQ(seen.size(), 6u);
  for (std::size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(seen[i].size, seen[0].size);
    EXPECT_GE(seen[i].size.width(), seen[i].titleWidth);
    if (i > 0) {
      EXPECT_EQ(seen[i].position, moved);
    }
  }
  // The first page stands in the middle of its owner.
  const QRect ownerArea = owner.frameGeometry();
  // pos() includes the window frame while size() does not, and halving rounds down, so the centres
  // are compared within 2 pixels.
  EXPECT_NEAR(seen[0].position.x() + seen[0].size.width() / 2, ownerArea.center().x(), 2);
}

TEST_F(LoginTest, RatingPageTakes300To3000) {
  NewPlayerAnswers answers;
  NewPlayerRatingPage page(nullptr, answers);
  EXPECT_EQ(page.ratingEdit()->text().toStdString(), "1500");
  // 299 and 3001 lie just outside the range. Empty text, letters and a negative number get the
  // same complaint as a number out of range, and none of them reaches the answers.
  for (const char* bad : {"250", "299", "3001", "", "abc", "-400"}) {
    SCOPED_TRACE(bad);
    boxes.clear();
    page.setResult(-5);
    page.ratingEdit()->setText(bad);
    page.nextButton()->click();
    EXPECT_EQ(boxes, std::vector<std::string>{"Your rating must start between 300 and 3000."});
    EXPECT_EQ(page.result(), -5);
    EXPECT_EQ(answers.rating, 1500);
  }
  // Back keeps only a value in range.
  page.ratingEdit()->setText("250");
  // Back closes the page even with 250 in the field, where Next would refuse. The value is dropped
  // and the earlier 1500 stays.
  page.backButton()->click();
  EXPECT_EQ(answers.rating, 1500);
  EXPECT_EQ(page.result(), kPageBack);
  page.ratingEdit()->setText("1800");
  page.backButton()->click();
  EXPECT_EQ(answers.rating, 1800);
  page.ratingEdit()->setText("3000");
  page.nextButton()->click();
  EXPECT_EQ(page.result(), kPageNext);
  EXPECT_EQ(answers.rating, 3000);
}

TEST_F(LoginTest, WizardCreatesThePlayerWithTheTableRating) {
  // "12 to 14" who plays regularly starts at 900 and is logged in by the dialog.
  steps = {TypeName("Carol"), Choose(2), Choose(2), Next, Next};
  EXPECT_EQ(RunNewPlayerWizard(nullptr), 1);
  UserRecord record;
  ASSERT_EQ(LoadUserRecord("Carol", record), 0);
  EXPECT_EQ(record.overallRating, 900);
  EXPECT_EQ(record.guidedTutorials, 0);
  // The wizard creates the player but does not switch to it; it leaves the name here for the login
  // dialog to use.
  EXPECT_EQ(PendingLoginName(), "Carol");
  EXPECT_EQ(BeginnerMode(), 0);

  // Completely new to chess, under 9, logged in: a beginner at 300.
  steps = {TypeName("Tim"), Choose(4), Choose(0), Next, Next};
  EXPECT_EQ(RunNewPlayerWizard(nullptr), 1);
  ASSERT_EQ(LoadUserRecord("Tim", record), 0);
  EXPECT_EQ(record.overallRating, 300);
  EXPECT_EQ(record.guidedTutorials, 1);
  EXPECT_EQ(BeginnerMode(), 1);

  // Not logged in: no pending name, beginner mode untouched.
  SetBeginnerMode(0);
  steps = {TypeName("Una"), Choose(4), Choose(0), Next, [](QDialog& page) {
             static_cast<NewPlayerSummaryPage&>(page).logInBox()->setChecked(false);
             Next(page);
           }};
  EXPECT_EQ(RunNewPlayerWizard(nullptr), 1);
  // The run before left "Tim" pending, so this also checks that a new run does not keep an old
  // name.
  EXPECT_EQ(PendingLoginName(), "");
  EXPECT_EQ(BeginnerMode(), 0);
  EXPECT_TRUE(UserExists("Una"));
  EXPECT_TRUE(boxes.empty());
}

TEST_F(LoginTest, WizardWalksBackAndForthThroughTheOfficialRating) {
  std::vector<std::string> pages;
  // Notes the page's class name on arrival, then runs the step. A page that refuses Next and stays
  // open adds no second entry, as the step goes on with the same page.
  auto seen = [&](Step step) {
    return [&pages, step](QDialog& page) {
      pages.emplace_back(page.metaObject()->className());
      step(page);
    };
  };
  std::string summary;
  steps = {
      seen(TypeName("Dora")),
      seen([](QDialog& page) {  // age -> name keeps the age; the name is shown again
        static_cast<NewPlayerChoicePage&>(page).choices()->button(1)->click();
        Back(page);
      }),
      seen([](QDialog& page) {
        EXPECT_EQ(static_cast<NewPlayerNamePage&>(page).nameEdit()->text().toStdString(), "Dora");
        Next(page);
      }),
      seen([](QDialog& page) {  // the age given before is still chosen
        EXPECT_EQ(static_cast<NewPlayerChoicePage&>(page).choices()->checkedId(), 1);
        Next(page);
      }),
      seen(Choose(3)),
      seen([](QDialog& page) {  // 250 is refused and the page stays
        auto& rating = static_cast<NewPlayerRatingPage&>(page);
        rating.ratingEdit()->setText("250");
        Next(page);
        EXPECT_TRUE(page.isVisible());
        rating.ratingEdit()->setText("2100");
        Next(page);
      }),
      seen(Back),  // avatar -> rating after level 3
      seen(Next),
      seen(Next),
      seen([&summary](QDialog& page) {
        // Joining the labels with "|" lets the search below check that the two lines stand next to
        // each other and in this order.
        for (QLabel* label : page.findChildren<QLabel*>())
          summary += label->text().toStdString() + "|";
        Next(page);
      }),
  };
  EXPECT_EQ(RunNewPlayerWizard(nullptr), 1);
  // The age and knowledge pages share a class, so two choice pages in a row are the walk from one
  // to the other. The names include the namespace, as the meta object reports them.
  EXPECT_EQ(pages,
            (std::vector<std::string>{"qv::NewPlayerNamePage", "qv::NewPlayerChoicePage",
                                      "qv::NewPlayerNamePage", "qv::NewPlayerChoicePage",
                                      "qv::NewPlayerChoicePage", "qv::NewPlayerRatingPage",
                                      "qv::NewPlayerAvatarPage", "qv::NewPlayerRatingPage",
                                      "qv::NewPlayerAvatarPage", "qv::NewPlayerSummaryPage"}));
  EXPECT_EQ(boxes, std::vector<std::string>{LoadText(169)});
  EXPECT_NE(summary.find("Your Player ID is Dora.|Your rating is 2100.|"), std::string::npos)
      << summary;
  UserRecord record;
  ASSERT_EQ(LoadUserRecord("Dora", record), 0);
  EXPECT_EQ(record.overallRating, 2100);
}

TEST_F(LoginTest, ClosingAnyPageCreatesNothing) {
  const std::vector<Step> route = {TypeName("Eve"),    Choose(0), Choose(3),
                                   TypeRating("1600"), Next,      Next};
  for (std::size_t closeAt = 0; closeAt < route.size(); ++closeAt) {
    SCOPED_TRACE(closeAt);
    // Plays the first closeAt steps of the route and then closes the page that follows. 0 closes
    // the name page and 5 the summary, where all the answers are already given, so the six rounds
    // cover the six pages.
    steps.assign(route.begin(), route.begin() + static_cast<std::ptrdiff_t>(closeAt));
    steps.push_back([](QDialog& page) { page.reject(); });
    EXPECT_EQ(RunNewPlayerWizard(nullptr), 0);
    EXPECT_FALSE(PathExists(Path("Data/Users/Eve")));
    EXPECT_EQ(PendingLoginName(), "");
  }
}

TEST_F(LoginTest, NewPlayerFromTheDialogLogsTheNewPlayerIn) {
  LogInNobody();
  MakePlayer("Zoe");
  // The first step's click runs the whole wizard before it returns, so the page steps behind it
  // are used up while that step is still active. The login dialog then ends by itself and needs no
  // further step.
  steps = {[](QDialog& dialog) { Press(dialog, kNewPlayerButton); },
           TypeName("Abe"),
           Choose(0),
           Choose(0),
           Next,
           Next};
  EXPECT_EQ(RunLoginDialog(nullptr), 1);
  EXPECT_EQ(CurrentUserName(), "Abe");
  EXPECT_EQ(BeginnerMode(), 1);  // new to chess
  EXPECT_EQ(panels, (std::vector<std::pair<int, int>>{{4, 1}}));
  EXPECT_EQ(sounds.size(), 1u);

  // Created without logging in: the dialog stays with the new player listed.
  std::vector<std::string> rows;
  // The rows are read after the click has returned, when the wizard is over and the list has been
  // refilled. The page steps queued behind this one run in the middle of it.
  steps = {[&](QDialog& dialog) {
             Press(dialog, kNewPlayerButton);
             rows = Rows(static_cast<LoginDialog&>(dialog).list());
             Press(dialog, kLoginCancelButton);
           },
           TypeName("Ben"),
           Choose(0),
           Choose(1),
           Next,
           [](QDialog& page) {
             static_cast<NewPlayerSummaryPage&>(page).logInBox()->setChecked(false);
             Next(page);
           }};
  // Abe's login turned beginner mode on. Left on, Cancel would ask whether to quit instead of just
  // closing the dialog.
  SetBeginnerMode(0);
  EXPECT_EQ(RunLoginDialog(nullptr), kLoginCancelButton);
  EXPECT_EQ(rows, (std::vector<std::string>{"Abe", "Ben", "Zoe"}));
  EXPECT_EQ(CurrentUserName(), "Abe");
}

// A bitmap file: 40-byte header, bottom-up rows; the pixel at (0, 0) from the
// top is red, every other one grey.
std::string Bitmap(int width, int height, int bits) {
  // Writes the lowest byte first, as bitmap headers need it: 54 in four bytes becomes 36 00 00 00
  // in hex.
  auto put = [](std::string& out, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i)
      out += static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  // Rows are padded to a multiple of 4 bytes. At 24 bits a width of 76 gives 228 bytes and needs
  // no padding, 75 gives 225 and is padded to 228; at 8 bits a width of 76 stays 76.
  const int stride = (width * bits / 8 + 3) / 4 * 4;
  const int palette = bits == 8 ? 1024 : 0;
  std::string bmp = "BM";
  // The pixels start after 14 bytes of file header, 40 of info header and the palette, if there is
  // one. For 76 by 97 at 24 bits the file has 54 + 228 * 97 = 22170 bytes.
  put(bmp, static_cast<std::uint32_t>(54 + palette + stride * height), 4);
  put(bmp, 0, 4);
  put(bmp, static_cast<std::uint32_t>(54 + palette), 4);
  put(bmp, 40, 4);
  put(bmp, static_cast<std::uint32_t>(width), 4);
  put(bmp, static_cast<std::uint32_t>(height), 4);
  put(bmp, 1, 2);
  put(bmp, static_cast<std::uint32_t>(bits), 2);
  // The six remaining header fields stay zero. For the compression field that means plain,
  // uncompressed rows, for which the image size may be zero as well.
  for (int i = 0; i < 6; ++i)
    put(bmp, 0, 4);
  bmp += std::string(static_cast<std::size_t>(palette), '\0');
  for (int row = 0; row < height; ++row) {
    std::string line(static_cast<std::size_t>(stride), '\x80');
    // The last row written is the top one, because a positive height stores rows from the bottom
    // up. A pixel's bytes are blue, green, red, so 00 00 FF is red. The length 3 is given because
    // a string built from the bare literal would end at its first zero byte.
    if (row == height - 1 && bits == 24) line.replace(0, 3, std::string("\0\0\xFF", 3));
    bmp += line;
  }
  return bmp;
}

TEST_F(LoginTest, AvatarPageListsTheIniAndPreviewsOnlyTrueAvatars) {
  ::mkdir(Path("Data/Avatars").c_str(), 0755);
  PutFile(Path("Data/Avatars/Avatars.ini"),
          "[Avatars]\n1=Good\n2=Small\n5=Grey\n7=../Users/x\n200=Far\n");
  PutFile(Path("Data/Avatars/Good.bmp"), Bitmap(76, 97, 24));
  PutFile(Path("Data/Avatars/Small.bmp"), Bitmap(75, 97, 24));
  PutFile(Path("Data/Avatars/Grey.bmp"), Bitmap(76, 97, 8));
  // This picture has the right size and depth, so the entry "../Users/x" can only be refused for
  // its path, not because the file is absent or wrong.
  PutFile(Path("Data/Users/x.bmp"), Bitmap(76, 97, 24));

  const QImage picture = ReadAvatarPicture(Path("Data/Avatars/Good.bmp"));
  ASSERT_FALSE(picture.isNull());
  EXPECT_EQ(picture.pixelColor(0, 0), QColor(255, 0, 0));  // rows are stored bottom-up
  EXPECT_EQ(picture.pixelColor(0, 96), QColor(128, 128, 128));
  std::string cut = Bitmap(76, 97, 24);
  // One byte short is enough to be refused: the reader must find the pixel data complete.
  cut.resize(cut.size() - 1);
  PutFile(Path("Data/Avatars/Cut.bmp"), cut);
  EXPECT_TRUE(ReadAvatarPicture(Path("Data/Avatars/Cut.bmp")).isNull());

  NewPlayerAnswers answers;
  // Keys are the numbers in the ini, not rows: key 5 belongs to "Grey" in row 2, which the page
  // must select.
  answers.avatarKey = 5;
  NewPlayerAvatarPage page(nullptr, answers);
  QListWidget* list = page.avatarList();
  EXPECT_EQ(Rows(list), (std::vector<std::string>{"Good", "Small", "Grey", "../Users/x"}));
  // The choice is made among pictures: each entry shows its avatar, or black
  // where there is no true one.
  EXPECT_EQ(list->viewMode(), QListView::IconMode);
  // Asks for the icon at the avatar's own size so that no scaling blends the single red pixel at
  // (0, 0) with its grey neighbours. The mode matters because Qt normally tints an icon drawn as
  // selected.
  auto pixel = [list](int row, QIcon::Mode mode = QIcon::Normal) {
    const QIcon icon = list->item(row)->icon();
    return icon.pixmap(QSize(76, 97), mode).toImage().pixelColor(0, 0);
  };
  EXPECT_EQ(pixel(0), QColor(255, 0, 0));
  EXPECT_EQ(pixel(0, QIcon::Selected), QColor(255, 0, 0));  // chosen, in its own colours
  for (int row : {1, 2, 3})
    EXPECT_EQ(pixel(row), QColor(Qt::black)) << row;
  EXPECT_EQ(list->currentRow(), 2);
  EXPECT_FALSE(page.previewShown());  // 8 bits per pixel
  list->setCurrentRow(1);
  EXPECT_FALSE(page.previewShown());  // 75 pixels wide
  list->setCurrentRow(3);
  EXPECT_FALSE(page.previewShown());  // a path, not a name
  list->setCurrentRow(0);
  EXPECT_TRUE(page.previewShown());
  // The preview is 2 pixels larger than the 76 by 97 picture each way.
  EXPECT_EQ(page.preview()->size(), QSize(78, 99));
  EXPECT_FALSE(page.loadButton()->isEnabled());  // no import service
  page.nextButton()->click();
  EXPECT_EQ(answers.avatarKey, 1);

  // A key that is not listed selects the first entry; Back stores the key too.
  answers.avatarKey = 3;
  NewPlayerAvatarPage other(nullptr, answers);
  EXPECT_EQ(other.avatarList()->currentRow(), 0);
  other.avatarList()->setCurrentRow(2);
  other.backButton()->click();
  EXPECT_EQ(answers.avatarKey, 5);

  // "&Load" refills the list and selects what was imported.
  TheLoginServices().importAvatar = [this](QWidget*) {
    // The new ini drops "Small" as well as adding "New", so a list that was merely appended to
    // would fail the check. The service returns the key 8, which is row 2 after the refill.
    PutFile(Path("Data/Avatars/Avatars.ini"), "[Avatars]\n1=Good\n5=Grey\n8=New\n");
    PutFile(Path("Data/Avatars/New.bmp"), Bitmap(76, 97, 24));
    return 8;
  };
  NewPlayerAvatarPage loading(nullptr, answers);
  ASSERT_TRUE(loading.loadButton()->isEnabled());
  loading.loadButton()->click();
  EXPECT_EQ(Rows(loading.avatarList()), (std::vector<std::string>{"Good", "Grey", "New"}));
  EXPECT_EQ(Selected(loading.avatarList()), "New");
  EXPECT_TRUE(loading.previewShown());
}

TEST_F(LoginTest, WithoutAvatarsThePlayerGetsNone) {
  NewPlayerAnswers answers;
  // This test writes no avatar ini, so the list is empty. Next then has no row to take a key from,
  // and the answers must end with 0.
  NewPlayerAvatarPage page(nullptr, answers);
  EXPECT_EQ(page.avatarList()->count(), 0);
  EXPECT_FALSE(page.previewShown());
  page.nextButton()->click();
  EXPECT_EQ(answers.avatarKey, 0);
}

}  // namespace
}  // namespace qv
