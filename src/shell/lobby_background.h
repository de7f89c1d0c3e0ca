// The lobby's background window: a borderless dialog over the room window
// with a button for each room, Register (the login) and Exit, drawn from a
// picture of its own in one of three size classes chosen by the room window's
// size. Nothing in the program opens it; whoever calls CreateLobbyBackground
// gets it, and while it exists it is the main loop's modeless dialog and the
// room window keeps it fitted. Main thread only.
#pragma once

#include <QDialog>
#include <QImage>
#include <QRect>

namespace qv {

// The dialogs of the three size classes.
inline constexpr int kLobbyBackgroundTiny = 144;
inline constexpr int kLobbyBackgroundSmall = 111;
inline constexpr int kLobbyBackgroundLarge = 112;
// The message that runs the login dialog.
inline constexpr int kLobbyLoginMessage = 0x8104;

// The size class for a room window of this size.
int LobbyBackgroundDialogFor(int width, int height);

// One button: its id in each size class's dialog (tiny, small, large).
struct LobbyButton {
  const char* text;
  int ids[3];
};
// In the order the window lays them out.
const LobbyButton* LobbyButtons(int* count);

class LobbyBackground : public QDialog {
  Q_OBJECT
 public:
  LobbyBackground(int dialog, QWidget* owner);
  ~LobbyBackground() override;

  int dialog() const { return dialog_; }
  // A button of the window's dialog by its id (its object name is the id).
  void Click(int id);
  // The login: the dialog runs; after its "Quit" the program is asked to
  // close, and while nobody is logged in afterwards the login comes again.
  void Login();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int dialog_;
  QImage picture_;
};

// Made for the room window's size and owned by it; null without a room
// window. An older one goes first.
LobbyBackground* CreateLobbyBackground(int width, int height);
LobbyBackground* LobbyBackgroundWindow();
void DestroyLobbyBackground();
// The room window moved or changed size to the given place: 1 when the window
// had to be made again for another size class, 0 when it was only centred or
// when there is none (or nobody is logged in).
int FitLobbyBackground(const QRect& roomWindow);

}  // namespace qv
