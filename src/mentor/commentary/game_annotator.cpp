/*
 * Turns the engine analysis of a played game into one text per move, passed to a callback, and in
 * full mode a closing summary. Annotator::Run sets the order: Prime replays the game and fills the
 * moves, boards and sides that the rest indexes, Grade computes losses and each side's worst move,
 * and Comment then writes move after move. Grade has to finish before the first comment, because a
 * comment may already tell how the game ended and whether its move was the worst one. Comments
 * that move pieces on the board put them back, so the next one starts from the position it
 * expects.
 */
#include "mentor/commentary/game_annotator.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <span>
#include <vector>

#include "mentor/commentary/advice.h"
#include "mentor/commentary/assessment.h"
#include "mentor/commentary/book_services.h"
#include "mentor/commentary/display_commands.h"
#include "mentor/commentary/message_table.h"
#include "mentor/commentary/move_features.h"
#include "mentor/commentary/move_words.h"
#include "mentor/commentary/sentences.h"
#include "mentor/commentary/tactical_map.h"

namespace qv {
namespace {

// Program-wide limits in hundredths of a pawn, atomic because annotation runs beside the main
// thread. By default a drop up to 65 still passes as good, 66 to 134 is grade 0, 135 to 449 grade
// 1, and 450 or more grade 2.
std::atomic<int> gSlightly{65};
std::atomic<int> gBetter{135};
std::atomic<int> gMuch{450};

// Rows of the annotator's texts.
enum AnnotatorRow : int {
  kRowBookComment = 10,
  kRowWhich = 35,
  kRowMates = 41,
  kRowMateAnnounce = 80,
  kRowMissesMateInOne = 81,
  kRowMissesMate = 82,
  kRowAllowsMate = 83,
  kRowGameEnd = 84,
  kRowWorstMove = 85,
  kRowSerious = 87,
  kRowBookMove = 134,
  kRowExpectedLine = 136,
  kRowAndSoOn = 137,
  kRowMentorLine = 138,
  kRowLineGoesOn = 139,
  kRowBookExit = 141,
  kRowStopped = 143,
  kRowBookContinues = 145,
  kRowThinkingTime = 153,
  kRowBetterWas = 154,
  kRowSummary = 187,
};
// The header's key lies apart from the keys 0 to 8 that number the summary's rows.
constexpr int kSummaryHeader = 99;
constexpr const char* kLineBreak = "\r\n";
// The evaluation's limits: beyond them a loss is not counted against the move.
constexpr int kDecidedScore = 450;

bool IsCaptureOrPromotion(const MoveRecord& move) {
  return (move.flags & (kMoveCapture | kMovePromotion)) != 0;
}

// The move in words as a sentence; words that open with a square ("e5")
// keep the square's small letter.
std::string MoveSentence(std::string words) {
  // The first character outside the voice clips' brace groups.
  std::size_t at = 0;
  // An unclosed brace ends the skipping and counts as text.
  while (at < words.size() && words[at] == '{') {
    const std::size_t close = words.find('}', at);
    if (close == std::string::npos) break;
    at = close + 1;
  }
  // Words made up of brace groups alone give no sentence, so no lone full stop appears.
  if (at >= words.size()) return {};
  const bool square = at + 1 < words.size() && words[at] >= 'a' && words[at] <= 'h' &&
                      words[at + 1] >= '1' && words[at + 1] <= '8';
  if (!square) CapitalizeOutsideBraces(words);
  return words + ".";
}

// A sentence the feature builders leave open: capitalised and closed.
std::string Sentence(std::string text) {
  while (!text.empty() && text.back() == ' ')
    text.pop_back();
  std::string plain = text;
  StripBraceCommands(plain);
  // Text that is blank apart from its brace commands goes back unpunctuated, with the commands
  // kept.
  if (plain.find_first_not_of(' ') == std::string::npos) return text;
  CapitalizeOutsideBraces(text);
  // The last character is read from the stripped copy, because the text may end in a brace group:
  // "Done.{X}" gets no second full stop.
  const char last = plain.back();
  if (last != '.' && last != '!' && last != '?') text += '.';
  return text;
}

// Appends a sentence, one blank after the text before it.
void Say(std::string& out, const std::string& text) {
  if (text.empty()) return;
  if (!out.empty() && out.back() != ' ' && out.back() != '\n') out += ' ';
  out += text;
}

std::string Row(int id, int key1, int key2) {
  return CommentaryText(id, key1, key2);
}

// Pawns with two decimals, as the summary shows the losses.
std::string Pawns(int centipawns) {
  // The sign is set apart from the digits because -5 / 100 is 0 and would lose it: -5 becomes
  // "-0.05", and 7 becomes "0.07".
  const int whole = std::abs(centipawns);
  std::string text = centipawns < 0 ? "-" : "";
  text += std::to_string(whole / 100) + ".";
  const int cents = whole % 100;
  if (cents < 10) text += '0';
  return text + std::to_string(cents);
}

struct Annotator {
  Annotator(AnnotationJob& j, const AnnotationCallback& c) : job(j), callback(c) {}

  AnnotationJob& job;
  const AnnotationCallback& callback;
  AnnotationStats stats;
  AnnotatorThresholds limits = CurrentAnnotatorThresholds();
  std::vector<MoveRecord> moves;  // the played moves, their undo data filled
  std::vector<Board88> boards;    // boards[i]: the position before move i
  // Like boards, it has count + 1 entries: the last one is the side to move in the final position.
  std::vector<int> sides;
  int count = 0;
  // Set by the first mate announcement; later ones use another set of texts.
  bool mateAnnounced = false;
  bool bookExitShown = false;
  int lastAnswer = 0;

  MoveAnalysis& At(int i) { return job.analysis[i]; }
  // Index count, the final position, is allowed; anything beyond it answers false without reading
  // the array.
  bool Analysed(int i) { return i <= count && At(i).lineLength > 0; }
  SideAnnotationStats& StatsOf(int side) { return side == kWhite ? stats.white : stats.black; }

  // Plays the game and every line on scratch boards: moves not legal where
  // they stand end the game there, and a line ends at its first such move.
  void Prime() {
    Board88 board = job.startBoard;
    int side = job.side;
    for (int i = 0; i < job.count; ++i) {
      MoveAnalysis& entry = At(i);
      // At most 50 plies of a line are used, and the shortened length is written back into the
      // caller's job.
      entry.lineLength = std::min(entry.lineLength, 50);
      if (entry.lineLength > 0) {
        CompleteMoveFlags(board, side, entry.line, entry.lineLength);
        int legal = 0;
        // CompleteMoveFlags marks a move it cannot place with kMoveNotFound, and the legal moves
        // in front of it are kept. If the first move fails, the length becomes 0 and the position
        // counts as not analysed.
        while (legal < entry.lineLength && entry.line[legal].flags != kMoveNotFound)
          ++legal;
        entry.lineLength = legal;
      }
      Board88 scratch = board;
      MoveList list;
      GenerateLegalMoves(scratch, list, side);
      const int index = FindMove(job.moves[i], list);
      if (index >= list.count) break;
      // The generated record is taken instead of the job's own, so the flags that later tests read
      // come from the generator.
      MoveRecord move = list[index];
      // The position is stored before MakeMove changes the board; this keeps boards[i] the
      // position before move i.
      boards.push_back(board);
      sides.push_back(side);
      MakeMove(move, board);
      moves.push_back(move);
      side = OtherSide(side);
    }
    // This may be less than job.count when an illegal move ended the replay, and all later loops
    // run to this count.
    count = static_cast<int>(moves.size());
    boards.push_back(board);
    sides.push_back(side);
    MoveAnalysis& after = At(count);
    // The position after the last move has no turn in the loop, yet its score is needed to judge
    // that move.
    after.lineLength = std::clamp(after.lineLength, 0, 50);
    if (after.lineLength > 0) {
      CompleteMoveFlags(board, side, after.line, after.lineLength);
      int legal = 0;
      while (legal < after.lineLength && after.line[legal].flags != kMoveNotFound)
        ++legal;
      after.lineLength = legal;
    }
  }

  bool EngineMove(int i) { return Analysed(i) && MovesEqual(moves[i], At(i).line[0]); }

  void Grade() {
    for (int i = 0; i < count; ++i) {
      MoveAnalysis& entry = At(i);
      if (entry.lineLength <= 0) continue;
      bool best = MovesEqual(moves[i], entry.line[0]);
      entry.bestScore = entry.score;
      // The next score is the opponent's view, so its sign is turned. With a best score of 40 and
      // a next score of 120 the played score is -120 and the loss 160, a mistake under the default
      // limits. Without a next analysis the played score equals the best one and the loss is 0.
      entry.playedScore = Analysed(i + 1) ? -At(i + 1).score : entry.bestScore;
      // A mate kept, or a mate that could not be avoided, counts as best play even if another move
      // was chosen.
      if ((entry.bestScore > kMateScore && entry.playedScore > kMateScore) ||
          (entry.bestScore < -kMateScore && entry.playedScore < -kMateScore))
        best = true;
      // A move that keeps at least 450, or one made when already at -450 or worse, costs nothing:
      // going from 900 to 500 is a loss of 0.
      entry.loss = !best && entry.playedScore < kDecidedScore && entry.bestScore > -kDecidedScore
                       ? entry.bestScore - entry.playedScore
                       : 0;
      SideAnnotationStats& s = StatsOf(sides[i]);
      s.allBest = s.allBest && best;
      s.allWithinSlightly = s.allWithinSlightly && entry.loss <= limits.slightly;
      s.allWithinBetter = s.allWithinBetter && entry.loss <= limits.better;
      if (entry.loss >= limits.better) ++s.mistakes;
      // The strict comparison keeps the earliest move among equal losses.
      if (entry.loss > 0 && entry.loss > s.worstLoss) {
        s.worstLoss = entry.loss;
        s.worstMove = i;
      }
    }
    switch (job.winner) {
      case 0:
        stats.endCode = 0;
        break;
      case kWhite:
      case kBlack: {
        // The generator needs a board it may change, and boards[count] is still used for the check
        // test.
        Board88 last = boards[count];
        MoveList list;
        GenerateLegalMoves(last, list, sides[count]);
        const bool mated = list.count == 0 && IsInCheck(boards[count], sides[count]);
        // White's win gives 2 and Black's 4, one more when the final position is mate: 3 or 5.
        // Zero stands for winner 0, and 1 for any other value.
        stats.endCode = (job.winner == kWhite ? 2 : 4) + (mated ? 1 : 0);
        break;
      }
      default:
        stats.endCode = 1;
    }
    // Classify looks at the played scores of later moves, so it has to wait until the loop has
    // filled them all.
    Classify(stats.white, kWhite);
    Classify(stats.black, kBlack);
  }

  // Whether a later analysed move of the side (or of its opponent) has a
  // played score that passes the test.
  template <typename Test>
  bool LaterMove(int after, int side, Test test) {
    // Each score is seen by the side that made the move, so a test for the opponent is written
    // from the opponent's view.
    for (int j = after + 1; j < count; ++j)
      if (sides[j] == side && At(j).lineLength > 0 && test(At(j).playedScore)) return true;
    return false;
  }

  // Sorts the worst move by the scores before and after it. The number later forms part of a text
  // key, so a changed class selects another text.
  void Classify(SideAnnotationStats& s, int side) {
    if (s.mistakes == 0 || s.worstMove < 0) return;
    const int w = s.worstMove;
    const int before = At(w).bestScore;
    const int after = At(w).playedScore;
    const int other = OtherSide(side);
    // Strictly inside the decided limits: -449 to 449.
    auto within = [](int v) { return v >= -(kDecidedScore - 1) && v <= kDecidedScore - 1; };
    if (before > kMateScore) {
      s.turningClass = 3;
    } else if (after < -kMateScore) {
      // The mate did not last if the opponent later played a move that gave it up, or if this side
      // later reached a score outside being mated. That separates class 2 from class 1.
      const bool slipped = LaterMove(w, other, [](int v) { return v < kMateScore; }) ||
                           LaterMove(w, side, [](int v) { return v >= -(kMateScore - 1); });
      s.turningClass = slipped ? 2 : 1;
    } else if (before > kDecidedScore && within(after)) {
      s.turningClass = 6;
    } else if ((before > kDecidedScore && after > kDecidedScore) ||
               (before < -kDecidedScore && after < -kDecidedScore) ||
               (within(before) && within(after))) {
      s.turningClass = 7;
    } else if (after < -kDecidedScore && before >= -(kDecidedScore - 1)) {
      // The same question for a lost position: class 5 when the opponent later let the win go,
      // class 4 when not.
      const bool letGo = LaterMove(w, other, [](int v) { return v < kDecidedScore; }) ||
                         LaterMove(w, side, [](int v) { return v >= -(kDecidedScore - 1); });
      s.turningClass = letGo ? 5 : 4;
    }
  }

  std::string Notation(int i, const MoveRecord& move) {
    return MoveToText(boards[i], move, sides[i], job.style);
  }
  std::string Words(const Board88& board, int side, const MoveRecord& move) {
    std::string words;
    MoveWordsByStyle(board, side, move, job.style, true, false, words);
    return words;
  }
  // A line in notation from its move from on, numbered from the game's
  // move number.
  std::string LineText(const Board88& board, int side, int ply, const MoveRecord* line, int n,
                       int from = 0) {
    if (n <= from) return {};
    std::vector<MoveRecord> copy(line, line + n);
    // Numbered as in the game: the side that made the game's first move.
    const int gameStartSide = job.firstIndex % 2 == 0 ? job.side : OtherSide(job.side);
    // The ply number adds the offset of this stretch within the game to the index within the
    // stretch, so a side line carries the game's own move numbers.
    return MoveSequenceText(board, copy, from, job.plyBase + job.firstIndex + ply, side,
                            gameStartSide, job.style, true, true);
  }

  // The line on the board: played, then taken back, while the text is read.
  void ShowLine(const Board88& board, int side, const MoveRecord* line, int n, std::string& out) {
    Board88 work = board;
    int mover = side;
    for (int k = 0; k < n; ++k) {
      MoveRecord move = line[k];
      WriteMoveScript(move, mover, out);
      MakeMove(move, work);
      mover = OtherSide(mover);
    }
  }
  void TakeBackLine(const Board88& board, int side, const MoveRecord* line, int n,
                    std::string& out) {
    // The line's records need not hold undo data, because WriteLineTakeBack plays them again on a
    // copy. The board passed must be the one before the line's first move.
    WriteLineTakeBack(board, side, std::span<const MoveRecord>(line, static_cast<std::size_t>(n)),
                      n, 0, out);
  }

  // The expected line with its board script, between texts first and 137.
  // A line that goes on past what is shown ends with text 137.
  static std::string LineEnd(bool andSoOn) { return andSoOn ? " " + Row(kRowAndSoOn, 0, 0) : "."; }

  void SayLine(int intro, const Board88& board, int side, int ply, const MoveRecord* line, int n,
               std::string& out, bool andSoOn = false) {
    if (n <= 0) return;
    Say(out, Row(intro, 0, 0));
    // The moves run on the board before their text and are taken back after it. The displayed
    // position must equal board when this starts, and it is the same again at the end.
    ShowLine(board, side, line, n, out);
    Say(out, LineText(board, side, ply, line, n) + LineEnd(andSoOn));
    TakeBackLine(board, side, line, n, out);
  }

  // The mentor's line from the position before move i: its first move, and
  // how it goes on (played on the board from after the first move).
  void SayMentorLine(int i, std::string& out, bool andSoOn = false) {
    // The caller must already have the engine's move on the board and takes it back afterwards:
    // the script here starts with the second move of the line.
    const MoveAnalysis& entry = At(i);
    Say(out, Row(kRowMentorLine, 0, 0));
    std::vector<MoveRecord> first(entry.line, entry.line + 1);
    Say(out, LineText(boards[i], sides[i], i, first.data(), 1) + ",");
    Say(out, Row(kRowLineGoesOn, 0, 0));
    // Starting from index 1 leaves out the move named above but keeps its numbering.
    Say(out, LineText(boards[i], sides[i], i, entry.line, entry.lineLength, 1) + LineEnd(andSoOn));
    Board88 afterEngine;
    MadeEngineMove(i, afterEngine);
    const int other = OtherSide(sides[i]);
    ShowLine(afterEngine, other, entry.line + 1, entry.lineLength - 1, out);
    TakeBackLine(afterEngine, other, entry.line + 1, entry.lineLength - 1, out);
  }

  // The engine's move in words and in notation, shown on the board.
  std::string EngineMoveText(int i, std::string& out) {
    const MoveRecord& engine = At(i).line[0];
    // The script goes into out now, ahead of the returned text that the caller appends. The
    // engine's move stays on the board until the caller takes it back.
    WriteMoveScript(engine, sides[i], out);
    const std::string words = Words(boards[i], sides[i], engine);
    std::string text = Notation(i, engine);
    std::string said = words;
    StripBraceCommands(said);
    // A pawn's move in words may be its notation already.
    if (!said.empty() && said != text) text += " (" + words + ")";
    return text;
  }

  // The engine's move as made from the position before move i (its undo
  // data filled, for the take-back), and the position after it.
  MoveRecord MadeEngineMove(int i, Board88& after) {
    after = boards[i];
    MoveRecord engine = At(i).line[0];
    MakeMove(engine, after);
    return engine;
  }

  // The played move off the board, the engine's move on it, and back.
  void AlternativeBlock(int i, int key1, std::string& out) {
    // Four board steps that cancel out: played move off, engine's move on (inside EngineMoveText),
    // engine's move off, played move on again.
    WriteTakeBackScript(moves[i], sides[i], out);
    Say(out, Row(kRowBetterWas, key1, 0));
    Say(out, EngineMoveText(i, out));
    Say(out, Row(kRowWhich, 0, 0));
    Say(out, Row(kRowMates, OtherSide(sides[i]), 22));
    // Appended directly, since Say would put a blank before the full stop.
    out += '.';
    Board88 after;
    WriteTakeBackScript(MadeEngineMove(i, after), sides[i], out);
    WriteMoveScript(moves[i], sides[i], out);
  }

  // The better move: its text 154 and the move, or the caller's text.
  void BetterMove(int i, int grade, std::string& out) {
    // The caller's text replaces the whole passage, and no board commands are written for it.
    if (!job.alternativeText.empty()) {
      Say(out, job.alternativeText);
      return;
    }
    WriteTakeBackScript(moves[i], sides[i], out);
    Say(out, Row(kRowBetterWas, grade, 0));
    Say(out, EngineMoveText(i, out));
    out += '.';
    const MoveAnalysis& entry = At(i);
    Board88 afterEngine;
    const MoveRecord engine = MadeEngineMove(i, afterEngine);
    // A move that was nearly as good gets the better move alone.
    if (job.mode == kAnnotateFull && grade >= 1 && entry.lineLength > 1) {
      SayMentorLine(i, out);
      // Compared with what the played move leads to, when it promotes.
      std::vector<MoveRecord> played{moves[i]};
      // The played move plus the expected answers form a line from boards[i], the same start as
      // the engine's line, so the two can be compared. Without a next analysis the played move
      // stands alone.
      if (Analysed(i + 1)) {
        const MoveAnalysis& next = At(i + 1);
        played.insert(played.end(), next.line, next.line + next.lineLength);
      }
      const bool promotes = std::any_of(played.begin(), played.end(), [](const MoveRecord& m) {
        return (m.flags & kMovePromotion) != 0;
      });
      if (promotes)
        Say(out,
            CompareLineOutcomes(boards[i], sides[i], entry.line, entry.lineLength, played.data(),
                                static_cast<int>(played.size()), CommentaryAssessmentWords()));
      else
        Say(out, ExchangeOutcome(boards[i], sides[i], entry.line, entry.lineLength,
                                 CommentaryAssessmentWords()));
    }
    // The engine's move has been on the board since EngineMoveText; both mentor lines and
    // comparisons leave it there.
    WriteTakeBackScript(engine, sides[i], out);
    WriteMoveScript(moves[i], sides[i], out);
  }

  void FeatureSentences(int i, std::string& out) {
    Board88 scratch = boards[i];
    MoveList legal;
    GenerateLegalMoves(scratch, legal, sides[i]);
    // FeatureSentence takes the move as an index into the legal moves, so the move is looked up in
    // a fresh list.
    const int index = FindMove(moves[i], legal);
    if (index >= legal.count) return;
    TacticalMap before, after;
    BuildTacticalMap(boards[i], sides[i], before);
    MoveFeatures features;
    BuildMoveFeatures(boards[i], legal[index], before, after, features);
    std::string text;
    FeatureSentence(boards[i], MovesOf(legal), index, features, true, 0, false, 99,
                    kFeatureTypeCount - 1, false, text);
    Say(out, Sentence(text));
    // Takes the marks of the feature text off the board and clears their flags, so that they do
    // not reach into the sentences that follow.
    WriteCleanup(true, out);
  }

  // After a run of captures and promotions: who came out ahead, and the
  // material as it stands.
  void ExchangeSummary(int i, std::string& out) {
    if (!IsCaptureOrPromotion(moves[i])) return;
    // The run has ended only when neither of the next two moves captures or promotes. With
    // captures at 10 and 11 and quiet moves at 12 and 13, move 10 stays silent and move 11
    // reports.
    for (int k = i + 1; k <= i + 2 && k < count; ++k)
      if (IsCaptureOrPromotion(moves[k])) return;
    int first = i;
    // Goes back over an unbroken run: in that example first becomes 10, and two moves are summed
    // up.
    while (first > 0 && IsCaptureOrPromotion(moves[first - 1]))
      --first;
    Say(out, ExchangeOutcome(boards[first], sides[first], &moves[first], i - first + 1,
                             CommentaryAssessmentWords()));
    Say(out, MaterialBalance(boards[i + 1], CommentaryAssessmentWords()));
  }

  void BookExit(int i, std::string& out) {
    ++StatsOf(sides[i]).bookExits;
    Say(out, Row(kRowBookExit, 0, 0));
    const auto held = CommentaryBook();
    const CommentaryBookServices& book = *held;
    if (job.gameMoves == nullptr || !book.pickBookMove) return;
    // gameMoves begins at the game's first move, while i counts from the start of the annotated
    // stretch.
    const int ply = job.firstIndex + i;
    MoveRecord reply;
    if (!book.pickBookMove(job.gameMoves, ply, false, reply)) return;
    Board88 scratch = boards[i];
    MoveList legal;
    GenerateLegalMoves(scratch, legal, sides[i]);
    const int index = FindMove(reply, legal);
    if (index >= legal.count) return;
    // The legal list's record replaces the book's, so Notation and Words work with generated
    // flags.
    reply = legal[index];
    std::string fill = Notation(i, reply);
    const std::string words = Words(boards[i], sides[i], reply);
    if (!words.empty()) fill += " (" + words + ")";
    // The opening name is looked up for the game before this move with the book's reply in place
    // of the move played.
    std::vector<MoveRecord> line(job.gameMoves, job.gameMoves + ply);
    line.push_back(reply);
    std::string comment, name;
    if (book.lookupLine &&
        book.lookupLine(line.data(), static_cast<int>(line.size()), comment, name) && !name.empty())
      fill += ", " + name;
    Say(out, Sentence(FillRow(Row(kRowBookContinues, 0, 0), fill)));
  }

  void Unanalysed(int i, std::string& out) {
    ++StatsOf(sides[i]).unanalysedMoves;
    Say(out, MoveSentence(Words(boards[i], sides[i], moves[i])));
    std::string comment, name;
    const auto held = CommentaryBook();
    const CommentaryBookServices& book = *held;
    // The length includes move i itself, so the comment belongs to the position it leads to.
    if (job.gameMoves != nullptr && book.lookupLine &&
        book.lookupLine(job.gameMoves, job.firstIndex + i + 1, comment, name) &&
        !(comment.empty() && name.empty())) {
      std::string fill = name;
      // Name and comment are joined as two sentences; either may be absent, and then no separator
      // is written.
      if (!comment.empty()) fill += (fill.empty() ? "" : ". ") + comment;
      StripBraceCommands(fill);
      Say(out, Sentence(FillRow(Row(kRowBookComment, 0, 0), fill)));
    } else {
      Say(out, Row(kRowBookMove, 0, 0));
    }
  }

  void GoodMove(int i, std::string& out) {
    const MoveAnalysis& entry = At(i);
    ++StatsOf(sides[i]).goodMoves;
    const bool engine = EngineMove(i);
    if (entry.score > kMateScore - 1 && entry.lineLength > 1) {
      // Lengths are in plies and the answer in moves still to come. A mating line of 5 plies
      // leaves (5 - 1) / 2 = 2 after the engine's move; after another move the next line of 4
      // plies also gives 4 / 2 = 2.
      const int toMate = engine ? (entry.lineLength - 1) / 2 : At(i + 1).lineLength / 2;
      Say(out, Row(kRowMateAnnounce, sides[i], toMate + (mateAnnounced ? 100 : 0)));
      mateAnnounced = true;
    }
    FeatureSentences(i, out);
    const bool mate = entry.score > kMateScore;
    if (!mate) {
      ExchangeSummary(i, out);
      return;
    }
    if (entry.lineLength > 1) {
      // The rest of the mate, or what the opponent is expected to answer.
      const MoveRecord* line = engine ? entry.line + 1 : At(i + 1).line;
      // After the engine's move its own line goes on. After a different move the next position's
      // line is used, and nothing is shown if that was not analysed.
      const int n = engine ? entry.lineLength - 1 : Analysed(i + 1) ? At(i + 1).lineLength : 0;
      if (n > 0) {
        SayLine(kRowExpectedLine, boards[i + 1], sides[i + 1], i + 1, line, n, out, true);
      }
    } else if (!engine) {
      Say(out, Row(kRowMissesMateInOne, 0, 0));
      AlternativeBlock(i, 1, out);
    }
  }

  void InaccurateMove(int i, int drop, std::string& out) {
    const MoveAnalysis& entry = At(i);
    SideAnnotationStats& s = StatsOf(sides[i]);
    ++s.inaccurateMoves;
    // With the default limits a drop of 100 gives grade 0, 200 gives 1 and 500 gives 2.
    const int grade = drop >= limits.much ? 2 : drop >= limits.better ? 1 : 0;
    if (entry.score >= kMateScore + 1) {
      ++s.missedMates;
      if (entry.lineLength == 1) {
        Say(out, Row(kRowMissesMateInOne, 0, 0));
        AlternativeBlock(i, 1, out);
      } else {
        Say(out, Row(kRowMissesMate, 0, 0));
        // SayMentorLine expects the engine's move on the board, so the played move is exchanged
        // for it here and restored below.
        WriteTakeBackScript(moves[i], sides[i], out);
        Board88 afterEngine;
        const MoveRecord engine = MadeEngineMove(i, afterEngine);
        WriteMoveScript(engine, sides[i], out);
        SayMentorLine(i, out, true);
        WriteTakeBackScript(engine, sides[i], out);
        WriteMoveScript(moves[i], sides[i], out);
      }
      return;
    }
    // A mating score for the opponent is reported only while the game has a further move; after
    // the last move the ordinary grading applies.
    if (Analysed(i + 1) && At(i + 1).score > kMateScore && i + 1 < count) {
      ++s.allowedMates;
      Say(out, Row(kRowAllowsMate, 0, 0));
      WriteTakeBackScript(moves[i], sides[i], out);
      if (!job.alternativeText.empty()) {
        Say(out, job.alternativeText);
      } else {
        Say(out, Row(kRowBetterWas, grade, 0));
        Say(out, EngineMoveText(i, out));
        out += '.';
        Board88 after;
        WriteTakeBackScript(MadeEngineMove(i, after), sides[i], out);
      }
      WriteMoveScript(moves[i], sides[i], out);
      // The played move is back on the board by now, which is where the opponent's mating line
      // begins.
      SayLine(kRowExpectedLine, boards[i + 1], sides[i + 1], i + 1, At(i + 1).line,
              At(i + 1).lineLength, out);
      return;
    }
    if (grade >= 1) {
      // The two sums differ in decided positions: falling from 900 to 600 adds 300 to the first,
      // but 0 to the second because Grade set the loss to 0.
      s.gradedLossSum += drop;
      s.evalLossSum += entry.loss;
      if (grade == 2) Say(out, Row(kRowSerious, sides[i], 0));
      std::string drawbacks;
      DescribeMoveDrawbacks(boards[i], moves[i], drawbacks);
      Say(out, drawbacks);
      if (Analysed(i + 1) || job.mode == kAnnotateExplain) {
        const MoveAnalysis& next = At(i + 1);
        int n = next.lineLength;
        // Explain mode shows at most four plies of the answer.
        if (job.mode == kAnnotateExplain) n = std::min(n, 4);
        if (n > 0) {
          SayLine(kRowExpectedLine, boards[i + 1], sides[i + 1], i + 1, next.line, n, out);
          const bool captures = std::any_of(next.line, next.line + n, [](const MoveRecord& m) {
            return (m.flags & kMoveCapture) != 0;
          });
          const bool promotes = std::any_of(next.line, next.line + n, [](const MoveRecord& m) {
            return (m.flags & kMovePromotion) != 0;
          });
          // A material verdict is given for lines that capture without promoting.
          if (captures && !promotes)
            Say(out, ExchangeOutcome(boards[i + 1], sides[i + 1], next.line, n,
                                     CommentaryAssessmentWords()));
        }
      }
    }
    BetterMove(i, grade, out);
  }

  // The comment of move i; false when the run was stopped after it.
  bool Comment(int i) {
    // The flags belong to the thread, so marks left pending by an earlier comment would otherwise
    // draw a clean-up into this one.
    ResetDisplayFlags();
    std::string out;
    const MoveAnalysis& entry = At(i);
    const bool analysed = entry.lineLength > 0;
    bool firstBookExit = false;
    if (analysed) {
      Say(out, MoveSentence(Words(boards[i], sides[i], moves[i])));
      // The game leaves the book at an analysed move that follows an unanalysed one or opens the
      // game. A stretch that starts later in the game gets no such text.
      if (job.bookExitsWanted && job.firstIndex == 0 && (i == 0 || At(i - 1).lineLength <= 0)) {
        // The game may return to the book and leave again: the text then repeats, but the diagram
        // is kept for the first exit.
        firstBookExit = !bookExitShown;
        bookExitShown = true;
        BookExit(i, out);
      }
      // The second score is the opponent's, so the sum is best minus played: 40 + 120 = 160.
      const int drop = entry.score + At(i + 1).score;
      const bool sameMates = (entry.score > kMateScore && -At(i + 1).score > kMateScore) ||
                             (entry.score < -kMateScore && -At(i + 1).score < -kMateScore);
      // Explain mode never takes the good branch. In full mode a move also passes when the
      // position after it was not analysed, since there is nothing to compare with.
      const bool good = job.mode == kAnnotateFull &&
                        (EngineMove(i) || !Analysed(i + 1) || sameMates || drop <= limits.slightly);
      if (good)
        GoodMove(i, out);
      else
        InaccurateMove(i, job.mode == kAnnotateExplain ? limits.better : drop, out);
    } else {
      Unanalysed(i, out);
    }
    bool worst = false;
    if (job.mode == kAnnotateFull) {
      const SideAnnotationStats& s = StatsOf(sides[i]);
      if (s.mistakes > 0 && s.worstMove == i) {
        worst = true;
        // The first key tells a single mistake from the worst of several. The second packs two
        // digits: class 4 with end code 3 gives 43.
        Say(out, Row(kRowWorstMove, sides[i] + (s.mistakes == 1 ? 1 : 0),
                     s.turningClass * 10 + stats.endCode));
      }
      if (i == count - 1) Say(out, Row(kRowGameEnd, stats.endCode, 0));
    }
    if (i == count - 1 || firstBookExit || worst) {
      out += kLineBreak;
      out += BoardDiagramText(boards[i + 1]);
    }
    lastAnswer = callback(job.firstIndex + i, out);
    // The stop is asked for after the comment has been delivered, so move i keeps its text and the
    // notice goes to the next move, if there is one.
    if (AnnotatorYield() != 0) {
      if (i + 1 < count) lastAnswer = callback(job.firstIndex + i + 1, Row(kRowStopped, 0, 0));
      return false;
    }
    return true;
  }

  void Summary() {
    std::string out = FillRow(Row(kRowThinkingTime, job.secondsPerMove == 1 ? 1 : 0, 0),
                              std::to_string(job.secondsPerMove));
    out += kLineBreak;
    for (SideAnnotationStats* s : {&stats.white, &stats.black}) {
      // At least 1, so a side without graded moves gets 0 percent instead of a division by zero.
      const int graded = std::max(s->goodMoves + s->inaccurateMoves, 1);
      // Rounds to the nearest percent through tenths: 7 good moves of 9 give 777, plus 5 is 782,
      // and so 78.
      s->goodPercent = (1000 * s->goodMoves / graded + 5) / 10;
    }
    out += Row(kRowSummary, kSummaryHeader, 0);
    const SideAnnotationStats& w = stats.white;
    const SideAnnotationStats& b = stats.black;
    const std::pair<std::string, std::string> rows[] = {
        {std::to_string(w.unanalysedMoves), std::to_string(b.unanalysedMoves)},
        {std::to_string(w.bookExits), std::to_string(b.bookExits)},
        {std::to_string(w.goodMoves), std::to_string(b.goodMoves)},
        {std::to_string(w.inaccurateMoves), std::to_string(b.inaccurateMoves)},
        {std::to_string(w.goodPercent), std::to_string(b.goodPercent)},
        {Pawns(w.gradedLossSum), Pawns(b.gradedLossSum)},
        {Pawns(w.evalLossSum), Pawns(b.evalLossSum)},
        {std::to_string(w.missedMates), std::to_string(b.missedMates)},
        {std::to_string(w.allowedMates), std::to_string(b.allowedMates)},
    };
    int key = 0;
    // The position in the array is the row's text key, so the order of the entries must match the
    // message rows.
    for (const auto& [white, black] : rows) {
      out += kLineBreak;
      out += FillRow(Row(kRowSummary, key++, 0), white + ", " + black);
    }
    out += kLineBreak;
    out += kLineBreak;
    // Index -1 tells the callback that this text belongs to no move.
    lastAnswer = callback(-1, out);
  }

  int Run() {
    Prime();
    if (job.mode == kAnnotateFull) Grade();
    // A stopped run ends without the summary and returns the callback's latest answer.
    for (int i = 0; i < count; ++i)
      if (!Comment(i)) return lastAnswer;
    if (job.mode == kAnnotateFull) Summary();
    return lastAnswer;
  }
};

}  // namespace

void SetAnnotatorThresholds(int slightly, int better, int much) {
  // Zero leaves a limit as it is, so one can be changed alone.
  if (slightly != 0) gSlightly = slightly;
  if (better != 0) gBetter = better;
  if (much != 0) gMuch = much;
}

AnnotatorThresholds CurrentAnnotatorThresholds() {
  return {gSlightly, gBetter, gMuch};
}

int AnnotateGame(AnnotationJob& job, const AnnotationCallback& comment, AnnotationStats* stats) {
  if (job.analysis == nullptr || job.moves == nullptr || job.count <= 0 || !comment) return 0;
  // Has to stay in scope for the whole run, because Comment calls AnnotatorYield after each move.
  const ScopedIdleCallback yield(job.idle, job.userData);
  Annotator annotator(job, comment);
  const int answer = annotator.Run();
  // Copied after a stopped run as well. The counters then cover the moves commented so far, while
  // the worst move and end code from Grade cover the whole game.
  if (stats != nullptr) *stats = annotator.stats;
  return answer;
}

}  // namespace qv
