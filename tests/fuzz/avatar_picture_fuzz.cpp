// An avatar bitmap as every reader of the program meets it: the login
// dialog's list (ReadAvatarPicture), the game panels' check and load of a
// personality's own picture, the Choose Avatar dialog's "&Load" (the file
// chosen in the file dialog, copied into the avatars folder when it is a
// 76 x 97 24-bit bitmap), the avatar of a key, and the faces archive's item
// made into a 3D texture. What comes back is an avatar-sized picture or
// nothing, a picture "&Load" takes shows in the login list and on the
// panels, and a texture holds its picture.
#include <QApplication>
#include <QImage>

#include <filesystem>
#include <string>

#include "app/app_state.h"
#include "board/panels/panel_portraits.h"
#include "fuzz_entry.h"
#include "fuzz_temp_folder.h"
#include "fuzz_widget_app.h"
#include "game/ui/avatar_chooser.h"
#include "game/ui/avatar_pictures.h"
#include "gui/data/data_archive.h"
#include "gui/data/data_slots.h"
#include "gui/dialogs/file_dialog.h"
#include "gui/dialogs/message_box.h"
#include "platform/native_path.h"
#include "shell/login_dialogs.h"

namespace {

// The program folder, its avatars and faces, and the application the dialogs
// need, made once; a replace question is answered Yes.
const std::string& Root() {
  static const std::string root = [] {
    qv::fuzz::EnsureWidgetApplication();
    const std::string path = qv::FuzzTempFolder::Path() + "/root";
    for (const char* folder : {"Data/Avatars", "Data/TData", "In"})
      std::filesystem::create_directories(path + "/" + folder);
    FuzzCheck(qv::CreateAppState(path) == 1);
    std::filesystem::create_directories(qv::PersonalitiesFolder());
    qv::SetMessageBoxObserver([](qv::MessageBoxDialog& box) { box.End(qv::kIdYes); });
    return path;
  }();
  return root;
}

bool AvatarSized(const QImage& image) {
  return image.width() == qv::kAvatarWidth && image.height() == qv::kAvatarHeight;
}

bool PowerOfTwo(int n) {
  return n > 0 && (n & (n - 1)) == 0;
}

}  // namespace

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  const std::string& root = Root();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const bool avatarFile = qv::IsAvatarBitmapFile(bytes);
  if (avatarFile) FuzzCheck(size >= 54);

  const std::string chosen = qv::FuzzTempFolder::Write("root/In/Face.bmp", bytes);
  const QImage listed = qv::ReadAvatarPicture(chosen);
  if (!listed.isNull()) FuzzCheck(AvatarSized(listed) && avatarFile);
  const QImage read = qv::ReadAvatarFile(chosen);
  if (!read.isNull()) FuzzCheck(AvatarSized(read));

  qv::AnswerNextFileDialog({true, "Face.bmp", root + "/In"});
  const int key = qv::ImportAvatarFile(nullptr);
  FuzzCheck(key >= 0 && key <= qv::kLastAvatarKeyInList);
  FuzzCheck((key > 0) == !read.isNull());
  // A picture "&Load" takes is the one the login list shows.
  if (key > 0) FuzzCheck(!listed.isNull());
  qv::ClearFileDialogAnswers();
  if (key > 0) {
    std::string copied;
    FuzzCheck(qv::ReadWholeFile(qv::JoinPath(qv::AvatarsFolder(), "Face.bmp"), copied));
    FuzzCheck(copied == bytes);
    const QImage byKey = qv::LoadAvatarPictureByKey(key);
    FuzzCheck(!byKey.isNull() && AvatarSized(byKey));
  }

  qv::FuzzTempFolder::Write(
      "root/" + std::filesystem::relative(qv::PersonalitiesFolder(), root).string() + "/Fuzz.bmp",
      bytes);
  const QImage own = qv::LoadAvatarPicture("", "Fuzz");
  if (!own.isNull()) FuzzCheck(AvatarSized(own));

  // The faces archive with the bytes as its one item.
  std::string idx, dat, error;
  qv::CloseAllDataSlots();
  FuzzCheck(qv::PackDataArchive({{"Fuzz.bmp", bytes}}, idx, dat, error));
  qv::FuzzTempFolder::Write("root/Data/TData/faces.idx", idx);
  qv::FuzzTempFolder::Write("root/Data/TData/faces.dat", dat);
  FuzzCheck(qv::OpenDataSlot("data\\tdata\\faces", 1) == 1);
  int width = 0;
  int height = 0;
  const std::vector<std::uint8_t> texture = qv::PictureTexture("Fuzz.bmp", width, height);
  if (!texture.empty()) {
    FuzzCheck(PowerOfTwo(width) && PowerOfTwo(height));
    FuzzCheck(texture.size() == static_cast<std::size_t>(width) * height * 3);
  } else {
    FuzzCheck(width == 0 && height == 0);
  }
  const QImage item = qv::LoadAvatarPicture("Fuzz.bmp", "");
  if (!texture.empty()) FuzzCheck(!item.isNull());
  return 0;
}
