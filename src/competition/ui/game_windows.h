// The Create game and Get game windows of the online and LAN rooms (slots 26
// and 25; commands 40047 and 40193 show them). Create game opens a game
// session in the lobby with the chosen mode, colour, spectator limit,
// variant, chat mode and time control; Get game asks the Online Games page's
// search for a game by a few wishes. Each keeps its choices in the user's
// ini, section "lanroom" or "onlineroom" ("default_chall",
// "default_getgame"). Main thread only.
#pragma once

#include <QWidget>

#include "competition/create_game.h"
#include "competition/session_row.h"

class QButtonGroup;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace qv {

inline constexpr int kGetGameSlot = 25;
inline constexpr int kCreateGameSlot = 26;

// Create game's controls (object names "control<id>").
inline constexpr int kGlobalGameButton = 3058;
inline constexpr int kPrivateGameButton = 3051;
inline constexpr int kGameModeList = 3069;
inline constexpr int kColourList = 3067;
inline constexpr int kSpectatorSpin = 3081;
inline constexpr int kVariantList = 5628;
inline constexpr int kChatModeList = 3071;
inline constexpr int kMinutesLabel = 3072;
inline constexpr int kMinutesSpin = 3073;
inline constexpr int kBonusLabel = 3074;
inline constexpr int kBonusSpin = 3075;
inline constexpr int kMovesMinutesButton = 3077;
inline constexpr int kMinutesGameButton = 3076;
inline constexpr int kFischerButton = 3078;
inline constexpr int kHourglassButton = 3079;
inline constexpr int kInfiniteButton = 3080;
inline constexpr int kSecondsMoveButton = 3083;
inline constexpr int kCreateButton = 3082;
inline constexpr int kCloseButton = 3084;
// Get game's controls.
inline constexpr int kGetGameTypeList = 5424;
inline constexpr int kGetGameVariantList = 5634;
inline constexpr int kGetGameButton = 5422;

class CreateGameWindow : public QWidget {
 public:
  CreateGameWindow(bool serviceMode, int maxPlayerNumber, QWidget* parent);
  ~CreateGameWindow() override;

  const CreateGameSettings& Settings() const { return settings_; }
  bool Private() const;
  // The game mode (0 Expert, 1 Training, 2 Teaching), a time-control kind's
  // button, a variant (0 none) and the spin values, as the user sets them.
  void SetMode(int selection);
  void SelectKind(std::uint32_t kind);
  void SetVariant(int index);
  // "Create": the checks, then the session.
  void Create();
  // The button reads "Send Challenge" while a player is the challenge target.
  void UpdateButton();
  void SaveDefaults();

 protected:
  void closeEvent(QCloseEvent* e) override;
  void moveEvent(QMoveEvent* e) override;

 private:
  void ApplyMode(std::uint32_t mode);
  void ApplySettings(bool isPrivate);
  void ReadSpins();

  bool serviceMode_;
  int maxPlayerNumber_;
  CreateGameSettings settings_;
  bool applying_ = false;
};

class GetGameWindow : public QWidget {
 public:
  GetGameWindow(bool serviceMode, QWidget* parent);
  ~GetGameWindow() override;

  const GetGameChoice& Choice() const { return choice_; }
  void SetType(int type);
  void SetVariant(int index);
  // "Get game": leaves the current game and hands the choice to the search.
  void Request();
  void SaveDefaults();

 protected:
  void closeEvent(QCloseEvent* e) override;
  void moveEvent(QMoveEvent* e) override;

 private:
  bool serviceMode_;
  GetGameChoice choice_;
  bool applying_ = false;
};

// The windows of slots 26 and 25 (null when not made).
CreateGameWindow* TheCreateGameWindow();
GetGameWindow* TheGetGameWindow();
CreateGameWindow* CreateCreateGameWindow(QWidget* owner, bool serviceMode, int maxPlayerNumber);
GetGameWindow* CreateGetGameWindow(QWidget* owner, bool serviceMode);
// Save their choices, then go.
void DestroyCreateGameWindow();
void DestroyGetGameWindow();
void EnableCreateGameWindow(bool enable);
void UpdateCreateGameButton();

}  // namespace qv
