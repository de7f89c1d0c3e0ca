// The book import tool: its arguments, the counts that become weight classes
// under the criteria, pruning, the input book's moves and texts, stopping,
// and, as the oracle for which moves a book of a PGN file holds, polyglot's
// make-book on the same games.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "chess/notation.h"
#include "platform/native_path.h"
#include "polyglot.h"
#include "reference/book_import.h"
#include "reference/opening_book.h"
#include "test_book.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using testing::Line;
using testing::TestBook;

// Gives each test a temporary directory and freshly reset import settings. A test writes its PGN
// file, and sometimes an input book, into that directory, runs the tool through Import with the
// arguments a command line would carry, then loads out.obk through Book and asks ClassOf for the
// class of a line. error_ holds the messages of the latest Import only, and TearDown removes the
// directory with all that the tool wrote.
class ImportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetImportDefaults();
    // mkdtemp replaces the X's in place, so the template has to be a writable array and not a
    // pointer to a literal.
    char name[] = "/tmp/qv-bookimport-XXXXXX";
    dir_ = mkdtemp(name);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  std::string Write(const std::string& name, const std::string& bytes) const {
    // The stream is a temporary, destroyed at the end of this statement, so the bytes are flushed
    // and the file closed before a caller hands the path on. Writing the same name again replaces
    // the old file.
    std::ofstream(Path(name), std::ios::binary) << bytes;
    return Path(name);
  }
  // Games "moves result" as a PGN file.
  std::string Pgn(const std::vector<std::pair<std::string, int>>& games) const {
    // The header's result is fixed, so each moves text must bring its own closing "*". The file
    // name is fixed too: a second call in one test overwrites the first call's games.
    std::string text;
    for (const auto& [moves, times] : games)
      for (int i = 0; i < times; ++i)
        text += "[Event \"t\"]\n[Result \"*\"]\n\n" + moves + "\n\n";
    return Write("games.pgn", text);
  }
  int Import(std::vector<std::string> args, const BookImportHooks& hooks = {}) {
    // The tool expects its program name first, as in argv. args is a copy, so a test's table of
    // cases stays as it was.
    args.insert(args.begin(), "booktool");
    error_.clear();
    return BookToolMain(args, error_, hooks);
  }
  BookSlot Book() {
    BookSlot slot;
    // EXPECT and not ASSERT, because a fatal assertion can only return from a void function. After
    // a failed load the test goes on with the slot as it is.
    EXPECT_TRUE(LoadOpeningBook(slot, Path("out.obk")));
    return slot;
  }
  // The weight class of the line's last move, -1 when the book lacks it.
  static int ClassOf(const BookSlot& slot, const std::string& line) {
    const std::vector<MoveRecord> moves = Line(line);
    int node = -1;
    // A move of class 0 is still in the book, so tests check for presence with "at least 0" and
    // keep -1 for absence.
    if (!BookFindLine(slot, moves.data(), static_cast<int>(moves.size()), node)) return -1;
    return BookWordClass(BookWord(slot, node));
  }

  std::string dir_;
  std::string error_;
};

TEST_F(ImportTest, FrequencyRatiosGiveTheClasses) {
  // Replies are weighed against the most played one: 40/40 gives class 3, 15/40 = 0.375 class 2,
  // 6/40 = 0.15 class 1 and 3/40 = 0.075 class 0. 1.e4 has no rival and gets 3. delzeropref=0
  // keeps the weightless 1...c6, which makes five moves.
  const std::string pgn =
      Pgn({{"1.e4 e5 *", 40}, {"1.e4 c5 *", 15}, {"1.e4 e6 *", 6}, {"1.e4 c6 *", 3}});
  ASSERT_EQ(Import({"command=Import", "pgn=" + pgn, "outbook=" + Path("out.obk"), "color=Both",
                    "depth=2", "delzeropref=0"}),
            kBookToolDone)
      << error_;
  const BookSlot book = Book();
  EXPECT_EQ(book.moveCount, 5u);
  EXPECT_EQ(ClassOf(book, "e2e4"), 3);
  EXPECT_EQ(ClassOf(book, "e2e4 e7e5"), 3);
  EXPECT_EQ(ClassOf(book, "e2e4 c7c5"), 2);
  EXPECT_EQ(ClassOf(book, "e2e4 e7e6"), 1);
  EXPECT_EQ(ClassOf(book, "e2e4 c7c6"), 0);
}

TEST_F(ImportTest, CriterionValues) {
  // Builds a node whose counted games are the sum of the three results, so a row cannot contradict
  // itself. s0 and s1 are raw sums that the criteria turn into averages.
  auto node = [](int side, int white, int black, int others, int s0 = 0, int s1 = 0) {
    ImportNode n;
    n.side = static_cast<std::uint8_t>(side);
    n.counted = static_cast<std::uint32_t>(white + black + others);
    n.whiteWins = static_cast<std::uint32_t>(white);
    n.blackWins = static_cast<std::uint32_t>(black);
    n.others = static_cast<std::uint32_t>(others);
    n.s0 = s0;
    n.s1 = s1;
    return n;
  };
  struct Case {
    const char* what;
    int criterion;
    ImportNode node;
    int minMoves;
    double value;
  };
  // Five won games still give 0 although minMoves is 1, while six games with three wins give 3/6.
  // The frequency minimum is inclusive: two games under a minimum of 3 give 0, three give 3. Wins
  // and losses are seen from the node's side, so 3-1-2 is 1/6 both for Black's wins and for
  // White's losses. The White knight row expects s1 over the games, 30/2 = 15, and the Black
  // gambit row s0, 10/2 = 5.
  const Case cases[] = {
      {"wins over 5 games", kCriterionWins, node(kWhite, 5, 0, 0), 1, 0},
      {"wins over 6 games", kCriterionWins, node(kWhite, 3, 1, 2), 1, 0.5},
      {"Black's wins", kCriterionWins, node(kBlack, 3, 1, 2), 1, 1.0 / 6},
      {"losses", kCriterionLosses, node(kWhite, 3, 1, 2), 1, 1.0 / 6},
      {"draws", kCriterionDraws, node(kWhite, 3, 1, 2), 1, 2.0 / 6},
      {"below the minimum", kCriterionFrequency, node(kWhite, 1, 1, 0), 3, 0},
      {"frequency", kCriterionFrequency, node(kWhite, 1, 1, 1), 3, 3},
      {"long games", kCriterionLongGames, node(kWhite, 1, 1, 0, 80), 1, 40},
      {"short games", kCriterionShortGames, node(kWhite, 1, 1, 0, 80), 1, 10},
      {"low capture", kCriterionLowCapture, node(kBlack, 1, 0, 0, 4), 1, 6},
      {"White's knight moves", kCriterionKnightMoves, node(kWhite, 1, 1, 0, 10, 30), 1, 15},
      {"Black's gambits", kCriterionGambits, node(kBlack, 1, 1, 0, 10, 30), 1, 5},
  };
  for (const Case& c : cases) {
    ImportSettings settings;
    settings.criterion = c.criterion;
    settings.minMoves = c.minMoves;
    EXPECT_DOUBLE_EQ(CriterionValue(c.node, settings), c.value) << c.what;
  }
  // The same ratios that the 40, 15, 6 and 3 games of FrequencyRatiosGiveTheClasses produce. They
  // are samples within the classes, not stated limits.
  EXPECT_EQ(WeightClassOfRatio(1), 3);
  EXPECT_EQ(WeightClassOfRatio(0.375), 2);
  EXPECT_EQ(WeightClassOfRatio(0.15), 1);
  EXPECT_EQ(WeightClassOfRatio(0.075), 0);
}

TEST_F(ImportTest, OneColourWeighsOnlyItsOwnMoves) {
  // 1.d4 has half the games of 1.e4, 2/4 = 0.5, and that is still class 3. Black's replies stay in
  // the book only because DELZEROPREF=0 keeps moves of class 0.
  const std::string pgn = Pgn({{"1.e4 e5 2.Nf3 *", 4}, {"1.d4 d5 *", 2}});
  ASSERT_EQ(Import({"COMMAND=IMPORT", "PGN=" + pgn, "OUTBOOK=" + Path("out.obk"), "COLOR=White",
                    "MINMOVES=1", "DELZEROPREF=0"}),
            kBookToolDone);
  const BookSlot book = Book();
  EXPECT_EQ(ClassOf(book, "e2e4"), 3);
  EXPECT_EQ(ClassOf(book, "d2d4"), 3);
  EXPECT_EQ(ClassOf(book, "e2e4 e7e5 g1f3"), 3);
  EXPECT_EQ(ClassOf(book, "e2e4 e7e5"), 0) << "Black's moves count no games";
  EXPECT_EQ(ClassOf(book, "d2d4 d7d5"), 0);
}

TEST_F(ImportTest, AGameWithAnErrorKeepsTheMovesBeforeIt) {
  // The third ply is the last readable one: e4, e5 and Nf3 are kept, Bc4 after the bad text is
  // not, and the next game is still read, giving 3 + 1 = 4 moves. The run counts as done although
  // error_ is filled, so error_ alone does not signal failure.
  const std::string pgn = Pgn({{"1.e4 e5 2.Nf3 Qxz9 3.Bc4 *", 1}, {"1.d4 *", 1}});
  ASSERT_EQ(Import({"command=import", "pgn=" + pgn, "outbook=" + Path("out.obk"), "color=both",
                    "delzeropref=0"}),
            kBookToolDone);
  EXPECT_NE(error_.find("Error #"), std::string::npos) << error_;
  const BookSlot book = Book();
  EXPECT_EQ(book.moveCount, 4u);
  EXPECT_GE(ClassOf(book, "e2e4 e7e5 g1f3"), 0);
  EXPECT_GE(ClassOf(book, "d2d4"), 0);
}

TEST_F(ImportTest, PruningDropsOnlyTrailingWeightlessSiblings) {
  struct Case {
    std::vector<std::pair<std::string, int>> firsts;  // move, class
    std::vector<std::string> kept;
  };
  // A weightless move is dropped only when no weighted sibling follows it: e2e4 at 0 survives
  // ahead of d2d4 at 2. When all are 0 nothing remains, and the empty book must still load.
  const Case cases[] = {
      {{{"e2e4", 2}, {"d2d4", 0}, {"c2c4", 0}}, {"e2e4"}},
      {{{"e2e4", 0}, {"d2d4", 2}}, {"e2e4", "d2d4"}},
      {{{"e2e4", 0}, {"d2d4", 0}}, {}},
  };
  // With no games to count, the classes come from the input book alone. DELZEROPREF is left out
  // below, so this tests pruning as the default.
  const std::string pgn = Write("empty.pgn", "");
  for (const Case& c : cases) {
    TestBook input;
    for (const auto& [move, weight] : c.firsts)
      input.Add(move, weight);
    const std::string in = Write("in.obk", input.Bytes());
    ASSERT_EQ(
        Import({"COMMAND=Import", "INBOOK=" + in, "PGN=" + pgn, "OUTBOOK=" + Path("out.obk")}),
        kBookToolDone)
        << error_;
    const BookSlot book = Book();
    ASSERT_EQ(book.moveCount, c.kept.size());
    for (const std::string& move : c.kept)
      EXPECT_GE(ClassOf(book, move), 0) << move;
  }
}

TEST_F(ImportTest, TheInputBooksMovesClassesAndTextsAreCarried) {
  TestBook input;
  TestBook::Node& e4 = input.Add("e2e4", 2);
  e4.name = "king's pawn";
  e4.eco = "B00";
  // Longer than a single byte can count, so a length cut to 8 bits would show up as a shortened
  // comment.
  input.Add("e2e4 c7c5", 1).comment = std::string(300, 's');
  input.Add("d2d4", 0).name = "queen's pawn";
  const std::string in = Write("in.obk", input.Bytes());
  const std::string pgn = Pgn({{"1.e4 e5 *", 1}});
  ASSERT_EQ(Import({"command=Import", "inbook=" + in, "pgn=" + pgn, "outbook=" + Path("out.obk"),
                    "color=Both", "minmoves=5", "delzeropref=0"}),
            kBookToolDone)
      << error_;
  BookSlot book = Book();
  EXPECT_EQ(book.moveCount, 4u);
  std::vector<MoveRecord> moves = Line("e2e4 c7c5");
  BookLineTexts texts;
  int node = -1;
  // The comment sits on 1...c5 but the name and ECO code on 1.e4, so the lookup has to gather
  // texts along the whole line. Names come back with a capital first letter.
  ASSERT_TRUE(BookFindLine(book, moves.data(), 2, node, &texts));
  EXPECT_EQ(texts.comment, std::string(300, 's'));
  EXPECT_EQ(texts.name, "King's pawn");
  EXPECT_EQ(texts.eco, "B00");
  moves = Line("d2d4");
  ASSERT_TRUE(BookFindLine(book, moves.data(), 1, node, &texts));
  EXPECT_EQ(texts.name, "Queen's pawn");
  // Below the minimum the imported move and the book's own keep their classes.
  EXPECT_EQ(ClassOf(book, "e2e4"), 2);
  EXPECT_EQ(ClassOf(book, "e2e4 e7e5"), 0);
}

TEST_F(ImportTest, ArgumentsAndFailures) {
  const std::string pgn = Pgn({{"1.e4 *", 1}});
  const std::string out = "OUTBOOK=" + Path("out.obk");
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int result;
  };
  // Each row must leave no out.obk behind, even the first, which reports success because without a
  // command there is nothing to do. "XPGN=" checks that a keyword counts only at the start of an
  // argument.
  const std::vector<Case> cases = {
      {"no command: nothing runs", {"PGN=" + pgn, out}, kBookToolDone},
      {"an unknown keyword", {"COMMAND=Import", "PGN=" + pgn, out, "SPEED=9"}, kBookToolFailed},
      {"a keyword inside an argument", {"COMMAND=Import", "XPGN=" + pgn, out}, kBookToolFailed},
      {"an unknown colour", {"COMMAND=Import", "PGN=" + pgn, out, "COLOR=Purple"}, kBookToolFailed},
      {"an unknown criterion",
       {"COMMAND=Import", "PGN=" + pgn, out, "CRITERIA=Luck"},
       kBookToolFailed},
      {"a depth that is no number",
       {"COMMAND=Import", "PGN=" + pgn, out, "DEPTH=ten"},
       kBookToolFailed},
      {"another command", {"COMMAND=Export", "PGN=" + pgn, out}, kBookToolFailed},
      {"no PGN file", {"COMMAND=Import", "PGN=" + Path("none.pgn"), out}, kBookToolNoPgn},
      {"no input book",
       {"COMMAND=Import", "INBOOK=" + Path("none.obk"), "PGN=" + pgn, out},
       kBookToolFailed},
      {"an output that cannot be written",
       {"COMMAND=Import", "PGN=" + pgn, "OUTBOOK=" + Path("no/such/book.obk")},
       kBookToolFailed},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Import(c.args), c.result) << c.what;
    EXPECT_FALSE(fs::exists(Path("out.obk"))) << c.what;
    if (c.result != kBookToolDone) {
      EXPECT_FALSE(error_.empty()) << c.what;
    }
  }
  EXPECT_EQ(Import({"COMMAND=Import", "INBOOK=" + Path("none.obk"), "PGN=" + pgn, out}),
            kBookToolFailed);
  EXPECT_NE(error_.find("Unable to load book data file"), std::string::npos);
  // Names and keywords in any case; criteria by their names.
  EXPECT_EQ(Import({"command=import", "pgn=" + pgn, "outbook=" + Path("out.obk"),
                    "criteria=knight moves", "color=WHITE"}),
            kBookToolDone)
      << error_;
  EXPECT_TRUE(fs::exists(Path("out.obk")));
}

TEST_F(ImportTest, AStopEndsTheImportWithoutWritingTheBook) {
  const std::string pgn = Pgn({{"1.e4 e5 *", 30}});
  std::atomic<bool> stop{false};
  BookImportHooks hooks;
  hooks.stop = &stop;
  int calls = 0;
  // Progress arrives only at multiples of ten games. Setting the flag in the second call must
  // prevent a third, which the count of calls checks afterwards.
  hooks.progress = [&](int done, int total) {
    EXPECT_EQ(total, 30);
    EXPECT_EQ(done % 10, 0);
    if (++calls == 2) stop = true;
  };
  EXPECT_EQ(Import({"COMMAND=Import", "PGN=" + pgn, "OUTBOOK=" + Path("out.obk")}, hooks),
            kBookToolFailed);
  EXPECT_EQ(error_, "PGN Import Cancelled");
  EXPECT_EQ(calls, 2);
  EXPECT_FALSE(fs::exists(Path("out.obk")));
}

TEST_F(ImportTest, StatisticsOfManyLongGamesDoNotWrapAround) {
  // 300 games of 120 plies through 1.Nf3 (36,000 plies in all, beyond what a
  // 16-bit sum holds) against 3 short games through 1.e4.
  std::string knights;
  // The knights go out on odd moves and back on even ones, so the game stays legal at any length:
  // 60 moves of two plies make 120.
  for (int move = 1; move <= 60; ++move)
    knights += std::to_string(move) + (move % 2 == 1 ? ".Nf3 Nf6 " : ".Ng1 Ng8 ");
  const std::string pgn = Pgn({{knights + "*", 300}, {"1.e4 e5 *", 3}});
  // DEPTH=2 limits the moves stored, not the length measured: the averages are 120 plies against
  // 2, a ratio of about 0.017, hence class 0 for 1.e4. A signed 16-bit sum would turn 36,000 into
  // -29,536 and make the long games lose.
  ASSERT_EQ(Import({"COMMAND=Import", "PGN=" + pgn, "OUTBOOK=" + Path("out.obk"), "COLOR=Both",
                    "CRITERIA=Long Games", "DEPTH=2", "DELZEROPREF=0"}),
            kBookToolDone)
      << error_;
  const BookSlot book = Book();
  EXPECT_EQ(ClassOf(book, "g1f3"), 3);
  EXPECT_EQ(ClassOf(book, "e2e4"), 0);
}

// --- polyglot as the oracle ---

// Seeded games that share their openings: each move is one of the first
// three legal moves, so that many positions are reached by several games.
std::string RandomGames(int games, int plies, unsigned seed) {
  // The standard fixes mt19937's output for a given seed, and the plain remainder below keeps the
  // choice independent of the library, which a standard distribution would not.
  std::mt19937 random(seed);
  std::string text;
  for (int g = 0; g < games; ++g) {
    Board88 board;
    SetInitialPosition(board);
    int side = kWhite;
    text += "[Event \"g" + std::to_string(g) + "\"]\n[White \"a\"]\n[Black \"b\"]\n" +
            "[Result \"1/2-1/2\"]\n\n";
    for (int ply = 0; ply < plies; ++ply) {
      MoveList legal;
      GenerateLegalMoves(board, legal, side);
      if (legal.count == 0) break;
      MoveRecord move = legal[static_cast<int>(random() % std::min<unsigned>(legal.count, 3))];
      // The text must be made before MakeMove, because it depends on the position the move is
      // played from.
      std::string san = MoveToText(board, move, side, kStyleAlgebraic);
      // Cuts the en passant mark and whatever follows it. " ep" is tried before "ep" so that the
      // space goes too.
      for (const char* mark : {" ep", "ep", " e.p."})
        if (const auto at = san.find(mark); at != std::string::npos) san.erase(at);
      if (side == kWhite) text += std::to_string(ply / 2 + 1) + ".";
      text += san + " ";
      MakeMove(move, board);
      side = OtherSide(side);
    }
    text += "1/2-1/2\n\n";
  }
  return text;
}

TEST_F(ImportTest, EveryMovePolyglotKeepsIsInOurBook) {
  const char* polyglot = QV_GAMES_DIR "/polyglot";
  if (access(polyglot, X_OK) != 0) GTEST_SKIP() << "polyglot is not installed";
  const std::string pgn = Write("peer.pgn", RandomGames(300, 30, 11));
  const std::string bin = Path("peer.bin");
  // The 20 plies here match DEPTH=20 in the import below. The comparison runs one way: our book
  // may hold moves that polyglot leaves out.
  const std::string command = std::string(polyglot) + " make-book -pgn " + pgn + " -bin " + bin +
                              " -max-ply 20 > " + Path("polyglot.log") + " 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::string bytes;
  ASSERT_TRUE(ReadWholeFile(bin, bytes));
  std::size_t trailing = 0;
  const std::vector<books::PolyglotEntry> entries = books::ParsePolyglotEntries(bytes, trailing);
  // Guards against a nearly empty polyglot book, with which the loop at the end would pass while
  // checking almost nothing.
  ASSERT_GT(entries.size(), 20u);

  ASSERT_EQ(Import({"COMMAND=Import", "PGN=" + pgn, "OUTBOOK=" + Path("out.obk"), "COLOR=Both",
                    "DEPTH=20", "DELZEROPREF=0"}),
            kBookToolDone)
      << error_;
  const BookSlot book = Book();
  // Every position of our book by its polyglot key, with the moves we hold there.
  std::map<std::uint64_t, std::set<std::pair<int, int>>> ours;
  struct Frame {
    int node;
    Board88 board;
    int side;
  };
  Board88 start;
  SetInitialPosition(start);
  // Walks the book with a stack of its own. Each frame holds the position before its node's move,
  // starting with node 0, and a negative node ends a branch.
  std::vector<Frame> pending{{0, start, kWhite}};
  while (!pending.empty()) {
    const Frame frame = pending.back();
    pending.pop_back();
    if (frame.node < 0) continue;
    const std::uint16_t word = BookWord(book, frame.node);
    MoveRecord move;
    ASSERT_TRUE(BookWordToMove(frame.board, frame.side, word, move));
    ours[books::PolyglotKey(frame.board, frame.side)].insert({move.from, move.to});
    // A sibling is another choice in the same position, so it takes the board unchanged and the
    // same side, while the child below takes the board after the move and the other side.
    pending.push_back({BookNextSibling(book, frame.node), frame.board, frame.side});
    Board88 after = frame.board;
    MakeMove(move, after);
    pending.push_back({BookFirstChild(word, frame.node), after, OtherSide(frame.side)});
  }
  // Polyglot's entries are keyed by position; ours must know each of its
  // positions and hold each of its moves there.
  int checked = 0;
  for (const books::PolyglotEntry& entry : entries) {
    const auto found = ours.find(entry.key);
    ASSERT_NE(found, ours.end()) << std::hex << entry.key;
    // Polyglot's move: to in bits 0-5, from in 6-11, a1 = 0; castling as the
    // king taking its rook.
    int from = BoardSquareOfBookSquare((entry.move >> 6) & 63);
    int to = BoardSquareOfBookSquare(entry.move & 63);
    // Board squares are 16 apart per rank, so the remainder is the file: 7 for h, 0 for a. e1h1
    // becomes e1g1 and e1a1 becomes e1c1. The move is looked up as it stands first, since a rook
    // or queen on e1 may really go to h1.
    if ((from == kSquareE1 || from == kSquareE8) && (to % 16 == 7 || to % 16 == 0) &&
        !found->second.count({from, to}))
      to = from + (to % 16 == 7 ? 2 : -2);
    EXPECT_TRUE(found->second.count({from, to})) << std::hex << entry.key << " " << entry.move;
    ++checked;
  }
  EXPECT_EQ(checked, static_cast<int>(entries.size()));
}

}  // namespace
}  // namespace qv
