// The client's side of the competition lists: 1,000 tournaments and 1,000
// ladders read from the host's reply text, merged into the client's list
// and filled into the Tournaments and Ladders pages (offscreen), the median
// of 21 rounds each. The peer is a plain fill of the same 1,000 rows' texts
// into a bare list view, which shows what the reading, merging, ordering
// and the rows' own texts add. Target: each fill under 20 ms.
#include <QApplication>
#include <QTreeWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "competition/ui/ladder_pages.h"
#include "competition/ui/tournament_pages.h"

namespace {

constexpr int kRows = 1000;
constexpr int kRounds = 21;
constexpr std::int64_t kNow = 1'700'000'000;

// Sorting puts the middle of the 21 timings at index 10, with ten on either side, so a slow first
// round can't shift the result. An even kRounds would give the upper of the two middle values.
double MedianMs(const std::function<void()>& run) {
  std::vector<double> ms;
  for (int i = 0; i < kRounds; ++i) {
    const auto start = std::chrono::steady_clock::now();
    run();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count());
  }
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

// A header of time, 0 and row count, then 18 fields a row, each closed by '#'. Only the (i +
// round) % 8 field depends on the round, so consecutive replies differ in every row and a merge
// never meets the text it has just taken. Row 0 of round 0 starts
// "1#1#host0#0#0#0#1#1#0#1200#1699951500#".
std::string TournamentsReply(int round) {
  std::string r = std::to_string(kNow) + "#0#" + std::to_string(kRows) + "#";
  for (int i = 0; i < kRows; ++i) {
    const int status = i % 4;
    r += std::to_string(i + 1) + "#" + (i % 7 == 0 ? "1" : "0") + "#host" + std::to_string(i) +
         "#" + std::to_string(status) + "#0#" + std::to_string(i % 2) + "#" +
         std::to_string(i % 3 == 0) + "#" + std::to_string(1 + i % 15) + "#0#" +
         std::to_string(1200 + i % 500) + "#" + std::to_string(kNow + (i - 500) * 97) +
         "#1000#1400#8#" + std::to_string((i + round) % 8) + "#" + std::to_string(i % 5 == 0) +
         "#0#note#";
  }
  return r;
}

// Here the field that moves with the round is (i + round) % 40. The last two times straddle kNow
// at different rows, 300 and 600, so the list mixes rows with both, one or neither in the past.
std::string LaddersReply(int round) {
  std::string r = std::to_string(kNow) + "#0#" + std::to_string(kRows) + "#";
  for (int i = 0; i < kRows; ++i)
    r += std::to_string(i + 1) + "#" + std::to_string(i % 9 == 0) + "#host" + std::to_string(i) +
         "#" + std::to_string((i + round) % 40) + "#" + std::to_string(1200 + i % 500) + "#" +
         std::to_string(kNow - 86400) + "#" + std::to_string(kNow + (i - 300) * 3600) + "#" +
         std::to_string(kNow + (i - 600) * 600) + "#" + std::to_string(i % 4) + "#" +
         std::to_string(i % 3 == 0) + "#";
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  // Has to come before QApplication, which picks its platform when constructed; the final 0 keeps
  // a value already set in the environment.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  // The clock is pinned to the time the replies carry, so a row's times stand equally far from now
  // on every run.
  qv::TheTournamentWebRequests().now = [] { return kNow; };
  qv::TheTournamentWebRequests().loggedIn = [] { return true; };
  qv::TheLadderWebRequests().now = [] { return kNow; };
  qv::TheLadderWebRequests().loggedIn = [] { return true; };

  qv::TournamentsPage tournaments(nullptr);
  qv::LaddersPage ladders(nullptr);
  std::vector<std::string> tournamentReplies, ladderReplies;
  // Built ahead so that composing the text stays out of the timings.
  for (int i = 0; i < kRounds + 1; ++i) {
    tournamentReplies.push_back(TournamentsReply(i));
    ladderReplies.push_back(LaddersReply(i));
  }
  int round = 0;
  const double tournamentMs = MedianMs([&] {
    qv::TakeTournamentsReply(tournamentReplies[static_cast<std::size_t>(round++ % kRounds)]);
  });
  round = 0;
  const double ladderMs =
      MedianMs([&] { ladders.Fill(ladderReplies[static_cast<std::size_t>(round++ % kRounds)]); });
  QTreeWidget bare;
  bare.setColumnCount(5);
  const double peerMs = MedianMs([&] {
    bare.clear();
    for (int i = 0; i < kRows; ++i) {
      // The constructor appends the item to the tree, which then owns it; the next round's clear()
      // deletes it, inside the timed part.
      auto* item = new QTreeWidgetItem(&bare);
      for (int c = 0; c < 5; ++c)
        item->setText(c, QStringLiteral(" host%1 (%2)").arg(i).arg(c));
    }
  });
  // Exact equality after 21 rounds also catches a merge that appends rows instead of replacing
  // them.
  const bool filled = tournaments.List()->topLevelItemCount() == kRows &&
                      ladders.List()->topLevelItemCount() == kRows;
  std::printf("tournaments: read, merge and fill of %d rows: %.2f ms (%.2f x a bare fill)\n", kRows,
              tournamentMs, tournamentMs / peerMs);
  std::printf("ladders: read, merge and fill of %d rows: %.2f ms (%.2f x a bare fill)\n", kRows,
              ladderMs, ladderMs / peerMs);
  std::printf("bare fill of %d rows: %.2f ms\n", kRows, peerMs);
  const bool met = filled && tournamentMs < 20.0 && ladderMs < 20.0;
  std::printf("target (each fill under 20 ms, every row shown): %s\n", met ? "met" : "not met");
  // Only a wrong row count fails the run; a missed time target is just printed.
  return filled ? 0 : 1;
}
