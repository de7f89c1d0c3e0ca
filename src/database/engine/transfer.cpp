#include "database/engine/transfer.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "chess/files/pgn_index.h"
#include "chess/language.h"
#include "database/engine/game_signatures.h"
#include "database/engine/moves.h"
#include "database/engine/prepared_game.h"
#include "database/engine/store_files.h"
#include "game/game_cursor.h"
#include "game/game_record.h"
#include "game/game_result.h"
#include "game/pgn_reader.h"
#include "game/pgn_writer.h"
#include "platform/usable_cores.h"

namespace qv::db {
namespace {

constexpr std::int32_t kDatabaseTimeControl = 7;

int GameResultOfText(const std::string& text) {
  if (text == "1-0") return kBlackResigned;
  if (text == "0-1") return kWhiteResigned;
  if (text == "\xC2\xBD-\xC2\xBD" || text == "1/2-1/2") return kDrawAgreement;
  if (text == "*" || text.empty()) return kResultRunning;
  return 99;
}

void SetPlayer(EngineSlot& slot, int role, const std::string& name) {
  slot.name = FitPlayerName(name);
  slot.kind = kHumanPlayer;
  slot.role = role;
  slot.rating = 0;
  slot.timeControl = TimeControl{};
  slot.timeControl.type = kDatabaseTimeControl;
}

GameRecord* NewWorkGame() {
  // An empty header: tags a game lacks must not carry over, nor be dated today.
  const qv::GameHeader empty;
  return CreateGame(kPlainGame, &empty, nullptr, nullptr, nullptr, nullptr, nullptr, kWhite, 1, 0);
}

// The work game of a reader back to what NewWorkGame makes, for the next
// reading: no moves, an empty header, players as a new game has them (one
// game per reader place serves every game read into it).
GameRecord* ResetWorkGame(GameRecord* game) {
  if (game == nullptr) return NewWorkGame();
  if (!ClearGameMoves(game)) {
    DestroyGame(game);
    return NewWorkGame();
  }
  game->header = qv::GameHeader{};
  game->white = EngineSlot{};
  game->black = EngineSlot{};
  SetInitialPosition(game->startBoard);
  game->board = game->startBoard;
  game->startSide = game->sideToMove = kWhite;
  game->startMoveNumber = 1;
  game->standardStart = 1;
  game->result = 0;
  return game;
}

// Reads game n of the file into the reader's game, with the letters in
// force, then English, then French; when every reading fails, the first is
// repeated so that the reported error and its place are that reading's. A
// game without variations is read without its move tree, its moves going to
// mainLine (empty after a reading with the tree). Each reader thread has its
// own source on the file; the index only says where games begin.
int ReadIndexedGame(PgnFileSource& source, const PgnIndexEntry& entry, int firstLanguage,
                    GameRecord*& game, std::vector<MoveRecord>& mainLine, PgnErrorPlace& place) {
  const int languages[3] = {firstLanguage, kEnglish, kFrench};
  auto attempt = [&](int language) {
    ScopedNotationLanguage scope(language);
    for (const bool withTree : {false, true}) {
      game = ResetWorkGame(game);
      place = PgnErrorPlace{};
      mainLine.clear();
      if (game == nullptr) return static_cast<int>(kPgnInternalError);
      if (!source.IsOpen() || !source.Seek(entry.offset))
        return static_cast<int>(kPgnReadIndexOutOfRange);
      source.SetLineNumber(entry.line - 1);
      const int code = withTree ? ReadPgnGame(source, game, &place)
                                : ReadPgnMainLine(source, game, mainLine, &place);
      if (code != kPgnNeedsTree) return code;
    }
    return static_cast<int>(kPgnInternalError);
  };
  for (int i = 0; i < 3; ++i) {
    if (i > 0 && (languages[i] == languages[0] || (i == 2 && languages[1] == languages[2])))
      continue;
    if (attempt(languages[i]) == kPgnReadOk) return kPgnReadOk;
  }
  return attempt(languages[0]);
}

// One game as a reader thread left it for the import: read, and when read
// whole, prepared for the append.
struct ReadGame {
  GameRecord* game = nullptr;  // null only when no game could be made
  int code = kPgnReadOk;
  PgnErrorPlace place;
  std::vector<MoveRecord> mainLine;  // the moves of a game read without its tree
  DbPreparedGame prepared;
};

// The moves that stand for the game's tree when it was read without one.
const std::vector<MoveRecord>* MainLineOf(const ReadGame& read) {
  const bool noTree = read.game->tree == nullptr || read.game->tree->root.firstChild == nullptr;
  return noTree ? &read.mainLine : nullptr;
}

// Reads the games of a PGN file ahead of the import on threads of their
// own, a few games at a time and never more than a few blocks ahead of the
// game the import takes, so that reading and preparing the games (most of an
// import's time) runs on every core while the database is written on one
// thread, in file order. The hand-over is a word per block and the count of
// blocks taken, each waited on by itself: no lock is shared by every game.
class ReadAhead {
 public:
  ReadAhead(const std::string& path, const std::vector<PgnIndexEntry>& entries, int firstLanguage,
            std::shared_ptr<const KeyPositionIndex> keys, unsigned threads)
      : path_(path),
        entries_(entries),
        language_(firstLanguage),
        keys_(std::move(keys)),
        ring_(std::size_t(threads) * 8),
        blocks_(entries.size() / kBlock + (entries.size() % kBlock != 0 ? 1 : 0)),
        slots_(ring_ * kBlock),
        ready_(ring_) {
    for (std::atomic<std::uint32_t>& word : ready_)
      word.store(0);
    for (unsigned t = 0; t < threads; ++t)
      pool_.emplace_back([this] { Work(); });
  }

  ~ReadAhead() {
    stop_ = true;
    // Every reader waiting for room sees it and ends.
    taken_.store(std::uint32_t(blocks_ + ring_));
    taken_.notify_all();
    for (std::thread& thread : pool_)
      thread.join();
    for (ReadGame& slot : slots_)
      if (slot.game != nullptr) DestroyGame(slot.game);
  }

  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // Game n, taken in order from 0, in its place: the caller may change its
  // prepared game, and calls Return before it takes the next one. The game
  // stays in its place, freed by the reader that reads into the place again.
  ReadGame& Take(std::size_t n) {
    const std::size_t block = n / kBlock;
    std::atomic<std::uint32_t>& ready = ready_[block % ring_];
    for (std::uint32_t seen; (seen = ready.load(std::memory_order_acquire)) != block + 1;) {
      // While its game is still being read, the importing thread reads a
      // block nobody has taken yet, when the ring has room for it.
      if (!ReadSpareBlock(block)) ready.wait(seen, std::memory_order_acquire);
    }
    return slots_[(block % ring_) * kBlock + n % kBlock];
  }

  // Game n handled: its place may take a later game once its block is done.
  void Return(std::size_t n) {
    const std::size_t block = n / kBlock;
    if (n % kBlock == kBlock - 1 || n + 1 == entries_.size()) {
      // The block is used up: its place in the ring takes a later one.
      ready_[block % ring_].store(0, std::memory_order_relaxed);
      taken_.store(std::uint32_t(block + 1), std::memory_order_release);
      taken_.notify_all();
    }
  }

 private:
  static constexpr std::size_t kBlock = 16;

  // Each reader takes the next block nobody has taken, so that a reader the
  // system holds back (a busy machine) holds back one block, not every
  // block of a fixed share while the others wait for room.
  void Work() {
    PgnFileSource source;
    source.Open(path_);
    for (std::size_t block; (block = next_.fetch_add(1)) < blocks_;) {
      for (std::uint32_t taken; block >= (taken = taken_.load(std::memory_order_acquire)) + ring_;)
        taken_.wait(taken, std::memory_order_acquire);
      if (stop_) return;
      ReadBlock(source, block);
    }
  }

  // The importing thread's share: the next block nobody has taken, when it
  // lies within the ring's room (every block before `taken` used up); false
  // when there is none.
  bool ReadSpareBlock(std::size_t taken) {
    std::size_t block = next_.load();
    do {
      if (block >= blocks_ || block >= taken + ring_) return false;
    } while (!next_.compare_exchange_weak(block, block + 1));
    if (!ownSource_.IsOpen()) ownSource_.Open(path_);
    ReadBlock(ownSource_, block);
    return true;
  }

  void ReadBlock(PgnFileSource& source, std::size_t block) {
    const std::size_t first = block * kBlock;
    const std::size_t end = std::min(entries_.size(), first + kBlock);
    ReadGame* slots = &slots_[(block % ring_) * kBlock];
    for (std::size_t n = first; n < end && !stop_; ++n) {
      ReadGame& slot = slots[n - first];
      slot.code =
          ReadIndexedGame(source, entries_[n], language_, slot.game, slot.mainLine, slot.place);
      if (slot.code == kPgnReadOk && slot.game != nullptr)
        DbPrepareGame(*slot.game, *keys_, slot.prepared, MainLineOf(slot));
    }
    ready_[block % ring_].store(std::uint32_t(block + 1), std::memory_order_release);
    ready_[block % ring_].notify_one();
  }

  const std::string path_;
  const std::vector<PgnIndexEntry>& entries_;
  const int language_;
  const std::shared_ptr<const KeyPositionIndex> keys_;
  const std::size_t ring_;  // blocks held at most
  const std::size_t blocks_;
  std::vector<ReadGame> slots_;
  // Per place in the ring: 1 + the block read into it, 0 while none is.
  // 32-bit words: the futex's own width, so that a wait sleeps on the word
  // itself and a notify wakes exactly its waiters (a wider word waits
  // through a table shared by every waiting thread of the process).
  std::vector<std::atomic<std::uint32_t>> ready_;
  std::atomic<std::uint32_t> taken_{0};  // blocks the import has used up
  std::atomic<std::size_t> next_{0};     // the next block no reader has taken
  PgnFileSource ownSource_;              // the importing thread's view of the file
  std::atomic<bool> stop_{false};
  std::vector<std::thread> pool_;
};

// Reader threads for an import of count games: one for a short file, where
// starting threads would cost more than they save; else every core but the
// one that writes the database (which reads too while it waits).
unsigned ImportThreads(std::size_t count) {
  if (count < 256) return 1;
  return std::clamp(UsableCores(), 2u, 17u) - 1;
}

}  // namespace

bool DbLoadIntoGame(Database& db, GameRecord* game) {
  if (game == nullptr || !db.IsOpen()) return false;
  const DbCurrentGame& g = db.Current();
  const auto& t = g.texts;
  // A new tree costs a block of nodes; a game without moves keeps its own.
  if (game->tree == nullptr || game->tree->root.firstChild != nullptr) ClearGameMoves(game);
  // The game starts where the stored game starts, so that every reader of
  // the record (the board, the PGN writer's FEN tag) replays its moves from
  // the same position.
  Board88 start;
  DbDecodePosition(start, g.start);
  game->startBoard = start;
  game->board = start;
  game->startSide = g.start.side == 1 ? kWhite : kBlack;
  game->sideToMove = game->startSide;
  game->standardStart = IsStandardStart(game) ? 1 : 0;
  game->result = GameResultOfText(t[kSlotResult]);
  SetPlayer(game->white, kRoleWhite, t[kSlotWhite]);
  SetPlayer(game->black, kRoleBlack, t[kSlotBlack]);
  qv::GameHeader& h = game->header;
  h.SetEventTag(t[kSlotEvent]);
  h.SetSiteTag(t[kSlotSite]);
  // An unknown date stays unknown (the PGN writer would date an empty one today).
  h.SetDateTag(t[kSlotDate].empty() ? std::string("????.??.??") : t[kSlotDate]);
  h.SetRoundTag(t[kSlotRound]);
  h.SetAnnotatorTag(t[kSlotAnnotator]);
  h.SetEloTag(1, t[kSlotWhiteRating]);
  h.SetEloTag(0, t[kSlotBlackRating]);
  h.SetPlayerTitleTag(1, t[kSlotWhiteTitle]);
  h.SetPlayerTitleTag(0, t[kSlotBlackTitle]);
  h.SetCountryTag(1, t[kSlotWhiteCountry]);
  h.SetCountryTag(0, t[kSlotBlackCountry]);
  h.SetEcoTag(t[kSlotEco]);
  game->notationStyle = 0;

  PositionRecord running = g.start;
  // The board of the running record, kept up by the chess model's moves.
  Board88 board = start;
  for (std::size_t i = 0; i < g.moves.size(); ++i) {
    const std::uint16_t word = g.moves[i];
    std::uint8_t flags = 0;
    MoveRecord model;
    if (!DbLegalMoveFlags(running, &board, word, i + 1 == g.moves.size(), flags, &model, i > 0)) {
      db.Internal().Fail(".dbm", "holds a move that is not legal where it stands");
      return false;
    }
    const std::string text = DbMoveText(word, flags, kDatabaseLetters);
    MoveRecord move;
    move.from = std::uint8_t(SquareTo88(MoveFrom(word)));
    move.to = std::uint8_t(SquareTo88(MoveTo(word)));
    std::strncpy(move.text, text.c_str(), sizeof move.text - 1);
    move.flags = DbFlagsToMoveFlags(flags, MovePromotion(word) + 1);
    if (AddMove(game, &move) == nullptr) return false;
    DbApplyMove(running, word, flags);
    MakeMove(model, board);
  }
  return true;
}

namespace {

// Writes the games that next names to the open file; path names it in errors.
bool ExportToFile(Database& db, std::FILE* file, const std::string& path,
                  const std::function<std::uint32_t()>& next, std::uint32_t* written,
                  DbError& problem) {
  GameRecord* game =
      CreateGame(kPlainGame, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kWhite, 1, 0);
  if (game == nullptr) {
    std::fclose(file);
    problem = DbError{path, "no room for a game"};
    return false;
  }
  PgnFileSink sink(file);
  bool ok = true;
  for (std::uint32_t number = next ? next() : 0; number != 0; number = next()) {
    if (!DbLoadGame(db, number) || !DbLoadIntoGame(db, game)) {
      problem = db.LastError();
      problem.message += " (game " + std::to_string(number) + ")";
      ok = false;
      break;
    }
    if (ExportPgn(sink, game, kCommentPlayer, 1) != kPgnWritten) {
      problem = DbError{path, "cannot be written"};
      ok = false;
      break;
    }
    if (written) ++*written;
  }
  if (!sink.Finish() && ok) {
    problem = DbError{path, "cannot be written"};
    ok = false;
  }
  if (std::fclose(file) != 0 && ok) {
    problem = DbError{path, "cannot be written"};
    ok = false;
  }
  DestroyGame(game);
  return ok;
}

}  // namespace

bool DbExportPgn(Database& db, const std::string& path, const std::function<std::uint32_t()>& next,
                 std::uint32_t* written, DbError* error) {
  if (written) *written = 0;
  auto fail = [&](const DbError& e) {
    if (error) *error = e;
    return false;
  };
  if (!db.IsOpen()) return fail(DbError{db.MainPath().string(), "no database is open"});
  // Readable too: a file that turns into UTF-8 is read back.
  std::FILE* file = std::fopen(path.c_str(), "a+b");
  if (file == nullptr) return fail(DbError{path, "cannot be opened for writing"});
  DbError problem;
  return ExportToFile(db, file, path, next, written, problem) ? true : fail(problem);
}

bool DbExportPgnReplacing(Database& db, const std::string& path,
                          const std::function<std::uint32_t()>& next, std::uint32_t* written,
                          DbError* error) {
  if (written) *written = 0;
  auto fail = [&](const DbError& e) {
    if (error) *error = e;
    return false;
  };
  if (!db.IsOpen()) return fail(DbError{db.MainPath().string(), "no database is open"});
  // A scratch name of our own that no file has yet ("x": never one already there).
  std::string scratch;
  std::FILE* file = nullptr;
  for (int n = 1; file == nullptr && n <= 100; ++n) {
    scratch = path + ".~" + std::to_string(n);
    file = std::fopen(scratch.c_str(), "w+bx");
  }
  if (file == nullptr) return fail(DbError{path, "cannot be opened for writing"});
  DbError problem;
  std::error_code ec;
  // Nothing reaches the path unless every game does.
  if (!ExportToFile(db, file, path, next, written, problem)) {
    std::filesystem::remove(scratch, ec);
    if (written) *written = 0;
    return fail(problem);
  }
  std::filesystem::rename(scratch, path, ec);
  if (ec) {
    std::filesystem::remove(scratch, ec);
    if (written) *written = 0;
    return fail(DbError{path, "cannot be replaced"});
  }
  return true;
}

bool DbImportPgn(Database& db, const std::string& path, const DbImportProgress& progress,
                 DbImportReport& report, DbError* error) {
  report = DbImportReport{};
  auto fail = [&](const DbError& e) {
    if (error) *error = e;
    return false;
  };
  if (!db.IsOpen() || db.IsReadOnly())
    return fail(DbError{db.MainPath().string(), "no database is open for writing"});
  PgnIndex index;
  const int code = index.Open(path);
  if (code != kPgnIndexOk)
    return fail(DbError{path, "cannot be read (" + PgnErrorText(code) + ")"});
  const int count = index.GameCount();
  // The sort indexes no longer cover every game from the first one added.
  MainHeader main = db.ReadMainHeader();
  if (!main.indexesStale) {
    main.indexesStale = 1;
    if (!db.WriteMainHeader(main)) return fail(db.LastError());
  }
  bool ok = true;
  DbBeginAppendBatch(db);
  ReadAhead reader(path, index.Entries(), CurrentNotationLanguage(), DbAppendKeyIndex(db),
                   ImportThreads(index.Entries().size()));
  // The searches' signatures of the games stored, made as they were read.
  const std::uint32_t firstNew = db.GameCount();
  std::vector<GameSignature> signatures;
  for (int i = 0; i < count; ++i) {
    ReadGame& read = reader.Take(std::size_t(i));
    if (read.game == nullptr) {
      ok = fail(DbError{path, "no room for a game"});
      break;
    }
    int appended = 0;
    // The place may take a later game once it is returned: nothing of it is
    // read after that.
    const bool readWhole = read.code == kPgnReadOk;
    if (!readWhole) {
      if (report.skipped++ == 0) {
        report.firstErrorGame = std::uint32_t(i + 1);
        report.firstErrorCode = read.code;
        report.firstErrorLine = read.place.line;
        report.firstErrorText = read.place.text;
        report.firstErrorCharacter = read.place.position;
      }
    } else {
      appended = DbAppendPreparedGame(db, read.prepared);
      if (appended != -1) signatures.push_back(read.prepared.signature);
    }
    reader.Return(std::size_t(i));
    if (appended == -1) {
      ok = fail(db.LastError());
      break;
    }
    if (readWhole) ++report.imported;
    if (progress && !progress(std::uint32_t(i + 1))) {
      report.stopped = true;
      break;
    }
  }
  if (!DbEndAppendBatch(db) && ok) ok = fail(db.LastError());
  // Without signatures the searches replay the games.
  DbUpdateSignatures(db, firstNew, signatures);
  return ok;
}

}  // namespace qv::db
