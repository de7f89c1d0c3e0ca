#include <cstdio>

#include "dbtool.h"

namespace qv::dbtool {

int Query(const std::string&, const Args&) {
  std::fprintf(stderr, "dbtool: not built yet\n");
  return 1;
}

int Position(const std::string&, const Args&) {
  std::fprintf(stderr, "dbtool: not built yet\n");
  return 1;
}

int Index(const std::string&, const Args&) {
  std::fprintf(stderr, "dbtool: not built yet\n");
  return 1;
}

int Sort(const std::string&, const Args&) {
  std::fprintf(stderr, "dbtool: not built yet\n");
  return 1;
}

}  // namespace qv::dbtool
