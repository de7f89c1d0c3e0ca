/*
 * Round-trips, damages and reconciles the record kept of an interrupted game, then checks the
 * rules for picking it up again. One sample game feeds the storage, parsing and identity tests, so
 * its values are also the search strings of the damage table. The later tests follow a resumption:
 * who may resume or claim, how two move lists are merged, whether the resulting positions agree,
 * and how a text is split into chunks and joined. The tests share no mutable state except the
 * stored file, which its test removes before and after use.
 */
#include "online/resumable_game.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace qv {
namespace {

// Numbers each record by its position, so two lists with the same opening moves hold equal records
// there, with equal plies and times. The third pair gets ply 2 and time 1002.
std::vector<MoveWire> Moves(std::initializer_list<std::pair<int, int>> fromTo) {
  std::vector<MoveWire> moves;
  for (const auto& [from, to] : fromTo) {
    MoveWire m;
    m.from = static_cast<std::uint8_t>(from);
    m.to = static_cast<std::uint8_t>(to);
    m.ply = static_cast<std::uint16_t>(moves.size());
    m.time = 1000 + static_cast<std::uint32_t>(moves.size());
    moves.push_back(m);
  }
  return moves;
}

// The session text holds a backslash and a line break so that the writer has to escape both. The
// damage test searches the written text for pieces of these values, such as "session 77 1 1" and
// "rating 1650 12", so a change here has to be made there too.
StoredResumableGame SampleGame() {
  StoredResumableGame game;
  game.moves = Moves({{0x14, 0x34}, {0x64, 0x44}, {0x06, 0x25}});
  game.sessionText = "anna-3 \\ with\na line break";
  game.sessionValue = 77;
  game.opponentName = "Anna";
  game.opponentName2 = "anna@lan";
  game.host = true;
  game.colourByte = 1;
  game.uniqueId = 0xDEADBEEF;
  game.opponentRating = 1650;
  game.opponentGames = 12;
  return game;
}

TEST(ResumableGameFile, KeepsMovesSessionAndOpponentInTheUserFolder) {
  const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / "resume_store";
  std::filesystem::create_directories(folder);
  // The temporary folder can outlive a run, so a file left by an earlier one is dropped before the
  // empty load is checked.
  ForgetResumableGame(folder);
  EXPECT_FALSE(LoadResumableGame(folder).has_value());
  const StoredResumableGame game = SampleGame();
  ASSERT_TRUE(SaveResumableGame(folder, game));
  const auto loaded = LoadResumableGame(folder);
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(*loaded, game);
  // A game kept without the opponent's rating reads back without it.
  StoredResumableGame unrated = game;
  // The second save goes over the first file, so this also shows that no rating line survives from
  // the earlier game.
  unrated.opponentRating = 0;
  unrated.opponentGames = 0;
  ASSERT_TRUE(SaveResumableGame(folder, unrated));
  EXPECT_EQ(LoadResumableGame(folder), unrated);
  ForgetResumableGame(folder);
  EXPECT_FALSE(std::filesystem::exists(folder / kResumableGameFile));
}

TEST(ResumableGameFile, RefusesADamagedText) {
  const std::string good = WriteResumableGame(SampleGame());
  ASSERT_TRUE(ReadResumableGame(good).has_value());
  // Changes the first occurrence only. If the searched text is missing, find gives npos and
  // replace throws std::out_of_range, so a changed format cannot let a case pass on undamaged
  // text.
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  // Each entry breaks one thing in a text known to parse. The third move, 0x06 to 0x25 at ply 2,
  // is written in decimal as "6 37 2", and 136 is 0x88, the first square number past the board.
  const std::string bad[] = {
      good.substr(0, good.size() - 1),     // last line unterminated
      good + "extra\n",                    // trailing text
      replaced("moves 3", "moves 4"),      // more moves than lines
      replaced("moves 3", "moves 99999"),  // past the limit
      replaced("\n6 37 2", "\n6 37 5"),    // a ply out of place
      replaced("\n6 37 2", "\n6 136 2"),   // off the board (0x88)
      replaced("session 77 1 1", "session 77 2 1"),
      replaced("opponent Anna", "opponent " + std::string(40, 'x')),
      replaced("\\\\", "\\q"),  // unknown escape
      replaced("resume 1", "resume 2"),
      replaced("rating 1650 12", "rating 0 12"),
      replaced("rating 1650 12", "rating 70000 12"),
      replaced("rating 1650 12", "rating 1650 -1"),
      replaced("rating 1650 12", "rating 1650"),
      good + "rating 1650 12\n",  // twice
      "",
  };
  for (const std::string& text : bad)
    EXPECT_FALSE(ReadResumableGame(text).has_value()) << text;
}

TEST(ResumeRules, OnlyTheStoredOpponentForTheStoredSession) {
  const StoredResumableGame game = SampleGame();
  // The stored names are "Anna" and "anna@lan", so accepting "anna" shows that the name need not
  // equal the stored spelling exactly.
  EXPECT_TRUE(IsResumeFromStoredGame(game, "anna", game.sessionText));
  EXPECT_FALSE(IsResumeFromStoredGame(game, "mallory", game.sessionText));
  EXPECT_FALSE(IsResumeFromStoredGame(game, "Anna", "anna-4"));
  // Empty arguments equal the empty fields of a default game, yet equality alone must not make it
  // resumable.
  EXPECT_FALSE(IsResumeFromStoredGame(StoredResumableGame{}, "", ""));
}

TEST(ResumeRules, OnlyTheSideThatWaitedInVainClaims) {
  const std::pair<ResumeEnd, bool> cases[] = {
      {ResumeEnd::kLocalWaitExpired, true},   {ResumeEnd::kOpponentResigned, true},
      {ResumeEnd::kOpponentBusy, false},      {ResumeEnd::kOpponentClaimed, false},
      {ResumeEnd::kRoomNeverAppeared, false},
  };
  for (const auto& [end, claims] : cases)
    EXPECT_EQ(MayClaimStoredGame(end), claims) << static_cast<int>(end);
}

TEST(ReconcileResumeMoves, TheLongerListExtendsTheCommonPlies) {
  const auto three = Moves({{0x14, 0x34}, {0x64, 0x44}, {0x06, 0x25}});
  const auto two = Moves({{0x14, 0x34}, {0x64, 0x44}});
  const auto forked = Moves({{0x14, 0x34}, {0x63, 0x43}});
  // A conflict of -1 means that the lists agree. On a fork the merge is refused, its moves stay
  // empty and the first differing ply is reported, here 1, whichever side is longer.
  struct Case {
    const std::vector<MoveWire>* local;
    const std::vector<MoveWire>* remote;
    bool ok;
    std::size_t length;
    int conflict;
  } cases[] = {
      {&three, &two, true, 3, -1},  {&two, &three, true, 3, -1},    {&three, &three, true, 3, -1},
      {&two, &forked, false, 0, 1}, {&forked, &three, false, 0, 1},
  };
  for (const Case& c : cases) {
    const ResumeMerge merge = ReconcileResumeMoves(*c.local, *c.remote);
    EXPECT_EQ(merge.ok, c.ok);
    EXPECT_EQ(merge.moves.size(), c.length);
    EXPECT_EQ(merge.firstConflictPly, c.conflict);
  }
  // A list whose records repeat or skip a ply is never joined by its count.
  auto replayed = three;
  // The first two records still match, so a merge by length alone would append this one. Its ply
  // says 1 at index 2, and the conflict reported is that index.
  replayed[2].ply = 1;
  EXPECT_FALSE(ReconcileResumeMoves(two, replayed).ok);
  EXPECT_EQ(ReconcileResumeMoves(two, replayed).firstConflictPly, 2);
}

TEST(CompareResumedPositions, AdjournsWhenTheBoardsDiffer) {
  const char* start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
  const char* afterE4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1";
  // Only the full-move number differs, 1 against 7, and that does not stop the game from resuming.
  EXPECT_EQ(
      CompareResumedPositions(start, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 7"),
      ResumeVerdict::kResume);
  EXPECT_EQ(CompareResumedPositions(start, afterE4), ResumeVerdict::kAdjourn);
  // The pieces stand the same but the side to move differs, which is enough to adjourn.
  EXPECT_EQ(
      CompareResumedPositions(start, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1"),
      ResumeVerdict::kAdjourn);
  EXPECT_EQ(CompareResumedPositions(start, "not a position"), ResumeVerdict::kAdjourn);
}

TEST(ResumeChunks, TravelInAtMostTwoPiecesAndJoinOnlyWhenComplete) {
  const std::string text(400, 's');
  const auto chunks = SplitResumeText(text);
  ASSERT_EQ(chunks.size(), 2u);
  // A chunk starts with its index and the chunk count, then a bar, then the text.
  EXPECT_EQ(chunks[0].substr(0, 6), "0 2 |s");
  EXPECT_EQ(chunks[1].substr(0, 6), "1 2 |s");
  EXPECT_EQ(SplitResumeText("12 3 4 {x").size(), 1u);
  EXPECT_EQ(SplitResumeText(std::string(1000, 'x')).size(), 2u);

  ResumeChunkAssembler assembler;
  // The second half comes first, so the assembler has to hold it until slot 0 is filled.
  EXPECT_FALSE(assembler.Accept({1, 2, std::string(185, 'b')}).has_value());
  // Chunks outside the slots or their count change nothing.
  EXPECT_FALSE(assembler.Accept({5, 2, "ignored"}).has_value());
  EXPECT_FALSE(assembler.Accept({-1, 2, "ignored"}).has_value());
  EXPECT_FALSE(assembler.Accept({0, 3, "ignored"}).has_value());
  // Only 215 of the 300 characters are kept from slot 0, and 215 + 185 gives the 400 of the joined
  // text.
  auto joined = assembler.Accept({0, 2, std::string(300, 'a')});
  ASSERT_TRUE(joined.has_value());
  EXPECT_EQ(*joined, std::string(215, 'a') + std::string(185, 'b'));
  // A chunk of another count starts the text again.
  EXPECT_FALSE(assembler.Accept({0, 2, "x"}).has_value());
  // The count changes from 2 to 1, so the waiting "x" is dropped and this single chunk is complete
  // at once. The "y" below then finds no first half to join.
  EXPECT_EQ(assembler.Accept({0, 1, "8"}), std::optional<std::string>("8"));
  EXPECT_FALSE(assembler.Accept({1, 2, "y"}).has_value());
}

}  // namespace
}  // namespace qv
