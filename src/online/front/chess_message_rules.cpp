/*
 * Decodes and vets chess message payloads that arrive as raw bytes, little-endian throughout. A
 * decoder takes its length bounds from kRules, codes its own sender and content checks, builds the
 * result in a local value and copies it to the caller's output only on acceptance, so a refused
 * payload leaves that output untouched. A null payload counts as a bad length. CheckChessMessage
 * picks the decoder by type and discards the decoded value, keeping the verdict. No state is kept
 * between calls: whatever depends on the session comes in through the MessageSenderContext.
 */
#include "online/front/chess_message_rules.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

namespace qv {
namespace {

// One day, 86,400,000 ms, which still fits in a signed 32-bit clock value.
constexpr std::uint32_t kMaxClockMs = 24u * 3600u * 1000u;
constexpr int kMaxSimulBoards = 64;
constexpr int kMaxRating = 4000;
constexpr int kMaxQuizCountdown = 3600;
// One kind byte, up to 254 bytes of text and the closing 0: 256 in all.
constexpr int kChatBuffer = kMaxChatText + 2;
constexpr int kMaxResumeMoves = 4000;

// The decoders read only the length bounds from here. The sender column is not consulted by them,
// so a change of sender rule must be made in the matching decoder as well. Where a payload holds
// counted records, the maximum is header plus record size times the largest count, e.g. 3 + 5 *
// 200 = 1003 bytes for type 6.
constexpr std::array<ChessMessageRule, 13> kRules = {{
    {5, "CMoveMessage", MessageChannel::kSession, true, 0, 0, kMoveWireSize, kMoveWireSize,
     SenderRule::kMover},
    {6, "CTeachMoveMessage", MessageChannel::kSession, true, 6, 3, 3, 3 + 5 * kMaxTeachSteps,
     SenderRule::kHost},
    {7, "CInGameChatMessage", MessageChannel::kSession, true, 1, 5, 2, kChatBuffer,
     SenderRule::kMember},
    {7, "CLobbyChatMessage", MessageChannel::kLobby, false, 0, 3, 2, kChatBuffer,
     SenderRule::kLobbyPlayer},
    {8, "CChessGameMessage", MessageChannel::kSession, true, 1, 3, 8, 8, SenderRule::kCommand},
    {9, "CSpectatorInfoMessage", MessageChannel::kSession, true, 6, 3, 7,
     11 + kSimulRowSize* kMaxSimulBoards + kMoveWireSize* kMaxSpectatorMoves, SenderRule::kHost},
    {10, "CChallengeMessage", MessageChannel::kLobby, false, 0, 3, kChallengeSize, kChallengeSize,
     SenderRule::kLobbyPlayer},
    {11, "CQuizMessage", MessageChannel::kSession, true, 6, 3, kQuizSize, kQuizSize,
     SenderRule::kHost},
    {12, "CClanInviteMessage", MessageChannel::kLobby, false, 0, 3, 4, 4, SenderRule::kLobbyPlayer},
    {14, "CResumeGameMessage", MessageChannel::kLobby, false, 3, 3, 4, kResumeSize,
     SenderRule::kStoredOpponent},
    {15, "CResumeGameInfoMessage", MessageChannel::kSession, true, 3, 3, 2,
     2 + kMoveWireSize* kMaxResumeMoves, SenderRule::kStoredOpponent},
    {16, "CSwitchToAIMessage", MessageChannel::kSession, true, 0, 3, kSwitchToAISize,
     kSwitchToAISize, SenderRule::kHost},
    {17, "CQuizAnswerMessage", MessageChannel::kSession, true, 3, 3, 4, 4, SenderRule::kStudent},
}};

// DecodeGameCommand indexes this array with the command code itself, so row i must hold the
// command whose value is i. A new command goes at the end, or the rows after it would be judged by
// the wrong rule.
constexpr std::array<ChessCommandRule, 17> kCommands = {{
    {kCmdTimeElapsed, CommandSender::kHost, true},
    {kCmdTimeOutReport, CommandSender::kClientToHost, true},
    {kCmdResigned, CommandSender::kHost, true},
    {kCmdResignedByLeaving, CommandSender::kHost, true},
    {kCmdLeaveReport, CommandSender::kClientToHost, false},
    {kCmdResignReport, CommandSender::kClientToHost, false},
    {kCmdTakebackRequest, CommandSender::kEitherPlayer, true},
    {kCmdTakebackAccepted, CommandSender::kClientToHost, true},
    {kCmdTakebackDone, CommandSender::kHost, true},
    {kCmdDrawOffer, CommandSender::kEitherPlayer, true},
    {kCmdDrawAnswerReport, CommandSender::kClientToHost, true},
    {kCmdDrawAnswer, CommandSender::kHost, true},
    {kCmdRematchOffer, CommandSender::kEitherPlayer, false},
    {kCmdRematchAnswer, CommandSender::kEitherPlayer, true},
    {kCmdSimulSwitch, CommandSender::kHost, false},
    {kCmdTournamentExpired, CommandSender::kHost, true},
    {kCmdStartWhiteClock, CommandSender::kHost, false},
}};

// Assembled byte by byte, so p needs no alignment and the host's byte order does not matter.
std::uint16_t U16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

std::uint32_t U32(const std::uint8_t* p) {
  // Each byte is widened to unsigned before the shift; a promoted int shifted by 24 could reach
  // the sign bit.
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::int32_t I32(const std::uint8_t* p) {
  return static_cast<std::int32_t>(U32(p));
}

// Squares use the 0x88 layout: rank in the high nibble, file in the low one, each 0 to 7. Bit 0x08
// or 0x80 is set as soon as either leaves that range, so 0x77 is the last corner while 0x78 and
// 0x80 are off the board.
bool OnBoard(std::uint8_t square) {
  return (square & 0x88) == 0;
}

bool LengthWithin(int n, const ChessMessageRule& rule) {
  return n >= rule.minLength && n <= rule.maxLength;
}

// Dereferences the lookup unchecked: the type and channel must have a row in kRules.
const ChessMessageRule& Rule(int type, MessageChannel channel) {
  return *FindChessMessageRule(type, channel);
}

// Stricter than senderKnown alone, because a spectator is known too. Decoders open to watchers
// test senderKnown instead.
bool IsPlayer(const MessageSenderContext& c) {
  return c.senderKnown && !c.senderIsSpectator;
}

bool Listed(const MessageSenderContext& c, std::uint16_t id) {
  return std::find(c.simulBoards.begin(), c.simulBoards.end(), id) != c.simulBoards.end();
}

// A text field of width bytes that must hold its 0.
bool FieldText(const std::uint8_t* p, int width, std::string& out) {
  // The search stops at the field's width, so a missing 0 cannot make the read run into the next
  // field. Bytes behind the first 0 are ignored.
  const void* zero = std::memchr(p, 0, static_cast<std::size_t>(width));
  if (zero == nullptr) return false;
  out.assign(reinterpret_cast<const char*>(p),
             static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - p));
  return true;
}

// A spectator-list record: a move, or an event (draw, resignation, loss on
// time) whose squares and time are 0.
bool EventRecord(const MoveWire& m) {
  if (m.from != 0 || m.to != 0 || m.time != 0) return false;
  // The top bit is masked off before comparing, so it may be set or clear. Exactly one of the
  // three event bits must remain; two together match none of the values.
  const std::uint16_t event = m.flags & 0x7FFF;
  return event == 0x0800 || event == 0x2000 || event == 0x4000;
}

// The squares and drop flags of a move, as far as they can be judged
// without the position.
bool MoveSquaresValid(const MoveWire& m, const MessageSenderContext& c) {
  // Only a high nibble of exactly 8 in the low flag byte marks a drop: 0x83 is one, 0x93 is an
  // ordinary move.
  const bool drop = (m.flags & 0xF0) == 0x80;
  if (!drop) return OnBoard(m.from) && OnBoard(m.to) && m.from != m.to;
  // 220 is 0xDC, which has both 0x88 bits set and so can never be a real square. With it as the
  // target, from is the square that matters; otherwise the piece lands on to, and from is not
  // checked.
  if (c.pocketVariant) return m.to == kPocketRemoval ? OnBoard(m.from) : OnBoard(m.to);
  // The low three flag bits must be 0 to 6 here; 7 is refused.
  if (c.dropVariant) return OnBoard(m.to) && (m.flags & 0x07) <= 6;
  return false;
}

// Brings a clock value into 0 to one day instead of refusing the message. With pauseAge set, -1
// passes through unchanged as a value of its own, while -2 becomes 0.
std::int32_t ClampClock(std::int32_t value, bool pauseAge) {
  if (pauseAge && value == -1) return -1;
  if (value < 0) return 0;
  return static_cast<std::uint32_t>(value) > kMaxClockMs ? static_cast<std::int32_t>(kMaxClockMs)
                                                         : value;
}

// A strict decimal: optional '-', 1-10 digits, within int32. Moves at past it.
bool StrictNumber(const std::string& s, std::size_t& at, int& out) {
  std::size_t i = at;
  const bool negative = i < s.size() && s[i] == '-';
  if (negative) ++i;
  const std::size_t start = i;
  long long v = 0;
  // Ten digits cannot overflow a long long, so the range can be tested after the loop.
  // "2147483648" is read in full and then refused as too large, while "-2147483648" passes.
  while (i < s.size() && s[i] >= '0' && s[i] <= '9' && i - start < 10)
    v = v * 10 + (s[i++] - '0');
  // A digit still waiting here is the eleventh. Refusing it keeps a long number from being split
  // into two.
  if (i == start || (i < s.size() && s[i] >= '0' && s[i] <= '9')) return false;
  if (negative) v = -v;
  if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
  out = static_cast<int>(v);
  at = i;
  return true;
}

// Consumes ch only when it is next, so a failed call leaves at in place.
bool Expect(const std::string& s, std::size_t& at, char ch) {
  if (at >= s.size() || s[at] != ch) return false;
  ++at;
  return true;
}

}  // namespace

// Byte layout: from 0, to 1, ply 2-3, time 4-7, flags 8-9, id 10-11. Read must mirror it, and out
// needs room for kMoveWireSize bytes.
void MoveWire::Write(std::uint8_t* out) const {
  out[0] = from;
  out[1] = to;
  out[2] = static_cast<std::uint8_t>(ply);
  out[3] = static_cast<std::uint8_t>(ply >> 8);
  for (int i = 0; i < 4; ++i)
    out[4 + i] = static_cast<std::uint8_t>(time >> (8 * i));
  out[8] = static_cast<std::uint8_t>(flags);
  out[9] = static_cast<std::uint8_t>(flags >> 8);
  out[10] = static_cast<std::uint8_t>(id);
  out[11] = static_cast<std::uint8_t>(id >> 8);
}

// Checks nothing: the caller must have made sure that 12 bytes are readable, and must judge the
// fields afterwards.
MoveWire MoveWire::Read(const std::uint8_t* in) {
  MoveWire m;
  m.from = in[0];
  m.to = in[1];
  m.ply = U16(in + 2);
  m.time = U32(in + 4);
  m.flags = U16(in + 8);
  m.id = U16(in + 10);
  return m;
}

// The span views a constant array with static lifetime, so callers may keep it.
std::span<const ChessMessageRule> ChessMessageRules() {
  return kRules;
}

// The type alone is not a key: type 7 has one row for the session and one for the lobby. The
// returned pointer refers to the static table and stays valid.
const ChessMessageRule* FindChessMessageRule(int type, MessageChannel channel) {
  for (const ChessMessageRule& rule : kRules) {
    if (rule.type == type && rule.channel == channel) return &rule;
  }
  return nullptr;
}

std::span<const ChessCommandRule> ChessCommandSenders() {
  return kCommands;
}

MessageVerdict DecodeMove(const std::uint8_t* p, int n, const MessageSenderContext& c,
                          MoveWire& out) {
  if (p == nullptr || !LengthWithin(n, Rule(5, MessageChannel::kSession)))
    return MessageVerdict::kBadLength;
  MoveWire m = MoveWire::Read(p);
  if (!IsPlayer(c)) return MessageVerdict::kBadSender;
  if (c.simul) {
    // In an exhibition the move's id names the board. The host may move on any listed board,
    // anyone else only under their own id; the colour to move is not compared in this mode.
    if (c.senderIsHost ? !Listed(c, m.id) : m.id != c.senderId) return MessageVerdict::kBadSender;
  } else if (c.senderColour < 0 || c.senderColour != c.colourToMove) {
    return MessageVerdict::kBadSender;
  }
  if (!MoveSquaresValid(m, c)) return MessageVerdict::kBadContent;
  if (c.expectedPly >= 0 && m.ply != c.expectedPly) return MessageVerdict::kBadContent;
  // An overlong time is cut to the limit, not refused, so the move itself still counts.
  m.time = std::min(m.time, c.maxMoveTime);
  out = m;
  return MessageVerdict::kAccepted;
}

MessageVerdict DecodeGameCommand(const std::uint8_t* p, int n, const MessageSenderContext& c,
                                 GameCommand& out) {
  if (p == nullptr || !LengthWithin(n, Rule(8, MessageChannel::kSession)))
    return MessageVerdict::kBadLength;
  GameCommand g;
  g.command = I32(p);
  g.colour = p[4];
  // Byte 5 is skipped: the id starts at offset 6 of the 8-byte payload.
  g.id = U16(p + 6);
  // A code outside the table has no sender: refused as content.
  if (g.command < 0 || g.command >= static_cast<std::int32_t>(kCommands.size()))
    return MessageVerdict::kBadContent;
  // The range check above must come first, since the code is used directly as an index.
  const ChessCommandRule& rule = kCommands[static_cast<std::size_t>(g.command)];
  if (!IsPlayer(c)) return MessageVerdict::kBadSender;
  switch (rule.sender) {
    case CommandSender::kHost:
      if (!c.senderIsHost) return MessageVerdict::kBadSender;
      break;
    case CommandSender::kClientToHost:
      // Both ends must fit: a report is accepted only from a non-host and only when this machine
      // is the host.
      if (c.senderIsHost || !c.localIsHost) return MessageVerdict::kBadSender;
      break;
    case CommandSender::kEitherPlayer:
      break;
  }
  // The same byte carries yes (16) or no (32) for answers, so one test covers colours and replies.
  // Commands that do not read it may carry any value there.
  if (rule.readsColour && g.colour != kColourWhite && g.colour != kColourBlack)
    return MessageVerdict::kBadContent;
  // A time-out report names the reporter's own colour.
  if (g.command == kCmdTimeOutReport &&
      g.colour != (c.senderColour == 1 ? kColourBlack : kColourWhite))
    return MessageVerdict::kBadSender;
  // An id of 0xFFFF names no single board and passes both exhibition checks.
  if (c.simul && g.id != 0xFFFF && !Listed(c, g.id)) return MessageVerdict::kBadContent;
  // In an exhibition a player speaks only for the board it sits at.
  if (c.simul && !c.senderIsHost && g.id != 0xFFFF && g.id != c.senderId)
    return MessageVerdict::kBadSender;
  out = g;
  return MessageVerdict::kAccepted;
}

MessageVerdict DecodeTeachSteps(const std::uint8_t* p, int n, const MessageSenderContext& c,
                                TeachSteps& out) {
  if (p == nullptr || !LengthWithin(n, Rule(6, MessageChannel::kSession)))
    return MessageVerdict::kBadLength;
  const int count = U16(p + 1);
  // The count must explain the length exactly: 2 steps need 3 + 5 * 2 = 13 bytes. This is what
  // keeps the loop below within the payload.
  if (count > kMaxTeachSteps || n != 3 + 5 * count) return MessageVerdict::kBadLength;
  if (!IsPlayer(c) || !c.senderIsHost) return MessageVerdict::kBadSender;
  // A restart is accepted only while a join is pending; plain steps (0) are accepted at any time.
  if (p[0] > 1 || (p[0] == 1 && !c.joinPending)) return MessageVerdict::kBadContent;
  TeachSteps t;
  t.restart = p[0] == 1;
  for (int i = 0; i < count; ++i) {
    TeachStepWire step;
    // The action and its four data bytes are passed on unjudged, so the receiver must check them
    // before use.
    step.action = static_cast<std::int8_t>(p[3 + 5 * i]);
    std::memcpy(step.data, p + 4 + 5 * i, 4);
    t.steps.push_back(step);
  }
  out = std::move(t);
  return MessageVerdict::kAccepted;
}

MessageVerdict DecodeChat(const std::uint8_t* p, int n, MessageChannel channel,
                          const MessageSenderContext& c, ChatLine& out) {
  if (p == nullptr || !LengthWithin(n, Rule(7, channel))) return MessageVerdict::kBadLength;
  // Spectators may chat, so being known is enough here.
  if (!c.senderKnown) return MessageVerdict::kBadSender;
  if (p[0] != 1 && p[0] != 2) return MessageVerdict::kBadContent;
  // The text fills the payload: its only 0 is the last byte.
  const void* zero = std::memchr(p + 1, 0, static_cast<std::size_t>(n - 1));
  // Searching from p + 1 leaves the kind byte out. A 2-byte payload, the kind and a 0, is accepted
  // as an empty line.
  if (zero != p + n - 1) return MessageVerdict::kBadContent;
  ChatLine line;
  line.kind = p[0];
  for (int i = 1; i < n - 1; ++i) {
    const auto ch = static_cast<unsigned char>(p[i]);
    // Bytes below 0x20 and 0x7F are dropped silently and the rest of the line survives. Values
    // from 0x80 up are kept as they are, so text outside ASCII is not damaged.
    if (ch >= 0x20 && ch != 0x7F) line.text.push_back(static_cast<char>(ch));
  }
  out = std::move(line);
  return MessageVerdict::kAccepted;
}

// The layout depends on the receiver's own c.simul, not on a mark in the payload. An exhibition
// has a 7-byte header (state, moves, boards, current board), then board rows, then moves; a single
// game has an 11-byte header with its two clock values, then moves. Rows and moves follow only if
// the first byte is 1.
MessageVerdict DecodeSpectatorState(const std::uint8_t* p, int n, const MessageSenderContext& c,
                                    SpectatorState& out) {
  const ChessMessageRule& rule = Rule(9, MessageChannel::kSession);
  if (p == nullptr || !LengthWithin(n, rule)) return MessageVerdict::kBadLength;
  const bool withState = p[0] == 1;
  const int moves = U16(p + 1);
  int expected = 0;
  int boards = 0;
  if (c.simul) {
    boards = U16(p + 3);
    // With 2 boards and 10 moves the state form must be 7 + 48 * 2 + 12 * 10 = 223 bytes. Both
    // counts are 16-bit, so the sum stays below 4 million and cannot overflow before the limits
    // are tested.
    expected = withState ? 7 + kSimulRowSize * boards + kMoveWireSize * moves : 7;
    if (boards > kMaxSimulBoards) return MessageVerdict::kBadLength;
  } else {
    // The table's minimum of 7 is that of the exhibition header; a single game needs 11 bytes
    // before its clocks can be read.
    if (n < 11) return MessageVerdict::kBadLength;
    expected = withState ? 11 + kMoveWireSize * moves : 11;
  }
  if (moves > kMaxSpectatorMoves || n != expected) return MessageVerdict::kBadLength;
  // The state is taken only from the host and only while a join is pending, so one sent unasked
  // cannot replace a running game.
  if (!IsPlayer(c) || !c.senderIsHost || !c.joinPending) return MessageVerdict::kBadSender;
  if (p[0] > 1) return MessageVerdict::kBadContent;
  SpectatorState s;
  s.withState = withState;
  int at = 0;
  if (c.simul) {
    s.boardCount = static_cast<std::uint16_t>(boards);
    s.currentBoard = U16(p + 5);
    at = 7;
    if (withState) {
      for (int i = 0; i < boards; ++i, at += kSimulRowSize) {
        SimulRowWire row;
        // Row layout within 48 bytes: name 0-29, board id 30, rating 32, elapsed 36, pause age 40,
        // found 44. The name has at most 29 characters because its 0 must lie inside the field.
        if (!FieldText(p + at, 30, row.name)) return MessageVerdict::kBadContent;
        row.boardId = U16(p + at + 30);
        // Compared as unsigned, so a value with the top bit set ends at kMaxRating rather than as
        // a negative rating.
        row.rating = std::min<std::uint32_t>(U32(p + at + 32), kMaxRating);
        row.elapsed = ClampClock(I32(p + at + 36), false);
        row.pauseAge = ClampClock(I32(p + at + 40), true);
        const std::uint32_t found = U32(p + at + 44);
        if (found > 1) return MessageVerdict::kBadContent;
        row.found = found == 1;
        s.rows.push_back(std::move(row));
      }
    }
  } else {
    s.elapsed = ClampClock(I32(p + 3), false);
    s.pauseAge = ClampClock(I32(p + 7), true);
    at = 11;
  }
  if (withState) {
    for (int i = 0; i < moves; ++i, at += kMoveWireSize) {
      MoveWire m = MoveWire::Read(p + at);
      // Events need their own test: their squares are both 0, and MoveSquaresValid refuses a move
      // whose from equals its to.
      if (!EventRecord(m) && !MoveSquaresValid(m, c)) return MessageVerdict::kBadContent;
      m.time = std::min(m.time, c.maxMoveTime);
      s.moves.push_back(m);
    }
  }
  out = std::move(s);
  return MessageVerdict::kAccepted;
}

MessageVerdict DecodeChallenge(const std::uint8_t* p, int n, const MessageSenderContext& c,
                               ChallengeText& out) {
  if (p == nullptr || !LengthWithin(n, Rule(10, MessageChannel::kLobby)))
    return MessageVerdict::kBadLength;
  if (!c.senderKnown) return MessageVerdict::kBadSender;
  std::string text;
  if (!FieldText(p, n, text)) return MessageVerdict::kBadContent;
  // The text must be five numbers with exactly one space between them and nothing behind the last.
  // Their ranges are not judged here.
  int v[5] = {};
  std::size_t at = 0;
  for (int i = 0; i < 5; ++i) {
    if ((i > 0 && !Expect(text, at, ' ')) || !StrictNumber(text, at, v[i]))
      return MessageVerdict::kBadContent;
  }
  if (at != text.size()) return MessageVerdict::kBadContent;
  // Resuming an interrupted game is for its stored opponent alone.
  if ((v[0] & 0x200) != 0 && !c.senderIsStoredOpponent) return MessageVerdict::kBadSender;
  out = ChallengeText{v[0], v[1], v[2], v[3], v[4]};
  return MessageVerdict::kAccepted;
}

MessageVerdict DecodeQuiz(const std::uint8_t* p, int n, const MessageSenderContext& c,
                          QuizQuestion& out) {
  if (p == nullptr || !LengthWithin(n, Rule(11, MessageChannel::kSession)))
    return MessageVerdict::kBadLength;
  if (!IsPlayer(c) || !c.senderIsHost) return MessageVerdict::kBadSender;
  QuizQuestion q;
  // Payload layout: question 0-99, four answers of 20 bytes from 100, correct index at 180,
  // countdown at 184.
  if (!FieldText(p, 100, q.question) || q.question.empty()) return MessageVerdict::kBadContent;
  bool emptySeen = false;
  for (int i = 0; i < 4; ++i) {
    std::string answer;
    if (!FieldText(p + 100 + 20 * i, 20, answer)) return MessageVerdict::kBadContent;
    if (answer.empty()) {
      emptySeen = true;
    } else {
      // A gap would shift the later answers when the empty ones are left out, and the correct
      // index would then point at another answer.
      if (emptySeen) return MessageVerdict::kBadContent;  // filled answers come first
      q.answers.push_back(std::move(answer));
    }
  }
  q.correct = I32(p + 180);
  q.countdown = I32(p + 184);
  // The index is checked against the filled answers, not the four slots: with two filled, only 0
  // and 1 pass, and with none filled every index fails.
  if (q.correct < 0 || q.correct >= static_cast<int>(q.answers.size()) || q.countdown < 5 ||
      q.countdown > kMaxQuizCountdown)
    return MessageVerdict::kBadContent;
  out = std::move(q);
  return MessageVerdict::kAccepted;
}

MessageVerdict DecodeClanInvite(const std::uint8_t* p, int n, const MessageSenderContext& c,
                                std::int32_t& clanId) {
  if (p == nullptr || !LengthWithin(n, Rule(12, MessageChannel::kLobby)))
    return MessageVerdict::kBadLength;
  if (!c.senderKnown) return MessageVerdict::kBadSender;
  const std::int32_t id = I32(p);
  // Zero is accepted; only negative ids are refused.
  if (id < 0) return MessageVerdict::kBadContent;
  clanId = id;
  return MessageVerdict::kAccepted;
}

MessageVerdict DecodeResumeText(const std::uint8_t* p, int n, const MessageSenderContext& c,
                                ResumeText& out) {
  if (p == nullptr || !LengthWithin(n, Rule(14, MessageChannel::kLobby)))
    return MessageVerdict::kBadLength;
  if (!c.senderKnown || !c.senderIsStoredOpponent) return MessageVerdict::kBadSender;
  std::string text;
  if (!FieldText(p, n, text)) return MessageVerdict::kBadContent;
  ResumeText r;
  std::size_t at = 0;
  // The expected form is "0 2 |text": index, space, count, space, bar. Whatever follows the bar is
  // taken unparsed, since a chunk may end in the middle of a number.
  if (!StrictNumber(text, at, r.index) || !Expect(text, at, ' ') ||
      !StrictNumber(text, at, r.count) || !Expect(text, at, ' ') || !Expect(text, at, '|'))
    return MessageVerdict::kBadContent;
  // The index counts from 0, so with a count of 2 only 0 and 1 are valid. The context's chunk
  // limit bounds how much a receiver has to collect.
  if (r.index < 0 || r.count < 1 || r.index >= r.count || r.count > c.maxResumeChunks)
    return MessageVerdict::kBadContent;
  r.text = text.substr(at);
  out = std::move(r);
  return MessageVerdict::kAccepted;
}

// Works on the whole text, so chunks must be joined in index order first. "1 24 7 {abc" gives
// flags 1, 24 moves, session value 7 and session text "abc"; "8" alone is an answer. On failure
// out is left as it was.
bool ParseResumeRequest(const std::string& text, ResumeRequest& out) {
  ResumeRequest r;
  std::size_t at = 0;
  if (!StrictNumber(text, at, r.flags) || r.flags < 1 || r.flags > 31) return false;
  // Either of the two lowest bits makes it a request, whatever higher bits are set with them.
  r.isRequest = (r.flags & 3) != 0;
  if (!r.isRequest) {
    // An answer is exactly one of the three higher flags with nothing behind it: "12" combines 4
    // and 8 and is refused, as is "8 " with its trailing space.
    if (at != text.size() || (r.flags != 4 && r.flags != 8 && r.flags != 16)) return false;
    out = std::move(r);
    return true;
  }
  if (!Expect(text, at, ' ') || !StrictNumber(text, at, r.moveCount) || !Expect(text, at, ' ') ||
      !StrictNumber(text, at, r.sessionValue) || !Expect(text, at, ' ') || !Expect(text, at, '{'))
    return false;
  if (r.moveCount < 0 || r.moveCount > kMaxResumeMoves) return false;
  r.sessionText = text.substr(at);
  out = std::move(r);
  return true;
}

MessageVerdict DecodeResumeInfo(const std::uint8_t* p, int n, const MessageSenderContext& c,
                                std::vector<MoveWire>& out) {
  if (p == nullptr || !LengthWithin(n, Rule(15, MessageChannel::kSession)))
    return MessageVerdict::kBadLength;
  const int count = U16(p);
  // Three moves need 2 + 12 * 3 = 38 bytes. A count of 0 in a 2-byte payload is valid and gives an
  // empty list.
  if (count > kMaxResumeMoves || n != 2 + kMoveWireSize * count) return MessageVerdict::kBadLength;
  // Being the stored opponent is not enough: the moves must also be awaited at this moment.
  if (!IsPlayer(c) || !c.senderIsStoredOpponent || !c.resumePending)
    return MessageVerdict::kBadSender;
  std::vector<MoveWire> moves;
  moves.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    MoveWire m = MoveWire::Read(p + 2 + kMoveWireSize * i);
    // Each ply must equal its position, so the list starts at the first half-move and has no gaps,
    // repeats or swaps. One bad record refuses the whole list.
    if (!MoveSquaresValid(m, c) || m.ply != i) return MessageVerdict::kBadContent;
    m.time = std::min(m.time, c.maxMoveTime);
    moves.push_back(m);
  }
  out = std::move(moves);
  return MessageVerdict::kAccepted;
}

MessageVerdict DecodeSwitchToAI(const std::uint8_t* p, int n, const MessageSenderContext& c,
                                SwitchToAI& out) {
  if (p == nullptr || !LengthWithin(n, Rule(16, MessageChannel::kSession)))
    return MessageVerdict::kBadLength;
  if (!IsPlayer(c) || !c.senderIsHost) return MessageVerdict::kBadSender;
  SwitchToAI s;
  s.side = I32(p);
  if (s.side != 0 && s.side != 1) return MessageVerdict::kBadContent;
  if (!FieldText(p + 4, 260, s.name)) return MessageVerdict::kBadContent;
  // The rating lies behind the 4-byte side and the 260-byte name. It is read as signed, so a
  // negative value becomes 0, and the last 4 of the 272 bytes are not used.
  s.rating = std::clamp(I32(p + 264), 0, kMaxRating);
  out = std::move(s);
  return MessageVerdict::kAccepted;
}

MessageVerdict DecodeQuizAnswer(const std::uint8_t* p, int n, const MessageSenderContext& c,
                                std::int32_t& answer) {
  if (p == nullptr || !LengthWithin(n, Rule(17, MessageChannel::kSession)))
    return MessageVerdict::kBadLength;
  // The students of a lesson are the session's watchers: any member but
  // the host answers, and only the host hears it.
  if (!c.senderKnown || c.senderIsHost || !c.localIsHost) return MessageVerdict::kBadSender;
  const std::int32_t value = I32(p);
  // The range is that of the four answer slots. The context does not hold the question, so how
  // many answers were filled cannot be compared here.
  if (value < 0 || value > 3) return MessageVerdict::kBadContent;
  answer = value;
  return MessageVerdict::kAccepted;
}

MessageVerdict CheckChessMessage(int type, MessageChannel channel, const std::uint8_t* p, int n,
                                 const MessageSenderContext& c) {
  // This is where a wrong channel is caught: apart from the chat decoder, the decoders name their
  // channel themselves and would judge a type 5 from the lobby as a session message.
  if (FindChessMessageRule(type, channel) == nullptr) return MessageVerdict::kBadLength;
  switch (type) {
    case 5: {
      MoveWire m;
      return DecodeMove(p, n, c, m);
    }
    case 6: {
      TeachSteps t;
      return DecodeTeachSteps(p, n, c, t);
    }
    case 7: {
      ChatLine line;
      // Chat is the one type with a row on both channels, so the channel is handed on to select
      // the bounds.
      return DecodeChat(p, n, channel, c, line);
    }
    case 8: {
      GameCommand g;
      return DecodeGameCommand(p, n, c, g);
    }
    case 9: {
      SpectatorState s;
      return DecodeSpectatorState(p, n, c, s);
    }
    case 10: {
      ChallengeText t;
      return DecodeChallenge(p, n, c, t);
    }
    case 11: {
      QuizQuestion q;
      return DecodeQuiz(p, n, c, q);
    }
    case 12: {
      std::int32_t id = 0;
      return DecodeClanInvite(p, n, c, id);
    }
    case 14: {
      ResumeText r;
      const MessageVerdict verdict = DecodeResumeText(p, n, c, r);
      if (verdict != MessageVerdict::kAccepted) return verdict;
      ResumeRequest request;
      // One chunk of several cannot be parsed alone, so it passes on its chunk header and the
      // receiver must run ParseResumeRequest after joining. A text that came whole (count 1) is
      // parsed at once and refused as content if malformed.
      return r.count > 1 || ParseResumeRequest(r.text, request) ? verdict
                                                                : MessageVerdict::kBadContent;
    }
    case 15: {
      std::vector<MoveWire> moves;
      return DecodeResumeInfo(p, n, c, moves);
    }
    case 16: {
      SwitchToAI s;
      return DecodeSwitchToAI(p, n, c, s);
    }
    case 17: {
      std::int32_t answer = 0;
      return DecodeQuizAnswer(p, n, c, answer);
    }
    default:
      return MessageVerdict::kBadLength;
  }
}

}  // namespace qv
