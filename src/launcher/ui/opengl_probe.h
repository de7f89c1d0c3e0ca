// Whether an OpenGL context can be made on this display. The probe runs in a
// child process (the launcher itself with kOpenGLProbeArgument), so that a
// display or driver that aborts the window system cannot take the caller
// with it.
#pragma once

namespace qv {

inline constexpr const char* kOpenGLProbeArgument = "--probe-opengl";

// In the current process: makes a window-system connection and an OpenGL
// context and makes it current on an off-screen surface. Needs no
// application object of its own; call it at most once per process.
bool OpenGLContextWorks(int argc, char** argv);

// Runs the launcher executable at launcherPath with kOpenGLProbeArgument and
// answers whether it reported a working context.
bool IsOpenGLUsable(const char* launcherPath);

}  // namespace qv
