// The key template the build makes for new databases: a whole breadth-first
// tree of the key's size, every child its parent's position after its move
// (checked with the database's own replay and the chess core's notation),
// and every position of the ECO lines in it, named by its line; and the
// empty default database made from it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "chess/board.h"
#include "chess/move_text.h"
#include "chess/notation.h"
#include "database/engine/database.h"
#include "database/engine/key_files.h"
#include "database/engine/moves.h"
#include "database/engine/records.h"
#include "eco_lines.h"
#include "key_template.h"

namespace qv::dbkey {
namespace {

namespace fs = std::filesystem;
using namespace qv::db;

std::string ReadWhole(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

class KeyTemplate : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    bytes_ =
        new std::string(ReadWhole(fs::path(QV_PROGRAM_DIR) / "Data" / "tdata" / "Newbase.dat"));
  }
  static void TearDownTestSuite() {
    delete bytes_;
    bytes_ = nullptr;
  }

  static const std::uint8_t* At(std::size_t offset) {
    return reinterpret_cast<const std::uint8_t*>(bytes_->data()) + offset;
  }
  static KeyNode Node(std::uint32_t n) {
    KeyNode node;
    LoadKeyNode(At(n * kKeyNodeSize), node);
    return node;
  }
  static KeyMove Move(std::uint32_t n) {
    KeyMove move;
    LoadKeyMove(At(kTemplateMoveOffset + n * kKeyMoveSize), move);
    return move;
  }
  static PositionRecord Position(std::uint32_t n) {
    PositionRecord position;
    LoadPosition(At(kTemplatePositionOffset + n * kPositionRecordSize), position);
    return position;
  }

  static std::string* bytes_;
};
std::string* KeyTemplate::bytes_ = nullptr;

// The board of a position record, for the chess core.
Board88 BoardOf(const PositionRecord& record) {
  Board88 board;
  ClearBoard(board);
  for (int q = 0; q < 64; ++q) {
    const int code = record.squares[std::size_t(q)];
    if (code == 0) continue;
    board[SquareTo88(q)] = std::uint8_t(code >= 9 ? (kWhite | (14 - code)) : (kBlack | (6 - code)));
  }
  // The king squares first: that call also resets en passant and castling.
  UpdateKingSquares(board);
  board[kDoubleStepIndex] =
      record.enPassant == kNoEnPassant ? kNoSquare : std::uint8_t(SquareTo88(record.enPassant));
  board[kCastlingIndex] = std::uint8_t(
      (record.whiteKingSide ? kWhiteKingSide : 0) | (record.whiteQueenSide ? kWhiteQueenSide : 0) |
      (record.blackKingSide ? kBlackKingSide : 0) | (record.blackQueenSide ? kBlackQueenSide : 0));
  return board;
}

TEST_F(KeyTemplate, IsAWholeBreadthFirstTreeWithItsPartsAtTheirOffsets) {
  ASSERT_EQ(bytes_->size(), kTemplateSize);
  EXPECT_EQ(kTemplateMoveOffset, 2578422u);
  EXPECT_EQ(kTemplatePositionOffset, 2628651u);
  EXPECT_EQ(Position(0), InitialPositionRecord());
  EXPECT_FALSE(Move(0).IsMove());

  // Breadth-first: the children of node 0, then those of node 1, ... follow
  // one another, so the next unlisted node is always the next first child.
  std::uint32_t next = 1;
  std::vector<std::uint32_t> below(kKeyNodeCount, 0);
  for (std::uint32_t n = 0; n < kKeyNodeCount; ++n) {
    const KeyNode node = Node(n);
    ASSERT_EQ(node.id, n);
    if (node.childCount > 0) {
      ASSERT_EQ(node.firstChild, next) << n;
      next += node.childCount;
    }
    for (std::uint32_t c = node.firstChild; c < node.firstChild + node.childCount; ++c)
      ASSERT_EQ(Node(c).parent, n) << c;
    if (n > 0) {
      EXPECT_TRUE(Move(n).IsMove()) << n;
      EXPECT_LT(node.parent, n);
    }
    EXPECT_EQ(node.gamesThrough + node.gamesEnding + node.whiteWins + node.draws + node.blackWins +
                  node.whiteAverage + node.blackAverage + node.reserved,
              0u)
        << n;
  }
  EXPECT_EQ(next, kKeyNodeCount);
  // Subkeys count the whole subtree: children are numbered after parents.
  for (std::uint32_t n = kKeyNodeCount; n-- > 1;)
    below[Node(n).parent] += below[n] + 1;
  for (std::uint32_t n = 0; n < kKeyNodeCount; ++n)
    ASSERT_EQ(Node(n).allSubkeys, below[n]) << n;
}

TEST_F(KeyTemplate, EveryChildIsItsParentAfterItsMoveInPlacementAndNotation) {
  ASSERT_EQ(bytes_->size(), kTemplateSize);
  const KeyPositionIndex index =
      KeyPositionIndex::FromBytes(std::string_view(*bytes_).substr(kTemplatePositionOffset));
  ASSERT_FALSE(index.Empty());
  for (std::uint32_t n = 1; n < kKeyNodeCount; ++n) {
    const std::uint32_t parent = Node(n).parent;
    const KeyMove key = Move(n);
    const PositionRecord before = Position(parent);
    const PositionRecord after = Position(n);
    ASSERT_NE(before.side, after.side) << n;

    // The database's replay: the key's pieces 4 queen .. 1 knight are the
    // move word's promotion 0 .. 3.
    const int piece = key.word >> 13;
    const bool promotion = (key.flags & 1) == 0 && ((key.flags >> 2) & 3) == 3;
    PositionRecord replayed = before;
    DbPlayMove(replayed, MakeMoveWord(key.From(), key.To(), promotion ? 4 - piece : 0),
               before.side != 0);
    ASSERT_EQ(replayed.squares, after.squares) << n;

    // The chess core's notation of the same move where the parent stands.
    Board88 board = BoardOf(before);
    const int side = before.side ? kWhite : kBlack;
    MoveList legal;
    GenerateLegalMoves(board, legal, side);
    const MoveRecord* move = nullptr;
    for (const MoveRecord& m : legal) {
      if (SquareFrom88(m.from) != key.From() || SquareFrom88(m.to) != key.To()) continue;
      if ((m.flags & kMovePromotion) && (m.flags & kPromotionKindMask) != 5 - piece) continue;
      move = &m;
    }
    ASSERT_NE(move, nullptr) << n;
    std::string san = MoveToText(BoardOf(before), *move, side, kStyleAlgebraic);
    if (const auto ep = san.find("ep"); ep != std::string::npos) san.erase(ep, 2);
    ASSERT_EQ(KeyMoveSan(key), san) << n;

    // Whole positions, side, castling and en passant included.
    MoveRecord made = *move;
    MakeMove(made, board);
    ASSERT_EQ(PositionOfBoard(board, OtherSide(side)), after) << n;

    // No placement twice: each node is found as itself.
    std::uint32_t found = 0;
    ASSERT_TRUE(index.Find(after.squares, found));
    ASSERT_EQ(found, n);
  }
}

TEST_F(KeyTemplate, HoldsEveryPositionOfTheEcoLinesNamedByTheirLine) {
  ASSERT_EQ(bytes_->size(), kTemplateSize);
  const KeyPositionIndex index =
      KeyPositionIndex::FromBytes(std::string_view(*bytes_).substr(kTemplatePositionOffset));
  const books::EcoParseResult eco = books::ParseEcoLines(ReadWhole(QV_ECO_FILE));
  ASSERT_GT(eco.lines.size(), 10000u);
  std::vector<bool> named(kKeyNodeCount, false);
  for (const books::EcoLine& line : eco.lines) {
    Board88 board;
    SetInitialPosition(board);
    int side = kWhite;
    std::uint32_t node = 0;
    for (const std::string& san : line.moves) {
      MoveList legal;
      GenerateLegalMoves(board, legal, side);
      std::string bare = san;
      while (!bare.empty() && (bare.back() == '+' || bare.back() == '#'))
        bare.pop_back();
      int i = FindMoveByText(san, board, MovesOf(legal), kStyleAlgebraic);
      if (i >= legal.count) i = FindMoveByText(bare, board, MovesOf(legal), kStyleAlgebraic);
      ASSERT_LT(i, legal.count) << line.sourceLine;
      MakeMove(legal[i], board);
      side = OtherSide(side);
      ASSERT_TRUE(index.Find(PositionOfBoard(board, side).squares, node))
          << "line " << line.sourceLine << " at " << san;
    }
    // The first line that ends on a node names it: ECO in three characters,
    // the family as name, the variation as remark.
    if (named[node]) continue;
    named[node] = true;
    const KeyNode k = Node(node);
    EXPECT_EQ(k.eco, line.code.substr(0, 3)) << line.sourceLine;
    EXPECT_EQ(k.name, books::EcoFamily(line.name).substr(0, kKeyTextWidth - 1)) << line.sourceLine;
    EXPECT_EQ(k.remark, books::EcoVariation(line.name).substr(0, kKeyTextWidth - 1))
        << line.sourceLine;
  }
  // A node of the book's moves with no line of its own takes its parent's.
  for (std::uint32_t n = 1; n < kKeyNodeCount; ++n) {
    if (named[n]) continue;
    const KeyNode child = Node(n);
    const KeyNode parent = Node(child.parent);
    ASSERT_EQ(child.eco, parent.eco) << n;
    ASSERT_EQ(child.name, parent.name) << n;
  }
}

TEST_F(KeyTemplate, TheDefaultDatabaseIsEmptyWithTheTemplatesKey) {
  const fs::path folder = fs::path(QV_PROGRAM_DIR) / "Data" / "Database";
  Database db;
  DbError error;
  ASSERT_TRUE(db.Open(folder / "QVXDBase.dbg", true, &error)) << error.file << error.message;
  EXPECT_EQ(db.GameCount(), 0u);
  EXPECT_EQ(ReadWhole(db.FilePath(".dki")), bytes_->substr(0, kTemplateMoveOffset));
  EXPECT_EQ(ReadWhole(db.FilePath(".dkm")),
            bytes_->substr(kTemplateMoveOffset, kTemplatePositionOffset - kTemplateMoveOffset));
  EXPECT_EQ(ReadWhole(db.FilePath(".dkp")), bytes_->substr(kTemplatePositionOffset));
}

}  // namespace
}  // namespace qv::dbkey
