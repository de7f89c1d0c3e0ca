// Writes the small binary file the program needs to start: the default player
// picture that goes into the faces archive. Every number little-endian,
// written field by field. (The opening books are made at build time by
// tools/opening_books.)
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_startup_data <picture folder>\n");
    return 2;
  }
  const bool ok = WriteFile(std::filesystem::path(argv[1]) / "User.BMP", UserPicture());
  if (!ok) std::fprintf(stderr, "make_startup_data: cannot write into %s\n", argv[1]);
  return ok ? 0 : 1;
}
