/*
 * Checks how tournament files are decoded, encoded, loaded and saved, using real files in a
 * scratch folder. A file image built by hand fixes the position of the fields, and the damage
 * cases each spoil a copy of it and expect a message number, with the tournament in memory left as
 * it was. Other tests save tournaments from the shared test support and load them back, with and
 * without an adjourned game. The fixture owns the folder and the game records, and releases both
 * after a test.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "chess/byte_image.h"
#include "game/game_record.h"
#include "game/saved_game.h"
#include "tournament_test_support.h"
#include "tournaments/tournament_file.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using testing::Made;

class TournamentFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("qv_tournament_" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    for (GameRecord* g : games_)
      DestroyGame(g);
    fs::remove_all(dir_);
  }
  // Gives a new game record that stays owned by the fixture. The pointer goes into games_, and
  // TearDown destroys it, so a test must not destroy it itself.
  GameRecord* Fresh() {
    GameRecord* g =
        CreateGame(0x50, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 16, 1, 0);
    games_.push_back(g);
    return g;
  }
  fs::path dir_;
  std::vector<GameRecord*> games_;
};

// A tournament of two entrants and one game, built by hand byte by byte.
std::vector<std::uint8_t> HandBuiltFile() {
  // The parts are a 128-byte name field with two bytes after it, a 116-byte record, 3188 bytes per
  // entrant, and 8 bytes of pairing plus 80 of text per game. Entrants therefore start at 130 +
  // 116 = 246, and the pairing at 246 + 2 * 3188 = 6622. Bytes not set below stay zero, which also
  // ends the strings.
  std::vector<std::uint8_t> f(130 + 116 + 2 * 3188 + 1 * (8 + 80), 0);
  const char name[] = "club.QVT";
  std::copy(name, name + 8, f.begin());
  f[128] = 0x1A;
  // The version byte; the damage case that sets it to 8 is refused with 307 instead of 308.
  f[129] = 9;
  const std::size_t r = 130;
  PutI32LE(f, r + 0, 2);        // players
  PutI32LE(f, r + 4, 1);        // games total
  PutI32LE(f, r + 8, 1);        // games played
  PutI32LE(f, r + 12, 1);       // cycles
  PutI32LE(f, r + 16, 1);       // current round
  PutU32LE(f, r + 40, 1);       // active
  PutI32LE(f, r + 60, 5);       // Fischer
  PutI32LE(f, r + 88, 300000);  // base
  PutI32LE(f, r + 92, 10000);   // bonus
  for (int i = 0; i < 2; ++i) {
    const std::size_t p = 246 + static_cast<std::size_t>(i) * 3188;
    f[p + 3104] = static_cast<std::uint8_t>(i == 0 ? 'A' : 'B');
    PutI32LE(f, p + 3136, i + 1);            // number
    // Wins and losses are neighbouring 32-bit fields, so the index selects one: entrant 0 writes
    // 3140, its wins, and entrant 1 writes 3144, its losses.
    PutI32LE(f, p + 3140 + 4 * i, 1);        // A a win, B a loss
    PutI32LE(f, p + 3152, 1);                // games
    // Points are kept in tenths, so one win is 10.
    PutI32LE(f, p + 3156, i == 0 ? 10 : 0);  // points
    PutI32LE(f, p + 3160, 1500 - 100 * i);   // rating
  }
  const std::size_t g = 246 + 2 * 3188;
  f[g] = 1;
  f[g + 1] = 2;
  PutI32LE(f, g + 4, 2);
  const char text[] = "A\t vs B";
  std::copy(text, text + 7, f.begin() + static_cast<std::ptrdiff_t>(g + 8));
  return f;
}

TEST_F(TournamentFileTest, HandBuiltFileDecodesAndEncodesByteForByte) {
  const auto file = HandBuiltFile();
  Tournament t;
  std::vector<std::uint8_t> game;
  ASSERT_EQ(DecodeTournamentFile(file, t, game), 0);
  EXPECT_TRUE(game.empty());
  EXPECT_EQ(t.record.timeControlKind, 5);
  EXPECT_EQ(t.record.secondValue, 10000);
  ASSERT_EQ(t.PlayerCount(), 2);
  EXPECT_EQ(t.players[0].Name(), "A");
  EXPECT_EQ(t.players[0].wins, 1);
  EXPECT_EQ(t.players[1].losses, 1);
  EXPECT_EQ(t.pairings[0], (TournamentPairing{1, 2, 2}));
  EXPECT_EQ(PairingTextOf(t, 0), "A\t vs B");
  // Encoding must reproduce the whole image, including the zero bytes that no field above covers,
  // so a value lost or moved by decoding shows here.
  EXPECT_EQ(EncodeTournamentFile(t, "club.QVT"), file);
}

TEST_F(TournamentFileTest, SavedTournamentLoadsBackWithItsAdjournedGame) {
  Tournament t = Made(kSwiss, 7, 4);
  t.record.gameInProgress = 1;
  const std::string path = (dir_ / "swiss.QVT").string();
  GameRecord* playing = Fresh();
  // The third argument is the pairing slot being played. After loading, that slot carries result
  // 0, which marks a game to resume.
  ASSERT_EQ(SaveTournamentFile(path, t, 2, playing), 0);
  EXPECT_EQ(t.record.gameInProgress, 1u) << "the tournament in memory is not changed";

  Tournament loaded;
  bool hasGame = false;
  int ply = -1;
  ASSERT_EQ(LoadTournamentFile(path, loaded, Fresh(), hasGame, ply), 0);
  EXPECT_TRUE(hasGame);
  EXPECT_EQ(ply, 0);
  EXPECT_EQ(loaded.record.gameInProgress, 0u);
  EXPECT_EQ(loaded.pairings[2].result, 0);
  // Slot 2 and the in-progress flag are the two places where the loaded tournament may differ.
  // Setting them back lets everything else be compared as a whole.
  loaded.pairings[2].result = t.pairings[2].result;
  loaded.record.gameInProgress = 1;
  EXPECT_EQ(loaded.players, t.players);
  EXPECT_EQ(loaded.pairings, t.pairings);
  EXPECT_EQ(loaded.texts, t.texts);
  EXPECT_EQ(loaded.record, t.record);

  // Without a game the file ends right after the pairing texts.
  ASSERT_EQ(SaveTournamentFile(path, t, 2, nullptr), 0);
  // Seven entrants play 3 games a round, so 4 rounds give 12 pairings of 8 + 80 bytes. The shorter
  // save must also replace the earlier file completely, or the old game's bytes would still count
  // in the size.
  EXPECT_EQ(fs::file_size(path), 130u + 116 + 7 * 3188 + 12 * 88);
  ASSERT_EQ(LoadTournamentFile(path, loaded, Fresh(), hasGame, ply), 0);
  EXPECT_FALSE(hasGame);
}

TEST_F(TournamentFileTest, DamagedFilesAreRefusedAndKeepTheTournament) {
  const auto good = HandBuiltFile();
  const std::size_t r = 130;
  const std::size_t p = 246;
  const std::size_t g = 246 + 2 * 3188;
  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> damage;
    int text;
  };
  // Each case starts from the valid image and makes one field or length disagree with the rest.
  // Two cycles for two entrants would need 2 games where the total says 1, and 2 wins cannot come
  // from 1 game played.
  const std::vector<Case> cases = {
      {"115 bytes", [](auto& f) { f.resize(130 + 115); }, 308},
      {"version 8", [](auto& f) { f[129] = 8; }, 307},
      {"cut in the pairings", [g](auto& f) { f.resize(g + 4); }, 308},
      {"33 round-robin entrants", [r](auto& f) { PutI32LE(f, r, 33); }, 308},
      {"negative players", [r](auto& f) { PutI32LE(f, r, -1); }, 308},
      {"games total against rounds", [r](auto& f) { PutI32LE(f, r + 12, 2); }, 308},
      {"games played beyond total", [r](auto& f) { PutI32LE(f, r + 8, 2); }, 308},
      {"unknown kind", [r](auto& f) { PutU32LE(f, r + 24, 2); }, 308},
      {"Swiss of two", [r](auto& f) { PutU32LE(f, r + 24, 1); }, 308},
      {"pairing byte beyond n", [g](auto& f) { f[g + 1] = 3; }, 308},
      {"half-paired slot", [g](auto& f) { f[g + 1] = 0; }, 308},
      {"entrant meets itself", [g](auto& f) { f[g + 1] = 1; }, 308},
      {"result out of range", [g](auto& f) { PutI32LE(f, g + 4, 99); }, 308},
      {"duplicate number", [p](auto& f) { PutI32LE(f, p + 3188 + 3136, 1); }, 308},
      {"name with a path", [p](auto& f) { f[p + 3105] = '/'; }, 308},
      {"name without end", [p](auto& f) { std::fill_n(f.begin() + p + 3104, 32, 'x'); }, 308},
      {"more wins than games", [p](auto& f) { PutI32LE(f, p + 3140, 2); }, 308},
      {"text without end", [g](auto& f) { std::fill_n(f.begin() + g + 8, 80, 'x'); }, 308},
      {"trailing bytes that are no game", [](auto& f) { f.push_back(7); }, 308},
  };
  for (const Case& c : cases) {
    auto file = good;
    c.damage(file);
    const std::string path = (dir_ / "damaged.QVT").string();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));
    // Four entrants differ from the two in the file, so even a partly applied load would show in
    // the comparisons below.
    Tournament kept = Made(kRoundRobin, 4, 1);
    const Tournament before = kept;
    bool hasGame = false;
    int ply = 0;
    EXPECT_EQ(LoadTournamentFile(path, kept, Fresh(), hasGame, ply), c.text) << c.what;
    EXPECT_EQ(kept.players, before.players) << c.what;
    EXPECT_EQ(kept.pairings, before.pairings) << c.what;
  }
  Tournament t;
  bool hasGame = false;
  int ply = 0;
  EXPECT_EQ(LoadTournamentFile((dir_ / "missing.QVT").string(), t, nullptr, hasGame, ply), 302);
  EXPECT_EQ(TournamentFileMessage(308, "/x/a.QVT"),
            "File is damaged or is not a Quorvane file. /x/a.QVT.");
}

TEST_F(TournamentFileTest, StoredNameIsNeverThePath) {
  Tournament t = Made(kRoundRobin, 3, 1);
  const std::string path = (dir_ / "mine.QVT").string();
  ASSERT_EQ(SaveTournamentFile(path, t, 0, nullptr), 0);
  std::ifstream in(path, std::ios::binary);
  std::string head(128, '\0');
  in.read(head.data(), 128);
  // The explicit length 9 keeps the closing zero in the expected string; without it the
  // constructor would stop after "mine.QVT".
  EXPECT_EQ(head.substr(0, 9), std::string("mine.QVT\0", 9));
  EXPECT_EQ(head.find_first_not_of('\0', 8), std::string::npos) << "the field is zero-filled";
  // A save into a folder that does not exist fails and says so.
  EXPECT_EQ(SaveTournamentFile((dir_ / "no" / "x.QVT").string(), t, 0, nullptr), 303);
}

}  // namespace
}  // namespace qv
