// A program folder in /tmp with the shipped default files and a Data tree, and
// the application state created over it.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "app/app_state.h"
#include "app/layout_file.h"
#include "app/room_layouts.h"
#include "app/settings.h"
#include "app/users.h"
#include "platform/native_path.h"

namespace qv {

inline std::string SlurpFile(const std::string& path) {
  std::string text;
  ReadWholeFile(path, text);
  return text;
}

inline void PutFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

inline bool PathExists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

class AppFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qv-app-XXXXXX";
    root_ = ::mkdtemp(pattern);
    ::mkdir(Path("Data").c_str(), 0755);
    ::mkdir(Path("Data/Users").c_str(), 0755);
    ::mkdir(Path("Data/Layouts").c_str(), 0755);
    const std::string source = QV_SOURCE_DIR;
    CopyFileOver(source + "/data/program/qv.ini", Path("qv.ini"));
    CopyFileOver(source + "/data/program/QVDEFAULT.INI", Path("QVDEFAULT.INI"));
    for (const char* name : {"Default800x600.LAY", "Default1024x768.LAY", "Default1280x1024.LAY",
                             "Default1600x1200.LAY"}) {
      CopyFileOver(source + "/data/Layouts/" + name, Path(std::string("Data/Layouts/") + name));
    }
    ResetRoomLayouts();
    ASSERT_EQ(CreateAppState(root_), 1);
    ASSERT_EQ(CreateUserRecordBuffer(), 1);
  }

  void TearDown() override {
    SetUserHooks({});
    SetLayoutHooks({});
    SetAppStateHooks({});
    SetMachineInfoForTests(std::nullopt);
    FreeUserList();
    FreeUserRecordBuffer();
    FreeAppState();
    ResetRoomLayouts();
    std::system(("rm -rf '" + root_ + "'").c_str());
  }

  std::string Path(const std::string& relative) const { return root_ + "/" + relative; }

  // Makes a user through CreateUser and answers its folder.
  std::string MakeUser(const std::string& name, int rating = 1500) {
    std::string edited = name;
    EXPECT_EQ(CreateUser(edited, nullptr, rating, false, false, 0), 1) << name;
    return Path("Data/Users/" + edited);
  }

  std::string root_;
};

}  // namespace qv
