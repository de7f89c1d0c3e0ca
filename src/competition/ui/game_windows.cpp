/*
 * Builds the tool windows for creating and for finding an online game, and keeps at most one of
 * each. The constructors read the stored choices from the ini, show them and only then connect the
 * signals. User input then flows from the controls into settings_ or choice_, while applying_
 * stops changes made by the code from coming back as user input. Create and Request check the
 * state of the connection and of a running game through the shared CompetitionFront, whose hooks
 * may be unset. The Destroy functions save the choices before they delete a window.
 */
#include "competition/ui/game_windows.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/app_state.h"
#include "app/command_ids.h"
#include "app/text_table.h"
#include "board/panels/panel_hooks.h"
#include "chess/variants.h"
#include "competition/ui/competition_front.h"
#include "competition/ui/competition_list.h"
#include "online/time_control.h"
#include "platform/app_messages.h"
#include "platform/gui_thread.h"
#include "platform/profile_ini.h"
#include "platform/qt/app_event.h"
#include "shell/window_slots.h"

namespace qv {
namespace {

constexpr const char* kCreateGameKey = "default_chall";
constexpr const char* kGetGameKey = "default_getgame";
constexpr int kSettingsChars = 99;
// The leave question before a new game, and what "yes" does next.
constexpr int kStatusLeaveQuestion = 3;
constexpr int kStatusLeaveBeforeJoin = 4;

// The GUI thread's alone (checked in the check build).
QPointer<CreateGameWindow>& OpenCreateGame() {
  QV_ASSERT_GUI_THREAD();
  // A QPointer turns null by itself when the owner widget deletes the window, so the accessors
  // can't return a dangling pointer.
  static QPointer<CreateGameWindow> window;
  return window;
}
// The GUI thread's alone (checked in the check build).
QPointer<GetGameWindow>& OpenGetGame() {
  QV_ASSERT_GUI_THREAD();
  static QPointer<GetGameWindow> window;
  return window;
}

// Both rooms use the same keys, so the section alone keeps their choices apart. Loading and saving
// must pass the same mode, which is why each window stores serviceMode_ when it is built.
const char* SectionOf(bool serviceMode) {
  return serviceMode ? "onlineroom" : "lanroom";
}

QString Text(int id) {
  return QString::fromStdString(LoadText(id));
}

QString Control(int id) {
  return QStringLiteral("control%1").arg(id);
}

// The search goes through all levels below the window, so controls inside the time group box are
// found too. An id without a control, or with another widget type, gives null, and the callers use
// the result unchecked: each id they ask for must be created in the constructor.
template <class W>
W* Named(QWidget* window, int id) {
  return window->findChild<W*>(Control(id));
}

// Qt makes the first added item current, so a list built with items starts at index 0. The order
// of the items matters, because the handlers store or interpret the bare index.
QComboBox* MakeList(QWidget* parent, int id, std::initializer_list<QString> items) {
  auto* list = new QComboBox(parent);
  list->setObjectName(Control(id));
  for (const QString& item : items)
    list->addItem(item);
  return list;
}

QSpinBox* MakeSpin(QWidget* parent, int id, int minimum, int maximum) {
  auto* spin = new QSpinBox(parent);
  spin->setObjectName(Control(id));
  spin->setRange(minimum, maximum);
  return spin;
}

// The kinds' buttons in the order of the window, with their kind bits.
constexpr struct {
  int id;
  std::uint32_t kind;
  const char* text;
} kKindButtons[] = {
    {kMovesMinutesButton, kKindMovesInMinutes, "Moves/Minutes"},
    {kMinutesGameButton, kKindMinutesPerGame, "Minutes/Game"},
    {kFischerButton, kKindFischer, "Fischer Time"},
    {kHourglassButton, kKindHourglass, "Hourglass"},
    {kInfiniteButton, kKindInfinite, "Infinite Time"},
    {kSecondsMoveButton, kKindSecondsPerMove, "Seconds/Move"},
};

}  // namespace

// --- Create game ---

CreateGameWindow::CreateGameWindow(bool serviceMode, int maxPlayerNumber, QWidget* parent)
    : QWidget(parent, Qt::Tool), serviceMode_(serviceMode), maxPlayerNumber_(maxPlayerNumber) {
  // The order here matters: first the controls, then the stored choices, then the connections.
  // ApplySettings looks the controls up by name, so they must exist before it runs.
  setObjectName("createGame");
  setWindowTitle("Create game");
  auto* layout = new QVBoxLayout(this);
  auto* access = new QHBoxLayout;
  auto* global = new QRadioButton("Global Game", this);
  global->setObjectName(Control(kGlobalGameButton));
  auto* privateGame = new QRadioButton("Private Game", this);
  privateGame->setObjectName(Control(kPrivateGameButton));
  access->addWidget(global);
  access->addWidget(privateGame);
  layout->addLayout(access);

  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel("Game mode:", this), 0, 0);
  grid->addWidget(MakeList(this, kGameModeList, {Text(49250), Text(49249), Text(49251)}), 0, 1);
  grid->addWidget(new QLabel("Colour:", this), 1, 0);
  grid->addWidget(MakeList(this, kColourList, {Text(1251), Text(1250)}), 1, 1);
  grid->addWidget(new QLabel("Spectators:", this), 2, 0);
  grid->addWidget(MakeSpin(this, kSpectatorSpin, 0, MaxSpectatorLimit(maxPlayerNumber, false)), 2,
                  1);
  // Entry 0 means no variant, so the table's entries start at list index 1: kVariantTable[0] is
  // shown at index 1. Create undoes this shift when it looks up the type.
  QComboBox* variants = MakeList(this, kVariantList, {Text(1259)});
  for (const VariantEntry& entry : kVariantTable)
    variants->addItem(entry.name);
  grid->addWidget(new QLabel("Variant:", this), 3, 0);
  grid->addWidget(variants, 3, 1);
  grid->addWidget(new QLabel("Chat:", this), 4, 0);
  grid->addWidget(MakeList(this, kChatModeList, {Text(49253), Text(49254)}), 4, 1);
  layout->addLayout(grid);

  auto* time = new QGroupBox("Time control", this);
  auto* timeGrid = new QGridLayout(time);
  auto* kinds = new QButtonGroup(this);
  int index = 0;
  for (const auto& k : kKindButtons) {
    auto* button = new QRadioButton(k.text, time);
    button->setObjectName(Control(k.id));
    // The kind bit serves as the button's id in the group, so idClicked hands SelectKind the kind
    // directly, with no lookup.
    kinds->addButton(button, static_cast<int>(k.kind));
    // Two buttons to a row: index 3 goes to row 1, column 1. The six kinds fill rows 0 to 2, and
    // the two number fields follow in rows 3 and 4; a seventh kind would collide with them.
    timeGrid->addWidget(button, index / 2, index % 2);
    ++index;
  }
  auto* minutesLabel = new QLabel(Text(1254), time);
  minutesLabel->setObjectName(Control(kMinutesLabel));
  auto* bonusLabel = new QLabel(Text(1256), time);
  bonusLabel->setObjectName(Control(kBonusLabel));
  timeGrid->addWidget(minutesLabel, 3, 0);
  timeGrid->addWidget(MakeSpin(time, kMinutesSpin, 1, 999), 3, 1);
  timeGrid->addWidget(bonusLabel, 4, 0);
  timeGrid->addWidget(MakeSpin(time, kBonusSpin, 1, 999), 4, 1);
  layout->addWidget(time);

  auto* buttons = new QHBoxLayout;
  auto* create = new QPushButton(Text(48458), this);
  create->setObjectName(Control(kCreateButton));
  auto* close = new QPushButton("Close", this);
  close->setObjectName(Control(kCloseButton));
  buttons->addWidget(create);
  buttons->addWidget(close);
  layout->addLayout(buttons);

  // The stored choices, or the built-in ones written at once.
  bool isPrivate = false;
  const std::string stored =
      GetProfileString(UserIniPath(), SectionOf(serviceMode), kCreateGameKey, "", kSettingsChars);
  if (stored.empty() || !ParseCreateGameDefaults(stored, settings_, isPrivate)) {
    // Both values are reset, so nothing a failed parse may have filled in survives.
    settings_ = CreateGameSettings{};
    isPrivate = false;
    WriteProfileString(UserIniPath(), SectionOf(serviceMode), kCreateGameKey,
                       FormatCreateGameDefaults(settings_, false));
  }
  // Nothing is connected yet, so showing the stored choices can't set off the handlers below.
  ApplySettings(isPrivate);

  connect(Named<QComboBox>(this, kGameModeList), &QComboBox::currentIndexChanged, this,
          [this](int selection) {
            if (!applying_) SetMode(selection);
          });
  connect(Named<QComboBox>(this, kColourList), &QComboBox::currentIndexChanged, this,
          [this](int selection) {
            if (!applying_) settings_.colour = selection == 1 ? 1 : 0;
          });
  connect(Named<QComboBox>(this, kChatModeList), &QComboBox::currentIndexChanged, this,
          [this](int selection) {
            if (!applying_) settings_.chatMode = selection;
          });
  connect(variants, &QComboBox::currentIndexChanged, this, [this](int selection) {
    if (!applying_) SetVariant(selection);
  });
  // idClicked comes from a user's click and not from setChecked, so SelectKind can set the buttons
  // itself without being called again. That is why this handler needs no applying_ test.
  connect(kinds, &QButtonGroup::idClicked, this,
          [this](int kind) { SelectKind(static_cast<std::uint32_t>(kind)); });
  // The three number fields share one handler that reads them together, so it doesn't matter which
  // of them changed.
  for (int id : {kMinutesSpin, kBonusSpin, kSpectatorSpin})
    connect(Named<QSpinBox>(this, id), &QSpinBox::valueChanged, this, [this] {
      if (!applying_) ReadSpins();
    });
  connect(create, &QPushButton::clicked, this, [this] { Create(); });
  connect(close, &QPushButton::clicked, this, [this] { this->close(); });
}

CreateGameWindow::~CreateGameWindow() {
  // The slot is given up only while it still belongs to this window; another window registered
  // there in the meantime keeps its entry.
  if (WindowBySlot(kCreateGameSlot) == this)
    WindowLayoutCommand(kLayoutForgetWindow, kCreateGameSlot, 0);
}

bool CreateGameWindow::Private() const {
  return Named<QRadioButton>(const_cast<CreateGameWindow*>(this), kPrivateGameButton)->isChecked();
}

// Copies the number fields into settings_. The bonus is read only for the two kinds that show its
// field; for the others SelectKind holds it at 0, and the hidden field's old number must not slip
// back in.
void CreateGameWindow::ReadSpins() {
  settings_.minutes = Named<QSpinBox>(this, kMinutesSpin)->value();
  const std::uint32_t kind = settings_.flags & kTimeKindMask;
  if (kind == kKindFischer || kind == kKindMovesInMinutes)
    settings_.bonus = Named<QSpinBox>(this, kBonusSpin)->value();
  settings_.spectatorLimit = Named<QSpinBox>(this, kSpectatorSpin)->value();
}

// The settings shown: list selections, the mode's enabling, the kind's
// fields and the spectator range (which clamps the stored limit).
void CreateGameWindow::ApplySettings(bool isPrivate) {
  applying_ = true;
  Named<QRadioButton>(this, kPrivateGameButton)->setChecked(isPrivate);
  Named<QRadioButton>(this, kGlobalGameButton)->setChecked(!isPrivate);
  Named<QComboBox>(this, kColourList)->setCurrentIndex(settings_.colour == 1 ? 1 : 0);
  // The lesson flag is tested first, so settings with both flags count as Teaching; with neither
  // flag they count as Training.
  const std::uint32_t mode = (settings_.flags & kSessionLesson)  ? kModeTeaching
                             : (settings_.flags & kSessionRated) ? kModeExpert
                                                                 : kModeTraining;
  // Kept aside because ApplyMode works on settings_ and may change the variant before it is put
  // back below.
  const int variant = settings_.variantIndex;
  ApplyMode(mode);
  if (mode != kModeTeaching) {
    // The upper bound is inclusive because index 0 stands for no variant: with a table of 8
    // entries, 0 to 8 would be valid and 9 would fall back to 0.
    settings_.variantIndex = variant >= 0 && variant <= kVariantTableSize ? variant : 0;
    Named<QComboBox>(this, kVariantList)->setCurrentIndex(settings_.variantIndex);
  }
  Named<QComboBox>(this, kChatModeList)->setCurrentIndex(settings_.chatMode == 1 ? 1 : 0);
  // Read after ApplyMode, since the mode can change the kind. A value that isn't exactly one of
  // the known kinds is shown as infinite time.
  std::uint32_t kind = settings_.flags & kTimeKindMask;
  if (kind != kKindMinutesPerGame && kind != kKindFischer && kind != kKindMovesInMinutes &&
      kind != kKindSecondsPerMove && kind != kKindHourglass)
    kind = kKindInfinite;
  // SelectKind runs below with applying_ off and so reads the number fields, which don't hold the
  // stored values yet. These copies carry the values past that call.
  const std::int32_t minutes = settings_.minutes;
  const std::int32_t bonus = settings_.bonus;
  applying_ = false;
  SelectKind(kind);
  applying_ = true;
  // The fields limit what they show to their range, but settings_ gets the copies back. A stored
  // 1500 minutes would show as 999 and remain 1500 in settings_ until ReadSpins runs again.
  Named<QSpinBox>(this, kMinutesSpin)->setValue(minutes);
  Named<QSpinBox>(this, kBonusSpin)->setValue(bonus);
  // The stored values stand until the user changes a field: the checks see
  // them as they were kept.
  settings_.minutes = minutes;
  settings_.bonus = (kind == kKindFischer || kind == kKindMovesInMinutes) ? bonus : 0;
  applying_ = false;
}

// Turns a list index into a mode. An index other than 0 or 2 counts as Training, including the -1
// Qt gives for an empty selection.
void CreateGameWindow::SetMode(int selection) {
  ApplyMode(selection == 0 ? kModeExpert : selection == 2 ? kModeTeaching : kModeTraining);
}

// Changes settings_ through ApplyGameMode first, then makes the controls follow. The earlier
// applying_ value is saved and restored instead of simply cleared, because ApplySettings calls
// this with the flag already on and relies on it staying on.
void CreateGameWindow::ApplyMode(std::uint32_t mode) {
  const bool wasApplying = applying_;
  applying_ = true;
  ApplyGameMode(settings_, mode);
  const bool teaching = mode == kModeTeaching;
  const bool expert = mode == kModeExpert;
  Named<QComboBox>(this, kGameModeList)->setCurrentIndex(teaching ? 2 : expert ? 0 : 1);
  if (teaching) Named<QComboBox>(this, kVariantList)->setCurrentIndex(0);
  for (const auto& k : kKindButtons) {
    bool enabled = !teaching;
    // Expert bars the two kinds without a limit for the whole game or a set of moves; Teaching
    // disables all of the time buttons.
    if (expert && (k.kind == kKindInfinite || k.kind == kKindSecondsPerMove)) enabled = false;
    Named<QRadioButton>(this, k.id)->setEnabled(enabled);
  }
  for (int id : {kChatModeList, kColourList, kVariantList})
    Named<QComboBox>(this, id)->setEnabled(!teaching);
  Named<QSpinBox>(this, kMinutesSpin)->setEnabled(!teaching);
  Named<QSpinBox>(this, kBonusSpin)->setEnabled(!teaching);
  QSpinBox* spectators = Named<QSpinBox>(this, kSpectatorSpin);
  // The allowed number of spectators depends on the mode. The field clamps the value, and the
  // clamped value is read back: with a maximum of 5, a limit of 8 becomes 5 both on screen and in
  // settings_. The handler is silent here, so the explicit read is needed.
  spectators->setRange(0, MaxSpectatorLimit(maxPlayerNumber_, teaching));
  spectators->setValue(settings_.spectatorLimit);
  settings_.spectatorLimit = spectators->value();
  applying_ = wasApplying;
  // Expert leaves no infinite or per-move time: the kind's fields follow.
  if (expert) SelectKind(settings_.flags & kTimeKindMask);
}

// Makes a time kind current: settings_ first, then the buttons, the visible fields with their
// labels, and the allowed range. Called for a user's choice it ends by reading the fields; called
// while applying_ is on it leaves that to the caller.
void CreateGameWindow::SelectKind(std::uint32_t kind) {
  SelectTimeKind(settings_, kind);
  for (const auto& k : kKindButtons)
    Named<QRadioButton>(this, k.id)->setChecked(k.kind == kind);
  // These two kinds count their first field in seconds and so take another label. Infinite time
  // shows no field, and only Fischer and moves in minutes show the second one.
  const bool seconds = kind == kKindHourglass || kind == kKindSecondsPerMove;
  const bool second = kind == kKindFischer || kind == kKindMovesInMinutes;
  const bool first = kind != kKindInfinite;
  Named<QLabel>(this, kMinutesLabel)->setVisible(first);
  Named<QSpinBox>(this, kMinutesSpin)->setVisible(first);
  Named<QLabel>(this, kBonusLabel)->setVisible(second);
  Named<QSpinBox>(this, kBonusSpin)->setVisible(second);
  Named<QLabel>(this, kMinutesLabel)->setText(Text(seconds ? 1257 : 1254));
  Named<QLabel>(this, kBonusLabel)->setText(Text(kind == kKindMovesInMinutes ? 1255 : 1256));
  const bool wasApplying = applying_;
  applying_ = true;
  // The minimum depends on the kind, and a new range can move the value: with a minimum of 10, a
  // field at 5 jumps to 10. The handler is held off during the change, and ReadSpins then picks up
  // the final value once.
  Named<QSpinBox>(this, kMinutesSpin)->setRange(MinimumOfTimeField(kind), 999);
  applying_ = wasApplying;
  if (!applying_) ReadSpins();
  // A kind without a second field must carry no bonus, so one left from an earlier kind is
  // dropped, even when ReadSpins was skipped.
  if (!second) settings_.bonus = 0;
}

// Takes a list index, where 0 is no variant. ChooseVariant may change the rated flag, so the flag
// is read afterwards to decide which time kinds are open.
void CreateGameWindow::SetVariant(int index) {
  ChooseVariant(settings_, index);
  const bool rated = (settings_.flags & kSessionRated) != 0;
  for (const auto& k : kKindButtons) {
    const bool untimed = k.kind == kKindInfinite || k.kind == kKindSecondsPerMove;
    // Only an untimed kind in a rated game is disabled: Fischer is open either way, while infinite
    // time opens only when the game is unrated.
    Named<QRadioButton>(this, k.id)->setEnabled(!untimed || !rated);
  }
  for (int id : {kChatModeList, kColourList})
    Named<QComboBox>(this, id)->setEnabled(true);
  Named<QSpinBox>(this, kMinutesSpin)->setEnabled(true);
  Named<QSpinBox>(this, kBonusSpin)->setEnabled(true);
}

// Checks the settings, then the connection, then whether a game is still running, and returns at
// the first obstacle. Only when all three pass does it leave the old game and ask the front for a
// session.
void CreateGameWindow::Create() {
  CompetitionFront& front = TheCompetitionFront();
  settings_.variantIndex = Named<QComboBox>(this, kVariantList)->currentIndex();
  // The result is 0 when the settings pass, otherwise the id of the text to show.
  const int problem = CheckCreateGameSettings(settings_, maxPlayerNumber_);
  if (problem != 0) {
    if (front.showMessage) front.showMessage(LoadText(problem));
    return;
  }
  const int variant = settings_.variantIndex;
  // Shifts from list index to table index: selection 3 is kVariantTable[2], and selection 0 gives
  // type 0. The type is set before the connection test, so it changes even when no session
  // follows.
  SetCurrentVariantType(variant > 0 ? kVariantTable[static_cast<std::size_t>(variant - 1)].type
                                    : 0);
  if (FrontConnectionState() < 4) return;
  // A running game is not left without asking. The question is raised and creating the game is
  // noted as the pending action; this call ends without a session.
  if (front.hasActiveOnlineGame && front.hasActiveOnlineGame()) {
    if (front.setStatus) front.setStatus(kStatusLeaveQuestion, 1);
    if (front.requestRefresh) front.requestRefresh(true);
    if (front.setPendingAction) front.setPendingAction(kPendingCreateGame);
    return;
  }
  if (front.leaveOnlineGame) front.leaveOnlineGame();
  if (front.closeDialogs) front.closeDialogs(true);
  if (front.setSpectating) front.setSpectating(false);
  CreateSessionThroughFront(CreateGameSessionArgs(settings_, Private()), serviceMode_);
  // Stays disabled after the request, so a second click can't ask for another session.
  // EnableCreateGameWindow switches it on again.
  setEnabled(false);
}

void CreateGameWindow::UpdateButton() {
  CompetitionFront& front = TheCompetitionFront();
  // A hidden window drops its challenge target first, so the test below normally finds none and
  // the button returns to its ordinary text.
  if (!IsWindowSlotShown(kCreateGameSlot) && front.clearChallengeTarget)
    front.clearChallengeTarget();
  const bool target = front.hasChallengeTarget && front.hasChallengeTarget();
  Named<QPushButton>(this, kCreateButton)->setText(Text(target ? 1318 : 48458));
}

void CreateGameWindow::SaveDefaults() {
  // The variant is taken from the list itself, so what is saved matches what the window shows.
  settings_.variantIndex = Named<QComboBox>(this, kVariantList)->currentIndex();
  WriteProfileString(UserIniPath(), SectionOf(serviceMode_), kCreateGameKey,
                     FormatCreateGameDefaults(settings_, Private()));
}

void CreateGameWindow::closeEvent(QCloseEvent* e) {
  // Ignoring the event keeps Qt from closing the window; it lives on with its choices until it is
  // destroyed. Closing also withdraws a challenge and clears its target, so the button's text is
  // reset at the end.
  e->ignore();
  if (const auto& withdraw = TheCompetitionFront().withdrawChallenge) withdraw();
  if (const auto& clear = TheCompetitionFront().clearChallengeTarget) clear();
  HideClosedToolWindow(this, kCreateGameSlot, kCommandCreateOnlineGame);
  Named<QPushButton>(this, kCreateButton)->setText(Text(48458));
}

void CreateGameWindow::moveEvent(QMoveEvent*) {
  StoreToolWindowPlace(kCreateGameSlot, this, false);
}

// --- Get game ---

GetGameWindow::GetGameWindow(bool serviceMode, QWidget* parent)
    : QWidget(parent, Qt::Tool), serviceMode_(serviceMode) {
  setObjectName("getGame");
  setWindowTitle("Get game");
  auto* layout = new QGridLayout(this);
  layout->addWidget(new QLabel("Game mode:", this), 0, 0);
  // Unlike Create game, this list has no Teaching entry, so the index is just 0 or 1.
  QComboBox* mode = MakeList(this, kGameModeList, {Text(49250), Text(49249)});
  layout->addWidget(mode, 0, 1);
  layout->addWidget(new QLabel("Game type:", this), 1, 0);
  QComboBox* type = MakeList(this, kGetGameTypeList, {Text(116), Text(117), Text(118), Text(259)});
  layout->addWidget(type, 1, 1);
  layout->addWidget(new QLabel("Variant:", this), 2, 0);
  QComboBox* variant = MakeList(this, kGetGameVariantList, {Text(1259)});
  for (const VariantEntry& entry : kVariantTable)
    variant->addItem(entry.name);
  layout->addWidget(variant, 2, 1);
  layout->addWidget(new QLabel("Colour:", this), 3, 0);
  QComboBox* colour = MakeList(this, kColourList, {Text(1251), Text(1250)});
  layout->addWidget(colour, 3, 1);
  auto* get = new QPushButton("Get game", this);
  get->setObjectName(Control(kGetGameButton));
  layout->addWidget(get, 4, 0, 1, 2);
  resize(209, 180);

  const std::string stored =
      GetProfileString(UserIniPath(), SectionOf(serviceMode), kGetGameKey, "", kSettingsChars);
  if (stored.empty() || !ParseGetGameDefaults(stored, choice_)) {
    choice_ = GetGameChoice{};
    WriteProfileString(UserIniPath(), SectionOf(serviceMode), kGetGameKey,
                       FormatGetGameDefaults(choice_));
  }
  // Qt signals aren't connected yet, but SetType and SetVariant save and restore this flag, so it
  // stays on through both calls.
  applying_ = true;
  // The list order is the reverse of the stored flag: wantsWhite 1 is index 0, and other values
  // are index 1. The handler below maps it back the same way.
  colour->setCurrentIndex(choice_.wantsWhite == 1 ? 0 : 1);
  mode->setCurrentIndex(choice_.mode == 1 ? 1 : 0);
  // Taken before SetType, which writes to choice_ and could replace the stored variant.
  const int wanted = choice_.variantType;
  SetType(choice_.gameType);
  if (choice_.gameType == kCategoryVariants) {
    const int index = VariantIndexOfType(wanted);
    SetVariant(index >= 0 ? index : 0);
  }
  applying_ = false;

  connect(mode, &QComboBox::currentIndexChanged, this, [this](int selection) {
    if (!applying_) choice_.mode = selection;
  });
  connect(colour, &QComboBox::currentIndexChanged, this, [this](int selection) {
    if (!applying_) choice_.wantsWhite = selection == 0 ? 1 : 0;
  });
  connect(type, &QComboBox::currentIndexChanged, this, [this](int selection) {
    if (!applying_) SetType(selection);
  });
  connect(variant, &QComboBox::currentIndexChanged, this, [this](int selection) {
    // While the type is Variant the list holds only the variants.
    if (!applying_ && choice_.gameType == kCategoryVariants) SetVariant(selection);
  });
  connect(get, &QPushButton::clicked, this, [this] {
    // In the tournament area the button does nothing and the window stays open. Otherwise the
    // window hides after Request, even if that only raised the question about leaving a game.
    if (FrontInTournamentArea() == 1) return;
    Request();
    hide();
  });
}

GetGameWindow::~GetGameWindow() {
  if (WindowBySlot(kGetGameSlot) == this) WindowLayoutCommand(kLayoutForgetWindow, kGetGameSlot, 0);
}

// Keeps the type list, the variant list and choice_ in step. The entry for no variant exists only
// while the type is not Variant, so this method adds or removes it as the type changes.
void GetGameWindow::SetType(int type) {
  const bool wasApplying = applying_;
  applying_ = true;
  QComboBox* variants = Named<QComboBox>(this, kGetGameVariantList);
  Named<QComboBox>(this, kGetGameTypeList)->setCurrentIndex(type);
  // One entry more than the table has means the entry for no variant is still there. The test
  // makes repeated calls harmless: it is neither removed nor inserted twice.
  const bool hasNone = variants->count() > kVariantTableSize;
  if (type == kCategoryVariants) {
    const int wanted = choice_.variantType;
    // Removing the entry shifts the others down, so list index and table index agree from here on.
    // The removal can change the selection, which applying_ keeps from the handlers.
    if (hasNone) variants->removeItem(0);
    const int index = VariantIndexOfType(wanted);
    variants->setCurrentIndex(index >= 0 ? index : 0);
    variants->setEnabled(true);
    SetGetGameType(choice_, type);
    // Stored after the type, so the final variant is the one the list shows. A type unknown to the
    // table selects the first variant.
    SetGetGameVariant(choice_, variants->currentIndex());
  } else {
    if (!hasNone) variants->insertItem(0, Text(1259));
    variants->setCurrentIndex(0);
    variants->setEnabled(false);
    SetGetGameType(choice_, type);
  }
  applying_ = wasApplying;
}

// The index counts from the table's first entry, without the shift used in Create game. It
// therefore holds only while the type is Variant; for other types the list is just disabled and
// choice_ is left alone.
void GetGameWindow::SetVariant(int index) {
  QComboBox* variants = Named<QComboBox>(this, kGetGameVariantList);
  if (choice_.gameType != kCategoryVariants) {
    variants->setEnabled(false);
    return;
  }
  const bool wasApplying = applying_;
  applying_ = true;
  variants->setCurrentIndex(index);
  applying_ = wasApplying;
  SetGetGameVariant(choice_, index);
}

void GetGameWindow::Request() {
  CompetitionFront& front = TheCompetitionFront();
  // Set before the test for a running game, so the front knows a join is wanted on either path.
  if (front.setJoinGameFlag) front.setJoinGameFlag(true);
  if (front.hasActiveOnlineGame && front.hasActiveOnlineGame()) {
    if (front.setStatus) front.setStatus(kStatusLeaveBeforeJoin, 1);
    if (front.requestRefresh) front.requestRefresh(true);
    return;
  }
  if (front.leaveOnlineGame) front.leaveOnlineGame();
  // With a state of 1 or lower no search is sent, although leaveOnlineGame has already been
  // called.
  if (FrontConnectionState() > 1)
    PostAppMessage(TheCompetitionList(), WM_QV_ONLINEEVENT, kEventFindGame, 0, choice_);
}

// The handlers keep choice_ current, so the controls need not be read here.
void GetGameWindow::SaveDefaults() {
  WriteProfileString(UserIniPath(), SectionOf(serviceMode_), kGetGameKey,
                     FormatGetGameDefaults(choice_));
}

void GetGameWindow::closeEvent(QCloseEvent* e) {
  e->ignore();
  HideClosedToolWindow(this, kGetGameSlot, kCommandGetGame);
}

void GetGameWindow::moveEvent(QMoveEvent*) {
  StoreToolWindowPlace(kGetGameSlot, this, false);
}

// --- the windows' lives ---

CreateGameWindow* TheCreateGameWindow() {
  return OpenCreateGame().data();
}

GetGameWindow* TheGetGameWindow() {
  return OpenGetGame().data();
}

CreateGameWindow* CreateCreateGameWindow(QWidget* owner, bool serviceMode, int maxPlayerNumber) {
  // Destroying the old window first saves its choices, and the new window's constructor then reads
  // them from the ini if it is for the same room.
  DestroyCreateGameWindow();
  auto* window = new CreateGameWindow(serviceMode, maxPlayerNumber, owner);
  OpenCreateGame() = window;
  RegisterWindow(kCreateGameSlot, window);
  return window;
}

GetGameWindow* CreateGetGameWindow(QWidget* owner, bool serviceMode) {
  DestroyGetGameWindow();
  auto* window = new GetGameWindow(serviceMode, owner);
  OpenGetGame() = window;
  RegisterWindow(kGetGameSlot, window);
  return window;
}

void DestroyCreateGameWindow() {
  // A window already deleted along with its owner ends here, with nothing saved.
  if (OpenCreateGame().isNull()) return;
  // Must come before the delete, because saving reads the variant list and the private button. The
  // destructor then releases the slot.
  OpenCreateGame()->SaveDefaults();
  delete OpenCreateGame().data();
  OpenCreateGame() = nullptr;
}

void DestroyGetGameWindow() {
  if (OpenGetGame().isNull()) return;
  OpenGetGame()->SaveDefaults();
  delete OpenGetGame().data();
  OpenGetGame() = nullptr;
}

void EnableCreateGameWindow(bool enable) {
  // Without a window the call has no effect, so callers need not check first.
  if (!OpenCreateGame().isNull()) OpenCreateGame()->setEnabled(enable);
}

void UpdateCreateGameButton() {
  if (!OpenCreateGame().isNull()) OpenCreateGame()->UpdateButton();
}

}  // namespace qv
