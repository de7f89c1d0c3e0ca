// Room wallpapers: what a layout file's room section gives (defaults, the
// kind, absolute and relative files, files that are no 24-bit bitmaps), how
// the background is drawn from it (tiled below 512 pixels, stretched above),
// the gradient picture the room and its window share, and the Select
// Wallpaper dialog.
#include <gtest/gtest.h>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest/QTest>
#include <filesystem>
#include <fstream>

#include "app/app_state.h"
#include "app/layout_file.h"
#include "app/users.h"
#include "board/board_room.h"
#include "board/board_view.h"
#include "board/room_wallpaper.h"
#include "board_fixture.h"
#include "gui/dialogs/file_dialog.h"
#include "gui/dialogs/message_box.h"
#include "shell/play_rooms.h"
#include "shell/room_background.h"
#include "shell/room_commands.h"
#include "shell/room_system.h"
#include "shell/window_slots.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// A picture whose every pixel tells where it came from.
QImage Pattern(int width, int height) {
  QImage image(width, height, QImage::Format_RGB888);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image.setPixel(x, y, qRgb(x % 251, y % 241, (x / 251) * 60 + (y / 241) * 120));
  return image;
}

// Four flat quarters: red, green / blue, white.
QImage Quarters(int width, int height) {
  QImage image(width, height, QImage::Format_RGB888);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const bool right = x >= width / 2, low = y >= height / 2;
      image.setPixel(x, y,
                     low ? (right ? qRgb(255, 255, 255) : qRgb(0, 0, 255))
                         : (right ? qRgb(0, 255, 0) : qRgb(255, 0, 0)));
    }
  return image;
}

void SaveBmp(const QImage& image, const fs::path& path) {
  fs::create_directories(path.parent_path());
  ASSERT_TRUE(image.save(QString::fromStdString(path.string()), "BMP")) << path;
}

class RoomWallpaperTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetWindowTable();
    InstallWindowTableBackend();
    ASSERT_TRUE(CreateRooms());
    InstallBoard();
    ASSERT_EQ(CreateUserRecordBuffer(), 1);
    UserRecord user;
    SetFixedText(user.name, "Ann");
    SetUserRecord(&user);
    fs::create_directories(UserFolder());
    folder_ = WallpaperFolder();
    SaveBmp(Pattern(300, 300), fs::path(folder_) / "Pawns.bmp");
    SaveBmp(Quarters(2, 2), fs::path(folder_) / "Sub" / "a.bmp");
    SaveBmp(Quarters(1024, 768), fs::path(folder_) / "Big.bmp");
    QImage gray(4, 4, QImage::Format_Indexed8);
    gray.setColorCount(256);
    gray.fill(3);
    SaveBmp(gray, fs::path(folder_) / "Gray.bmp");
    std::ofstream(fs::path(folder_) / "notes.bmp") << "not a picture\n";
    absolute_ = (fs::path(UserFolder()) / "Pictures" / "a.bmp").string();
    SaveBmp(Pattern(20, 10), absolute_);
    layout_ = (fs::path(UserFolder()) / "test.lay").string();
    SetCurrentLayoutFile(layout_);
    SetMessageBoxObserver([this](MessageBoxDialog& box) {
      boxes_.push_back(box.Text().toStdString());
      box.End(kIdOk);
    });
  }
  void TearDown() override {
    SetMessageBoxObserver(nullptr);
    ClearFileDialogAnswers();
    TheWallpaperHooks() = {};
    FreeRooms();
    SetRoomServices({});
    SetPlayRoomServices({});
    SetRoomCommandServices({});
    SetWindowTableBackend({});
    FreeUserRecordBuffer();
  }
  void WriteSection(const std::string& lines) {
    std::ofstream(layout_, std::ios::trunc) << "[gameroom]\n" << lines;
  }

  BoardFolder board_;
  std::string folder_;
  std::string absolute_;
  std::string layout_;
  std::vector<std::string> boxes_;
};

TEST_F(RoomWallpaperTest, TheLayoutSectionGivesTheKindTheColoursAndTheFile) {
  const std::string wall = folder_ + "/";
  const struct {
    std::string section;
    int kind;
    std::string path;
    QSize picture;  // 1 x 1: the placeholder
    std::uint32_t top, bottom;
    bool refused;  // text 96 shown
  } kCases[] = {
      {"", 1, wall + "Pawns.bmp", {300, 300}, 0, 0xFFFFFF, false},
      // Only "bitmap" itself means a bitmap.
      {"WallpaperType=Bitmap\n", 0, wall + "Pawns.bmp", {0, 0}, 0, 0xFFFFFF, false},
      {"WallpaperType=gradient\ngradient=ff 0x00ff00\n",
       0,
       wall + "Pawns.bmp",
       {0, 0},
       0xFF,
       0xFF00,
       false},
      {"WallpaperFile=" + absolute_ + "\n", 1, absolute_, {20, 10}, 0, 0xFFFFFF, false},
      {"WallpaperFile=Sub\\a.bmp\n", 1, wall + "Sub/a.bmp", {2, 2}, 0, 0xFFFFFF, false},
      {"WallpaperFile=Gray.bmp\n", 1, wall + "Gray.bmp", {1, 1}, 0, 0xFFFFFF, true},
      {"WallpaperFile=notes.bmp\n", 1, wall + "notes.bmp", {1, 1}, 0, 0xFFFFFF, true},
      // A folder is no picture, and no refused one either.
      {"WallpaperFile=Sub\n", 1, wall + "Sub", {1, 1}, 0, 0xFFFFFF, false},
      {"WallpaperFile=missing.bmp\ngradient=junk\n",
       1,
       wall + "missing.bmp",
       {1, 1},
       0,
       0xFFFFFF,
       false},
  };
  RoomInfo* room = RoomByIndex(kRoomGame);
  for (const auto& c : kCases) {
    WriteSection(c.section);
    boxes_.clear();
    LoadRoomWallpaper("", room);
    EXPECT_EQ(room->wallpaperKind, c.kind) << c.section;
    EXPECT_EQ(room->wallpaperPath, c.path) << c.section;
    if (c.kind == 1) {
      EXPECT_EQ(room->wallpaper.size(), c.picture) << c.section;
    }
    EXPECT_EQ(room->gradient[0], c.top) << c.section;
    EXPECT_EQ(room->gradient[1], c.bottom) << c.section;
    ASSERT_EQ(boxes_.size(), c.refused ? 1u : 0u) << c.section;
    if (c.refused) {
      EXPECT_EQ(boxes_[0], "Wallpaper bitmaps must be 24 bpp.");
    }
  }
  // A room's own default comes in when the caller names none.
  WriteSection("");
  LoadRoomWallpaper("", RoomByIndex(kRoomDatabase));
  EXPECT_EQ(RoomByIndex(kRoomDatabase)->wallpaperPath, wall + "WoodTile.bmp");
  LoadRoomWallpaper("Big.bmp", room);
  EXPECT_EQ(room->wallpaper.size(), QSize(1024, 768));
}

TEST_F(RoomWallpaperTest, ARoomWithoutAWallpaperOfItsOwnReadsNoFileAndRefusesNothing) {
  // The shipped layouts name no file for these rooms; their first entry used
  // to read the wallpaper folder itself and refuse it as no 24-bit bitmap.
  std::ofstream(layout_, std::ios::trunc)
      << "[encyclopediaroom]\nboard_set=Oakwood\n[minigamesroom]\nboard_set=Oakwood\n";
  for (const int id : {kRoomEncyclopedia, kRoomMiniGames, kRoomFamous}) {
    RoomInfo* room = RoomByIndex(id);
    ASSERT_NE(room, nullptr) << id;
    boxes_.clear();
    LoadRoomWallpaper("", room);
    EXPECT_TRUE(boxes_.empty()) << id;
    EXPECT_EQ(room->wallpaperKind, 1) << id;
    EXPECT_EQ(room->wallpaperPath, "") << id;
    EXPECT_EQ(room->wallpaper.size(), QSize(1, 1)) << id;
    // A file the caller names still comes in.
    LoadRoomWallpaper("Pawns.bmp", room);
    EXPECT_EQ(room->wallpaper.size(), QSize(300, 300)) << id;
  }
}

TEST_F(RoomWallpaperTest, SmallBitmapsAreTiledAndLargeOnesStretched) {
  RoomInfo* room = RoomByIndex(kRoomGame);
  room->wallpaperKind = 1;
  const QSize size(1280, 800);

  room->wallpaper = Pattern(300, 300);
  QImage tiled = RenderRoomBackground(room, size);
  ASSERT_EQ(tiled.size(), size);
  for (const QPoint p :
       {QPoint(0, 0), QPoint(299, 0), QPoint(300, 0), QPoint(650, 610), QPoint(1279, 799)})
    EXPECT_EQ(tiled.pixel(p), room->wallpaper.pixel(p.x() % 300, p.y() % 300)) << p.x() << p.y();

  // 600 x 400 is still lower than 512: tiled.
  room->wallpaper = Quarters(600, 400);
  tiled = RenderRoomBackground(room, size);
  EXPECT_EQ(tiled.pixelColor(700, 100), QColor(255, 0, 0));  // the second tile's red quarter

  room->wallpaper = Quarters(1024, 768);
  const QImage stretched = RenderRoomBackground(room, size);
  EXPECT_EQ(stretched.pixelColor(320, 200), QColor(255, 0, 0));
  EXPECT_EQ(stretched.pixelColor(960, 200), QColor(0, 255, 0));
  EXPECT_EQ(stretched.pixelColor(320, 600), QColor(0, 0, 255));
  EXPECT_EQ(stretched.pixelColor(1100, 700), QColor(255, 255, 255));

  room->wallpaperKind = 0;
  room->gradient[0] = 0x0000FF;  // red on top
  room->gradient[1] = 0xFF0000;  // blue below
  const QImage gradient = RenderRoomBackground(room, size);
  EXPECT_GT(qRed(gradient.pixel(10, 0)), 250);
  EXPECT_GT(qBlue(gradient.pixel(10, 799)), 250);
  EXPECT_TRUE(RenderRoomBackground(room, QSize(0, 10)).isNull());
  EXPECT_TRUE(RenderRoomBackground(nullptr, size).isNull());
}

TEST_F(RoomWallpaperTest, TheGradientPictureIsSharedAndOutlivesEitherOwner) {
  QWidget frame;
  CreateRoomWindow(&frame);
  RoomWindow* window = TheRoomWindow();
  window->resize(64, 48);
  WriteSection("WallpaperType=gradient\ngradient=ff ff00\n");
  SwitchRoom(kRoomGame);
  RoomInfo* room = RoomByIndex(kRoomGame);
  ASSERT_EQ(room->wallpaperKind, 0);
  room->boardView = new BoardView(kRoomGame, false);
  ASSERT_EQ(UpdateRoomBackground(room, false), 1);
  // One picture, two holders.
  EXPECT_EQ(room->wallpaper.cacheKey(), window->background().cacheKey());
  const QColor top = window->background().pixelColor(5, 0);

  // The room lets go of its picture (a bitmap now); the window's stays whole.
  WriteSection("WallpaperFile=Sub\\a.bmp\n");
  LoadRoomWallpaper("", room);
  EXPECT_EQ(room->wallpaper.size(), QSize(2, 2));
  EXPECT_EQ(window->background().pixelColor(5, 0), top);
  // And the window lets go of it in turn.
  ASSERT_EQ(UpdateRoomBackground(room, false), 1);
  EXPECT_EQ(window->background().pixelColor(0, 0), QColor(255, 0, 0));
  delete room->boardView;
  room->boardView = nullptr;
  delete window;
}

TEST_F(RoomWallpaperTest, TheDialogClampsColoursAndRefusesWhatIsNoTwentyFourBitBitmap) {
  WallpaperChoice choice;
  choice.bitmap = false;
  choice.colour1 = 0x102030;
  TheWallpaperHooks().pickColor = [](QWidget*, std::uint32_t& colour) {
    colour = 0x563412;
    return true;
  };
  WallpaperChooserDialog dialog(nullptr, choice);
  EXPECT_EQ(dialog.ColourField(0)->text(), "48");  // red is the low byte
  EXPECT_FALSE(dialog.FileField()->isEnabled());
  EXPECT_TRUE(dialog.ColourButton(1)->isEnabled());
  const struct {
    int field;
    const char* typed;
    const char* shown;
  } kTyped[] = {{0, "300", "255"}, {1, "x", "0"}, {2, "-", "0"}, {3, "17", "17"}};
  for (const auto& t : kTyped) {
    dialog.ColourField(t.field)->clear();
    QTest::keyClicks(dialog.ColourField(t.field), t.typed);
    EXPECT_EQ(dialog.ColourField(t.field)->text(), t.shown) << t.typed;
  }
  EXPECT_EQ(dialog.Choice().colour1, 0x0000FFu);
  EXPECT_EQ(dialog.Choice().colour2 & 0xFF, 17u);
  dialog.PickColour(2);
  EXPECT_EQ(dialog.ColourField(3)->text(), "18");
  EXPECT_EQ(dialog.ColourField(5)->text(), "86");

  // A typed file: relative to the wallpaper folder; refused unless 24-bit.
  dialog.BitmapButton()->setChecked(true);
  EXPECT_FALSE(dialog.ColourField(0)->isEnabled());
  for (const char* refused : {"Gray.bmp", "notes.bmp", "missing.bmp"}) {
    boxes_.clear();
    dialog.FileField()->setText(refused);
    dialog.Ok();
    EXPECT_EQ(dialog.result(), 0) << refused;
    EXPECT_EQ(boxes_, std::vector<std::string>{"Wallpaper bitmaps must be 24 bpp."}) << refused;
  }
  dialog.FileField()->setText("Sub\\a.bmp");
  dialog.Ok();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.Choice().path, folder_ + "/Sub/a.bmp");
}

TEST_F(RoomWallpaperTest, BrowsingClosesTheDialogWithTheChosenBitmapAtOnce) {
  WallpaperChoice choice;
  {
    WallpaperChooserDialog dialog(nullptr, choice);
    AnswerNextFileDialog({true, "Gray.bmp", folder_});
    dialog.Browse();
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_EQ(boxes_.size(), 1u);
  }
  WallpaperChooserDialog dialog(nullptr, choice);
  bool previewed = false;
  SetFileDialogObserver([&](FileDialog& files) {
    previewed = files.findChild<QWidget*>("wallpaperPreview") != nullptr;
  });
  AnswerNextFileDialog({true, "a.bmp", folder_ + "/Sub"});
  dialog.Browse();
  SetFileDialogObserver(nullptr);
  EXPECT_TRUE(previewed);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.Choice().path, folder_ + "/Sub/a.bmp");
  EXPECT_TRUE(dialog.Choice().bitmap);
}

TEST_F(RoomWallpaperTest, AfterOkTheRoomTakesTheChoiceAndCancelChangesNothing) {
  RoomInfo* room = RoomByIndex(kRoomGame);
  WriteSection("");
  LoadRoomWallpaper("", room);
  auto answer = [](bool ok) {
    QTimer::singleShot(0, [ok] {
      auto* dialog = qobject_cast<WallpaperChooserDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      // A file of the wallpaper folder shows by its name there.
      EXPECT_EQ(dialog->FileField()->text(), "Pawns.bmp");
      dialog->GradientButton()->setChecked(true);
      dialog->ColourField(2)->setText("9");
      if (ok)
        dialog->Ok();
      else
        dialog->reject();
    });
  };
  answer(false);
  EXPECT_EQ(ShowSelectWallpaperDialog(room), 0);
  EXPECT_EQ(room->wallpaperKind, 1);
  answer(true);
  EXPECT_EQ(ShowSelectWallpaperDialog(room), 1);
  EXPECT_EQ(room->wallpaperKind, 0);
  // The command reaches the same dialog.
  EXPECT_TRUE(static_cast<bool>(TheRoomCommandServices().wallpaperDialog));
}

}  // namespace
}  // namespace qv
