// Copying a game or a position to the system clipboard in six forms (game
// notation text, board text, diagram text for a chess font, a picture of the
// board window, PGN, FEN) and making a new game from the clipboard's PGN or
// FEN text. Each copy replaces the clipboard's contents with exactly one
// format. Texts are the program's 8-bit texts, one byte per character.
#pragma once

#include <QByteArray>
#include <QImage>
#include <string>

#include "chess/board.h"

class QWidget;

namespace qv {

struct GameRecord;

// Text 10113, shown when the game text reaches kGameTextClipboardLimit.
constexpr int kTextMoveListTooLarge = 10113;

// Each copy returns true when something went to the clipboard; false when
// there was nothing to copy, the user cancelled the comment-set question, or
// the text was too large (after the message).
bool CopyGameTextToClipboard(QWidget* owner, GameRecord* game, bool tabbed, bool pgnLike);
bool CopyBoardTextToClipboard(QWidget* owner, const Board88& board);
bool CopyPositionTextToClipboard(QWidget* owner, const Board88& board);
// The board window's client area without its right-most column of pixels and
// its bottom 25 rows.
bool CopyBoardImageToClipboard(QWidget* boardWindow);
bool CopyPgnToClipboard(QWidget* owner, GameRecord* game);
// The current position with English letters, the side to move and the move
// number of the current position.
bool CopyFenToClipboard(QWidget* owner, GameRecord* game);

// A new game (unregistered, for the caller to take over) read from the
// clipboard's text, or null when the clipboard holds no text or the text does
// not read.
GameRecord* PastePgnGame(QWidget* owner);
GameRecord* PasteFenPosition(QWidget* owner);

// The move number of the game's current position: the start move number plus
// the full moves played, counting a start with Black to move as half a move.
int CurrentFenMoveNumber(GameRecord* game);

// A device-independent bitmap of the picture: a 40-byte information header,
// no colour table (32 bits per pixel), the pixel rows from the bottom up.
QByteArray DibFromBitmap(const QImage& image);

}  // namespace qv
