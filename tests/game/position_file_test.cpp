// Position files: the board text and its errors, the board sanity check, the
// move number written with a FEN, and reading a file back.
#include "game/position_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "app/text_table.h"
#include "chess/language.h"
#include "game/game_text.h"
#include "game_fixture.h"

namespace qv::testing {
namespace {

// Checks the code that writes a chess position as an eight-line board text or a FEN line, reads
// either back and judges whether the board is possible. The fixture gives each test its own
// temporary folder. Some tests work on strings and boards in memory, while the last two go through
// real files in that folder. Piece letters follow the notation language, which is state shared by
// the whole process, so tests that switch it rely on teardown to put English back. Messages shown
// to the user collect in boxes_, which the file tests compare with the expected texts.
class PositionFileTest : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    // mkdtemp replaces the six X characters in place, so the pattern has to be a writable array
    // and not a pointer to a literal.
    char pattern[] = "/tmp/qv-position-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
  }
  void TearDown() override {
    // Without this reset, the next test would build its board text with the letters of the last
    // language set here.
    SetNotationLanguage(kEnglish);
    std::system(("rm -rf '" + root_ + "'").c_str());
    GameFixture::TearDown();
  }
  std::string WriteFile(const std::string& name, const std::string& bytes) {
    const std::string path = root_ + "/" + name;
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the path is returned. Binary mode keeps "\r\n" and "\n" exactly as given.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  std::string root_;
};

// The letters are those of the language in force at the call. The tests that patch W, K or Q into
// this text count on English.
std::string InitialBoardText() {
  Board88 board;
  SetInitialPosition(board);
  return BoardTextDump(board);
}

TEST_F(PositionFileTest, BoardTextReadsBackInEveryLanguage) {
  Board88 start;
  SetInitialPosition(start);
  for (int language = 0; language < kLanguageCount; ++language) {
    // Dutch writes knights and pawns with one letter; its boards cannot read back.
    if (language == kDutch) continue;
    SetNotationLanguage(language);
    const std::string text = BoardTextDump(start);
    Board88 read;
    const BoardTextError error = ReadBoardText(text, read);
    EXPECT_EQ(error.reason, 0) << "language " << language << "\n" << text;
    // The array is indexed in 0x88 style: of the 128 indices only 64 are squares, so the others
    // are skipped here and the king and castling entries are checked on their own below.
    for (int square = 0; square < 128; ++square) {
      if (OnBoard(square)) {
        EXPECT_EQ(read.sq[square], start.sq[square]) << square;
      }
    }
    EXPECT_EQ(read.sq[kWhiteKingIndex], kSquareE1);
    EXPECT_EQ(read.sq[kCastlingIndex], 15);
  }
  // A board written in English reads under another language too.
  SetNotationLanguage(kEnglish);
  const std::string english = BoardTextDump(start);
  SetNotationLanguage(kGerman);
  Board88 read;
  EXPECT_EQ(ReadBoardText(english, read).reason, 0);
  EXPECT_EQ(read.sq[kSquareE1], kWhite | kKing);
}

TEST_F(PositionFileTest, BoardTextLineEndsAndErrors) {
  const std::string good = InitialBoardText();
  // Unix line ends read as well.
  std::string unix = good;
  // Erases just the "\r" of each pair, which shortens every line from 34 characters to 33, so the
  // reader cannot depend on a fixed line length.
  for (std::size_t at; (at = unix.find("\r\n")) != std::string::npos;)
    unix.erase(at, 1);
  Board88 board;
  EXPECT_EQ(ReadBoardText(unix, board).reason, 0);

  // Each case changes the start position's text at (line, column).
  struct Case {
    // Lines count from 1 and columns from 0. A square takes four characters, colour first and
    // piece second, so column 9 is the piece place of the c-file (2 * 4 + 1).
    const char* name;
    int line;
    int column;
    const char* with;
    int reason;
  };
  const Case cases[] = {
      {"character outside the set", 3, 9, "X", 325},
      {"colour letter in the piece place", 2, 1, "W", 329},
      {"piece letter in the colour place", 4, 0, "K", 328},
      {"colour without piece", 5, 4, "W-", 330},
      {"piece without colour", 1, 4, "-", 330},
      {"text after the squares", 6, 31, "Q", 326},
  };
  for (const Case& c : cases) {
    std::string text = good;
    const std::size_t at = static_cast<std::size_t>(c.line - 1) * 34 + c.column;
    text.replace(at, std::string(c.with).size(), c.with);
    Board88 b;
    const BoardTextError error = ReadBoardText(text, b);
    EXPECT_EQ(error.reason, c.reason) << c.name;
    EXPECT_EQ(error.line, c.line) << c.name;
  }
  // Too short for the lines still to come.
  Board88 b;
  const BoardTextError shortText = ReadBoardText(good.substr(0, 34 * 7 + 20), b);
  EXPECT_EQ(shortText.reason, 327);
  EXPECT_EQ(shortText.line, 6);
  EXPECT_EQ(BoardTextErrorMessage({325, 3}),
            "Error on line number: 3.\r\nIllegal character in file.");
}

TEST_F(PositionFileTest, SanityFlagsAndMessage) {
  struct Case {
    const char* fen;
    std::uint32_t flags;
  };
  const Case cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0},
      {"4k2P/8/8/8/8/8/8/4K3 w - - 0 1", kSanityPawnOnRank8},
      {"4k3/8/8/8/8/8/8/p3K3 w - - 0 1", kSanityPawnOnRank1},
      {"4k3/8/8/8/8/8/8/K3K3 w - - 0 1", kSanityWhiteKings},
      {"8/8/8/8/8/8/8/4K3 w - - 0 1", kSanityBlackKings},
      {"4k3/8/8/8/P7/PPPPPPPP/8/4K3 w - - 0 1", kSanityWhitePawns | kSanityWhitePromoted},
      {"4k3/8/8/8/8/QQ6/PPPPPPPP/4K3 w - - 0 1", kSanityWhitePromoted},
      {"4k3/8/8/8/8/8/PPPPPP2/QQRRRBBK w - - 0 1", 0},  // two promotions, two pawns gone
      {"qqqqkqqq/pppppppp/n7/8/8/8/8/4K3 w - - 0 1", kSanityBlackPieces | kSanityBlackPromoted},
  };
  for (const Case& c : cases) {
    // The flags must match exactly, so each row also shows that no other check fires. The ninth
    // white pawn raises the promotion flag along with the pawn flag, and the last row has 17 black
    // men.
    EXPECT_EQ(CheckBoardSanity(BoardFromFen(c.fen)), c.flags) << c.fen;
  }
  const std::string message = BoardSanityMessage(kSanityWhiteKings);
  EXPECT_EQ(message, "Illegal board description.\r\n" + LoadText(338) + "\r\n");
  // Lines from flag 0x20 on stop once the message has grown long.
  const std::string all = BoardSanityMessage(0x3FF);
  EXPECT_NE(all.find(LoadText(340)), std::string::npos);
  EXPECT_EQ(all.find(LoadText(341)), std::string::npos);
  EXPECT_EQ(all.find(LoadText(345)), std::string::npos);
}

TEST_F(PositionFileTest, MoveNumberCountsFromTheStartNumber) {
  struct Case {
    // The expected number is start + plies / 2 with White starting and start + (plies + 1) / 2
    // with Black starting, rounded down. From move 10 with Black to move, three plies give 10 + 4
    // / 2 = 12. A start number of 0 counts as 1.
    int start, plies, startSide, expected;
  };
  const Case cases[] = {
      {1, 0, kWhite, 1},   {1, 1, kWhite, 1},   {1, 2, kWhite, 2},   {1, 3, kWhite, 2},
      {10, 0, kBlack, 10}, {10, 1, kBlack, 11}, {10, 2, kBlack, 11}, {10, 3, kBlack, 12},
      {25, 4, kWhite, 27}, {0, 0, kWhite, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PositionMoveNumber(c.start, c.plies, c.startSide), c.expected)
        << c.start << " " << c.plies << " " << c.startSide;
  }
}

TEST_F(PositionFileTest, WrittenFilesReadBack) {
  // A game set up with Black to move at move 10, one move played.
  GameRecord* game = NewGame(kPlainGame, "4k3/8/8/8/8/8/4P3/4K3 b - - 0 10");
  Add(game, "Kd7");
  const std::string fenPath = root_ + "/pos.txt";
  ASSERT_EQ(WritePositionFile(fenPath, game, game->board, kPositionFenText), 0);
  std::ifstream in(fenPath, std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  std::string fen((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Black's king move completes move 10, so the file names White to move at move 11.
  EXPECT_EQ(fen, "8/3k4/8/8/8/8/4P3/4K3 w - - 0 11");

  Board88 board;
  int side = 0, number = 0;
  // Success is 1 for the reader but 0 for the writer, whose failures are nonzero codes such as 303
  // below.
  ASSERT_EQ(ReadPositionFile(fenPath, board, kPositionFenText, side, number), 1);
  EXPECT_EQ(side, kWhite);
  EXPECT_EQ(number, 11);
  // SquareOf takes the row counted from the eighth rank and then the file, both from 0, so (1, 3)
  // is d7.
  EXPECT_EQ(board.sq[SquareOf(1, 3)], kBlack | kKing);

  // Under German letters the board text reads back too.
  SetNotationLanguage(kGerman);
  const std::string boardPath = root_ + "/board.txt";
  ASSERT_EQ(WritePositionFile(boardPath, game, game->board, kPositionBoardText), 0);
  Board88 fromText;
  ASSERT_EQ(ReadPositionFile(boardPath, fromText, kPositionBoardText, side, number), 1);
  for (int square = 0; square < 128; ++square) {
    if (OnBoard(square)) {
      EXPECT_EQ(fromText.sq[square], game->board.sq[square]) << square;
    }
  }
  // A folder that does not exist makes the write fail with a code alone; the check after it shows
  // that no message box appears.
  EXPECT_EQ(WritePositionFile(root_ + "/no/such/folder.txt", game, game->board, 10), 303);
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(PositionFileTest, UnreadableFilesAreRefusedWithTheirMessage) {
  // This is the untouched start position; both broken texts below are copies of it.
  const std::string twoKings = InitialBoardText();
  std::string bad = twoKings;
  bad[7 * 34 + 4 * 3] = 'W';  // d1: the queen becomes a second white king
  bad[7 * 34 + 4 * 3 + 1] = 'K';
  std::string illegal = twoKings;
  // Row index 2 is the third line of the text, hence "line number: 3" in the expected message.
  illegal[2 * 34 + 9] = 'X';
  struct Case {
    std::string path;
    int kind;
    std::vector<std::string> messages;
  };
  const std::string missing = root_ + "/missing.txt";
  const std::string tiny = WriteFile("tiny.txt", "abc");
  const std::string huge = WriteFile("huge.txt", std::string(2048, '-'));
  const std::string kings = WriteFile("kings.txt", bad);
  const std::string chars = WriteFile("chars.txt", illegal);
  const std::string fen = WriteFile("fen.txt", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNX w\r\n");
  const std::string fenKings = WriteFile("fenkings.txt", "4k3/8/8/8/8/8/8/K3K3 b - - 0 1\n");
  const std::string fenShort = WriteFile("fenshort.txt", "rnbqkbnr/8/8/8/4pkp\n");
  // Kind 10 rows are read as board text and kind 11 rows as FEN. A bad character in a board text
  // brings two messages, first the line and reason and then a closing one, while a malformed FEN
  // brings one that names the file.
  const Case cases[] = {
      {missing, 10, {"Unable to open the file " + missing + "."}},
      {tiny, 10, {LoadText(308) + " " + tiny + "."}},
      {huge, 10, {LoadText(308) + " " + huge + "."}},
      {kings, 10, {BoardSanityMessage(kSanityWhiteKings)}},
      {chars, 10, {"Error on line number: 3.\r\n" + LoadText(325), LoadText(351)}},
      {fen, 11, {LoadText(308) + " " + fen + "."}},
      {fenKings, 11, {BoardSanityMessage(kSanityWhiteKings)}},
      {fenShort, 11, {LoadText(308) + " " + fenShort + "."}},
  };
  for (const Case& c : cases) {
    // Messages pile up across reads, and the whole list is compared below, so each case has to
    // start from an empty one.
    boxes_.clear();
    Board88 board;
    int side = 0, number = 0;
    EXPECT_EQ(ReadPositionFile(c.path, board, c.kind, side, number), 0) << c.path;
    EXPECT_EQ(boxes_, c.messages) << c.path;
  }
}

}  // namespace
}  // namespace qv::testing
