// Saved games: the version 9 writer against its layout, round trips through
// files, hand-made files of the older versions, and damaged or crafted files.
#include "game/saved_game.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "chess/byte_image.h"
#include "chess/game_header.h"
#include "game/engine/slot_image.h"
#include "game/game_cursor.h"
#include "game_fixture.h"
#include "saved_game_files.h"

namespace qv::testing {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> MainLineTexts(GameRecord* game) {
  std::vector<std::string> texts;
  const int saved = CurrentPly(game);
  GoToPly(game, 0);
  for (MoveRecord* move = StepForward(game); move != nullptr; move = StepForward(game))
    texts.push_back(SquareName(move->from) + SquareName(move->to));
  GoToPly(game, saved);
  return texts;
}

// The moves at a ply of the line through the cursor's path to it: the main
// move first, then its alternatives in order.
std::vector<std::string> MovesAtPly(GameRecord* game, int ply) {
  GoToPly(game, ply);
  std::vector<std::string> moves;
  for (int i = 0; AlternativeMoveAt(game, i) != nullptr; ++i) {
    const MoveRecord* move = AlternativeMoveAt(game, i);
    moves.push_back(SquareName(move->from) + SquareName(move->to));
  }
  return moves;
}

std::string Comment(GameRecord* game, int ply, int set) {
  const char* text = GameMoveComment(game, MoveAt(game, ply), set);
  return text != nullptr ? text : "";
}

class SavedGameTest : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    char pattern[] = "/tmp/qvg_saved_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    fs::remove_all(dir_);
    GameFixture::TearDown();
  }

  GameRecord* Fresh() {
    GameRecord* game =
        CreateGame(kPlainGame, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kWhite, 1, 0);
    loose_.push_back(game);
    return game;
  }

  std::string WriteFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const std::string path = (dir_ / name).string();
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  static std::vector<std::uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  // Loads bytes through a file; the game, or null after a failed load.
  GameRecord* Load(const std::vector<std::uint8_t>& bytes, int* text = nullptr,
                   const std::string& name = "game.qvg") {
    GameRecord* game = Fresh();
    bool quoted = false;
    const int code = LoadSavedGame(WriteFile(name, bytes), game, quoted);
    if (text != nullptr) *text = code;
    return code == 0 ? game : nullptr;
  }

  // A game with variations (four replies to 1.e4 in this order), comments in
  // every set, start comments and engine state in the White slot.
  GameRecord* RichGame() {
    GameRecord* game = NewGame();
    game->white.kind = kEnginePlayer;
    game->white.rating = 2400;
    game->white.timeControl = {kTimeFischer, 300000, 2000, 0};
    game->white.lastLine = {"d12", 12, 35, 150, 123456, "e4 e5 Nf3"};
    game->white.lastStats = {10, 99, 7, 3, 31, "Nf3"};
    game->white.pendingKind = kPendingBookMove;
    game->white.pendingMove.from = static_cast<std::uint8_t>(Sq("g1"));
    game->white.pendingMove.to = static_cast<std::uint8_t>(Sq("f3"));
    game->black.blindfold = 1;
    game->black.hiddenName = 1;
    game->header.SetTitleTag("Rich");
    game->header.SetStartComment(0, "Remarks");
    game->header.SetStartComment(4, "Opening");
    game->result = kDrawAgreement;
    Add(game, "e4 e5 Nf3");
    for (int set = 0; set < kCommentSetCount; ++set)
      SetGameMoveComment(game, MoveAt(game, 1), ("set " + std::to_string(set)).c_str(), set, false);
    GoToPly(game, 1);
    for (const char* reply : {"c5", "e6", "d5"}) {
      MoveRecord move;
      EXPECT_TRUE(LegalMoveFromText(move, reply, game->board, game->sideToMove));
      EXPECT_TRUE(AddMoveAsVariation(game, &move));
      if (std::string(reply) == "d5") Add(game, "exd5");
      GoToPly(game, 1);
    }
    GoToPly(game, 2);
    return game;
  }

  fs::path dir_;
};

// --- the writer and the version 9 round trip ---

TEST_F(SavedGameTest, WriterFollowsTheLayout) {
  GameRecord* game = RichGame();
  const std::vector<std::uint8_t> image = SavedGameImage(game);
  ASSERT_GT(image.size(), 788u);
  EXPECT_EQ(image[32], 0x1A);
  EXPECT_EQ(image[33], 9);
  EXPECT_EQ(GetTextField(image, 38, 128), "Rich");
  // Start comments: length without the zero, then the text and its zero.
  std::size_t p = 788;
  EXPECT_EQ(GetU32LE(image, p), 7u);
  EXPECT_EQ(GetTextField(image, p + 4, 8), "Remarks");
  EXPECT_EQ(image[p + 4 + 7], 0);
  p += 4 + 8;
  for (int set = 1; set < 4; ++set, p += 4)
    EXPECT_EQ(GetU32LE(image, p), 0u);
  EXPECT_EQ(GetU32LE(image, p), 7u);
  p += 4 + 8;
  EXPECT_EQ(image[p], 9);
  EXPECT_EQ(GetU32LE(image, p + 1), game->flags);
  EXPECT_EQ(GetTextField(image, p + 5, 260), "Ann");
  EXPECT_EQ(GetU32LE(image, p + 5 + 260), 1u);     // kind
  EXPECT_EQ(GetU32LE(image, p + 5 + 264), 1u);     // role White
  EXPECT_EQ(GetU32LE(image, p + 5 + 280), 2000u);  // increment
  EXPECT_EQ(GetU32LE(image, p + 5 + 296), 0u);     // personality: nothing in a file
  EXPECT_EQ(GetTextField(image, p + 5 + 300, 8), "d12");
  EXPECT_EQ(GetU32LE(image, p + 5 + 308), 12u);
  EXPECT_EQ(GetTextField(image, p + 5 + 2392, 20), "Nf3");
  EXPECT_EQ(image[p + 5 + 4504], Sq("g1"));
  EXPECT_EQ(GetU32LE(image, p + 5 + 4568), 2u);
  EXPECT_EQ(GetTextField(image, p + 4581, 260), "Bob");
  EXPECT_EQ(GetU32LE(image, p + 4581 + 264), 0u);  // role Black
  EXPECT_EQ(GetU32LE(image, p + 4581 + 288), 1u);  // blindfold
  EXPECT_EQ(GetU32LE(image, p + 9157), 9u);
  EXPECT_EQ(image[p + 9161], kWhite);
  EXPECT_TRUE(std::equal(image.begin() + static_cast<long>(p + 9162),
                         image.begin() + static_cast<long>(p + 9290), Initial().sq));
  EXPECT_EQ(GetU32LE(image, p + 9290), 2u);
  // The first node: e2-e4, its five comments with their zeros, links 2 (no
  // alternative to 1.e4, a continuation follows).
  std::size_t n = p + 9294;
  EXPECT_EQ(image[n], Sq("e2"));
  EXPECT_EQ(image[n + 1], Sq("e4"));
  EXPECT_EQ(GetU32LE(image, n + 4), 0u);  // comment words mean nothing in a file
  n += 64;
  for (int set = 0; set < 5; ++set) {
    EXPECT_EQ(GetU32LE(image, n), 6u);
    EXPECT_EQ(GetTextField(image, n + 4, 6), "set " + std::to_string(set));
    n += 4 + 6;
  }
  EXPECT_EQ(GetU32LE(image, n), 2u);
  // e7-e5 has three alternatives after it and a continuation.
  n += 4;
  EXPECT_EQ(image[n], Sq("e7"));
  EXPECT_EQ(GetU32LE(image, n + 64 + 20), 3u);
  EXPECT_EQ(GetU32LE(image, image.size() - 4), 4u);
}

TEST_F(SavedGameTest, GameWithoutMovesEndsRightAfterTheCurrentPly) {
  GameRecord* game = NewGame();
  const std::vector<std::uint8_t> image = SavedGameImage(game);
  ASSERT_EQ(image.size(), 788u + 5 * 4 + 9294u + 4u);
  EXPECT_EQ(GetU32LE(image, image.size() - 8), 0u);  // current ply
  EXPECT_EQ(GetU32LE(image, image.size() - 4), 4u);
  EXPECT_TRUE(SavedGameMoveStream(game).empty());
  GameRecord* loaded = Load(image);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(MoveCount(loaded), 0);
}

TEST_F(SavedGameTest, FileRoundTripIsByteIdenticalAndKeepsTheCursor) {
  GameRecord* game = RichGame();
  const std::string path = (dir_ / "rich.qvg").string();
  ASSERT_EQ(WriteGameRecord(path, nullptr, game), 0);
  const std::vector<std::uint8_t> written = ReadFile(path);
  EXPECT_EQ(written, SavedGameImage(game));

  GameRecord* loaded = Fresh();
  ASSERT_EQ(OpenSavedGame(path, loaded), 1);
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(SavedGameImage(loaded), written);
  EXPECT_EQ(CurrentPly(loaded), 2);
  EXPECT_EQ(loaded->board, game->board);
  EXPECT_EQ(loaded->header.StartComment(4).value_or(""), "Opening");
  EXPECT_FALSE(loaded->header.StartComment(1).has_value());
  EXPECT_EQ(Comment(loaded, 1, 3), "set 3");
  EXPECT_EQ(loaded->white.lastLine.pv, "e4 e5 Nf3");
  EXPECT_EQ(loaded->white.personality, nullptr);
  EXPECT_EQ(loaded->result, kDrawAgreement);
  // The replies to 1.e4 keep their order: e5 first, then c5, e6, d5.
  EXPECT_EQ(MovesAtPly(loaded, 2), (std::vector<std::string>{"e7e5", "c7c5", "e7e6", "d7d5"}));
}

TEST_F(SavedGameTest, SetUpGamesWhoseFirstMoveLeavesE8KeepTheirMoves) {
  // A first move from e8 starts the stream with the byte 4; the rook move
  // e8-a8 even starts it with the word 4.
  for (const char* fen : {"4k3/8/8/8/8/8/8/4K2R b K - 0 1", "4r1k1/8/8/8/8/8/8/4K3 b - - 0 7"}) {
    GameRecord* game = NewGame(kPlainGame, fen);
    game->startMoveNumber = 7;
    Add(game, std::string(fen).starts_with("4k3") ? "Kd8 O-O" : "Ra8 Kd2");
    const std::vector<std::uint8_t> image = SavedGameImage(game);
    GameRecord* loaded = Load(image);
    ASSERT_NE(loaded, nullptr) << fen;
    EXPECT_EQ(MoveCount(loaded), 2) << fen;
    EXPECT_EQ(loaded->startSide, kBlack);
    EXPECT_EQ(loaded->startBoard, game->startBoard);
    EXPECT_EQ(SavedGameImage(loaded), image);
    DestroyAllGames();
  }
}

TEST_F(SavedGameTest, EmbeddedRecordIsReadAndMeasured) {
  GameRecord* game = NewGame(kPlainGame, "4r1k1/8/8/8/8/8/8/4K3 b - - 0 1");
  Add(game, "Ra8");
  std::vector<std::uint8_t> image = SavedGameImage(game);
  const std::size_t length = image.size();
  image.insert(image.end(), {4, 0, 0, 0, 0xAB, 0xCD});  // the tournament's own data follows
  GameRecord* loaded = Fresh();
  std::size_t consumed = 0;
  EXPECT_EQ(DecodeSavedGameV9(loaded, image, true, &consumed), 1);
  EXPECT_EQ(consumed, length);
  EXPECT_EQ(MoveCount(loaded), 1);

  GameRecord* empty = NewGame();
  std::vector<std::uint8_t> bare = SavedGameImage(empty);
  const std::size_t bareLength = bare.size();
  bare.insert(bare.end(), 300, 0x11);
  GameRecord* loadedBare = Fresh();
  EXPECT_EQ(DecodeSavedGameV9(loadedBare, bare, true, &consumed), 0);
  EXPECT_EQ(consumed, bareLength);
  EXPECT_EQ(MoveCount(loadedBare), 0);
}

// --- hand-made older versions ---

TEST_F(SavedGameTest, VersionEightFileFromTheTables) {
  GameRecord* game = Load(VersionEight().b);
  ASSERT_NE(game, nullptr);
  EXPECT_EQ(game->header.Version(), 9);
  EXPECT_EQ(game->header.TitleTag(), "Old title");
  EXPECT_EQ(game->header.EcoTag(), "C20");
  EXPECT_EQ(game->header.EloTag(0), "1900");
  EXPECT_EQ(game->header.Remarks(), "Remarks");
  EXPECT_EQ(game->flags, 0x100u);
  EXPECT_EQ(game->white.name, "Ann");
  EXPECT_EQ(game->white.kind, kEnginePlayer);
  EXPECT_EQ(game->white.rating, 2100);
  EXPECT_EQ(game->white.blindfold, 1);
  EXPECT_EQ(game->black.name, "Bob");
  EXPECT_EQ(game->black.role, kRoleBlack);
  EXPECT_EQ(MainLineTexts(game), (std::vector<std::string>{"e2e4", "e7e5"}));
  EXPECT_EQ(CurrentPly(game), 2);
  EXPECT_EQ(Comment(game, 1, 0), "good");
  EXPECT_EQ(MoveAt(game, 1)->time, 1500u);
  EXPECT_EQ(MovesAtPly(game, 1), (std::vector<std::string>{"e2e4", "d2d4"}));
}

TEST_F(SavedGameTest, VersionSevenFileFromTheTables) {
  GameRecord* game = Load(VersionSeven(Initial()).b);
  ASSERT_NE(game, nullptr);
  EXPECT_EQ(game->white.name, "Cid");
  EXPECT_EQ(game->black.kind, kEnginePlayer);
  EXPECT_EQ(game->white.timeControl, (TimeControl{3, 60000, 40, 0}));
  EXPECT_EQ(game->black.timeControl.base, 90000);
  EXPECT_EQ(MainLineTexts(game), (std::vector<std::string>{"g1f3"}));
  EXPECT_EQ(MoveAt(game, 1)->time, 700u);
  EXPECT_EQ(Comment(game, 1, 1), "auto");
  EXPECT_EQ(Comment(game, 1, 3), "hid");
  EXPECT_EQ(Comment(game, 1, 4), "");
}

TEST_F(SavedGameTest, VersionFourPlainListTakesTitleFromPathAndAddsUpTimes) {
  const Bytes f = VersionFourPlainList();
  ASSERT_EQ(OldHeader(4).Size(), 382u);
  GameRecord* game = Load(f.b, nullptr, "MyGame.Qvg");
  ASSERT_NE(game, nullptr);
  EXPECT_EQ(game->header.TitleTag(), OldGameTitleFromPath((dir_ / "MyGame.Qvg").string()));
  EXPECT_NE(game->header.TitleTag().find("MyGame"), std::string::npos);
  EXPECT_EQ(game->white.name, "Eve");
  EXPECT_EQ(game->white.kind, 1);
  EXPECT_EQ(game->header.SiteTag(), "Site4");
  EXPECT_EQ(game->result, kBlackResigned);
  EXPECT_EQ(game->flags, 0x20000100u);
  EXPECT_EQ(game->header.Remarks(), "Start");
  EXPECT_EQ(Comment(game, 1, 1), "Nice  line");
  EXPECT_EQ(Comment(game, 1, 3), "{W:1}");
  EXPECT_EQ(Comment(game, 1, 0), "");
  EXPECT_EQ(CurrentPly(game), 3);
  std::vector<std::uint32_t> times;
  for (int ply = 1; ply <= 4; ++ply)
    times.push_back(MoveAt(game, ply)->time);
  EXPECT_EQ(times, (std::vector<std::uint32_t>{10, 20, 40, 60}));
}

TEST_F(SavedGameTest, OldTitleWithoutExtensionIsThePathInCapitals) {
  EXPECT_EQ(OldGameTitleFromPath("/g/a.QVG"), "/g/a");
  EXPECT_EQ(OldGameTitleFromPath("/g/b.qvg"), "/g/b");
  EXPECT_EQ(OldGameTitleFromPath("/g/c.dat"), "/G/C.DAT");
}

TEST_F(SavedGameTest, VersionFiveMarkedStreamKeepsTakenBackMovesAsAlternative) {
  const Bytes f = VersionFiveMarked();
  ASSERT_EQ(f.b.size() > 302, true);
  GameRecord* game = Load(f.b);
  ASSERT_NE(game, nullptr);
  EXPECT_EQ(game->white.kind, kEnginePlayer);
  EXPECT_EQ(game->black.kind, kHumanPlayer);  // version 5: Black is always human
  EXPECT_EQ(game->result, kWhiteResigned);
  EXPECT_EQ(MainLineTexts(game), (std::vector<std::string>{"e2e4", "c7c5"}));
  EXPECT_EQ(MovesAtPly(game, 2), (std::vector<std::string>{"c7c5", "e7e5"}));
}

TEST_F(SavedGameTest, VersionSixSetUpRebuildsKingsAndCastling) {
  GameRecord* game = Load(VersionSixSetUp().b);
  ASSERT_NE(game, nullptr);
  EXPECT_EQ(game->startSide, kBlack);
  EXPECT_EQ(game->startBoard[kWhiteKingIndex], Sq("g1"));
  EXPECT_EQ(game->startBoard[kBlackKingIndex], Sq("e8"));
  EXPECT_EQ(game->startBoard[kCastlingIndex], kBlackKingSide);
  EXPECT_EQ(game->flags, 0x100u);
  EXPECT_EQ(game->header.RoundTag(), "R7");
  EXPECT_EQ(game->result, kDrawAgreement);
  EXPECT_EQ(game->white.timeControl, (TimeControl{5, 120000, 3000, 0}));
  EXPECT_EQ(game->header.StartComment(0).value_or(""), "Hello");
  EXPECT_EQ(game->header.StartComment(3).value_or(""), "hidden");
  EXPECT_EQ(MainLineTexts(game), (std::vector<std::string>{"e8g8", "g1h1"}));
  EXPECT_NE(MoveAt(game, 1)->flags & kMoveKingCastle, 0);
  EXPECT_EQ(Comment(game, 1, 0), "castles");
  EXPECT_EQ(Comment(game, 1, 2), "an");
  EXPECT_EQ(Comment(game, 1, 1), "au");
  EXPECT_EQ(CurrentPly(game), 1);
}

// --- damaged and crafted files ---

// Every cut of a file at a field boundary (and inside the stream at every
// byte) is refused as damaged, never read past.
TEST_F(SavedGameTest, TruncatedFilesAreDamaged) {
  GameRecord* game = RichGame();
  const std::vector<std::uint8_t> v9 = SavedGameImage(game);
  const std::size_t p = 788 + (4 + 8) + 3 * 4 + (4 + 8);
  std::vector<std::size_t> cuts{34,       788,      792,      800,     804,      808,
                                812,      p,        p + 1,    p + 5,   p + 4581, p + 9157,
                                p + 9161, p + 9162, p + 9290, p + 9294};
  for (std::size_t cut = p + 9295; cut < v9.size(); ++cut)
    cuts.push_back(cut);
  const std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files{
      {"v9", v9},
      {"v8", VersionEight().b},
      {"v7", VersionSeven(Initial()).b},
      {"v6", VersionSixSetUp().b},
      {"v5", VersionFiveMarked().b}};
  for (const auto& [name, bytes] : files) {
    std::vector<std::size_t> fileCuts = cuts;
    if (name != "v9") {
      fileCuts.clear();
      for (std::size_t cut = 34; cut < bytes.size(); ++cut)
        if (cut < 800 || bytes.size() - cut < 400) fileCuts.push_back(cut);
    }
    for (std::size_t cut : fileCuts) {
      ASSERT_LT(cut, bytes.size());
      std::vector<std::uint8_t> part(bytes.begin(), bytes.begin() + static_cast<long>(cut));
      GameRecord* loaded = Fresh();
      const int version = part[33];
      int ply = 0;
      if (version == 9) {
        ply = DecodeSavedGameV9(loaded, part);
      } else if (version == 8) {
        ply = DecodeSavedGameV8(loaded, part);
      } else if (version == 7) {
        ply = DecodeSavedGameV7(loaded, part);
      } else {
        int v = 0;
        const std::size_t body = FillOldGameHeader(loaded, part, v);
        ply = body == 0 ? -1 : DecodeOldSavedGame(v, loaded, std::span(part).subspan(body));
      }
      EXPECT_EQ(ply, -1) << name << " cut at " << cut;
      loose_.pop_back();
      DestroyGame(loaded);
    }
  }
}

TEST_F(SavedGameTest, LoadMessages) {
  GameRecord* game = Fresh();
  const std::string missing = (dir_ / "missing.qvg").string();
  EXPECT_EQ(OpenSavedGame(missing, game), 0);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "Unable to open the file " + missing + ".");

  int text = 0;
  EXPECT_EQ(Load(std::vector<std::uint8_t>(33, 0), &text), nullptr);
  EXPECT_EQ(text, kTextInvalidFileFormat);
  std::vector<std::uint8_t> wrongVersion(800, 0);
  wrongVersion[33] = 10;
  EXPECT_EQ(Load(wrongVersion, &text), nullptr);
  EXPECT_EQ(text, kTextDamagedFile);
  std::vector<std::uint8_t> shortV6(387, 0);
  shortV6[33] = 6;
  EXPECT_EQ(Load(shortV6, &text), nullptr);
  EXPECT_EQ(text, kTextDamagedFile);

  std::vector<std::uint8_t> cut = SavedGameImage(NewGame());
  cut.resize(cut.size() - 2);
  const std::string path = WriteFile("cut.qvg", cut);
  EXPECT_EQ(OpenSavedGame(path, Fresh()), 0);
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[1], "File is damaged or is not a Quorvane file. \"" + path + "\".");
}

// Start positions, off-board bytes and moves are checked in every version.
TEST_F(SavedGameTest, CraftedPositionsAndMovesAreRefused) {
  GameRecord* game = NewGame();
  Add(game, "e4");
  const std::vector<std::uint8_t> good = SavedGameImage(game);
  const std::size_t board = good.size() - 4 - 88 - 4 - 128;  // one node of 64 + 20 + 4 bytes
  const std::size_t node = good.size() - 4 - 88;
  ASSERT_NE(Load(good), nullptr);
  struct Patch {
    const char* what;
    std::size_t at;
    std::uint8_t value;
  };
  const Patch patches[] = {
      {"piece byte", board + Sq("d4"), 0x37},
      {"white king square off the board", board + kWhiteKingIndex, 200},
      {"black king square without the king", board + kBlackKingIndex, 0x43},
      {"double-step square without a pawn", board + kDoubleStepIndex, 0x43},
      {"castling bits", board + kCastlingIndex, 16},
      {"unused off-board byte", board + 12, 1},
      {"start side", board - 1, 0},
      {"destination past the board", node + 1, 255},
      {"illegal move", node + 1, static_cast<std::uint8_t>(Sq("e5"))},
      {"castling flag on a pawn move", node + 52, kMoveKingCastle},
  };
  for (const Patch& patch : patches) {
    std::vector<std::uint8_t> bad = good;
    bad[patch.at] = patch.value;
    int text = 0;
    EXPECT_EQ(Load(bad, &text), nullptr) << patch.what;
    EXPECT_EQ(text, kTextDamagedFile) << patch.what;
  }
  // The same checks guard version 8 and 7 files.
  Bytes v8 = VersionEight();
  v8.b[788 + 4 + 8 + 16 + 1 + 4 + 9000 + 4 + 1 + kBlackKingIndex] = 250;
  EXPECT_EQ(Load(v8.b), nullptr);
  Board88 empty;
  ClearBoard(empty);
  EXPECT_EQ(Load(VersionSeven(empty).b), nullptr);
  Board88 badPiece = Initial();
  badPiece[Sq("d4")] = 0x16;
  EXPECT_EQ(Load(VersionSeven(badPiece).b), nullptr);
  // An old move that is not legal where it stands.
  Bytes v5 = OldHeader(5);
  v5.U8(0);
  v5.U8(255);
  v5.U16(1);
  v5.U16(0);
  v5.U16(Packed(Sq("e2"), Sq("e5")));
  v5.U16(0);
  EXPECT_EQ(Load(v5.b), nullptr);
}

// A stream nested 20000 plies deep is decoded without recursion.
TEST_F(SavedGameTest, DeepStreamDecodesIteratively) {
  std::vector<std::uint8_t> image = SavedGameImage(NewGame());
  image.resize(image.size() - 4);
  Bytes stream;
  const int cycle[4][2] = {
      {Sq("g1"), Sq("f3")}, {Sq("g8"), Sq("f6")}, {Sq("f3"), Sq("g1")}, {Sq("f6"), Sq("g8")}};
  constexpr int kPlies = 20000;
  for (int i = 0; i < kPlies; ++i) {
    MoveImage(stream, cycle[i % 4][0], cycle[i % 4][1]);
    for (int set = 0; set < 5; ++set)
      stream.U32(0);
    stream.U32(i + 1 < kPlies ? 2 : 0);
  }
  stream.U32(4);
  image.insert(image.end(), stream.b.begin(), stream.b.end());
  GameRecord* game = Fresh();
  ASSERT_EQ(DecodeSavedGameV9(game, image), 0);
  EXPECT_EQ(TreeMainLineLength(game->tree), kPlies);
}

// --- failed saves ---

TEST_F(SavedGameTest, FailedSaveKeepsTheOldFile) {
  GameRecord* game = RichGame();
  const std::string path = WriteFile("keep.qvg", {'O', 'L', 'D'});
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  auto* previous = signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const int code = WriteGameRecord(path, nullptr, game);
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, previous);
  EXPECT_EQ(code, kTextCannotWriteFile);
  EXPECT_EQ(ReadFile(path), (std::vector<std::uint8_t>{'O', 'L', 'D'}));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator{}), 1);

  EXPECT_EQ(WriteGameRecord((dir_ / "no" / "such.qvg").string(), nullptr, game),
            kTextCannotCreateFile);
  ASSERT_EQ(WriteGameRecord(path, nullptr, game), 0);
  EXPECT_EQ(ReadFile(path), SavedGameImage(game));
}

TEST_F(SavedGameTest, RecordWrittenIntoAnOpenFileStaysAtItsPosition) {
  GameRecord* game = RichGame();
  const std::string path = (dir_ / "tournament.bin").string();
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fputs("HEAD", file);
  EXPECT_EQ(WriteGameRecord(path, file, game), 0);
  std::fputs("TAIL", file);
  std::fclose(file);
  std::vector<std::uint8_t> bytes = ReadFile(path);
  const std::vector<std::uint8_t> image = SavedGameImage(game);
  ASSERT_EQ(bytes.size(), image.size() + 8);
  EXPECT_TRUE(std::equal(image.begin(), image.end(), bytes.begin() + 4));
}

}  // namespace
}  // namespace qv::testing
