// Modal runs of dialogs and message boxes: the modality switch, the hold on
// engine answers and the pause of the side-to-move clock while a modal window
// is up. The game subsystem and the main window sit above this library, so
// they are reached through hooks that the upper layer installs at start-up;
// without hooks a modal run changes nothing but runs the dialog.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

namespace qv {

using ModalGameId = std::array<std::uint8_t, 16>;  // the game's GUID

// What a modal run needs to know of the current game.
struct ModalGameInfo {
  ModalGameId id{};
  std::uint32_t flags = 0;    // the game flags
  bool clockPaused = false;   // IsClockPaused: a clock is paused or the game is the sandbox
  bool engineToMove = false;  // the side to move is played by an engine (slot kind 1)
};

class ModalGameHooks {
 public:
  virtual ~ModalGameHooks() = default;
  // SetModalState: 0 enters one modal level, 1 leaves one.
  virtual void SetModalState(int enable) = 0;
  // Sets the engine-answer pause flag; answers its previous value.
  virtual bool SetEngineAnswerPause(bool on) = 0;
  // The current game, false when there is none.
  virtual bool CurrentGame(ModalGameInfo& out) = 0;
  // Pauses the clock of the side to move of the game.
  virtual void PauseClock(const ModalGameId& game) = 0;
  // Finds the game again by its id and resumes its clock; false when it is closed.
  virtual bool ResumeClock(const ModalGameId& game) = 0;
};

// Installs the hooks (null removes them); the caller keeps ownership.
void SetModalGameHooks(ModalGameHooks* hooks);
ModalGameHooks* TheModalGameHooks();

// Game flags looked at by the pause rules.
inline constexpr std::uint32_t kModalRatedFlags = 0x10 | 0x20;
inline constexpr std::uint32_t kModalOnlineFlag = 0x400;

// One modal level for the lifetime of the object: enters the modal state,
// holds engine answers and pauses the clock of the side to move, then undoes
// all three in reverse order. The answer-pause flag gets back the value it had
// before, so a box inside a dialog does not release answers the dialog holds.
class ModalPause {
 public:
  enum class Rule {
    kDialog,      // pause unless the game is online or a clock is already paused
    kMessageBox,  // the same, but in a rated game only while an engine is to move
  };
  ModalPause(bool holdGame, Rule rule);
  ~ModalPause();
  ModalPause(const ModalPause&) = delete;
  ModalPause& operator=(const ModalPause&) = delete;

  bool PausedClock() const { return pausedClock_; }

 private:
  ModalGameHooks* hooks_;
  bool holdGame_;
  bool previousAnswerPause_ = false;
  bool pausedClock_ = false;
  ModalGameId game_{};
};

// Runs a dialog modally: `run` shows it and answers the value it ended with.
// With pauseGame set the current game's side-to-move clock is paused (unless
// the game is online or already paused) and engine answers are held meanwhile.
int RunModalDialog(const std::function<int()>& run, bool pauseGame);

}  // namespace qv
