// Small databases for the engine's tests: a scratch folder, a key template
// with a short opening line, games from PGN text, and a database made from
// them.
#pragma once

#include <stdlib.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "database/engine/database.h"
#include "database/engine/moves.h"
#include "database/engine/records.h"
#include "game/game_record.h"
#include "game/pgn_reader.h"

namespace qv::db::test {

// A folder of its own under the system's temporary folder, removed with all
// it holds when the object goes.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qv-db-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// The opening line of the test key: the root, then 1.e4, 1...e5, 2.Nf3 as
// nodes 1, 2, 3, each the only child of the one before. Every other node is
// empty (no children, an empty board that no game reaches).
struct TestKeyNode {
  const char* eco;
  const char* name;
  const char* remark;
  std::uint16_t move;  // the database move word from the parent
};
inline const TestKeyNode kTestKeyLine[4] = {
    {"A00", "Start", "", 0},
    {"B00", "King's Pawn", "1.e4", MakeMoveWord(12, 28)},
    {"C20", "Open Game", "1.e4 e5", MakeMoveWord(52, 36)},
    {"C40", "King's Knight", "2.Nf3", MakeMoveWord(6, 21)},
};
inline constexpr std::uint32_t kTestKeyLineLength = 4;

// Writes a key template of the full size (the three parts back to back) with
// the opening line above; returns its path.
inline std::filesystem::path WriteTestKeyTemplate(const std::filesystem::path& folder) {
  std::vector<std::uint8_t> image(kTemplateSize, 0);
  PositionRecord position = InitialPositionRecord();
  for (std::uint32_t i = 0; i < kTestKeyLineLength; ++i) {
    const TestKeyNode& line = kTestKeyLine[i];
    if (i > 0) DbPlayMove(position, line.move, i % 2 == 1);
    KeyNode node;
    node.id = i;
    node.eco = line.eco;
    node.name = line.name;
    node.remark = line.remark;
    node.allSubkeys = kTestKeyLineLength - 1 - i;
    node.childCount = i + 1 < kTestKeyLineLength ? 1 : 0;
    node.firstChild = i + 1 < kTestKeyLineLength ? i + 1 : 0;
    node.parent = i > 0 ? i - 1 : 0;
    StoreKeyNode(&image[i * kKeyNodeSize], node);
    KeyMove move;
    if (i > 0) {
      move.word =
          std::uint16_t(MoveFrom(line.move) | (MoveTo(line.move) << 6) | ((i == 3 ? 1 : 0) << 13));
      move.flags = 1;
    }
    StoreKeyMove(&image[kTemplateMoveOffset + i * kKeyMoveSize], move);
    PositionRecord stored = position;
    stored.side = i % 2 == 0 ? 1 : 0;
    StorePosition(&image[kTemplatePositionOffset + i * kPositionRecordSize], stored);
  }
  const std::filesystem::path path = folder / "Newbase.dat";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
  return path;
}

struct GameDeleter {
  void operator()(GameRecord* game) const {
    if (game) DestroyGame(game);
  }
};
using GamePtr = std::unique_ptr<GameRecord, GameDeleter>;

// An unregistered game with an empty header.
inline GamePtr NewGame() {
  const qv::GameHeader empty;
  return GamePtr(
      CreateGame(kPlainGame, &empty, nullptr, nullptr, nullptr, nullptr, nullptr, kWhite, 1, 0));
}

// A game read from PGN text; null when the reader refuses it.
inline GamePtr GameFromPgn(const std::string& pgn) {
  GamePtr game = NewGame();
  if (!game || ReadPgnText(pgn, game.get()) != kPgnReadOk) return nullptr;
  return game;
}

// A few games of different kinds: decisive and drawn, rated and not, one
// from a set-up position.
inline const std::vector<std::string>& SampleGames() {
  static const std::vector<std::string> games = {
      "[Event \"Spring Open\"]\n[Site \"Lyon\"]\n[Date \"1997.05.??\"]\n[Round \"3\"]\n"
      "[White \"Adler, Jan\"]\n[Black \"Berger, Eva\"]\n[Result \"1-0\"]\n[WhiteElo \"2400\"]\n"
      "[BlackElo \"2200\"]\n[ECO \"C44\"]\n\n"
      "1. e4 e5 2. Nf3 Nc6 3. Bc4 Bc5 4. c3 Nf6 5. d4 exd4 6. cxd4 Bb4+ 7. Nc3 Nxe4 "
      "8. O-O Nxc3 9. bxc3 d5 10. Ba3 dxc4 11. Re1+ Be6 12. Rxe6+ fxe6 13. Qb3 1-0\n",
      "[Event \"Spring Open\"]\n[Site \"Lyon\"]\n[Date \"1997.??.??\"]\n[Round \"4\"]\n"
      "[White \"Berger, Eva\"]\n[Black \"Cole, Tim\"]\n[Result \"1/2-1/2\"]\n\n"
      "1. d4 d5 2. c4 e6 3. Nc3 Nf6 4. Bg5 Be7 1/2-1/2\n",
      "[Event \"Club\"]\n[Site \"Bern\"]\n[Date \"2001.01.20\"]\n[Round \"1\"]\n"
      "[White \"Cole, Tim\"]\n[Black \"Adler, Jan\"]\n[Result \"0-1\"]\n[WhiteElo \"2000\"]\n\n"
      "1. f3 e5 2. g4 Qh4# 0-1\n",
      "[Event \"Study\"]\n[Site \"\"]\n[Date \"2001.02.01\"]\n[Round \"\"]\n"
      "[White \"White\"]\n[Black \"Black\"]\n[Result \"*\"]\n[SetUp \"1\"]\n"
      "[FEN \"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1\"]\n\n"
      "1. e4 Kd7 2. e5 *\n",
      "[Event \"Club\"]\n[Site \"Bern\"]\n[Date \"2001.01.27\"]\n[Round \"2\"]\n"
      "[White \"Adler, Jan\"]\n[Black \"Cole, Tim\"]\n[Result \"1-0\"]\n\n"
      "1. e4 e5 2. Nf3 d6 3. d4 Bg4 4. dxe5 Bxf3 5. Qxf3 dxe5 6. Bc4 Nf6 7. Qb3 Qe7 "
      "8. Nc3 c6 9. Bg5 b5 10. Nxb5 cxb5 11. Bxb5+ Nbd7 12. O-O-O Rd8 13. Rxd7 Rxd7 "
      "14. Rd1 Qe6 15. Bxd7+ Nxd7 16. Qb8+ Nxb8 17. Rd8# 1-0\n",
  };
  return games;
}

// A database made from the test key in its own folder, open for writing.
class TestDatabase {
 public:
  explicit TestDatabase(const std::string& name = "games") {
    keyTemplate_ = WriteTestKeyTemplate(folder_.Path());
    main_ = folder_ / (name + ".dbg");
    DbError error;
    if (!DbCreate(main_, keyTemplate_, &error)) throw std::runtime_error(error.message);
    Reopen();
  }
  // Appends games read from PGN text; throws when one is refused.
  void Add(const std::vector<std::string>& pgns) {
    for (const std::string& pgn : pgns) {
      GamePtr game = GameFromPgn(pgn);
      if (!game) throw std::runtime_error("test game refused: " + pgn);
      if (DbAppendGame(db_, game.get()) == -1) throw std::runtime_error("append failed");
    }
  }
  void Reopen(bool readOnly = false) {
    db_.Close();
    DbError error;
    if (!db_.Open(main_, readOnly, &error))
      throw std::runtime_error(error.file + ": " + error.message);
  }
  std::filesystem::path File(const char* extension) const { return db_.FilePath(extension); }

  Database& Db() { return db_; }
  const std::filesystem::path& Main() const { return main_; }
  const std::filesystem::path& KeyTemplate() const { return keyTemplate_; }
  const TempFolder& Folder() const { return folder_; }

 private:
  TempFolder folder_;
  std::filesystem::path keyTemplate_;
  std::filesystem::path main_;
  Database db_;
};

#ifdef QV_DBTOOL
// What a dbtool run from a shell printed (stdout and stderr) and its exit code.
struct ToolRun {
  std::string out;
  int code = -1;
};

// The dbtool program at the path given (the build's or a copy) run from a shell.
inline ToolRun RunDbtoolAt(const std::string& program, const std::string& arguments) {
  ToolRun run;
  const std::string command = program + " " + arguments + " 2>&1";
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    run.out.append(buffer, n);
  const int status = pclose(pipe);
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// The build's dbtool.
inline ToolRun Dbtool(const std::string& arguments) {
  return RunDbtoolAt(QV_DBTOOL, arguments);
}
#endif

}  // namespace qv::db::test
