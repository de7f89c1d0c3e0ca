// What the rooms' menu pages (the navigation bar with its shortcut buttons,
// the kids room's coach and game-status overlays) ask of the rest of the
// program. The pages live in this core and cannot see the window table, the
// rooms, the board view or the network: they ask through this one table,
// which the layers above fill (an empty entry answers the neutral value
// noted and does nothing). `MenuPageHost` is what a page asks of the root
// menu it belongs to. GUI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/hook_slots.h"
#include "render3d/camera.h"
#include "render3d/render_device.h"

namespace qv {

class sMenuItem;

// How a shortcut button's command reaches its receiver.
enum class ShortcutTarget {
  kRoomHandler,      // the game rooms' shared command handler
  kRoomCallback,     // the current room's command callback
  kRoomTile,         // the current room's shortcut-tile callback (the code)
  kPost,             // a command posted to the main window
  kSendToSlot,       // a command sent to the window of a slot (flag: the slot)
  kSandbox,          // the analysis sandbox switched on or off
  kTournamentRoom,   // the tournament room's command handler
  kFamousRoom,       // the famous-games room's command handler
  kPuzzleRoom,       // the puzzle room's command handler
  kAcademyRoom,      // the academy's command handler (with a flag)
  kKidsAcademyRoom,  // the kids academy's command handler
};

// The nine values of the board's coach overlays, in this order: all legal
// moves, capture moves, pin moves, skewer moves, check moves, pieces,
// locations, hints, opposite side.
using TeachModeValues = std::array<int, 9>;

// A player's picture for the game-status overlay: a bare file name of the
// pictures or avatars folder, or a numbered avatar (name "*<avatar>").
struct PlayerPicture {
  std::string name;
  int avatar = 0;  // >= 1: the numbered avatar
};

// Who plays a side, as the game-status overlay shows them.
struct PlayerView {
  enum Kind { kHuman = 0, kEngine = 1, kRemote = 2 };
  int kind = kHuman;
  std::string name;
  // An engine's personality picture (none: the engine has no personality).
  std::optional<std::string> personalityPicture;
  int avatar = 0;  // a human's avatar number; < 1 none
};

// What the game-status overlay shows of the current game.
struct GameStatusView {
  int clockSeconds = 0;  // the side to move's clock (remaining or used)
  bool whiteToMove = true;
  PlayerView white, black;
};

// Pixels of a picture: width x height x 4 (RGBA), top row first.
struct PicturePixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

struct MenuPageServices {
  // The current room's id; empty: the lobby (0).
  std::function<int()> currentRoom;
  // Whether the window of a window-table slot is shown; empty: false.
  std::function<bool(int slot)> isWindowSlotShown;
  // The room layout's slot operation (operation, slot, value).
  std::function<void(int op, int slot, int value)> windowLayoutCommand;
  // Runs a shortcut button's command (see ShortcutTarget; flag: the
  // academy's flag or the slot of a sent command).
  std::function<void(ShortcutTarget target, int command, int flag)> runCommand;
  // Program state the shortcut bars follow; empty: false or 0.
  std::function<bool()> sandboxActive;
  std::function<bool()> blunderAlertOn;
  std::function<int()> gameType;  // 0 standard chess, else a variant
  std::function<bool()> onlineGame;
  std::function<int()> connectionState;  // 4 and more: logged in
  // Whether the lobby's data is at hand; the network keeps it, no asking.
  std::function<bool()> lobbyInfoReady;
  std::function<bool()> boardSetFlat;  // the current board view's set is a flat 2D set
  std::function<bool()> boardActive;   // the current board view's 3D board is running
  // Whether a command of the main window's menu is enabled; empty: false.
  std::function<bool(int command)> commandEnabled;
  std::function<int()> correspondenceMoveState;  // 24: the move was submitted
  // Milliseconds of a steady clock.
  std::function<std::uint32_t()> nowMs;
  // The one snap rectangle of the window library, in screen pixels (left,
  // top, right, bottom), and its removal.
  std::function<void(int left, int top, int right, int bottom)> setSnapRect;
  std::function<void()> removeSnapRect;
  // The main window's client point in screen pixels; empty: unchanged.
  std::function<void(int& x, int& y)> clientToScreen;
  // Sets or clears the check mark of a command of the main window's menu.
  std::function<void(int command, bool checked)> checkMenuCommand;
  // Plays the sound of a closing window.
  std::function<void()> playCloseSound;

  // The current board view's coach overlays; without a board view
  // hasBoardView answers false and the others do nothing.
  std::function<bool()> hasBoardView;
  std::function<TeachModeValues()> teachMode;
  std::function<void(const TeachModeValues&)> setTeachMode;
  std::function<TeachModeValues()> savedTeachMode;
  std::function<void(const TeachModeValues&)> setSavedTeachMode;
  std::function<bool()> teachModeAllOff;
  std::function<void(bool)> setTeachModeAllOff;
  std::function<void(int command)> applyTeachModeCommand;
  std::function<void()> toggleTeachModeOpposite;
  // The overlays and the last move drawn again for the current game (or the
  // kids room's game), then the board refreshed.
  std::function<void()> redrawTeachOverlays;
  // After the side was switched: the overlays for a held piece's move under
  // the pointer, or as for redrawTeachOverlays when no piece is held.
  std::function<void()> redrawTeachOverlaysForHeldPiece;

  // The current game's clock, names and pictures; none without a game.
  std::function<std::optional<GameStatusView>()> gameStatus;
  // A picture by bare file name (pictures, then avatars folder) or a
  // numbered avatar; none when it does not read. Names reach it without
  // folders or "..".
  std::function<std::optional<PicturePixels>(const PlayerPicture&)> loadPicture;
};

MenuPageServices& PageServices();
void VisitSlots(const MenuPageServices& table, const SlotVisit& visit);

// What a page asks of the root menu it belongs to.
class MenuPageHost {
 public:
  virtual ~MenuPageHost() = default;
  // The root of the tree: the parent of the shortcut bar.
  virtual sMenuItem* RootItem() = 0;
  // Saves the request, start index and group for a way back, then asks for
  // the lobby choice.
  virtual void RequestLobbyChoice(int choice) = 0;
  // Set while a button of the bar is pushed down.
  virtual void SetHoverFlag(bool on) = 0;
  // The start choice the rooms follow (an index of the start page's table,
  // -1 none) and its group (0 Play, 1 Learn, 2 Kids).
  virtual int StartIndex() const = 0;
  virtual void SetStartIndex(int index) = 0;
  virtual int StartGroup() const = 0;
  virtual void SetStartGroup(int group) = 0;
  // The lobby choice of a start index; -1 none.
  virtual int LobbyChoiceOf(int startIndex) const = 0;
  // A framed one-line label at (x, y) in menu pixels.
  virtual void DrawDescriptionBox(r3d::RenderDevice& device, const r3d::Camera& camera, float x,
                                  float y, const std::string& text, int font) = 0;
};

}  // namespace qv
