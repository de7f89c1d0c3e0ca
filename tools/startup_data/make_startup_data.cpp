// Writes the small binary files the program needs to start: the mentor's
// opening book into data/Opening Books and, given a picture folder, the
// default player picture that goes into the faces archive. Every number
// little-endian, written field by field.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

void Put16(std::string& out, std::uint32_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

void Put32(std::string& out, std::uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

bool WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(file);
}

// The default player picture: a 76 x 97 24-bit bitmap, bottom-up rows, a head
// and shoulders in the program's colours on a dark ground.
std::string UserPicture() {
  constexpr int kWidth = 76;
  constexpr int kHeight = 97;
  constexpr int kRow = kWidth * 3;  // already a multiple of 4
  std::string bmp = "BM";
  Put32(bmp, 14 + 40 + kRow * kHeight);
  Put32(bmp, 0);
  Put32(bmp, 14 + 40);
  Put32(bmp, 40);
  Put32(bmp, kWidth);
  Put32(bmp, kHeight);
  Put16(bmp, 1);
  Put16(bmp, 24);
  Put32(bmp, 0);
  Put32(bmp, kRow * kHeight);
  Put32(bmp, 2835);
  Put32(bmp, 2835);
  Put32(bmp, 0);
  Put32(bmp, 0);
  for (int row = 0; row < kHeight; ++row) {
    const int y = kHeight - 1 - row;  // from the top
    for (int x = 0; x < kWidth; ++x) {
      const int hx = x - kWidth / 2;
      const int hy = y - 34;
      const bool head = hx * hx + hy * hy <= 15 * 15;
      const int sy = y - 97;
      const bool shoulders = y > 55 && hx * hx + sy * sy <= 34 * 34;
      const bool figure = head || shoulders;
      // Blue, green, red.
      bmp += static_cast<char>(figure ? 0x50 : 0x20);
      bmp += static_cast<char>(figure ? 0x88 : 0x18);
      bmp += static_cast<char>(figure ? 0xA0 : 0x08);
    }
  }
  return bmp;
}

// Squares a1 = 0 .. h8 = 63.
constexpr int Square(const char* name) {
  return (name[0] - 'a') + 8 * (name[1] - '1');
}

struct BookNode {
  const char* from;
  const char* to;
  bool lastSibling;
  bool leaf;
  int weight;
  const char* eco;
  const char* name;
};

// The tree in pre-order.
constexpr BookNode kBook[] = {
    {"e2", "e4", false, false, 3, "", "king's pawn"},
    {"e7", "e5", false, false, 3, "", "open game"},
    {"g1", "f3", true, false, 3, "", ""},
    {"b8", "c6", true, true, 3, "C44", ""},
    {"c7", "c5", true, false, 2, "", "Sicilian defence"},
    {"g1", "f3", true, true, 3, "B27", ""},
    {"d2", "d4", false, false, 3, "", "queen's pawn"},
    {"d7", "d5", false, false, 3, "", ""},
    {"c2", "c4", true, true, 3, "D06", "Queen's gambit"},
    {"g8", "f6", true, false, 2, "", "Indian defence"},
    {"c2", "c4", true, true, 3, "A50", ""},
    {"c2", "c4", false, true, 2, "A10", "English opening"},
    {"g1", "f3", true, true, 1, "A04", "Reti opening"},
};

void TextRecord(std::string& out, std::uint32_t node, int type, const std::string& text) {
  Put32(out, node + 1);
  out += static_cast<char>(text.size());
  out += static_cast<char>(type);
  out += text;
}

std::string OpeningBook() {
  std::string words;
  std::string texts;
  std::uint32_t index = 0;
  for (const BookNode& node : kBook) {
    const std::uint32_t word = static_cast<std::uint32_t>(Square(node.from)) |
                               (node.lastSibling ? 1u << 6 : 0) | (node.leaf ? 1u << 7 : 0) |
                               static_cast<std::uint32_t>(Square(node.to)) << 8 |
                               static_cast<std::uint32_t>(node.weight) << 14;
    Put16(words, word);
    if (node.eco[0] != '\0') TextRecord(texts, index, 130, node.eco);
    if (node.name[0] != '\0') TextRecord(texts, index, 128, node.name);
    ++index;
  }
  std::string book = "BOO!";
  Put32(book, index);
  Put32(book, static_cast<std::uint32_t>(texts.size()));
  return book + words + texts;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: make_startup_data <data folder> [<picture folder>]\n");
    return 2;
  }
  const std::filesystem::path data = argv[1];
  bool ok = WriteFile(data / "Opening Books" / "Mentor.obk", OpeningBook());
  if (argc == 3) ok = WriteFile(std::filesystem::path(argv[2]) / "User.BMP", UserPicture()) && ok;
  if (!ok) std::fprintf(stderr, "make_startup_data: cannot write into %s\n", argv[1]);
  return ok ? 0 : 1;
}
