// Makes the program's opening books from Debian's book sources, at build time:
//   make_opening_books --polyglot <book.bin> --eco <scid.eco> --out <folder>
//                      [--plies N]
// writes into <folder> (the program's "Data/Opening Books"):
//   QVX.OBK       the personalities' default book: the polyglot book's moves
//                 from the initial position, N plies deep (40), weighted by
//                 their classes, with the names of the ECO lines it holds;
//   Mentor.obk,   the reference book of the mentor and the library: every
//   Reference.obk move of the polyglot book and every ECO line, named.
// Each file is written beside its place and renamed over it, so a stopped
// build never leaves half a book.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "book_tree.h"

namespace {

namespace fs = std::filesystem;
using namespace qv::books;

bool ReadWhole(const fs::path& path, std::string& out) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  out.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return !file.bad();
}

bool WriteReplacing(const fs::path& path, const std::string& bytes) {
  const fs::path partial = path.string() + ".part";
  {
    std::ofstream file(partial, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file.flush()) return false;
  }
  std::error_code error;
  fs::rename(partial, path, error);
  return !error;
}

int Usage() {
  std::fprintf(stderr,
               "usage: make_opening_books --polyglot <book.bin> --eco <scid.eco> --out <folder> "
               "[--plies N]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path polyglotPath;
  fs::path ecoPath;
  fs::path out;
  int plies = 40;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (i + 1 >= argc) return Usage();
    const char* value = argv[++i];
    if (arg == "--polyglot") {
      polyglotPath = value;
    } else if (arg == "--eco") {
      ecoPath = value;
    } else if (arg == "--out") {
      out = value;
    } else if (arg == "--plies") {
      plies = std::atoi(value);
      // Books hold at most 60 plies.
      if (plies < 1 || plies > 60) return Usage();
    } else {
      return Usage();
    }
  }
  if (polyglotPath.empty() || ecoPath.empty() || out.empty()) return Usage();

  std::string polyglotBytes;
  std::string ecoText;
  if (!ReadWhole(polyglotPath, polyglotBytes)) {
    std::fprintf(stderr, "make_opening_books: cannot read %s\n", polyglotPath.c_str());
    return 1;
  }
  if (!ReadWhole(ecoPath, ecoText)) {
    std::fprintf(stderr, "make_opening_books: cannot read %s\n", ecoPath.c_str());
    return 1;
  }

  std::size_t trailing = 0;
  const std::vector<PolyglotEntry> entries = ParsePolyglotEntries(polyglotBytes, trailing);
  if (trailing != 0) {
    std::fprintf(stderr, "make_opening_books: %s ends in %zu bytes of a cut-off entry; left out\n",
                 polyglotPath.c_str(), trailing);
  }
  const EcoParseResult eco = ParseEcoLines(ecoText);
  for (const std::string& problem : eco.problems)
    std::fprintf(stderr, "make_opening_books: %s: %s; left out\n", ecoPath.c_str(),
                 problem.c_str());

  BookTree tree;
  const PolyglotBuildReport built = BuildFromPolyglot(tree, entries, plies);
  const std::size_t bookMoves = tree.nodes.size() - 1;
  const EcoJoinReport joined = JoinEcoLines(tree, eco.lines);
  for (const std::string& problem : joined.problems)
    std::fprintf(stderr, "make_opening_books: %s: %s; left out\n", ecoPath.c_str(),
                 problem.c_str());
  NameEcoLines(tree, eco.lines);
  const BookTree played = BookMovesOnly(tree);

  std::error_code error;
  fs::create_directories(out, error);
  const std::string reference = BookFileBytes(tree);
  const bool ok = WriteReplacing(out / "QVX.OBK", BookFileBytes(played)) &&
                  WriteReplacing(out / "Mentor.obk", reference) &&
                  WriteReplacing(out / "Reference.obk", reference);
  if (!ok) {
    std::fprintf(stderr, "make_opening_books: cannot write into %s\n", out.c_str());
    return 1;
  }
  std::printf(
      "opening books: %zu entries, %d positions expanded, %zu book moves (%d not legal, %d "
      "under-promotions, %d repeated); %zu ECO lines, %d joined, %d moves added; QVX.OBK %zu "
      "moves, Reference.obk %zu moves\n",
      entries.size(), built.positionsExpanded, bookMoves, built.notLegal, built.underPromotions,
      built.duplicates, eco.lines.size(), joined.joined, joined.newNodes, played.nodes.size() - 1,
      tree.nodes.size() - 1);
  return 0;
}
