/*
 * Follows a tutorial from XML text to the board. The parser turns a file into stages,
 * LoadMiniGameTutorial finds the file by number and game type, and NextStage, PreviousStage and
 * ApplyMiniGameStage put a stage's pieces, marks and texts on the board and the view. The fixture
 * installs the real reader but records the output, so its tests first write a small file, then
 * load it, then step through it. The last test leaves the fixture aside and checks the tutorial
 * files that ship with the program.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "game/game_services.h"
#include "minigames/mini_game_services.h"
#include "minigames/tutorial_stages.h"
#include "minigames/ui/tutorial_reader.h"
#include "recording_board.h"

namespace qv {
namespace {

// Turns a name into row * 16 + column with row 0 at the eighth rank: "e4" gives (8 - 4) * 16 + 4 =
// 68. Nothing is checked, so the name must be a lower-case file letter followed by a rank digit.
int Square(const char* name) {
  return (8 - (name[1] - '0')) * 16 + (name[0] - 'a');
}

// A program folder of its own, the reader installed, the messages, status
// lines, stage texts and blinking written down, and a recording board view.
class TutorialTest : public testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() /
            ("qv_tutorial_" + std::to_string(::getpid()) + "_" +
             testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "Data" / "Minigames" / "tutorials");
    CreateAppState(root_.string());
    // The three sets of hooks are copied before any is replaced, so that TearDown can restore
    // them.
    savedServices_ = Services();
    savedRoom_ = TheMiniGameRoomServices();
    savedHooks_ = TheMiniGameTutorialHooks();
    Services().ShowMessageBox = [this](const std::string& text, unsigned) {
      messages.push_back(text);
      return 1;
    };
    Services().ShowStatusText = [this](int line, const std::string& text) {
      if (line == 0) status.push_back(text);
    };
    MiniGameRoomServices& room = TheMiniGameRoomServices();
    // Looks at withView on each call, so a test can take the view away after SetUp has run.
    room.BoardView = [this]() -> MiniGameBoard* { return withView ? &view : nullptr; };
    room.SetTutorialText = [this](const std::string& text) { texts.push_back(text); };
    MiniGameTutorialHooks& hooks = TheMiniGameTutorialHooks();
    // The real reader and not a recorder, so loading in these tests also runs the parser on the
    // written file.
    hooks.readDocument = ReadTutorialLevel;
    hooks.setNextBlinking = [this](bool on) { blinking = on; };
    // Joins script and slot with "@", so a single string comparison checks both.
    hooks.playVoice = [this](const std::string& script, int slot) {
      voices.push_back(script + "@" + std::to_string(slot));
    };
  }
  void TearDown() override {
    // The replaced hooks capture this fixture. Without restoring them, a later test could call
    // into a destroyed object.
    Services() = savedServices_;
    TheMiniGameRoomServices() = savedRoom_;
    TheMiniGameTutorialHooks() = savedHooks_;
    FreeAppState();
    std::error_code error;
    std::filesystem::remove_all(root_, error);
  }

  // Writes tutorial number of the prefix (fmf, mfc, pfc, cr).
  void Write(const std::string& prefix, int number, const std::string& text) {
    // The fixed "0" makes two digits for numbers 1 to 9 only: "fmf" and 1 give fmf01.xml. The
    // stream closes on return, so the file is complete before a test loads it.
    std::ofstream out(root_ / "Data" / "Minigames" / "tutorials" /
                      (prefix + "0" + std::to_string(number) + ".xml"));
    out << text;
  }

  std::vector<std::string> messages, status, texts, voices;
  bool blinking = false;
  bool withView = true;
  RecordingBoard view;

 private:
  std::filesystem::path root_;
  GameServices savedServices_;
  MiniGameRoomServices savedRoom_;
  MiniGameTutorialHooks savedHooks_;
};

TEST(TutorialReader, MalformedFilesAreReportedWithTheirPlace) {
  const struct {
    const char* what;
    const char* text;
  } cases[] = {
      {"empty", ""},
      {"not closed", "<level no=\"1\"><stage><text>a</text></stage>"},
      {"crossed tags", "<level no=\"1\"><stage><text>a</stage></text></level>"},
      {"wrong root", "<lesson no=\"1\"><stage><text>a</text></stage></lesson>"},
      {"junk after the root", "<level no=\"1\"></level><level/>"},
      {"bad attribute", "<level no=1></level>"},
  };
  for (const auto& c : cases) {
    TutorialDocument document;
    document.number = 7;
    std::string error;
    EXPECT_EQ(ParseTutorialLevel(c.text, document, error), TutorialReadResult::kMalformed)
        << c.what;
    EXPECT_NE(error.find("At line "), std::string::npos) << c.what << ": " << error;
    // Holds even where a whole stage came before the error, as in "not closed": a malformed file
    // must not hand over a part of its stages.
    EXPECT_TRUE(document.stages.empty()) << c.what;
  }
  std::string error;
  TutorialDocument document;
  // This text is well-formed XML, so only the check of the root's name can refuse it.
  ParseTutorialLevel("<lesson/>", document, error);
  EXPECT_NE(error.find("First Tag should be 'level'."), std::string::npos) << error;
  // A file that is not there has its own result, apart from one that opens but cannot be parsed.
  EXPECT_EQ(ReadTutorialLevel("/nonexistent/fmf01.xml", document, error),
            TutorialReadResult::kCannotOpen);
}

TEST(TutorialReader, StagesKeepOnlyElementsOnTheBoard) {
  // Mixes upper and lower case on purpose, since element and attribute names must match in either.
  // Around two good pieces and two good shows it places one bad entry for each reason to refuse
  // one.
  const char* text = R"(<?xml version="1.0"?>
<LEVEL No="2">
  <intro>not a stage</intro>
  <Stage>
    <Say>First <b>bold</b> words</Say>
    <BoardLayout>
      <Piece TYPE="KNIGHT" COL="2" ROW="5"/>
      <piece type="APPLE" col="c" row="2"/>
      <piece type="ROOK" col="8" row="0"/>
      <piece type="ROOK" col="0" row="-1"/>
      <piece col="1" row="1"/>
      <piece type="ROOK" col="x" row="1"/>
      <something type="ROOK" col="1" row="1"/>
    </BoardLayout>
    <boardlayout><piece type="QUEEN" col="0" row="0"/></boardlayout>
    <hints>
      <show type="arrow" col="2" row="5" tcol="4" trow="4"/>
      <show type="arrow" col="2" row="5" tcol="9" trow="4"/>
      <show type="arrow" col="2" row="5" tcol="4" trow="x"/>
      <show type="hint" col="4" row="4" action="3"/>
      <show type="hint" row="4"/>
    </hints>
    <status>Move the knight.</status>
  </Stage>
  <stage><text>Second</text></stage>
</LEVEL>)";
  TutorialDocument document;
  std::string error;
  ASSERT_EQ(ParseTutorialLevel(text, document, error), TutorialReadResult::kOk) << error;
  EXPECT_EQ(document.number, 2);
  ASSERT_EQ(document.stages.size(), 2u);
  const TutorialStage& stage = document.stages[0];
  // The text comes from an element called Say, while other tests use text or t, so the name is not
  // fixed. It stops at the first child element, which drops "bold" and "words".
  EXPECT_EQ(stage.text, "First");
  // Only the knight and the apple are left. The others have a column or row outside 0 to 7, a
  // letter that is no file, no type, or another element name, and the second boardlayout is not
  // read.
  ASSERT_EQ(stage.pieces.size(), 2u);
  EXPECT_EQ(stage.pieces[0].type, "KNIGHT");
  EXPECT_EQ(stage.pieces[1].col, 2);  // the file letter c
  // An arrow whose stated target is off the board or unreadable is dropped, as is a hint without a
  // column. A hint needs no target, so its tcol stays at -1.
  ASSERT_EQ(stage.shows.size(), 2u);
  EXPECT_EQ(stage.shows[0].tcol, 4);
  EXPECT_EQ(stage.shows[1].type, "hint");
  EXPECT_EQ(stage.shows[1].tcol, -1);
  EXPECT_EQ(stage.shows[1].action, 3);
  EXPECT_TRUE(stage.hasStatus);
  EXPECT_EQ(stage.status, "Move the knight.");
  // Tells a stage without a hints element from one that has it; the hint test below shows that
  // such a stage keeps the earlier hint values.
  EXPECT_FALSE(document.stages[1].hasHints);
  EXPECT_EQ(document.stages[1].text, "Second");
}

TEST_F(TutorialTest, AFileThatCannotServeShowsTheMessageAndTheGameGoesOn) {
  Write("fmf", 1, "<level no=\"1\"><stage><text>broken</text></level>");
  Write("cr", 1, "<level no=\"2\"><stage><text>Chains</text></stage></level>");
  // The number comes first, then the game type: type 7 reads the fmf files, 8 mfc, 9 pfc and 10
  // cr.
  MiniGameTutorial broken = LoadMiniGameTutorial(1, 7);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "Invalid tutorial file.");
  EXPECT_EQ(TutorialStageCount(broken), 0);
  Board88 board;
  NextStage(broken, board);  // nothing to show: nothing happens
  EXPECT_TRUE(texts.empty());
  // 255 is the value for no hint, and a tutorial without stages must keep it.
  EXPECT_EQ(broken.HintSquare, 255);

  MiniGameTutorial missing = LoadMiniGameTutorial(2, 8);
  EXPECT_EQ(messages.size(), 2u);
  EXPECT_EQ(TutorialStageCount(missing), 0);
  EXPECT_NE(missing.Path.find("mfc02.xml"), std::string::npos);

  // Another number: the same message, and the stages still play.
  MiniGameTutorial other = LoadMiniGameTutorial(1, 10);
  EXPECT_EQ(messages.size(), 3u);
  NextStage(other, board);
  EXPECT_EQ(texts, std::vector<std::string>{"Chains"});
}

TEST(TutorialPaths, ByTypeAndNumber) {
  EXPECT_EQ(MiniGameTutorialPath("/p", 1, 7), "/p/DATA/Minigames/tutorials/fmf01.xml");
  EXPECT_EQ(MiniGameTutorialPath("/p", 3, 9), "/p/DATA/Minigames/tutorials/pfc03.xml");
  EXPECT_EQ(MiniGameTutorialPath("/p", 1, 10), "/p/DATA/Minigames/tutorials/cr01.xml");
  // Number 4 adds neither digits nor extension after the prefix, and the unknown type 12 returns
  // the program folder alone.
  EXPECT_EQ(MiniGameTutorialPath("/p", 4, 8), "/p/DATA/Minigames/tutorials/mfc");
  EXPECT_EQ(MiniGameTutorialPath("/p", 1, 12), "/p");
}

TEST_F(TutorialTest, HintsHighlightsAndTheBlinkingButton) {
  Write("fmf", 1, R"(<level no="1">
<stage><t>Two hints</t><hints>
  <show type="highlight" col="2" row="5"/>
  <show type="hint" col="4" row="4" action="1"/>
  <show type="hint" col="5" row="4" action="2"/>
  <show type="highlightbutton" col="0" row="0"/>
</hints></stage>
<stage><t>Three hints, two highlights</t><hints>
  <show type="hint" col="1" row="1"/><show type="hint" col="2" row="1"/>
  <show type="hint" col="3" row="1"/>
  <show type="highlight" col="0" row="7"/><show type="highlight" col="1" row="7"/>
  <show type="highlightbutton" col="0" row="0"/>
  <show type="crater" col="3" row="3"/>
</hints></stage>
<stage><t>No hints at all</t></stage>
</level>)");
  MiniGameTutorial tutorial = LoadMiniGameTutorial(1, 7);
  ASSERT_TRUE(messages.empty());
  Board88 board;
  // Stage -1 shows stage 0 and stays where it is.
  ApplyMiniGameStage(tutorial, board);
  EXPECT_EQ(tutorial.Stage, -1);
  EXPECT_EQ(texts.back(), "Two hints");
  NextStage(tutorial, board);
  // With two hints the later one is kept: row 4, column 5 is 4 * 16 + 5 = 69, f4, together with
  // its action 2.
  EXPECT_EQ(tutorial.HintSquare, Square("f4"));
  EXPECT_EQ(tutorial.HintAction, 2);
  EXPECT_EQ(tutorial.HighlightSquare, Square("c3"));
  EXPECT_TRUE(tutorial.BlinkNext);
  EXPECT_TRUE(blinking);
  // The earlier hint is still marked on the view although the tutorial kept only the later one.
  // Hints use mask 1024 and highlights 16.
  EXPECT_EQ(view.highlights[Square("e4")], 1024);
  EXPECT_EQ(view.highlights[Square("c3")], 16);

  NextStage(tutorial, board);
  // Three hints leave none as the hinted square, although two kept the last one. For highlights
  // two are already too many, so that square becomes 255 as well.
  EXPECT_EQ(tutorial.HintSquare, 255);
  EXPECT_EQ(tutorial.HighlightSquare, 255);
  EXPECT_FALSE(tutorial.BlinkNext);  // a later show of another type stops it
  EXPECT_FALSE(blinking);
  EXPECT_EQ(view.markB[Square("d5")], 2);

  // A stage without hints keeps the values before it.
  tutorial.HintSquare = 17;
  NextStage(tutorial, board);
  EXPECT_EQ(tutorial.HintSquare, 17);
  NextStage(tutorial, board);  // past the last: nothing
  EXPECT_EQ(texts.back(), "No hints at all");

  // Back from the first stage stays on it.
  tutorial.Stage = 0;
  PreviousStage(tutorial, board);
  EXPECT_EQ(tutorial.Stage, 0);
  EXPECT_EQ(texts.back(), "Two hints");
}

TEST_F(TutorialTest, PiecesFruitArrowsAndTints) {
  Write("cr", 1, R"(<level no="1"><stage><t>Layout</t>
<boardlayout>
  <piece type="KNIGHT" col="2" row="5"/><piece type="APPLE" col="3" row="2"/>
  <piece type="XBLACK|PAWN" col="4" row="1"/><piece type="GRAPES" col="5" row="2"/>
  <piece type="DRAGON" col="6" row="6"/>
</boardlayout>
<hints>
  <show type="arrow" col="2" row="5" tcol="4" trow="4"/>
  <show type="arrow" col="3" row="2"/>
  <show type="redglow" col="2" row="5"/><show type="mine" col="0" row="3"/>
</hints><status>Status line</status></stage></level>)");
  MiniGameTutorial tutorial = LoadMiniGameTutorial(1, 10);
  Board88 board;
  NextStage(tutorial, board);
  EXPECT_EQ(board[Square("c3")], 0x14);
  EXPECT_EQ(board[Square("d6")], 0x25);  // the apple is a black code on the board
  // The apple and the black pawn share the code 0x25, so the board cannot tell them apart. The
  // view can: a fruit gets an A mark and no figure, the pawn a figure.
  EXPECT_EQ(board[Square("e7")], 0x25);
  EXPECT_EQ(board[Square("f6")], 0x22);
  // A type that is not known leaves its square empty and does not stop the rest of the layout.
  EXPECT_EQ(board[Square("g2")], 0);
  EXPECT_EQ(view.pieces[Square("c3")], 0x14);
  // Uses count() because view.pieces[...] would itself add the entry whose absence is being
  // checked.
  EXPECT_EQ(view.pieces.count(Square("d6")), 0u);
  EXPECT_EQ(view.markA[Square("d6")], 2);
  EXPECT_EQ(view.markA[Square("f6")], 6);
  EXPECT_EQ(view.pieces[Square("e7")], 0x25);
  ASSERT_EQ(view.arrows.size(), 1u);  // the arrow without its target is dropped
  // From c3 to e4 is one row and two columns, a knight's move, so the last value is true.
  EXPECT_EQ(view.arrows[0], std::make_tuple(Square("c3"), Square("e4"), 6, true));
  EXPECT_EQ(voices, std::vector<std::string>{"{D:1000}{R}@9999"});
  EXPECT_TRUE(view.red[Square("c3")]);
  EXPECT_EQ(view.markB[Square("a5")], 3);
  EXPECT_EQ(status, std::vector<std::string>{"Status line"});
  // Ruzir Idazodudi colours its white figures by kind.
  EXPECT_TRUE(view.byKind[Square("c3")]);
  // The black pawn must never have been given the tint, not even switched off, hence count()
  // again.
  EXPECT_EQ(view.byKind.count(Square("e7")), 0u);
}

TEST_F(TutorialTest, WithoutABoardViewOnlyTheBoardTextAndStatusChange) {
  Write("pfc", 1, R"(<level no="1"><stage><t>Text</t>
<boardlayout><piece type="QUEEN" col="3" row="7"/></boardlayout>
<hints><show type="hint" col="3" row="3"/></hints><status>S</status></stage></level>)");
  withView = false;
  MiniGameTutorial tutorial = LoadMiniGameTutorial(1, 9);
  // Any value other than 255 would do; it makes the reset below visible.
  tutorial.HintSquare = 5;
  Board88 board;
  NextStage(tutorial, board);
  // Row 7, column 3 is 7 * 16 + 3 = 115, d1, where the white queen has code 0x11.
  EXPECT_EQ(board[Square("d1")], 0x11);
  EXPECT_TRUE(view.pieces.empty());
  EXPECT_EQ(tutorial.HintSquare, 255);  // the hints element still resets it
  EXPECT_EQ(texts.size(), 1u);
  EXPECT_EQ(status.size(), 1u);
}

// Without a board a stage is never done, even when it has no hint. With a board and no hint it is
// done at once; with a hint it waits for a piece on that square.
TEST(TutorialStageDone, NeedsTheGameAndThePieceOnTheHint) {
  MiniGameTutorial tutorial;
  Board88 board;
  EXPECT_FALSE(StageDone(tutorial, nullptr));
  EXPECT_TRUE(StageDone(tutorial, &board));  // no hint
  tutorial.HintSquare = static_cast<std::uint8_t>(Square("e4"));
  EXPECT_FALSE(StageDone(tutorial, &board));
  board[Square("e4")] = 0x14;
  EXPECT_TRUE(StageDone(tutorial, &board));
}

// Our own tutorial files: each reads, names its number, has 4 to 8 stages, and
// every stage that asks for a move starts it on a piece of the layouts so far,
// with the arrow from the start square to the hinted square.
TEST(ShippedTutorials, EachTeachesItsGameInFourToEightStages) {
  const struct {
    const char* file;
    int number;
  } files[] = {{"fmf01.xml", 1}, {"fmf02.xml", 2}, {"fmf03.xml", 3}, {"mfc01.xml", 1},
               {"mfc02.xml", 2}, {"mfc03.xml", 3}, {"pfc01.xml", 1}, {"pfc02.xml", 2},
               {"pfc03.xml", 3}, {"cr01.xml", 1}};
  for (const auto& f : files) {
    SCOPED_TRACE(f.file);
    TutorialDocument document;
    std::string error;
    // Stops the test on failure, since the checks after it need a document that was read.
    ASSERT_EQ(ReadTutorialLevel(std::string(QV_TUTORIALS_DIR) + "/" + f.file, document, error),
              TutorialReadResult::kOk)
        << error;
    EXPECT_EQ(document.number, f.number);
    EXPECT_GE(document.stages.size(), 4u);
    EXPECT_LE(document.stages.size(), 8u);
    // Declared outside the stage loop because layouts add up: a stage may move a piece that an
    // earlier stage placed or moved.
    Board88 board;
    int moves = 0;
    for (const TutorialStage& stage : document.stages) {
      EXPECT_FALSE(stage.text.empty());
      // A later layout overwrites the square it names and leaves the rest of the board as it was.
      for (const TutorialPiece& piece : stage.pieces) {
        TutorialPieceKind kind;
        EXPECT_TRUE(TutorialPieceOf(piece.type, kind)) << piece.type;
        board[piece.row * 16 + piece.col] = kind.code;
      }
      // -1 means the stage has no such show. If a type comes twice, the last one counts.
      int from = -1, to = -1, arrowFrom = -1, arrowTo = -1;
      for (const TutorialShow& show : stage.shows) {
        const int square = show.row * 16 + show.col;
        if (show.type == "highlight") from = square;
        if (show.type == "hint") to = square;
        if (show.type == "arrow") {
          arrowFrom = square;
          arrowTo = show.trow * 16 + show.tcol;
        }
      }
      // A stage without a hint asks for no move, so the start square and the arrow are not
      // checked.
      if (to < 0) continue;
      ++moves;
      EXPECT_EQ(arrowFrom, from) << stage.text;
      EXPECT_EQ(arrowTo, to) << stage.text;
      // Must stop here when no start square was given, since from is used as a board index next.
      ASSERT_GE(from, 0) << stage.text;
      // Mask 0x30 leaves the colour: a white knight 0x14 gives 0x10, a black pawn 0x25 gives 0x20
      // and an empty square 0.
      EXPECT_EQ(board[from] & 0x30, 0x10) << "no white piece to move: " << stage.text;
      // Plays the move, so the next stage is checked against the position the player would have
      // reached.
      board[to] = board[from];
      board[from] = 0;
    }
    EXPECT_GE(moves, 2);
  }
}

}  // namespace
}  // namespace qv
