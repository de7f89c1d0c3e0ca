// The book editor: its file model, text store and tree, and the core that
// joins a book to the library room's game, on small books written by the test
// writer and on files the tests take apart byte by byte.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "chess/move_tree.h"
#include "game/game_cursor.h"
#include "game/game_record.h"
#include "platform/native_path.h"
#include "reference/book_editor_model.h"
#include "reference/opening_book.h"
#include "reference/opening_book_editor.h"
#include "test_book.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using testing::Line;
using testing::TestBook;

std::uint16_t W(const std::string& move, int weightClass = 1, bool last = true, bool leaf = true) {
  int from = 0, to = 0;
  testing::BookSquares(move, from, to);
  return MakeBookWord(from, to, weightClass, last, leaf);
}

std::string Squares(std::uint16_t word) {
  auto name = [](int s) { return std::string{char('a' + s % 8), char('1' + s / 8)}; };
  return name(BookWordFrom(word)) + name(BookWordTo(word));
}

// The moves of a level, first child first.
std::vector<std::string> Level(const BookTree& tree, int parent) {
  std::vector<std::string> moves;
  for (int at = tree.FirstChild(parent); at >= 0; at = tree.NextSibling(at))
    moves.push_back(Squares(tree.Word(at)));
  return moves;
}

class TempDir {
 public:
  TempDir() {
    char name[] = "/tmp/qv-bookedit-XXXXXX";
    path_ = mkdtemp(name);
  }
  ~TempDir() { fs::remove_all(path_); }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  std::string Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(File(name), std::ios::binary) << bytes;
    return File(name);
  }
  std::string Read(const std::string& name) const {
    std::string bytes;
    ReadWholeFile(File(name), bytes);
    return bytes;
  }

 private:
  std::string path_;
};

// --- the tree ---

TEST(BookTree, LinkBitsFollowTheLinks) {
  BookTree tree;
  const int e4 = tree.Add(-1, W("e2e4", 1, false, false), 0, true);
  EXPECT_EQ(tree.Word(e4) & (kBookLeaf | kBookLastSibling), kBookLeaf | kBookLastSibling);
  const int e5 = tree.Add(-1, W("e7e5"), e4, false);
  EXPECT_EQ(tree.Word(e4) & kBookLeaf, 0) << "a child clears the parent's leaf bit";
  const int c5 = tree.Add(-1, W("c7c5"), e4, false);
  EXPECT_EQ(tree.Word(e5) & kBookLastSibling, 0) << "a second child clears the first's bit 6";
  EXPECT_NE(tree.Word(c5) & kBookLastSibling, 0);
  tree.DeleteBranch(e5);
  tree.DeleteBranch(c5);
  EXPECT_NE(tree.Word(e4) & kBookLeaf, 0) << "removing the only child makes a leaf again";
  EXPECT_EQ(tree.UsedCount(), 2);
  EXPECT_EQ(tree.Depth(e4), 1);
  EXPECT_EQ(tree.Depth(0), 0);
}

TEST(BookTree, MoveLineToFrontKeepsTheCyclicOrder) {
  BookTree tree;
  const std::vector<std::string> firsts{"e2e4", "d2d4", "c2c4", "g1f3"};
  std::vector<int> slots;
  for (const std::string& move : firsts)
    slots.push_back(tree.Add(-1, W(move), 0, true));
  EXPECT_EQ(tree.MoveLineToFront(slots[2]), slots[2]);
  EXPECT_EQ(Level(tree, 0), (std::vector<std::string>{"c2c4", "g1f3", "e2e4", "d2d4"}));

  // A deep node: its line becomes the first line at every level.
  const int d5 = tree.Add(-1, W("d7d5"), slots[1], false);
  const int nf6 = tree.Add(-1, W("g8f6"), slots[1], false);
  const int c4 = tree.Add(-1, W("c2c4"), nf6, true);
  const int nf3 = tree.Add(-1, W("g1f3"), nf6, true);
  EXPECT_EQ(tree.MoveLineToFront(nf3), slots[1]);
  EXPECT_EQ(tree.FirstChild(0), slots[1]);
  EXPECT_EQ(tree.FirstChild(slots[1]), nf6);
  EXPECT_EQ(tree.FirstChild(nf6), nf3);
  EXPECT_EQ(Level(tree, 0), (std::vector<std::string>{"d2d4", "c2c4", "g1f3", "e2e4"}));
  EXPECT_EQ(Level(tree, nf6), (std::vector<std::string>{"g1f3", "c2c4"}));
  // Bits 6 and 7 still tell the links.
  for (int slot : {d5, c4, slots[0]})
    EXPECT_NE(tree.Word(slot) & kBookLastSibling, 0);
  for (int slot : {nf3, slots[3]})
    EXPECT_EQ(tree.Word(slot) & kBookLastSibling, 0);
}

TEST(BookTree, RefusesTheSixtyFirstPly) {
  BookTree tree;
  int at = 0;
  // Knights to and fro: any 60 moves will do for the tree.
  for (int ply = 0; ply < kMaxBookDepth; ++ply) {
    at = tree.Add(-1, W("g1f3"), at, ply % 2 == 0);
    ASSERT_GE(at, 0) << ply;
  }
  int refused = 0;
  EXPECT_EQ(tree.Add(-1, W("f3g1"), at, true, &refused), -1);
  EXPECT_EQ(refused, kTextBookTooDeep);
  EXPECT_EQ(tree.UsedCount(), kMaxBookDepth + 1);
}

// --- the text store ---

TEST(BookTextStore, LongCommentsSplitAndFreeWhatTheyHeld) {
  BookTextStore store;
  const std::string comment(600, 'c');
  store.ReplaceNodeText(4, kBookTextComment, comment);
  EXPECT_EQ(store.LiveRecords(), 3u);
  EXPECT_EQ(store.AreaSize(), 600u + 3 * 6);
  std::string out;
  ASSERT_TRUE(store.GetNodeText(4, kBookTextComment, out));
  EXPECT_EQ(out, comment);
  std::string area;
  EXPECT_EQ(store.CopyNodeRecords(4, 1, area), 3);
  EXPECT_EQ(static_cast<unsigned char>(area[4]), 255);
  EXPECT_EQ(static_cast<unsigned char>(area[6 + 255 + 6 + 255 + 4]), 90);

  store.ReplaceNodeText(4, kBookTextComment, "ten bytes!");
  EXPECT_EQ(store.FreedBytes(), 600u + 18);
  EXPECT_EQ(store.LiveSize(), 10u + 6);
  ASSERT_TRUE(store.GetNodeText(4, kBookTextComment, out));
  EXPECT_EQ(out, "ten bytes!");

  // ECO codes lose their line ends; an empty text removes.
  store.ReplaceNodeText(4, kBookTextEco, "C2\r\n0");
  ASSERT_TRUE(store.GetNodeText(4, kBookTextEco, out));
  EXPECT_EQ(out, "C20");
  store.RemoveNodeTexts(4);
  EXPECT_FALSE(store.GetNodeText(4, kBookTextComment, out));
  EXPECT_FALSE(store.GetNodeText(4, kBookTextEco, out));
  EXPECT_EQ(store.LiveSize(), 0u);
  EXPECT_EQ(store.LiveRecords(), 0u);
}

// --- the file model ---

TEST(BookFileModel, UgwsBookSavesAsBooWithTheSameWordsAndTexts) {
  TestBook book;
  book.Add("e2e4 e7e5", 2).name = "open game";
  book.Add("e2e4 c7c5", 3).eco = "B20";
  book.Add("d2d4").comment = std::string(300, 'x');
  TempDir dir;
  BookFileModel model;
  ASSERT_EQ(OpenBookFile(model, dir.Write("old.obk", book.Bytes(true))), kBookFileOk);
  EXPECT_TRUE(model.shortForm);
  EXPECT_EQ(model.textRecords, 4u);
  ASSERT_EQ(SaveBookFile(model, dir.File("new.obk")), 0);
  EXPECT_EQ(dir.Read("new.obk"), book.Bytes(false));
}

TEST(BookFileModel, LargeTextAreaStoresZeroAndReadsBackWhole) {
  TestBook book;
  book.Add("e2e4").comment = std::string(70000, 'y');
  BookFileModel model;
  ASSERT_EQ(OpenBookImage(model, book.Bytes()), kBookFileOk);
  const std::string bytes = BookFileBytes(model);
  EXPECT_EQ(bytes.substr(8, 4), std::string(4, '\0'));
  BookFileModel again;
  ASSERT_EQ(OpenBookImage(again, bytes), kBookFileOk);
  EXPECT_EQ(again.textArea, model.textArea);
}

TEST(BookFileModel, DamagedFilesAreRefusedOrCutAtTheirLastSoundRecord) {
  auto header = [](std::uint32_t n, std::uint32_t t) {
    std::string bytes = "BOO!";
    TestBook::Put(bytes, n, 4);
    TestBook::Put(bytes, t, 4);
    return bytes;
  };
  auto word = [](std::uint16_t w) {
    std::string out;
    TestBook::Put(out, w, 2);
    return out;
  };
  struct Case {
    const char* what;
    std::string bytes;
    int answer;
  };
  const Case cases[] = {
      {"no magic", "BOOK" + std::string(8, '\0'), kBookFileNotABook},
      {"short header", "BOO!\1\0", kBookFileNotABook},
      {"words past the end", header(0x7FFFFFFF, 0) + word(W("e2e4")), kBookFileNotABook},
      {"text size past the end", header(1, 40) + word(W("e2e4")), kBookFileNotABook},
      {"a subtree that never closes", header(1, 0) + word(W("e2e4", 1, true, false)),
       kBookFileNotABook},
      {"words after the tree", header(2, 0) + word(W("e2e4")) + word(W("d2d4")), kBookFileNotABook},
      {"an empty book", header(0, 0), kBookFileOk},
      {"a UGWS header alone", std::string("UGWS\0\0\0\0", 8), kBookFileOk},
  };
  for (const Case& c : cases) {
    BookFileModel model;
    EXPECT_EQ(OpenBookImage(model, c.bytes), c.answer) << c.what;
    if (c.answer != kBookFileOk) {
      EXPECT_TRUE(model.words.empty()) << c.what;
    }
  }

  // A record cut off by the end of the file is dropped, the one before kept.
  std::string texts;
  TestBook::AddText(texts, 4, 1, kBookTextName, "King's pawn");
  const std::string cut = header(1, 0) + word(W("e2e4")) + texts + std::string("\1\0\0\0\x20", 5);
  BookFileModel model;
  ASSERT_EQ(OpenBookImage(model, cut), kBookFileOk);
  EXPECT_EQ(model.textRecords, 1u);
  EXPECT_EQ(model.textArea, texts);
}

TEST(BookFileModel, FailedSaveKeepsTheOldBook) {
  TempDir dir;
  const std::string path = dir.Write("book.obk", "the old book");
  BookFileModel model;
  model.words = {W("e2e4")};
  BuildNextSiblingTable(model);
  model.textArea = "junk";  // records that do not fill the area
  BookSaveError error;
  EXPECT_EQ(SaveBookFile(model, path, &error), -1);
  EXPECT_FALSE(error.message.empty());
  EXPECT_EQ(dir.Read("book.obk"), "the old book");

  model.textArea.clear();
  model.words = {W("e2e4", 1, true, false)};  // a leaf bit missing
  EXPECT_EQ(SaveBookFile(model, path), -1);
  EXPECT_EQ(SaveBookFile(model, dir.File("no/such/folder.obk")), -1);
  EXPECT_EQ(dir.Read("book.obk"), "the old book");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.File("")), fs::directory_iterator()), 1)
      << "no temporary file is left behind";
}

TEST(BookFileModel, WordsSiblingsAndTextAreaByIndex) {
  TestBook book;
  book.Add("e2e4 e7e5").comment = "main";
  book.Add("e2e4 c7c5");
  book.Add("e2e4 e7e6");
  book.Add("d2d4").name = "queen's pawn";
  BookFileModel model;
  ASSERT_EQ(OpenBookImage(model, book.Bytes()), kBookFileOk);
  ASSERT_EQ(model.MoveCount(), 5u);  // e4 (e5, c5, e6), d4
  struct Case {
    int node, first, next, prev;
  };
  const Case cases[] = {
      {0, 1, 4, -1}, {1, -1, 2, -1}, {2, -1, 3, 1}, {3, -1, -1, 2}, {4, -1, -1, 0}, {5, -1, -1, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(model.FirstChild(c.node), c.first) << c.node;
    EXPECT_EQ(model.NextSibling(c.node), c.next) << c.node;
    EXPECT_EQ(model.PrevSibling(c.node), c.prev) << c.node;
  }
  EXPECT_TRUE(model.SetWord(4, W("c2c4")));
  EXPECT_EQ(Squares(model.Word(4)), "c2c4");
  EXPECT_FALSE(model.SetWord(5, W("g1f3")));
  EXPECT_FALSE(model.SetWord(-1, W("g1f3")));
  EXPECT_EQ(model.Word(5), 0xFFFF);
  EXPECT_EQ(model.MoveCount(), 5u);

  const BookTextAreaCopy copy = CopyBookTextArea(model);
  EXPECT_EQ(copy.area, model.textArea);
  EXPECT_EQ(copy.size, model.textArea.size());
  EXPECT_EQ(copy.records, 2u);
}

TEST(BookFileModel, SizeBookFilePreparesTheModelASaveFills) {
  BookFileModel model;
  model.words = {W("e2e4")};
  EXPECT_EQ(SizeBookFile(model, 0, 10, 1), -1);
  EXPECT_TRUE(model.words.empty()) << "a refused size leaves no words behind";
  EXPECT_EQ(SizeBookFile(model, -4, 0, 0), -1);
  ASSERT_EQ(SizeBookFile(model, 3, 40, 2), kBookFileOk);
  EXPECT_EQ(model.words, std::vector<std::uint16_t>(3, 0));
  EXPECT_EQ(model.nextSibling.size(), 3u);
  EXPECT_TRUE(model.textArea.empty());
  EXPECT_EQ(model.textRecords, 2u);

  // A save sizes its model by the live nodes and records only.
  TestBook book;
  book.Add("e2e4 e7e5").comment = std::string(600, 'c');
  book.Add("d2d4").name = "gone";
  BookFileModel file;
  ASSERT_EQ(OpenBookImage(file, book.Bytes()), kBookFileOk);
  BookTree tree;
  tree.BuildFromFile(file);
  BookTextStore texts;
  texts.LoadFromFile(file);
  const int d4 = tree.NextSibling(tree.FirstChild(0));
  texts.RemoveNodeTexts(tree.Node(d4).textKey);
  tree.DeleteBranch(d4);
  BookFileModel written;
  ASSERT_EQ(WriteBookTree(tree, texts, written), kBookFileOk);
  EXPECT_EQ(written.MoveCount(), 2u);
  EXPECT_EQ(written.textArea.size(), texts.LiveSize());
  EXPECT_EQ(written.textRecords, 3u);  // 255 + 255 + 90

  // No moves left: nothing to size, and the save writes the header alone.
  tree.DeleteBranch(tree.FirstChild(0));
  ASSERT_EQ(WriteBookTree(tree, texts, written), kBookFileOk);
  EXPECT_EQ(BookFileBytes(written), std::string("BOO!") + std::string(8, '\0'));
}

TEST(BookFileModel, BraceCommandsInNamesAndComments) {
  struct Case {
    std::string text;
    bool faulty;
  };
  const Case cases[] = {
      {"", false},
      {"plain words", false},
      {"{W:0 0 mark} and {S:e4}", false},
      {"a } alone", false},
      {"{" + std::string(48, 'x') + "}", false},
      {"{" + std::string(49, 'x') + "}", true},
      {"{open {again}", true},
      {"ends open {W:0", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(BraceCommandsFaulty(c.text), c.faulty) << c.text;

  // Counted per name and per comment, over every node.
  TestBook book;
  TestBook::Node& e4 = book.Add("e2e4");
  e4.name = "{bad";
  e4.comment = "{also bad";
  book.Add("d2d4").comment = "{fine}";
  book.Add("c2c4").name = "{" + std::string(60, 'n') + "}";
  BookFileModel file;
  ASSERT_EQ(OpenBookImage(file, book.Bytes()), kBookFileOk);
  BookTree tree;
  tree.BuildFromFile(file);
  BookTextStore texts;
  texts.LoadFromFile(file);
  EXPECT_EQ(CountFaultyBraceTexts(tree, texts), 3);
}

TEST(BookFileModel, DeepBooksAreWalkedWithoutRecursion) {
  // One line far deeper than any stack of calls would take.
  constexpr int kDepth = 200000;
  BookFileModel model;
  for (int i = 0; i < kDepth; ++i)
    model.words.push_back(W(i % 2 == 0 ? "g1f3" : "f3g1", 1, true, i + 1 == kDepth));
  ASSERT_TRUE(BuildNextSiblingTable(model));
  BookTree tree;
  EXPECT_EQ(tree.BuildFromFile(model), kDepth);
  EXPECT_EQ(WriteBookTree(tree, BookTextStore{}).words, model.words);
  tree.DeleteBranch(tree.FirstChild(0));
  EXPECT_EQ(tree.UsedCount(), 1);
}

// --- the core ---

// Records what the core asks of its window; selecting an item by program
// selects its node quietly, as the tree view does.
class FakeView : public BookEditorView {
 public:
  OpeningBookEditor* editor = nullptr;
  std::vector<BookTreeItemRecord> items;
  std::vector<int> details;  // node shown, -1 for none
  std::vector<int> refreshes;
  std::vector<int> messages;

  std::uintptr_t InsertItem(BookTreeItemRecord& record) override {
    items.push_back(record);
    return items.size();
  }
  void ShowDetails(const BookNodeDetails* d) override {
    details.push_back(d != nullptr ? d->node : -1);
    if (d != nullptr) last = *d;
  }
  void PostSelectRefresh(int node) override { refreshes.push_back(node); }
  void SelectItemOfMove(const MoveRecord& move) override { editor->SelectNodeQuiet(move.tag); }
  void RefreshHighlights() override {}
  void GameReplaced(bool) override {}
  void ShowMessage(int textId, const std::string&) override { messages.push_back(textId); }
  BookNodeDetails last;
};

struct EditorFixture : ::testing::Test {
  TempDir dir;
  GameRecord* game =
      CreateGame(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kWhite, 1, 0);
  FakeView view;
  std::unique_ptr<OpeningBookEditor> editor;

  void Open(const std::string* path, bool readOnly = false) {
    editor = std::make_unique<OpeningBookEditor>(path, readOnly);
    view.editor = editor.get();
    editor->SetView(&view);
    editor->SetGame(game);
    editor->SetRootItem(1000);
    editor->SelectNodeRefresh(0);
  }
  // Plays the move on the game and adds it, as the window does for a board move.
  int Play(const std::string& coord) {
    auto name = [](int sq) { return std::string{char('a' + sq % 16), char('8' - sq / 16)}; };
    std::string text;
    for (int ply = 1; ply <= editor->CurrentDepth(); ++ply) {
      const MoveRecord* m = TreeMainLineMove(game->tree, ply);
      if (m != nullptr) text += name(m->from) + name(m->to) + " ";
    }
    std::vector<MoveRecord> moves = Line(text + coord);
    EXPECT_FALSE(moves.empty()) << coord;
    if (moves.empty()) return -1;
    AddMove(game, &moves.back());
    return editor->AddGameMove(moves.back());
  }
  ~EditorFixture() override { DestroyGame(game); }
};

TEST_F(EditorFixture, BoardMovesGrowTheBookWithClassThreeThenOne) {
  Open(nullptr);
  EXPECT_EQ(editor->Path(), kNewBookName);
  const int e4 = Play("e2e4");
  ASSERT_GT(e4, 0);
  EXPECT_EQ(editor->CurrentNode(), e4);
  EXPECT_EQ(editor->Tree().WeightClass(e4), 3) << "the first move under a leaf";
  const int e5 = Play("e7e5");
  editor->SelectNode(e4);
  const int c5 = Play("c7c5");
  EXPECT_EQ(editor->Tree().WeightClass(e5), 3);
  EXPECT_EQ(editor->Tree().WeightClass(c5), 1) << "a second move under the same node";
  editor->SelectNode(e4);
  const std::size_t nodes = static_cast<std::size_t>(editor->Tree().UsedCount());
  EXPECT_EQ(Play("e7e5"), e5) << "an existing child is selected, not added";
  EXPECT_EQ(static_cast<std::size_t>(editor->Tree().UsedCount()), nodes);
  EXPECT_EQ(editor->CurrentNode(), e5);
  EXPECT_TRUE(editor->Modified());
  // Every node got its item under its parent's item.
  ASSERT_EQ(view.items.size(), 3u);
  EXPECT_EQ(view.items[0].parentItem, 1000u);
  EXPECT_STREQ(view.items[1].move.text, "e5");
  EXPECT_EQ(view.items[1].parentItem, editor->TreeItem(e4));
}

TEST_F(EditorFixture, SelectingReplaysTheLineAndADeepSelectionIsSavedFirst) {
  TestBook book;
  book.Add("e2e4 e7e5 g1f3");
  book.Add("e2e4 c7c5 g1f3 d7d6").name = "Sicilian";
  book.Add("d2d4 d7d5");
  const std::string path = dir.Write("book.obk", book.Bytes());
  Open(&path);
  // The node of 4...d6: the last of the pre-order's second line.
  const int d6 = book.IndexOf("e2e4 c7c5 g1f3 d7d6") + 1;
  ASSERT_EQ(editor->Tree().Node(d6).textKey, d6 - 1);
  editor->SelectNode(d6);
  EXPECT_EQ(TreeMainLineLength(game->tree), 4);
  EXPECT_EQ(TreeCursorPly(game->tree), 4);
  EXPECT_EQ(TreeMainLineMove(game->tree, 4)->tag, d6);
  EXPECT_STREQ(TreeMainLineMove(game->tree, 2)->text, "c5");

  editor->MarkCurrentEdited();
  ASSERT_EQ(editor->Save(nullptr), 0);
  TestBook saved;
  saved.Add("e2e4 c7c5 g1f3 d7d6").name = "Sicilian";
  saved.Add("e2e4 e7e5 g1f3");
  saved.Add("d2d4 d7d5");
  EXPECT_EQ(dir.Read("book.obk"), saved.Bytes());
}

TEST_F(EditorFixture, DeletingTheOnlyChildMakesALeafAndDropsItsTexts) {
  TestBook book;
  book.Add("e2e4 e7e5").comment = "the open game";
  book.Add("d2d4").name = "queen's pawn";
  const std::string path = dir.Write("book.obk", book.Bytes());
  Open(&path);
  const int e4 = book.IndexOf("e2e4") + 1;
  editor->SelectNode(e4 + 1);
  editor->DeleteBranch(e4 + 1);
  EXPECT_NE(editor->Tree().Word(e4) & kBookLeaf, 0);
  // A node added now gets a key of its own: none of the deleted node's texts.
  editor->SelectNode(e4);
  const int c5 = Play("c7c5");
  EXPECT_EQ(editor->NodeText(c5, kBookTextComment), "");
  EXPECT_GE(editor->Tree().Node(c5).textKey, 3);
  ASSERT_EQ(editor->Save(nullptr), 0);
  TestBook saved;
  saved.Add("e2e4 c7c5", 3);
  saved.Add("d2d4").name = "queen's pawn";
  EXPECT_EQ(dir.Read("book.obk"), saved.Bytes());
}

TEST_F(EditorFixture, TextsAndWeightsOfTheCurrentNodeAreSaved) {
  Open(nullptr);
  const std::string path = dir.File("mine.obk");
  Play("e2e4");
  const std::string eco = "C20", name = "king's pawn", comment(600, 'k');
  editor->SetTexts(&eco, &comment, &name, 2);
  ASSERT_EQ(editor->Save(&path), 0);
  BookFileModel model;
  ASSERT_EQ(OpenBookFile(model, path), kBookFileOk);
  ASSERT_EQ(model.words.size(), 1u);
  EXPECT_EQ(BookWordClass(model.words[0]), 2);
  BookTextStore texts;
  texts.LoadFromFile(model);
  std::string out;
  ASSERT_TRUE(texts.GetNodeText(0, kBookTextComment, out));
  EXPECT_EQ(out, comment);
  ASSERT_TRUE(texts.GetNodeText(0, kBookTextName, out));
  EXPECT_EQ(out, name);
  EXPECT_EQ(model.textArea.substr(4, 2), "\x03\x82") << "ECO code first";
  // The details the window shows.
  editor->SelectNodeRefresh(editor->CurrentNode());
  EXPECT_EQ(view.last.eco, "C20");
  EXPECT_EQ(view.last.weightClass, 2);
}

TEST_F(EditorFixture, SavesWriteOnlyWhatChanged) {
  TestBook book;
  book.Add("e2e4");
  const std::string path = dir.Write("book.obk", book.Bytes(true));
  Open(&path);
  // Unchanged, to its own path: nothing is written (the UGWS file stays).
  ASSERT_EQ(editor->Save(nullptr), 0);
  EXPECT_EQ(dir.Read("book.obk"), book.Bytes(true));
  // Unchanged, elsewhere: a copy.
  const std::string copy = dir.File("copy.obk");
  ASSERT_EQ(editor->Save(&copy), 0);
  EXPECT_EQ(dir.Read("copy.obk"), book.Bytes(false));
  // Every move deleted: the 12-byte header.
  editor->DeleteBranch(editor->Tree().FirstChild(0));
  ASSERT_EQ(editor->Save(nullptr), 0);
  EXPECT_EQ(dir.Read("book.obk"), std::string("BOO!\0\0\0\0\0\0\0\0", 12));
}

TEST_F(EditorFixture, GameEventsMoveTheCurrentNode) {
  TestBook book;
  book.Add("e2e4 e7e5 g1f3");
  const std::string path = dir.Write("book.obk", book.Bytes());
  Open(&path);
  editor->SelectNode(3);
  editor->OnMoveTakenBack();
  EXPECT_EQ(editor->CurrentNode(), 2);
  editor->OnMoveForward();
  EXPECT_EQ(editor->CurrentNode(), 3);
  EXPECT_EQ(view.details.back(), 3);
  editor->OnJumpBegins();
  editor->OnMoveTakenBack();  // ignored while the game jumps
  EXPECT_EQ(editor->CurrentNode(), 3);
  TreeGoToPly(game->tree, 1);
  editor->OnJumpEnded();
  EXPECT_EQ(editor->CurrentNode(), 1);
  EXPECT_EQ(editor->CurrentDepth(), 1);
}

TEST_F(EditorFixture, AnUnreadableBookOpensEmptyUnderItsPath) {
  const std::string path = dir.Write("bad.obk", "not a book at all");
  Open(&path);
  EXPECT_EQ(editor->Path(), path);
  EXPECT_EQ(editor->Tree().UsedCount(), 1);
  EXPECT_EQ(editor->Tree().FirstChild(0), -1);
}

}  // namespace
}  // namespace qv
