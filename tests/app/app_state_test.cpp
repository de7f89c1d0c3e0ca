#include "app/app_state.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/users.h"
#include "app_fixture.h"
#include "platform/profile_ini.h"

namespace qv {
namespace {

TEST(AppStateBefore, AccessorsAnswerTheirDefaults) {
  ASSERT_EQ(TheAppState(), nullptr);
  EXPECT_EQ(FreeAppState(), 0);
  EXPECT_EQ(ProgramFolder(), "");
  EXPECT_EQ(UsersFolder(), "");
  EXPECT_EQ(UserFolder(), "");
  EXPECT_EQ(NotationStyle(), 2);
  EXPECT_EQ(PgaEnabled(), 1);
  EXPECT_EQ(EngineVersionSetting(), -1);
  EXPECT_EQ(CapturedPiecesStyle(), 0);
  EXPECT_EQ(CurrentLayoutFile(), "");
  EXPECT_EQ(SetPuzzleType(3), 0);
  EXPECT_EQ(CpuBenchmarkScore(), 0u);
  EXPECT_EQ(CurrentUserRecord(), nullptr);
  EXPECT_EQ(SetNotationStyle(4, false), 4);
  // Before the state exists the ini path comes from the executable's own folder.
  EXPECT_EQ(GlobalIniPath(), ExecutableFolder() + "/qv.ini");
  EXPECT_EQ(UserIniPath(), GlobalIniPath());
}

using AppStateTest = AppFixture;

TEST_F(AppStateTest, FoldersAndIniPaths) {
  EXPECT_EQ(ProgramFolder(), root_);
  EXPECT_EQ(GlobalIniPath(), Path("qv.ini"));
  EXPECT_EQ(UserIniPath(), Path("qv.ini"));
  EXPECT_EQ(DataFolder(), Path("Data"));
  EXPECT_EQ(SkinFolder(), Path("Data/Skin"));
  EXPECT_EQ(AvatarsFolder(), Path("Data/Avatars"));
  EXPECT_EQ(EncyclopediaFolder(), Path("Data/Encyclopedia"));
  EXPECT_EQ(EgdbFolder(), Path("EGDB"));
  EXPECT_GT(CpuBenchmarkScore(), 0u);

  // Answers are values: a later call does not change an earlier answer.
  std::string users = UsersFolder();
  std::string layouts = LayoutsFolder();
  EXPECT_EQ(users, Path("Data/Users"));
  EXPECT_EQ(layouts, Path("Data/Layouts"));
  EXPECT_EQ(SetsFolder(), Path("Data/QVSets"));
  EXPECT_EQ(TobranGamesFolder(), Path("Data/Tobran Games"));

  // Data names are found whatever their letter case on disk.
  ::mkdir(Path("Data/opening books").c_str(), 0755);
  EXPECT_EQ(OpeningBooksFolder(), Path("Data/opening books"));

  SetUserIni("", false);
  EXPECT_EQ(UserIniPath(), Path("Data/qv.ini"));
  SetFixedText(CurrentUserRecord()->name, "Anna");
  SetUserIni("name.ini", true);
  EXPECT_EQ(UserIniPath(), Path("Data/Users/Anna/name.ini"));
  EXPECT_EQ(AdjournedGamesFolder(), Path("Data/Users/Anna/Adjourned Games"));

  // A name that is not a plain file name never becomes a folder.
  for (const char* bad : {"..", ".", "a/b", "..\\x"}) {
    SetFixedText(CurrentUserRecord()->name, bad);
    EXPECT_EQ(UserFolder(), "") << bad;
    EXPECT_EQ(AdjournedGamesFolder(), "") << bad;
  }
}

TEST_F(AppStateTest, LastUserMustBeAPlainName) {
  struct Row {
    const char* stored;
    const char* expected;
  };
  for (const Row& row :
       {Row{"Anna", "Anna"}, Row{"../../etc", ""}, Row{"..", ""}, Row{"a\\b", ""}}) {
    FreeUserRecordBuffer();
    FreeAppState();
    WriteProfileString(Path("qv.ini"), "settings", "LastUser", row.stored);
    ASSERT_EQ(CreateAppState(root_), 1);
    EXPECT_EQ(TheAppSettings()->lastUser, row.expected) << row.stored;
  }
}

TEST_F(AppStateTest, SettersAndHooks) {
  std::vector<int> broadcasts;
  std::vector<int> styles;
  std::vector<std::string> tablebases;
  AppStateHooks hooks;
  hooks.broadcastWithoutGame = [&](int event) { broadcasts.push_back(event); };
  hooks.notationChanged = [&](int style, bool) { styles.push_back(style); };
  hooks.addTablebaseFolder = [&](const std::string& f) { tablebases.push_back(f); };
  SetAppStateHooks(hooks);

  EXPECT_EQ(SetCapturedPiecesStyle(2), 0);
  EXPECT_EQ(SetCapturedPiecesStyle(1), 2);
  EXPECT_EQ(broadcasts, (std::vector<int>{17, 17}));
  TheAppSettings()->notationStyle = 3;
  EXPECT_EQ(SetNotationStyle(0, true), 3);
  EXPECT_EQ(NotationStyle(), 0);
  EXPECT_EQ(styles, (std::vector<int>{0}));
  SetEgdbFolder("/srv/egdb");
  EXPECT_EQ(EgdbFolder(), "/srv/egdb");
  EXPECT_EQ(tablebases, (std::vector<std::string>{"/srv/egdb/"}));

  EXPECT_EQ(SetReceiveOnlineNews(1), 1);
  EXPECT_EQ(ReceiveOnlineNews(), 0);
  EXPECT_EQ(TheAppSettings()->receiveOnlineNews, 1);
  EXPECT_EQ(SetCurrentLayoutFile("x.lay"), 1);
  EXPECT_EQ(CurrentLayoutFile(), "x.lay");
  SetAppActive(5);
  EXPECT_EQ(IsAppActive(), 1);
  EXPECT_EQ(IsAudioOff(), 0);
  WriteProfileString(Path("qv.ini"), "settings", "NoAudio", "1");
  EXPECT_EQ(IsAudioOff(), 1);
}

}  // namespace
}  // namespace qv
