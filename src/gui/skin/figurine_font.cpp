#include "gui/skin/figurine_font.h"

#include <QFontDatabase>
#include <QStringList>

#include "app/app_state.h"
#include "platform/gui_thread.h"
#include "platform/native_path.h"

namespace qv {

std::string FigurineFontFile(const std::string& dataFolder) {
  return ResolveDataPath(dataFolder, "Fonts/DejaVuSans.ttf");
}

QString LoadFigurineFont() {
  // The GUI thread's own; a failed load is tried again, since the Data
  // folder may be set later.
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static QString family;
  if (!family.isEmpty()) return family;
  if (DataFolder().empty()) return {};
  const int id =
      QFontDatabase::addApplicationFont(QString::fromStdString(FigurineFontFile(DataFolder())));
  const QStringList families = QFontDatabase::applicationFontFamilies(id);
  if (id < 0 || families.isEmpty()) return {};
  family = families.first();
  QFont::insertSubstitution(QString::fromLatin1(kChessFontName), family);
  return family;
}

QFont ChessFigureFont(int points, int weight) {
  LoadFigurineFont();
  QFont font(QString::fromLatin1(kChessFontName), points);
  font.setWeight(static_cast<QFont::Weight>(weight));
  return font;
}

}  // namespace qv
