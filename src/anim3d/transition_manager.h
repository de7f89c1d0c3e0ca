// The set-change transitions of the 3D board. None is built yet: every type
// is disabled, so a set change releases the previous set at once.
#pragma once

#include <functional>

namespace qv {

class TransitionManager {
 public:
  int CurrentType() const { return type_; }
  void SetCurrentType(int type) { type_ = type; }
  bool IsEnabled(int /*type*/) const { return false; }
  // Runs a change: with no transition enabled the previous set goes at once.
  void RunSetChange(const std::function<void()>& releaseKeptSet) const;

 private:
  int type_ = 0;
};

// The one manager, for the GUI thread only.
TransitionManager& TheTransitionManager();

}  // namespace qv
