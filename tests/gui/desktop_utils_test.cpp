#include "gui/util/desktop_utils.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>
#include <string>
#include <vector>

#include "gui_temp_folder.h"

namespace qv {
namespace {

TEST(Guid, NullEqualAndNew) {
  Guid zero;
  Guid a;
  EXPECT_TRUE(GuidIsNull(nullptr));
  EXPECT_TRUE(GuidIsNull(&zero));
  EXPECT_FALSE(GuidEqual(&zero, &zero));
  EXPECT_FALSE(NewGuid(nullptr));
  ASSERT_TRUE(NewGuid(&a));
  EXPECT_FALSE(GuidIsNull(&a));
  EXPECT_TRUE(GuidEqual(&a, &a));
  EXPECT_FALSE(GuidEqual(&a, nullptr));
  Guid copy = a;
  EXPECT_TRUE(GuidEqual(&a, &copy));
  copy.bytes[15] ^= 1;
  EXPECT_FALSE(GuidEqual(&a, &copy));
  std::set<std::array<std::uint8_t, 16>> seen;
  for (int i = 0; i < 100; ++i) {
    Guid g;
    NewGuid(&g);
    seen.insert(g.bytes);
  }
  EXPECT_EQ(seen.size(), 100u);
}

class OpenTest : public TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    SetUrlOpener([this](const QUrl& url) {
      opened_.push_back(url.toString().toStdString());
      return accept_;
    });
    SetOpenFailureNotice([this](int id, const std::string& text) {
      notices_.push_back(std::to_string(id) + " " + text);
    });
  }
  void TearDown() override {
    SetUrlOpener({});
    SetOpenFailureNotice({});
    TempFolderTest::TearDown();
  }

  std::vector<std::string> opened_;
  std::vector<std::string> notices_;
  bool accept_ = true;
};

TEST_F(OpenTest, AllowListDecidesWhatReachesTheDesktop) {
  Write("manual.pdf", "%PDF");
  Write("run.sh", "#!/bin/sh\n");
  ::chmod(Path("run.sh").c_str(), 0755);
  Write("app.desktop", "[Desktop Entry]\n");
  MakeFolder("folder");

  struct Case {
    std::string target;
    bool allowed;
  };
  const std::vector<Case> cases = {
      {"http://www.example.com/page?a=1", true},
      {"HTTPS://example.com", true},
      {"mailto:someone@example.com", true},
      {Path("manual.pdf"), true},
      {"file://" + Path("manual.pdf"), true},
      {Path("MANUAL.PDF"), true},  // found without regard to case
      {"http://", false},
      {"http:///path-only", false},
      {"javascript:alert(1)", false},
      {"ftp://example.com/file", false},
      {"smb://server/share", false},
      {"vbscript:x", false},
      {"mailto:", false},
      {"file://otherhost/etc/hostname", false},
      {Path("missing.pdf"), false},
      {Path("folder"), false},
      {Path("run.sh"), false},
      {Path("app.desktop"), false},
      {"http://example.com/\nrm -rf /", false},
      {"", false},
  };
  for (const Case& c : cases) {
    opened_.clear();
    EXPECT_EQ(ShellOpen(c.target.c_str(), kShowNormal), c.allowed ? 1 : 0) << c.target;
    EXPECT_EQ(opened_.size(), c.allowed ? 1u : 0u) << c.target;
  }
  opened_.clear();
  ShellOpen(Path("manual.pdf").c_str(), kShowNormal);
  ASSERT_EQ(opened_.size(), 1u);
  EXPECT_EQ(opened_[0], "file://" + Path("manual.pdf"));
}

TEST_F(OpenTest, OpenUrlReportsFailuresAndOpenDocumentNeedsAnExtension) {
  EXPECT_EQ(OpenUrl(nullptr), 0);
  EXPECT_EQ(OpenUrl(""), 0);
  EXPECT_TRUE(notices_.empty());
  EXPECT_EQ(OpenUrl("https://example.com"), 1);
  EXPECT_TRUE(notices_.empty());
  EXPECT_EQ(OpenUrl("javascript:x"), 0);
  accept_ = false;
  EXPECT_EQ(OpenUrl("https://example.com"), 0);
  EXPECT_EQ(notices_, (std::vector<std::string>{"1244 No Internet browser found.",
                                                "1244 No Internet browser found."}));

  accept_ = true;
  Write("README", "text");
  Write("Manual.pdf", "%PDF");
  opened_.clear();
  EXPECT_EQ(OpenDocument(Path("README").c_str(), kShowNormal), 0);
  EXPECT_TRUE(opened_.empty());
  EXPECT_EQ(OpenDocument(Path("Manual.pdf").c_str(), kShowNormal), 1);
  EXPECT_EQ(OpenDocument("https://example.com/x.pdf", kShowNormal), 0);  // documents are files
  EXPECT_EQ(OpenDocument(nullptr, kShowNormal), 0);
}

TEST(ControlLayout, SpreadLeavesEqualGaps) {
  // 300 wide, buttons 60, 80, 40: free 120.
  EXPECT_EQ(SpreadControlLefts(300, {60, 80, 40}), (std::vector<int>{30, 120, 230}));
  EXPECT_EQ(SpreadControlLefts(300, {60, 90}), (std::vector<int>{50, 160}));
  EXPECT_EQ(SpreadControlLefts(300, {61}), (std::vector<int>{119}));
  EXPECT_TRUE(SpreadControlLefts(300, {}).empty());
}

std::vector<ListViewColumn> Columns(std::initializer_list<std::pair<int, int>> widthAndOrder) {
  std::vector<ListViewColumn> table;
  for (auto [width, order] : widthAndOrder)
    table.push_back({1, 0, width, order});
  table.push_back({});
  return table;
}

std::vector<int> Widths(const std::vector<ListViewColumn>& table) {
  std::vector<int> out;
  for (const ListViewColumn& c : table) {
    if (c.inUse != 0) out.push_back(c.width);
  }
  return out;
}

TEST(ControlLayout, FitColumnWidthsSharesTheWidth) {
  auto all = Columns({{100, 0}, {100, 1}, {200, 2}});
  EXPECT_EQ(FitColumnWidths(all, 800, 0), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(Widths(all), (std::vector<int>{200, 200, 400}));

  // first = the count: every column but the last shown one stretches.
  auto keepLast = Columns({{100, 2}, {100, 0}, {100, 1}});
  EXPECT_EQ(FitColumnWidths(keepLast, 500, 3), (std::vector<int>{1, 2}));
  EXPECT_EQ(Widths(keepLast), (std::vector<int>{100, 200, 200}));

  // Rounding goes to the last stretched column.
  auto odd = Columns({{1, 0}, {1, 1}, {1, 2}});
  FitColumnWidths(odd, 100, 0);
  EXPECT_EQ(Widths(odd), (std::vector<int>{33, 34, 33}));

  // Never narrower than 10, even past the client width; zero widths share nothing.
  auto narrow = Columns({{300, 0}, {1, 1}});
  FitColumnWidths(narrow, 305, 1);
  EXPECT_EQ(Widths(narrow), (std::vector<int>{300, 10}));
  auto zero = Columns({{0, 0}, {0, 1}});
  FitColumnWidths(zero, 100, 0);
  EXPECT_EQ(Widths(zero), (std::vector<int>{10, 10}));

  EXPECT_TRUE(ListViewColumnExists(all, 2));
  EXPECT_FALSE(ListViewColumnExists(all, 3));
  EXPECT_FALSE(ListViewColumnExists(all, -1));
}

}  // namespace
}  // namespace qv
