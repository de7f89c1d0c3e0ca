// The Online Players page's rating column: blank while a player's ratings
// are not known, all five categories once they are, from the front's player
// record as the service's ladder answers or a LAN peer's block fill it.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <array>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "../../gui/qt_test_app.h"
#include "community/ui/community_front.h"
#include "community/ui/install_community.h"
#include "community/ui/player_list.h"
#include "online/front/network_connection.h"

namespace qv {
namespace {

class PlayerRatings : public testing::Test {
 protected:
  void SetUp() override {
    CommunityFront& front = TheCommunityFront();
    front = CommunityFront{};
    front.serviceMode = [] { return true; };
    front.isIgnored = [](const std::string&, const std::string&) { return false; };
    front.isFriend = [](const std::string&, const std::string&) { return false; };
    front.lobbyPlayers = [this] {
      std::vector<LobbyPlayer> rows;
      for (const CLPlayer& player : players)
        rows.push_back(LobbyPlayerRow(player));
      return rows;
    };
  }
  void TearDown() override {
    DestroyPlayerList();
    TheCommunityFront() = CommunityFront{};
  }

  static CLPlayer Player(std::uint16_t id, const char* name) {
    CLPlayer player;
    player.id = id;
    std::strcpy(player.name, name);
    std::strcpy(player.externalAddress, "10.0.0.9");
    return player;
  }
  static void Rate(CLPlayer& player, std::array<std::uint16_t, 5> ratings, int entryCount) {
    for (std::size_t i = 0; i < ratings.size(); ++i)
      player.record.entries[i].rating = ratings[i];
    player.record.entryCount = static_cast<std::uint8_t>(entryCount);
  }
  // The rating column by player name.
  static std::map<std::string, std::string> Ratings(PlayerListWindow& window) {
    std::map<std::string, std::string> texts;
    const QAbstractItemModel* model = window.Proxy(PlayerPage::kOnline);
    for (int row = 0; row < model->rowCount(); ++row)
      texts[model->index(row, 1).data().toString().toStdString()] =
          model->index(row, 2).data().toString().toStdString();
    return texts;
  }

  std::vector<CLPlayer> players;
};

TEST_F(PlayerRatings, UnknownRatingsStayBlankAndEveryCategoryShowsOnceKnown) {
  // ann's ladder rows have not all come (some ratings are in, the record
  // does not say so yet); bo's have; cy is a LAN peer whose block carries
  // four rating categories; dee is a new account whose published record
  // says it holds ratings but holds none but zeros.
  players = {Player(1, "ann"), Player(2, "bo"), Player(3, "cy"), Player(4, "dee")};
  Rate(players[0], {1200, 1310, 0, 0, 0}, 0);
  Rate(players[1], {1216, 1300, 1250, 1200, 1180}, 1);
  Rate(players[2], {1500, 1600, 1700, 1800, 0}, 4);
  Rate(players[3], {0, 0, 0, 0, 0}, 1);
  PlayerListWindow window(nullptr, true);
  window.RefreshPlayers();
  EXPECT_EQ(Ratings(window), (std::map<std::string, std::string>{{"ann", " "},
                                                                 {"bo", "1216:1300:1250:1200:1180"},
                                                                 {"cy", "1500:1600:1700:1800:0"},
                                                                 {"dee", " "}}));

  // ann's last answer comes: her whole row shows at the next refresh.
  Rate(players[0], {1200, 1310, 1420, 1200, 1200}, 1);
  window.RefreshPlayers();
  EXPECT_EQ(Ratings(window)["ann"], "1200:1310:1420:1200:1200");
}

}  // namespace
}  // namespace qv
