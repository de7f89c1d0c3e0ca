// The chat list and the Player List's order, each against a plain case in
// the same run: appending and wrapping 5000 chat messages into a narrow
// list (against appending them unwrapped), and re-sorting 128 lobby
// players by the Player List's order (against sorting their names).
// Prints the time per line and per re-sort and the ratios.
//   community [rounds]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "community/chat_line_buffer.h"
#include "community/player_rows.h"
#include "community/reward_levels.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

std::vector<std::string> Messages(std::mt19937& random) {
  static const char* kWords[] = {"good",  "game",    "anyone", "for",  "a",
                                 "blitz", "rematch", "thanks", "well", "played",
                                 "e4",    "is",      "best",   "by",   "test"};
  std::vector<std::string> messages;
  for (int i = 0; i < 5000; ++i) {
    std::string text;
    const int words = 3 + static_cast<int>(random() % 40);
    for (int w = 0; w < words; ++w)
      text += std::string(kWords[random() % std::size(kWords)]) + " ";
    messages.push_back(text);
  }
  return messages;
}

std::vector<qv::PlayerRowKey> Players(std::mt19937& random) {
  std::vector<qv::PlayerRowKey> players(128);
  for (std::size_t i = 0; i < players.size(); ++i) {
    qv::PlayerRowKey& p = players[i];
    p.name = "Player" + std::to_string(random() % 100000);
    for (auto& rating : p.ratings)
      rating = 800 + static_cast<std::int32_t>(random() % 1600);
    p.state = static_cast<std::int32_t>(random() % 6);
    p.flags = i % 9 == 0 ? qv::kPlayerRowFriend : i % 13 == 0 ? qv::kPlayerRowIgnored : 0;
  }
  return players;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  std::mt19937 random(7);
  const std::vector<std::string> messages = Messages(random);
  // A fixed-pitch font: 7 pixels a byte, a list 180 pixels wide.
  const qv::TextWidthFunction width = [](std::string_view text) {
    return static_cast<int>(text.size()) * 7;
  };

  double wrapped = 0;
  double plain = 0;
  std::size_t lines = 0;
  for (int r = 0; r < rounds; ++r) {
    qv::ChatLineBuffer buffer;
    auto start = Clock::now();
    for (const std::string& text : messages)
      buffer.AddWrapped(text, "Somebody", false, 180, width);
    wrapped += Seconds(start);
    lines = buffer.size();
    qv::ChatLineBuffer flat;
    start = Clock::now();
    for (const std::string& text : messages)
      flat.Add(text, qv::ChatLineKind::kConversation);
    plain += Seconds(start);
  }
  const double perLine = wrapped / rounds / static_cast<double>(messages.size()) * 1000.0;
  std::printf(
      "chat: %zu messages, %zu display lines kept; %.4f ms a message wrapped (target < "
      "0.2), %.1fx the unwrapped append\n",
      messages.size(), lines, perLine, wrapped / plain);

  std::vector<qv::PlayerRowKey> players = Players(random);
  double sorted = 0;
  double names = 0;
  const int sorts = rounds * 200;
  for (int r = 0; r < sorts; ++r) {
    std::vector<qv::PlayerRowKey> rows = players;
    const qv::ListSortState state{r % 4, r % 2};
    auto start = Clock::now();
    std::stable_sort(rows.begin(), rows.end(),
                     [&](const qv::PlayerRowKey& a, const qv::PlayerRowKey& b) {
                       return qv::ComparePlayerRows(a, b, state) < 0;
                     });
    sorted += Seconds(start);
    std::vector<std::string> plainNames;
    for (const auto& p : players)
      plainNames.push_back(p.name);
    start = Clock::now();
    std::stable_sort(plainNames.begin(), plainNames.end());
    names += Seconds(start);
  }
  std::printf("players: 128 rows; %.4f ms a re-sort (target < 5), %.1fx sorting the names\n",
              sorted / sorts * 1000.0, sorted / names);
  return 0;
}
