#include "board/panels/memo_board_window.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <cstdio>

#include "app/app_state.h"
#include "app/settings.h"
#include "app/window_table.h"
#include "board/panels/panel_holder.h"
#include "board/panels/panel_hooks.h"
#include "game/game_events.h"
#include "game/game_record.h"
#include "game/game_services.h"
#include "platform/profile_ini.h"
#include "platform/qt/app_event.h"
#include "shell/room_menus.h"
#include "shell/window_slots.h"

namespace qv {

namespace {

PanelHolder<MemoBoardWindow> gMemo(kMemoBoardSlot);

constexpr const char* kAutoSwitchKey = "memo_board_auto_switch";
constexpr const char* kAutoUpdateKey = "memo_board_auto_update";

// The game the memo copy is made from: the current game, or the game of the
// copy shown.
GameRecord* BaseGame() {
  GameRecord* game = CurrentGame();
  if (game != nullptr && game->isMemoCopy != 0) return game->linkedGame;
  return game;
}

// "%u" of the text, 0 when it does not read.
bool ReadFlag(const std::string& text) {
  unsigned value = 0;
  return std::sscanf(text.c_str(), "%u", &value) == 1 && value != 0;
}

void DestroyMemoCopy(GameRecord* game) {
  if (game == nullptr || game->isMemoCopy != 0 || game->linkedGame == nullptr) return;
  GameRecord* copy = game->linkedGame;
  game->linkedGame = nullptr;
  copy->linkedGame = nullptr;
  DestroyGame(copy);
}

}  // namespace

GameRecord* MakeMemoCopy(GameRecord* game) {
  if (game == nullptr) return nullptr;
  GameRecord* copy = CreateGame(game->flags, nullptr, nullptr, nullptr, nullptr, &game->startBoard,
                                game->tree, game->startSide, game->startMoveNumber, game->result);
  if (copy == nullptr) return nullptr;
  copy->isMemoCopy = 1;
  copy->linkedGame = game;
  game->linkedGame = copy;
  return copy;
}

MemoBoardWindow::MemoBoardWindow(QWidget* parent) : QWidget(parent, Qt::Tool) {
  setWindowTitle("Memo Board");
  autoSwitch_ = new QCheckBox("Auto Switch", this);
  autoUpdate_ = new QCheckBox("Auto Update", this);
  update_ = new QPushButton("Update", this);
  switch_ = new QPushButton(kSwitchToMemoText, this);
  for (QWidget* w : {static_cast<QWidget*>(autoSwitch_), static_cast<QWidget*>(autoUpdate_),
                     static_cast<QWidget*>(update_), static_cast<QWidget*>(switch_)})
    w->setFocusPolicy(Qt::NoFocus);
  connect(switch_, &QPushButton::clicked, this, [this] { Switch(true); });
  connect(update_, &QPushButton::clicked, this, [this] { Update(); });
  connect(autoUpdate_, &QCheckBox::clicked, this, [this] { ToggleFlag(true); });
  connect(autoSwitch_, &QCheckBox::clicked, this, [this] { ToggleFlag(false); });
  const int w = std::max(300, switch_->fontMetrics().horizontalAdvance(kSwitchToMemoText) + 40);
  resize(w, 76);
  gMemo.Adopt(this);
}

MemoBoardWindow::~MemoBoardWindow() {
  gMemo.Release(this);
}

void MemoBoardWindow::resizeEvent(QResizeEvent*) {
  const int half = (width() - 15) / 2;
  autoSwitch_->setGeometry(5, 6, half, 22);
  autoUpdate_->setGeometry(10 + half, 6, half, 22);
  switch_->setGeometry(5, 36, width() - 10 - 80, 28);
  update_->setGeometry(width() - 80, 36, 75, 28);
  StoreToolWindowPlace(kMemoBoardSlot, this, true);
}

void MemoBoardWindow::moveEvent(QMoveEvent*) {
  StoreToolWindowPlace(kMemoBoardSlot, this, false);
}

bool MemoBoardWindow::AutoUpdate() const {
  return autoUpdate_->isChecked();
}
bool MemoBoardWindow::AutoSwitch() const {
  return autoSwitch_->isChecked();
}
void MemoBoardWindow::SetAutoUpdate(bool on) {
  autoUpdate_->setChecked(on);
  ToggleFlag(true);
}
void MemoBoardWindow::SetAutoSwitch(bool on) {
  autoSwitch_->setChecked(on);
  ToggleFlag(false);
}
QString MemoBoardWindow::SwitchLabel() const {
  return switch_->text();
}
bool MemoBoardWindow::SwitchEnabled() const {
  return switch_->isEnabled();
}

void MemoBoardWindow::ToggleFlag(bool update) {
  // The game keeps the check boxes' states as its own.
  GameRecord* game = BaseGame();
  if (game == nullptr) return;
  if (update)
    game->autoUpdate = AutoUpdate() ? 1 : 0;
  else
    game->autoSwitch = AutoSwitch() ? 1 : 0;
}

void MemoBoardWindow::Show(GameRecord* target) {
  if (target == nullptr) return;
  SetCurrentGame(target);
  PublishGameEvent(target, kEventGameReplaced);
}

void MemoBoardWindow::Switch(bool rebuild) {
  GameRecord* game = CurrentGame();
  if (game == nullptr) return;
  GameRecord* target = nullptr;
  if (game->isMemoCopy != 0) {
    switch_->setText(kSwitchToMemoText);
    target = game->linkedGame;
  } else {
    switch_->setText(kSwitchToGameText);
    if (rebuild && game->linkedGame != nullptr && game->autoUpdate != 0) DestroyMemoCopy(game);
    if (game->linkedGame == nullptr) MakeMemoCopy(game);
    target = game->linkedGame;
  }
  Show(target);
}

void MemoBoardWindow::Update() {
  GameRecord* current = CurrentGame();
  GameRecord* game = BaseGame();
  if (game == nullptr || game->linkedGame == nullptr) return;
  const bool copyShown = current != nullptr && current->isMemoCopy != 0;
  DestroyMemoCopy(game);
  GameRecord* copy = MakeMemoCopy(game);
  if (copyShown) {
    // The copy shown is gone: the new one takes its place.
    if (copy != nullptr)
      Show(copy);
    else
      Show(game);
  }
}

void MemoBoardWindow::LeaveMemoMode() {
  GameRecord* game = CurrentGame();
  if (game == nullptr || game->isMemoCopy == 0 || game->linkedGame == nullptr) return;
  switch_->setText(kSwitchToMemoText);
  Show(game->linkedGame);
}

void MemoBoardWindow::LoadSettings() {
  const std::string ini = UserIniPath();
  const char* section = RoomSectionName(kRoomGame);
  autoSwitch_->setChecked(ReadFlag(GetProfileString(ini, section, kAutoSwitchKey, "", 32)));
  autoUpdate_->setChecked(ReadFlag(GetProfileString(ini, section, kAutoUpdateKey, "", 32)));
}

void MemoBoardWindow::SaveSettings() const {
  const std::string ini = UserIniPath();
  const char* section = RoomSectionName(kRoomGame);
  WriteProfileString(ini, section, kAutoSwitchKey, AutoSwitch() ? "1" : "0");
  WriteProfileString(ini, section, kAutoUpdateKey, AutoUpdate() ? "1" : "0");
}

void MemoBoardWindow::keyPressEvent(QKeyEvent* e) {
  if (!ForwardTypedKey(e)) QWidget::keyPressEvent(e);
}

void MemoBoardWindow::closeEvent(QCloseEvent* e) {
  e->ignore();
  ToggleMenuCommandCheck(WindowBySlot(kMainFrameSlot), kCommandMemoBoard);
  ShowWindowSlot(kMemoBoardSlot, kShowHide);
  hide();
  LeaveMemoMode();
}

bool MemoBoardWindow::event(QEvent* e) {
  if (e->type() != AppMessageEvent::EventType()) return QWidget::event(e);
  auto* m = static_cast<AppMessageEvent*>(e);
  switch (m->id()) {
    case kToolWindowCommand:
      if (m->wParam() == kMemoSwitchCommand) Switch(true);
      if (m->wParam() == kMemoUpdateCommand) Update();
      m->setResult(0);
      return true;
    case WM_QV_MEMOSWITCH:
      Switch(false);
      m->setResult(0);
      return true;
    case WM_QV_MEMOLABEL:
      switch_->setText(kSwitchToMemoText);
      m->setResult(0);
      return true;
    case WM_QV_MEMOLEAVE:
      LeaveMemoMode();
      switch_->setEnabled(m->wParam() != 0);
      m->setResult(0);
      return true;
    case WM_QV_MEMOENABLE:
      switch_->setEnabled(m->wParam() != 0);
      m->setResult(0);
      return true;
    case WM_QV_LAYOUT:
      if (m->lParam() == 0)
        WindowLayoutCommand(kLayoutWriteValue, kMemoBoardSlot, static_cast<int>(m->wParam()));
      m->setResult(0);
      return true;
    default:
      return QWidget::event(e);
  }
}

QWidget* ShowMemoBoard(QWidget* parent) {
  if (parent == nullptr) return nullptr;
  if (gMemo.Get() != nullptr) return gMemo.Get();
  MemoBoardWindow* memo = gMemo.Show(parent);
  // The user may have signed in before the window was made.
  memo->LoadSettings();
  if (IsWindowSlotShown(kMemoBoardSlot))
    CheckMenuCommand(WindowBySlot(kMainFrameSlot), kCommandMemoBoard);
  else
    UncheckMenuCommand(WindowBySlot(kMainFrameSlot), kCommandMemoBoard);
  return memo;
}

int DestroyMemoBoard(QWidget* window) {
  return gMemo.Destroy(window);
}

MemoBoardWindow* TheMemoBoardWindow() {
  return gMemo.Get();
}

void LoadMemoBoardSettings() {
  if (auto* window = gMemo.Get()) window->LoadSettings();
}

void SaveMemoBoardSettings() {
  if (auto* window = gMemo.Get()) window->SaveSettings();
}

}  // namespace qv
