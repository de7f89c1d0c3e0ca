#include "gui/data/ini_list.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "gui_temp_folder.h"
#include "platform/native_path.h"
#include "platform/profile_ini.h"

namespace qv {
namespace {

class IniListTest : public TempFolderTest {
 protected:
  std::string Ini() const { return Path("user.ini"); }
  std::string Key(const std::string& key) const {
    return GetProfileString(Ini(), "razava_buddies", key, "<none>");
  }
  static std::vector<std::pair<int, std::string>> Entries(const INI_LIST& list) {
    std::vector<std::pair<int, std::string>> out;
    for (INI_LIST_NODE* n = list.First(); n != nullptr; n = n->Next()) {
      out.emplace_back(n->Number(), n->Text());
    }
    return out;
  }
  using Entry = std::pair<int, std::string>;
};

TEST_F(IniListTest, LoadSkipsGapsAndAddFillsTheLowestFreeNumber) {
  Write("user.ini",
        "[Razava_Buddies]\r\nbuddy_highnumber=5\r\nbuddy1=ann_a\r\nBUDDY2 = bob_b\r\n"
        "buddy3=\r\nbuddy4=cid_c\r\nbuddy6=past_high\r\n");
  INI_LIST list(Ini().c_str(), "razava_buddies", "buddy", true);
  EXPECT_EQ(list.HighNumber(), 5);
  EXPECT_EQ(Entries(list), (std::vector<Entry>{{1, "ann_a"}, {2, "bob_b"}, {4, "cid_c"}}));

  list.Add("dan_d", true);
  EXPECT_EQ(Entries(list),
            (std::vector<Entry>{{1, "ann_a"}, {2, "bob_b"}, {3, "dan_d"}, {4, "cid_c"}}));
  EXPECT_EQ(list.HighNumber(), 5);
  EXPECT_EQ(Key("buddy3"), "dan_d");
  EXPECT_EQ(Key("buddy_highnumber"), "5");

  list.Add("ANN_A", true);  // same text in another case: nothing
  EXPECT_EQ(Entries(list).size(), 4u);
  EXPECT_TRUE(list.Contains("Cid_C"));
  EXPECT_EQ(list.Find("nobody"), nullptr);
  list.Add("eve_e", true);  // 5 is free below the high number
  EXPECT_EQ(Key("buddy5"), "eve_e");
  list.Add("fay_f", true);  // past the high number: 6, and the high number follows
  EXPECT_EQ(Key("buddy6"), "fay_f");
  EXPECT_EQ(Key("buddy_highnumber"), "6");
}

TEST_F(IniListTest, RemoveLowersTheHighNumberOrLeavesAGap) {
  INI_LIST list(Ini().c_str(), "razava_buddies", "buddy", true);
  for (const char* name : {"a_1", "b_2", "c_3", "d_4"})
    list.Add(name, true);
  EXPECT_EQ(Key("buddy_highnumber"), "4");

  list.Remove("B_2", true);  // below the high number: a gap
  EXPECT_EQ(Key("buddy2"), "<none>");
  EXPECT_EQ(Key("buddy_highnumber"), "4");
  EXPECT_EQ(Key("buddy3"), "c_3");

  list.Remove("d_4", true);  // the high entry: down to the entry before it
  EXPECT_EQ(list.HighNumber(), 3);
  EXPECT_EQ(Key("buddy_highnumber"), "3");
  list.Remove("a_1", true);  // the first node
  EXPECT_EQ(list.First()->Number(), 3);
  list.Remove("c_3", true);  // the only entry: the key goes
  EXPECT_EQ(list.First(), nullptr);
  EXPECT_EQ(list.HighNumber(), 0);
  EXPECT_EQ(Key("buddy_highnumber"), "<none>");
  EXPECT_EQ(ProfileKeyNames(Ini(), "razava_buddies"), std::vector<std::string>{});

  // What a reload sees matches memory.
  list.Add("z_9", true);
  INI_LIST again(Ini().c_str(), "razava_buddies", "buddy", true);
  EXPECT_EQ(Entries(again), (std::vector<Entry>{{1, "z_9"}}));
}

TEST_F(IniListTest, UnsavedChangesStayInMemory) {
  INI_LIST list(Ini().c_str(), "razava_ignored", "ignore", true);
  list.Add("x_y", false);
  list.SetHighNumber(1, true);  // already 1 in memory: nothing is written
  std::string text;
  EXPECT_FALSE(ReadWholeFile(Ini(), text));
  list.Add("p_q", true);  // writes its own keys only
  EXPECT_EQ(GetProfileString(Ini(), "razava_ignored", "ignore2", ""), "p_q");
  EXPECT_EQ(GetProfileString(Ini(), "razava_ignored", "ignore1", "<none>"), "<none>");
  EXPECT_EQ(GetProfileInt(Ini(), "razava_ignored", "ignore_highnumber", 0), 2);
  list.Clear();
  EXPECT_EQ(list.First(), nullptr);
  EXPECT_EQ(GetProfileString(Ini(), "razava_ignored", "ignore2", ""), "p_q");
}

// Counts the openings of one file of a folder from the kernel's notices on the
// folder. Each opening is followed by its closing, so no two notices of the
// queue are alike and none are merged.
class OpenCounter {
 public:
  OpenCounter(const std::string& folder, std::string name) : name_(std::move(name)) {
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    EXPECT_GE(fd_, 0);
    EXPECT_GE(::inotify_add_watch(fd_, folder.c_str(), IN_OPEN | IN_CLOSE_NOWRITE), 0);
  }
  ~OpenCounter() { ::close(fd_); }
  OpenCounter(const OpenCounter&) = delete;
  OpenCounter& operator=(const OpenCounter&) = delete;

  int Opens() {
    alignas(inotify_event) char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n <= 0) return opens_;
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if ((event->mask & IN_OPEN) && event->len > 0 && name_ == event->name) ++opens_;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  }

 private:
  std::string name_;
  int fd_ = -1;
  int opens_ = 0;
};

TEST_F(IniListTest, LoadReadsTheFileOnceAndHoldsTheHighNumberToTheListsNumbers) {
  const struct {
    const char* high;
    int highNumber;
    std::vector<Entry> entries;
  } kCases[] = {
      {"2000000000", INI_LIST::kMaxNumber, {{1, "one"}, {7, "seven"}, {1000, "last"}}},
      {"5000", INI_LIST::kMaxNumber, {{1, "one"}, {7, "seven"}, {1000, "last"}}},
      {"7", 7, {{1, "one"}, {7, "seven"}}},
      {"-3", 0, {}},
  };
  for (const auto& c : kCases) {
    Write("user.ini", std::string("[s]\np_highnumber=") + c.high +
                          "\np1=one\np7=seven\np1000=last\np1001=past\n");
    OpenCounter counter(root_, "user.ini");
    INI_LIST list(Ini().c_str(), "s", "p", true);
    EXPECT_EQ(counter.Opens(), 1) << c.high;
    EXPECT_EQ(list.HighNumber(), c.highNumber) << c.high;
    EXPECT_EQ(Entries(list), c.entries) << c.high;
  }

  // A full list takes no entry it could not read back.
  std::string full = "[s]\np_highnumber=1000\n";
  for (int n = 1; n <= INI_LIST::kMaxNumber; ++n)
    full += "p" + std::to_string(n) + "=e" + std::to_string(n) + "\n";
  Write("user.ini", full);
  INI_LIST list(Ini().c_str(), "s", "p", true);
  list.Add("one more", true);
  EXPECT_FALSE(list.Contains("one more"));
  EXPECT_EQ(list.HighNumber(), INI_LIST::kMaxNumber);
  std::string text;
  ASSERT_TRUE(ReadWholeFile(Ini(), text));
  EXPECT_EQ(text, full);
}

TEST_F(IniListTest, AnEntryEndsAtItsFirstZeroByte) {
  Write("user.ini", std::string("[s]\np_highnumber=3\np1=\0\0\np2=ab\0cd\np3=c\n", 39));
  INI_LIST list(Ini().c_str(), "s", "p", true);
  EXPECT_EQ(Entries(list), (std::vector<Entry>{{2, "ab"}, {3, "c"}}));
}

int Collect(const char* text, void* data) {
  auto* out = static_cast<std::vector<std::string>*>(data);
  out->push_back(text);
  return out->size() < 2 ? 1 : 0;
}

TEST_F(IniListTest, ForEachAndEmptyNames) {
  Write("user.ini", "[s]\np_highnumber=3\np1=one\np3=three\np2=two\n");
  INI_LIST list(Ini().c_str(), "s", "p", true);
  std::vector<std::string> seen;
  list.ForEach(Collect, &seen);
  EXPECT_EQ(seen, (std::vector<std::string>{"one", "two"}));

  INI_LIST noSection(Ini().c_str(), "", "p", true);
  INI_LIST noPrefix(Ini().c_str(), "s", "", true);
  INI_LIST noFile("", "s", "p", true);
  EXPECT_EQ(noSection.First(), nullptr);
  EXPECT_EQ(noPrefix.First(), nullptr);
  EXPECT_EQ(noFile.First(), nullptr);
}

}  // namespace
}  // namespace qv
