// The Annotation tool window (window slot 15, Windows > Annotation): the
// comments of the current move. The upper pane shows the game analysis
// (comment 2) and the automatic annotation (comment 1) with buttons that
// speak the annotation script (comment 3) through the lesson-script player;
// the lower pane holds the player's own note (comment 0), kept with "Save"
// and taken back with "Undo". With the [debug] switch
// "show_embedded_commands" an "IVA" pane edits the script itself.
//
// Also here: how other code adds to the comments (SetMoveAnnotation, for the
// chat lines of online games and the comment carried back over the first
// move) and replaces the current one (ReplaceCurrentComment). Main thread.
#pragma once

#include <QPointer>
#include <QWidget>
#include <optional>
#include <string>

#include "app/command_ids.h"
#include "app/window_slot_ids.h"
#include "game/game_events.h"

class QGroupBox;
class QPlainTextEdit;
class QPushButton;
class QSplitter;

namespace qv {

struct GameRecord;
struct VoiceRequest;

class IvaPane;

class AnnotationWindow : public QWidget {
  Q_OBJECT

 public:
  explicit AnnotationWindow(QWidget* parent = nullptr);
  ~AnnotationWindow() override;

  void OnGameEvent(GameEvent code, GameRecord* game);
  // which 0: the player's note (also the text "Undo" gives back); 1 and 2:
  // the automatic annotation and the analysis of the upper pane; 3: the
  // script, which "Play" can speak when it holds a brace command.
  void SetPaneText(int which, const std::string& text);
  void SetReadOnly(bool on);
  void SetEnginePaneShown(bool shown);
  void SetButtonsHidden(bool hide);

  // The buttons' commands.
  void Play();
  void Pause();
  void Stop();
  void Save();
  void Undo();
  void OpenIvaPane();

  std::string UpperText() const;
  std::string PlayerText() const;
  const std::string& SavedText() const { return savedText_; }
  QPushButton* PlayButton() const { return play_; }
  QPushButton* PauseButton() const { return pause_; }
  QPushButton* StopButton() const { return stop_; }
  QPushButton* SaveButton() const { return save_; }
  QPushButton* UndoButton() const { return undo_; }
  QPushButton* IvaButton() const { return ivaButton_; }
  QPlainTextEdit* PlayerEdit() const { return playerEdit_; }
  IvaPane* Iva() const { return iva_.data(); }
  bool JumpInProgress() const { return jumpInProgress_; }

  // The voice's owner events (0 started, 1 ended), shared with the IVA pane.
  void OnVoiceEvent(int event);

 protected:
  bool event(QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void moveEvent(QMoveEvent* e) override;

 private:
  friend class IvaPane;
  void ShowMove(GameEvent code, GameRecord* game);
  void ComposeUpperText();
  void OnShown(bool shown);
  void ClearPanes();
  void EnableEdits(bool enable);

  QSplitter* splitter_ = nullptr;
  QGroupBox* upperFrame_ = nullptr;
  QGroupBox* lowerFrame_ = nullptr;
  QPlainTextEdit* upperEdit_ = nullptr;
  QPlainTextEdit* playerEdit_ = nullptr;
  QPushButton* play_ = nullptr;
  QPushButton* pause_ = nullptr;
  QPushButton* stop_ = nullptr;
  QPushButton* ivaButton_ = nullptr;
  QPushButton* save_ = nullptr;
  QPushButton* undo_ = nullptr;
  QPointer<IvaPane> iva_;  // the pane may also go with its owner, the main window
  VoiceRequest* voice_ = nullptr;
  // The note "Undo" gives back, and the comments the upper pane shows.
  std::string savedText_;
  std::string comment1_, comment2_;
  bool jumpInProgress_ = false;
  bool readOnly_ = false;
  bool settingText_ = false;  // the program, not the player, changes the note
  GameEventSubscription gameEvents_;
};

// The IVA pane: the script of the current move, read-only until "Edit".
class IvaPane : public QWidget {
  Q_OBJECT

 public:
  IvaPane(AnnotationWindow* owner, QWidget* parent);
  ~IvaPane() override;

  void SetScript(const std::string& text);
  void Edit();
  void Ok();
  void Cancel();
  void Play();
  void Stop();
  std::string Script() const;
  QPushButton* PlayButton() const { return play_; }
  QPushButton* OkButton() const { return ok_; }
  QPushButton* EditButton() const { return edit_; }
  QPlainTextEdit* Editor() const { return editor_; }
  void OnVoiceEvent(int event);

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  AnnotationWindow* owner_;
  QPlainTextEdit* editor_ = nullptr;
  QPushButton* edit_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* play_ = nullptr;
  QPushButton* stop_ = nullptr;
  VoiceRequest* voice_ = nullptr;
  std::optional<std::string> backup_;  // the text before "Edit"
};

// Creates the window (hidden) and registers it in slot 15; once.
int CreateAnnotationWindow(QWidget* parent);
int DestroyAnnotationWindow();
AnnotationWindow* TheAnnotationWindow();
// Marks slot 15 shown unless it is (the end of a game analysis).
void ShowAnnotationWindow();
// Stops the window's spoken annotation (before another game is loaded).
void StopAnnotationVoice();
// For the reference rooms' read-only commentary.
void SetAnnotationReadOnly(bool on);
void SetAnnotationLayout(bool showEnginePane);
void ShowAnnotationButtons(bool hide);

// Replaces comment `which` of the current move (or of the start position) of
// the current game and tells the windows (event 19); 0 without a game.
int ReplaceCurrentComment(const std::string& text, int which);
// Appends an annotation: "{" and "}" become "(" and ")" so that it never
// carries script commands; to comment `which` of the current move, or of the
// start position when there is no move or toStart is 1. A simultaneous
// exhibition's host adds it to comment 0 of every board. Event 19 follows.
void SetMoveAnnotation(const std::string& text, int which, int toStart);

// The window in the tool-window chain, slot 15's services, the move tree's
// annotation handler and the game analysis's "show the annotations".
void InstallAnnotationWindow();

}  // namespace qv
