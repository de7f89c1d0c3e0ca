// The rooms' ids. A room's id is its index in the room table, its section in
// the user's ini file (RoomSectionName) and its slot in the saved layouts, so
// the values are fixed.
#pragma once

namespace qv {

enum RoomId : int {
  kRoomLobby = 0,
  kRoomGame = 1,
  kRoomKids = 2,
  kRoomKidsAcademy = 3,
  kRoomAcademy = 4,
  kRoomLibrary = 5,
  kRoomFamous = 6,
  kRoomPuzzle = 7,
  kRoomDatabase = 8,
  kRoomTournament = 9,
  kRoomTournament2 = 10,
  kRoomOnline = 11,
  kRoomOnlinePlay = 12,
  kRoomStart = 13,
  kRoomEncyclopedia = 14,
  kRoomSetupBoard = 15,
  kRoomLan = 16,
  kRoomLanPlay = 17,
  kRoomMiniGames = 18,
};

// The number of rooms: ids run from 0 to kRoomCount - 1.
inline constexpr int kRoomCount = 19;

// The current room before the first room is entered.
inline constexpr int kNoRoomYet = 9999;

}  // namespace qv
