// The library room (room 5): where the opening books are studied and edited.
// Its small Openings window offers the opening practice, the reference book,
// a book to edit and a new book; the book editor window stands beside the
// room's board, which takes moves as the room's mode allows (library_books.h).
// The room system calls the room through InstallLibraryRoom's handlers.
// Main thread only.
#pragma once

#include <cstdint>

class QDialog;
class QWidget;

namespace qv {

class BoardWindow;
struct RoomInfo;

// The Openings window's buttons (also their object names' numbers).
inline constexpr int kOpeningsPractice = 5328;
inline constexpr int kOpeningsReference = 5329;
inline constexpr int kOpeningsEditor = 5330;
inline constexpr int kOpeningsNewBook = 5331;

// The room's callbacks.
void SetUpLibraryRoom(RoomInfo* room);
void EnterLibraryRoom(RoomInfo* room);
int LeaveLibraryRoom(RoomInfo* room, int target);
int DestroyLibraryRoom(RoomInfo* room, bool isCurrent);
// 1 handled, 0 to the shared handlers.
int HandleLibraryRoomCommand(QWidget* window, int command, std::intptr_t argument);
int LibraryRoomTileCommand(int button);
void LibraryRoomPopup(QWidget* window, int flags, std::intptr_t argument);
// The room's board: 0 the board's own handling, 1 or 2 the event stops here.
int LibraryBoardEvents(BoardWindow* window, std::uint32_t event, std::uintptr_t wParam,
                       std::intptr_t lParam, std::intptr_t data);

// The Openings window: made hidden (0; -1 without an owner), destroyed, shown
// or hidden, enabled or disabled (the modal phases).
int CreateOpeningsWindow(QWidget* owner);
void DestroyOpeningsWindow();
void ShowOpeningsWindow(bool show);
void EnableOpeningsWindow(bool enable);
QDialog* OpeningsWindow();
// A button of the Openings window pressed.
void OpeningsCommand(int button);

void InstallLibraryRoom();

}  // namespace qv
