// The rules core's game files and texts: the JGN reader and writer with their
// round trip and refusals, the EPD reader, the game-end texts, the move texts
// and the console dump.
#include "drills/tablebase/ccc_game.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "drills/tablebase/ccc_console.h"
#include "drills/tablebase/ccc_move_text.h"
#include "drills/tablebase/tablebase_guard.h"
#include "table_fixtures.h"

namespace qv::tb {
namespace {

namespace fs = std::filesystem;

using test::Ccc;

// Gives a test its own scratch folder and points the reader's position folder at a subfolder of
// it, so the files it writes cannot meet those of another test or of a parallel run. The process
// id separates runs and the test name separates tests within one run.
class CccFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("ccc_game_" + std::to_string(getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that died before TearDown may have left a folder under the same name, as process ids
    // come round again. Old files in it would change which name the reader finds.
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "positions");
    SetCccPositionFolder((folder_ / "positions").string() + "/");
  }
  void TearDown() override {
    // The position folder is a setting of the whole process, not of the fixture. Without this,
    // later tests would look in a folder that the next line deletes.
    SetCccPositionFolder("/CORVID/00POS/");
    fs::remove_all(folder_);
  }
  // Binary mode keeps line ends as given, which the "\r\n" of the EPD test needs. The stream is a
  // temporary, closed at the end of its statement, so the text is on disk before the path is
  // returned. Folders in the name must exist already.
  std::string Write(const std::string& name, const std::string& text) {
    const fs::path path = folder_ / name;
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }
  std::string Path(const std::string& name) const { return (folder_ / name).string(); }

  fs::path folder_;
};

// Turns a refusal into its message, so that tests can compare the whole text. Other exception
// types are let through and fail the test, and "no error" stands for a normal return.
std::string Error(const std::function<void()>& read) {
  try {
    read();
  } catch (const TablebaseFailure& e) {
    return e.what();
  }
  return "no error";
}

// Goes by count, not by current, so moves past the current index are listed too.
std::vector<std::string> GameMoveTexts(const CccGame& game) {
  std::vector<std::string> texts;
  for (int i = 0; i < game.count; ++i)
    texts.push_back(CccMoveText(game.moves[static_cast<std::size_t>(i)]));
  return texts;
}

// The move of the position whose coordinate text is given.
CccMove Find(const CccPosition& p, const std::string& text) {
  CccMoveList moves;
  const int n = CccGenerateMoves(p, moves);
  for (int i = 0; i < n; ++i)
    if (CccMoveText(moves[static_cast<std::size_t>(i)]) == text)
      return moves[static_cast<std::size_t>(i)];
  // This failure does not stop the test: the caller goes on with the move word 0.
  ADD_FAILURE() << text << " is not legal";
  return 0;
}

// Appends moves given as coordinate texts. The start position must be set beforehand. Moves
// already in the game are replayed first, so the new ones are looked up in the position they
// belong to, and current ends up after the last move.
void Play(CccGame& game, const std::vector<std::string>& moves) {
  CccPosition p = game.start;
  for (int i = 0; i < game.count; ++i)
    CccMakeMove(p, game.moves[static_cast<std::size_t>(i)]);
  for (const std::string& text : moves) {
    const CccMove move = Find(p, text);
    game.moves[static_cast<std::size_t>(game.count++)] = move;
    CccMakeMove(p, move);
  }
  game.current = game.count;
}

const char kStart[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";

// The first game has no [posj] and so begins from the initial position. The second brings its own
// board, rank 8 first, then the side to move and four places for castling rights: "w...." is White
// to move with none. Its move words carry numbers, piece letters and a comment between the moves.
const char kTwoGames[] =
    "( a file of two games (with a nested comment) )\n"
    "[game first]\n[annotator A. N. Other]\n e2-e4 e7-e5\n"
    "[game second]\n[remark King and pawn]\n[posj]\n"
    "....k...\n........\n........\n........\n........\n........\n....P...\n....K...  w....\n"
    "001. e2-e4 Ke8-d7\n002. Ke1-d2 (a comment) Kd7-e6\n";

TEST_F(CccFiles, JgnNameSelectsFileAndGame) {
  struct Case {
    std::vector<std::string> files;  // written beside the test, in order
    bool inFolder;                   // in the position folder instead
    std::string name;
    std::string opened;
    std::string title;
  };
  // The part after the slash picks a game by number or by title, and without it the first game is
  // taken. The bare file name is preferred to the one with .JGN when both exist, as the third row
  // shows.
  const Case cases[] = {
      {{"kpk"}, false, "kpk/2", "kpk", "second"},
      {{"kpk.JGN"}, false, "kpk/2", "kpk.JGN", "second"},
      {{"kpk", "kpk.JGN"}, false, "kpk/2", "kpk", "second"},
      {{"kpk.JGN"}, false, "kpk/second", "kpk.JGN", "second"},
      {{"kpk.JGN"}, false, "kpk", "kpk.JGN", "first"},
      {{"kpk"}, true, "kpk/2", "kpk", "second"},
      {{"kpk.JGN"}, true, "kpk/2", "kpk.JGN", "second"},
  };
  for (const Case& c : cases) {
    // Files of the row before must go: a "kpk" left by the first row would be opened in the
    // second, which expects "kpk.JGN".
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "positions");
    for (const std::string& file : c.files)
      Write(c.inFolder ? "positions/" + file : file, kTwoGames);
    // In the folder the name is looked up as given; beside the test by path.
    const std::string name = c.inFolder ? c.name : Path(c.name);
    const std::string opened = Path(c.inFolder ? "positions/" + c.opened : c.opened);
    CccGame game;
    CccJgnRead(name, game);
    SCOPED_TRACE(name);
    const std::string number = c.title == "first" ? "1" : "2";
    // A title holds at most 99 characters, so a long temporary folder cuts the expected text in
    // the same way.
    EXPECT_EQ(game.title, (opened + " / " + number + " (" + c.title + ")").substr(0, 99));
  }
  // With neither file present, the message quotes the name as it was asked for, selector included.
  EXPECT_EQ(Error([&] {
              CccGame game;
              CccJgnRead(Path("none/2"), game);
            }),
            "CccJgnRead: '" + Path("none/2") + "' open failed (from CCC)");
}

TEST_F(CccFiles, JgnGameReadsItsHeaderPositionAndMoves) {
  CccGame game;
  CccJgnReadText(kTwoGames, "two.jgn", "1", game);
  EXPECT_EQ(game.title, "two.jgn / 1 (first)");
  EXPECT_EQ(game.annotator, "A. N. Other");
  EXPECT_EQ(GameMoveTexts(game), (std::vector<std::string>{"e2e4", "e7e5"}));
  EXPECT_EQ(game.current, 2) << "a game from the initial position stands after its moves";

  CccJgnReadText(kTwoGames, "two.jgn", "second", game);
  EXPECT_EQ(game.title, "two.jgn / 2 (second)");
  EXPECT_EQ(game.remark, "King and pawn");
  // The same record was filled from the first game above, so an empty annotator shows that a new
  // read clears the old header.
  EXPECT_EQ(game.annotator, "");
  EXPECT_EQ(game.start.board, Ccc("4k3/8/8/8/8/8/4P3/4K3 w - -").board);
  EXPECT_EQ(GameMoveTexts(game), (std::vector<std::string>{"e2e4", "e8d7", "e1d2", "d7e6"}));
  EXPECT_EQ(game.current, 0) << "a game with its own position stands at its start";

  // A [game] item without a title gets the title NONAME, and the selector finds it by that name.
  CccJgnReadText("[game]\n e2-e4", "x", "NONAME", game);
  EXPECT_EQ(game.title, "x / 1 (NONAME)");
}

TEST(CccJgnMoveWords, MatchTheLegalMoves) {
  // White's pawn on e7 can step to e8 or take the knight on d8, so both kinds of promotion can be
  // spelled from one position.
  const std::string promotion =
      "[game p]\n[posj]\n...n...k\n....P...\n........\n........\n........\n........\n........\n"
      "K.......  w....\n";
  struct Word {
    const char* word;
    const char* move;
  };
  // A promotion without a piece letter becomes a queen. The $ form holds the plain coordinate
  // text. The signs between the squares and a closing + are not held against the move: "e7%e8" is
  // read as the ordinary push.
  const Word words[] = {
      {"e7-e8", "e7e8q"},   {"$e7e8q", "e7e8q"}, {"e7-e8N", "e7e8n"},  {"e7xd8R", "e7d8r"},
      {"Pe7xd8B", "e7d8b"}, {"$e7d8n", "e7d8n"}, {"e7-e8Q+", "e7e8q"}, {"e7%e8", "e7e8q"},
  };
  for (const Word& w : words) {
    CccGame game;
    CccJgnReadText(promotion + w.word, "p", "1", game);
    EXPECT_EQ(GameMoveTexts(game), std::vector<std::string>{w.move}) << w.word;
  }
  // Castling by the side to move; numbers, dots and check marks are no moves.
  const std::string castles =
      "[game c]\n[posj]\nr...k..r\n........\n........\n........\n........\n........\n........\n"
      "R...K..R  wLSls\n001. 0-0 0-0-0+ 002. Ra1-a8+ ..... + Kc8-b8\n";
  CccGame game;
  // After Ra1-a8+ the rook covers b8, so the king cannot go there. That this word is the one
  // refused shows that the numbers, the dots and the lone + before it were passed over. The +
  // after 0-0-0 is accepted although that move gives no check.
  EXPECT_EQ(Error([&] { CccJgnReadText(castles, "c", "1", game); }),
            "JgnLegalMove: bad string [Kc8-b8] (from CCC)");
  // The moves read before the refusal stay in the game.
  EXPECT_EQ(GameMoveTexts(game), (std::vector<std::string>{"e1g1", "e8c8", "a1a8"}));
}

TEST(CccJgnReader, RefusesWhatItCannotRead) {
  const std::string game = "[game g]\n";
  // Eighty characters are one too many both for a bracketed item and for a plain word.
  const std::string longWord(80, 'x');
  struct Case {
    std::string text;
    std::string selector;
    std::string message;
  };
  // The row with [posj] after a move needs a full board of 64 squares with its side and rights, so
  // that the text is cut short nowhere and the late position is what gets refused. In the last row
  // a move without a [game] item before it makes no game, so number 1 does not exist.
  const Case cases[] = {
      {game + "(open (comment) e2-e4", "1", "JgnItemRead: (...) open"},
      {game + "[remark never closed", "1", "JgnItemRead: [...] open"},
      {game + "[" + longWord + "]", "1", "JgnItemRead: [...] too long"},
      {game + longWord, "1", "JgnItemRead: word too long"},
      {game + "[posj] ....k... ........", "1", "JgnChar: unexpected EOF"},
      {game + "e2-e5", "1", "JgnLegalMove: bad string [e2-e5]"},
      {game + "e2-e4 [posj]" + std::string(64, '.') + "w....", "1",
       "CccJgnRead: [posj] after the moves"},
      {game, "2", "CccJgnRead: 2 not found"},
      {game, "other", "CccJgnRead: other not found"},
      {"e2-e4", "1", "CccJgnRead: 1 not found"},
  };
  for (const Case& c : cases) {
    CccGame read;
    EXPECT_EQ(Error([&] { CccJgnReadText(c.text, "f", c.selector, read); }),
              c.message + " (from CCC)")
        << c.text;
  }
  // A long selector is cut to fit the message, which keeps its ending.
  const std::string selector(400, 's');
  const std::string message = Error([&] {
    CccGame read;
    CccJgnReadText(game, "f", selector, read);
  });
  // The whole message is held to 255 characters. The 12 of "CccJgnRead: " and the 11 of " (from
  // CCC)" leave 232 of the selector's 400.
  EXPECT_EQ(message.size(), 255u);
  EXPECT_EQ(message.substr(0, 26), "CccJgnRead: " + selector.substr(0, 14));
  EXPECT_EQ(message.substr(244), " (from CCC)");
  // A header item of 79 characters is still read.
  CccGame read;
  // "remark " and 71 letters make 78 characters, and one bracket brings them to 79.
  EXPECT_EQ(Error([&] {
              CccJgnReadText(game + "[remark " + std::string(71, 'r') + "]", "f", "1", read);
            }),
            "no error");
  EXPECT_EQ(read.remark, std::string(71, 'r'));
}

// A game of `plies` moves that never repeats a position, with a pawn move
// once `pawnDue` plies have gone without one; a capture only when nothing
// else is left.
CccGame QuietGame(const std::string& fen, int plies, int pawnDue) {
  CccGame game;
  CccNewGame(game);
  CccImportFen(fen, game.start);
  CccPosition p = game.start;
  // Positions reached since the last capture or pawn move. Older ones cannot come back and are
  // dropped.
  std::set<std::array<std::uint8_t, kCccCells + 1>> seen;
  // Two positions count as the same when board and side to move agree. The extra byte after the
  // cells holds the side.
  auto key = [](const CccPosition& q) {
    std::array<std::uint8_t, kCccCells + 1> k{};
    std::copy(q.board.begin(), q.board.end(), k.begin());
    k[kCccCells] = q.whiteToMove;
    return k;
  };
  int quiet = 0;
  for (int ply = 0; ply < plies; ++ply) {
    CccMoveList moves;
    const int n = CccGenerateMoves(p, moves);
    CccMove chosen = 0;
    // Each pass is less strict than the one before. The first takes quiet moves of the kind now
    // wanted, the second any quiet move, the third captures as well. With pawnDue at 60, the first
    // pass wants piece moves while quiet is 0 to 59 and pawn moves from 60 on.
    for (int pass = 0; pass < 3 && chosen == 0; ++pass) {
      for (int i = 0; i < n && chosen == 0; ++i) {
        const CccMove m = moves[static_cast<std::size_t>(i)];
        // The target cell of an en passant capture is empty, so its flag has to be tested as well.
        const bool capture = p.board[CccCell(CccTo(m))] != kCccEmpty || (m & kCccEnPassant);
        if (capture && pass < 2) continue;
        // A capture counts as a pawn move here because it too cannot be undone and restarts the
        // count of quiet plies.
        const bool pawn = CccKindOf(p.board[CccCell(CccFrom(m))]) == kCccPawn || capture;
        // First pass: a pawn move when one is due, else a new position.
        if (pass == 0 && pawn != (quiet >= pawnDue)) continue;
        CccPosition next;
        CccMakeMove(p, m, next);
        if (!pawn && seen.count(key(next))) continue;
        CccMoveList replies;
        // A move that leaves no reply is mate or stalemate and would end the game early. Skipping
        // it also means that the final position still has a legal move, which the test of one move
        // too many relies on.
        if (CccGenerateMoves(next, replies) == 0) continue;
        chosen = m;
      }
    }
    EXPECT_NE(chosen, 0u) << "no move at ply " << ply;
    if (chosen == 0) break;
    const bool pawn = CccKindOf(p.board[CccCell(CccFrom(chosen))]) == kCccPawn ||
                      p.board[CccCell(CccTo(chosen))] != kCccEmpty || (chosen & kCccEnPassant);
    if (pawn) seen.clear();
    // Counts plies as the 50-move rule does, from the last capture or pawn move.
    quiet = pawn ? 0 : quiet + 1;
    game.moves[static_cast<std::size_t>(game.count++)] = chosen;
    CccMakeMove(p, chosen);
    seen.insert(key(p));
  }
  game.current = game.count;
  return game;
}

TEST_F(CccFiles, JgnWriteReadsBackTheSameGame) {
  // Castling, en passant, promotion with capture, a game that starts with
  // Black, a current index in the middle.
  CccGame game;
  CccNewGame(game);
  CccImportFen("r3k2r/1P6/8/8/3p4/8/4P3/R3K2R b KQkq -", game.start);
  // The order matters: d4e3 is an en passant capture only straight after e2e4, and b7b8q gives the
  // queen promotion.
  Play(game, {"e8g8", "e2e4", "d4e3", "e1c1", "a8a2", "b7b8q", "g8g7"});
  // An index in the middle makes the writer put the current position between the moves. The
  // comparisons below cover the start and all seven moves, not the index read back.
  game.current = 3;
  const std::string path = Path("out.jgn");
  ASSERT_TRUE(JgnWrite(game, path));
  CccGame back;
  CccJgnRead(path, back);
  EXPECT_EQ(back.title, path + " / 1 (JgnWrite-output)");
  EXPECT_EQ(back.start.board, game.start.board);
  EXPECT_EQ(back.start.castling, game.start.castling);
  EXPECT_EQ(back.start.whiteToMove, game.start.whiteToMove);
  EXPECT_EQ(GameMoveTexts(back), GameMoveTexts(game));

  // The longest game a record holds goes round too, and says so.
  const CccGame full = QuietGame(kStart, kCccGameMoves, 60);
  ASSERT_EQ(full.count, kCccGameMoves);
  // A pawn move falls due after 60 quiet plies, well short of the 100 that make a draw, and mate,
  // stalemate and repetition are avoided, so the full list is what remains to be named.
  EXPECT_EQ(CccGameStateText(full, nullptr), "Movelist full");
  ASSERT_TRUE(JgnWrite(full, path));
  CccJgnRead(path, back);
  EXPECT_EQ(GameMoveTexts(back), GameMoveTexts(full));
  // One move more is refused, not stored past the record's end.
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  // Replays the full game to find a move that is legal after it. An illegal word would be refused
  // for its own sake and would not reach the limit on the count.
  CccPosition last = full.start;
  for (int i = 0; i < full.count; ++i)
    CccMakeMove(last, full.moves[static_cast<std::size_t>(i)]);
  CccMoveList moves;
  ASSERT_GT(CccGenerateMoves(last, moves), 0);
  const std::string more = text.str() + " $" + CccMoveText(moves[0]) + "\n";
  EXPECT_EQ(Error([&] { CccJgnReadText(more, "f", "1", back); }),
            "CccJgnRead: more than 800 moves (from CCC)");
  // The 800 moves before the refusal are kept, and the count did not run past the limit.
  EXPECT_EQ(back.count, kCccGameMoves);

  // A file that cannot be opened is reported by the return value, not by an exception.
  EXPECT_FALSE(JgnWrite(game, Path("no/such/folder/out.jgn")));
}

TEST_F(CccFiles, JgnWriteLaysOutTheFile) {
  CccGame game;
  CccNewGame(game);
  Play(game, {"e2e4", "e7e5", "g1f3"});
  // One move played puts the position after e2-e4 into the expected text.
  game.current = 1;
  ASSERT_TRUE(JgnWrite(game, Path("out.jgn")));
  std::ifstream in(Path("out.jgn"));
  std::stringstream text;
  text << in.rdbuf();
  const std::string start =
      "\n[posj]\n r n b q k b n r\n p p p p p p p p\n . . . . . . . .\n . . . . . . . .\n"
      " . . . . . . . .\n . . . . . . . .\n P P P P P P P P\n R N B Q K B N R   wLSls";
  // The position at the current index, written inside parentheses. The reader passes over
  // comments, so this [posj] is not taken for one after the moves, which it would refuse.
  const std::string afterE4 =
      "\n[posj]\n r n b q k b n r\n p p p p p p p p\n . . . . . . . .\n . . . . . . . .\n"
      " . . . . P . . .\n . . . . . . . .\n P P P P . P P P\n R N B Q K B N R   bLSls";
  // After the inserted position the move number is given again, with dots in place of White's
  // move, so that e7-e5 still reads as Black's first.
  EXPECT_EQ(text.str(), "[game JgnWrite-output]" + start + "\n001.  e2-e4  \n(" + afterE4 +
                            "\n)\n001.  .....    e7-e5  \n002. Ng1-f3  \n\n");
}

TEST_F(CccFiles, EpdReadsTheWantedLine) {
  const std::string path = Write("test.EPD",
                                 "4k3/8/8/8/8/8/4P3/4K3 w - - bm e4 id first\r\n"
                                 "8/8/8/3k4/8/8/8/R3K3 b Q - id second\n"
                                 "4k3/8/8/8/8/8/8/4K3 w - - bm\n"
                                 "4k3/8/8/8/8/8/8/4K3 w - - id\n"
                                 "4k3/8/8/8/8/8/8/4K3 w - - am Kd1\n" +
                                     std::string(300, ' ') + "\n");
  CccGame game;
  CccEpdRead(path, game);
  EXPECT_EQ(game.title, path + " / 1 (first)");
  EXPECT_EQ(game.remark, "bm e4");
  EXPECT_EQ(game.start.board, Ccc("4k3/8/8/8/8/8/4P3/4K3 w - -").board);
  EXPECT_EQ(game.count, 0);

  // The name lacks .EPD, yet the title shows the file that was opened, with its ending.
  CccEpdRead(Path("test/2"), game);
  EXPECT_EQ(game.title, path + " / 2 (second)");
  EXPECT_EQ(game.start.whiteToMove, 0);
  // The first of the four rights is White's castling on the queen side.
  EXPECT_EQ(game.start.castling, (std::array<std::uint8_t, 4>{1, 0, 0, 0}));

  struct Refusal {
    std::string selector;
    std::string message;
  };
  const Refusal refusals[] = {
      {"3", "EpdExtra: missing bm"},
      {"4", "EpdExtra: missing id"},
      {"5", "EpdExtra: bad command [am]"},
      {"6", "CccEpdRead: line [6] longer than 255 characters"},
      {"7", "CccEpdRead: line [7] not found"},
      {"x", "CccEpdRead: line [x] not found"},
  };
  for (const Refusal& r : refusals)
    EXPECT_EQ(Error([&] { CccEpdRead(path + "/" + r.selector, game); }), r.message + " (from CCC)");
  EXPECT_EQ(Error([&] { CccEpdRead(Path("missing"), game); }),
            "CccEpdRead: '" + Path("missing") + "' open failed (from CCC)");
}

TEST(CccGameState, NamesTheEndOfAGame) {
  struct Case {
    const char* fen;
    std::vector<std::string> moves;
    const char* text;  // nullptr while the game goes on
    // Seen from White's side: 1 when White has won, -1 when Black has, 0 for a draw and also while
    // the game goes on.
    int result;
  };
  // Both knights go out and back, so four plies restore the position with the same side to move.
  const std::vector<std::string> shuffle = {"g1f3", "g8f6", "f3g1", "f6g8"};
  std::vector<std::string> eight;
  for (int i = 0; i < 2; ++i)
    eight.insert(eight.end(), shuffle.begin(), shuffle.end());
  // Playing the shuffle twice shows the initial position at plies 0, 4 and 8, three times in all.
  // In the row with e2e3, the initial position occurs twice and the one after the pawn move twice,
  // at plies 5 and 9, so there is no draw. A lone knight or bishop is too little wood, while two
  // knights or a pawn are not.
  const Case cases[] = {
      {kStart, {"f2f3", "e7e5", "g2g4", "d8h4"}, "Checkmate", -1},
      {"7k/5Q2/6K1/8/8/8/8/8 b - -", {}, "Stalemate", 0},
      {"7k/5Q2/6K1/8/8/8/8/8 w - -", {"f7g7"}, "Checkmate", 1},
      {kStart, eight, "Draw 3 x position", 0},
      {kStart,
       {"g1f3", "g8f6", "f3g1", "f6g8", "e2e3", "g8f6", "g1f3", "f6g8", "f3g1"},
       nullptr,
       0},
      {"4k3/8/8/8/8/8/8/3NK3 w - -", {}, "Draw lack of wood", 0},
      {"4k3/8/8/8/8/8/8/2NNK3 w - -", {}, nullptr, 0},
      {"4k3/8/8/8/8/8/8/3BK3 b - -", {"e8e7"}, "Draw lack of wood", 0},
      {"4k3/8/8/8/8/8/4P3/4K3 w - -", {}, nullptr, 0},
  };
  for (const Case& c : cases) {
    CccGame game;
    CccNewGame(game);
    CccImportFen(c.fen, game.start);
    Play(game, c.moves);
    // 7 is no possible result, so a call that left the value unset would show.
    int result = 7;
    const std::optional<std::string> text = CccGameStateText(game, &result);
    SCOPED_TRACE(std::string(c.fen) + " after " + std::to_string(c.moves.size()) + " moves");
    // A null text has to be compared as nullopt: comparing the optional string with a null
    // character pointer would read through that pointer.
    if (c.text)
      EXPECT_EQ(text, c.text);
    else
      EXPECT_EQ(text, std::nullopt);
    EXPECT_EQ(result, c.result);
  }
  // The move count: 100 plies without a capture or a pawn move, not 99.
  CccGame quiet = QuietGame("r3k2r/8/8/8/8/8/8/R3K2R w - -", 100, 1000);
  ASSERT_EQ(quiet.count, 100);
  EXPECT_EQ(CccGameStateText(quiet, nullptr), "Draw 50 moves");
  // Lowering the count alone takes back the last ply. The index current still stands at 100.
  quiet.count = 99;
  EXPECT_EQ(CccGameStateText(quiet, nullptr), std::nullopt);
}

TEST(CccMoveTexts, LongStandardAndDotForms) {
  struct Case {
    const char* fen;
    const char* move;
    const char* longText;
    const char* san;
    const char* dot;
  };
  // The long text is padded to eight characters and the dot form to seven. The dot form is made
  // without the position, so it marks en passant with % and castling with : but shows neither
  // captures nor checks. The standard text names the origin as far as needed: Nbd2 by file, N1d2
  // by rank when the file is shared, Nf3d2 by both when one rival shares the file and another the
  // rank.
  const Case cases[] = {
      {"4k3/8/8/8/8/8/4P3/4K3 w - -", "e2e4", " e2-e4  ", "e4", " e2.e4 "},
      {"4k3/8/8/3p4/4P3/8/8/4K3 w - -", "e4d5", " e4xd5  ", "exd5", " e4.d5 "},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6", "e5d6", " e5xd6  ", "exd6", " e5%d6 "},
      {"3nk3/2P5/8/8/8/8/8/4K3 w - -", "c7d8q", " c7xd8Q+", "cxd8Q+", " c7.d8q"},
      {"4k3/2P5/8/8/8/8/8/4K3 w - -", "c7c8n", " c7-c8N ", "c8N", " c7.c8n"},
      {"r3k3/8/8/8/8/8/8/4K3 b q -", "e8c8", " 0-0-0  ", "0-0-0", " e8:c8 "},
      {"5k2/8/8/8/8/8/8/4K2R w K -", "e1g1", "  0-0 + ", "0-0+", " e1:g1 "},
      {"4k3/8/8/8/8/8/8/1N2KN2 w - -", "b1d2", "Nb1-d2  ", "Nbd2", " b1.d2 "},
      {"4k3/8/8/8/8/5N2/8/4KN2 w - -", "f1d2", "Nf1-d2  ", "N1d2", " f1.d2 "},
      {"4k3/8/8/8/8/1N3N2/8/4KN2 w - -", "f3d2", "Nf3-d2  ", "Nf3d2", " f3.d2 "},
      {"4k3/8/8/8/8/8/8/R4RK1 w - -", "a1d1", "Ra1-d1  ", "Rad1", " a1.d1 "},
      {"4k3/8/8/8/8/8/8/R3K2R w - -", "h1h8", "Rh1-h8+ ", "Rh8+", " h1.h8 "},
  };
  for (const Case& c : cases) {
    const CccPosition p = Ccc(c.fen);
    const CccMove move = Find(p, c.move);
    EXPECT_EQ(CccMoveLongText(move, p), c.longText) << c.fen;
    EXPECT_EQ(CccMoveSan(move, p), c.san) << c.fen;
    EXPECT_EQ(CccMoveDotText(move), c.dot) << c.fen;
  }
  const CccPosition p = Ccc("4k3/8/8/8/8/8/8/4K3 w - -");
  EXPECT_EQ(CccMoveLongText(kCccNullMove, p), "X00X00XX");
  EXPECT_EQ(CccMoveSan(kCccNullMove, p), "...");
  EXPECT_EQ(CccMoveDotText(kCccNullMove), "X00X00X");
  // A word that is no move of the position is refused, not looked up.
  for (const CccMove bad : {CccMoveWord(200, 15), CccMoveWord(15, 99), CccMoveWord(75, 67)}) {
    // Squares run from 1 for a1 to 78 for h8, ten to a rank, so 200 and 99 are off the board. 75
    // is e8, where Black's king stands although White is to move.
    EXPECT_THROW(CccMoveSan(bad, p), TablebaseFailure) << std::hex << bad;
    EXPECT_THROW(CccMoveLongText(bad, p), TablebaseFailure) << std::hex << bad;
  }
}

TEST(CccConsole, DumpsThePositionPlainAndInColour) {
  CccPosition p = Ccc("r3k3/8/8/3pP3/8/8/8/4K2R w Kq d6");
  std::string plain;
  SetCccConsoleColours(false);
  CccDumpPosition(p, [&](std::string_view text) { plain += text; });
  // Rank 8 comes first. Black's piece list stands beside the top rank and White's beside the
  // bottom one, king first in both. Between them are c8 and g1, the castling squares for the
  // rights q and K, and the en passant square d6. The * stands beside the rank of the side to
  // move.
  EXPECT_EQ(plain,
            "\n.ZR -  -  -  ZK -  -  -   .   [ e8 d5 a8 .. .. .. .. .. ]"
            "\n -  -  -  -  -  -  -  -       [ .. .. .. .. .. .. .. .. ]"
            "\n -  -  -  %  -  -  -  -   .."
            "\n -  -  -  ZP WP -  -  -   c8  eps  d6"
            "\n -  -  -  -  -  -  -  -   ..  chk  +0"
            "\n -  -  -  -  -  -  -  -   g1"
            "\n -  -  -  -  -  -  -  -       [ .. .. .. .. .. .. .. .. ]"
            "\n -  -  -  - (WK) -  - .WR  *   [ e1 h1 e5 .. .. .. .. .. ]");
  SetCccConsoleColours(true);
  std::string colour;
  CccDumpPosition(p, [&](std::string_view text) { colour += text; });
  // Background 46 belongs to the dark squares e1 and d6, and 47 to the light square h1. The
  // closing reset keeps a cell's colours from running into the next.
  EXPECT_NE(colour.find("\033[46m\033[37;1m(K)\033[0m"), std::string::npos) << "king to move, e1";
  EXPECT_NE(colour.find("\033[47m\033[37;1m.\u03C0 \033[0m"), std::string::npos) << "rook h1";
  EXPECT_NE(colour.find("\033[46m\033[30m % \033[0m"), std::string::npos) << "ep square d6";
}

TEST(CccConsole, MarksAndTexts) {
  struct Case {
    std::uint32_t word;
    const char* plain;
    const char* colour;
  };
  // Bits 16 to 18 form a number that picks the mark, and 3 and 7 look alike in plain text but
  // differ in colour. Higher bits take over from lower ones: bit 20 wins over bit 19, and bit 22
  // over bit 20. Bit 23 alone gives no mark.
  const Case cases[] = {
      {0, "", ""},
      {1u << 16, "-", "\u00B0"},
      {2u << 16, "=", "\u00BA"},
      {3u << 16, "+", "\u00AA"},
      {7u << 16, "+", "\u207F"},
      {1u << 19, "~", "~"},
      {(1u << 20) | (1u << 19), ":", "\u00AB"},
      {(1u << 22) | (1u << 20), "\"", "\u2248"},
      {1u << 23, "", ""},
  };
  for (const Case& c : cases) {
    SetCccConsoleColours(false);
    EXPECT_EQ(CccEvalMark(c.word), c.plain) << std::hex << c.word;
    SetCccConsoleColours(true);
    EXPECT_EQ(CccEvalMark(c.word), c.colour) << std::hex << c.word;
  }
  const CccPosition p = Ccc("4k3/8/8/8/8/8/4P3/4K3 w - -");
  const CccMove move = Find(p, "e2e4");
  // Colours are still on from the last turn of the loop. The highlighted entry is coloured here
  // and put in parentheses in plain mode below.
  EXPECT_EQ(CccMoveListEntry(&move, p, true), "\033[34m e2-e4  \033[0m");
  EXPECT_EQ(CccCursorToText(3, 12), "\033[3;12H");
  EXPECT_EQ(CccColourText(7), "\033[41;37;1m");
  EXPECT_EQ(CccColourText(8), "");
  SetCccConsoleColours(false);
  // With no move the entry is dots, padded to the same eight characters as a move.
  EXPECT_EQ(CccMoveListEntry(nullptr, p, false), " .....  ");
  EXPECT_EQ(CccMoveListEntry(&move, p, true), "( e2-e4  )");
  // In plain mode the cursor and clearing texts are empty, so no escape sequences reach the
  // output.
  EXPECT_EQ(CccCursorToText(3, 12), "");
  EXPECT_EQ(CccClearLinesText(), "");
  // The switch belongs to the whole process, so colours are left on, as the dump test leaves them
  // too.
  SetCccConsoleColours(true);
}

}  // namespace
}  // namespace qv::tb
