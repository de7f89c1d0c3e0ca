// Pictures of players: a personality's own picture, the numbered avatars of
// "Avatars.ini" in the avatars folder, the skin's frame blended around them,
// and the texture buffers the 3D menus draw them from. Every picture is
// 76 x 97 pixels in 24-bit colour; files from outside are read through the
// checked bitmap reader and anything else is refused.
#pragma once

#include <QImage>

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

inline constexpr int kAvatarWidth = 76;
inline constexpr int kAvatarHeight = 97;

// Frame styles: the normal look and the selected row of the picker.
enum AvatarFrameStyle : int { kAvatarFrameNormal = 0, kAvatarFrameSelected = 1 };

// A 76 x 97 24-bit bitmap file, or a null image for anything else.
QImage ReadAvatarFile(const std::string& path);

// Blends the overlay into the picture where the mask says: each colour byte
// becomes ((255 - m) x picture + m x overlay) / 255 for the mask byte m of
// that pixel. The picture comes back unchanged when the overlay or the mask
// is missing or smaller than it.
QImage BlendAvatarFrame(QImage picture, const QImage& overlay, const QImage& mask);
// The skin's overlay and 8-bit mask of a frame style (skin items 617 + s and
// 620 + s); null images when the skin has none.
QImage AvatarFrameOverlay(int frameStyle);
QImage AvatarFrameMask(int frameStyle);
// The picture with the skin's frame of that style; null in, null out.
QImage FrameAvatar(QImage picture, int frameStyle);

// The picture of a personality, framed: a loose "<personality name>.bmp" in
// the personalities folder when it is 76 x 97 x 24, else the item
// pictureName of data slot 1. A null image when neither loads.
QImage LoadAvatarBitmap(const std::string& pictureName, const std::string& personalityName,
                        int frameStyle);
// The avatar of a key, framed; "User.BMP" for key 0, a key without a value,
// a missing file or one of another size or depth.
QImage LoadAvatarByIndex(int key, int frameStyle);
// The [Avatars] value of a key ("" when there is none).
std::string AvatarName(int key);

// A texture buffer of W x H x 3 bytes (red, green, blue), W and H the powers
// of two above the picture's size (128 x 128 for an avatar), zero outside the
// picture, the picture's top row first.
std::vector<std::uint8_t> AvatarToTexture(const QImage& picture, int& width, int& height);
// The same for an item of data slot 1, and for the avatar of a key (not
// framed; "User.BMP" when the key has no readable picture).
std::vector<std::uint8_t> PictureTexture(const std::string& itemName, int& width, int& height);
std::vector<std::uint8_t> AvatarTextureByIndex(int key, int& width, int& height);

}  // namespace qv
