// The lobby's page, the stand-in for the 3D start page until that is built
// (it lives with the other stand-in pages in room_standins.cpp): the start
// choices of the Play, Learn and Kids groups, the logged-in player's name with
// the button that opens the Player Login dialog, and Exit. Every choice goes
// as its code through HandleLobbyChoice (lobby_room.h), as the start page's
// buttons will.
#pragma once

#include <string>
#include <vector>

#include "shell/lobby_room.h"

class QWidget;

namespace qv {

inline constexpr int kLobbyChoiceExit = 8;
inline constexpr int kLobbyChoiceLogin = 7;  // the login button's own choice: nothing
inline constexpr int kLobbyChoiceLobby = 100;

enum StartGroup : int { kStartPlay = 0, kStartLearn = 1, kStartKids = 2 };

// A start choice: the lobby choice code, the room it leads to and the command
// that room is given once it is entered (0: none).
struct StartChoice {
  int group = kStartPlay;
  int choice = 0;
  int room = 0;
  int command = 0;
};
// In the order the page shows them, group by group.
const std::vector<StartChoice>& StartChoices();

// The page for the lobby, a child of the room window. The choice buttons are
// named "choice<code>" (Exit "choice8"), the player's name "player" and the
// login button "login".
QWidget* BuildLobbyPage(QWidget* parent);
// Shows the page over the room window (built on first use), or hides it.
void ShowLobbyPage(bool show);
// Shows the text as the logged-in player's name on the page (when it exists).
void ShowLobbyPlayerName(const std::string& text);

}  // namespace qv
