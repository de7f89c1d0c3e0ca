// The Player List's status icons: which glyphs each of the 162 and 72 icons
// is made of (the order PlayerIconIndex and FriendIconIndex count in), how
// the star mask cuts the reward colour, and the icons the build's own glyphs
// make, against a stored sheet.
//
// QV_PLAYER_ICONS_OUT=<file> writes the sheet made now (to look at it, or to
// store a new reference after a deliberate change of the glyphs).
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "community/reward_levels.h"
#include "community/ui/player_icons.h"
#include "gui/data/resource_manager.h"

namespace qv {
namespace {

// Plain glyphs, each a colour of its own, and masks that show everything
// but the star cell's left column; the names asked for are kept.
struct RecordingGlyphs {
  std::vector<std::string> asked;
  std::map<std::string, QRgb> colours;
  QImage operator()(std::string_view name) {
    const std::string key(name);
    asked.push_back(key);
    if (key.find("_MASK") != std::string::npos) {
      QImage mask(key.find("_SMALL") != std::string::npos ? 30 : 45, 15, QImage::Format_RGB32);
      mask.fill(Qt::black);
      for (int y = 0; y < 15; ++y)
        mask.setPixel(0, y, qRgb(255, 255, 255));
      return mask;
    }
    if (key == "IDB_ICO_EMPTY") {
      QImage blank(15, 15, QImage::Format_RGB32);
      blank.fill(qRgb(255, 0, 255));
      return blank;
    }
    if (!colours.count(key)) colours[key] = qRgb(static_cast<int>(colours.size()) * 7 + 1, 50, 60);
    QImage cell(15, 15, QImage::Format_RGB32);
    cell.fill(colours[key]);
    return cell;
  }
};

TEST(PlayerIcons, EachIconIsMadeOfTheGlyphsItsIndexStandsFor) {
  struct Case {
    std::int32_t flags;
    int state;
    std::uint32_t points;
    bool selected;
    std::vector<std::string> cells;  // star, relation, activity, mask
  };
  const Case cases[] = {
      {0, 0, 0, false, {"IDB_ICO_EMPTY", "IDB_ICO_EMPTY", "IDB_ICO_EMPTY", "IDB_ICO_STAR1_MASK"}},
      {kPlayerRowFriend,
       1,
       21,
       false,
       {"IDB_ICO_YELLOW", "IDB_ICO_FRIEND", "IDB_ICO_PLAY", "IDB_ICO_STAR1_MASK"}},
      {kPlayerRowIgnored | kPlayerRowFriend,
       3,
       0,
       false,
       {"IDB_ICO_IGN_EMPTY", "IDB_ICO_IGNORE", "IDB_ICO_IGN_WATCH", "IDB_ICO_STAR1_MASK"}},
      {0,
       4,
       1874,
       true,
       {"IDB_ICO_ORANGE", "IDB_ICO_EMPTY_SEL", "IDB_ICO_WATCH_SEL", "IDB_ICO_STAR5_MASK"}},
      {kPlayerRowIgnored,
       5,
       170,
       true,
       {"IDB_ICO_YELLOW", "IDB_ICO_IGNORE_SEL", "IDB_ICO_IGN_PLAY_SEL", "IDB_ICO_STAR2_MASK"}},
      {kPlayerRowFriend,
       6,
       105,
       false,
       {"IDB_ICO_RED", "IDB_ICO_FRIEND", "IDB_ICO_EMPTY", "IDB_ICO_STAR1_MASK"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cells[0] + " " + c.cells[1] + " " + c.cells[2]);
    RecordingGlyphs glyphs;
    const QImage icon = ComposePlayerIcon(PlayerIconIndex(c.flags, c.state, c.points), c.selected,
                                          std::ref(glyphs));
    ASSERT_EQ(icon.size(), QSize(45, 15));
    std::vector<std::string> asked = glyphs.asked;
    std::sort(asked.begin(), asked.end());
    std::vector<std::string> expected = c.cells;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(asked, expected);
  }

  struct FriendCase {
    int state;
    std::uint32_t points;
    std::vector<std::string> cells;  // star, state, mask
  };
  const FriendCase friends[] = {
      {0, 20, {"IDB_ICO_EMPTY", "IDB_ICO_EMPTY", "IDB_ICO_STAR1_MASK_SMALL"}},
      {6, 0, {"IDB_ICO_IGN_EMPTY", "IDB_ICO_IGN_EMPTY", "IDB_ICO_STAR1_MASK_SMALL"}},
      {2, 250, {"IDB_ICO_ORANGE", "IDB_ICO_PLAY", "IDB_ICO_STAR2_MASK_SMALL"}},
      {3, 1875, {"IDB_ICO_RED", "IDB_ICO_WATCH", "IDB_ICO_STAR5_MASK_SMALL"}},
  };
  for (const FriendCase& c : friends) {
    SCOPED_TRACE(c.cells[0] + " " + c.cells[1]);
    RecordingGlyphs glyphs;
    const QImage icon =
        ComposeFriendIcon(FriendIconIndex(c.state, c.points), false, std::ref(glyphs));
    ASSERT_EQ(icon.size(), QSize(30, 15));
    std::vector<std::string> asked = glyphs.asked;
    std::sort(asked.begin(), asked.end());
    std::vector<std::string> expected = c.cells;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(asked, expected);
  }
}

TEST(PlayerIcons, TheMaskAndMagentaDecideWhatShowsAndAMissingGlyphGivesNoIcon) {
  RecordingGlyphs glyphs;
  const QImage icon =
      ComposePlayerIcon(PlayerIconIndex(kPlayerRowFriend, 0, 21), false, std::ref(glyphs));
  ASSERT_FALSE(icon.isNull());
  EXPECT_EQ(qAlpha(icon.pixel(0, 7)), 0);  // the mask's white column
  EXPECT_EQ(icon.pixel(1, 7), glyphs.colours["IDB_ICO_YELLOW"] | 0xFF000000);
  EXPECT_EQ(icon.pixel(20, 7), glyphs.colours["IDB_ICO_FRIEND"] | 0xFF000000);
  // The idle player's empty activity cell is all magenta: nothing of it shows.
  EXPECT_EQ(qAlpha(icon.pixel(37, 7)), 0);

  const auto without = [&](std::string_view name) {
    return name == "IDB_ICO_PLAY" ? QImage() : glyphs(name);
  };
  EXPECT_TRUE(ComposePlayerIcon(PlayerIconIndex(0, 1, 0), false, without).isNull());
  EXPECT_TRUE(ComposePlayerIcon(kPlayerIconCount, false, std::ref(glyphs)).isNull());
  EXPECT_TRUE(ComposeFriendIcon(-1, false, std::ref(glyphs)).isNull());
}

double Psnr(const QImage& a, const QImage& b) {
  if (a.size() != b.size() || a.isNull()) return 0;
  double sum = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      const double dr = qRed(p) - qRed(q);
      const double dg = qGreen(p) - qGreen(q);
      const double db = qBlue(p) - qBlue(q);
      sum += dr * dr + dg * dg + db * db;
    }
  if (sum == 0) return 1000;
  return 10 * std::log10(255.0 * 255.0 / (sum / (3.0 * a.width() * a.height())));
}

// Every icon, normal and selected, over grey as a list shows it.
QImage IconSheet(const GlyphLoader& load) {
  constexpr int kColumns = 9;
  const int playerRows = kPlayerIconCount / kColumns;
  const int friendRows = kFriendIconCount / kColumns;
  QImage sheet(kColumns * 2 * 47, (playerRows + friendRows) * 17, QImage::Format_RGB32);
  sheet.fill(qRgb(128, 128, 128));
  QPainter p(&sheet);
  for (int i = 0; i < kPlayerIconCount; ++i)
    for (int selected = 0; selected < 2; ++selected)
      p.drawImage((i % kColumns * 2 + selected) * 47, i / kColumns * 17,
                  ComposePlayerIcon(i, selected != 0, load));
  for (int i = 0; i < kFriendIconCount; ++i)
    for (int selected = 0; selected < 2; ++selected)
      p.drawImage((i % kColumns * 2 + selected) * 47, (playerRows + i / kColumns) * 17,
                  ComposeFriendIcon(i, selected != 0, load));
  return sheet;
}

TEST(PlayerIcons, TheBuildsGlyphsMakeTheStoredSheet) {
  const auto glyphs = CreateResourceManager(QV_COMMUNITY_GLYPHS);
  ASSERT_TRUE(glyphs) << QV_COMMUNITY_GLYPHS;
  const GlyphLoader load = [&](std::string_view name) { return getDIBByName(glyphs.get(), name); };
  for (int i = 0; i < kPlayerIconCount; ++i)
    ASSERT_FALSE(ComposePlayerIcon(i, true, load).isNull()) << i;
  // The other windows' glyphs: every reward-star row the Online Stats
  // window may ask for, the voice button's faces, the blink phases.
  for (std::uint32_t points = 21; points < 2000; points += 7) {
    const std::string name = RewardStarBitmapName(points);
    EXPECT_EQ(load(name).size(), QSize(75, 15)) << name;
  }
  for (const char* name : {"120", "121", "122", "123", "IDB_ANNOUNCE_CHAT", "IDB_ANNOUNCE_CHAT2",
                           "IDB_ANNOUNCE_FRIEND", "IDB_ANNOUNCE_FRIEND2"})
    EXPECT_FALSE(load(name).isNull()) << name;
  const QImage sheet = IconSheet(load);
  if (const char* out = std::getenv("QV_PLAYER_ICONS_OUT")) sheet.save(out);
  const QImage stored(QV_PLAYER_ICONS_SHEET);
  ASSERT_FALSE(stored.isNull()) << QV_PLAYER_ICONS_SHEET;
  EXPECT_GE(Psnr(sheet, stored.convertToFormat(QImage::Format_RGB32)), 40.0);
  // Icons of different levels differ: the masks cut different stars.
  EXPECT_LT(Psnr(ComposePlayerIcon(27, false, load).convertToFormat(QImage::Format_RGB32),
                 ComposePlayerIcon(54, false, load).convertToFormat(QImage::Format_RGB32)),
            30.0);
}

}  // namespace
}  // namespace qv
