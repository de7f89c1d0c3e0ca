#include "game/ui/avatar_pictures.h"

#include <QFile>

#include <cstdint>
#include <vector>

#include "app/app_state.h"
#include "game/personality.h"
#include "gui/data/data_slots.h"
#include "platform/native_path.h"

namespace qv {

namespace {

constexpr int kPictureSlot = 1;

bool AvatarSized(const QImage& image) {
  return !image.isNull() && image.width() == kAvatarWidth && image.height() == kAvatarHeight;
}

}  // namespace

QImage LoadAvatarBitmap(const std::string& pictureName, const std::string& personalityName,
                        int /*frameStyle*/) {
  if (IsPlainPersonalityName(personalityName)) {
    const std::string folder = PersonalitiesFolder();
    if (!folder.empty()) {
      const std::string loose = ResolvePathCase(JoinPath(folder, personalityName + ".bmp"));
      QImage image;
      if (QFile::exists(QString::fromStdString(loose)) &&
          image.load(QString::fromStdString(loose), "BMP") && AvatarSized(image))
        return image;
    }
  }
  if (pictureName.empty()) return QImage();
  std::vector<std::uint8_t> bytes;
  if (LoadDataItem(pictureName, kPictureSlot, bytes, nullptr, nullptr, nullptr) == 0)
    return QImage();
  QImage image;
  image.loadFromData(bytes.data(), static_cast<int>(bytes.size()), "BMP");
  return image;
}

}  // namespace qv
