// One running copy per user: a lock file in the user's runtime folder marks
// the running copy (the system releases it when the process ends, also after
// a crash), and a local socket lets a second start ask the first to come to
// the front.
#pragma once

#include <QString>
#include <functional>

namespace qv {

enum class InstanceCheck {
  kFirst,        // this copy may run
  kRaisedOther,  // another copy runs and was asked to come to the front
  kNoAnswer,     // another copy holds the lock but does not answer
};

// name: the lock's and socket's name (tests pass their own); raise: what the
// first copy does when a second one starts.
InstanceCheck CheckSingleInstance(const QString& name, std::function<void()> raise);
// Releases the lock and closes the socket (end of shutdown).
void ReleaseSingleInstance();
// The default name for the current user.
QString DefaultInstanceName();

}  // namespace qv
