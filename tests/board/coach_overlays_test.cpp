// The coach overlays of the board view: the teach-mode commands and settings,
// and the arrows, highlights and ghosts drawn from the annotator's lists. The
// lists here are fixed texts, so that each test shows what the board makes of
// a given text (and of a faulty one).
#include <gtest/gtest.h>
#include <QCursor>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "app/settings.h"
#include "app/window_table.h"
#include "board/annotator_lists.h"
#include "board/board_view.h"
#include "board/board_window.h"
#include "board/flat_display_board.h"
#include "board/teach_overlay_redraw.h"
#include "board_fixture.h"
#include "board_squares.h"
#include "chess/variants.h"
#include "game/game_cursor.h"
#include "game/game_services.h"
#include "game/submit_move.h"
#include "platform/qt/app_event.h"
#include "shell/room_commands.h"

namespace qv {
namespace {

constexpr TeachModeSettings kEverythingOn = {1, 1, 1, 1, 1, 0, 0, 0, 0};

// Fixed texts for every writer; each call records the side it was asked for
// and the position it was given.
class CoachOverlays : public testing::Test {
 protected:
  void SetUp() override {
    savedLists_ = TheAnnotatorLists();
    savedCommands_ = TheRoomCommandServices();
    savedVariants_ = CurrentVariantServices();
    AnnotatorLists& lists = TheAnnotatorLists();
    auto arrows = [this](const char* name, std::string* text) {
      return [this, name, text](const Board88& board, int side, std::string& out) {
        sides_[name] = side;
        boards_[name] = board;
        out = *text;
      };
    };
    lists.pinArrows = arrows("pins", &pins_);
    lists.skewerArrows = arrows("skewers", &skewers_);
    lists.captureArrows = arrows("captures", &captures_);
    lists.checkArrows = arrows("checks", &checks_);
    lists.passedPawns = [this](const Board88&, std::string& out) { out = passed_; };
    lists.isolatedPawns = [this](const Board88&, std::string& out) { out = isolated_; };
    lists.dangerSquares = arrows("danger", &danger_);
    lists.safeSquares = arrows("safe", &safe_);
    lists.legalDestinations = [this](const Board88&, int side, int from, std::string& out) {
      sides_["targets"] = side;
      out = targets_[from];
    };
    lists.farthestPerDirection = [this](int from, std::string_view, std::string& out) {
      farthestAskedFor_.push_back(from);
      out = farthest_[from];
    };
    lists.selectionMoveMarks = [this](const Board88& board, int side, int from, std::string& safe,
                                      std::string& danger) {
      sides_["selection"] = side;
      boards_["selection"] = board;
      selectionFrom_.push_back(from);
      safe = selectionSafe_;
      danger = selectionDanger_;
    };
  }
  void TearDown() override {
    TheAnnotatorLists() = savedLists_;
    TheRoomCommandServices() = savedCommands_;
    SetVariantServices(savedVariants_);
    SetCurrentVariantType(0);
    SetCurrentBoardView(nullptr);
  }

  // The arrows in use, as "<colour code>:<from>-<to>" in table order.
  static std::vector<std::string> ArrowList(const BoardView& view) {
    std::vector<std::string> list;
    for (const BoardArrow& a : view.Arrows()->slots)
      if (a.inUse != 0)
        list.push_back(std::to_string(a.Colour()) + ":" + std::to_string(a.from) + "-" +
                       std::to_string(a.to));
    return list;
  }
  static std::string Arrow(int colour, int from, int to) {
    return std::to_string(colour) + ":" + std::to_string(from) + "-" + std::to_string(to);
  }

  std::string pins_, skewers_, captures_, checks_, passed_, isolated_, danger_, safe_;
  std::map<int, std::string> targets_, farthest_;
  std::string selectionSafe_, selectionDanger_;
  std::map<std::string, int> sides_;
  std::map<std::string, Board88> boards_;
  std::vector<int> farthestAskedFor_, selectionFrom_;

 private:
  AnnotatorLists savedLists_;
  RoomCommandServices savedCommands_;
  VariantServices savedVariants_;
};

// --- settings ---

TEST_F(CoachOverlays, EachCommandSetsTheFieldItNames) {
  struct Case {
    int command;
    std::size_t field;
    int value;
  };
  const Case cases[] = {
      {kCoachAllLegalMoves, 0, 1},   {kCoachCaptureMoves, 1, 1},    {kCoachPinMoves, 2, 1},
      {kCoachSkewerMoves, 3, 1},     {kCoachCheckMoves, 4, 1},      {kCoachIsolatedPawns, 5, 5268},
      {kCoachPassedPawns, 5, 5269},  {kCoachPiecesOff, 5, 5267},    {kCoachLegalMoves, 6, 5271},
      {kCoachDangerZones, 6, 5272},  {kCoachSafeZones, 6, 5273},    {kCoachBoardCoverage, 6, 5274},
      {kCoachLocationsOff, 6, 5270}, {kCoachOpeningMoves, 7, 5276}, {kCoachHintsOff, 7, 5275},
      {kCoachForBlack, 8, 1},        {kCoachForWhite, 8, 0},
  };
  for (const Case& c : cases) {
    BoardView view(1, false);
    view.SetTeachMode(kTeachModeAllOff);
    TeachModeSettings expected = kTeachModeAllOff;
    expected[c.field] = c.value;
    EXPECT_EQ(view.ApplyTeachModeCommand(c.command), 1) << c.command;
    EXPECT_EQ(view.TeachMode(), expected) << c.command;
  }

  // A toggle applied twice is back where it was; the opposite side toggles too.
  BoardView view(1, false);
  view.SetTeachMode(kTeachModeAllOff);
  for (int toggle : {kCoachAllLegalMoves, kCoachCaptureMoves, kCoachPinMoves, kCoachSkewerMoves,
                     kCoachCheckMoves}) {
    view.ApplyTeachModeCommand(toggle);
    view.ApplyTeachModeCommand(toggle);
  }
  EXPECT_EQ(view.TeachMode(), kTeachModeAllOff);
  view.ToggleTeachModeOpposite();
  EXPECT_EQ(view.TeachMode()[8], 1);
  view.ToggleTeachModeOpposite();
  EXPECT_EQ(view.TeachMode()[8], 0);

  // 5261 clears the arrows and changes no setting; an unknown id does nothing.
  view.SetTeachMode(kEverythingOn);
  view.AddArrowFromCode("Ce2e4");
  view.SetHighlight(kE4, kHighlightSafe);
  EXPECT_EQ(view.ApplyTeachModeCommand(kCoachClearArrows), 1);
  EXPECT_EQ(view.Arrows()->count, 0);
  EXPECT_EQ(view.HighlightAt(kE4), kHighlightSafe);
  EXPECT_EQ(view.TeachMode(), kEverythingOn);
  EXPECT_EQ(view.ApplyTeachModeCommand(5266), 0);
  EXPECT_EQ(view.TeachMode(), kEverythingOn);
}

// Choosing "Off" in a group takes away what that group drew, and only that.
TEST_F(CoachOverlays, OffChoicesTakeAwayWhatTheirGroupDrew) {
  BoardView view(1, false);
  view.SetPiece(kWhite | kPawn, kE4);
  view.SetGhost(255, kE4);
  view.SetHighlight(kD5, kHighlightDanger);
  view.SetHighlight(kE2, kHighlightFrom | 0x80);
  view.AddArrowFromCode("Xg1f3");

  view.ApplyTeachModeCommand(kCoachHintsOff);
  EXPECT_EQ(view.HighlightAt(kE2), kHighlightFrom);  // only the book classes go
  EXPECT_EQ(view.HighlightAt(kD5), kHighlightDanger);
  view.ApplyTeachModeCommand(kCoachPiecesOff);
  EXPECT_EQ(view.GhostAt(kE4), 255);
  EXPECT_EQ(view.PieceAt(kE4), kWhite | kPawn);
  view.ApplyTeachModeCommand(kCoachLocationsOff);
  EXPECT_EQ(view.HighlightAt(kD5), 0u);
  EXPECT_EQ(view.Arrows()->count, 1);

  // Setting all nine values clears the arrows and what the off choices name.
  view.SetGhost(255, kE4);
  view.SetHighlight(kD5, kHighlightSafe);
  TeachModeSettings ghostsStay = kTeachModeAllOff;
  ghostsStay[5] = kCoachPassedPawns;
  view.SetTeachMode(ghostsStay);
  EXPECT_EQ(view.Arrows()->count, 0);
  EXPECT_EQ(view.GhostAt(kE4), kWhite | kPawn);
  EXPECT_EQ(view.HighlightAt(kD5), 0u);
  EXPECT_EQ(view.TeachMode(), ghostsStay);
}

// The settings go to the room's section of the user ini and come back; with
// all overlays off the ini keeps the saved choice, which comes back as the
// saved settings under the all-off ones.
TEST_F(CoachOverlays, SettingsRoundTripThroughTheRoomSection) {
  BoardFolder folder;
  const TeachModeSettings chosen = {1, 0, 1, 0, 1, 5269, 5271, 5276, 1};
  {
    BoardView view(1, false);
    view.SetTeachMode(chosen);
    const std::string section = "gameroom";
    SaveBoardSettings(*view.Options(), &section);
  }
  {
    BoardView view(1, false);
    LoadBoardSettings(*view.Options(), "gameroom");
    EXPECT_EQ(view.TeachMode(), chosen);
    EXPECT_FALSE(view.IsTeachModeAllOff());

    // All off: the choice is kept as the saved settings.
    view.SetSavedTeachMode(view.TeachMode());
    view.SetTeachMode(kTeachModeAllOff);
    view.SetTeachModeAllOff(true);
    const std::string section = "gameroom";
    SaveBoardSettings(*view.Options(), &section);
  }
  BoardView view(1, false);
  LoadBoardSettings(*view.Options(), "gameroom");
  EXPECT_TRUE(view.IsTeachModeAllOff());
  EXPECT_EQ(view.TeachMode(), kTeachModeAllOff);
  EXPECT_EQ(view.SavedTeachMode(), chosen);
  // Switching back brings the choice back.
  view.SetTeachModeAllOff(false);
  view.SetTeachMode(view.SavedTeachMode());
  EXPECT_EQ(view.TeachMode(), chosen);
}

// --- overlays from given texts ---

TEST_F(CoachOverlays, EachArrowLetterHasItsOwnColour) {
  Board88 board;
  SetInitialPosition(board);
  CurrentGameHolder holder(&board);
  BoardView view(1, false);
  TeachModeSettings checksOnly = kTeachModeAllOff;
  checksOnly[4] = 1;
  view.SetTeachMode(checksOnly);
  // M winning capture or existing check, C capture or pin's first leg, D the
  // leg behind, Y mate, X check, N quiet move, G recapture.
  checks_ = "Me2e5Cb1c3Dd2d4Yf1b5Xg1f3Ne3e4Ga1a3";
  view.UpdateTeachModeOverlays(&board, nullptr, 1);
  const std::vector<std::string> expected = {
      Arrow(8, kE2, kE5),  Arrow(9, kB1, kC3), Arrow(0, kD2, kD4), Arrow(11, kF1, kB5),
      Arrow(10, kG1, kF3), Arrow(1, kE3, kE4), Arrow(22, kA1, kA3)};
  EXPECT_EQ(ArrowList(view), expected);
}

// Checks, skewers, pins and captures are drawn in that order; pins and
// skewers are the ones the other side suffers, checks and captures the ones
// the overlay's side makes.
TEST_F(CoachOverlays, TacticalArrowsComeInOrderForTheRightSide) {
  Board88 board;
  SetInitialPosition(board);
  CurrentGameHolder holder(&board);
  BoardView view(1, false);
  checks_ = "Xg1f3";
  skewers_ = "Cb1c3";
  pins_ = "Dd2d4";
  captures_ = "Me2e5";
  for (int opposite : {0, 1}) {
    SCOPED_TRACE(opposite);
    TeachModeSettings mode = kTeachModeAllOff;
    mode[1] = mode[2] = mode[3] = mode[4] = 1;
    mode[8] = opposite;
    view.SetTeachMode(mode);
    view.UpdateTeachModeOverlays(&board, nullptr, 1);
    const std::vector<std::string> expected = {Arrow(10, kG1, kF3), Arrow(9, kB1, kC3),
                                               Arrow(0, kD2, kD4), Arrow(8, kE2, kE5)};
    EXPECT_EQ(ArrowList(view), expected);
    const int own = opposite != 0 ? kBlack : kWhite;
    EXPECT_EQ(sides_["checks"], own);
    EXPECT_EQ(sides_["captures"], own);
    EXPECT_EQ(sides_["pins"], OtherSide(own));
    EXPECT_EQ(sides_["skewers"], OtherSide(own));
    // Drawn again from scratch, not added to what was there.
    view.UpdateTeachModeOverlays(&board, nullptr, 1);
    EXPECT_EQ(view.Arrows()->count, 4);
  }
}

TEST_F(CoachOverlays, PawnGhostsAndSquareHighlights) {
  Board88 board = FromFen("4k3/8/8/3p4/4P3/8/P7/4K3 w - - 0 1");
  CurrentGameHolder holder(&board);
  BoardView view(1, false);
  view.SetPosition(&board);
  passed_ = "d5";
  isolated_ = "a2e4";
  danger_ = "e5d2";
  safe_ = "e3a3";
  struct Case {
    int pieces;
    int locations;
    std::vector<int> ghosts;
    std::map<int, std::uint32_t> masks;
  };
  const Case cases[] = {
      {kCoachPassedPawns, kCoachLocationsOff, {kD5}, {}},
      {kCoachIsolatedPawns, kCoachDangerZones, {96, kE4}, {{kE5, 2}, {kD2, 2}}},
      {kCoachPiecesOff, kCoachSafeZones, {}, {{kE3, 4}, {kA3, 4}}},
      {kCoachPiecesOff, kCoachBoardCoverage, {}, {{kE5, 2}, {kD2, 2}, {kE3, 4}, {kA3, 4}}},
      {kCoachPiecesOff, kCoachLegalMoves, {}, {}},  // only a selected piece's targets
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pieces * 10000 + c.locations);
    TeachModeSettings mode = kTeachModeAllOff;
    mode[5] = c.pieces;
    mode[6] = c.locations;
    view.SetTeachMode(mode);
    view.UpdateTeachModeOverlays(&board, nullptr, 1);
    for (int i = 0; i < 64; ++i) {
      const int square = i / 8 * 16 + i % 8;
      const bool ghost = std::find(c.ghosts.begin(), c.ghosts.end(), square) != c.ghosts.end();
      // A pawn's ghost is the pawn itself, shown translucent.
      EXPECT_EQ(view.GhostAt(square), ghost ? view.PieceAt(square) : 255) << square;
      const auto mask = c.masks.find(square);
      EXPECT_EQ(view.HighlightAt(square), mask != c.masks.end() ? mask->second : 0u) << square;
    }
    if (c.locations != kCoachLocationsOff && c.locations != kCoachLegalMoves) {
      EXPECT_EQ(sides_["danger"] | sides_["safe"], kWhite);
    }
  }
}

// "All legal moves" draws green arrows for every piece of the side: one per
// direction, the farthest, except for a knight, which shows every jump.
TEST_F(CoachOverlays, AllLegalMovesKeepTheFarthestTargetExceptForKnights) {
  Board88 board = FromFen("4k3/8/8/8/8/8/8/RN2K3 w - - 0 1");
  CurrentGameHolder holder(&board);
  BoardView view(1, false);
  targets_[kA1] = "a2a3a4b1c1";
  farthest_[kA1] = "a4c1";
  targets_[kB1] = "a3c3d2";
  targets_[kE1] = "d1d2e2";
  farthest_[kE1] = "d1d2e2";
  TeachModeSettings mode = kTeachModeAllOff;
  mode[0] = 1;
  view.SetTeachMode(mode);
  view.UpdateTeachModeOverlays(&board, nullptr, 1);
  const std::vector<std::string> expected = {
      Arrow(1, kA1, kA4), Arrow(1, kA1, kC1), Arrow(1, kB1, kA3), Arrow(1, kB1, kC3),
      Arrow(1, kB1, kD2), Arrow(1, kE1, 115), Arrow(1, kE1, kD2), Arrow(1, kE1, kE2)};
  EXPECT_EQ(ArrowList(view), expected);
  EXPECT_EQ(farthestAskedFor_, (std::vector<int>{kA1, kE1}));
  EXPECT_EQ(sides_["targets"], kWhite);
  // Black's pieces when the overlay is for Black: the king alone.
  mode[8] = 1;
  targets_[4] = "d8";
  farthest_[4] = "d8";
  view.SetTeachMode(mode);
  view.UpdateTeachModeOverlays(&board, nullptr, 1);
  EXPECT_EQ(ArrowList(view), std::vector<std::string>{Arrow(1, 4, 3)});
}

// A text is read whole however long it grows, and a code or square name that
// is not a-h and 1-8 is skipped: nothing is drawn off the board or wrapped
// onto another square.
TEST_F(CoachOverlays, BadSquaresAreSkippedAndLongTextsReadWhole) {
  Board88 board = FromFen("4k3/8/8/8/4P3/8/8/4K3 w - - 0 1");
  CurrentGameHolder holder(&board);
  BoardView view(1, false);
  view.SetPosition(&board);
  // 300 codes (1,500 characters) that name no square, then two good ones.
  for (int i = 0; i < 300; ++i)
    checks_ += (i % 3 == 0 ? "Ci9e4" : i % 3 == 1 ? "Xe2e0" : "N`1a2");
  checks_ += "Xg1f3Ce2e4";
  captures_ = "Me2e4Mh8";  // a cut-off code at the end
  isolated_ = "e9i4e4";
  danger_ = "e4a0{1";
  safe_ = "h9";
  TeachModeSettings mode = kTeachModeAllOff;
  mode[1] = mode[4] = 1;
  mode[5] = kCoachIsolatedPawns;
  mode[6] = kCoachBoardCoverage;
  view.SetTeachMode(mode);
  view.UpdateTeachModeOverlays(&board, nullptr, 1);

  EXPECT_EQ(ArrowList(view), (std::vector<std::string>{Arrow(10, kG1, kF3), Arrow(9, kE2, kE4),
                                                       Arrow(8, kE2, kE4)}));
  for (int i = 0; i < 64; ++i) {
    const int square = i / 8 * 16 + i % 8;
    EXPECT_EQ(view.HighlightAt(square), square == kE4 ? kHighlightDanger : 0u) << square;
    EXPECT_EQ(view.GhostAt(square), square == kE4 ? (kWhite | kPawn) : 255) << square;
  }
}

// No overlay in the lesson rooms and the library, after the end of a finished
// game, while the network is idle, in a rated game off the network, or for a
// plain game in the tournament room; a network or correspondence game shows
// them.
TEST_F(CoachOverlays, WhereTheCoachKeepsQuiet) {
  Board88 board;
  SetInitialPosition(board);
  checks_ = "Xg1f3";
  struct Case {
    const char* name;
    int room;
    std::uint32_t flags;
    int result;
    bool connected;
    bool inGame;
    bool onlineGame;
    bool drawn;
  };
  const Case cases[] = {
      {"game room", 1, 0, 0, false, false, false, true},
      {"kids academy", 3, 0, 0, false, false, false, false},
      {"classroom", 4, 0, 0, false, false, false, false},
      {"library", 5, 0, 0, false, false, false, false},
      {"game over", 1, 0, 1, false, false, false, false},
      {"network idle", 1, 0, 0, true, false, false, false},
      {"network idle, correspondence", 1, kCorrespondenceGame, 0, true, false, false, true},
      {"rated offline", 1, kRatedGame, 0, false, false, false, false},
      {"binding clock offline", 1, kBindingClock, 0, false, false, false, false},
      {"rated online game", 11, kRatedGame, 0, true, true, true, true},
      {"rated correspondence", 1, kRatedGame | kCorrespondenceGame, 0, false, false, false, true},
      {"plain game, tournament room", 9, kPlainGame, 0, false, false, false, false},
      {"other game, tournament room", 9, kTournamentGame, 0, false, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CurrentGameHolder holder(&board);
    holder.game()->flags = c.flags;
    holder.game()->result = c.result;
    TheRoomCommandServices().onlineConnected = [&c] { return c.connected; };
    TheRoomCommandServices().onlineGameInProgress = [&c] { return c.inGame; };
    VariantServices variants = CurrentVariantServices();
    variants.isOnlineGame = [&c] { return c.onlineGame; };
    SetVariantServices(std::move(variants));
    BoardView view(c.room, false);
    view.SetTeachMode(kEverythingOn);
    view.SetHighlight(kE2, kHighlightFrom);
    view.UpdateTeachModeOverlays(&board, nullptr, 1);
    EXPECT_EQ(view.Arrows()->count, c.drawn ? 1 : 0);
    // Whatever it draws, the clear-first call cleared (outside the rooms
    // that teach with the board themselves).
    const bool teachingRoom = c.room == 3 || c.room == 4 || c.room == 5;
    EXPECT_EQ(view.HighlightAt(kE2), teachingRoom ? kHighlightFrom : 0u);
  }
}

// Redrawing clears the coach's marks and the last move (which its callers
// mark again), never the squares a variant or a lesson emphasises or the
// hint move the mentor marked.
TEST_F(CoachOverlays, RedrawingLeavesTheEmphasisAndTheHintMarks) {
  Board88 board;
  SetInitialPosition(board);
  CurrentGameHolder holder(&board);
  BoardView view(1, false);
  view.SetPosition(&board);
  selectionSafe_ = "e3";
  TeachModeSettings mode = kTeachModeAllOff;
  mode[6] = kCoachLegalMoves;
  view.SetTeachMode(mode);
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    view.SetHighlight(kD5, kHighlightEmphasis | kHighlightDanger);
    view.SetHighlight(kE4, kHighlightHint);
    view.SetHighlight(kF3, kHighlightSafe | 0x80 | kHighlightTo);
    if (pass == 0)
      view.UpdateTeachModeOverlays(&board, nullptr, 1);
    else
      view.ShowSelectionMoves(kWhite | kPawn, kE2, &board, kWhite, 0);
    EXPECT_EQ(view.HighlightAt(kD5), kHighlightEmphasis);
    EXPECT_EQ(view.HighlightAt(kE4), kHighlightHint);
    EXPECT_EQ(view.HighlightAt(kF3), 0u);
    EXPECT_EQ(view.HighlightAt(kE3), pass == 0 ? 0u : kHighlightSafe);
  }
}

// In Kriegspiel off the online service the captures stop before the first
// recapture: the player must not learn what would take back.
TEST_F(CoachOverlays, KriegspielOffTheServiceDropsTheRecaptures) {
  Board88 board;
  SetInitialPosition(board);
  CurrentGameHolder holder(&board);
  captures_ = "Ce2e4Gd5e4Md2d4";
  TeachModeSettings mode = kTeachModeAllOff;
  mode[1] = 1;
  BoardView view(1, false);
  view.SetTeachMode(mode);
  SetCurrentVariantType(kKriegspiel);
  TheRoomCommandServices().onlineConnected = [] { return true; };
  TheRoomCommandServices().onlineGameInProgress = [] { return true; };
  view.UpdateTeachModeOverlays(&board, nullptr, 1);
  EXPECT_EQ(ArrowList(view), std::vector<std::string>{Arrow(9, kE2, kE4)});
  VariantServices variants = CurrentVariantServices();
  variants.isOnlineGame = [] { return true; };
  SetVariantServices(std::move(variants));
  view.UpdateTeachModeOverlays(&board, nullptr, 1);
  EXPECT_EQ(view.Arrows()->count, 3);
}

// --- what a person sees ---

// A set whose danger and safe highlights are plain red and plain green.
SceneFile CoachScene() {
  SceneFile scene = TinyFlatScene();
  for (SceneObject& object : scene.objects)
    if (object.name == kSceneObjectNames[kSceneCursors]) {
      object.materials[1].colour = 0xFF0000FF;
      object.materials[2].colour = 0x00FF00FF;
    }
  return scene;
}

QImage Render(BoardView& view) {
  QImage image(400, 400, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  QPainter painter(&image);
  view.Paint(painter);
  return image;
}

TEST_F(CoachOverlays, TheOverlaysShowOnTheDrawnBoard) {
  BoardFolder folder;
  WriteBytes(folder.dat() / "B1_Coach.dat", WriteSceneFile(CoachScene()));
  ScanDatCatalogue();
  Board88 board = FromFen("4k3/8/8/8/8/8/P7/4K3 w - - 0 1");
  CurrentGameHolder holder(&board);
  BoardView view(1, false);
  view.SelectBoardSet("Coach");
  ASSERT_NE(view.Display(), nullptr);
  const QRect rect(0, 0, 400, 400);
  view.SetViewRect(&rect);
  view.SetPosition(&board);
  auto* display = static_cast<FlatDisplayBoard*>(view.Display());
  const QImage before = Render(view);

  checks_ = "Xh1h4";
  captures_ = "Mb1b4";
  pins_ = "Dc1c4";
  targets_[kE1] = "e3";  // a quiet move: green
  farthest_[kE1] = "e3";
  isolated_ = "a2";
  danger_ = "d4";
  safe_ = "e4";
  const TeachModeSettings mode = {1, 1, 1, 0, 1, kCoachIsolatedPawns, kCoachBoardCoverage, 0, 0};
  view.SetTeachMode(mode);
  view.UpdateTeachModeOverlays(&board, nullptr, 1);
  const QImage after = Render(view);
  auto at = [display](const QImage& image, QPointF point) {
    return image.pixelColor(point.toPoint());
  };
  auto between = [display](int from, int to) {
    return (display->SquareCentre(from) + display->SquareCentre(to)) / 2;
  };
  // Arrows: check orange, capture red, pin leg blue, quiet move green.
  const QColor check = at(after, between(119, 119 - 48));
  EXPECT_GT(check.red(), 200);
  EXPECT_GT(check.green(), 110);
  EXPECT_LT(check.blue(), 80);
  const QColor capture = at(after, between(113, 113 - 48));
  EXPECT_GT(capture.red(), 180);
  EXPECT_LT(capture.green(), 80);
  const QColor pin = at(after, between(114, 114 - 48));
  EXPECT_GT(pin.blue(), 180);
  EXPECT_LT(pin.red(), 100);
  const QColor quiet = at(after, display->SquareCentre(kE2));
  EXPECT_GT(quiet.green(), quiet.red() + 60);
  // Highlights fill the squares; the isolated pawn turns translucent.
  EXPECT_EQ(at(after, display->SquareCentre(kD4)), QColor(255, 0, 0));
  EXPECT_EQ(at(after, display->SquareCentre(kE4)), QColor(0, 255, 0));
  const QPointF pawn = display->SquareCentre(96);
  EXPECT_EQ(at(before, pawn), QColor(255, 0, 0));  // the tiny set's pieces are red
  EXPECT_NE(at(after, pawn), at(before, pawn));
  // and a dashed amber ring goes round it.
  const double ring = display->SquaresRect().width() / 8 * 0.44;
  int amber = 0;
  for (int i = 0; i < 32; ++i) {
    const double angle = i * 3.14159265 / 16;
    const QColor c = at(after, pawn + QPointF(ring * std::cos(angle), ring * std::sin(angle)));
    if (c.red() > 200 && c.green() > 150 && c.blue() < 100) ++amber;
  }
  EXPECT_GE(amber, 8);
  // Nothing else changed: a square far from every mark looks as before.
  EXPECT_EQ(at(after, display->SquareCentre(7)), at(before, display->SquareCentre(7)));
}

// --- the selected piece, through the board window ---

class CoachOnTheBoard : public CoachOverlays {
 protected:
  void SetUp() override {
    CoachOverlays::SetUp();
    holder_ = std::make_unique<CurrentGameHolder>();
    view_ = std::make_unique<BoardView>(1);
    SetCurrentBoardView(view_.get());
    view_->Options()->highlightMoves = 1;
    view_->SelectBoardSet("Tiny");
    window_ = view_->Window();
    ASSERT_NE(window_, nullptr);
    window_->resize(400, 400);
    window_->show();
    boardEvents_ = SubscribeToGameEvents(
        [this](GameRecord* game, GameEvent event) { window_->OnGameEvent(event, game); });
    TheMoveEntryState() = MoveEntryState{};
  }
  void TearDown() override {
    boardEvents_.Reset();
    SetCurrentBoardView(nullptr);
    view_.reset();
    holder_.reset();
    CoachOverlays::TearDown();
  }
  QPoint At(int square) const {
    return static_cast<FlatDisplayBoard*>(view_->Display())->SquareCentre(square).toPoint();
  }
  void NewPosition() { PublishGameEvent(holder_->game(), kEventGameReplaced); }
  std::uint32_t CoachBits(int square) const {
    return view_->HighlightAt(square) & (kHighlightSafe | kHighlightDanger);
  }

  BoardFolder folder_;
  std::unique_ptr<CurrentGameHolder> holder_;
  std::unique_ptr<BoardView> view_;
  BoardWindow* window_ = nullptr;
  GameEventSubscription boardEvents_;
};

TEST_F(CoachOnTheBoard, LiftingAPieceShowsItsTargetsOnlyWithLegalMoves) {
  selectionSafe_ = "e3e4";
  selectionDanger_ = "d3";
  checks_ = "Xg1f3";
  TeachModeSettings mode = kTeachModeAllOff;
  mode[4] = 1;
  view_->SetTeachMode(mode);
  NewPosition();
  EXPECT_EQ(view_->Arrows()->count, 1);  // a new position draws the overlays

  // Locations "Off": the lifted pawn marks no target.
  QTest::mousePress(window_, Qt::LeftButton, Qt::NoModifier, At(kE2));
  for (int square : {kE3, kE4, 83})
    EXPECT_EQ(CoachBits(square), 0u);
  EXPECT_TRUE(selectionFrom_.empty());
  // A click leaves the pawn held; a second click on its square puts it back.
  QTest::mouseRelease(window_, Qt::LeftButton, Qt::NoModifier, At(kE2));
  QTest::mouseClick(window_, Qt::LeftButton, Qt::NoModifier, At(kE2));

  // "Legal Moves": safe targets 0x04, attacked ones 0x02, other overlays kept.
  view_->ApplyTeachModeCommand(kCoachLegalMoves);
  QTest::mousePress(window_, Qt::LeftButton, Qt::NoModifier, At(kE2));
  EXPECT_EQ(view_->HighlightAt(kE3), kHighlightSafe);
  EXPECT_EQ(view_->HighlightAt(kE4), kHighlightSafe);
  EXPECT_EQ(view_->HighlightAt(83), kHighlightDanger);
  EXPECT_EQ(ArrowList(*view_), std::vector<std::string>{Arrow(10, kG1, kF3)});
  ASSERT_FALSE(selectionFrom_.empty());
  EXPECT_EQ(selectionFrom_.back(), kE2);
  EXPECT_EQ(sides_["selection"], kWhite);

  // Put back: the marks go, the arrows of the position stay.
  QTest::mouseRelease(window_, Qt::LeftButton, Qt::NoModifier, At(kE2));
  QTest::mouseClick(window_, Qt::LeftButton, Qt::NoModifier, At(kE2));
  for (int square : {kE3, kE4, 83})
    EXPECT_EQ(CoachBits(square), 0u);
  EXPECT_EQ(view_->Arrows()->count, 1);
}

// While the pawn is dragged over e4 the coach shows the position after e2-e4
// and the pawn's targets from e4; over a square it cannot reach, the position
// as it stands.
TEST_F(CoachOnTheBoard, DraggingPreviewsThePositionTheDropWouldMake) {
  selectionSafe_ = "e5";
  checks_ = "Xg1f3";
  TeachModeSettings mode = kTeachModeAllOff;
  mode[4] = 1;
  mode[6] = kCoachLegalMoves;
  view_->SetTeachMode(mode);
  NewPosition();
  QTest::mousePress(window_, Qt::LeftButton, Qt::NoModifier, At(kE2));
  QTest::mouseMove(window_, At(kE4));
  EXPECT_EQ(boards_["checks"][kE4], kWhite | kPawn);
  EXPECT_EQ(boards_["checks"][kE2], 0);
  EXPECT_EQ(selectionFrom_.back(), kE4);
  EXPECT_EQ(view_->HighlightAt(kE5), kHighlightSafe);
  EXPECT_NE(view_->HighlightAt(kE2) & kHighlightFrom, 0u);  // the lifted piece's square

  QTest::mouseMove(window_, At(kD5));  // not a move: the board as it stands
  EXPECT_EQ(boards_["checks"][kE2], kWhite | kPawn);
  EXPECT_EQ(selectionFrom_.back(), kE2);
  QTest::mouseRelease(window_, Qt::LeftButton, Qt::NoModifier, At(kE2));
  EXPECT_EQ(MoveCount(holder_->game()), 0);
}

// The pointer over a piece previews its targets; over an empty square the
// preview goes and the last move is marked again.
TEST_F(CoachOnTheBoard, HoverPreviewsThePieceUnderThePointer) {
  selectionSafe_ = "f3h3";
  TeachModeSettings mode = kTeachModeAllOff;
  mode[6] = kCoachLegalMoves;
  view_->SetTeachMode(mode);
  MoveRecord move;
  move.from = kE2;
  move.to = kE4;
  CompleteMoveFlags(holder_->game()->board, kWhite, &move, 1);
  ASSERT_NE(move.flags, kMoveNotFound);
  SubmitMove(holder_->game(), &move, false, false);
  NewPosition();
  QTest::mouseMove(window_, At(kG1));
  EXPECT_EQ(selectionFrom_.back(), kG1);
  EXPECT_EQ(view_->HighlightAt(kF3), kHighlightSafe);
  QTest::mouseMove(window_, At(kE3));
  EXPECT_EQ(CoachBits(kF3), 0u);
  EXPECT_EQ(view_->HighlightAt(kE4), kHighlightTo);
  EXPECT_EQ(view_->HighlightAt(kE2), kHighlightFrom);
}

// Switching the overlays' side while a piece is held shows them for the
// position its move to the square under the pointer would make; a square it
// cannot reach, or no piece held, gives the position as it stands.
TEST_F(CoachOnTheBoard, SwitchingSidesWithAPieceHeldPreviewsItsMove) {
  checks_ = "Xg1f3";
  TeachModeSettings mode = kTeachModeAllOff;
  mode[4] = 1;
  mode[6] = kCoachLegalMoves;
  view_->SetTeachMode(mode);
  NewPosition();
  QTest::mouseClick(window_, Qt::LeftButton, Qt::NoModifier, At(kE2));
  ASSERT_EQ(view_->HeldPieceSquare(), kE2);
  const auto switchSidesOver = [this](int square) {
    QCursor::setPos(window_->mapToGlobal(At(square)));
    view_->ToggleTeachModeOpposite();
    RedrawTeachOverlaysForHeldPiece(view_.get(), holder_->game());
  };

  switchSidesOver(kE4);
  EXPECT_EQ(boards_["checks"][kE4], kWhite | kPawn);
  EXPECT_EQ(boards_["checks"][kE2], 0);
  EXPECT_EQ(sides_["checks"], kBlack);
  ASSERT_FALSE(selectionFrom_.empty());
  EXPECT_EQ(selectionFrom_.back(), kE4);
  EXPECT_NE(view_->HighlightAt(kE2) & kHighlightFrom, 0u);

  switchSidesOver(kD5);  // not a move of the pawn
  EXPECT_EQ(boards_["checks"][kE2], kWhite | kPawn);
  EXPECT_EQ(sides_["checks"], kWhite);
  EXPECT_EQ(selectionFrom_.back(), kE2);

  switchSidesOver(kE2);  // back on its own square
  EXPECT_EQ(boards_["checks"][kE2], kWhite | kPawn);
  EXPECT_EQ(sides_["checks"], kBlack);

  QTest::mouseClick(window_, Qt::LeftButton, Qt::NoModifier, At(kE2));  // put back
  ASSERT_EQ(view_->HeldPiece(), 255);
  boards_.clear();
  switchSidesOver(kE4);
  EXPECT_EQ(boards_["checks"][kE2], kWhite | kPawn);
  EXPECT_EQ(boards_["checks"][kE4], 0);
  EXPECT_EQ(MoveCount(holder_->game()), 0);
}

}  // namespace
}  // namespace qv
