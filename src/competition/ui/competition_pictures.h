// The competition windows' pictures from the skin: the header's sort arrows
// and the caption's two announcement phases. A picture the skin lacks is
// null.
#pragma once

#include <QImage>

namespace qv {

enum CompetitionPictureId : int {
  kPictureSortUp,
  kPictureSortDown,
  kPictureAnnounce1,
  kPictureAnnounce2,
};

QImage CompetitionPicture(int which);

}  // namespace qv
