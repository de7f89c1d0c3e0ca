// The rules every chess message (types 5-12 and 14-17) is held to before its
// receiver acts on it, and their strict decoders. Checks run in one order:
// the payload's length (exact, or bounded with its counts matching), then the
// sender (who may send this message, in this session, now), then the content
// (squares on the board, codes and answers in range, texts terminated). The
// first failing check gives the verdict; nothing is decoded from a refused
// payload.
//
// The receiver fills a `MessageSenderContext` from the session it knows;
// the rules themselves are one table (`ChessMessageRules`), one row per type
// and channel. What only the chess model can judge (a move's legality, the
// pieces in hand) stays with the receiver.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace qv {

enum class MessageVerdict { kAccepted, kBadLength, kBadSender, kBadContent };

enum class MessageChannel { kSession, kLobby };

// Who may send a type.
enum class SenderRule {
  kMover,           // a player whose colour is to move (a simultaneous host: a listed board)
  kCommand,         // by command code, the table of ChessCommandSenders
  kHost,            // the session host only
  kMember,          // a member of the session
  kLobbyPlayer,     // a player known in the lobby
  kStoredOpponent,  // the stored opponent of an interrupted game
  kStudent,         // a player other than the host, to the host
};

struct ChessMessageRule {
  int type;
  const char* className;
  MessageChannel channel;
  bool timed;
  int kindForAll;  // target kind for target 0xFFFF
  int kindForOne;  // for any other target
  int minLength;   // payload bytes
  int maxLength;
  SenderRule sender;
};

std::span<const ChessMessageRule> ChessMessageRules();
const ChessMessageRule* FindChessMessageRule(int type, MessageChannel channel);

// What the receiver knows of the sender and of the game when a frame arrives.
struct MessageSenderContext {
  bool senderKnown = false;  // a member of the session (lobby: a known player)
  bool senderIsSpectator = false;
  bool senderIsHost = false;  // the session's master
  bool senderIsSelf = false;
  bool localIsHost = false;
  int senderColour = -1;  // 0 White, 1 Black, -1 none
  int colourToMove = 0;
  bool simul = false;
  std::uint16_t ownId = 0xFFFF;
  std::uint16_t senderId = 0xFFFF;
  std::vector<std::uint16_t> simulBoards;  // listed boards of a simultaneous exhibition
  bool joinPending = false;                // a spectator's or student's join is pending
  bool resumePending = false;              // the moves of a resumed game are awaited
  bool senderIsStoredOpponent = false;
  bool pocketVariant = false;  // variant types 11 and 12
  bool dropVariant = false;    // variant type 13
  int expectedPly = -1;        // the ply the next move carries; -1 not checked
  std::uint32_t maxMoveTime = 24u * 3600u * 1000u;
  int maxResumeChunks = 2;
};

inline constexpr int kMoveWireSize = 12;
inline constexpr std::uint8_t kPocketRemoval = 220;
inline constexpr int kMaxChatText = 254;
inline constexpr int kMaxTeachSteps = 200;
inline constexpr int kChallengeSize = 512;
inline constexpr int kQuizSize = 188;
inline constexpr int kSwitchToAISize = 272;
inline constexpr int kResumeSize = 576;
inline constexpr int kSimulRowSize = 48;
inline constexpr int kMaxSpectatorMoves = 4000;

// `MoveWireRecord`; the reserved bytes carry the ply (half-moves before it).
struct MoveWire {
  std::uint8_t from = 0;
  std::uint8_t to = 0;
  std::uint16_t ply = 0;
  std::uint32_t time = 0;
  std::uint16_t flags = 0;
  std::uint16_t id = 0;

  void Write(std::uint8_t* out) const;
  static MoveWire Read(const std::uint8_t* in);
};

enum ChessGameCommand : std::int32_t {
  kCmdTimeElapsed = 0,
  kCmdTimeOutReport = 1,
  kCmdResigned = 2,
  kCmdResignedByLeaving = 3,
  kCmdLeaveReport = 4,
  kCmdResignReport = 5,
  kCmdTakebackRequest = 6,
  kCmdTakebackAccepted = 7,
  kCmdTakebackDone = 8,
  kCmdDrawOffer = 9,
  kCmdDrawAnswerReport = 10,
  kCmdDrawAnswer = 11,
  kCmdRematchOffer = 12,
  kCmdRematchAnswer = 13,
  kCmdSimulSwitch = 14,
  kCmdTournamentExpired = 15,
  kCmdStartWhiteClock = 16,
};
inline constexpr std::uint8_t kColourWhite = 16;  // also: yes
inline constexpr std::uint8_t kColourBlack = 32;  // also: no

// Who sends a command: the host to all, the client (opponent) to the host,
// or either player to the other. Whether the colour byte is read.
enum class CommandSender { kHost, kClientToHost, kEitherPlayer };
struct ChessCommandRule {
  std::int32_t command;
  CommandSender sender;
  bool readsColour;
};
std::span<const ChessCommandRule> ChessCommandSenders();

struct GameCommand {
  std::int32_t command = 0;
  std::uint8_t colour = 0;
  std::uint16_t id = 0xFFFF;
};

struct TeachStepWire {
  std::int8_t action = 0;
  std::uint8_t data[4] = {};
};
struct TeachSteps {
  bool restart = false;
  std::vector<TeachStepWire> steps;
};

struct ChatLine {
  std::uint8_t kind = 1;  // 1 ordinary, 2 information
  std::string text;       // control characters removed
};

struct SimulRowWire {
  std::string name;
  std::uint16_t boardId = 0;
  std::uint32_t rating = 0;
  std::int32_t elapsed = 0;
  std::int32_t pauseAge = -1;
  bool found = false;
};
struct SpectatorState {
  bool withState = false;
  std::int32_t elapsed = 0;
  std::int32_t pauseAge = -1;
  std::uint16_t boardCount = 0;
  std::uint16_t currentBoard = 0;
  std::vector<SimulRowWire> rows;
  std::vector<MoveWire> moves;
};

struct ChallengeText {
  std::int32_t flags = 0;
  std::int32_t session = 0;
  std::int32_t ladder = -1;
  std::int32_t minutes = 0;
  std::int32_t bonus = 0;
};

struct QuizQuestion {
  std::string question;
  std::vector<std::string> answers;  // the filled ones
  std::int32_t correct = 0;
  std::int32_t countdown = 5;
};

struct ResumeText {
  int index = 0;
  int count = 1;
  std::string text;  // behind the '|'
};
// The joined text of a resume message.
struct ResumeRequest {
  int flags = 0;
  int moveCount = 0;
  int sessionValue = 0;
  std::string sessionText;
  bool isRequest = false;
};

struct SwitchToAI {
  std::int32_t side = 0;
  std::string name;
  std::int32_t rating = 0;
};

MessageVerdict DecodeMove(const std::uint8_t* p, int n, const MessageSenderContext& c,
                          MoveWire& out);
MessageVerdict DecodeGameCommand(const std::uint8_t* p, int n, const MessageSenderContext& c,
                                 GameCommand& out);
MessageVerdict DecodeTeachSteps(const std::uint8_t* p, int n, const MessageSenderContext& c,
                                TeachSteps& out);
MessageVerdict DecodeChat(const std::uint8_t* p, int n, MessageChannel channel,
                          const MessageSenderContext& c, ChatLine& out);
MessageVerdict DecodeSpectatorState(const std::uint8_t* p, int n, const MessageSenderContext& c,
                                    SpectatorState& out);
MessageVerdict DecodeChallenge(const std::uint8_t* p, int n, const MessageSenderContext& c,
                               ChallengeText& out);
MessageVerdict DecodeQuiz(const std::uint8_t* p, int n, const MessageSenderContext& c,
                          QuizQuestion& out);
MessageVerdict DecodeClanInvite(const std::uint8_t* p, int n, const MessageSenderContext& c,
                                std::int32_t& clanId);
MessageVerdict DecodeResumeText(const std::uint8_t* p, int n, const MessageSenderContext& c,
                                ResumeText& out);
// The joined text of the chunks: "flags moves value {session text" or, for
// an answer, "flags".
bool ParseResumeRequest(const std::string& text, ResumeRequest& out);
MessageVerdict DecodeResumeInfo(const std::uint8_t* p, int n, const MessageSenderContext& c,
                                std::vector<MoveWire>& out);
MessageVerdict DecodeSwitchToAI(const std::uint8_t* p, int n, const MessageSenderContext& c,
                                SwitchToAI& out);
MessageVerdict DecodeQuizAnswer(const std::uint8_t* p, int n, const MessageSenderContext& c,
                                std::int32_t& answer);

// Any chess type by its table row; kBadLength for a type without one.
MessageVerdict CheckChessMessage(int type, MessageChannel channel, const std::uint8_t* p, int n,
                                 const MessageSenderContext& c);

}  // namespace qv
