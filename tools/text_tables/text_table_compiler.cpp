// text_table_compiler <source.txt> <output base>: writes <output base>.CEL and
// <output base>.STR from a text table source.
#include <cstdio>
#include <string>

#include "gui/data/text_table_source.h"
#include "platform/native_path.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <source.txt> <output base>\n", argv[0]);
    return 2;
  }
  std::string source;
  if (!qv::ReadWholeFile(argv[1], source)) {
    std::fprintf(stderr, "%s: cannot read\n", argv[1]);
    return 1;
  }
  qv::CompiledTextTable table;
  std::string error;
  if (!qv::CompileTextTableSource(source, table, error)) {
    std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
    return 1;
  }
  std::string base = argv[2];
  if (!qv::WriteFileAtomic(base + ".CEL", table.cel) ||
      !qv::WriteFileAtomic(base + ".STR", table.str)) {
    std::fprintf(stderr, "%s: cannot write the table\n", base.c_str());
    return 1;
  }
  return 0;
}
