#include <cstdio>
#include <cstring>
#include <string>

#include "dbtool.h"

namespace {

struct Command {
  const char* name;
  int (*run)(const std::string&, const qv::dbtool::Args&);
  const char* usage;
};

constexpr Command kCommands[] = {
    {"create", qv::dbtool::Create, "create <db.dbg> [<key template>]"},
    {"import", qv::dbtool::Import, "import <db.dbg> <file.pgn>"},
    {"export", qv::dbtool::Export, "export <db.dbg> <file.pgn> [--replace] [<game> ...]"},
    {"query", qv::dbtool::Query, "query <db.dbg> <field:operator:text> ..."},
    {"position", qv::dbtool::Position, "position <db.dbg> \"<FEN>\""},
    {"key", qv::dbtool::Key, "key <db.dbg> [<node>]"},
    {"stats", qv::dbtool::Stats, "stats <db.dbg> [<SAN move> ...]"},
    {"delete", qv::dbtool::Delete, "delete <db.dbg> [<game> ...]"},
    {"compact", qv::dbtool::Compact, "compact <db.dbg>"},
    {"index", qv::dbtool::Index, "index <db.dbg>"},
    {"sort", qv::dbtool::Sort, "sort <db.dbg> <column> [up|down]"},
    {"check", qv::dbtool::Check, "check <db.dbg>"},
};

int Usage() {
  std::fprintf(stderr, "usage:\n");
  for (const Command& c : kCommands)
    std::fprintf(stderr, "  dbtool %s\n", c.usage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  for (const Command& c : kCommands) {
    if (std::strcmp(argv[1], c.name) == 0)
      return c.run(argv[2], qv::dbtool::Args(argv + 3, argv + argc));
  }
  return Usage();
}
