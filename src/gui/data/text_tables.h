// Text tables: the program's generated language (commentary phrases, the texts
// that explain illegal moves, the pieces of spoken moves). A table is a pair of
// files NAME.CEL (an index) and NAME.STR (zero-terminated texts). A text is found
// by a 16-bit text id and two 8-bit selector keys; an entry may have several
// variants, one of which is picked at random on each lookup.
//
// NAME.CEL, little-endian: u16 N (text ids); N x u16 first node of each id
// (0xFFFF: none); then 13-byte nodes {u8 key1, u8 key2, u8 variants,
// u32 text_offset, u16 next_variant, u16 next_key1, u16 next_key2}, numbered
// from 0, 0xFFFF meaning none. The nodes of one id form a grid: next_key1 runs
// through the alternatives for key1, next_key2 from there through those for
// key2, and the node found heads its chain of variants. A text offset of 0xFFFF
// counts as not found.
//
// The tables are read whole; every node index and text offset is checked when
// it is used, so a damaged table only finds fewer texts. Lookups are safe on
// any thread, also while the GUI thread loads, selects or frees tables: a
// lookup sees the tables as they were before or after such a change.
#pragma once

#include <cstdint>
#include <string>

namespace qv {

inline constexpr std::uint32_t kTextNotFound = 0xFFFF;
inline constexpr int kMaxTextTables = 5;

// Reads NAME.CEL and NAME.STR (relative to the current folder, the file names
// matched without regard to case) and makes the table current. 0, with nothing
// registered, for a missing, unreadable or malformed file or when 5 tables are
// loaded already.
int LoadTextTable(const std::string& name);
// Makes the first loaded table of that exact name current; an unknown name
// leaves no table current.
void SelectTextTable(const std::string& name);
// The text found, or "" when there is none.
std::string GetTableText(int id, int key1, int key2);
// The text of the first loaded table of that exact name, or "" when there is
// none; the current table stays as it is and the wildcard is not used.
std::string GetNamedTableText(const std::string& name, int id, int key1, int key2);
// The text's offset in NAME.STR, or kTextNotFound.
std::uint32_t FindTableText(int id, int key1, int key2);
void FreeTextTables();
// The number of text ids of the current table (0 without one).
int TextTableCount();
// With the wildcard on, a wanted key 0 matches a node of any key.
void SetTableWildcard(int flag);

}  // namespace qv
