/*
 * Reads the records of the opening key, matches game positions to key nodes and keeps the node
 * counters in step with the games. The readers go through ReadPart, which picks the open
 * database's files or the template, while matching uses the position index that IndexOf caches in
 * the Database. The length and nodes found by DbFindKeyPath are what DbUpdateKeyCounters takes:
 * outside a batch it changes ".dki" directly, inside one it changes a copy held in the batch
 * state. WriteBatchKeyNodes carries that copy's changes to the file, so updates made since its
 * last run exist only in memory until it runs again.
 */
#include "database/engine/opening_key.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include "database/engine/prepared_game.h"
#include "database/engine/store_files.h"

namespace qv::db {

namespace {

const char* PartExtension(KeyPart part) {
  switch (part) {
    case KeyPart::kNodes:
      return ".dki";
    case KeyPart::kMoves:
      return ".dkm";
    case KeyPart::kPositions:
      return ".dkp";
  }
  return "";
}

// The database's own key file; with no database open, the template.
bool ReadPart(const Database& db, KeyPart part, std::uint32_t node, std::uint8_t* out,
              const std::filesystem::path& keyTemplate) {
  if (db.IsOpen()) return ReadKeyRecord(db.FilePath(PartExtension(part)), false, part, node, out);
  if (keyTemplate.empty()) {
    // The callers decode the buffer even after a failed read, so it must hold zeros rather than
    // stack contents.
    std::fill(out, out + KeyRecordSize(part), std::uint8_t(0));
    return false;
  }
  return ReadKeyRecord(keyTemplate, true, part, node, out);
}

// The reference points into the cache's shared index and holds only until a later call replaces
// it; a caller that must keep the index takes the pointer from DbAppendKeyIndex. A closed database
// gets a static empty index that the cache does not own.
const KeyPositionIndex& IndexOf(const Database& db) {
  std::shared_ptr<const KeyPositionIndex>& cache = db.KeyIndexCache();
  if (!db.IsOpen()) {
    static const KeyPositionIndex kNone;
    return kNone;
  }
  // A batch of appends writes no ".dkp": the index is checked against the
  // file once for the whole batch rather than once per game.
  auto& batch = db.Internal().batch;
  if (cache && batch.active && batch.keyIndexChecked) return *cache;
  const std::filesystem::path dkp = db.FilePath(".dkp");
  if (!cache || !cache->IsFrom(dkp))
    cache = std::make_shared<const KeyPositionIndex>(KeyPositionIndex::FromFile(dkp));
  if (batch.active) batch.keyIndexChecked = true;
  return *cache;
}

std::uint32_t WalkNowhere(std::uint32_t) {
  return 0;
}

}  // namespace

bool DbReadKeyNode(const Database& db, std::uint32_t node, KeyNode& out,
                   const std::filesystem::path& keyTemplate) {
  std::uint8_t bytes[kKeyNodeSize];
  const bool read = ReadPart(db, KeyPart::kNodes, node, bytes, keyTemplate);
  LoadKeyNode(bytes, out);
  return read;
}

bool DbReadKeyMove(const Database& db, std::uint32_t node, KeyMove& out,
                   const std::filesystem::path& keyTemplate) {
  std::uint8_t bytes[kKeyMoveSize];
  ReadPart(db, KeyPart::kMoves, node, bytes, keyTemplate);
  LoadKeyMove(bytes, out);
  return out.IsMove();
}

bool DbReadKeyPosition(const Database& db, std::uint32_t node, PositionRecord& out,
                       const std::filesystem::path& keyTemplate) {
  std::uint8_t bytes[kPositionRecordSize];
  if (!ReadPart(db, KeyPart::kPositions, node, bytes, keyTemplate)) {
    out = InitialPositionRecord();
    return false;
  }
  LoadPosition(bytes, out);
  return true;
}

std::uint32_t DbKeyChildren(const Database& db, std::uint32_t node,
                            std::vector<std::uint32_t>& children, std::size_t max,
                            const std::filesystem::path& keyTemplate) {
  children.clear();
  KeyNode record;
  if (!DbReadKeyNode(db, node, record, keyTemplate)) return 0;
  // Children past the key's end are not listed: a damaged count stays within it.
  const std::uint64_t end =
      std::min<std::uint64_t>(std::uint64_t(record.firstChild) + record.childCount, kKeyNodeCount);
  // Summing in 64 bits keeps a large first child plus count from wrapping below the limit. In a
  // key of 16743 nodes, first child 16740 with count 5 lists 16740 to 16742.
  for (std::uint64_t child = record.firstChild; child < end && children.size() < max; ++child)
    children.push_back(std::uint32_t(child));
  // This is the stored count, which can exceed the number listed; a max of 0 therefore asks for
  // the count alone.
  return record.childCount;
}

std::uint32_t DbKeyParent(const Database& db, std::uint32_t node,
                          const std::filesystem::path& keyTemplate) {
  if (node == 0) return 0;
  KeyNode record;
  // The result can be ignored because a failed read leaves a zeroed record, whose parent is the
  // root.
  DbReadKeyNode(db, node, record, keyTemplate);
  return record.parent;
}

std::shared_ptr<const KeyPositionIndex> DbAppendKeyIndex(const Database& db) {
  const KeyPositionIndex& index = IndexOf(db);
  // IndexOf has just refreshed the cache, so equal addresses mean the cache owns the index and
  // ownership can be shared. The static empty index fails this test and is answered with a new
  // empty one.
  if (db.KeyIndexCache() && &index == db.KeyIndexCache().get()) return db.KeyIndexCache();
  return std::make_shared<const KeyPositionIndex>();
}

int DbFindKeyPath(const Database& db, std::vector<std::uint32_t>& path, int maxPlies,
                  const DbCurrentGame& game, int firstPly) {
  return FindKeyPath(IndexOf(db), path, maxPlies, game, firstPly);
}

int DbFindKeyPathStored(const Database& db, std::vector<std::uint32_t>& path, int maxPlies) {
  DbCurrentGame game;
  const GameHeader& header = db.CurrentHeader();
  if (!db.ReadMoves(header, game.moves) || !db.ReadStart(header, game.start)) {
    path.clear();
    return 0;
  }
  return DbFindKeyPath(db, path, maxPlies, game);
}

std::uint32_t DbKeyNodeAtPly(const Database& db, int ply, int& plyOut) {
  plyOut = -1;
  if (ply < 0) return 0;
  std::vector<std::uint32_t> path;
  // Passing ply as both limit and first ply restricts the lookup to that one position. Since 0 is
  // also the root's number, plyOut is what tells a match from none.
  if (DbFindKeyPath(db, path, ply, db.Current(), ply) == 0) return 0;
  plyOut = ply;
  return path[std::size_t(ply)];
}

int DbUpdateKeyCounters(Database& db, int n, const std::vector<std::uint32_t>& path,
                        const DbCurrentGame& game, int delta) {
  if (!db.IsOpen()) return -4;
  std::uint32_t deepest = 0;
  if (n >= 1) {
    if (std::size_t(n) > path.size()) return -4;
    // n is a length, not an index: n = 3 attaches the game to path[2].
    deepest = path[std::size_t(n) - 1];
  }
  Database::State& s = db.Internal();
  if (!s.batch.active)
    return UpdateKeyCountersInFile(db.FilePath(".dki"), deepest, game.resultCode,
                                   game.texts[kSlotWhiteRating], game.texts[kSlotBlackRating],
                                   delta);
  auto& batch = s.batch;
  if (!batch.keyRead) {
    // The whole ".dki" once; a file that cannot be read leaves no nodes, and
    // every update then fails as it would on the file.
    batch.keyRead = true;
    // keyRead is already set, so a failed open is not tried again for each game of the batch.
    batch.keyNodes.clear();
    const int fd = ::open(db.FilePath(".dki").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
      batch.keyNodes.resize(std::size_t(kKeyNodeCount) * kKeyNodeSize);
      std::size_t done = 0;
      while (done < batch.keyNodes.size()) {
        // This n counts bytes and hides the parameter, which is no longer needed once deepest is
        // set.
        const ssize_t n =
            ::pread(fd, batch.keyNodes.data() + done, batch.keyNodes.size() - done, off_t(done));
        if (n <= 0) break;
        done += std::size_t(n);
      }
      // Keeps only the bytes really read, so a short file does not gain zeroed nodes at its end.
      batch.keyNodes.resize(done);
      ::close(fd);
    }
  }
  const int result = UpdateKeyCountersInMemory(
      batch.keyNodes, deepest, game.resultCode, game.texts[kSlotWhiteRating],
      game.texts[kSlotBlackRating], delta, batch.changedNodes);
  if (++batch.unkeyed >= kBatchKeyGames && !WriteBatchKeyNodes(s)) return -4;
  return result;
}

bool WriteBatchKeyNodes(Database::State& s) {
  auto& batch = s.batch;
  batch.unkeyed = 0;
  if (batch.changedNodes.empty()) return true;
  std::vector<std::uint32_t>& nodes = batch.changedNodes;
  // Games share ancestors, so a node can be listed many times. Ascending order without repeats is
  // also what keeps the unsigned differences below from wrapping.
  std::sort(nodes.begin(), nodes.end());
  nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
  const int fd = ::open(s.PathOf(".dki").c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) {
    s.Fail(".dki", "cannot be written");
    return false;
  }
  // Nodes a few records apart go in one write, the unchanged ones between
  // them as the file already holds them.
  constexpr std::uint32_t kGap = 8;
  bool ok = true;
  for (std::size_t i = 0; i < nodes.size() && ok;) {
    std::size_t j = i + 1;
    // Nodes 3, 5 and 20 give two runs: 5 - 3 = 2 joins the first two, 20 - 5 = 15 starts another.
    // The first run then writes three records, 3 to 5.
    while (j < nodes.size() && nodes[j] - nodes[j - 1] <= kGap)
      ++j;
    const std::size_t offset = std::size_t(nodes[i]) * kKeyNodeSize;
    const std::size_t length = (std::size_t(nodes[j - 1]) + 1) * kKeyNodeSize - offset;
    // pwrite may take fewer bytes than asked, so the rest is offered again; the same offset serves
    // memory and file because the copy was read from the file's start.
    for (std::size_t done = 0; done < length;) {
      const ssize_t n =
          ::pwrite(fd, batch.keyNodes.data() + offset + done, length - done, off_t(offset + done));
      if (n <= 0) {
        ok = false;
        break;
      }
      done += std::size_t(n);
    }
    i = j;
  }
  ::close(fd);
  nodes.clear();
  if (!ok) s.Fail(".dki", "cannot be written");
  return ok;
}

// Every step is a callable function, so a caller can invoke any of them without testing for null.
KeyTreeWalk DbKeyTreeWalk() {
  return {WalkNowhere, WalkNowhere, WalkNowhere, WalkNowhere};
}

}  // namespace qv::db
