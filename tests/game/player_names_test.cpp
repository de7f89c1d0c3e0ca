// Names beyond ASCII through every file that keeps a player's or a
// personality's name: the user record and the ini files, saved games, PGN
// files and personality files. Each file holds the code page's bytes where the
// code page has the letters and UTF-8 where it has not, and reads back to the
// same name; files that earlier versions wrote in UTF-8 read as well.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "../app/app_fixture.h"
#include "game/game_cursor.h"
#include "game/game_record.h"
#include "game/personality.h"
#include "game/pgn_reader.h"
#include "game/pgn_writer.h"
#include "game/saved_game.h"
#include "platform/profile_ini.h"

namespace qv {
namespace {

struct Name {
  const char* what;
  std::string text;    // the program's UTF-8
  std::string stored;  // what the files hold
};

const Name kNames[] = {
    {"letters of the code page", "Zo\xC3\xAB \xC3\x85ngstr\xC3\xB6m", "Zo\xEB \xC5ngstr\xF6m"},
    {"letters the code page lacks",
     "\xC5\x81ukasz \xC5\xBB"
     "ak",
     "\xC5\x81ukasz \xC5\xBB"
     "ak"},
    {"another script",
     "\xD0\x9C\xD0\xB8\xD1\x85\xD0\xB0\xD0\xB8\xD0\xBB \xD0\xA2\xD0\xB0\xD0\xBB\xD1\x8C",
     "\xD0\x9C\xD0\xB8\xD1\x85\xD0\xB0\xD0\xB8\xD0\xBB \xD0\xA2\xD0\xB0\xD0\xBB\xD1\x8C"},
};

// A comment and a site in the code page, for the texts beside the names.
const std::string kComment = "Tr\xC3\xA8s bien \xE2\x80\x93 \xC3\xA0 la Ca\xC3\xAFssa";
const std::string kCommentStored = "Tr\xE8s bien \x96 \xE0 la Ca\xEFssa";
const std::string kSite = "G\xC3\xB6teborg";
const std::string kSiteStored = "G\xF6teborg";

bool Holds(const std::string& bytes, const std::string& part) {
  return bytes.find(part) != std::string::npos;
}

class PlayerNamesTest : public AppFixture {
 protected:
  void TearDown() override {
    for (GameRecord* game : games_)
      DestroyGame(game);
    ClosePgnIndex();
    AppFixture::TearDown();
  }

  // A game of the two names with one move that carries a comment.
  GameRecord* Game(const std::string& white, const std::string& black) {
    EngineSlot w, b;
    w.name = white;
    b.name = black;
    GameRecord* game =
        CreateGame(kPlainGame, nullptr, &w, &b, nullptr, nullptr, nullptr, kWhite, 1, 0);
    EXPECT_NE(game, nullptr);
    games_.push_back(game);
    game->header.SetSiteTag(kSite);
    MoveRecord move;
    EXPECT_TRUE(LegalMoveFromText(move, "e4", game->board, game->sideToMove));
    MoveRecord* played = AddMove(game, &move);
    EXPECT_NE(played, nullptr);
    SetGameMoveComment(game, played, kComment.c_str(), 0, false);
    return game;
  }

  GameRecord* Fresh() {
    GameRecord* game =
        CreateGame(kPlainGame, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kWhite, 1, 0);
    games_.push_back(game);
    return game;
  }

  static std::string FirstComment(GameRecord* game) {
    const char* text = GameMoveComment(game, MoveAt(game, 1), 0);
    return text != nullptr ? text : "";
  }

  std::vector<GameRecord*> games_;
};

TEST_F(PlayerNamesTest, UserRecordAndIniFiles) {
  for (const Name& name : kNames) {
    const std::string folder = MakeUser(name.text);
    const std::string record = SlurpFile(folder + "/" + name.text + ".usr");
    EXPECT_EQ(record.substr(0, name.stored.size() + 1), name.stored + '\0') << name.what;
    EXPECT_TRUE(Holds(SlurpFile(folder + "/" + name.text + ".ini"),
                      "white_player_name=" + name.stored + "\r\n"))
        << name.what;

    ASSERT_EQ(SwitchUser(name.text), 1) << name.what;
    EXPECT_EQ(CurrentUserName(), name.text) << name.what;
    UserRecord& user = *CurrentUserRecord();
    SetFixedText(user.bestWinName, name.text);
    user.opponents.emplace_back();
    SetFixedText(user.opponents.back().name, name.text);
    ASSERT_EQ(LogOffUser(), 1) << name.what;
    EXPECT_TRUE(Holds(SlurpFile(Path("qv.ini")), "LastUser=" + name.stored + "\r\n")) << name.what;
    EXPECT_EQ(GetProfileString(Path("qv.ini"), "settings", "LastUser", "", 31), name.text);

    UserRecord read;
    ASSERT_TRUE(DecodeUserRecord(SlurpFile(folder + "/" + name.text + ".usr"), read));
    EXPECT_EQ(FixedText(read.name), name.text) << name.what;
    EXPECT_EQ(FixedText(read.bestWinName), name.text) << name.what;
    ASSERT_EQ(read.opponents.size(), 1u) << name.what;
    EXPECT_EQ(FixedText(read.opponents[0].name), name.text) << name.what;
  }
}

TEST_F(PlayerNamesTest, SavedGames) {
  for (const Name& name : kNames) {
    GameRecord* game = Game(name.text, "Corvid");
    const std::string path = Path("game.qvg");
    ASSERT_EQ(WriteGameRecord(path, nullptr, game), 0) << name.what;
    const std::string bytes = SlurpFile(path);
    EXPECT_TRUE(Holds(bytes, name.stored + '\0')) << name.what;
    EXPECT_TRUE(Holds(bytes, kSiteStored + '\0')) << name.what;
    EXPECT_TRUE(Holds(bytes, kCommentStored + '\0')) << name.what;

    GameRecord* read = Fresh();
    bool quoted = false;
    ASSERT_EQ(LoadSavedGame(path, read, quoted), 0) << name.what;
    EXPECT_EQ(read->white.name, name.text) << name.what;
    EXPECT_EQ(read->header.SiteTag(), kSite) << name.what;
    EXPECT_EQ(FirstComment(read), kComment) << name.what;
  }
}

TEST_F(PlayerNamesTest, PgnFiles) {
  const std::string path = Path("games.pgn");
  for (const Name& name : kNames) {
    GameRecord* game = Game("Corvid", name.text);
    ASSERT_EQ(SavePgnFile(path, game, 0, 0), kPgnWritten) << name.what;
    const std::string bytes = SlurpFile(path);
    EXPECT_TRUE(Holds(bytes, "[Black \"" + name.stored + "\"]\n")) << name.what;
    // A PGN file holds one encoding: a name the code page lacks makes all of
    // it UTF-8, the texts beside the name too.
    const bool utf8 = name.stored == name.text;
    EXPECT_TRUE(Holds(bytes, "[Site \"" + (utf8 ? kSite : kSiteStored) + "\"]\n")) << name.what;
    EXPECT_TRUE(Holds(bytes, "{" + (utf8 ? kComment : kCommentStored) + "}")) << name.what;
    // Text that stays in the program (the clipboard) is the program's own.
    std::string text;
    ASSERT_EQ(PgnToString(text, game, 0), kPgnWritten);
    EXPECT_TRUE(Holds(text, "[Black \"" + name.text + "\"]\n")) << name.what;

    int count = 0;
    ASSERT_EQ(OpenPgnIndex(path, count), kPgnReadOk);
    ASSERT_EQ(count, 1);
    GameRecord* read = Fresh();
    ASSERT_EQ(ReadPgnGameAt(read, 0), kPgnReadOk) << name.what;
    ClosePgnIndex();
    EXPECT_EQ(read->black.name, name.text) << name.what;
    EXPECT_EQ(read->header.SiteTag(), kSite) << name.what;
    EXPECT_EQ(FirstComment(read), kComment) << name.what;
  }
}

TEST_F(PlayerNamesTest, PersonalityFiles) {
  const std::string folder = Path("Data");
  for (const Name& name : kNames) {
    Personality p;
    FillDefaultPersonality(p);
    SetFieldText(p.title, name.text);
    SetFieldText(p.biography, "Born in " + kSite + ".");
    ASSERT_TRUE(WritePersonalityFile(PersonalityPath(folder, name.text), p)) << name.what;
    const std::string bytes = SlurpFile(PersonalityPath(folder, name.text));
    EXPECT_EQ(bytes.substr(0, name.stored.size() + 1), name.stored + '\0') << name.what;
    EXPECT_TRUE(Holds(bytes, "Born in " + kSiteStored + ".")) << name.what;

    Personality read;
    ASSERT_TRUE(ReadPersonality(folder, name.text, read, 0)) << name.what;
    EXPECT_EQ(FieldText(read.title), name.text) << name.what;
    EXPECT_EQ(FieldText(read.biography), "Born in " + kSite + ".") << name.what;
  }
}

// A field keeps the whole characters that fit: 31 letters of the code page
// fill the 31 bytes of a user's or a player's name, a UTF-8 name is cut
// between its characters.
TEST_F(PlayerNamesTest, FieldsKeepWholeCharacters) {
  auto repeat = [](const std::string& letter, int n) {
    std::string text;
    for (int i = 0; i < n; ++i)
      text += letter;
    return text;
  };
  const std::string e = "\xC3\xA9";  // e acute: 2 bytes here, 1 in the files
  const std::string l = "\xC5\x81";  // L stroke: 2 bytes here and in the files
  struct Case {
    std::string name;
    std::string kept;
  };
  const Case cases[] = {{repeat(e, 40), repeat(e, 31)}, {repeat(l, 20), repeat(l, 15)}};
  for (const Case& c : cases) {
    UserRecord record;
    SetFixedText(record.name, c.name);
    EXPECT_EQ(FixedText(record.name), c.kept);
    GameRecord* game = Game(c.name, "Corvid");
    EXPECT_EQ(game->white.name, c.kept);
  }

  // The saved game's own field holds 259 bytes.
  GameRecord* game = Game("x", "Corvid");
  game->white.name = repeat(l, 140);
  GameRecord* read = Fresh();
  bool quoted = false;
  ASSERT_EQ(LoadSavedGameImage(SavedGameImage(game), "cut.qvg", read, quoted), 0);
  EXPECT_EQ(read->white.name, repeat(l, 129));
}

// Files an earlier version wrote with the program's UTF-8 in them, and PGN
// files of other programs in UTF-8, read to the same names.
TEST_F(PlayerNamesTest, FilesWrittenInUtf8Read) {
  const Name& zoe = kNames[0];
  PutFile(Path("utf8.pgn"), "[Event \"?\"]\n[White \"" + zoe.text + "\"]\n[Black \"" + kSite +
                                "\"]\n[Result \"*\"]\n\n1.e4 {" + kComment + "} *\n\n");
  int count = 0;
  ASSERT_EQ(OpenPgnIndex(Path("utf8.pgn"), count), kPgnReadOk);
  GameRecord* pgn = Fresh();
  ASSERT_EQ(ReadPgnGameAt(pgn, 0), kPgnReadOk);
  ClosePgnIndex();
  EXPECT_EQ(pgn->white.name, zoe.text);
  EXPECT_EQ(pgn->black.name, kSite);
  EXPECT_EQ(FirstComment(pgn), kComment);

  PutFile(Path("qv.ini"), "[settings]\r\nLastUser=" + zoe.text + "\r\n");
  EXPECT_EQ(GetProfileString(Path("qv.ini"), "settings", "LastUser", "", 31), zoe.text);

  UserRecord user;
  std::memcpy(user.name.data(), zoe.text.data(), zoe.text.size());
  UserRecord read;
  ASSERT_TRUE(DecodeUserRecord(EncodeUserRecord(user), read));
  EXPECT_EQ(FixedText(read.name), zoe.text);

  // The saved game's name field holding the UTF-8 bytes.
  std::vector<std::uint8_t> image = SavedGameImage(Game(zoe.text, "Corvid"));
  const std::string bytes(image.begin(), image.end());
  const std::size_t at = bytes.find(zoe.stored + '\0');
  ASSERT_NE(at, std::string::npos);
  std::memcpy(image.data() + at, zoe.text.c_str(), zoe.text.size() + 1);
  GameRecord* saved = Fresh();
  bool quoted = false;
  ASSERT_EQ(LoadSavedGameImage(image, "old.qvg", saved, quoted), 0);
  EXPECT_EQ(saved->white.name, zoe.text);
}

}  // namespace
}  // namespace qv
