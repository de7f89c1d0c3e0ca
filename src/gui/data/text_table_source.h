// Builds the two files of a text table (NAME.CEL and NAME.STR, see
// text_tables.h) from our plain text source: lines "id key1 key2: text", where
// a repeated id and key pair adds a variant. docs/TEXT_TABLES.md describes the
// source format.
#pragma once

#include <string>
#include <string_view>

namespace qv {

struct CompiledTextTable {
  std::string cel;
  std::string str;
};

// False with a message naming the line when the source does not compile.
bool CompileTextTableSource(std::string_view source, CompiledTextTable& out, std::string& error);

}  // namespace qv
