// Event sounds and move announcements: the event of each kind of move, what
// each piece-sound setting does with a played or refused move, the sound
// scheme against the default files, and the scheme written once only.
#include "shell/sound/event_sounds.h"

#include <gtest/gtest.h>

#include "../../gui/qt_test_app.h"
#include "app/app_state.h"
#include "chess/notation.h"
#include "game/game_record.h"
#include "gui/sound/sound_services.h"
#include "mentor/commentary/message_table.h"
#include "mentor/commentary/move_words.h"
#include "platform/registry_store.h"
#include "voice_test_support.h"

namespace qv {
namespace {

MoveRecord Move(int from, int to, std::uint16_t flags) {
  MoveRecord move;
  move.from = static_cast<std::uint8_t>(from);
  move.to = static_cast<std::uint8_t>(to);
  move.flags = flags;
  return move;
}

constexpr int kE2 = 100, kE4 = 68;
constexpr const char* kKey = "AppEvents\\Schemes\\Apps\\Quorvane Tidewater Edition";

class EventSoundsTest : public VoiceTest {
 protected:
  void SetUp() override {
    VoiceTest::SetUp();
    SetSoundSchemeFile(Path("registry.ini"));
    TheSoundServices() = SoundServices{};
    TheSoundServices().boardViewPresent = [this] { return boardView; };
    TheSoundServices().boardAnimatedFigures = [this] { return animated; };
    for (int event = 0; event < kEventSoundCount; ++event)
      Write(std::string("Data/wav/") + EventSoundOf(event).file, AsText(WavOf(TonePcm(50))));
    game = CreateGame(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kWhite, 1, 0);
    RegisterGame(game, 1);
    SetCurrentGame(game);
  }
  void TearDown() override {
    VoiceTest::TearDown();
    SetSoundSchemeFile("");
    TheSoundServices() = SoundServices{};
    UnregisterGame(game);
    DestroyGame(game);
  }
  // The file names of the effects played since the last call.
  std::vector<std::string> Played() {
    std::vector<std::string> names;
    const auto& all = null->EffectsPlayed();
    for (std::size_t i = seen; i < all.size(); ++i)
      names.push_back(all[i].substr(all[i].find_last_of('/') + 1));
    seen = all.size();
    return names;
  }
  void Settings(int pieceSounds, int illegalVoice) {
    TheAppSettings()->pieceSounds = pieceSounds;
    TheAppSettings()->illegalMoveVoice = illegalVoice;
  }

  bool boardView = true;
  bool animated = false;
  std::size_t seen = 0;
  GameRecord* game = nullptr;
  Board88 board;
};

TEST(MoveSoundTest, TheFirstMatchingFlagChoosesTheEvent) {
  struct Case {
    std::uint16_t flags;
    int side;
    int event;
  } cases[] = {
      {kMoveNotFound, kWhite, 9},
      {kMoveMate | kMoveCheck | kMoveCapture, kBlack, 3},
      {kMoveCheck | kMoveCapture, kWhite, 2},          // a capture that gives check
      {kMovePromotion | 1 | kMoveCapture, kWhite, 6},  // a promotion with capture
      {kMoveEnPassant | kMoveCapture, kBlack, 4},
      {kMoveEnPassant, kWhite, 4},
      {kMoveCapture, kWhite, 4},
      {kMoveKingCastle, kWhite, 5},
      {kMoveQueenCastle | kMoveCheck, kBlack, 2},
      {0, kWhite, 0},
      {0, kBlack, 1},
      {kMovePromotion, kWhite, 0},  // no promotion piece in bits 0-2
  };
  for (const Case& c : cases)
    EXPECT_EQ(EventOfMove(Move(kE2, kE4, c.flags), c.side), c.event) << std::hex << c.flags;
}

TEST_F(EventSoundsTest, EachSettingAnnouncesAMoveItsOwnWay) {
  // Moves archive: open or not. Text per row: what sounded, answer.
  struct Case {
    int pieceSounds;
    bool archive;
    bool allowed;
    int answer;
    bool spoken;
    std::vector<std::string> effects;
  } cases[] = {
      {0, true, true, 0, false, {}},
      {1, true, true, 1, true, {}},
      {1, true, false, 1, true, {}},  // spoken moves do not wait for the animation
      {1, false, true, 1, false, {"wmove.wav"}},
      {1, false, false, 0, false, {}},
      {2, true, true, 1, false, {"wmove.wav"}},
      {2, true, false, 0, false, {}},  // an animated 3D board: nothing sounds
      {3, true, true, 1, false, {}},
  };
  // The move's words: each square's row speaks the square's clip.
  SetCommentaryLookup([](const std::string&, int id, int key1, int) {
    if (id != kRowMoveSquare || !OnBoard(key1)) return std::string();
    const std::string name = SquareName(key1);
    return "{W:" + name + "}" + name;
  });
  struct LookupGone {
    ~LookupGone() { SetCommentaryLookup(nullptr); }
  } gone;
  for (const Case& c : cases) {
    CloseAllDataSlots();
    if (c.archive) PutSlot(7, "Data/TData/moves", {RawClip("e2", 300), RawClip("e4", 300)});
    Settings(c.pieceSounds, 1);
    const std::string row = std::to_string(c.pieceSounds) + (c.archive ? " archive" : "") +
                            (c.allowed ? " allowed" : "");
    EXPECT_EQ(AnnounceMove(Move(kE2, kE4, 0), board, kWhite, nullptr, c.allowed), c.answer) << row;
    EXPECT_EQ(ActiveVoice() != nullptr, c.spoken) << row;
    if (c.spoken) {
      RunVoice(3);
      EXPECT_EQ(AsText(ActiveVoice()->stream->sound->clips[0].data), AsText(TonePcm(300))) << row;
    }
    StopVoice();
    EXPECT_EQ(Played(), c.effects) << row;
  }
  // The program in the background says nothing.
  SetAppActive(0);
  Settings(2, 1);
  EXPECT_EQ(AnnounceMove(Move(kE2, kE4, 0), board, kWhite, nullptr, true), 0);
  EXPECT_EQ(SpeakMove(Move(kE2, kE4, 0), board, kWhite), 0);
  EXPECT_TRUE(Played().empty());
}

TEST_F(EventSoundsTest, ARefusedMoveIsExplainedOrBuzzed) {
  const MoveRecord refused = Move(kE2, kE4 - 16, kMoveNotFound);
  // With the illegal-move voice and the archive but no message table, the
  // reason is empty, so the IllegalMove sound, whatever the piece sounds.
  PutSlot(7, "Data/TData/moves", {RawClip("e2", 300)});
  Settings(0, 1);
  std::string text = "old";
  EXPECT_EQ(AnnounceMove(refused, board, kWhite, &text, false), 1);
  EXPECT_EQ(text, "");
  EXPECT_EQ(Played(), std::vector<std::string>{"illegal.wav"});
  // Voice off: as a move, by the piece sounds.
  Settings(2, 0);
  EXPECT_EQ(AnnounceMove(refused, board, kWhite, nullptr, true), 1);
  EXPECT_EQ(Played(), std::vector<std::string>{"illegal.wav"});
  Settings(1, 0);
  EXPECT_EQ(AnnounceMove(refused, board, kWhite, nullptr, true), 1);
  EXPECT_EQ(ActiveVoice(), nullptr);
  EXPECT_EQ(Played(), std::vector<std::string>{"illegal.wav"});
}

TEST_F(EventSoundsTest, TheSchemeComesFirstThenTheDefaultFile) {
  RegisterSoundScheme();
  RegistryStore store(Path("registry.ini"));
  EXPECT_EQ(store.ReadString(kKey, "@").value_or(""), "Quorvane Tidewater Edition");
  EXPECT_EQ(store.ReadString(std::string(kKey) + "\\Check", "@").value_or(""), "Check");
  EXPECT_EQ(store.ReadString(std::string(kKey) + "\\Check\\.current", "@").value_or(""),
            Path("Data/wav/check.wav"));
  // A file of the user's own choice plays, even while pieces are animated.
  Write("mine.wav", AsText(WavOf(TonePcm(50))));
  store.WriteString(std::string(kKey) + "\\Check\\.current", "@", Path("mine.wav"));
  animated = true;
  EXPECT_EQ(PlayEventSound(2), 1);
  EXPECT_EQ(Played(), std::vector<std::string>{"mine.wav"});
  // The default file stands in for a deleted or empty entry, but not while
  // pieces are animated (events 0-8) or without a board view.
  store.DeleteValue(std::string(kKey) + "\\Check\\.current", "@");
  store.DeleteValue(std::string(kKey) + "\\WindowClose\\.current", "@");
  EXPECT_EQ(PlayEventSound(2), 0);
  EXPECT_EQ(PlayEventSound(14), 1);  // events past 8 play all the same
  animated = false;
  EXPECT_EQ(PlayEventSound(2), 1);
  store.WriteString(std::string(kKey) + "\\Capture\\.current", "@", "");
  EXPECT_EQ(PlayEventSound(4), 1);
  // An entry whose file is gone (the program folder moved) is no entry.
  store.WriteString(std::string(kKey) + "\\Castle\\.current", "@", "/gone/castle.wav");
  EXPECT_EQ(PlayEventSound(5), 1);
  EXPECT_EQ(null->EffectsPlayed().back(), Path("Data/wav/castle.wav"));
  boardView = false;
  EXPECT_EQ(PlayEventSound(4), 0);
  EXPECT_EQ(Played(),
            (std::vector<std::string>{"close.wav", "check.wav", "capture.wav", "castle.wav"}));
  boardView = true;
  // No event outside 0..14, nothing while NoAudio is set, nothing for a missing file.
  EXPECT_EQ(PlayEventSound(15), 0);
  EXPECT_EQ(PlayEventSound(-1), 0);
  ::unlink(Path("Data/wav/draw.wav").c_str());
  EXPECT_EQ(PlayEventSound(7), 0);
  WriteProfileString(GlobalIniPath(), "settings", "NoAudio", "1");
  EXPECT_EQ(PlayEventSound(2), 0);
}

TEST_F(EventSoundsTest, TheSchemeIsWrittenOnceAndTheUsersChoicesStay) {
  RegisterSoundScheme();
  RegistryStore store(Path("registry.ini"));
  store.WriteString(std::string(kKey) + "\\Draw\\.current", "@", "/home/me/tada.wav");
  store.DeleteValue(std::string(kKey) + "\\Tell\\.current", "@");
  RegisterSoundScheme();  // a second start
  EXPECT_EQ(store.ReadString(std::string(kKey) + "\\Draw\\.current", "@").value_or(""),
            "/home/me/tada.wav");
  EXPECT_FALSE(store.ReadString(std::string(kKey) + "\\Tell\\.current", "@"));
}

TEST_F(EventSoundsTest, TheLowTimeWarningPlaysTime4) {
  Write("Data/wav/time4.wav", AsText(WavOf(TonePcm(50))));
  PlayLowTimeWarning();
  EXPECT_EQ(Played(), std::vector<std::string>{"time4.wav"});
}

TEST_F(EventSoundsTest, AnIllegalMoveExplanationPutsTheBoardsMarksBack) {
  std::vector<std::string> calls;
  TheSoundServices().saveBoardMarks = [&] { calls.push_back("save"); };
  TheSoundServices().restoreBoardMarks = [&] { calls.push_back("restore"); };
  IllegalMoveVoiceEvents(1, nullptr);  // nothing was kept aside
  IllegalMoveVoiceEvents(0, nullptr);
  IllegalMoveVoiceEvents(1, nullptr);
  IllegalMoveVoiceEvents(1, nullptr);
  EXPECT_EQ(calls, (std::vector<std::string>{"save", "restore"}));
}

}  // namespace
}  // namespace qv
