// The teaching board editor, dialog 224 "Teach Set Up Board Position": the
// teacher's tool in an online lesson. It turns the board of the current room
// into a blackboard: pieces (kings too) and ghost pieces put, moved and
// deleted, thin and thick arrows in eight colours, two kinds of square
// marks, the starting position, a flip, and stepping backward and forward
// through everything done. Every edit is a teach action (teach_actions.h)
// that the owner hears and the recorder writes down.
#pragma once

#include <QPointer>
#include <cstdint>
#include <memory>
#include <string>

#include "board/set_up_position.h"
#include "board/teach_actions.h"

class QAbstractButton;
class QButtonGroup;
class QCheckBox;

namespace qv {

// Control ids of dialog 224.
inline constexpr int kTeachIdThinArrow = 25100;
inline constexpr int kTeachIdThickArrow = 25105;
inline constexpr int kTeachIdDeleteArrow = 25110;
inline constexpr int kTeachIdHighlight1 = 25115;
inline constexpr int kTeachIdHighlight2 = 25120;
inline constexpr int kTeachIdDeleteHighlight = 25125;
inline constexpr int kTeachIdColour1 = 25130;
inline constexpr int kTeachIdColour8 = 25175;
inline constexpr int kTeachIdRemoveAllArrows = 25165;
inline constexpr int kTeachIdRemoveAllHighlights = 25170;
inline constexpr int kTeachIdGhostPieces = 5526;
inline constexpr int kTeachIdAutoUpdate = 5527;
inline constexpr int kTeachIdStartPosition = 2220;
inline constexpr int kTeachIdRemoveAllPieces = 2224;
inline constexpr int kTeachIdRemoveAllGhosts = 2225;
inline constexpr int kTeachIdUpdateStudents = 2226;
inline constexpr int kTeachIdQuiz = 2227;
inline constexpr int kTeachIdFlipBoard = 20183;
inline constexpr int kTeachIdToStart = 20005;
inline constexpr int kTeachIdBack = 20030;
inline constexpr int kTeachIdForward = 20025;
inline constexpr int kTeachIdToEnd = 20000;

// The thin and thick arrow colour codes of a colour button (0 for other ids).
int ThinArrowCode(int colourButton);
int ThickArrowCode(int colourButton);

class TeachSetUpDialog : public PositionEditorDialog {
  Q_OBJECT
 public:
  TeachSetUpDialog(Board88* position, TeachOwnerCallback owner, std::string* textSlot,
                   QWidget* parent);
  ~TeachSetUpDialog() override;

  TeachEditor* Editor() const { return editor_.get(); }
  // A command, as the dialog's buttons give it.
  void Command(int id);
  // A board event (x, y in the board window), as the board handler passes it.
  int OnBoardEvent(std::uint32_t event, int x, int y);
  void SelectTool(int tool) override;

 protected:
  // The close box and Escape are ignored: the editor lasts until its owner
  // destroys it. Enter does nothing either.
  void reject() override {}
  void accept() override {}
  void keyPressEvent(QKeyEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

 private:
  void BuildControls();
  void SetTeacherTool(int tool);
  void StopDrawing();
  void DropDrag();
  void Record(int type, int a = 0, int b = 0, int c = 0);
  int BandCode() const;
  void SetBand(int from, int to, int code, bool on);
  void ShowArrowPictures();
  void ShowPiecePictures();
  void UpdatePlayback();
  void KeepInReach();
  int LeftDown(int x, int y);
  int LeftUp(int x, int y);
  int MouseMove(int x, int y);
  void FrameCursor(int x, int y);

  std::unique_ptr<TeachEditor> editor_;
  QButtonGroup* teacherTools_ = nullptr;
  QButtonGroup* colours_ = nullptr;
  bool keepingInReach_ = false;
};

// Opens the teaching board editor on the teacher's position (which the owner
// keeps) over the board of the current room and starts the lesson text.
// Null without a position or without a board to teach on.
TeachSetUpDialog* ShowTeachSetUpBoard(Board88* position, TeachOwnerCallback owner,
                                      std::string* textSlot);

// The board event handler installed while the editor exists (data word: the
// dialog). While the dialog is hidden (a student's copy) the board behaves as
// usual.
int TeachBoardSquareHandler(BoardWindow* window, std::uint32_t event, std::uintptr_t wParam,
                            std::intptr_t lParam, std::intptr_t data);

// True while the board of the current room is an editor's: the set-up
// dialog's or the teaching board's handler is installed. Typed moves are
// refused then.
bool IsSetUpEditorActive();

}  // namespace qv
