// qvlaunch: the program's starter. It makes sure the graphics settings program
// (qvsettings) has run once, and runs it again while neither a usable OpenGL
// nor the "OpenGL" choice of qv.ini is there; then it starts the main program
// (qvtw) and waits for it. Both children sit in the launcher's own folder and
// are started there by absolute path, one after the other, with no shell in
// between, and each is waited for so that none is left behind. The settings
// file is the program folder's qv.ini (the one the main program reads), also
// when the launcher is started from another working folder.
//
// Standard library and POSIX only: the OpenGL probe comes in as a function,
// so that the windowing layer can answer it and tests can stand in for it.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace qv {

inline constexpr const char* kSettingsProgram = "qvsettings";
inline constexpr const char* kMainProgram = "qvtw";
// The status of the launcher when the main program cannot be started.
inline constexpr int kLaunchFailed = 1;

// Starts the program at the absolute path with the arguments (argv[0] is the
// path's file name) in the launcher's environment and current folder, and
// waits for it without a time limit. Its exit status (128 + the signal number
// when it was killed by a signal), or -1 when it could not be started.
int RunAndWait(const std::string& path, const std::vector<std::string>& args = {});

// The running executable's absolute path, from /proc/self/exe, and its
// folder; empty when they cannot be found.
std::string LauncherExecutable();
std::string LauncherFolder();

// Runs the settings program when the graphics set-up was never configured
// ([settings] "Config" 0) or is not usable: openGLUsable() false and
// [settings] "OpenGL" 0. "Config" = 1 is written before the settings program
// starts, so that it stays even when that program fails. The probe is asked
// only when Config and "OpenGL" leave the answer open.
void CheckGraphicsConfig(const std::string& folder, const std::function<bool()>& openGLUsable);

// Starts the main program of the folder and answers its exit status
// (kLaunchFailed when it cannot be started).
int RunGame(const std::string& folder);

// The whole pass: CheckGraphicsConfig, then RunGame.
int LauncherMain(const std::string& folder, const std::function<bool()>& openGLUsable);

}  // namespace qv
