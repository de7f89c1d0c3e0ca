// A tournament file (".QVT" or a pre-defined tournament's "%d.dat") as it lies
// on disk: any bytes, any length. A file that is taken must hold together and
// write back byte for byte in its fixed part.
#include <vector>

#include "fuzz_entry.h"
#include "tournaments/standings.h"
#include "tournaments/tournament_file.h"
#include "tournaments/tournament_reports.h"

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  qv::Tournament t;
  std::vector<std::uint8_t> game;
  const std::span<const std::uint8_t> image(data, size);
  const int refused = qv::DecodeTournamentFile(image, t, game);
  FuzzCheck(refused == 0 || refused == 307 || refused == 308);
  if (refused != 0) {
    FuzzCheck(t.players.empty() && t.pairings.empty());
    return 0;
  }
  FuzzCheck(qv::IsConsistentTournament(t));
  const std::vector<std::uint8_t> again = qv::EncodeTournamentFile(t, "", game);
  FuzzCheck(again.size() == size);
  // Everything the reports read stays inside the arrays.
  qv::UpdateStandings(t, true);
  (void)qv::TournamentReportText(t);
  return 0;
}
