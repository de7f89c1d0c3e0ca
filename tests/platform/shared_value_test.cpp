#include "platform/shared_value.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace qv {
namespace {

struct Table {
  std::function<int()> answer;
  std::string name;
};

TEST(SharedValueTest, AReaderKeepsTheValueItTook) {
  SharedValue<Table> value;
  EXPECT_FALSE(value.Get()->answer) << "an empty value before the first replacement";
  value.Replace({[] { return 1; }, "first"});
  const auto held = value.Get();
  value.Replace({[] { return 2; }, "second"});
  EXPECT_EQ(held->answer(), 1);
  EXPECT_EQ(held->name, "first");
  EXPECT_EQ(value.Get()->answer(), 2);
}

// A worker asks the table while another thread keeps replacing it: each call
// finds a whole table, its function and its name from the same replacement.
TEST(SharedValueTest, WorkersReadWhileItIsReplaced) {
  SharedValue<Table> value;
  value.Replace({[] { return 0; }, "0"});
  std::atomic<bool> stop{false};
  std::atomic<int> wrong{0};
  std::thread reader([&] {
    while (!stop) {
      const auto table = value.Get();
      if (std::to_string(table->answer()) != table->name) ++wrong;
    }
  });
  for (int round = 1; round <= 2000; ++round)
    value.Replace({[round] { return round; }, std::to_string(round)});
  stop = true;
  reader.join();
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(value.Get()->answer(), 2000);
}

}  // namespace
}  // namespace qv
