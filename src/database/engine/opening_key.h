// The opening key of a database: a fixed tree of opening positions, each with
// its ECO code, name and remark and the counters of the games that pass
// through it. A stored game is attached to the deepest key position it
// reaches; the counters of that node and its ancestors follow the games
// added and removed.
//
// The key is read from the open database's own ".dki", ".dkm" and ".dkp"
// files. With no database open, the readers take the key template instead
// (the caller names it: the program's data slot 13), so that the key page
// shows the tree before any database is opened.
//
// Positions are looked up through an index made once per open Database from
// its ".dkp" (KeyPositionIndex); a database whose ".dkp" is missing or holds
// fewer than the key's 16743 positions matches no position, and its games are
// attached to the root.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "database/engine/database.h"
#include "database/engine/key_files.h"

namespace qv::db {

// Reads a node of the key into out. False, with out zeroed, when it cannot
// be read.
bool DbReadKeyNode(const Database& db, std::uint32_t node, KeyNode& out,
                   const std::filesystem::path& keyTemplate = {});
// Reads the move that leads to a node: true when the record holds a move
// (the root holds none); out zeroed when it cannot be read.
bool DbReadKeyMove(const Database& db, std::uint32_t node, KeyMove& out,
                   const std::filesystem::path& keyTemplate = {});
// Reads a node's position; the initial position when it cannot be read.
bool DbReadKeyPosition(const Database& db, std::uint32_t node, PositionRecord& out,
                       const std::filesystem::path& keyTemplate = {});

// The node's child count; the first min(count, max) children, lowest first,
// go to children.
std::uint32_t DbKeyChildren(const Database& db, std::uint32_t node,
                            std::vector<std::uint32_t>& children, std::size_t max,
                            const std::filesystem::path& keyTemplate = {});
// The node's parent, 0 for the root (and for a node that cannot be read).
std::uint32_t DbKeyParent(const Database& db, std::uint32_t node,
                          const std::filesystem::path& keyTemplate = {});

// The key node of every examined ply of a game (0 where the position is not
// a key position): path[p] for the position after p plies. Returns 1 + the
// last ply found, 0 when none. With firstPly > 0 only the position after
// firstPly plies is looked up.
int DbFindKeyPath(const Database& db, std::vector<std::uint32_t>& path, int maxPlies,
                  const DbCurrentGame& game, int firstPly = 0);
// The same for the game of the current header, read from ".dbm" and ".dbp".
int DbFindKeyPathStored(const Database& db, std::vector<std::uint32_t>& path, int maxPlies);
// The node of the position after ply plies of the current game, 0 when it is
// not a key position; plyOut is ply, or -1 when not found.
std::uint32_t DbKeyNodeAtPly(const Database& db, int ply, int& plyOut);

// Adds (delta +1) or removes (-1) a game from the counters of path[n - 1]
// (the root when n is 0) and its ancestors: the results, the mean ratings of
// the rated games (counted in the node's reserved word: White in the low 16
// bits, Black in the high 16) and the games through each node; the deepest
// node also counts the game as ending there. 0, or -4 when the key cannot be
// updated.
int DbUpdateKeyCounters(Database& db, int n, const std::vector<std::uint32_t>& path,
                        const DbCurrentGame& game, int delta);

// The steps the key page's tree walk may take from a node, each answering
// the node reached. The page builds its tree from DbKeyChildren and
// DbKeyParent; these steps lead nowhere (0).
struct KeyTreeWalk {
  std::uint32_t (*firstChild)(std::uint32_t node);
  std::uint32_t (*nextSibling)(std::uint32_t node);
  std::uint32_t (*previousSibling)(std::uint32_t node);
  std::uint32_t (*parent)(std::uint32_t node);
};
KeyTreeWalk DbKeyTreeWalk();

}  // namespace qv::db
