/*
 * Opens, creates, saves and closes opening books in the library room, where one mode tells what is
 * open. SetLibraryMode is the hub: it winds up the old mode, which may ask to save and be refused,
 * and then sets the menus and the notation for the new one. The opening functions change the mode
 * first, put a fresh game into the room, start the editor on it, and fall back to
 * kLibraryModeNothing on failure. Mode, path and saved notation live in the LibraryRoomData on the
 * RoomInfo. Loading a book from a file begins a counted modal phase, which stays open on success
 * until EndModalStateLater ends it.
 */
#include "reference/ui/library_books.h"

#include <QTimer>
#include <cstdio>
#include <filesystem>

#include "app/app_state.h"
#include "app/command_ids.h"
#include "app/text_table.h"
#include "app/window_table.h"
#include "board/panels/game_status_window.h"
#include "game/game_events.h"
#include "game/game_flags.h"
#include "game/game_record.h"
#include "game/game_services.h"
#include "game/submit_move.h"
#include "gui/dialogs/file_dialog.h"
#include "gui/dialogs/message_box.h"
#include "platform/app_messages.h"
#include "platform/gui_thread.h"
#include "platform/native_path.h"
#include "platform/qt/modality.h"
#include "reference/ui/book_editor_window.h"
#include "reference/ui/book_import_runner.h"
#include "reference/ui/library_room.h"
#include "shell/main_frame.h"
#include "shell/room_menus.h"
#include "shell/room_system.h"
#include "shell/window_slots.h"

namespace qv {

namespace {

constexpr int kTextReferenceFailed = 1031;
constexpr int kTextReferenceReadOnly = 1032;
constexpr int kTextCannotOpenBook = 1033;
constexpr int kTextSaveBook = 1037;  // "Save Opening Book %s?"
constexpr int kTextReplace = 301;    // "Replace "
constexpr int kFileTypeBook = 12;
constexpr int kFileTypePgn = 4;
constexpr int kNotationCommands = 6;

// Two people at the board, no clocks, the engines waiting.
constexpr std::uint32_t kLibraryGameFlags = kEnginesWait | kNoClockNoResult | kClocksStopped;
constexpr int kModalEndDelayMs = 250;

// Book openings that began a modal phase not ended yet.
// The GUI thread's alone (checked in the check build).
int& OpenModalPhases() {
  QV_ASSERT_GUI_THREAD();
  static int openModalPhases = 0;
  return openModalPhases;
}

// An empty text from the table counts as missing and gives way to the fallback.
std::string Text(int id, const char* fallback) {
  std::string text = LoadText(id);
  return text.empty() ? fallback : text;
}

void Tell(int id, const char* fallback) {
  ShowMessageBox(Text(id, fallback), kMbOk);
}

void TellReadOnly() {
  Tell(kTextReferenceReadOnly, "Reference.obk is a read-only file and cannot be overwritten.");
}

// The file dialog shows the opening books while one of these lives; the
// folder it showed before comes back after.
class BooksFolderShown {
 public:
  BooksFolderShown() : previous_(FileDialogFolder()) { SetFileDialogFolder(OpeningBooksFolder()); }
  ~BooksFolderShown() { SetFileDialogFolder(previous_); }
  // A copy would put the old folder back a second time, perhaps over one chosen since.
  BooksFolderShown(const BooksFolderShown&) = delete;
  BooksFolderShown& operator=(const BooksFolderShown&) = delete;

 private:
  std::string previous_;
};

// Compares the whole path, ignoring case: REFERENCE.OBK in the books folder matches, while a
// Reference.obk in another folder is an ordinary book.
bool IsReferenceBook(const std::string& path) {
  return EqualsNoCase(path, ReferenceBookPath());
}

RoomInfo* LibraryRoom() {
  return RoomByIndex(kRoomLibrary);
}

void SetRoomMenuCommand(int command, bool enable) {
  if (RoomInfo* room = LibraryRoom(); room != nullptr && room->menu != nullptr)
    SetMenuCommandEnabledOfMenu(room->menu, command, enable);
}

void SetMainMenuCommand(int command, bool enable) {
  if (MainFrame* frame = TheMainFrame()) SetMenuCommandEnabled(frame, command, enable);
}

void SetGameCommands(bool enable) {
  for (int command : {kCommandGameInformation, kCommandPreviousMove, kCommandNextMove})
    SetMainMenuCommand(command, enable);
}

void EnableNavigation(bool enable) {
  EnableMoveNavigation(WindowBySlot(kGameStatusSlot), enable);
}

// Each call needs one EndBookLoading, at once on failure or through EndModalStateLater on success.
void BeginBookLoading() {
  ++OpenModalPhases();
  SetModalState(0);
}

void EndBookLoading() {
  // An end without a begin is ignored, so it cannot lift a modal state that was set elsewhere.
  if (OpenModalPhases() == 0) return;
  --OpenModalPhases();
  SetModalState(1);
}

// A new book game becomes the room's game; the editor shows the book on it.
GameRecord* FreshBookGame() {
  GameRecord* game = NewLibraryRoomGame(kBrowsingGame);
  if (game == nullptr) return nullptr;
  // The same style that LockBookNotation sets while a book is open.
  game->notationStyle = 0;
  SetLibraryRoomGame(game);
  // Read back from the room, because SetLibraryRoomGame destroys a game it cannot register; the
  // caller then gets null and not a dangling pointer.
  return GameOfRoom(kRoomLibrary);
}

// An edited book is closed (or kept on refusal) before another one opens.
bool LeaveEditing() {
  return !IsLibraryEditing() || SetLibraryMode(kLibraryModeNothing) == kLibraryModeNothing;
}

}  // namespace

LibraryRoomData* TheLibraryRoomData() {
  RoomInfo* room = LibraryRoom();
  return room != nullptr ? static_cast<LibraryRoomData*>(room->roomData) : nullptr;
}

// The room owns the data. Earlier data is freed first, so a pointer taken from TheLibraryRoomData
// before this call is no longer valid.
LibraryRoomData* CreateLibraryRoomData(RoomInfo* room) {
  FreeLibraryRoomData(room);
  auto* data = new LibraryRoomData;
  room->roomData = data;
  return data;
}

void FreeLibraryRoomData(RoomInfo* room) {
  delete static_cast<LibraryRoomData*>(room->roomData);
  room->roomData = nullptr;
}

std::string ReferenceBookPath() {
  return JoinPath(OpeningBooksFolder(), "Reference.obk");
}

int LibraryMode() {
  const LibraryRoomData* data = TheLibraryRoomData();
  return data != nullptr ? data->mode : kLibraryModeNothing;
}

bool IsLibraryEditing() {
  return LibraryMode() == kLibraryModeEditing;
}

// Answers the mode in force afterwards. A caller learns of a refusal by comparing it with the mode
// it asked for.
int SetLibraryMode(int mode) {
  LibraryRoomData* data = TheLibraryRoomData();
  if (data == nullptr) return kLibraryModeNothing;
  if (mode == data->mode) return mode;
  // The old mode is wound up while data->mode still names it: CloseEditedBook and
  // CloseReferenceBook test the mode and would close nothing if it had already changed.
  switch (data->mode) {
    case kLibraryModeGame:
      ResetLibraryRoomGame();
      break;
    case kLibraryModeEditing:
      // A cancelled question or a failed save ends the change here, before any menu or the mode
      // was touched.
      if (CloseEditedBook() == 0) return data->mode;
      LockBookNotation(false);
      EnableNavigation(true);
      break;
    case kLibraryModeReference:
      CloseReferenceBook();
      LockBookNotation(false);
      EnableNavigation(true);
      break;
    default:
      break;
  }
  // Everything is enabled first and the new mode then takes away what it does not offer, so no
  // mode has to know what the one before had disabled.
  SetRoomMenuCommand(kCommandSave, true);
  SetRoomMenuCommand(kCommandAnnotation, true);
  SetGameCommands(true);
  data->mode = mode;
  ClearStatusText(0);
  switch (mode) {
    case kLibraryModeNothing:
      SetRoomMenuCommand(kCommandSave, false);
      SetRoomMenuCommand(kCommandAnnotation, false);
      SetGameCommands(false);
      break;
    case kLibraryModeEditing:
    case kLibraryModeReference:
      SetGameCommands(false);
      EnableNavigation(false);
      LockBookNotation(true);
      break;
    default:
      break;
  }
  // Back to nothing open while the room shows: its launcher comes back.
  if (mode == kLibraryModeNothing && data->shown) ShowOpeningsWindow(true);
  return mode;
}

// Answers 1 only when this call opened the book. A reference book that is already open gives 0, so
// OpenBookForEditing asks for the mode before it calls.
int OpenReferenceBook() {
  LibraryRoomData* data = TheLibraryRoomData();
  if (data == nullptr || data->mode == kLibraryModeReference) return 0;
  if (SetLibraryMode(kLibraryModeReference) != kLibraryModeReference) return 0;
  GameRecord* game = FreshBookGame();
  data->path = ReferenceBookPath();
  BeginBookLoading();
  // OpenBookEditor answers 0 for success; without a game it is not called at all.
  if (game == nullptr || OpenBookEditor(game, &data->path, true) != 0) {
    EndBookLoading();
    // Runs CloseReferenceBook, which forgets the path, closes the editor and gives the room a
    // fresh game.
    SetLibraryMode(kLibraryModeNothing);
    Tell(kTextReferenceFailed, "Error loading Reference Opening Book");
    return 0;
  }
  return 1;
}

namespace {

// The book of path opens for editing in place of whatever was open.
int OpenBookFileForEditing(LibraryRoomData* data, const std::string& path) {
  // Leaving the reference book forgets its path: the new one is set after.
  SetLibraryMode(kLibraryModeEditing);
  // The argument path must not refer to data->path itself, which CloseReferenceBook may just have
  // cleared in the mode change.
  data->path = path;
  CloseBookEditor();
  GameRecord* game = FreshBookGame();
  BeginBookLoading();
  if (game == nullptr || OpenBookEditor(game, &data->path, false) != 0) {
    EndBookLoading();
    SetLibraryMode(kLibraryModeNothing);
    Tell(kTextCannotOpenBook, "There was an error loading the specified Opening Book.");
    return 0;
  }
  return 1;
}

}  // namespace

int OpenBookForEditing() {
  LibraryRoomData* data = TheLibraryRoomData();
  if (data == nullptr) return 0;
  std::string name = std::filesystem::path(data->path).filename().string();
  std::string folder = OpeningBooksFolder();
  {
    // The inner scope gives the file dialog its former folder back before a question is asked or a
    // book is loaded.
    BooksFolderShown books;
    if (ShowFileDialog(TheMainFrame(), name, &folder, 0, kFileTypeBook, true, nullptr, nullptr,
                       nullptr) != 1)
      return 0;
  }
  // The book being edited is closed first, asking to save it; a refusal keeps it.
  if (!LeaveEditing()) return 0;
  data->folder = folder;
  const std::string path = JoinPath(folder, name);
  if (!IsReferenceBook(path)) return OpenBookFileForEditing(data, path);
  // The program's own book is read, never written: it opens as for browsing,
  // and a copy of it is what the user can edit.
  if (LibraryMode() != kLibraryModeReference && OpenReferenceBook() == 0) return 0;
  const std::string offer =
      Text(kTextReferenceReadOnly, "Reference.obk is a read-only file and cannot be overwritten.") +
      "\nIt is open for reading. Save a copy of it that you can edit?";
  if (ShowMessageBox(offer, kMbYesNo | kMbIconQuestion) == kIdYes) SaveOpeningBookAs();
  // Also 1 when the copy was declined or not saved, since the reference book is then open for
  // reading.
  return 1;
}

int NewOpeningBook() {
  LibraryRoomData* data = TheLibraryRoomData();
  // LeaveEditing has to come first: asking for the editing mode while already in it returns at
  // once, and the user would not be asked about the old book.
  if (data == nullptr || !LeaveEditing()) return 0;
  if (SetLibraryMode(kLibraryModeEditing) != kLibraryModeEditing) return 0;
  data->path.clear();
  GameRecord* game = FreshBookGame();
  // There is no file to load, so the editor gets no path and no modal phase is begun.
  if (game == nullptr || OpenBookEditor(game, nullptr, false) != 0) {
    SetLibraryMode(kLibraryModeNothing);
    return 0;
  }
  return 1;
}

int SaveOpeningBookAs() {
  LibraryRoomData* data = TheLibraryRoomData();
  if (data == nullptr) return 0;
  // In the reference mode this saves a copy and then opens that for editing; in the editing mode
  // it saves the edited book. Any other mode has nothing to save.
  const bool copy = data->mode == kLibraryModeReference;
  if (data->mode != kLibraryModeEditing && !copy) return 0;
  std::string path;
  if (!BookEditorPath(path)) return 0;
  // For a copy the editor's path is the reference book's, so only an edited book is turned away
  // here.
  if (IsReferenceBook(path) && !copy) {
    TellReadOnly();
    return 0;
  }
  std::string name = std::filesystem::path(path).filename().string();
  std::string folder = OpeningBooksFolder();
  // Lives until the function returns, so it covers each round of the dialog below.
  BooksFolderShown books;
  // Goes round until there is a usable name or the user cancels. The reference book's path or a
  // declined replacement leads back to the dialog; a path that does not exist yet needs no
  // question.
  for (;;) {
    if (ShowFileDialog(TheMainFrame(), name, &folder, 1, kFileTypeBook, false, nullptr, nullptr,
                       nullptr) != 1)
      return 0;
    path = JoinPath(folder, name);
    // The program's own book is never written, whatever name leads to it.
    if (IsReferenceBook(path)) {
      TellReadOnly();
      continue;
    }
    if (!std::filesystem::exists(path)) break;
    const std::string question = Text(kTextReplace, "Replace ") + "\"" + path + "\"?";
    if (ShowMessageBox(question, kMbYesNo | kMbIconQuestion) == kIdYes) break;
  }
  BookSaveError error;
  if (SaveBookEditor(&path, &error) != 1) {
    // The editor stays open with its changes; the user learns why.
    ShowMessageBox(error.message.empty() ? "The opening book could not be saved." : error.message,
                   kMbOk);
    return 0;
  }
  data->path = path;
  // The copy of the reference book is the book the room edits from now on.
  if (copy) {
    if (OpenBookFileForEditing(data, path) == 0) return 0;
    // Opening the copy began a modal phase and left it open; this ends it after the delay.
    EndModalStateLater();
  }
  return 1;
}

// Answers 0 when the book has to stay open and 1 when it was closed or no book was open.
int CloseEditedBook() {
  const int mode = LibraryMode();
  if (mode != kLibraryModeEditing && mode != kLibraryModeReference) return 1;
  if (IsBookEditorModified()) {
    std::string path;
    BookEditorPath(path);
    char question[600];
    // A question longer than the buffer is cut to 599 characters; that shortens only the message,
    // not the path used for saving.
    std::snprintf(question, sizeof question, Text(kTextSaveBook, "Save Opening Book %s?").c_str(),
                  path.c_str());
    const int answer = ShowMessageBox(question, kMbYesNoCancel | kMbIconQuestion);
    if (answer == kIdCancel) return 0;
    // A cancelled file dialog or a failed save keeps the book, so its changes are not lost. During
    // a change of mode the room is still in the editing mode here, so the save does not reopen a
    // book in the middle of it.
    if (answer != kIdNo && SaveOpeningBookAs() == 0) return 0;
  }
  CloseBookEditor();
  ResetLibraryRoomGame();
  return 1;
}

// Asks nothing, as the reference book is never written. The mode itself is left for SetLibraryMode
// to change.
int CloseReferenceBook() {
  LibraryRoomData* data = TheLibraryRoomData();
  if (data == nullptr || data->mode != kLibraryModeReference) return 0;
  data->path.clear();
  CloseBookEditor();
  ResetLibraryRoomGame();
  return 1;
}

// Answers 0 only for the read-only reference book; a cancelled dialog also gives 1.
int ImportPgnCommand() {
  if (LibraryMode() == kLibraryModeReference) {
    TellReadOnly();
    return 0;
  }
  std::string name;
  std::string folder = OpeningBooksFolder();
  {
    BooksFolderShown books;
    if (ShowFileDialog(TheMainFrame(), name, &folder, 0, kFileTypePgn, true, nullptr, nullptr,
                       nullptr) != 1)
      return 1;
  }
  if (ImportPgnIntoEditor(JoinPath(folder, name)) == 0) SetLibraryMode(kLibraryModeEditing);
  return 1;
}

GameRecord* LoadLibraryGame() {
  return nullptr;
}

// The extra flags are added to the library's own, so a browsing game also runs without clocks and
// with its engines waiting.
GameRecord* NewLibraryRoomGame(std::uint32_t extraFlags) {
  return CreateGame(kLibraryGameFlags | extraFlags, nullptr, nullptr, nullptr, nullptr, nullptr,
                    nullptr, kWhite, 1, 0);
}

// Takes over the game and destroys it when it cannot be registered, so callers must not use their
// pointer afterwards without asking GameOfRoom.
void SetLibraryRoomGame(GameRecord* game) {
  if (game == nullptr) return;
  if (GameRecord* old = GameOfRoom(kRoomLibrary)) {
    // The engines stop before the record they work on is destroyed.
    StopGameEngines(old);
    UnregisterGame(old);
    DestroyGame(old);
  }
  if (!RegisterGame(game, kRoomLibrary)) {
    DestroyGame(game);
    return;
  }
  // The game also becomes current from outside the room when the program has no current game at
  // all.
  if (CurrentRoomId() == kRoomLibrary || CurrentGame() == nullptr) SetCurrentGame(game);
  StartGameEngines(game);
  PublishGameEvent(game, kEventGameReplaced);
}

void ResetLibraryRoomGame() {
  SetLibraryRoomGame(NewLibraryRoomGame());
}

// With the user's style at 3, locking twice and unlocking once gives 3 again; unlocking without a
// lock leaves the style alone.
void LockBookNotation(bool lock) {
  LibraryRoomData* data = TheLibraryRoomData();
  if (data == nullptr) return;
  if (lock) {
    // Locked twice, the style saved first is the user's.
    if (!data->notationLocked) data->savedNotation = NotationStyle();
    data->notationLocked = true;
    SetNotationStyle(0, false);
  } else if (data->notationLocked) {
    data->notationLocked = false;
    SetNotationStyle(data->savedNotation, false);
  }
  // The notation commands have consecutive numbers, so the offsets 0 to 5 reach all six.
  for (int i = 0; i < kNotationCommands; ++i)
    SetMainMenuCommand(kCommandNotationAlgebraic + i, !lock);
}

void EndModalStateLater() {
  if (OpenModalPhases() == 0) return;
  MainFrame* frame = TheMainFrame();
  // Without a frame there is nothing to tie the timer to, so the phase ends at once.
  if (frame == nullptr) {
    EndBookLoading();
    return;
  }
  // The frame is the timer's context, so the call is dropped if the frame is destroyed first. Two
  // calls for one phase start two timers; the second finds the count at 0 and does nothing.
  QTimer::singleShot(kModalEndDelayMs, frame, [] { EndBookLoading(); });
}

}  // namespace qv
