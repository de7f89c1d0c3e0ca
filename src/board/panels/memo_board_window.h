// The Memo Board tool window (window slot 27): the player tries moves on a
// scratch copy of the current game. Its switch button makes the copy the
// current game (every panel then shows and edits the copy) and back; two
// check boxes decide what an engine move in the real game does meanwhile.
#pragma once

#include <QWidget>
#include <cstdint>

#include "app/command_ids.h"
#include "app/window_slot_ids.h"

class QCheckBox;
class QPushButton;

namespace qv {

struct GameRecord;

// Messages the other windows send the Memo Board.
inline constexpr std::uint32_t WM_QV_MEMOSWITCH = 0x8117;
inline constexpr std::uint32_t WM_QV_MEMOLABEL = 0x8118;
inline constexpr std::uint32_t WM_QV_MEMOLEAVE = 0x8119;
inline constexpr std::uint32_t WM_QV_MEMOENABLE = 0x811A;

inline constexpr const char* kSwitchToMemoText = "Switch to Memo Board Mode";
inline constexpr const char* kSwitchToGameText = "Switch to Game Mode";

class MemoBoardWindow : public QWidget {
  Q_OBJECT

 public:
  explicit MemoBoardWindow(QWidget* parent = nullptr);
  ~MemoBoardWindow() override;

  // Between the game and its memo copy; rebuild: the Auto Update rebuild of
  // the switch button (not of WM_QV_MEMOSWITCH).
  void Switch(bool rebuild);
  // A fresh copy of the game.
  void Update();
  // Back to the game when the copy is shown.
  void LeaveMemoMode();
  bool AutoUpdate() const;
  bool AutoSwitch() const;
  void SetAutoUpdate(bool on);
  void SetAutoSwitch(bool on);
  QString SwitchLabel() const;
  bool SwitchEnabled() const;
  void LoadSettings();
  void SaveSettings() const;

 protected:
  bool event(QEvent* e) override;
  void moveEvent(QMoveEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void Show(GameRecord* target);
  void ToggleFlag(bool update);

  QCheckBox* autoSwitch_ = nullptr;
  QCheckBox* autoUpdate_ = nullptr;
  QPushButton* update_ = nullptr;
  QPushButton* switch_ = nullptr;
};

// A new copy of the game, linked both ways; null when it cannot be made.
GameRecord* MakeMemoCopy(GameRecord* game);

QWidget* ShowMemoBoard(QWidget* parent);
int DestroyMemoBoard(QWidget* window);
MemoBoardWindow* TheMemoBoardWindow();
void LoadMemoBoardSettings();
void SaveMemoBoardSettings();

}  // namespace qv
