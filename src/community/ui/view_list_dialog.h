// The View List chooser: a small modal list of games or players under a
// caption that names an action (view a game or a player, ignore, unignore,
// add or remove a buddy) or a plain list (game viewers, buddies), one
// dialog for nine kinds. It fills itself only for the kinds that list the
// friends or the ignore list, in name order; its action button does
// nothing, and nothing in the program opens it. Main thread only.
#pragma once

#include <QDialog>

class QPushButton;
class QTreeWidget;

namespace qv {

enum ViewListKind : int {
  kViewGame = 0,
  kViewPlayer = 1,
  kIgnorePlayer = 2,
  kUnignorePlayer = 3,
  kGameViewers = 4,
  kAddBuddy = 5,
  kRemoveBuddy = 6,
  kBuddies = 7,
  kBuddiesConnected = 8,
};

// The longest entry text the list keeps.
inline constexpr int kViewListEntryMax = 29;

class ViewListDialog final : public QDialog {
 public:
  ViewListDialog(QWidget* parent, int kind);

  int Kind() const { return kind_; }
  // The row clicked last; -1 until one is.
  int SelectedRow() const { return selected_; }
  QTreeWidget* List() const { return list_; }
  QPushButton* ActionButton() const { return action_; }
  QPushButton* CancelButton() const { return cancel_; }
  QPushButton* CloseButton() const { return close_; }

 private:
  void InsertNameSorted(const std::string& text);

  int kind_;
  int selected_ = -1;
  QTreeWidget* list_ = nullptr;
  QPushButton* action_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* close_ = nullptr;
};

// Runs the chooser of a kind; always 0.
int OpenViewList(QWidget* owner, int kind);

}  // namespace qv
