#include "community/ui/community_front.h"

#include "platform/gui_thread.h"

namespace qv {

// The GUI thread's alone (checked in the check build).
CommunityFront& TheCommunityFront() {
  QV_ASSERT_GUI_THREAD();
  static CommunityFront front;
  return front;
}

}  // namespace qv
