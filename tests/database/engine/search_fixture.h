// Small databases for the search, sort and statistics tests, written file by
// file in the database layout, so that each test knows every row, header and
// move it searches.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "database/engine/records.h"

namespace qv::db::testing {

struct FixturePlayer {
  std::string name;
  std::string rating;
  std::string country;
  std::string title;
};

struct FixtureGame {
  FixturePlayer white;
  FixturePlayer black;
  std::uint32_t result = kResultRowUnknown;  // ".dbf" row
  std::string moves;                         // coordinate moves, "e2e4 e7e5 e7e8n"
  std::string event, site, date, round, eco;
  std::uint32_t flags = 0;
  std::uint32_t keyNode = 0;
  std::uint32_t keyPly = 0;
};

// The move words of coordinate moves ("e7e8n": promotion to a knight).
inline std::vector<std::uint16_t> MoveWords(const std::string& text) {
  std::vector<std::uint16_t> words;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = std::min(text.find(' ', at), text.size());
    const std::string m = text.substr(at, end - at);
    at = end + 1;
    if (m.size() < 4) continue;
    const int from = (m[0] - 'a') + 8 * (m[1] - '1');
    const int to = (m[2] - 'a') + 8 * (m[3] - '1');
    int promotion = 0;
    if (m.size() > 4) promotion = m[4] == 'r' ? 1 : m[4] == 'b' ? 2 : m[4] == 'n' ? 3 : 0;
    words.push_back(MakeMoveWord(from, to, promotion));
  }
  return words;
}

class FixtureWriter {
 public:
  explicit FixtureWriter(std::filesystem::path main) : main_(std::move(main)) {}

  std::filesystem::path File(const char* extension) const {
    std::filesystem::path p = main_;
    p.replace_extension(extension);
    return p;
  }

  // Find-or-append of an exact row: its index.
  std::uint32_t Row(const NameTable& table, const std::string& bytes) {
    std::vector<std::string>& rows = tables_[table.extension];
    std::string padded(table.rowLength, '\0');
    padded.replace(0, std::min(bytes.size(), table.rowLength), bytes.substr(0, table.rowLength));
    for (std::size_t i = 0; i < rows.size(); ++i)
      if (rows[i] == padded) return static_cast<std::uint32_t>(i);
    rows.push_back(padded);
    return static_cast<std::uint32_t>(rows.size() - 1);
  }

  std::uint32_t Player(const FixturePlayer& p) {
    PlayerRow row;
    row.name = p.name;
    row.rating = p.rating;
    row.title = Row(kTitles, p.title);
    row.country = Row(kCountries, p.country);
    std::string bytes(kPlayers.rowLength, '\0');
    StorePlayerRow(reinterpret_cast<std::uint8_t*>(bytes.data()), row);
    return Row(kPlayers, bytes);
  }

  void Add(const FixtureGame& g) {
    GameHeader h;
    h.event = Row(kEvents, g.event);
    h.site = Row(kSites, g.site);
    h.date = Row(kDates, g.date);
    h.round = Row(kRounds, g.round);
    h.white = Player(g.white);
    h.black = Player(g.black);
    h.eco = Row(kEcoCodes, g.eco);
    h.result = g.result;
    h.keyNode = g.keyNode;
    h.keyPly = g.keyPly;
    const std::vector<std::uint16_t> words = MoveWords(g.moves);
    h.moveOffset = static_cast<std::uint32_t>(moves_.size());
    for (std::uint16_t w : words) {
      moves_.push_back(static_cast<char>(w & 0xFF));
      moves_.push_back(static_cast<char>(w >> 8));
    }
    h.plies = static_cast<std::uint32_t>(words.size());
    h.annotator = Row(kAnnotators, "");
    h.remark = Row(kRemarks, "");
    h.sequence = static_cast<std::uint32_t>(headers_.size() + 1);
    h.whiteFirst = 1;
    h.flags = g.flags;
    headers_.push_back(h);
  }

  // Writes every file of the set.
  void Write() {
    // The result rows every database starts with.
    std::vector<std::string>& results = tables_[kResults.extension];
    std::vector<std::string> fixed;
    for (const char* r : {"\xBD-\xBD", "1-0", "0-1", "*"}) {
      std::string padded(kResults.rowLength, '\0');
      padded.replace(0, std::strlen(r), r);
      fixed.push_back(padded);
    }
    results = fixed;
    std::string main(kMainHeaderSize, '\0');
    MainHeader header;
    header.gameCount = static_cast<std::uint32_t>(headers_.size());
    StoreMainHeader(reinterpret_cast<std::uint8_t*>(main.data()), header);
    Put(".dbg", main);
    std::string dbh(headers_.size() * kGameHeaderSize, '\0');
    for (std::size_t i = 0; i < headers_.size(); ++i)
      StoreGameHeader(reinterpret_cast<std::uint8_t*>(dbh.data()) + i * kGameHeaderSize,
                      headers_[i]);
    Put(".dbh", dbh);
    Put(".dbm", moves_);
    std::string start(kPositionRecordSize, '\0');
    StorePosition(reinterpret_cast<std::uint8_t*>(start.data()), InitialPositionRecord());
    Put(".dbp", start);
    for (const NameTable* t : {&kEvents, &kSites, &kDates, &kRounds, &kPlayers, &kEcoCodes,
                               &kResults, &kAnnotators, &kRemarks, &kCountries, &kTitles}) {
      std::string bytes;
      for (const std::string& row : tables_[t->extension])
        bytes += row;
      Put(t->extension, bytes);
    }
    // A key of its root alone: the initial position.
    KeyNode root;
    std::string dki(kKeyNodeSize, '\0');
    StoreKeyNode(reinterpret_cast<std::uint8_t*>(dki.data()), root);
    Put(".dki", dki);
    Put(".dkm", std::string(kKeyMoveSize, '\0'));
    Put(".dkp", start);
  }

  std::vector<GameHeader>& Headers() { return headers_; }

 private:
  void Put(const char* extension, const std::string& bytes) {
    std::ofstream out(File(extension), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << File(extension);
  }

  std::filesystem::path main_;
  std::vector<GameHeader> headers_;
  std::string moves_;
  std::map<std::string, std::vector<std::string>> tables_;
};

// Moves of the twelve games, named for what they show.
inline constexpr const char* kQuietOpening = "e2e4 e7e5 g1f3 b8c6";      // no capture
inline constexpr const char* kOneCapture = "e2e4 d7d5 e4d5 g8f6";        // a run of 1
inline constexpr const char* kTwoCaptures = "e2e4 d7d5 e4d5 d8d5 b1c3";  // a run of 2
// A run of 3 (exd4 Nxd4 Nxd4), through the quiet opening's last position.
inline constexpr const char* kThreeCaptures = "e2e4 e7e5 g1f3 b8c6 d2d4 e5d4 f3d4 c6d4 f1c4";
// The ten-move stalemate: 19 plies, captures one at a time.
inline constexpr const char* kStalemate =
    "e2e3 a7a5 d1h5 a8a6 h5a5 h7h5 h2h4 a6h6 a5c7 f7f6 c7d7 e8f7 d7b7 d8d3 b7b8 d3h7 b8c8 f7g6 "
    "c8e6";
// Twenty plies of knights going back and forth.
inline constexpr const char* kKnightDance =
    "g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 "
    "f3g1 f6g8";

// Twelve games between six players: two Carlsens (one written in capitals),
// ratings at and around 2500, unrated players, every result, sites that
// differ only in case; game 12 is deleted. Games 1 and 10 are attached to key
// node 5, game 2 to node 6.
inline std::vector<FixtureGame> TwelveGames() {
  const FixturePlayer m{"Carlsen, Magnus", "2850", "NOR", "GM"};
  const FixturePlayer h{"CARLSEN, HENRIK", "", "NOR", ""};
  const FixturePlayer a{"Anand, Viswanathan", "2750", "IND", "GM"};
  const FixturePlayer p{"Polgar, Judit", "2500", "HUN", "GM"};
  const FixturePlayer s{"Smith, John", "2499", "ENG", "FM"};
  const FixturePlayer j{"Amateur, Joe", "", "", ""};
  auto game = [](FixturePlayer w, FixturePlayer b, std::uint32_t result, const char* moves,
                 const char* event, const char* site, const char* date, const char* round,
                 const char* eco) {
    FixtureGame g;
    g.white = std::move(w);
    g.black = std::move(b);
    g.result = result;
    g.moves = moves;
    g.event = event;
    g.site = site;
    g.date = date;
    g.round = round;
    g.eco = eco;
    return g;
  };
  std::vector<FixtureGame> games = {
      game(m, a, kResultRowWhite, kThreeCaptures, "World Championship", "Dubai", "2021.11.26", "6",
           "C45"),
      game(a, m, kResultRowDraw, kQuietOpening, "World Championship", "Dubai", "2021.11.27", "10",
           "C44"),
      game(h, j, kResultRowBlack, kOneCapture, "Club Open", "Oslo", "1999.??.??", "2", "B01"),
      game(p, s, kResultRowWhite, kTwoCaptures, "Club Open", "Budapest", "2001.05.01", "3", "B01"),
      game(s, p, kResultRowUnknown, kQuietOpening, "Club Open", "budapest", "2001.05.02", "4",
           "C44"),
      game(j, s, kResultRowDraw, kStalemate, "Problem", "London", "1900.??.??", "1", "A00"),
      game(m, p, kResultRowBlack, kKnightDance, "Norway Chess", "Stavanger", "2019.06.01", "1",
           "A04"),
      game(a, s, kResultRowWhite, kOneCapture, "Norway Chess", "Stavanger", "2019.06.02", "2",
           "B01"),
      game(s, h, kResultRowBlack, kTwoCaptures, "Club Open", "Oslo", "1999.??.??", "5", "B01"),
      game(p, a, kResultRowDraw, kThreeCaptures, "Norway Chess", "Stavanger", "2019.06.03", "3",
           "C45"),
      game(j, m, kResultRowBlack, kQuietOpening, "Simul", "Oslo", "2010.01.01", "1", "C44"),
      game(m, j, kResultRowWhite, kOneCapture, "Simul", "Oslo", "2010.01.02", "2", "B01"),
  };
  games[11].flags = kGameDeleted;
  games[0].keyNode = games[9].keyNode = 5;
  games[0].keyPly = games[9].keyPly = 4;
  games[1].keyNode = 6;
  games[1].keyPly = 2;
  return games;
}

inline void WriteGames(const std::filesystem::path& main, const std::vector<FixtureGame>& games) {
  FixtureWriter writer(main);
  for (const FixtureGame& g : games)
    writer.Add(g);
  writer.Write();
}

// A fresh folder per test, removed at the end.
class TempFolder {
 public:
  TempFolder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = std::filesystem::temp_directory_path() /
            (std::string("qv-dbsearch-") + info->test_suite_name() + "-" + info->name() + "-" +
             std::to_string(::getpid()));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace qv::db::testing
