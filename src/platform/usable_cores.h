// How many cores this process may run on: the processors its affinity mask
// allows (a process started under taskset, or in a container limited to a
// few cores, sees fewer than the machine has), at least 1.
#pragma once

namespace qv {

unsigned UsableCores();

}  // namespace qv
