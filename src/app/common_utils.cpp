#include "app/common_utils.h"

#include "chess/byte_image.h"
#include "platform/native_path.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>
#include <span>

namespace qv {

// ---- Files and names ------------------------------------------------------

int OpenFileHandle(const std::string& path, unsigned access, int disposition) {
  int flags = O_CLOEXEC;
  if ((access & kFileRead) && (access & kFileWrite)) {
    flags |= O_RDWR;
  } else if (access & kFileWrite) {
    flags |= O_WRONLY;
  } else {
    flags |= O_RDONLY;
  }
  if (access & kFileWrite) flags |= O_DSYNC;
  switch (disposition) {
    case kCreateNew:
      flags |= O_CREAT | O_EXCL;
      break;
    case kCreateAlways:
      flags |= O_CREAT | O_TRUNC;
      break;
    case kOpenExisting:
      break;
    case kOpenAlways:
      flags |= O_CREAT;
      break;
    case kTruncateExisting:
      flags |= O_TRUNC;
      break;
    default:
      return -1;
  }
  const int fd = ::open(path.c_str(), flags, 0644);
  if (fd >= 0) ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  return fd;
}

bool FileExists(const std::string& path) {
  const int fd = OpenFileHandle(path, kFileRead, kOpenExisting);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

bool IsReservedDeviceName(std::string_view file_name) {
  if (file_name.size() > 263) return false;
  std::string base(file_name.substr(0, file_name.find('.')));
  for (char& c : base)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  static constexpr std::array<std::string_view, 5> kFixed = {"CON", "PRN", "AUX", "CLOCK$", "NUL"};
  if (std::find(kFixed.begin(), kFixed.end(), base) != kFixed.end()) return true;
  return base.size() == 4 && (base.starts_with("COM") || base.starts_with("LPT")) &&
         base[3] >= '1' && base[3] <= '9';
}

int CompareTextPointers(const void* a, const void* b) {
  return std::strcmp(*static_cast<const char* const*>(a), *static_cast<const char* const*>(b));
}

// ---- Little-endian fields of byte texts --------------------------------------

namespace {

std::span<const std::uint8_t> AsBytes(std::string_view bytes) {
  return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

}  // namespace

std::uint16_t GetLe16(std::string_view bytes, std::size_t at) {
  const std::span<const std::uint8_t> b = AsBytes(bytes);
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

std::uint32_t GetLe32(std::string_view bytes, std::size_t at) {
  return GetU32LE(AsBytes(bytes), at);
}

void AppendLe16(std::string& out, std::uint16_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>(value >> 8);
}

void AppendLe32(std::string& out, std::uint32_t value) {
  AppendLe16(out, static_cast<std::uint16_t>(value));
  AppendLe16(out, static_cast<std::uint16_t>(value >> 16));
}

// ---- Resources --------------------------------------------------------------

namespace {

std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::string& path) {
  std::string bytes;
  if (!ReadWholeFile(path, bytes)) return std::nullopt;
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

}  // namespace

std::optional<std::vector<std::uint8_t>> LoadRcData(const std::string& resource_folder,
                                                    std::string_view name) {
  if (!IsPlainPathComponent(name)) return std::nullopt;
  return ReadFileBytes(resource_folder + "/" + std::string(name));
}

std::optional<std::vector<std::uint8_t>> LoadBitmapResourceBits(const std::string& resource_folder,
                                                                std::string_view name) {
  if (!IsPlainPathComponent(name)) return std::nullopt;
  auto file = ReadFileBytes(resource_folder + "/" + std::string(name) + ".bmp");
  // File header: "BM", file size (4), two reserved words, pixel offset (4);
  // then the info header whose first field is its own size.
  constexpr std::size_t kFileHeader = 14;
  if (!file || file->size() < kFileHeader + 4 || (*file)[0] != 'B' || (*file)[1] != 'M') {
    return std::nullopt;
  }
  const std::uint32_t info_size = GetU32LE(*file, kFileHeader);
  const std::uint32_t pixel_offset = GetU32LE(*file, 10);
  if (info_size < 12 || info_size > file->size() - kFileHeader || pixel_offset > file->size() ||
      pixel_offset < kFileHeader + info_size) {
    return std::nullopt;
  }
  return std::vector<std::uint8_t>(file->begin() + kFileHeader, file->end());
}

// ---- Geometry ---------------------------------------------------------------

bool RectsIntersect(const Rect& a, const Rect& b) {
  return !a.Empty() && !b.Empty() && a.left < b.right && b.left < a.right && a.top < b.bottom &&
         b.top < a.bottom;
}

Rect IntersectRects(const Rect& a, const Rect& b) {
  if (!RectsIntersect(a, b)) return Rect{};
  return Rect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom)};
}

int DivideOffset(int count, int per, int offset) {
  if (count < 0 || offset < 0 || offset >= per) return 0;
  return (count + offset) / per;
}

int ListTopForVisibleItem(int count, int top, int item, int client_height, int item_height) {
  if (item < 0 || item >= count || item_height <= 0) return -1;
  if (item < top) return item;
  const int visible = std::max(1, client_height / item_height);
  return std::max(top, item - visible + 1);
}

namespace {

void Offset(Rect& r, int dx, int dy) {
  r.left += dx;
  r.right += dx;
  r.top += dy;
  r.bottom += dy;
}

void MoveTo(Rect& r, int x, int y) {
  Offset(r, x - r.left, y - r.top);
}

bool Inside(const Rect& r, const Rect& area) {
  return r.left >= area.left && r.top >= area.top && r.right <= area.right &&
         r.bottom <= area.bottom;
}

struct Rooms {
  int above, left, right, below;
};

Rooms RoomsAround(const Rect& board, const Rect& area) {
  return Rooms{std::max(0, board.top - area.top), std::max(0, board.left - area.left),
               std::max(0, area.right - board.right), std::max(0, area.bottom - board.bottom)};
}

bool TryPlaceBeside(Rect& r, const Rect& board, const Rect& area) {
  const Rooms room = RoomsAround(board, area);
  const Rect given = r;
  for (int side = 0; side < 4; ++side) {
    r = given;
    switch (side) {
      case 0:  // above
        if (room.above < r.Height()) continue;
        if (r.top < area.top) Offset(r, 0, area.top - r.top);
        if (RectsIntersect(r, board)) Offset(r, 0, board.top - r.bottom);
        break;
      case 1:  // left
        if (room.left < r.Width()) continue;
        if (r.left < area.left) Offset(r, area.left - r.left, 0);
        if (RectsIntersect(r, board)) Offset(r, board.left - r.right, 0);
        break;
      case 2:  // right
        if (room.right < r.Width()) continue;
        if (r.right > area.right) Offset(r, area.right - r.right, 0);
        if (RectsIntersect(r, board)) Offset(r, board.right - r.left, 0);
        break;
      default:  // below
        if (room.below < r.Height()) continue;
        if (r.bottom > area.bottom) Offset(r, 0, area.bottom - r.bottom);
        if (RectsIntersect(r, board)) Offset(r, 0, board.bottom - r.top);
        break;
    }
    if (Inside(r, area)) return true;
  }
  r = given;
  return false;
}

void PushOutside(Rect& r, const Rect& board, const Rect& area) {
  const Rooms room = RoomsAround(board, area);
  if (room.below < room.above) {
    if (RectsIntersect(r, board)) Offset(r, 0, board.top - r.bottom);
    if (r.top < area.top) Offset(r, 0, area.top - r.top);
  } else {
    if (RectsIntersect(r, board)) Offset(r, 0, board.bottom - r.top);
    if (r.bottom > area.bottom) Offset(r, 0, area.bottom - r.bottom);
  }
  if (room.left < room.right) {
    if (RectsIntersect(r, board)) Offset(r, board.right - r.left, 0);
    if (r.right > area.right) Offset(r, area.right - r.right, 0);
  } else {
    if (RectsIntersect(r, board)) Offset(r, board.left - r.right, 0);
    if (r.left < area.left) Offset(r, area.left - r.left, 0);
  }
}

}  // namespace

bool PlaceRectAvoidingBoard(Rect& rect, const Rect& area, const Rect& board_in, bool corner) {
  const Rect given = rect;
  bool moved_v = false;
  bool moved_h = false;
  if (rect.bottom > area.bottom) {
    Offset(rect, 0, area.bottom - rect.bottom);
    moved_v = true;
  } else if (rect.top < area.top) {
    Offset(rect, 0, area.top - rect.top);
    moved_v = true;
  }
  if (rect.right > area.right) {
    Offset(rect, area.right - rect.right, 0);
    moved_h = true;
  } else if (rect.left < area.left) {
    Offset(rect, area.left - rect.left, 0);
    moved_h = true;
  }
  if (corner && moved_v && moved_h) MoveTo(rect, area.left, area.top);

  const Rect board = IntersectRects(board_in, area);
  if (!RectsIntersect(rect, board)) return true;

  rect = given;
  if (TryPlaceBeside(rect, board, area)) return true;
  if (!corner) {
    PushOutside(rect, board, area);
    return !RectsIntersect(rect, board);
  }
  MoveTo(rect, area.left, area.top);
  if (TryPlaceBeside(rect, board, area)) return true;
  rect = given;
  if (!Inside(rect, area)) MoveTo(rect, area.left, area.top);
  return false;
}

int FitTextLength(std::string_view text, int width,
                  const std::function<int(std::string_view)>& measure) {
  if (text.empty()) return 1;
  for (std::size_t i = 1; i < text.size(); ++i) {
    if (measure(text.substr(0, i)) > width) return static_cast<int>(i);
  }
  return static_cast<int>(text.size());
}

// ---- Script texts and chess text -------------------------------------------

namespace {

// Walks the text, handing each brace group (with its braces) and each run
// outside groups to the two sinks. Returns whether a group was found.
template <typename Outside, typename Group>
bool SplitBraceGroups(std::string_view text, Outside outside, Group group) {
  bool found = false;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '{') {
      outside(text[i]);
      ++i;
      continue;
    }
    found = true;
    const std::size_t start = i;
    int depth = 0;
    for (; i < text.size(); ++i) {
      if (text[i] == '{') ++depth;
      if (text[i] == '}' && --depth == 0) {
        ++i;
        break;
      }
    }
    group(text.substr(start, i - start));
  }
  return found;
}

}  // namespace

bool CopyWithoutBraceCommands(std::string_view text, std::string& out) {
  out.clear();
  return SplitBraceGroups(
      text, [&](char c) { out.push_back(c); }, [](std::string_view) {});
}

bool CopyBraceCommands(std::string_view text, std::string& out) {
  out.clear();
  return SplitBraceGroups(
      text, [](char) {}, [&](std::string_view g) { out.append(g); });
}

std::size_t FindCharOutsideBraces(std::string_view text, char ch) {
  int depth = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '{') ++depth;
    if (text[i] == '}') --depth;
    if (text[i] == ch && depth == 0) return i;
  }
  return std::string_view::npos;
}

int SquareFromText(std::string_view text) {
  if (text.size() < 2) return kNoScriptSquare;
  const char file = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  const char rank = text[1];
  if (file < 'a' || file > 'h' || rank < '1' || rank > '8') return kNoScriptSquare;
  return (file - 'a') + 16 * ('8' - rank);
}

int PieceCodeFromText(std::string_view text) {
  if (text.empty()) return 254;
  if (text[0] == '-') return 255;
  int colour = 0;
  if (text[0] == 'W') {
    colour = 0x10;
  } else if (text[0] == 'B') {
    colour = 0x20;
  } else {
    return 254;
  }
  if (text.size() < 2) return 254;
  static constexpr std::string_view kKinds = "KQRBNP";
  if (text[1] == '-') return 255;
  const std::size_t kind = kKinds.find(text[1]);
  if (kind == std::string_view::npos) return 254;
  return colour + static_cast<int>(kind);
}

void PrependText(std::string& str, std::string_view text) {
  str.insert(0, text);
}

std::size_t FindTextNoCase(std::string_view str, std::string_view text) {
  if (str.empty()) return std::string_view::npos;
  const auto upper = [](char c) { return std::toupper(static_cast<unsigned char>(c)); };
  const auto it = std::search(str.begin(), str.end(), text.begin(), text.end(),
                              [&](char a, char b) { return upper(a) == upper(b); });
  if (it == str.end() && !text.empty()) return std::string_view::npos;
  return static_cast<std::size_t>(it - str.begin());
}

// ---- Random numbers ---------------------------------------------------------

namespace {

struct RandomState {
  std::mutex lock;
  std::mt19937 engine;
  bool seeded = false;
};

RandomState& Random() {
  static RandomState state;
  return state;
}

std::uint32_t FreshSeed() {
  std::random_device device;
  const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
  return device() ^ static_cast<std::uint32_t>(ticks) ^ static_cast<std::uint32_t>(ticks >> 32);
}

}  // namespace

void SeedRandom() {
  const std::uint32_t seed = FreshSeed();
  RandomState& r = Random();
  std::lock_guard guard(r.lock);
  r.engine.seed(seed);
  r.seeded = true;
}

void SeedRandomFixed(std::uint32_t seed) {
  RandomState& r = Random();
  std::lock_guard guard(r.lock);
  r.engine.seed(seed);
  r.seeded = true;
}

int RandomBelow(int n) {
  if (n <= 0) return 0;
  RandomState& r = Random();
  std::lock_guard guard(r.lock);
  if (!r.seeded) {
    r.engine.seed(FreshSeed());
    r.seeded = true;
  }
  // Rejection keeps every value equally likely whatever n is.
  const std::uint32_t range = static_cast<std::uint32_t>(n);
  const std::uint32_t limit = std::uint32_t{0xFFFFFFFF} - std::uint32_t{0xFFFFFFFF} % range;
  std::uint32_t value = 0;
  do {
    value = static_cast<std::uint32_t>(r.engine());
  } while (value >= limit);
  return static_cast<int>(value % range);
}

// ---- Bit arrays ---------------------------------------------------------------

void SetBit(std::uint8_t* bits, int index, bool on) {
  const std::uint8_t mask = static_cast<std::uint8_t>(0x80u >> (index % 8));
  if (on) {
    bits[index / 8] |= mask;
  } else {
    bits[index / 8] &= static_cast<std::uint8_t>(~mask);
  }
}

int GetBit(const std::uint8_t* bits, int index) {
  return (bits[index / 8] >> (7 - index % 8)) & 1;
}

bool AllBitsSet(const std::uint8_t* bits, int from, int to) {
  for (int i = from; i < to; ++i) {
    if (!GetBit(bits, i)) return false;
  }
  return true;
}

}  // namespace qv
