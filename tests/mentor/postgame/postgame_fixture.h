// The post-game tests' set-up: the game fixture with a program folder of its
// own (for the statistics file), a user record, and a fake reference book
// whose lines and named openings the test gives.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "../../game/game_fixture.h"
#include "app/app_state.h"
#include "app/users.h"
#include "chess/notation.h"
#include "mentor/commentary/book_services.h"
#include "mentor/postgame/postgame_services.h"

namespace qv::testing {

class PostGameFixture : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    char pattern[] = "/tmp/qv-postgame-XXXXXX";
    root_ = ::mkdtemp(pattern);
    ::mkdir((root_ + "/Data").c_str(), 0755);
    ::mkdir((root_ + "/Data/Users").c_str(), 0755);
    const std::string source = QV_SOURCE_DIR;
    std::system(("cp '" + source + "/data/program/qv.ini' '" + source +
                 "/data/program/QVDEFAULT.INI' '" + root_ + "/'")
                    .c_str());
    ASSERT_EQ(CreateAppState(root_), 1);
    SetImportDefaults();
    SetBlunderAlertThreshold(150);
    SetCommentaryBook({});
    ThePostGameServices() = PostGameServices{};
  }

  void TearDown() override {
    SetCommentaryBook({});
    ThePostGameServices() = PostGameServices{};
    FreeAppState();
    std::system(("rm -rf '" + root_ + "'").c_str());
    GameFixture::TearDown();
  }

  // The book holds the first lines.size() plies of any game: line k (0-based)
  // names the position after k + 1 plies; a name marked transposed gets the
  // book's transposition note as the real lookup appends it.
  struct BookLine {
    std::string name;
    bool transposed = false;
  };
  void FakeBook(std::vector<BookLine> lines, std::vector<std::string> openings) {
    CommentaryBookServices book = *CommentaryBook();
    book.lookupLine = [lines](const MoveRecord*, int count, std::string& comment,
                              std::string& name) {
      if (count < 1 || count > static_cast<int>(lines.size())) return false;
      const BookLine& line = lines[static_cast<std::size_t>(count - 1)];
      comment.clear();
      name = line.name + (line.transposed ? TranspositionComment() : std::string());
      return true;
    };
    SetCommentaryBook(std::move(book));
    ThePostGameServices().bookOpeningCount = [openings] {
      return static_cast<int>(openings.size());
    };
    ThePostGameServices().bookOpeningName = [openings](int i) {
      return i >= 0 && i < static_cast<int>(openings.size()) ? openings[static_cast<std::size_t>(i)]
                                                             : std::string();
    };
  }

  // A game of the user (White, a human) against a personality (Black).
  GameRecord* UserGame(const std::string& userName, const std::string& opponent) {
    GameRecord* game = NewGame();
    game->white.name = userName;
    game->white.kind = kHumanPlayer;
    game->black.name = opponent;
    game->black.kind = kEnginePlayer;
    game->pgaList = std::make_unique<std::vector<MoveEvaluation>>();
    return game;
  }

  static UserRecord User(const std::string& name, int rating) {
    UserRecord user;
    SetFixedText(user.name, name);
    user.overallRating = rating;
    return user;
  }

  std::string UserFolder(const std::string& name) const { return root_ + "/Data/Users/" + name; }

  std::string root_;
};

}  // namespace qv::testing
