// The play-time opening book. A book (".OBK") is a tree of moves from the
// initial position, one 16-bit word per node in pre-order, with texts on any
// node: an opening name, a comment, an ECO code. Six books are held at once,
// one per book slot: 0 the reference book (the status line's opening names),
// 1 and 2 the books of Black's and White's personality, 3 the PGN import,
// 4 the mentor's book (the book-move arrows).
//
// A book is read whole and checked against its file once, when it is loaded;
// after that every word and text is read in place. For the moves played from
// the initial position the functions below find the game's node (directly or
// by transposition), the line's name and ECO code, the replies the book holds
// and a reply chosen at random by weight, and they keep the alphabetical index
// of the named openings.
//
// Every function takes the slot it works on and keeps its search state in the
// call, so a worker on one slot never disturbs another slot or the current-slot
// selection. The current slot only serves the callers that still say "the
// current book": the start-up and the loading of a personality's book. Loading
// or freeing a slot while another thread reads it is the caller's to prevent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "chess/board.h"
#include "chess/notation.h"

namespace qv {

inline constexpr int kBookSlotCount = 6;
inline constexpr int kReferenceBookSlot = 0;
// The buffer the status line and the mentor keep for a line's title: at most
// this many bytes including the terminator.
inline constexpr std::size_t kBookTitleSize = 507;

// A move word: from square in bits 0-5, to square in 8-13 (a1 = 0, h8 = 63),
// the weight class 0-3 in 14-15, and the two bits that shape the tree.
inline constexpr std::uint16_t kBookLastSibling = 0x0040;
inline constexpr std::uint16_t kBookLeaf = 0x0080;
// The word of a node outside the book: a leaf and a last sibling, so every
// walk ends there.
inline constexpr std::uint16_t kNoBookWord = 0xFFFF;

constexpr int BookWordFrom(std::uint16_t word) {
  return word & 0x3F;
}
constexpr int BookWordTo(std::uint16_t word) {
  return (word >> 8) & 0x3F;
}
constexpr int BookWordClass(std::uint16_t word) {
  return word >> 14;
}
constexpr std::uint16_t MakeBookWord(int from, int to, int weightClass, bool lastSibling,
                                     bool leaf) {
  return static_cast<std::uint16_t>((from & 0x3F) | (lastSibling ? kBookLastSibling : 0) |
                                    (leaf ? kBookLeaf : 0) | ((to & 0x3F) << 8) |
                                    ((weightClass & 3) << 14));
}
// Book squares count from a1 = 0; the board's from a8 = 0.
constexpr int BoardSquareOfBookSquare(int square) {
  return (7 - square / 8) * 16 + square % 8;
}
constexpr int BookSquareOfBoardSquare(int square) {
  return square % 8 + 8 * (7 - square / 16);
}

// Text record types.
inline constexpr int kBookTextName = 128;
inline constexpr int kBookTextComment = 129;
inline constexpr int kBookTextEco = 130;

// Where a node's text of one type starts: its first record in the text area.
struct BookTextRef {
  std::uint32_t key = 0;  // node + 1
  std::uint8_t type = 0;
  std::uint32_t pos = 0;  // offset of the record in the image
};

// One named opening of the index.
struct BookOpeningEntry {
  std::int32_t node = 0;
  std::uint32_t namePos = 0;  // offset of the name record in the image
  std::int32_t parent = -1;   // entry of the nearest named ancestor, -1 none
};

struct BookSlot {
  bool shortForm = false;                 // "UGWS": 2-byte counts and keys; "BOO!": 4-byte
  std::uint32_t moveCount = 0;            // N
  std::uint32_t textSize = 0;             // T
  std::string image;                      // the file as read; empty while the slot is empty
  std::vector<std::int32_t> nextSibling;  // N + 1 entries, -1 for none
  std::vector<BookTextRef> texts;         // by key and type, one per text
  // The opening index: entries by node, their composed names (cut to
  // kBookTitleSize - 1 bytes), and the entries in name order.
  std::vector<BookOpeningEntry> openings;
  std::vector<std::string> openingNames;
  std::vector<std::int32_t> alphabetical;
  bool indexBuilt = false;

  bool Loaded() const { return !image.empty(); }
};

// --- slots ---

// False for a slot outside 0..5.
bool SelectBookSlot(int slot);
int CurrentBookSlot();
// The book of a slot 0..5; null for any other number.
BookSlot* BookInSlot(int slot);

// --- loading ---

// Reads a book file into the slot, freeing what it held first. True when the
// magic is known and the header, the move words and the text area fit the
// file; otherwise the slot is left empty.
bool LoadOpeningBook(BookSlot& slot, const std::string& path);
// The same for a book already in memory.
bool LoadOpeningBookImage(BookSlot& slot, std::string image);
// Empties the slot: image, tables and index.
void FreeBookSlot(BookSlot& slot);

// The current slot's forms: 1 when the book was read, else 0.
int LoadOpeningBook(const std::string& path);
void CloseOpeningBook();
std::uint32_t BookMoveCount();
bool BookLoaded();

// --- words, navigation and texts ---

// The node's word; kNoBookWord for a node outside the book.
std::uint16_t BookWord(const BookSlot& slot, std::int64_t node);
// -1 when the word is a leaf, else node + 1.
int BookFirstChild(std::uint16_t word, int node);
// -1 for a last sibling.
int BookNextSibling(const BookSlot& slot, int node);
// -1 when there is none. Both walk back over the words.
int BookPrevSibling(const BookSlot& slot, int node);
int BookParent(const BookSlot& slot, int node);
// The node's text of the type (its records joined), "" when it has none.
std::string BookNodeText(const BookSlot& slot, int node, int type);

// --- the index of named openings ---

// Builds the index when it is not built yet, asking this thread's idle
// callback (AnnotatorYield) between its steps; false when that aborted it.
bool EnsureBookIndex(BookSlot& slot);
// Builds it with the callback as this thread's idle callback for the
// duration; the callback answers nonzero to abort. True when it is built.
bool BuildBookIndexWithHook(BookSlot& slot, IdleCallback callback, void* userData = nullptr);
// The number of named openings (meaningful once the index is built).
int BookOpeningCount(const BookSlot& slot);
// The k-th opening in alphabetical order: its name without brace commands,
// and the moves that lead to it. Empty when k is out of range.
std::string BookOpeningName(BookSlot& slot, int k);
std::vector<MoveRecord> BookOpeningMoves(BookSlot& slot, int k);
// The name of a named node composed through its named ancestors (cut to
// kBookTitleSize - 1 bytes between two characters); "" for a node without a
// name.
std::string BookIndexName(BookSlot& slot, int node);
// The offset of the node's name record, or 0 (entry -1) when it has none.
std::uint32_t FindBookIndexEntry(BookSlot& slot, int node, int* entry = nullptr);
// The legal moves from the initial position to the node; empty when a word
// on the way is not legal.
std::vector<MoveRecord> BookLineMoves(const BookSlot& slot, int node);

// --- lookups ---

// The word's squares are the move's, and the move is no under-promotion (a
// word stands for the queen promotion).
bool BookWordMatchesMove(std::uint16_t word, const MoveRecord& move);
// The side's first legal move in generation order that the word matches;
// false (and out from = to = 0, flags 0xFFFF) when none does.
bool BookWordToMove(const Board88& board, int side, std::uint16_t word, MoveRecord& out);

// The texts of a found line: the comment of its node, its composed name and
// the ECO code of its deepest node that has one.
struct BookLineTexts {
  std::string comment;
  std::string name;
  std::string eco;
};

// Moves are the game's from the initial position, White first. Both give the
// line's node; texts, when given, are filled.
// The played line, move by move, in the book.
bool BookFindLine(const BookSlot& slot, const MoveRecord* moves, int count, int& node,
                  BookLineTexts* texts = nullptr);
// A book line of the same length (at most 60 plies) whose every move was
// played somewhere in the game and which reaches the same position; the first
// in pre-order. Its comment is kept only when its last move is the last played.
bool BookFindTransposition(const BookSlot& slot, const MoveRecord* moves, int count, int& node,
                           BookLineTexts* texts = nullptr);
// The line directly, else by transposition; a transposition whose last move
// is not the last played one gets the program's transposition note appended
// to its name.
bool BookLookupLine(const BookSlot& slot, const MoveRecord* moves, int count,
                    BookLineTexts* texts = nullptr);
// For a buffer of outSize bytes (at least kBookTitleSize): the ECO code, a
// blank and the name of the line in the reference book, or " " for a line
// without a name; brace commands removed, cut between two characters to fit
// the buffer with its terminator. False when the line is not in the book or
// the arguments are refused.
bool BookLineTitle(const BookSlot& reference, const MoveRecord* moves, int count, std::string& out,
                   std::size_t outSize);
// The same with the name alone.
bool BookLineName(const BookSlot& reference, const MoveRecord* moves, int count, std::string& out,
                  std::size_t outSize);

// The draw of the weighted choice: a number 0 .. sum - 1. Empty: the
// program's random numbers (RandomBelow).
using BookDraw = std::function<int(int sum)>;
// A book reply to the moves chosen at random by weight: classes 0, 1, 2, 3
// weigh 0, 1, 2, 4 (0 counts as 1 with zeroAsOne). The game's position is
// found by transposition; with no moves the first level answers. False when
// the position is not in the book, its replies weigh nothing or the chosen
// word is not legal.
bool PickBookMove(const BookSlot& slot, const MoveRecord* moves, int count, bool zeroAsOne,
                  MoveRecord& out, const BookDraw& draw = {});
// Every legal reply of the book in its order, with its weight class in the
// move's tag; false (and nothing listed) when the replies weigh nothing.
bool ListBookReplies(const BookSlot& slot, const MoveRecord* moves, int count, bool zeroAsOne,
                     std::vector<MoveRecord>& out);

}  // namespace qv
