// The online log-in flow with stand-in dialogs, and the service's values
// read from qv.ini.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../../app/app_fixture.h"
#include "online/front/web_codec.h"
#include "online/ui/online_login.h"
#include "platform/profile_ini.h"

namespace qv {
namespace {

class OnlineLoginTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    OnlineLoginDialogs& dialogs = TheOnlineLoginDialogs();
    dialogs.firstTime = [this] {
      shown.push_back("first");
      const int answer = firstAnswers.empty() ? 0 : firstAnswers.front();
      if (!firstAnswers.empty()) firstAnswers.erase(firstAnswers.begin());
      return answer;
    };
    dialogs.userPassword = [this] {
      shown.push_back("password");
      return passwordAccepted;
    };
    dialogs.accountInfo = [this] {
      shown.push_back("account");
      return false;
    };
  }
  void TearDown() override {
    TheOnlineLoginDialogs() = {};
    ForgetOnlinePassword();
    AppFixture::TearDown();
  }

  std::vector<std::string> shown;
  std::vector<int> firstAnswers;
  bool passwordAccepted = false;
};

// Modify User Info's new password: held for the log-ins of this run only
// once the service confirmed it, and never written with the user record.
TEST_F(OnlineLoginTest, AChangedPasswordIsHeldOnceConfirmedAndNeverSaved) {
  const std::string folder = MakeUser("Ada");
  UserRecord* user = CurrentUserRecord();
  ASSERT_NE(user, nullptr);
  SetOnlinePassword("engine42");
  SetChangedOnlinePassword("turbine77");
  EXPECT_EQ(OnlinePassword(), "engine42") << "not before the service's yes";
  KeepChangedOnlineAccount();
  EXPECT_EQ(OnlinePassword(), "turbine77");
  // A change of the other details alone keeps the password held.
  SetChangedOnlinePassword("");
  KeepChangedOnlineAccount();
  EXPECT_EQ(OnlinePassword(), "turbine77");
  EXPECT_EQ(user->onlinePassword[0], '\0');
  std::string saved;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(Path("Data")))
    if (entry.is_regular_file()) saved += SlurpFile(entry.path().string());
  EXPECT_NE(saved.find("Ada"), std::string::npos) << "the record was saved";
  EXPECT_EQ(saved.find("turbine77"), std::string::npos);
  EXPECT_EQ(saved.find("engine42"), std::string::npos);
}

TEST_F(OnlineLoginTest, TheFlowChoosesItsDialogsAndNeverKeepsThePasswordInTheRecord) {
  UserRecord* user = CurrentUserRecord();
  ASSERT_NE(user, nullptr);
  user->onlineAccountSet = 1;
  user->rememberPassword = 1;
  std::snprintf(user->onlinePassword.data(), user->onlinePassword.size(), "engine42");
  SetOnlinePassword("engine42");
  EXPECT_TRUE(OnlineLogin(false));
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(user->onlinePassword[0], '\0');

  // Without a password held this run the password dialog decides.
  ForgetOnlinePassword();
  passwordAccepted = true;
  EXPECT_TRUE(OnlineLogin(false));
  EXPECT_EQ(shown, std::vector<std::string>{"password"});

  // Forced: the first-time choice; a closed new-account dialog leads back
  // to it, and closing it ends the flow.
  shown.clear();
  firstAnswers = {-1, 0};
  EXPECT_FALSE(OnlineLogin(true));
  EXPECT_EQ(shown, (std::vector<std::string>{"first", "account", "first"}));

  // An existing account whose password dialog is cancelled shows the
  // choice again; accepted, the flow is done.
  shown.clear();
  firstAnswers = {1, 1};
  passwordAccepted = false;
  EXPECT_FALSE(OnlineLogin(true));
  EXPECT_EQ(shown, (std::vector<std::string>{"first", "password", "first", "password", "first"}));

  // Without the dialogs the room opens (its Connect stays greyed).
  TheOnlineLoginDialogs() = {};
  user->onlineAccountSet = 0;
  EXPECT_TRUE(OnlineLogin(false));
}

TEST_F(OnlineLoginTest, ALogInUsesTheHeldPasswordAndANewAccountIsKeptOnceMade) {
  UserRecord* user = CurrentUserRecord();
  ASSERT_NE(user, nullptr);
  // The Connect command's password: the one held, else the dialog's.
  SetOnlinePassword("engine42");
  EXPECT_TRUE(HoldOnlinePassword());
  EXPECT_TRUE(shown.empty());
  ForgetOnlinePassword();
  passwordAccepted = true;  // accepted, but no password given
  EXPECT_FALSE(HoldOnlinePassword());
  passwordAccepted = false;
  EXPECT_FALSE(HoldOnlinePassword());
  EXPECT_EQ(shown, (std::vector<std::string>{"password", "password"}));

  // The service made the new account: the record names it from now on,
  // cut to the record's field, and never holds its password.
  user->onlineAccountSet = 0;
  TheNewOnlineAccount() = {};
  KeepNewOnlineAccount();
  EXPECT_EQ(user->onlineAccountSet, 0);
  TheNewOnlineAccount().name = std::string(40, 'n');
  TheNewOnlineAccount().password = "engine42";
  KeepNewOnlineAccount();
  EXPECT_EQ(user->onlineAccountSet, 1);
  EXPECT_EQ(std::string(user->onlineAccountName.data()),
            std::string(user->onlineAccountName.size() - 1, 'n'));
  EXPECT_EQ(user->onlinePassword[0], '\0');
  TheNewOnlineAccount() = {};
}

TEST_F(OnlineLoginTest, TheServiceValuesComeFromQvIniWhenSet) {
  const std::string ini = Path("qv.ini");
  const ServiceIdentity built;
  ServiceIdentity identity = ReadServiceIdentity(ini);
  EXPECT_EQ(identity.gameKey, built.gameKey);
  WriteProfileString(ini, "service", "GameKey", "00112233445566778899aabbccddeeff");
  WriteProfileString(ini, "service", "GameId", "chess-x");
  WriteProfileString(ini, "service", "ConnectURL", "https://elsewhere.example/pxinit.php");
  identity = ReadServiceIdentity(ini);
  EXPECT_EQ(identity.gameKey, "00112233445566778899aabbccddeeff");
  EXPECT_EQ(identity.gameIdentifier, "chess-x");
  EXPECT_EQ(identity.tournamentIdentifier, built.tournamentIdentifier);
  const ServiceConfigInputs inputs = ReadServiceConfigInputs(ini, "/tmp", "ada");
  EXPECT_EQ(inputs.connectUrl, "https://elsewhere.example/pxinit.php");
  EXPECT_EQ(inputs.gameIdentifier, "chess-x");

  WebVerificationKeys keys = DefaultVerificationKeys();
  EXPECT_TRUE(ParseVerificationKeys("1,2,3,4,5,6,7,8,9,10,11,12,13, 14,15,16,4294967295", keys));
  EXPECT_EQ(keys.table[12], 13u);
  EXPECT_EQ(keys.mask, 0xFFFFFFFFu);
  for (const char* bad : {"", "1,2,3", "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18",
                          "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,4294967296",
                          "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,x", "1,,3"})
    EXPECT_FALSE(ParseVerificationKeys(bad, keys)) << bad;
  EXPECT_EQ(keys.table[12], 13u);
}

}  // namespace
}  // namespace qv
