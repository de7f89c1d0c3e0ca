// The game list's status images of the database room: one strip of 16 x 16
// pictures on magenta, which the list takes as transparent.
#pragma once

#include <QString>

// Writes imglist.bmp into <folder> and names it in <folder>/qv256.idx.
void WriteDatabaseArt(const QString& folder);
