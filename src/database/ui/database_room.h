// Room 8, the database room: it shows the Database Environment window in
// place of a board, gives it menu 23 and accelerator table 37, copies a game
// from another room into the game view, and carries the database's start-up,
// settings and shutdown entry points for the shell.
#pragma once

#include <QRect>
#include <QSize>

#include <cstdint>
#include <string>

#include "app/menu_ids.h"

namespace qv {

struct GameRecord;
struct RoomInfo;

// Start-up: the window (slot 3) made hidden in the room window; shutdown.
bool StartDatabase();
void StopDatabase();

void SetUpDatabaseRoom(RoomInfo* room);
void EnterDatabaseRoom(RoomInfo* room);
int LeaveDatabaseRoom(RoomInfo* room, int target);

// Where the window stands on entry in a room window of that size: 10 in and
// 2 down, 20 narrower and 4 lower than the room less its bottom 130; never
// past the room's edges, whatever the screen class.
QRect DatabaseWindowPlacement(QSize room, int screenClass);
// After the room window changed size: the same margins; the navigation bar
// takes 130 off the height.
QRect DatabaseWindowResizePlacement(QRect room, bool navigationBarShown);
// Places the window for the room window's new size; false without a window.
bool PlaceDatabaseWindow();

// Copy Game From: the source room of a command (-1 for another command).
int CopySourceRoom(int command);
// Shows the room's game in the game view; 223 refuses an unfinished ranked
// game. 1 for every Copy Game From command, 0 for any other.
int DatabaseRoomCommand(int command);

// Room 8's registered game becomes the database's game number (the other
// rooms' Copy Game From > Database Room takes it): 0 done, 1 failed.
int MakeDatabaseRoomGame(std::uint32_t number);

// The user's settings, after a login and at the rooms' settings save.
void LoadDatabaseSettings();
void SaveDatabaseSettings();
// The layout file's keys of the room.
void DatabaseWindowLayout(const std::string& file, bool save);

}  // namespace qv
