// Rated games against a personality in the ranked-play room (and the kids
// room): the rated-game dialog, the start of the game it sets up, adjourning
// a running rated game into the user's "Adjourned Games" folder and resuming
// it, and the ranked-play room itself with its menu, keys, tile and popup.
// The end of a rated game is the end-of-game processing's, which applies the
// rating changes the dialog prepared. Main thread only.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace qv {

struct GameRecord;

// The dialog "RATED_GAME": the opponent, the colour, the time control and the
// rating change each result would bring. OK stores the choices in
// LastRatedGameChoices.
class RatedGameDialog : public QDialog {
 public:
  // name: the opponent to preselect (without regard to case), or empty.
  RatedGameDialog(QWidget* parent, const std::string& name);
  ~RatedGameDialog() override;

  // Shows the three changes for the opponent rating (0: the selected entry's)
  // and stores them; hide shows "???".
  void ShowRatingChanges(bool hide, int rating);
  void accept() override;

 private:
  void ShowTimeControl(int type);
  void ReadTimeControl();
  void RandomToggled(bool on);
  void ChoosePersonality();
  int SelectedRating() const;

  int shownType_ = 0;
  QComboBox* colour_ = nullptr;
  QComboBox* opponent_ = nullptr;
  QLabel* overall_ = nullptr;
  QRadioButton* types_[4] = {};
  QLabel* firstLabel_ = nullptr;
  QSpinBox* first_ = nullptr;
  QLabel* secondLabel_ = nullptr;
  QSpinBox* second_ = nullptr;
  QCheckBox* suddenDeath_ = nullptr;
  QLabel* suddenDeathLabel_ = nullptr;
  QSpinBox* suddenDeathMinutes_ = nullptr;
  QCheckBox* random_ = nullptr;
  QCheckBox* hidden_ = nullptr;
  QPushButton* personality_ = nullptr;
  QLabel* win_ = nullptr;
  QLabel* draw_ = nullptr;
  QLabel* loss_ = nullptr;
};

// The chooser "IDD_CHOOSE_FROM_LIST" of the adjourned games: "" when cancelled
// or nothing was selected.
std::string ChooseAdjournedGame(QWidget* parent, const std::vector<std::string>& titles);

// 1 when a rated game was started.
int PlayRatedGame(QWidget* owner, const char* name);
// Starts the game of the remembered choices in the current room (9 or 2).
int StartRatedGame();
// Sets the remembered changes for an opponent of that rating (the dialog's
// selected entry for 0, while the dialog is open).
void ShowRatingChanges(bool hide, int rating);
// 0 when the caller may go on (nothing to adjourn, or adjourned now), 1 when
// the user keeps playing the running rated game.
int ConfirmAdjournRatedGame();
// Writes the current game into the adjourned-games folder and ends it as
// adjourned; 1 then. When the file cannot be written the user is told and
// the game goes on: 0.
int AdjournGame();
// Lets the user choose an adjourned rated game and resumes it in the room; the
// file goes once the game has started. 1 when a game was resumed.
int LoadAdjournedRatedGame();

// Starts game n of the user's game script (a test game against the user) in
// the ranked-play room: 1 when started, 0 without a room, a user or a
// playable opponent.
int StartScriptGame(int n);

// The ranked-play room's template of a new game and its start: the room's
// remembered players, White to move from the initial position; the start
// makes a live game of the record in place of the room's game and starts its
// engines (a game whose engines do not start is ended as aborted). Null when
// no game can be made.
GameRecord* NewTournamentRoomGameRecord(GameRecord* record);
GameRecord* StartTournamentRoomGame(const GameRecord* record);

// The board handler that takes every board input but the pointer's moves, the
// right button and the panels' news (moves played excepted).
void SetRatedBoardBlocked(bool blocked);

void InstallRatedRoom();

}  // namespace qv
