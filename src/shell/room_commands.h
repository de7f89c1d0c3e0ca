// The command handler the game rooms share: when a room's own command
// callback leaves a menu command alone, the main frame passes it here. It
// toggles the tool windows, sets the options, runs the layout commands, the
// game actions, the file, clipboard and print commands, quick start and help.
// What it calls in the layers above the shell (and in subsystems not built
// yet) goes through RoomCommandServices; an empty entry does nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/hook_slots.h"
#include "shell/room_command_table.h"

class QWidget;

namespace qv {

struct GameRecord;
struct RoomInfo;

inline constexpr int kFileOpenMode = 0;
inline constexpr int kFileSaveMode = 1;

struct RoomCommandServices {
  // The game's windows and dialogs.
  std::function<int(const char* path, GameRecord* game)> saveGameAs;
  std::function<int(const std::string& pgnText)> savePgnTextAs;
  std::function<void(GameRecord* game, bool editable)> showGameInformation;
  std::function<void(int minimum, int maximum, std::string& name)> pickPersonalityByRating;
  std::function<void(std::string& name)> pickRandomFamousPlayer;
  std::function<void(GameRecord* game)> loadGameIntoRoom;   // ownership passes
  std::function<void(GameRecord* game)> startKidsRoomGame;  // ownership passes
  // Game actions of the game layer's commands.
  std::function<void(GameRecord* game)> moveNow;
  std::function<void(GameRecord* game)> prepareEngineTurn;
  std::function<void(GameRecord* game)> pauseGame;
  std::function<void(GameRecord* game)> offerDraw;
  std::function<void(GameRecord* game)> resignGame;
  std::function<int(GameRecord* game)> progressiveTakeBack;  // -1 nothing to take back
  std::function<void(int role)> toggleEngineMonitor;         // 1 White, 0 Black, 2 mentor
  // Board view.
  std::function<int(int command)> boardCommand;  // view presets; 1 handled
  std::function<void(bool restore)> boardAside;  // clear (false) and restore (true) the board
  std::function<bool()> isWhiteOnBottom;
  std::function<void(RoomInfo* room)> boardSettingsDialog;
  std::function<void(RoomInfo* room)> chooseBoardSet;
  std::function<bool(RoomInfo* room)> showsFlatSet;
  std::function<void(RoomInfo* room, const std::string& set)> selectBoardSet;
  std::function<void(RoomInfo* room)> wallpaperDialog;
  std::function<void(GameRecord* game, int side)> speakMove;  // the move just made
  // Media, navigation, help.
  std::function<void()> stopVoice;
  std::function<void()> pauseVoice;
  std::function<void()> resumeVoice;
  std::function<bool()> navigationBarShown;
  std::function<void(bool show)> showNavigationBar;
  std::function<void(int row)> selectNavigationRow;
  std::function<void(QWidget* owner)> soundOptions;
  std::function<void(QWidget* owner)> creditBox;
  std::function<void(int kind)> setCursorKind;
  std::function<std::string()> engineDescription;
  // Mentor, coach, lessons.
  std::function<void(GameRecord* game)> requestHint;
  std::function<void(GameRecord* game)> solveForMate;
  std::function<void(GameRecord* game)> toggleAdviceWindow;
  std::function<void(GameRecord* game)> runGameAnalysis;
  std::function<void(GameRecord* game)> setMentorLines;
  std::function<void()> stopMentorLines;
  std::function<void()> stopAutoReplay;
  std::function<void(int command)> analysisSandbox;  // kCommandSandbox...
  std::function<void()> quickStartQuiet;             // advice and annotation told, alert voice off
  std::function<void(int room, bool show)> setTutorialPanel;
  std::function<bool(int room)> tutorialPanelShown;
  // Remembers (false) and re-shows (true) the lesson windows around a layout change.
  std::function<void(bool restore)> lessonWindows;
  // Online state.
  std::function<bool()> onlineConnected;
  std::function<bool()> onlineGameInProgress;
  std::function<std::uint32_t()> onlineSessionFlags;
  // Dialogs of subsystems above the shell.
  std::function<void()> showEngineSettings;
  std::function<void()> importXboardEngine;
  std::function<void()> editPersonality;
  std::function<void()> chooseAvatar;
  std::function<void()> showDrillRecords;
  std::function<bool()> defaultPrinterExists;
  std::function<void(QWidget* window, GameRecord* game)> printMoveList;
  std::function<void(QWidget* window, GameRecord* game)> printBoardPosition;
  std::function<void(QWidget* window)> setUpPrinter;
  // The layout file dialog: 1 with a chosen path (mode kFileOpenMode or kFileSaveMode).
  std::function<int(int mode, std::string& path)> layoutFileDialog;
};
void SetRoomCommandServices(RoomCommandServices services);
RoomCommandServices& TheRoomCommandServices();
void VisitSlots(const RoomCommandServices& table, const SlotVisit& visit);

// The shared commands: every command id the handler knows, with its handler.
const RoomCommandTable& SharedRoomCommands();

// Looks the command up in the shared table: 1 when the command was handled
// (also the ones that do nothing), 0 for any other command id.
int HandleRoomCommand(QWidget* window, int command, std::intptr_t parameter);

// kCommandSavePgnText's payload: the PGN text to save (posted with
// PostCommandWith); null outside that command or without a text.
const std::string* PgnTextToSaveOf(int command);

// Toggles window-table slot S and the command's check (conditional toggles
// do nothing without a window in the slot).
void ToggleSlotCommand(int slot, int command, bool conditional);

// Whether a command can do something now: what it needs (a service slot that
// a subsystem fills, a tool window, a file or a setting of the product) is
// there. UpdateRoomMenus greys the commands that cannot, so that none is
// silently dead. The shared commands' needs are the handler's own; a room's
// own command adds its need here (its subsystem answers false until it is
// built). A command without a need is always ready.
bool RoomCommandReady(int command);
void SetRoomCommandNeed(int command, std::function<bool()> ready);

}  // namespace qv
