/*
 * Checks avatar handling from raw pixels up to import: blending a frame, packing a texture,
 * choosing an avatar and importing bitmap files. The first two tests work on images in memory. The
 * others run on a fixture that builds a throwaway program folder, with an ini list mapping numeric
 * keys to names and a bitmap beside it for a name. Dialogs are never waited on: a test queues file
 * choices, button answers or a driver callback first, then makes the call that opens the dialog.
 * Results are read back from the ini, the copied files and the recorded message texts.
 */
#include "game/ui/avatar_chooser.h"
#include "game/ui/avatar_pictures.h"

#include "../../gui/qt_test_app.h"

#include <QBuffer>
#include <QLabel>
#include <QListWidget>

#include <gtest/gtest.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/users.h"
#include "board/panels/panel_portraits.h"
#include "gui/data/data_archive.h"
#include "gui/data/data_slots.h"
#include "gui/dialogs/file_dialog.h"
#include "gui/dialogs/message_box.h"
#include "platform/profile_ini.h"
#include "shell/login_dialogs.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// The image is painted as 24-bit RGB first. Indexed8 is the one other format handled: it gets a
// one-entry palette with each pixel at index 0, so it shows the same colour at a different depth.
QImage Solid(QColor colour, int w = kAvatarWidth, int h = kAvatarHeight,
             QImage::Format format = QImage::Format_RGB888) {
  QImage image(w, h, QImage::Format_RGB888);
  image.fill(colour);
  if (format == QImage::Format_Indexed8) {
    QImage indexed(w, h, QImage::Format_Indexed8);
    indexed.setColorTable({colour.rgb()});
    indexed.fill(0);
    return indexed;
  }
  return image;
}

// Encodes in memory, so the bytes can go into a loose file or into the packed archive. The depth
// of the image carries over: RGB888 is saved as 24-bit, Indexed8 as 8-bit with a palette.
std::string BmpBytes(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "BMP");
  return bytes.toStdString();
}

TEST(AvatarFrame, BlendsTheOverlayWhereTheMaskCovers) {
  QImage picture(3, 1, QImage::Format_RGB888);
  picture.setPixelColor(0, 0, QColor(10, 20, 30));
  picture.setPixelColor(1, 0, QColor(200, 100, 0));
  picture.setPixelColor(2, 0, QColor(200, 100, 0));
  QImage overlay(3, 1, QImage::Format_RGB888);
  overlay.fill(QColor(0, 0, 255));
  QImage mask(3, 1, QImage::Format_Grayscale8);
  mask.scanLine(0)[0] = 0;
  mask.scanLine(0)[1] = 255;
  mask.scanLine(0)[2] = 128;
  // The half-covered pixel pins down the rounding: green is 127 x 100 / 255 = 49.8, expected as
  // 49, and blue is 128 x 255 / 255 = 128. Fractions are dropped, not rounded.
  const QImage framed = BlendAvatarFrame(picture, overlay, mask);
  const struct {
    int x;
    QColor colour;
  } cases[] = {{0, QColor(10, 20, 30)},    // not covered
               {1, QColor(0, 0, 255)},     // all overlay
               {2, QColor(99, 49, 128)}};  // (127 x 200 + 128 x 0) / 255 = 99 ...
  for (const auto& c : cases)
    EXPECT_EQ(framed.pixelColor(c.x, 0), c.colour) << c.x;

  // A frame smaller than the picture, or none at all, leaves it as it is.
  EXPECT_EQ(BlendAvatarFrame(picture, overlay.copy(0, 0, 2, 1), mask), picture);
  EXPECT_EQ(BlendAvatarFrame(picture, QImage(), mask), picture);
  EXPECT_TRUE(BlendAvatarFrame(QImage(), overlay, mask).isNull());
}

TEST(AvatarFrame, AnAvatarBecomesA128SquareTextureTopRowFirst) {
  QImage picture = Solid(QColor(1, 2, 3));
  // Two opposite corners get colours of their own, so a flipped, mirrored or shifted copy fails
  // the checks below.
  picture.setPixelColor(0, 0, QColor(250, 0, 5));  // top left
  picture.setPixelColor(75, 96, QColor(7, 8, 9));  // bottom right
  int w = 0, h = 0;
  const std::vector<std::uint8_t> texture = AvatarToTexture(picture, w, h);
  ASSERT_EQ(w, 128);
  ASSERT_EQ(h, 128);
  ASSERT_EQ(texture.size(), 128u * 128 * 3);
  const auto pixel = [&](int x, int y) {
    // Rows are 128 pixels wide without padding, three bytes each. Pixel (75, 96) starts at (96 x
    // 128 + 75) x 3 = 37089.
    const size_t at = (static_cast<size_t>(y) * 128 + x) * 3;
    return std::vector<int>{texture[at], texture[at + 1], texture[at + 2]};
  };
  EXPECT_EQ(pixel(0, 0), (std::vector<int>{250, 0, 5}));
  EXPECT_EQ(pixel(75, 96), (std::vector<int>{7, 8, 9}));
  EXPECT_EQ(pixel(40, 50), (std::vector<int>{1, 2, 3}));
  // Column 76 and row 97 are the first ones outside the 76 x 97 picture; the rest of the square is
  // expected to be black.
  EXPECT_EQ(pixel(76, 0), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(pixel(0, 97), (std::vector<int>{0, 0, 0}));
}

// Gives a test its own data folder, a default picture and a current user. A failed ASSERT in SetUp
// skips the test body, but TearDown still runs.
class AvatarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name together keep tests that run at the same time out of each other's
    // folders.
    dir_ = fs::temp_directory_path() /
           ("qv_avatar_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "Data" / "Avatars");
    fs::create_directories(dir_ / "Data" / "TData");
    fs::create_directories(dir_ / "In");
    ASSERT_EQ(CreateAppState(dir_.string()), 1);
    std::string idx, dat, error;
    // Gray is the colour of the default picture, so a test that reads gray knows that the fallback
    // was used. No listed avatar may be gray.
    ASSERT_TRUE(PackDataArchive({{"User.BMP", BmpBytes(Solid(Qt::gray))}}, idx, dat, error));
    Write("Data/TData/faces.idx", idx);
    Write("Data/TData/faces.dat", dat);
    ASSERT_EQ(OpenDataSlot("data\\tdata\\faces", 1), 1);
    CreateUserRecordBuffer();
    UserRecord user;
    SetFixedText(user.name, "Ann");
    // The choosing test relies on this key: it expects the dialog to open with the row of key 2
    // selected.
    user.avatarIndex = 2;
    fs::create_directories(fs::path(UsersFolder()) / "Ann");
    ASSERT_EQ(SaveUserRecord(user), 1);
    SetUserRecord(&user);
    // Ends a message box as soon as it is reported, after noting its text. Queued answers are used
    // in order, and OK once the queue is empty.
    SetMessageBoxObserver([this](MessageBoxDialog& box) {
      messages_.push_back(box.Text().toStdString());
      const int answer = answers_.empty() ? kIdOk : answers_.front();
      if (!answers_.empty()) answers_.pop_front();
      box.End(answer);
    });
  }
  void TearDown() override {
    // The observer holds a pointer to this fixture, so it must be gone before the fixture is. File
    // answers and the chooser driver are global too and would leak into the next test.
    SetMessageBoxObserver(nullptr);
    ClearFileDialogAnswers();
    SetChooseAvatarDriver({});
    CloseAllDataSlots();
    FreeUserRecordBuffer();
    FreeAppState();
    fs::remove_all(dir_);
  }
  void Write(const std::string& relative, const std::string& bytes) {
    std::ofstream(dir_ / relative, std::ios::binary) << bytes;
  }
  std::string Ini() const { return (dir_ / "Data" / "Avatars" / "Avatars.ini").string(); }
  // Adds an ini entry and a matching 76 x 97 picture. A failed ASSERT here leaves this helper, not
  // the calling test.
  void List(int key, const std::string& name, QColor colour) {
    ASSERT_TRUE(WriteProfileString(Ini(), "Avatars", std::to_string(key), name));
    Write("Data/Avatars/" + name + ".bmp", BmpBytes(Solid(colour)));
  }
  // A missing entry reads as the empty string, which is how tests check that nothing was added.
  std::string Value(int key) const {
    return GetProfileString(Ini(), "Avatars", std::to_string(key), "", 260);
  }
  // Imports a file of the "In" folder as if chosen in the file dialog.
  int Import(const std::string& file) {
    // The answer has to be queued before the import starts, since the import opens the file dialog
    // itself.
    AnswerNextFileDialog({true, file, (dir_ / "In").string()});
    return ImportAvatarFile(nullptr);
  }

  fs::path dir_;
  std::vector<std::string> messages_;
  std::deque<int> answers_;
};

TEST_F(AvatarTest, KeysNeedNotFollowEachOtherAndTheChoiceIsSaved) {
  List(1, "Ash", Qt::red);
  List(2, "Birch", Qt::green);
  List(5, "Cedar", Qt::blue);
  SetChooseAvatarDriver([](ChooseAvatarDialog& d) {
    ASSERT_EQ(d.List()->count(), 3);
    EXPECT_EQ(d.List()->currentRow(), 1);  // the user's key 2
    // Row 2 holds key 5. A key worked out from the row number would come to 3 and fail the check
    // after the dialog.
    d.List()->setCurrentRow(2);
    EXPECT_FALSE(d.Preview()->pixmap().isNull());
    d.accept();
  });
  EXPECT_EQ(ChooseAvatar(), 1);
  EXPECT_EQ(CurrentUserRecord()->avatarIndex, 5);

  // Cancel keeps the key.
  SetChooseAvatarDriver([](ChooseAvatarDialog& d) {
    d.List()->setCurrentRow(0);
    d.reject();
  });
  // Cancelling returns 1 just as accepting does, so the return value does not tell whether the
  // avatar changed.
  EXPECT_EQ(ChooseAvatar(), 1);
  EXPECT_EQ(CurrentUserRecord()->avatarIndex, 5);
  // The record on disk has it too (read while another user is current).
  UserRecord other;
  SetFixedText(other.name, "Bob");
  SetUserRecord(&other);
  UserRecord saved;
  // Success is 0 here, while SaveUserRecord in the fixture reports it as 1.
  ASSERT_EQ(LoadUserRecord("Ann", saved), 0);
  EXPECT_EQ(saved.avatarIndex, 5);
}

TEST_F(AvatarTest, PicturesOfOtherSizesOrDepthsGiveTheDefaultPicture) {
  List(1, "Ash", Qt::red);
  List(2, "Small", Qt::green);
  // Overwrites the full-size file that List has just written and keeps its ini entry, so the size
  // alone causes the fallback.
  Write("Data/Avatars/Small.bmp", BmpBytes(Solid(Qt::green, 40, 40)));
  List(3, "Paletted", Qt::blue);
  Write("Data/Avatars/Paletted.bmp", BmpBytes(Solid(Qt::blue, 76, 97, QImage::Format_Indexed8)));
  // Keys 0 and 9 have no entry, key 2 has the wrong size and key 3 the wrong depth. The four must
  // look alike to the caller.
  const struct {
    int key;
    QColor centre;
  } cases[] = {{1, Qt::red}, {0, Qt::gray}, {9, Qt::gray}, {2, Qt::gray}, {3, Qt::gray}};
  for (const auto& c : cases) {
    const QImage picture = LoadAvatarByIndex(c.key, kAvatarFrameNormal);
    ASSERT_FALSE(picture.isNull()) << c.key;
    EXPECT_EQ(picture.size(), QSize(kAvatarWidth, kAvatarHeight)) << c.key;
    EXPECT_EQ(picture.pixelColor(38, 48), c.centre) << c.key;
  }
}

TEST_F(AvatarTest, Importing) {
  Write("In/My.Face.bmp", BmpBytes(Solid(Qt::yellow)));
  // Just the last extension is cut off, so a dot inside the name survives. The result is the new
  // key, or 0 when nothing was imported.
  EXPECT_EQ(Import("My.Face.bmp"), 1);
  EXPECT_EQ(Value(1), "My.Face");
  EXPECT_TRUE(fs::exists(dir_ / "Data" / "Avatars" / "My.Face.bmp"));

  const std::string longName(31, 'L');
  Write("In/" + longName + ".bmp", BmpBytes(Solid(Qt::cyan)));
  EXPECT_EQ(Import(longName + ".bmp"), 2);
  // The stored name is limited to 30 characters, so the last of the 31 is lost.
  EXPECT_EQ(Value(2), std::string(30, 'L'));

  // The same name again (any letter case): Yes replaces the picture under
  // its key, No leaves everything.
  List(7, "Oak", Qt::red);
  Write("In/OAK.bmp", BmpBytes(Solid(Qt::magenta)));
  answers_ = {kIdNo};
  EXPECT_EQ(Import("OAK.bmp"), 0);
  EXPECT_EQ(ReadAvatarFile((dir_ / "Data/Avatars/Oak.bmp").string()).pixelColor(5, 5),
            QColor(Qt::red));
  answers_ = {kIdYes};
  // Replacing returns the existing key and keeps the listed spelling "Oak"; the new pixels go into
  // Oak.bmp.
  EXPECT_EQ(Import("OAK.bmp"), 7);
  EXPECT_EQ(Value(7), "Oak");
  EXPECT_EQ(Value(8), "");
  EXPECT_EQ(ReadAvatarFile((dir_ / "Data/Avatars/Oak.bmp").string()).pixelColor(5, 5),
            QColor(Qt::magenta));
  // One question for each OAK import; the two imports before them raised no box.
  EXPECT_EQ(messages_.size(), 2u);

  // Pictures that are not 76 x 97 x 24 and names that are no plain file
  // names are refused; so is a copy that cannot be written, without an entry.
  messages_.clear();
  Write("In/Paletted.bmp", BmpBytes(Solid(Qt::blue, 76, 97, QImage::Format_Indexed8)));
  Write("In/.hidden.bmp", BmpBytes(Solid(Qt::blue)));
  Write("In/COM1.bmp", BmpBytes(Solid(Qt::blue)));
  Write("In/Blocked.bmp", BmpBytes(Solid(Qt::blue)));
  // A folder that already has the target's name makes the copy fail, and having something inside
  // keeps it from being removed as an empty one.
  fs::create_directories(dir_ / "Data" / "Avatars" / "Blocked.bmp" / "inside");
  for (const char* file : {"Paletted.bmp", ".hidden.bmp", "COM1.bmp", "Blocked.bmp"})
    EXPECT_EQ(Import(file), 0) << file;
  EXPECT_EQ(messages_,
            (std::vector<std::string>{"Selected file does not meet the requested constraints!",
                                      "Selected file does not meet the requested constraints!",
                                      "Selected file does not meet the requested constraints!",
                                      "Cannot write file"}));
  EXPECT_EQ(Value(8), "");
}

// A 24-bit bitmap of one colour written by hand, in the layouts other
// programs save: bottom-up or top-down rows, the 40-byte header or the old
// 12-byte one.
std::string HandBitmap(QColor colour, bool topDown, bool coreHeader) {
  const int w = kAvatarWidth;
  const int h = kAvatarHeight;
  // Bitmap rows are padded to a multiple of 4 bytes. Here 76 x 3 = 228 already is one, so no
  // padding is added.
  const int stride = (w * 3 + 3) / 4 * 4;
  const int header = coreHeader ? 12 : 40;
  std::string b(static_cast<std::size_t>(14 + header + stride * h), '\0');
  // Writes the lowest byte first, as bitmap headers require, whatever the byte order of the
  // machine.
  auto put = [&b](std::size_t at, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i)
      b[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  put(2, static_cast<std::uint32_t>(b.size()), 4);
  put(10, static_cast<std::uint32_t>(14 + header), 4);
  put(14, static_cast<std::uint32_t>(header), 4);
  if (coreHeader) {
    // The 12-byte header stores width and height in 16 bits each, which moves the fields after
    // them. topDown has no effect in this branch.
    put(18, static_cast<std::uint32_t>(w), 2);
    put(20, static_cast<std::uint32_t>(h), 2);
    put(22, 1, 2);
    put(24, 24, 2);
  } else {
    put(18, static_cast<std::uint32_t>(w), 4);
    // A negative height marks rows stored from the top. The cast keeps its two's complement bits,
    // so -97 is written as FFFFFF9F.
    put(22, static_cast<std::uint32_t>(topDown ? -h : h), 4);
    put(26, 1, 2);
    put(28, 24, 2);
  }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::size_t at = static_cast<std::size_t>(14 + header + y * stride + 3 * x);
      // Bitmap pixels are stored blue, green, red. With a single colour the row order does not
      // change the picture.
      b[at] = static_cast<char>(colour.blue());
      b[at + 1] = static_cast<char>(colour.green());
      b[at + 2] = static_cast<char>(colour.red());
    }
  return b;
}

TEST_F(AvatarTest, APictureLoadTakesShowsInTheLoginListAndOnTheGamePanels) {
  const struct {
    const char* file;
    bool topDown;
    bool coreHeader;
  } cases[] = {{"Plain", false, false}, {"TopDown", true, false}, {"OldHeader", false, true}};
  for (const auto& c : cases) {
    Write(std::string("In/") + c.file + ".bmp", HandBitmap(Qt::yellow, c.topDown, c.coreHeader));
    const int key = Import(std::string(c.file) + ".bmp");
    ASSERT_GT(key, 0) << c.file;
    const std::string copied = (dir_ / "Data" / "Avatars" / c.file).string() + ".bmp";
    // The copied file goes through three routes, the direct reader, the lookup by key and the
    // check on raw bytes, and they must agree on what is accepted.
    const QImage listed = ReadAvatarPicture(copied);
    ASSERT_FALSE(listed.isNull()) << c.file;
    EXPECT_EQ(listed.pixelColor(38, 48), QColor(Qt::yellow)) << c.file;
    const QImage panel = LoadAvatarPictureByKey(key);
    ASSERT_EQ(panel.size(), QSize(kAvatarWidth, kAvatarHeight)) << c.file;
    EXPECT_EQ(panel.pixelColor(38, 48), QColor(Qt::yellow)) << c.file;
    std::ifstream in(copied, std::ios::binary);
    EXPECT_TRUE(IsAvatarBitmapFile(std::string(std::istreambuf_iterator<char>(in), {}))) << c.file;
  }
  // What Load refuses is shown by none of them: a picture cut short.
  const std::string cut = HandBitmap(Qt::yellow, false, false).substr(0, 20000);
  Write("In/Cut.bmp", cut);
  EXPECT_EQ(Import("Cut.bmp"), 0);
  EXPECT_FALSE(IsAvatarBitmapFile(cut));
  EXPECT_TRUE(ReadAvatarPicture((dir_ / "In" / "Cut.bmp").string()).isNull());
}

TEST_F(AvatarTest, TheListHoldsAtMost127) {
  // Entries without picture files are enough here, because the limit counts the list and not the
  // bitmaps.
  for (int key = 1; key <= 127; ++key)
    ASSERT_TRUE(
        WriteProfileString(Ini(), "Avatars", std::to_string(key), "A" + std::to_string(key)));
  Write("In/New.bmp", BmpBytes(Solid(Qt::blue)));
  EXPECT_EQ(Import("New.bmp"), 0);
  EXPECT_EQ(messages_, std::vector<std::string>{"Avatars number limit reached!"});
  // A refusal must not leave a stray copy behind.
  EXPECT_FALSE(fs::exists(dir_ / "Data" / "Avatars" / "New.bmp"));
  // The avatar of key 127 can still be replaced.
  Write("In/A127.bmp", BmpBytes(Solid(Qt::blue)));
  // Replacing adds no entry, so a full list does not block it; the queued Yes confirms the
  // overwrite.
  answers_ = {kIdYes};
  EXPECT_EQ(Import("A127.bmp"), 127);
}

}  // namespace
}  // namespace qv
