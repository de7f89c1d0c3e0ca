// A small classic games collection for the famous-games tests: three games
// whose titles sort differently from their order in the file.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace qv::classic_fixture {

// Game 0: a short mate with a note wrapped over two lines, as the collection
// tool wraps long notes; game 1: a draw; game 2: unfinished.
inline constexpr const char* kClassicFixture =
    "[Event \"Spring Open\"]\n[Site \"Harbour\"]\n[Date \"1910.04.01\"]\n[Round \"1\"]\n"
    "[White \"Alpha\"]\n[Black \"Beta\"]\n[Result \"1-0\"]\n\n"
    "{Quick mate\non f7.} 1. e4 e5 2. Qh5 Nc6 3. Bc4 Nf6 4. Qxf7# 1-0\n\n"
    "[Event \"Winter Cup\"]\n[Site \"Dale\"]\n[Date \"1890.01.05\"]\n[Round \"2\"]\n"
    "[White \"Gamma\"]\n[Black \"DELTA\"]\n[Result \"1/2-1/2\"]\n\n"
    "{A quiet one.} 1. d4 d5 1/2-1/2\n\n"
    "[Event \"Club game\"]\n[Site \"Cove\"]\n[Date \"1900.07.07\"]\n[Round \"?\"]\n"
    "[White \"Zeta\"]\n[Black \"Eta\"]\n[Result \"*\"]\n\n"
    "1. Nf3 *\n";

// A folder of its own with the collection (and no index) in it.
class ClassicFixtureFolder {
 public:
  ClassicFixtureFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "classic-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) folder_ = pattern;
    std::ofstream(pgn()) << kClassicFixture;
  }
  ~ClassicFixtureFolder() {
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
  }
  std::string pgn() const { return folder_ + "/ClassicGames.PGN"; }
  std::string index() const { return folder_ + "/ClassicGames.IDX"; }

 private:
  std::string folder_;
};

}  // namespace qv::classic_fixture
