// The pictures of the Improved query page's buttons: a category switch and a
// star, each with an "off" and an "on" face, taken from the skin's resource
// library (QUERY_SWITCH_OFF, QUERY_SWITCH_ON, QUERY_STAR_OFF, QUERY_STAR_ON).
// A skin without them gets the same shapes drawn here.
#pragma once

#include <QIcon>

namespace qv {

QIcon QueryLevelSwitchIcon();
QIcon QueryLevelStarIcon();

}  // namespace qv
