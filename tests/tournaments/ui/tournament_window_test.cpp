/*
 * Works the tournament window and its dialogs as a user would, by selecting rows, pressing for
 * results and reading widgets found by object name. The window shows the shared session: the
 * fixture connects the session's change callback to the window's refresh, so a tournament adopted
 * or decided through the session appears in the lists without further calls. A test that writes a
 * session field directly has to refresh by hand. Messages from the session and from the UI hooks
 * are gathered in one list, and hooks or prepared answers take the place of dialogs that would
 * wait for a person.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QWizard>
#include <filesystem>
#include <fstream>

#include "../../gui/qt_test_app.h"
#include "../tournament_test_support.h"
#include "gui/dialogs/file_dialog.h"
#include "tournaments/tournament_file.h"
#include "tournaments/ui/tournament_session.h"
#include "tournaments/ui/tournament_windows.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// Holds a real window without a parent, wired to a fresh session, and a folder of its own for the
// files.
class TournamentWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("qv_tourney_ui_" + std::to_string(getpid()));
    fs::create_directories(dir_);
    TheTournamentSession() = TournamentSession{};
    // The session and the UI hooks each have their own way to tell the user something. Both feed
    // the same list, so a test need not know which one spoke.
    TheTournamentSession().message = [this](const std::string& text) { messages_.push_back(text); };
    TheTournamentUiHooks() = TournamentUiHooks{};
    TheTournamentUiHooks().inform = [this](QWidget*, const QString& text) {
      messages_.push_back(text.toStdString());
    };
    window_ = std::make_unique<TournamentWindow>(nullptr);
    // Set only once the window exists, because the callback uses it without a check.
    TheTournamentSession().changed = [this] { window_->Refresh(); };
  }
  void TearDown() override {
    // The callback still points at the window after this, so the session is replaced at once,
    // before anything can report a change.
    window_.reset();
    TheTournamentSession() = TournamentSession{};
    fs::remove_all(dir_);
  }
  QPushButton* Button(const char* name) { return window_->findChild<QPushButton*>(name); }
  QTreeWidget* Schedule() { return window_->findChild<QTreeWidget*>("schedule"); }
  std::string Path(const char* name) { return (dir_ / name).string(); }

  fs::path dir_;
  std::vector<std::string> messages_;
  std::unique_ptr<TournamentWindow> window_;
};

TEST_F(TournamentWindowTest, RoundRobinOfFourDecidedByQuickResultsAddsUp) {
  ASSERT_TRUE(AdoptNewTournament(testing::Made(kRoundRobin, 4, 1), Path("club.QVT")));
  // Four entrants meeting once each make 4 * 3 / 2 = 6 games.
  ASSERT_EQ(Schedule()->topLevelItemCount(), 6);
  EXPECT_EQ(Button("select")->text(), "Watch");
  EXPECT_TRUE(Button("quickResult")->isEnabled());

  // The command acts on the selected row, so every game is selected before it is decided.
  for (int i = 0; i < 6; ++i) {
    window_->SelectPairing(i);
    window_->QuickResultSelected();
  }
  const Tournament& t = TheTournamentSession().tournament;
  EXPECT_EQ(t.record.gamesPlayed, 6);
  // Counted in tenths to stay in whole numbers. A decided game adds 10 and a draw 5 + 5, so six
  // games make 60 whichever way the results fall.
  int points = 0;
  for (const TournamentPlayer& p : t.players)
    points += p.wins * 10 + p.draws * 5;
  EXPECT_EQ(points, 60);
  EXPECT_FALSE(Button("quickResult")->isEnabled()) << "every game is decided";
  // Exactly one message: the first five results pass silently and the sixth ends the tournament.
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], "The tournament is over.");

  // Each result was saved: the file reads back the same tournament.
  Tournament loaded;
  // Starts as true so that the check below proves the load cleared it.
  bool hasGame = true;
  int ply = 0;
  ASSERT_EQ(LoadTournamentFile(Path("club.QVT"), loaded, nullptr, hasGame, ply), 0);
  EXPECT_EQ(loaded.pairings, t.pairings);
  EXPECT_FALSE(hasGame);

  // The caller owns the returned window; it has no parent to delete it.
  std::unique_ptr<QDialog> crosstable(MakeCrosstableWindow(nullptr));
  auto* table = crosstable->findChild<QTableWidget*>("results");
  ASSERT_EQ(table->rowCount(), 4);
  // One column stands before the opponents, so an entrant meets itself at column r + 1: row 0 at
  // column 1, row 3 at column 4.
  for (int r = 0; r < 4; ++r)
    EXPECT_EQ(table->item(r, r + 1)->text(), "XXX");
  window_->CopyReport();
  EXPECT_TRUE(QApplication::clipboard()->text().startsWith("Name"));
}

TEST_F(TournamentWindowTest, GamesWithTheUserArePlayedNotDecided) {
  ASSERT_TRUE(AdoptNewTournament(testing::Made(kRoundRobin, 3, 1, 1, 1), Path("mine.QVT")));
  // Rows of the schedule and pairings share one index, which is what lets row i be checked against
  // pairing i.
  for (int i = 0; i < Schedule()->topLevelItemCount(); ++i) {
    window_->SelectPairing(i);
    const TournamentPairing& p =
        TheTournamentSession().tournament.pairings[static_cast<std::size_t>(i)];
    // Entrant 1 is the user. Of the three games, two involve them and read "Play" with no quick
    // result; the game between 2 and 3 reads "Watch" and can be decided.
    const bool human = p.white == 1 || p.black == 1;
    EXPECT_EQ(Button("select")->text(), human ? "Play" : "Watch");
    EXPECT_EQ(Button("quickResult")->isEnabled(), !human);
  }
}

TEST_F(TournamentWindowTest, SwissScheduleGrowsRoundByRound) {
  ASSERT_TRUE(AdoptNewTournament(testing::Made(kSwiss, 6, 3), Path("swiss.QVT")));
  // Six entrants make three games a round, and only the first round can be paired before there are
  // results.
  EXPECT_EQ(Schedule()->topLevelItemCount(), 3);
  for (int i = 0; i < 3; ++i) {
    window_->SelectPairing(i);
    window_->QuickResultSelected();
  }
  // The third result completes the round and brings the next one: 3 + 3 = 6 rows.
  EXPECT_EQ(Schedule()->topLevelItemCount(), 6) << "the second round was paired";
  std::unique_ptr<QDialog> standings(MakeStandingsWindow(nullptr));
  EXPECT_EQ(standings->findChild<QTableWidget*>("results")->columnCount(), 8);
}

TEST_F(TournamentWindowTest, FailedLoadKeepsTheTournament) {
  ASSERT_TRUE(AdoptNewTournament(testing::Made(kRoundRobin, 4, 1), Path("keep.QVT")));
  // The file exists but its 300 bytes are no tournament, so the refusal comes from reading it. The
  // temporary stream closes at the end of the statement, which puts the bytes on disk before the
  // load.
  std::ofstream(Path("bad.QVT"), std::ios::binary) << std::string(300, 'x');
  TheTournamentUiHooks().askTournamentFile = [this](QWidget*) { return Path("bad.QVT"); };
  window_->LoadTournament();
  // Both the path and the entrants must be the old ones: a load that replaced either before
  // failing would leave a later save writing to the wrong file or the wrong data.
  EXPECT_EQ(TheTournamentSession().path, Path("keep.QVT"));
  EXPECT_EQ(TheTournamentSession().tournament.PlayerCount(), 4);
  ASSERT_FALSE(messages_.empty());
  EXPECT_NE(messages_.back().find("bad.QVT"), std::string::npos);
}

// Saving a new tournament and loading one go through the program's own file
// dialog, as every other file does: opened in the tournament folder, the
// saved name given its extension, and the dialogs' own folder left as it was.
TEST_F(TournamentWindowTest, TheTournamentFileDialogsAreTheProgramsOwn) {
  struct Seen {
    int mode, fileType;
    std::string folder;
  };
  std::vector<Seen> seen;
  // The folder is noted while a dialog is open, since it is expected to be back to its former
  // value afterwards.
  SetFileDialogObserver([&](FileDialog& dialog) {
    seen.push_back({dialog.Mode(), dialog.FileType(), FileDialogFolder()});
  });
  SetFileDialogFolder(dir_.string());
  // An answer serves the next dialog only, so one is prepared before each call. This name has no
  // extension; the path returned for saving must have gained it.
  AnswerNextFileDialog({true, "Spring Cup", dir_.string()});
  const std::string saved = AskTournamentPath(nullptr, true);
  AnswerNextFileDialog({true, "Spring Cup.QVT", dir_.string()});
  const std::string loaded = AskTournamentPath(nullptr, false);
  FileDialogAnswer cancel;
  cancel.chosen = false;
  AnswerNextFileDialog(cancel);
  const std::string cancelled = AskTournamentPath(nullptr, false);
  // The observer refers to the local list, so it is removed before the assertions, which may leave
  // the test early.
  SetFileDialogObserver(nullptr);
  EXPECT_EQ(fs::path(saved), dir_ / "Spring Cup.QVT");
  EXPECT_EQ(fs::path(loaded), dir_ / "Spring Cup.QVT");
  EXPECT_EQ(cancelled, "");
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].mode, kFileSave);
  EXPECT_EQ(seen[1].mode, kFileOpen);
  for (const Seen& s : seen) {
    EXPECT_EQ(s.fileType, 5) << "tournament files";
    // The player's tournament folder; nobody is logged in here.
    EXPECT_EQ(s.folder, TournamentFolder().empty() ? dir_.string() : TournamentFolder());
  }
  EXPECT_EQ(FileDialogFolder(), dir_.string());
}

// A new user's tree: the five groups with the presets open at the start; a
// group shows how many of its tournaments are open, a preset its description,
// and only a preset can be launched.
TEST_F(TournamentWindowTest, PresetTreeShowsTheNewUsersPresetsByGroup) {
  auto* tree = window_->findChild<QTreeWidget*>("presetTree");
  auto* text = window_->findChild<QPlainTextEdit*>("presetDescription");
  ASSERT_NE(tree, nullptr);
  ASSERT_NE(text, nullptr);
  // The numbers identify the presets and are stored in each item under Qt::UserRole. They have
  // gaps where a preset is still hidden from a new user.
  const std::vector<std::pair<QString, std::vector<int>>> groups = {
      {"Apprentices", {0, 1, 2, 3, 4}},        {"Initiates", {10, 11, 12, 13, 14}},
      {"Adepts", {20, 21, 22, 23, 24}},        {"Masters", {30, 31, 32, 33, 34}},
      {"Style", {40, 45, 48, 51, 56, 59, 60}},
  };
  ASSERT_EQ(tree->topLevelItemCount(), 5);
  for (int g = 0; g < 5; ++g) {
    const QTreeWidgetItem* group = tree->topLevelItem(g);
    EXPECT_EQ(group->text(0), groups[g].first);
    // Fatal on a mismatch, because the loop below uses the child's index on the expected list.
    ASSERT_EQ(group->childCount(), static_cast<int>(groups[g].second.size())) << g;
    for (int i = 0; i < group->childCount(); ++i)
      EXPECT_EQ(group->child(i)->data(0, Qt::UserRole).toInt(), groups[g].second[i]);
  }
  EXPECT_EQ(tree->topLevelItem(0)->child(0)->text(0), "Schoolyard");

  // Selecting a group instead of a preset: there is nothing to launch, and the text counts its
  // tournaments. The 7 available match the seven numbers listed for "Style" above.
  tree->setCurrentItem(tree->topLevelItem(4));
  EXPECT_FALSE(Button("launchPreset")->isEnabled());
  EXPECT_EQ(text->toPlainText(),
            "Opponents chosen for their style of play\nTournaments available: 7\n"
            "Tournaments hidden: 14");
  window_->SelectPreset(0);
  EXPECT_EQ(window_->SelectedPreset(), 0);
  EXPECT_TRUE(Button("launchPreset")->isEnabled());
  EXPECT_TRUE(text->toPlainText().contains("Library")) << "names what it unlocks";
  // A refresh keeps the chosen one; a hidden preset cannot be chosen.
  window_->SelectPreset(12);
  // Session changes refresh the window too, so a selection lost here would vanish whenever a
  // result came in.
  window_->Refresh();
  EXPECT_EQ(window_->SelectedPreset(), 12);
  // Preset 5 is not in the new user's tree. The request is ignored and does not clear the
  // selection.
  window_->SelectPreset(5);
  EXPECT_EQ(window_->SelectedPreset(), 12);
}

// The window names the tournament: a pre-defined one by its own name however
// its "<n>.dat" file was opened, one of the wizard by its file without the
// extension.
TEST_F(TournamentWindowTest, TitleNamesTheTournamentNotItsFile) {
  struct Case {
    const char* folder;
    const char* file;
    int preset;  // as the launcher sets it; -1 as a load leaves it
    const char* title;
  };
  // A number counts as a preset only in the tdata folder and only if such a preset exists. So
  // 22.dat there becomes "Chicago", while 61.dat, 3.dat in another folder and x1.dat keep their
  // file names.
  const Case cases[] = {
      {"tdata", "0.dat", 0, "Schoolyard"}, {"tdata", "0.dat", -1, "Schoolyard"},
      {"tdata", "22.dat", -1, "Chicago"},  {"tdata", "61.dat", -1, "61"},
      {"other", "3.dat", -1, "3"},         {".", "Spring Open.QVT", -1, "Spring Open"},
      {"tdata", "x1.dat", -1, "x1"},
  };
  auto* title = window_->findChild<QLabel*>("tournamentTitle");
  ASSERT_NE(title, nullptr);
  for (const Case& c : cases) {
    fs::create_directories(dir_ / c.folder);
    const std::string path = (dir_ / c.folder / c.file).string();
    ASSERT_TRUE(AdoptNewTournament(testing::Made(kRoundRobin, 7, 1), path)) << path;
    // Written after the adoption and straight into the session, which tells nobody; hence the
    // explicit refresh.
    TheTournamentSession().currentPreset = c.preset;
    window_->Refresh();
    EXPECT_EQ(TournamentTitle(), c.title) << path;
    // Seven entrants meeting once each make 7 * 6 / 2 = 21 games.
    EXPECT_EQ(title->text().toStdString(), std::string(c.title) + " - 0 of 21 games played")
        << path;
  }
}

TEST_F(TournamentWindowTest, WizardRefusesATournamentWithoutEnoughPlayers) {
  bool asked = false;
  TheTournamentUiHooks().askNewTournamentFile = [&](QWidget*) {
    asked = true;
    return std::string();
  };
  // The wizard runs its own modal loop and does not return until closed, so the steps are queued
  // beforehand and run inside that loop. Without the final reject the test would hang on the
  // refused wizard.
  QTimer::singleShot(0, [] {
    if (auto* wizard = qobject_cast<QWizard*>(QApplication::activeModalWidget())) {
      wizard->accept();  // refused: the wizard stays
      wizard->reject();
    }
  });
  EXPECT_FALSE(RunTournamentWizard(nullptr));
  // The number of players is checked before a file name is asked for.
  EXPECT_FALSE(asked);
  ASSERT_FALSE(messages_.empty());
  EXPECT_EQ(messages_.back(),
            "You need at least two players for a Round Robin tournament. You must add some more "
            "players.");
  EXPECT_FALSE(HasTournament());
}

// The column below Game Status is lower than the window's controls on a
// small desktop: the window takes the place it is given; the lists scroll,
// and the game and report buttons stay in sight below them.
TEST_F(TournamentWindowTest, TheWindowTakesALowPlaceAndItsListsScroll) {
  window_->resize(360, 200);
  window_->show();
  // Lets the pending show and layout events run; the sizes measured below depend on them.
  QApplication::processEvents();
  // A minimum height above 200 in any part of the layout would have pushed the window taller.
  EXPECT_EQ(window_->height(), 200);
  auto* scroll = window_->findChild<QScrollArea*>("tournamentsScroll");
  ASSERT_NE(scroll, nullptr);
  for (const char* name : {"createTournament", "launchPreset"})
    EXPECT_TRUE(scroll->widget()->isAncestorOf(Button(name))) << name;
  // The content is taller than its visible part, so there really is something to scroll at this
  // size.
  EXPECT_GT(scroll->widget()->height(), scroll->viewport()->height());
  for (const char* name : {"select", "quickResult", "rankings", "copyReport"}) {
    QPushButton* button = Button(name);
    EXPECT_FALSE(scroll->isAncestorOf(button)) << name;
    // The button's corner is translated into window coordinates, since its own position is
    // relative to its parent. The whole rectangle must fit, not just the corner.
    EXPECT_TRUE(
        window_->rect().contains(QRect(button->mapTo(window_.get(), QPoint(0, 0)), button->size())))
        << name;
  }
  window_->hide();
}

}  // namespace
}  // namespace qv
