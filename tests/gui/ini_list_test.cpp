#include "gui/data/ini_list.h"

#include <gtest/gtest.h>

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
