// The database room's settings: the [databaseroom] section of the user's ini
// and of a layout file, in one input cut by the part separator
// (gui_fuzz_support.h). What was read is written back and must then read the
// same: the switches into the ini, the columns, tab pane and splitter into
// the layout.
#include <string>
#include <vector>

#include "app/app_state.h"
#include "database/ui/database_settings.h"
#include "fuzz_entry.h"
#include "fuzz_temp_folder.h"
#include "gui_fuzz_support.h"
#include "platform/profile_ini.h"

namespace {

// A program folder of our own, without a shipped database.
void SetUpFolders() {
  static const bool done = [] {
    qv::CreateAppState(qv::FuzzTempFolder::Path());
    return true;
  }();
  (void)done;
}

}  // namespace

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  SetUpFolders();
  const std::vector<std::string_view> parts = qv::fuzz::SplitParts(FuzzText(data, size), 2);
  const std::string ini = qv::FuzzTempFolder::Write("qv.ini", parts[0]);
  const std::string layout =
      qv::FuzzTempFolder::Write("Fuzz.lay", parts.size() > 1 ? parts[1] : parts[0]);

  qv::DatabaseSettings settings;
  const std::string chosen = qv::GetProfileString(ini, qv::kDatabaseSection, "DBFile", "", 259);
  qv::ReadDatabaseSettings(settings, ini);
  FuzzCheck(settings.notation == 1);
  FuzzCheck(!qv::NoDatabaseChosen(settings.path) || settings.path.empty());
  if (!qv::NoDatabaseChosen(chosen)) FuzzCheck(settings.path == chosen);
  qv::IsShippedDatabase(settings.path);
  qv::CutToFolder(settings.path);
  qv::DatabaseSettingsChanged(settings, ini);
  if (qv::WriteDatabaseSettings(settings, ini) && !qv::NoDatabaseChosen(chosen))
    FuzzCheck(!qv::DatabaseSettingsChanged(settings, ini));

  qv::ReadDatabaseLayout(settings, layout);
  FuzzCheck(!settings.columns.empty() && settings.columns.front().id == qv::kStatusColumnId);
  if (qv::WriteDatabaseLayout(settings, layout)) {
    qv::DatabaseSettings again;
    qv::ReadDatabaseLayout(again, layout);
    FuzzCheck(again.columns == settings.columns);
    FuzzCheck(again.topPane == settings.topPane && again.splitter == settings.splitter);
  }
  return 0;
}
