// Makes the key template of new databases at build time:
//   make_database_key --polyglot <book.bin> --eco <scid.eco> --out <file>
// writes <file> (the program's "Data/TData/Newbase.dat"): the opening key's
// nodes, moves and positions back to back (key_template.h). The file is
// written beside its place and renamed over it, so a stopped build never
// leaves half a template.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "key_template.h"

namespace {

namespace fs = std::filesystem;

bool ReadWhole(const fs::path& path, std::string& out) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  out.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return !file.bad();
}

bool WriteReplacing(const fs::path& path, const std::string& bytes) {
  std::error_code error;
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), error);
  const fs::path partial = path.string() + ".part";
  {
    std::ofstream file(partial, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file.flush()) return false;
  }
  fs::rename(partial, path, error);
  return !error;
}

int Usage() {
  std::fprintf(stderr,
               "usage: make_database_key --polyglot <book.bin> --eco <scid.eco> --out <file>\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path polyglotPath;
  fs::path ecoPath;
  fs::path out;
  for (int i = 1; i < argc; i += 2) {
    const std::string_view arg = argv[i];
    if (i + 1 >= argc) return Usage();
    if (arg == "--polyglot") {
      polyglotPath = argv[i + 1];
    } else if (arg == "--eco") {
      ecoPath = argv[i + 1];
    } else if (arg == "--out") {
      out = argv[i + 1];
    } else {
      return Usage();
    }
  }
  if (polyglotPath.empty() || ecoPath.empty() || out.empty()) return Usage();

  std::string polyglotBytes;
  std::string ecoText;
  if (!ReadWhole(polyglotPath, polyglotBytes) || !ReadWhole(ecoPath, ecoText)) {
    std::fprintf(stderr, "make_database_key: cannot read %s or %s\n", polyglotPath.c_str(),
                 ecoPath.c_str());
    return 1;
  }
  std::size_t trailing = 0;
  const auto book = qv::books::ParsePolyglotEntries(polyglotBytes, trailing);
  const qv::books::EcoParseResult eco = qv::books::ParseEcoLines(ecoText);

  qv::dbkey::KeyTemplateReport report;
  const std::string bytes = qv::dbkey::BuildKeyTemplate(eco.lines, book, report);
  for (const std::string& problem : report.problems)
    std::fprintf(stderr, "make_database_key: %s: %s\n", ecoPath.c_str(), problem.c_str());
  if (bytes.empty()) {
    std::fprintf(stderr,
                 "make_database_key: %d positions from the ECO lines and %d from the book do "
                 "not make a key of %u\n",
                 report.ecoPositions, report.bookPositions, qv::db::kKeyNodeCount);
    return 1;
  }
  if (!WriteReplacing(out, bytes)) {
    std::fprintf(stderr, "make_database_key: cannot write %s\n", out.c_str());
    return 1;
  }
  std::printf("key template: %d positions from %zu ECO lines, %d from the book\n",
              report.ecoPositions, eco.lines.size(), report.bookPositions);
  return 0;
}
