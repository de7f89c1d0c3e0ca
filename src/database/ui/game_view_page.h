// The "Moves" tab of the database window: the game selected in the game list
// with its header fields, its moves as coloured text whose moves are links
// (a click goes there), a small board that follows the ply cursor and slides
// the moving piece on ">", and the buttons that reset the list, search the
// shown position and send the game to the game room for training.
//
// The page reaches the rest of the window through GameViewHooks; an empty
// hook does nothing.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <QWidget>

#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "database/ui/game_view_text.h"

namespace qv {

namespace db {
class SBoard;
}

inline constexpr int kGameViewPageId = 206;
inline constexpr int kGameViewFirstButton = 20005;  // "<<"
inline constexpr int kGameViewBackButton = 20030;   // "<"
inline constexpr int kGameViewNextButton = 20025;   // ">"
inline constexpr int kGameViewLastButton = 20000;   // ">>"
inline constexpr int kMoveListId = 2110;
inline constexpr int kGameViewStatusId = 2003;
inline constexpr int kResetGameListId = 5369;
inline constexpr int kSearchThisPositionId = 3089;
inline constexpr int kSendToTrainingId = 3090;

// The header fields: the field id of the game's text and the control.
struct GameViewField {
  int field;
  int control;
  const char* label;  // "" for the second field of a row
};
inline constexpr std::array<GameViewField, 18> kGameViewFields = {{
    {5, 2111, "White:"},
    {11, 2113, ""},
    {9, 2117, ""},
    {7, 2122, ""},
    {13, 2149, ""},
    {6, 2112, "Black:"},
    {12, 2115, ""},
    {10, 2120, ""},
    {8, 2125, ""},
    {14, 2151, ""},
    {1, 2128, "Event:"},
    {17, 2131, "Date:"},
    {18, 2134, "Remark:"},
    {2, 2138, "Site:"},
    {16, 2141, "Result:"},
    {3, 2143, "Round:"},
    {15, 2145, "ECO:"},
    {4, 2147, "Annotator:"},
}};

struct GameViewHooks {
  // ShowComments, ShowVariations and the notation of the room's settings.
  std::function<db::MoveListOptions()> options;
  // The room's game follows the cursor.
  std::function<void(int ply)> seekRoomGame;
  // "Reset game list": all games again.
  std::function<void()> resetGameList;
  // "Search this position": the position search looks for it.
  std::function<void(const db::PositionRecord&)> searchPosition;
  // "Send to training" (SendGameToTraining when empty).
  std::function<void()> sendToTraining;
  // The key tree follows the cursor (ply) and marks the game's keys.
  std::function<void(int ply)> selectKeyOfPly;
  std::function<void()> gameCleared;
};

class GameViewPage : public QWidget {
 public:
  explicit GameViewPage(QWidget* parent = nullptr);

  void SetHooks(GameViewHooks hooks) { hooks_ = std::move(hooks); }

  // Shows a game: the move list written, the cursor at the start, the
  // header fields from texts (field id -> text), status in the status line.
  void ShowGame(const db::ViewGame& game, const std::map<int, std::string>& texts,
                const std::string& status);
  void ClearGameView();
  // Writes the move list again (the notation or the display switches
  // changed) and selects the current move; false when nothing is shown.
  bool RefreshGameViewText();

  void GoToPly(int n);
  void StepForward(bool animate);
  bool Loaded() const { return loaded_; }
  int Cursor() const { return static_cast<int>(cursor_); }
  const db::PositionRecord& CurrentPosition() const { return current_; }
  const db::ViewGame& Game() const { return game_; }
  // The runs the move list shows.
  const std::vector<db::MoveListRun>& Runs() const { return runs_; }

  db::SBoard* Board() const { return board_; }
  QTextBrowser* MoveList() const { return moves_; }
  QLabel* Status() const { return status_; }
  QLineEdit* Field(int control) const;
  QPushButton* Button(int id) const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void WriteMoveList();
  void ShowCurrent();
  void SelectMove(int id);
  // The last word the cursor may reach.
  std::uint32_t Highest() const;
  bool ShowsVariations() const;

  GameViewHooks hooks_;
  bool loaded_ = false;
  bool stepping_ = false;
  std::uint64_t shown_ = 0;  // counts the games shown and the clears
  db::ViewGame game_;
  std::vector<db::MoveListRun> runs_;
  std::uint32_t cursor_ = 0;
  db::PositionRecord current_;
  db::SBoard* board_;
  // The tab pane lends the move list to the key page: it may have another
  // parent meanwhile, and goes with that parent.
  QPointer<QTextBrowser> moves_;
  QLabel* status_;
  QWidget* header_;
  std::map<int, QLineEdit*> fields_;
  std::map<int, QPushButton*> buttons_;
};

// "Send to training": the database room's game goes to the game room, after
// asking when that room already has a game with moves. statusShown: the
// page's status line holds a game.
void SendGameToTraining(bool statusShown);

}  // namespace qv
