/*
 * Exercises the board view and what it rests on: the tables of pieces, ghosts, highlights, arrows
 * and labels, the mouse picking, and the pack files and catalogue its sets come from. The plain
 * tests mostly write to a view without a set and read the tables back. Those on the
 * BoardViewWithSet fixture first select a set from a folder of packs, so that figures, geometry
 * and painted pixels can be checked too. Played moves take one path: CompleteMoveFlags completes
 * the record, AddMove enters it in the game, and PlayMoveOnBoardView brings the view into line.
 * The current view, variant services and window slots are process-wide, so tests that change them
 * put them back.
 */
#include "board/board_view.h"

#include <gtest/gtest.h>

#include <QPainter>

#include "app/window_table.h"
#include "board/board_window.h"
#include "board/flat_display_board.h"
#include "board_fixture.h"
#include "board_squares.h"
#include "chess/variants.h"
#include "game/game_cursor.h"
#include "game/game_services.h"

namespace qv {
namespace {

// An editor's handler finds its editor by the word it installed: only while
// the editor's word lives, only as the type it was handed out for, and never
// from a number that merely looks like one.
TEST(BoardView, AHandlerOwnerWordNamesItsOwnerOnlyWhileItLivesAndAsItsType) {
  struct Editor {
    int id = 4;
  };
  // Exists only to be asked for as the wrong type.
  struct OtherEditor {};
  Editor editor;
  std::intptr_t word = 0;
  {
    const BoardHandlerOwnerWord owner(&editor);
    const BoardHandlerOwnerWord second(&editor);
    word = owner.Word();
    // Two words for the same owner differ, so ending one registration cannot silently end the
    // other.
    EXPECT_NE(word, second.Word());
    EXPECT_NE(word, 0);
    EXPECT_EQ(BoardHandlerOwnerOf<Editor>(word), &editor);
    EXPECT_EQ(BoardHandlerOwnerOf<OtherEditor>(word), nullptr);
    // None of these was handed out: zero, a small number, a value close to a real word, and the
    // editor's own address. The last shows that the word is looked up and not simply cast to a
    // pointer.
    for (const std::intptr_t plain :
         {std::intptr_t{0}, std::intptr_t{7}, word + 2, reinterpret_cast<std::intptr_t>(&editor)})
      EXPECT_EQ(BoardHandlerOwnerOf<Editor>(plain), nullptr) << plain;
  }
  // Both owners ended with the block. The editor itself is still alive, so it is the word's
  // lifetime that decides.
  EXPECT_EQ(BoardHandlerOwnerOf<Editor>(word), nullptr);
}

TEST(BoardView, InitialPositionPlacesThirtyTwoPieces) {
  BoardView view(1, false);
  Board88 board;
  SetInitialPosition(board);
  view.SetPosition(&board);
  int pieces = 0;
  for (const BoardSquare& r : view.Squares()) {
    // 255 marks an empty square, for pieces and ghosts alike.
    if (r.piece != 255) ++pieces;
    EXPECT_EQ(r.ghost, 255);
  }
  EXPECT_EQ(pieces, 32);
  EXPECT_EQ(view.PieceAt(kE2), kWhite | kPawn);
  EXPECT_EQ(view.PieceAt(0x88), 255);  // off the board
  // 0x88 has the off-board bit set in both row and file, so this call must be ignored and not
  // write past the table. 0x78 is row 7, file 8, one step right of h1, and reads as no highlight.
  view.SetPiece(kWhite | kQueen, 0x88);
  EXPECT_EQ(view.HighlightAt(0x78), 0u);
}

// A Kriegspiel player off the online service sees only his own men: the
// host hides the colour the session gives the other player, the other
// player the host's. Other variants, and a Kriegspiel game of the online
// service (whose host hides nothing here), show every man.
struct HiddenCase {
  // One combination of variant, session and seat. In the hiding cases the player is White exactly
  // when host and hostPlaysWhite agree: a joiner (false) facing a host with Black (false) sees the
  // white men.
  int type;
  bool onlineGame;
  bool host;
  bool hostPlaysWhite;
  int shownColour;  // 0 both
};

TEST(BoardView, AKriegspielPlayerSeesOnlyHisOwnMen) {
  const VariantServices saved = CurrentVariantServices();
  const HiddenCase cases[] = {
      {kKriegspiel, false, true, true, kWhite},  {kKriegspiel, false, false, true, kBlack},
      {kKriegspiel, false, true, false, kBlack}, {kKriegspiel, false, false, false, kWhite},
      {kKriegspiel, true, true, true, 0},        {kThreeChecks, false, false, true, 0},
      {kStandardChess, false, true, true, 0},
  };
  for (const HiddenCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + (c.onlineGame ? " online" : "") +
                 (c.host ? " host" : " joiner") + (c.hostPlaysWhite ? " host White" : ""));
    VariantSessionRecord session;
    session.hostPlaysWhite = c.hostPlaysWhite ? 1 : 0;
    // Starts from the saved services and replaces three of them. The new functions refer to locals
    // of this round, so the saved set must be back in place before other code asks.
    VariantServices services = saved;
    services.isOnlineGame = [&c] { return c.onlineGame; };
    services.isSessionHost = [&c] { return c.host; };
    services.activeSession = [&session] { return &session; };
    SetVariantServices(services);
    // Both the services and the variant are in place before the view gets its position, since the
    // hiding is decided from them.
    SetCurrentVariantType(c.type);
    BoardView view(1, false);
    Board88 board;
    SetInitialPosition(board);
    view.SetPosition(&board);
    int white = 0;
    int black = 0;
    for (const BoardSquare& r : view.Squares()) {
      if (r.piece == 255) continue;
      ++(ColourOf(r.piece) == kWhite ? white : black);
    }
    // Each side has 16 men at the start, so a hidden colour counts 0 and a shown one all 16.
    EXPECT_EQ(white, c.shownColour == kBlack ? 0 : 16);
    EXPECT_EQ(black, c.shownColour == kWhite ? 0 : 16);
  }
  SetVariantServices(saved);
  SetCurrentVariantType(kStandardChess);
}

TEST(BoardView, TheCurrentBoardSaysWhetherOpeningsAreNamed) {
  PlayOptions() = GamePlayOptions{};
  for (int announce : {1, 0}) {
    BoardView view(1, false);
    // The option is set before the view becomes current, because that call is what carries it over
    // to the play options.
    view.Options()->announceOpenings = announce;
    SetCurrentBoardView(&view);
    EXPECT_EQ(PlayOptions().announceOpenings, announce != 0);
    SetCurrentBoardView(nullptr);
  }
  PlayOptions() = GamePlayOptions{};
}

TEST(BoardView, GhostsCopyTheSquaresPiece) {
  BoardView view(1, false);
  // 255 as the piece means "whatever stands there". The square is empty, so there is nothing to
  // copy and no ghost appears.
  view.SetGhost(255, kE4);
  EXPECT_EQ(view.GhostAt(kE4), 255);
  view.SetPiece(kWhite | kPawn, kE4);
  view.SetGhost(255, kE4);
  EXPECT_EQ(view.GhostAt(kE4), kWhite | kPawn);
  view.SetGhost(kBlack | kQueen, kD5);  // an empty square takes the given piece
  EXPECT_EQ(view.GhostAt(kD5), kBlack | kQueen);
  // The text is read as pairs of file and rank, and the letter may be upper or lower case: "a1H8"
  // gives a1 and h8.
  view.SetGhostsFromText(kBlack | kRook, "a1H8");
  EXPECT_EQ(view.GhostAt(SquareFromText("a1")), kBlack | kRook);
  EXPECT_EQ(view.GhostAt(SquareFromText("h8")), kBlack | kRook);
  view.RemoveAllGhosts();
  EXPECT_EQ(view.GhostAt(kD5), 255);
}

TEST(BoardView, HighlightsReplaceAndClearByKind) {
  BoardView view(1, false);
  view.SetHighlight(kE4, 0x10 | 0x08);
  // The new value replaces the old flags and is not added to them: 0x18 on e4 becomes 2, not 0x1A.
  view.HighlightSquares("e4d5", 2);
  EXPECT_EQ(view.HighlightAt(kE4), 2u);
  EXPECT_EQ(view.HighlightAt(kD5), 2u);
  // The four flags make 0x78. Clearing the last move takes 0x08 and 0x20 and leaves 0x50, the
  // coach's clearing takes 0x40 and leaves 0x10, and the emphasis clearing takes the rest.
  view.SetHighlight(kE2, 0x08 | 0x20 | 0x10 | 0x40);
  view.ClearLastMoveHighlights();
  EXPECT_EQ(view.HighlightAt(kE2), 0x50u);
  view.ClearCoachHighlights();
  EXPECT_EQ(view.HighlightAt(kE2), 0x10u);
  view.ClearEmphasisHighlights();
  EXPECT_EQ(view.HighlightAt(kE2), 0u);
  // One entry for each of the 64 squares, which is what the save and restore calls expect of the
  // buffer.
  std::uint32_t saved[64];
  view.SaveHighlights(saved);
  view.ClearHighlights();
  view.RestoreHighlights(saved);
  // The value 2 belongs to none of the kinds cleared above, so d5 kept it until the save and has
  // it again after the restore.
  EXPECT_EQ(view.HighlightAt(kD5), 2u);
}

TEST(BoardView, ArrowTableRules) {
  BoardView view(1, false);
  BoardArrow same;
  // An arrow that starts and ends on the same square is dropped without an error.
  same.from = same.to = kE4;
  view.AddArrow(same);
  EXPECT_EQ(view.Arrows()->count, 0);

  view.AddArrowFromCode("Ng1f3");
  ASSERT_EQ(view.Arrows()->count, 1);
  const BoardArrow& knight = view.Arrows()->slots[0];
  EXPECT_EQ(knight.Colour(), 1);
  EXPECT_EQ(knight.knightJump, 1);
  EXPECT_EQ(knight.from, kG1);
  EXPECT_EQ(knight.to, kF3);

  // Codes are five characters long, a letter and two squares, and may follow each other directly:
  // "ae2e4" and "xd5e4" raise the count from 1 to 3.
  view.AddArrowsFromText("ae2e4xd5e4");
  EXPECT_EQ(view.Arrows()->count, 3);
  // The return value is the style of the arrow removed, or -1 if no arrow joins the two squares,
  // as the repeated call shows.
  EXPECT_EQ(view.RemoveArrow(-1, kE2, kE4), static_cast<int>(ArrowStyle(15, 0)));
  EXPECT_EQ(view.RemoveArrow(-1, kE2, kE4), -1);
  EXPECT_EQ(view.Arrows()->count, 2);

  view.ClearArrows();
  for (int i = 0; i < 101; ++i) {
    BoardArrow a;
    // Turns a running number into a Board88 square: 9 gives row 1, file 1, so 17. From 64 on the
    // squares repeat, and since the count still reaches 100, equal arrows take slots of their own;
    // the 101st adds nothing.
    a.from = static_cast<std::uint8_t>(i % 64 / 8 * 16 + i % 8);
    // The target is a8 except for the arrow that starts there, because an arrow onto its own
    // square would not be counted.
    a.to = static_cast<std::uint8_t>(a.from == 0 ? 1 : 0);
    view.AddArrow(a);
  }
  EXPECT_EQ(view.Arrows()->count, 100);

  ArrowTable copy;
  view.GetArrows(&copy);
  view.ClearArrows();
  view.SetArrows(&copy);
  EXPECT_EQ(view.Arrows()->count, 100);
}

TEST(BoardView, ShowLastMoveByMode) {
  BoardView view(1, false);
  MoveRecord move;
  move.from = kE2;
  move.to = kE4;
  view.ShowLastMove(&move, kWhite, 2);
  // Shown twice on purpose: the arrow of the last move replaces its predecessor, so the count
  // stays at 1.
  view.ShowLastMove(&move, kWhite, 2);
  ASSERT_EQ(view.Arrows()->count, 1);
  EXPECT_EQ(view.Arrows()->slots[0].Colour(), 7);
  EXPECT_EQ(view.Arrows()->slots[0].Kind(), kArrowLastMove);
  EXPECT_EQ(view.Arrows()->slots[0].temporary, 1);
  // Mode 1 marks the two squares and must take away the arrow left by mode 2. Mode 0 below removes
  // the marks as well.
  view.ShowLastMove(&move, kBlack, 1);
  EXPECT_EQ(view.Arrows()->count, 0);
  EXPECT_EQ(view.HighlightAt(kE2), kHighlightFrom);
  EXPECT_EQ(view.HighlightAt(kE4), kHighlightTo);
  view.ShowLastMove(&move, kWhite, 0);
  EXPECT_EQ(view.HighlightAt(kE2), 0u);
}

TEST(BoardView, LabelsAndMarks) {
  BoardView view(1, false);
  view.SetSquareLabel(kE4, "x1");
  EXPECT_TRUE(view.LabelsPresent());
  view.SetMarkB(kE4, 3);
  EXPECT_EQ(view.MarkB(kE4), 3);
  EXPECT_EQ(view.MarkB(0x88), 0);
  view.ClearSquareLabels();
  EXPECT_FALSE(view.LabelsPresent());
  // The view's list counts row * 8 + file, so e4 is entry 36 here, whereas its Board88 number is
  // 68.
  EXPECT_TRUE(view.Squares()[static_cast<std::size_t>(4 * 8 + 4)].label.empty());
  EXPECT_EQ(PieceKindToMarkCode(kWhite | kKing), 0);
  EXPECT_EQ(PieceKindToMarkCode(kBlack | kQueen), 3);
}

// Adds a folder holding the flat packs Tiny and Other, so SelectBoardSet has something to load.
class BoardViewWithSet : public testing::Test {
 protected:
  BoardFolder folder_;
};

// An en-passant capture: the captured pawn keeps its record, label and
// figure until the move script removes it; the label copies are independent.
TEST_F(BoardViewWithSet, EnPassantMoveKeepsTheCapturedPawnsRecord) {
  // White's pawn on e5 can take the pawn on d5 by moving to d6, so the captured man does not stand
  // on the target square.
  Board88 start = FromFen("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1");
  CurrentGameHolder holder(&start, kWhite);
  GameRecord* game = holder.game();
  BoardView view(1, false);
  SetCurrentBoardView(&view);
  view.SelectBoardSet("Tiny");
  ASSERT_NE(view.Display(), nullptr);
  view.SetPosition(&game->board);
  view.SetSquareLabel(kD5, "pawn");
  view.SetSquareLabel(kD6, "target");
  auto* display = static_cast<FlatDisplayBoard*>(view.Display());
  const int figures = display->FigureCount();
  PieceFigure* pawnFigure = view.PieceObjectAt(kD5);
  PieceFigure* moverFigure = view.PieceObjectAt(kE5);

  MoveRecord move;
  move.from = kE5;
  move.to = kD6;
  // The flags are worked out from the position before the move, so this has to come before
  // AddMove.
  CompleteMoveFlags(game->board, kWhite, &move, 1);
  ASSERT_NE(move.flags & kMoveEnPassant, 0);
  ASSERT_NE(AddMove(game, &move), nullptr);

  // Moves only the capturing pawn. The d5 pawn is not touched, since its removal is a separate
  // step of the script.
  view.MovePiece(kWhite | kPawn, kE5, kD6, false, false, false, 0, false);
  EXPECT_EQ(display->FigureCount(), figures);  // nothing released
  EXPECT_EQ(view.PieceAt(kD6), kWhite | kPawn);
  EXPECT_EQ(view.PieceObjectAt(kD6), moverFigure);
  EXPECT_EQ(view.PieceAt(kD5), kBlack | kPawn);
  EXPECT_EQ(view.PieceObjectAt(kD5), pawnFigure);
  EXPECT_EQ(view.PieceAt(kE5), 255);
  view.SetSquareLabel(kD5, "changed");
  // Entry 2 * 8 + 3 is d6, whose own "target" was overwritten by the label of the captured pawn.
  // It still reads "pawn" after d5 was relabelled, so it is a copy and not a shared text.
  EXPECT_EQ(view.Squares()[static_cast<std::size_t>(2 * 8 + 3)].label, "pawn");

  // The script then removes the captured pawn.
  PlayMoveOnBoardView(move, game->board, kWhite, true, false);
  EXPECT_EQ(view.PieceAt(kD5), 255);
  EXPECT_EQ(display->FigureCount(), figures - 1);
  // The current view is a plain pointer to a local object, so it is cleared before the test ends.
  SetCurrentBoardView(nullptr);
}

TEST_F(BoardViewWithSet, CastlingAndTakeBackOnTheView) {
  Board88 start = FromFen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
  CurrentGameHolder holder(&start, kWhite);
  GameRecord* game = holder.game();
  BoardView view(1, false);
  SetCurrentBoardView(&view);
  view.SelectBoardSet("Tiny");
  view.SetPosition(&game->board);
  MoveRecord castle;
  // From e1 (116) to g1 (118). The record names only the king; the flag makes the script bring the
  // rook from h1 (119) to f1 (117) as well.
  castle.from = 116;
  castle.to = 118;
  CompleteMoveFlags(game->board, kWhite, &castle, 1);
  ASSERT_NE(castle.flags & kMoveKingCastle, 0);
  ASSERT_NE(AddMove(game, &castle), nullptr);
  PlayMoveOnBoardView(castle, game->board, kWhite, true, false);
  EXPECT_EQ(view.PieceAt(118), kWhite | kKing);
  EXPECT_EQ(view.PieceAt(117), kWhite | kRook);
  EXPECT_EQ(view.PieceAt(119), 255);
  EXPECT_EQ(view.PieceAt(116), 255);

  // The game goes back first, so the board passed to the script is the position to be restored.
  // The last argument then plays the same record backwards.
  StepBack(game, false);
  PlayMoveOnBoardView(castle, game->board, kWhite, true, true);
  EXPECT_EQ(view.PieceAt(116), kWhite | kKing);
  EXPECT_EQ(view.PieceAt(119), kWhite | kRook);
  EXPECT_EQ(view.PieceAt(117), 255);
  EXPECT_EQ(view.PieceAt(118), 255);
  SetCurrentBoardView(nullptr);
}

// Picking arithmetic of the flat display: squares, the frame (254), nothing
// (255), the nearest edge square without exact picking, and a flipped board.
TEST_F(BoardViewWithSet, PickingArithmetic) {
  BoardView view(1, false);
  view.SelectBoardSet("Tiny");
  const QRect rect(0, 0, 400, 400);
  view.SetViewRect(&rect);
  auto* display = static_cast<FlatDisplayBoard*>(view.Display());
  Board88 board;
  SetInitialPosition(board);
  view.SetPosition(&board);

  // The corners and two inner squares go from square to centre point and back, so both directions
  // of the geometry must agree.
  for (int square : {0, 7, kE2, kE4, 112, 119}) {
    const QPointF c = display->SquareCentre(square);
    int picked = -1;
    const int piece = view.PickSquare(static_cast<int>(c.x()), static_cast<int>(c.y()), &picked);
    EXPECT_EQ(picked, square);
    EXPECT_EQ(piece, view.PieceAt(square));
  }
  const QRectF outer = display->OuterRect();
  const QRectF squares = display->SquaresRect();
  int picked = -1;
  // A point halfway between the outer edge and the first file lies on the frame, which is neither
  // a square nor outside the board.
  view.PickSquare(static_cast<int>(outer.left() + (squares.left() - outer.left()) / 2), 200,
                  &picked);
  EXPECT_EQ(picked, kPickFrame);
  view.PickSquare(static_cast<int>(outer.left()) - 3, 200, &picked);
  EXPECT_EQ(picked, kPickNone);
  EXPECT_EQ(view.SquareAtPoint(static_cast<int>(outer.left()) - 3,
                               static_cast<int>(squares.top()) + 1, true),
            255);
  // The point is three pixels left of the board at the height of the top row. Without exact
  // picking it is pulled to the nearest edge square, a8, which is 0.
  EXPECT_EQ(view.SquareAtPoint(static_cast<int>(outer.left()) - 3,
                               static_cast<int>(squares.top()) + 1, false),
            0);
  // With hover highlighting off the square is still found, but the piece comes back as 255
  // although a pawn stands on e2.
  view.SetHoverHighlight(false);
  const QPointF e2 = display->SquareCentre(kE2);
  EXPECT_EQ(view.PickSquare(static_cast<int>(e2.x()), static_cast<int>(e2.y()), &picked), 255);
  EXPECT_EQ(picked, kE2);

  // A flipped board is turned by 180 degrees, so each point is mirrored through the centre of the
  // outer rectangle. Square s takes the place of 119 - s: 119 - 100 = 19, which is d7.
  view.Options()->blackOnBottom = 1;
  const QPointF flipped = display->SquareCentre(kE2);
  EXPECT_NEAR(flipped.x(), outer.left() + outer.right() - e2.x(), 1.0);
  EXPECT_NEAR(flipped.y(), outer.top() + outer.bottom() - e2.y(), 1.0);
  EXPECT_EQ(view.SquareAtPoint(static_cast<int>(e2.x()), static_cast<int>(e2.y()), true),
            16 + 3);  // d7 lies where e2 was

  // A room that picks nothing.
  BoardView database(8, false);
  database.SelectBoardSet("Tiny");
  EXPECT_EQ(database.PickSquare(200, 200, &picked), 255);
  EXPECT_EQ(picked, 255);
}

TEST_F(BoardViewWithSet, RotateDragOnAFlatSetFlipsOncePerGesture) {
  BoardView view(1, false);
  view.SelectBoardSet("Tiny");
  const QRect rect(0, 0, 400, 400);
  view.SetViewRect(&rect);
  int flips = 0;
  // Counts the flip requests that the view sends to this window slot; nothing is really flipped
  // here.
  SetWindowSlot(4, [&flips](std::uint32_t message, std::uintptr_t wParam, std::intptr_t) {
    if (message == WM_QV_FLIPBOARD && wParam == 1) ++flips;
    return std::intptr_t{1};
  });
  ASSERT_TRUE(view.BeginRotateDrag(100, 100));
  // Nine moves of ten pixels, 90 in all, give a single flip. Only a new gesture, begun after
  // EndDrag, may cause the next one.
  for (int x = 110; x < 200; x += 10)
    view.ContinueDrag(x, 100);
  view.EndDrag();
  EXPECT_EQ(flips, 1);
  ASSERT_TRUE(view.BeginRotateDrag(100, 100));
  view.ContinueDrag(150, 100);
  view.EndDrag();
  EXPECT_EQ(flips, 2);
  // A flat set cannot be turned in space, so the drag leaves both angles at zero.
  EXPECT_EQ(view.Tilt(), 0);
  EXPECT_EQ(view.Rotation(), 0);
  // The handler counts into a local variable and must be gone before the test returns.
  SetWindowSlot(4, {});
}

// A damaged pack fails its load and the view keeps the set it had.
TEST_F(BoardViewWithSet, BrokenPackKeepsThePreviousSet) {
  BoardView view(1, false);
  view.SelectBoardSet("Tiny");
  ASSERT_EQ(view.BoardSet().displayName, "Tiny");
  std::string bytes = WriteSceneFile(TinyFlatScene());
  // Half of a valid file: the catalogue entry remains, but reading breaks off in the middle.
  WriteBytes(folder_.dat() / "B1_Other.dat", bytes.substr(0, bytes.size() / 2));
  view.SelectBoardSet("Other");
  EXPECT_EQ(view.BoardSet().displayName, "Tiny");
  EXPECT_TRUE(view.Display()->IsActive());

  SceneFile missingCursors = TinyFlatScene();
  // This pack can be written and is complete as a scene file, but its last object has only 13
  // materials. The set is refused for its content, not for damage.
  missingCursors.objects.back().materials.resize(13);
  WriteBytes(folder_.dat() / "B1_Other.dat", WriteSceneFile(missingCursors));
  view.SelectBoardSet("Other");
  EXPECT_EQ(view.BoardSet().displayName, "Tiny");

  // The same name loads once its pack is whole, so earlier failures leave nothing behind that
  // blocks it.
  WriteBytes(folder_.dat() / "B1_Other.dat", WriteSceneFile(TinyFlatScene()));
  view.SelectBoardSet("Other");
  EXPECT_EQ(view.BoardSet().displayName, "Other");
  // An unknown name falls back to the catalogue's first set.
  view.SelectBoardSet("Nowhere");
  // Other comes before Tiny in the catalogue, so the fallback for an unknown name happens to be
  // the set already shown.
  EXPECT_EQ(view.BoardSet().displayName, "Other");
}

// The board window lives in the room window, which the program deletes before
// it frees the rooms and their views: the view must not reach for its window
// (a repaint, a second delete) once the parent took it down.
TEST_F(BoardViewWithSet, AViewOutlivesTheParentThatDeletedItsWindow) {
  auto parent = std::make_unique<QWidget>();
  auto view = std::make_unique<BoardView>(1, true);
  ASSERT_NE(view->Window(), nullptr);
  view->SelectBoardSet("Tiny");
  view->SetParentWindow(parent.get());
  // Qt deletes children with their parent, so the board window dies here while the view still
  // exists. The view has to notice this, or its own destruction below would delete the window
  // again.
  parent.reset();
  EXPECT_EQ(view->Window(), nullptr);
  view.reset();
}

TEST(SceneFile, RoundTripAndDamage) {
  SceneFile scene = TinyFlatScene();
  scene.objects[0].parent = 3;
  // These numbers have exact binary forms, so the comparison after the round trip can demand
  // equality.
  scene.objects[0].position = {1.5f, -2.0f, 0.25f};
  const std::string bytes = WriteSceneFile(scene);
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xA4);
  EXPECT_EQ(static_cast<unsigned char>(bytes[3]), 0x71);
  SceneFile back;
  ASSERT_TRUE(ReadSceneFile(bytes, back));
  EXPECT_EQ(back, scene);

  std::string error;
  // Cuts at nothing, within the first bytes, a little later and one byte before the end must all
  // fail; a reader that ignored missing data would pass some of them.
  for (std::size_t cut : {std::size_t{0}, std::size_t{3}, std::size_t{11}, bytes.size() - 1})
    EXPECT_FALSE(ReadSceneFile(std::string_view(bytes).substr(0, cut), back, &error)) << cut;
  std::string foreign = bytes;
  foreign[0] = 0;
  EXPECT_FALSE(ReadSceneFile(foreign, back));
  // One byte too many is an error as well: the reader must use up its input exactly.
  std::string trailing = bytes + "x";
  EXPECT_FALSE(ReadSceneFile(trailing, back));
  // A material length pointing past the end.
  std::string huge = WriteSceneFile(
      SceneFile{{SceneObject{"Field", -1, {}, {}, {}, {SceneMaterial{}}}}, kSceneVersionFirst});
  huge[huge.size() - 4] = static_cast<char>(0xFF);
  EXPECT_FALSE(ReadSceneFile(huge, back, &error));
  SceneFile badParent;
  badParent.objects.push_back(SceneObject{"A", 5, {}, {}, {}, {}});
  // Parent 5 does not exist in a scene of one object. The writer refuses it and signals that by an
  // empty string.
  EXPECT_TRUE(WriteSceneFile(badParent).empty());
}

TEST(BoardSetCatalogue, PackNames) {
  struct Case {
    const char* file;
    bool ok;
    const char* name;
    int kind, material;
    bool r;
  };
  // The letter gives the kind (A 0, B 1, D 3) in either case, and the digit the material, with 7
  // falling back to 0. The R counts for A3R but not for B2R. A name without a prefix is accepted
  // with zeros; an empty name, another extension or an overlong name is not.
  const Case cases[] = {
      {"B1_Wood.dat", true, "Wood", 1, 1, false},
      {"A3R_Marble.dat", true, "Marble", 0, 3, true},
      {"B2R_Glass.dat", true, "Glass", 1, 2, false},
      {"a1_Wood.dat", true, "Wood", 0, 1, false},
      {"D7_Knights.dat", true, "Knights", 3, 0, false},
      {"Wood.dat", true, "Wood", 0, 0, false},
      {"B1_.dat", false, "", 0, 0, false},
      {"B1_Wood.txt", false, "", 0, 0, false},
      {"B1_ThisNameIsFarTooLongForTheRecord.dat", false, "", 0, 0, false},
  };
  for (const Case& c : cases) {
    BoardSetInfo info;
    ASSERT_EQ(ParseBoardSetFileName(c.file, info), c.ok) << c.file;
    // A rejected name has no fields worth checking.
    if (!c.ok) continue;
    EXPECT_EQ(info.displayName, c.name) << c.file;
    EXPECT_EQ(info.kind, c.kind) << c.file;
    EXPECT_EQ(info.materialClass, c.material) << c.file;
    EXPECT_EQ(info.rFlag, c.r) << c.file;
    EXPECT_EQ(info.bitmapName, std::string(c.name) + ".bmp");
    EXPECT_EQ(info.scriptName, std::string(c.name) + ".scp");
  }
}

TEST_F(BoardViewWithSet, CatalogueSortsByteWise) {
  // One byte is no scene, yet the set is listed: the scan goes by file names, and the content is
  // read only when a set is loaded.
  WriteBytes(folder_.dat() / "B1_apple.dat", "x");
  WriteBytes(folder_.dat() / "B1_Zebra.dat", "x");
  WriteBytes(folder_.dat() / "notes.txt", "x");
  ScanDatCatalogue();
  std::vector<std::string> names;
  BoardSetInfo info;
  // DatCatalogueEntry answers false past the last entry, which ends the loop.
  for (int i = 0; DatCatalogueEntry(info, i); ++i)
    names.push_back(info.displayName);
  // Capitals have smaller byte values than small letters, so Zebra precedes apple. The text file
  // is left out.
  EXPECT_EQ(names, (std::vector<std::string>{"Other", "Tiny", "Zebra", "apple"}));
  EXPECT_EQ(BoardSetIndex("Tiny"), 1);
  EXPECT_EQ(BoardSetIndex(""), -1);
  EXPECT_FALSE(FindBoardSet(info, "Wood"));
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// A lesson's picture lies centred over the board until it is taken away.
TEST_F(BoardViewWithSet, ABitmapIsShownCentredOverTheBoard) {
  BoardView view(1, false);
  view.SelectBoardSet("Tiny");
  const QRect rect(0, 0, 400, 300);
  view.SetViewRect(&rect);
  QImage picture(40, 20, QImage::Format_ARGB32);
  picture.fill(Qt::magenta);
  // Paints the view on a new black canvas each time, so nothing of an earlier picture can remain.
  auto paint = [&view] {
    QImage canvas(400, 300, QImage::Format_ARGB32);
    canvas.fill(Qt::black);
    QPainter painter(&canvas);
    view.Paint(painter);
    return canvas;
  };
  const QPoint centre = view.ViewRect().center();
  ASSERT_FALSE(view.ViewRect().isEmpty());
  view.ShowBitmap(&picture);
  QImage shown = paint();
  EXPECT_EQ(shown.pixelColor(centre), QColor(Qt::magenta));
  // The picture of 40 x 20 reaches about 20 pixels to each side and 10 up and down. An offset of
  // (-19, -9) is just inside, while 22 across and 12 down are just outside.
  EXPECT_EQ(shown.pixelColor(centre + QPoint(-19, -9)), QColor(Qt::magenta));
  EXPECT_NE(shown.pixelColor(centre + QPoint(22, 0)), QColor(Qt::magenta));
  EXPECT_NE(shown.pixelColor(centre + QPoint(0, 12)), QColor(Qt::magenta));
  view.ShowBitmap(nullptr);
  EXPECT_TRUE(view.ShownBitmap().isNull());
  EXPECT_NE(paint().pixelColor(centre), QColor(Qt::magenta));
}

}  // namespace
}  // namespace qv

#include "board/tga_file.h"

namespace qv {
namespace {

// A figure's tint lives with the figure: a square without one keeps none, and
// the tint goes when the piece does.
TEST_F(BoardViewWithSet, TintsFollowTheFigure) {
  BoardView view(1, false);
  view.SelectBoardSet("Tiny");
  view.TintPieceRed(kE4, true);
  // There is no figure on e4 yet, so there is nothing that could hold the tint.
  EXPECT_EQ(view.PieceTint(kE4), kTintNone);
  view.SetPiece(kWhite | kRook, kE4);
  view.TintPieceRed(kE4, true);
  EXPECT_EQ(view.PieceTint(kE4), kTintRed);
  // The second tint replaces the first, since a figure has one tint at a time.
  view.TintPieceByKind(kE4, true);
  EXPECT_EQ(view.PieceTint(kE4), kTintByKind);
  view.TintPieceRed(kE4, false);
  EXPECT_EQ(view.PieceTint(kE4), kTintNone);
  view.TintPieceByKind(kE4, true);
  view.RemovePiece(kE4);
  // The same kind of piece on the same square is a new figure and starts without a tint.
  view.SetPiece(kWhite | kRook, kE4);
  EXPECT_EQ(view.PieceTint(kE4), kTintNone);
  view.TintPieceRed(0x88, true);  // off the board: ignored
}

TEST(FlatBoardMarks, PicturesByMarkAndValue) {
  const struct {
    SquareMark mark;
    int value;
    const char* path;
  } cases[] = {
      {SquareMark::kA, 0, ""},
      {SquareMark::kA, 1, ""},
      {SquareMark::kA, 2, "DAT\\MG\\Vezu De Zavor\\Apple.tga"},
      {SquareMark::kA, 8, "DAT\\MG\\Vezu De Zavor\\Cherries.tga"},
      {SquareMark::kA, 9, "DAT\\MG\\Vezu De Zavor\\Points\\citron.tga"},
      {SquareMark::kA, 23, "DAT\\MG\\Vezu De Zavor\\Points\\red_small.tga"},
      {SquareMark::kA, 24, ""},
      {SquareMark::kB, 1, ""},
      {SquareMark::kB, 2, "DAT\\MG\\VazoRedid Iraza\\Crater.tga"},
      {SquareMark::kB, 4, "DAT\\MG\\VazoRedid Iraza\\Unsafe.tga"},
      {SquareMark::kB, 5, ""},
      {SquareMark::kC, 2, "DAT\\MG\\Block.tga"},
      {SquareMark::kC, 3, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MarkPicturePath(c.mark, c.value), c.path)
        << static_cast<int>(c.mark) << " " << c.value;
}

TEST(FlatBoardMarks, KindColoursLeaveBishopsAlone) {
  EXPECT_EQ(FigureTintColour(kTintRed, kWhite | kBishop), QColor(255, 0, 0));
  // An invalid colour means "draw untinted". Bishops have no colour by kind, yet the red tint
  // above still applies to them.
  EXPECT_FALSE(FigureTintColour(kTintByKind, kWhite | kBishop).isValid());
  EXPECT_FALSE(FigureTintColour(kTintNone, kWhite | kQueen).isValid());
  EXPECT_EQ(FigureTintColour(kTintByKind, kBlack | kRook),
            QColor::fromRgbF(0.125f, 0.372f, 0.941f));
  EXPECT_EQ(FigureTintColour(kTintByKind, kWhite | kPawn), QColor(255, 255, 255));
}

// The flat board draws a mark's picture over its square, nothing for value 1,
// and a tinted figure in its tint.
TEST_F(BoardViewWithSet, MarkPicturesAndTintsAreDrawn) {
  // Pictures remembered from an earlier test would hide the file written below, so they are
  // dropped first, and again at the end because this folder goes away.
  ForgetMarkPictures();
  const std::filesystem::path fruit =
      std::filesystem::path(DataFolder()) / "DAT" / "MG" / "Vezu De Zavor";
  std::filesystem::create_directories(fruit);
  QImage apple(16, 16, QImage::Format_ARGB32);
  apple.fill(Qt::magenta);
  ASSERT_TRUE(WriteTgaFile((fruit / "Apple.tga").string(), apple));
  BoardView view(1, false);
  view.SelectBoardSet("Tiny");
  const QRect rect(0, 0, 400, 400);
  view.SetViewRect(&rect);
  auto* display = static_cast<FlatDisplayBoard*>(view.Display());
  ASSERT_NE(display, nullptr);
  auto paint = [&view] {
    QImage canvas(400, 400, QImage::Format_ARGB32);
    canvas.fill(Qt::black);
    QPainter painter(&canvas);
    view.Paint(painter);
    return canvas;
  };
  // Square centres depend on the view rectangle, so the point is taken only after it has been set.
  const QPoint e4 = display->SquareCentre(kE4).toPoint();
  view.SetMarkA(kE4, 2);
  EXPECT_EQ(paint().pixelColor(e4), QColor(Qt::magenta));
  view.SetMarkA(kE4, 1);
  EXPECT_NE(paint().pixelColor(e4), QColor(Qt::magenta));

  // The set's figures are plain red: a rook by kind turns blue-ish dark.
  view.SetPiece(kWhite | kRook, kE4);
  // Painted before the tint is set, as the untinted colour to compare with.
  const QColor plain = paint().pixelColor(e4);
  view.TintPieceByKind(kE4, true);
  const QColor tinted = paint().pixelColor(e4);
  EXPECT_EQ(plain, QColor(Qt::red));
  // The rook colour checked in the test above has a red share of 0.125, about 32 of 255, so the
  // limit of 60 leaves room for rounding.
  EXPECT_LT(tinted.red(), 60);
  view.TintPieceByKind(kE4, false);
  EXPECT_EQ(paint().pixelColor(e4), QColor(Qt::red));
  ForgetMarkPictures();
}

}  // namespace
}  // namespace qv
