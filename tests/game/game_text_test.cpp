// Game text in its three layouts, board text, the result read from an old
// game's last comment, and the board-view move scripts.
#include "game/game_text.h"

#include <gtest/gtest.h>

#include "chess/language.h"
#include "game/move_script.h"
#include "game_fixture.h"

namespace qv::testing {
namespace {

class GameTextTest : public GameFixture {
 protected:
  // 1.e4 {Best} e5 2.Nf3 Nc6 {hidden only on 2...Nc6}
  GameRecord* ShortGame() {
    GameRecord* game = NewGame();
    game->notationStyle = kStyleAlgebraic;
    game->header.SetEventTag("Club");
    game->header.SetSiteTag("Town");
    game->header.SetDateTag("5-6-2020");
    game->header.SetRoundTag("2");
    game->header.SetEcoTag("C44");
    Add(game, "e4 e5 Nf3 Nc6");
    SetGameMoveComment(game, MoveAt(game, 1), "Best by test", 0, false);
    SetGameMoveComment(game, MoveAt(game, 4), "secret", 3, false);
    game->result = kDrawAgreement;
    return game;
  }
};

TEST_F(GameTextTest, ThreeLayouts) {
  GameRecord* game = ShortGame();
  game->header.SetStartComment(0, "Start");
  std::string text;
  GameNotationText(game, text, true, false, 0);
  EXPECT_EQ(text,
            "[Event \"Club\"]\r\n[Site \"Town\"]\r\n[Date \"5-6-2020\"]\r\n[Round \"2\"]\r\n"
            "[White \"Ann\"]\r\n[Black \"Bob\"]\r\n[Result \"1/2-1/2\"]\r\n[ECO \"C44\"]\r\n"
            ";Start\r\n\r\n"
            "1.\te4\t...\t;Best by test\r\n"
            "\t...\te5\t\r\n"
            "2.\tNf3\tNc6\t\r\n"
            " 1/2-1/2\r\n\r\n");

  GameNotationText(game, text, false, false, 0);
  EXPECT_EQ(text.substr(text.find(";Start")),
            ";Start\r\n\r\n"
            "  1. e4             ...           ;Best by test\r\n"
            "     ...            e5            \r\n"
            "  2. Nf3            Nc6           \r\n"
            " 1/2-1/2\r\n\r\n");

  GameNotationText(game, text, false, true, 0);
  EXPECT_EQ(text,
            "[Event \"Club\"]\r\n[Site \"Town\"]\r\n[Date \"5-6-2020\"]\r\n[Round \"2\"]\r\n"
            "[White \"Ann\"]\r\n[Black \"Bob\"]\r\n[Result \"1/2-1/2\"]\r\n\r\n"
            "{Start}\r\n"
            "1. e4 {Best by test}\r\n"
            "1... e5\r\n"
            "2. Nf3 Nc6\r\n"
            "1/2-1/2\r\n\r\n");
  EXPECT_EQ(GameTextSize(game, 0, false, true), text.size() + 1);
}

TEST_F(GameTextTest, CommentSetsAndTitle) {
  GameRecord* game = ShortGame();
  std::string text;
  // Sets 3 and 4 are never written for moves; -1 writes no comment.
  for (int set : {-1, 3, 4}) {
    GameNotationText(game, text, true, false, set);
    EXPECT_EQ(text.find("secret"), std::string::npos) << set;
    EXPECT_EQ(text.find("Best"), std::string::npos) << set;
  }
  EXPECT_EQ(game->header.TitleTag(), "");
  GameNotationText(game, text, false, true, -1);
  EXPECT_EQ(game->header.TitleTag(), "Ann vs Bob, Town 5-6-2020");
  game->black.hiddenName = 1;
  GameNotationText(game, text, false, false, -1);
  EXPECT_NE(text.find("[Black \"Unknown\"]"), std::string::npos);
}

TEST_F(GameTextTest, PgnLikeTextUsesEnglishLettersAndKeepsTheLanguage) {
  GameRecord* game = ShortGame();
  SetNotationLanguage(kGerman);
  std::string text;
  GameNotationText(game, text, false, true, -1);
  EXPECT_NE(text.find("2. Nf3 Nc6"), std::string::npos) << text;
  EXPECT_EQ(CurrentNotationLanguage(), kGerman);
  GameNotationText(game, text, true, false, -1);
  EXPECT_NE(text.find("2.\tSf3\tSc6"), std::string::npos) << text;
  SetNotationLanguage(kEnglish);
}

TEST_F(GameTextTest, BlackFirstGameIsNumberedFromItsStart) {
  GameRecord* game = NewGame(kPlainGame, "4k3/8/8/8/8/8/8/4K3 b - - 0 12");
  game->startMoveNumber = 12;
  game->notationStyle = kStyleAlgebraic;
  Add(game, "Kd7 Kd2 Kc6");
  std::string text;
  GameNotationText(game, text, false, true, -1);
  EXPECT_NE(text.find("\r\n12... Kd7\r\n13. Kd2 Kc6\r\n*"), std::string::npos) << text;
  GameNotationText(game, text, false, false, -1);
  EXPECT_NE(text.find(" 12. ...            Kd7           \r\n 13. Kd2            Kc6"),
            std::string::npos)
      << text;
}

TEST_F(GameTextTest, LongCommentsWrap) {
  GameRecord* game = NewGame();
  Add(game, "e4");
  std::string words;
  for (int i = 0; i < 12; ++i)
    words += "word" + std::to_string(i) + " ";
  words += std::string(60, 'x');
  SetGameMoveComment(game, MoveAt(game, 1), words.c_str(), 0, false);
  game->header.SetStartComment(1, words);
  std::string text;
  GameNotationText(game, text, true, false, 1);
  // Start comment: break before a word that would pass 75 once the line
  // holds over 40 characters.
  EXPECT_NE(text.find(";word0 word1 word2 word3 word4 word5 word6 word7 word8 word9 word10 word11 "
                      "\r\n;" +
                      std::string(60, 'x') + "\r\n\r\n1.\te4\t *"),
            std::string::npos)
      << text;
  // Move comment: the same at 40 and 25, and inside a word past 42 with '-'.
  GameNotationText(game, text, true, false, 0);
  EXPECT_NE(text.find("1.\te4\t...\t;word0 word1 word2 word3 word4 word5 \r\n\t\t\t;word6 word7 "
                      "word8 word9 word10 word11 \r\n\t\t\t;" +
                      std::string(43, 'x') + "-\r\n\t\t\t;" + std::string(17, 'x') + "\r\n"),
            std::string::npos)
      << text;
  // A result line closes the text, with Black's move line unopened.
  EXPECT_TRUE(text.ends_with("\r\n *\r\n\r\n")) << text;
}

TEST_F(GameTextTest, BoardTextFallsBackToWAndB) {
  Board88 board;
  SetInitialPosition(board);
  const std::string english = BoardTextDump(board);
  EXPECT_EQ(english.size(), 8u * 34u);
  EXPECT_TRUE(english.starts_with("BR  BN  BB  BQ  BK  BB  BN  BR  \r\n")) << english;
  EXPECT_EQ(english.substr(2 * 34, 34), "--  --  --  --  --  --  --  --  \r\n");
  EXPECT_TRUE(english.ends_with("WR  WN  WB  WQ  WK  WB  WN  WR  \r\n"));
  SetNotationLanguage(kGerman);
  EXPECT_TRUE(BoardTextDump(board).starts_with("ST  SS  SL  SD  SK  SL  SS  ST  "));
  SetNotationLanguage(kSpanish);  // no side letters of its own
  EXPECT_TRUE(BoardTextDump(board).starts_with("BT  BC  BA  BD  BR  BA  BC  BT  "));
  SetNotationLanguage(kEnglish);
}

TEST_F(GameTextTest, ResultFromLastComment) {
  struct Case {
    const char* comment;
    int result;
  };
  const Case cases[] = {
      {"Agreed draw", kDrawAgreement},
      {"stalemate!", kDrawAgreement},
      {"White resigned here", kWhiteResigned},
      {"and white lost", kWhiteResigned},
      {"white is checkmated", kWhiteResigned},
      {"Black resigned.", kBlackResigned},
      {"Black lost on the board", kBlackResigned},
      {"BLACK IS CHECKMATED", kBlackResigned},
      {"nothing said", kResultRunning},
  };
  for (const Case& c : cases) {
    GameRecord* game = NewGame();
    Add(game, "e4 e5");
    SetGameMoveComment(game, MoveAt(game, 2), c.comment, 0, false);
    EXPECT_EQ(ResultFromLastComment(game), c.result) << c.comment;
    EXPECT_EQ(game->result, c.result) << c.comment;
    DestroyAllGames();
  }
  // Only the last move's comment counts.
  GameRecord* earlier = NewGame();
  Add(earlier, "e4 e5");
  SetGameMoveComment(earlier, MoveAt(earlier, 1), "Black resigned", 0, false);
  EXPECT_EQ(ResultFromLastComment(earlier), kResultRunning);
  DestroyAllGames();
  GameRecord* empty = NewGame();
  empty->result = -1;
  EXPECT_EQ(ResultFromLastComment(empty), -1);
}

// --- move scripts ---

struct ScriptCase {
  const char* fen;  // position before the move
  const char* move;
  const char* forward;
  const char* backward;
};

TEST_F(GameTextTest, MoveScripts) {
  const ScriptCase cases[] = {
      {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", "O-O", "Se1g1Sh1f1", "Sf1h1Sg1e1"},
      {"r3k3/8/8/8/8/8/8/4K3 b q - 0 1", "O-O-O", "Se8c8Sa8d8", "Sd8a8Sc8e8"},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "exd6", "Se5d6D--d5", "DBPd5Sd6e5"},
      {"3rk3/4P3/8/8/8/8/8/4K3 w - - 0 1", "exd8=N", "Se7d8DWNd8", "DWPd8Sd8e7DBRd8"},
      {"4k3/8/8/8/8/8/8/4K1N1 w - - 0 1", "Nf3", "Kg1g3f3", "Kf3g3g1"},
      {"4k3/8/8/8/8/8/8/4K1N1 w - - 0 1", "Ne2", "Kg1e1e2", "Ke2e1g1"},
      {"4k3/8/8/3p4/8/2N5/8/4K3 w - - 0 1", "Nxd5", "Kc3c5d5", "Kd5c5c3DBPd5"},
  };
  for (const ScriptCase& c : cases) {
    int side = kWhite;
    Board88 before = BoardFromFen(c.fen, &side);
    MoveRecord move;
    ASSERT_TRUE(LegalMoveFromText(move, c.move, before, side)) << c.move;
    Board88 after = before;
    MakeMove(move, after);
    int mover = side;
    if ((move.flags & kMovePromotion) != 0) mover |= move.flags & kPromotionKindMask;
    EXPECT_EQ(ForwardMoveScript(move, after, mover), c.forward) << c.move;
    EXPECT_EQ(BackwardMoveScript(move, before, mover), c.backward) << c.move;
  }
}

// A board view that records what the scripts do to it.
class FakeView final : public MoveScriptView {
 public:
  explicit FakeView(const Board88& board) : board_(board) {}
  int PieceAt(int square) const override { return board_.sq[square]; }
  void MovePiece(int from, int to, bool backwards, bool animate) override {
    board_.sq[to] = board_.sq[from];
    board_.sq[from] = 0;
    log += "M" + SquareText(from) + SquareText(to) + (backwards ? "b" : "") + (animate ? "a" : "");
  }
  void SetPiece(int square, int piece) override {
    board_.sq[square] = static_cast<std::uint8_t>(piece);
    log += "P" + PieceText(piece) + SquareText(square);
  }
  bool AnimatedFigures() const override { return animated; }
  int VariantType() const override { return variant; }
  void Refresh() override { log += "R"; }

  Board88 board_;
  std::string log;
  bool animated = false;
  int variant = 0;
};

TEST_F(GameTextTest, ScriptsRunOnTheBoardView) {
  Board88 before = BoardFromFen("3rk3/4P3/8/8/8/8/8/4K3 w - - 0 1");
  MoveRecord move;
  ASSERT_TRUE(LegalMoveFromText(move, "exd8=Q", before, kWhite));
  Board88 after = before;
  MakeMove(move, after);

  FakeView view(before);
  SetMoveScriptView(&view);
  std::string script;
  EXPECT_EQ(PlayMoveOnBoardView(&move, &after, kWhite, true, false, &script), 1);
  EXPECT_EQ(script, "Se7d8DWQd8");
  EXPECT_EQ(view.log, "Me7d8PWQd8R");  // a dropped piece is not slid again
  EXPECT_EQ(view.board_, after);

  view.log.clear();
  EXPECT_EQ(PlayMoveOnBoardView(&move, &before, kWhite, false, true, nullptr), 1);
  EXPECT_EQ(view.log, "PWPd8Md8e7baPBRd8R");
  for (int square = 0; square < 128; ++square)
    if (OnBoard(square)) {
      EXPECT_EQ(view.board_.sq[square], before.sq[square]) << square;
    }

  struct RunCase {
    const char* script;
    int result;
    const char* log;
  };
  const RunCase runs[] = {
      {"Sa3a4", 0, ""},                   // nothing on a3
      {"Ke1e2d3", 0, ""},                 // a king is no knight
      {"DXQa1", 0, ""},                   // unknown piece
      {"EabcdGwxyz?D--e1", 1, "P--e1R"},  // ignored commands and characters
  };
  for (const RunCase& r : runs) {
    FakeView fresh(before);
    SetMoveScriptView(&fresh);
    EXPECT_EQ(RunBoardMoveScript(r.script, false, false), r.result) << r.script;
    EXPECT_EQ(fresh.log, r.log) << r.script;
  }
  // Pocket-knight variants jump a knight off the board into the pocket.
  FakeView pocket(BoardFromFen("4k3/8/8/8/8/8/8/1N2K3 w - - 0 1"));
  pocket.variant = 11;
  SetMoveScriptView(&pocket);
  EXPECT_EQ(RunBoardMoveScript("Kb1b0a0", false, false), 1);
  EXPECT_EQ(pocket.log, "P--b1R");
  SetMoveScriptView(nullptr);
  EXPECT_EQ(RunBoardMoveScript("Se1e2", false, false), 0);
  EXPECT_EQ(PlayMoveOnBoardView(nullptr, &before, kWhite, false, false, nullptr), -1);
}

}  // namespace
}  // namespace qv::testing
