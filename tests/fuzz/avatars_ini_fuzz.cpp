// The avatars folder's Avatars.ini as the pickers and the portraits read it:
// the lists of numbered avatars, each key's name and the picture it names.
// The folder holds one good picture, "Fuzz.bmp" (76 x 97, 24 bits), so that
// a name may find its file.
#include <QImage>
#include <QListWidget>

#include <string>
#include <vector>

#include "app/app_state.h"
#include "board/panels/panel_portraits.h"
#include "fuzz_entry.h"
#include "fuzz_temp_folder.h"
#include "fuzz_widget_app.h"
#include "game/players/avatars.h"
#include "game/ui/avatar_chooser.h"
#include "game/ui/avatar_pictures.h"

namespace {

// A program folder of our own whose avatars folder holds the good picture.
void SetUpFolders() {
  static const bool done = [] {
    qv::CreateAppState(qv::FuzzTempFolder::Path());
    QImage picture(qv::kAvatarWidth, qv::kAvatarHeight, QImage::Format_RGB888);
    picture.fill(Qt::blue);
    picture.save(QString::fromStdString(qv::FuzzTempFolder::Write("Data/Avatars/Fuzz.bmp", "")),
                 "BMP");
    return true;
  }();
  (void)done;
}

bool IsAvatarPicture(const QImage& image) {
  return image.isNull() ||
         (image.width() == qv::kAvatarWidth && image.height() == qv::kAvatarHeight);
}

}  // namespace

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  qv::fuzz::EnsureWidgetApplication();
  SetUpFolders();
  qv::FuzzTempFolder::Write("Data/Avatars/Avatars.ini", data, size);

  const int select = static_cast<int>(size % 130);
  std::vector<qv::AvatarEntry> entries;
  const int found = qv::FillAvatarList(entries, select);
  FuzzCheck(found >= -1 && found < static_cast<int>(entries.size()));
  if (found >= 0) FuzzCheck(entries[static_cast<std::size_t>(found)].key == select);
  int previous = 0;
  for (const qv::AvatarEntry& entry : entries) {
    FuzzCheck(entry.key > previous && entry.key <= qv::kMaxAvatarKey);
    FuzzCheck(!entry.name.empty() && entry.name == qv::AvatarName(entry.key));
    previous = entry.key;
  }

  QListWidget list;
  const int row = qv::FillAvatarList(&list, select);
  FuzzCheck(list.count() == static_cast<int>(entries.size()));
  FuzzCheck(row == found);

  // The pictures of the chosen key and of the first one listed (each look-up
  // opens the picture archives again, so two keys a run).
  std::vector<int> keys = {select};
  if (!entries.empty()) keys.push_back(entries.front().key);
  for (int key : keys) {
    FuzzCheck(IsAvatarPicture(qv::LoadAvatarByIndex(key, qv::kAvatarFrameNormal)));
    FuzzCheck(IsAvatarPicture(qv::LoadAvatarPictureByKey(key)));
    int width = 0, height = 0;
    const std::vector<std::uint8_t> texture = qv::AvatarTextureByIndex(key, width, height);
    FuzzCheck(texture.size() == static_cast<std::size_t>(width) * height * 3);
  }
  return 0;
}
