#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/text_table.h"
#include "game/game_result.h"
#include "shell/main_frame.h"
#include "tournaments/standings.h"
#include "tournaments/tournament_presets.h"
#include "tournaments/tournament_reports.h"
#include "tournaments/ui/tournament_session.h"
#include "tournaments/ui/tournament_windows.h"

namespace qv {

namespace {

constexpr int kTextPlay = 59908;
constexpr int kTextWatch = 59909;

QPointer<TournamentWindow> g_window;

QString Text(int id, const char* fallback) {
  const std::string text = LoadText(id);
  return text.empty() ? QString(fallback) : QString::fromStdString(text);
}

}  // namespace

TournamentUiHooks& TheTournamentUiHooks() {
  static TournamentUiHooks hooks;
  return hooks;
}

TournamentWindow::TournamentWindow(QWidget* parent) : QDialog(parent, Qt::Tool) {
  setObjectName("tournamentsWindow");
  setWindowTitle("Tournaments");
  auto* layout = new QVBoxLayout(this);
  title_ = new QLabel(this);
  title_->setObjectName("tournamentTitle");
  title_->setWordWrap(true);
  layout->addWidget(title_);

  auto* make = new QHBoxLayout;
  auto* create = new QPushButton("Create Tournament...", this);
  create->setObjectName("createTournament");
  auto* load = new QPushButton("Load Tournament...", this);
  load->setObjectName("loadTournament");
  make->addWidget(create);
  make->addWidget(load);
  layout->addLayout(make);
  auto* launch = new QHBoxLayout;
  presets_ = new QComboBox(this);
  presets_->setObjectName("presets");
  auto* launchButton = new QPushButton("Launch Pre-Defined Tournament", this);
  launchButton->setObjectName("launchPreset");
  launch->addWidget(presets_, 1);
  launch->addWidget(launchButton);
  layout->addLayout(launch);

  schedule_ = new QTreeWidget(this);
  schedule_->setObjectName("schedule");
  schedule_->setRootIsDecorated(false);
  schedule_->setHeaderLabels({"White", "Black", "Result"});
  schedule_->header()->setSectionResizeMode(QHeaderView::Stretch);
  layout->addWidget(schedule_, 1);

  auto* row = new QHBoxLayout;
  play_ = new QPushButton(Text(kTextPlay, "Play"), this);
  play_->setObjectName("select");
  quick_ = new QPushButton("Quick Result", this);
  quick_->setObjectName("quickResult");
  row->addWidget(play_);
  row->addWidget(quick_);
  layout->addLayout(row);
  auto* reports = new QHBoxLayout;
  rankings_ = new QPushButton("View Rankings", this);
  rankings_->setObjectName("rankings");
  crosstable_ = new QPushButton("View Crosstable", this);
  crosstable_->setObjectName("crosstable");
  copy_ = new QPushButton("Copy Report", this);
  copy_->setObjectName("copyReport");
  reports->addWidget(rankings_);
  reports->addWidget(crosstable_);
  reports->addWidget(copy_);
  layout->addLayout(reports);

  connect(create, &QPushButton::clicked, this, &TournamentWindow::CreateTournament);
  connect(load, &QPushButton::clicked, this, &TournamentWindow::LoadTournament);
  connect(launchButton, &QPushButton::clicked, this, &TournamentWindow::LaunchPreset);
  connect(play_, &QPushButton::clicked, this, &TournamentWindow::PlaySelected);
  connect(quick_, &QPushButton::clicked, this, &TournamentWindow::QuickResultSelected);
  connect(rankings_, &QPushButton::clicked, this, &TournamentWindow::ShowStandings);
  connect(crosstable_, &QPushButton::clicked, this, &TournamentWindow::ShowCrosstable);
  connect(copy_, &QPushButton::clicked, this, &TournamentWindow::CopyReport);
  connect(schedule_, &QTreeWidget::currentItemChanged, this, [this] { UpdateButtons(); });
  connect(schedule_, &QTreeWidget::itemActivated, this, [this] { PlaySelected(); });
  resize(420, 520);
  Refresh();
}

void TournamentWindow::Refresh() {
  // The launcher follows the user's progress (in progress, best place, unlocked).
  const int chosen = presets_->currentData().isValid() ? presets_->currentData().toInt() : 0;
  const auto progress = CurrentPresetProgress();
  presets_->clear();
  for (const int n : AvailablePresets())
    presets_->addItem(QString::fromStdString(PresetItemText(progress, n)), n);
  if (const int at = presets_->findData(chosen); at >= 0) presets_->setCurrentIndex(at);
  const TournamentSession& s = TheTournamentSession();
  const Tournament& t = s.tournament;
  const int keep = SelectedPairing();
  schedule_->clear();
  if (!HasTournament()) {
    title_->setText("No tournament is open. Create one, or load a saved tournament.");
    UpdateButtons();
    return;
  }
  const std::size_t slash = s.path.find_last_of('/');
  const std::string name = slash == std::string::npos ? s.path : s.path.substr(slash + 1);
  title_->setText(
      QString::fromStdString(name) +
      QString(" - %1 of %2 games played").arg(t.record.gamesPlayed).arg(t.GamesTotal()));
  // Swiss: the rounds paired so far; a round robin: every pairing.
  int rows = t.GamesTotal();
  if (t.IsSwiss()) {
    const int round = std::min(t.record.currentRound, t.record.rounds - 1);
    rows = std::min(rows, t.GamesPerRound() * (round + 1));
  }
  for (int k = 0; k < rows; ++k) {
    const TournamentPairing& p = t.pairings[static_cast<std::size_t>(k)];
    const TournamentPlayer* w = FindTournamentPlayer(t, p.white);
    const TournamentPlayer* b = FindTournamentPlayer(t, p.black);
    const bool playing = t.record.gameInProgress != 0 && k == s.currentPairing;
    const char* result = playing ? "In progress" : GameResultText(p.result);
    auto* item = new QTreeWidgetItem(schedule_, {QString::fromStdString(w ? w->Name() : ""),
                                                 QString::fromStdString(b ? b->Name() : ""),
                                                 QString::fromUtf8(result ? result : "")});
    item->setData(0, Qt::UserRole, k);
  }
  SelectPairing(keep >= 0 && keep < rows ? keep : s.currentPairing);
  if (schedule_->currentItem() == nullptr && schedule_->topLevelItemCount() > 0)
    schedule_->setCurrentItem(schedule_->topLevelItem(0));
  UpdateButtons();
}

int TournamentWindow::SelectedPairing() const {
  const QTreeWidgetItem* item = schedule_->currentItem();
  return item != nullptr ? item->data(0, Qt::UserRole).toInt() : -1;
}

void TournamentWindow::SelectPairing(int pairing) {
  for (int i = 0; i < schedule_->topLevelItemCount(); ++i)
    if (schedule_->topLevelItem(i)->data(0, Qt::UserRole).toInt() == pairing)
      schedule_->setCurrentItem(schedule_->topLevelItem(i));
}

void TournamentWindow::UpdateButtons() {
  const int k = SelectedPairing();
  const bool playable = IsPlayablePairing(k);
  const bool computers = IsComputerPairing(k);
  play_->setText(computers ? Text(kTextWatch, "Watch") : Text(kTextPlay, "Play"));
  play_->setEnabled(playable);
  quick_->setEnabled(playable && computers);
  rankings_->setEnabled(HasTournament());
  crosstable_->setEnabled(HasTournament());
  copy_->setEnabled(HasTournament());
}

void TournamentWindow::CreateTournament() {
  if (RunTournamentWizard(this)) Refresh();
}

void TournamentWindow::LaunchPreset() {
  if (presets_->currentIndex() < 0) return;
  if (LaunchPresetTournament(presets_->currentData().toInt(), this)) Refresh();
}

void TournamentWindow::LoadTournament() {
  const auto& ask = TheTournamentUiHooks().askTournamentFile;
  const std::string path =
      ask ? ask(this)
          : QFileDialog::getOpenFileName(this, "Load Tournament",
                                         QString::fromStdString(TournamentFolder()),
                                         "Tournament (*.QVT *.qvt)")
                .toStdString();
  if (!path.empty() && LoadTournamentPath(path)) Refresh();
}

void TournamentWindow::PlaySelected() {
  const int k = SelectedPairing();
  if (!IsPlayablePairing(k)) return;
  if (StartPairingGame(k)) Refresh();
}

void TournamentWindow::QuickResultSelected() {
  const int k = SelectedPairing();
  if (!QuickResult(k)) return;
  Refresh();
  // The selection moves on to the next row.
  for (int i = 0; i + 1 < schedule_->topLevelItemCount(); ++i)
    if (schedule_->topLevelItem(i)->data(0, Qt::UserRole).toInt() == k)
      schedule_->setCurrentItem(schedule_->topLevelItem(i + 1));
}

void TournamentWindow::ShowStandings() {
  if (!HasTournament()) return;
  QDialog* window = MakeStandingsWindow(this);
  window->exec();
  delete window;
}

void TournamentWindow::ShowCrosstable() {
  if (!HasTournament()) return;
  QDialog* window = MakeCrosstableWindow(this);
  window->exec();
  delete window;
}

void TournamentWindow::CopyReport() {
  if (!HasTournament()) return;
  Tournament& t = TheTournamentSession().tournament;
  UpdateStandings(t, true);
  QApplication::clipboard()->setText(QString::fromStdString(TournamentReportText(t)));
}

TournamentWindow* TheTournamentWindow(bool create) {
  if (g_window.isNull() && create) {
    g_window = new TournamentWindow(TheMainFrame());
  }
  return g_window.data();
}

}  // namespace qv
