// The clan windows' requests as the program installs them: they name the
// user's online account, which the web host knows, not the program's
// player name (a request naming another account is refused by the host).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../../app/app_fixture.h"
#include "competition/ui/clan_install.h"
#include "competition/ui/clan_pages.h"

namespace qv {
namespace {

using ClanInstall = AppFixture;

TEST_F(ClanInstall, ClanRequestsNameTheOnlineAccount) {
  UserRecord* user = CurrentUserRecord();
  ASSERT_NE(user, nullptr);
  const std::string player = CurrentUserName();
  const char account[] = "AnnWalk";
  ASSERT_NE(player, account);
  std::memcpy(user->onlineAccountName.data(), account, sizeof account);
  InstallClans();
  ASSERT_TRUE(TheClanWebRequests().ownName);
  EXPECT_EQ(TheClanWebRequests().ownName(), account);
  TheClanWebRequests() = ClanWebRequests{};
}

}  // namespace
}  // namespace qv
