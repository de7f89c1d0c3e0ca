// Every slot of every hook and service table is filled once the program has
// started, unless it waits for a subsystem that is not built yet; those stand
// on the one list below, each with the subsystem that will fill it.
#include <gtest/gtest.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "anim3d/menu3d_scene.h"
#include "anim3d/page_services.h"
#include "app/app_state.h"
#include "app/layout_file.h"
#include "app/users.h"
#include "app/window_table.h"
#include "board/annotator_lists.h"
#include "board/board_window.h"
#include "board/panels/panel_hooks.h"
#include "board/room_wallpaper.h"
#include "chess/variants.h"
#include "game/engine/engine_player.h"
#include "game/engine/game_analysis.h"
#include "game/engine/mentor_services.h"
#include "game/game_services.h"
#include "game/personality_list.h"
#include "game/players/game_end_processing.h"
#include "game/ui/game_commands.h"
#include "game/ui/game_file_commands.h"
#include "game/ui/new_game_details.h"
#include "gui/sound/sound_services.h"
#include "lessons/lesson_script.h"
#include "lessons/ui/rooms/lesson_rooms.h"
#include "lessons/ui/tutorials/tutorial_player.h"
#include "mentor/postgame/postgame_services.h"
#include "minigames/mini_game_services.h"
#include "minigames/tutorial_stages.h"
#include "net/network_state.h"
#include "platform/hook_slots.h"
#include "program_fixture.h"
#include "reference/ui/encyclopedia_room.h"
#include "reference/ui/web_browser_window.h"
#include "shell/library_room_hooks.h"
#include "shell/lobby_room.h"
#include "shell/login_dialogs.h"
#include "shell/main_frame.h"
#include "shell/main_loop.h"
#include "shell/play_rooms.h"
#include "shell/room_commands.h"
#include "shell/room_system.h"
#include "shell/startup.h"
#include "shell/window_slots.h"

namespace qv {
namespace {

// The slots no built subsystem can fill yet, as "Table.slot", each with the
// subsystem (in the words of the README's "not yet" list) that will fill it.
// A subsystem that lands fills its slots and takes its lines off this list.
const std::map<std::string, std::string>& NotBuiltYet() {
  static const std::map<std::string, std::string> list = {};
  return list;
}

// One table: its name and how to walk its slots.
struct TableWalk {
  std::string name;
  std::function<void(const SlotVisit&)> walk;
  std::size_t bytes;
};

template <typename Table>
TableWalk Walk(const char* name, const Table& table) {
  return {name, [&table](const SlotVisit& visit) { VisitSlots(table, visit); }, sizeof(Table)};
}

std::vector<TableWalk> AllTables() {
  return {Walk("RoomServices", TheRoomServices()),
          Walk("RoomCommandServices", TheRoomCommandServices()),
          Walk("GameServices", Services()),
          Walk("GameCommandServices", TheGameCommandServices()),
          Walk("FileCommandHooks", FileCommands()),
          Walk("PanelHooks", GamePanelHooks()),
          Walk("EngineServices", TheEngineServices()),
          Walk("UserHooks", TheUserHooks()),
          Walk("AppStateHooks", TheAppStateHooks()),
          Walk("MainLoopHooks", TheMainLoopHooks()),
          Walk("StartupServices", TheStartupServices()),
          Walk("PlayRoomServices", ThePlayRoomServices()),
          Walk("GameEndServices", GameEndHooks()),
          Walk("LayoutHooks", TheLayoutHooks()),
          Walk("MainFrameServices", TheMainFrameServices()),
          Walk("WindowTableHooks", TheWindowTableHooks()),
          Walk("WindowTableBackend", TheWindowTableBackend()),
          Walk("LoginServices", TheLoginServices()),
          Walk("VariantServices", CurrentVariantServices()),
          Walk("PersonalityListHooks", ThePersonalityListHooks()),
          Walk("NewGameDetailsServices", TheNewGameDetailsServices()),
          Walk("BoardWindowHooks", TheBoardWindowHooks()),
          Walk("SoundServices", TheSoundServices()),
          Walk("MentorServices", TheMentorServices()),
          Walk("AnalysisServices", TheAnalysisServices()),
          Walk("NetworkStateHooks", TheNetworkStateHooks()),
          Walk("LessonScriptServices", TheLessonScriptServices()),
          Walk("TutorialPlayerHooks", TheTutorialPlayerHooks()),
          Walk("AnnotatorLists", TheAnnotatorLists()),
          Walk("WallpaperHooks", TheWallpaperHooks()),
          Walk("LibraryRoomHooks", TheLibraryRoomHooks()),
          Walk("LobbyRoomHooks", TheLobbyRoomHooks()),
          Walk("LessonRoomHooks", TheLessonRoomHooks()),
          Walk("EncyclopediaRoomHooks", TheEncyclopediaRoomHooks()),
          Walk("PostGameServices", ThePostGameServices()),
          Walk("WebBrowserHooks", TheWebBrowserHooks()),
          Walk("MiniGameRoomServices", TheMiniGameRoomServices()),
          Walk("MiniGameTutorialHooks", TheMiniGameTutorialHooks()),
          Walk("MenuPageServices", PageServices()),
          Walk("SceneMenuBoard", TheSceneMenuBoard())};
}

using HookSlots = RunningProgram;

TEST_F(HookSlots, EverySlotIsFilledUnlessItWaitsForASubsystemNotBuiltYet) {
  std::set<std::string> seen;
  std::vector<std::string> empty;
  std::vector<std::string> filledButListed;
  ASSERT_TRUE(Run([&] {
    for (const TableWalk& table : AllTables()) {
      table.walk([&](const char* slot, bool filled) {
        const std::string name = table.name + "." + slot;
        seen.insert(name);
        const bool listed = NotBuiltYet().count(name) != 0;
        if (!filled && !listed) empty.push_back(name);
        if (filled && listed) filledButListed.push_back(name);
      });
    }
  }));
  EXPECT_TRUE(messages.empty()) << messages.front();
  std::vector<std::string> unknown;
  for (const auto& [name, subsystem] : NotBuiltYet())
    if (seen.count(name) == 0) unknown.push_back(name);
  auto lines = [](const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names)
      text += "\n  " + name;
    return text;
  };
  EXPECT_TRUE(empty.empty()) << "empty slots:" << lines(empty);
  EXPECT_TRUE(filledButListed.empty())
      << "filled now, take them off the list:" << lines(filledButListed);
  EXPECT_TRUE(unknown.empty()) << "no such slot:" << lines(unknown);
}

// A slot added to a table without its line in the table's VisitSlots would
// escape the check above: every table's size must be its visited slots.
TEST(HookTables, EachTableNamesEverySlotItHas) {
  for (const TableWalk& table : AllTables()) {
    std::size_t slots = 0;
    table.walk([&](const char*, bool) { ++slots; });
    EXPECT_EQ(slots, table.bytes / sizeof(std::function<void()>)) << table.name;
  }
}

// The README's "not yet" list tells the user what the list above tells the
// developers: every subsystem still to come is named there.
TEST(HookTables, TheReadmeNamesEverySubsystemStillToCome) {
  std::ifstream file(fs::path(QV_SOURCE_DIR) / "README.md");
  std::stringstream text;
  text << file.rdbuf();
  const std::string readme = text.str();
  const auto begin = readme.find("## What it does not do yet");
  ASSERT_NE(begin, std::string::npos);
  std::string section = readme.substr(begin, readme.find("\n## ", begin + 1) - begin);
  std::transform(section.begin(), section.end(), section.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  std::set<std::string> subsystems;
  for (const auto& [slot, subsystem] : NotBuiltYet())
    subsystems.insert(subsystem);
  for (std::string subsystem : subsystems) {
    std::transform(subsystem.begin(), subsystem.end(), subsystem.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    EXPECT_NE(section.find(subsystem), std::string::npos) << subsystem;
  }
}

}  // namespace
}  // namespace qv
