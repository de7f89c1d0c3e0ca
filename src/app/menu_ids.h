// The rooms' menus and accelerator tables: the ids under which
// data/Menus/menus.txt holds them ("menu <id>", "accelerators <id>"). Each
// room loads its own with LoadRoomMenu and LoadRoomAccelerators.
#pragma once

namespace qv {

// Menus.
inline constexpr int kGameRoomMenu = 15;
inline constexpr int kRatedRoomMenu = 20;
inline constexpr int kAcademyMenu = 22;
inline constexpr int kDatabaseRoomMenu = 23;
inline constexpr int kLibraryRoomMenu = 24;
inline constexpr int kKidsRoomMenu = 25;
inline constexpr int kKidsRatedMenu = 28;   // the kids room during a rated game
inline constexpr int kKidsLessonMenu = 29;  // the kids academy, and the kids room in a lesson
inline constexpr int kTournamentRoomMenu = 30;
inline constexpr int kFamousRoomMenu = 32;
inline constexpr int kPuzzleRoomMenu = 41;
inline constexpr int kSetUpRoomMenu = 43;
inline constexpr int kEncyclopediaRoomMenu = 45;
inline constexpr int kMiniGamesRoomMenu = 56;

// Accelerator tables.
inline constexpr int kPlayRoomAccelerators = 19;
inline constexpr int kTournamentRoomAccelerators = 31;
inline constexpr int kRatedRoomAccelerators = 33;
inline constexpr int kAcademyAccelerators = 35;
inline constexpr int kKidsRoomAccelerators = 36;
inline constexpr int kDatabaseRoomAccelerators = 37;
inline constexpr int kLibraryAccelerators = 38;
inline constexpr int kKidsRatedAccelerators = 39;
inline constexpr int kFamousRoomAccelerators = 40;
inline constexpr int kPuzzleRoomAccelerators = 42;
inline constexpr int kLobbyAccelerators = 43;
inline constexpr int kKidsLessonAccelerators = 44;
inline constexpr int kEncyclopediaRoomAccelerators = 46;
inline constexpr int kMiniGamesRoomAccelerators = 58;

}  // namespace qv
