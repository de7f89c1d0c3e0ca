// Opens the Player Statistics window over a statistics file as the program
// does (the charts of every filter, the openings and opponents lists) and
// shows the games list once; prints the milliseconds it took.
//   player_stats <file.ppts>            (write one with tools/make_ppts)
#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>

#include "mentor/postgame/ui/player_statistics_window.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: player_stats <file.ppts>\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QElapsedTimer clock;
  clock.start();
  qv::PlayerStatisticsDialog dialog(nullptr, argv[1]);
  dialog.SelectPage(qv::kPageGamesList);
  const qint64 ms = clock.elapsed();
  std::printf("%zu games, %lld ms\n", dialog.Records().size(), static_cast<long long>(ms));
  return 0;
}
