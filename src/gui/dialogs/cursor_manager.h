// The program's mouse cursors: one table of 30 kinds (busy, arrow, the board's
// hands, the board-handling cursors, the piece cursors for dragging out of the
// captured-pieces and pocket windows, a few standard cursors). The pictures are
// PNG files with their hot spot stored in the file (text keys "HotSpotX" and
// "HotSpotY"), made by tools/cursors; a picture that is missing or unreadable
// falls back to a standard cursor of the same meaning, never to an invisible
// pointer. Long operations bracket their work with kind 0 (busy) and kind 2.
#pragma once

#include <QCursor>
#include <QString>

#include "app/cursor_kinds.h"

class QWidget;

namespace qv {

// The picture file of a kind ("" for the standard cursors and the blank one),
// its hot spot as drawn, and the standard cursor used when the picture cannot
// be had.
struct CursorKindInfo {
  const char* file;
  int hotX;
  int hotY;
  Qt::CursorShape fallback;
};
const CursorKindInfo& CursorKindTable(int kind);

// The 3D board's animated hand, reached through the board view of the current
// room; installed by the board layer (none: the hand is never told).
class CursorHandHooks {
 public:
  virtual ~CursorHandHooks() = default;
  virtual bool HasBoardView() = 0;
  virtual bool DisplayRunning() = 0;  // the board view's 3D display runs
  virtual int HandAction() = 0;       // the hand's current action
  virtual void AnimateHand(int action, int speed, int frame) = 0;
};
void SetCursorHandHooks(CursorHandHooks* hooks);

// Makes the table once, loading the pictures from the folder (by default the
// Data folder's "Ani" folder); true when it exists afterwards.
bool CreateCursorManager(const QString& folder = QString());
bool DestroyCursorManager();
bool CursorManagerExists();
// The cursor of a kind (the arrow for kinds outside the table or without a
// manager); whether a kind's picture was loaded from its file.
QCursor CursorOfKind(int kind);
bool CursorKindLoaded(int kind);

// Puts the kind's cursor on the window and tells the board's hand the gesture.
void SetCursorKind(QWidget* window, int kind);
// The 2D board's hand: size 0 small, 2 large, other sizes medium.
void SetBoardHandCursor(QWidget* window, int handSize, bool grabbing);
// The kind last set on the window while its cursor is still that kind's, or -1.
int CursorKindOfWindow(QWidget* window);
// The cursor display counter: shown while it is 0 or more.
int ShowCursorManaged(bool show);

}  // namespace qv
