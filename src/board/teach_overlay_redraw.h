// Drawing the coach overlays again after their settings or side changed, for
// the coach panel and the 3D menu's coach overlay alike.
#pragma once

namespace qv {

class BoardView;
struct GameRecord;

// The coach overlays drawn again for a game's position from the live
// settings, with the game's last move marked as the board marks it; nothing
// without a game.
void RedrawTeachOverlays(BoardView* view, GameRecord* game);
// After the overlays' side changed: as RedrawTeachOverlays, or while a piece
// is lifted, the overlays of the position its move to the square under the
// pointer would make (the game's own when that move is illegal or the
// pointer is off the board or back on the piece's square), with the lifted
// piece's moves and book moves shown; then the board is refreshed.
void RedrawTeachOverlaysForHeldPiece(BoardView* view, GameRecord* game);

}  // namespace qv
