/*
 * Turns a game record into the byte image of a saved game and reads such images back, including
 * those of older versions down to 4. Loading picks a decoder by the version byte; the decoder
 * fills header, players and start position, then plays the stored moves into the game's tree,
 * checking each against the legal moves where it stands, and answers the ply to return to or -1.
 * LoadSavedGameImage finally walks the game to that ply. Decoders write straight into the given
 * game, so a failed load can leave it partly filled. Saving builds the complete image in memory
 * before anything is written.
 */
#include "game/saved_game.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <fstream>
#include <optional>
#include <string_view>

#include "app/text_table.h"
#include "chess/byte_image.h"
#include "chess/clock_image.h"
#include "chess/game_header.h"
#include "chess/notation.h"
#include "game/engine/slot_image.h"
#include "game/game_cursor.h"
#include "game/game_record.h"
#include "game/game_services.h"
#include "platform/text_encoding.h"

namespace qv {
namespace {

// The version byte has this offset in each format read here, so it can be looked at before the
// layout is known.
constexpr int kVersionOffset = 33;
constexpr int kBannerTextId = 82;  // the program's title line
constexpr std::size_t kBoardBytes = 128;
constexpr std::size_t kOldMoveImageSize = 60;
constexpr std::size_t kSlotBlockSizeV8 = 4500;
constexpr std::size_t kSlotBlockSizeV7 = 276;
constexpr std::size_t kSlotNameField = 260;

// The 60-byte move image of version 7 nodes: squares, thinking time, position
// key, flags and the four undo bytes; the rest of the record keeps its defaults.
void ReadOldMoveImage(std::span<const std::uint8_t> bytes, MoveRecord& move) {
  // Starting from a fresh record and assigning it whole means nothing the caller's move held
  // before survives. Bytes 2 to 39 and 54 to 59 of the image are not used.
  MoveRecord read;
  read.from = bytes[0];
  read.to = bytes[1];
  read.time = GetU32LE(bytes, 40);
  read.positionHash = GetI32LE(bytes, 44);
  read.flags = static_cast<std::uint16_t>(bytes[48] | (bytes[49] << 8));
  read.undoCastling = bytes[50];
  read.undoEnPassant = bytes[51];
  read.capturedSquare = bytes[52];
  read.capturedPiece = bytes[53];
  move = read;
}

// Version 8 player block: name, kind, role, rating, and the word at 284,
// which goes to the blindfold flag.
void ReadSlotBlockV8(std::span<const std::uint8_t> bytes, EngineSlot& slot) {
  // Only the first 288 of the block's 4500 bytes are used, and the slot's time control is left as
  // it was.
  slot.name = GetTextField(bytes, 0, kSlotNameField - 1);
  slot.kind = GetI32LE(bytes, 260);
  slot.role = GetI32LE(bytes, 264);
  slot.rating = GetI32LE(bytes, 268);
  slot.blindfold = GetI32LE(bytes, 284);
}

// Version 7 player block: kind, role, rating and name; no blindfold flag.
void ReadSlotBlockV7(std::span<const std::uint8_t> bytes, EngineSlot& slot) {
  slot.kind = GetI32LE(bytes, 0);
  slot.role = GetI32LE(bytes, 4);
  slot.rating = GetI32LE(bytes, 8);
  // The name takes what is left of the 276 bytes after three words, less one for the zero: at most
  // 263 characters.
  slot.name = GetTextField(bytes, 12, kSlotBlockSizeV7 - 12 - 1);
  slot.blindfold = 0;
}

// --- writing ---

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  const std::size_t at = out.size();
  out.resize(at + 4);
  PutU32LE(out, at, value);
}

void PutBytes(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

// The length is taken after the conversion to file text, which can change the number of bytes. The
// text "ab" is stored as 3, 'a', 'b', 0. A null and an empty text both become a lone 0, so an
// empty comment reads back as no comment.
void PutNodeComment(std::vector<std::uint8_t>& out, const char* text) {
  const std::string stored = text != nullptr ? ToFileText(text) : std::string();
  if (stored.empty()) {
    PutU32(out, 0);
    return;
  }
  // Node comments store their length with the zero.
  PutU32(out, static_cast<std::uint32_t>(stored.size() + 1));
  out.insert(out.end(), stored.begin(), stored.end());
  out.push_back(0);
}

// The node stream: a node, then its next-sibling subtree, then its
// first-child subtree, from the first move of the game. Iterative: the child
// is pushed first so that the sibling subtree comes off the stack before it.
void AppendMoveStream(std::vector<std::uint8_t>& out, MoveTree* tree) {
  // Held for the whole walk, so that links and comment texts stay in step with each other. The
  // mutex is recursive, so a caller that already holds it may call in.
  std::lock_guard<std::recursive_mutex> hold(tree->lock);
  if (tree->root.firstChild == nullptr) return;
  // The root stands for the start position and is not written. Other first moves are reached as
  // siblings of this node.
  std::vector<const MoveTreeNode*> pending{tree->root.firstChild};
  while (!pending.empty()) {
    const MoveTreeNode* node = pending.back();
    pending.pop_back();
    const MoveRecord& move = node->record;
    std::array<std::uint8_t, kMoveImageSize> image{};
    WriteMoveImage(move, image);
    PutBytes(out, image);
    for (int set = 0; set < kCommentSetCount; ++set)
      PutNodeComment(out, tree->comments.Text(move.comment[set]));
    // Bit 1 announces a sibling subtree and bit 2 a child subtree. A first move A with reply B and
    // alternative C is written as A with links 3, then C with 0, then B with 0. ParseMoveStream
    // depends on exactly this order.
    const std::uint32_t links =
        (node->nextSibling != nullptr ? 1u : 0u) | (node->firstChild != nullptr ? 2u : 0u);
    PutU32(out, links);
    if (node->firstChild != nullptr) pending.push_back(node->firstChild);
    if (node->nextSibling != nullptr) pending.push_back(node->nextSibling);
  }
}

bool WriteAll(std::FILE* file, const std::vector<std::uint8_t>& bytes) {
  return bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

// --- reading ---

// A cursor over a file image that never reads past its end: once a read does
// not fit, every later read fails too.
class ImageReader {
 public:
  // A start position past the end of the image gives a reader that has already failed.
  explicit ImageReader(std::span<const std::uint8_t> image, std::size_t pos = 0)
      : image_(image), pos_(pos), ok_(pos <= image.size()) {}

  bool Ok() const { return ok_; }
  std::size_t Pos() const { return pos_; }
  std::size_t Remaining() const { return ok_ ? image_.size() - pos_ : 0; }

  bool Take(std::size_t n, std::span<const std::uint8_t>& out) {
    // The subtraction cannot wrap, because pos_ stays within the image while ok_ holds. Adding n
    // to pos_ instead could overflow for a huge length taken from the file.
    if (!ok_ || image_.size() - pos_ < n) return ok_ = false;
    out = image_.subspan(pos_, n);
    pos_ += n;
    return true;
  }
  bool Skip(std::size_t n) {
    std::span<const std::uint8_t> ignored;
    return Take(n, ignored);
  }
  bool U8(std::uint8_t& value) {
    std::span<const std::uint8_t> bytes;
    if (!Take(1, bytes)) return false;
    value = bytes[0];
    return true;
  }
  bool U16(std::uint16_t& value) {
    std::span<const std::uint8_t> bytes;
    if (!Take(2, bytes)) return false;
    value = static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
    return true;
  }
  bool U32(std::uint32_t& value) {
    std::span<const std::uint8_t> bytes;
    if (!Take(4, bytes)) return false;
    value = GetU32LE(bytes, 0);
    return true;
  }
  // Neither moves the cursor nor marks the reader as failed, so a caller can look for an end word
  // that need not be there.
  bool PeekU32(std::uint32_t& value) const {
    if (!ok_ || image_.size() - pos_ < 4) return false;
    value = GetU32LE(image_, pos_);
    return true;
  }
  // A zero-terminated text; the zero must lie inside the image.
  bool Text(std::string& text) {
    if (!ok_) return false;
    const auto begin = image_.begin() + static_cast<std::ptrdiff_t>(pos_);
    const auto zero = std::find(begin, image_.end(), std::uint8_t{0});
    // Without a zero the reader fails for good. Otherwise the cursor moves past the zero, which is
    // not part of the text.
    if (zero == image_.end()) return ok_ = false;
    text.assign(begin, zero);
    pos_ += static_cast<std::size_t>(zero - begin) + 1;
    return true;
  }

 private:
  std::span<const std::uint8_t> image_;
  std::size_t pos_;
  bool ok_;
};

using CommentTexts = std::array<std::optional<std::string>, kCommentSetCount>;

// Children are indexes into ParsedStream::nodes rather than pointers, since that vector moves its
// elements as it grows.
struct StreamNode {
  MoveRecord move;
  CommentTexts comments;
  std::vector<std::size_t> children;
};

// A stream read into nodes without touching the game. Index 0 stands for the
// start position; every other node's children are in stream order.
struct ParsedStream {
  std::vector<StreamNode> nodes;
};

// Reads a node stream iteratively (crafted streams of any depth are safe).
bool ParseMoveStream(ImageReader& in, bool oldNodes, ParsedStream& out) {
  // Needs at least one move: an empty stream fails at the first Take. After success node 0
  // therefore has a child, which DecodeNewFormat relies on when it looks at the first move.
  out.nodes.assign(1, StreamNode{});
  // Version 7 nodes carry four comment sets; the later sets stay unset.
  const int commentSets = oldNodes ? 4 : kCommentSetCount;
  // Each entry names the parent of a subtree that follows in the stream.
  std::vector<std::size_t> expected{0};
  while (!expected.empty()) {
    const std::size_t parent = expected.back();
    expected.pop_back();
    StreamNode node;
    std::span<const std::uint8_t> image;
    if (!in.Take(oldNodes ? kOldMoveImageSize : kMoveImageSize, image)) return false;
    if (oldNodes)
      ReadOldMoveImage(image, node.move);
    else
      ReadMoveImage(image, node.move);
    for (int set = 0; set < commentSets; ++set) {
      std::uint32_t length = 0;
      if (!in.U32(length)) return false;
      if (length == 0) continue;
      std::span<const std::uint8_t> bytes;
      if (!in.Take(length, bytes)) return false;
      // The stored length counts the zero: the text must end inside it.
      const auto zero = std::find(bytes.begin(), bytes.end(), std::uint8_t{0});
      if (zero == bytes.end()) return false;
      // A comment that begins with its zero stays unset, as one of length 0 does.
      if (zero != bytes.begin())
        node.comments[set] = FromFileText(std::string(bytes.begin(), zero));
    }
    std::uint32_t links = 0;
    if (!in.U32(links)) return false;
    const std::size_t index = out.nodes.size();
    out.nodes.push_back(std::move(node));
    out.nodes[parent].children.push_back(index);
    // The child entry is pushed before the sibling entry, so the sibling subtree is read first, as
    // AppendMoveStream wrote it. For A (links 3), C (0), B (0), A becomes node 1 and leaves
    // parents 1 and 0 waiting; C then takes parent 0 and B takes parent 1.
    if ((links & 2u) != 0) expected.push_back(index);
    if ((links & 1u) != 0) expected.push_back(parent);
  }
  return true;
}

// The flag bits that must agree with the generated move. Other bits may differ without making a
// stored move illegal.
constexpr std::uint16_t kStructuralFlags = kPromotionKindMask | kMovePromotion | kMoveEnPassant |
                                           kMoveQueenCastle | kMoveKingCastle | kMoveCapture;

// Whether a stored move is a legal move of the position: same squares and the
// same promotion, castling, en-passant and capture bits as the legal move.
bool IsLegalStoredMove(const Board88& board, int side, const MoveRecord& move) {
  // The squares come straight from the file, so they are checked before any moves are generated.
  if (!OnBoard(move.from) || !OnBoard(move.to) || move.from == move.to) return false;
  Board88 scratch = board;
  MoveList legal;
  GenerateLegalMoves(scratch, legal, side);
  for (const MoveRecord& candidate : legal) {
    if (candidate.from == move.from && candidate.to == move.to &&
        (candidate.flags & kStructuralFlags) == (move.flags & kStructuralFlags))
      return true;
  }
  return false;
}

// Builds the game's tree from a parsed stream, checking every move where it
// stands. Each node's children are added in stream order as the last child, so
// the first one is the main line and the alternatives keep their order. The
// game ends at ply 0.
bool BuildTree(GameRecord* game, const ParsedStream& stream) {
  // One step of the walk: a node, and which of its children is added next. The game's cursor
  // stands on the node of the top frame, so each push goes with an added move and each pop with a
  // step back.
  struct Frame {
    std::size_t node;
    std::size_t next;
  };
  std::vector<Frame> stack{{0, 0}};
  CommentStore texts;
  while (!stack.empty()) {
    Frame& frame = stack.back();
    const StreamNode& node = stream.nodes[frame.node];
    if (frame.next == node.children.size()) {
      const bool atRoot = frame.node == 0;
      stack.pop_back();
      // The root has no move to take back. After its frame is popped the stack is empty and the
      // game is at ply 0.
      if (!atRoot) StepBack(game, false);
      continue;
    }
    // The index is advanced before the push at the end of the loop, because growing the stack can
    // invalidate the frame reference.
    const std::size_t childIndex = node.children[frame.next++];
    const StreamNode& child = stream.nodes[childIndex];
    // The game's board is the position after the parent's move, so this tests the child in its own
    // place and not merely as a well-formed move.
    if (!IsLegalStoredMove(game->board, game->sideToMove, child.move)) return false;
    MoveRecord move = child.move;
    for (int set = 0; set < kCommentSetCount; ++set)
      move.comment[set] = child.comments[set] ? texts.Add(*child.comments[set]) : 0;
    const bool added = AddMoveAsVariation(game, &move, &texts);
    // The releases come before the result is tested, so the texts of a move that could not be
    // added are dropped as well.
    for (std::uint32_t id : move.comment)
      texts.Release(id);
    if (!added) return false;
    stack.push_back({childIndex, 0});
  }
  return true;
}

bool ReadStartComments(ImageReader& in, int count, GameHeader& header) {
  for (int set = 0; set < kCommentSetCount; ++set) {
    // Sets that the version does not store are cleared, so no text the header held before remains.
    if (set >= count) {
      header.SetStartComment(set, std::nullopt);
      continue;
    }
    std::uint32_t length = 0;
    if (!in.U32(length)) return false;
    // Only a zero length matters here. Otherwise the text runs to its own zero byte, and the
    // stored number is not compared with it.
    if (length == 0) {
      header.SetStartComment(set, std::nullopt);
      continue;
    }
    std::string text;
    if (!in.Text(text)) return false;
    header.SetStartComment(set, FromFileText(text));
  }
  return true;
}

// Sets the start and the current position together. Both decoders call it before ClearGameMoves
// and before any move is added, since the moves are checked from this board and side.
void SetStartPosition(GameRecord* game, const Board88& board, int side) {
  game->startBoard = board;
  game->board = board;
  game->startSide = game->sideToMove = static_cast<std::uint8_t>(side);
  game->standardStart = IsInitialPosition(&game->startBoard) ? 1 : 0;
}

// The part of versions 7 to 9 after the player data is the same.
int DecodeNewFormat(int version, GameRecord* game, std::span<const std::uint8_t> image,
                    bool embedded, std::size_t* consumed) {
  if (game == nullptr) return -1;
  const std::size_t headerSize = version == 7 ? kGameHeaderImageSizeV7 : kGameHeaderImageSize;
  if (image.size() < headerSize) return -1;
  if (!ReadGameHeaderImage(image.first(headerSize), game->header)) return -1;
  ImageReader in(image, headerSize);
  if (!ReadStartComments(in, version == 7 ? 4 : kCommentSetCount, game->header)) return -1;

  std::uint32_t flags = 0;
  // The skipped byte is the second copy of the version, which SavedGameImage writes after the
  // start comments.
  if (!in.Skip(1) || !in.U32(flags)) return -1;
  std::span<const std::uint8_t> whiteBlock, blackBlock;
  if (version == 9) {
    if (!in.Take(kSlotImageSize, whiteBlock) || !in.Take(kSlotImageSize, blackBlock)) return -1;
    DecodeSlotImage(whiteBlock, game->white);
    DecodeSlotImage(blackBlock, game->black);
  } else if (version == 8) {
    if (!in.Take(kSlotBlockSizeV8, whiteBlock) || !in.Take(kSlotBlockSizeV8, blackBlock)) return -1;
    ReadSlotBlockV8(whiteBlock, game->white);
    ReadSlotBlockV8(blackBlock, game->black);
  } else {
    std::span<const std::uint8_t> whiteClock, blackClock;
    // Version 7 keeps the clocks apart from the player blocks, with 5168 unused bytes between
    // them. The whole stretch must fit before either slot is filled.
    if (!in.Take(kSlotBlockSizeV7, whiteBlock) || !in.Take(kSlotBlockSizeV7, blackBlock) ||
        !in.Skip(5168) || !in.Take(kClockImageSize, whiteClock) ||
        !in.Take(kClockImageSize, blackClock) || !in.Skip(8))
      return -1;
    ReadSlotBlockV7(whiteBlock, game->white);
    ReadSlotBlockV7(blackBlock, game->black);
    ClockImage clock;
    ReadClockImage(whiteClock, clock);
    game->white.timeControl = TimeControlFromClockImage(clock);
    ReadClockImage(blackClock, clock);
    game->black.timeControl = TimeControlFromClockImage(clock);
  }
  game->flags = flags;

  std::uint32_t result = 0;
  std::uint8_t side = 0;
  std::span<const std::uint8_t> boardBytes;
  std::uint32_t ply = 0;
  // The order of result, side, start board and ply is the one in which SavedGameImage writes them.
  if (!in.U32(result) || !in.U8(side) || !in.Take(kBoardBytes, boardBytes) || !in.U32(ply))
    return -1;
  if (side != kWhite && side != kBlack) return -1;
  // Must come before the copy, because the 128 bytes become the board as they are, with the king
  // squares and castling byte stored among them.
  if (!IsValidStoredBoard(boardBytes.data())) return -1;
  Board88 board;
  std::copy(boardBytes.begin(), boardBytes.end(), board.sq);
  // IsValidStoredBoard accepts a board without pieces when its king entries are kNoSquare, so
  // version 7 needs this test of its own.
  if (version == 7) {
    bool anyPiece = false;
    for (int square = 0; square < 128; ++square)
      anyPiece = anyPiece || (OnBoard(square) && board.sq[square] != 0);
    if (!anyPiece) return -1;
  }
  game->result = static_cast<std::int32_t>(result);
  SetStartPosition(game, board, side);
  if (ClearGameMoves(game) == 0) return -1;

  // The move stream, when there is one.
  std::uint32_t endWord = 0;
  const bool endWordHere = in.PeekU32(endWord) && endWord == kSavedGameEndWord;
  ParsedStream stream;
  bool hasStream = false;
  if (!embedded) {
    // In a file of its own, exactly four bytes left mean a game without moves, and they must be
    // the end word. A node is longer than that, so any other amount is read as a stream.
    if (in.Remaining() == 4) {
      if (!endWordHere) return -1;
    } else {
      if (!ParseMoveStream(in, version == 7, stream)) return -1;
      hasStream = true;
    }
  } else {
    // Inside a larger image, bytes after the record may belong to the caller, so the amount left
    // says nothing about a stream. A copy of the reader tries one, and its position is taken over
    // only if the stream parses and its first move is legal. Otherwise the end word must come
    // next, for a game without moves.
    ImageReader trial = in;
    if (ParseMoveStream(trial, version == 7, stream) &&
        IsLegalStoredMove(game->board, game->sideToMove,
                          stream.nodes[stream.nodes[0].children.front()].move)) {
      in = trial;
      hasStream = true;
    } else if (!endWordHere) {
      return -1;
    }
  }
  if (hasStream && !BuildTree(game, stream)) return -1;
  // The end word closes the record.
  if (!in.U32(endWord) || endWord != kSavedGameEndWord) return -1;
  if (consumed != nullptr) *consumed = in.Pos();
  // The ply is stored unsigned; a value above 0x7FFFFFFF would turn negative as an int, where
  // negative already means failure.
  return ply > 0x7FFFFFFFu ? -1 : static_cast<int>(ply);
}

// --- versions 4 to 6 ---

struct OldLayout {
  // Offsets of the fixed header fields in versions 4 to 6. `end` is the header's length, where the
  // move data begins, and `flags` is no offset but the value the game's flags receive.
  std::size_t end = 0;
  std::size_t whiteName = 0, whiteKind = 0, blackName = 0, blackKind = 0;
  std::size_t site = 0, event = 0, date = 0, note = 0, result = 0;
  std::size_t title = 0, round = 0, whiteClock = 0, blackClock = 0;  // 0: not in this version
  std::uint32_t flags = 0;
};

std::optional<OldLayout> OldLayoutOf(int version) {
  OldLayout l;
  switch (version) {
    case 4:
      // Values follow the order of the struct's members. Fields adjoin: White's name at 114 has 32
      // bytes, and the kind byte follows at 146.
      l = {382, 114, 146, 147, 179, 180, 230, 280, 300, 380, 34, 0, 0, 0, 0x20000100};
      return l;
    case 5:
      l = {302, 34, 66, 67, 99, 100, 150, 200, 220, 300, 0, 0, 0, 0, 0x20000100};
      return l;
    case 6:
      l = {388, 34, 66, 67, 99, 100, 150, 200, 220, 312, 0, 300, 316, 352, 0x100};
      return l;
    default:
      return std::nullopt;
  }
}

int OldResultCode(std::uint8_t first) {
  switch (first) {
    case '0':
      return 9;  // draw by agreement
    case '1':
      return 11;  // Black resigned
    case '2':
      return 10;  // White resigned
    default:
      return 0;
  }
}

// A chunk group: "USER" (set 0), "ANAL" (2), "AUTO" (1), "HIDE" (3), in this
// order, each a tag, a length word (0 = none) and a zero-terminated text.
bool ReadCommentChunks(ImageReader& in, CommentTexts& texts) {
  static constexpr std::array<std::pair<const char*, int>, 4> kChunks{
      {{"USER", 0}, {"ANAL", 2}, {"AUTO", 1}, {"HIDE", 3}}};
  for (const auto& [tag, set] : kChunks) {
    std::span<const std::uint8_t> name;
    std::uint32_t length = 0;
    // Each of the four tags must be there in its place, even with no text, so a group takes at
    // least 4 * 8 = 32 bytes. Texts are kept as stored bytes; DecodeCommentTexts converts them
    // later.
    if (!in.Take(4, name) || std::memcmp(name.data(), tag, 4) != 0 || !in.U32(length)) return false;
    if (length == 0) continue;
    std::string text;
    if (!in.Text(text)) return false;
    texts[set] = std::move(text);
  }
  return true;
}

// The brace command groups of a text, one after another, and the text
// without them.
void SplitBraceGroups(const std::string& text, std::string& plain, std::string& groups) {
  // "a{b}c{d}" gives the plain text "ac" and the groups "{b}{d}". The loop stops at a brace
  // without a partner or a closing brace before an opening one, and leaves the rest in the plain
  // text.
  plain = text;
  groups.clear();
  for (;;) {
    const std::size_t open = plain.find('{');
    const std::size_t close = plain.find('}');
    if (open == std::string::npos || close == std::string::npos || open > close) return;
    groups += plain.substr(open, close - open + 1);
    plain.erase(open, close - open + 1);
  }
}

void SetIfPresent(CommentTexts& texts, int set, std::string text) {
  if (!text.empty()) texts[set] = std::move(text);
}

// Old comments are read as stored, their diagrams converted on the stored
// bytes, and then taken as the program's text.
void DecodeCommentTexts(CommentTexts& texts) {
  for (std::optional<std::string>& text : texts)
    if (text) *text = FromFileText(*text);
}

// The comment of an old move in the comment sets.
bool ReadOldMoveComment(ImageReader& in, int version, CommentTexts& texts) {
  // Version 6 stores its comment sets as tagged chunks, of which sets 0 and 1 can hold old
  // diagrams. Versions 4 and 5 store a single text, which is sorted into sets below.
  if (version == 6) {
    if (!ReadCommentChunks(in, texts)) return false;
    for (int set : {0, 1})
      if (texts[set]) ConvertOldDiagramText(*texts[set]);
    DecodeCommentTexts(texts);
    return true;
  }
  std::string text;
  if (!in.Text(text)) return false;
  std::string plain, groups;
  SplitBraceGroups(text, plain, groups);
  // Brace groups decide where the text goes. "Good{x}" puts "Good" in set 1 and "{x}" in set 3,
  // while "Good" alone goes to set 0.
  if (!groups.empty()) {
    ConvertOldDiagramText(plain);
    SetIfPresent(texts, 1, std::move(plain));
    SetIfPresent(texts, 3, std::move(groups));
  } else {
    ConvertOldDiagramText(text);
    SetIfPresent(texts, 0, std::move(text));
  }
  DecodeCommentTexts(texts);
  return true;
}

// One old move: completed against the legal moves of the game's position and
// added at the cursor. `lineTimes` holds the thinking times of the line so far.
bool ReadOldMove(ImageReader& in, int version, GameRecord* game,
                 std::vector<std::uint32_t>& lineTimes) {
  std::uint16_t packed = 0, time = 0;
  if (!in.U16(packed) || !in.U16(time)) return false;
  // Three bits each, from the lowest: target file, target row, source file, source row, promotion;
  // the top bit announces a comment. For 0x731C the target is 3 * 16 + 4 = 52, the source 1 * 16 +
  // 4 = 20 and the promotion field 7.
  const int to = ((packed >> 3) & 7) * 16 + (packed & 7);
  const int from = ((packed >> 9) & 7) * 16 + ((packed >> 6) & 7);
  const int promotion = (packed >> 12) & 7;
  CommentTexts texts;
  // The comment follows the move directly in the data, so it is read before the move is matched.
  if ((packed & 0x8000) != 0 && !ReadOldMoveComment(in, version, texts)) return false;

  Board88 scratch = game->board;
  MoveList legal;
  GenerateLegalMoves(scratch, legal, game->sideToMove);
  const MoveRecord* match = nullptr;
  for (const MoveRecord& candidate : legal) {
    // In the packed move 7 stands for no promotion, so a move without the promotion flag is given
    // 7 for the comparison.
    const int kind = (candidate.flags & kMovePromotion) != 0 ? candidate.flags & 7 : 7;
    if (candidate.from == from && candidate.to == to && kind == promotion) {
      match = &candidate;
      break;
    }
  }
  if (match == nullptr) return false;
  // The old format stores only squares and promotion; captures, castling and the other flags come
  // from the generated move.
  MoveRecord move = *match;
  move.tag = -1;
  const std::size_t ply = lineTimes.size();
  // The file holds the time of each single move, the record the running total of that side, whose
  // previous move lies two plies back. Stored times 5, 7, 4 become 5, 7, 9.
  move.time = time + (ply >= 2 ? lineTimes[ply - 2] : 0u);
  CommentStore store;
  for (int set = 0; set < kCommentSetCount; ++set)
    move.comment[set] = texts[set] ? store.Add(*texts[set]) : 0;
  if (AddMove(game, &move, &store) == nullptr) return false;
  // Must hold one entry for each move on the current line, since its size serves as the ply above.
  // DecodeOldSavedGame removes the entry when a move is taken back.
  lineTimes.push_back(move.time);
  return true;
}

}  // namespace

// --- validation ---

bool IsValidPieceByte(std::uint8_t value) {
  // Zero is an empty square. Otherwise the high digit is the colour, 1 or 2, and the low digit a
  // piece kind from 0 to 5.
  return value == 0 || (value >= 0x10 && value <= 0x15) || (value >= 0x20 && value <= 0x25);
}

// Needs 128 readable bytes. Half of the indexes are off the board; four of those hold king
// squares, double-step square and castling rights, and the others must be zero.
bool IsValidStoredBoard(const std::uint8_t* b) {
  for (int index = 0; index < 128; ++index) {
    if (OnBoard(index)) {
      if (!IsValidPieceByte(b[index])) return false;
      continue;
    }
    const std::uint8_t value = b[index];
    switch (index) {
      case kWhiteKingIndex:
      case kBlackKingIndex: {
        const int king = (index == kWhiteKingIndex ? kWhite : kBlack) | kKing;
        // The on-board test comes first so that a value from the file never indexes past the 128
        // bytes. A king entry must point at a king of its own colour, or be kNoSquare.
        if (value != kNoSquare && (!OnBoard(value) || b[value] != king)) return false;
        break;
      }
      case kDoubleStepIndex:
        if (value != kNoSquare && (!OnBoard(value) || b[value] == 0 || KindOf(b[value]) != kPawn))
          return false;
        break;
      case kCastlingIndex:
        if (value > 15) return false;
        break;
      default:
        if (value != 0) return false;
    }
  }
  return true;
}

// --- writing ---

std::vector<std::uint8_t> SavedGameMoveStream(GameRecord* game) {
  std::vector<std::uint8_t> out;
  if (game != nullptr && game->tree != nullptr) AppendMoveStream(out, game->tree);
  return out;
}

// Fields must be written in the order in which DecodeNewFormat reads them; a change here needs the
// same change there.
std::vector<std::uint8_t> SavedGameImage(GameRecord* game) {
  std::vector<std::uint8_t> out;
  if (game == nullptr) return out;
  auto header = GameHeaderImageBytes(game->header);
  // The version goes into the image bytes, so the header of the game itself stays unchanged.
  header[kVersionOffset] = kSavedGameVersion;
  PutBytes(out, header);
  for (int set = 0; set < kStartCommentCount; ++set) {
    // The text is cut at its first zero, because the reader stops there and would take the
    // remainder for the next field.
    const std::optional<std::string>& text = game->header.StartComment(set);
    // Start comments store their length without the zero.
    const std::string body = text ? ToFileText(UpToZero(*text)) : std::string();
    // "ab" is stored as 2, 'a', 'b', 0, so one more byte follows than the length says, unlike in
    // node comments. An empty text has no zero byte at all.
    PutU32(out, static_cast<std::uint32_t>(body.size()));
    if (!body.empty()) {
      out.insert(out.end(), body.begin(), body.end());
      out.push_back(0);
    }
  }
  out.push_back(kSavedGameVersion);
  PutU32(out, game->flags);
  PutBytes(out, EncodeSlotImage(game->white));
  PutBytes(out, EncodeSlotImage(game->black));
  PutU32(out, static_cast<std::uint32_t>(game->result));
  out.push_back(game->startSide);
  out.insert(out.end(), game->startBoard.sq, game->startBoard.sq + kBoardBytes);
  // Only the number of plies is stored, not the line the cursor was in; loading steps forward that
  // many moves from the start.
  PutU32(out, static_cast<std::uint32_t>(TreeCursorPly(game->tree)));
  AppendMoveStream(out, game->tree);
  PutU32(out, kSavedGameEndWord);
  return out;
}

int WriteGameMoves(std::FILE* file, GameRecord* game) {
  if (file == nullptr || game == nullptr) return 1;
  return WriteAll(file, SavedGameMoveStream(game)) ? 0 : 1;
}

int WriteGameRecord(const std::string& path, std::FILE* file, GameRecord* game) {
  if (game == nullptr) return kTextCannotWriteFile;
  std::vector<std::uint8_t> image;
  try {
    image = SavedGameImage(game);
  } catch (const std::bad_alloc&) {
    return kTextCannotWriteFile;
  }
  // An open file is written in place and stays open for the caller. The flush brings out write
  // errors that buffering would hide.
  if (file != nullptr) return WriteAll(file, image) && std::fflush(file) == 0 ? 0 : 305;

  // A temporary file beside the target replaces it only when complete.
  std::string temp = path + ".XXXXXX";
  // mkstemp fills in the X's of the name. Being in the target's folder, the file can be renamed
  // onto it within one file system.
  const int fd = mkstemp(temp.data());
  if (fd < 0) return kTextCannotCreateFile;
  struct stat old {};
  if (stat(path.c_str(), &old) == 0) {
    // mkstemp makes a file that only its owner can use, so the permissions of the file being
    // replaced are carried over.
    fchmod(fd, old.st_mode & 07777);
  } else {
    // The mask can be read only by setting it, so it is put back at once. A new file gets the
    // usual rights: a mask of 022 gives 0644.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
  }
  std::FILE* out = fdopen(fd, "wb");
  if (out == nullptr) {
    ::close(fd);
    unlink(temp.c_str());
    return kTextCannotCreateFile;
  }
  bool ok = WriteAll(out, image);
  // Each call stands before "&& ok", so it runs even after an earlier failure; fclose in
  // particular must always release the file. fsync comes before the rename, so the data is on disk
  // before it takes the target's name.
  ok = std::fflush(out) == 0 && ok;
  ok = fsync(fd) == 0 && ok;
  ok = std::fclose(out) == 0 && ok;
  if (ok && std::rename(temp.c_str(), path.c_str()) != 0) {
    // The target itself cannot be replaced (a folder, no rights on it).
    unlink(temp.c_str());
    return kTextCannotCreateFile;
  }
  if (!ok) {
    unlink(temp.c_str());
    return kTextCannotWriteFile;
  }
  return 0;
}

// --- reading ---

int DecodeSavedGameV9(GameRecord* game, std::span<const std::uint8_t> image, bool embedded,
                      std::size_t* consumed) {
  // Of the three versions decoded this way, only this one can lie inside a larger image;
  // `consumed` then tells the caller where the record ended.
  return DecodeNewFormat(9, game, image, embedded, consumed);
}

int DecodeSavedGameV8(GameRecord* game, std::span<const std::uint8_t> image) {
  return DecodeNewFormat(8, game, image, false, nullptr);
}

int DecodeSavedGameV7(GameRecord* game, std::span<const std::uint8_t> image) {
  return DecodeNewFormat(7, game, image, false, nullptr);
}

// Answers the offset of the move data, or 0 when the version is not 4 to 6 or the image is shorter
// than its header. `version` is set in either case.
std::size_t FillOldGameHeader(GameRecord* game, std::span<const std::uint8_t> image, int& version) {
  version = image.size() > kVersionOffset ? image[kVersionOffset] : 0;
  const std::optional<OldLayout> layout = OldLayoutOf(version);
  if (game == nullptr || !layout || image.size() < layout->end) return 0;
  const OldLayout& l = *layout;
  InitGameHeader(game->header, LoadText(kBannerTextId));
  GameHeader& header = game->header;
  if (l.title != 0) header.SetTitleTag(GetTextField(image, l.title, 80));
  header.SetSiteTag(GetTextField(image, l.site, 50));
  header.SetEventTag(GetTextField(image, l.event, 50));
  header.SetDateTag(GetTextField(image, l.date, 20));
  header.SetHeaderNote(GetTextField(image, l.note, 79));
  if (l.round != 0) header.SetRoundTag(GetTextField(image, l.round, 12));

  game->white.name = GetTextField(image, l.whiteName, 32);
  game->black.name = GetTextField(image, l.blackName, 32);
  // Version 4 stores the player kind itself. In versions 5 and 6 a 1 marks White as an engine; for
  // Black it counts in version 6 only.
  if (version == 4) {
    game->white.kind = image[l.whiteKind];
    game->black.kind = image[l.blackKind];
  } else {
    game->white.kind = image[l.whiteKind] == 1 ? kEnginePlayer : kHumanPlayer;
    game->black.kind = version == 6 && image[l.blackKind] == 1 ? kEnginePlayer : kHumanPlayer;
  }
  game->white.role = kRoleWhite;
  game->black.role = kRoleBlack;
  if (l.whiteClock != 0) {
    ReadOldClockBlock(image.subspan(l.whiteClock, kOldClockBlockSize), game->white.timeControl);
    ReadOldClockBlock(image.subspan(l.blackClock, kOldClockBlockSize), game->black.timeControl);
  }
  game->result = OldResultCode(image[l.result]);
  game->flags = l.flags;
  return l.end;
}

int DecodeOldSavedGame(int version, GameRecord* game, std::span<const std::uint8_t> body) {
  if (game == nullptr || version < 4 || version > 6) return -1;
  ImageReader in(body);
  std::uint8_t commentsPresent = 0, side = 0;
  if (!in.U8(commentsPresent) || !in.U8(side)) return -1;
  Board88 board;
  SetInitialPosition(board);
  // 255 stands for the usual start position, and no squares follow. A real side is followed by 64
  // squares, eight to a row: byte 12 is row 1, file 4.
  if (side == 255) {
    side = kWhite;
    game->startMoveNumber = 1;
  } else if (side == kWhite || side == kBlack) {
    std::span<const std::uint8_t> squares;
    if (!in.Take(64, squares)) return -1;
    ClearBoard(board);
    bool anyPiece = false;
    for (int i = 0; i < 64; ++i) {
      if (!IsValidPieceByte(squares[i])) return -1;
      board.sq[SquareOf(i / 8, i % 8)] = squares[i];
      anyPiece = anyPiece || squares[i] != 0;
    }
    if (!anyPiece) return -1;
    // The record holds only the squares: kings, castling rights and the
    // double-step square follow from the placement.
    UpdateKingSquares(board);
  } else {
    return -1;
  }
  SetStartPosition(game, board, side);
  if (ClearGameMoves(game) == 0) return -1;

  std::uint16_t countWord = 0, ply = 0;
  if (!in.U16(countWord) || !in.U16(ply)) return -1;
  // The count is signed: from zero up it is a plain number of moves, while a negative one, such as
  // 0xFFFF read as -1, announces a list of marked entries ending in 'X'.
  const auto count = static_cast<std::int16_t>(countWord);
  if (commentsPresent == 1) {
    if (version == 6) {
      CommentTexts texts;
      if (!ReadCommentChunks(in, texts)) return -1;
      DecodeCommentTexts(texts);
      for (int set = 0; set < 4; ++set)
        if (texts[set]) game->header.SetStartComment(set, *texts[set]);
    } else {
      std::string text;
      if (!in.Text(text)) return -1;
      if (!text.empty()) game->header.SetStartComment(0, FromFileText(text));
    }
  }

  std::vector<std::uint32_t> lineTimes;
  if (count >= 0) {
    for (int i = 0; i < count; ++i)
      if (!ReadOldMove(in, version, game, lineTimes)) return -1;
  } else {
    // 'M' adds a move, 'T' takes one back, 'X' ends the list, and other bytes are passed over. M M
    // T M gives the first move two alternative replies.
    for (;;) {
      std::uint8_t mark = 0;
      if (!in.U8(mark)) return -1;
      if (mark == 'X') break;
      if (mark == 'M') {
        if (!ReadOldMove(in, version, game, lineTimes)) return -1;
      } else if (mark == 'T') {
        // The two bytes after 'T' are not used. The time entry is dropped only if a move was
        // really taken back, which keeps lineTimes as long as the line.
        if (!in.Skip(2)) return -1;
        // Taken back: a later move starts a new line beside it.
        if (StepBack(game, false) != nullptr && !lineTimes.empty()) lineTimes.pop_back();
      }
    }
  }
  GoToPly(game, 0);
  return ply;
}

std::string OldGameTitleFromPath(const std::string& path) {
  std::string upper = path;
  for (char& c : upper)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The search runs on the upper-case copy, so the extension is found in any case, but the title
  // is cut from the path as given: "Games/a.qvg" gives "Games/a".
  const std::size_t dot = upper.rfind(".QVG");
  return dot == std::string::npos ? upper : path.substr(0, dot);
}

std::string SavedGameMessage(int textId, const std::string& path, bool quoted) {
  const std::string text = LoadText(textId);
  return quoted ? text + " \"" + path + "\"." : text + " " + path + ".";
}

int LoadSavedGame(const std::string& path, GameRecord* game, bool& quoted) {
  quoted = false;
  if (game == nullptr) return kTextDamagedFile;
  std::ifstream file(path, std::ios::binary);
  if (!file) return kTextCannotOpenFile;
  file.seekg(0, std::ios::end);
  const std::streamoff size = file.tellg();
  if (size < 0) return kTextDamagedFile;
  // The file must reach past offset 33, or there is no version byte to read.
  if (size <= kVersionOffset) return kTextInvalidFileFormat;
  file.seekg(0);
  std::vector<std::uint8_t> image;
  try {
    image.resize(static_cast<std::size_t>(size));
  } catch (const std::bad_alloc&) {
    return kTextOutOfMemoryLoading;
  }
  if (!file.read(reinterpret_cast<char*>(image.data()), size)) return kTextDamagedFile;
  return LoadSavedGameImage(image, path, game, quoted);
}

int LoadSavedGameImage(std::span<const std::uint8_t> image, const std::string& path,
                       GameRecord* game, bool& quoted) {
  quoted = false;
  if (game == nullptr) return kTextDamagedFile;
  if (image.size() <= kVersionOffset) return kTextInvalidFileFormat;
  const int version = image[kVersionOffset];
  // Indexed by version. The entries for 4 to 6 equal the header lengths in OldLayoutOf. The range
  // test in the next line comes before the lookup and keeps the index inside the table.
  static constexpr std::size_t kMinimumSize[10] = {0, 0, 0, 0, 382, 302, 388, 788, 788, 788};
  if (version < 4 || version > 9 || image.size() < kMinimumSize[version]) return kTextDamagedFile;

  int ply = -1;
  if (version <= 6) {
    int read = 0;
    const std::size_t body = FillOldGameHeader(game, image, read);
    if (body == 0) return kTextDamagedFile;
    // Replaces the title that FillOldGameHeader may have read, so an old game is titled by its
    // file name.
    game->header.SetTitleTag(OldGameTitleFromPath(path));
    ply = DecodeOldSavedGame(version, game, image.subspan(body));
  } else if (version == 7) {
    ply = DecodeSavedGameV7(game, image);
  } else if (version == 8) {
    ply = DecodeSavedGameV8(game, image);
  } else {
    ply = DecodeSavedGameV9(game, image);
  }
  game->header.SetVersion(kSavedGameVersion);
  if (ply < 0) {
    // Only a failure inside a decoder asks for the path in quotes; the earlier returns leave it
    // plain.
    quoted = true;
    return kTextDamagedFile;
  }
  GoToPly(game, 0);
  game->sideToMove = game->startSide;
  // A stored ply beyond the end of the line is no error: the walk stops at the last move.
  for (int i = 0; i < ply; ++i)
    if (StepForward(game) == nullptr) break;
  return 0;
}

int OpenSavedGame(const std::string& path, GameRecord* game) {
  bool quoted = false;
  const int text = LoadSavedGame(path, game, quoted);
  if (text == 0) return 1;
  // Without a message box the failure is told only by the 0.
  if (Services().ShowMessageBox)
    Services().ShowMessageBox(SavedGameMessage(text, path, quoted), kMbOk);
  return 0;
}

}  // namespace qv
