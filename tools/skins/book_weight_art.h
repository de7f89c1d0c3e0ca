// The book editor's weight icons of one skin: a 16 x 15 picture for each
// weight class ("!OBK_WEIGHT_0", "_25", "_50", "_100") and its selected form
// ("..._SEL"), written into the skin's folder and named in its GUI resource
// index, where the Opening Book window takes them by name.
#pragma once

#include <QColor>
#include <QString>

struct BookWeightColours {
  QColor window;  // the tree's ground
  QColor accent;  // the selected item's ground
  QColor text;    // the gauge's outline
};

void WriteBookWeightArt(const QString& skinFolder, const BookWeightColours& colours);
