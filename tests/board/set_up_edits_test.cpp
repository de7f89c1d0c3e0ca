// The position editors' edits (place, remove, move) with and without
// validation, the piece count and the status-line sentences of refusals.
#include <gtest/gtest.h>

#include <string>

#include "board/set_up_edits.h"
#include "board_fixture.h"
#include "board_squares.h"
#include "chess/fen.h"
#include "gui/dialogs/cursor_manager.h"
#include "shell/main_frame.h"

namespace qv {
namespace {

// Selects which of the three edit functions a table row calls, and with it which of the row's
// fields count.
enum class Edit { kPlace, kRemove, kMove };

// One row describes one call and its outcome. Fields that the chosen edit does not use are set to
// 0 and never reach the function.
struct EditCase {
  const char* name;
  const char* fen;
  Edit edit;
  int piece;  // placed piece
  int a;      // square placed or removed, or the move's from-square
  int b;      // the move's target
  bool validate;
  int result;
  const char* after;  // the placement afterwards; null: unchanged
};

// An off-board target turns a move into a removal, as when a man is dragged off the board. Some
// rows use 0x38, 0x68 or 0x78 instead, because squares just beside the board must be recognised as
// well as this far value.
constexpr int kOff = 255;

// The black rook on a1 checks the white king on g1; the white rook on e2 is
// one step from checking the black king.
constexpr const char* kWhiteInCheck = "7k/8/8/8/8/8/4R3/r5K1 w - - 0 1";
// The black knight on e5 stands between the white rook on e2 and the black king on e8. Taking it
// opens the file while the rook on a1 still checks the white king, so both kings would be in
// check. The edit must then put the knight back as well as the rook.
constexpr const char* kKnightBlocks = "4k3/8/8/4n3/8/8/4R3/r5K1 w - - 0 1";

// The counting rows isolate one limit each. The 17th white man would bring the board to only 32
// men, as Black has 15, so it fails on White's own count; the ninth pawn fails with just ten white
// men. The pawn rows show that neither colour may stand on rank 1 or 8. Without validation all
// these rules are dropped, yet removing or moving from an empty square is still refused, since
// there is nothing to act on.
const EditCase kEditCases[] = {
    {"place on an empty square", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", Edit::kPlace, kWQ, Sq("d4"), 0,
     true, kSetUpDone, "4k3/8/8/8/3Q4/8/8/4K3"},
    {"place over the other colour's queen", "4k3/8/8/8/3Q4/8/8/4K3 w - - 0 1", Edit::kPlace, kBQ,
     Sq("d4"), 0, true, kSetUpDone, "4k3/8/8/8/3q4/8/8/4K3"},
    {"white pawn on rank 8", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", Edit::kPlace, kWP, Sq("a8"), 0, true,
     kSetUpPawnOnEighth, nullptr},
    {"black pawn on rank 8", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", Edit::kPlace, kBP, Sq("a8"), 0, true,
     kSetUpPawnOnEighth, nullptr},
    {"black pawn on rank 1", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", Edit::kPlace, kBP, Sq("a1"), 0, true,
     kSetUpPawnOnFirst, nullptr},
    {"place on a king", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", Edit::kPlace, kWQ, Sq("e8"), 0, true,
     kSetUpPlaceOntoKing, nullptr},
    {"a 17th white man", "rnbqkbn1/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1", Edit::kPlace, kWN,
     Sq("d4"), 0, true, kSetUpIllegalPosition, nullptr},
    {"a second check, both kings", kWhiteInCheck, Edit::kPlace, kWR, Sq("h4"), 0, true,
     kSetUpIllegalPosition, nullptr},
    {"a ninth white pawn", "4k3/8/8/8/8/8/PPPPPPPP/4K3 w - - 0 1", Edit::kPlace, kWP, Sq("d4"), 0,
     true, kSetUpIllegalPosition, nullptr},
    {"not a piece", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", Edit::kPlace, 0x17, Sq("d4"), 0, true,
     kSetUpNothing, nullptr},
    {"off the board", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", Edit::kPlace, kWQ, 0x38, 0, true,
     kSetUpNothing, nullptr},
    {"unvalidated pawn on rank 8", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", Edit::kPlace, kWP, Sq("a8"), 0,
     false, kSetUpDone, "P3k3/8/8/8/8/8/8/4K3"},
    {"unvalidated over a king", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", Edit::kPlace, kWQ, Sq("e8"), 0,
     false, kSetUpDone, "4Q3/8/8/8/8/8/8/4K3"},

    {"remove a rook", "4k3/8/8/8/8/8/8/R3K3 w - - 0 1", Edit::kRemove, 0, Sq("a1"), 0, true,
     kSetUpDone, "4k3/8/8/8/8/8/8/4K3"},
    {"remove from an empty square", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", Edit::kRemove, 0, Sq("a1"), 0,
     true, kSetUpRemoveEmpty, nullptr},
    {"remove a king", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", Edit::kRemove, 0, Sq("e8"), 0, true,
     kSetUpRemoveKing, nullptr},
    {"remove off the board", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", Edit::kRemove, 0, 0x78, 0, true,
     kSetUpRemoveEmpty, nullptr},
    {"unvalidated remove of a king", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", Edit::kRemove, 0, Sq("e8"), 0,
     false, kSetUpDone, "8/8/8/8/8/8/8/4K3"},
    {"unvalidated remove from an empty square", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", Edit::kRemove, 0,
     Sq("a1"), 0, false, kSetUpRemoveEmpty, nullptr},

    {"move a rook", "4k3/8/8/8/8/8/8/R3K3 w - - 0 1", Edit::kMove, 0, Sq("a1"), Sq("a5"), true,
     kSetUpDone, "4k3/8/8/R7/8/8/8/4K3"},
    {"capture", "4k3/8/8/n7/8/8/8/R3K3 w - - 0 1", Edit::kMove, 0, Sq("a1"), Sq("a5"), true,
     kSetUpDone, "4k3/8/8/R7/8/8/8/4K3"},
    {"onto its own square", "4k3/8/8/8/8/8/8/R3K3 w - - 0 1", Edit::kMove, 0, Sq("a1"), Sq("a1"),
     true, kSetUpNothing, nullptr},
    {"from an empty square", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", Edit::kMove, 0, Sq("a1"), Sq("a5"),
     true, kSetUpMoveEmpty, nullptr},
    {"from off the board", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", Edit::kMove, 0, kOff, Sq("a5"), true,
     kSetUpMoveEmpty, nullptr},
    {"black pawn to rank 8", "4k3/8/8/8/8/8/p7/4K3 w - - 0 1", Edit::kMove, 0, Sq("a2"), Sq("a8"),
     true, kSetUpPawnToEighth, nullptr},
    {"white pawn to rank 1", "4k3/8/8/8/8/8/P7/4K3 w - - 0 1", Edit::kMove, 0, Sq("a2"), Sq("a1"),
     true, kSetUpPawnToFirst, nullptr},
    {"a king off the board", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", Edit::kMove, 0, Sq("e1"), kOff, true,
     kSetUpRemoveKing, nullptr},
    {"a rook off the board", "4k3/8/8/8/8/8/8/R3K3 w - - 0 1", Edit::kMove, 0, Sq("a1"), kOff, true,
     kSetUpDone, "4k3/8/8/8/8/8/8/4K3"},
    {"a pawn beside the board", "4k3/8/8/8/8/8/P7/4K3 w - - 0 1", Edit::kMove, 0, Sq("a2"), 0x68,
     true, kSetUpDone, "4k3/8/8/8/8/8/8/4K3"},
    {"onto a king", "4k3/8/8/8/8/8/8/R3K3 w - - 0 1", Edit::kMove, 0, Sq("a1"), Sq("e8"), true,
     kSetUpMoveOntoKing, nullptr},
    // The moved king is judged on its new square, not the one the status
    // bytes still name.
    {"a king into a second check", kWhiteInCheck, Edit::kMove, 0, Sq("h8"), Sq("e8"), true,
     kSetUpIllegalPosition, nullptr},
    {"a capture into a second check keeps the captured man", kKnightBlocks, Edit::kMove, 0,
     Sq("e2"), Sq("e5"), true, kSetUpIllegalPosition, nullptr},
    {"unvalidated king off the board", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", Edit::kMove, 0, Sq("e1"),
     kOff, false, kSetUpDone, "4k3/8/8/8/8/8/8/8"},
    {"unvalidated onto a king", "4k3/8/8/8/8/8/8/R3K3 w - - 0 1", Edit::kMove, 0, Sq("a1"),
     Sq("e8"), false, kSetUpDone, "4R3/8/8/8/8/8/8/4K3"},
    {"unvalidated pawn to rank 8", "4k3/8/8/8/8/8/P7/4K3 w - - 0 1", Edit::kMove, 0, Sq("a2"),
     Sq("a8"), false, kSetUpDone, "P3k3/8/8/8/8/8/8/4K3"},
    {"unvalidated from an empty square", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", Edit::kMove, 0, Sq("a1"),
     Sq("a5"), false, kSetUpMoveEmpty, nullptr},
};

TEST(SetUpEdits, EachEditAnswersItsResultAndLeavesARefusedPositionAsItWas) {
  for (const EditCase& c : kEditCases) {
    SCOPED_TRACE(c.name);
    Board88 board = FromFen(c.fen);
    // The copy is taken before the edit because the functions change the board in place.
    const Board88 before = board;
    int result = -1;
    switch (c.edit) {
      case Edit::kPlace:
        // A placement uses only the square in a; b is meaningful for moves alone.
        result = SetUpPlacePiece(&board, c.piece, c.a, c.validate);
        break;
      case Edit::kRemove:
        result = SetUpRemovePiece(&board, c.a, c.validate);
        break;
      case Edit::kMove:
        result = SetUpMovePiece(&board, c.a, c.b, c.validate);
        break;
    }
    EXPECT_EQ(result, c.result);
    // The whole board is compared, status bytes included, so an edit that was tried and then taken
    // back must have restored everything it touched.
    if (c.after == nullptr) {
      EXPECT_EQ(board, before) << Placement(board);
    } else {
      // The expected text covers the squares only, so the status bytes need the separate check
      // below. Even a king that was moved or removed leaves its recorded square as it was.
      EXPECT_EQ(Placement(board), c.after);
      // The edits touch squares only; the status bytes are the dialog's.
      for (int index : {kWhiteKingIndex, kBlackKingIndex, kDoubleStepIndex, kCastlingIndex})
        EXPECT_EQ(board[index], before[index]) << index;
    }
  }
}

// A missing board is answered with the same result as an edit without effect, whether or not
// validation is on, and the count is zero. The colour counters may be left out of the call.
TEST(SetUpEdits, NoPositionChangesNothing) {
  EXPECT_EQ(SetUpPlacePiece(nullptr, kWQ, Sq("d4"), true), kSetUpNothing);
  EXPECT_EQ(SetUpRemovePiece(nullptr, Sq("d4"), false), kSetUpNothing);
  EXPECT_EQ(SetUpMovePiece(nullptr, Sq("d4"), Sq("d5"), true), kSetUpNothing);
  EXPECT_EQ(CountBoardPieces(nullptr), 0);
}

TEST(SetUpEdits, CountSkipsTheStatusBytes) {
  Board88 board;
  SetInitialPosition(board);
  // Starting at -1 shows that the numbers below were really written by the call and not left over.
  int white = -1, black = -1;
  EXPECT_EQ(CountBoardPieces(&board, &white, &black), 32);
  EXPECT_EQ(white, 16);
  EXPECT_EQ(black, 16);
  // Status bytes of 255 are not zero, so a count that ran over the whole array would report pieces
  // on an empty board. The counters still hold 16 each at this point, which means the call must
  // set them even when it finds nothing.
  ClearBoard(board);  // king squares and the double-step byte are 255
  EXPECT_EQ(CountBoardPieces(&board, &white, &black), 0);
  EXPECT_EQ(white + black, 0);
}

// The kings have tool codes of their own, while other men are chosen by colour and kind combined.
// A code that names no tool, such as 0x26, falls back to the arrow, the same cursor as the move
// tool.
TEST(SetUpEdits, ToolCursors) {
  EXPECT_EQ(CursorForTool(kToolDelete), kCursorRedCross);
  EXPECT_EQ(CursorForTool(kToolMove), kCursorArrow);
  EXPECT_EQ(CursorForTool(kWhite | kPawn), kCursorWhitePawn);
  EXPECT_EQ(CursorForTool(kToolWhiteKing), 22);
  EXPECT_EQ(CursorForTool(kWhite | kQueen), 21);
  EXPECT_EQ(CursorForTool(kBlack | kPawn), kCursorBlackPawn);
  EXPECT_EQ(CursorForTool(kBlack | kKnight), 24);
  EXPECT_EQ(CursorForTool(kToolBlackKing), 28);
  EXPECT_EQ(CursorForTool(0x26), kCursorArrow);
}

TEST(SetUpEdits, RefusalsSpeakInTheStatusLineAndSuccessHidesIt) {
  // ShowSetUpError is not handed a window, yet its text appears in this one, so the frame must
  // exist before the first call and outlive the last.
  MainFrame frame;
  // The status line is given its division into parts first; the sentences are then read back from
  // part 0.
  frame.setStatusEdges(StatusBarEdges(1, 1000));
  // The code passed in is also the return value, which lets a caller show the message and hand the
  // result on in one step.
  EXPECT_EQ(ShowSetUpError(kSetUpTooManyPieces), kSetUpTooManyPieces);
  EXPECT_EQ(frame.statusText(0), "You cannot have more than 32 pieces on the board.");
  ShowSetUpError(kSetUpMoveOntoKing);
  EXPECT_EQ(frame.statusText(0), "You cannot place a piece on the square occupied by the King.");
  ShowSetUpError(kSetUpNothing);  // says nothing: the last sentence stays
  EXPECT_EQ(frame.statusText(0), "You cannot place a piece on the square occupied by the King.");
  EXPECT_FALSE(frame.statusTextHidden());
  // Success hides the line instead of writing a sentence, and the refusal that follows has to make
  // it visible again as well as change its text.
  EXPECT_EQ(ShowSetUpError(kSetUpDone), kSetUpDone);
  EXPECT_TRUE(frame.statusTextHidden());
  ShowSetUpError(kSetUpIllegalPosition);
  EXPECT_FALSE(frame.statusTextHidden());
  EXPECT_EQ(frame.statusText(0), "You cannot set up an illegal position.");
}

}  // namespace
}  // namespace qv
