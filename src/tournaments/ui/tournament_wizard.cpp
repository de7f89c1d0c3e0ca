// The tournament wizard: the kind, the rating and the time control; the
// opponents (a rating class or range, drawn at random or ticked by hand) and
// the user; the rounds. Pre-defined tournaments are launched from here too.
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWizard>
#include <algorithm>
#include <filesystem>

#include "app/app_state.h"
#include "app/command_line.h"
#include "app/common_utils.h"
#include "app/text_table.h"
#include "app/users.h"
#include "game/personality.h"
#include "platform/gui_thread.h"
#include "platform/profile_ini.h"
#include "tournaments/game_script.h"
#include "tournaments/tournament_file.h"
#include "tournaments/tournament_play.h"
#include "tournaments/tournament_presets.h"
#include "tournaments/tournament_reports.h"
#include "tournaments/ui/tournament_session.h"
#include "tournaments/ui/tournament_windows.h"

namespace qv {

namespace {

// One personality file, with its rating and kind copied out for sorting and filtering. The wizard
// and the preset launch both refer to a candidate by its position in the loaded list.
struct Candidate {
  std::string name;
  Personality personality;
  int rating = 0;
  std::uint32_t kind = 0;
};

// The personalities of the folder, strongest first, then by name.
std::vector<Candidate> LoadCandidates() {
  std::vector<Candidate> list;
  const std::string folder = PersonalitiesFolder();
  const QDir dir(QString::fromStdString(folder));
  for (const QString& file : dir.entryList({"*.QVP", "*.qvp"}, QDir::Files)) {
    Candidate c;
    // completeBaseName cuts at the last dot, so "A.Player.QVP" gives "A.Player" and a name with
    // dots in it stays whole.
    c.name = QFileInfo(file).completeBaseName().toStdString();
    // A file that cannot be read as a personality is left out and the rest still load.
    if (!ReadPersonality(folder, c.name, c.personality, CpuBenchmarkScore())) continue;
    c.rating = c.personality.baseRating;
    c.kind = c.personality.kind;
    list.push_back(std::move(c));
  }
  // Equal ratings are ordered by name, so the list does not depend on the order in which the
  // folder returns its files.
  std::sort(list.begin(), list.end(), [](const Candidate& a, const Candidate& b) {
    return a.rating != b.rating ? a.rating > b.rating : a.name < b.name;
  });
  return list;
}

void Inform(QWidget* owner, const QString& text) {
  // An injected hook replaces the message box, which would otherwise wait for a click.
  if (const auto& inform = TheTournamentUiHooks().inform)
    inform(owner, text);
  else
    QMessageBox::information(owner, "Create Tournament", text);
}

bool Ask(QWidget* owner, const QString& text) {
  if (const auto& confirm = TheTournamentUiHooks().confirm) return confirm(owner, text);
  return QMessageBox::question(owner, "Create Tournament", text) == QMessageBox::Yes;
}

// A message of the tournament room, shown as its other messages are.
void Tell(QWidget* owner, const QString& text) {
  // The session's message function comes first when it is set; Inform, with its own hook and
  // message box, is the fallback.
  if (const auto& message = TheTournamentSession().message)
    message(text.toStdString());
  else
    Inform(owner, text);
}

// Fills each "%d" of the text in turn.
QString WithNumbers(std::string text, std::initializer_list<int> values) {
  // Each value goes into the first "%d" still left: "%d of %d" with {3, 8} becomes "3 of %d", then
  // "3 of 8". Surplus values are dropped and surplus placeholders stay in the text.
  for (const int value : values) {
    const std::size_t at = text.find("%d");
    if (at == std::string::npos) break;
    text.replace(at, 2, std::to_string(value));
  }
  return QString::fromStdString(text);
}

// The first of six consecutive text numbers, 59561 to 59566, one for each entry of the class box
// in its order.
constexpr int kTextFirstClass = 59561;
// The class box, kClassRanges and the clamp in Range() share this count; a new class needs its
// text and its range at the same position.
constexpr int kClassCount = 6;
constexpr int kClassGrandMasterStyle = 1;
constexpr int kTextOnlyInYourRange = 59924;
constexpr int kTextOnlyInCustomRange = 59925;
constexpr int kTextRated = 145;
constexpr int kTextRoundRobin = 143;
constexpr int kTextSwiss = 144;
constexpr int kTextPlayers = 141;

// The rating ranges of the classes after "My Level" (Grand Master Style
// chooses by kind, not rating).
constexpr std::array<std::array<int, 2>, kClassCount> kClassRanges = {
    {{0, 0}, {0, 0}, {1900, 2400}, {1500, 1900}, {1100, 1500}, {800, 1100}}};

// The clock values the wizard shows; they carry over from one run of the
// wizard to the next while the program runs.
struct ClockValues {
  // KeepClockValues fills this struct by position, so the order of the fields must match the list
  // there. The bonus and the hourglass are in seconds, the move count is plain, and the other
  // times are in minutes.
  int minutes = 10;
  int moves = 40;
  int perMinutes = 40;
  int suddenMinutes = 40;
  bool suddenDeath = true;
  int fischerMinutes = 5;
  int bonus = 10;
  int hourglassSeconds = 30;
};
ClockValues& RememberedClocks() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  // Built at the first call and kept until the program ends. It has no lock, which is why access
  // is tied to the GUI thread.
  static ClockValues values;
  return values;
}

// Rounds a kind offers for n entrants: minimum, maximum, preselected.
struct RoundsChoice {
  int minimum = 1;
  int maximum = 1;
  int value = 1;
};
// Works out the rounds so that the games stay within kMaxTournamentGames where the minimum allows
// it. A round of a round robin is a full cycle in which everyone meets everyone; a Swiss round is
// one game for each pair of entrants.
RoundsChoice RoundsFor(bool swiss, int n) {
  if (!swiss) {
    // Four entrants play 4 * 3 / 2 = 6 games in a cycle.
    const int perCycle = n * (n - 1) / 2;
    // With no entrant or one, perCycle is 0, so small fields take the limit itself instead of
    // dividing by it. For two entrants the result is the same either way, one game a cycle.
    const int maximum = n <= 2 ? kMaxTournamentGames : kMaxTournamentGames / perCycle;
    // A field so large that one cycle passes the limit still gets one round. Four rounds are
    // preselected, or the maximum if that is lower.
    return {1, std::max(1, maximum), std::min(4, std::max(1, maximum))};
  }
  // Fields under five get exactly three rounds, which also keeps n / 2 from being 0. With 20
  // entrants a round has 10 games, and the maximum is the smaller of kMaxTournamentGames / 10 and
  // 17, but at least 3.
  const int maximum = n < 5 ? 3 : std::max(3, std::min(kMaxTournamentGames / (n / 2), n - 3));
  int value = 3;
  for (const auto& [above, rounds] : std::initializer_list<std::pair<int, int>>{
           {127, 12}, {96, 11}, {64, 10}, {48, 9}, {32, 8}, {24, 7}, {16, 6}, {8, 5}, {6, 4}}) {
    // The thresholds fall from high to low, so the first one passed is the right one: 20 entrants
    // fail 24 and pass 16, which gives 6 rounds. The comparison is strict: 8 entrants get 4
    // rounds, 9 get 5.
    if (n > above) {
      value = rounds;
      break;
    }
  }
  // The maximum is at least 3 on both paths above, so the range cannot turn upside down.
  return {3, maximum, std::min(value, maximum)};
}

// A page whose Next asks first.
class CheckedPage : public QWizardPage {
 public:
  // Returns true to let the wizard go on. Left unset, the page passes without a question.
  std::function<bool()> check;
  bool validatePage() override { return !check || check(); }
};

// Four pages collect the choices in their widgets, and Finish reads them all at the end to build,
// save and open the tournament. The member pointers refer to widgets owned by their pages.
// Entering the Players or the Rounds page recomputes what it shows from the earlier pages, so
// going back and changing something is picked up.
class TournamentWizard : public QWizard {
 public:
  // The candidates are loaded before the body runs because PlayersPage builds its rows from them.
  explicit TournamentWizard(QWidget* owner) : QWizard(owner), candidates_(LoadCandidates()) {
    setObjectName("tournamentWizard");
    setWindowTitle("Create Tournament");
    setOption(QWizard::NoBackButtonOnStartPage);
    const UserRecord* user = CurrentUserRecord();
    // Must be set before OpponentsPage, which takes the custom range's starting values from it.
    // Without a user record 1200 stands in.
    userRating_ = user != nullptr ? user->overallRating : 1200;
    addPage(DetailsPage());
    addPage(OpponentsPage());
    addPage(PlayersPage());
    addPage(RoundsPage());
    // Runs for each change of page, forwards or backwards. An id of -1 has no page and matches
    // neither case.
    connect(this, &QWizard::currentIdChanged, this, [this](int id) {
      if (page(id) == playersPage_) FilterPool();
      if (page(id) == roundsPage_) ShowRounds();
    });
  }
  // The values are kept after Cancel as well as after Finish. The spin boxes can still be read
  // here, since the child widgets are deleted later, by the base class destructor.
  ~TournamentWizard() override { KeepClockValues(); }

  // Builds and saves the tournament; false keeps the wizard open.
  bool Finish() {
    TournamentRecord settings;
    settings.kind = swiss_->isChecked() ? kSwiss : kRoundRobin;
    settings.rated = rated_->isChecked() ? 1 : 0;
    settings.rounds = rounds_->value();
    ReadClock(settings);
    std::vector<TournamentPlayer> entrants;
    for (int i = 0; i < players_->count(); ++i) {
      QListWidgetItem* item = players_->item(i);
      const int index = item->data(Qt::UserRole).toInt();
      // The user's row carries -1. Unticked, or missing because there is no user name, it leaves a
      // tournament of computers alone.
      if (index < 0 && item->checkState() == Qt::Checked) {
        TournamentPlayer p;
        SetEntrantName(p, CurrentUserName());
        p.rating = userRating_;
        p.kind = kHumanEntrant;
        entrants.push_back(std::move(p));
      }
    }
    // With random opponents this call makes the draw, so a second try at finishing, for example
    // after a cancelled file dialog, draws a new field.
    for (const int index : ChosenComputers()) {
      const Candidate& c = candidates_[static_cast<std::size_t>(index)];
      TournamentPlayer p;
      SetEntrantName(p, c.name);
      SetEntrantPersonality(p, c.personality);
      p.rating = c.rating;
      p.kind = kComputerEntrant;
      entrants.push_back(std::move(p));
    }
    Tournament t;
    // Set by CreateTournament to the text that explains a refusal.
    int textId = 0;
    if (!CreateTournament(
            t, settings, std::move(entrants), [](int n) { return RandomBelow(n); }, textId)) {
      Inform(this, QString::fromStdString(LoadText(textId)));
      return false;
    }
    const auto& ask = TheTournamentUiHooks().askNewTournamentFile;
    std::string path = ask ? ask(this) : AskTournamentPath(this, true);
    // Cancelling the file choice drops the tournament just built and returns to the wizard with
    // its choices intact.
    if (path.empty()) return false;
    // The check ignores case: "cup.qvt" stays as it is, while "cup" gets the extension.
    if (!QString::fromStdString(path).endsWith(".QVT", Qt::CaseInsensitive))
      path += kTournamentExtension;
    // A debugging setting plays the new tournament's games as an autotest series.
    if (GetProfileInt(GlobalIniPath(), "debug", "TournScript", 0) != 0) {
      const std::string script = TournamentRoomScriptPath();
      // A script that cannot be written is only reported; the tournament is still adopted. This
      // has to come before the move below, which gives t away.
      if (script.empty() || !WriteTournamentScript(script, t))
        Tell(this, QString("The tournament's games could not be written to the script \"%1\".")
                       .arg(QString::fromStdString(script)));
    }
    return AdoptNewTournament(std::move(t), path);
  }

  void accept() override {
    // The dialog closes as accepted only after Finish succeeds; this is what RunTournamentWizard
    // reports as true.
    if (Finish()) QWizard::accept();
  }

 private:
  QWizardPage* DetailsPage() {
    auto* page = new QWizardPage;
    page->setTitle("Tournament Details");
    auto* layout = new QVBoxLayout(page);
    auto* robin = new QRadioButton("Round Robin", page);
    robin->setObjectName("roundRobin");
    swiss_ = new QRadioButton("Swiss", page);
    swiss_->setObjectName("swiss");
    robin->setChecked(true);
    // The kind and the time control are two separate choices.
    auto* kinds = new QButtonGroup(page);
    kinds->addButton(robin);
    kinds->addButton(swiss_);
    layout->addWidget(robin);
    layout->addWidget(swiss_);
    rated_ = new QCheckBox("Rated Tournament", page);
    rated_->setObjectName("rated");
    layout->addWidget(rated_);

    // Fills the boxes with the values of the last run. The kind of clock is not kept, so each run
    // starts at minutes per game.
    const ClockValues& v = RememberedClocks();
    const auto spin = [page](const char* name, int low, int high, int value) {
      auto* box = new QSpinBox(page);
      box->setObjectName(name);
      // The range must come before the value: a spin box starts with 0 to 99 and would cut a
      // remembered 120 down to 99.
      box->setRange(low, high);
      box->setValue(value);
      return box;
    };
    auto* form = new QFormLayout;
    // The button ids are the time control kinds themselves: 4 per game, 1 moves in minutes, 5
    // Fischer, 6 hourglass. ReadClock stores the checked id as timeControlKind, so the ids must
    // not be renumbered.
    clocks_ = new QButtonGroup(page);
    const auto radio = [&](const char* name, const char* text, int kind) {
      auto* button = new QRadioButton(text, page);
      button->setObjectName(name);
      clocks_->addButton(button, kind);
      form->addRow(button);
      return button;
    };
    // One button is checked from the start, so checkedId() has a real kind to return instead of
    // -1.
    radio("perGame", "Minutes per Game", 4)->setChecked(true);
    minutes_ = spin("minutes", 1, 999, v.minutes);
    form->addRow(QString::fromStdString(LoadText(1254)), minutes_);
    radio("movesInMinutes", "Moves per Minutes", 1);
    moves_ = spin("moves", 1, 999, v.moves);
    perMinutes_ = spin("perMinutes", 1, 999, v.perMinutes);
    sudden_ = new QCheckBox("Sudden Death", page);
    sudden_->setObjectName("suddenDeath");
    sudden_->setChecked(v.suddenDeath);
    suddenMinutes_ = spin("suddenMinutes", 1, 600, v.suddenMinutes);
    form->addRow(QString::fromStdString(LoadText(1255)), moves_);
    form->addRow(QString::fromStdString(LoadText(1258)), perMinutes_);
    form->addRow(sudden_, suddenMinutes_);
    radio("fischer", "Fischer Time", 5);
    fischerMinutes_ = spin("fischerMinutes", 1, 999, v.fischerMinutes);
    bonus_ = spin("bonus", 0, 999, v.bonus);
    form->addRow(QString::fromStdString(LoadText(1254)), fischerMinutes_);
    form->addRow(QString::fromStdString(LoadText(1256)), bonus_);
    radio("hourglass", "Hourglass", 6);
    hourglass_ = spin("hourglassSeconds", 5, 999, v.hourglassSeconds);
    form->addRow(QString::fromStdString(LoadText(1257)), hourglass_);
    layout->addLayout(form);
    // idClicked follows a click and not a setChecked() call, so the first state is set by the
    // direct call below.
    connect(clocks_, &QButtonGroup::idClicked, this, [this] { EnableClockControls(); });
    connect(sudden_, &QCheckBox::toggled, this, [this] { EnableClockControls(); });
    EnableClockControls();
    return page;
  }

  // Only the chosen kind's values can be changed.
  void EnableClockControls() {
    const int kind = clocks_->checkedId();
    minutes_->setEnabled(kind == 4);
    moves_->setEnabled(kind == 1);
    perMinutes_->setEnabled(kind == 1);
    sudden_->setEnabled(kind == 1);
    // The sudden death time needs both its kind of clock and its tick, which is why the tick box
    // also triggers this method.
    suddenMinutes_->setEnabled(kind == 1 && sudden_->isChecked());
    fischerMinutes_->setEnabled(kind == 5);
    bonus_->setEnabled(kind == 5);
    hourglass_->setEnabled(kind == 6);
  }

  // Turns the boxes into the record's units, with times in milliseconds: 40 minutes become
  // 2400000. RoundsPage's summary and Finish both use it, so the text shown and the tournament
  // made agree.
  void ReadClock(TournamentRecord& r) const {
    r.timeControlKind = clocks_->checkedId();
    // Cleared first because not every kind sets them below.
    r.secondValue = 0;
    r.suddenDeath = 0;
    switch (r.timeControlKind) {
      case 1:
        // secondValue depends on the kind: here it is the number of moves, for Fischer the bonus
        // in milliseconds, so a bonus of 10 seconds is stored as 10000.
        r.secondValue = moves_->value();
        r.baseTime = perMinutes_->value() * 60000;
        // Zero means no sudden death phase.
        r.suddenDeath = sudden_->isChecked() ? suddenMinutes_->value() * 60000 : 0;
        break;
      case 5:
        r.baseTime = fischerMinutes_->value() * 60000;
        r.secondValue = bonus_->value() * 1000;
        break;
      case 6:
        r.baseTime = hourglass_->value() * 1000;
        break;
      default:
        r.baseTime = minutes_->value() * 60000;
        break;
    }
  }

  void KeepClockValues() const {
    ClockValues& v = RememberedClocks();
    // Positional: the order must follow the fields of ClockValues, where suddenMinutes comes
    // before suddenDeath.
    v = {minutes_->value(),       moves_->value(),      perMinutes_->value(),
         suddenMinutes_->value(), sudden_->isChecked(), fischerMinutes_->value(),
         bonus_->value(),         hourglass_->value()};
  }

  QWizardPage* OpponentsPage() {
    auto* page = new CheckedPage;
    page->setTitle("Opponents");
    auto* layout = new QFormLayout(page);
    byClass_ = new QRadioButton("Rating class", page);
    byClass_->setObjectName("byClass");
    byClass_->setChecked(true);
    auto* custom = new QRadioButton("Custom rating range", page);
    custom->setObjectName("customRange");
    auto* ratingChoice = new QButtonGroup(page);
    ratingChoice->addButton(byClass_);
    ratingChoice->addButton(custom);
    class_ = new QComboBox(page);
    class_->setObjectName("ratingClass");
    for (int i = 0; i < kClassCount; ++i)
      class_->addItem(QString::fromStdString(LoadText(kTextFirstClass + i)));
    minRating_ = new QSpinBox(page);
    minRating_->setObjectName("minRating");
    maxRating_ = new QSpinBox(page);
    maxRating_->setObjectName("maxRating");
    for (QSpinBox* box : {minRating_, maxRating_})
      box->setRange(0, 9999);
    // The custom range starts 200 points either side of the user and not below 0: 1200 gives 1000
    // to 1400.
    minRating_->setValue(std::max(0, userRating_ - 200));
    maxRating_->setValue(userRating_ + 200);
    layout->addRow(byClass_, class_);
    layout->addRow(custom);
    layout->addRow("Minimum", minRating_);
    layout->addRow("Maximum", maxRating_);
    auto* choose = new QRadioButton("Let me choose my opponents", page);
    choose->setObjectName("chooseOpponents");
    random_ = new QRadioButton("Random opponents", page);
    random_->setObjectName("randomOpponents");
    random_->setChecked(true);
    auto* opponents = new QButtonGroup(page);
    opponents->addButton(choose);
    opponents->addButton(random_);
    randomCount_ = new QSpinBox(page);
    randomCount_->setObjectName("randomCount");
    // One less than the limit for a Swiss field, which leaves a place for the user.
    randomCount_->setRange(0, kMaxSwissEntrants - 1);
    randomCount_->setValue(8);
    layout->addRow(choose);
    layout->addRow(random_);
    layout->addRow("Number of Random Computer Players", randomCount_);
    connect(random_, &QRadioButton::toggled, randomCount_, &QSpinBox::setEnabled);
    // Runs on Next, so a shortage of opponents is settled before the Players and Rounds pages
    // count them.
    page->check = [this] { return CheckRandomCount(); };
    return page;
  }

  // The rating range of the chosen class or the custom one; the Grand Master
  // Style class chooses by kind.
  bool GrandMasterStyle() const { return class_->currentIndex() == kClassGrandMasterStyle; }
  std::array<int, 2> Range() const {
    if (!byClass_->isChecked()) return {minRating_->value(), maxRating_->value()};
    const int index = class_->currentIndex();
    // "My Level" is the user's rating plus and minus 200, with the lower end held at 0: 1450 gives
    // 1250 to 1650, and 150 gives 0 to 350.
    if (index == 0) return {userRating_ <= 200 ? 0 : userRating_ - 200, userRating_ + 200};
    // The clamp keeps the lookup inside the table even for -1, the index of a box with nothing
    // selected.
    return kClassRanges[static_cast<std::size_t>(std::clamp(index, 0, kClassCount - 1))];
  }
  bool Fits(const Candidate& c) const {
    if (GrandMasterStyle()) return c.kind == kKindFamousPlayer;
    const auto [low, high] = Range();
    // Both ends count, so a rating of 1900 fits the class from 1500 to 1900 and the one from 1900
    // to 2400.
    return c.rating >= low && c.rating <= high;
  }
  // Returns positions in candidates_, not copies, in the list's order of strongest first.
  std::vector<int> FittingComputers() const {
    std::vector<int> found;
    for (std::size_t i = 0; i < candidates_.size(); ++i)
      if (Fits(candidates_[i])) found.push_back(static_cast<int>(i));
    return found;
  }

  // Fewer personalities in range than asked for: the user may go on with them.
  bool CheckRandomCount() {
    // Opponents ticked by hand are not counted here, as they are chosen on the next page.
    if (!random_->isChecked()) return true;
    const int found = static_cast<int>(FittingComputers().size());
    if (found >= randomCount_->value()) return true;
    const auto [low, high] = Range();
    const int text = byClass_->isChecked() ? kTextOnlyInYourRange : kTextOnlyInCustomRange;
    // No keeps the user on this page to widen the range or lower the number.
    if (!Ask(this, WithNumbers(LoadText(text), {found, low, high}))) return false;
    // After Yes the box shows what can be had: 8 asked for and 5 found sets it to 5, and the later
    // count and draw work with that.
    randomCount_->setValue(found);
    return true;
  }

  // The computers of the tournament: drawn at random from those in range, or
  // the ones ticked.
  std::vector<int> ChosenComputers() {
    std::vector<int> chosen;
    if (random_->isChecked()) {
      std::vector<int> pool = FittingComputers();
      // Capped at the pool, so the loop ends before RandomBelow could be asked to choose among
      // none.
      const int count = std::min(static_cast<int>(pool.size()), randomCount_->value());
      for (int k = 0; k < count; ++k) {
        const auto at = static_cast<std::size_t>(RandomBelow(static_cast<int>(pool.size())));
        chosen.push_back(pool[at]);
        // Removing the drawn entry keeps anyone from being drawn twice; each turn chooses among
        // one fewer.
        pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(at));
      }
      return chosen;
    }
    for (int i = 0; i < players_->count(); ++i) {
      const QListWidgetItem* item = players_->item(i);
      const int index = item->data(Qt::UserRole).toInt();
      // Leaves out the user's row, which Finish handles itself, and hidden rows.
      if (index >= 0 && !item->isHidden() && item->checkState() == Qt::Checked)
        chosen.push_back(index);
    }
    return chosen;
  }

  QWizardPage* PlayersPage() {
    playersPage_ = new QWizardPage;
    playersPage_->setTitle("Players");
    playersPage_->setSubTitle("Tick the players of the tournament.");
    auto* layout = new QVBoxLayout(playersPage_);
    players_ = new QListWidget(playersPage_);
    players_->setObjectName("players");
    const std::string user = CurrentUserName();
    // Without a user name there is no row for the user, and so no human entrant.
    if (!user.empty()) {
      auto* me = new QListWidgetItem(QString::fromStdString(user) + " (you)", players_);
      // Marks the user's row; the rows of computers hold 0 or more, their position in candidates_.
      me->setData(Qt::UserRole, -1);
      me->setCheckState(Qt::Checked);
    }
    for (std::size_t i = 0; i < candidates_.size(); ++i) {
      const Candidate& c = candidates_[i];
      // Grand masters go by their name alone.
      const QString name = QString::fromStdString(c.name);
      // Given the list as parent, the item adds itself to it and belongs to it.
      auto* item = new QListWidgetItem(
          c.kind == kKindFamousPlayer ? name : QString("%1 (%2)").arg(name).arg(c.rating),
          players_);
      // Ties the row to candidates_, which must therefore not be sorted or changed once the rows
      // exist.
      item->setData(Qt::UserRole, static_cast<int>(i));
      item->setCheckState(Qt::Unchecked);
    }
    layout->addWidget(players_);
    return playersPage_;
  }

  // The pool shows the personalities in range (none with random opponents,
  // which are drawn at the finish); one already ticked stays.
  void FilterPool() {
    for (int i = 0; i < players_->count(); ++i) {
      QListWidgetItem* item = players_->item(i);
      const int index = item->data(Qt::UserRole).toInt();
      // The user's own row stays in view whatever the opponents' settings are.
      if (index < 0) continue;
      const bool ticked = item->checkState() == Qt::Checked;
      item->setHidden(random_->isChecked() ||
                      (!ticked && !Fits(candidates_[static_cast<std::size_t>(index)])));
    }
  }

  // Predicts how many entrants Finish will gather, before random opponents are drawn. With the
  // user ticked, 8 random opponents asked for and 5 in range, the answer is 1 + 5 = 6. A change to
  // how Finish or ChosenComputers picks entrants must be matched here.
  int EntrantCount() const {
    int n = 0;
    for (int i = 0; i < players_->count(); ++i) {
      const QListWidgetItem* item = players_->item(i);
      const bool computer = item->data(Qt::UserRole).toInt() >= 0;
      // With random opponents, ticks on computers left from an earlier choice do not count.
      if (item->checkState() == Qt::Checked && !item->isHidden() &&
          !(computer && random_->isChecked()))
        ++n;
    }
    if (random_->isChecked())
      n += std::min(randomCount_->value(), static_cast<int>(FittingComputers().size()));
    return n;
  }

  QWizardPage* RoundsPage() {
    roundsPage_ = new QWizardPage;
    roundsPage_->setTitle("Tournament Rounds");
    auto* form = new QFormLayout(roundsPage_);
    summary_ = new QLabel(roundsPage_);
    summary_->setObjectName("summary");
    form->addRow(summary_);
    rounds_ = new QSpinBox(roundsPage_);
    rounds_->setObjectName("rounds");
    // A starting range; ShowRounds narrows it to the field each time the page is entered.
    rounds_->setRange(1, kMaxTournamentGames);
    rounds_->setValue(4);
    form->addRow("Number of Rounds", rounds_);
    games_ = new QLabel(roundsPage_);
    games_->setObjectName("games");
    form->addRow("Games", games_);
    // Connected after games_ is made, because ShowGames writes to it.
    connect(rounds_, &QSpinBox::valueChanged, this, [this] { ShowGames(); });
    return roundsPage_;
  }

  void ShowRounds() {
    const int n = EntrantCount();
    const bool swiss = swiss_->isChecked();
    const RoundsChoice choice = RoundsFor(swiss, n);
    rounds_->setRange(choice.minimum, choice.maximum);
    // The preselected number replaces the user's earlier choice when the page is entered again,
    // since the field may have changed.
    rounds_->setValue(choice.value);
    TournamentRecord clock;
    ReadClock(clock);
    QString players = WithNumbers(LoadText(kTextPlayers), {n});
    summary_->setText(QString::fromStdString(rated_->isChecked() ? LoadText(kTextRated)
                                                                 : std::string("Unrated")) +
                      " " + QString::fromStdString(LoadText(swiss ? kTextSwiss : kTextRoundRobin)) +
                      "\n" + players + "\n" + QString::fromStdString(TimeControlText(clock)));
    // Needed even though a change of rounds_ already triggers it: if the value stays at 4 while
    // the number of entrants changes, no signal comes and the old total would remain.
    ShowGames();
  }

  void ShowGames() {
    const int n = EntrantCount();
    // Nine entrants play 4 games in a Swiss round, one sitting out, and 36 in a cycle of a round
    // robin; 4 rounds make 16 or 144 games.
    const int perRound = swiss_->isChecked() ? n / 2 : n * (n - 1) / 2;
    games_->setText(QString::number(rounds_->value() * perRound));
  }

  // Fixed after construction; the list rows and the chosen opponents refer to it by position.
  std::vector<Candidate> candidates_;
  int userRating_ = 1200;
  QRadioButton* swiss_ = nullptr;
  QCheckBox* rated_ = nullptr;
  QButtonGroup* clocks_ = nullptr;
  QSpinBox* minutes_ = nullptr;
  QSpinBox* moves_ = nullptr;
  QSpinBox* perMinutes_ = nullptr;
  QCheckBox* sudden_ = nullptr;
  QSpinBox* suddenMinutes_ = nullptr;
  QSpinBox* fischerMinutes_ = nullptr;
  QSpinBox* bonus_ = nullptr;
  QSpinBox* hourglass_ = nullptr;
  QRadioButton* byClass_ = nullptr;
  QComboBox* class_ = nullptr;
  QSpinBox* minRating_ = nullptr;
  QSpinBox* maxRating_ = nullptr;
  QRadioButton* random_ = nullptr;
  QSpinBox* randomCount_ = nullptr;
  // This page and roundsPage_ are kept so that the constructor's page change handler can recognise
  // them.
  QWizardPage* playersPage_ = nullptr;
  QWizardPage* roundsPage_ = nullptr;
  QLabel* summary_ = nullptr;
  QLabel* games_ = nullptr;
  QSpinBox* rounds_ = nullptr;
  QListWidget* players_ = nullptr;
};

}  // namespace

PresetProgress CurrentPresetProgress() {
  // The user's arrays are returned as a copy, so changing the result does not touch the record.
  if (const UserRecord* user = CurrentUserRecord()) return user->tournamentArrays;
  // Without a user all progress is zero except the row of available presets, which holds the
  // default flags.
  PresetProgress progress{};
  progress[kPresetAvailable] = DefaultPresetFlags();
  return progress;
}

std::vector<int> AvailablePresets() {
  // Copies the row out, since the whole progress is a temporary that is gone after this line; a
  // reference into it would dangle.
  const auto flags = CurrentPresetProgress()[kPresetAvailable];
  std::vector<int> shown;
  for (int n = 0; n < kPresetCount; ++n)
    if (IsUnlockAll() || flags[static_cast<std::size_t>(n)] != 0) shown.push_back(n);
  return shown;
}

// Each preset has one file of its own, and this either resumes that file or draws a new field and
// saves under the same path. The user's progress is touched only once a new tournament has been
// adopted, so a failed start leaves it as it was.
bool LaunchPresetTournament(int n, QWidget* owner) {
  namespace fs = std::filesystem;
  if (n < 0 || n >= kPresetCount) return false;
  const std::string folder = TournamentFolder().empty()
                                 ? fs::temp_directory_path().string()
                                 : (fs::path(TournamentFolder()) / "tdata").string();
  std::error_code error;
  // The overload with an error code does not throw, and a folder that is already there is no
  // error.
  fs::create_directories(folder, error);
  // The preset's number is the file name, so preset 7 uses "7.dat".
  const std::string path = (fs::path(folder) / (std::to_string(n) + ".dat")).string();
  // An unfinished one goes on where it was left.
  if (FileExists(path) && LoadTournamentPath(path)) {
    // Loading puts the tournament into the session, so its state is read from there.
    const Tournament& saved = TheTournamentSession().tournament;
    // A finished tournament falls through to a new draw.
    if (saved.record.gamesPlayed < saved.GamesTotal()) {
      TheTournamentSession().currentPreset = n;
      return true;
    }
  }
  const TournamentPreset& preset = PresetAt(n);
  const std::vector<Candidate> candidates = LoadCandidates();
  // Built in the same order as candidates, so a position drawn from the pool is also valid there.
  std::vector<PresetCandidate> pool;
  for (const Candidate& c : candidates)
    pool.push_back({c.name, c.rating});
  // A style preset draws from its named list, the others from the band.
  const std::vector<std::string>& names = PresetOpponentNames(n);
  bool capped = false;
  std::vector<int> drawn;
  if (names.empty()) {
    drawn = PickDistinctFromBand(
        FindRatingBand(pool, preset.minRating, preset.maxRating), preset.opponents,
        [](int k) { return RandomBelow(k); }, capped);
  } else {
    const int count = static_cast<int>(names.size());
    // The draw gives positions in the list of names; each name is then looked up to get its
    // position among the candidates, which is what drawn holds in both branches.
    for (const int at : PickDistinctFromBand(
             RatingBand{count - 1, count}, preset.opponents, [](int k) { return RandomBelow(k); },
             capped)) {
      // A name missing from the personalities is left out.
      const auto found = std::find_if(candidates.begin(), candidates.end(), [&](const auto& c) {
        return c.name == names[static_cast<std::size_t>(at)];
      });
      if (found != candidates.end()) drawn.push_back(static_cast<int>(found - candidates.begin()));
    }
  }
  // The first arg() fills both places marked %1, the second the number the preset asks for.
  if (capped)
    Tell(owner, QString("Only %1 of the %2 opponents this tournament needs play at its ratings; "
                        "it is played with %1.")
                    .arg(drawn.size())
                    .arg(preset.opponents));
  std::vector<TournamentPlayer> entrants;
  for (const int at : drawn) {
    const Candidate& c = candidates[static_cast<std::size_t>(at)];
    TournamentPlayer p;
    SetEntrantName(p, c.name);
    SetEntrantPersonality(p, c.personality);
    p.rating = c.rating;
    p.kind = kComputerEntrant;
    entrants.push_back(std::move(p));
  }
  // The user is added after the computers and takes part in every new preset tournament, with 1200
  // as the rating when there is no record.
  TournamentPlayer user;
  SetEntrantName(user, CurrentUserName());
  const UserRecord* record = CurrentUserRecord();
  user.rating = record != nullptr ? record->overallRating : 1200;
  user.kind = kHumanEntrant;
  entrants.push_back(std::move(user));
  TournamentRecord settings;
  settings.kind = preset.kind == 1 ? kSwiss : kRoundRobin;
  settings.rounds = preset.rounds;
  // Kind 4 is the wizard's minutes per game, and the base time is in milliseconds: 10 minutes are
  // stored as 600000.
  settings.timeControlKind = 4;
  settings.baseTime = preset.minutes * 60000;
  Tournament t;
  int textId = 0;
  if (!CreateTournament(
          t, settings, std::move(entrants), [](int k) { return RandomBelow(k); }, textId)) {
    Inform(owner, QString::fromStdString(LoadText(textId)));
    return false;
  }
  if (!AdoptNewTournament(std::move(t), path)) return false;
  TheTournamentSession().currentPreset = n;
  // Without a user record there is no progress to mark, but the tournament is still open for play.
  if (UserRecord* progress = CurrentUserRecord()) {
    progress->tournamentArrays[kPresetInProgress][static_cast<std::size_t>(n)] = 1;
    SaveUserRecord(*progress);
  }
  return true;
}

bool RunTournamentWizard(QWidget* owner) {
  // Lives for this call alone; its destructor keeps the clock values for the next run whichever
  // way the dialog ended.
  TournamentWizard wizard(owner);
  return wizard.exec() == QDialog::Accepted;
}

}  // namespace qv
