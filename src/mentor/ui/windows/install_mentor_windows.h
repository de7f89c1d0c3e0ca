// The mentor's windows: each fills the hooks it serves, in one call made
// after the mentor's own wiring.
#pragma once

namespace qv {

void InstallMentorWindows();

}  // namespace qv
