// The pictures on the 3D menus' buttons: small vector drawings that say where
// a button leads (a board and pieces for play, a book for learning, a globe
// for online play...). Each is drawn in one colour into a square, so that a
// button's four states can draw it in the colour that reads on their face.
#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

enum class MenuGlyph {
  kNone,
  // The start page's groups and the navigation bar's icons.
  kBoardAndPieces,
  kOpenBook,
  kKidsPawn,
  // Play.
  kKnight,
  kKing,
  kSetUpBoard,
  kTrophy,
  kGlobe,
  kNetwork,
  // Learn.
  kMortarboard,
  kStar,
  kDatabase,
  kBookShelf,
  // Kids.
  kSmilingPawn,
  kPuzzlePiece,
  kDice,
  kApple,
  // The window and page buttons.
  kPerson,
  kMinimise,
  kMaximise,
  kClose,
  kArrowUp,
  kArrowLeft,
  kArrowRight,
  kLink,
  // The rooms' shortcut buttons.
  kNewGame,
  kOfferDraw,
  kResign,
  kHint,
  kAdvice,
  kAlertOn,
  kAlertOff,
  kTakeBack,
  kRatedGame,
  kAnalyse,
  kQuitAnalysis,
  kFlatBoard,
  kCube,
  kEnvelope,
  kSubmitMove,
  kList,
  kPlayers,
  kChat,
  kPrevious,
  kNext,
  kRefresh,
  kDash,
};

// Draws the glyph in `ink` inside `box` (a square works best); `paper` is
// the colour under it, used for the holes and marks cut into a shape.
void DrawMenuGlyph(QPainter& p, MenuGlyph glyph, const QRectF& box, const QColor& ink,
                   const QColor& paper);
