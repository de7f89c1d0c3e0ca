/*
 * Turns a player into a picture in two steps: ChoosePortrait settles on a key or on names without
 * loading an image, and LoadPortrait then fetches what the choice describes. Loose bitmap files
 * must have the exact avatar size and depth, while items of the faces archive are taken at
 * whatever size they decode to. A failed load travels as a null QImage, which is what sends a
 * loader on to its next source.
 */
#include "board/panels/panel_portraits.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "app/app_state.h"
#include "game/engine_slot.h"
#include "game/personality.h"
#include "gui/data/bitmap_file.h"
#include "gui/data/data_slots.h"
#include "platform/native_path.h"
#include "platform/profile_ini.h"

namespace qv {

namespace {

constexpr int kFacesSlot = 1;
constexpr int kPictureWidth = 76;
constexpr int kPictureHeight = 97;

bool ReadFileBytes(const std::string& path, std::string& out) {
  std::error_code error;
  // The error_code overload reports a bad path by returning false instead of throwing, and the
  // regular-file test turns folders away.
  if (!std::filesystem::is_regular_file(path, error)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return static_cast<bool>(in) || in.eof();
}

QImage ImageOf(const std::string& bytes) {
  QImage image;
  // Naming the format keeps Qt from working it out from the data; bytes that do not decode as a
  // bitmap leave the image null.
  image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()),
                     "BMP");
  return image;
}

// An avatar-sized 24-bit bitmap, null for anything else.
QImage AvatarImageOf(const std::string& bytes) {
  const BitmapFile file = ReadBitmapBytes(bytes);
  if (file.status != BitmapStatus::kOk || file.bitCount != 24 ||
      file.image.width() != kPictureWidth || file.image.height() != kPictureHeight)
    return {};
  return file.image;
}

// A loose avatar-sized bitmap file, null when missing or of another size or depth.
QImage LoadAvatarFile(const std::string& path) {
  std::string bytes;
  if (!ReadFileBytes(ResolvePathCase(path), bytes)) return {};
  return AvatarImageOf(bytes);
}

QImage LoadFacesItem(const std::string& file) {
  if (file.empty() || !IsSafeItemName(file)) return {};
  std::vector<std::uint8_t> data;
  std::uint32_t type = 0, second = 0, length = 0;
  if (LoadDataItem(file, kFacesSlot, data, &type, &second, &length) == 0 || data.empty()) return {};
  return ImageOf(std::string(data.begin(), data.end()));
}

}  // namespace

bool IsAvatarBitmapFile(const std::string& bytes) {
  return !AvatarImageOf(bytes).isNull();
}

// The order of the tests decides: the famous room overrides everything, an engine player comes
// before any avatar index, and the index counts only for the rest. There 1 and up is an avatar
// key, -1 a player with a personality of their own, and any other value, such as 0, the plain
// user.
PortraitChoice ChoosePortrait(const EngineSlot& slot, int avatarIndex, bool hidden, int room) {
  PortraitChoice c;
  if (room == kRoomFamous) {
    c.file = "master.bmp";
    c.playerName = slot.name;
  } else if (slot.kind == kEnginePlayer) {
    if (hidden) {
      // playerName stays empty here because LoadAvatarPicture would otherwise try the player's own
      // picture first.
      c.file = "Hidden.bmp";
    } else {
      // Without a personality the file stays empty, so the player's own loose picture is the only
      // one that can load.
      if (slot.personality != nullptr) c.file = FieldText(slot.personality->pictureName);
      c.playerName = slot.name;
    }
  } else if (avatarIndex >= 1) {
    c.avatarKey = avatarIndex;
  } else if (avatarIndex == -1) {
    Personality own;
    // A personality that cannot be read gives the stock picture, but the player's name is still
    // set, so a loose picture of that name wins over either.
    c.file = ReadPersonality(PersonalitiesFolder(), slot.name, own, 0) ? FieldText(own.pictureName)
                                                                       : "User_created.BMP";
    c.playerName = slot.name;
  } else {
    c.file = "User.BMP";
    c.playerName = "User";
  }
  return c;
}

QImage LoadAvatarPicture(const std::string& file, const std::string& playerName) {
  // The name becomes part of a path, so one that is not a plain file name skips the loose picture
  // and goes straight to the archive.
  if (!playerName.empty() && IsPlainPathComponent(playerName + ".bmp")) {
    QImage own = LoadAvatarFile(JoinPath(PersonalitiesFolder(), playerName + ".bmp"));
    if (!own.isNull()) return own;
  }
  return LoadFacesItem(file);
}

QImage LoadAvatarPictureByKey(int key) {
  if (key >= 1) {
    const std::string folder = AvatarsFolder();
    const std::string name =
        GetProfileString(JoinPath(folder, "Avatars.ini"), "Avatars", std::to_string(key), "");
    // For key 3 the value stored under "3" is the bitmap's name without its extension. A missing
    // value, an unfit name or a picture of the wrong size falls through to the user picture below.
    if (!name.empty() && IsPlainPathComponent(name + ".bmp")) {
      QImage picture = LoadAvatarFile(JoinPath(folder, name + ".bmp"));
      if (!picture.isNull()) return picture;
    }
  }
  // The empty player name leaves out the personalities folder, so only the faces archive is asked.
  return LoadAvatarPicture("User.BMP", "");
}

QImage LoadPortrait(const PortraitChoice& choice) {
  if (choice.avatarKey >= 1) return LoadAvatarPictureByKey(choice.avatarKey);
  return LoadAvatarPicture(choice.file, choice.playerName);
}

std::string OpponentPortraitFile(const std::string& nickname) {
  // The array size must match the number of rows: a spare element would hold null pointers, and
  // the comparison below would read one as a string.
  static const struct {
    const char* nickname;
    const char* file;
  } kTable[12] = {
      {"Bram", "Bram_Ostler.BMP"},   {"Cassius", "Cassius_Brill.BMP"},
      {"Dorian", "Dorian_Vey.BMP"},  {"Hollis", "Hollis_Grane.BMP"},
      {"Ilse", "Ilse_Marrow.BMP"},   {"Jory", "Jory_Fenwick.BMP"},
      {"Maud", "Maud_Calloway.BMP"}, {"Nell", "Nell_Whitcombe.BMP"},
      {"Orlin", "Orlin.BMP"},        {"Pellam", "Pellam.BMP"},
      {"Saffi", "Saffi_Quell.BMP"},  {"Tamsin", "Tamsin_Hale.BMP"},
  };
  for (const auto& row : kTable)
    if (nickname == row.nickname) return row.file;
  return {};
}

}  // namespace qv
