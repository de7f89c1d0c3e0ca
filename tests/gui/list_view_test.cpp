#include "gui/dialogs/list_view.h"

#include "app/app_state.h"
#include "platform/profile_ini.h"
#include "qt_test_app.h"

#include <QDir>
#include <QTemporaryDir>

#include <QHeaderView>
#include <QIcon>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <map>
#include <numeric>
#include <string>

namespace qv {
namespace {

// A report list of three columns whose client area is exactly its width.
std::unique_ptr<QTreeWidget> MakeList(int width) {
  auto list = std::make_unique<QTreeWidget>();
  list->setColumnCount(3);
  list->setHeaderLabels({"Name", "Rating", "Club"});
  list->setFrameShape(QFrame::NoFrame);
  list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list->header()->setStretchLastSection(false);
  list->resize(width, 200);
  list->show();
  return list;
}

std::vector<int> Widths(QTreeWidget& list) {
  return {list.header()->sectionSize(0), list.header()->sectionSize(1),
          list.header()->sectionSize(2)};
}

class ListViewTest : public testing::Test {
 protected:
  void SetUp() override {
    SetListViewProfile(
        [this](std::string_view section, std::string_view key) {
          return ini_[std::string(section) + "/" + std::string(key)];
        },
        [this](std::string_view section, std::string_view key, std::string_view value) {
          ini_[std::string(section) + "/" + std::string(key)] = std::string(value);
          return true;
        });
  }
  void TearDown() override {
    SetListViewProfile(nullptr, nullptr);
    SetSortImageSource(nullptr);
    DestroySortImageList();
  }
  std::map<std::string, std::string> ini_;
};

TEST_F(ListViewTest, WidthsAreSavedAndScaledToTheNewWidth) {
  auto list = MakeList(400);
  ASSERT_EQ(list->viewport()->width(), 400);
  list->header()->resizeSection(0, 120);
  list->header()->resizeSection(1, 80);
  list->header()->resizeSection(2, 200);
  ASSERT_TRUE(SaveListViewColumns(list.get(), 3, "ladder", "columns"));
  EXPECT_EQ(ini_["ladder/columns"], "3 120 80 200");

  auto wide = MakeList(800);
  ASSERT_TRUE(RestoreListViewColumns(wide.get(), 3, "ladder", "columns"));
  EXPECT_EQ(Widths(*wide), (std::vector<int>{240, 160, 400}));

  // Rounding goes to the last column, so the columns fill the width.
  auto odd = MakeList(333);
  ASSERT_TRUE(RestoreListViewColumns(odd.get(), 3, "ladder", "columns"));
  const std::vector<int> widths = Widths(*odd);
  EXPECT_EQ(std::accumulate(widths.begin(), widths.end(), 0), 333);
}

TEST_F(ListViewTest, ValuesOfAnotherShapeAreIgnored) {
  auto list = MakeList(400);
  for (int i = 0; i < 3; ++i)
    list->header()->resizeSection(i, 50);
  for (const char* value : {"4 10 20 30 40", "3 120 80", "", "3,120,80,200", "x"}) {
    ini_["s/k"] = value;
    EXPECT_FALSE(RestoreListViewColumns(list.get(), 3, "s", "k")) << value;
    EXPECT_EQ(Widths(*list), (std::vector<int>{50, 50, 50})) << value;
  }
  EXPECT_FALSE(SaveListViewColumns(nullptr, 3, "s", "k"));
  SetListViewProfile(nullptr, nullptr);  // the user's ini, before start-up
  ASSERT_EQ(TheAppState(), nullptr);
  EXPECT_FALSE(SaveListViewColumns(list.get(), 3, "s", "k"));
  EXPECT_FALSE(RestoreListViewColumns(list.get(), 3, "s", "k"));
}

TEST_F(ListViewTest, WidthsGoToTheUsersIni) {
  QTemporaryDir program;
  ASSERT_TRUE(program.isValid());
  ASSERT_TRUE(QDir(program.path()).mkpath("Data"));
  SetListViewProfile(nullptr, nullptr);
  ASSERT_NE(CreateAppState(program.path().toStdString()), 0);
  auto list = MakeList(400);
  for (int i = 0; i < 3; ++i)
    list->header()->resizeSection(i, 100 + 10 * i);
  EXPECT_TRUE(SaveListViewColumns(list.get(), 3, "clans", "cols"));
  EXPECT_EQ(GetProfileString(UserIniPath(), "clans", "cols", ""), "3 100 110 120");
  auto wide = MakeList(660);
  EXPECT_TRUE(RestoreListViewColumns(wide.get(), 3, "clans", "cols"));
  EXPECT_EQ(Widths(*wide), (std::vector<int>{200, 220, 240}));
  FreeAppState();
}

TEST_F(ListViewTest, FittingStretchesTheChosenColumns) {
  auto list = MakeList(400);
  std::vector<ListViewColumn> table(3, ListViewColumn{1, 0, 0, 0});
  for (int i = 0; i < 3; ++i)
    list->header()->resizeSection(i, 100);
  ReadListViewColumns(list.get(), table);
  EXPECT_EQ(table[2].order, 2);
  // first == count: every column but the last shown one stretches.
  FitListViewColumns(list.get(), table, 3);
  EXPECT_EQ(Widths(*list), (std::vector<int>{150, 150, 100}));
  // A column never ends narrower than 10 pixels.
  std::vector<ListViewColumn> narrow(3, ListViewColumn{1, 0, 0, 0});
  narrow[0].width = 1;
  narrow[1].width = 1000;
  narrow[2].width = 1000;
  narrow[1].order = 1;
  narrow[2].order = 2;
  FitListViewColumns(list.get(), narrow, 0);
  EXPECT_EQ(narrow[0].width, 10);
  EXPECT_EQ(narrow[1].width + narrow[2].width, 390);
}

TEST_F(ListViewTest, SortImagesFollowTheSkin) {
  auto list = MakeList(400);
  EXPECT_FALSE(SetListViewColumnImage(list.get(), 0, kSortImageAscending));  // no images yet
  ASSERT_TRUE(CreateSortImageList());
  EXPECT_TRUE(SetListViewSortImages(list.get()));
  EXPECT_FALSE(SetListViewSortImages(nullptr));
  EXPECT_TRUE(SetListViewColumnImages(
      list.get(), {{0, kSortImageAscending}, {1, kSortImageNone}, {2, kSortImageNone}}));
  const auto headerImage = [&](int column) {
    return list->headerItem()->icon(column).pixmap(kSortImageSize).toImage();
  };
  EXPECT_EQ(headerImage(0), SortImage(kSortImageAscending).toImage());
  EXPECT_NE(headerImage(0), headerImage(1));
  EXPECT_FALSE(SetListViewColumnImage(list.get(), 0, 3));

  // Another skin: its pictures, by name; a missing one fails the list.
  std::vector<std::string> asked;
  SetSortImageSource([&](const std::string& name) {
    asked.push_back(name);
    QPixmap pixmap(kSortImageSize, kSortImageSize);
    pixmap.fill(name.ends_with("_ASC") ? Qt::red : Qt::blue);
    return pixmap;
  });
  ASSERT_TRUE(CreateSortImageList());
  EXPECT_EQ(asked, (std::vector<std::string>{"!IDB_PLAYSTATISTICS_HEADER_EMPTY",
                                             "!IDB_PLAYSTATISTICS_HEADER_ASC",
                                             "!IDB_PLAYSTATISTICS_HEADER_DSC"}));
  EXPECT_TRUE(SetListViewColumnImage(list.get(), 0, kSortImageAscending));
  EXPECT_EQ(headerImage(0).pixelColor(8, 8), QColor(Qt::red));
  SetSortImageSource([](const std::string& name) {
    return name.ends_with("_DSC") ? QPixmap() : QPixmap(kSortImageSize, kSortImageSize);
  });
  EXPECT_FALSE(CreateSortImageList());
  EXPECT_FALSE(SetListViewColumnImage(list.get(), 0, kSortImageAscending));
}

}  // namespace
}  // namespace qv
