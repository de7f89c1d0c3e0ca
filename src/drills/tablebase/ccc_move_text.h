// The rules core's move texts beside the coordinate form of CccMoveText:
// the fixed-width long form of the game files, standard notation and the
// dotted form. The texts that depend on the position take the position the
// move is made from.
#pragma once

#include <string>

#include "drills/tablebase/ccc_position.h"

namespace qv::tb {

// Eight characters: piece letter (blank for a pawn), from, "-" or "x", to,
// then the promotion letter and the check mark, or the check mark and a
// blank: " e2-e4  ", "Ng1xf3+ ", " e7-e8Q+". Castling " 0-0-0" or "  0-0 "
// followed by the same two characters; the null move "X00X00XX".
std::string CccMoveLongText(CccMove move, const CccPosition& position);
// "Nbd7", "exd6", "e8Q+", "0-0"; the null move "...".
std::string CccMoveSan(CccMove move, const CccPosition& position);
// " e2.e4 ", " e1:g1 ", " d5%e6 ", " e7.e8q"; the null move "X00X00X".
std::string CccMoveDotText(CccMove move);

}  // namespace qv::tb
