// The Move List viewer and its Course window: an annotated lesson game of the
// curriculum replayed on the academy's (room 4) or the kids academy's (room
// 3) board, stop by stop, each stop's commentary spoken by its script while
// the Course window shows its text. The viewer lists the moves up to the end
// of the current stop; the rest read "???". The buttons go to the start, to
// the previous stop, play or pause, to the next stop and to the end; a click
// on a move jumps to its stop. When it closes the viewer stores the stop
// reached in the user's progress and, once every stop was visited, reports
// the lesson done. One viewer at a time. Main thread only.
#pragma once

#include <QDialog>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/window_slot_ids.h"
#include "game/game_events.h"
#include "lessons/tutorials/move_list_stops.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QTimer;

namespace qv {

struct GameRecord;

// Window-table slots: the viewer and the Course window of each room.

// The curriculum kinds of annotated games, which choose the voice archive.
inline constexpr int kVarekGameKind = 6;   // data slot 4
inline constexpr int kTobranGameKind = 7;  // data slot 5

// Loads the game of the file (a path) and opens the viewer on it in the
// current room: 0, or -1 without an owner. A file that does not load shows
// the curriculum window again and opens nothing.
int OpenMoveListViewer(QWidget* owner, const std::string& gameFile, int kind, int gameNumber);
// Closes the room's viewer (rooms 4 and 3) as its close box does.
void CloseMoveListViewer(int room);
// The viewer of room 4 or 3; null otherwise.
QWidget* MoveListViewerOfRoom(int room);
// Stops the current viewer's playback timer (the voice service's StopVoice
// and the main window call it).
void StopMoveListTimers();
// The script command PAUSE while a viewer is open: the viewer pauses its
// commentary and says in the Course window how to go on. False when no
// viewer is open (the script then shows its own pause box).
bool PauseViewerForScript();
// The kids academy board's lock: only hovering, the right button and the
// game events reach the board while it is on.
void SetKidsBoardMouseFilter(bool on);

// The viewer's voice: the voice service's requests, or a test's stand-in.
class CommentaryVoice {
 public:
  virtual ~CommentaryVoice() = default;
  // The voice archive of the data slot is open or opens now.
  virtual bool ArchiveReady(int slot) = 0;
  // Speaks the script; the owner hears 0 when it starts and 1 when it ends
  // or is stopped. False when nothing could start.
  virtual bool Play(int slot, const std::string& script, std::function<void(int event)> owner) = 0;
  // The viewer's own commentary.
  virtual void Pause() = 0;
  virtual void Resume() = 0;
  virtual bool Paused() const = 0;
  virtual void Skip() = 0;
  // Any voice of the program builds or plays.
  virtual bool Active() const = 0;
  // Stops whatever voice plays.
  virtual void Stop() = 0;
};
// Null puts the voice service back.
void SetCommentaryVoice(std::unique_ptr<CommentaryVoice> voice);

// What the viewer asks of the academy. Empty entries: noted beside them.
struct MoveListViewerHooks {
  // The curriculum window hides while the viewer is open (empty: nothing).
  std::function<void()> showCurriculumWindow;
  std::function<void()> hideCurriculumWindow;
  // The kids academy room's own board lock once the viewer is gone (empty:
  // the board stays locked by the kids filter).
  std::function<void()> lockKidsAcademyBoard;
};
MoveListViewerHooks& TheMoveListViewerHooks();

class CourseWindow;

class MoveListViewer final : public QDialog {
 public:
  // Button and control ids.
  enum : int {
    kToStart = 20005,
    kPreviousStop = 20030,
    kPlay = 20010,
    kNextStop = 20025,
    kToEnd = 20000,
    kStepBack = 20020,
    kMoveList = 1806,
    // The image buttons beside the players' pictures.
    kWhiteSide = 30380,
    kBlackSide = 30384,
    // Hidden: the commentary's play, pause and stop (the rooms send Stop
    // before they close the viewer).
    kStopCommentary = 4,
    kPlayCommentary = 5,
    kPauseCommentary = 6,
  };

  MoveListViewer(QWidget* owner, GameRecord* game, int room, int voiceSlot, int gameNumber,
                 CourseWindow* course);
  ~MoveListViewer() override;

  // The commands of the buttons; Click is a click on a list cell (column 1
  // White, 2 Black).
  void Command(int id);
  void Click(int row, int column);
  // The timer's step between stops.
  void PlaybackTick();
  // A right click on a move: the texts of its alternatives, in the order in
  // which switching through them meets them (the game goes to that ply), and
  // the choice of alternative n (from 1), which becomes the main line.
  std::vector<std::string> AlternativeTexts(int ply);
  void ChooseAlternative(int n);

  const MoveListStops& Stops() const { return stops_; }
  bool Playing() const { return playing_; }
  int ListPly() const { return listPly_; }
  int PliesListed() const { return pliesListed_; }
  // The text a ply's cell shows, its pieces as figurines ("???" beyond the
  // visible end), and whether it is framed as a move of the current stop.
  std::string CellText(int ply) const;
  bool Framed(int ply) const;
  QPushButton* Button(int id) const;
  QTableWidget* List() const { return list_; }
  // The player's picture (side 1 White, 0 Black): a computer player's from
  // its personality, anyone else's "User.BMP"; null when none loads.
  QLabel* Picture(int side) const { return side == 1 ? whitePicture_ : blackPicture_; }
  // Button height + two pictures + three lines + the frame + 36.
  int MinimumHeight() const;
  CourseWindow* Course() const { return course_; }
  void StopTimers();
  void PauseForScript();

 protected:
  bool event(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void OnGameEvent(GameEvent code, GameRecord* game);
  void StopCommentary();
  void PlayStop(bool speak);
  void StartPlayback(bool advance);
  void VoiceEvent(int event, int stop);
  void RefreshCourse();
  void Rebuild();
  void ShowGamePosition();
  void EnableNavigation(bool on);
  void UpdatePlayButton();
  void Finish();
  void ShowAlternativesMenu(const QPoint& at);
  void LoadPlayers();

  GameRecord* game_;
  int room_;
  int voiceSlot_;
  int gameNumber_;
  CourseWindow* course_;
  MoveListStops stops_;
  int pliesListed_ = 0;
  int listPly_ = 0;
  bool playing_ = false;
  bool ourVoice_ = false;  // the commentary we started still plays
  bool pausedByScript_ = false;
  bool jumping_ = false;
  bool finished_ = false;
  bool flippedAtOpen_ = false;
  int savedHighlightMoves_ = 0;
  QTimer* timer_;
  QLabel* blackName_;
  QLabel* whiteName_;
  QLabel* blackPicture_;
  QLabel* whitePicture_;
  QTableWidget* list_;
  GameEventSubscription gameEvents_;
};

// The Course window: the commentary text of the current stop (edit 5300) and,
// hidden, its scripts (edit 5304).
class CourseWindow final : public QDialog {
 public:
  CourseWindow(QWidget* owner, int slot);
  ~CourseWindow() override;
  void SetTexts(const std::string& text, const std::string& scripts);
  QPlainTextEdit* Text() const { return text_; }
  QPlainTextEdit* Scripts() const { return scripts_; }

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  int slot_;
  QPlainTextEdit* text_;
  QPlainTextEdit* scripts_;
};

}  // namespace qv
