// The "Load Famous Game" window: the classic games collection as a sorted
// list of titles (each line keeps its game's number), a search field with
// "Search" and "Restore Game List", the selected game's note and its final
// position on a small board, and "Watch Game", which hands the game to the
// famous-games room. Modeless and owned by the main window; made with the
// tool windows and shown only by the room.
#pragma once

#include <QDialog>
#include <string>

class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace qv {
namespace db {
class SBoard;
}

// Control ids of the window, as the room's commands name them.
inline constexpr int kClassicGameListId = 5100;
inline constexpr int kClassicSearchEditId = 3091;
inline constexpr int kClassicSearchButtonId = 3089;
inline constexpr int kClassicRestoreButtonId = 3090;
inline constexpr int kClassicCommentId = 5300;
inline constexpr int kClassicPreviewBoardId = 1601;
inline constexpr int kClassicSearchLimit = 100;

class ClassicGamesWindow : public QDialog {
  Q_OBJECT
 public:
  // collection: the PGN file the window lists.
  ClassicGamesWindow(QWidget* owner, std::string collection);

  // Lists the games whose title holds the filter (all for an empty one) and
  // previews the first line; false when nothing was listed.
  bool Fill(const std::string& filter);
  // "Search": no match shows text 423 and lists every game again.
  void Search();
  void Watch();
  void Preview();

  QListWidget* list() const { return list_; }
  QLineEdit* searchEdit() const { return search_; }
  QPlainTextEdit* comment() const { return comment_; }
  db::SBoard* board() const { return board_; }
  QPushButton* watchButton() const { return watch_; }
  // The game number of the selected line, -1 for none.
  int SelectedGame() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Escape and the close box put the list away as "Watch Game" does, and
  // with it give the room its menu, keys and board back; hidden any other
  // way the room would stay locked.
  void reject() override;

 private:
  std::string collection_;
  QListWidget* list_;
  QLineEdit* search_;
  QPlainTextEdit* comment_;
  db::SBoard* board_;
  QPushButton* watch_;
};

// The one window of the program (null before it is made or after it went).
ClassicGamesWindow* TheClassicGamesWindow();
// 0, or -1 without an owner; collection empty: the program's collection.
int CreateClassicGamesWindow(QWidget* owner, const std::string& collection = {});
void DestroyClassicGamesWindow();
// Enabled with the rest of the program around modal phases.
void EnableClassicGamesWindow(bool enable);

}  // namespace qv
