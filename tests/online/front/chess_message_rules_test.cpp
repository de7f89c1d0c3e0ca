/*
 * Feeds hand-built byte payloads to the decoders of chess network messages and compares the
 * verdict, and in places the decoded fields, with what the rules demand. Small builders at the top
 * lay out the payloads, with multi-byte numbers low byte first, and context builders describe who
 * sent a message and on which side it is heard. A decoder takes bytes, a length and such a
 * context, so a test row can change one of them and leave the others valid. Some payloads break
 * two rules at once, and their verdict then shows which check comes first. The last test uses
 * accepted payloads and compares the decoded values.
 */
#include "online/front/chess_message_rules.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace qv {
namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr auto kOk = MessageVerdict::kAccepted;
constexpr auto kLength = MessageVerdict::kBadLength;
constexpr auto kSender = MessageVerdict::kBadSender;
constexpr auto kContent = MessageVerdict::kBadContent;

// Stores the low byte first, so 0x1234 becomes 34 12. The vector must already reach at + 1,
// because operator[] does not grow it.
void PutU16(Bytes& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
// Also low byte first. The cast to unsigned before the shift makes a negative value split into its
// two's-complement bytes, so -1 becomes four 0xFF bytes.
void PutI32(Bytes& b, std::size_t at, std::int32_t v) {
  for (int i = 0; i < 4; ++i)
    b[at + static_cast<std::size_t>(i)] =
        static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i));
}

// The parameter order differs from the wire struct: time stands before flags there but comes last
// here, so rows can leave it out. The default id 2 equals the sender id in FromClient().
Bytes Move(std::uint8_t from, std::uint8_t to, std::uint16_t ply, std::uint16_t flags = 0,
           std::uint16_t id = 2, std::uint32_t time = 1500) {
  MoveWire m{from, to, ply, time, flags, id};
  Bytes b(kMoveWireSize);
  m.Write(b.data());
  return b;
}

// Lays out eight bytes: the code at 0, the colour at 4 and the id at 6, while byte 5 stays zero.
// The default id 0xFFFF is what rows use when they name no board.
Bytes Command(std::int32_t code, std::uint8_t colour, std::uint16_t id = 0xFFFF) {
  Bytes b(8);
  PutI32(b, 0, code);
  b[4] = colour;
  PutU16(b, 6, id);
  return b;
}

// The client (id 2, Black) of a two-player session hosted by id 1 (White),
// seen from the host; White to move unless changed.
MessageSenderContext FromClient() {
  MessageSenderContext c;
  c.senderKnown = true;
  c.senderId = 2;
  c.senderColour = 1;
  c.localIsHost = true;
  c.ownId = 1;
  // Equal to senderColour, so the sender is the one to move. The row "not the mover's turn" sets
  // it to 0 and then expects a sender verdict.
  c.colourToMove = 1;
  // A move from this context must carry exactly this ply: 7 passes, while 6 and 9 are content
  // errors.
  c.expectedPly = 7;
  return c;
}

// The host seen from the client.
MessageSenderContext FromHost() {
  MessageSenderContext c;
  c.senderKnown = true;
  c.senderId = 1;
  c.senderIsHost = true;
  c.senderColour = 0;
  c.ownId = 2;
  c.colourToMove = 0;
  c.expectedPly = 8;
  return c;
}

// Starts from the host's context, so the sender is still a known member and only its role, colour
// and id differ. That way a rejected move or command is down to the role and not to a stranger's
// id.
MessageSenderContext FromSpectator() {
  MessageSenderContext c = FromHost();
  c.senderIsHost = false;
  c.senderIsSpectator = true;
  // Matches neither 0 nor 1, so a spectator can't pass for the side to move.
  c.senderColour = -1;
  c.senderId = 9;
  return c;
}

// Walks types 5 to 17 and looks each up on both channels. Type 13 must have no row at all, and the
// others need at least one.
TEST(ChessMessageRulesTest, TheTableHasOneRowPerTypeAndChannel) {
  for (int type = 5; type <= 17; ++type) {
    const bool session = FindChessMessageRule(type, MessageChannel::kSession) != nullptr;
    const bool lobby = FindChessMessageRule(type, MessageChannel::kLobby) != nullptr;
    if (type == 13) {
      EXPECT_FALSE(session || lobby);
    } else {
      EXPECT_TRUE(session || lobby) << type;
    }
    // Pins the lobby types in both directions: 7, 10, 12 and 14 must have a lobby row and the rest
    // must not. Nothing here forbids a session row for those four, so a type may be on both
    // channels.
    EXPECT_EQ(lobby, type == 7 || type == 10 || type == 12 || type == 14) << type;
  }
  for (const ChessMessageRule& rule : ChessMessageRules()) {
    EXPECT_LE(rule.minLength, rule.maxLength) << rule.className;
    EXPECT_EQ(rule.timed, rule.channel == MessageChannel::kSession) << rule.className;
  }
  // The assertion stops the test on a wrong size before the loop runs. The loop then demands that
  // each entry's position equals its command number, 0 to 16, which is why command 17 is the first
  // one past the end.
  ASSERT_EQ(ChessCommandSenders().size(), 17u);
  for (std::size_t i = 0; i < ChessCommandSenders().size(); ++i)
    EXPECT_EQ(ChessCommandSenders()[i].command, static_cast<std::int32_t>(i));
}

// Checks moves against the context: who may send, which squares are legal, which ply is due and,
// in an exhibition, which board the id names.
TEST(ChessMessageRulesTest, MovesAreCheckedForLengthSenderSquaresAndPly) {
  MessageSenderContext client = FromClient();
  // Copied before maxMoveTime is set further down, so that limit reaches neither this context nor
  // the table rows.
  MessageSenderContext pocket = client;
  pocket.pocketVariant = true;
  MessageSenderContext simulHost = FromHost();
  simulHost.simul = true;
  // The move's id names the board here. The host may use 2 or 3, and id 4 is refused as a sender
  // error.
  simulHost.simulBoards = {2, 3};
  MessageSenderContext simulOpponent = FromClient();
  simulOpponent.simul = true;
  // Board 3 is listed too, yet this sender has id 2 and may move only there. Being on the list is
  // not enough for an opponent.
  simulOpponent.simulBoards = {2, 3};
  struct Case {
    const char* name;
    Bytes payload;
    MessageSenderContext context;
    MessageVerdict verdict;
  };
  // A well-formed move with one byte added, 13 in all, so only the length is wrong.
  Bytes longer = Move(0x64, 0x44, 7);
  longer.push_back(0);
  // Squares follow the 0x88 layout: row in the high nibble, column in the low one, both 0 to 7. So
  // 0x08, 0x80 and 0x7F are off the board, as each has a bit of 0x88 set. A pocket removal uses a
  // target that is itself off the board, which is why it passes only with the 0x80 flag in a
  // pocket variant. The short row holds only zeros, with equal squares and the wrong ply, so the
  // length must be judged before the content.
  const Case cases[] = {
      {"a good move", Move(0x14, 0x34, 7), client, kOk},
      {"short", Bytes(11), client, kLength},
      {"long", longer, client, kLength},
      {"the host's move at the client", Move(0x14, 0x34, 8), FromHost(), kOk},
      {"not the mover's turn", Move(0x14, 0x34, 7),
       [] {
         auto c = FromClient();
         c.colourToMove = 0;
         return c;
       }(),
       kSender},
      {"a spectator", Move(0x14, 0x34, 8), FromSpectator(), kSender},
      {"an unknown member", Move(0x14, 0x34, 7),
       [] {
         auto c = FromClient();
         // The id and colour still fit the player, so this shows that they don't count once the
         // sender is not a known member.
         c.senderKnown = false;
         return c;
       }(),
       kSender},
      {"off-board from", Move(0x08, 0x34, 7), client, kContent},
      {"off-board to", Move(0x14, 0x80, 7), client, kContent},
      {"from equals to", Move(0x14, 0x14, 7), client, kContent},
      {"a replayed ply", Move(0x14, 0x34, 6), client, kContent},
      {"a gap", Move(0x14, 0x34, 9), client, kContent},
      {"a drop outside drop variants", Move(0x14, 0x34, 7, 0x81), client, kContent},
      {"a pocket removal", Move(0x14, kPocketRemoval, 7, 0x80), pocket, kOk},
      {"a pocket removal off the board", Move(0x7F, kPocketRemoval, 7, 0x80), pocket, kContent},
      {"220 without the drop flag", Move(0x14, kPocketRemoval, 7), pocket, kContent},
      {"simul host on a listed board", Move(0x14, 0x34, 8, 0, 3), simulHost, kOk},
      {"simul host on an unlisted board", Move(0x14, 0x34, 8, 0, 4), simulHost, kSender},
      {"simul opponent with its own id", Move(0x64, 0x44, 7, 0, 2), simulOpponent, kOk},
      {"simul opponent with another id", Move(0x64, 0x44, 7, 0, 3), simulOpponent, kSender},
  };
  // Every row decodes into a fresh MoveWire, so no field carries over from the row before. The
  // name is printed on failure to tell which row broke.
  for (const Case& c : cases) {
    MoveWire out;
    EXPECT_EQ(DecodeMove(c.payload.data(), static_cast<int>(c.payload.size()), c.context, out),
              c.verdict)
        << c.name;
  }
  MoveWire out;
  // An overlong time is cut to the limit and does not reject the move. 0xFFFFFFFF must come out as
  // 1000, which also shows that the comparison is unsigned: read as signed it would be -1 and slip
  // under the limit.
  client.maxMoveTime = 1000;
  const Bytes slow = Move(0x14, 0x34, 7, 0, 2, 0xFFFFFFFF);
  ASSERT_EQ(DecodeMove(slow.data(), 12, client, out), kOk);
  EXPECT_EQ(out.time, 1000u);
  EXPECT_EQ(out.from, 0x14);
  EXPECT_EQ(out.ply, 7);
}

// The player at board 2 of an exhibition with boards 2 and 3, seen from the host.
MessageSenderContext SimulClient() {
  MessageSenderContext c = FromClient();
  c.simul = true;
  // The sender keeps id 2 from FromClient(), so board 2 is its own and board 3 belongs to another
  // player.
  c.simulBoards = {2, 3};
  return c;
}

// Commands are judged by direction as well as role. Reports such as kCmdResignReport go from a
// player to the host, results such as kCmdResigned come from the host, and a draw offer may come
// from either player.
TEST(ChessMessageRulesTest, CommandsFollowTheirSenderTable) {
  struct Case {
    const char* name;
    Bytes payload;
    MessageSenderContext context;
    MessageVerdict verdict;
  };
  // The colour byte uses kColourWhite and kColourBlack, not the 0 and 1 of senderColour, so a raw
  // 1 is a content error. Commands that don't read the colour accept 0 there. A time-out report
  // must name the sender's own colour, and the wrong one is a sender error.
  const Case cases[] = {
      {"host resigns to all", Command(kCmdResigned, kColourWhite), FromHost(), kOk},
      {"host gets its own broadcast", Command(kCmdResigned, kColourWhite),
       [] {
         auto c = FromHost();
         // A host's broadcast also comes back to the host itself. It must be accepted there
         // although the local side is the host, which is otherwise the receiver of reports.
         c.senderIsSelf = true;
         c.localIsHost = true;
         return c;
       }(),
       kOk},
      {"a spectator's resigned", Command(kCmdResigned, kColourBlack), FromSpectator(), kSender},
      {"the client's resigned", Command(kCmdResigned, kColourBlack), FromClient(), kSender},
      {"the client's resign report", Command(kCmdResignReport, 0), FromClient(), kOk},
      {"a resign report at a client", Command(kCmdResignReport, 0), FromHost(), kSender},
      {"a time-out report of the client's colour", Command(kCmdTimeOutReport, kColourBlack),
       FromClient(), kOk},
      {"a time-out report of the other colour", Command(kCmdTimeOutReport, kColourWhite),
       FromClient(), kSender},
      {"takeback done from the client", Command(kCmdTakebackDone, kColourBlack), FromClient(),
       kSender},
      {"draw offer from either", Command(kCmdDrawOffer, kColourBlack), FromClient(), kOk},
      {"draw offer from a spectator", Command(kCmdDrawOffer, kColourBlack), FromSpectator(),
       kSender},
      {"negative command", Command(-1, kColourWhite), FromHost(), kContent},
      {"command 17", Command(17, kColourWhite), FromHost(), kContent},
      {"a bad colour byte", Command(kCmdDrawAnswer, 1), FromHost(), kContent},
      {"short", Bytes(7), FromHost(), kLength},
      {"long", Bytes(9), FromHost(), kLength},
      {"start clock, colour unread", Command(kCmdStartWhiteClock, 0), FromHost(), kOk},
      {"simul board not listed", Command(kCmdDrawOffer, kColourWhite, 5),
       [] {
         auto c = FromHost();
         c.simul = true;
         // The host is a rightful sender, so a command for unlisted board 5 is a content error. A
         // move for an unlisted board is a sender error instead.
         c.simulBoards = {2};
         return c;
       }(),
       kContent},
      // In an exhibition a player speaks only for its own board (id 2).
      {"simul player's own board", Command(kCmdDrawOffer, kColourBlack, 2), SimulClient(), kOk},
      {"simul player, no board", Command(kCmdResignReport, 0), SimulClient(), kOk},
      {"simul player for another board", Command(kCmdDrawAnswerReport, kColourWhite, 3),
       SimulClient(), kSender},
      {"simul player resigning another board", Command(kCmdResignReport, 0, 3), SimulClient(),
       kSender},
      {"simul time-out of the player's colour", Command(kCmdTimeOutReport, kColourBlack, 2),
       SimulClient(), kOk},
      {"simul time-out of the host's colour", Command(kCmdTimeOutReport, kColourWhite, 2),
       SimulClient(), kSender},
      {"simul host on any listed board", Command(kCmdDrawAnswer, kColourWhite, 3),
       [] {
         auto c = FromHost();
         c.simul = true;
         // Unlike a player, the host may speak for board 3 as well as board 2.
         c.simulBoards = {2, 3};
         return c;
       }(),
       kOk},
  };
  for (const Case& c : cases) {
    GameCommand out;
    EXPECT_EQ(
        DecodeGameCommand(c.payload.data(), static_cast<int>(c.payload.size()), c.context, out),
        c.verdict)
        << c.name;
  }
}

// Builds the kind byte, the text and a closing zero, so the payload is two bytes longer than the
// text. A zero inside the text is copied as it is.
Bytes Chat(std::uint8_t kind, const std::string& text) {
  // Braces make a one-element vector holding the kind. Parentheses would make a vector of that
  // many zeros.
  Bytes b{kind};
  b.insert(b.end(), text.begin(), text.end());
  b.push_back(0);
  return b;
}

// Uses a spectator throughout, since chat is open to watchers who may neither move nor send
// commands.
TEST(ChessMessageRulesTest, ChatIsTerminatedBoundedAndStripped) {
  const auto c = FromSpectator();
  ChatLine line;
  // Control bytes are dropped and the line still counts as good: 0x01 and 0x7F vanish, while the
  // space stays.
  Bytes good = Chat(1, "hi\x01 there\x7F");
  ASSERT_EQ(
      DecodeChat(good.data(), static_cast<int>(good.size()), MessageChannel::kSession, c, line),
      kOk);
  EXPECT_EQ(line.text, "hi there");
  // The longest accepted payload is 1 + 254 + 1 = 256 bytes. One more letter makes 257, which is a
  // length error.
  const Bytes longest = Chat(2, std::string(254, 'a'));
  EXPECT_EQ(DecodeChat(longest.data(), 256, MessageChannel::kLobby, c, line), kOk);
  const Bytes tooLong = Chat(2, std::string(255, 'a'));
  EXPECT_EQ(DecodeChat(tooLong.data(), 257, MessageChannel::kLobby, c, line), kLength);
  Bytes unterminated = Chat(1, "abc");
  // Overwrites the closing zero, so the length of 5 is fine and only the terminator is absent.
  unterminated.back() = 'd';
  EXPECT_EQ(DecodeChat(unterminated.data(), 5, MessageChannel::kSession, c, line), kContent);
  // The explicit count of 5 keeps the zero inside the string; a plain literal would end at "ab". A
  // zero before the last byte is refused, so hidden text after the visible end can't get through.
  const Bytes early = Chat(1, std::string("ab\0cd", 5));
  EXPECT_EQ(DecodeChat(early.data(), 7, MessageChannel::kSession, c, line), kContent);
  // Kinds 1 and 2 pass in the rows above, while 3 is refused even though the payload is well
  // formed.
  const Bytes local = Chat(3, "x");
  EXPECT_EQ(DecodeChat(local.data(), 3, MessageChannel::kLobby, c, line), kContent);
  auto stranger = c;
  stranger.senderKnown = false;
  EXPECT_EQ(DecodeChat(good.data(), static_cast<int>(good.size()), MessageChannel::kSession,
                       stranger, line),
            kSender);
}

// Covers payloads that state their own record count. The count and the real length must agree
// exactly, so a count can't lead the decoder past the end.
TEST(ChessMessageRulesTest, CountedPayloadsMustMatchTheirLength) {
  auto host = FromHost();
  // These flags open the gates that types 9 and 15 need. With joinPending and resumePending
  // cleared, the same kind of payload gets a sender verdict further down.
  host.joinPending = true;
  host.senderIsStoredOpponent = true;
  host.resumePending = true;
  // With -1 here, records that start at ply 0 are accepted.
  host.expectedPly = -1;
  // Header of 11 bytes: flag at 0, record count at 1, two 32-bit numbers at 3 and 7. Records of 12
  // bytes follow only when withState is set. Three moves give 11 + 36 = 47 bytes, and extra
  // lengthens or shortens that without touching the count.
  auto spectatorState = [](int moves, bool withState, int extra) {
    Bytes b(static_cast<std::size_t>(11 + (withState ? 12 * moves : 0) + extra));
    b[0] = withState ? 1 : 0;
    PutU16(b, 1, static_cast<std::uint16_t>(moves));
    PutI32(b, 7, -1);
    // Writes a record only if it fits whole. With three moves and extra -12 the buffer has 35
    // bytes, so records end at 23 and 35 and the third, which would end at 47, is left out.
    for (int i = 0; withState && i < moves && 11 + 12 * (i + 1) <= static_cast<int>(b.size());
         ++i) {
      const Bytes m = Move(0x14, 0x34, static_cast<std::uint16_t>(i));
      std::memcpy(b.data() + 11 + 12 * i, m.data(), 12);
    }
    return b;
  };
  // The buffer is sized by count while the header says declared, so the two can disagree. Records
  // carry the plies 0, 1, 2 and so on, which the receiver expects to rise.
  auto resumeInfo = [](int count, int declared) {
    Bytes b(static_cast<std::size_t>(2 + 12 * count));
    PutU16(b, 0, static_cast<std::uint16_t>(declared));
    for (int i = 0; i < count; ++i) {
      const Bytes m = Move(0x14, 0x34, static_cast<std::uint16_t>(i));
      std::memcpy(b.data() + 2 + 12 * i, m.data(), 12);
    }
    return b;
  };
  // Three header bytes and five per step, all steps zero. With 201 steps the count matches the
  // length, so that row fails only on the limit of 200.
  auto teach = [](int steps, int declared, std::uint8_t restart) {
    Bytes b(static_cast<std::size_t>(3 + 5 * steps));
    b[0] = restart;
    PutU16(b, 1, static_cast<std::uint16_t>(declared));
    return b;
  };
  struct Case {
    const char* name;
    int type;
    Bytes payload;
    MessageVerdict verdict;
  };
  Bytes badEvent = spectatorState(1, true, 0);
  // Byte 11 is the from square of the first record, right after the header.
  badEvent[11] = 0x88;
  Bytes replayed = resumeInfo(2, 2);
  // The index is the two-byte count, the first 12-byte record and then the ply's offset of 2,
  // which is 16. Clearing the low byte is enough because the ply was 1 and its high byte is
  // already 0.
  replayed[2 + 12 + 2] = 0;  // the second record repeats ply 0
  // A count of 0xFFFF would need 2 + 12 * 65535 = 786422 bytes against the 14 sent. Taken as a
  // signed 16-bit number it would be -1, so this row also guards the count's type.
  const Case cases[] = {
      {"state with three moves", 9, spectatorState(3, true, 0), kOk},
      {"state without moves", 9, spectatorState(0, false, 0), kOk},
      {"state count past the end", 9, spectatorState(3, true, -12), kLength},
      {"state with trailing bytes", 9, spectatorState(3, true, 1), kLength},
      {"state with an off-board record", 9, badEvent, kContent},
      {"resume moves", 15, resumeInfo(3, 3), kOk},
      {"resume count larger than sent", 15, resumeInfo(3, 4), kLength},
      {"resume count 0xFFFF", 15, resumeInfo(1, 0xFFFF), kLength},
      {"resume with a replayed ply", 15, replayed, kContent},
      {"teach steps", 6, teach(2, 2, 1), kOk},
      {"teach count mismatch", 6, teach(2, 3, 0), kLength},
      {"teach over 200 steps", 6, teach(201, 201, 0), kLength},
      {"teach restart flag 2", 6, teach(1, 1, 2), kContent},
  };
  for (const Case& c : cases) {
    // Goes through the entry that picks the rule by type and returns a verdict alone. Decoded
    // fields are compared in the last test.
    EXPECT_EQ(CheckChessMessage(c.type, MessageChannel::kSession, c.payload.data(),
                                static_cast<int>(c.payload.size()), host),
              c.verdict)
        << c.name;
  }
  // Host-only and pending-state rules.
  auto notPending = host;
  notPending.joinPending = false;
  notPending.resumePending = false;
  const Bytes state = spectatorState(0, false, 0);
  EXPECT_EQ(CheckChessMessage(9, MessageChannel::kSession, state.data(), 11, notPending), kSender);
  const Bytes moves = resumeInfo(1, 1);
  EXPECT_EQ(CheckChessMessage(15, MessageChannel::kSession, moves.data(), 14, notPending), kSender);
  EXPECT_EQ(CheckChessMessage(9, MessageChannel::kSession, state.data(), 11, FromClient()),
            kSender);
}

// Pads with zeros to the fixed size. A text as long as the size or longer is cut and leaves no
// closing zero, which is how a test makes an unterminated field.
Bytes Text(const std::string& s, std::size_t size) {
  Bytes b(size);
  std::memcpy(b.data(), s.data(), std::min(s.size(), size));
  return b;
}

// Covers the fixed-size payloads. The lobby context is shared and its senderIsStoredOpponent is
// switched on and off on the way, so the order of the checks matters.
TEST(ChessMessageRulesTest, TextPayloadsParseStrictly) {
  auto lobby = FromClient();
  ChallengeText challenge;
  auto check = [&](const std::string& text, const MessageSenderContext& c) {
    const Bytes b = Text(text, kChallengeSize);
    return DecodeChallenge(b.data(), kChallengeSize, c, challenge);
  };
  // Exactly five numbers are needed; the second is the session and the third the ladder, which may
  // be negative. Four, six or a letter among them is a content error, and so is 99999999999, which
  // exceeds the 32-bit maximum of 2147483647.
  EXPECT_EQ(check("4352 12 -1 5 3", lobby), kOk);
  EXPECT_EQ(challenge.session, 12);
  EXPECT_EQ(challenge.ladder, -1);
  EXPECT_EQ(check("4352 12 -1 5", lobby), kContent);
  EXPECT_EQ(check("4352 12 -1 5 3 9", lobby), kContent);
  EXPECT_EQ(check("4352 12 x 5 3", lobby), kContent);
  EXPECT_EQ(check("99999999999 1 1 1 1", lobby), kContent);
  EXPECT_EQ(check(std::string(512, '1'), lobby), kContent);
  EXPECT_EQ(check("512 12 -1 5 3", lobby), kSender);  // a resumption from a stranger
  lobby.senderIsStoredOpponent = true;
  EXPECT_EQ(check("512 12 -1 5 3", lobby), kOk);

  // Resume texts: chunk header, then a request or an answer.
  ResumeText resume;
  // Captures the context by reference, so each call sees the value senderIsStoredOpponent has at
  // that moment.
  auto resumeCheck = [&](const std::string& text) {
    const Bytes b = Text(text, kResumeSize);
    return DecodeResumeText(b.data(), kResumeSize, lobby, resume);
  };
  // The part before the bar is the chunk index and the chunk count. The rest is handed on as text
  // and parsed in a second step: 1 marks a request, 24 is the move count, and the session text
  // starts after the brace.
  EXPECT_EQ(resumeCheck("0 1 |1 24 7 {4X0X"), kOk);
  ResumeRequest request;
  ASSERT_TRUE(ParseResumeRequest(resume.text, request));
  EXPECT_TRUE(request.isRequest);
  EXPECT_EQ(request.moveCount, 24);
  EXPECT_EQ(request.sessionText, "4X0X");
  // Reuses the struct that held a request, so the parser must clear isRequest for an answer.
  EXPECT_TRUE(ParseResumeRequest("8", request));
  EXPECT_FALSE(request.isRequest);
  // In order: an unknown answer, a negative move count, no brace, something after an answer, and
  // two leading numbers outside the known ones.
  for (const std::string bad : {"3", "1 -5 7 {x", "1 24 7 x", "8 1", "0", "-2"})
    EXPECT_FALSE(ParseResumeRequest(bad, request)) << bad;
  EXPECT_EQ(resumeCheck("1 1 |8"), kContent);   // index past the count
  EXPECT_EQ(resumeCheck("0 9 |8"), kContent);   // more chunks than slots
  EXPECT_EQ(resumeCheck("-1 1 |8"), kContent);  // negative index
  EXPECT_EQ(resumeCheck("0 1 8"), kContent);    // no bar
  lobby.senderIsStoredOpponent = false;
  EXPECT_EQ(resumeCheck("0 1 |8"), kSender);

  // Quiz: terminated fields, filled answers first, a correct filled answer.
  auto quiz = [](std::int32_t correct, std::int32_t countdown, int filled, bool gap) {
    Bytes b(kQuizSize);
    std::memcpy(b.data(), "Best move?", 10);
    for (int i = 0; i < filled; ++i)
      b[static_cast<std::size_t>(100 + 20 * (gap ? i + 1 : i))] = 'a';
    PutI32(b, 180, correct);
    PutI32(b, 184, countdown);
    return b;
  };
  QuizQuestion q;
  const auto host = FromHost();
  Bytes unterminated = quiz(0, 10, 2, false);
  // Fills the whole first slot, leaving no room for its closing zero.
  std::memset(unterminated.data() + 100, 'b', 20);
  // The temporary payload lives until the end of the full expression, so the pointer is valid
  // during the call. Index 1 is the last of two filled answers; index 2 in the next check points
  // at an empty slot and is refused.
  EXPECT_EQ(DecodeQuiz(quiz(1, 10, 2, false).data(), kQuizSize, host, q), kOk);
  EXPECT_EQ(q.answers.size(), 2u);
  EXPECT_EQ(DecodeQuiz(quiz(2, 10, 2, false).data(), kQuizSize, host, q), kContent);
  EXPECT_EQ(DecodeQuiz(quiz(0, 4, 2, false).data(), kQuizSize, host, q), kContent);
  EXPECT_EQ(DecodeQuiz(quiz(0, 10, 2, true).data(), kQuizSize, host, q), kContent);
  EXPECT_EQ(DecodeQuiz(unterminated.data(), kQuizSize, host, q), kContent);
  EXPECT_EQ(DecodeQuiz(quiz(1, 10, 2, false).data(), kQuizSize, FromClient(), q), kSender);

  // The computer side and the quiz answer.
  Bytes ai(kSwitchToAISize);
  PutI32(ai, 0, 1);
  std::memcpy(ai.data() + 4, "Corvid", 6);
  // A rating out of range is cut to 4000 and the payload still accepted, whereas a side other than
  // 0 or 1 is refused.
  PutI32(ai, 264, 99999);
  SwitchToAI side;
  ASSERT_EQ(DecodeSwitchToAI(ai.data(), kSwitchToAISize, host, side), kOk);
  EXPECT_EQ(side.rating, 4000);
  PutI32(ai, 0, 2);
  EXPECT_EQ(DecodeSwitchToAI(ai.data(), kSwitchToAISize, host, side), kContent);
  Bytes answer(4);
  std::int32_t chosen = 0;
  // Answers are indexes into the four quiz slots, so 0 to 3 pass and 4 and -1 don't.
  for (std::int32_t value : {0, 3, 4, -1}) {
    PutI32(answer, 0, value);
    EXPECT_EQ(DecodeQuizAnswer(answer.data(), 4, FromClient(), chosen),
              value >= 0 && value <= 3 ? kOk : kContent)
        << value;
  }
  // The loop left -1 in the payload, so its content is bad too. The sender verdict shows that the
  // sender is checked first.
  EXPECT_EQ(DecodeQuizAnswer(answer.data(), 4, FromHost(), chosen), kSender);
  // A lesson's students watch its session: their answers count; a stranger's
  // and one heard by a student do not.
  PutI32(answer, 0, 2);
  MessageSenderContext student = FromClient();
  student.senderIsSpectator = true;
  EXPECT_EQ(DecodeQuizAnswer(answer.data(), 4, student, chosen), kOk);
  student.senderKnown = false;
  EXPECT_EQ(DecodeQuizAnswer(answer.data(), 4, student, chosen), kSender);
  MessageSenderContext atStudent = FromClient();
  atStudent.localIsHost = false;
  EXPECT_EQ(DecodeQuizAnswer(answer.data(), 4, atStudent, chosen), kSender);
  Bytes clan(4);
  PutI32(clan, 0, -1);
  std::int32_t clanId = 0;
  EXPECT_EQ(DecodeClanInvite(clan.data(), 4, FromClient(), clanId), kContent);
  // The buffer still has four bytes; the length passed in decides, and it is judged before the
  // negative id.
  EXPECT_EQ(DecodeClanInvite(clan.data(), 3, FromClient(), clanId), kLength);
}

// Gives fields distinct values where it can, so a wrong offset or byte order shows up as a wrong
// number.
TEST(ChessMessageRulesTest, AcceptedPayloadsDecodeEveryField) {
  auto host = FromHost();
  host.joinPending = true;
  host.resumePending = true;
  host.senderIsStoredOpponent = true;
  host.expectedPly = -1;

  GameCommand command;
  // The two bytes of 0x1234 differ, so reading them in the wrong order would give 0x3412.
  const Bytes drawAnswer = Command(kCmdDrawAnswer, kColourBlack, 0x1234);
  ASSERT_EQ(DecodeGameCommand(drawAnswer.data(), 8, host, command), kOk);
  EXPECT_EQ(command.command, kCmdDrawAnswer);
  EXPECT_EQ(command.colour, kColourBlack);
  EXPECT_EQ(command.id, 0x1234);

  Bytes state(11 + 24);
  state[0] = 1;
  PutU16(state, 1, 2);
  PutI32(state, 3, 65000);
  PutI32(state, 7, 1200);
  const Bytes first = Move(0x14, 0x34, 0);
  // With these flags a record passes although its squares are equal and its ply repeats 0, which
  // DecodeMove refuses for an ordinary move. The two flags together give the 0x8800 expected
  // below.
  Bytes draw = Move(0, 0, 0, 0x0800 | 0x8000, 2, 0);
  std::memcpy(state.data() + 11, first.data(), 12);
  std::memcpy(state.data() + 23, draw.data(), 12);
  SpectatorState spectator;
  ASSERT_EQ(DecodeSpectatorState(state.data(), static_cast<int>(state.size()), host, spectator),
            kOk);
  EXPECT_TRUE(spectator.withState);
  EXPECT_EQ(spectator.elapsed, 65000);
  EXPECT_EQ(spectator.pauseAge, 1200);
  ASSERT_EQ(spectator.moves.size(), 2u);
  EXPECT_EQ(spectator.moves[0].to, 0x34);
  EXPECT_EQ(spectator.moves[1].flags, 0x8800);

  Bytes teach(3 + 10);
  teach[0] = 1;
  PutU16(teach, 1, 2);
  // Stored as the byte 0xFD and expected back as -3, so the action must be read as signed.
  teach[3] = static_cast<std::uint8_t>(-3);
  // Each step is an action byte and four data bytes. The second step starts at 3 + 5 = 8, and its
  // last data byte is at 12.
  teach[8] = 7;
  teach[12] = 9;
  TeachSteps steps;
  ASSERT_EQ(DecodeTeachSteps(teach.data(), 13, host, steps), kOk);
  EXPECT_TRUE(steps.restart);
  ASSERT_EQ(steps.steps.size(), 2u);
  EXPECT_EQ(steps.steps[0].action, -3);
  EXPECT_EQ(steps.steps[1].action, 7);
  EXPECT_EQ(steps.steps[1].data[3], 9);

  Bytes resume(2 + 12);
  PutU16(resume, 0, 1);
  const Bytes only = Move(0x64, 0x44, 0, 0, 2, 777);
  std::memcpy(resume.data() + 2, only.data(), 12);
  std::vector<MoveWire> moves;
  ASSERT_EQ(DecodeResumeInfo(resume.data(), 14, host, moves), kOk);
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0].from, 0x64);
  EXPECT_EQ(moves[0].time, 777u);

  SwitchToAI side;
  Bytes ai(kSwitchToAISize);
  // Seven bytes include the closing zero. The side at offset 0 is left at zero, which is the other
  // accepted value beside the 1 used earlier.
  std::memcpy(ai.data() + 4, "Corvid", 7);
  PutI32(ai, 264, 1850);
  ASSERT_EQ(DecodeSwitchToAI(ai.data(), kSwitchToAISize, host, side), kOk);
  EXPECT_EQ(side.side, 0);
  EXPECT_EQ(side.name, "Corvid");
  EXPECT_EQ(side.rating, 1850);

  Bytes clan(4);
  PutI32(clan, 0, 42);
  std::int32_t clanId = 0;
  ASSERT_EQ(DecodeClanInvite(clan.data(), 4, host, clanId), kOk);
  EXPECT_EQ(clanId, 42);
}

}  // namespace
}  // namespace qv
