/*
 * Scores a chess position for the side to move by blending a middlegame and an endgame score.
 * Evaluate relies on what Configure stored: per-colour piece values, term weights and scales made
 * from weights_ and the Params percentages. It runs SideScore once for each colour, takes Black's
 * result from White's, blends the two by the material left, shrinks drawish scores, adds the
 * optional noise and turns the sign for Black. The pawn terms use masks that are built once at
 * start-up.
 */
#include "corvid/eval.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>

namespace corvid {

namespace {

// Nominal piece values for judging drawish material, apart from the tuned ones.
const int kMgBase[6] = {85, 325, 335, 490, 975, 0};
// The full starting set adds up to 24: eight minor pieces at 1, four rooks at 2 and two queens at
// 4. Evaluate uses that 24 as its pure middlegame.
const int kPhaseWeight[6] = {0, 1, 1, 2, 4, 0};

const Bitboard kFileA = 0x0101010101010101ULL;
const Bitboard kDarkSquares = 0xAA55AA55AA55AA55ULL;
const Bitboard kCentreSquares = Bit(27) | Bit(28) | Bit(35) | Bit(36);
// Files c to f on ranks 3 to 6.
const Bitboard kWideCentre = 0x00003C3C3C3C0000ULL;

Bitboard FileMask(int f) {
  return kFileA << f;
}
Bitboard AdjacentFiles(int f) {
  return (f > 0 ? FileMask(f - 1) : 0) | (f < 7 ? FileMask(f + 1) : 0);
}
// Squares in front of sq (from c's point of view) on the same file.
Bitboard ComputeForwardFile(int c, int sq) {
  Bitboard f = FileMask(FileOf(sq));
  int r = RankOf(sq);
  // The end ranks are handled apart because shifting a 64-bit value by 64 is undefined. For White
  // on e2 (rank index 1) the shift is 16, which leaves ranks 3 to 8; for Black there it is 56 to
  // the right, which leaves rank 1.
  Bitboard ahead = c == kWhite ? (r == 7 ? 0 : ~Bitboard{0} << (8 * (r + 1)))
                               : (r == 0 ? 0 : ~Bitboard{0} >> (8 * (8 - r)));
  return f & ahead;
}

struct Masks {
  Bitboard forward[2][64];
  Bitboard passed[2][64];
  Masks() {
    for (int c = 0; c < 2; ++c)
      for (int sq = 0; sq < 64; ++sq) {
        forward[c][sq] = ComputeForwardFile(c, sq);
        Bitboard span = forward[c][sq];
        // The neighbouring squares share sq's rank, so the span starts one rank ahead on all three
        // files. The file checks stop an edge square from wrapping onto another rank.
        if (FileOf(sq) > 0) span |= ComputeForwardFile(c, sq - 1);
        if (FileOf(sq) < 7) span |= ComputeForwardFile(c, sq + 1);
        passed[c][sq] = span;
      }
  }
};
const Masks gMasks;

inline Bitboard ForwardFile(int c, int sq) {
  return gMasks.forward[c][sq];
}
inline Bitboard PassedMask(int c, int sq) {
  return gMasks.passed[c][sq];
}

// Counts king steps to the nearest of the four centre squares, taking the larger of the file and
// rank gaps: b4 has gaps 2 and 0 and gives 2.
int CentreDistance(int sq) {
  int f = FileOf(sq), r = RankOf(sq);
  int df = f < 4 ? 3 - f : f - 4;
  int dr = r < 4 ? 3 - r : r - 4;
  return std::max(df, dr);  // 0 in the centre .. 3 on the edge
}

int Distance(int a, int b) {
  return std::max(std::abs(FileOf(a) - FileOf(b)), std::abs(RankOf(a) - RankOf(b)));
}

// Scrambles a key so that positions differing in a single bit get unrelated noise. It depends on
// its argument alone, so the same key gives the same result.
uint64_t Mix(uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

}  // namespace

// Gives a weight's printable name, with a position in brackets when its run is longer than one,
// such as "knight_mobility_mg[3]". An index out of range gives an empty string. The pointer stays
// valid because the names live in a static array.
const char* WeightName(int index) {
  struct Run {
    int first, length;
    const char* name;
  };
  static const Run kRuns[] = {
      {kWMaterialMg, 5, "material_mg"},
      {kWMaterialEg, 5, "material_eg"},
      {kWBishopPairMg, 1, "bishop_pair_mg"},
      {kWBishopPairEg, 1, "bishop_pair_eg"},
      {kWPawnCentre, 1, "pawn_centre"},
      {kWPawnNearCentre, 1, "pawn_near_centre"},
      {kWPawnAdvance, 1, "pawn_advance"},
      {kWIsolatedMg, 1, "isolated_mg"},
      {kWIsolatedEg, 1, "isolated_eg"},
      {kWDoubledMg, 1, "doubled_mg"},
      {kWDoubledEg, 1, "doubled_eg"},
      {kWBackwardMg, 1, "backward_mg"},
      {kWBackwardEg, 1, "backward_eg"},
      {kWConnectedMg, 8, "connected_mg"},
      {kWConnectedEg, 8, "connected_eg"},
      {kWPassedMg, 8, "passed_mg"},
      {kWPassedEg, 8, "passed_eg"},
      {kWPassedFreeEg, 1, "passed_free_eg"},
      {kWPassedSupportedMg, 1, "passed_supported_mg"},
      {kWPassedSupportedEg, 1, "passed_supported_eg"},
      {kWPassedEnemyKing, 1, "passed_enemy_king"},
      {kWPassedOwnKing, 1, "passed_own_king"},
      {kWKnightMobilityMg, 9, "knight_mobility_mg"},
      {kWKnightMobilityEg, 9, "knight_mobility_eg"},
      {kWKnightCentreMg, 1, "knight_centre_mg"},
      {kWKnightRimMg, 1, "knight_rim_mg"},
      {kWKnightCentreEg, 1, "knight_centre_eg"},
      {kWKnightRimEg, 1, "knight_rim_eg"},
      {kWKnightOutpost, 1, "knight_outpost"},
      {kWBishopMobilityMg, 14, "bishop_mobility_mg"},
      {kWBishopMobilityEg, 14, "bishop_mobility_eg"},
      {kWBishopCentreMg, 1, "bishop_centre_mg"},
      {kWBishopCentreEg, 1, "bishop_centre_eg"},
      {kWRookMobilityMg, 15, "rook_mobility_mg"},
      {kWRookMobilityEg, 15, "rook_mobility_eg"},
      {kWRookOpenMg, 1, "rook_open_mg"},
      {kWRookOpenEg, 1, "rook_open_eg"},
      {kWRookHalfOpenMg, 1, "rook_half_open_mg"},
      {kWRookHalfOpenEg, 1, "rook_half_open_eg"},
      {kWRookSeventhMg, 1, "rook_seventh_mg"},
      {kWRookSeventhEg, 1, "rook_seventh_eg"},
      {kWQueenMobilityMg, 28, "queen_mobility_mg"},
      {kWQueenMobilityEg, 28, "queen_mobility_eg"},
      {kWQueenCentreEg, 1, "queen_centre_eg"},
      {kWCentreControl, 1, "centre_control"},
      {kWWideCentre, 1, "wide_centre"},
      {kWKingMg, 64, "king_mg"},
      {kWKingCentreEg, 1, "king_centre_eg"},
      {kWKingRimEg, 1, "king_rim_eg"},
      {kWShieldMissing, 1, "shield_missing"},
      {kWShieldFar, 1, "shield_far"},
      {kWKingOpenFile, 1, "king_open_file"},
      {kWAttackMinor, 1, "attack_minor"},
      {kWAttackRook, 1, "attack_rook"},
      {kWAttackQueen, 1, "attack_queen"},
      {kWSafeCheckKnight, 1, "safe_check_knight"},
      {kWSafeCheckBishop, 1, "safe_check_bishop"},
      {kWSafeCheckRook, 1, "safe_check_rook"},
      {kWSafeCheckQueen, 1, "safe_check_queen"},
      {kWDangerWithQueen, 1, "danger_with_queen"},
      {kWDangerNoQueen, 1, "danger_no_queen"},
      {kWDangerCap, 1, "danger_cap"},
      {kWThreatPawnMg, 1, "threat_pawn_mg"},
      {kWThreatPawnEg, 1, "threat_pawn_eg"},
      {kWThreatMinorMg, 1, "threat_minor_mg"},
      {kWThreatMinorEg, 1, "threat_minor_eg"},
      {kWThreatRookMg, 1, "threat_rook_mg"},
      {kWThreatRookEg, 1, "threat_rook_eg"},
      {kWTempo, 1, "tempo"},
  };
  // Built on the first call and kept. Each run has to lie inside kWeightCount, since its entries
  // are written without a check.
  static const std::array<std::string, kWeightCount> kNames = [] {
    std::array<std::string, kWeightCount> names;
    for (const Run& run : kRuns)
      for (int i = 0; i < run.length; ++i)
        names[run.first + i] =
            run.length == 1 ? run.name : std::string(run.name) + "[" + std::to_string(i) + "]";
    return names;
  }();
  return index >= 0 && index < kWeightCount ? kNames[index].c_str() : "";
}

// Percentages go back to 100, which leaves the tuned values as they are; contempt, attack and
// randomness at 0 add no bias.
void Params::Reset() {
  for (auto& side : pieceValue)
    for (int& v : side)
      v = 100;
  for (auto& side : weight)
    for (int& v : side)
      v = 100;
  contempt = 0;
  strength = 100;
  attack = 0;
  randomness = 0;
  selectivity = 6;
  maxDepth = 99;
}

// The first index of the Params tables is 0 for ownColor and 1 for the opponent, and is turned
// here into real colours. Material is cached from weights_, so a change to those entries takes
// effect only after another call, while SideScore reads the other weights directly.
void Evaluator::Configure(const Params& p, int ownColor, uint64_t noiseSeed) {
  const int* W = weights_;
  for (int c = 0; c < 2; ++c) {
    int who = c == ownColor ? 0 : 1;
    for (int t = 0; t < 5; ++t) {
      mgValue_[c][t] = W[kWMaterialMg + t] * p.pieceValue[who][t] / 100;
      egValue_[c][t] = W[kWMaterialEg + t] * p.pieceValue[who][t] / 100;
    }
    mgValue_[c][kKing] = egValue_[c][kKing] = 0;
    for (int t = 0; t < kTermCount; ++t)
      weight_[c][t] = p.weight[who][t];
    // An attacker cares more about the danger to the opposing king and about the
    // activity of its own pieces, and less about its own king; a defender the reverse.
    int a = std::clamp(p.attack, -100, 100);
    // With attack 40 our own shelter counts 80 percent, the danger to the opposing king 120 and
    // our mobility 110. With attack -100 these become 150, 50 and 75.
    kingDangerScale_[c] = who == 0 ? 100 - a / 2 : 100 + a / 2;
    mobilityScale_[c] = who == 0 ? 100 + a / 4 : 100;
  }
  // At most 30 points either way: randomness 50 gives 15, and values below 4 round down to 0,
  // which turns the noise off.
  noise_ = std::clamp(p.randomness, 0, 100) * 30 / 100;
  seed_ = noiseSeed;
}

// Scores colour c alone, from its own point of view, into mgOut and egOut; the return value is
// always 0 and carries nothing. The danger c poses to the other king is credited here, so the
// caller needs both colours' results to get a balanced score.
int Evaluator::SideScore(const Position& pos, int c, int& mgOut, int& egOut) const {
  const int* W = weights_;
  int them = c ^ 1;
  Bitboard occ = pos.AllOccupied();
  Bitboard own = pos.Occupied(c);
  Bitboard ownPawns = pos.Pieces(c, kPawn);
  Bitboard theirPawns = pos.Pieces(them, kPawn);
  Bitboard theirPawnAttacks = 0;
  for (Bitboard b = theirPawns; b;)
    theirPawnAttacks |= PawnAttacks(them, PopLsb(b));
  Bitboard ownPawnAttacks = 0;
  for (Bitboard b = ownPawns; b;)
    ownPawnAttacks |= PawnAttacks(c, PopLsb(b));

  int material[2] = {0, 0};  // mg, eg
  int centre[2] = {0, 0}, mobility[2] = {0, 0}, passed[2] = {0, 0}, weak[2] = {0, 0};
  int kingAttack = 0;  // our pressure on the opposing king zone
  int attackers = 0;
  int enemyKing = pos.KingSquare(them);
  Bitboard enemyZone = KingAttacks(enemyKing) | Bit(enemyKing);
  Bitboard centreHits = ownPawnAttacks & kCentreSquares;

  // Pawns: placement, structure, passers.
  for (Bitboard b = ownPawns; b;) {
    int sq = PopLsb(b);
    int f = FileOf(sq);
    // Rank counted from c's own side, 0 to 7, so that one set of tables serves both colours.
    int rel = c == kWhite ? RankOf(sq) : 7 - RankOf(sq);
    material[0] += mgValue_[c][kPawn];
    material[1] += egValue_[c][kPawn];
    if ((f == 3 || f == 4) && (rel == 3 || rel == 4)) centre[0] += W[kWPawnCentre];
    if ((f == 2 || f == 5) && (rel == 3 || rel == 4)) centre[0] += W[kWPawnNearCentre];
    centre[0] += (f >= 2 && f <= 5) ? rel * W[kWPawnAdvance] : 0;
    bool isolated = (ownPawns & AdjacentFiles(f)) == 0;
    // Only a pawn with an own pawn ahead of it counts, so of two on a file the rear one is
    // penalised and the front one may still be passed.
    bool doubled = (ForwardFile(c, sq) & ownPawns) != 0;
    if (isolated) {
      weak[0] += W[kWIsolatedMg];
      weak[1] += W[kWIsolatedEg];
    }
    if (doubled) {
      weak[0] += W[kWDoubledMg];
      weak[1] += W[kWDoubledEg];
    }
    // Backward: no own pawn beside or behind it, and the stop square is hit by an enemy pawn.
    int stop = sq + (c == kWhite ? 8 : -8);
    // The support squares are the neighbouring files up to the stop square's rank: for a White
    // pawn on d4 these are files c and e, ranks 1 to 5. PawnAttacks is asked for c's own colour
    // from the stop square, because the squares it hits are just those from which enemy pawns
    // guard that square.
    if (!isolated && stop >= 0 && stop < 64) {
      Bitboard support = AdjacentFiles(f) & ~PassedMask(c, stop) & ~ForwardFile(c, sq);
      if (!(support & ownPawns) && (PawnAttacks(c, stop) & theirPawns)) {
        weak[0] += W[kWBackwardMg];
        weak[1] += W[kWBackwardEg];
      }
    }
    // Connected: guarded by a pawn or standing beside one, worth more the further
    // it has come (a bonus, so it takes away from the weaknesses).
    const Bitboard rank = Bitboard{0xFF} << (8 * RankOf(sq));
    if ((ownPawnAttacks & Bit(sq)) || (ownPawns & AdjacentFiles(f) & rank)) {
      // Being part of weak, the bonus is scaled by kPawnWeakness too, so a higher percentage
      // raises it along with the penalties.
      weak[0] -= W[kWConnectedMg + rel];
      weak[1] -= W[kWConnectedEg + rel];
    }
    if (!(PassedMask(c, sq) & theirPawns) && !doubled) {
      // Both values grow with rel. The king term is multiplied by rel and divided by 3, so it
      // counts in full on rel 3 and double on rel 6; it rises as the enemy king is further from
      // the stop square and falls as our own is.
      int mg = W[kWPassedMg + rel], eg = W[kWPassedEg + rel];
      if (stop >= 0 && stop < 64 && pos.PieceOn(stop) == kNoPiece) eg += rel * W[kWPassedFreeEg];
      if (ownPawnAttacks & Bit(sq)) {
        mg += rel * W[kWPassedSupportedMg];
        eg += rel * W[kWPassedSupportedEg];
      }
      // King proximity in the ending.
      if (stop >= 0 && stop < 64)
        eg += (Distance(enemyKing, stop) * W[kWPassedEnemyKing] -
               Distance(pos.KingSquare(c), stop) * W[kWPassedOwnKing]) *
              rel / 3;
      passed[0] += mg;
      passed[1] += eg;
    }
  }

  // Pieces.
  Bitboard safe = ~own & ~theirPawnAttacks;
  // Squares from which each kind of piece would check the enemy king and which
  // neither an enemy pawn nor that king guards: a check there cannot simply be taken.
  const Bitboard checkSafe = safe & ~KingAttacks(enemyKing);
  // Looks outward from the enemy king: a bishop placed on a square it would reach as a bishop
  // gives check from there. Rooks and knights work the same way, and a queen uses both line sets.
  const Bitboard bishopChecks = BishopAttacks(enemyKing, occ) & checkSafe;
  const Bitboard rookChecks = RookAttacks(enemyKing, occ) & checkSafe;
  const Bitboard knightChecks = KnightAttacks(enemyKing) & checkSafe;
  Bitboard minorAttacks = 0, rookAttacks = 0;
  for (int type = kKnight; type <= kQueen; ++type) {
    for (Bitboard b = pos.Pieces(c, type); b;) {
      int sq = PopLsb(b);
      material[0] += mgValue_[c][type];
      material[1] += egValue_[c][type];
      Bitboard att = PieceAttacks(type, sq, occ);
      // Squares held by own pieces or hit by enemy pawns do not count. The result indexes the
      // mobility tables directly, so each needs an entry for 0 up to the piece's largest reach: 8
      // for a knight, 13 for a bishop, 14 for a rook, 27 for a queen.
      int n = PopCount(att & safe);
      int cd = CentreDistance(sq);
      if (type == kKnight || type == kBishop) minorAttacks |= att;
      if (type == kRook) rookAttacks |= att;
      centreHits |= att & kCentreSquares;
      switch (type) {
        case kKnight:
          mobility[0] += W[kWKnightMobilityMg + n];
          mobility[1] += W[kWKnightMobilityEg + n];
          // The centre weight counts three times on a centre square and not at all on the edge.
          // The rim weight is added on every square, as the base of the scale.
          centre[0] += (3 - cd) * W[kWKnightCentreMg] + W[kWKnightRimMg];
          centre[1] += (3 - cd) * W[kWKnightCentreEg] + W[kWKnightRimEg];
          // An outpost is guarded by an own pawn and has no enemy pawn ahead on the neighbouring
          // files that could advance to attack it. An enemy pawn on the knight's own file does not
          // matter.
          if ((ownPawnAttacks & Bit(sq)) &&
              !(PassedMask(c, sq) & AdjacentFiles(FileOf(sq)) & theirPawns & ~FileMask(FileOf(sq))))
            centre[0] += W[kWKnightOutpost];
          break;
        case kBishop:
          mobility[0] += W[kWBishopMobilityMg + n];
          mobility[1] += W[kWBishopMobilityEg + n];
          centre[0] += (3 - cd) * W[kWBishopCentreMg];
          centre[1] += (3 - cd) * W[kWBishopCentreEg];
          break;
        case kRook: {
          mobility[0] += W[kWRookMobilityMg + n];
          mobility[1] += W[kWRookMobilityEg + n];
          Bitboard file = FileMask(FileOf(sq));
          // Without an own pawn the file is half open if an enemy pawn stands anywhere on it, and
          // open otherwise.
          if (!(file & ownPawns)) {
            bool halfOpen = (file & theirPawns) != 0;
            mobility[0] += halfOpen ? W[kWRookHalfOpenMg] : W[kWRookOpenMg];
            mobility[1] += halfOpen ? W[kWRookHalfOpenEg] : W[kWRookOpenEg];
          }
          int rel = c == kWhite ? RankOf(sq) : 7 - RankOf(sq);
          if (rel == 6) {
            centre[0] += W[kWRookSeventhMg];
            centre[1] += W[kWRookSeventhEg];
          }
          break;
        }
        default:
          mobility[0] += W[kWQueenMobilityMg + n];
          mobility[1] += W[kWQueenMobilityEg + n];
          centre[1] += (3 - cd) * W[kWQueenCentreEg];
          break;
      }
      // A piece counts once as an attacker but adds its weight for each zone square it hits: a
      // rook hitting two and a knight hitting one give two attackers and 2 * kWAttackRook +
      // kWAttackMinor.
      Bitboard hits = att & enemyZone;
      if (hits) {
        ++attackers;
        int perHit = type == kQueen  ? W[kWAttackQueen]
                     : type == kRook ? W[kWAttackRook]
                                     : W[kWAttackMinor];
        kingAttack += perHit * PopCount(hits);
      }
      // Counts the safe checking squares this piece can reach in one move. They raise kingAttack
      // but not attackers, so checks alone create no danger.
      switch (type) {
        case kKnight:
          kingAttack += W[kWSafeCheckKnight] * PopCount(att & knightChecks);
          break;
        case kBishop:
          kingAttack += W[kWSafeCheckBishop] * PopCount(att & bishopChecks);
          break;
        case kRook:
          kingAttack += W[kWSafeCheckRook] * PopCount(att & rookChecks);
          break;
        default:
          kingAttack += W[kWSafeCheckQueen] * PopCount(att & (bishopChecks | rookChecks));
          break;
      }
    }
  }
  if (PopCount(pos.Pieces(c, kBishop)) >= 2) {
    material[0] += W[kWBishopPairMg];
    material[1] += W[kWBishopPairEg];
  }
  // Threats: enemy pieces attacked by something worth less, which must move or
  // be guarded on their side's next move.
  Bitboard theirQueens = pos.Pieces(them, kQueen);
  Bitboard theirMajors = pos.Pieces(them, kRook) | theirQueens;
  Bitboard theirPieces = theirMajors | pos.Pieces(them, kKnight) | pos.Pieces(them, kBishop);
  // Counts the pieces under attack, not the attackers: a rook hit by two pawns counts once. A
  // queen hit by a pawn, a minor piece and a rook counts in all three sums.
  int byPawn = PopCount(ownPawnAttacks & theirPieces);
  int byMinor = PopCount(minorAttacks & theirMajors);
  int byRook = PopCount(rookAttacks & theirQueens);
  mobility[0] +=
      byPawn * W[kWThreatPawnMg] + byMinor * W[kWThreatMinorMg] + byRook * W[kWThreatRookMg];
  mobility[1] +=
      byPawn * W[kWThreatPawnEg] + byMinor * W[kWThreatMinorEg] + byRook * W[kWThreatRookEg];
  // centreHits is a union, so each of the four squares counts once however many pieces hit it.
  centre[0] += PopCount(centreHits) * W[kWCentreControl];
  centre[0] += PopCount(ownPawnAttacks & kWideCentre) * W[kWWideCentre];

  // Own king: placement and shelter (the danger from the enemy attack is scored by the enemy's
  // pass).
  int ksq = pos.KingSquare(c);
  int kingMg = 0, kingEg = 0;
  // The king table is laid out from White's side; Black's rank is mirrored and the file kept, so
  // g8 reads the entry of g1.
  int idx = c == kWhite ? ksq : (7 - RankOf(ksq)) * 8 + FileOf(ksq);
  kingMg += W[kWKingMg + idx];
  kingEg += (3 - CentreDistance(ksq)) * W[kWKingCentreEg] + W[kWKingRimEg];
  int kf = FileOf(ksq);
  for (int f = std::max(0, kf - 1); f <= std::min(7, kf + 1); ++f) {
    Bitboard filePawns = FileMask(f) & ownPawns;
    // ksq - kf + f is the square on the king's rank in file f, so only pawns ahead of the king can
    // shelter it.
    Bitboard front = filePawns & ForwardFile(c, ksq - kf + f);
    if (!front) {
      kingMg -= W[kWShieldMissing];
      if (!(FileMask(f) & theirPawns)) kingMg -= W[kWKingOpenFile];
    } else {
      // Picks the pawn nearest the king, since squares ahead of White have higher numbers and
      // those ahead of Black lower ones. With the king on g1, pawns on g2 and g3 are close enough
      // and one on g4 is far.
      int p = c == kWhite ? Lsb(front) : Msb(front);
      int dist = std::abs(RankOf(p) - RankOf(ksq));
      if (dist > 2) kingMg -= W[kWShieldFar];
    }
  }

  // Danger we pose to the opposing king: grows with the square of the attack.
  // (A fitted table may hold a negative unit; an attack that sums below zero is none.)
  int danger = 0;
  // One attacker alone is no danger. With a unit of 2, a kingAttack of 40 gives 1600 * 2 / 64 = 50
  // and one of 80 gives 200.
  if (attackers >= 2 && kingAttack > 0)
    danger = kingAttack * kingAttack *
             (pos.Pieces(c, kQueen) ? W[kWDangerWithQueen] : W[kWDangerNoQueen]) / 64;
  // The cap must not be negative, as std::clamp needs its lower bound to be no higher than the
  // upper one.
  danger = std::clamp(danger, 0, W[kWDangerCap]);

  const int* w = weight_[c];
  // King shelter is scored under our own king safety weight; the attack on their
  // king counts against their king safety weight, scaled by the attacker/defender bias.
  int ownSafety = kingMg * w[kKingSafety] / 100 * kingDangerScale_[c] / 100;
  int enemySafety = danger * weight_[them][kKingSafety] / 100 * kingDangerScale_[them] / 100;
  // Material is added unscaled because Configure has already applied its percentages. The other
  // terms are summed while still multiplied by theirs and divided by 100 together, which loses
  // less to rounding. King shelter and danger enter the middlegame score only.
  mgOut = material[0] +
          (centre[0] * w[kCentre] + mobility[0] * w[kMobility] * mobilityScale_[c] / 100 +
           passed[0] * w[kPassedPawns] - weak[0] * w[kPawnWeakness]) /
              100 +
          ownSafety + enemySafety;
  egOut = material[1] +
          (centre[1] * w[kCentre] + mobility[1] * w[kMobility] * mobilityScale_[c] / 100 +
           passed[1] * w[kPassedPawns] - weak[1] * w[kPawnWeakness]) /
              100 +
          kingEg;
  return 0;
}

int Evaluator::Evaluate(const Position& pos) const {
  int phase = 0;
  for (int c = 0; c < 2; ++c)
    for (int t = kKnight; t <= kQueen; ++t)
      phase += kPhaseWeight[t] * PopCount(pos.Pieces(c, t));
  // Promotions can lift the sum above 24, which would make the endgame share below negative.
  phase = std::min(phase, 24);
  int mg[2], eg[2];
  SideScore(pos, kWhite, mg[0], eg[0]);
  SideScore(pos, kBlack, mg[1], eg[1]);
  int mgScore = mg[0] - mg[1];
  int egScore = eg[0] - eg[1];
  // With a middlegame score of 60, an endgame score of 20 and phase 18 the result is (1080 + 120)
  // / 24 = 50.
  int score = (mgScore * phase + egScore * (24 - phase)) / 24;

  // Drawish material: the stronger side without pawns and with little extra.
  int strong = score > 0 ? kWhite : kBlack;
  if (!pos.Pieces(strong, kPawn)) {
    int extra = 0;
    for (int t = kKnight; t <= kQueen; ++t)
      extra += (PopCount(pos.Pieces(strong, t)) - PopCount(pos.Pieces(strong ^ 1, t))) * kMgBase[t];
    int minors = PopCount(pos.Pieces(strong, kKnight) | pos.Pieces(strong, kBishop));
    // A bare king or a king with one minor piece cannot force mate, so almost nothing of the score
    // is kept. Otherwise the lead must reach 400 nominal points: rook against bishop is 490 - 335
    // = 155 and is quartered, while a lone rook against a bare king keeps its score.
    bool onlyMinor = !pos.Pieces(strong, kRook) && !pos.Pieces(strong, kQueen) && minors <= 1;
    if (onlyMinor)
      score /= 16;
    else if (extra < 400)
      score /= 4;
  }
  // Bishops of opposite colours and nothing else but pawns: each bishop holds the
  // squares the other cannot reach, so the side with more pawns seldom wins.
  // (A bishop each and a phase of 2 leave no other piece.)
  if (phase == 2 && PopCount(pos.Pieces(kWhite, kBishop)) == 1 &&
      PopCount(pos.Pieces(kBlack, kBishop)) == 1 &&
      PopCount((pos.Pieces(kWhite, kBishop) | pos.Pieces(kBlack, kBishop)) & kDarkSquares) == 1)
    score /= 4;
  // The noise depends only on the position's key and the seed, so a position scored twice gets the
  // same value. With noise_ 15 the remainder runs from 0 to 30 and the shift from -15 to 15. It
  // comes after the drawish divisions and is not shrunk by them.
  if (noise_) {
    uint64_t h = Mix(pos.Key() ^ seed_);
    score += int(h % uint64_t(2 * noise_ + 1)) - noise_;
  }
  score = std::clamp(score, -8000, 8000);
  // Up to here the score is White's view. The tempo weight goes to whoever is to move and is added
  // after the clamp, so the result can pass 8000 by that amount.
  return (pos.SideToMove() == kWhite ? score : -score) + weights_[kWTempo];
}

}  // namespace corvid
