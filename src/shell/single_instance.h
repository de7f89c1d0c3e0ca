// One running copy per user and display: a lock file in the user's runtime
// folder marks the running copy, and a local socket beside it lets a second
// start ask the first to come to the front. The lock is a kernel lock on the
// file, so it ends with the process that holds it, also after a crash: a file
// left behind never blocks a start. A normal end removes both files, and so
// does the crash filter.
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
// Releases the lock and closes the socket, removing both files (end of shutdown).
void ReleaseSingleInstance();
// The same from a fatal signal's handler: only removes the two files.
void RemoveSingleInstanceFilesAfterCrash();
// The default name: the user and the display the program shows on, so that
// each desktop session of a user runs its own copy ("" display: none).
QString DefaultInstanceName();
QString InstanceNameFor(unsigned userId, const QString& display);
// The files of a name: the lock and the socket, in the user's runtime folder.
QString InstanceLockPath(const QString& name);
QString InstanceSocketPath(const QString& name);

}  // namespace qv
