// The database's searches against two independent programs on the same
// seeded random games: a position search finds as many games as
// pgn-extract's FEN match and Scid's exact board search, and a player and
// result query as many as pgn-extract's -Tw/-Tb with -Tr.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "chess/fen.h"
#include "chess/files/pgn_lines.h"
#include "database/engine/moves.h"
#include "database/engine/query.h"
#include "database/engine/transfer.h"
#include "game/game_cursor.h"
#include "test_database.h"

namespace qv::db::test {
namespace {

namespace fs = std::filesystem;

const std::string kPgnExtract = std::string(QV_GAMES_DIR) + "/pgn-extract";
const std::string kTkScid = std::string(QV_GAMES_DIR) + "/tkscid";

bool Runnable(const std::string& path) {
  return ::access(path.c_str(), X_OK) == 0;
}

std::string Quote(const std::string& text) {
  std::string out = "'";
  for (const char c : text)
    out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string RunCommand(const std::string& command) {
  std::string output;
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
    output.append(buffer, n);
  ::pclose(pipe);
  return output;
}

// The games pgn-extract writes with the criteria (each has its Event tag).
long PgnExtractCount(const fs::path& folder, const std::string& criteria) {
  const fs::path out = folder / "extract.pgn";
  fs::remove(out);
  RunCommand(kPgnExtract + " -s " + criteria + " -o " + Quote(out.string()) + " " +
             Quote(QV_PEER_GAMES) + " >/dev/null 2>&1");
  std::ifstream in(out);
  long count = 0;
  for (std::string line; std::getline(in, line);)
    count += line.rfind("[Event \"", 0) == 0;
  return count;
}

// The FEN of the position after the first plies of the file's game number
// (from 1): positions the generated games really reach.
std::string FenAfter(int number, int plies) {
  PgnFileSource source;
  if (!source.Open(QV_PEER_GAMES)) return {};
  GamePtr game = NewGame();
  for (int i = 1; i <= number; ++i) {
    ClearGameMoves(game.get());
    if (ReadPgnGame(source, game.get()) != kPgnReadOk) return {};
  }
  GoToPly(game.get(), plies);
  return WriteFen(game->board, game->sideToMove, 1, true);
}

long OurCount(Database& db, const QueryRecord& query) {
  long found = 0;
  DbRunSearch(db, query, {}, [&](bool matched, std::uint32_t, std::uint32_t) {
    found += matched;
    return true;
  });
  return found;
}

QueryRecord PositionQuery(const std::string& fen) {
  Board88 board;
  int side = kWhite, moveNumber = 1;
  EXPECT_EQ(ParseFen(fen, board, side, moveNumber), kFenOk) << fen;
  QueryRecord query;
  query.type = kQueryPosition;
  DbEncodePosition(board, query.position);
  query.position.side = side == kWhite ? 1 : 0;
  return query;
}

// One database of the generated games for every test of the file.
class DatabasePeers : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    base_ = new TestDatabase("peers");
    DbImportReport report;
    DbError error;
    ASSERT_TRUE(DbImportPgn(base_->Db(), QV_PEER_GAMES, nullptr, report, &error))
        << error.file << ": " << error.message;
    ASSERT_EQ(report.skipped, 0u) << report.firstErrorText;
    ASSERT_GT(report.imported, 100u);
  }
  static void TearDownTestSuite() {
    delete base_;
    base_ = nullptr;
  }
  static TestDatabase* base_;
};
TestDatabase* DatabasePeers::base_ = nullptr;

TEST_F(DatabasePeers, PositionSearchFindsWhatPgnExtractAndScidFind) {
  const bool extract = Runnable(kPgnExtract), scid = Runnable(kTkScid);
  if (!extract && !scid) GTEST_SKIP() << "neither pgn-extract nor tkscid";
  // Positions some games share and some reach alone, White and Black to move.
  const std::vector<std::string> fens = {
      "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1",
      "rnbqkbnr/pppppppp/8/8/3P4/8/PPP1PPPP/RNBQKBNR b KQkq - 0 1",
      FenAfter(1, 2),
      FenAfter(5, 3),
      FenAfter(12, 6),
  };
  const fs::path folder = base_->Folder().Path();
  // Scid reads the file once and searches it for every position.
  std::vector<long> scidCounts;
  if (scid) {
    const fs::path script = folder / "peers.tcl";
    std::ofstream tcl(script);
    tcl << "proc ::progressCallBack {args} {}\n"
        << "set base [sc_base create {" << (folder / "scid").string() << "}]\n"
        << "sc_base import $base {" << QV_PEER_GAMES << "}\n";
    for (const std::string& fen : fens)
      tcl << "sc_game new\nsc_game startBoard {" << fen << "}\n"
          << "sc_search board RESET Exact false false\nputs \"found [sc_filter count]\"\n";
    tcl << "exit 0\n";
    tcl.close();
    const std::string output = RunCommand(kTkScid + " " + Quote(script.string()) + " 2>/dev/null");
    std::size_t at = 0;
    while ((at = output.find("found ", at)) != std::string::npos) {
      scidCounts.push_back(std::stol(output.substr(at + 6)));
      at += 6;
    }
    ASSERT_EQ(scidCounts.size(), fens.size()) << output;
  }
  for (std::size_t i = 0; i < fens.size(); ++i) {
    SCOPED_TRACE(fens[i]);
    const long ours = OurCount(base_->Db(), PositionQuery(fens[i]));
    EXPECT_GT(ours, 0);
    if (extract) {
      std::ofstream(folder / "fen.tags") << "FEN \"" << fens[i] << "\"\n";
      EXPECT_EQ(ours, PgnExtractCount(folder, "-t " + Quote((folder / "fen.tags").string())));
    }
    if (scid) {
      EXPECT_EQ(ours, scidCounts[i]);
    }
  }
}

TEST_F(DatabasePeers, PlayerAndResultQueryFindsWhatPgnExtractFinds) {
  if (!Runnable(kPgnExtract)) GTEST_SKIP() << "no " << kPgnExtract;
  // Names as the generator writes them: every one a full "Surname, Given".
  ASSERT_TRUE(DbLoadHeader(base_->Db(), 0));
  std::string first, second;
  ASSERT_TRUE(DbFieldText(base_->Db(), 5, first));
  ASSERT_TRUE(DbFieldText(base_->Db(), 6, second));
  const struct {
    std::string name;
    QueryField field;
    const char* result;
    const char* extractPlayer;
    const char* extractResult;
  } cases[] = {
      {first, kFieldWhitePlayer, "1-0", "-Tw", "1-0"},
      {second, kFieldBlackPlayer, "0-1", "-Tb", "0-1"},
      {second, kFieldWhitePlayer, "1/2", "-Tw", "1/2-1/2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + " " + c.result);
    QueryRecord query;
    query.type = kQueryNames;
    query.cells[0][0].field = c.field;
    query.cells[0][0].op = kOpEqual;
    query.cells[0][0].SetText(c.name);
    query.cells[1][0].field = kFieldResult;
    query.cells[1][0].op = kOpEqual;
    query.cells[1][0].SetText(c.result);
    const long ours = OurCount(base_->Db(), query);
    EXPECT_GT(ours, 0);
    EXPECT_EQ(ours, PgnExtractCount(base_->Folder().Path(),
                                    Quote(c.extractPlayer + c.name) + " -Tr" + c.extractResult));
  }
}

}  // namespace
}  // namespace qv::db::test
