#include "mentor/annotator.h"

#include "game/engine/mentor_services.h"

namespace qv {

void InstallAnnotatorStandIn() {
  TheMentorServices().annotateGame = [](const AnnotationRequest&) {};
}

}  // namespace qv
