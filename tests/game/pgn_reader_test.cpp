#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "chess/language.h"
#include "game/pgn_reader.h"
#include "game/pgn_writer.h"
#include "game_fixture.h"
#include "support/command_output.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

const char kTags[] = "[Event \"E\"]\n[Site \"S\"]\n[White \"W\"]\n[Black \"B\"]\n\n";

class PgnReaderTest : public testing::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    dir_ = fs::temp_directory_path() / ("qv_pgnr_" + std::to_string(getpid()));
    fs::create_directories(dir_);
    SetPgnIndexFolder(dir_.string());
  }
  void TearDown() override {
    ClosePgnIndex();
    SetPgnIndexFolder("");
    fs::remove_all(dir_);
    SetNotationLanguage(kEnglish);
    GameFixture::TearDown();
  }
  GameRecord* Fresh() {
    GameRecord* game =
        CreateGame(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kWhite, 1, 0);
    game->header.SetDateTag("");
    loose_.push_back(game);
    return game;
  }
  // Reads one game from text (no retries).
  int Read(const std::string& text, GameRecord* game, PgnErrorPlace* place = nullptr) {
    PgnTextSource source(text);
    return ReadPgnGame(source, game, place);
  }
  // The main line as English algebraic text.
  std::string MainLine(GameRecord* game) {
    ScopedNotationLanguage english(kEnglish);
    std::string out;
    for (int ply = 1; ply <= MoveCount(game); ++ply)
      out += (ply > 1 ? " " : "") + MoveTextAt(game, ply, 0);
    return out;
  }
  std::string Written(GameRecord* game, int set) {
    std::string out;
    PgnStringSink sink(out);
    EXPECT_EQ(ExportPgn(sink, game, set, 1), kPgnWritten);
    return out;
  }
  fs::path WriteFile(const std::string& name, const std::string& text) {
    const fs::path path = dir_ / name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  fs::path dir_;
};

TEST_F(PgnReaderTest, TagsInAnyCaseUnknownTagsAndResults) {
  GameRecord* game = Fresh();
  ASSERT_EQ(Read("[EVENT \"Open\"]\n[site \"Oslo\"]\n[Date \"2007.11.27\"]\n[white \"Ann\"]\n"
                 "[BLACK \"Bob\"]\n[Eco \"B01\"]\n[WhiteElo \"2200\"]\n[Opening \"Scandi\"]\n"
                 "[Source \"db\"]\n[PlyCount \"2\"]\n[TimeControl \"40/7200\"]\n"
                 "[Result \"?\"]\n\n1.e4 d5 *\n",
                 game),
            kPgnReadOk);
  EXPECT_EQ(game->header.EventTag(), "Open");
  EXPECT_EQ(game->header.SiteTag(), "Oslo");
  EXPECT_EQ(game->white.name, "Ann");
  EXPECT_EQ(game->black.name, "Bob");
  EXPECT_EQ(game->header.EcoTag(), "B01");
  EXPECT_EQ(game->header.EloTag(1), "2200");
  EXPECT_EQ(game->header.Remarks(), "Opening \"Scandi\"\r\nSource \"db\"");
  EXPECT_EQ(game->black.timeControl, (TimeControl{1, 7200000, 40, 0}));
  EXPECT_EQ(game->result, 0);
  EXPECT_EQ(MainLine(game), "e4 d5");
  EXPECT_EQ(CurrentPly(game), 0);

  const std::pair<const char*, int> results[] = {
      {"1-0", 11}, {"0-1", 10}, {"1/2-1/2", 9}, {"0.5-0.5", 9}, {"1/2", 9}, {"*", 0}, {"", 0}};
  for (const auto& [text, code] : results)
    EXPECT_EQ(PgnResultCode(text), code) << text;
  EXPECT_EQ(PgnResultCode("2-0"), -1);
}

// Clocks count milliseconds in 32 bits: longer times in the tag are held at
// the longest time a clock can keep, negative numbers at 0.
TEST_F(PgnReaderTest, TimeControlFormsAndOutOfRangeNumbers) {
  constexpr int kLongest = 2147483 * 1000;
  const std::pair<const char*, TimeControl> cases[] = {
      {"40/7200", {kTimeMovesInMinutesB, 7200000, 40, 0}},
      {"40/300:60", {kTimeMovesInMinutesB, 300000, 40, 0}},
      {"300+5", {kTimeFischer, 300000, 5000, 0}},
      {" 300+ 5", {kTimeFischer, 300000, 5000, 0}},
      {"*30", {kTimeHourglass, 30000, 0, 0}},
      {"600", {kTimeMinutesPerGameB, 600000, 0, 0}},
      {"600+", {kTimeMinutesPerGameB, 600000, 0, 0}},
      {"?", {kTimeInfiniteAnalysis, 0, 0, 0}},
      {"-", {kTimeInfiniteAnalysis, 0, 0, 0}},
      {"", {kTimeInfiniteAnalysis, 0, 0, 0}},
      {"2147484+1", {kTimeFischer, kLongest, 1000, 0}},
      {"99999999999999999999+99999999999", {kTimeFischer, kLongest, kLongest, 0}},
      {"99999999999/99999999999", {kTimeMovesInMinutesB, kLongest, 2147483647, 0}},
      {"*2147484", {kTimeHourglass, kLongest, 0, 0}},
      {"4294967296", {kTimeMinutesPerGameB, kLongest, 0, 0}},
      {"-5+-3", {kTimeFischer, 0, 0, 0}},
      {"-40/300", {kTimeMovesInMinutesB, 300000, 0, 0}},
  };
  for (const auto& [text, control] : cases) {
    GameRecord* game = Fresh();
    ASSERT_EQ(Read(std::string("[TimeControl \"") + text + "\"]\n\n1.e4 *\n", game), kPgnReadOk)
        << text;
    EXPECT_EQ(game->white.timeControl, control) << text;
    EXPECT_EQ(game->black.timeControl, control) << text;
  }
}

TEST_F(PgnReaderTest, MoveForms) {
  struct Case {
    const char* text;
    const char* line;
  };
  const Case cases[] = {
      {"1. e4 e5 2. Nf3 Nc6", "e4 e5 Nf3 Nc6"},
      {"1.e4 1...e5 2.Nf3!? Nc6?! 3.Bb5+/- a6 $14 4.Bxc6 dxc6", "e4 e5 Nf3 Nc6 Bb5 a6 Bxc6 dxc6"},
      {"1.e4 e5 2.Nf3 Nf6 3.Bc4 Bc5 4.0-0 O-O", "e4 e5 Nf3 Nf6 Bc4 Bc5 O-O O-O"},
      {"1.d4 d5 2.Nc3 Nc6 3.Bf4 Bf5 4.Qd2 Qd7 5.O-O-O+ 0-0-0",
       "d4 d5 Nc3 Nc6 Bf4 Bf5 Qd2 Qd7 O-O-O O-O-O"},
      {"1.e4 f5 2.exf5 g5 3.fxg6ep Nf6 4.gxh7 Ng8 5.hxg8=Q",
       "e4 f5 exf5 g5 fxg6ep Nf6 gxh7 Ng8 hxg8=Q"},
      {"1.f3 e5 2.g4 Qh4#", "f3 e5 g4 Qh4#"},
      {"1.Ng1f3 d5 2.d4 c5 3.N1d2", "Nf3 d5 d4 c5 Nbd2"},
      {"1.e4\n% skipped\n\n e5 ; a remark", "e4 e5"},
  };
  for (const Case& c : cases) {
    GameRecord* game = Fresh();
    EXPECT_EQ(Read(std::string(kTags) + c.text + "\n", game), kPgnReadOk) << c.text;
    EXPECT_EQ(MainLine(game), c.line) << c.text;
  }
}

// A move token names a piece that may stand pinned to its king, or the king
// may be in check: only the moves that leave it safe count, whether the check
// comes from the set-up position or from the move before.
TEST_F(PgnReaderTest, PinsAndChecksDecideWhichPieceMoves) {
  struct Case {
    const char* fen;  // empty: the start position
    const char* moves;
    int code;
    const char* line;  // the main line read
  };
  const Case cases[] = {
      // Twin knights on d5, the one on e3 pinned on the e-file.
      {"4k3/4r3/8/8/8/2N1N3/8/4K3 w - - 0 1", "1.Nd5", kPgnReadOk, "Nd5"},
      {"4k3/4r3/8/8/8/2N1N3/8/4K3 w - - 0 1", "1.Ncd5", kPgnReadOk, "Nd5"},
      {"4k3/4r3/8/8/8/2N1N3/8/4K3 w - - 0 1", "1.Ned5", kPgnIllegalMove, ""},
      // A pinned rook along its line, taking the pinning rook, and off it.
      {"4k3/4r3/8/8/8/4R3/8/4K3 w - - 0 1", "1.Re5", kPgnReadOk, "Re5"},
      {"4k3/4r3/8/8/8/4R3/8/4K3 w - - 0 1", "1.Rxe7+", kPgnReadOk, "Rxe7+"},
      {"4k3/4r3/8/8/8/4R3/8/4K3 w - - 0 1", "1.Rd3", kPgnIllegalMove, ""},
      // A knight on the bishop's diagonal, a pawn on the rook's file.
      {"4k3/8/8/1b6/8/3N4/8/5K2 w - - 0 1", "1.Ne5", kPgnIllegalMove, ""},
      {"4r1k1/8/8/8/8/3p4/4P3/4K3 w - - 0 1", "1.e4", kPgnReadOk, "e4"},
      {"4r1k1/8/8/8/8/3p4/4P3/4K3 w - - 0 1", "1.exd3", kPgnIllegalMove, ""},
      // Something else between the king and the rook: no pin.
      {"4k3/4r3/8/4p3/8/4N3/8/4K3 w - - 0 1", "1.Nc4", kPgnReadOk, "Nc4"},
      // In check from the set-up and after the move before.
      {"4k3/8/8/8/8/5n2/8/R3K3 w - - 0 1", "1.Ra3", kPgnIllegalMove, ""},
      {"4k3/8/8/8/8/5n2/8/R3K3 w - - 0 1", "1.Ke2", kPgnReadOk, "Ke2"},
      {"", "1.e4 e5 2.Qh5 Nc6 3.Qxf7+ Nf6", kPgnIllegalMove, ""},
      {"", "1.e4 e5 2.Qh5 Nc6 3.Qxf7+ Kxf7", kPgnReadOk, "e4 e5 Qh5 Nc6 Qxf7+ Kxf7"},
  };
  for (const Case& c : cases) {
    const std::string tags =
        c.fen[0] != 0 ? std::string("[SetUp \"1\"]\n[FEN \"") + c.fen + "\"]\n\n" : kTags;
    GameRecord* game = Fresh();
    EXPECT_EQ(Read(tags + c.moves + "\n", game), c.code) << c.fen << " " << c.moves;
    if (c.code == kPgnReadOk) {
      EXPECT_EQ(MainLine(game), c.line) << c.fen << " " << c.moves;
    }
  }
}

TEST_F(PgnReaderTest, VariationsBuildTheTree) {
  GameRecord* game = Fresh();
  ASSERT_EQ(Read(std::string(kTags) +
                     "1.e4 ( 1.d4 d5 ( 1...Nf6 2.c4 ) 2.c4 ) 1...e5 ( 1...c5 2.Nf3 () ) 2.Nf3 *\n",
                 game),
            kPgnReadOk);
  EXPECT_EQ(MainLine(game), "e4 e5 Nf3");
  std::string text = Written(game, -1);
  EXPECT_NE(text.find("1.e4 ( 1.d4 d5 ( 1...Nf6 2.c4 ) 2.c4 ) 1...e5 ( 1...c5 2.Nf3 ) 2.Nf3 *"),
            std::string::npos)
      << text;
}

TEST_F(PgnReaderTest, ResultFromTheBoardWinsOverTheToken) {
  GameRecord* game = Fresh();
  ASSERT_EQ(Read(std::string(kTags) + "1.f3 e5 2.g4 Qh4 1/2-1/2\n", game), kPgnReadOk);
  EXPECT_EQ(game->result, kWhiteCheckmated);
  ASSERT_EQ(Read(std::string(kTags) + "1.e4 e5 1-0\n", game = Fresh()), kPgnReadOk);
  EXPECT_EQ(game->result, kBlackResigned);
}

TEST_F(PgnReaderTest, ErrorCodesLinesAndPositions) {
  struct Case {
    std::string text;
    int code;
    int line;
    int position;
  };
  const std::string t = kTags;  // five lines
  const Case cases[] = {
      {t + "1.e4 e5 2.Nf3 @", kPgnIllegalCharacter, 6, 15},
      {t + "1.e4 e5\n2.Ke3", kPgnIllegalMove, 7, 5},
      {t + "1.e4 2.d4", kPgnIllegalMoveNumber, 6, 6},
      // Castling onto an attacked square, and on a wing without its rights.
      {"[FEN \"4k3/8/8/8/8/8/6r1/4K2R w K - 0 1\"]\n\n1.O-O", kPgnIllegalMove, 3, 5},
      {"[FEN \"4k3/8/8/8/8/8/8/4K2R w K - 0 1\"]\n\n1.O-O-O", kPgnIllegalMove, 3, 7},
      {t + "1.e4 e5 ) 2.Nf3", kPgnIllegalSyntax, 6, 9},
      {t + "( 1.d4 ) 1.e4", kPgnIllegalSyntax, 6, 1},
      {t + "1.e4 +/-", kPgnIllegalCharacter, 6, 6},
      {t + "1.e4$1", kPgnIllegalCharacter, 6, 5},
      {t + "1.e4 e5 2-1", kPgnIllegalResult, 6, 11},
      {"[Result \"2-0\"]\n\n1.e4", kPgnIllegalResult, 1, 2},
      {"[Setup \"2\"]\n\n1.e4", kPgnIllegalSetup, 1, 2},
      {"[FEN \"ppppppppp/8/8/8/8/8/8/8 w - - 0 1\"]\n", 11, 1, 2},
      {"[FEN \"8/8/8/8/8/8/8/7X w - - 0 1\"]\n", 12, 1, 2},
      {"[FEN \"4k3/8/8/8/8/8/8/4K3 x - - 0 1\"]\n", 13, 1, 2},
      {"[FEN \"4k3/8/8/8/8/8/8/4K3 w K - 0 1\"]\n", 14, 1, 2},
      {"[FEN \"4k3/8/8/8/8/8/8/4K3 w Z - 0 1\"]\n", 15, 1, 2},
      {"[FEN \"4k3/8/8/8/8/8/8/4K3 w - e3 0 1\"]\n", 16, 1, 2},
      {"[FEN \"4k3/8/8/8/8/8/8/4K2K w - - 0 1\"]\n", kFenNotAChessPosition, 1, 2},
  };
  for (const Case& c : cases) {
    GameRecord* game = Fresh();
    PgnErrorPlace place;
    EXPECT_EQ(Read(c.text, game, &place), c.code) << c.text;
    EXPECT_EQ(place.line, c.line) << c.text;
    EXPECT_EQ(place.position, c.position) << c.text;
  }
  GameRecord* game = Fresh();
  PgnErrorPlace place;
  ASSERT_EQ(Read(t + "1.e4 e5\n2.Ke3", game, &place), kPgnIllegalMove);
  EXPECT_EQ(PgnParseErrorMessage(kPgnIllegalMove, place),
            "Illegal move or unrecognized move\nLine #:7 Char #: 5\n2.Ke3");
  EXPECT_EQ(MainLine(game), "e4 e5");  // what was read before the error stays
  for (int code = 1; code <= 22; ++code)
    EXPECT_FALSE(PgnErrorText(code).empty()) << code;
}

// The import reads games without their tree: the moves of the main line,
// the tags, the start comment, the result and every error (code and place)
// are the tree reading's. Games whose variations the tree would fold into
// the main line are left to the tree reading.
TEST_F(PgnReaderTest, MainLineReadingAgreesWithTheTreeReading) {
  const std::string t = kTags;
  const std::string fifty = [] {
    // Knights out and back for fifty moves, no pawn moved and nothing taken
    // after 1.e4 e5: the 100th reversible ply ends the game.
    std::string text = "1.e4 e5 ";
    const char* const cycle[4][2] = {
        {"Nf3", "Nc6"}, {"Ng1", "Nb8"}, {"Nc3", "Nf6"}, {"Nb1", "Ng8"}};
    for (int move = 2; move <= 52; ++move)
      text += std::to_string(move) + "." + cycle[(move - 2) % 4][0] + " " +
              cycle[(move - 2) % 4][1] + " ";
    return text + "*";
  }();
  struct Case {
    std::string text;
    bool needsTree;
  };
  const Case cases[] = {
      {t + "1.e4 e5 2.Nf3 Nc6 3.Bb5 a6 4.Bxc6 dxc6 *", false},
      {"[FEN \"4k3/8/8/8/8/8/4P3/4K2R w K - 0 1\"]\n\n1.O-O Kd7 2.e4 *", false},
      {t + "{before} 1.e4 {after} e5 {second} {third} 2.Nf3 *", false},
      {"[Event \"E\"]\n[Opening \"X\"]\n\n{start} 1.d4 *", false},
      // Results from the board: mate, stalemate, bare kings, repetition,
      // fifty moves, and a repetition broken by a capture.
      {t + "1.f3 e5 2.g4 Qh4 1/2-1/2", false},
      {"[FEN \"7k/5Q2/6K1/8/8/8/8/8 w - - 0 1\"]\n\n1.Kh6 *", false},
      {"[FEN \"7k/8/6K1/8/8/8/8/6q1 w - - 0 1\"]\n\n1.Kh6 Qxg6+ 2.Kxg6 *", false},
      {t + "1.Nf3 Nf6 2.Ng1 Ng8 3.Nf3 Nf6 4.Ng1 Ng8 *", false},
      {t + "1.Nf3 Nf6 2.Ng1 Ng8 3.Nf3 Nf6 4.Ng1 Ng8 5.Nf3 *", false},
      {t + "1.e4 d5 2.exd5 Qxd5 3.Nc3 Qd8 4.Nb1 Qd5 5.Nc3 Qd8 6.Nb1 *", false},
      {t + fifty, false},
      // Variations: played through and dropped; nested, empty, unclosed, on
      // the first move with a comment (the start comment's), and illegal.
      {t + "1.e4 ( 1.d4 d5 ( 1...Nf6 2.c4 ) 2.c4 ) 1...e5 ( 1...c5 2.Nf3 () ) 2.Nf3 *", false},
      {t + "1.e4 ( {first} 1.d4 ) e5 2.Nf3 ( 2.f4 exf4 ( 2...d5 ) 3.Nf3 ) Nc6 *", false},
      {t + "1.e4 e5 2.Qh5 ( 2.Bc4 Nc6 3.Qh5 Nf6 4.Qxf7# ) Nc6 3.Bc4 Nf6 4.Qxf7# *", false},
      {t + "1.e4 e5 ( 1...c5", false},
      {t + "1.e4 e5 ( 1...Ke7 2.Ke2 ) 2.Nf3 *", false},
      {t + "1.e4 e5 ( 1...c5 2.Ke3 ) 2.Nf3 *", false},
      {t + "1.e4 ( 2.d4 ) e5 *", false},
      // Errors in the main line and in the text.
      {t + "1.e4 e5\n2.Ke3", false},
      {t + "1.e4 2.d4", false},
      {t + "1.e4 e5 ) 2.Nf3", false},
      {t + "( 1.d4 ) 1.e4", false},
      {t + "1.e4 e5 2-1", false},
      {"[Result \"2-0\"]\n\n1.e4", false},
      // The tree enters a variation's first move when it is the move it
      // replaces, and a variation may replace its own line's first move.
      {t + "1.e4 e5 ( 1...e5 2.Nc3 ) 2.Nf3 *", true},
      {t + "1.e4 e5 2.Nf3 ( 2.Nc3 ( 2.f4 ) ) Nc6 *", false},
      {t + "1.e4 e5 2.Nf3 ( ( 2.f4 ) 2.Nc3 ) Nc6 *", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    GameRecord* tree = Fresh();
    GameRecord* lean = Fresh();
    PgnErrorPlace treePlace, leanPlace;
    std::vector<MoveRecord> line;
    const int code = Read(c.text, tree, &treePlace);
    PgnTextSource source(c.text);
    const int leanCode = ReadPgnMainLine(source, lean, line, &leanPlace);
    if (c.needsTree) {
      EXPECT_EQ(leanCode, kPgnNeedsTree);
      continue;
    }
    ASSERT_EQ(leanCode, code);
    EXPECT_EQ(leanPlace.line, treePlace.line);
    EXPECT_EQ(leanPlace.position, treePlace.position);
    EXPECT_EQ(leanPlace.text, treePlace.text);
    if (code != kPgnReadOk) continue;
    std::vector<const MoveRecord*> mainLine;
    for (const MoveTreeNode* node = tree->tree->root.firstChild; node != nullptr && node->move;
         node = node->firstChild)
      mainLine.push_back(node->move);
    ASSERT_EQ(line.size(), mainLine.size());
    for (std::size_t i = 0; i < line.size(); ++i) {
      EXPECT_EQ(line[i].from, mainLine[i]->from) << i;
      EXPECT_EQ(line[i].to, mainLine[i]->to) << i;
      EXPECT_EQ(line[i].flags, mainLine[i]->flags) << i;
    }
    EXPECT_EQ(lean->tree->root.firstChild, nullptr);
    EXPECT_EQ(lean->result, tree->result);
    EXPECT_EQ(lean->header.Remarks(), tree->header.Remarks());
    EXPECT_EQ(lean->header.EventTag(), tree->header.EventTag());
    EXPECT_EQ(lean->white.name, tree->white.name);
    EXPECT_TRUE(lean->startBoard == tree->startBoard);
    EXPECT_TRUE(lean->board == tree->board);
    EXPECT_EQ(lean->sideToMove, tree->sideToMove);
  }
}

// The draw rules over a main line answer as over the tree, at every ply of
// games that wander back and forth (repetitions, long reversible stretches).
TEST_F(PgnReaderTest, MainLineDrawRulesAgreeWithTheTreesAtEveryPly) {
  std::mt19937 rng(11);
  int repetitions = 0, fifties = 0;
  for (int g = 0; g < 120; ++g) {
    GameRecord* game = Fresh();
    std::vector<MoveRecord> line;
    for (int ply = 0; ply < 260; ++ply) {
      MoveList moves;
      Board88 board = game->board;
      GenerateLegalMoves(board, moves, game->sideToMove);
      if (moves.count == 0) break;
      // Mostly quiet piece moves (long reversible stretches), and in every
      // other game often the mover's last move taken back (repetitions).
      std::vector<int> quiet;
      int back = -1;
      for (int i = 0; i < moves.count; ++i) {
        if ((moves[i].flags & kMoveCapture) != 0 || KindOf(game->board[moves[i].from]) == kPawn)
          continue;
        quiet.push_back(i);
        if (line.size() >= 2 && moves[i].from == line[line.size() - 2].to &&
            moves[i].to == line[line.size() - 2].from)
          back = i;
      }
      int pick = static_cast<int>(rng() % moves.count);
      if (back >= 0 && g % 2 == 0 && rng() % 3 != 0)
        pick = back;
      else if (!quiet.empty() && rng() % 8 != 0)
        pick = quiet[rng() % quiet.size()];
      const MoveRecord* played = AddMove(game, &moves[pick]);
      ASSERT_NE(played, nullptr);
      line.push_back(*played);
      const int expected = DrawRuleState(game);
      ASSERT_EQ(MainLineDrawRuleState(game->startBoard, game->board, line), expected)
          << "game " << g << " ply " << ply;
      ASSERT_EQ(ComputeMainLineResult(game->startBoard, game->startSide, game->board, line),
                ComputeGameResult(game))
          << "game " << g << " ply " << ply;
      repetitions += expected == 3;
      fifties += expected == 2;
    }
  }
  // The walk met both rules.
  EXPECT_GT(repetitions, 0);
  EXPECT_GT(fifties, 0);
}

TEST_F(PgnReaderTest, CommentsKeepTheirTextAndSecondCommentsAppend) {
  GameRecord* game = Fresh();
  ASSERT_EQ(Read(std::string(kTags) +
                     "{Before} 1.e4 {first} {second {nested} part} e5 {spans\ntwo lines} *\n",
                 game),
            kPgnReadOk);
  EXPECT_EQ(game->header.Remarks(), "Before");
  EXPECT_STREQ(GameMoveComment(game, MoveAt(game, 1), 0), "first\r\nsecond {nested} part");
  EXPECT_STREQ(GameMoveComment(game, MoveAt(game, 2), 0), "spans\r\ntwo lines");
}

// Every comment set written, read back (into the player comments) and
// written again gives the same file; comment texts survive whole.
TEST_F(PgnReaderTest, RoundTripsWithVariationsAndEveryCommentSet) {
  GameRecord* game = NewGame();
  game->header.SetDateTag("1-5-2008");
  game->header.SetEcoTag("C20");
  game->white.name = "Quote \" and \\ back";
  Add(game, "e4 e5 Nf3 Nc6 Bb5 a6 Ba4 Nf6 O-O Be7");
  const std::string longWord(1500, 'q');
  std::string longComment;
  for (int i = 0; i < 900; ++i)
    longComment += "word" + std::to_string(i) + " ";
  longComment += "end";
  const std::string texts[5] = {"player {W:0 0 transposed_m}(transposed) note",
                                "auto\r\nsecond line", longComment, "hidden " + longWord + " x",
                                "opening \"quoted\" } stray"};
  for (int set = 0; set < 5; ++set) {
    SetGameMoveComment(game, MoveAt(game, set + 1), texts[set].c_str(), set, false);
    game->header.SetStartComment(set, "start " + std::to_string(set));
  }
  // Variations: an alternative second move for White and one inside it.
  GoToPly(game, 2);
  StepForward(game);
  StepBack(game, false);
  MoveRecord alt;
  ASSERT_TRUE(LegalMoveFromText(alt, "Bc4", game->board, game->sideToMove));
  ASSERT_TRUE(AddMoveAsVariation(game, &alt));
  Add(game, "Bc5 c3");
  StepBack(game, false);
  ASSERT_TRUE(LegalMoveFromText(alt, "b4", game->board, game->sideToMove));
  ASSERT_TRUE(AddMoveAsVariation(game, &alt));
  GoToPly(game, 0);

  for (int set = -1; set < 5; ++set) {
    const std::string first = Written(game, set);
    GameRecord* back = Fresh();
    ASSERT_EQ(ReadPgnText(first, back), kPgnReadOk) << first;
    EXPECT_EQ(Written(back, 0), first) << "set " << set;
    EXPECT_EQ(back->white.name, game->white.name);
    EXPECT_EQ(back->header.EcoTag(), "C20");
    if (set >= 0) {
      std::string expected = PgnCommentText(texts[set], set);
      EXPECT_EQ(std::string(GameMoveComment(back, MoveAt(back, set + 1), 0)), expected)
          << "set " << set;
      EXPECT_EQ(back->header.Remarks(), "start " + std::to_string(set));
    }
  }
}

TEST_F(PgnReaderTest, OtherPieceLettersReadOnRetry) {
  const std::string french = std::string(kTags) + "1.e4 e5 2.Cf3 Cc6 3.Fb5 a6 4.Fxc6 Dh4 *\n";
  const std::string german = std::string(kTags) + "1.e4 e5 2.Sf3 Sc6 3.Lb5 a6 4.Lxc6 Dh4 *\n";
  const std::string english = std::string(kTags) + "1.e4 e5 2.Nf3 Nc6 3.Bb5 a6 4.Bxc6 Qh4 *\n";
  const char* line = "e4 e5 Nf3 Nc6 Bb5 a6 Bxc6 Qh4";
  GameRecord* game = Fresh();
  ASSERT_EQ(ReadPgnText(french, game), kPgnReadOk);
  EXPECT_EQ(MainLine(game), line);
  EXPECT_EQ(ReadPgnText(german, game = Fresh()), kPgnIllegalMove);
  // German letters in force: German and standard files both read.
  SetNotationLanguage(kGerman);
  ASSERT_EQ(ReadPgnText(german, game = Fresh()), kPgnReadOk);
  EXPECT_EQ(MainLine(game), line);
  ASSERT_EQ(ReadPgnText(english, game = Fresh()), kPgnReadOk);
  EXPECT_EQ(MainLine(game), line);
  EXPECT_EQ(CurrentNotationLanguage(), kGerman);
}

TEST_F(PgnReaderTest, GameTitles) {
  GameRecord* game = Fresh();
  EXPECT_EQ(PgnGameTitle(game), "Imported Game");
  ASSERT_EQ(Read("[Event \"Open: A/B\"]\n[Site \"Oslo\"]\n[Date \"????.??.??\"]\n[Round \"2\"]\n"
                 "[White \"Ann\"]\n[Black \"Bob [NOR]\"]\n\n1.e4 *\n",
                 game),
            kPgnReadOk);
  EXPECT_EQ(PgnGameTitle(game), "----.--.-- - Ann vs Bob (NOR), Open- A-B, Round 2, Oslo");
  game->header.SetSiteTag(std::string(60, 's'));
  EXPECT_EQ(PgnGameTitle(game), "----.--.-- - Ann vs Bob (NOR), Open- A-B, Round 2");
}

// --- the index ---

std::string Games(int n) {
  std::string text = "% made by hand\n\n";
  for (int i = 0; i < n; ++i)
    text += "[Event \"G" + std::to_string(i) + "\"]\n[White \"W\"]\n\n1.e4 e5 1-0\n\n";
  return text;
}

TEST_F(PgnReaderTest, TemporaryIndexReadsGamesByNumberAndLeavesNothingBehind) {
  const fs::path path = WriteFile("games.pgn", Games(3) + "[Event \"bad\"]\n\n1.e4 e5 2.Ke3\n");
  int count = 0;
  ASSERT_EQ(OpenPgnIndex(path.string(), count), 0);
  EXPECT_EQ(count, 4);
  EXPECT_FALSE(OpenPgnIndexState().UsedIndexFile());
  // The index is written, yet no file of it lies in the folder, even while open.
  EXPECT_EQ(OpenPgnIndexState().TempIndexSize(), 32);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator{}), 1);
  EXPECT_EQ(PgnGameOffset(1), 16);
  EXPECT_EQ(PgnGameOffset(2), 16 + 39);
  EXPECT_EQ(PgnGameOffset(0), -1);
  EXPECT_EQ(PgnGameOffset(5), -1);

  GameRecord* game = Fresh();
  std::string title;
  ASSERT_EQ(ReadPgnGameTitle(game, title, 1), 0);
  EXPECT_EQ(title, "W, G1");
  EXPECT_EQ(ReadPgnGameTitle(game, title, 4), kPgnReadIndexOutOfRange);
  ASSERT_EQ(ReadPgnGameAt(game, 2), 0);
  EXPECT_EQ(game->header.EventTag(), "G2");
  EXPECT_EQ(MainLine(game), "e4 e5");
  PgnErrorPlace place;
  EXPECT_EQ(ReadPgnGameAt(game = Fresh(), 3, &place), kPgnIllegalMove);
  EXPECT_EQ(place.line, 20);  // file line numbers
  EXPECT_EQ(ReadPgnGameAt(game, 4), kPgnReadIndexOutOfRange);

  ClosePgnIndex();
  EXPECT_EQ(OpenPgnIndexState().TempIndexSize(), -1);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator{}), 1);
  EXPECT_EQ(ReadPgnGameAt(game, 0), kPgnInternalError);
  EXPECT_EQ(ReadPgnGameTitle(game, title, 0), kPgnInternalError);
}

void WriteIndex(const fs::path& path,
                const std::vector<std::pair<std::uint32_t, std::uint32_t>>& e) {
  std::ofstream out(path, std::ios::binary);
  for (const auto& [offset, line] : e) {
    const unsigned char bytes[8] = {
        static_cast<unsigned char>(offset),       static_cast<unsigned char>(offset >> 8),
        static_cast<unsigned char>(offset >> 16), static_cast<unsigned char>(offset >> 24),
        static_cast<unsigned char>(line),         static_cast<unsigned char>(line >> 8),
        static_cast<unsigned char>(line >> 16),   static_cast<unsigned char>(line >> 24)};
    out.write(reinterpret_cast<const char*>(bytes), 8);
  }
}

void SetAge(const fs::path& path, int secondsAgo) {
  const auto when = fs::file_time_type::clock::now() - std::chrono::seconds(secondsAgo);
  fs::last_write_time(path, when);
}

TEST_F(PgnReaderTest, ExistingIndexIsUsedOnlyWhenFreshAndPointingAtTags) {
  // A folder with a dot: the index name comes from the file's own extension.
  fs::create_directories(dir_ / "v1.0");
  const fs::path path = dir_ / "v1.0" / "games.pgn";
  std::ofstream(path, std::ios::binary) << Games(3);
  const fs::path idx = dir_ / "v1.0" / "games.IDX";
  EXPECT_EQ(PgnIndexPath(path.string()), idx.string());
  EXPECT_EQ(PgnIndexPath("/a.b/noext"), "/a.b/noext.IDX");

  struct Case {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> entries;
    int age;  // seconds the index is older than the games (negative: newer)
    bool used;
  };
  const Case cases[] = {
      {{{16, 3}, {55, 8}}, -10, true},     // sound (it lists two of three games)
      {{{16, 3}, {55, 8}}, 10, false},     // stale
      {{{16, 3}, {56, 8}}, -10, false},    // not at a line start
      {{{16, 3}, {42, 5}}, -10, false},    // a line that is no tag line
      {{{16, 3}, {16, 3}}, -10, false},    // not ascending
      {{{16, 3}, {5000, 8}}, -10, false},  // past the end
  };
  for (const Case& c : cases) {
    WriteIndex(idx, c.entries);
    SetAge(path, 100);
    SetAge(idx, 100 + c.age);
    int count = 0;
    ASSERT_EQ(OpenPgnIndex(path.string(), count), 0);
    EXPECT_EQ(OpenPgnIndexState().UsedIndexFile(), c.used);
    EXPECT_EQ(count, c.used ? 2 : 3);
    GameRecord* game = Fresh();
    ASSERT_EQ(ReadPgnGameAt(game, 1), 0);
    EXPECT_EQ(game->header.EventTag(), "G1");
    ClosePgnIndex();
    // The index beside the games is never changed.
    EXPECT_EQ(fs::file_size(idx), 16u);
  }
}

TEST_F(PgnReaderTest, IndexOpeningErrors) {
  int count = 0;
  EXPECT_EQ(OpenPgnIndex((dir_ / "missing.pgn").string(), count), kPgnReadCannotOpen);
  const fs::path path = WriteFile("g.pgn", Games(1));
  SetPgnIndexFolder((dir_ / "no such folder").string());
  EXPECT_EQ(OpenPgnIndex(path.string(), count), 18);
  SetPgnIndexFolder(dir_.string());
  // 4 GiB and more cannot be indexed with 32-bit offsets (a sparse file).
  const fs::path huge = dir_ / "huge.pgn";
  std::ofstream(huge) << Games(1);
  fs::resize_file(huge, kMaxIndexedPgnSize);
  EXPECT_EQ(OpenPgnIndex(huge.string(), count), kPgnReadIndexOutOfRange);
  EXPECT_FALSE(OpenPgnIndexState().IsOpen());
  // Stepping by hand gives the same count.
  ASSERT_EQ(IndexPgnStep(path.string(), count, 0), 0);
  int code = 0;
  while ((code = IndexPgnStep(path.string(), count, 1)) == 0) {
  }
  EXPECT_EQ(code, -1);
  EXPECT_EQ(count, 1);
}

// Debian's PGN tool reads what we write without a complaint.
TEST_F(PgnReaderTest, PgnExtractReadsOurFiles) {
  const std::string tool = std::string(QV_GAMES_DIR) + "/pgn-extract";
  if (access(tool.c_str(), X_OK) != 0) GTEST_SKIP() << "no " << tool;
  const fs::path path = dir_ / "ours.pgn";
  GameRecord* game = NewGame();
  game->header.SetEcoTag("C45");
  game->white.name = "A \"quoted\" name";
  Add(game, "e4 e5 Nf3 Nc6 d4 exd4 Nxd4 Bc5 Be3 Qf6 c3 Nge7 Bc4 O-O O-O d6");
  SetGameMoveComment(game, MoveAt(game, 3),
                     "a comment spread over many words to make the line "
                     "wrap at least once inside it, and then some more",
                     0, false);
  GoToPly(game, 4);
  MoveRecord alt;
  ASSERT_TRUE(LegalMoveFromText(alt, "Bc4", game->board, game->sideToMove));
  StepForward(game);
  StepBack(game, false);
  ASSERT_TRUE(AddMoveAsVariation(game, &alt));
  ASSERT_EQ(SavePgnFile(path.string(), game, 0, 0), kPgnWritten);
  GameRecord* setUp = NewGame(kPlainGame, "7k/1P6/8/3pP3/8/8/8/4K2R w K d6 0 40");
  Add(setUp, "exd6 Kg7 O-O Kh6 b8=Q");
  setUp->result = kBlackLostOnTime2;
  ASSERT_EQ(SavePgnFile(path.string(), setUp, 1, 2), kPgnWritten);
  EXPECT_EQ(CommandOutput(tool + " -s -o /dev/null " + path.string() + " 2>&1"), "")
      << std::ifstream(path).rdbuf();
}

}  // namespace
}  // namespace qv
