// Saved-game files of every version the reader takes, made field by field
// as the layouts give them: the saved-game tests read them, and the fuzz
// corpus of the saved-game reader is written from them
// (tests/fuzz/saved_game_corpus.cpp).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "chess/board.h"
#include "chess/byte_image.h"

namespace qv::testing {

// Bytes of a hand-made file, field by field.
struct Bytes {
  std::vector<std::uint8_t> b;
  void U8(int v) { b.push_back(static_cast<std::uint8_t>(v)); }
  void U16(int v) {
    U8(v & 0xFF);
    U8((v >> 8) & 0xFF);
  }
  void U32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
      U8(static_cast<int>((v >> (8 * i)) & 0xFF));
  }
  void Zeros(std::size_t n) { b.insert(b.end(), n, 0); }
  // A fixed-width text field.
  void Field(const std::string& text, std::size_t width) {
    std::size_t at = b.size();
    Zeros(width);
    std::memcpy(b.data() + at, text.data(), std::min(text.size(), width));
  }
  // A text and its zero.
  void Text(const std::string& text) {
    b.insert(b.end(), text.begin(), text.end());
    U8(0);
  }
  void Put(std::size_t at, const std::string& text) {
    std::memcpy(b.data() + at, text.data(), text.size());
  }
  void PutU32(std::size_t at, std::uint32_t v) { PutU32LE(b, at, v); }
  std::size_t Size() const { return b.size(); }
};

inline int Sq(const char* name) {
  return SquareOf('8' - name[1], name[0] - 'a');
}

inline Board88 Initial() {
  Board88 board;
  SetInitialPosition(board);
  return board;
}

// A 64-byte move image as the tables give it.
inline void MoveImage(Bytes& out, int from, int to, std::uint16_t flags = 0,
                      std::uint32_t time = 0) {
  const std::size_t at = out.Size();
  out.Zeros(64);
  out.b[at] = static_cast<std::uint8_t>(from);
  out.b[at + 1] = static_cast<std::uint8_t>(to);
  PutU32LE(out.b, at + 44, time);
  out.b[at + 52] = static_cast<std::uint8_t>(flags);
  out.b[at + 53] = static_cast<std::uint8_t>(flags >> 8);
  PutU32LE(out.b, at + 60, 0xFFFFFFFFu);
}

// A node comment: the length counts the zero.
inline void NodeComment(Bytes& out, const std::string& text) {
  if (text.empty()) {
    out.U32(0);
    return;
  }
  out.U32(static_cast<std::uint32_t>(text.size() + 1));
  out.Text(text);
}

// Old packed move: rows counted from rank 8, promotion 7 = none.
inline int Packed(int from, int to, int promotion = 7, bool comment = false) {
  return (FileOf(to)) | (RowOf(to) << 3) | (FileOf(from) << 6) | (RowOf(from) << 9) |
         (promotion << 12) | (comment ? 0x8000 : 0);
}

// The header of a version 8 or 9 file (788 bytes) or version 7 (784 bytes).
inline void NewHeader(Bytes& f, int version) {
  f.Field("Quorvane test banner", 32);
  f.U8(0x1A);
  f.U8(version);
  f.Field("C20", 4);
  f.Field("Old title", 128);
  f.Field("Old site", 128);
  f.Field("Old event", 64);
  f.Field("3", 12);
  f.Field("5-6-1999", 20);
  f.Field("note", 79);
  f.Field("Annot", 32);
  f.Field("2100", 5);
  f.Field("1900", 5);
  f.Zeros(64 * 4 + 1);
  f.Zeros(version == 7 ? 16 : 20);
}

inline void StartAndBoard(Bytes& f, int side, const Board88& board, int ply) {
  f.U32(0);  // result
  f.U8(side);
  f.b.insert(f.b.end(), board.sq, board.sq + 128);
  f.U32(static_cast<std::uint32_t>(ply));
}

inline Bytes VersionEight() {
  Bytes f;
  NewHeader(f, 8);
  f.U32(7);
  f.Text("Remarks");
  for (int i = 0; i < 4; ++i)
    f.U32(0);
  f.U8(8);
  f.U32(0x100);
  for (const auto& [name, kind, role, rating, word] :
       {std::tuple{"Ann", 1, 1, 2100, 1}, std::tuple{"Bob", 0, 0, 1800, 0}}) {
    const std::size_t at = f.Size();
    f.Zeros(4500);
    f.Put(at, name);
    f.PutU32(at + 260, static_cast<std::uint32_t>(kind));
    f.PutU32(at + 264, static_cast<std::uint32_t>(role));
    f.PutU32(at + 268, static_cast<std::uint32_t>(rating));
    f.PutU32(at + 284, static_cast<std::uint32_t>(word));
  }
  StartAndBoard(f, kWhite, Initial(), 2);
  // 1.e4 (alternative 1.d4) e5
  MoveImage(f, Sq("e2"), Sq("e4"), 0, 1500);
  NodeComment(f, "good");
  for (int i = 0; i < 4; ++i)
    f.U32(0);
  f.U32(3);
  MoveImage(f, Sq("d2"), Sq("d4"));
  for (int i = 0; i < 5; ++i)
    f.U32(0);
  f.U32(0);
  MoveImage(f, Sq("e7"), Sq("e5"));
  for (int i = 0; i < 5; ++i)
    f.U32(0);
  f.U32(0);
  f.U32(4);
  return f;
}

inline Bytes VersionSeven(const Board88& board) {
  Bytes f;
  NewHeader(f, 7);
  for (int i = 0; i < 4; ++i)
    f.U32(0);
  f.U8(7);
  f.U32(0x100);
  for (const auto& [name, kind, role] : {std::tuple{"Cid", 0, 1}, std::tuple{"Dee", 1, 0}}) {
    f.U32(static_cast<std::uint32_t>(kind));
    f.U32(static_cast<std::uint32_t>(role));
    f.U32(1500);
    f.Field(name, 264);
  }
  f.Zeros(5168);
  for (int base : {60000, 90000}) {
    const std::size_t at = f.Size();
    f.Zeros(44);
    f.PutU32(at, 3);
    f.PutU32(at + 28, static_cast<std::uint32_t>(base));
    f.PutU32(at + 32, 40);
  }
  f.Zeros(8);
  StartAndBoard(f, kWhite, board, 1);
  // One old node: 60-byte image, four comments, links.
  const std::size_t at = f.Size();
  f.Zeros(60);
  f.b[at] = static_cast<std::uint8_t>(Sq("g1"));
  f.b[at + 1] = static_cast<std::uint8_t>(Sq("f3"));
  f.PutU32(at + 40, 700);
  NodeComment(f, "");
  NodeComment(f, "auto");
  NodeComment(f, "");
  NodeComment(f, "hid");
  f.U32(0);
  f.U32(4);
  return f;
}

// Versions 4 to 6: a fixed header part, then the body.
inline Bytes OldHeader(int version) {
  Bytes f;
  f.Field("Quorvane old banner", 32);
  f.U8(0x1A);
  f.U8(version);
  if (version == 4) {
    f.Field("Title field", 80);
    f.Field("Eve", 32);
    f.U8(1);
    f.Field("Fay", 32);
    f.U8(0);
    f.Field("Site4", 50);
    f.Field("Event4", 50);
    f.Field("1-2-1995", 20);
    f.Field("note4", 79);
    f.Zeros(1);
    f.Field("1", 2);
  } else {
    f.Field("Gil", 32);
    f.U8(1);
    f.Field("Hal", 32);
    f.U8(1);
    f.Field("Site", 50);
    f.Field("Event", 50);
    f.Field("3-4-1997", 20);
    f.Field("note", 79);
    f.Zeros(1);
    if (version == 5) {
      f.Field("2", 2);
    } else {
      f.Field("R7", 12);
      f.Field("0", 2);
      f.Zeros(2);
      for (int clock = 0; clock < 2; ++clock) {  // Fischer: base at 20, increment at 32
        const std::size_t at = f.Size();
        f.Zeros(36);
        f.PutU32(at, 5);
        f.PutU32(at + 20, 120000);
        f.PutU32(at + 32, 3000);
      }
    }
  }
  return f;
}

// A version 4 file from the initial position: a start comment and a plain
// list of four moves, the first with a comment holding a brace group.
inline Bytes VersionFourPlainList() {
  Bytes f = OldHeader(4);
  f.U8(1);    // comments present
  f.U8(255);  // initial position
  f.U16(4);
  f.U16(3);
  f.Text("Start");
  f.U16(Packed(Sq("e2"), Sq("e4"), 7, true));
  f.U16(10);
  f.Text("Nice {W:1} line");
  for (const auto& [from, to, time] :
       {std::tuple{"e7", "e5", 20}, std::tuple{"g1", "f3", 30}, std::tuple{"b8", "c6", 40}}) {
    f.U16(Packed(Sq(from), Sq(to)));
    f.U16(time);
  }
  return f;
}

inline Bytes VersionFiveMarked() {
  Bytes f = OldHeader(5);
  f.U8(0);
  f.U8(255);
  f.U16(0xFFFF);  // marked stream
  f.U16(2);
  f.U8('M');
  f.U16(Packed(Sq("e2"), Sq("e4")));
  f.U16(5);
  f.U8('M');
  f.U16(Packed(Sq("e7"), Sq("e5")));
  f.U16(6);
  f.U8('T');
  f.U16(0);
  f.U8('?');  // skipped
  f.U8('M');
  f.U16(Packed(Sq("c7"), Sq("c5")));
  f.U16(7);
  f.U8('X');
  return f;
}

// A version 6 set-up with Black to move: the kings and castling rights come
// from the squares, so Black may castle at once and White's king is on g1.
inline Bytes VersionSixSetUp() {
  Bytes f = OldHeader(6);
  f.U8(1);
  f.U8(kBlack);
  std::uint8_t squares[64] = {};
  squares[4] = kBlack | kKing;   // e8
  squares[7] = kBlack | kRook;   // h8
  squares[48] = kWhite | kPawn;  // a2
  squares[62] = kWhite | kKing;  // g1
  f.b.insert(f.b.end(), squares, squares + 64);
  f.U16(2);
  f.U16(1);
  for (const auto& [tag, text] : {std::pair{"USER", "Hello"}, std::pair{"ANAL", ""},
                                  std::pair{"AUTO", ""}, std::pair{"HIDE", "hidden"}}) {
    f.Field(tag, 4);
    f.U32(std::strlen(text) == 0 ? 0 : static_cast<std::uint32_t>(std::strlen(text) + 1));
    if (std::strlen(text) != 0) f.Text(text);
  }
  f.U16(Packed(Sq("e8"), Sq("g8"), 7, true));
  f.U16(50);
  for (const auto& [tag, text] : {std::pair{"USER", "castles"}, std::pair{"ANAL", "an"},
                                  std::pair{"AUTO", "au"}, std::pair{"HIDE", ""}}) {
    f.Field(tag, 4);
    f.U32(std::strlen(text) == 0 ? 0 : static_cast<std::uint32_t>(std::strlen(text) + 1));
    if (std::strlen(text) != 0) f.Text(text);
  }
  f.U16(Packed(Sq("g1"), Sq("h1")));
  f.U16(9);
  return f;
}

}  // namespace qv::testing
