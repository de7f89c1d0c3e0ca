// make_encyclopedia <encyclopedia.txt> <encyclopedia folder>: writes the page
// tree and then the index files, as "rebuild index" in the program does.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "encyclopedia_source.h"
#include "reference/encyclopedia_index.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_encyclopedia <encyclopedia.txt> <folder>\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "make_encyclopedia: cannot read %s\n", argv[1]);
    return 1;
  }
  std::vector<qv::tools::EncyclopediaEntry> entries;
  std::string error;
  if (!qv::tools::ReadEncyclopediaSource(in, entries, error) ||
      !qv::tools::WriteEncyclopedia(entries, argv[2], error)) {
    std::fprintf(stderr, "make_encyclopedia: %s\n", error.c_str());
    return 1;
  }
  if (!qv::RebuildEncyclopediaIndex({argv[2], argv[2]})) {
    std::fprintf(stderr, "make_encyclopedia: cannot write the index files in %s\n", argv[2]);
    return 1;
  }
  return 0;
}
