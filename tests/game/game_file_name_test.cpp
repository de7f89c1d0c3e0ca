// The file name proposed for a saved game: built from the players, site and
// date, which come from files and peers, and cleaned to one plain name.
#include "game/game_file_name.h"

#include <gtest/gtest.h>

#include "game_fixture.h"

namespace qv::testing {
namespace {

// Slashes, reserved characters and control characters become '-', a run of dots shrinks to one,
// and leading dots and blanks go. Bytes of UTF-8 letters pass unchanged, and a text of dots alone
// ends up empty.
TEST(GameFileNameTest, CleaningKeepsTheNameInItsFolder) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"Ann vs Bob 3-7-2009", "Ann vs Bob 3-7-2009"},
      {"../../etc/passwd", "-.-etc-passwd"},
      {"..\\..\\boot.ini", "-.-boot.ini"},
      {".hidden", "hidden"},
      {" . .x", "x"},
      {"a...b", "a.b"},
      {"Who? \"Me\" <you> | a:b*c", "Who- -Me- -you- - a-b-c"},
      {"tab\there\x01", "tab-here-"},
      {"Jos\xc3\xa9 Ra\xc3\xbal", "Jos\xc3\xa9 Ra\xc3\xbal"},
      {"...", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CleanProposedFileName(c.text), c.expected) << c.text;
  }
  EXPECT_EQ(CleanProposedFileName(std::string(400, 'x')).size(), kProposedNameLimit);
}

TEST(GameFileNameTest, ProposalFromPlayersSiteAndDate) {
  EXPECT_EQ(ProposedGameFileName("Ann", "Bob", "", "3-7-2009"), "Ann vs Bob 3-7-2009");
  EXPECT_EQ(ProposedGameFileName("Ann", "Bob", "Town", "3-7-2009"), "Ann vs Bob , Town3-7-2009");
  // The fifth argument takes the place of " vs Bob"; the blank before the missing date remains.
  EXPECT_EQ(ProposedGameFileName("Ann", "Bob", "", "", "'s tutorial"), "Ann's tutorial ");
  // Cleaning works on the joined text: Eve's leading dots vanish, while the site's, now in the
  // middle, shrink to one.
  EXPECT_EQ(ProposedGameFileName("../Eve", "Bob/..", "../../tmp", "1.1.2000"),
            "-Eve vs Bob-. , .-.-tmp1.1.2000");
}

class GameFileNameGameTest : public GameFixture {};

TEST_F(GameFileNameGameTest, HiddenNamesShowAsUnknown) {
  GameRecord* game = NewGame();
  game->header.SetDateTag("1-2-2003");
  // The fixture names Black "Bob"; the flag must keep that name out of the proposal.
  game->black.hiddenName = 1;
  EXPECT_EQ(ProposedGameFileName(game), "Ann vs Unknown 1-2-2003");
}

}  // namespace
}  // namespace qv::testing
