// The chess coach's windows: the Current Situation Report and the coach panel.
#pragma once

namespace qv {

void InstallCoach();

}  // namespace qv
