/*
 * Converts the database's fixed-layout records between raw bytes and structs, one Load and Store
 * pair per record kind. Callers pass a pointer to a whole record; no length is checked here, and
 * values are copied without validation. Integers go through the little-endian helpers and texts
 * through FieldBytes and StoreFieldBytes, so struct padding and host byte order never reach the
 * bytes. Long runs of u32 fields are listed once in a template that both directions walk, which
 * keeps reading and writing in step.
 */
#include "database/engine/records.h"

#include <algorithm>
#include <cstring>

#include "platform/text_encoding.h"

namespace qv::db {

// The search for a NUL stops at width, so a text that fills its field completely has no terminator
// and comes back whole.
std::string FieldBytes(const std::uint8_t* p, std::size_t width) {
  const void* nul = std::memchr(p, 0, width);
  std::size_t n = nul ? std::size_t(static_cast<const std::uint8_t*>(nul) - p) : width;
  return std::string(reinterpret_cast<const char*>(p), n);
}

// Clearing first pads short texts and wipes leftovers of a longer one. A text of width bytes or
// more leaves no NUL, which FieldBytes accepts.
void StoreFieldBytes(std::uint8_t* p, std::size_t width, std::string_view text) {
  std::memset(p, 0, width);
  std::memcpy(p, text.data(), std::min(width, text.size()));
}

void LoadPosition(const std::uint8_t* p, PositionRecord& out) {
  std::memcpy(out.squares.data(), p, 64);
  out.side = p[64];
  out.enPassant = p[65];
  out.whiteQueenSide = p[66];
  out.whiteKingSide = p[67];
  out.blackQueenSide = p[68];
  out.blackKingSide = p[69];
}

void StorePosition(std::uint8_t* p, const PositionRecord& in) {
  std::memcpy(p, in.squares.data(), 64);
  p[64] = in.side;
  p[65] = in.enPassant;
  p[66] = in.whiteQueenSide;
  p[67] = in.whiteKingSide;
  p[68] = in.blackQueenSide;
  p[69] = in.blackKingSide;
}

PositionRecord InitialPositionRecord() {
  static constexpr std::uint8_t kBackRank[8] = {12, 10, 11, 13, 14, 11, 10, 12};
  PositionRecord r;
  for (int f = 0; f < 8; ++f) {
    r.squares[f] = kBackRank[f];
    r.squares[8 + f] = kWhitePawn;
    r.squares[48 + f] = kBlackPawn;
    // White codes are the Black ones plus 8, so the rook 12 becomes 4 and the king 14 becomes 6.
    r.squares[56 + f] = std::uint8_t(kBackRank[f] - 8);
  }
  r.side = 1;
  r.enPassant = kNoEnPassant;
  r.whiteQueenSide = r.whiteKingSide = r.blackQueenSide = r.blackKingSide = 1;
  return r;
}

void LoadMainHeader(const std::uint8_t* p, MainHeader& out) {
  out.gameCount = LoadU32(p);
  for (int i = 0; i < kRankArrayCount; ++i)
    out.rankLengths[i] = LoadU32(p + 4 + 4 * i);
  // The 13 lengths take bytes 4 to 55, which puts the two index flags at 56 and 60.
  out.indexesStale = LoadU32(p + 56);
  out.indexesBuilt = LoadU32(p + 60);
}

void StoreMainHeader(std::uint8_t* p, const MainHeader& in) {
  StoreU32(p, in.gameCount);
  for (int i = 0; i < kRankArrayCount; ++i)
    StoreU32(p + 4 + 4 * i, in.rankLengths[i]);
  StoreU32(p + 56, in.indexesStale);
  StoreU32(p + 60, in.indexesBuilt);
}

namespace {

// The header's fields in file order.
template <typename H, typename F>
void ForEachHeaderField(H& h, F&& f) {
  // This order is the file layout: 20 fields of 4 bytes make the 80-byte header. Moving, adding or
  // dropping one shifts the offsets of those after it.
  f(h.event), f(h.site), f(h.date), f(h.round), f(h.white), f(h.black), f(h.eco), f(h.result);
  f(h.keyNode), f(h.keyPly), f(h.moveOffset), f(h.plies), f(h.annotator), f(h.remark);
  f(h.sequence), f(h.whiteFirst), f(h.hasStart), f(h.startOffset), f(h.extendedCount), f(h.flags);
}

}  // namespace

void LoadGameHeader(const std::uint8_t* p, GameHeader& out) {
  // The pointer is captured by reference so that each call moves on to the next field.
  ForEachHeaderField(out, [&p](std::uint32_t& v) {
    v = LoadU32(p);
    p += 4;
  });
}

void StoreGameHeader(std::uint8_t* p, const GameHeader& in) {
  ForEachHeaderField(in, [&p](const std::uint32_t& v) {
    StoreU32(p, v);
    p += 4;
  });
}

void LoadPlayerRow(const std::uint8_t* p, PlayerRow& out) {
  out.name = FieldBytes(p, kPlayerNameWidth);
  out.rating = FieldBytes(p + 32, kPlayerRatingWidth);
  out.title = LoadU32(p + 40);
  out.country = LoadU32(p + 44);
}

void StorePlayerRow(std::uint8_t* p, const PlayerRow& in) {
  StoreFieldBytes(p, kPlayerNameWidth, in.name);
  StoreFieldBytes(p + 32, kPlayerRatingWidth, in.rating);
  StoreU32(p + 40, in.title);
  StoreU32(p + 44, in.country);
}

namespace {

template <typename N, typename F>
void ForEachKeyCounter(N& n, F&& f) {
  // Twelve counters of 4 bytes follow the texts, from byte 106 to the record's end at 154.
  f(n.allSubkeys), f(n.gamesThrough), f(n.childCount), f(n.gamesEnding), f(n.parent), f(n.reserved);
  f(n.whiteWins), f(n.draws), f(n.blackWins), f(n.whiteAverage), f(n.blackAverage), f(n.firstChild);
}

}  // namespace

void LoadKeyNode(const std::uint8_t* p, KeyNode& out) {
  out.id = LoadU32(p);
  out.eco = FieldBytes(p + 4, kKeyTextWidth);
  out.name = FieldBytes(p + 38, kKeyTextWidth);
  out.remark = FieldBytes(p + 72, kKeyTextWidth);
  const std::uint8_t* q = p + 106;
  ForEachKeyCounter(out, [&q](std::uint32_t& v) {
    v = LoadU32(q);
    q += 4;
  });
}

void StoreKeyNode(std::uint8_t* p, const KeyNode& in) {
  StoreU32(p, in.id);
  StoreFieldBytes(p + 4, kKeyTextWidth, in.eco);
  StoreFieldBytes(p + 38, kKeyTextWidth, in.name);
  StoreFieldBytes(p + 72, kKeyTextWidth, in.remark);
  std::uint8_t* q = p + 106;
  ForEachKeyCounter(in, [&q](const std::uint32_t& v) {
    StoreU32(q, v);
    q += 4;
  });
}

void LoadKeyMove(const std::uint8_t* p, KeyMove& out) {
  out.word = LoadU16(p);
  out.flags = p[2];
}

void StoreKeyMove(std::uint8_t* p, const KeyMove& in) {
  StoreU16(p, in.word);
  p[2] = in.flags;
}

std::string_view QueryCell::Text() const {
  // The bounded length keeps the read inside the array even without a NUL. The view points into
  // this cell, so it must not outlive it or a change of its text.
  return std::string_view(text.data(), strnlen(text.data(), text.size()));
}

void QueryCell::SetText(std::string_view value) {
  // The old text is cleared before value is read, so value must not point into this cell.
  text.fill(0);
  // Keeping at most 63 of the 64 bytes leaves the last one as the terminating NUL.
  std::string_view kept = Utf8Prefix(value, text.size() - 1);
  std::memcpy(text.data(), kept.data(), kept.size());
}

}  // namespace qv::db
