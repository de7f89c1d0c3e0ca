// Pictures of players: a personality's own picture and the avatars. For now
// only the personality pictures, without the skin's frame.
#pragma once

#include <QImage>

#include <string>

namespace qv {

inline constexpr int kAvatarWidth = 76;
inline constexpr int kAvatarHeight = 97;

// The picture of a personality: a loose "<personality name>.bmp" in the
// personalities folder when it is 76 x 97, else the item pictureName of data
// slot 1. A null image when neither loads. frameStyle 1 is the selected look;
// the frame itself is not drawn yet.
QImage LoadAvatarBitmap(const std::string& pictureName, const std::string& personalityName,
                        int frameStyle);

}  // namespace qv
