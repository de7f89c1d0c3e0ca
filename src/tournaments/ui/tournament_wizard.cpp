// The tournament wizard: the kind, the rating and the time control; the
// computer entrants from the personalities folder and the user; the rounds.
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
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
#include "app/shell_utils.h"
#include "app/text_table.h"
#include "app/users.h"
#include "game/personality.h"
#include "tournaments/tournament_file.h"
#include "tournaments/tournament_play.h"
#include "tournaments/tournament_presets.h"
#include "tournaments/ui/tournament_session.h"
#include "tournaments/ui/tournament_windows.h"

namespace qv {

namespace {

struct Candidate {
  std::string name;
  Personality personality;
  int rating = 0;
};

// The personalities of the folder, strongest first, then by name.
std::vector<Candidate> LoadCandidates() {
  std::vector<Candidate> list;
  const std::string folder = PersonalitiesFolder();
  const QDir dir(QString::fromStdString(folder));
  for (const QString& file : dir.entryList({"*.QVP", "*.qvp"}, QDir::Files)) {
    Candidate c;
    c.name = QFileInfo(file).completeBaseName().toStdString();
    if (!ReadPersonality(folder, c.name, c.personality, CpuBenchmarkScore())) continue;
    c.rating = c.personality.baseRating;
    list.push_back(std::move(c));
  }
  std::sort(list.begin(), list.end(), [](const Candidate& a, const Candidate& b) {
    return a.rating != b.rating ? a.rating > b.rating : a.name < b.name;
  });
  return list;
}

void Inform(QWidget* owner, const QString& text) {
  if (const auto& inform = TheTournamentUiHooks().inform)
    inform(owner, text);
  else
    QMessageBox::information(owner, "Create Tournament", text);
}

// A message of the tournament room, shown as its other messages are.
void Tell(QWidget* owner, const QString& text) {
  if (const auto& message = TheTournamentSession().message)
    message(text.toStdString());
  else
    Inform(owner, text);
}

class TournamentWizard : public QWizard {
 public:
  explicit TournamentWizard(QWidget* owner) : QWizard(owner), candidates_(LoadCandidates()) {
    setObjectName("tournamentWizard");
    setWindowTitle("Create Tournament");
    setOption(QWizard::NoBackButtonOnStartPage);
    addPage(DetailsPage());
    addPage(PlayersPage());
    addPage(RoundsPage());
  }

  // Builds and saves the tournament; false keeps the wizard open.
  bool Finish() {
    TournamentRecord settings;
    settings.kind = swiss_->isChecked() ? kSwiss : kRoundRobin;
    settings.rated = rated_->isChecked() ? 1 : 0;
    settings.rounds = rounds_->value();
    if (fischer_->isChecked()) {
      settings.timeControlKind = 5;
      settings.baseTime = minutes_->value() * 60000;
      settings.secondValue = bonus_->value() * 1000;
    } else {
      settings.timeControlKind = 4;
      settings.baseTime = minutes_->value() * 60000;
    }
    std::vector<TournamentPlayer> entrants;
    for (int i = 0; i < players_->count(); ++i) {
      QListWidgetItem* item = players_->item(i);
      if (item->checkState() != Qt::Checked) continue;
      TournamentPlayer p;
      const int index = item->data(Qt::UserRole).toInt();
      if (index < 0) {
        SetEntrantName(p, CurrentUserName());
        const UserRecord* user = CurrentUserRecord();
        p.rating = user != nullptr ? user->overallRating : 1200;
        p.kind = kHumanEntrant;
      } else {
        const Candidate& c = candidates_[static_cast<std::size_t>(index)];
        SetEntrantName(p, c.name);
        SetEntrantPersonality(p, c.personality);
        p.rating = c.rating;
        p.kind = kComputerEntrant;
      }
      entrants.push_back(std::move(p));
    }
    Tournament t;
    int textId = 0;
    if (!CreateTournament(
            t, settings, std::move(entrants), [](int n) { return RandomBelow(n); }, textId)) {
      Inform(this, QString::fromStdString(LoadText(textId)));
      return false;
    }
    const auto& ask = TheTournamentUiHooks().askNewTournamentFile;
    std::string path = ask ? ask(this)
                           : QFileDialog::getSaveFileName(
                                 this, "Save Tournament",
                                 QString::fromStdString(TournamentFolder()), "Tournament (*.QVT)")
                                 .toStdString();
    if (path.empty()) return false;
    if (!QString::fromStdString(path).endsWith(".QVT", Qt::CaseInsensitive))
      path += kTournamentExtension;
    return AdoptNewTournament(std::move(t), path);
  }

  void accept() override {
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
    layout->addWidget(rated_);
    auto* form = new QFormLayout;
    auto* perGame = new QRadioButton("Minutes per Game", page);
    perGame->setChecked(true);
    fischer_ = new QRadioButton("Fischer Time", page);
    fischer_->setObjectName("fischer");
    minutes_ = new QSpinBox(page);
    minutes_->setObjectName("minutes");
    minutes_->setRange(1, 999);
    minutes_->setValue(10);
    bonus_ = new QSpinBox(page);
    bonus_->setObjectName("bonus");
    bonus_->setRange(0, 999);
    bonus_->setValue(10);
    auto* clocks = new QButtonGroup(page);
    clocks->addButton(perGame);
    clocks->addButton(fischer_);
    form->addRow(perGame);
    form->addRow(fischer_);
    form->addRow("Minutes", minutes_);
    form->addRow("Bonus (seconds)", bonus_);
    layout->addLayout(form);
    return page;
  }

  QWizardPage* PlayersPage() {
    auto* page = new QWizardPage;
    page->setTitle("Players");
    page->setSubTitle("Tick the players of the tournament.");
    auto* layout = new QVBoxLayout(page);
    players_ = new QListWidget(page);
    players_->setObjectName("players");
    const std::string user = CurrentUserName();
    if (!user.empty()) {
      auto* me = new QListWidgetItem(QString::fromStdString(user) + " (you)", players_);
      me->setData(Qt::UserRole, -1);
      me->setCheckState(Qt::Checked);
    }
    for (std::size_t i = 0; i < candidates_.size(); ++i) {
      auto* item = new QListWidgetItem(QString("%1 (%2)")
                                           .arg(QString::fromStdString(candidates_[i].name))
                                           .arg(candidates_[i].rating),
                                       players_);
      item->setData(Qt::UserRole, static_cast<int>(i));
      item->setCheckState(Qt::Unchecked);
    }
    layout->addWidget(players_);
    return page;
  }

  QWizardPage* RoundsPage() {
    auto* page = new QWizardPage;
    page->setTitle("Tournament Rounds");
    auto* form = new QFormLayout(page);
    rounds_ = new QSpinBox(page);
    rounds_->setObjectName("rounds");
    rounds_->setRange(1, 64);
    rounds_->setValue(1);
    form->addRow("Number of Rounds (cycles for a round robin)", rounds_);
    return page;
  }

  std::vector<Candidate> candidates_;
  QRadioButton* swiss_ = nullptr;
  QRadioButton* fischer_ = nullptr;
  QCheckBox* rated_ = nullptr;
  QSpinBox* minutes_ = nullptr;
  QSpinBox* bonus_ = nullptr;
  QSpinBox* rounds_ = nullptr;
  QListWidget* players_ = nullptr;
};

}  // namespace

PresetProgress CurrentPresetProgress() {
  if (const UserRecord* user = CurrentUserRecord()) return user->tournamentArrays;
  PresetProgress progress{};
  progress[kPresetAvailable] = DefaultPresetFlags();
  return progress;
}

std::vector<int> AvailablePresets() {
  const auto flags = CurrentPresetProgress()[kPresetAvailable];
  std::vector<int> shown;
  for (int n = 0; n < kPresetCount; ++n)
    if (IsUnlockAll() || flags[static_cast<std::size_t>(n)] != 0) shown.push_back(n);
  return shown;
}

bool LaunchPresetTournament(int n, QWidget* owner) {
  namespace fs = std::filesystem;
  if (n < 0 || n >= kPresetCount) return false;
  const std::string folder = TournamentFolder().empty()
                                 ? fs::temp_directory_path().string()
                                 : (fs::path(TournamentFolder()) / "tdata").string();
  std::error_code error;
  fs::create_directories(folder, error);
  const std::string path = (fs::path(folder) / (std::to_string(n) + ".dat")).string();
  // An unfinished one goes on where it was left.
  if (FileExists(path) && LoadTournamentPath(path)) {
    const Tournament& saved = TheTournamentSession().tournament;
    if (saved.record.gamesPlayed < saved.GamesTotal()) {
      TheTournamentSession().currentPreset = n;
      return true;
    }
  }
  const TournamentPreset& preset = PresetAt(n);
  const std::vector<Candidate> candidates = LoadCandidates();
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
  TournamentPlayer user;
  SetEntrantName(user, CurrentUserName());
  const UserRecord* record = CurrentUserRecord();
  user.rating = record != nullptr ? record->overallRating : 1200;
  user.kind = kHumanEntrant;
  entrants.push_back(std::move(user));
  TournamentRecord settings;
  settings.kind = preset.kind == 1 ? kSwiss : kRoundRobin;
  settings.rounds = preset.rounds;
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
  if (UserRecord* progress = CurrentUserRecord()) {
    progress->tournamentArrays[kPresetInProgress][static_cast<std::size_t>(n)] = 1;
    SaveUserRecord(*progress);
  }
  return true;
}

bool RunTournamentWizard(QWidget* owner) {
  TournamentWizard wizard(owner);
  return wizard.exec() == QDialog::Accepted;
}

}  // namespace qv
