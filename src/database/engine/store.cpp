// The game store: loading games and their names, filling the current game
// from a game of the program, appending, marking and compacting, the field
// texts of the game list and the replay cursor.
#include <cstdlib>
#include <cstring>

#include "database/engine/database.h"
#include "database/engine/game_signatures.h"
#include "database/engine/moves.h"
#include "database/engine/opening_key.h"
#include "database/engine/prepared_game.h"
#include "database/engine/store_files.h"
#include "game/game_record.h"
#include "game/game_result.h"
#include "platform/text_encoding.h"

namespace qv::db {
namespace {

constexpr const char* kDamaged = "??";

int ResultCodeOfRow(std::uint32_t row) {
  switch (row) {
    case kResultRowDraw:
      return kResultDraw;
    case kResultRowWhite:
      return kResultWhiteWon;
    case kResultRowBlack:
      return kResultBlackWon;
    default:
      return kResultUnknown;
  }
}

std::uint32_t RowOfResultCode(int code) {
  switch (code) {
    case kResultDraw:
      return kResultRowDraw;
    case kResultWhiteWon:
      return kResultRowWhite;
    case kResultBlackWon:
      return kResultRowBlack;
    default:
      return kResultRowUnknown;
  }
}

// A name row as the program's text; "??" and false when the row lies past
// its table.
bool LoadRowText(Database::State& s, const NameTable& table, std::uint32_t row, std::string& out) {
  std::uint8_t bytes[256];
  SetFile* file = s.File(table.extension, false);
  if (file == nullptr ||
      !file->ReadAt(std::uint64_t(row) * table.rowLength, bytes, table.rowLength)) {
    s.Fail(table.extension, "has no row " + std::to_string(row));
    out = kDamaged;
    return false;
  }
  out = FromFileText(FieldBytes(bytes, table.rowLength));
  return true;
}

bool LoadPlayer(Database::State& s, std::uint32_t row, int nameSlot, int ratingSlot, int titleSlot,
                int countrySlot) {
  auto& texts = s.current.texts;
  std::uint8_t bytes[48];
  SetFile* file = s.File(kPlayers.extension, false);
  if (file == nullptr || !file->ReadAt(std::uint64_t(row) * kPlayers.rowLength, bytes, 48)) {
    s.Fail(kPlayers.extension, "has no row " + std::to_string(row));
    texts[nameSlot] = kDamaged;
    texts[ratingSlot].clear();
    texts[titleSlot].clear();
    texts[countrySlot].clear();
    return false;
  }
  PlayerRow player;
  LoadPlayerRow(bytes, player);
  texts[nameSlot] = FromFileText(player.name);
  texts[ratingSlot] = FromFileText(player.rating);
  bool ok = LoadRowText(s, kTitles, player.title, texts[titleSlot]);
  ok = LoadRowText(s, kCountries, player.country, texts[countrySlot]) && ok;
  return ok;
}

// The result text and code of a game of the program.
void ResultOfGame(int code, std::string& text, int& resultCode) {
  if (code == 0 || code < 0 || code > 13) {
    text.clear();
    resultCode = kResultUnknown;
  } else if (code == 1 || code == 10 || code == 12 || code == 13) {
    text = "0-1";
    resultCode = kResultBlackWon;
  } else if (code == 2 || code == 11) {
    text = "1-0";
    resultCode = kResultWhiteWon;
  } else {
    text = "\xC2\xBD-\xC2\xBD";
    resultCode = kResultDraw;
  }
}

// The main line, start position and texts of a game of the program.
// A game read without its tree brings its main line along (mainLine, null
// otherwise).
void EncodeGame(const GameRecord& game, DbCurrentGame& image, GameHeader& header, bool withTexts,
                const std::vector<MoveRecord>* mainLine = nullptr) {
  image.start = InitialPositionRecord();
  image.moves.clear();
  if (mainLine != nullptr) {
    image.moves.reserve(mainLine->size());
    for (const MoveRecord& move : *mainLine)
      image.moves.push_back(DbEncodeMove(move));
  } else if (game.tree != nullptr) {
    for (const MoveTreeNode* node = game.tree->root.firstChild; node != nullptr;
         node = node->firstChild) {
      if (node->move == nullptr) break;
      image.moves.push_back(DbEncodeMove(*node->move));
    }
  }
  const qv::GameHeader& tags = game.header;
  auto& t = image.texts;
  if (withTexts) {
    t[kSlotEvent] = tags.EventTag();
    t[kSlotSite] = tags.SiteTag();
    t[kSlotDate] = tags.DateTag();
    t[kSlotRound] = tags.RoundTag();
    t[kSlotWhiteTitle] = tags.PlayerTitleTag(1);
    t[kSlotBlackTitle] = tags.PlayerTitleTag(0);
    t[kSlotWhiteCountry] = tags.CountryTag(1);
    t[kSlotBlackCountry] = tags.CountryTag(0);
    t[kSlotWhite] = game.white.name;
    t[kSlotBlack] = game.black.name;
    t[kSlotEco] = tags.EcoTag();
    t[kSlotAnnotator] = tags.AnnotatorTag();
    t[kSlotRemark] = FitFileText(tags.Remarks(), 255);
  }
  t[kSlotWhiteRating] = tags.EloTag(1);
  t[kSlotBlackRating] = tags.EloTag(0);
  ResultOfGame(game.result, t[kSlotResult], image.resultCode);

  const bool whiteStarts = game.startSide == kWhite;
  image.start.side = whiteStarts ? 1 : 0;
  header.whiteFirst = whiteStarts ? 1 : 0;
  header.hasStart = 0;
  header.startOffset = 0;
  if (!IsStandardStart(&game)) {
    DbEncodePosition(game.startBoard, image.start);
    image.start.side = whiteStarts ? 1 : 0;
    header.hasStart = 1;
  }
  header.flags = 0;
  header.sequence = 0;
  header.plies = std::uint32_t(image.moves.size());
  header.result = RowOfResultCode(image.resultCode);
  image.reserved = 0;
  image.extendedCount = header.extendedCount;
  for (std::string& a : image.annotations)
    a.clear();
}

// The key node and ply of a game: the deepest key position among its first
// 100 plies.
void AttachToKey(Database& db, const DbCurrentGame& image, GameHeader& header,
                 std::vector<std::uint32_t>& path, int& found) {
  found = DbFindKeyPath(db, path, 100, image);
  header.keyNode = found > 0 && std::size_t(found - 1) < path.size() ? path[found - 1] : 0;
  header.keyPly = found > 0 ? std::uint32_t(found - 1) : 0;
}

bool FlushAll(Database::State& s) {
  bool ok = true;
  for (SetFile& f : s.files) {
    if (f.IsOpen()) ok = f.Flush() && ok;
  }
  return ok;
}

// Appends a game image with its header: the rows, the moves, the start
// position and the header go first; the game count is written last and
// flushed, so an interrupted append loses at most this game.
bool AppendImage(Database& db, const DbCurrentGame& image, GameHeader& header) {
  Database::State& s = db.Internal();
  if (!s.open || s.readOnly) {
    s.Fail(".dbg", "is not open for writing");
    return false;
  }
  const auto& t = image.texts;
  auto put = [&](const NameTable& table, const std::string& text, std::uint32_t& row) {
    const std::int64_t r = PutRowUnflushed(db, table, FileField(text, table.rowLength), false);
    if (r < 0) return false;
    row = std::uint32_t(r);
    return true;
  };
  std::uint32_t whiteTitle = 0, blackTitle = 0, whiteCountry = 0, blackCountry = 0;
  if (!put(kEvents, t[kSlotEvent], header.event) || !put(kSites, t[kSlotSite], header.site) ||
      !put(kDates, t[kSlotDate], header.date) || !put(kRounds, t[kSlotRound], header.round) ||
      !put(kTitles, t[kSlotWhiteTitle], whiteTitle) ||
      !put(kTitles, t[kSlotBlackTitle], blackTitle) ||
      !put(kCountries, t[kSlotWhiteCountry], whiteCountry) ||
      !put(kCountries, t[kSlotBlackCountry], blackCountry))
    return false;
  auto putPlayer = [&](int nameSlot, int ratingSlot, std::uint32_t title, std::uint32_t country,
                       std::uint32_t& row) {
    PlayerRow player;
    player.name = FileField(t[nameSlot], kPlayerNameWidth);
    player.rating = FileField(t[ratingSlot], kPlayerRatingWidth);
    player.title = title;
    player.country = country;
    std::uint8_t bytes[48];
    StorePlayerRow(bytes, player);
    const std::int64_t r =
        PutRowUnflushed(db, kPlayers, std::string_view(reinterpret_cast<char*>(bytes), 48), false);
    if (r < 0) return false;
    row = std::uint32_t(r);
    return true;
  };
  if (!putPlayer(kSlotWhite, kSlotWhiteRating, whiteTitle, whiteCountry, header.white) ||
      !putPlayer(kSlotBlack, kSlotBlackRating, blackTitle, blackCountry, header.black) ||
      !put(kEcoCodes, t[kSlotEco], header.eco) ||
      !put(kAnnotators, t[kSlotAnnotator], header.annotator) ||
      !put(kRemarks, t[kSlotRemark], header.remark))
    return false;
  header.result = RowOfResultCode(image.resultCode);

  SetFile* dbm = s.File(".dbm", true);
  if (dbm == nullptr) {
    s.Fail(".dbm", "cannot be written");
    return false;
  }
  const std::uint64_t moveOffset = dbm->Size();
  const std::uint64_t moveBytes = std::uint64_t(image.moves.size()) * 2;
  if (moveOffset + moveBytes > 0xFFFFFFFFull || image.moves.size() > 0xFFFFFFFFull) {
    s.Fail(".dbm", "is full");
    return false;
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(moveBytes));
  for (std::size_t i = 0; i < image.moves.size(); ++i)
    StoreU16(&bytes[2 * i], image.moves[i]);
  if (!bytes.empty() && !dbm->WriteAt(moveOffset, bytes.data(), bytes.size())) {
    s.Fail(".dbm", "cannot be written");
    return false;
  }
  header.moveOffset = std::uint32_t(moveOffset);
  header.plies = std::uint32_t(image.moves.size());

  if (header.hasStart) {
    SetFile* dbp = s.File(".dbp", true);
    std::uint8_t record[kPositionRecordSize];
    StorePosition(record, image.start);
    const std::uint64_t offset = dbp ? dbp->Size() : 0;
    if (dbp == nullptr || offset > 0xFFFFFFFFull - kPositionRecordSize ||
        !dbp->WriteAt(offset, record, sizeof record)) {
      s.Fail(".dbp", "cannot be written");
      return false;
    }
    header.startOffset = std::uint32_t(offset);
  } else {
    header.startOffset = 0;
  }

  const std::uint32_t count = s.header.gameCount;
  if (count == 0xFFFFFFFFu) {
    s.Fail(".dbg", "is full");
    return false;
  }
  header.sequence = count + 1;
  SetFile* dbh = s.File(".dbh", true);
  std::uint8_t headerBytes[kGameHeaderSize];
  StoreGameHeader(headerBytes, header);
  if (dbh == nullptr ||
      !dbh->WriteAt(std::uint64_t(count) * kGameHeaderSize, headerBytes, sizeof headerBytes)) {
    s.Fail(".dbh", "cannot be written");
    return false;
  }
  if (s.batch.active) {
    // The count waits for the batch's next write, which flushes this game
    // before it.
    s.header.gameCount = count + 1;
    if (++s.batch.uncounted >= kBatchCountGames) return WriteAppendBatch(db);
    return true;
  }
  if (!FlushAll(s)) {
    s.Fail(".dbm", "cannot be written");
    return false;
  }
  MainHeader main = s.header;
  main.gameCount = count + 1;
  return db.WriteMainHeader(main);
}

// The ECO text of a key node, read from the database's own ".dki".
std::string KeyNodeEco(Database::State& s, std::uint32_t node) {
  SetFile* dki = s.File(".dki", false);
  std::uint8_t bytes[kKeyNodeSize];
  if (dki == nullptr || !dki->ReadAt(std::uint64_t(node) * kKeyNodeSize, bytes, sizeof bytes))
    return {};
  KeyNode key;
  LoadKeyNode(bytes, key);
  return FromFileText(key.eco);
}

}  // namespace

// ---------------------------------------------------------------------------
// Loading

bool DbLoadHeader(Database& db, std::uint32_t index) {
  Database::State& s = db.Internal();
  if (!s.open) return false;
  auto& t = s.current.texts;
  GameHeader& h = s.currentHeader;
  if (!db.ReadHeader(index, h)) {
    h = GameHeader{};
    for (std::string& text : t)
      text.clear();
    for (int slot : {kSlotEvent, kSlotSite, kSlotDate, kSlotRound, kSlotWhite, kSlotBlack,
                     kSlotResult, kSlotEco})
      t[slot] = kDamaged;
    s.current.resultCode = kResultUnknown;
    return false;
  }
  bool ok = LoadRowText(s, kEvents, h.event, t[kSlotEvent]);
  ok = LoadRowText(s, kSites, h.site, t[kSlotSite]) && ok;
  ok = LoadRowText(s, kDates, h.date, t[kSlotDate]) && ok;
  ok = LoadRowText(s, kRounds, h.round, t[kSlotRound]) && ok;
  ok = LoadPlayer(s, h.white, kSlotWhite, kSlotWhiteRating, kSlotWhiteTitle, kSlotWhiteCountry) &&
       ok;
  ok = LoadPlayer(s, h.black, kSlotBlack, kSlotBlackRating, kSlotBlackTitle, kSlotBlackCountry) &&
       ok;
  ok = LoadRowText(s, kEcoCodes, h.eco, t[kSlotEco]) && ok;
  ok = LoadRowText(s, kResults, h.result, t[kSlotResult]) && ok;
  if (t[kSlotResult] == "1/2-1/2") t[kSlotResult] = "\xC2\xBD-\xC2\xBD";
  ok = LoadRowText(s, kAnnotators, h.annotator, t[kSlotAnnotator]) && ok;
  ok = LoadRowText(s, kRemarks, h.remark, t[kSlotRemark]) && ok;
  for (int slot : {13, 14, 17, 18})
    t[slot].clear();
  s.current.resultCode = ResultCodeOfRow(h.result);
  return ok;
}

bool DbLoadGame(Database& db, std::uint32_t number) {
  Database::State& s = db.Internal();
  if (!s.open) return false;
  DbCurrentGame& g = s.current;
  g.start = InitialPositionRecord();
  g.moves.clear();
  for (std::string& a : g.annotations)
    a.clear();
  s.replay = g.start;
  s.cursor = 0;
  if (number == 0 || number > s.header.gameCount) {
    s.Fail(".dbh", "has no game " + std::to_string(number));
    return false;
  }
  bool ok = DbLoadHeader(db, number - 1);
  const GameHeader& h = s.currentHeader;
  if (!db.ReadMoves(h, g.moves)) ok = false;
  if (!db.ReadStart(h, g.start)) ok = false;
  if (!h.hasStart) g.start.side = h.whiteFirst ? 1 : 0;
  g.reserved = 0;
  g.extendedCount = h.extendedCount;
  s.replay = g.start;
  s.cursor = 0;
  return ok;
}

// ---------------------------------------------------------------------------
// Storing

bool DbSetCurrentGame(Database& db, GameRecord* game, bool withTexts) {
  Database::State& s = db.Internal();
  if (game == nullptr) return false;
  DbCurrentGame& g = s.current;
  GameHeader& h = s.currentHeader;
  EncodeGame(*game, g, h, withTexts);
  s.replay = g.start;
  s.cursor = 0;
  if (withTexts) {
    std::vector<std::uint32_t> path;
    int found = 0;
    AttachToKey(db, g, h, path, found);
    if (g.texts[kSlotEco].empty() && h.keyNode != 0) g.texts[kSlotEco] = KeyNodeEco(s, h.keyNode);
  }
  return true;
}

int DbAppendGame(Database& db, GameRecord* game) {
  if (game == nullptr || !db.IsOpen()) return -1;
  DbCurrentGame image;
  GameHeader header;
  EncodeGame(*game, image, header, true);
  std::vector<std::uint32_t> path;
  int found = 0;
  AttachToKey(db, image, header, path, found);
  if (!AppendImage(db, image, header)) return -1;
  return DbUpdateKeyCounters(db, found, path, image, +1);
}

void DbPrepareGame(const GameRecord& game, const KeyPositionIndex& keys, DbPreparedGame& prepared,
                   const std::vector<MoveRecord>* mainLine) {
  GameHeader& header = prepared.header;
  header = GameHeader{};
  EncodeGame(game, prepared.image, header, true, mainLine);
  const int found = FindKeyPath(keys, prepared.keyPath, 100, prepared.image, 0);
  prepared.keyFound = found;
  const std::vector<std::uint32_t>& path = prepared.keyPath;
  header.keyNode = found > 0 && std::size_t(found - 1) < path.size() ? path[found - 1] : 0;
  header.keyPly = found > 0 ? std::uint32_t(found - 1) : 0;
  prepared.signature = DbGameSignature(header, prepared.image.start, prepared.image.moves);
}

int DbAppendPreparedGame(Database& db, DbPreparedGame& prepared) {
  if (!db.IsOpen() || !AppendImage(db, prepared.image, prepared.header)) return -1;
  prepared.signature.moveOffset = prepared.header.moveOffset;
  prepared.signature.plies = prepared.header.plies;
  return DbUpdateKeyCounters(db, prepared.keyFound, prepared.keyPath, prepared.image, +1);
}

bool WriteAppendBatch(Database& db) {
  Database::State& s = db.Internal();
  if (s.batch.uncounted > 0) {
    if (!FlushAll(s)) {
      s.Fail(".dbm", "cannot be written");
      return false;
    }
    if (!db.WriteMainHeader(s.header)) return false;
    s.batch.uncounted = 0;
  }
  return true;
}

void DbBeginAppendBatch(Database& db) {
  Database::State& s = db.Internal();
  if (!s.open || s.readOnly || s.batch.active) return;
  s.batch = Database::State::AppendBatch{};
  s.batch.active = true;
}

bool DbEndAppendBatch(Database& db) {
  Database::State& s = db.Internal();
  if (!s.batch.active) return true;
  bool ok = WriteAppendBatch(db);
  ok = WriteBatchKeyNodes(s) && ok;
  s.batch = Database::State::AppendBatch{};
  return ok;
}

bool DbAppendCurrentGame(Database& db) {
  Database::State& s = db.Internal();
  if (!s.open) return false;
  GameHeader header = s.currentHeader;
  if (!AppendImage(db, s.current, header)) return false;
  s.currentHeader = header;
  std::vector<std::uint32_t> path;
  const int found = DbFindKeyPath(db, path, 100, s.current);
  DbUpdateKeyCounters(db, found, path, s.current, +1);
  MainHeader main = s.header;
  main.indexesStale = 1;
  return db.WriteMainHeader(main);
}

namespace {

bool ChangeFlags(Database& db, std::uint32_t number, bool set) {
  if (!db.IsOpen() || number == 0) return false;
  GameHeader h;
  if (!db.ReadHeader(number - 1, h)) return false;
  h.flags = set ? (h.flags | kGameDeleted) : (h.flags & ~kGameDeleted);
  return db.WriteHeader(number - 1, h);
}

}  // namespace

bool DbMarkDeleted(Database& db, std::uint32_t number) {
  return ChangeFlags(db, number, true);
}

bool DbUnmarkDeleted(Database& db, std::uint32_t number) {
  return ChangeFlags(db, number, false);
}

// ---------------------------------------------------------------------------
// Compaction

bool DbCompact(Database& db, const DbProgress& progress, DbError* error) {
  Database::State& s = db.Internal();
  auto fail = [&](const char* extension, const std::string& message) {
    if (extension) s.Fail(extension, message);
    if (error) *error = s.lastError;
    return false;
  };
  if (!s.open || s.readOnly) return fail(".dbg", "is not open for writing");

  struct Temporary {
    const char* extension;
    const char* target;
    std::filesystem::path path;
    std::FILE* file = nullptr;
  };
  Temporary temps[3] = {
      {".mov", ".dbm", {}, nullptr}, {".pos", ".dbp", {}, nullptr}, {".hed", ".dbh", {}, nullptr}};
  auto discard = [&]() {
    for (Temporary& t : temps) {
      if (t.file) std::fclose(t.file);
      t.file = nullptr;
      std::error_code ignored;
      if (!t.path.empty()) std::filesystem::remove(t.path, ignored);
    }
  };
  for (Temporary& t : temps) {
    t.path = s.PathOf(t.extension);
    t.file = std::fopen(t.path.c_str(), "wb+");
    if (t.file == nullptr) {
      discard();
      return fail(t.extension, "cannot be created");
    }
  }

  // The games taken out, for the key counters once the new files are in place.
  std::vector<DbCurrentGame> removed;
  const std::uint32_t count = s.header.gameCount;
  std::uint64_t moveBytes = 0, startBytes = 0;
  std::uint32_t kept = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (progress && !progress(i + 1)) {
      discard();
      s.lastError = DbError{s.main.string(), "cancelled"};
      if (error) *error = s.lastError;
      return false;
    }
    GameHeader h;
    DbCurrentGame game;
    if (!db.ReadHeader(i, h) || !db.ReadMoves(h, game.moves) || !db.ReadStart(h, game.start)) {
      discard();
      return fail(nullptr, {});
    }
    if (h.flags & kGameDeleted) {
      if (!h.hasStart) game.start.side = h.whiteFirst ? 1 : 0;
      std::uint8_t bytes[48];
      SetFile* dbj = s.File(kPlayers.extension, false);
      PlayerRow player;
      if (dbj && dbj->ReadAt(std::uint64_t(h.white) * 48, bytes, 48)) {
        LoadPlayerRow(bytes, player);
        game.texts[kSlotWhiteRating] = FromFileText(player.rating);
      }
      if (dbj && dbj->ReadAt(std::uint64_t(h.black) * 48, bytes, 48)) {
        LoadPlayerRow(bytes, player);
        game.texts[kSlotBlackRating] = FromFileText(player.rating);
      }
      game.resultCode = ResultCodeOfRow(h.result);
      removed.push_back(std::move(game));
      continue;
    }
    h.sequence = ++kept;
    bool ok = true;
    if (h.hasStart) {
      std::uint8_t record[kPositionRecordSize];
      StorePosition(record, game.start);
      ok = std::fwrite(record, 1, sizeof record, temps[1].file) == sizeof record;
      h.startOffset = std::uint32_t(startBytes);
      startBytes += sizeof record;
    }
    std::vector<std::uint8_t> bytes(game.moves.size() * 2);
    for (std::size_t m = 0; m < game.moves.size(); ++m)
      StoreU16(&bytes[2 * m], game.moves[m]);
    ok = ok && (bytes.empty() ||
                std::fwrite(bytes.data(), 1, bytes.size(), temps[0].file) == bytes.size());
    h.moveOffset = std::uint32_t(moveBytes);
    moveBytes += bytes.size();
    std::uint8_t headerBytes[kGameHeaderSize];
    StoreGameHeader(headerBytes, h);
    ok = ok && std::fwrite(headerBytes, 1, sizeof headerBytes, temps[2].file) == sizeof headerBytes;
    if (!ok) {
      discard();
      return fail(".hed", "cannot be written");
    }
  }
  for (Temporary& t : temps) {
    const bool ok = std::fflush(t.file) == 0;
    const bool closed = std::fclose(t.file) == 0;
    t.file = nullptr;
    if (!ok || !closed) {
      discard();
      return fail(t.extension, "cannot be written");
    }
  }
  // Everything is on disk: each temporary replaces its file in one rename,
  // with no moment at which the file is missing.
  s.CloseFiles();
  for (Temporary& t : temps) {
    std::error_code ec;
    std::filesystem::rename(t.path, s.PathOf(t.target), ec);
    if (ec) return fail(t.target, "cannot be replaced: " + ec.message());
  }
  MainHeader main = s.header;
  main.gameCount = kept;
  if (!db.WriteMainHeader(main)) return fail(".dbg", "cannot be written");
  // The key counters lose the removed games only now that they are gone.
  for (const DbCurrentGame& game : removed) {
    std::vector<std::uint32_t> path;
    const int found = DbFindKeyPath(db, path, 100, game);
    DbUpdateKeyCounters(db, found, path, game, -1);
  }
  // The games moved: the searches' signatures are written anew.
  std::error_code ignored;
  std::filesystem::remove(db.FilePath(kSignatureExtension), ignored);
  DbUpdateSignatures(db);
  return true;
}

// ---------------------------------------------------------------------------
// Fields of the game list

namespace {

std::string PlayerWithDetails(const DbCurrentGame& g, bool white) {
  const std::string& name = g.texts[white ? kSlotWhite : kSlotBlack];
  const std::string& country = g.texts[white ? kSlotWhiteCountry : kSlotBlackCountry];
  const std::string& rating = g.texts[white ? kSlotWhiteRating : kSlotBlackRating];
  const std::string& title = g.texts[white ? kSlotWhiteTitle : kSlotBlackTitle];
  std::string out = name;
  if (country.empty() && rating.empty() && title.empty()) return out;
  out += " ( ";
  out += country;
  if (!rating.empty()) {
    out += country.empty() ? " " : ", ";
    out += rating;
  }
  if (!title.empty()) {
    out += (country.empty() && rating.empty()) ? " " : ", ";
    out += title;
  }
  out += " )";
  return out;
}

}  // namespace

bool DbFieldText(const Database& db, int id, std::string& out) {
  out.clear();
  if (!db.IsOpen()) return false;
  const DbCurrentGame& g = db.Current();
  const GameHeader& h = db.CurrentHeader();
  static constexpr int kSlotOfField[19] = {-1,
                                           kSlotEvent,
                                           kSlotSite,
                                           kSlotRound,
                                           kSlotAnnotator,
                                           kSlotWhite,
                                           kSlotBlack,
                                           kSlotWhiteCountry,
                                           kSlotBlackCountry,
                                           kSlotWhiteRating,
                                           kSlotBlackRating,
                                           kSlotWhiteTitle,
                                           kSlotBlackTitle,
                                           13,
                                           14,
                                           kSlotEco,
                                           kSlotResult,
                                           kSlotDate,
                                           kSlotRemark};
  if (id >= 1 && id <= 18 && id != 17) {
    out = g.texts[kSlotOfField[id]];
    return true;
  }
  switch (id) {
    case 17: {
      out = g.texts[kSlotDate];
      // "1997.??.??" shows the year alone, "1997.05.??" year and month.
      const std::size_t unknown = out.find('?');
      if (unknown != std::string::npos) out.resize(unknown == 0 ? 0 : unknown - 1);
      return true;
    }
    case 19:
      out = std::to_string(h.sequence);
      return true;
    case 20:
      out = std::to_string((std::uint64_t(h.plies) + 1) / 2);
      return true;
    case 21: {
      if (h.flags & kGameDeleted) out += 'D';
      if (h.flags & kGameCommented) out += 'C';
      return true;
    }
    case kFieldWhiteBlack:
      out = g.texts[kSlotWhite] + " - " + g.texts[kSlotBlack];
      return true;
    case kFieldPlayersWithDetails:
      out = PlayerWithDetails(g, true) + " - " + PlayerWithDetails(g, false);
      return true;
    case kFieldWhiteWithDetails:
      out = PlayerWithDetails(g, true);
      return true;
    case kFieldBlackWithDetails:
      out = PlayerWithDetails(g, false);
      return true;
    default:
      return false;
  }
}

bool DbFieldNumber(const Database& db, int id, std::int64_t& out) {
  out = 0;
  const DbCurrentGame& g = db.Current();
  const GameHeader& h = db.CurrentHeader();
  switch (id) {
    case 9:
      out = std::atoll(g.texts[kSlotWhiteRating].c_str());
      return true;
    case 10:
      out = std::atoll(g.texts[kSlotBlackRating].c_str());
      return true;
    case 15:
      out = h.keyNode;
      return true;
    case 16:
      out = g.resultCode;
      return true;
    case 19:
      out = h.sequence;
      return true;
    case 20:
      out = h.plies;
      return true;
    case 21:
      out = (h.flags & kGameDeleted) ? 1 : ((h.flags & kGameCommented) ? 16 : 0);
      return true;
    default:
      return (id >= 1 && id <= 18) || (id >= 100 && id <= 103);
  }
}

// ---------------------------------------------------------------------------
// Replay cursor

namespace {

// True when the move of ply i (from 0) is White's, for a game whose start
// side byte is startSide.
bool WhiteMovesAt(std::uint32_t ply, std::uint8_t startSide) {
  return (ply % 2 == 0) == (startSide == 1);
}

}  // namespace

std::uint16_t DbNextMove(Database& db) {
  Database::State& s = db.Internal();
  if (s.cursor >= s.current.moves.size()) return 0;
  const std::uint16_t word = s.current.moves[s.cursor];
  DbPlayMove(s.replay, word, WhiteMovesAt(s.cursor, s.current.start.side));
  ++s.cursor;
  s.replay.side = WhiteMovesAt(s.cursor, s.current.start.side) ? 1 : 0;
  return word;
}

bool DbSeekPly(Database& db, std::uint32_t ply) {
  Database::State& s = db.Internal();
  if (ply == s.cursor || ply > s.current.moves.size()) return false;
  if (ply < s.cursor) {
    s.replay = s.current.start;
    s.cursor = 0;
  }
  for (; s.cursor < ply; ++s.cursor)
    DbPlayMove(s.replay, s.current.moves[s.cursor], WhiteMovesAt(s.cursor, s.current.start.side));
  s.replay.side = WhiteMovesAt(ply, s.current.start.side) ? 1 : 0;
  return true;
}

bool DbCurrentPosition(const Database& db, PositionRecord& out) {
  out = db.Internal().replay;
  return db.IsOpen();
}

}  // namespace qv::db
