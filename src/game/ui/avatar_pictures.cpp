/*
 * Finds the pictures of players and turns them into framed images or texture buffers. A picture is
 * looked for as a loose bitmap file first and as a data item second, and the framed loaders then
 * blend the skin's overlay over it through a mask. Failure travels as a null image: framing passes
 * it on, and the texture conversion turns it into an empty buffer of size 0 x 0. The texture
 * functions skip the frame.
 */
#include "game/ui/avatar_pictures.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

#include "app/app_state.h"
#include "game/personality.h"
#include "gui/data/bitmap_file.h"
#include "gui/data/data_slots.h"
#include "gui/skin/gui_skin.h"
#include "platform/native_path.h"
#include "platform/profile_ini.h"

namespace qv {

namespace {

constexpr int kPictureSlot = 1;
constexpr const char* kDefaultPicture = "User.BMP";
constexpr int kLastAvatarKey = 127;

bool AvatarSized(const QImage& image) {
  return !image.isNull() && image.width() == kAvatarWidth && image.height() == kAvatarHeight;
}

// A data slot 1 item as a picture; items are bitmaps of any depth.
QImage LoadPictureItem(const std::string& name) {
  if (name.empty()) return {};
  std::vector<std::uint8_t> bytes;
  if (LoadDataItem(name, kPictureSlot, bytes, nullptr, nullptr, nullptr) == 0) return {};
  QImage image;
  image.loadFromData(bytes.data(), static_cast<int>(bytes.size()), "BMP");
  return image.isNull() ? image : image.convertToFormat(QImage::Format_RGB888);
}

// The power of two above a size: 2^(floor(log2 n) + 1).
int PowerAbove(int n) {
  // The result is strictly above n: 76 and 97 both have 64 as their highest bit and give 128, and
  // an exact 64 gives 128 too.
  if (n <= 0) return 1;
  return static_cast<int>(std::bit_floor(static_cast<unsigned>(n)) << 1);
}

}  // namespace

QImage ReadAvatarFile(const std::string& path) {
  const BitmapFile file = ReadBitmapFile(path);
  if (file.status != BitmapStatus::kOk || file.bitCount != 24 || !AvatarSized(file.image))
    return {};
  return file.image;
}

QImage BlendAvatarFrame(QImage picture, const QImage& overlay, const QImage& mask) {
  if (picture.isNull()) return picture;
  picture = picture.convertToFormat(QImage::Format_RGB888);
  // An overlay or mask larger than the picture is accepted, and only its top left part is used. A
  // smaller one would be read past its edge in the loop below.
  if (overlay.isNull() || mask.isNull() || overlay.width() < picture.width() ||
      overlay.height() < picture.height() || mask.width() < picture.width() ||
      mask.height() < picture.height())
    return picture;
  // The loop counts on these formats: three bytes per pixel in the picture and the overlay, one in
  // the mask.
  const QImage over = overlay.convertToFormat(QImage::Format_RGB888);
  const QImage alpha = mask.convertToFormat(QImage::Format_Grayscale8);
  for (int y = 0; y < picture.height(); ++y) {
    std::uint8_t* row = picture.scanLine(y);
    const std::uint8_t* overRow = over.constScanLine(y);
    const std::uint8_t* maskRow = alpha.constScanLine(y);
    for (int x = 0; x < picture.width(); ++x) {
      const unsigned m = maskRow[x];
      for (int c = 0; c < 3; ++c) {
        const int at = 3 * x + c;
        // Mask 0 keeps the picture and 255 takes the overlay. With m = 51, a picture byte of 100
        // and an overlay byte of 200 give (204 x 100 + 51 x 200) / 255 = 120.
        row[at] = static_cast<std::uint8_t>(((255 - m) * row[at] + m * overRow[at]) / 255);
      }
    }
  }
  return picture;
}

QImage AvatarFrameOverlay(int frameStyle) {
  // Any style outside 0 and 1 takes the nearer one, so 5 loads "avatar_frame1".
  return LoadQV256Bitmap("avatar_frame" + std::to_string(std::clamp(frameStyle, 0, 1)));
}

QImage AvatarFrameMask(int frameStyle) {
  return LoadQV256Bitmap("avatar_mask" + std::to_string(std::clamp(frameStyle, 0, 1)));
}

QImage FrameAvatar(QImage picture, int frameStyle) {
  if (picture.isNull()) return picture;
  return BlendAvatarFrame(std::move(picture), AvatarFrameOverlay(frameStyle),
                          AvatarFrameMask(frameStyle));
}

QImage LoadAvatarBitmap(const std::string& pictureName, const std::string& personalityName,
                        int frameStyle) {
  if (IsPlainPersonalityName(personalityName)) {
    const std::string folder = PersonalitiesFolder();
    if (!folder.empty()) {
      QImage own = ReadAvatarFile(ResolvePathCase(JoinPath(folder, personalityName + ".bmp")));
      // A loose file that is missing or of the wrong size or depth is not an error; the data item
      // below takes its place.
      if (!own.isNull()) return FrameAvatar(std::move(own), frameStyle);
    }
  }
  return FrameAvatar(LoadPictureItem(pictureName), frameStyle);
}

std::string AvatarName(int key) {
  const std::string folder = AvatarsFolder();
  if (key < 1 || key > kLastAvatarKey || folder.empty()) return {};
  return GetProfileString(ResolveDataPath(folder, "Avatars.ini"), "Avatars", std::to_string(key),
                          "", 260);
}

QImage LoadAvatarByIndex(int key, int frameStyle) {
  const std::string name = AvatarName(key);
  if (!name.empty() && IsPlainPathComponent(name + ".bmp")) {
    QImage picture = ReadAvatarFile(ResolveDataPath(AvatarsFolder(), name + ".bmp"));
    if (!picture.isNull()) return FrameAvatar(std::move(picture), frameStyle);
  }
  return LoadAvatarBitmap(kDefaultPicture, "", frameStyle);
}

std::vector<std::uint8_t> AvatarToTexture(const QImage& picture, int& width, int& height) {
  width = 0;
  height = 0;
  if (picture.isNull()) return {};
  const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
  width = PowerAbove(rgb.width());
  height = PowerAbove(rgb.height());
  // For an avatar this is 128 x 128 x 3 = 49152 bytes, zeroed so that the part beside and below
  // the picture stays black.
  std::vector<std::uint8_t> buffer(static_cast<size_t>(width) * height * 3, 0);
  // Copied row by row because the strides differ: an avatar row has 76 x 3 = 228 bytes, a buffer
  // row 128 x 3 = 384. QImage may also pad its rows to four bytes.
  for (int y = 0; y < rgb.height(); ++y)
    std::copy_n(rgb.constScanLine(y), rgb.width() * 3,
                buffer.begin() + static_cast<std::ptrdiff_t>(y) * width * 3);
  return buffer;
}

std::vector<std::uint8_t> PictureTexture(const std::string& itemName, int& width, int& height) {
  return AvatarToTexture(LoadPictureItem(itemName), width, height);
}

std::vector<std::uint8_t> AvatarTextureByIndex(int key, int& width, int& height) {
  const std::string name = AvatarName(key);
  if (!name.empty() && IsPlainPathComponent(name + ".bmp")) {
    const BitmapFile file = ReadBitmapFile(ResolveDataPath(AvatarsFolder(), name + ".bmp"));
    // Unlike LoadAvatarByIndex this takes a bitmap of any size the reader accepts. The buffer
    // follows the picture, so 100 x 200 gives 128 x 256, and callers must use the returned width
    // and height.
    if (file.status == BitmapStatus::kOk) return AvatarToTexture(file.image, width, height);
  }
  return PictureTexture(kDefaultPicture, width, height);
}

}  // namespace qv
