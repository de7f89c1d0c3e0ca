#include "anim3d/transition_manager.h"

namespace qv {

void TransitionManager::RunSetChange(const std::function<void()>& releaseKeptSet) const {
  if (releaseKeptSet) releaseKeptSet();
}

TransitionManager& TheTransitionManager() {
  static TransitionManager manager;
  return manager;
}

}  // namespace qv
