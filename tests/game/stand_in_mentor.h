// The game's mentor played by the stand-in engine (fake_engine.sh): a
// scratch program folder whose Corvid350 runs the stand-in, with the mentor
// personality telling it how to answer, and what the stand-in heard.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/app_state.h"
#include "game/engine/mentor_tasks.h"
#include "game/personality.h"
#include "platform/profile_ini.h"

namespace qv::testing {

class StandInMentor {
 public:
  StandInMentor() {
    namespace fs = std::filesystem;
    dir_ = fs::temp_directory_path() /
           ("qv_mentor_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "Data" / "Personalities");
    EXPECT_EQ(CreateAppState(dir_.string()), 1);
    SetProgramFolder(dir_.string());
    // The mentor is our own engine, the program folder's Corvid350.
    {
      std::ofstream script(dir_ / "Corvid350");
      script << "#!/bin/sh\nexec '" << QV_SOURCE_DIR << "/tests/game/fake_engine.sh' \"$@\"\n";
    }
    fs::permissions(dir_ / "Corvid350", fs::perms::owner_all);
    // The low-resources engine version: the stand-in is given no thread count.
    fs::create_symlink("Corvid350", dir_ / "Corvid333");
    WriteProfileInt(UserIniPath(), "engine", "EngineVersion", 1);
  }
  ~StandInMentor() {
    FreeAppState();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  StandInMentor(const StandInMentor&) = delete;
  StandInMentor& operator=(const StandInMentor&) = delete;

  std::filesystem::path Log() const { return dir_ / "mentor.log"; }

  // The next mentor runs the stand-in with these arguments (its mode first);
  // what an earlier one heard is forgotten.
  void Answer(const std::string& arguments) const {
    std::error_code ignored;
    std::filesystem::remove(Log(), ignored);
    Personality p;
    FillDefaultPersonality(p);
    p.kind = kKindFictional;
    SetFieldText(p.engineArguments, Log().string() + " " + arguments);
    EXPECT_TRUE(
        WritePersonalityFile(PersonalityPath(PersonalitiesFolder(), kDefaultMentorName), p));
  }

  // What the mentor heard from the game's set-up ("new") on, without our
  // engine's personality lines.
  std::vector<std::string> Heard() const {
    std::vector<std::string> lines;
    bool setUp = false;
    for (const std::string& line : Lines()) {
      setUp = setUp || line == "new";
      if (setUp && line.rfind("qv_parm", 0) != 0) lines.push_back(line);
    }
    return lines;
  }
  // Waits until the mentor has heard line.
  bool Heard(const std::string& line) const {
    using namespace std::chrono_literals;
    const auto end = std::chrono::steady_clock::now() + 5s;
    for (;;) {
      for (const std::string& l : Lines())
        if (l == line) return true;
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(2ms);
    }
  }

 private:
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    std::ifstream in(Log());
    std::string line;
    while (std::getline(in, line))
      lines.push_back(line);
    return lines;
  }

  std::filesystem::path dir_;
};

}  // namespace qv::testing
