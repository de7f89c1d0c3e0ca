// "PGN File Open": the games of a PGN file by title, from which the user loads
// one game after another into the current room. At most one is open; while
// it lives the file's index stays open and no other file is opened.
#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>

#include "app/window_table.h"

class QLabel;
class QListWidget;
class QPushButton;

namespace qv {

struct GameRecord;

class PgnListDialog : public QDialog {
  Q_OBJECT

 public:
  ~PgnListDialog() override;

  const std::string& Path() const { return path_; }
  QLabel* PathLabel() const { return pathLabel_; }     // 1561
  QListWidget* GameList() const { return list_; }      // 1562
  QPushButton* LoadButton() const { return load_; }    // 401
  QPushButton* CloseButton() const { return close_; }  // 2

  // Reads the selected game and loads it into the room; the dialog stays.
  void LoadSelected();
  // The context menu's command: passed on to the main window.
  void HelpCommand();

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  friend PgnListDialog* OpenPgnListDialog(const std::string& path);
  PgnListDialog(QWidget* owner, const std::string& path);
  // Opens the index and loads or lists the games; false when the dialog is done.
  bool Start();
  // Reads game n into the scratch game and hands it to the room; false after
  // the parse error was shown.
  bool LoadGame(int n);

  std::string path_;
  GameRecord* scratch_ = nullptr;
  bool indexOpen_ = false;
  PanelReceiver savedBoardReceiver_;
  std::function<void()> resumeGame_;  // undoes the pause of the game under the list
  QLabel* pathLabel_ = nullptr;
  QListWidget* list_ = nullptr;
  QPushButton* load_ = nullptr;
  QPushButton* close_ = nullptr;
};

// Opens the dialog for the file. A file of one game is loaded at once and no
// dialog stays; an unreadable file shows its error. Answers the dialog while
// it stays open, else null. Null at once while a list is open already.
PgnListDialog* OpenPgnListDialog(const std::string& path);
PgnListDialog* CurrentPgnListDialog();

// Hands a game read from a file to the current room (ownership passes): the
// game room and the set-up room load it, the kids room starts it; elsewhere
// it is dropped.
void LoadGameIntoCurrentRoom(GameRecord* game);

}  // namespace qv
