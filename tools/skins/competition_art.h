// The competition windows' pictures of one skin: the list headers' sort
// arrows, the caption's two announcement phases and the status lights of the
// competition lists, each a 15 x 15 picture named in the folder's qv256.idx.
#pragma once

#include <QColor>
#include <QString>

void WriteCompetitionArt(const QString& folder, const QColor& accent);
