#include "reference/ui/library_books.h"

#include <QApplication>
#include <cstdio>
#include <filesystem>

#include "app/app_state.h"
#include "app/text_table.h"
#include "app/window_table.h"
#include "game/game_cursor.h"
#include "game/game_record.h"
#include "game/game_services.h"
#include "gui/dialogs/file_dialog.h"
#include "gui/dialogs/message_box.h"
#include "platform/native_path.h"
#include "reference/opening_book_editor.h"
#include "reference/ui/book_editor_window.h"
#include "reference/ui/book_import_runner.h"
#include "shell/library_room.h"
#include "shell/main_frame.h"
#include "shell/room_menus.h"
#include "shell/room_system.h"

namespace qv {

namespace {

constexpr int kTextReferenceReadOnly = 1032;
constexpr int kTextCannotOpenBook = 1033;
constexpr int kTextSaveBook = 1037;  // "Save Opening Book %s?"
constexpr int kTextReplace = 301;    // "Replace "
constexpr int kFileTypeBook = 12;
constexpr int kFileTypePgn = 4;

int g_mode = kLibraryModeNothing;

std::string Text(int id, const char* fallback) {
  std::string text = LoadText(id);
  return text.empty() ? fallback : text;
}

bool IsReferenceBook(const std::string& path) {
  return EqualsNoCase(path, ReferenceBookPath());
}

// The room's game shows the start position again.
void ResetRoomGame() {
  GameRecord* game = GameOfRoom(kRoomLibrary);
  if (game == nullptr) return;
  ClearGameMoves(game);
  BroadcastToPanels(WM_QV_GAMECHANGED, kEventGameReplaced, reinterpret_cast<std::intptr_t>(game),
                    false);
}

// A book opened: the room edits it; the launcher page stands aside.
void EnterEditing() {
  g_mode = kLibraryModeEditing;
  if (CurrentRoomId() == kRoomLibrary) ShowLibraryLauncher(false);
  UpdateRoomMenus();
}

int OpenEditor(const std::string* path) {
  GameRecord* game = GameOfRoom(kRoomLibrary);
  if (game != nullptr) SetCurrentGame(game);
  if (OpenBookEditor(game, path, false) != 0) return 0;
  EnterEditing();
  return 1;
}

}  // namespace

std::string ReferenceBookPath() {
  return JoinPath(OpeningBooksFolder(), "Reference.obk");
}

int LibraryMode() {
  return g_mode;
}

int OpenBookForEditing() {
  std::string name;
  std::string folder = OpeningBooksFolder();
  if (ShowFileDialog(TheMainFrame(), name, &folder, 0, kFileTypeBook, true, nullptr, nullptr,
                     nullptr) != 1)
    return 0;
  const std::string path = JoinPath(folder, name);
  if (IsReferenceBook(path)) {
    ShowMessageBox(Text(kTextReferenceReadOnly,
                        "Reference.obk is a read-only file and cannot be overwritten."),
                   kMbOk);
    return 0;
  }
  if (!CloseEditedBook()) return 0;
  if (OpenEditor(&path) == 0) {
    ShowMessageBox(
        Text(kTextCannotOpenBook, "There was an error loading the specified Opening Book."), kMbOk);
    return 0;
  }
  return 1;
}

int NewOpeningBook() {
  if (!CloseEditedBook()) return 0;
  return OpenEditor(nullptr);
}

int SaveOpeningBookAs() {
  std::string path;
  if (g_mode != kLibraryModeEditing || !BookEditorPath(path)) return 0;
  if (IsReferenceBook(path)) {
    ShowMessageBox(Text(kTextReferenceReadOnly,
                        "Reference.obk is a read-only file and cannot be overwritten."),
                   kMbOk);
    return 0;
  }
  std::string name = std::filesystem::path(path).filename().string();
  std::string folder = OpeningBooksFolder();
  for (;;) {
    if (ShowFileDialog(TheMainFrame(), name, &folder, 1, kFileTypeBook, false, nullptr, nullptr,
                       nullptr) != 1)
      return 0;
    path = JoinPath(folder, name);
    if (IsReferenceBook(path)) {
      ShowMessageBox(Text(kTextReferenceReadOnly,
                          "Reference.obk is a read-only file and cannot be overwritten."),
                     kMbOk);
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
  return 1;
}

int CloseEditedBook() {
  if (g_mode != kLibraryModeEditing) return 1;
  if (IsBookEditorModified()) {
    std::string path;
    BookEditorPath(path);
    char question[600];
    std::snprintf(question, sizeof question, Text(kTextSaveBook, "Save Opening Book %s?").c_str(),
                  path.c_str());
    const int answer = ShowMessageBox(question, kMbYesNoCancel | kMbIconQuestion);
    if (answer == kIdCancel) return 0;
    if (answer != kIdNo && SaveOpeningBookAs() == 0) return 0;
  }
  CloseBookEditor();
  g_mode = kLibraryModeNothing;
  ResetRoomGame();
  if (CurrentRoomId() == kRoomLibrary) ShowLibraryLauncher(true);
  UpdateRoomMenus();
  return 1;
}

int ImportPgnCommand() {
  std::string name;
  std::string folder = OpeningBooksFolder();
  if (ShowFileDialog(TheMainFrame(), name, &folder, 0, kFileTypePgn, true, nullptr, nullptr,
                     nullptr) != 1)
    return 0;
  if (ImportPgnIntoEditor(JoinPath(folder, name)) != 0) return 0;
  EnterEditing();
  return 1;
}

int HandleLibraryBookCommand(int command) {
  switch (command) {
    case 40081:
    case 40141:
      OpenBookForEditing();
      return 1;
    case 40142:
      NewOpeningBook();
      return 1;
    case 40144:
      if (g_mode == kLibraryModeEditing) SaveOpeningBookAs();
      return 1;
    case 40147:
      CloseEditedBook();
      return 1;
    case 40148:
      ImportPgnCommand();
      return 1;
    default:
      return 0;
  }
}

}  // namespace qv
