// Opening practice: fills the hooks the library room's launcher calls.
#pragma once

namespace qv {

void InstallPractice();

}  // namespace qv
