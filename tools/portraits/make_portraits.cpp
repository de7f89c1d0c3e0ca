// Draws the personality pictures: simple generated head-and-shoulders
// portraits, each in its own colours taken from a hash of the personality's
// name, so that every picture differs and a rebuild gives the same bytes.
// Pictures are 76 x 97 pixels, 24 bits, bottom-up rows, little-endian headers.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 76;
constexpr int kHeight = 97;

struct Rgb {
  int r, g, b;
};

class Picture {
 public:
  Picture() : pixels_(kWidth * kHeight, Rgb{0, 0, 0}) {}
  void Set(int x, int y, Rgb c) {
    if (x >= 0 && x < kWidth && y >= 0 && y < kHeight) pixels_[y * kWidth + x] = c;
  }
  // Filled ellipse centred at (cx, cy) with radii rx, ry.
  void Ellipse(int cx, int cy, int rx, int ry, Rgb c) {
    for (int y = cy - ry; y <= cy + ry; ++y)
      for (int x = cx - rx; x <= cx + rx; ++x) {
        const long dx = x - cx, dy = y - cy;
        if (dx * dx * ry * ry + dy * dy * rx * rx <= static_cast<long>(rx) * rx * ry * ry)
          Set(x, y, c);
      }
  }
  void Box(int x0, int y0, int x1, int y1, Rgb c) {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x)
        Set(x, y, c);
  }
  std::string Bmp() const {
    constexpr int kRow = kWidth * 3;  // 228, already a multiple of 4
    std::string out = "BM";
    Put32(out, 14 + 40 + kRow * kHeight);
    Put32(out, 0);
    Put32(out, 14 + 40);
    Put32(out, 40);
    Put32(out, kWidth);
    Put32(out, kHeight);
    Put16(out, 1);
    Put16(out, 24);
    Put32(out, 0);
    Put32(out, kRow * kHeight);
    Put32(out, 2835);
    Put32(out, 2835);
    Put32(out, 0);
    Put32(out, 0);
    for (int row = 0; row < kHeight; ++row) {
      const int y = kHeight - 1 - row;
      for (int x = 0; x < kWidth; ++x) {
        const Rgb& c = pixels_[y * kWidth + x];
        out += static_cast<char>(c.b);
        out += static_cast<char>(c.g);
        out += static_cast<char>(c.r);
      }
    }
    return out;
  }

 private:
  static void Put16(std::string& out, std::uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
  }
  static void Put32(std::string& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
  }
  std::vector<Rgb> pixels_;
};

// FNV-1a: a fixed hash, the same on every machine.
std::uint32_t Hash(const std::string& text) {
  std::uint32_t h = 2166136261u;
  for (unsigned char c : text) {
    h ^= c;
    h *= 16777619u;
  }
  return h;
}

Rgb Pick(std::uint32_t& h, const std::vector<Rgb>& choices) {
  const Rgb c = choices[h % choices.size()];
  h = h / static_cast<std::uint32_t>(choices.size()) + 0x9E3779B9u * (h & 0xFF);
  return c;
}

struct Description {
  std::string name, picture, gender, kind;
};

std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

bool ReadDescription(const fs::path& file, Description& d) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    const auto colon = line.find(':');
    if (line.empty() || line[0] == '#' || colon == std::string::npos) continue;
    const std::string key = Trim(line.substr(0, colon));
    const std::string value = Trim(line.substr(colon + 1));
    if (key == "name") d.name = value;
    if (key == "picture") d.picture = value;
    if (key == "gender") d.gender = value;
    if (key == "kind") d.kind = value;
  }
  return !d.name.empty() && !d.picture.empty();
}

std::string Portrait(const Description& d) {
  std::uint32_t h = Hash(d.name);
  const Rgb ground = Pick(h, {{40, 60, 90},
                              {70, 40, 60},
                              {35, 75, 60},
                              {80, 70, 40},
                              {55, 55, 75},
                              {30, 50, 70},
                              {75, 50, 35}});
  const Rgb skin = Pick(h, {{241, 204, 170},
                            {224, 172, 130},
                            {198, 140, 100},
                            {160, 110, 75},
                            {120, 80, 55},
                            {250, 220, 195}});
  const Rgb hair = Pick(h, {{40, 30, 25},
                            {90, 60, 30},
                            {160, 120, 60},
                            {200, 190, 170},
                            {120, 40, 20},
                            {20, 20, 20},
                            {140, 140, 140}});
  const Rgb coat = Pick(h, {{150, 30, 40},
                            {30, 80, 150},
                            {40, 120, 60},
                            {120, 100, 40},
                            {90, 50, 120},
                            {60, 60, 60},
                            {170, 110, 40}});
  const bool female = d.gender == "female";
  const bool famous = d.kind == "famous";
  Picture p;
  // A soft vertical gradient behind the figure.
  for (int y = 0; y < kHeight; ++y) {
    const int lift = (kHeight - y) * 40 / kHeight;
    p.Box(0, y, kWidth - 1, y, Rgb{ground.r + lift / 2, ground.g + lift / 2, ground.b + lift});
  }
  if (female) p.Ellipse(38, 44, 20, 26, hair);        // long hair behind the head
  p.Ellipse(38, 104, 34, 30, coat);                   // shoulders
  p.Box(33, 62, 43, 74, skin);                        // neck
  p.Ellipse(38, 42, 15, 19, skin);                    // face
  p.Ellipse(38, 28, 16, (h & 1) != 0 ? 9 : 6, hair);  // hair on top of the head
  // Eyes and mouth.
  p.Box(31, 42, 33, 44, {30, 30, 30});
  p.Box(43, 42, 45, 44, {30, 30, 30});
  p.Box(34, 52, 42, 53, {150, 70, 60});
  // Famous players wear a gold pin.
  if (famous) p.Ellipse(50, 84, 3, 3, {230, 190, 60});
  return p.Bmp();
}

// The picture of personalities the user makes: a plain figure with a pencil.
std::string CustomPicture() {
  Picture p;
  p.Box(0, 0, kWidth - 1, kHeight - 1, {60, 70, 80});
  p.Ellipse(38, 104, 34, 30, {140, 150, 160});
  p.Ellipse(38, 42, 15, 19, {140, 150, 160});
  for (int i = 0; i < 30; ++i)
    p.Box(48 + i / 2, 80 - i, 51 + i / 2, 82 - i, {230, 200, 60});
  return p.Bmp();
}

// The picture of imported engines: a screen showing a board.
std::string EnginePicture() {
  Picture p;
  p.Box(0, 0, kWidth - 1, kHeight - 1, {30, 35, 45});
  p.Box(10, 18, 65, 66, {150, 150, 160});
  for (int r = 0; r < 6; ++r)
    for (int c = 0; c < 6; ++c) {
      const Rgb sq = (r + c) % 2 == 0 ? Rgb{230, 220, 190} : Rgb{120, 90, 60};
      p.Box(14 + c * 8, 22 + r * 7, 21 + c * 8, 28 + r * 7, sq);
    }
  p.Box(32, 67, 43, 76, {150, 150, 160});
  p.Box(20, 77, 55, 80, {150, 150, 160});
  return p.Bmp();
}

bool Write(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_portraits <descriptions folder> <picture folder>\n");
    return 2;
  }
  const fs::path out = argv[2];
  fs::create_directories(out);
  std::map<std::string, Description> all;  // by file name, for a fixed order
  for (const auto& e : fs::directory_iterator(argv[1])) {
    if (e.path().extension() != ".txt") continue;
    Description d;
    if (!ReadDescription(e.path(), d)) {
      std::fprintf(stderr, "%s: no name or picture\n", e.path().string().c_str());
      return 1;
    }
    all[e.path().filename().string()] = d;
  }
  bool ok = true;
  for (const auto& [file, d] : all)
    ok = Write(out / d.picture, Portrait(d)) && ok;
  ok = Write(out / "User_created.BMP", CustomPicture()) && ok;
  ok = Write(out / "Winboard.BMP", EnginePicture()) && ok;
  if (!ok) std::fprintf(stderr, "make_portraits: cannot write into %s\n", argv[2]);
  return ok ? 0 : 1;
}
