#include "launcher/launcher.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/profile_ini.h"

extern char** environ;

namespace qv {
namespace {

constexpr const char* kIniName = "qv.ini";
constexpr const char* kSection = "settings";

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string InFolder(const std::string& folder, const char* name) {
  if (folder.empty() || folder.back() == '/') return folder + name;
  return folder + '/' + name;
}

}  // namespace

int RunAndWait(const std::string& path, const std::vector<std::string>& args) {
  // Only a path we built ourselves is started: a bare name would go through
  // the search path, which is what this launcher avoids.
  if (path.empty() || path.front() != '/') return -1;
  std::vector<std::string> words;
  words.push_back(BaseName(path));
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words)
    argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  for (;;) {
    if (waitpid(pid, &status, 0) == pid) break;
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

std::string LauncherExecutable() {
  char buffer[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length <= 0) return {};
  return std::string(buffer, static_cast<std::size_t>(length));
}

std::string LauncherFolder() {
  const std::string path = LauncherExecutable();
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

void CheckGraphicsConfig(const std::string& folder, const std::function<bool()>& openGLUsable) {
  const std::string ini = InFolder(folder, kIniName);
  const int config = GetProfileInt(ini, kSection, "Config", 0);
  if (config != 0) {
    if (GetProfileInt(ini, kSection, "OpenGL", 0) != 0) return;
    if (openGLUsable && openGLUsable()) return;
  }
  WriteProfileInt(ini, kSection, "Config", 1);
  RunAndWait(InFolder(folder, kSettingsProgram));
}

int RunGame(const std::string& folder) {
  const int status = RunAndWait(InFolder(folder, kMainProgram));
  return status < 0 ? kLaunchFailed : status;
}

int LauncherMain(const std::string& folder, const std::function<bool()>& openGLUsable) {
  CheckGraphicsConfig(folder, openGLUsable);
  return RunGame(folder);
}

}  // namespace qv
