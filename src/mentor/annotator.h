// The game analysis's annotator: when the mentor has analysed a stretch of
// the game, its worker hands the moves and the mentor's scores and lines to
// the whole-game annotator (mentor/commentary/game_annotator.h), which writes
// a comment for every move and a summary of the game.
#pragma once

#include "game/engine/mentor_services.h"

namespace qv {

// Annotates the request's moves through request.comment. Runs on the
// analysis worker: it reads only the request.
void AnnotateRequest(const AnnotationRequest& request);

// Fills MentorServices::annotateGame.
void InstallAnnotator();

}  // namespace qv
