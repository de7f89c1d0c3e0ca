// Small routines the whole program shares: file names and resources, script
// text with brace commands, square and piece parsing for scripts, string
// helpers, random numbers, bit arrays and a few geometry helpers that need no
// window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// ---- Files and names ------------------------------------------------------

// Access bits and dispositions of OpenFileHandle.
constexpr unsigned kFileRead = 1;
constexpr unsigned kFileWrite = 2;
enum FileDisposition : int {
  kCreateNew = 1,         // fails when the file exists
  kCreateAlways = 2,      // creates or truncates
  kOpenExisting = 3,      // fails when the file is missing
  kOpenAlways = 4,        // opens or creates
  kTruncateExisting = 5,  // opens and truncates, fails when missing
};

// Opens a file for unbuffered, write-through access; -1 on failure. The
// descriptor is not inherited by child processes.
int OpenFileHandle(const std::string& path, unsigned access, int disposition);
// True when the file opens for reading.
bool FileExists(const std::string& path);
// True when the name up to its first '.' is one of the reserved device names
// CON, PRN, AUX, CLOCK$, NUL, COM1..COM9, LPT1..LPT9 (any case). Names longer
// than 263 characters are never device names.
bool IsReservedDeviceName(std::string_view file_name);
// strcmp of the two texts the arguments point to (sort comparator).
int CompareTextPointers(const void* a, const void* b);

// ---- Little-endian fields of byte texts --------------------------------------

// Fields of the program's binary files held in a byte text; the caller checks
// that the field lies inside the text before reading it.
std::uint16_t GetLe16(std::string_view bytes, std::size_t at);
std::uint32_t GetLe32(std::string_view bytes, std::size_t at);
void AppendLe16(std::string& out, std::uint16_t value);
void AppendLe32(std::string& out, std::uint32_t value);

// ---- Resources --------------------------------------------------------------

// The data resource `name` from the resource folder, as a copy; nothing when
// it is missing or unreadable.
std::optional<std::vector<std::uint8_t>> LoadRcData(const std::string& resource_folder,
                                                    std::string_view name);
// The bitmap resource `name` (file "<name>.bmp" in the resource folder) as a
// packed bitmap (info header, palette and pixels, without the file header).
// The caller owns the copy and may change its pixels. Nothing when the file is
// missing or its header does not fit the file.
std::optional<std::vector<std::uint8_t>> LoadBitmapResourceBits(const std::string& resource_folder,
                                                                std::string_view name);

// ---- Geometry ---------------------------------------------------------------

struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool Empty() const { return right <= left || bottom <= top; }
  bool operator==(const Rect&) const = default;
};

bool RectsIntersect(const Rect& a, const Rect& b);
// The intersection, empty (all zero) when they do not meet.
Rect IntersectRects(const Rect& a, const Rect& b);

// 0 when count or offset is negative or offset is not below per, else
// (count + offset) / per.
int DivideOffset(int count, int per, int offset);

// The top index a list box scrolls to so that `item` becomes visible, or -1
// when the item is negative or beyond the count or the item height is not
// positive. An item above the top becomes the top; otherwise the top becomes
// the larger of the current top and item - visible rows + 1.
int ListTopForVisibleItem(int count, int top, int item, int client_height, int item_height);

// Moves `rect` (screen coordinates) so that it lies inside `area` and, where it
// can, clear of `board` (the board window's area, already clipped; empty when
// no board is shown). With `corner` a rectangle that had to be moved both ways
// goes to the area's top-left corner. Returns true when the result is clear of
// the board.
bool PlaceRectAvoidingBoard(Rect& rect, const Rect& area, const Rect& board, bool corner);

// The smallest prefix length i (1 to length - 1) whose prefix measures wider
// than `width`, or the text's length when every such prefix fits (1 for an
// empty text).
int FitTextLength(std::string_view text, int width,
                  const std::function<int(std::string_view)>& measure);

// ---- Script texts and chess text -------------------------------------------

// Copies the text without its brace groups ("{...}", nested braces count; an
// unterminated group runs to the end). Returns whether a group was found.
bool CopyWithoutBraceCommands(std::string_view text, std::string& out);
// Copies only the brace groups, braces included, one after the other.
bool CopyBraceCommands(std::string_view text, std::string& out);
// The first occurrence of `ch` at brace depth 0, counting the character itself
// ('{' +1, '}' -1): a '}' closing a top-level group is found, a '{' never.
// npos when none.
std::size_t FindCharOutsideBraces(std::string_view text, char ch);

// Answer of the script parsers for text that names no square.
constexpr int kNoScriptSquare = 255;
// The 0x88 square named by a file letter a-h (either case) and a rank digit
// 1-8 ("a8" 0, "h1" 119); kNoScriptSquare for anything else.
int SquareFromText(std::string_view text);
// "W" or "B" and a piece letter K Q R B N P: colour | kind; "-" first or a
// colour with "-" gives 255 (empty square); anything else 254.
int PieceCodeFromText(std::string_view text);
// Inserts `text` at the front of `str`.
void PrependText(std::string& str, std::string_view text);
// The first position of `text` in `str`, compared without case; npos when
// none. An empty text matches at the start of a non-empty string.
std::size_t FindTextNoCase(std::string_view str, std::string_view text);

// ---- Random numbers ---------------------------------------------------------

// Seeds the program's generator from the system's entropy source. RandomBelow
// seeds on its first call, so calling this is optional.
void SeedRandom();
// Seeds with a fixed value: the numbers that follow repeat for the same seed.
void SeedRandomFixed(std::uint32_t seed);
// A uniform number 0 .. n - 1; 0 for n <= 0. Safe from any thread.
int RandomBelow(int n);

// ---- Bit arrays (bit i in byte i / 8 at mask 0x80 >> (i % 8)) ----------------

void SetBit(std::uint8_t* bits, int index, bool on);
int GetBit(const std::uint8_t* bits, int index);
// True when bits from .. to - 1 are all set (true for an empty range).
bool AllBitsSet(const std::uint8_t* bits, int from, int to);

}  // namespace qv
