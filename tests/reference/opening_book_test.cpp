// The play-time opening book: the file's bytes, checked loading, navigation,
// texts and names, direct and transposed lines, the weighted reply and the
// index of named openings, on small books written by the test writer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "chess/notation.h"
#include "platform/text_encoding.h"
#include "reference/opening_book.h"
#include "test_book.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using testing::Line;
using testing::TestBook;
using namespace std::string_literals;

BookSlot Load(const std::string& bytes) {
  BookSlot slot;
  EXPECT_TRUE(LoadOpeningBookImage(slot, bytes));
  return slot;
}

std::string Coord(const MoveRecord& move) {
  return SquareName(move.from) + SquareName(move.to);
}

// Every question the book answers, on a book that may be damaged: under the
// sanitizers nothing may read outside the image.
void AskEverything(BookSlot& slot) {
  const int n = static_cast<int>(slot.moveCount);
  for (int node = -1; node <= n + 1; ++node) {
    BookNextSibling(slot, node);
    BookPrevSibling(slot, node);
    BookParent(slot, node);
    for (int type : {kBookTextName, kBookTextComment, kBookTextEco})
      BookNodeText(slot, node, type);
    BookLineMoves(slot, node);
  }
  EnsureBookIndex(slot);
  for (int k = 0; k <= BookOpeningCount(slot); ++k) {
    BookOpeningName(slot, k);
    BookOpeningMoves(slot, k);
  }
  for (const std::string& line : {""s, "e2e4"s, "e2e4 e7e5"s, "g1f3 e7e5 e2e4"s}) {
    const std::vector<MoveRecord> moves = Line(line);
    MoveRecord out;
    std::vector<MoveRecord> replies;
    std::string title;
    PickBookMove(slot, moves.data(), static_cast<int>(moves.size()), true, out);
    ListBookReplies(slot, moves.data(), static_cast<int>(moves.size()), true, replies);
    BookLineTitle(slot, moves.data(), static_cast<int>(moves.size()), title, kBookTitleSize);
  }
}

// --- the file's bytes ---

TEST(BookFile, TheE2E4WordIsTheWholeBookOfOneFirstLevelLeaf) {
  TestBook book;
  book.Add("e2e4", 1);
  const std::string bytes = book.Bytes();
  // from 12, to 28, last sibling and leaf, class 1.
  EXPECT_EQ(bytes, "BOO!\x01\0\0\0\0\0\0\0\xCC\x5C"s);
  BookSlot slot = Load(bytes);
  EXPECT_EQ(BookWord(slot, 0), 0x5CCC);
  EXPECT_EQ(BookWordFrom(0x5CCC), 12);
  EXPECT_EQ(BookWordTo(0x5CCC), 28);
  EXPECT_EQ(BookWordClass(0x5CCC), 1);
  EXPECT_EQ(BookFirstChild(BookWord(slot, 0), 0), -1);
  EXPECT_EQ(BookNextSibling(slot, 0), -1);
  MoveRecord move;
  ASSERT_TRUE(PickBookMove(slot, nullptr, 0, false, move));
  EXPECT_EQ(Coord(move), "e2e4");
}

TEST(BookFile, ABookWithoutMovesFindsNothing) {
  BookSlot slot = Load("BOO!\0\0\0\0\0\0\0\0"s);
  EXPECT_EQ(slot.moveCount, 0u);
  const std::vector<MoveRecord> e4 = Line("e2e4");
  MoveRecord move;
  std::vector<MoveRecord> replies;
  int node = -1;
  EXPECT_FALSE(PickBookMove(slot, nullptr, 0, true, move));
  EXPECT_FALSE(ListBookReplies(slot, nullptr, 0, true, replies));
  EXPECT_FALSE(BookFindLine(slot, e4.data(), 1, node));
  EXPECT_FALSE(BookLookupLine(slot, e4.data(), 1));
  EXPECT_EQ(BookWord(slot, 0), kNoBookWord);
  EXPECT_TRUE(EnsureBookIndex(slot));
  EXPECT_EQ(BookOpeningCount(slot), 0);
  EXPECT_EQ(BookOpeningName(slot, 0), "");
}

TEST(BookFile, TextSizeZeroMeansTheRestOfTheFileInBothForms) {
  TestBook book;
  book.Add("e2e4").name = "king's pawn";
  book.Add("d2d4").eco = "A40";
  struct Case {
    const char* what;
    bool shortForm, sizeZero;
  };
  for (const Case c : {Case{"BOO! with T", false, false}, Case{"BOO! T = 0", false, true},
                       Case{"UGWS with T", true, false}, Case{"UGWS T = 0", true, true}}) {
    const std::string bytes = book.Bytes(c.shortForm, c.sizeZero);
    EXPECT_EQ(bytes.substr(0, 4), c.shortForm ? "UGWS" : "BOO!") << c.what;
    BookSlot slot = Load(bytes);
    EXPECT_EQ(slot.shortForm, c.shortForm) << c.what;
    EXPECT_EQ(slot.moveCount, 2u) << c.what;
    EXPECT_EQ(BookNodeText(slot, 0, kBookTextName), "king's pawn") << c.what;
    EXPECT_EQ(BookNodeText(slot, 1, kBookTextEco), "A40") << c.what;
    EXPECT_EQ(BookNodeText(slot, 1, kBookTextName), "") << c.what;
  }
}

TEST(BookFile, LongTextsAreSeveralRecordsReadBackAsOne) {
  // 300 bytes: records of 255 and 45 bytes with the same key and type.
  const std::string comment300(300, 'c');
  TestBook small;
  small.Add("e2e4").comment = comment300;
  const std::string bytes = small.Bytes();
  const std::size_t texts = 12 + 2;
  EXPECT_EQ(bytes.substr(texts, 6), "\x01\0\0\0\xFF\x81"s);
  EXPECT_EQ(bytes.substr(texts + 6 + 255, 6), "\x01\0\0\0\x2D\x81"s);
  EXPECT_EQ(BookNodeText(Load(bytes), 0, kBookTextComment), comment300);

  // 65,536 bytes and more of texts: the size field holds 0 and the whole
  // area is read, up to the text after the long one.
  std::string comment64k;
  for (int i = 0; i < 65536; ++i)
    comment64k += static_cast<char>('a' + i % 26);
  TestBook big;
  big.Add("e2e4").comment = comment64k;
  big.Add("d2d4").name = "queen's pawn";
  const std::string large = big.Bytes();
  EXPECT_EQ(large.substr(8, 4), "\0\0\0\0"s);
  BookSlot slot = Load(large);
  EXPECT_EQ(BookNodeText(slot, 0, kBookTextComment), comment64k);
  EXPECT_EQ(BookNodeText(slot, 1, kBookTextName), "queen's pawn");
}

TEST(BookFile, ADottedNameNamesItsOwnNodeOnly) {
  struct Case {
    const char* first;
    const char* line;
    const char* name;
  };
  const Case cases[] = {
      {"a.", "e2e4 e7e5", "B"},       // skipped once a deeper name was gathered
      {"a.", "e2e4", "A"},            // its own node: taken without the dot
      {"a.", "e2e4 e7e5 g1f3", "B"},  // deeper lines keep the deeper name
      {"a", "e2e4 e7e5", "A / B"},    // no dot: carried into the deeper line
      {"a", "e2e4", "A"},
  };
  for (const Case& c : cases) {
    TestBook book;
    book.Add("e2e4").name = c.first;
    book.Add("e2e4 e7e5").name = "B";
    book.Add("e2e4 e7e5 g1f3");
    BookSlot slot = Load(book.Bytes());
    const std::vector<MoveRecord> moves = Line(c.line);
    BookLineTexts texts;
    ASSERT_TRUE(BookLookupLine(slot, moves.data(), static_cast<int>(moves.size()), &texts));
    EXPECT_EQ(texts.name, c.name) << c.first << " " << c.line;
  }
}

// --- loading ---

TEST(BookFile, DamagedFilesAreRefused) {
  const std::pair<const char*, std::string> cases[] = {
      {"no magic", "BOOK\0\0\0\0\0\0\0\0"s},
      {"shorter than the magic", "BOO"s},
      {"short header", "BOO!\0\0\0\0\0\0"s},
      {"short header, short form", "UGWS\0\0\0"s},
      {"words past the end", "BOO!\x05\0\0\0\0\0\0\0\x0c\xdc"s},
      {"words past the end, short form", "UGWS\x02\0\0\0\xCC\x5C"s},
      {"text area past the end", "BOO!\x01\0\0\0\x09\0\0\0\xCC\x5C"s},
      {"a count no file holds", "BOO!\xFF\xFF\xFF\xFF\0\0\0\0"s},
      {"empty file", ""s},
  };
  for (const auto& [what, bytes] : cases) {
    BookSlot slot;
    slot.image = "left over";
    EXPECT_FALSE(LoadOpeningBookImage(slot, bytes)) << what;
    EXPECT_FALSE(slot.Loaded()) << what;
    EXPECT_TRUE(slot.nextSibling.empty() && slot.texts.empty()) << what;
  }
}

TEST(BookFile, DamagedTextsAndTreesAreReadSafely) {
  TestBook good;
  good.Add("e2e4").name = "king's pawn";
  good.Add("e2e4 e7e5").name = "open game";
  good.Add("d2d4").comment = "queen's pawn";
  const std::string image = good.Bytes(false, true);
  const std::size_t texts = 12 + 2 * 3;
  // The records in order: key 1 name (4+2+11), key 2 name (4+2+9), key 3 comment.
  const std::size_t second = texts + 17;
  const std::size_t third = second + 15;

  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::pair<int, std::string>> names;  // node, name still read
  };
  std::vector<Case> cases;
  {
    std::string b = image;
    b[second + 4] = '\x7F';  // the second record's text runs past the area
    cases.push_back({"a record past the area ends the scan", b, {{0, "king's pawn"}, {1, ""}}});
  }
  {
    std::string b = image;
    b.resize(third + 3);  // the area ends inside a record's key
    cases.push_back({"a cut record header", b, {{0, "king's pawn"}, {1, "open game"}}});
  }
  {
    std::string b = image;
    b[second] = b[second + 1] = b[second + 2] = b[second + 3] = 0;  // key 0 ends the area
    cases.push_back({"key 0 ends the texts", b, {{0, "king's pawn"}, {1, ""}}});
  }
  {
    std::string b = image;
    b[second] = '\x40';  // a name for node 63, outside the book
    cases.push_back({"a text of a node outside the book", b, {{0, "king's pawn"}}});
  }
  {
    std::string b = image;
    b[12 + 2 * 2] = '\x0B';  // the last word is no leaf: its child is outside
    b[12 + 2 * 2 + 1] = '\x1B';
    cases.push_back({"a last node with children outside", b, {{0, "king's pawn"}}});
  }
  {
    std::string b = image;
    b[12 + 2 * 2] = '\x8B';  // the last word is no last sibling: its next is never set
    cases.push_back({"a sibling list that never ends", b, {{0, "king's pawn"}}});
  }
  {
    std::string b = "BOO!\x03\0\0\0\0\0\0\0"s + "\x0C\x1C\x0C\x1C\x0C\x1C"s;  // three open nodes
    cases.push_back({"no leaf at all", b, {}});
  }
  for (Case& c : cases) {
    BookSlot slot;
    ASSERT_TRUE(LoadOpeningBookImage(slot, c.bytes)) << c.what;
    for (const auto& [node, name] : c.names)
      EXPECT_EQ(BookNodeText(slot, node, kBookTextName), name) << c.what;
    AskEverything(slot);
    EXPECT_LE(BookOpeningCount(slot), 2) << c.what;
  }

  // A node outside the book is no node: its text is not in the index.
  BookSlot outside;
  ASSERT_TRUE(LoadOpeningBookImage(outside, cases[3].bytes));
  ASSERT_TRUE(EnsureBookIndex(outside));
  EXPECT_EQ(BookOpeningCount(outside), 1);
}

// --- navigation ---

TEST(BookNavigation, ParentsAndSiblingsFollowTheTree) {
  TestBook book;
  for (const char* line :
       {"e2e4 e7e5 g1f3 b8c6 f1b5", "e2e4 e7e5 g1f3 b8c6 f1c4", "e2e4 e7e5 g1f3 g8f6",
        "e2e4 e7e5 f2f4", "e2e4 c7c5 g1f3 d7d6", "e2e4 c7c5 b1c3", "e2e4 e7e6", "d2d4 d7d5 c2c4",
        "d2d4 g8f6", "g1f3", "c2c4 e7e5 b1c3 g8f6 g2g3"})
    book.Add(line);
  BookSlot slot = Load(book.Bytes());
  const std::vector<TestBook::Links> links = book.AllLinks();
  ASSERT_EQ(links.size(), slot.moveCount);
  for (int node = 0; node < static_cast<int>(links.size()); ++node) {
    const TestBook::Links& l = links[static_cast<std::size_t>(node)];
    EXPECT_EQ(BookParent(slot, node), l.parent) << node;
    EXPECT_EQ(BookPrevSibling(slot, node), l.prev) << node;
    EXPECT_EQ(BookNextSibling(slot, node), l.next) << node;
  }
  EXPECT_EQ(BookParent(slot, static_cast<int>(slot.moveCount)), -1);
  // The moves to a node are the line that was added.
  const std::vector<MoveRecord> moves = BookLineMoves(slot, book.IndexOf("e2e4 c7c5 g1f3 d7d6"));
  std::string text;
  for (const MoveRecord& m : moves)
    text += Coord(m) + " ";
  EXPECT_EQ(text, "e2e4 c7c5 g1f3 d7d6 ");
}

TEST(BookNavigation, HugeListsAndDeepLinesAreWalkedWithoutRecursion) {
  constexpr int kCount = 100000;
  // 100,000 first-level siblings: all of weight class 0 but the last, e2e4.
  std::string wide = "BOO!";
  TestBook::Put(wide, kCount, 4);
  TestBook::Put(wide, 0, 4);
  for (int i = 0; i < kCount - 1; ++i)
    TestBook::Put(wide, MakeBookWord(8, 16, 0, false, true), 2);  // a2a3
  TestBook::Put(wide, MakeBookWord(12, 28, 1, true, true), 2);
  BookSlot slot = Load(wide);
  EXPECT_EQ(BookNextSibling(slot, 0), 1);
  EXPECT_EQ(BookPrevSibling(slot, kCount - 1), kCount - 2);
  EXPECT_EQ(BookParent(slot, kCount - 1), -1);
  MoveRecord move;
  ASSERT_TRUE(PickBookMove(slot, nullptr, 0, false, move));
  EXPECT_EQ(Coord(move), "e2e4");
  std::vector<MoveRecord> replies;
  ASSERT_TRUE(ListBookReplies(slot, nullptr, 0, false, replies));
  EXPECT_EQ(replies.size(), static_cast<std::size_t>(kCount));

  // A line 100,000 plies deep, named at both ends.
  std::string deep = "BOO!";
  TestBook::Put(deep, kCount, 4);
  TestBook::Put(deep, 0, 4);
  for (int i = 0; i < kCount; ++i)
    TestBook::Put(deep, MakeBookWord(6, 21, 1, true, i == kCount - 1), 2);  // g1f3 again and again
  TestBook::AddText(deep, 4, 1, kBookTextName, "first");
  TestBook::AddText(deep, 4, kCount, kBookTextName, "last");
  BookSlot line = Load(deep);
  EXPECT_EQ(BookParent(line, kCount - 1), kCount - 2);
  ASSERT_TRUE(EnsureBookIndex(line));
  EXPECT_EQ(BookIndexName(line, kCount - 1), "First / last");
  EXPECT_TRUE(BookLineMoves(line, kCount - 1).empty());  // the knight cannot go to f3 twice
}

// --- lookups ---

class BookLines : public ::testing::Test {
 protected:
  void SetUp() override {
    SetImportDefaults();
    book_.Add("e2e4").name = "king's pawn";
    book_.Add("e2e4").eco = "B00";
    TestBook::Node& open = book_.Add("e2e4 e7e5");
    open.name = "open game";
    open.eco = "C20";
    TestBook::Node& knight = book_.Add("e2e4 e7e5 g1f3");
    knight.name = "king's knight.";
    knight.eco = "C40";
    knight.comment = "the main line";
    book_.Add("e2e4 e7e5 g1f3 b8c6", 3).comment = "the knight defends";
    book_.Add("e2e4 e7e5 g1f3 g8f6", 1);
    book_.Add("e2e4 e7e5 f2f4");  // a line without texts of its own
    // Queen and under-promotion: 1.e4 d5 2.exd5 c6 3.dxc6 Qb6 4.cxb7 Qc6 5.bxa8=Q
    book_.Add("e2e4 d7d5 e4d5 c7c6 d5c6 d8b6 c6b7 b6c6 b7a8");
    slot_ = Load(book_.Bytes());
  }

  bool Lookup(const std::string& line, BookLineTexts& texts) {
    const std::vector<MoveRecord> moves = Line(line);
    EXPECT_FALSE(moves.empty()) << line;
    return BookLookupLine(slot_, moves.data(), static_cast<int>(moves.size()), &texts);
  }

  TestBook book_;
  BookSlot slot_;
};

TEST_F(BookLines, DirectAndTransposedLinesGiveTheBookLinesTexts) {
  const std::string name = "King's pawn / open game / king's knight";
  struct Case {
    const char* line;
    bool found;
    const char* name;
    const char* comment;
    const char* eco;
  };
  const std::string transposed = name + TranspositionComment();
  const Case cases[] = {
      {"e2e4 e7e5 g1f3", true, name.c_str(), "the main line", "C40"},
      // Transposed: the note on the name, no comment (its last move differs).
      {"g1f3 e7e5 e2e4", true, transposed.c_str(), "", "C40"},
      {"g1f3 b8c6 e2e4 e7e5", true, transposed.c_str(), "", "C40"},
      // Transposed, but the last move is the book's: its comment, no note.
      {"g1f3 e7e5 e2e4 b8c6", true, name.c_str(), "the knight defends", "C40"},
      // The ECO code of the deepest node that has one; names along the path.
      {"e2e4 e7e5 f2f4", true, "King's pawn / open game", "", "C20"},
      {"d2d4", false, "", "", ""},
  };
  for (const Case& c : cases) {
    BookLineTexts texts;
    EXPECT_EQ(Lookup(c.line, texts), c.found) << c.line;
    EXPECT_EQ(texts.name, c.name) << c.line;
    EXPECT_EQ(texts.comment, c.comment) << c.line;
    EXPECT_EQ(texts.eco, c.eco) << c.line;
  }
  const std::vector<MoveRecord> transposition = Line("g1f3 e7e5 e2e4");
  int node = -1;
  EXPECT_FALSE(BookFindLine(slot_, transposition.data(), 3, node));
  ASSERT_TRUE(BookFindTransposition(slot_, transposition.data(), 3, node));
  EXPECT_EQ(node, book_.IndexOf("e2e4 e7e5 g1f3"));
  EXPECT_FALSE(BookLookupLine(slot_, transposition.data(), 0));
  EXPECT_FALSE(BookLookupLine(slot_, nullptr, 3));
}

TEST_F(BookLines, OnlyAQueenPromotionMatchesAPromotionWord) {
  const std::string line = "e2e4 d7d5 e4d5 c7c6 d5c6 d8b6 c6b7 b6c6 b7a8";
  BookLineTexts texts;
  EXPECT_TRUE(Lookup(line + "q", texts));
  for (const char* piece : {"r", "b", "n"})
    EXPECT_FALSE(Lookup(line + piece, texts)) << piece;
  // The book's reply there is the queen promotion.
  const std::vector<MoveRecord> before = Line("e2e4 d7d5 e4d5 c7c6 d5c6 d8b6 c6b7 b6c6");
  MoveRecord move;
  ASSERT_TRUE(PickBookMove(slot_, before.data(), 8, false, move));
  EXPECT_EQ(Coord(move), "b7a8");
  EXPECT_EQ(move.flags & (kMovePromotion | kPromotionKindMask), kMovePromotion | kQueen);
}

TEST_F(BookLines, DirectLinesOfAnyLengthTranspositionsUpTo60Plies) {
  TestBook dance;
  std::string line;
  for (int i = 0; i < 16; ++i)
    line += "g1f3 g8f6 f3g1 f6g8 ";
  dance.Add(line);  // 64 plies
  BookSlot slot = Load(dance.Bytes());
  const std::vector<MoveRecord> moves = Line(line);
  ASSERT_EQ(moves.size(), 64u);
  int node = -1;
  EXPECT_TRUE(BookFindLine(slot, moves.data(), 64, node));
  EXPECT_EQ(node, 63);
  EXPECT_TRUE(BookFindTransposition(slot, moves.data(), 60, node));
  EXPECT_FALSE(BookFindTransposition(slot, moves.data(), 61, node));
}

// --- the weighted reply ---

TEST(BookMove, EachDrawGivesTheReplyOfTheRunningSums) {
  TestBook book;
  book.Add("a2a3", 0);
  book.Add("b2b3", 1);
  book.Add("c2c3", 2);
  book.Add("d2d3", 3);
  BookSlot slot = Load(book.Bytes());
  struct Case {
    bool zeroAsOne;
    std::vector<const char*> replies;  // by draw 0 .. sum - 1
  };
  const Case cases[] = {
      // Weights 0, 1, 2, 4: the chances 0, 1/7, 2/7, 4/7.
      {false, {"b2b3", "c2c3", "c2c3", "d2d3", "d2d3", "d2d3", "d2d3"}},
      // Zero counted as one: 1/8, 1/8, 2/8, 4/8.
      {true, {"a2a3", "b2b3", "c2c3", "c2c3", "d2d3", "d2d3", "d2d3", "d2d3"}},
  };
  for (const Case& c : cases) {
    for (int r = 0; r < static_cast<int>(c.replies.size()); ++r) {
      int asked = -1;
      MoveRecord move;
      ASSERT_TRUE(PickBookMove(slot, nullptr, 0, c.zeroAsOne, move, [&](int sum) {
        asked = sum;
        return r;
      }));
      EXPECT_EQ(asked, static_cast<int>(c.replies.size()));
      EXPECT_EQ(Coord(move), c.replies[static_cast<std::size_t>(r)]) << r;
    }
  }

  std::vector<MoveRecord> replies;
  ASSERT_TRUE(ListBookReplies(slot, nullptr, 0, false, replies));
  ASSERT_EQ(replies.size(), 4u);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(replies[static_cast<std::size_t>(i)].tag, i);
  EXPECT_EQ(Coord(replies[3]), "d2d3");
}

TEST(BookMove, RepliesAfterTranspositionsAndWhereThereAreNone) {
  TestBook book;
  book.Add("g1f3 e7e5 e2e4 b8c6", 3);  // the first path in pre-order
  book.Add("e2e4 e7e5 g1f3 g8f6", 3);
  book.Add("e2e4 e7e5 f2f4 e5f4", 0);
  book.Add("e2e4 e7e5 f2f4 d7d5", 0);
  BookSlot slot = Load(book.Bytes());
  struct Case {
    const char* line;
    bool zeroAsOne;
    const char* reply;  // "" when none
  };
  const Case cases[] = {
      // The position decides, found by transposition: the first book path to
      // it answers even when the game's own order is in the book too.
      {"e2e4 e7e5 g1f3", false, "b8c6"},
      {"g1f3 e7e5 e2e4", false, "b8c6"},
      {"e2e4 e7e5 f2f4", false, ""},  // all of class 0
      {"e2e4 e7e5 f2f4", true, "e5f4"},
      {"e2e4 e7e5 g1f3 g8f6", true, ""},  // a leaf
      {"d2d4", true, ""},                 // not in the book
  };
  for (const Case& c : cases) {
    const std::vector<MoveRecord> moves = Line(c.line);
    const int count = static_cast<int>(moves.size());
    MoveRecord move;
    bool drawn = false;
    const bool found = PickBookMove(slot, moves.data(), count, c.zeroAsOne, move, [&](int) {
      drawn = true;
      return 0;
    });
    EXPECT_EQ(found ? Coord(move) : "", c.reply) << c.line;
    if (!found) {
      EXPECT_EQ(move.flags, kMoveNotFound) << c.line;
    }
    std::vector<MoveRecord> replies;
    EXPECT_EQ(ListBookReplies(slot, moves.data(), count, c.zeroAsOne, replies), found) << c.line;
    EXPECT_EQ(replies.empty(), !found) << c.line;
    if (std::string(c.reply).empty()) {
      EXPECT_FALSE(drawn) << c.line;
    }
  }
}

TEST(BookMove, MoreThan32RepliesAllTakePart) {
  // Forty replies to 1.e4; only the last weighs anything.
  std::string bytes = "BOO!";
  TestBook::Put(bytes, 41, 4);
  TestBook::Put(bytes, 0, 4);
  TestBook::Put(bytes, MakeBookWord(12, 28, 1, true, false), 2);
  for (int i = 0; i < 39; ++i)
    TestBook::Put(bytes, MakeBookWord(48, 40, 0, false, true), 2);  // a7a6
  TestBook::Put(bytes, MakeBookWord(52, 36, 1, true, true), 2);     // e7e5
  BookSlot slot = Load(bytes);
  const std::vector<MoveRecord> e4 = Line("e2e4");
  MoveRecord move;
  ASSERT_TRUE(PickBookMove(slot, e4.data(), 1, false, move));
  EXPECT_EQ(Coord(move), "e7e5");
  std::vector<MoveRecord> replies;
  ASSERT_TRUE(ListBookReplies(slot, e4.data(), 1, false, replies));
  EXPECT_EQ(replies.size(), 40u);
}

// --- titles for the status line and the mentor ---

TEST_F(BookLines, TitlesCarryTheEcoCodeAndFitTheCallersBuffer) {
  const std::vector<MoveRecord> main = Line("e2e4 e7e5 g1f3");
  const std::vector<MoveRecord> transposed = Line("g1f3 e7e5 e2e4");
  const std::vector<MoveRecord> unnamed = Line("e2e4 d7d5");
  std::string out;
  ASSERT_TRUE(BookLineTitle(slot_, main.data(), 3, out, kBookTitleSize));
  EXPECT_EQ(out, "C40 King's pawn / open game / king's knight");
  ASSERT_TRUE(BookLineName(slot_, main.data(), 3, out, kBookTitleSize));
  EXPECT_EQ(out, "King's pawn / open game / king's knight");
  // The transposition note loses its brace command.
  ASSERT_TRUE(BookLineTitle(slot_, transposed.data(), 3, out, kBookTitleSize));
  EXPECT_EQ(out, "C40 King's pawn / open game / king's knight (transposed)");
  ASSERT_TRUE(BookLineTitle(slot_, unnamed.data(), 2, out, kBookTitleSize));
  EXPECT_EQ(out, "B00 King's pawn");
  EXPECT_FALSE(BookLineTitle(slot_, main.data(), 3, out, kBookTitleSize - 1));
  EXPECT_FALSE(BookLineTitle(slot_, nullptr, 3, out, kBookTitleSize));
  EXPECT_FALSE(BookLineTitle(slot_, Line("d2d4").data(), 1, out, kBookTitleSize));

  // A line without any name is " "; a long name in two-byte characters and
  // brace commands is cut between characters to 506 bytes.
  TestBook plain;
  plain.Add("e2e4").eco = "B00";
  std::string longName = "{S:intro}";
  for (int i = 0; i < 400; ++i)
    longName += "\xC3\xA9";  // é
  plain.Add("d2d4").name = longName;
  BookSlot slot = Load(plain.Bytes());
  ASSERT_TRUE(BookLineTitle(slot, Line("e2e4").data(), 1, out, kBookTitleSize));
  EXPECT_EQ(out, " ");
  ASSERT_TRUE(BookLineName(slot, Line("d2d4").data(), 1, out, kBookTitleSize));
  EXPECT_EQ(out.size(), 506u);
  EXPECT_TRUE(IsWellFormedUtf8(out));
  EXPECT_EQ(out.substr(0, 2), "\xC3\xA9");
  // Without an ECO code the title starts with the blank.
  ASSERT_TRUE(BookLineTitle(slot, Line("d2d4").data(), 1, out, 600));
  EXPECT_EQ(out.size(), 599u);
  EXPECT_EQ(out.substr(0, 3), " \xC3\xA9");
}

// --- the index of named openings ---

TEST(BookIndex, NamesInAlphabeticalOrderWithTheirMoves) {
  TestBook book;
  book.Add("h2h3").name = "irregular";
  book.Add("e2e4").name = "King's pawn";
  book.Add("e2e4 c7c5").name = "sicilian defence";
  book.Add("e2e4 e7e5");  // unnamed between two named nodes
  book.Add("e2e4 e7e5 g1f3").name = "king's knight";
  book.Add("d2d4").name = "Queen's pawn";
  book.Add("g2g3").name = "{S:benko}benko";
  book.Add("a2a3").name = "Irregular";
  BookSlot slot = Load(book.Bytes());
  ASSERT_TRUE(EnsureBookIndex(slot));
  struct Expected {
    const char* name;
    const char* line;
  };
  // Without regard to case; equal names by node (h2h3 was written first).
  const Expected expected[] = {
      {"Benko", "g2g3"},
      {"Irregular", "h2h3"},
      {"Irregular", "a2a3"},
      {"King's pawn", "e2e4"},
      {"King's pawn / king's knight", "e2e4 e7e5 g1f3"},
      {"King's pawn / sicilian defence", "e2e4 c7c5"},
      {"Queen's pawn", "d2d4"},
  };
  ASSERT_EQ(BookOpeningCount(slot), 7);
  for (int k = 0; k < 7; ++k) {
    EXPECT_EQ(BookOpeningName(slot, k), expected[k].name) << k;
    std::string moves;
    for (const MoveRecord& m : BookOpeningMoves(slot, k))
      moves += (moves.empty() ? "" : " ") + Coord(m);
    EXPECT_EQ(moves, expected[k].line) << k;
  }
  EXPECT_EQ(BookOpeningName(slot, 7), "");
  EXPECT_TRUE(BookOpeningMoves(slot, -1).empty());

  // The named node below the unnamed one hangs on the outer named node.
  int knight = -1, pawn = -1;
  EXPECT_NE(FindBookIndexEntry(slot, book.IndexOf("e2e4 e7e5 g1f3"), &knight), 0u);
  EXPECT_NE(FindBookIndexEntry(slot, book.IndexOf("e2e4"), &pawn), 0u);
  EXPECT_EQ(slot.openings[static_cast<std::size_t>(knight)].parent, pawn);
  int none = 0;
  EXPECT_EQ(FindBookIndexEntry(slot, book.IndexOf("e2e4 e7e5"), &none), 0u);
  EXPECT_EQ(none, -1);
  EXPECT_EQ(BookIndexName(slot, book.IndexOf("e2e4 e7e5")), "");
}

TEST(BookIndex, NamesFollowTheDotRuleThroughTheirNamedAncestors) {
  TestBook book;
  book.Add("e2e4").name = "a.";
  book.Add("e2e4 e7e5 g1f3").name = "b";
  book.Add("e2e4 e7e5 g1f3 b8c6").name = "c.";
  book.Add("e2e4 e7e5 g1f3 b8c6 f1b5").name = "d";
  book.Add("d2d4").name = "e";
  book.Add("d2d4 d7d5").name = "f";
  BookSlot slot = Load(book.Bytes());
  struct Case {
    const char* line;
    const char* indexName;  // "": the node has no name of its own
    const char* lineName;
  };
  const Case cases[] = {
      {"e2e4", "A", "A"},
      {"e2e4 e7e5", "", "A"},
      {"e2e4 e7e5 g1f3", "B", "B"},
      {"e2e4 e7e5 g1f3 b8c6", "B / c", "B / c"},
      {"e2e4 e7e5 g1f3 b8c6 f1b5", "B / d", "B / d"},
      {"d2d4 d7d5", "E / f", "E / f"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BookIndexName(slot, book.IndexOf(c.line)), c.indexName) << c.line;
    const std::vector<MoveRecord> moves = Line(c.line);
    BookLineTexts texts;
    ASSERT_TRUE(BookLookupLine(slot, moves.data(), static_cast<int>(moves.size()), &texts));
    EXPECT_EQ(texts.name, c.lineName) << c.line;
  }
}

TEST(BookIndex, LongChainsOfNamesStayShortAndQuick) {
  // 5,000 nested names: the deepest composed in full would be 50 KB.
  constexpr int kCount = 5000;
  std::string bytes = "BOO!";
  TestBook::Put(bytes, kCount, 4);
  TestBook::Put(bytes, 0, 4);
  std::string texts;
  for (int i = 0; i < kCount; ++i) {
    TestBook::Put(bytes, MakeBookWord(6, 21, 1, true, i == kCount - 1), 2);
    TestBook::AddText(texts, 4, i + 1, kBookTextName, "\xC3\xA9t\xC3\xA9");  // été
  }
  BookSlot slot = Load(bytes + texts);
  ASSERT_TRUE(EnsureBookIndex(slot));
  ASSERT_EQ(BookOpeningCount(slot), kCount);
  const std::string last = BookIndexName(slot, kCount - 1);
  EXPECT_LE(last.size(), kBookTitleSize - 1);
  EXPECT_GT(last.size(), kBookTitleSize - 12);
  EXPECT_TRUE(IsWellFormedUtf8(last));
  EXPECT_EQ(last.substr(0, 13), "\xC3\xA9t\xC3\xA9 / \xC3\xA9t\xC3\xA9");
  EXPECT_EQ(BookIndexName(slot, 1), "\xC3\xA9t\xC3\xA9 / \xC3\xA9t\xC3\xA9");
}

TEST(BookIndex, AnAbortedBuildLeavesNoIndexAndIsDoneAgainLater) {
  TestBook book;
  book.Add("e2e4").name = "king's pawn";
  BookSlot slot = Load(book.Bytes());
  int calls = 0;
  EXPECT_FALSE(BuildBookIndexWithHook(
      slot,
      [](void* data) -> std::uint16_t {
        ++*static_cast<int*>(data);
        return 1;
      },
      &calls));
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(slot.indexBuilt);
  EXPECT_EQ(AnnotatorYield(), 0);  // the callback is gone again
  EXPECT_TRUE(BuildBookIndexWithHook(
      slot,
      [](void* data) -> std::uint16_t {
        ++*static_cast<int*>(data);
        return 0;
      },
      &calls));
  EXPECT_GT(calls, 1);
  EXPECT_EQ(BookOpeningCount(slot), 1);
  EXPECT_EQ(BookOpeningName(slot, 0), "King's pawn");

  // Without names the index is empty.
  TestBook unnamed;
  unnamed.Add("e2e4");
  BookSlot empty = Load(unnamed.Bytes());
  EXPECT_TRUE(EnsureBookIndex(empty));
  EXPECT_EQ(BookOpeningCount(empty), 0);
  EXPECT_EQ(BookOpeningName(empty, 0), "");
}

TEST(BookIndex, TwelveThousandNamesSortByNameThenNode) {
  constexpr int kCount = 12000;
  std::string bytes = "BOO!";
  TestBook::Put(bytes, kCount, 4);
  TestBook::Put(bytes, 0, 4);
  std::string texts;
  for (int i = 0; i < kCount; ++i) {
    TestBook::Put(bytes, MakeBookWord(12, 28, 1, i == kCount - 1, true), 2);
    // Descending names, every name twice.
    TestBook::AddText(texts, 4, i + 1, kBookTextName, "opening " + std::to_string(200000 - i / 2));
  }
  BookSlot slot = Load(bytes + texts);
  ASSERT_TRUE(EnsureBookIndex(slot));
  ASSERT_EQ(BookOpeningCount(slot), kCount);
  for (int k = 0; k < kCount; ++k) {
    const int node = kCount - 2 - (k / 2) * 2 + k % 2;
    ASSERT_EQ(
        slot.openings[static_cast<std::size_t>(slot.alphabetical[static_cast<std::size_t>(k)])]
            .node,
        node)
        << k;
  }
  EXPECT_EQ(BookOpeningName(slot, 0), "Opening " + std::to_string(200000 - (kCount - 1) / 2));
}

// --- slots ---

TEST(BookSlots, EachSlotKeepsItsBookAndTheSelectionStays) {
  const fs::path dir = fs::temp_directory_path() / ("qv_book_slots_" + std::to_string(getpid()));
  fs::create_directories(dir);
  TestBook one, two;
  one.Add("e2e4");
  two.Add("d2d4");
  two.Add("c2c4");
  std::ofstream(dir / "one.obk", std::ios::binary) << one.Bytes();
  std::ofstream(dir / "two.obk", std::ios::binary) << two.Bytes();

  ASSERT_TRUE(SelectBookSlot(1));
  EXPECT_FALSE(SelectBookSlot(6));
  EXPECT_FALSE(SelectBookSlot(-1));
  EXPECT_EQ(BookInSlot(6), nullptr);
  // A worker's slot is loaded and read without touching the selection.
  ASSERT_TRUE(LoadOpeningBook(*BookInSlot(3), (dir / "two.obk").string()));
  MoveRecord move;
  EXPECT_TRUE(PickBookMove(*BookInSlot(3), nullptr, 0, false, move));
  EXPECT_EQ(CurrentBookSlot(), 1);
  EXPECT_FALSE(BookLoaded());

  EXPECT_EQ(LoadOpeningBook((dir / "one.obk").string()), 1);
  EXPECT_EQ(BookMoveCount(), 1u);
  // A second book replaces the first; a failed load leaves the slot empty.
  EXPECT_EQ(LoadOpeningBook((dir / "two.obk").string()), 1);
  EXPECT_EQ(BookMoveCount(), 2u);
  EXPECT_EQ(LoadOpeningBook((dir / "missing.obk").string()), 0);
  EXPECT_FALSE(BookLoaded());
  EXPECT_EQ(LoadOpeningBook(""), 0);
  EXPECT_EQ(BookInSlot(3)->moveCount, 2u);

  FreeBookSlot(*BookInSlot(3));
  CloseOpeningBook();
  EXPECT_FALSE(BookInSlot(3)->Loaded());
  SelectBookSlot(0);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace qv
