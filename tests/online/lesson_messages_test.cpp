// The messages that bring a late spectator or student up to date and carry
// a lesson's quiz: what a sender builds is what a receiver hears; short,
// overlong and foreign frames are refused; a teaching board reaches a new
// student in chunks; a watched game's state replays with its result.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "game/game_record.h"
#include "online/lesson_messages.h"
#include "online/online_game.h"
#include "online/spectator_state.h"
#include "online/teach_lesson.h"

namespace qv {
namespace {

// The host and the student are the two senders that Ear's context reports as known. The stranger
// stands for an id outside the session, so a frame from it must be refused whatever its payload.
constexpr std::uint16_t kHost = 1;
constexpr std::uint16_t kStudent = 2;
constexpr std::uint16_t kStranger = 9;

// Rows are 16 apart, so a square is its row times 16 plus its file: "e2" gives ('8' - '2') * 16 +
// 4 = 100 and "e7" gives 1 * 16 + 4 = 20. The name must be a lower-case file and a rank of 1 to 8,
// since nothing here checks it.
std::uint8_t Sq(const char* name) {
  // Rank 8 is the board's first row.
  return static_cast<std::uint8_t>(('8' - name[1]) * 16 + (name[0] - 'a'));
}

// The ply is passed in because a replay takes records in game order. The id keeps its default; the
// simultaneous sample sets it afterwards to name the board.
MoveWire Move(const char* from, const char* to, std::uint16_t ply) {
  MoveWire m;
  m.from = Sq(from);
  m.to = Sq(to);
  m.ply = ply;
  m.time = 1500;
  return m;
}

// An event travels in the same record type as a move, told apart by its flags alone; the squares,
// ply and time keep their defaults.
MoveWire Event(std::uint16_t flags) {
  MoveWire m;
  m.flags = flags;
  return m;
}

// What one receiver heard, and the context it judged the sender by.
struct Ear {
  // The hooks capture this object's address, so an Ear must stay where it was built: a copy's
  // hooks would still write to the first one. Receivers keep a pointer to the hooks as well, so
  // the Ear has to outlive them.
  LessonMessageHooks hooks;
  bool simul = false;
  bool localIsHost = false;
  int refused = 0;
  int heard = 0;
  SpectatorState state;
  TeachSteps steps;
  std::array<std::uint8_t, kQuizSize> quiz{};
  // Starts outside the valid answers 0..3, so an answer that never arrived can't pass for a real
  // one.
  std::int32_t answer = -9;
  SwitchToAI side;

  Ear() {
    // The context is made anew for each frame, so a test may change simul or localIsHost after
    // construction and the next frame is judged by the new value. The local member is the host or
    // the student, and ownId follows that choice.
    hooks.senderContext = [this](std::uint16_t id) {
      MessageSenderContext c;
      c.senderKnown = id == kHost || id == kStudent;
      c.senderId = id;
      c.senderIsHost = id == kHost;
      c.localIsHost = localIsHost;
      c.ownId = localIsHost ? kHost : kStudent;
      c.joinPending = true;
      c.simul = simul;
      return c;
    };
    hooks.countRefused = [this] { ++refused; };
    // The comma keeps both effects in one statement: the message is stored, then counted. A
    // refused frame must do neither, which is why the tests compare heard with 0 or 1.
    hooks.onSpectatorState = [this](const SpectatorState& s) { state = s, ++heard; };
    hooks.onTeachSteps = [this](const TeachSteps& t) { steps = t, ++heard; };
    hooks.onQuiz = [this](const std::array<std::uint8_t, kQuizSize>& r) { quiz = r, ++heard; };
    hooks.onQuizAnswer = [this](std::uint16_t, std::int32_t a) { answer = a, ++heard; };
    hooks.onSwitchToAI = [this](const SwitchToAI& s) { side = s, ++heard; };
  }
};

// Wraps the payload in a real frame, so the receiver's own length and sender checks run as they
// would on arrival. A failed ASSERT here returns from this helper only; the calling test goes on,
// and its count of heard messages then fails too.
void Deliver(CNetworkMessage& receiver, int type, std::uint16_t sender,
             const std::vector<std::uint8_t>& payload) {
  std::vector<std::uint8_t> frame;
  ASSERT_TRUE(GameMessageFrame::Build(static_cast<std::uint8_t>(type), 0, payload.data(),
                                      static_cast<int>(payload.size()), frame));
  receiver.Receive(sender, frame.data(), static_cast<int>(frame.size()));
}

// Copies the bytes out, because the builders below return them after their local message is gone.
std::vector<std::uint8_t> PayloadOf(const CNetworkMessage& message) {
  return {message.Payload(), message.Payload() + message.PayloadLength()};
}

// A question with three answers, the first correct, 20 seconds.
std::array<std::uint8_t, kQuizSize> SampleQuiz() {
  // The record starts zeroed, so each text copied without its terminator is still ended by the
  // zero bytes that follow it. The question has the first 100 bytes, and the answers start 20
  // bytes apart at 100, 120 and 140.
  std::array<std::uint8_t, kQuizSize> q{};
  std::memcpy(q.data(), "Which piece can jump?", 21);
  std::memcpy(q.data() + 100, "Knight", 6);
  std::memcpy(q.data() + 120, "Bishop", 6);
  std::memcpy(q.data() + 140, "Rook", 4);
  q[184] = 20;
  return q;
}

// One payload of each type as its sender builds it.
struct Sample {
  const char* name;
  int type;
  bool simul;
  bool toHost;  // an answer goes from a student to the host
  // The three functions split one round trip: build makes the sender's payload, receiver makes the
  // message that hears it on a given set of hooks, and check compares what the Ear stored. A new
  // message type needs only another entry in Samples.
  std::function<std::vector<std::uint8_t>()> build;
  std::function<std::unique_ptr<CNetworkMessage>(LessonMessageHooks*)> receiver;
  std::function<void(const Ear&)> check;
};

std::vector<Sample> Samples() {
  std::vector<Sample> samples;
  samples.push_back(
      {"spectator state", kMsgSpectatorInfo, false, false,
       [] {
         SpectatorState s;
         s.withState = true;
         s.elapsed = 4200;
         s.pauseAge = -1;
         s.moves = {Move("e2", "e4", 0), Move("e7", "e5", 1), Event(kEventResigned | kEventBlack)};
         CSpectatorInfoMessage m;
         m.SetState(s, false);
         m.Init(kStudent);
         // Init picks the target kind from the id: a real player gives a message to one member,
         // while kNoPlayer in the next sample addresses all spectators.
         EXPECT_EQ(m.TargetKind(), kKindOne);
         return PayloadOf(m);
       },
       [](LessonMessageHooks* h) { return std::make_unique<CSpectatorInfoMessage>(h); },
       [](const Ear& e) {
         EXPECT_TRUE(e.state.withState);
         EXPECT_EQ(e.state.elapsed, 4200);
         // A pause age of -1 means the clock is running; zero could not say so, as it is also the
         // age of a pause that has just begun.
         EXPECT_EQ(e.state.pauseAge, -1);
         ASSERT_EQ(e.state.moves.size(), 3u);
         EXPECT_EQ(e.state.moves[1].from, Sq("e7"));
         EXPECT_EQ(e.state.moves[1].ply, 1);
         EXPECT_EQ(e.state.moves[2].flags, kEventResigned | kEventBlack);
       }});
  samples.push_back(
      {"simultaneous state", kMsgSpectatorInfo, true, false,
       [] {
         SpectatorState s;
         s.withState = true;
         s.currentBoard = 5;
         SimulRowWire row;
         row.name = std::string(40, 'n');  // cut to fit its 30 bytes
         row.boardId = 5;
         row.rating = 1750;
         row.elapsed = 900;
         row.pauseAge = 30;
         row.found = true;
         // The second row is left at its defaults to show that a board which was not found still
         // takes its place in the list, and so counts towards the two boards heard.
         s.rows = {row, SimulRowWire{}};
         MoveWire m = Move("d2", "d4", 0);
         m.id = 5;
         s.moves = {m};
         CSpectatorInfoMessage message;
         message.SetState(s, true);
         message.Init(kNoPlayer);
         EXPECT_EQ(message.TargetKind(), kKindAllSpectators);
         return PayloadOf(message);
       },
       [](LessonMessageHooks* h) { return std::make_unique<CSpectatorInfoMessage>(h); },
       [](const Ear& e) {
         EXPECT_EQ(e.state.boardCount, 2);
         EXPECT_EQ(e.state.currentBoard, 5);
         ASSERT_EQ(e.state.rows.size(), 2u);
         // One of the name's 30 bytes is kept for the terminator, so 40 letters arrive as 29.
         EXPECT_EQ(e.state.rows[0].name, std::string(29, 'n'));
         EXPECT_EQ(e.state.rows[0].rating, 1750u);
         EXPECT_EQ(e.state.rows[0].pauseAge, 30);
         EXPECT_TRUE(e.state.rows[0].found);
         EXPECT_FALSE(e.state.rows[1].found);
         ASSERT_EQ(e.state.moves.size(), 1u);
         EXPECT_EQ(e.state.moves[0].id, 5);
       }});
  samples.push_back({"teaching steps", kMsgTeachMove, false, false,
                     [] {
                       std::vector<TeachStepWire> steps(3);
                       // The actions run -1, 0, 1, so a sign lost on the way would show, and the
                       // last data byte differs in each step (0xA0 to 0xA2), so swapped or shifted
                       // steps would too.
                       for (int i = 0; i < 3; ++i) {
                         steps[static_cast<std::size_t>(i)].action =
                             static_cast<std::int8_t>(i - 1);
                         steps[static_cast<std::size_t>(i)].data[3] =
                             static_cast<std::uint8_t>(0xA0 + i);
                       }
                       CTeachMoveMessage m;
                       EXPECT_EQ(m.Build(kStudent, steps, 0), 0);
                       return PayloadOf(m);
                     },
                     [](LessonMessageHooks* h) { return std::make_unique<CTeachMoveMessage>(h); },
                     [](const Ear& e) {
                       // A chunk for a single student that begins at step 0 asks for a restart;
                       // the chunk test below covers the cases where it must not.
                       EXPECT_TRUE(e.steps.restart);
                       ASSERT_EQ(e.steps.steps.size(), 3u);
                       EXPECT_EQ(e.steps.steps[0].action, -1);
                       EXPECT_EQ(e.steps.steps[2].data[3], 0xA2);
                     }});
  samples.push_back({"quiz question", kMsgQuiz, false, false,
                     [] {
                       CQuizMessage m;
                       m.SetRecord(SampleQuiz());
                       m.Init(kNoPlayer);
                       return PayloadOf(m);
                     },
                     [](LessonMessageHooks* h) { return std::make_unique<CQuizMessage>(h); },
                     [](const Ear& e) { EXPECT_EQ(e.quiz, SampleQuiz()); }});
  samples.push_back({"quiz answer", kMsgQuizAnswer, false, true,
                     [] {
                       CQuizAnswerMessage m;
                       m.SetAnswer(2);
                       m.Init(kHost);
                       return PayloadOf(m);
                     },
                     [](LessonMessageHooks* h) { return std::make_unique<CQuizAnswerMessage>(h); },
                     [](const Ear& e) { EXPECT_EQ(e.answer, 2); }});
  samples.push_back({"computer side", kMsgSwitchToAI, false, false,
                     [] {
                       CSwitchToAIMessage m;
                       m.SetPlayer(SwitchToAI{0, "Corvid", 1900});
                       m.Init(kNoPlayer);
                       return PayloadOf(m);
                     },
                     [](LessonMessageHooks* h) { return std::make_unique<CSwitchToAIMessage>(h); },
                     [](const Ear& e) {
                       EXPECT_EQ(e.side.side, 0);
                       EXPECT_EQ(e.side.name, "Corvid");
                       EXPECT_EQ(e.side.rating, 1900);
                     }});
  return samples;
}

TEST(LessonMessages, WhatIsSentIsHeardAndBadFramesChangeNothing) {
  for (const Sample& sample : Samples()) {
    SCOPED_TRACE(sample.name);
    const std::vector<std::uint8_t> payload = sample.build();
    // The foreign sender is a known member in the wrong role, so its refusal rests on the role and
    // not on the id being unknown. The stranger covers the unknown id.
    const std::uint16_t sender = sample.toHost ? kStudent : kHost;
    const std::uint16_t foreign = sample.toHost ? kHost : kStudent;
    // Both lengths miss by a single byte, which proves the receiver wants the exact size its
    // payload calls for, not just a minimum.
    std::vector<std::uint8_t> shorter(payload.begin(), payload.end() - 1);
    std::vector<std::uint8_t> longer = payload;
    longer.push_back(0);

    struct Frame {
      const char* what;
      std::uint16_t sender;
      const std::vector<std::uint8_t>* bytes;
      bool heard;
    };
    const Frame frames[] = {
        {"as sent", sender, &payload, true},
        {"one byte short", sender, &shorter, false},
        {"one byte long", sender, &longer, false},
        {"from the wrong member", foreign, &payload, false},
        {"from a stranger", kStranger, &payload, false},
    };
    for (const Frame& f : frames) {
      SCOPED_TRACE(f.what);
      // A fresh Ear for each frame keeps the counts apart, and declaring it before the receiver
      // keeps the hooks alive until the receiver is gone.
      Ear ear;
      ear.simul = sample.simul;
      ear.localIsHost = sample.toHost;
      auto receiver = sample.receiver(&ear.hooks);
      Deliver(*receiver, sample.type, f.sender, *f.bytes);
      EXPECT_EQ(ear.heard, f.heard ? 1 : 0);
      if (f.heard) sample.check(ear);
    }
  }
}

TEST(LessonMessages, CountsAndTextsAreHeldToThePayload) {
  // All the frames below share this Ear, so their refusals add up to one total.
  Ear ear;
  CSpectatorInfoMessage spectator(&ear.hooks);
  // Eleven bytes announcing 2 records but carrying 1.
  std::vector<std::uint8_t> state(11 + kMoveWireSize, 0);
  state[0] = 1;
  state[1] = 2;
  Deliver(spectator, kMsgSpectatorInfo, kHost, state);
  // A quiz whose question fills its field without a terminator.
  const auto sample = SampleQuiz();
  std::vector<std::uint8_t> quiz(sample.begin(), sample.end());
  // Exactly the question's 100 bytes are overwritten, leaving no zero among them; reading it as a
  // plain C string would run on into the first answer.
  std::memset(quiz.data(), 'x', 100);
  CQuizMessage question(&ear.hooks);
  Deliver(question, kMsgQuiz, kHost, quiz);
  // Answers outside 0..3.
  ear.localIsHost = true;
  // The local side has just become the host, so a student's answer passes the sender check and
  // only its value can get it refused.
  CQuizAnswerMessage answer(&ear.hooks);
  for (std::int32_t value : {-1, 4, 0x7FFFFFFF}) {
    std::vector<std::uint8_t> bytes(4);
    std::memcpy(bytes.data(), &value, 4);
    Deliver(answer, kMsgQuizAnswer, kStudent, bytes);
  }
  // Teaching steps announcing 201.
  std::vector<std::uint8_t> steps(3 + 5 * 201, 0);
  steps[1] = 201;
  CTeachMoveMessage teach(&ear.hooks);
  Deliver(teach, kMsgTeachMove, kHost, steps);
  EXPECT_EQ(ear.heard, 0);
  // One spectator state, one quiz and three answers make the five.
  EXPECT_EQ(ear.refused, 5);  // the long teaching frame is refused before it is read
}

TEST(LessonMessages, ANewStudentGetsEveryStepInChunksWithOneRestart) {
  TeachLessonSession& session = TheTeachLesson();
  // The lesson is shared by the whole process, so steps left by another test would change the
  // chunk counts below.
  session = TeachLessonSession{};
  std::vector<TeachSteps> heard;
  std::vector<std::uint16_t> targets;
  Ear ear;
  // Replaces the Ear's own hook, which keeps only the last message, since this test needs every
  // chunk in order.
  ear.hooks.onTeachSteps = [&](const TeachSteps& t) { heard.push_back(t); };
  // Loops each chunk straight back through a frame and a receiver, so what is checked is what a
  // student would hear, not what the session meant to send.
  session.sendChunk = [&](std::uint16_t target, std::span<const TeachStepWire> steps, int first) {
    CTeachMoveMessage sent;
    sent.Build(target, steps, first);
    targets.push_back(target);
    CTeachMoveMessage received(&ear.hooks);
    Deliver(received, kMsgTeachMove, kHost, PayloadOf(sent));
  };
  // A student who comes before the first step still gets the board begun.
  EXPECT_EQ(SendTeachBoard(kStudent), 1);
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_TRUE(heard[0].restart);
  EXPECT_TRUE(heard[0].steps.empty());
  heard.clear();
  for (int i = 0; i < 450; ++i) {
    // Each step carries its own index, low byte first, because 450 steps don't fit in one byte:
    // step 449 is stored as 193 and 1.
    const std::uint8_t data[4] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8),
                                  0, 0};
    TeachBoardStepCallback(5, data, nullptr);
  }
  // To every student: the 450 unsent steps, no restart.
  EXPECT_EQ(SendTeachBoard(kNoPlayer), 3);
  EXPECT_EQ(session.sent.size(), 450u);
  EXPECT_TRUE(session.pending.empty());
  ASSERT_EQ(heard.size(), 3u);
  for (const TeachSteps& t : heard)
    EXPECT_FALSE(t.restart);
  EXPECT_EQ(SendTeachBoard(kNoPlayer), 0);  // nothing new

  heard.clear();
  // A single student gets the steps already sent, from the first one on. Only the first chunk may
  // restart the board; a restart in a later one would throw away the steps before it.
  EXPECT_EQ(SendTeachBoard(kStudent), 3);
  ASSERT_EQ(heard.size(), 3u);
  const std::size_t sizes[] = {200, 200, 50};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(heard[i].steps.size(), sizes[i]);
    EXPECT_EQ(heard[i].restart, i == 0);
  }
  // The steps arrive in order.
  EXPECT_EQ(heard[2].steps.back().data[0], static_cast<std::uint8_t>(449));
  EXPECT_EQ(heard[2].steps.back().data[1], 449 >> 8);
  EXPECT_EQ(targets.back(), kStudent);
  session = TeachLessonSession{};
}

TEST(SpectatorState, AWatchedGameReplaysAndEndsWithItsEvent) {
  struct Case {
    const char* name;
    std::vector<MoveWire> records;
    // Counts moves only: two moves and a resignation still give 2. The flags and results are
    // written as plain numbers, so a changed constant fails here. Bit 0x8000 marks the event as
    // Black's: 0x2000 alone gives result 10, and with it 11.
    int played;
    int result;
    bool illegal;
  };
  const Case cases[] = {
      {"black resigns",
       {Move("e2", "e4", 0), Move("e7", "e5", 1), Event(0x2000 | 0x8000)},
       2,
       11,
       false},
      {"white resigns", {Move("e2", "e4", 0), Event(0x2000)}, 1, 10, false},
      {"draw agreed", {Move("g1", "f3", 0), Event(0x0800)}, 1, 9, false},
      {"white's flag", {Event(0x4000)}, 0, 12, false},
      {"no moves yet", {}, 0, 0, false},
      // A move the position does not allow ends the replay there.
      {"illegal move", {Move("e2", "e4", 0), Move("e2", "e4", 1), Move("e7", "e5", 2)}, 1, 0, true},
      {"a knight that cannot go there", {Move("b1", "b3", 0)}, 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameRecord* game = CreateGameFromDescription(LobbyGameDescription());
    ASSERT_NE(game, nullptr);
    const SpectatorReplay replay = ReplaySpectatorRecords(game, c.records);
    EXPECT_EQ(replay.played, c.played);
    EXPECT_EQ(replay.result, c.result);
    EXPECT_EQ(replay.illegal, c.illegal);
    // The cursor must rest after the last move that was played. In the first illegal case e7-e5
    // would be legal after e2-e4, yet it is not tried, because the replay has already stopped at
    // the record before it.
    EXPECT_EQ(game->CursorPly(), c.played);
    DestroyGame(game);
  }
}

TEST(SpectatorState, TheClockOfTheSideToMoveComesAcross) {
  GameRecord* game = CreateGameFromDescription(LobbyGameDescription());
  ASSERT_NE(game, nullptr);
  const std::uint32_t now = 1'000'000;
  // The host's White clock ran 7 s, 2 s of it paused, and is paused since 500 ms.
  game->whiteClock.moveStart = static_cast<std::int32_t>(now - 7000);
  game->whiteClock.pausedTotal = 2000;
  game->whiteClock.pauseStart = static_cast<std::int32_t>(now - 500);
  // Elapsed leaves out finished pauses only: 7000 - 2000 = 5000. The pause still running is sent
  // apart as its age, 500. Both are durations, as the two machines' tick counts have nothing in
  // common.
  const SpectatorState state = SpectatorStateOf(*game, {}, now);
  EXPECT_EQ(state.elapsed, 5000);
  EXPECT_EQ(state.pauseAge, 500);

  GameRecord* watcher = CreateGameFromDescription(LobbyGameDescription());
  ASSERT_NE(watcher, nullptr);
  const std::uint32_t later = 42'000;
  RestoreSpectatorClock(*watcher, state.elapsed, state.pauseAge, later);
  // The start is placed 5000 back from the watcher's own time, at 37000, and not 7000, since the
  // finished pauses are already taken off; the pause begins at 41500.
  EXPECT_EQ(watcher->whiteClock.moveStart, static_cast<std::int32_t>(later - 5000));
  EXPECT_EQ(watcher->whiteClock.pauseStart, static_cast<std::int32_t>(later - 500));
  // Uses the same watcher while its clock is still paused, so -1 has to clear the old pause and
  // not merely leave it unset.
  RestoreSpectatorClock(*watcher, 100, -1, later);
  EXPECT_FALSE(watcher->whiteClock.IsPaused());
  DestroyGame(watcher);
  DestroyGame(game);
}

}  // namespace
}  // namespace qv
