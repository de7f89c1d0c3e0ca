// The opening books the build makes: the polyglot key and move coding, the
// ECO reader, the tree and its naming, the file bytes, and the shipped books,
// read through the program's book reader, against Debian's own files and
// polyglot's own dump of its book.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "book_tree.h"
#include "chess/board.h"
#include "chess/fen.h"
#include "chess/move_text.h"
#include "chess/notation.h"
#include "eco_lines.h"
#include "polyglot.h"
#include "reference/opening_book.h"

namespace qv::books {
namespace {

namespace fs = std::filesystem;

const fs::path kBooks = fs::path(QV_PROGRAM_DIR) / "Data" / "Opening Books";

std::string ReadWhole(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// --- positions and moves through the chess core ---

struct Position {
  Board88 board;
  int side = kWhite;

  Position() { SetInitialPosition(board); }

  // The legal move a SAN text names; a check mark the move does not earn is
  // forgiven (a few ECO entries carry one). False when there is none.
  bool Find(const std::string& san, MoveRecord& out) {
    MoveList legal;
    GenerateLegalMoves(board, legal, side);
    int index = FindMoveByText(san, board, MovesOf(legal), kStyleAlgebraic);
    std::string bare = san;
    while (!bare.empty() && (bare.back() == '+' || bare.back() == '#'))
      bare.pop_back();
    if (index >= legal.count) index = FindMoveByText(bare, board, MovesOf(legal), kStyleAlgebraic);
    if (index >= legal.count) return false;
    out = legal[index];
    return true;
  }
  bool Play(const std::string& san) {
    MoveRecord move;
    if (!Find(san, move)) return false;
    Make(move);
    return true;
  }
  void Make(MoveRecord move) {
    MakeMove(move, board);
    side = OtherSide(side);
  }
  std::uint64_t Key() const { return PolyglotKey(board, side); }
};

int BookSquareOf(const char* name) {
  return (name[0] - 'a') + 8 * (name[1] - '1');
}

// --- reading books through the program's reader ---

// A book in a slot of its own, read from bytes or a file.
struct LoadedBook {
  BookSlot slot;
  bool loaded = false;

  explicit LoadedBook(std::string bytes) : loaded(LoadOpeningBookImage(slot, std::move(bytes))) {}
  explicit LoadedBook(const fs::path& path) : loaded(LoadOpeningBook(slot, path.string())) {}

  // The moves of a line of SAN texts; empty when one is not legal.
  static std::vector<MoveRecord> Moves(const std::vector<std::string>& line) {
    Position position;
    std::vector<MoveRecord> moves;
    for (const std::string& san : line) {
      MoveRecord move;
      if (!position.Find(san, move)) return {};
      moves.push_back(move);
      position.Make(move);
    }
    return moves;
  }
  static std::vector<MoveRecord> Moves(const std::string& line) {
    std::istringstream words(line);
    std::vector<std::string> sans;
    for (std::string san; words >> san;)
      sans.push_back(san);
    return Moves(sans);
  }

  // The node of the line played move by move; -1 when it is not in the book.
  int Node(const std::vector<MoveRecord>& moves) const {
    int node = -1;
    if (moves.empty() || !BookFindLine(slot, moves.data(), static_cast<int>(moves.size()), node))
      return -1;
    return node;
  }
  // The title the status line shows; "not found" when the line is not there.
  std::string Title(const std::vector<MoveRecord>& moves) const {
    std::string title;
    if (!BookLineTitle(slot, moves.data(), static_cast<int>(moves.size()), title, kBookTitleSize))
      return "not found";
    return title;
  }
};

// --- the polyglot key and moves ---

TEST(PolyglotKey, MatchesThePublishedKeys) {
  struct Case {
    const char* moves;
    std::uint64_t key;
  };
  // The keys published with the book format; they cover castling rights lost
  // by a king or a rook, and an en-passant file that counts only beside a pawn.
  const Case cases[] = {
      {"", 0x463B96181691FC9CULL},
      {"e4", 0x823C9B50FD114196ULL},
      {"e4 d5", 0x0756B94461C50FB0ULL},
      {"e4 d5 e5", 0x662FAFB965DB29D4ULL},
      {"e4 d5 e5 f5", 0x22A48B5A8E47FF78ULL},
      {"e4 d5 e5 f5 Ke2", 0x652A607CA3F242C1ULL},
      {"e4 d5 e5 f5 Ke2 Kf7", 0x00FDD303C946BDD9ULL},
      {"a4 b5 h4 b4 c4", 0x3C8123EA7B067637ULL},
      {"a4 b5 h4 b4 c4 bxc3 Ra3", 0x5C3F9B829B279560ULL},
  };
  for (const Case& c : cases) {
    Position position;
    std::istringstream moves(c.moves);
    for (std::string san; moves >> san;)
      ASSERT_TRUE(position.Play(san)) << c.moves;
    EXPECT_EQ(position.Key(), c.key) << c.moves;
  }
  // The first three stand in Debian's book.
  std::size_t trailing = 1;
  const auto entries = ParsePolyglotEntries(ReadWhole(QV_POLYGLOT_BOOK), trailing);
  EXPECT_EQ(entries.size(), 180358u);
  EXPECT_EQ(trailing, 0u);
  for (std::uint64_t key : {0x463B96181691FC9CULL, 0x823C9B50FD114196ULL, 0x0756B94461C50FB0ULL}) {
    EXPECT_TRUE(std::any_of(entries.begin(), entries.end(),
                            [&](const PolyglotEntry& entry) { return entry.key == key; }))
        << std::hex << key;
  }
}

TEST(PolyglotEntries, AreBigEndianAndACutOffEntryIsLeftOut) {
  using namespace std::string_literals;
  const std::string entry = "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F\x10"s;
  std::size_t trailing = 0;
  const auto whole = ParsePolyglotEntries(entry + entry.substr(0, 15), trailing);
  ASSERT_EQ(whole.size(), 1u);
  EXPECT_EQ(trailing, 15u);
  EXPECT_EQ(whole[0].key, 0x0102030405060708ULL);
  EXPECT_EQ(whole[0].move, 0x090A);
  EXPECT_EQ(whole[0].weight, 0x0B0C);
  EXPECT_EQ(whole[0].learn, 0x0D0E0F10u);
  EXPECT_TRUE(ParsePolyglotEntries(entry.substr(0, 7), trailing).empty());
  EXPECT_EQ(trailing, 7u);
  EXPECT_TRUE(ParsePolyglotEntries("", trailing).empty());
  EXPECT_EQ(trailing, 0u);
}

// A polyglot move: to bits 0-5, from bits 6-11 (file + 8 x row, a1 = 0),
// promotion bits 12-14 (1 knight .. 4 queen).
std::uint16_t PolyglotMove(const char* from, const char* to, int promotion = 0) {
  return static_cast<std::uint16_t>(BookSquareOf(to) | BookSquareOf(from) << 6 | promotion << 12);
}

TEST(PolyglotMoves, CastlingIsTheKingTakingItsRookAndUnderPromotionsAreReportedApart) {
  struct Case {
    const char* fen;
    std::uint16_t move;
    PolyglotMoveResult result;
    const char* from;
    const char* to;
    std::uint16_t flags;  // checked with kMoveKingCastle | kMoveQueenCastle | kMovePromotion
  };
  const char* castling = "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1";
  const char* castlingBlack = "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R b KQkq - 0 1";
  const char* promotion = "8/1P5k/8/8/8/8/8/K7 w - - 0 1";
  const auto kFound = PolyglotMoveResult::kFound;
  const Case cases[] = {
      {castling, PolyglotMove("e1", "h1"), kFound, "e1", "g1", kMoveKingCastle},
      {castling, PolyglotMove("e1", "a1"), kFound, "e1", "c1", kMoveQueenCastle},
      {castlingBlack, PolyglotMove("e8", "h8"), kFound, "e8", "g8", kMoveKingCastle},
      {castlingBlack, PolyglotMove("e8", "a8"), kFound, "e8", "c8", kMoveQueenCastle},
      {castling, PolyglotMove("a1", "b1"), kFound, "a1", "b1", 0},
      {promotion, PolyglotMove("b7", "b8", 4), kFound, "b7", "b8", kMovePromotion},
      {promotion, PolyglotMove("b7", "b8", 1), PolyglotMoveResult::kUnderPromotion, "", "", 0},
      {promotion, PolyglotMove("b7", "b8", 3), PolyglotMoveResult::kUnderPromotion, "", "", 0},
      // A promotion square without the promotion piece, and a king's jump.
      {promotion, PolyglotMove("b7", "b8"), PolyglotMoveResult::kNotLegal, "", "", 0},
      {promotion, PolyglotMove("a1", "a3"), PolyglotMoveResult::kNotLegal, "", "", 0},
      {castling, PolyglotMove("e1", "h1", 7), PolyglotMoveResult::kNotLegal, "", "", 0},
  };
  for (const Case& c : cases) {
    Board88 board;
    int side = kWhite;
    int number = 1;
    ASSERT_EQ(ParseFen(c.fen, board, side, number), kFenOk) << c.fen;
    MoveList legal;
    GenerateLegalMoves(board, legal, side);
    MoveRecord move;
    EXPECT_EQ(PolyglotMoveToRecord(board, legal, side, c.move, move), c.result) << c.fen;
    if (c.result != kFound) continue;
    EXPECT_EQ(BookSquare(move.from), BookSquareOf(c.from)) << c.fen;
    EXPECT_EQ(BookSquare(move.to), BookSquareOf(c.to)) << c.fen;
    EXPECT_EQ(move.flags & (kMoveKingCastle | kMoveQueenCastle | kMovePromotion), c.flags);
  }
}

TEST(WeightClass, FollowsTheRatioToTheLargestSibling) {
  struct Case {
    unsigned weight;
    unsigned largest;
    int weightClass;
  };
  const Case cases[] = {
      {40, 40, 3}, {15, 40, 2}, {6, 40, 1},        {3, 40, 0},  // 1, 0.375, 0.15, 0.075
      {16, 40, 3}, {8, 40, 2},  {4, 40, 1},                     // the thresholds themselves
      {0, 40, 0},  {0, 0, 0},   {65535, 65535, 3}, {6553, 65535, 0}, {6554, 65535, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(WeightClass(c.weight, c.largest), c.weightClass) << c.weight << "/" << c.largest;
}

// --- the ECO file ---

TEST(EcoLines, EntriesSpanLinesAndDamagedOnesAreLeftOut) {
  const EcoParseResult result = ParseEcoLines(
      "# remark \"A00 not an entry\" *\n"
      "A00a \"Start position\"  *\n"
      "B94a \"Sicilian: Najdorf, 6.Bg5\"\n"
      "  1.e4 c5 2.Nf3 d6\n"
      "# a remark inside\n"
      "  3.d4 cxd4 4.Nxd4 Nf6 5.Nc3 a6 6.Bg5 *\n"
      "C20 \"Open Game \" 1.e4 e5*\n"
      "Z99 \"Not a code\" 1.e4 *\n"
      "A10 \"Unterminated 1.c4 *\n"
      "A10 \"English\" 1.c4 ... 1...e5 *\n"
      "A40 \"Cut off\" 1.d4 d5");
  ASSERT_EQ(result.lines.size(), 4u);
  EXPECT_EQ(result.lines[0].name, "Start position");
  EXPECT_TRUE(result.lines[0].moves.empty());
  EXPECT_EQ(result.lines[1].code, "B94a");
  EXPECT_EQ(result.lines[1].sourceLine, 3);
  EXPECT_EQ(result.lines[1].moves, (std::vector<std::string>{"e4", "c5", "Nf3", "d6", "d4", "cxd4",
                                                             "Nxd4", "Nf6", "Nc3", "a6", "Bg5"}));
  EXPECT_EQ(result.lines[2].name, "Open Game");
  EXPECT_EQ(result.lines[2].moves, (std::vector<std::string>{"e4", "e5"}));
  EXPECT_EQ(result.lines[3].moves, (std::vector<std::string>{"c4", "e5"}));
  ASSERT_EQ(result.problems.size(), 3u);
  EXPECT_NE(result.problems[0].find("Z99"), std::string::npos);
  EXPECT_NE(result.problems[1].find("line 9"), std::string::npos);
  EXPECT_NE(result.problems[2].find("Cut off"), std::string::npos);
}

TEST(EcoLines, FamilyAndVariation) {
  struct Case {
    const char* name;
    const char* family;
    const char* variation;
  };
  const Case cases[] = {
      {"Sicilian: Najdorf, 6.Bg5", "Sicilian", "Najdorf, 6.Bg5"},
      {"Sicilian Defence", "Sicilian Defence", ""},
      {"Sicilian, Taimanov, Szen Variation", "Sicilian", "Taimanov, Szen Variation"},
      {"Bird: 1...d5 2.Nf3 Nf6 3.g3 g6: 5.d3", "Bird", "1...d5 2.Nf3 Nf6 3.g3 g6: 5.d3"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EcoFamily(c.name), c.family) << c.name;
    EXPECT_EQ(EcoVariation(c.name), c.variation) << c.name;
  }
}

// --- the tree ---

// A polyglot book made in the test: each position's moves in SAN with their
// weights, in file order.
std::vector<PolyglotEntry> MakeEntries(
    const std::vector<std::pair<std::string, std::vector<std::pair<std::string, int>>>>& book) {
  std::vector<PolyglotEntry> entries;
  for (const auto& [line, replies] : book) {
    Position position;
    std::istringstream moves(line);
    for (std::string san; moves >> san;)
      EXPECT_TRUE(position.Play(san)) << line;
    for (const auto& [san, weight] : replies) {
      MoveRecord move;
      EXPECT_TRUE(position.Find(san, move)) << line << " " << san;
      PolyglotEntry entry;
      entry.key = position.Key();
      entry.move = static_cast<std::uint16_t>(BookSquare(move.to) | BookSquare(move.from) << 6 |
                                              ((move.flags & kMovePromotion) ? 4 << 12 : 0));
      entry.weight = static_cast<std::uint16_t>(weight);
      entries.push_back(entry);
    }
  }
  // The file is sorted by key.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const PolyglotEntry& a, const PolyglotEntry& b) { return a.key < b.key; });
  return entries;
}

// The tree as "move class (children)" in pre-order, squares as book squares.
std::string Shape(const BookTree& tree, int node = 0) {
  std::string out;
  for (int child : tree.nodes[static_cast<std::size_t>(node)].children) {
    const BookNode& n = tree.nodes[static_cast<std::size_t>(child)];
    const auto square = [](int s) { return std::string{char('a' + s % 8), char('1' + s / 8)}; };
    out += square(n.from) + square(n.to) + std::to_string(n.weightClass);
    const std::string below = Shape(tree, child);
    if (!below.empty()) out += "(" + below + ")";
    out += " ";
  }
  if (!out.empty()) out.pop_back();
  return out;
}

TEST(BookTreeFromPolyglot, ExpandsEachPositionAtItsFirstPlaceInFileOrder) {
  // 1.d4 Nf6 2.Nf3 and 1.Nf3 Nf6 2.d4 reach one position; it is expanded
  // under the first and stays a leaf under the second. 1.e4 is a tenth of
  // 1.d4's weight short of class 1.
  const auto entries = MakeEntries({
      {"", {{"d4", 100}, {"Nf3", 30}, {"e4", 9}, {"c4", 10}}},
      {"d4", {{"Nf6", 7}}},
      {"d4 Nf6", {{"Nf3", 1}}},
      {"d4 Nf6 Nf3", {{"e6", 50}, {"g6", 15}, {"b6", 0}}},
      {"Nf3", {{"Nf6", 5}}},
      {"Nf3 Nf6", {{"d4", 5}, {"d4", 9}}},  // the second entry repeats the move
  });
  BookTree tree;
  const PolyglotBuildReport report = BuildFromPolyglot(tree, entries, 40);
  EXPECT_EQ(Shape(tree), "d2d43(g8f63(g1f33(e7e63 g7g62 b7b60))) g1f32(g8f63(d2d43)) e2e40 c2c41");
  EXPECT_EQ(report.duplicates, 1);
  // Twelve positions reached, the copy not expanded.
  EXPECT_EQ(report.positionsExpanded, 11);

  // Nothing deeper than the plies asked for.
  BookTree shallow;
  BuildFromPolyglot(shallow, entries, 2);
  EXPECT_EQ(Shape(shallow), "d2d43(g8f63) g1f32(g8f63) e2e40 c2c41");
}

TEST(BookTreeFromPolyglot, SkipsMovesThatAreNotLegalWhereTheyStand) {
  auto entries = MakeEntries({{"", {{"e4", 10}}}});
  PolyglotEntry wrong = entries[0];
  wrong.move = PolyglotMove("e2", "e5");
  entries.insert(entries.begin(), wrong);
  PolyglotEntry knight = entries[1];
  knight.move = PolyglotMove("b1", "c3");
  knight.weight = 1;
  entries.push_back(knight);
  BookTree tree;
  const PolyglotBuildReport report = BuildFromPolyglot(tree, entries, 40);
  EXPECT_EQ(report.notLegal, 1);
  EXPECT_EQ(Shape(tree), "e2e43 b1c31");
}

// Lines of an ECO file, joined into a small tree and named.
struct NamedTree {
  BookTree tree;
  EcoJoinReport report;
  std::unique_ptr<LoadedBook> book;

  explicit NamedTree(const std::string& eco) {
    const EcoParseResult parsed = ParseEcoLines(eco);
    EXPECT_TRUE(parsed.problems.empty());
    tree.AddChild(0, BookSquareOf("e2"), BookSquareOf("e4"), 3);
    report = JoinEcoLines(tree, parsed.lines);
    NameEcoLines(tree, parsed.lines);
    book = std::make_unique<LoadedBook>(BookFileBytes(tree));
    EXPECT_TRUE(book->loaded);
  }
  std::string Title(const std::string& line) const { return book->Title(LoadedBook::Moves(line)); }
  std::string Name(const std::string& line) const {
    const int node = book->Node(LoadedBook::Moves(line));
    return node < 0 ? "not found" : BookNodeText(book->slot, node, kBookTextName);
  }
  int Class(const std::string& line) const {
    const int node = book->Node(LoadedBook::Moves(line));
    return node < 0 ? -1 : BookWordClass(BookWord(book->slot, node));
  }
};

TEST(EcoNames, AFamilyLeadsItsVariationsAndMixedFamiliesKeepWholeNames) {
  const NamedTree named(
      "B00 \"King's Pawn\" 1.e4 *\n"
      "B20 \"Sicilian Defence\" 1.e4 c5 *\n"
      "B27 \"Sicilian: 2.Nf3\" 1.e4 c5 2.Nf3 *\n"
      "B94a \"Sicilian: Najdorf, 6.Bg5\" 1.e4 c5 2.Nf3 d6 3.d4 cxd4 4.Nxd4 Nf6 5.Nc3 a6 6.Bg5 *\n"
      "B40 \"Sicilian, Taimanov\" 1.e4 c5 2.Nf3 e6 3.d4 cxd4 4.Nxd4 Nc6 *\n"
      "B21 \"Sicilian\" 1.e4 c5 2.d4 *\n"
      "C00 \"French\" 1.e4 e6 *\n"
      "C02 \"French: Advance\" 1.e4 e6 2.d4 d5 3.e5 *\n"
      "D00 \"Blackmar-Diemer: Gambit\" 1.e4 e6 2.d4 d5 3.Nc3 dxe4 4.f3 *\n");
  EXPECT_EQ(named.report.joined, 9);
  EXPECT_TRUE(named.report.problems.empty());
  struct Case {
    const char* line;
    const char* name;  // as stored
    const char* title;
  };
  const Case cases[] = {
      // Sicilian and French lines below 1.e4: it is not their family.
      {"e4", "King's Pawn.", "B00 King's Pawn"},
      {"e4 c5", "Sicilian Defence", "B20 Sicilian Defence"},
      {"e4 c5 Nf3", "2.Nf3.", "B27 Sicilian Defence / 2.Nf3"},
      {"e4 c5 Nf3 d6 d4 cxd4 Nxd4 Nf6 Nc3 a6 Bg5", "Najdorf, 6.Bg5.",
       "B94 Sicilian Defence / Najdorf, 6.Bg5"},
      {"e4 c5 Nf3 e6 d4 cxd4 Nxd4 Nc6", "Taimanov.", "B40 Sicilian Defence / Taimanov"},
      // No variation: the family's name serves.
      {"e4 c5 d4", "", "B21 Sicilian Defence"},
      // The Blackmar-Diemer line below 1.e4 e6 leaves the French without a
      // family node.
      {"e4 e6", "French.", "C00 French"},
      {"e4 e6 d4 d5 e5", "French: Advance.", "C02 French: Advance"},
      {"e4 e6 d4 d5 Nc3 dxe4 f3", "Blackmar-Diemer: Gambit.", "D00 Blackmar-Diemer: Gambit"},
      // A move no line ends on: the names of the line above it.
      {"e4 c5 Nf3 d6", "", "B27 Sicilian Defence / 2.Nf3"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(named.Name(c.line), c.name) << c.line;
    EXPECT_EQ(named.Title(c.line), c.title) << c.line;
  }
}

TEST(EcoJoin, MissingMovesJoinWithClassZeroAndBadLinesAreLeftOut) {
  const NamedTree named(
      "C20 \"Open Game\" 1.e4 e5 *\n"
      "C21 \"Open Game: Gone\" 1.e4 e5 2.Ke3 *\n"
      "C22 \"Open Game: Twice\" 1.e4 e5 *\n"
      "A00 \"Start position\" *\n"
      "C40 \"Under\" 1.e4 *\n"
      "E00 \"Promotion: Under\" 1.h4 g5 2.hxg5 h6 3.gxh6 Nc6 4.hxg7 a6 5.gxh8=N *\n");
  EXPECT_EQ(named.report.joined, 2);
  EXPECT_EQ(named.report.problems.size(), 4u);
  // 1.e4 was there with its class; 1...e5 joined with class 0; the first
  // line's texts stay on its node; nothing of the left-out lines is there.
  EXPECT_EQ(named.book->slot.moveCount, 2u);
  EXPECT_EQ(named.Class("e4"), 3);
  EXPECT_EQ(named.Class("e4 e5"), 0);
  EXPECT_EQ(named.Title("e4 e5"), "C20 Open Game");
  EXPECT_EQ(named.Title("e4"), "C40 Under");
}

// --- the file bytes ---

TEST(BookFile, WordsAndTextRecordsAreByteExact) {
  using namespace std::string_literals;
  BookTree tree;
  const int e4 = tree.AddChild(0, BookSquareOf("e2"), BookSquareOf("e4"), 1);
  tree.nodes[static_cast<std::size_t>(e4)].eco = "C20";
  tree.nodes[static_cast<std::size_t>(e4)].name = "Open Game.";
  // e2-e4 as a last-sibling leaf of class 1: from 12, to 28, bits 6 and 7.
  EXPECT_EQ(BookFileBytes(tree),
            "BOO!\x01\0\0\0\x19\0\0\0\xCC\x5C"
            "\x01\0\0\0\x03\x82"
            "C20"
            "\x01\0\0\0\x0A\x80"
            "Open Game."s);

  // Two first-level moves, the first with a reply; a 300-byte name takes two
  // records of one key.
  BookTree two;
  const int d4 = two.AddChild(0, BookSquareOf("d2"), BookSquareOf("d4"), 3);
  two.AddChild(d4, BookSquareOf("d7"), BookSquareOf("d5"), 2);
  two.AddChild(0, BookSquareOf("c2"), BookSquareOf("c4"), 0);
  two.nodes[2].name = std::string(300, 'n');
  const std::string bytes = BookFileBytes(two);
  ASSERT_EQ(bytes.size(), 12u + 6 + (6 + 255) + (6 + 45));
  EXPECT_EQ(bytes.substr(4, 8), "\x03\0\0\0\x38\x01\0\0"s);  // T = 312
  EXPECT_EQ(bytes.substr(12, 6), "\x0B\xDB\xF3\xA3\xCA\x1A"s);
  EXPECT_EQ(bytes.substr(18, 6), "\x02\0\0\0\xFF\x80"s);
  EXPECT_EQ(bytes.substr(18 + 261, 6), "\x02\0\0\0\x2D\x80"s);
  const LoadedBook read(bytes);
  ASSERT_TRUE(read.loaded);
  EXPECT_EQ(BookNodeText(read.slot, 1, kBookTextName), std::string(300, 'n'));

  // A text area of 65536 bytes or more is written as size 0: the rest.
  BookTree wide;
  for (int i = 0; i < 300; ++i) {
    const int node = wide.AddChild(0, BookSquareOf("a2"), BookSquareOf("a3"), 0);
    wide.nodes[static_cast<std::size_t>(node)].name = std::string(250, 'w');
  }
  const std::string large = BookFileBytes(wide);
  EXPECT_EQ(large.substr(8, 4), "\0\0\0\0"s);
  EXPECT_EQ(large.size(), 12u + 600 + 300 * 256);
  const LoadedBook readLarge(large);
  ASSERT_TRUE(readLarge.loaded);
  EXPECT_EQ(BookNodeText(readLarge.slot, 299, kBookTextName), std::string(250, 'w'));
}

// --- the books the build made ---

class ShippedBooks : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    reference_ = std::make_unique<LoadedBook>(kBooks / "Reference.obk");
    played_ = std::make_unique<LoadedBook>(kBooks / "QVX.OBK");
  }
  static void TearDownTestSuite() {
    reference_.reset();
    played_.reset();
  }
  static inline std::unique_ptr<LoadedBook> reference_;
  static inline std::unique_ptr<LoadedBook> played_;
};

TEST_F(ShippedBooks, LoadAndTheMentorHasTheReferenceBook) {
  ASSERT_TRUE(reference_->loaded);
  ASSERT_TRUE(played_->loaded);
  EXPECT_EQ(ReadWhole(kBooks / "Mentor.obk"), ReadWhole(kBooks / "Reference.obk"));
  // The personalities' book is the polyglot book's moves alone: the moves
  // joined for the ECO lines, all of class 0, are in the reference book only.
  const std::uint32_t played = played_->slot.moveCount;
  const std::uint32_t all = reference_->slot.moveCount;
  EXPECT_GT(played, 100000u);
  EXPECT_GT(all, played);
  std::uint32_t zero = 0;
  for (std::uint32_t n = 0; n < all; ++n)
    zero += BookWordClass(BookWord(reference_->slot, n)) == 0 ? 1 : 0;
  EXPECT_GE(zero, all - played);
}

TEST_F(ShippedBooks, EveryEcoLineIsInTheReferenceBookTitledFamilyFirstVariationLast) {
  const EcoParseResult eco = ParseEcoLines(ReadWhole(QV_ECO_FILE));
  EXPECT_TRUE(eco.problems.empty());
  ASSERT_EQ(eco.lines.size(), 10360u);
  int checked = 0;
  for (const EcoLine& line : eco.lines) {
    if (line.moves.empty()) continue;  // the initial position has no node
    const std::vector<MoveRecord> moves = LoadedBook::Moves(line.moves);
    ASSERT_EQ(moves.size(), line.moves.size()) << "line " << line.sourceLine;
    ASSERT_GE(reference_->Node(moves), 0) << "line " << line.sourceLine << " is not in the book";
    const std::string title = reference_->Title(moves);
    const std::string start = line.code.substr(0, 3) + " " + EcoFamily(line.name);
    EXPECT_TRUE(title.starts_with(start)) << title << " | " << line.name;
    EXPECT_TRUE(title.ends_with(EcoVariation(line.name))) << title << " | " << line.name;
    ++checked;
  }
  EXPECT_EQ(checked, 10359);

  // A line the personalities' book holds has the same title there.
  const auto najdorf = LoadedBook::Moves("e4 c5 Nf3 d6 d4 cxd4 Nxd4 Nf6 Nc3 a6 Bg5");
  EXPECT_EQ(reference_->Title(najdorf), "B94 Sicilian Defence / Najdorf, 6.Bg5");
  EXPECT_EQ(played_->Title(najdorf), "B94 Sicilian Defence / Najdorf, 6.Bg5");
}

// The lines of polyglot's own dump of Debian's book for White: White plays
// book moves, shown with their share of the position's weights ("{39%}"),
// Black any move; "{trans: ...}" ends a line at a position shown before.
struct DumpMove {
  std::string san;
  int percent = -1;  // -1 for Black's moves
};

std::vector<std::vector<DumpMove>> PolyglotDump() {
  const fs::path file =
      fs::temp_directory_path() / ("qv_book_dump_" + std::to_string(::getpid()) + ".txt");
  const std::string command = std::string(QV_GAMES_DIR) + "/polyglot dump-book -bin " +
                              QV_POLYGLOT_BOOK + " -color white -out " + file.string() +
                              " > /dev/null 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream in(file);
  std::vector<std::vector<DumpMove>> lines;
  for (std::string text; std::getline(in, text);) {
    std::istringstream words(text);
    std::string word;
    words >> word;  // "1:"; the title line has no number
    if (word.empty() || word.back() != ':') continue;
    std::vector<DumpMove> line;
    while (words >> word) {
      if (word.starts_with("{trans")) break;
      if (word.back() == '.') continue;  // move number
      DumpMove move;
      const std::size_t brace = word.find('{');
      move.san = word.substr(0, brace);
      if (brace != std::string::npos) move.percent = std::atoi(word.c_str() + brace + 1);
      line.push_back(move);
    }
    lines.push_back(std::move(line));
  }
  fs::remove(file);
  return lines;
}

// The polyglot coding of a move: castling as the king taking its rook.
std::uint16_t PolyglotCode(const MoveRecord& move) {
  int to = BookSquare(move.to);
  if (move.flags & kMoveKingCastle) to += 1;
  if (move.flags & kMoveQueenCastle) to -= 2;
  int promotion = 0;
  if (move.flags & kMovePromotion) promotion = 5 - (move.flags & kPromotionKindMask);
  return static_cast<std::uint16_t>(to | BookSquare(move.from) << 6 | promotion << 12);
}

TEST_F(ShippedBooks, ThePersonalitiesBookHoldsTheFirstLinesOfPolyglotsDumpWithTheirClasses) {
  const auto dump = PolyglotDump();
  ASSERT_GT(dump.size(), 200u);
  // The largest share among White's moves at each position the dump shows,
  // keyed by the moves before it.
  std::map<std::string, int> largest;
  for (const auto& line : dump) {
    std::string before;
    for (const DumpMove& move : line) {
      if (move.percent >= 0) largest[before] = std::max(largest[before], move.percent);
      before += move.san + " ";
    }
  }
  std::size_t trailing = 0;
  std::multimap<std::uint64_t, std::uint16_t> book;
  for (const PolyglotEntry& entry : ParsePolyglotEntries(ReadWhole(QV_POLYGLOT_BOOK), trailing))
    book.emplace(entry.key, entry.move);
  const auto inPolyglotBook = [&](std::uint64_t key, const MoveRecord& move) {
    const auto [first, last] = book.equal_range(key);
    return std::any_of(first, last,
                       [&](const auto& entry) { return entry.second == PolyglotCode(move); });
  };
  int whiteMoves = 0;
  int blackMoves = 0;
  for (std::size_t l = 0; l < 200; ++l) {
    Position position;
    std::vector<MoveRecord> played;
    std::string before;
    for (const DumpMove& dumped : dump[l]) {
      const std::string where = "line " + std::to_string(l + 1) + " " + dumped.san;
      MoveRecord move;
      ASSERT_TRUE(position.Find(dumped.san, move)) << where;
      // Black's moves in the dump are any moves that lead to a position the
      // book has; the tree holds the book's own moves, so such a line ends
      // where Black leaves the book.
      if (!inPolyglotBook(position.Key(), move)) {
        EXPECT_LT(dumped.percent, 0) << where;
        break;
      }
      // The replies the program's book lists where the game stands (found by
      // transposition: the first place of the position in pre-order).
      std::vector<MoveRecord> replies;
      ASSERT_TRUE(ListBookReplies(played_->slot, played.data(), static_cast<int>(played.size()),
                                  true, replies))
          << where;
      const auto reply = std::find_if(replies.begin(), replies.end(), [&](const MoveRecord& r) {
        return r.from == move.from && r.to == move.to;
      });
      ASSERT_NE(reply, replies.end()) << where;
      if (dumped.percent >= 0) {
        // The shares are whole percents: the ratio lies within one percent
        // either way of each.
        const int most = largest[before];
        const double low = std::max(dumped.percent - 1, 0) / (most + 1.0);
        const double high = std::min((dumped.percent + 1.0) / std::max(most - 1, 1), 1.0);
        const auto classOf = [](double r) {
          return r >= 0.4 ? 3 : r >= 0.2 ? 2 : r >= 0.1 ? 1 : 0;
        };
        EXPECT_GE(reply->tag, classOf(low)) << where;
        EXPECT_LE(reply->tag, classOf(high)) << where;
        ++whiteMoves;
      } else {
        ++blackMoves;
      }
      played.push_back(move);
      position.Make(move);
      before += dumped.san + " ";
    }
  }
  // Most of the lines stay in the book to their end.
  EXPECT_GT(whiteMoves, 600);
  EXPECT_GT(blackMoves, 400);
}

}  // namespace
}  // namespace qv::books
