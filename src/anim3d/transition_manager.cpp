#include "anim3d/transition_manager.h"

#include "platform/gui_thread.h"

namespace qv {

void TransitionManager::RunSetChange(const std::function<void()>& releaseKeptSet) const {
  if (releaseKeptSet) releaseKeptSet();
}

TransitionManager& TheTransitionManager() {
  // The GUI thread's alone (checked in the check build): the 3D board's set
  // changes and render passes ask it there.
  QV_ASSERT_GUI_THREAD();
  static TransitionManager manager;
  return manager;
}

}  // namespace qv
