/*
 * Runs single rated games between the user and an engine, from the choice of opponent and clock to
 * the start, adjournment and resumption of the game. The dialog edits one shared set of choices,
 * which StartRatedGame later reads to fill a blank game record. A room starter then builds a
 * registered game from that record, replaces the room's old one and starts the engines. Resumed
 * and scripted games join the same path with records filled from a saved file or a script. The
 * choices must therefore be stored before a start, and a started game may already be aborted if
 * its engines failed.
 */
#include "tournaments/ui/rated_play.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <utility>

#include "app/app_state.h"
#include "app/command_ids.h"
#include "app/common_utils.h"
#include "app/settings.h"
#include "app/text_table.h"
#include "app/users.h"
#include "app/window_table.h"
#include "board/board_view.h"
#include "game/game_cursor.h"
#include "game/game_events.h"
#include "game/game_flags.h"
#include "game/game_record.h"
#include "game/game_result.h"
#include "game/game_services.h"
#include "game/personality.h"
#include "game/personality_list.h"
#include "game/players/game_end_processing.h"
#include "game/players/rated_games.h"
#include "game/saved_game.h"
#include "game/submit_move.h"
#include "game/ui/game_commands.h"
#include "game/ui/game_file_commands.h"
#include "game/ui/personality_picker.h"
#include "gui/dialogs/message_box.h"
#include "lessons/room_games.h"
#include "platform/app_messages.h"
#include "platform/gui_thread.h"
#include "platform/native_path.h"
#include "platform/profile_ini.h"
#include "platform/qt/app_event.h"
#include "shell/main_frame.h"
#include "shell/room_commands.h"
#include "shell/room_system.h"
#include "shell/window_slots.h"
#include "tournaments/game_script.h"
#include "tournaments/ui/tournament_session.h"

namespace qv {

namespace {

constexpr int kTextPlayRankedGame = 1253;
// The dialog adds the colour's combo index to this id, so the three texts must stay consecutive
// and in the order of the colour choice.
constexpr int kTextColourFirst = 1250;  // 1250 Black, 1251 White, 1252 random
constexpr int kTextMinutes = 1254;
constexpr int kTextMoves = 1255;
constexpr int kTextBonus = 1256;
constexpr int kTextSeconds = 1257;
constexpr int kTextPerMinutes = 1258;
constexpr int kTextAskAdjourn = 574;
constexpr int kTextGameAdjourned = 177;
constexpr int kTextNoAdjournedGames = 176;
constexpr int kTextLoadAdjourned = 420;
constexpr int kTextNotAdjournedRated = 60021;
constexpr int kTextFailedToAttach = 10159;
constexpr int kBannerText = 82;
constexpr int kSpinMaximum = 999;
// Lower limit of the first spin box for the hourglass clock; the other clock types start at 1.
constexpr int kHourglassMinimum = 5;
// The game event of a move played (by the user, by an engine).
constexpr std::uintptr_t kEventUserMove = 9;
constexpr std::uintptr_t kEventEngineMove = 10;

// The QPointer turns null by itself when the dialog is destroyed, so callers test data() and the
// destructor has nothing to unregister.
QPointer<RatedGameDialog>& OpenDialog() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static QPointer<RatedGameDialog> dialog;
  return dialog;
}

// Without a user record the rating counts as 0, so the dialog can still compute and show changes.
int OverallRating() {
  const UserRecord* user = CurrentUserRecord();
  return user != nullptr ? user->overallRating : 0;
}

// The service may be unset, in which case nothing happens; the next two helpers treat their hooks
// the same way.
void StopVoice() {
  if (const auto& stop = TheRoomCommandServices().stopVoice) stop();
}

void EnableNavigation(bool enable) {
  if (const auto& navigation = GameEndHooks().EnableMoveNavigation) navigation(enable);
}

void ClosePostGameAnalysisWindow() {
  if (const auto& close = TheGameCommandServices().closePostGameAnalysis) close();
}

int Tell(const std::string& text, unsigned flags = kMbOk) {
  return ShowMessageBox(text, flags);
}

// Answers 0 for mouse moves and right clicks. For a game change wParam carries the game event, and
// the answer is 1 just for a move by the user or an engine; whatever else arrives gets 1.
int BlockBoardInput(BoardWindow*, std::uint32_t event, std::uintptr_t wParam, std::intptr_t,
                    std::intptr_t) {
  if (event == kBoardMouseMove || event == kBoardRButtonDown) return 0;
  if (event == WM_QV_GAMECHANGED) return wParam == kEventUserMove || wParam == kEventEngineMove;
  return 1;
}

BoardView* RoomBoard(int room) {
  RoomInfo* info = RoomByIndex(room);
  return info != nullptr ? info->boardView : nullptr;
}

// Removes whatever handler the current room's board has, unlike SetRatedBoardBlocked(false), which
// takes off BlockBoardInput alone.
void ClearBoardHandler() {
  if (BoardView* view = RoomBoard(CurrentRoomId())) view->SetEventHandler(nullptr, 0);
}

// Starts a rated record in the current room: null when the room plays none.
GameRecord* StartInRoom(int room, const GameRecord* record) {
  // StartTournamentRoomGame makes the game current itself, while for the kids room that is done
  // here. The rooms handled must match PlaysRatedGames, which callers test before they build a
  // record.
  if (room == kRoomTournament) return StartTournamentRoomGame(record);
  if (room == kRoomKids) {
    GameRecord* game = StartKidsRoomGame(record);
    if (game != nullptr && CurrentRoomId() == kRoomKids) SetCurrentGame(game);
    return game;
  }
  return nullptr;
}

bool PlaysRatedGames(int room) {
  return room == kRoomTournament || room == kRoomKids;
}

QLabel* ChangeLabel(const char* name, QWidget* parent) {
  // The text is a placeholder until ShowRatingChanges runs at the end of the constructor; the
  // minimum width leaves room for longer numbers.
  auto* label = new QLabel("+0", parent);
  label->setObjectName(name);
  label->setMinimumWidth(40);
  return label;
}

}  // namespace

// --- the dialog ---

RatedGameDialog::RatedGameDialog(QWidget* parent, const std::string& name) : QDialog(parent) {
  setObjectName("RATED_GAME");
  setWindowTitle(QString::fromStdString(LoadText(kTextPlayRankedGame)));
  // Registered first, so that the free function ShowRatingChanges finds this dialog and passes its
  // calls on to it.
  OpenDialog() = this;
  // This is a reference to the shared choices: the last game's settings fill the widgets, and the
  // methods below write back into the same object.
  RatedGameChoices& choices = LastRatedGameChoices();
  auto* grid = new QGridLayout(this);

  colour_ = new QComboBox(this);
  colour_->setObjectName("colour");
  for (int i = 0; i < 3; ++i)
    colour_->addItem(QString::fromStdString(LoadText(kTextColourFirst + i)));
  // A stored choice out of range would select no entry or a wrong one; 5, for example, becomes 2,
  // the random colour.
  colour_->setCurrentIndex(std::clamp(choices.colourChoice, 0, 2));
  grid->addWidget(colour_, 0, 0, 1, 2);

  overall_ = new QLabel(QString::number(OverallRating()), this);
  overall_->setObjectName("overallRating");
  grid->addWidget(new QLabel("Your rating:", this), 1, 0);
  grid->addWidget(overall_, 1, 1);

  opponent_ = new QComboBox(this);
  opponent_->setObjectName("opponent");
  // The list is shared by the functions of this dialog and stays loaded until the destructor frees
  // it, so entries may be read only while the dialog lives.
  LoadRatedOpponentList();
  int selected = 0;
  // A name passed in by the caller beats the last opponent. With entries A, B and C, last opponent
  // B and the name "c", selected is 1 and named is 2, so C is shown. An unknown name leaves named
  // at -1 and B stays; if neither is found, the first entry is shown.
  int named = -1;
  for (int i = 0; i < RatedOpponentCount(); ++i) {
    const RatedOpponent& entry = RatedOpponentEntry(i);
    // The item's data holds the index into the opponent list, which the other methods use to get
    // from the combo box back to the entry.
    opponent_->addItem(QString::fromStdString(RatedOpponentEntryText(entry)), i);
    if (entry.name == choices.opponentName) selected = i;
    if (!name.empty() && EqualsNoCase(entry.name, name)) named = i;
  }
  if (opponent_->count() > 0) opponent_->setCurrentIndex(named >= 0 ? named : selected);
  // The activated signal comes from the user's choice alone, so code that sets the index must
  // refresh the changes itself, as ChoosePersonality does.
  connect(opponent_, &QComboBox::activated, this, [this] { ShowRatingChanges(false, 0); });
  grid->addWidget(new QLabel("Opponent:", this), 2, 0);
  grid->addWidget(opponent_, 2, 1);

  personality_ = new QPushButton("Personality...", this);
  personality_->setObjectName("personality");
  connect(personality_, &QPushButton::clicked, this, &RatedGameDialog::ChoosePersonality);
  random_ = new QCheckBox("Random", this);
  random_->setObjectName("random");
  hidden_ = new QCheckBox("Hidden", this);
  hidden_->setObjectName("hidden");
  // Hiding the opponent goes with a random one, so the box stays disabled until RandomToggled
  // enables it.
  hidden_->setEnabled(false);
  connect(random_, &QCheckBox::toggled, this, &RatedGameDialog::RandomToggled);
  auto* options = new QHBoxLayout;
  options->addWidget(personality_);
  options->addWidget(random_);
  options->addWidget(hidden_);
  grid->addLayout(options, 3, 0, 1, 2);

  const char* typeTexts[] = {"Minutes per Game", "Moves per Minutes", "Fischer Time", "Hourglass"};
  auto* types = new QHBoxLayout;
  for (int i = 0; i < 4; ++i) {
    types_[i] = new QRadioButton(typeTexts[i], this);
    types_[i]->setObjectName(QStringLiteral("timeType%1").arg(i));
    // The values on show are read under the old type before ShowTimeControl overwrites the spin
    // boxes; in the other order the user's entries would be lost. The clicked signal is used
    // because setChecked in ShowTimeControl does not emit it, so the handler is not entered again.
    connect(types_[i], &QRadioButton::clicked, this, [this, i] {
      ReadTimeControl();
      ShowTimeControl(i);
    });
    types->addWidget(types_[i]);
  }
  grid->addLayout(types, 4, 0, 1, 2);
  firstLabel_ = new QLabel(this);
  first_ = new QSpinBox(this);
  first_->setObjectName("firstValue");
  secondLabel_ = new QLabel(this);
  second_ = new QSpinBox(this);
  second_->setObjectName("secondValue");
  second_->setRange(0, kSpinMaximum);
  grid->addWidget(firstLabel_, 5, 0);
  grid->addWidget(first_, 5, 1);
  grid->addWidget(secondLabel_, 6, 0);
  grid->addWidget(second_, 6, 1);
  suddenDeath_ = new QCheckBox("Sudden Death", this);
  suddenDeath_->setObjectName("suddenDeath");
  suddenDeathLabel_ = new QLabel("Minutes", this);
  suddenDeathMinutes_ = new QSpinBox(this);
  suddenDeathMinutes_->setObjectName("suddenDeathMinutes");
  suddenDeathMinutes_->setRange(1, kSpinMaximum);
  // A stored 0 means that sudden death is off, so the box needs a start value of its own for when
  // the user turns it on.
  suddenDeathMinutes_->setValue(choices.suddenDeathMinutes > 0 ? choices.suddenDeathMinutes : 40);
  connect(suddenDeath_, &QCheckBox::toggled, this, [this](bool on) {
    suddenDeathLabel_->setVisible(on);
    suddenDeathMinutes_->setVisible(on);
  });
  grid->addWidget(suddenDeath_, 7, 0);
  auto* sudden = new QHBoxLayout;
  sudden->addWidget(suddenDeathLabel_);
  sudden->addWidget(suddenDeathMinutes_);
  grid->addLayout(sudden, 7, 1);

  win_ = ChangeLabel("winChange", this);
  draw_ = ChangeLabel("drawChange", this);
  loss_ = ChangeLabel("lossChange", this);
  auto* changes = new QHBoxLayout;
  changes->addWidget(new QLabel("Win:", this));
  changes->addWidget(win_);
  changes->addWidget(new QLabel("Draw:", this));
  changes->addWidget(draw_);
  changes->addWidget(new QLabel("Loss:", this));
  changes->addWidget(loss_);
  grid->addLayout(changes, 8, 0, 1, 2);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setObjectName("ok");
  connect(buttons, &QDialogButtonBox::accepted, this, &RatedGameDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &RatedGameDialog::reject);
  grid->addWidget(buttons, 9, 0, 1, 2);

  // These two calls touch nearly all the widgets made above, so they have to come last.
  ShowTimeControl(std::clamp(choices.timeControlType, 0, 3));
  ShowRatingChanges(false, 0);
}

RatedGameDialog::~RatedGameDialog() {
  // After this the entries are gone, so whatever the game needs must already have been copied into
  // the choices.
  FreeRatedOpponentList();
}

// Lays the page out for one clock type and loads its stored values: 0 minutes per game, 1 moves
// per minutes, 2 Fischer time, 3 hourglass. The two spin boxes are shared by the types, so their
// meaning depends on shownType_. The type must be from 0 to 3, as it also indexes types_.
void RatedGameDialog::ShowTimeControl(int type) {
  const RatedGameChoices& c = LastRatedGameChoices();
  const auto text = [](int id) { return QString::fromStdString(LoadText(id)); };
  firstLabel_->setVisible(true);
  first_->setVisible(true);
  secondLabel_->setVisible(type == 1 || type == 2);
  second_->setVisible(type == 1 || type == 2);
  suddenDeath_->setVisible(type == 1);
  // The range comes before the value because a spin box forces values into its range: going from
  // hourglass to 3 minutes per game, the old minimum of 5 would turn the 3 into 5.
  first_->setRange(type == 3 ? kHourglassMinimum : 1, kSpinMaximum);
  switch (type) {
    case 1:
      firstLabel_->setText(text(kTextMoves));
      first_->setValue(c.moves);
      secondLabel_->setText(text(kTextPerMinutes));
      second_->setValue(c.perMinutes);
      suddenDeath_->setChecked(c.suddenDeathMinutes != 0);
      // With sudden death off the box keeps its earlier minutes, ready for when it is turned on
      // again.
      if (c.suddenDeathMinutes != 0) suddenDeathMinutes_->setValue(c.suddenDeathMinutes);
      break;
    case 2:
      firstLabel_->setText(text(kTextMinutes));
      first_->setValue(c.fischerMinutes);
      secondLabel_->setText(text(kTextBonus));
      second_->setValue(c.fischerBonusSeconds);
      break;
    case 3:
      firstLabel_->setText(text(kTextSeconds));
      first_->setValue(c.hourglassSeconds);
      break;
    default:
      firstLabel_->setText(text(kTextMinutes));
      first_->setValue(c.minutesPerGame);
      break;
  }
  // The check box keeps its state while hidden, so the type is tested too; otherwise the minutes
  // would stay on show after a change from type 1 to Fischer time.
  const bool sudden = type == 1 && suddenDeath_->isChecked();
  suddenDeathLabel_->setVisible(sudden);
  suddenDeathMinutes_->setVisible(sudden);
  types_[type]->setChecked(true);
  // Set only after the boxes hold the new type's values, since ReadTimeControl stores them under
  // shownType_.
  shownType_ = type;
  LastRatedGameChoices().timeControlType = type;
}

// Stores the shown type's values and leaves those of the other types alone, so each type gets its
// own numbers back when the user returns to it.
void RatedGameDialog::ReadTimeControl() {
  RatedGameChoices& c = LastRatedGameChoices();
  switch (shownType_) {
    case 1:
      c.moves = first_->value();
      c.perMinutes = second_->value();
      // The one field holds both the switch and the value: 0 means off, and the box's minimum of 1
      // keeps a switched-on value from being 0.
      c.suddenDeathMinutes = suddenDeath_->isChecked() ? suddenDeathMinutes_->value() : 0;
      break;
    case 2:
      c.fischerMinutes = first_->value();
      c.fischerBonusSeconds = second_->value();
      break;
    case 3:
      c.hourglassSeconds = first_->value();
      break;
    default:
      c.minutesPerGame = first_->value();
      break;
  }
  c.timeControlType = shownType_;
}

// A random opponent makes the list and the personality button pointless. Turning it off also
// clears Hidden, so a disabled box can't stay checked.
void RatedGameDialog::RandomToggled(bool on) {
  opponent_->setVisible(!on);
  personality_->setEnabled(!on);
  hidden_->setEnabled(on);
  if (!on) hidden_->setChecked(false);
  ShowRatingChanges(on, 0);
}

void RatedGameDialog::ChoosePersonality() {
  const UserRecord* user = CurrentUserRecord();
  // Someone with fewer than kProvisionalGames rated games, or no user record at all, gets a
  // ceiling of the overall rating plus kRatedOpponentMargin; others have no limit.
  const bool provisional = user == nullptr || user->ratedGames < kProvisionalGames;
  const int limit = provisional ? OverallRating() + kRatedOpponentMargin : kNoRatingLimit;
  std::string name;
  if (SelectPersonality(this, name, CurrentRoomId() == kRoomKids, limit) == 0) return;
  // The picker returns a name, which is looked up among the combo box entries. A personality that
  // isn't among the rated opponents leaves the selection as it was.
  for (int i = 0; i < opponent_->count(); ++i) {
    const int index = opponent_->itemData(i).toInt();
    if (RatedOpponentEntry(index).name == name) {
      opponent_->setCurrentIndex(i);
      ShowRatingChanges(false, 0);
      return;
    }
  }
}

// Returns 0 when nothing is selected or the stored index no longer fits the list.
int RatedGameDialog::SelectedRating() const {
  const int i = opponent_->currentIndex();
  if (i < 0) return 0;
  const int index = opponent_->itemData(i).toInt();
  return index >= 0 && index < RatedOpponentCount() ? RatedOpponentEntry(index).rating : 0;
}

void RatedGameDialog::ShowRatingChanges(bool hide, int rating) {
  const UserRecord* user = CurrentUserRecord();
  // A rating of 0 stands for the opponent selected in the combo box; accept passes a real rating
  // for a random opponent, who is not selected there.
  const int opponentRating = rating != 0 ? rating : SelectedRating();
  const RatingChanges changes = RatedGameChanges(OverallRating(), opponentRating,
                                                 user != nullptr ? OpponentRecordGames(*user) : 0);
  // The changes are stored even when they are hidden: hiding affects just the three labels.
  StoreRatingChanges(LastRatedGameChoices(), opponentRating, changes);
  const bool hidden = hide || random_->isChecked();
  win_->setText(QString::fromStdString(RatingChangeText(changes.win, hidden)));
  draw_->setText(QString::fromStdString(RatingChangeText(changes.draw, hidden)));
  loss_->setText(QString::fromStdString(RatingChangeText(changes.loss, hidden)));
}

// Writes the page into the shared choices and closes the dialog. The early returns skip
// QDialog::accept, so the dialog stays open when there is no opponent.
void RatedGameDialog::accept() {
  ReadTimeControl();
  RatedGameChoices& c = LastRatedGameChoices();
  c.colourChoice = colour_->currentIndex();
  c.random = random_->isChecked() ? 1 : 0;
  if (c.random != 0) {
    // The draw happens here, while the opponent list is still loaded; the name goes into the
    // choices and the rating into the stored changes.
    const int pick = PickRandomRatedOpponent(RatedOpponents(), OverallRating(), RandomBelow);
    if (pick < 0) return;  // nobody to play
    c.opponentName = RatedOpponentEntry(pick).name;
    ShowRatingChanges(true, RatedOpponentEntry(pick).rating);
  } else {
    if (opponent_->currentIndex() < 0) return;
    // The entry's text holds more than the name, so the name is taken back out of it.
    c.opponentName = OpponentNameFromEntryText(opponent_->currentText().toStdString());
    ShowRatingChanges(false, 0);
  }
  c.hidden = c.random != 0 && hidden_->isChecked() ? 1 : 0;
  QDialog::accept();
}

std::string ChooseAdjournedGame(QWidget* parent, const std::vector<std::string>& titles) {
  QDialog dialog(parent);
  dialog.setObjectName("IDD_CHOOSE_FROM_LIST");
  dialog.setWindowTitle(QString::fromStdString(LoadText(kTextLoadAdjourned)));
  auto* layout = new QVBoxLayout(&dialog);
  auto* list = new QListWidget(&dialog);
  list->setObjectName("choices");
  for (const std::string& title : titles)
    list->addItem(QString::fromStdString(title));
  layout->addWidget(list);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
  layout->addWidget(buttons);
  // Cancel and OK without a selected row both give an empty string, which the caller takes as
  // nothing chosen.
  if (dialog.exec() != QDialog::Accepted || list->currentItem() == nullptr) return {};
  return list->currentItem()->text().toStdString();
}

// --- the flow of a rated game ---

int PlayRatedGame(QWidget* owner, const char* name) {
  delete OpenDialog().data();
  StopVoice();
  {
    // The block ends the dialog's life, and with it the opponent list, before the game starts;
    // StartRatedGame works from the stored choices alone.
    RatedGameDialog dialog(owner, name != nullptr ? name : "");
    if (dialog.exec() != QDialog::Accepted) return 0;
  }
  if (StartRatedGame() == 0) return 0;
  if (QWidget* annotation = WindowBySlot(kAnnotationSlot); annotation && annotation->isVisible())
    PostCommand(TheMainFrame(), kCommandAnnotation);
  ClosePostGameAnalysisWindow();
  return 1;
}

// Returns 1 once the room has a game, even one whose engines failed to start, and 0 without a user
// or in a room that plays no rated games. The steps build on each other: the blank room record
// first, then the players from the choices, then the header.
int StartRatedGame() {
  const int room = CurrentRoomId();
  UserRecord* user = CurrentUserRecord();
  const std::string userName = CurrentUserName();
  if (user == nullptr || userName.empty() || !PlaysRatedGames(room)) return 0;
  GameRecord record;
  if (room == kRoomTournament)
    NewTournamentRoomGameRecord(&record);
  else
    InitKidsRoomGameRecord(&record);
  const RatedGameChoices& choices = LastRatedGameChoices();
  // The random number is drawn for every game, whatever the colour choice, and handed to
  // UserPlaysWhite.
  const bool userWhite = UserPlaysWhite(choices.colourChoice, RandomBelow(0x8000));
  SeatRatedGamePlayers(record, choices, userName, user->overallRating, userWhite);
  InitGameHeader(record.header, LoadText(kBannerText));
  GameRecord* game = StartInRoom(room, &record);
  if (game == nullptr) return 0;
  // A failed engine start still returns a game, marked as aborted. Its board is blocked; a running
  // game must instead lose a block left by an earlier one.
  if (game->result == kGameAborted)
    SetRatedBoardBlocked(true);
  else
    ClearBoardHandler();
  // Move navigation stays off while the rated game runs; AdjournGame turns it on again.
  EnableNavigation(false);
  if (room == kRoomKids) {
    if (const auto& menus = GameEndHooks().SetKidsRoomMenus) menus(0);
  }
  // The board is turned only if it stands the wrong way. A user with Black who sees White at the
  // bottom compares true with false and gets a flip; with Black already there the values agree and
  // nothing is sent.
  if (const auto& whiteOnBottom = TheRoomCommandServices().isWhiteOnBottom;
      whiteOnBottom && whiteOnBottom() != userWhite)
    BroadcastToPanels(WM_QV_FLIPBOARD, 1, 0, false);
  StopVoice();
  return 1;
}

void ShowRatingChanges(bool hide, int rating) {
  // With a dialog open it does the work and shows the result. Without one only the stored changes
  // are updated: hide has no effect, and a rating of 0 is used as it is instead of standing for
  // the selected opponent.
  if (RatedGameDialog* dialog = OpenDialog().data()) {
    dialog->ShowRatingChanges(hide, rating);
    return;
  }
  const UserRecord* user = CurrentUserRecord();
  StoreRatingChanges(
      LastRatedGameChoices(), rating,
      RatedGameChanges(OverallRating(), rating, user != nullptr ? OpponentRecordGames(*user) : 0));
}

// Returns 0 when the caller may go on and 1 when it must stay with the game. Games that are over,
// unrated or without a move need no question. Answering No gives 1, Yes with a stored file gives
// 0, and Yes with a failed write gives 1.
int ConfirmAdjournRatedGame() {
  GameRecord* game = CurrentGame();
  if (game == nullptr || IsGameOver(game) || (game->flags & kRatedGame) == 0 ||
      CurrentPly(game) < 1)
    return 0;
  if (Tell(LoadText(kTextAskAdjourn), kMbYesNo | kMbIconQuestion) != kIdYes) return 1;
  // A game that could not be stored keeps the caller waiting.
  return AdjournGame() != 0 ? 0 : 1;
}

int AdjournGame() {
  GameRecord* game = CurrentGame();
  if (game == nullptr) return 0;
  int error = 0;
  const std::string folder = AdjournedGamesFolder();
  const std::string path = WriteAdjournedGame(game, folder, error);
  // An error code of 0 tells nothing, so the general text about a file that can't be created
  // replaces it; an empty folder name is replaced in the message too.
  if (path.empty()) {
    // The game goes on: nothing of it was stored.
    Tell(SavedGameMessage(error != 0 ? error : kTextCannotCreateFile,
                          folder.empty() ? std::string("Adjourned Games") : folder, false));
    return 0;
  }
  // The game is finished only after the file is written. The other way round, a failed write would
  // leave the user with neither a running game nor a saved one.
  FinishGame(game, kGameAdjourned);
  Tell(LoadText(kTextGameAdjourned));
  EnableNavigation(true);
  // The adjourned position stays on the board, so its input is blocked until a new game clears the
  // handler.
  SetRatedBoardBlocked(true);
  return 1;
}

int LoadAdjournedRatedGame() {
  const int room = CurrentRoomId();
  if (!PlaysRatedGames(room)) return 0;
  const std::string folder = AdjournedGamesFolder();
  const std::vector<std::string> titles = AdjournedGameTitles(folder);
  if (titles.empty()) {
    Tell(LoadText(kTextNoAdjournedGames));
    return 0;
  }
  const std::string title = ChooseAdjournedGame(TheMainFrame(), titles);
  // An empty title skips the lookup and leaves the path empty, so a cancelled choice ends at the
  // same test as a missing path.
  const std::string path = title.empty() ? std::string() : AdjournedGamePath(folder, title);
  if (path.empty()) return 0;
  GameRecord* loaded = OpenGameFile(path.c_str());
  if (loaded == nullptr) return 0;
  ClosePostGameAnalysisWindow();
  // Tested before the room is touched: a file of another kind is dropped and the room's present
  // game stays.
  if (!IsRatedSingleGame(*loaded)) {
    DestroyGame(loaded);
    Tell(LoadText(kTextNotAdjournedRated));
    return 0;
  }
  // The file holds an adjourned game, so its flags and result are reset before the start; the
  // room's starter takes both over from the record.
  loaded->flags = kRatedSingleGameFlags;
  SetGameResult(loaded, kResultRunning);
  GameRecord* game = StartInRoom(room, loaded);
  // The starter builds a game of its own, so the loaded record is still owned here and is
  // destroyed whether or not the start succeeded.
  DestroyGame(loaded);
  if (game == nullptr) return 0;
  // The file goes only once the game runs again: a game whose engine did not
  // start can be resumed later.
  if (game->result != kGameAborted) {
    std::error_code removed;
    // The overload with an error code doesn't throw; if the removal fails, the resumed game runs
    // on regardless.
    std::filesystem::remove(path, removed);
  }
  // One of the two sides is the engine; its rating is needed to work out the changes again, since
  // the stored ones may belong to another opponent.
  const EngineSlot& engine = game->white.kind == kEnginePlayer ? game->white : game->black;
  ShowRatingChanges(false, engine.rating);
  ClearBoardHandler();
  EnableNavigation(false);
  return 1;
}

int StartScriptGame(int n) {
  UserRecord* user = CurrentUserRecord();
  const std::string userName = CurrentUserName();
  if (user == nullptr || userName.empty() || CurrentRoomId() != kRoomTournament) return 0;
  const std::string path = TournamentRoomScriptPath();
  if (path.empty()) return 0;
  // The script's keys: the clock of both sides and who plays whom.
  TimeControl control;
  // Each missing key has a default. Times are scaled as they are read: a BaseTime of 10 gives 10 *
  // 60000 = 600000, a BonusTime of 5 gives 5000.
  control.type = GetProfileInt(path, "Script", "TimeType", 4);
  control.base = GetProfileInt(path, "Script", "BaseTime", 10) * 60000;
  control.movesOrIncrement = GetProfileInt(path, "Script", "BonusTime", 0) * 1000;
  control.secondPeriod = GetProfileInt(path, "Script", "SuddenDeathMinutes", 0) * 60000;
  // The game number picks the section, so game 3 reads its players from "Game3". If both names are
  // missing, the user has White against "Quorvane".
  const std::string section = "Game" + std::to_string(n);
  const std::string white = GetProfileString(path, section, "WhitePlayer", kScriptUser, 32);
  const std::string black = GetProfileString(path, section, "BlackPlayer", "Quorvane", 32);
  // The user gets White only if WhitePlayer is exactly kScriptUser. Otherwise WhitePlayer names
  // the opponent and the user sits on the black side, whatever BlackPlayer says. If both keys name
  // the user, the opponent equals kScriptUser and the game is refused below.
  const bool userWhite = white == kScriptUser;
  const std::string opponent = userWhite ? black : white;
  // Names come from a file: only a plain personality name is played.
  if (!IsPlainPersonalityName(opponent) || opponent == kScriptUser) return 0;
  RatedGameChoices& choices = LastRatedGameChoices();
  // This goes into the shared choices, so the next rated game dialog preselects the script's
  // opponent.
  choices.opponentName = opponent;
  GameRecord record;
  NewTournamentRoomGameRecord(&record);
  // References into the record: what is written through them below lands on the right colour
  // without a second case for Black.
  EngineSlot& me = userWhite ? record.white : record.black;
  EngineSlot& them = userWhite ? record.black : record.white;
  me.name = FitPlayerName(userName);
  me.kind = kHumanPlayer;
  me.rating = user->overallRating;
  them.name = FitPlayerName(opponent);
  them.kind = kEnginePlayer;
  them.rating = CompetitorRating(opponent.c_str(), 1);
  record.white.timeControl = record.black.timeControl = control;
  // Replaces the flags that NewTournamentRoomGameRecord set.
  record.flags = kRatedSingleGameFlags;
  InitGameHeader(record.header, LoadText(kBannerText));
  GameRecord* game = StartTournamentRoomGame(&record);
  if (game == nullptr) return 0;
  // The number is set on the registered game, not on the local record, because the starter does
  // not copy it.
  game->scriptGameNumber = static_cast<std::uint32_t>(n);
  ShowRatingChanges(false, them.rating);
  if (const auto& whiteOnBottom = TheRoomCommandServices().isWhiteOnBottom;
      whiteOnBottom && whiteOnBottom() != userWhite)
    BroadcastToPanels(WM_QV_FLIPBOARD, 1, 0, false);
  ClearBoardHandler();
  EnableNavigation(false);
  return 1;
}

// --- the room's game ---

GameRecord* NewTournamentRoomGameRecord(GameRecord* record) {
  // Resets the caller's record in place to a start position with the room's stored players, and
  // returns the same pointer, or null for null. Callers then fill in ratings, clocks and flags.
  if (record == nullptr) return nullptr;
  // The record owns its tree, so an old one is destroyed before the pointer is cleared. The
  // pointer must therefore be valid or null on entry, even in a record just declared.
  DestroyMoveTree(record->tree);
  record->tree = nullptr;
  record->header = GameHeader{};
  record->mentor = EngineSlot{};
  RoomPlayer white;
  RoomPlayer black;
  LoadRoomPlayers(&white, &black, kRoomTournament);
  record->white = EngineSlot{};
  record->white.name = FitPlayerName(white.name);
  record->white.role = kRoleWhite;
  // Only the engine kind is kept; whatever else the room has stored becomes a human player.
  record->white.kind = white.kind == kEnginePlayer ? kEnginePlayer : kHumanPlayer;
  record->black = EngineSlot{};
  record->black.name = FitPlayerName(black.name);
  record->black.role = kRoleBlack;
  record->black.kind = black.kind == kEnginePlayer ? kEnginePlayer : kHumanPlayer;
  record->flags = kTournamentGame | kBindingClock;
  record->startSide = record->sideToMove = kWhite;
  record->startMoveNumber = 1;
  record->result = 0;
  SetUpStartBoard(record->startBoard, 0);
  // Copied after the start board has been set up, so that both show the same position.
  record->board = record->startBoard;
  return record;
}

// Builds the room's game from a record that stays the caller's. Null means that no game was made
// or registered; a game with the result kGameAborted means that its engines did not start, so
// callers have to check both.
GameRecord* StartTournamentRoomGame(const GameRecord* record) {
  if (record == nullptr) return nullptr;
  EngineSlot white;
  EngineSlot black;
  // Fresh slots take over just the fields listed here, so nothing else in the record's slots
  // reaches the new game.
  for (auto [from, to] : {std::pair{&record->white, &white}, std::pair{&record->black, &black}}) {
    to->name = from->name;
    // Kinds above kEnginePlayer are turned into human players, and the online flag is dropped
    // below as well, so the game is played locally.
    to->kind = from->kind > kEnginePlayer ? kHumanPlayer : from->kind;
    to->role = from->role;
    to->rating = from->rating;
    to->timeControl = from->timeControl;
    to->blindfold = from->blindfold;
    to->hiddenName = from->hiddenName;
  }
  GameRecord* game =
      CreateGame(record->flags & ~static_cast<std::uint32_t>(kOnlineGame), &record->header, &white,
                 &black, nullptr, &record->startBoard, record->tree, record->startSide,
                 record->startMoveNumber, record->result);
  if (game == nullptr) return nullptr;
  // The old game goes only once the new one exists, so a failed creation leaves the room as it
  // was. Its engines are stopped and it is unregistered before its memory is released.
  if (GameRecord* old = GameOfRoom(kRoomTournament)) {
    StopGameEngines(old);
    UnregisterGame(old);
    DestroyGame(old);
  }
  // An unregistered game has no owner, so it is destroyed here; the old game is gone by then.
  if (!RegisterGame(game, kRoomTournament)) {
    DestroyGame(game);
    return nullptr;
  }
  // A game started for this room while another one is open must not take over the current game.
  if (CurrentRoomId() == kRoomTournament) SetCurrentGame(game);
  if (StartGameEngines(game) == 0) {
    StopGameEngines(game);
    // The game stays registered and is returned with its result set, so the room still has a board
    // to show and the caller can see the failure.
    FinishGame(game, kGameAborted);
    Tell(LoadText(kTextFailedToAttach));
  } else {
    PublishGameEvent(game, kEventGameReplaced);
  }
  return game;
}

void SetRatedBoardBlocked(bool blocked) {
  const int room = CurrentRoomId();
  // Other rooms are left alone, as their boards may carry handlers of their own.
  if (room != kRoomTournament && room != kRoomTournament2 && room != kRoomKids) return;
  BoardView* view = RoomBoard(room);
  if (view == nullptr) return;
  // Blocking replaces whatever handler is set, while unblocking removes the handler only if it is
  // BlockBoardInput, so one installed by other code survives.
  if (blocked)
    view->SetEventHandler(BlockBoardInput, 0);
  else if (view->EventHandler() == BlockBoardInput)
    view->SetEventHandler(nullptr, 0);
}

}  // namespace qv
