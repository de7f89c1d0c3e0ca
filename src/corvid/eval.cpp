#include "corvid/eval.h"

#include <algorithm>
#include <cstdlib>

namespace corvid {

namespace {

const int kMgBase[6] = {85, 325, 335, 490, 975, 0};
const int kEgBase[6] = {115, 300, 320, 530, 960, 0};
const int kPhaseWeight[6] = {0, 1, 1, 2, 4, 0};

const Bitboard kFileA = 0x0101010101010101ULL;
const Bitboard kCentreSquares = Bit(27) | Bit(28) | Bit(35) | Bit(36);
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

int CentreDistance(int sq) {
  int f = FileOf(sq), r = RankOf(sq);
  int df = f < 4 ? 3 - f : f - 4;
  int dr = r < 4 ? 3 - r : r - 4;
  return std::max(df, dr);  // 0 in the centre .. 3 on the edge
}

int Distance(int a, int b) {
  return std::max(std::abs(FileOf(a) - FileOf(b)), std::abs(RankOf(a) - RankOf(b)));
}

// King placement in the middle game, from White's side (a1 = index 0).
const int kKingMg[64] = {20,  30,  10,  -5,  0,   -5,  30,  20,  10,  10,  -5,  -15, -15,
                         -5,  10,  10,  -15, -20, -25, -30, -30, -25, -20, -15, -30, -35,
                         -40, -50, -50, -40, -35, -30, -40, -45, -50, -60, -60, -50, -45,
                         -40, -50, -55, -60, -70, -70, -60, -55, -50, -60, -60, -70, -80,
                         -80, -70, -60, -60, -60, -60, -70, -80, -80, -70, -60, -60};

const int kPassedMg[8] = {0, 5, 8, 14, 25, 45, 75, 0};
const int kPassedEg[8] = {0, 10, 15, 30, 55, 90, 140, 0};
const int kShieldMissing = 14;

uint64_t Mix(uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

}  // namespace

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

void Evaluator::Configure(const Params& p, int ownColor, uint64_t noiseSeed) {
  for (int c = 0; c < 2; ++c) {
    int who = c == ownColor ? 0 : 1;
    for (int t = 0; t < 5; ++t) {
      mgValue_[c][t] = kMgBase[t] * p.pieceValue[who][t] / 100;
      egValue_[c][t] = kEgBase[t] * p.pieceValue[who][t] / 100;
    }
    mgValue_[c][kKing] = egValue_[c][kKing] = 0;
    for (int t = 0; t < kTermCount; ++t)
      weight_[c][t] = p.weight[who][t];
    // An attacker cares more about the danger to the opposing king and about the
    // activity of its own pieces, and less about its own king; a defender the reverse.
    int a = std::clamp(p.attack, -100, 100);
    kingDangerScale_[c] = who == 0 ? 100 - a / 2 : 100 + a / 2;
    mobilityScale_[c] = who == 0 ? 100 + a / 4 : 100;
  }
  noise_ = std::clamp(p.randomness, 0, 100) * 30 / 100;
  seed_ = noiseSeed;
}

int Evaluator::SideScore(const Position& pos, int c, int& mgOut, int& egOut) const {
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
    int rel = c == kWhite ? RankOf(sq) : 7 - RankOf(sq);
    material[0] += mgValue_[c][kPawn];
    material[1] += egValue_[c][kPawn];
    if ((f == 3 || f == 4) && (rel == 3 || rel == 4)) centre[0] += 18;
    if ((f == 2 || f == 5) && (rel == 3 || rel == 4)) centre[0] += 6;
    centre[0] += (f >= 2 && f <= 5) ? rel * 2 : 0;
    bool isolated = (ownPawns & AdjacentFiles(f)) == 0;
    bool doubled = (ForwardFile(c, sq) & ownPawns) != 0;
    if (isolated) {
      weak[0] += 12;
      weak[1] += 16;
    }
    if (doubled) {
      weak[0] += 10;
      weak[1] += 20;
    }
    // Backward: no own pawn beside or behind it, and the stop square is hit by an enemy pawn.
    int stop = sq + (c == kWhite ? 8 : -8);
    if (!isolated && stop >= 0 && stop < 64) {
      Bitboard support = AdjacentFiles(f) & ~PassedMask(c, stop) & ~ForwardFile(c, sq);
      if (!(support & ownPawns) && (PawnAttacks(c, stop) & theirPawns)) {
        weak[0] += 8;
        weak[1] += 8;
      }
    }
    if (!(PassedMask(c, sq) & theirPawns) && !doubled) {
      int mg = kPassedMg[rel], eg = kPassedEg[rel];
      if (stop >= 0 && stop < 64 && pos.PieceOn(stop) == kNoPiece) eg += rel * 4;
      if (ownPawnAttacks & Bit(sq)) {
        mg += rel * 2;
        eg += rel * 3;
      }
      // King proximity in the ending.
      if (stop >= 0 && stop < 64)
        eg += (Distance(enemyKing, stop) * 5 - Distance(pos.KingSquare(c), stop) * 2) * rel / 3;
      passed[0] += mg;
      passed[1] += eg;
    }
  }

  // Pieces.
  Bitboard safe = ~own & ~theirPawnAttacks;
  for (int type = kKnight; type <= kQueen; ++type) {
    for (Bitboard b = pos.Pieces(c, type); b;) {
      int sq = PopLsb(b);
      material[0] += mgValue_[c][type];
      material[1] += egValue_[c][type];
      Bitboard att = PieceAttacks(type, sq, occ);
      int n = PopCount(att & safe);
      int cd = CentreDistance(sq);
      centreHits |= att & kCentreSquares;
      switch (type) {
        case kKnight:
          mobility[0] += 4 * (n - 4);
          mobility[1] += 4 * (n - 4);
          centre[0] += (3 - cd) * 9 - 10;
          centre[1] += (3 - cd) * 8 - 8;
          if ((ownPawnAttacks & Bit(sq)) &&
              !(PassedMask(c, sq) & AdjacentFiles(FileOf(sq)) & theirPawns & ~FileMask(FileOf(sq))))
            centre[0] += 12;  // outpost
          break;
        case kBishop:
          mobility[0] += 5 * (n - 6);
          mobility[1] += 5 * (n - 6);
          centre[0] += (3 - cd) * 4;
          centre[1] += (3 - cd) * 4;
          break;
        case kRook: {
          mobility[0] += 2 * (n - 6);
          mobility[1] += 4 * (n - 6);
          Bitboard file = FileMask(FileOf(sq));
          if (!(file & ownPawns)) {
            int bonus = (file & theirPawns) ? 12 : 25;
            mobility[0] += bonus;
            mobility[1] += bonus / 2;
          }
          int rel = c == kWhite ? RankOf(sq) : 7 - RankOf(sq);
          if (rel == 6) {
            centre[0] += 10;
            centre[1] += 20;
          }
          break;
        }
        default:
          mobility[0] += 1 * (n - 12);
          mobility[1] += 2 * (n - 12);
          centre[1] += (3 - cd) * 4;
          break;
      }
      Bitboard hits = att & enemyZone;
      if (hits) {
        ++attackers;
        kingAttack += (type == kQueen ? 5 : type == kRook ? 3 : 2) * PopCount(hits);
      }
    }
  }
  if (PopCount(pos.Pieces(c, kBishop)) >= 2) {
    material[0] += 30;
    material[1] += 50;
  }
  centre[0] += PopCount(centreHits) * 5;
  centre[0] += PopCount(ownPawnAttacks & kWideCentre) * 2;

  // Own king: placement and shelter (the danger from the enemy attack is scored by the enemy's
  // pass).
  int ksq = pos.KingSquare(c);
  int kingMg = 0, kingEg = 0;
  int idx = c == kWhite ? ksq : (7 - RankOf(ksq)) * 8 + FileOf(ksq);
  kingMg += kKingMg[idx];
  kingEg += (3 - CentreDistance(ksq)) * 12 - 12;
  int kf = FileOf(ksq);
  for (int f = std::max(0, kf - 1); f <= std::min(7, kf + 1); ++f) {
    Bitboard filePawns = FileMask(f) & ownPawns;
    Bitboard front = filePawns & ForwardFile(c, ksq - kf + f);
    if (!front) {
      kingMg -= kShieldMissing;
      if (!(FileMask(f) & theirPawns)) kingMg -= 10;  // open file next to the king
    } else {
      int p = c == kWhite ? Lsb(front) : Msb(front);
      int dist = std::abs(RankOf(p) - RankOf(ksq));
      if (dist > 2) kingMg -= kShieldMissing / 2;
    }
  }

  // Danger we pose to the opposing king: grows with the square of the attack.
  int danger = 0;
  if (attackers >= 2 && pos.Pieces(c, kQueen))
    danger = kingAttack * kingAttack / 4;
  else if (attackers >= 2)
    danger = kingAttack * kingAttack / 8;
  danger = std::min(danger, 500);

  const int* w = weight_[c];
  // King shelter is scored under our own king safety weight; the attack on their
  // king counts against their king safety weight, scaled by the attacker/defender bias.
  int ownSafety = kingMg * w[kKingSafety] / 100 * kingDangerScale_[c] / 100;
  int enemySafety = danger * weight_[them][kKingSafety] / 100 * kingDangerScale_[them] / 100;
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
  phase = std::min(phase, 24);
  int mg[2], eg[2];
  SideScore(pos, kWhite, mg[0], eg[0]);
  SideScore(pos, kBlack, mg[1], eg[1]);
  int mgScore = mg[0] - mg[1];
  int egScore = eg[0] - eg[1];
  int score = (mgScore * phase + egScore * (24 - phase)) / 24;

  // Drawish material: the stronger side without pawns and with little extra.
  int strong = score > 0 ? kWhite : kBlack;
  if (!pos.Pieces(strong, kPawn)) {
    int extra = 0;
    for (int t = kKnight; t <= kQueen; ++t)
      extra += (PopCount(pos.Pieces(strong, t)) - PopCount(pos.Pieces(strong ^ 1, t))) * kMgBase[t];
    int minors = PopCount(pos.Pieces(strong, kKnight) | pos.Pieces(strong, kBishop));
    bool onlyMinor = !pos.Pieces(strong, kRook) && !pos.Pieces(strong, kQueen) && minors <= 1;
    if (onlyMinor)
      score /= 16;
    else if (extra < 400)
      score /= 4;
  }
  if (noise_) {
    uint64_t h = Mix(pos.Key() ^ seed_);
    score += int(h % uint64_t(2 * noise_ + 1)) - noise_;
  }
  score = std::clamp(score, -8000, 8000);
  return (pos.SideToMove() == kWhite ? score : -score) + 10;
}

}  // namespace corvid
