// The commands of dbtool. Each takes the database path and the arguments
// after it, prints its answer on stdout and errors on stderr, and returns the
// process exit code (0 done, 1 failed, 2 bad arguments).
#pragma once

#include <string>
#include <vector>

namespace qv::dbtool {

using Args = std::vector<std::string>;

// The store: store_commands.cpp.
int Create(const std::string& db, const Args& args);
int Import(const std::string& db, const Args& args);
int Export(const std::string& db, const Args& args);
int Delete(const std::string& db, const Args& args);
int Compact(const std::string& db, const Args& args);
int Check(const std::string& db, const Args& args);

// The opening key and the move statistics: key_commands.cpp.
int Key(const std::string& db, const Args& args);
int Stats(const std::string& db, const Args& args);

// Searches and sorting: search_commands.cpp.
int Query(const std::string& db, const Args& args);
int Position(const std::string& db, const Args& args);
int Index(const std::string& db, const Args& args);
int Sort(const std::string& db, const Args& args);

}  // namespace qv::dbtool
