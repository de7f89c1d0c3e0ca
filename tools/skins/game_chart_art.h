// The colours of the game chart (the post-game analysis's plot of the
// mentor's scores), written into a skin's "global" colours. White's line is
// near white and Black's near black, so the ground between them is a mid
// tone of the skin's own edit colour, and the axes a deep shade of its
// accent that reads beside both lines.
#pragma once

#include <QColor>

struct GameChartColours {
  QColor back;
  QColor white;
  QColor black;
  QColor axis;
};

GameChartColours ChartColoursOf(const QColor& editBack, const QColor& accent);
