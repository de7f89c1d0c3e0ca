#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "database/engine/database.h"
#include "database/engine/opening_key.h"
#include "dbtool.h"
#include "platform/text_encoding.h"

namespace qv::dbtool {
namespace {

// "Nf3" for a node with a move, "(root)" for the root.
std::string MoveLabel(const db::Database& database, std::uint32_t node) {
  db::KeyMove move;
  return db::DbReadKeyMove(database, node, move) ? db::KeyMoveSan(move) : "(root)";
}

// The counters of a node on one line: games through it and ending on it,
// results and the mean ratings of the rated games.
std::string CounterText(const db::KeyNode& node) {
  char text[200];
  std::snprintf(text, sizeof text,
                "games %u, ending here %u, 1-0 %u, draw %u, 0-1 %u, White mean %u, Black mean %u",
                node.gamesThrough, node.gamesEnding, node.whiteWins, node.draws, node.blackWins,
                node.whiteAverage, node.blackAverage);
  return text;
}

}  // namespace

int Key(const std::string& path, const Args& args) {
  if (args.size() > 1) return 2;
  std::uint32_t number = 0;
  if (!args.empty()) {
    char* end = nullptr;
    const unsigned long n = std::strtoul(args[0].c_str(), &end, 10);
    if (args[0].empty() || *end != '\0' || n >= db::kKeyNodeCount) {
      std::fprintf(stderr, "dbtool: no key node %s (the key has 0 to %u)\n", args[0].c_str(),
                   db::kKeyNodeCount - 1);
      return 2;
    }
    number = std::uint32_t(n);
  }
  db::Database database;
  db::DbError error;
  if (!database.Open(path, true, &error)) {
    std::fprintf(stderr, "dbtool: %s: %s\n", error.file.c_str(), error.message.c_str());
    return 1;
  }
  db::KeyNode node;
  if (!db::DbReadKeyNode(database, number, node)) {
    std::fprintf(stderr, "dbtool: %s: node %u cannot be read\n", database.FilePath(".dki").c_str(),
                 number);
    return 1;
  }
  std::printf("node %u: %s \"%s\" \"%s\"\n", number, FromFileText(node.eco).c_str(),
              FromFileText(node.name).c_str(), FromFileText(node.remark).c_str());
  std::printf("move %s, parent %u, children %u, all subkeys %u\n",
              MoveLabel(database, number).c_str(), node.parent, node.childCount, node.allSubkeys);
  std::printf("%s\n", CounterText(node).c_str());
  std::vector<std::uint32_t> children;
  db::DbKeyChildren(database, number, children, db::kKeyNodeCount);
  for (std::uint32_t child : children) {
    db::KeyNode c;
    db::DbReadKeyNode(database, child, c);
    std::printf("  %u %s: %s\n", child, MoveLabel(database, child).c_str(), CounterText(c).c_str());
  }
  return 0;
}

}  // namespace qv::dbtool
