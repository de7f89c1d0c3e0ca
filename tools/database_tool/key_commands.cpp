#include <cstdio>

#include "dbtool.h"

namespace qv::dbtool {

int Key(const std::string&, const Args&) {
  std::fprintf(stderr, "dbtool: not built yet\n");
  return 1;
}

}  // namespace qv::dbtool
