#include <cstdio>

#include "dbtool.h"

namespace qv::dbtool {

int Create(const std::string&, const Args&) {
  std::fprintf(stderr, "dbtool: not built yet\n");
  return 1;
}

int Import(const std::string&, const Args&) {
  std::fprintf(stderr, "dbtool: not built yet\n");
  return 1;
}

int Export(const std::string&, const Args&) {
  std::fprintf(stderr, "dbtool: not built yet\n");
  return 1;
}

int Delete(const std::string&, const Args&) {
  std::fprintf(stderr, "dbtool: not built yet\n");
  return 1;
}

int Compact(const std::string&, const Args&) {
  std::fprintf(stderr, "dbtool: not built yet\n");
  return 1;
}

int Check(const std::string&, const Args&) {
  std::fprintf(stderr, "dbtool: not built yet\n");
  return 1;
}

}  // namespace qv::dbtool
