/*
 * Opens and saves game files for the GUI. A command first settles a path and a file kind, from its
 * argument or from the file dialog, then hands both to the reader or writer of that kind while a
 * status notice and a wait cursor are up. Windows, drills and sessions of other layers are reached
 * through one shared table of hooks, and a hook is tested for being empty before it is called.
 * Questions go through the message box service, which is swapped for the length of a read so that
 * the notice goes away with the first message.
 */
#include "game/ui/game_file_commands.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenuBar>

#include <cstdio>

#include "app/app_state.h"
#include "app/text_table.h"
#include "game/game_file_name.h"
#include "game/game_record.h"
#include "game/game_services.h"
#include "game/game_text.h"
#include "game/pgn_reader.h"
#include "game/pgn_writer.h"
#include "game/position_file.h"
#include "game/saved_game.h"
#include "game/ui/pgn_list_dialog.h"
#include "gui/clipboard/annotation_type.h"
#include "gui/dialogs/file_dialog.h"
#include "gui/dialogs/message_box.h"
#include "gui/dialogs/window_utils.h"
#include "platform/gui_thread.h"
#include "platform/qt/accelerators.h"
#include "shell/main_frame.h"
#include "shell/room_system.h"

namespace qv {

namespace {

constexpr int kTextCancelDrill = 246;
constexpr int kTextCancelExercise = 247;
constexpr int kTextReplace = 301;
constexpr int kTextReadingFile = 309;
constexpr int kTextWritingFile = 310;
constexpr int kTextAppendQuestion = 421;
constexpr int kTextSimulGame = 59945;
constexpr int kTextTutorialSession = 59957;
constexpr std::uint32_t kLoadedGameFlags = 0x100;

// The service comes first so that a handler put in its place for a while, as
// StatusEndsWithMessages does, also catches the questions asked here.
int Ask(const std::string& text, unsigned flags) {
  if (Services().ShowMessageBox) return Services().ShowMessageBox(text, flags);
  return ShowMessageBox(text, flags);
}

// The notice stays until ClearStatus runs, so a path that returns early after this call has to
// clear it itself.
void Status(int textId, const std::string& path) {
  if (Services().ShowStatusText)
    Services().ShowStatusText(0, LoadText(textId) + " " + path + "...");
}

void ClearStatus() {
  if (Services().ClearStatusText) Services().ClearStatusText(0);
}

// While a file is read, any message about it takes the place of the "Reading
// file" notice: once something is reported the reading is over, and the
// notice must not stay beside the message (nor after it).
class StatusEndsWithMessages {
 public:
  // The old handler is copied into saved_ before the new one is installed. It may be empty, in
  // which case the wrapper falls back to the plain message box.
  StatusEndsWithMessages() : saved_(Services().ShowMessageBox) {
    Services().ShowMessageBox = [this](const std::string& text, unsigned flags) {
      ClearStatus();
      return saved_ ? saved_(text, flags) : ShowMessageBox(text, flags);
    };
  }
  // Puts back an empty handler too, so Ask returns to its own fallback. Without this the service
  // would keep a lambda pointing at a dead guard.
  ~StatusEndsWithMessages() { Services().ShowMessageBox = saved_; }
  // The installed lambda holds this object's address, so a copy would restore the handler twice.
  StatusEndsWithMessages(const StatusEndsWithMessages&) = delete;
  StatusEndsWithMessages& operator=(const StatusEndsWithMessages&) = delete;

 private:
  std::function<int(const std::string&, unsigned)> saved_;
};

// The wait cursor for the life of the guard.
class WaitCursor {
 public:
  // Qt keeps override cursors on a stack, so each set needs exactly one restore. The guard gives
  // that on early returns as well.
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

bool InOnlineRoom() {
  const int room = CurrentRoomId();
  return room == kRoomOnline || room == kRoomLan;
}

bool TutorialSession() {
  return FileCommands().tutorialSession && FileCommands().tutorialSession();
}

std::vector<GameRecord*> SimulBoardGames() {
  return FileCommands().simulBoardGames ? FileCommands().simulBoardGames()
                                        : std::vector<GameRecord*>{};
}

// An absolute name wins over the folder. Otherwise one slash joins the two: "games" and "a.pgn"
// give "games/a.pgn", and "games/" gives the same.
std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty() || QDir::isAbsolutePath(QString::fromStdString(name))) return name;
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

// Only the part after the last dot counts, in either case: "a.b.pgn" matches "PGN".
bool HasExtension(const std::string& path, const char* extension) {
  return QFileInfo(QString::fromStdString(path)).suffix().compare(extension, Qt::CaseInsensitive) ==
         0;
}

bool FileExists(const std::string& path) {
  return QFileInfo(QString::fromStdString(path)).isFile();
}

std::string AppendQuestion(const std::string& path) {
  std::string text = LoadText(kTextAppendQuestion);
  // The path is put in as plain text, so percent signs inside it stay as they are. A text without
  // the mark is returned unchanged.
  const std::size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, path);
  return text;
}

// The save dialog and the questions about an existing file. Answers 0 when
// the user cancelled; otherwise path, kind and the append choice are set.
int AskSavePath(int mode, int initialKind, const std::string& proposal, std::string& path,
                int& kind, bool& append) {
  // Only a refusal to replace an existing file that is not PGN reaches the end of the loop and
  // brings the dialog back, again with the first proposal.
  for (;;) {
    std::string name = proposal;
    std::string folder;
    int type = initialKind;
    if (ShowFileDialog(MainWindow(), name, &folder, mode, initialKind, false, &type, nullptr,
                       nullptr) == 0) {
      return 0;
    }
    path = JoinPath(folder, name);
    // The alternative save form offers PGN only.
    kind = type == kFileKindPgnExport || mode == kFileSaveAlt ? kFileKindPgn : type;
    append = false;
    if (!FileExists(path)) return 1;
    // A PGN file can hold many games, hence three answers: Yes appends, No goes on with append
    // false, and anything else cancels the whole save.
    if (kind == kFileKindPgn) {
      const int answer = Ask(AppendQuestion(path), kMbYesNoCancel | kMbIconQuestion);
      if (answer == kIdYes) append = true;
      if (answer == kIdYes || answer == kIdNo) return 1;
      return 0;
    }
    const std::string question = LoadText(kTextReplace) + "\"" + path + "\"?";
    if (Ask(question, kMbYesNo | kMbIconQuestion) == kIdYes) return 1;
  }
}

// Reads a position file into a game of its own, the side confirmed by the user.
GameRecord* OpenPositionFile(const std::string& path, int kind) {
  Board88 board;
  int side = kWhite;
  int number = 1;
  if (ReadPositionFile(path, board, kind, side, number) == 0) return nullptr;
  bool confirmed = true;
  // The hook gets the side by reference and can change it, so the range check has to come after
  // the question.
  if (FileCommands().askSideToMove) confirmed = FileCommands().askSideToMove(board, side) != 0;
  if (!confirmed || (side != kWhite && side != kBlack)) {
    Ask(SavedGameMessage(kTextDamagedFile, path, false), kMbOk);
    return nullptr;
  }
  UpdateKingSquares(board);
  return CreateGame(kLoadedGameFlags, nullptr, nullptr, nullptr, nullptr, &board, nullptr, side,
                    number, 0);
}

// An empty hook counts as "no", so a drill nobody reports is taken as not running.
bool Asked(const std::function<bool()>& question) {
  return question && question();
}

void Call(const std::function<void()>& action) {
  if (action) action();
}

// A drill that goes on keeps the program's menu and keys out of use.
void KeepDrillControls() {
  if (MainFrame* frame = TheMainFrame()) frame->menuBar()->setEnabled(false);
  SetAcceleratorsActive(false, false);
}

// Opens a tutorial once the drills running have been ended with the user's
// consent; a drill the user keeps leaves the file unopened.
void OpenTutorialFile(const std::string& path) {
  // The order matters. Each drill is settled in turn and the panels are hidden only after the last
  // consent, so a refusal leaves them as they were. A drill ended at an earlier question stays
  // ended when a later one is refused.
  FileCommandHooks& hooks = FileCommands();
  Call(hooks.closeTutorialWindows);
  if (Asked(hooks.curriculumDrillRunning)) {
    Call(hooks.resumeDrillTimer);
    if (Ask(LoadText(kTextCancelDrill), kMbYesNo | kMbIconQuestion) != kIdYes) {
      KeepDrillControls();
      Call(hooks.pauseDrillTimer);
      return;
    }
    Call(hooks.cancelCurriculumDrill);
  }
  if (Asked(hooks.endgameDrillOpen)) {
    if (Ask(LoadText(kTextCancelExercise), kMbYesNo | kMbIconQuestion) != kIdYes) {
      KeepDrillControls();
      return;
    }
    Call(Services().CancelEndgameDrill);
  }
  if (Asked(hooks.classicDrillOpen)) {
    // A classic drill that is kept leaves the menu and the accelerators alone, unlike the two
    // drills before it.
    if (Ask(LoadText(kTextCancelExercise), kMbYesNo | kMbIconQuestion) != kIdYes) return;
    Call(hooks.closeClassicDrill);
  }
  Call(hooks.hideTutorialPanels);
  if (hooks.openTutorial) hooks.openTutorial(path);
}

// The open dialog's answer as one of the commands' file kinds: the kind the
// user asked to open the file as, or, where that says "automatic" or only
// "text", the kind of the chosen filter.
int OpenedKind(int filterKind, int openAs) {
  // For example, filter 10 with openAs 3 gives 10, while filter 2 with openAs 7 gives 7.
  if (openAs == 0 || openAs == 3) return filterKind;
  return openAs;
}

}  // namespace

FileCommandHooks& FileCommands() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  // One table for the whole program, built on the first call. Callers get a reference, so a hook
  // set once is seen by the commands from then on.
  static FileCommandHooks hooks;
  return hooks;
}

std::string ProposedSaveName(GameRecord* game) {
  std::string suffix;
  // Outside the online rooms the suffix stays empty. Inside them a tutorial session goes before a
  // simultaneous exhibition.
  if (InOnlineRoom()) {
    if (TutorialSession())
      suffix = LoadText(kTextTutorialSession);
    else if (!SimulBoardGames().empty())
      suffix = LoadText(kTextSimulGame);
  }
  return ProposedGameFileName(game, suffix);
}

GameRecord* OpenGameFile(const char* path) {
  // While the PGN list is open no second file is opened, and nothing has been asked or shown yet.
  if (CurrentPgnListDialog() != nullptr) return nullptr;
  std::string file;
  // A path given by the caller keeps this kind, so only the extension decides: "PGN" leads to the
  // list dialog, any other name to OpenSavedGame. Positions and tutorials are reached through the
  // dialog only.
  int kind = kFileKindSavedGame;
  if (path != nullptr) {
    file = path;
  } else {
    const int initial = CurrentRoomId() == kRoomAcademy ? kFileKindTutorial : kFileKindSavedGame;
    std::string name;
    std::string folder;
    int filter = initial;
    int openAs = 0;
    if (ShowFileDialog(MainWindow(), name, &folder, kFileOpen, initial, true, &filter, &openAs,
                       nullptr) == 0) {
      return nullptr;
    }
    file = JoinPath(folder, name);
    kind = OpenedKind(filter, openAs);
  }

  Status(kTextReadingFile, file);
  // A null answer is not always a failure: the PGN list and the tutorial cases hand the file on
  // and leave this null.
  GameRecord* game = nullptr;
  {
    // Both guards end with this block, so the message handler and the cursor are back before the
    // final ClearStatus.
    StatusEndsWithMessages messagesEndTheNotice;
    WaitCursor wait;
    switch (kind) {
      case kFileKindSavedGame:
      case kFileKindPgn:
        // The extension goes before the chosen kind here: a .pgn file picked under the saved game
        // filter still goes to the list.
        if (HasExtension(file, "PGN")) {
          OpenPgnListDialog(file);
          break;
        }
        // The record must exist before the read, which fills it. If the read answers 0 the record
        // is destroyed here, so the caller never gets a half-read game.
        game = CreateGame(kLoadedGameFlags, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                          kWhite, 1, 0);
        if (game != nullptr && OpenSavedGame(file, game) == 0) {
          DestroyGame(game);
          game = nullptr;
        }
        if (game != nullptr && game->result == -1) ResultFromLastComment(game);
        break;
      case kFileKindBoardText:
      case kFileKindFenText:
        game = OpenPositionFile(file, kind);
        break;
      case kFileKindTutorial:
        OpenTutorialFile(file);
        break;
      default:
        break;
    }
  }
  ClearStatus();
  return game;
}

// The game argument serves only the proposed file name; the record that is written is
// CurrentGame(). With a path given, the kind stays saved game and no question about an existing
// file is asked.
int SaveGameAs(const char* path, GameRecord* game) {
  const bool online = InOnlineRoom();
  std::string file;
  int kind = kFileKindSavedGame;
  bool append = false;
  if (path != nullptr) {
    file = path;
  } else {
    // Online, the export kind 6 is offered, which AskSavePath turns into kind 4.
    const int initial =
        online ? (TutorialSession() ? kFileKindTutorial : kFileKindPgnExport) : kFileKindSavedGame;
    if (AskSavePath(kFileSave, initial, ProposedSaveName(game), file, kind, append) == 0) return 0;
  }

  GameRecord* current = CurrentGame();
  if (current == nullptr) return 0;
  Status(kTextWritingFile, file);
  // Zero means success; any other value is handed to SavedGameMessage as the id of the failure.
  int code = 0;
  bool shown = false;  // the PGN writer shows its own failures
  {
    WaitCursor wait;
    switch (kind) {
      case kFileKindSavedGame:
        code = WriteGameRecord(file, nullptr, current);
        break;
      case kFileKindPgn:
        shown = true;
        if (!online) {
          const int set = AskAnnotationType(MainWindow());
          // The answer -2 leaves the save, so the notice is cleared by hand; the cursor is
          // restored by its guard.
          if (set == -2) {
            ClearStatus();
            return 0;
          }
          code = SavePgnFileReported(file, current, append ? 1 : 0, set);
        } else if (Services().IsSimulHost && Services().IsSimulHost()) {
          const std::vector<GameRecord*> boards = SimulBoardGames();
          // No writer runs for an empty list, so the failure has to be shown at the end of this
          // method.
          if (boards.empty()) {
            code = kTextInvalidFileFormat;
            shown = false;
          }
          // All boards go into one file: the first follows the user's append choice, the others
          // always append. Three boards without append pass 0, 1, 1. The first nonzero code stops
          // the loop.
          for (std::size_t i = 0; i < boards.size() && code == 0; ++i) {
            code = SavePgnFileReported(file, boards[i], i == 0 ? (append ? 1 : 0) : 1, 0);
          }
        } else {
          code = SavePgnFileReported(file, current, append ? 1 : 0, 0);
        }
        break;
      case kFileKindTutorial:
        code = FileCommands().writeTutorialText ? FileCommands().writeTutorialText(file)
                                                : kTextCannotCreateFile;
        break;
      case kFileKindBoardText:
      case kFileKindFenText:
        code = WritePositionFile(file, current, current->board, kind);
        break;
      default:
        code = kTextInvalidFileFormat;
        break;
    }
  }
  ClearStatus();
  if (code == 0) {
    // A saved game or a PGN file keeps the moves; a position text does not.
    if (kind == kFileKindSavedGame || kind == kFileKindPgn) current->unsavedMoves = false;
    // Relative paths resolve against the program's folder again after a successful save.
    const std::string program = ProgramFolder();
    if (!program.empty()) QDir::setCurrent(QString::fromStdString(program));
    return 1;
  }
  if (!shown) Ask(SavedGameMessage(code, file, false), kMbOk);
  return 0;
}

// The text is read into a scratch game before any path is asked for, so a bad text is reported
// first and the proposed name can come from the parsed game. The scratch game belongs to this
// function, and each way out after its creation destroys it.
int SavePgnTextAs(const char* path, const std::string& pgnText) {
  GameRecord* scratch = CreateGame(kLoadedGameFlags, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, kWhite, 1, 0);
  if (scratch == nullptr) return 0;
  PgnErrorPlace place;
  const int read = ReadPgnText(pgnText, scratch, &place);
  if (read != kPgnReadOk) {
    Ask(PgnParseErrorMessage(read, place), kMbOk);
    DestroyGame(scratch);
    return 0;
  }
  std::string file;
  int kind = kFileKindPgn;
  bool append = false;
  if (path != nullptr) {
    // The alternative save mode makes AskSavePath answer the PGN kind whatever filter is chosen,
    // so kind is not looked at again.
    file = path;
  } else if (AskSavePath(kFileSaveAlt, kFileKindSavedGame, ProposedSaveName(scratch), file, kind,
                         append) == 0) {
    DestroyGame(scratch);
    return 0;
  }
  Status(kTextWritingFile, file);
  int code = 0;
  {
    WaitCursor wait;
    code = SavePgnFileReported(file, scratch, append ? 1 : 0, -1);
  }
  ClearStatus();
  DestroyGame(scratch);
  return code == kPgnWritten ? 1 : 0;
}

// Names each field of FileCommandHooks once. A new hook needs a line here too, or the visitor will
// not see it.
void VisitSlots(const FileCommandHooks& table, const SlotVisit& visit) {
  QV_VISIT_SLOT(visit, table, askSideToMove);
  QV_VISIT_SLOT(visit, table, closeTutorialWindows);
  QV_VISIT_SLOT(visit, table, curriculumDrillRunning);
  QV_VISIT_SLOT(visit, table, resumeDrillTimer);
  QV_VISIT_SLOT(visit, table, pauseDrillTimer);
  QV_VISIT_SLOT(visit, table, cancelCurriculumDrill);
  QV_VISIT_SLOT(visit, table, endgameDrillOpen);
  QV_VISIT_SLOT(visit, table, classicDrillOpen);
  QV_VISIT_SLOT(visit, table, closeClassicDrill);
  QV_VISIT_SLOT(visit, table, hideTutorialPanels);
  QV_VISIT_SLOT(visit, table, openTutorial);
  QV_VISIT_SLOT(visit, table, startKidsGame);
  QV_VISIT_SLOT(visit, table, tutorialSession);
  QV_VISIT_SLOT(visit, table, simulBoardGames);
  QV_VISIT_SLOT(visit, table, writeTutorialText);
}

}  // namespace qv
