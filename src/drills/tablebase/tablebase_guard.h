// A table read that cannot go on (a damaged block, a missing file, a move
// list overflowing) throws TablebaseFailure; each step of the search driver
// catches it and answers "not known", so a bad table never ends the program.
#pragma once

#include <stdexcept>
#include <string>

namespace qv::tb {

class TablebaseFailure : public std::runtime_error {
 public:
  explicit TablebaseFailure(const std::string& what);
};

}  // namespace qv::tb
