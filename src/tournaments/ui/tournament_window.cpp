/*
 * Shows the tournament window: a tree of pre-defined tournaments above the schedule of the current
 * one, with buttons to play, decide and report. The state lives in the shared tournament session;
 * the widgets are rebuilt from it by Refresh, and the item data ties a row back to its preset or
 * pairing number. A button handler reads the selected number, calls a session function that checks
 * and performs the step, then refreshes when it succeeds. Rebuilding deletes the tree items, so a
 * selection is carried across as a number and looked up again afterwards.
 */
#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "app/text_table.h"
#include "game/game_result.h"
#include "gui/dialogs/file_dialog.h"
#include "platform/gui_thread.h"
#include "platform/native_path.h"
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
// The group number is added to this id and the next one, so group 2 takes its name from text 59742
// and its summary from 59747.
constexpr int kTextGroupName = 59740;
constexpr int kTextGroupSummary = 59745;
// Indexed by preset number: preset 7 is described by text 59818.
constexpr int kTextPresetDescription = 59811;
// Tree items carry the preset number (-1 for a group) and the group.
constexpr int kPresetRole = Qt::UserRole;
// The schedule is a separate tree and keeps its pairing index under Qt::UserRole, the same value
// as kPresetRole, so the roles must not be mixed between the two trees.
constexpr int kGroupRole = Qt::UserRole + 1;

// The GUI thread's alone (checked in the check build).
QPointer<TournamentWindow>& OpenTournamentWindow() {
  QV_ASSERT_GUI_THREAD();
  // A QPointer turns null when the window is destroyed, for instance along with its parent, so
  // TheTournamentWindow can tell that a new one is needed.
  static QPointer<TournamentWindow> window;
  return window;
}

// The fallback is used when the text table yields an empty string for the id, so a button never
// ends up without a caption.
QString Text(int id, const char* fallback) {
  const std::string text = LoadText(id);
  return text.empty() ? QString(fallback) : QString::fromStdString(text);
}

// The presets of a group in table order: ten a group, the last one 40..60.
std::vector<int> GroupPresets(int group) {
  std::vector<int> presets;
  for (int n = 0; n < kPresetCount; ++n)
    if (PresetGroup(n) == group) presets.push_back(n);
  return presets;
}

// Fills each "%d" of the text in turn.
QString WithNumbers(std::string text, std::initializer_list<int> values) {
  for (const int value : values) {
    // The search starts from the beginning each time because the earlier marker is already gone:
    // "%d of %d" with 3 and 7 becomes "3 of %d", then "3 of 7". Surplus values are ignored and
    // surplus markers stay as they are.
    const std::size_t at = text.find("%d");
    if (at == std::string::npos) break;
    text.replace(at, 2, std::to_string(value));
  }
  return QString::fromStdString(text);
}

}  // namespace

TournamentUiHooks& TheTournamentUiHooks() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  // Callers get a reference and can set the hooks in place. LoadTournament, for one, uses
  // askTournamentFile instead of the file dialog when it is set.
  static TournamentUiHooks hooks;
  return hooks;
}

// Returns an empty string when the user cancels or gives no name. The file dialog's folder is
// shared, so it is switched to the tournament folder only for the duration of this call.
std::string AskTournamentPath(QWidget* owner, bool save) {
  constexpr int kTournamentFileType = 5;
  std::string name;
  const std::string previous = FileDialogFolder();
  std::string folder = TournamentFolder();
  if (folder.empty()) folder = previous;  // nobody logged in
  SetFileDialogFolder(folder);
  const int chosen = ShowFileDialog(owner, name, &folder, save ? kFileSave : kFileOpen,
                                    kTournamentFileType, !save, nullptr, nullptr, nullptr);
  // Put back before the result is examined, so that a cancelled dialog restores the folder as
  // well.
  SetFileDialogFolder(previous);
  if (chosen == 0 || name.empty()) return {};
  // Only a name to be saved goes through WithSaveExtension; a name chosen for opening is used as
  // it is.
  return JoinPath(folder, save ? WithSaveExtension(name, kTournamentFileType) : name);
}

TournamentWindow::TournamentWindow(QWidget* parent) : QDialog(parent, Qt::Tool) {
  setObjectName("tournamentsWindow");
  setWindowTitle("Tournaments");
  // The lists and what goes with them scroll where the column below Game
  // Status is lower than they need (a small desktop): the window keeps to
  // the place it is given, inside the main window, rather than reach past
  // its bottom. The game and report buttons stay in sight below them.
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName("tournamentsScroll");
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* page = new QWidget(scroll);
  auto* layout = new QVBoxLayout(page);
  // Created with the window as parent, but adding it to the page's layout moves it under the page.
  // That is what makes it scroll, as with the other widgets added there.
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
  presetTree_ = new QTreeWidget(this);
  presetTree_->setObjectName("presetTree");
  presetTree_->setHeaderLabel("Tournaments Curriculum");
  presetText_ = new QPlainTextEdit(this);
  presetText_->setObjectName("presetDescription");
  presetText_->setReadOnly(true);
  presetText_->setMaximumHeight(90);
  layout->addWidget(presetTree_, 1);
  layout->addWidget(presetText_);
  launch_ = new QPushButton("Launch Pre-Defined Tournament", this);
  launch_->setObjectName("launchPreset");
  layout->addWidget(launch_);

  schedule_ = new QTreeWidget(this);
  schedule_->setObjectName("schedule");
  schedule_->setRootIsDecorated(false);
  schedule_->setHeaderLabels({"White", "Black", "Result"});
  schedule_->header()->setSectionResizeMode(QHeaderView::Stretch);
  layout->addWidget(schedule_, 1);
  scroll->setWidget(page);
  outer->addWidget(scroll, 1);

  auto* buttons = new QVBoxLayout;
  // The buttons lie outside the scrolled page, so they borrow its side and bottom margins to line
  // up with the lists. The top margin is zero because the page already has its own bottom margin.
  const QMargins margins = layout->contentsMargins();
  buttons->setContentsMargins(margins.left(), 0, margins.right(), margins.bottom());
  auto* row = new QHBoxLayout;
  play_ = new QPushButton(Text(kTextPlay, "Play"), this);
  play_->setObjectName("select");
  quick_ = new QPushButton("Quick Result", this);
  quick_->setObjectName("quickResult");
  row->addWidget(play_);
  row->addWidget(quick_);
  buttons->addLayout(row);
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
  buttons->addLayout(reports);
  outer->addLayout(buttons);

  connect(create, &QPushButton::clicked, this, &TournamentWindow::CreateTournament);
  connect(load, &QPushButton::clicked, this, &TournamentWindow::LoadTournament);
  connect(launch_, &QPushButton::clicked, this, &TournamentWindow::LaunchPreset);
  connect(presetTree_, &QTreeWidget::currentItemChanged, this, [this] {
    launch_->setEnabled(SelectedPreset() >= 0);
    ShowPresetText();
  });
  connect(presetTree_, &QTreeWidget::itemDoubleClicked, this, [this] {
    // A double click can also land on a group, where the launch button is disabled; the button's
    // state serves as the test for both ways of launching.
    if (launch_->isEnabled()) LaunchPreset();
  });
  connect(play_, &QPushButton::clicked, this, &TournamentWindow::PlaySelected);
  connect(quick_, &QPushButton::clicked, this, &TournamentWindow::QuickResultSelected);
  connect(rankings_, &QPushButton::clicked, this, &TournamentWindow::ShowStandings);
  connect(crosstable_, &QPushButton::clicked, this, &TournamentWindow::ShowCrosstable);
  connect(copy_, &QPushButton::clicked, this, &TournamentWindow::CopyReport);
  connect(schedule_, &QTreeWidget::currentItemChanged, this, [this] { UpdateButtons(); });
  // Activation bypasses the Play button and its enabled state, so PlaySelected checks again
  // whether the pairing is playable.
  connect(schedule_, &QTreeWidget::itemActivated, this, [this] { PlaySelected(); });
  resize(420, 640);
  FillPresetTree();
  Refresh();
}

void TournamentWindow::FillPresetTree() {
  // Read before the tree is cleared, since clearing deletes the items that hold the number.
  const int chosen = SelectedPreset();
  const auto progress = CurrentPresetProgress();
  const std::vector<int> shown = AvailablePresets();
  presetTree_->clear();
  for (int group = 0; group < kPresetGroupCount; ++group) {
    auto* item = new QTreeWidgetItem(presetTree_,
                                     {QString::fromStdString(LoadText(kTextGroupName + group))});
    item->setData(0, kPresetRole, -1);
    item->setData(0, kGroupRole, group);
    for (const int n : GroupPresets(group)) {
      // A preset that is not on offer gets no row, so a group can appear without children.
      // ShowPresetText still counts it among the closed ones.
      if (std::find(shown.begin(), shown.end(), n) == shown.end()) continue;
      auto* preset =
          new QTreeWidgetItem(item, {QString::fromStdString(PresetItemText(progress, n))});
      preset->setData(0, kPresetRole, n);
      preset->setData(0, kGroupRole, group);
    }
  }
  presetTree_->expandAll();
  // The first group is the starting selection. If the earlier preset is no longer listed,
  // SelectPreset finds nothing and this selection stands.
  presetTree_->setCurrentItem(presetTree_->topLevelItem(0));
  if (chosen >= 0) SelectPreset(chosen);
  launch_->setEnabled(SelectedPreset() >= 0);
  ShowPresetText();
}

// Gives -1 both for no selection and for a group row, so a result of zero or more means that a
// preset is selected.
int TournamentWindow::SelectedPreset() const {
  const QTreeWidgetItem* item = presetTree_->currentItem();
  return item != nullptr ? item->data(0, kPresetRole).toInt() : -1;
}

// Without a matching row the current selection stays.
void TournamentWindow::SelectPreset(int n) {
  for (int g = 0; g < presetTree_->topLevelItemCount(); ++g) {
    QTreeWidgetItem* group = presetTree_->topLevelItem(g);
    for (int i = 0; i < group->childCount(); ++i)
      if (group->child(i)->data(0, kPresetRole).toInt() == n)
        presetTree_->setCurrentItem(group->child(i));
  }
}

// A group shows how many of its tournaments are open, a preset its description.
void TournamentWindow::ShowPresetText() {
  const QTreeWidgetItem* item = presetTree_->currentItem();
  if (item == nullptr) {
    presetText_->clear();
    return;
  }
  const int n = item->data(0, kPresetRole).toInt();
  if (n >= 0) {
    presetText_->setPlainText(QString::fromStdString(LoadText(kTextPresetDescription + n)));
    return;
  }
  const int group = item->data(0, kGroupRole).toInt();
  const auto flags = CurrentPresetProgress()[kPresetAvailable];
  int available = 0;
  const std::vector<int> presets = GroupPresets(group);
  for (const int p : presets)
    if (flags[static_cast<std::size_t>(p)] != 0) ++available;
  // The first marker receives the open presets and the second the rest: a group of ten with three
  // open gets 3 and 7. Line ends are reduced to a plain newline for the text box.
  presetText_->setPlainText(WithNumbers(LoadText(kTextGroupSummary + group),
                                        {available, static_cast<int>(presets.size()) - available})
                                .replace("\r\n", "\n"));
}

// The tree is filled again on each show, because the user or the progress may have changed while
// the window was hidden.
void TournamentWindow::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FillPresetTree();
  // A window without a parent leaves the setup mode alone. A parented one passes false here and
  // true in hideEvent, so the two calls must stay paired.
  if (parent() != nullptr) SetTournamentSetupMode(false);
}

void TournamentWindow::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  if (parent() != nullptr) SetTournamentSetupMode(true);
}

// Rebuilds both trees and the buttons from the session. It can be called at any time, with or
// without a tournament, and keeps the selected pairing where its row still exists.
void TournamentWindow::Refresh() {
  // The launcher follows the user's progress (in progress, best place, unlocked).
  FillPresetTree();
  const TournamentSession& s = TheTournamentSession();
  const Tournament& t = s.tournament;
  // Must be taken before the clear below, which leaves no current item to read.
  const int keep = SelectedPairing();
  schedule_->clear();
  if (!HasTournament()) {
    title_->setText("No tournament is open. Create one, or load a saved tournament.");
    UpdateButtons();
    return;
  }
  title_->setText(
      QString::fromStdString(TournamentTitle()) +
      QString(" - %1 of %2 games played").arg(t.record.gamesPlayed).arg(t.GamesTotal()));
  // Swiss: the rounds paired so far; a round robin: every pairing.
  int rows = t.GamesTotal();
  if (t.IsSwiss()) {
    // The current round counts from zero. With 4 games a round, round 2 shows 4 * 3 = 12 rows. The
    // cap covers a counter that reaches the number of rounds: 5 of 5 is treated as round 4 and
    // shows 20 rows.
    const int round = std::min(t.record.currentRound, t.record.rounds - 1);
    rows = std::min(rows, t.GamesPerRound() * (round + 1));
  }
  for (int k = 0; k < rows; ++k) {
    const TournamentPairing& p = t.pairings[static_cast<std::size_t>(k)];
    const TournamentPlayer* w = FindTournamentPlayer(t, p.white);
    const TournamentPlayer* b = FindTournamentPlayer(t, p.black);
    // A running game takes precedence over the adjourned state and over the stored result, which
    // is not yet decided.
    const bool playing = t.record.gameInProgress != 0 && k == s.currentPairing;
    // PendingPairing gives -1 when no game waits, which matches no row.
    const bool waiting = k == PendingPairing();
    const char* result = playing   ? "In progress"
                         : waiting ? GameResultText(kGameAdjourned)
                                   : GameResultText(p.result);
    auto* item = new QTreeWidgetItem(schedule_, {QString::fromStdString(w ? w->Name() : ""),
                                                 QString::fromStdString(b ? b->Name() : ""),
                                                 QString::fromUtf8(result ? result : "")});
    // The pairing's index in the tournament, which the play and result functions of the session
    // expect.
    item->setData(0, Qt::UserRole, k);
  }
  // An earlier selection beyond the new rows, say 14 when only 12 are shown, gives way to the
  // session's current pairing. If that has no row either, the first row is taken below, so a
  // filled schedule always has a selection.
  SelectPairing(keep >= 0 && keep < rows ? keep : s.currentPairing);
  if (schedule_->currentItem() == nullptr && schedule_->topLevelItemCount() > 0)
    schedule_->setCurrentItem(schedule_->topLevelItem(0));
  UpdateButtons();
}

int TournamentWindow::SelectedPairing() const {
  const QTreeWidgetItem* item = schedule_->currentItem();
  return item != nullptr ? item->data(0, Qt::UserRole).toInt() : -1;
}

// Looks the pairing up by its stored index; one without a row, such as -1, leaves the selection
// unchanged.
void TournamentWindow::SelectPairing(int pairing) {
  for (int i = 0; i < schedule_->topLevelItemCount(); ++i)
    if (schedule_->topLevelItem(i)->data(0, Qt::UserRole).toInt() == pairing)
      schedule_->setCurrentItem(schedule_->topLevelItem(i));
}

void TournamentWindow::FocusSchedule() {
  activateWindow();
  schedule_->setFocus();
  if (QTreeWidgetItem* item = schedule_->currentItem()) schedule_->scrollToItem(item);
}

// With no row selected the index is -1, which both checks refuse, so Play and Quick Result are
// disabled. The caption depends only on the entrants: a finished game between two computers still
// reads Watch, but disabled.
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
  // A false answer means no new tournament to show, so neither the schedule nor the play is
  // touched.
  if (!RunTournamentWizard(this)) return;
  Refresh();
  StartNextTournamentGame();
}

void TournamentWindow::LaunchPreset() {
  const int n = SelectedPreset();
  if (n < 0 || !LaunchPresetTournament(n, this)) return;
  Refresh();
  // Play begins at once: the schedule offers the first game.
  StartNextTournamentGame();
}

void TournamentWindow::LoadTournament() {
  const auto& ask = TheTournamentUiHooks().askTournamentFile;
  const std::string path = ask ? ask(this) : AskTournamentPath(this, false);
  // A failed load keeps the current tournament and reports the reason through the session's
  // message, so the window has nothing to redraw.
  if (!path.empty() && LoadTournamentPath(path)) Refresh();
}

void TournamentWindow::PlaySelected() {
  const int k = SelectedPairing();
  // While a game is adjourned only its own pairing passes this test, so the branch below is not
  // reached from another row.
  if (!IsPlayablePairing(k)) return;
  // The adjourned game is read back from the file and goes on at its move.
  if (TheTournamentSession().tournament.record.adjourned != 0) {
    ContinueTournament();
    return;
  }
  // A game that a loaded file left to be resumed comes this way too: its record is marked as
  // resume pending, not adjourned, and StartPairingGame picks up the game the session holds.
  if (StartPairingGame(k)) Refresh();
}

void TournamentWindow::QuickResultSelected() {
  // Kept as a number because storing the result can rebuild the schedule through the session's
  // changed callback.
  const int k = SelectedPairing();
  // The session itself refuses pairings that are not playable or have a human side, so no further
  // test is needed here.
  if (!QuickResult(k)) return;
  // Comes before the selection moves: a result that completes a Swiss round may have paired the
  // next one, and its rows must exist for the selection to pass into them. After pairing 3 row 4
  // is selected; after the last row the selection stays.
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
  // The window is the dialog's parent and would keep it until its own end, so each closed dialog
  // is deleted at once; otherwise they would pile up.
  delete window;
}

void TournamentWindow::ShowCrosstable() {
  if (!HasTournament()) return;
  QDialog* window = MakeCrosstableWindow(this);
  window->exec();
  delete window;
}

void TournamentWindow::PrintReport() {
  PrintTournamentReport();
}

void TournamentWindow::CopyReport() {
  if (!HasTournament()) return;
  Tournament& t = TheTournamentSession().tournament;
  // Brings the standings up to date before the report text is built, as the crosstable's own copy
  // button does.
  UpdateStandings(t, true);
  QApplication::clipboard()->setText(QString::fromStdString(TournamentReportText(t)));
}

// Without create the answer is null when no window exists, so such callers must check it. The main
// frame is the parent and owns the window.
TournamentWindow* TheTournamentWindow(bool create) {
  if (OpenTournamentWindow().isNull() && create) {
    OpenTournamentWindow() = new TournamentWindow(TheMainFrame());
  }
  return OpenTournamentWindow().data();
}

}  // namespace qv
