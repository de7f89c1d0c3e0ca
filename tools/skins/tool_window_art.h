// The tool windows' pictures of one skin, written into its folder, with their
// lines appended to the folder's two resource indexes.
#pragma once

#include <QColor>
#include <QString>

struct ToolWindowColours {
  QColor window, face, accent, text;
};

void WriteToolWindowArt(const QString& skinFolder, const ToolWindowColours& colours);
