#include "database/engine/game_signatures.h"

#include <algorithm>
#include <cstring>
#include <fstream>

#include "database/engine/moves.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qv::db {
namespace {

constexpr char kMagic[4] = {'Q', 'V', 'S', 'G'};
constexpr std::uint32_t kVersion = 2;

// The home square of pawn i: White's a2..h2, then Black's a7..h7.
constexpr int HomeSquare(int i) {
  return i < 8 ? 8 + i : 48 + (i - 8);
}
constexpr std::uint8_t HomePawn(int i) {
  return i < 8 ? kWhitePawn : kBlackPawn;
}

void Put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i)
    p[i] = std::uint8_t(v >> (8 * i));
}
std::uint32_t Get32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}

std::uint64_t Get64(const std::uint8_t* p) {
  return std::uint64_t(Get32(p)) | std::uint64_t(Get32(p + 4)) << 32;
}

// The check word of a record's first 30 bytes: a damaged record is one the
// file does not know, never a wrong signature. The four words are mixed side
// by side (a search computes it for every game it leaves out); a multiply by
// an odd number carries a changed bit upwards and the folds bring the top
// bits down, so any one changed bit changes the word.
std::uint16_t CheckWord(const std::uint8_t* p) {
  const std::uint64_t last =
      std::uint64_t(Get32(p + 24)) | std::uint64_t(p[28]) << 32 | std::uint64_t(p[29]) << 40;
  std::uint64_t h = ((Get64(p) ^ 0x9E3779B97F4A7C15ull) * 0xBF58476D1CE4E5B9ull) ^
                    ((Get64(p + 8) ^ 0x94D049BB133111EBull) * 0x2545F4914F6CDD1Dull) ^
                    ((Get64(p + 16) ^ 0xD6E8FEB86659FD93ull) * 0x9FB21C651E98DF25ull) ^
                    ((last ^ 0xA0761D6478BD642Full) * 0xE7037ED1A0B428DBull);
  h ^= h >> 32;
  h ^= h >> 16;
  return std::uint16_t(h);
}

bool CheckWordHolds(const std::uint8_t* p) {
  return CheckWord(p) == std::uint16_t(p[30] | p[31] << 8);
}

void StoreSignature(std::uint8_t* p, const GameSignature& s) {
  std::memset(p, 0, kSignatureRecordSize);
  Put32(p, s.moveOffset);
  Put32(p + 4, s.plies);
  p[8] = s.signedGame ? 1 : 0;
  p[9] = s.whitePawns;
  p[10] = s.blackPawns;
  p[11] = s.pieces;
  p[12] = std::uint8_t(s.pawnsLeft);
  p[13] = std::uint8_t(s.pawnsLeft >> 8);
  std::memcpy(p + 14, s.leftAt.data(), s.leftAt.size());
  const std::uint16_t check = CheckWord(p);
  p[30] = std::uint8_t(check);
  p[31] = std::uint8_t(check >> 8);
}

GameSignature LoadSignature(const std::uint8_t* p) {
  GameSignature s;
  s.moveOffset = Get32(p);
  s.plies = Get32(p + 4);
  s.signedGame = p[8] == 1;
  s.whitePawns = p[9];
  s.blackPawns = p[10];
  s.pieces = p[11];
  s.pawnsLeft = std::uint16_t(p[12] | p[13] << 8);
  std::memcpy(s.leftAt.data(), p + 14, s.leftAt.size());
  return s;
}

bool Matches(const GameSignature& s, const GameHeader& h) {
  return s.moveOffset == h.moveOffset && s.plies == h.plies;
}

// The signature of game index from the database's own files.
GameSignature SignatureOfGame(const Database& db, std::uint32_t index) {
  GameHeader header;
  std::vector<std::uint16_t> moves;
  PositionRecord start;
  if (!db.ReadHeader(index, header)) return {};
  if (!db.ReadMoves(header, moves) || !db.ReadStart(header, start)) {
    GameSignature unknown;
    unknown.moveOffset = header.moveOffset;
    unknown.plies = header.plies;
    return unknown;
  }
  return DbGameSignature(header, start, moves);
}

}  // namespace

GameSignature DbGameSignature(const GameHeader& header, const PositionRecord& start,
                              const std::vector<std::uint16_t>& moves) {
  GameSignature s;
  s.moveOffset = header.moveOffset;
  s.plies = header.plies;
  // A set-up position may hold pawns on their first rank, which can step
  // onto a home square: such games are always replayed.
  if (header.hasStart != 0 || header.extendedCount != 0) return s;
  s.signedGame = true;
  PositionRecord pos = start;
  for (int i = 0; i < 16; ++i) {
    if (pos.squares[std::size_t(HomeSquare(i))] != HomePawn(i)) s.pawnsLeft |= 1u << i;
  }
  bool white = header.whiteFirst != 0;
  // Pawn i of a move's square on a home rank, -1 elsewhere.
  auto pawnOf = [](int q) { return q >= 8 && q < 16 ? q - 8 : q >= 48 && q < 56 ? q - 40 : -1; };
  for (std::size_t ply = 0; ply < moves.size(); ++ply) {
    for (const int q : {MoveFrom(moves[ply]), MoveTo(moves[ply])}) {
      const int i = pawnOf(q);
      if (i < 0 || ((s.pawnsLeft >> i) & 1) != 0) continue;
      s.pawnsLeft = std::uint16_t(s.pawnsLeft | 1u << i);
      s.leftAt[std::size_t(i)] = std::uint8_t(std::min<std::size_t>(ply + 1, 255));
    }
    DbPlayMove(pos, moves[ply], white);
    white = !white;
  }
  for (std::uint8_t piece : pos.squares) {
    s.whitePawns += piece == kWhitePawn ? 1 : 0;
    s.blackPawns += piece == kBlackPawn ? 1 : 0;
    s.pieces += piece != kEmpty ? 1 : 0;
  }
  return s;
}

SignatureQuery::SignatureQuery(const PositionRecord& wanted) {
  for (int i = 0; i < 16; ++i) {
    const bool home = wanted.squares[std::size_t(HomeSquare(i))] == HomePawn(i);
    if (home) pawnsHome = std::uint16_t(pawnsHome | 1u << i);
    absent[std::size_t(i)] = home ? 0 : 0xFF;
  }
  for (std::uint8_t piece : wanted.squares) {
    whitePawns += piece == kWhitePawn ? 1 : 0;
    blackPawns += piece == kBlackPawn ? 1 : 0;
    pieces += piece != kEmpty ? 1 : 0;
  }
}

bool SignatureAllows(const GameSignature& s, const SignatureQuery& q) {
  if (!s.signedGame) return true;
  if (q.whitePawns < s.whitePawns || q.blackPawns < s.blackPawns || q.pieces < s.pieces)
    return false;
  // The plies at which the game can stand there: after every pawn the
  // position lacks has left, before any pawn it keeps leaves.
  std::uint32_t earliest = 0;
  std::uint32_t latest = s.plies;
  for (int i = 0; i < 16; ++i) {
    const bool home = (q.pawnsHome >> i) & 1;
    const bool left = (s.pawnsLeft >> i) & 1;
    const std::uint32_t at = s.leftAt[std::size_t(i)];
    if (home) {
      if (!left) continue;
      if (at == 0) return false;  // not there at the start
      if (at < 255) latest = std::min(latest, at - 1);
    } else {
      if (!left) return false;  // still at home when the game ends
      earliest = std::max(earliest, at);
    }
  }
  return earliest <= latest;
}

bool DbUpdateSignatures(Database& db) {
  return DbUpdateSignatures(db, 0, {});
}

bool DbUpdateSignatures(Database& db, std::uint32_t first,
                        const std::vector<GameSignature>& appended) {
  if (!db.IsOpen()) return false;
  const std::filesystem::path path = db.FilePath(kSignatureExtension);
  const std::uint32_t total = db.GameCount();
  std::uint32_t known = 0;
  {
    std::ifstream in(path, std::ios::binary);
    std::uint8_t head[kSignatureHeaderSize] = {};
    if (in.read(reinterpret_cast<char*>(head), sizeof head) && std::memcmp(head, kMagic, 4) == 0 &&
        Get32(head + 4) == kVersion) {
      known = Get32(head + 8);
      // The last record must still be its game's, and the file hold them all.
      std::uint8_t last[kSignatureRecordSize];
      GameHeader header;
      if (known > total || known == 0 ||
          !in.seekg(std::streamoff(kSignatureHeaderSize + (known - 1) * kSignatureRecordSize)) ||
          !in.read(reinterpret_cast<char*>(last), sizeof last) ||
          !db.ReadHeader(known - 1, header) || !Matches(LoadSignature(last), header) ||
          !CheckWordHolds(last))
        known = 0;
    }
  }
  if (known == total && total > 0) return true;
  std::uint8_t head[kSignatureHeaderSize] = {};
  std::memcpy(head, kMagic, 4);
  Put32(head + 4, kVersion);
  std::fstream out;
  // A file written anew takes the old one's place by a rename once whole: a
  // search may have the old one mapped, and a failure leaves it as it was.
  const std::filesystem::path fresh = path.string() + ".new";
  if (known == 0) {
    out.open(fresh, std::ios::binary | std::ios::out | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(head), sizeof head);
  } else {
    out.open(path, std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(std::streamoff(kSignatureHeaderSize + std::size_t(known) * kSignatureRecordSize));
  }
  if (!out) return false;
  std::vector<std::uint8_t> records;
  std::uint8_t record[kSignatureRecordSize];
  // The caller's signatures count only when they reach the last game.
  const bool given = !appended.empty() && first <= total && total - first == appended.size();
  records.reserve(std::size_t(total - known) * kSignatureRecordSize);
  for (std::uint32_t i = known; i < total; ++i) {
    StoreSignature(record, given && i >= first ? appended[i - first] : SignatureOfGame(db, i));
    records.insert(records.end(), record, record + kSignatureRecordSize);
  }
  out.write(reinterpret_cast<const char*>(records.data()), std::streamsize(records.size()));
  // The count goes last: a file cut short by a failure still reads whole.
  Put32(head + 8, total);
  out.seekp(0);
  out.write(reinterpret_cast<const char*>(head), sizeof head);
  out.close();
  std::error_code ec;
  if (!out) {
    if (known == 0) std::filesystem::remove(fresh, ec);
    return false;
  }
  if (known == 0) std::filesystem::rename(fresh, path, ec);
  return !ec;
}

void SignatureIndex::Load(const Database& db) {
  file_.reset();
  bytes_ = nullptr;
  count_ = 0;
  std::shared_ptr<const MappedFile> file = MapShared(db.FilePath(kSignatureExtension));
  if (!file) return;
  const std::uint8_t* bytes = file->Data();
  const std::size_t size = file->Size();
  if (size < kSignatureHeaderSize || std::memcmp(bytes, kMagic, 4) != 0 ||
      Get32(bytes + 4) != kVersion)
    return;
  const std::size_t whole = (size - kSignatureHeaderSize) / kSignatureRecordSize;
  file_ = std::move(file);
  bytes_ = bytes;
  count_ = std::uint32_t(std::min<std::size_t>(Get32(bytes + 8), whole));
}

bool SignatureIndex::MayReach(std::uint32_t index, std::uint32_t moveOffset, std::uint32_t plies,
                              const SignatureQuery& query) const {
  if (index >= count_) return true;
  // Straight from the record's bytes: a search asks this of every game. The
  // check word is looked at only before a game is left out.
  const std::uint8_t* p = bytes_ + kSignatureHeaderSize + std::size_t(index) * kSignatureRecordSize;
  if (Get32(p) != moveOffset || Get32(p + 4) != plies || p[8] != 1) return true;
  auto ruledOut = [&] {
    if (query.whitePawns < p[9] || query.blackPawns < p[10] || query.pieces < p[11]) return true;
    // A pawn the position lacks never left.
    const std::uint32_t left = std::uint32_t(p[12] | p[13] << 8);
    if (~std::uint32_t(query.pawnsHome) & ~left & 0xFFFFu) return true;
      // The game stands there only from the ply the last of the pawns the
      // position lacks left (earliest) up to the ply before the first of those
      // it keeps leaves (latest). Bytewise and without branches: a pawn that
      // never left (0) or left at move 255 or later limits nothing.
#if defined(__SSE2__)
    // The sixteen bytes side by side, then folded to their largest and
    // smallest.
    const __m128i at = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 14));
    const __m128i absent = _mm_loadu_si128(reinterpret_cast<const __m128i*>(query.absent.data()));
    __m128i high = _mm_and_si128(at, absent);
    __m128i low = _mm_or_si128(
        _mm_or_si128(_mm_sub_epi8(at, _mm_set1_epi8(1)), _mm_cmpeq_epi8(at, _mm_set1_epi8(-1))),
        absent);
    high = _mm_max_epu8(high, _mm_srli_si128(high, 8));
    high = _mm_max_epu8(high, _mm_srli_si128(high, 4));
    high = _mm_max_epu8(high, _mm_srli_si128(high, 2));
    high = _mm_max_epu8(high, _mm_srli_si128(high, 1));
    low = _mm_min_epu8(low, _mm_srli_si128(low, 8));
    low = _mm_min_epu8(low, _mm_srli_si128(low, 4));
    low = _mm_min_epu8(low, _mm_srli_si128(low, 2));
    low = _mm_min_epu8(low, _mm_srli_si128(low, 1));
    const unsigned earliest = unsigned(_mm_cvtsi128_si32(high)) & 0xFFu;
    const unsigned latest = unsigned(_mm_cvtsi128_si32(low)) & 0xFFu;
#else
    unsigned earliest = 0;
    unsigned latest = 255;
    for (std::size_t i = 0; i < 16; ++i) {
      const unsigned at = p[14 + i];
      earliest = std::max(earliest, at & query.absent[i]);
      const unsigned never = at == 255 ? 0xFF : 0;
      latest = std::min(latest, ((at - 1) & 0xFF) | never | query.absent[i]);
    }
#endif
    return earliest > std::min<std::uint32_t>(latest, plies);
  };
  return !ruledOut() || !CheckWordHolds(p);
}

}  // namespace qv::db
