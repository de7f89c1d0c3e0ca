// The command names: one value per name, one name per value (but for the
// documented second names), and the look-ups the menu reader uses.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "app/command_ids.h"

namespace qv {
namespace {

TEST(CommandIds, NoTwoCommandsShareAValue) {
  std::map<int, std::string_view> named;
#define QV_CHECK_UNIQUE(name, value)                                                           \
  EXPECT_TRUE(named.emplace(value, #name).second)                                              \
      << #name << " has the value of " << named[value] << " (a second name belongs among the " \
      << "aliases)";
  QV_COMMAND_IDS(QV_CHECK_UNIQUE)
#undef QV_CHECK_UNIQUE
  EXPECT_GT(named.size(), 200u);
}

TEST(CommandIds, AliasesNameAnExistingCommandUnderANameOfTheirOwn) {
  std::set<std::string_view> names;
  for (const CommandName& entry : kCommandNames)
    EXPECT_TRUE(names.insert(entry.name).second) << entry.name << " is written twice";
#define QV_CHECK_ALIAS(name, same)                        \
  EXPECT_NE(std::string_view(#name), #same);              \
  EXPECT_EQ(NameOfCommand(name), std::string_view(#same)) \
      << #name << " must be the value of a command of its own";
  QV_COMMAND_ALIASES(QV_CHECK_ALIAS)
#undef QV_CHECK_ALIAS
}

TEST(CommandIds, NamesAndValuesLookEachOtherUp) {
  const struct {
    std::string_view name;
    std::optional<int> value;
  } kCases[] = {
      {"kCommandNewGame", 40007},
      {"kCommandFlipBoard", 11},
      {"kCommandApplyViewPreset2", 1002},
      {"kCommandPreviousMove", 40018},  // an alias answers its command's value
      {"kCommandNoSuchCommand", std::nullopt},
      {"40007", std::nullopt},  // a number is no name
      {"", std::nullopt},
  };
  for (const auto& entry : kCases)
    EXPECT_EQ(CommandByName(entry.name), entry.value) << entry.name;

  // A value's name is its first one, never an alias.
  EXPECT_EQ(NameOfCommand(40018), "kCommandTakeBackMove");
  EXPECT_EQ(NameOfCommand(kCommandExit), "kCommandExit");
  EXPECT_EQ(NameOfCommand(12345), "");
  // Each name of the table finds its own value.
  for (const CommandName& entry : kCommandNames)
    EXPECT_EQ(CommandByName(entry.name), entry.value) << entry.name;
}

}  // namespace
}  // namespace qv
