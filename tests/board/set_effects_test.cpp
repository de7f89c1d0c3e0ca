// A set's Eff.ini and Snd.ini sections: strengths clamped to a byte, keys read
// only for the set's own effect, defaults for whatever is missing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "board/set_effects.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// Each test gets a folder at set-up and loses it at tear-down, so a file written by one test is
// not there for the next.
class SetEffectsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ =
        fs::temp_directory_path() /
        ("qv-set-effects-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  std::string Ini(const std::string& text) {
    const fs::path path = folder_ / "Eff.ini";
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // path is returned. Each call replaces the previous content, and binary mode keeps the \r\n
    // endings as given.
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }
  fs::path folder_;
};

TEST_F(SetEffectsTest, StrengthsAreClampedAndReadForTheSetsEffect) {
  const std::string file =
      Ini("[Other]\r\nDYN_METAL_REFL_B=1\r\n"
          "[Glassy]\r\nDYN_METAL_REFL_B=300\r\nDYN_METAL_REFL_W=-4\r\nDYN_GLASS_REFR_B=300\r\n"
          "DYN_GLASS_REFR_W=256\r\nDYN_GLASS_FRES_B=12abc\r\nDYN_GLASS_FRES_W=-1\r\n"
          "GHOST_OPACITY=0.25\r\n");
  struct Case {
    int effect;
    std::array<std::uint8_t, 6> strength;
  };
  // Strengths are ordered metal B and W, glass refraction B and W, glass Fresnel B and W. Effect 2
  // reads the first pair and effect 3 the other four. 256 must become 255, where plain narrowing
  // to a byte would give 0, and "12abc" counts as 12.
  const Case cases[] = {
      {0, {80, 80, 208, 208, 128, 128}},
      {2, {255, 0, 208, 208, 128, 128}},
      {3, {80, 80, 255, 255, 12, 0}},
      {4, {80, 80, 208, 208, 128, 128}},
  };
  for (const Case& c : cases) {
    const SetEffects effects = ReadSetEffects(file, "Glassy", c.effect);
    EXPECT_EQ(effects.strength, c.strength) << c.effect;
    EXPECT_FLOAT_EQ(effects.ghostOpacity, 0.25f) << c.effect;
  }
  // No section, no file: the defaults.
  EXPECT_EQ(ReadSetEffects(file, "Nowhere", 2), SetEffects{});
  EXPECT_EQ(ReadSetEffects((folder_ / "none.ini").string(), "Glassy", 3), SetEffects{});
}

TEST_F(SetEffectsTest, OpacityAndVolumeStayBetweenZeroAndOne) {
  const std::pair<const char*, float> cases[] = {{"0.75", 0.75f}, {"2.5", 1.0f},  {"-1", 0.0f},
                                                 {"", 0.6f},      {"soft", 0.6f}, {"nan", 0.6f}};
  for (const auto& [text, expected] : cases) {
    const std::string file =
        Ini(std::string("[Set]\r\nGHOST_OPACITY=") + text + "\r\nBACKG_VOL=" + text + "\r\n");
    // 0.6 is the default opacity and no case sets it explicitly, so it also marks the texts that
    // count as missing; for those the volume falls back to 1.
    EXPECT_FLOAT_EQ(ReadSetEffects(file, "Set", 0).ghostOpacity, expected) << text;
    EXPECT_FLOAT_EQ(ReadBackgroundVolume(file, "Set"), expected == 0.6f ? 1.0f : expected) << text;
  }
}

}  // namespace
}  // namespace qv
