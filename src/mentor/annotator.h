// The automatic game annotator, as the game analysis reaches it through the
// mentor services. Until the mentor's commentary is built the annotator
// writes nothing: an analysed game keeps only the mentor's own comment on
// each move (its score, line, time and depth).
#pragma once

namespace qv {

// Fills MentorServices::annotateGame.
void InstallAnnotatorStandIn();

}  // namespace qv
