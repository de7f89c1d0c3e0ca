// The voice archives the build speaks and packs into the program folder: the
// moves archive (data slot 7) and the advice archive (data slot 6). They are
// opened the way start-up opens them and read through the item loader the
// voice service uses, which asks for a clip by its name plus ".raw".
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "chess/notation.h"
#include "gui/data/data_archive.h"
#include "gui/data/data_slots.h"
#include "gui/data/text_table_source.h"
#include "gui/data/text_tables.h"
#include "mentor/commentary/illegal_move.h"
#include "mentor/commentary/message_table.h"
#include "mentor/commentary/move_words.h"
#include "platform/native_path.h"
#include "shipped_files.h"
#include "support/private_pulse_audio.h"

namespace qv {
namespace {

// The words of a spoken move, in both archives.
std::vector<std::string> MoveWords() {
  std::vector<std::string> clips = {"King", "Queen", "Rook", "Bishop", "Knight", "Pawn"};
  for (char file = 'a'; file <= 'h'; ++file) {
    for (char rank = '1'; rank <= '8'; ++rank)
      clips.push_back(std::string{file, rank});
  }
  for (const char* word : {"takes", "castles", "en passant", "check", "checkmate"})
    clips.push_back(word);
  for (int n = 1; n <= 100; ++n)
    clips.push_back(std::to_string(n));
  return clips;
}

// The clips of the text table's spoken rows, as the compiler lists them.
std::vector<VoiceClip> TableClips() {
  std::string source;
  EXPECT_TRUE(
      ReadWholeFile(std::string(QV_SOURCE_DIR) + "/tools/startup_data/ENGMESS.txt", source));
  CompiledTextTable table;
  std::vector<VoiceClip> clips;
  std::string error;
  EXPECT_TRUE(CompileTextTableSource(source, table, error, &clips)) << error;
  return clips;
}

struct Archive {
  int slot;
  const char* base;  // the name start-up opens the slot with
  std::vector<std::string> spoken;
};

std::vector<Archive> Archives() {
  std::vector<std::string> advice = MoveWords();
  advice.push_back("0 0 transposed_m");  // the opening book's transposition remark
  return {{7, "data\\tdata\\moves", MoveWords()}, {6, "data\\tdata\\nla", advice}};
}

class ShippedVoiceClips : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CreateAppState(kProgram), 1);
    CloseAllDataSlots();
  }
  void TearDown() override {
    CloseAllDataSlots();
    FreeAppState();
  }
  static std::vector<std::int16_t> Clip(const std::string& name, int slot) {
    std::vector<std::uint8_t> data;
    std::uint32_t type = 0, second = 0, length = 0;
    if (LoadDataItem(name + ".raw", slot, data, &type, &second, &length) != 1) return {};
    EXPECT_EQ(type, TypeCode("0000")) << name;
    EXPECT_EQ(length, data.size()) << name;
    EXPECT_EQ(second, data.size()) << name;  // raw PCM decodes to itself
    EXPECT_EQ(data.size() % 2, 0u) << name;
    return PcmSamples(std::string(data.begin(), data.end()));
  }
};

TEST_F(ShippedVoiceClips, BothArchivesOpenAndHoldEveryClipAndNothingElse) {
  for (const Archive& archive : Archives()) {
    SCOPED_TRACE(archive.base);
    ASSERT_EQ(OpenDataSlot(archive.base, archive.slot), 1);
    std::set<std::string> expected;
    for (const std::string& clip : archive.spoken)
      expected.insert(clip + ".raw");
    for (const char* pause : {"Delay150", "Delay200", "Delay250"})
      expected.insert(std::string(pause) + ".raw");
    const std::vector<VoiceClip> tableClips = TableClips();
    for (const VoiceClip& clip : tableClips)
      expected.insert(clip.name + ".raw");
    std::set<std::string> held;
    for (const DataArchiveEntry& entry : DataSlotRecord(archive.slot)->index->entries)
      held.insert(entry.name);
    EXPECT_EQ(held, expected);

    std::set<std::uint32_t> contents;
    for (const std::string& clip : archive.spoken) {
      SCOPED_TRACE(clip);
      const std::vector<std::int16_t> pcm = Clip(clip, archive.slot);
      ASSERT_FALSE(pcm.empty());
      const SoundExtent sound = MeasureSound(pcm, 22050);
      // A spoken word: audible, and short enough to follow the next at once.
      EXPECT_GE(sound.loudMs, 150);
      EXPECT_GE(sound.peak, 8000);
      EXPECT_LE(pcm.size(), 22050u * 2);
      // Trimmed: no long silence before or after the word.
      EXPECT_LE(sound.firstMs, 30);
      EXPECT_GE(sound.lastMs, static_cast<int>(pcm.size() * 1000 / 22050) - 80);
      const DataArchiveEntry* entry = DataSlotRecord(archive.slot)->index->Find(clip + ".raw");
      ASSERT_NE(entry, nullptr);
      EXPECT_TRUE(contents.insert(entry->crc).second) << "same sound as another clip";
    }
    // The table's fragments: each one spoken, and short.
    for (const VoiceClip& clip : tableClips) {
      SCOPED_TRACE(clip.text);
      const std::vector<std::int16_t> pcm = Clip(clip.name, archive.slot);
      ASSERT_FALSE(pcm.empty());
      EXPECT_GE(MeasureSound(pcm, 22050).peak, 8000);
      EXPECT_LE(pcm.size(), 22050u * 10);
    }
  }
}

// The pauses of the scripts are silent clips whose length, reckoned the way
// the voice service times a clip (bytes x 1000 / 44100, whole ms), is exactly
// the pause named.
TEST_F(ShippedVoiceClips, PauseClipsAreSilentAndLastTheirNamedTime) {
  for (const Archive& archive : Archives()) {
    SCOPED_TRACE(archive.base);
    ASSERT_EQ(OpenDataSlot(archive.base, archive.slot), 1);
    for (int ms : {150, 200, 250}) {
      const std::vector<std::int16_t> pcm = Clip("Delay" + std::to_string(ms), archive.slot);
      ASSERT_FALSE(pcm.empty()) << ms;
      EXPECT_EQ(pcm.size() * 2 * 1000 / 44100, static_cast<std::size_t>(ms));
      EXPECT_TRUE(MeasureSound(pcm, 22050, 1).Silent()) << ms;
    }
  }
}

// The clip names of a voice script, as the voice service reads them: the
// name of a "{W:" group runs to its "}" or ":".
std::set<std::string> ClipsOf(const std::string& script) {
  std::set<std::string> clips;
  for (std::size_t at = script.find("{W:"); at != std::string::npos;
       at = script.find("{W:", at + 1)) {
    const std::size_t start = at + 3;
    clips.insert(script.substr(start, script.find_first_of("}:", start) - start));
  }
  return clips;
}

// Every word a spoken move or the reason of an illegal drop can be made of
// is a clip of the moves archive, found the way the voice service asks for it
// (name plus ".raw", any letter case): a word that is missing would be heard
// as the filler buzz. The moves are every pair of squares with every kind of
// move the speaker tells apart, in every notation style.
TEST_F(ShippedVoiceClips, EveryWordOfASpokenMoveIsAClipOfTheMovesArchive) {
  ASSERT_EQ(OpenDataSlot("data\\tdata\\moves", 7), 1);
  const std::filesystem::path old = std::filesystem::current_path();
  std::filesystem::current_path(std::filesystem::path(QV_SOURCE_DIR) / "data" / "program");
  ASSERT_EQ(LoadTextTable("ENGMESS"), 1);
  std::filesystem::current_path(old);
  SetCommentaryLookup([](const std::string& table, int id, int k1, int k2) {
    return GetNamedTableText(table, id, k1, k2);
  });
  const std::uint16_t kinds[] = {0,
                                 kMoveCapture,
                                 kMoveCapture | kMoveEnPassant,
                                 kMoveCheck,
                                 kMoveCheck | kMoveMate,
                                 kMoveCapture | kMoveCheck | kMoveMate,
                                 kMoveKingCastle,
                                 kMoveQueenCastle | kMoveCheck,
                                 kMovePromotion | 1,
                                 kMovePromotion | 2,
                                 kMovePromotion | 3 | kMoveCapture,
                                 kMovePromotion | 4 | kMoveCheck};
  Board88 board;
  SetInitialPosition(board);
  std::set<std::string> words;
  for (int from = 0; from < 128; ++from) {
    for (int to = 0; to < 128; ++to) {
      if (!OnBoard(from) || !OnBoard(to) || from == to) continue;
      for (std::uint16_t flags : kinds) {
        for (int style = 0; style < 6; ++style) {
          MoveRecord move;
          move.from = static_cast<std::uint8_t>(from);
          move.to = static_cast<std::uint8_t>(to);
          move.flags = flags;
          std::string script;
          MoveWordsByStyle(board, kWhite, move, style, style % 2 == 0, true, script);
          if (board[from] == 0 && (flags & (kMoveKingCastle | kMoveQueenCastle)) == 0) continue;
          const std::set<std::string> clips = ClipsOf(script);
          ASSERT_FALSE(clips.empty()) << script;
          words.insert(clips.begin(), clips.end());
        }
      }
      std::string reason;
      ExplainIllegalMove(board, kWhite, from, to, reason);
      const std::set<std::string> clips = ClipsOf(reason);
      words.insert(clips.begin(), clips.end());
    }
  }
  SetCommentaryLookup(nullptr);
  FreeTextTables();
  EXPECT_GT(words.size(), 64u);
  for (const std::string& word : words) {
    SCOPED_TRACE(word);
    EXPECT_FALSE(Clip(word, 7).empty()) << "not in the moves archive";
  }
}

// The opening book marks a line reached by transposition with a spoken
// remark; its clip is one of the advice archive.
TEST_F(ShippedVoiceClips, TheTranspositionRemarkIsAClipOfTheAdviceArchive) {
  ASSERT_EQ(OpenDataSlot("data\\tdata\\nla", 6), 1);
  SetImportDefaults();
  const std::set<std::string> clips = ClipsOf(TranspositionComment());
  ASSERT_EQ(clips.size(), 1u) << TranspositionComment();
  const std::vector<std::int16_t> pcm = Clip(*clips.begin(), 6);
  ASSERT_FALSE(pcm.empty()) << *clips.begin();
  EXPECT_GE(MeasureSound(pcm, 22050).loudMs, 150);
}

}  // namespace
}  // namespace qv
