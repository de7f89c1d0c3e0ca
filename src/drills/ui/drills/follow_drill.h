// The follow-the-game drill: the first moves of a classic game are announced
// one at a time in a small dialog (and spoken when sounds are on) while the
// board keeps showing the starting position; after the last one the user sets
// up the position reached (memory_drill.h compares it).
#pragma once

#include <QDialog>
#include <memory>

class QLabel;
class QPushButton;

namespace qv {

struct GameRecord;

inline constexpr int kFollowDrillMoveText = 301;

class FollowGameDialog : public QDialog {
  Q_OBJECT
 public:
  // Announces from the game (owned by the dialog, its cursor at the start)
  // plies half-moves.
  FollowGameDialog(QWidget* owner, GameRecord* game, int plies);
  ~FollowGameDialog() override;

  // 1 (OK): the next move, or the set-up dialog after the last; 2 (Cancel).
  void Command(int id);
  QWidget* Control(int id) const;
  int Announced() const { return announced_; }

 protected:
  void reject() override;  // Escape and the close box: Cancel

 private:
  void AnnounceNext();

  GameRecord* game_;
  int plies_;
  int announced_ = 0;
  int savedHighlight_ = 0;
  bool finished_ = false;
  QLabel* move_;
  QPushButton* ok_;
  QPushButton* cancel_;
};

}  // namespace qv
