// The portraits of the player panels: which picture a player gets, and the
// loading of player, personality and avatar pictures (76 x 97, 24 bits).
#pragma once

#include <QImage>

#include <string>

#include "app/room_ids.h"

namespace qv {

struct EngineSlot;

// Where a player's picture comes from: a numbered avatar, or a data item of the
// faces archive, with the player's own loose picture tried first.
struct PortraitChoice {
  int avatarKey = 0;       // at least 1: the avatar list's picture of that key
  std::string file;        // item of the faces archive, "" for none
  std::string playerName;  // "<personalities>/<name>.bmp" tried first, "" for none
  bool operator==(const PortraitChoice&) const = default;
};

// The choice for one side: hidden is the panel's hidden-name state, avatarIndex
// the game's avatar index of that side, room the current room (kRoomFamous
// shows its masters' picture for both players). A hidden player
// gets the hidden picture only: its own picture would give the name away.
PortraitChoice ChoosePortrait(const EngineSlot& slot, int avatarIndex, bool hidden, int room);

// The player's own picture "<personalities folder>/<name>.bmp" when it is a
// 76 x 97 24-bit bitmap, else the item of the faces archive (data slot 1: a
// loose file in the program folder first). Null when neither loads.
QImage LoadAvatarPicture(const std::string& file, const std::string& playerName);
// The [Avatars] value of the key in "Avatars.ini" of the avatars folder names
// a bitmap there; a 76 x 97 24-bit one is the picture, else "User.BMP".
QImage LoadAvatarPictureByKey(int key);
// The picture of a choice.
QImage LoadPortrait(const PortraitChoice& choice);

// True for the bytes of a 76 x 97 bitmap file of 24 bits per pixel that
// decodes whole (the bitmap reader's rules, those of the avatar dialog's
// "&Load").
bool IsAvatarBitmapFile(const std::string& bytes);

// The nickname table of the panels' double-click: the portrait file of a
// nickname (compared case-sensitively), "" when the name has none.
std::string OpponentPortraitFile(const std::string& nickname);

}  // namespace qv
