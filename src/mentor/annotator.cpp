#include "mentor/annotator.h"

#include <algorithm>
#include <vector>

#include "game/engine/game_analysis.h"
#include "mentor/commentary/game_annotator.h"

namespace qv {

void AnnotateRequest(const AnnotationRequest& request) {
  if (request.moves == nullptr || request.entries == nullptr || !request.comment) return;
  const int count = request.lastPly - request.firstPly;
  if (count <= 0) return;
  // The entries hold the mentor's scores from the mover's side already; a
  // book position (length -1) counts as not analysed.
  std::vector<MoveAnalysis> analysis(static_cast<std::size_t>(count) + 1);
  for (int i = 0; i <= count; ++i) {
    const AnalysisEntry& entry = request.entries[request.firstPly + i];
    MoveAnalysis& record = analysis[static_cast<std::size_t>(i)];
    record.score = entry.score;
    record.lineLength = std::clamp(entry.variationLength, -1, 50);
    std::copy_n(entry.variation, std::max(record.lineLength, 0), record.line);
    record.elapsed = entry.searchTime;
    record.depth = entry.depth;
  }
  SetAnnotatorThresholds(request.slightly, request.better, request.much);
  AnnotationJob job;
  job.startBoard = request.startBoard;
  job.side = request.startSide;
  job.moves = request.moves + request.firstPly;
  job.count = count;
  job.firstIndex = request.firstPly;
  job.plyBase = 2 * (std::max(request.startMoveNumber, 1) - 1);
  job.analysis = analysis.data();
  job.style = request.notationStyle;
  job.secondsPerMove = request.secondsPerMove;
  job.winner = request.winner;
  // Book exits and the book's texts need the line from the initial position.
  const bool fromStart = request.standardStart && request.startMoveNumber == 1;
  job.bookExitsWanted = fromStart && request.firstPly == 0 && request.startSide == kWhite;
  job.gameMoves = fromStart ? request.moves : nullptr;
  job.alternativeText = request.extraText;
  job.mode = request.explanation ? kAnnotateExplain : kAnnotateFull;
  AnnotateGame(job, [&request](int index, const std::string& text) {
    request.comment(index, text);
    return 1;
  });
}

void InstallAnnotator() {
  TheMentorServices().annotateGame = AnnotateRequest;
}

}  // namespace qv
