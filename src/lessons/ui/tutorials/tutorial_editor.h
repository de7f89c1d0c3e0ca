// The tutorial editor, "Edit Tutorials": the pages of a tutorial in a list;
// for the chosen page its script, its narration and its label; Play tries
// the script on the room's board with its voice, and Save writes the
// tutorial file. It runs in the academy (room 4) or the kids academy (room 3)
// on a tutorial state and tutorial game of the player's kind, so that the
// script's board and question commands act as they do in the player. Edits
// reach a page only through Save. Main thread only.
#pragma once

#include <QDialog>

#include <functional>
#include <memory>
#include <string>

#include "lessons/ui/tutorials/tutorial_player.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace qv {

struct TutorialState;

// Opens the editor: name is a curriculum title (fileFlag 0: the tutorial
// under the course and list folders), a file name in the current folder or
// a path (fileFlag 1), or empty for a new tutorial of one empty page
// (fileFlag 1). Callers: the curriculum (title, first page, main window, 0,
// 0, item number, course, list), the academy's New Tutorial ("", 0, main
// window, 0, 1, -1, -1, -1) and a ".TUT" opened in edit mode (path, 0, main
// window, 0, 1, -1, -1, -1). The window, or null when the tutorial cannot be
// read (the user is told).
QWidget* StartTutorialEditor(const std::string& name, int startPage, QWidget* owner, int quizFlag,
                             int fileFlag, int lessonNumber, int courseIndex, int listIndex);

// The editor that is open, or null; and the tutorial state it edits.
QWidget* TutorialEditorWindow();
TutorialState* TutorialEditorState();

// The path Save writes to without asking: set when the editor opens (empty
// for a new tutorial) and after every successful save. It outlives the
// window.
const std::string& TutorialEditorSavePath();

// What the editor asks of the player and the academy. Empty entries: noted.
struct TutorialEditorHooks {
  // Puts the tutorial's board handler on the room's board (on) or takes it
  // off again, so that questions tried with Play are answered on the board
  // (empty: the board keeps its handler).
  std::function<void(TutorialState* state, bool on)> tutorialBoardHandler;
};
TutorialEditorHooks& TheTutorialEditorHooks();

class TutorialEditor final : public QDialog {
 public:
  enum : int {
    kSave = 1013,
    kPlay = 5,
    kStop = 4,
    kPageList = 5323,
    kLabelCaption = 5618,
    kLabel = 5579,
    kCommands = 5304,
    kNarration = 5300,
    kInsert = 1014,
    kAdd = 1015,
    kDelete = 2219,
  };

  TutorialEditor(QWidget* owner, std::unique_ptr<TutorialState> state, int room);
  ~TutorialEditor() override;

  // Reads the tutorial of the state's path (none: one empty page) and shows
  // its first page: false when the file is no tutorial.
  bool Open();

  // The buttons' commands.
  void Command(int id);
  // Shows the page of a row of the list (edits not saved are dropped).
  void SelectPage(int index);
  int SelectedPage() const;

  TutorialState& State() { return *state_; }
  QListWidget* Pages() const { return pages_; }
  QPlainTextEdit* Commands() const { return commands_; }
  QPlainTextEdit* Narration() const { return narration_; }
  QLineEdit* Label() const { return label_; }
  QPushButton* Button(int id) const;

 protected:
  void closeEvent(QCloseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void moveEvent(QMoveEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;

 private:
  void Save();
  bool ChooseSavePath(std::string& path);
  void FillPageList(int select);
  void SetCaptionFromPath(const std::string& path);
  void Finish();

  std::unique_ptr<TutorialState> state_;
  int room_;
  bool finished_ = false;
  bool blackWasAtBottom_ = false;
  QPushButton* save_;
  QPushButton* play_;
  QPushButton* stop_;
  QListWidget* pages_;
  QLabel* labelCaption_;
  QLineEdit* label_;
  QPlainTextEdit* commands_;
  QPlainTextEdit* narration_;
  QPushButton* insert_;
  QPushButton* add_;
  QPushButton* delete_;
};

}  // namespace qv
