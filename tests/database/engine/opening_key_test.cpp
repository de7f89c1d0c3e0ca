// The opening key on a small key of our own: which node a game is attached
// to, how the counters of the nodes on its way follow the games added and
// removed, and what the readers do with missing or damaged key files.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "../db_square.h"
#include "chess/board.h"
#include "database/engine/database.h"
#include "database/engine/key_files.h"
#include "database/engine/moves.h"
#include "database/engine/opening_key.h"
#include "test_database.h"

namespace qv::db {
namespace {

namespace fs = std::filesystem;

using test::Sq;

std::uint16_t M(const char* from, const char* to, int promotion = 0) {
  return MakeMoveWord(Sq(from), Sq(to), promotion);
}

PositionRecord After(std::vector<std::uint16_t> moves,
                     PositionRecord start = InitialPositionRecord()) {
  bool white = start.side != 0;
  for (std::uint16_t m : moves) {
    DbPlayMove(start, m, white);
    white = !white;
  }
  return start;
}

// A whole key (every part the full 16743 records long): the nodes listed,
// then empty boards. Node 0 is the initial position.
struct KeyFixture {
  struct Entry {
    std::uint32_t parent;
    std::vector<std::uint16_t> line;  // moves from the initial position
  };
  std::vector<Entry> entries;

  std::string Positions() const {
    std::string bytes(std::size_t(kKeyNodeCount) * kPositionRecordSize, '\0');
    for (std::size_t i = 0; i < entries.size(); ++i)
      StorePosition(reinterpret_cast<std::uint8_t*>(bytes.data()) + i * kPositionRecordSize,
                    After(entries[i].line));
    return bytes;
  }
  std::string Nodes() const {
    std::string bytes(std::size_t(kKeyNodeCount) * kKeyNodeSize, '\0');
    for (std::size_t i = 0; i < entries.size(); ++i) {
      KeyNode node;
      node.id = std::uint32_t(i);
      node.parent = entries[i].parent;
      StoreKeyNode(reinterpret_cast<std::uint8_t*>(bytes.data()) + i * kKeyNodeSize, node);
    }
    return bytes;
  }
};

// 0 start, 1 e4, 2 e4 e5, 3 e4 e5 Nf3, 4 d4, 5 d4 d5, 6 d4 d5 Nf3, 7 = 2 again.
const KeyFixture& SmallKey() {
  static const KeyFixture key{{
      {0, {}},
      {0, {M("e2", "e4")}},
      {1, {M("e2", "e4"), M("e7", "e5")}},
      {2, {M("e2", "e4"), M("e7", "e5"), M("g1", "f3")}},
      {0, {M("d2", "d4")}},
      {4, {M("d2", "d4"), M("d7", "d5")}},
      {5, {M("d2", "d4"), M("d7", "d5"), M("g1", "f3")}},
      {0, {M("e2", "e4"), M("e7", "e5")}},
  }};
  return key;
}

DbCurrentGame Game(std::vector<std::uint16_t> moves) {
  DbCurrentGame game;
  game.moves = std::move(moves);
  return game;
}

TEST(OpeningKeyPath, AttachesEachGameToItsDeepestKeyPosition) {
  const KeyPositionIndex index = KeyPositionIndex::FromBytes(SmallKey().Positions());
  struct Case {
    const char* what;
    std::vector<std::uint16_t> moves;
    int maxPlies;
    int firstPly;
    int result;
    std::vector<std::uint32_t> path;
  };
  const std::uint16_t e4 = M("e2", "e4"), e5 = M("e7", "e5"), nf3 = M("g1", "f3");
  const std::uint16_t d4 = M("d2", "d4"), d5 = M("d7", "d5");
  const std::vector<Case> cases = {
      {"1.e4 e5 2.Nf3 Nc6", {e4, e5, nf3, M("b8", "c6")}, 100, 0, 4, {0, 1, 2, 3, 0}},
      {"cut at two plies", {e4, e5, nf3}, 2, 0, 3, {0, 1, 2}},
      // The lowest of two nodes with one placement answers, as a scan would.
      {"1.e4 e5 twice in the key", {e4, e5}, 100, 0, 3, {0, 1, 2}},
      // Left the key after 1.Nf3 and came back into it at ply 3.
      {"transposition", {nf3, d5, d4, M("b8", "c6")}, 100, 0, 4, {0, 0, 0, 6, 0}},
      // Out of the key with the knights going home and back: the positions
      // of nodes 2 and 3 come again, and the later ply counts.
      {"back into the key later",
       {e4, e5, nf3, M("b8", "c6"), M("f3", "g1"), M("c6", "b8"), nf3},
       100,
       0,
       8,
       {0, 1, 2, 3, 0, 0, 2, 3}},
      {"one ply asked", {d4, d5, nf3}, 100, 2, 3, {0, 0, 5}},
      {"ply asked is not a key position", {M("a2", "a3"), e5}, 100, 2, 0, {0, 0, 0}},
      {"ply asked past the game", {e4}, 100, 3, 0, {}},
      {"never in the key", {M("a2", "a3")}, 100, 0, 1, {0, 0}},
  };
  for (const Case& c : cases) {
    std::vector<std::uint32_t> path{99};
    EXPECT_EQ(FindKeyPath(index, path, c.maxPlies, Game(c.moves), c.firstPly), c.result) << c.what;
    EXPECT_EQ(path, c.path) << c.what;
  }

  DbCurrentGame setUp = Game({M("a2", "a3")});
  setUp.start.squares[Sq("e1")] = kEmpty;  // not the initial placement
  std::vector<std::uint32_t> path;
  EXPECT_EQ(FindKeyPath(index, path, 100, setUp, 0), 0);
  EXPECT_EQ(path, (std::vector<std::uint32_t>{0, 0}));
}

// Games of random legal moves as move words, captures by preference so that
// the material falls.
std::vector<std::vector<std::uint16_t>> RandomGames(int count, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<std::vector<std::uint16_t>> games;
  for (int g = 0; g < count; ++g) {
    Board88 board;
    SetInitialPosition(board);
    int side = kWhite;
    std::vector<std::uint16_t> words;
    for (int ply = 0; ply < 140; ++ply) {
      MoveList legal;
      GenerateLegalMoves(board, legal, side);
      if (legal.count == 0) break;
      int index = int(rng() % legal.count);
      const int pick = int(rng() % legal.count);
      if (legal[pick].flags & kMoveCapture) index = pick;
      MoveRecord move = legal[index];
      words.push_back(DbEncodeMove(move));
      MakeMove(move, board);
      side = side == kWhite ? kBlack : kWhite;
    }
    games.push_back(std::move(words));
  }
  return games;
}

// The look-ups stop once no key position is within a game's reach (its home
// pawns gone or its pieces too few): the path stays what a look-up at every
// ply finds, for key positions taken from the games' own openings.
TEST(OpeningKeyPath, StoppingWhenNoKeyPositionIsInReachFindsWhatEveryPlyFinds) {
  const std::vector<std::vector<std::uint16_t>> games = RandomGames(120, 21);
  std::string positions(std::size_t(kKeyNodeCount) * kPositionRecordSize, '\0');
  std::mt19937 rng(22);
  for (std::uint32_t node = 0; node < kKeyNodeCount; ++node) {
    // Positions of the games' openings, up to ply 30: past them the games
    // run out of reach of the key, some soon after a key position.
    const auto& line = games[node % games.size()];
    const std::size_t ply = std::min<std::size_t>(rng() % 31, line.size());
    const std::vector<std::uint16_t> prefix(line.begin(), line.begin() + std::ptrdiff_t(ply));
    PositionRecord position = After(prefix);
    StorePosition(reinterpret_cast<std::uint8_t*>(positions.data()) + node * kPositionRecordSize,
                  position);
  }
  const KeyPositionIndex index = KeyPositionIndex::FromBytes(positions);
  std::vector<std::vector<std::uint16_t>> tested = games;
  for (auto& other : RandomGames(60, 23))
    tested.push_back(std::move(other));
  int deep = 0;
  for (const auto& moves : tested) {
    std::vector<std::uint32_t> want(std::min<std::size_t>(100, moves.size()) + 1, 0);
    int last = 0;
    PositionRecord work = InitialPositionRecord();
    for (std::size_t p = 0; p < want.size(); ++p) {
      if (p > 0) DbPlayMove(work, moves[p - 1], p % 2 == 1);
      if (index.Find(work.squares, want[p])) last = int(p) + 1;
    }
    std::vector<std::uint32_t> path;
    EXPECT_EQ(FindKeyPath(index, path, 100, Game(moves), 0), last);
    EXPECT_EQ(path, want);
    deep += last > 20 ? 1 : 0;
  }
  EXPECT_GT(deep, 20);
  // The home pawns a position keeps, as the reach test counts them.
  EXPECT_EQ(KeyPositionIndex::HomePawns(InitialPositionRecord().squares), 0xFFFF);
  EXPECT_EQ(KeyPositionIndex::HomePawns(After({M("e2", "e4"), M("a7", "a5")}).squares),
            0xFFFF & ~(1u << 4) & ~(1u << 8));
}

TEST(OpeningKeyPath, KeyShortOfItsPositionsMatchesNothing) {
  std::string positions = SmallKey().Positions();
  positions.pop_back();
  const KeyPositionIndex index = KeyPositionIndex::FromBytes(positions);
  EXPECT_TRUE(index.Empty());
  std::vector<std::uint32_t> path;
  EXPECT_EQ(FindKeyPath(index, path, 100, Game({M("e2", "e4")}), 0), 0);
  EXPECT_EQ(path, (std::vector<std::uint32_t>{0, 0}));
  EXPECT_TRUE(KeyPositionIndex::FromFile("/nonexistent/key.dkp").Empty());
}

TEST(OpeningKeyPath, FastReplayMovesTheSecondPieceOfSpecialMoves) {
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, std::uint8_t>> before;
    std::uint16_t move;
    bool white;
    std::vector<std::pair<const char*, std::uint8_t>> after;  // squares that change
  };
  const std::vector<Case> cases = {
      {"en passant",
       {{"e5", kWhitePawn}, {"d5", kBlackPawn}},
       M("e5", "d6"),
       true,
       {{"e5", kEmpty}, {"d5", kEmpty}, {"d6", kWhitePawn}}},
      {"black en passant",
       {{"d4", kBlackPawn}, {"c4", kWhitePawn}},
       M("d4", "c3"),
       false,
       {{"d4", kEmpty}, {"c4", kEmpty}, {"c3", kBlackPawn}}},
      {"pawn capture",
       {{"e5", kWhitePawn}, {"d6", kBlackKnight}},
       M("e5", "d6"),
       true,
       {{"e5", kEmpty}, {"d6", kWhitePawn}}},
      {"white O-O",
       {{"e1", kWhiteKing}, {"h1", kWhiteRook}},
       M("e1", "g1"),
       true,
       {{"e1", kEmpty}, {"h1", kEmpty}, {"g1", kWhiteKing}, {"f1", kWhiteRook}}},
      {"black O-O-O",
       {{"e8", kBlackKing}, {"a8", kBlackRook}},
       M("e8", "c8"),
       false,
       {{"e8", kEmpty}, {"a8", kEmpty}, {"c8", kBlackKing}, {"d8", kBlackRook}}},
      {"knight promotion",
       {{"g7", kWhitePawn}},
       M("g7", "g8", 3),
       true,
       {{"g7", kEmpty}, {"g8", kWhiteKnight}}},
      {"black queen promotion",
       {{"b2", kBlackPawn}, {"a1", kWhiteRook}},
       M("b2", "a1", 0),
       false,
       {{"b2", kEmpty}, {"a1", kBlackQueen}}},
  };
  for (const Case& c : cases) {
    PositionRecord position;
    for (const auto& [square, piece] : c.before)
      position.squares[std::size_t(Sq(square))] = piece;
    PositionRecord expected = position;
    for (const auto& [square, piece] : c.after)
      expected.squares[std::size_t(Sq(square))] = piece;
    DbPlayMove(position, c.move, c.white);
    EXPECT_EQ(position, expected) << c.what;
  }
}

// ---------------------------------------------------------------------------
// Counters

class KeyCounters : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("qv-key-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    dki_ = dir_ / "test.dki";
    WriteFile(SmallKey().Nodes());
  }
  void TearDown() override { fs::remove_all(dir_); }

  void WriteFile(const std::string& bytes) {
    std::ofstream(dki_, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
  }
  std::string FileBytes() const {
    std::ifstream in(dki_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  KeyNode Node(std::uint32_t n) const {
    std::uint8_t bytes[kKeyNodeSize] = {};
    std::ifstream in(dki_, std::ios::binary);
    in.seekg(std::streamoff(n * kKeyNodeSize));
    in.read(reinterpret_cast<char*>(bytes), kKeyNodeSize);
    KeyNode node;
    LoadKeyNode(bytes, node);
    return node;
  }

  fs::path dir_;
  fs::path dki_;
};

TEST_F(KeyCounters, GameCountsOnEveryNodeOfItsWayAndEndsOnTheDeepest) {
  const KeyPositionIndex index = KeyPositionIndex::FromBytes(SmallKey().Positions());
  std::vector<std::uint32_t> path;
  const int n = FindKeyPath(index, path, 100,
                            Game({M("e2", "e4"), M("e7", "e5"), M("g1", "f3"), M("a7", "a6")}), 0);
  ASSERT_EQ(n, 4);
  ASSERT_EQ(path[std::size_t(n) - 1], 3u);
  ASSERT_EQ(
      UpdateKeyCountersInFile(dki_, path[std::size_t(n) - 1], kResultWhiteWon, "2400", "", +1), 0);
  for (std::uint32_t node : {0u, 1u, 2u, 3u}) {
    EXPECT_EQ(Node(node).gamesThrough, 1u) << node;
    EXPECT_EQ(Node(node).whiteWins, 1u) << node;
    EXPECT_EQ(Node(node).gamesEnding, node == 3 ? 1u : 0u) << node;
  }
  // The other branch and the node sharing a placement are untouched.
  for (std::uint32_t node : {4u, 5u, 7u})
    EXPECT_EQ(Node(node).gamesThrough, 0u) << node;

  // A game that never meets the key still counts at the root.
  ASSERT_EQ(UpdateKeyCountersInFile(dki_, 0, kResultDraw, "", "", +1), 0);
  EXPECT_EQ(Node(0).gamesThrough, 2u);
  EXPECT_EQ(Node(0).draws, 1u);
  EXPECT_EQ(Node(0).gamesEnding, 1u);
  EXPECT_EQ(Node(1).gamesThrough, 1u);

  // Taking both out leaves every counter where it started; one more removal
  // does not wrap any counter below zero.
  ASSERT_EQ(UpdateKeyCountersInFile(dki_, 0, kResultDraw, "", "", -1), 0);
  ASSERT_EQ(UpdateKeyCountersInFile(dki_, 3, kResultWhiteWon, "2400", "", -1), 0);
  EXPECT_EQ(FileBytes(), SmallKey().Nodes());
  ASSERT_EQ(UpdateKeyCountersInFile(dki_, 3, kResultWhiteWon, "2400", "", -1), 0);
  EXPECT_EQ(FileBytes(), SmallKey().Nodes());
}

TEST_F(KeyCounters, AveragesAreMeansOfTheRatedGames) {
  struct Step {
    int delta;
    const char* white;
    const char* black;
    std::uint32_t whiteMean;
    std::uint32_t blackMean;
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
  };
  const std::vector<Case> cases = {
      {"2400 and 2200 give 2300; taking 2200 out gives 2400",
       {{+1, "2400", "", 2400, 0}, {+1, "2200", "", 2300, 0}, {-1, "2200", "", 2400, 0}}},
      {"three games",
       {{+1, "2400", "", 2400, 0}, {+1, "2200", "", 2300, 0}, {+1, "2000", "", 2200, 0}}},
      {"an unrated game leaves the means",
       {{+1, "2400", "2100", 2400, 2100},
        {+1, "", "", 2400, 2100},
        {+1, "?", "-", 2400, 2100},
        {-1, "", "", 2400, 2100},
        {+1, "2200", "2300", 2300, 2200}}},
      {"each side its own mean",
       {{+1, "", "1800", 0, 1800}, {+1, "2000", "", 2000, 1800}, {+1, "2100", "2000", 2050, 1900}}},
      {"the last rated game out leaves no mean",
       {{+1, "2400", "", 2400, 0}, {-1, "2400", "", 0, 0}, {+1, "1500", "", 1500, 0}}},
  };
  for (const Case& c : cases) {
    WriteFile(SmallKey().Nodes());
    for (const Step& s : c.steps) {
      ASSERT_EQ(UpdateKeyCountersInFile(dki_, 2, kResultUnknown, s.white, s.black, s.delta), 0);
      for (std::uint32_t node : {0u, 1u, 2u}) {
        EXPECT_EQ(Node(node).whiteAverage, s.whiteMean) << c.what << " node " << node;
        EXPECT_EQ(Node(node).blackAverage, s.blackMean) << c.what << " node " << node;
      }
    }
  }
}

TEST(KeyRatingMean, CountOfRatedGamesSaturates) {
  std::uint32_t mean = 2000;
  std::uint32_t count = 0xFFFE;
  UpdateRatingMean(mean, count, 2000, +1);
  EXPECT_EQ(count, 0xFFFFu);
  UpdateRatingMean(mean, count, 2000, +1);
  EXPECT_EQ(count, 0xFFFFu);
  EXPECT_EQ(mean, 2000u);
  UpdateRatingMean(mean, count, 2000, -1);
  EXPECT_EQ(count, 0xFFFFu);

  KeyNode node;
  node.reserved = 0xFFFF'0002;  // Black saturated, White two games
  node.whiteAverage = 2300;
  node.blackAverage = 1000;
  CountGameOnNode(node, kResultBlackWon, "2000", "1000", +1);
  EXPECT_EQ(node.reserved, 0xFFFF'0003u);
  EXPECT_EQ(node.whiteAverage, 2200u);
  EXPECT_EQ(node.blackAverage, 1000u);
  EXPECT_EQ(node.blackWins, 1u);
  EXPECT_EQ(node.gamesThrough, 1u);
}

TEST_F(KeyCounters, DamagedKeyIsLeftAsItWas) {
  // Missing file.
  EXPECT_EQ(UpdateKeyCountersInFile(dir_ / "none.dki", 3, kResultWhiteWon, "", "", +1), -4);
  EXPECT_FALSE(fs::exists(dir_ / "none.dki"));
  // A node past the key.
  EXPECT_EQ(UpdateKeyCountersInFile(dki_, kKeyNodeCount, kResultWhiteWon, "", "", +1), -4);
  // A file that ends before the node, and a parent chain that runs in a circle.
  WriteFile(SmallKey().Nodes().substr(0, 3 * kKeyNodeSize));
  EXPECT_EQ(UpdateKeyCountersInFile(dki_, 3, kResultWhiteWon, "", "", +1), -4);
  EXPECT_EQ(FileBytes(), SmallKey().Nodes().substr(0, 3 * kKeyNodeSize));
  std::string looped = SmallKey().Nodes();
  KeyNode one;
  LoadKeyNode(reinterpret_cast<const std::uint8_t*>(looped.data()) + kKeyNodeSize, one);
  one.parent = 2;
  StoreKeyNode(reinterpret_cast<std::uint8_t*>(looped.data()) + kKeyNodeSize, one);
  WriteFile(looped);
  EXPECT_EQ(UpdateKeyCountersInFile(dki_, 3, kResultWhiteWon, "", "", +1), -4);
  EXPECT_EQ(FileBytes(), looped);
}

// ---------------------------------------------------------------------------
// Records and move texts

TEST(KeyRecords, ReadFromTheirFileOrTheTemplatePart) {
  const fs::path dir = fs::temp_directory_path() / ("qv-key-records-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // A template of three parts, each record filled with its node and part.
  std::string bytes(kTemplateSize, '\0');
  for (std::uint32_t n = 0; n < kKeyNodeCount; ++n) {
    bytes[n * kKeyNodeSize] = char(n & 0xFF);
    bytes[kTemplateMoveOffset + n * kKeyMoveSize + 2] = char(n & 0xFF);
    bytes[kTemplatePositionOffset + n * kPositionRecordSize + 65] = char(n & 0xFF);
  }
  std::ofstream(dir / "t.dat", std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
  std::ofstream(dir / "short.dki", std::ios::binary).write(bytes.data(), 2 * kKeyNodeSize + 5);

  std::uint8_t record[kKeyNodeSize];
  ASSERT_TRUE(ReadKeyRecord(dir / "t.dat", true, KeyPart::kNodes, 200, record));
  EXPECT_EQ(record[0], 200);
  ASSERT_TRUE(ReadKeyRecord(dir / "t.dat", true, KeyPart::kMoves, kKeyNodeCount - 1, record));
  EXPECT_EQ(record[2], (kKeyNodeCount - 1) & 0xFF);
  ASSERT_TRUE(ReadKeyRecord(dir / "t.dat", true, KeyPart::kPositions, 7, record));
  EXPECT_EQ(record[65], 7);
  // Past the key, past a short file's end, or no file: zeroed.
  EXPECT_FALSE(ReadKeyRecord(dir / "t.dat", true, KeyPart::kNodes, kKeyNodeCount, record));
  EXPECT_FALSE(ReadKeyRecord(dir / "short.dki", false, KeyPart::kNodes, 2, record));
  EXPECT_EQ(std::vector<std::uint8_t>(record, record + kKeyNodeSize),
            std::vector<std::uint8_t>(kKeyNodeSize, 0));
  ASSERT_TRUE(ReadKeyRecord(dir / "short.dki", false, KeyPart::kNodes, 1, record));
  EXPECT_EQ(record[0], 1);
  EXPECT_FALSE(ReadKeyRecord(dir / "none.dki", false, KeyPart::kNodes, 0, record));
  fs::remove_all(dir);
}

TEST(KeyRecords, MoveTextsFromTheRecordAlone) {
  // word: from | to << 6 | capture << 12 | piece << 13 (0 pawn .. 5 king)
  const auto W = [](const char* from, const char* to, int piece, bool capture) {
    return std::uint16_t(Sq(from) | (Sq(to) << 6) | (capture ? 0x1000 : 0) | (piece << 13));
  };
  struct Case {
    KeyMove move;
    const char* text;
  };
  const std::vector<Case> cases = {
      {{W("e2", "e4", 0, false), 0x01}, "e4"},
      {{W("e4", "d5", 0, true), 0x01}, "exd5"},
      {{W("b8", "d7", 1, false), 0x05}, "Nbd7"},
      {{W("d1", "d2", 1, false), 0x09}, "N1d2"},
      {{W("h4", "e1", 4, true), 0x0D | 0x10}, "Qh4xe1+"},
      {{W("e1", "g1", 5, false), 0x00}, "O-O"},
      {{W("e8", "c8", 5, false), 0x04 | 0x10}, "O-O-O+"},
      {{W("e5", "d6", 0, true), 0x08}, "exd6"},
      {{W("d7", "e8", 4, true), 0x0C | 0x20}, "dxe8=Q+"},
      {{W("g7", "g8", 1, false), 0x0C}, "g8=N"},
      {{W("d1", "h5", 4, false), 0x01 | 0x30}, "Qh5#"},
      {{W("a1", "a1", 0, false), 0x01}, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(KeyMoveSan(c.move), c.text) << c.text;
}

// ---------------------------------------------------------------------------
// The key of an open database: the test key's line 1.e4 e5 2.Nf3 (nodes 1-3)

std::string Pgn(const char* white, const char* black, const char* result, const char* moves) {
  return std::string("[Event \"Key\"]\n[White \"A\"]\n[Black \"B\"]\n[Result \"") + result +
         "\"]\n[WhiteElo \"" + white + "\"]\n[BlackElo \"" + black + "\"]\n\n" + moves + " " +
         result + "\n";
}

struct Counts {
  std::uint32_t through, ending, white, draws, black, whiteMean, blackMean;
  friend bool operator==(const Counts&, const Counts&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Counts& c) {
    return out << "{" << c.through << ", " << c.ending << ", " << c.white << ", " << c.draws << ", "
               << c.black << ", " << c.whiteMean << ", " << c.blackMean << "}";
  }
};

Counts CountsOf(const Database& db, std::uint32_t n) {
  KeyNode node;
  EXPECT_TRUE(DbReadKeyNode(db, n, node));
  return {node.gamesThrough, node.gamesEnding,  node.whiteWins,   node.draws,
          node.blackWins,    node.whiteAverage, node.blackAverage};
}

TEST(DatabaseKey, StoredGamesAttachToTheirDeepestNodeAndCountOnTheWay) {
  test::TestDatabase t;
  Database& db = t.Db();
  t.Add({Pgn("2400", "2200", "1-0", "1. e4 e5 2. Nf3 Nc6 3. Bc4"),
         Pgn("2200", "", "1/2-1/2", "1. e4 e5 2. Nf3 Nf6"),
         // Leaves the key at once: only the root counts it.
         Pgn("", "", "0-1", "1. d4 d5"),
         // 1.Nf3 e5 2.e4 comes into the key at ply 3 by another way.
         Pgn("2000", "1800", "1-0", "1. Nf3 e5 2. e4 Nc6")});
  struct Expected {
    std::uint32_t game;
    std::uint32_t node;
    std::uint32_t ply;
  };
  for (const Expected& e : {Expected{0, 3, 3}, {1, 3, 3}, {2, 0, 0}, {3, 3, 3}}) {
    GameHeader header;
    ASSERT_TRUE(db.ReadHeader(e.game, header));
    EXPECT_EQ(header.keyNode, e.node) << "game " << e.game;
    EXPECT_EQ(header.keyPly, e.ply) << "game " << e.game;
  }
  // Three games reach 2.Nf3; the root also has the one that left at once.
  // White means of 2400, 2200, 2000 and Black of 2200, 1800 (two rated).
  const Counts line{3, 0, 2, 1, 0, 2200, 2000};
  EXPECT_EQ(CountsOf(db, 0), (Counts{4, 1, 2, 1, 1, 2200, 2000}));
  EXPECT_EQ(CountsOf(db, 1), line);
  EXPECT_EQ(CountsOf(db, 2), line);
  EXPECT_EQ(CountsOf(db, 3), (Counts{3, 3, 2, 1, 0, 2200, 2000}));

  // Compacting the draw (White 2200) away takes it out of every node.
  ASSERT_TRUE(DbMarkDeleted(db, 2));
  ASSERT_TRUE(DbCompact(db, nullptr));
  EXPECT_EQ(CountsOf(db, 0), (Counts{3, 1, 2, 0, 1, 2200, 2000}));
  EXPECT_EQ(CountsOf(db, 3), (Counts{2, 2, 2, 0, 0, 2200, 2000}));
  ASSERT_TRUE(DbMarkDeleted(db, 3));
  ASSERT_TRUE(DbCompact(db, nullptr));
  EXPECT_EQ(CountsOf(db, 3), (Counts{1, 1, 1, 0, 0, 2400, 2200}));
}

TEST(DatabaseKey, PathsOfTheCurrentAndTheStoredGame) {
  test::TestDatabase t;
  Database& db = t.Db();
  t.Add({Pgn("", "", "*", "1. e4 e5 2. Nf3 Nc6")});
  ASSERT_TRUE(DbLoadGame(db, 1));
  struct Case {
    int ply;
    std::uint32_t node;
    int plyOut;
  };
  for (const Case& c : {Case{0, 0, 0}, {2, 2, 2}, {3, 3, 3}, {4, 0, -1}, {9, 0, -1}}) {
    int plyOut = 99;
    EXPECT_EQ(DbKeyNodeAtPly(db, c.ply, plyOut), c.node) << c.ply;
    EXPECT_EQ(plyOut, c.plyOut) << c.ply;
  }
  std::vector<std::uint32_t> path;
  ASSERT_TRUE(DbLoadHeader(db, 0));
  EXPECT_EQ(DbFindKeyPathStored(db, path, 100), 4);
  EXPECT_EQ(path, (std::vector<std::uint32_t>{0, 1, 2, 3, 0}));
}

TEST(DatabaseKey, ReadersTakeTheTemplateOnlyWhenNoDatabaseIsOpen) {
  test::TestDatabase t;
  t.Add({Pgn("", "", "1-0", "1. e4 e5 2. Nf3")});
  Database& open = t.Db();
  Database closed;
  const fs::path& keyTemplate = t.KeyTemplate();

  KeyNode node;
  ASSERT_TRUE(DbReadKeyNode(closed, 0, node, keyTemplate));
  EXPECT_EQ(node.name, "Start");
  EXPECT_EQ(node.gamesThrough, 0u);
  ASSERT_TRUE(DbReadKeyNode(open, 0, node, keyTemplate));
  EXPECT_EQ(node.gamesThrough, 1u);

  std::vector<std::uint32_t> children;
  EXPECT_EQ(DbKeyChildren(closed, 0, children, 200, keyTemplate), 1u);
  EXPECT_EQ(children, (std::vector<std::uint32_t>{1}));
  EXPECT_EQ(DbKeyChildren(closed, 2, children, 0, keyTemplate), 1u);
  EXPECT_TRUE(children.empty());
  EXPECT_EQ(DbKeyParent(closed, 3, keyTemplate), 2u);
  EXPECT_EQ(DbKeyParent(open, 0, keyTemplate), 0u);

  KeyMove move;
  EXPECT_FALSE(DbReadKeyMove(closed, 0, move, keyTemplate));
  ASSERT_TRUE(DbReadKeyMove(closed, 3, move, keyTemplate));
  EXPECT_EQ(KeyMoveSan(move), "Nf3");
  PositionRecord position;
  ASSERT_TRUE(DbReadKeyPosition(closed, 2, position, keyTemplate));
  EXPECT_EQ(position.squares, After({M("e2", "e4"), M("e7", "e5")}).squares);

  // Without a template, and from an open database without its own key
  // files, everything reads zeroed (positions as the initial one).
  EXPECT_FALSE(DbReadKeyNode(closed, 0, node));
  EXPECT_EQ(node.name, "");
  fs::remove(t.File(".dki"));
  fs::remove(t.File(".dkp"));
  EXPECT_FALSE(DbReadKeyNode(open, 0, node, keyTemplate));
  EXPECT_EQ(node.name, "");
  EXPECT_FALSE(DbReadKeyPosition(open, 2, position, keyTemplate));
  EXPECT_EQ(position, InitialPositionRecord());
  EXPECT_EQ(DbUpdateKeyCounters(open, 0, {}, open.Current(), +1), -4);
}

TEST(DatabaseKey, ShortPositionFileAttachesNoGame) {
  test::TestDatabase t;
  t.Add({Pgn("2400", "", "1-0", "1. e4 e5 2. Nf3")});
  // The index made for the first game goes with the file it was made from.
  fs::resize_file(t.File(".dkp"), 100 * kPositionRecordSize);
  t.Add({Pgn("2200", "", "1-0", "1. e4 e5 2. Nf3")});
  GameHeader header;
  ASSERT_TRUE(t.Db().ReadHeader(1, header));
  EXPECT_EQ(header.keyNode, 0u);
  EXPECT_EQ(header.keyPly, 0u);
  EXPECT_EQ(CountsOf(t.Db(), 0), (Counts{2, 1, 2, 0, 0, 2300, 0}));
  EXPECT_EQ(CountsOf(t.Db(), 3), (Counts{1, 1, 1, 0, 0, 2400, 0}));
}

}  // namespace
}  // namespace qv::db
