/*
 * Loads a skin bitmap by its index and makes its magenta pixels transparent.
 */
#include "competition/ui/competition_pictures.h"

#include "gui/data/data_slots.h"

namespace qv {

QImage CompetitionPicture(int which) {
  static constexpr const char* kNames[] = {"IDB_SORT_UP", "IDB_SORT_DOWN", "IDB_ANNOUNCE_CHALLENGE",
                                           "IDB_ANNOUNCE_CHALLENGE2"};
  // An index outside the table gives a null image, the same answer as a failed load.
  if (which < 0 || which >= static_cast<int>(std::size(kNames))) return {};
  QImage image;
  LoadSkinBitmap(kNames[which], kResourceSlot, &image);
  if (image.isNull()) return image;
  // Magenta is the skin's transparent colour.
  image = image.convertToFormat(QImage::Format_ARGB32);
  // Alpha is masked off, so 0xFFFF00FF matches and becomes 0.
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if ((image.pixel(x, y) & 0xFFFFFF) == 0xFF00FF) image.setPixel(x, y, 0);
  return image;
}

}  // namespace qv
