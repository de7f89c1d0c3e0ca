// The records of the game database files, as the files hold them.
//
// A database is a set of flat files sharing one base name: the main file
// ".dbg" (game count, index flags, rank arrays), one 80-byte header per game
// in ".dbh", the moves in ".dbm", start positions in ".dbp", append-only name
// tables of fixed-width rows (".dbt" events, ".dbl" sites, ...) and the three
// files of the opening key (".dki", ".dkm", ".dkp"). Every integer is a
// little-endian u32 (u16 for moves), every text cp1252 padded with NULs to its
// field. The structs below are the program's view of one record; Load... and
// Store... turn them from and into the exact bytes, field by field.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace qv::db {

// ---------------------------------------------------------------------------
// Bytes

inline std::uint32_t LoadU32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
         (std::uint32_t(p[3]) << 24);
}
inline std::uint16_t LoadU16(const std::uint8_t* p) {
  return std::uint16_t(p[0] | (p[1] << 8));
}
inline void StoreU32(std::uint8_t* p, std::uint32_t v) {
  p[0] = std::uint8_t(v);
  p[1] = std::uint8_t(v >> 8);
  p[2] = std::uint8_t(v >> 16);
  p[3] = std::uint8_t(v >> 24);
}
inline void StoreU16(std::uint8_t* p, std::uint16_t v) {
  p[0] = std::uint8_t(v);
  p[1] = std::uint8_t(v >> 8);
}

// The text of a NUL-padded field (up to the first NUL), as stored (cp1252).
std::string FieldBytes(const std::uint8_t* p, std::size_t width);
// Writes text into a field of width bytes: cut to width, padded with NULs.
void StoreFieldBytes(std::uint8_t* p, std::size_t width, std::string_view text);

// ---------------------------------------------------------------------------
// Squares, pieces and moves
//
// Squares count file + 8 x rank, a1 = 0 .. h8 = 63. Piece codes: 0 empty,
// Black pawn 1 .. king 6, White pawn 9 .. king 14.

inline constexpr std::uint8_t kNoEnPassant = 64;

enum PieceCode : std::uint8_t {
  kEmpty = 0,
  kBlackPawn = 1,
  kBlackKnight,
  kBlackBishop,
  kBlackRook,
  kBlackQueen,
  kBlackKing,
  kWhitePawn = 9,
  kWhiteKnight,
  kWhiteBishop,
  kWhiteRook,
  kWhiteQueen,
  kWhiteKing,
};

// Board88 square <-> database square.
inline int SquareFrom88(int s) {
  return (s & 7) | ((7 - (s >> 4)) << 3);
}
inline int SquareTo88(int q) {
  return ((7 - (q >> 3)) << 4) | (q & 7);
}

// The move word of ".dbm": bits 0-5 from, 8-13 to, 14-15 promotion piece
// (0 queen, 1 rook, 2 bishop, 3 knight).
inline int MoveFrom(std::uint16_t word) {
  return word & 63;
}
inline int MoveTo(std::uint16_t word) {
  return (word >> 8) & 63;
}
inline int MovePromotion(std::uint16_t word) {
  return word >> 14;
}
inline std::uint16_t MakeMoveWord(int from, int to, int promotion = 0) {
  return std::uint16_t(from | (to << 8) | (promotion << 14));
}

// The 70-byte position of ".dbp", ".dkp" and the query record.
struct PositionRecord {
  std::array<std::uint8_t, 64> squares{};
  std::uint8_t side = 1;                  // 1 White to move, 0 Black
  std::uint8_t enPassant = kNoEnPassant;  // square of the pawn that just went two squares
  std::uint8_t whiteQueenSide = 0;
  std::uint8_t whiteKingSide = 0;
  std::uint8_t blackQueenSide = 0;
  std::uint8_t blackKingSide = 0;

  friend bool operator==(const PositionRecord&, const PositionRecord&) = default;
};
inline constexpr std::size_t kPositionRecordSize = 70;
void LoadPosition(const std::uint8_t* p, PositionRecord& out);
void StorePosition(std::uint8_t* p, const PositionRecord& in);
PositionRecord InitialPositionRecord();

// ---------------------------------------------------------------------------
// Main file ".dbg"

inline constexpr int kRankArrayCount = 13;
inline constexpr std::size_t kMainHeaderSize = 64;

struct MainHeader {
  std::uint32_t gameCount = 0;  // headers in ".dbh", deleted ones included
  // Lengths of the rank arrays that follow the header: players by name, by
  // rating, countries, titles, events, sites, rounds, results, dates,
  // remarks, annotators, ECO codes, flag values.
  std::array<std::uint32_t, kRankArrayCount> rankLengths{};
  std::uint32_t indexesStale = 0;
  std::uint32_t indexesBuilt = 0;
};
void LoadMainHeader(const std::uint8_t* p, MainHeader& out);
void StoreMainHeader(std::uint8_t* p, const MainHeader& in);

// ---------------------------------------------------------------------------
// Game header ".dbh"

inline constexpr std::size_t kGameHeaderSize = 80;
inline constexpr std::uint32_t kGameDeleted = 1;     // flags bit 0
inline constexpr std::uint32_t kGameCommented = 16;  // flags bit 4, "C"

// Result rows of ".dbf".
enum ResultRow : std::uint32_t {
  kResultRowDraw = 0,
  kResultRowWhite = 1,
  kResultRowBlack = 2,
  kResultRowUnknown = 3
};

struct GameHeader {
  std::uint32_t event = 0;                   // row in ".dbt"
  std::uint32_t site = 0;                    // ".dbl"
  std::uint32_t date = 0;                    // ".dbd"
  std::uint32_t round = 0;                   // ".dbr"
  std::uint32_t white = 0;                   // ".dbj"
  std::uint32_t black = 0;                   // ".dbj"
  std::uint32_t eco = 0;                     // ".dbe"
  std::uint32_t result = kResultRowUnknown;  // ".dbf"
  std::uint32_t keyNode = 0;                 // deepest opening-key node reached, 0 none
  std::uint32_t keyPly = 0;
  std::uint32_t moveOffset = 0;  // bytes into ".dbm"
  std::uint32_t plies = 0;
  std::uint32_t annotator = 0;  // ".dba"
  std::uint32_t remark = 0;     // ".dbn"
  std::uint32_t sequence = 0;   // the game's number when stored
  std::uint32_t whiteFirst = 1;
  std::uint32_t hasStart = 0;     // a start position in ".dbp"
  std::uint32_t startOffset = 0;  // bytes into ".dbp"
  std::uint32_t extendedCount = 0;
  std::uint32_t flags = 0;  // kGameDeleted, kGameCommented
};
void LoadGameHeader(const std::uint8_t* p, GameHeader& out);
void StoreGameHeader(std::uint8_t* p, const GameHeader& in);

// ---------------------------------------------------------------------------
// Name tables

struct NameTable {
  const char* extension;
  std::size_t rowLength;
};
inline constexpr NameTable kEvents{".dbt", 64};
inline constexpr NameTable kSites{".dbl", 128};
inline constexpr NameTable kDates{".dbd", 20};
inline constexpr NameTable kRounds{".dbr", 12};
inline constexpr NameTable kPlayers{".dbj", 48};
inline constexpr NameTable kEcoCodes{".dbe", 5};
inline constexpr NameTable kResults{".dbf", 8};
inline constexpr NameTable kAnnotators{".dba", 256};
inline constexpr NameTable kRemarks{".dbn", 256};
inline constexpr NameTable kCountries{".dbc", 64};
inline constexpr NameTable kTitles{".dbo", 64};

// A ".dbj" row.
struct PlayerRow {
  std::string name;           // 32 bytes, cp1252
  std::string rating;         // 8 bytes of text, "2450"
  std::uint32_t title = 0;    // row in ".dbo"
  std::uint32_t country = 0;  // row in ".dbc"
};
inline constexpr std::size_t kPlayerNameWidth = 32;
inline constexpr std::size_t kPlayerRatingWidth = 8;
void LoadPlayerRow(const std::uint8_t* p, PlayerRow& out);
void StorePlayerRow(std::uint8_t* p, const PlayerRow& in);

// Every file of a database, in the order a delete removes them.
inline constexpr std::array<const char*, 18> kDatabaseExtensions{
    ".dbg", ".dbh", ".dbm", ".dbp", ".dbj", ".dbt", ".dbe", ".dbd", ".dbc",
    ".dbl", ".dbr", ".dbf", ".dbn", ".dbo", ".dba", ".dki", ".dkm", ".dkp"};

// ---------------------------------------------------------------------------
// Opening key ".dki", ".dkm", ".dkp"

inline constexpr std::uint32_t kKeyNodeCount = 16743;
inline constexpr std::size_t kKeyNodeSize = 154;
inline constexpr std::size_t kKeyMoveSize = 3;
inline constexpr std::size_t kKeyTextWidth = 34;
// Where the three parts sit in the key template "NewBase.dat".
inline constexpr std::size_t kTemplateMoveOffset = kKeyNodeCount * kKeyNodeSize;  // 2578422
inline constexpr std::size_t kTemplatePositionOffset =
    kTemplateMoveOffset + kKeyNodeCount * kKeyMoveSize;  // 2628651
inline constexpr std::size_t kTemplateSize =
    kTemplatePositionOffset + kKeyNodeCount * kPositionRecordSize;

struct KeyNode {
  std::uint32_t id = 0;
  std::string eco;  // 34 bytes each on disk, cp1252
  std::string name;
  std::string remark;
  std::uint32_t allSubkeys = 0;    // nodes below this one
  std::uint32_t gamesThrough = 0;  // games whose key path reaches this node or below
  std::uint32_t childCount = 0;
  std::uint32_t gamesEnding = 0;  // games whose deepest node is this one
  std::uint32_t parent = 0;
  // Number of rated games behind the averages: White in the low 16 bits,
  // Black in the high 16, each saturating.
  std::uint32_t reserved = 0;
  std::uint32_t whiteWins = 0;
  std::uint32_t draws = 0;
  std::uint32_t blackWins = 0;
  std::uint32_t whiteAverage = 0;
  std::uint32_t blackAverage = 0;
  std::uint32_t firstChild = 0;  // children are firstChild .. firstChild + childCount - 1
};
void LoadKeyNode(const std::uint8_t* p, KeyNode& out);
void StoreKeyNode(std::uint8_t* p, const KeyNode& in);

// ".dkm": the move from the parent to the node. Word bits 0-5 from, 6-11 to,
// 12 capture, 13-15 piece (0 pawn .. 5 king; a promotion's new piece). Flag
// bit 0 ordinary move (bits 2-3: from-square shown 0 not, 1 file, 2 rank,
// 3 both) or special (bits 2-3: 0 O-O, 1 O-O-O, 2 en passant, 3 promotion);
// bits 4-6: 0 none, 1 or 2 check, 3 mate, 4 stalemate.
struct KeyMove {
  std::uint16_t word = 0;
  std::uint8_t flags = 0;
  int From() const { return word & 63; }
  int To() const { return (word >> 6) & 63; }
  bool IsMove() const { return From() != To(); }
};
void LoadKeyMove(const std::uint8_t* p, KeyMove& out);
void StoreKeyMove(std::uint8_t* p, const KeyMove& in);

// ---------------------------------------------------------------------------
// Queries

enum QueryType : std::uint32_t {
  kQueryNames = 1,
  kQueryKey = 2,
  kQueryPosition = 4,
  kQueryMoveStatistics = 16,
};

inline constexpr int kQueryRows = 6;
inline constexpr int kQueryColumns = 3;
inline constexpr std::size_t kQueryTextSize = 64;

struct QueryCell {
  std::uint32_t field = 0;                  // 1-23
  std::uint32_t op = 0;                     // 0 empty cell
  std::array<char, kQueryTextSize> text{};  // NUL-terminated, at most 63 characters (UTF-8)

  std::string_view Text() const;
  void SetText(std::string_view value);  // cut to 63 bytes on a character boundary
  bool Empty() const { return op == 0; }
};

struct QueryRecord {
  std::uint32_t type = kQueryNames;
  std::uint32_t includeDeleted = 0;
  std::uint32_t keyNode = 0;
  PositionRecord position;
  std::array<std::array<QueryCell, kQueryColumns>, kQueryRows> cells{};
};

}  // namespace qv::db
