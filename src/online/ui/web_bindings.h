// The web client's place in the program: the web host and its time-outs from
// the settings, the delivery rules (answers in the online room, time-outs
// while logged in to the service or in a correspondence game), and the reset
// when the online rooms are left. Main thread only.
#pragma once

namespace qv {

void InstallWebClient();

}  // namespace qv
