/*
 * Picks a pairer by kind: kSwiss gets SwissPairerInstance, any other value
 * RoundRobinPairerInstance.
 */
#include "tournaments/tournament_pairing.h"

namespace qv {

const TournamentPairer& RoundRobinPairerInstance();
const TournamentPairer& SwissPairerInstance();

const TournamentPairer& PairerFor(std::uint32_t kind) {
  return kind == kSwiss ? SwissPairerInstance() : RoundRobinPairerInstance();
}

}  // namespace qv
