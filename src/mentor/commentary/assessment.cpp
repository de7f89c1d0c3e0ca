#include "mentor/commentary/assessment.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "chess/notation.h"
#include "mentor/commentary/tactical_map.h"

namespace qv {

namespace {

constexpr std::array<int, 8> kCentreDistance = {3, 2, 1, 0, 0, 1, 2, 3};
constexpr std::array<int, 8> kPawnAdvance = {0, 0, 0, 2, 4, 8, 30, 0};
constexpr std::array<int, 8> kPassedAdvance = {0, 0, 10, 20, 40, 60, 70, 0};
constexpr std::array<int, 8> kPawnFileBonus = {0, 0, 2, 5, 6, 2, 0, 0};
constexpr std::array<int, 8> kAdvanceWeight = {0, 0, 0, 0, 1, 2, 4, 4};

std::size_t At(int index) {
  return static_cast<std::size_t>(index);
}

// Row counted from the colour's own back rank, 0..7.
int RowFromOwnSide(int square, int colour) {
  return colour == kWhite ? 7 - RowOf(square) : RowOf(square);
}

int CentreDistance(int square) {
  return kCentreDistance[At(RowOf(square))] + kCentreDistance[At(FileOf(square))];
}

bool IsPawnOf(const Board88& board, int square, int colour) {
  return OnBoard(square) && board[square] == (colour | kPawn);
}

// --- pawn structure ---

struct PawnFacts {
  int score = 0;
  std::vector<int> pawns;
  std::vector<int> passed;
  std::vector<int> isolated;
  std::vector<std::pair<int, int>> chains;  // protector, protected
};

PawnFacts ScorePawns(const Board88& board, int colour) {
  TacticalMap map;
  MarkPassedPawns(board, map);
  MarkIsolatedPawns(board, map);
  int perFile[8] = {};
  for (int square = 0; square < 128; ++square) {
    if (IsPawnOf(board, square, colour)) ++perFile[FileOf(square)];
  }
  const int forward = colour == kWhite ? -16 : 16;
  PawnFacts facts;
  for (int square = 0; square < 128; ++square) {
    if (!IsPawnOf(board, square, colour)) continue;
    facts.pawns.push_back(square);
    const int row = RowFromOwnSide(square, colour);
    const bool passed = map.Has(square, kMapPassed);
    const bool isolated = map.Has(square, kMapIsolated);
    int score = (passed ? kPassedAdvance : kPawnAdvance)[At(row)] +
                kPawnFileBonus[At(FileOf(square))] * (row + 2);
    if (IsPawnOf(board, square - 1, colour) || IsPawnOf(board, square + 1, colour))
      score += 6;
    else if (IsPawnOf(board, square - forward - 1, colour) ||
             IsPawnOf(board, square - forward + 1, colour))
      score += 3;
    for (int ahead : {square + forward - 1, square + forward + 1}) {
      if (IsPawnOf(board, ahead, colour)) {
        score += 3;
        facts.chains.emplace_back(square, ahead);
      }
    }
    const bool doubled = perFile[FileOf(square)] > 1;
    if (isolated)
      score -= doubled ? 68 : 20;
    else if (doubled)
      score -= 8;
    if (passed) facts.passed.push_back(square);
    if (isolated) facts.isolated.push_back(square);
    facts.score += score;
  }
  return facts;
}

void AppendSquare(std::string& out, int square) {
  out += static_cast<char>('a' + FileOf(square));
  out += static_cast<char>('8' - RowOf(square));
}

std::string PawnCommands(const Board88& board, int colour, const PawnFacts& facts) {
  const char side = colour == kWhite ? 'W' : 'B';
  std::string out;
  for (int pawn : facts.pawns) {
    out += "{G:";
    out += side;
    out += 'P';
    AppendSquare(out, pawn);
    out += '}';
  }
  const int forward = colour == kWhite ? -16 : 16;
  for (int pawn : facts.passed) {
    std::string run;
    for (int at = pawn + forward; OnBoard(at); at += forward)
      AppendSquare(run, at);
    if (!run.empty()) out += "{H:" + run + "}";
  }
  for (const auto& [from, to] : facts.chains) {
    out += "{A:";
    out += side;
    AppendSquare(out, from);
    AppendSquare(out, to);
    out += '}';
  }
  for (int pawn : facts.isolated) {
    std::string files;
    for (int file : {FileOf(pawn) - 1, FileOf(pawn) + 1}) {
      if (file < 0 || file > 7 || !IsFileEmpty(board, file)) continue;
      for (int row = 0; row < 8; ++row)
        AppendSquare(files, SquareOf(row, file));
    }
    if (!files.empty()) out += "{H:" + files + "}";
  }
  return out;
}

// --- activity ---

int SquareValue(int square, int colour, int m) {
  const int centre = std::max(
      0, 8 - 3 * (kCentreDistance[At(RowOf(square))] + kCentreDistance[At(FileOf(square))]));
  return centre + kAdvanceWeight[At(RowFromOwnSide(square, colour))] * 3 * (m + 8) / 32;
}

int ZoneValue(int square, int enemyKing) {
  if (!OnBoard(enemyKing)) return 0;
  return std::abs(FileOf(square) - FileOf(enemyKing)) <= 1 &&
                 std::abs(RowOf(square) - RowOf(enemyKing)) <= 1
             ? 1
             : 0;
}

void ScoreActivity(const Board88& board, int colour, int m, int& mobility, int& kingSafety) {
  mobility = 0;
  kingSafety = 0;
  const int enemyKing = board[colour == kWhite ? kBlackKingIndex : kWhiteKingIndex];
  for (int from = 0; from < 128; ++from) {
    if (!OnBoard(from) || board[from] == 0 || ColourOf(board[from]) != colour) continue;
    const int kind = KindOf(board[from]);
    if (kind == kKnight) {
      int sum = 0;
      for (int i = 1; i <= 8; ++i) {
        const int to = from + kKnightJump[At(i)];
        if (!OnBoard(to)) continue;
        sum += SquareValue(to, colour, m);
        kingSafety += 2 * ZoneValue(to, enemyKing);
      }
      mobility += std::max(0, sum / 2 - 3 * CentreDistance(from));
      continue;
    }
    if (kind != kQueen && kind != kRook && kind != kBishop) continue;
    const int first = kind == kBishop ? 5 : 1;
    const int last = kind == kRook ? 4 : 8;
    int sum = 0;
    for (int dir = first; dir <= last; ++dir) {
      const int step = kRayStep[At(dir)];
      const int rayKind = dir <= 4 ? kRook : kBishop;
      bool blocked = false;
      for (int at = from + step; OnBoard(at); at += step) {
        const int value = SquareValue(at, colour, m);
        sum += blocked ? value / 2 : value;
        const int zone = ZoneValue(at, enemyKing);
        kingSafety += blocked ? zone : 2 * zone;
        const int piece = board[at];
        if (piece == 0) continue;
        const int there = KindOf(piece);
        if (there == kPawn) break;
        if (there != kQueen && there != rayKind) blocked = true;
      }
    }
    mobility += kind == kQueen ? sum / 4 : sum;
  }
}

std::array<int, 6> Minus(const std::array<int, 6>& a, const std::array<int, 6>& b) {
  std::array<int, 6> out{};
  for (std::size_t k = 0; k < 6; ++k)
    out[k] = std::max(0, a[k] - b[k]);
  return out;
}

bool Empty(const std::array<int, 6>& counts) {
  for (int count : counts) {
    if (count != 0) return false;
  }
  return true;
}

int Value(const std::array<int, 6>& counts) {
  int value = 0;
  for (std::size_t k = 1; k < 6; ++k)
    value += counts[k] * kPieceValue[k];
  return value;
}

// --- wording ---

std::string Row(const AssessmentWords& words, int id, int key1, int key2) {
  return words.row ? words.row(id, key1, key2) : std::string();
}

// A row is data: its one "%s" takes the text, nothing else in it is read.
std::string Fill(std::string row, const std::string& text) {
  const std::size_t at = row.find("%s");
  if (at != std::string::npos) row.replace(at, 2, text);
  return row;
}

bool EndsWithPlaceholder(const std::string& row) {
  return row.size() >= 2 && row.compare(row.size() - 2, 2, "%s") == 0;
}

std::string Materials(const AssessmentWords& words, const std::array<int, 6>& counts, int key,
                      bool last) {
  if (words.materialList) return words.materialList(counts, key, last);
  static constexpr const char* kNames[6] = {"king", "queen", "rook", "bishop", "knight", "pawn"};
  std::string out;
  for (std::size_t k = 0; k < 6; ++k) {
    if (counts[k] == 0) continue;
    if (!out.empty()) out += ", ";
    out += std::to_string(counts[k]) + " " + kNames[k];
  }
  return out;
}

std::string Ordinal(const AssessmentWords& words, int n) {
  return words.ordinal ? words.ordinal(n) : std::to_string(n);
}

// A row filled with a material list; the list takes its last-item form when
// the row ends with it.
std::string MaterialSentence(const AssessmentWords& words, int id, int key1,
                             const std::array<int, 6>& counts) {
  std::string row = Row(words, id, key1, 1);
  if (EndsWithPlaceholder(row)) row = Row(words, id, key1, 2);
  return Fill(row, Materials(words, counts, id, EndsWithPlaceholder(row)));
}

std::string Joined(const AssessmentWords& words, const std::string& a, const std::string& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return a + " " + Row(words, 34, 13, 1) + " " + b;
}

// Plays the line from board; a move the position does not allow is made as
// given. Returns the moves made with their flags; the board ends after them.
std::vector<MoveRecord> PlayLine(Board88& board, int side, const MoveRecord* moves, int count) {
  std::vector<MoveRecord> made;
  if (!moves) return made;
  int mover = side;
  for (int i = 0; i < count; ++i) {
    AnnotatorYield();
    MoveList legal;
    GenerateLegalMoves(board, legal, mover);
    MoveRecord move = moves[i];
    const std::uint16_t index = FindMove(move, legal);
    if (index < legal.count) move = legal[index];
    if (!OnBoard(move.from) || !OnBoard(move.to) || board[move.from] == 0) break;
    MakeMove(move, board);
    made.push_back(move);
    mover = OtherSide(mover);
  }
  return made;
}

// Capitalises the first letter outside brace groups.
std::string Capitalised(std::string text) {
  CapitalizeOutsideBraces(text);
  return text;
}

}  // namespace

void BuildMaterialSummary(const Board88& board, MaterialSummary& summary) {
  summary = MaterialSummary{};
  for (int colour : {kBlack, kWhite}) {
    const int index = SummaryIndex(colour);
    CountPiecesByKind(board, colour, summary.counts[At(index)]);
    summary.material[At(index)] = Value(summary.counts[At(index)]);
    summary.pawnCount[At(index)] = summary.counts[At(index)][kPawn];
    summary.pawnScore[At(index)] = ScorePawns(board, colour).score;
    const int king = board[colour == kWhite ? kWhiteKingIndex : kBlackKingIndex];
    summary.kingCentreDistance[At(index)] = OnBoard(king) ? CentreDistance(king) : 0;
  }
  const int m = std::max(0, summary.material[0] + summary.material[1] - 20);
  for (int colour : {kBlack, kWhite}) {
    const int index = SummaryIndex(colour);
    ScoreActivity(board, colour, m, summary.mobility[At(index)], summary.kingSafety[At(index)]);
  }
  const int whiteKing = board[kWhiteKingIndex];
  const int blackKing = board[kBlackKingIndex];
  if (OnBoard(whiteKing) && OnBoard(blackKing))
    summary.kingDistance = std::abs(RowOf(whiteKing) - RowOf(blackKing)) +
                           std::abs(FileOf(whiteKing) - FileOf(blackKing));
  summary.insufficientMaterial = IsInsufficientMaterial(board);
  summary.stronger = summary.material[1] >= summary.material[0] ? kWhite : kBlack;
  const int strong = SummaryIndex(summary.stronger);
  const int weak = 1 - strong;
  summary.bareEnding = summary.pawnCount[0] == 0 && summary.pawnCount[1] == 0 &&
                       summary.material[At(weak)] == 0 && summary.material[At(strong)] >= 5;
}

PawnStructureView PawnStructure(const Board88& board, int side, bool withCommands) {
  PawnStructureView view;
  const PawnFacts facts = ScorePawns(board, side);
  view.score = facts.score;
  if (withCommands) view.commands = PawnCommands(board, side, facts);
  return view;
}

MaterialChange CompareMaterial(const MaterialSummary& before, const MaterialSummary& after,
                               const MoveRecord* moves, int count, int side) {
  MaterialChange change;
  // Promotions turn a pawn into a piece without anything being won or lost.
  std::array<std::array<int, 6>, 2> promoted{};
  int mover = side;
  for (int i = 0; moves && i < count; ++i) {
    const MoveRecord& move = moves[i];
    if (move.flags & kMovePromotion) {
      const int kind = (move.flags & kPromotionKindMask) == 2   ? kRook
                       : (move.flags & kPromotionKindMask) == 3 ? kBishop
                       : (move.flags & kPromotionKindMask) == 4 ? kKnight
                                                                : kQueen;
      ++promoted[At(SummaryIndex(mover))][At(kind)];
    }
    mover = OtherSide(mover);
  }
  for (std::size_t s = 0; s < 2; ++s) {
    std::array<int, 6> was = before.counts[s];
    std::array<int, 6> now = after.counts[s];
    for (std::size_t k = 0; k < 6; ++k) {
      now[k] -= promoted[s][k];
      was[At(kPawn)] -= k == At(kPawn) ? 0 : promoted[s][k];
    }
    change.lost[s] = Minus(was, now);
    change.gained[s] = Minus(now, was);
  }
  const int own = SummaryIndex(side);
  const int other = 1 - own;
  const int ownChange = after.material[At(own)] - before.material[At(own)];
  const int otherChange = after.material[At(other)] - before.material[At(other)];
  change.swing = ownChange - otherChange;
  change.realChange = std::abs(change.swing) > kPieceValue[kKnight];
  // The last move took back what an earlier capture of the line had won.
  if (moves && count >= 2 && (moves[count - 1].flags & kMoveCapture) && !change.realChange) {
    for (int i = 0; i < count - 1; ++i) {
      if (moves[i].flags & kMoveCapture) {
        change.restoresBalance = true;
        break;
      }
    }
  }
  return change;
}

std::string AssessLine(const Board88& board, const MoveRecord* moves, int count, int side, int mode,
                       bool withIntro, int maxItems, int firstType, int lastType,
                       bool withComparisons, const AssessmentWords& words) {
  MaterialSummary before;
  BuildMaterialSummary(board, before);
  Board88 work = board;
  const std::vector<MoveRecord> made = PlayLine(work, side, moves, count);
  MaterialSummary after;
  BuildMaterialSummary(work, after);
  const int played = static_cast<int>(made.size());
  const int toMove = played % 2 == 0 ? side : OtherSide(side);
  const int other = OtherSide(side);
  const int own = SummaryIndex(side);
  const int them = 1 - own;
  auto speaker = [&](int colour) { return mode == 2 && colour == side ? 0 : colour; };
  const MaterialChange change = CompareMaterial(before, after, made.data(), played, side);

  // One sentence per type; empty when the type is absent.
  auto sentence = [&](int type) -> std::string {
    switch (type) {
      case kAssessMateOrStalemate: {
        const bool mate = IsCheckmated(work, toMove);
        if (played == 0 || (!mate && !IsStalemated(work, toMove))) return {};
        const int finisher = OtherSide(toMove);
        const int id = finisher == side ? 78 : 79;
        return Fill(Row(words, id, mate ? 1 : 2, 1), Ordinal(words, (played - 1) / 2 + 1));
      }
      case kAssessInsufficientMaterial:
        return after.insufficientMaterial && !before.insufficientMaterial ? Row(words, 99, 0, 1)
                                                                          : std::string();
      case kAssessMaterial: {
        if (change.restoresBalance) return Row(words, 98, speaker(side), 1);
        const std::array<int, 6> won = change.lost[At(them)];  // what side took
        const std::array<int, 6> lost = change.lost[At(own)];
        std::array<int, 6> wonPieces = won;
        std::array<int, 6> lostPieces = lost;
        wonPieces[kPawn] = lostPieces[kPawn] = 0;
        if (Empty(wonPieces) && Empty(lostPieces)) return {};  // pawns only: type 3
        return Joined(words, Empty(won) ? "" : MaterialSentence(words, 52, speaker(side), won),
                      Empty(lost) ? "" : MaterialSentence(words, 53, speaker(side), lost));
      }
      case kAssessPawnCounts: {
        const int ownPawns = after.pawnCount[At(own)] - before.pawnCount[At(own)];
        const int theirPawns = after.pawnCount[At(them)] - before.pawnCount[At(them)];
        if (ownPawns == 0 && theirPawns == 0) return {};
        const int net = ownPawns - theirPawns;
        if (net == 1 || net == -1) return Row(words, net > 0 ? 54 : 55, speaker(side), 1);
        std::array<int, 6> won{};
        std::array<int, 6> lost{};
        won[kPawn] = std::max(0, -theirPawns);
        lost[kPawn] = std::max(0, -ownPawns);
        const std::string text =
            Joined(words, Empty(won) ? "" : MaterialSentence(words, 52, speaker(side), won),
                   Empty(lost) ? "" : MaterialSentence(words, 53, speaker(side), lost));
        return text.empty() ? Row(words, 37, speaker(side), 1) : text;
      }
      case kAssessMobility: {
        const int gain = (after.mobility[At(own)] - after.mobility[At(them)]) -
                         (before.mobility[At(own)] - before.mobility[At(them)]);
        const int size = std::abs(gain);
        if (size <= 10) return {};
        const int grade = size > 50 ? 3 : size > 25 ? 2 : 1;
        return Row(words, gain > 0 ? 71 : 72, speaker(side), grade);
      }
      case kAssessPawnStructure: {
        const int gain = (after.pawnScore[At(own)] - after.pawnScore[At(them)]) -
                         (before.pawnScore[At(own)] - before.pawnScore[At(them)]);
        const int size = std::abs(gain);
        if (size <= 15) return {};
        const int grade = size > 100 ? 3 : size > 50 ? 2 : 1;
        const int about = gain > 0 ? side : other;
        return Row(words, gain > 0 ? 73 : 74, speaker(side), grade) +
               PawnStructure(work, about, true).commands;
      }
      case kAssessKingSafety: {
        const int gain = (after.kingSafety[At(own)] - after.kingSafety[At(them)]) -
                         (before.kingSafety[At(own)] - before.kingSafety[At(them)]);
        const int size = std::abs(gain);
        const int grade = size > 10 ? 3 : size >= 7 ? 2 : size >= 4 ? 1 : 0;
        if (grade == 0) return {};
        return Row(words, 75, speaker(gain >= 0 ? side : other), grade);
      }
      case kAssessKingCentre:
      case kAssessKingCentre + 1: {
        if (!after.bareEnding) return {};
        const int colour = type == kAssessKingCentre ? after.stronger : OtherSide(after.stronger);
        const int index = SummaryIndex(colour);
        const int moved =
            after.kingCentreDistance[At(index)] - before.kingCentreDistance[At(index)];
        if (moved == 0) return {};
        return Row(words, 76, speaker(colour), moved < 0 ? 1 : 2);
      }
      case kAssessKingDistance:
      case kAssessKingDistance + 1: {
        if (!after.bareEnding) return {};
        const int moved = after.kingDistance - before.kingDistance;
        if ((type == kAssessKingDistance && moved >= 0) ||
            (type == kAssessKingDistance + 1 && moved <= 0))
          return {};
        return Row(words, 77, speaker(after.stronger), moved < 0 ? 1 : 2);
      }
      default:
        return {};
    }
  };

  std::vector<std::string> picked;
  int limit = std::max(0, maxItems);
  for (int type = std::max(0, firstType); type <= std::min(lastType, 10); ++type) {
    if (static_cast<int>(picked.size()) >= limit) break;
    AnnotatorYield();
    std::string text = sentence(type);
    if (text.empty()) continue;
    picked.push_back(std::move(text));
    // Nothing is said after a mate, a stalemate or a dead draw.
    if (type <= kAssessInsufficientMaterial)
      limit = std::min(limit, static_cast<int>(picked.size()));
  }

  std::string out;
  const int n = static_cast<int>(picked.size());
  for (int i = 0; i < n; ++i) {
    std::string format;
    if (i == 0) {
      format = withIntro ? Row(words, 100, 0, 1) : std::string();
    } else if (i == 1) {
      format = Row(words, 101, 0, 1);
    } else if (i == n - 1 && n > 3) {
      format = Row(words, 103, 0, 1);
    } else {
      format = Row(words, 102, 0, 1);
    }
    const bool atStart = format.empty() || format.compare(0, 2, "%s") == 0;
    const std::string text = atStart ? Capitalised(picked[At(i)]) : picked[At(i)];
    std::string part = format.find("%s") == std::string::npos ? format + text : Fill(format, text);
    if (i == 0) part = Capitalised(part);
    if (!out.empty() && out.back() != ' ') out += ' ';
    out += part;
  }

  if (withComparisons) {
    int said = 0;
    if (after.stronger != before.stronger && after.material[0] != after.material[1]) {
      out += (out.empty() || out.back() == ' ' ? "" : " ") +
             Capitalised(Row(words, 88, speaker(after.stronger), 1));
      ++said;
    }
    const int total = Value(change.lost[At(them)]) - Value(change.lost[At(own)]);
    if (std::abs(total) >= 5) {
      const int winner = total > 0 ? side : other;
      const std::array<int, 6> list = total > 0 ? change.lost[At(them)] : change.lost[At(own)];
      out +=
          (out.empty() || out.back() == ' ' ? "" : " ") +
          Capitalised(Fill(Row(words, 36, speaker(winner), 1), Materials(words, list, 36, true)));
      ++said;
    }
    if (said == 0 && n == 0) out += Capitalised(Row(words, 89, 0, 1));
  }
  return out;
}

std::string ExchangeOutcome(const Board88& board, int side, const MoveRecord* line, int count,
                            const AssessmentWords& words) {
  MaterialSummary before;
  BuildMaterialSummary(board, before);
  Board88 work = board;
  const std::vector<MoveRecord> made = PlayLine(work, side, line, count);
  MaterialSummary after;
  BuildMaterialSummary(work, after);
  const MaterialChange change =
      CompareMaterial(before, after, made.data(), static_cast<int>(made.size()), side);
  const int own = SummaryIndex(side);
  const std::array<int, 6>& won = change.lost[At(1 - own)];
  const std::array<int, 6>& lost = change.lost[At(own)];
  if (Empty(won) && Empty(lost)) return {};
  const std::string list = Joined(words, Empty(won) ? "" : MaterialSentence(words, 52, side, won),
                                  Empty(lost) ? "" : MaterialSentence(words, 53, side, lost));
  return Capitalised(Fill(Row(words, 35, change.swing >= 0 ? 50 : 51, 1), list));
}

std::string MaterialBalance(const Board88& board, const AssessmentWords& words) {
  MaterialSummary summary;
  BuildMaterialSummary(board, summary);
  if (summary.material[0] == summary.material[1]) return Row(words, 142, 0, 1);
  const int strong = SummaryIndex(summary.stronger);
  const std::array<int, 6>& more = summary.counts[At(strong)];
  const std::array<int, 6>& less = summary.counts[At(1 - strong)];
  for (std::size_t k = 0; k < 6; ++k) {
    if (more[k] < less[k]) return {};
  }
  std::string row = Row(words, 52, 5, summary.stronger);
  return Fill(row, Materials(words, Minus(more, less), 52, EndsWithPlaceholder(row)));
}

std::string CompareLineOutcomes(const Board88& board, int side, const MoveRecord* line, int count,
                                const MoveRecord* playedLine, int playedCount,
                                const AssessmentWords& words) {
  Board88 best = board;
  PlayLine(best, side, line, count);
  Board88 played = board;
  PlayLine(played, side, playedLine, playedCount);
  MaterialSummary bestSummary;
  MaterialSummary playedSummary;
  BuildMaterialSummary(best, bestSummary);
  BuildMaterialSummary(played, playedSummary);
  const int own = SummaryIndex(side);
  const int them = 1 - own;
  const int bestMargin = bestSummary.material[At(own)] - bestSummary.material[At(them)];
  const int playedMargin = playedSummary.material[At(own)] - playedSummary.material[At(them)];
  if (playedMargin >= bestMargin) return {};
  // What the played line keeps the side from winning, and what it loses.
  const std::array<int, 6> notWon =
      Minus(playedSummary.counts[At(them)], bestSummary.counts[At(them)]);
  const std::array<int, 6> lost = Minus(bestSummary.counts[At(own)], playedSummary.counts[At(own)]);
  const std::string list =
      Joined(words, Empty(notWon) ? "" : MaterialSentence(words, 52, side, notWon),
             Empty(lost) ? "" : MaterialSentence(words, 53, side, lost));
  return Capitalised(Fill(Row(words, 35, 50, 1), list));
}

}  // namespace qv
