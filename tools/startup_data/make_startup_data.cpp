// Writes the small binary files the program needs to start: the text table
// ENGMESS (NAME.CEL index and NAME.STR texts) into data/program and the
// mentor's opening book into data/Opening Books. Every number little-endian,
// written field by field.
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

// One text per id, keys 0 and 0, one variant each.
struct TableText {
  int id;
  const char* text;
};
constexpr TableText kTexts[] = {
    {146, "%d%%"},
};

void TextTable(std::string& cel, std::string& str) {
  int ids = 0;
  for (const TableText& text : kTexts)
    ids = std::max(ids, text.id + 1);
  std::vector<std::uint32_t> first(static_cast<std::size_t>(ids), 0xFFFF);
  std::string nodes;
  std::uint32_t node = 0;
  for (const TableText& text : kTexts) {
    first[static_cast<std::size_t>(text.id)] = node++;
    nodes += static_cast<char>(0);  // key1
    nodes += static_cast<char>(0);  // key2
    nodes += static_cast<char>(1);  // variants
    Put32(nodes, static_cast<std::uint32_t>(str.size()));
    Put16(nodes, 0xFFFF);  // next variant
    Put16(nodes, 0xFFFF);  // next key1
    Put16(nodes, 0xFFFF);  // next key2
    str += text.text;
    str += '\0';
  }
  Put16(cel, static_cast<std::uint32_t>(ids));
  for (std::uint32_t entry : first)
    Put16(cel, entry);
  cel += nodes;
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
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_startup_data <data folder>\n");
    return 2;
  }
  const std::filesystem::path data = argv[1];
  std::string cel, str;
  TextTable(cel, str);
  bool ok = WriteFile(data / "program" / "ENGMESS.CEL", cel);
  ok = WriteFile(data / "program" / "ENGMESS.STR", str) && ok;
  ok = WriteFile(data / "Opening Books" / "Mentor.obk", OpeningBook()) && ok;
  if (!ok) std::fprintf(stderr, "make_startup_data: cannot write into %s\n", argv[1]);
  return ok ? 0 : 1;
}
