// The launcher's pass with stub children: each stub appends its name (and,
// for the settings program, whether "Config" was already 1 when it started)
// to a log in the program folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "launcher/launcher.h"
#include "launcher/ui/graphics_settings_dialog.h"
#include "platform/profile_ini.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// A fresh folder that lives as long as the object and is removed with all it holds. The path is
// empty if it could not be made.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "qvlaunch-XXXXXX").string();
    path_ = mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
  }
  ~TempFolder() {
    // The overload taking an error code does not throw on a failed removal, which a destructor
    // must not do.
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// A missing file reads as an empty string, so a log nobody wrote compares unequal to any expected
// line.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteExecutable(const std::string& path, const std::string& text) {
  // The stream is a temporary, closed at the end of this statement. That matters because Linux
  // refuses to execute a file still open for writing.
  std::ofstream(path) << text;
  chmod(path.c_str(), 0755);
}

// The stubs log into the folder they were written to, whatever the current
// folder is.
void WriteStubs(const TempFolder& folder, bool withMain, int mainStatus = 0) {
  const std::string log = folder / "log";
  const std::string ini = folder / "qv.ini";
  // With no qv.ini grep fails quietly and the stub logs Config=0. The stub never writes the file,
  // so a Config=1 in its log was put there before it started.
  WriteExecutable(folder / kSettingsProgram, "#!/bin/sh\nif grep -q '^Config=1' '" + ini +
                                                 "' 2>/dev/null; then echo "
                                                 "'qvsettings(Config=1)' >> '" +
                                                 log + "'; else echo 'qvsettings(Config=0)' >> '" +
                                                 log + "'; fi\n");
  if (withMain)
    WriteExecutable(folder / kMainProgram, "#!/bin/sh\necho qvtw >> '" + log + "'\nexit " +
                                               std::to_string(mainStatus) + "\n");
}

// With WNOHANG waitpid answers 0 for a child still running and a pid for one ended but not yet
// collected. Only -1 with ECHILD means that there is none of either kind.
bool NoChildLeft() {
  int status = 0;
  return waitpid(-1, &status, WNOHANG) == -1 && errno == ECHILD;
}

// One start: the ini it finds, what the graphics probe would answer, the log the stubs must leave,
// and whether the probe may be asked at all.
struct LaunchCase {
  const char* name;
  const char* ini;  // nullptr: no qv.ini at all
  bool glUsable;
  const char* expectedLog;
  bool probeAsked;
};

TEST(Launcher, RunsTheSettingsProgramOnlyWhenTheGraphicsAreNotSetUp) {
  // The probe is asked only with Config 1 and OpenGL 0, and there a "no" brings up the settings
  // program. Without Config 1 that program runs unasked, and with OpenGL 1 it is skipped even when
  // GL fails. The last row's lower-case keys must count the same.
  const LaunchCase cases[] = {
      {"first start", nullptr, true, "qvsettings(Config=1)\nqvtw\n", false},
      {"Config 0, GL works", "[settings]\nConfig=0\nOpenGL=1\n", true,
       "qvsettings(Config=1)\nqvtw\n", false},
      {"Config 1, GL works, OpenGL 0", "[settings]\nConfig=1\nOpenGL=0\n", true, "qvtw\n", true},
      {"Config 1, no GL, OpenGL 0", "[settings]\nConfig=1\nOpenGL=0\n", false,
       "qvsettings(Config=1)\nqvtw\n", true},
      {"Config 1, no GL, OpenGL 1", "[settings]\nConfig=1\nOpenGL=1\n", false, "qvtw\n", false},
      {"Config 1, GL works, OpenGL 1", "[settings]\nconfig=1\nopengl=1\n", true, "qvtw\n", false},
  };
  for (const LaunchCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each row, since the stubs append to the log and an earlier row's lines
    // would stay in it.
    TempFolder folder;
    ASSERT_FALSE(folder.path().empty());
    WriteStubs(folder, true);
    if (c.ini != nullptr) std::ofstream(folder / "qv.ini") << c.ini;
    bool asked = false;
    const int status = LauncherMain(folder.path(), [&] {
      asked = true;
      return c.glUsable;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadAll(folder / "log"), c.expectedLog);
    EXPECT_EQ(asked, c.probeAsked);
    // Holds for rows that began without Config 1 as well. The stubs leave the ini alone, so the
    // launcher itself must have set it.
    EXPECT_EQ(GetProfileInt(folder / "qv.ini", "settings", "Config", 0), 1);
    EXPECT_TRUE(NoChildLeft());
  }
}

TEST(Launcher, AnswersTheMainProgramsStatusAndOneWhenItIsMissing) {
  TempFolder folder;
  WriteStubs(folder, true, 7);
  // The stub's 7 has to come through unchanged as the launcher's own status.
  EXPECT_EQ(LauncherMain(folder.path(), [] { return true; }), 7);

  TempFolder noMain;
  WriteStubs(noMain, false);
  EXPECT_EQ(LauncherMain(noMain.path(), [] { return true; }), kLaunchFailed);
  // The settings program still ran first and left Config behind.
  EXPECT_EQ(ReadAll(noMain / "log"), "qvsettings(Config=1)\n");
  EXPECT_TRUE(NoChildLeft());
}

TEST(Launcher, StartsOnlyAbsolutePaths) {
  // This command would exit with 0 if sh were looked up in PATH, so -1 shows that the bare name
  // was refused.
  EXPECT_EQ(RunAndWait("sh", {"-c", "exit 0"}), -1);
  EXPECT_EQ(RunAndWait("/nonexistent/qvtw"), -1);
  // The shell kills itself with signal 9, and a death by signal is reported as the shells do it,
  // 128 plus the number: 137.
  EXPECT_EQ(RunAndWait("/bin/sh", {"-c", "kill -9 $$"}), 128 + 9);
}

// The real qvlaunch, copied beside the stubs and started from another working
// folder that holds a qv.ini of its own: the program folder's file decides.
TEST(Launcher, TheExecutableUsesItsOwnFolderFromAnotherWorkingFolder) {
  TempFolder program;
  TempFolder elsewhere;
  WriteStubs(program, true, 3);
  fs::copy_file(fs::path(QV_PROGRAM_DIR) / "qvlaunch", program / "qvlaunch");
  chmod((program / "qvlaunch").c_str(), 0755);
  std::ofstream(program / "qv.ini") << "[settings]\nConfig=1\nOpenGL=1\n";
  // The opposite setting from the program folder's: if this file were read, the settings program
  // would show up in the log.
  const std::string otherIni = "[settings]\nConfig=0\n";
  std::ofstream(elsewhere / "qv.ini") << otherIni;

  // The working folder belongs to the whole process, so the change is made in a child and the test
  // program keeps its own.
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // _exit skips the test program's exit handlers and buffered output, which the child has
    // inherited. 100 and 101 differ from the stub's 3, so a failed chdir or execl is not taken for
    // a launch.
    if (chdir(elsewhere.path().c_str()) != 0) _exit(100);
    const std::string path = program / "qvlaunch";
    execl(path.c_str(), "qvlaunch", static_cast<char*>(nullptr));
    _exit(101);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
  EXPECT_EQ(ReadAll(program / "log"), "qvtw\n");
  EXPECT_EQ(ReadAll(elsewhere / "qv.ini"), otherIni);

  // A first start from there writes Config into the program folder only.
  fs::remove(program / "qv.ini");
  // The stubs append, so the first run's line would otherwise come before the second's.
  fs::remove(program / "log");
  const pid_t second = fork();
  ASSERT_GE(second, 0);
  if (second == 0) {
    if (chdir(elsewhere.path().c_str()) != 0) _exit(100);
    const std::string path = program / "qvlaunch";
    execl(path.c_str(), "qvlaunch", static_cast<char*>(nullptr));
    _exit(101);
  }
  ASSERT_EQ(waitpid(second, &status, 0), second);
  EXPECT_EQ(ReadAll(program / "log"), "qvsettings(Config=1)\nqvtw\n");
  EXPECT_EQ(ReadAll(elsewhere / "qv.ini"), otherIni);
}

TEST(GraphicsSettings, OkWritesTheChoiceAndOpenGLOnlyWhenItWorks) {
  // QApplication keeps a reference to argc and uses argv for its whole life, so both are locals
  // that outlast it.
  int argc = 1;
  char name[] = "launcher_tests";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  // Without GL the box is left untouched and tick2D has no effect: Only2DBoards must still come
  // out as 1, and OpenGL as 0.
  struct Case {
    bool glWorks;
    bool tick2D;
    int only2D;
    int openGL;
  };
  for (const Case& c :
       {Case{true, true, 1, 1}, Case{true, false, 0, 1}, Case{false, false, 1, 0}}) {
    TempFolder folder;
    GraphicsSettingsDialog dialog(folder / "qv.ini", c.glWorks);
    if (c.glWorks) dialog.only2DBox()->setChecked(c.tick2D);
    dialog.accept();
    // The default of -1 tells a key that was never written from one written as 0.
    EXPECT_EQ(GetProfileInt(folder / "qv.ini", "settings", "Only2DBoards", -1), c.only2D);
    EXPECT_EQ(GetProfileInt(folder / "qv.ini", "settings", "OpenGL", -1), c.openGL);
  }
  TempFolder cancelled;
  GraphicsSettingsDialog dialog(cancelled / "qv.ini", true);
  dialog.reject();
  // Cancelling must not even create the file.
  EXPECT_FALSE(fs::exists(cancelled / "qv.ini"));
}

}  // namespace
}  // namespace qv
