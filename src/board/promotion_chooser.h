// The promotion chooser ("Pawn Promotion"): four piece buttons in the colour
// of the side to move; only a button (or ClosePromotionDialog) ends it.
#pragma once

#include <functional>

class QWidget;
class QImage;

namespace qv {

// Kind 1 queen, 2 rook, 3 bishop, 4 knight; 5 when closed without a choice.
int ChoosePromotionPiece(QWidget* owner);
// 1 when an open chooser was ended (its result stays 5).
int ClosePromotionDialog();
// The picture of a button from the skin's MenuData folder ("wqu.bmp" ...); a
// null image when the file is missing.
QImage LoadPromotionPieceBitmap(bool black, int kind, bool pressed);
// Tests: called with the open dialog instead of waiting for the user.
void SetPromotionDialogHook(std::function<void(QWidget* dialog)> hook);

}  // namespace qv
