// The lobby chat client: a line-based command language to the chat server,
// each line enciphered with the chat stream key and sent behind its 16-bit
// big-endian length. It logs in (NICK, USER, then the IAM answer to the
// server's AUTH challenge), joins one channel per lobby group
// ("#LobbyGrp<server>.<group>"), sends chat lines
//   name%colour%size%bold%italic%font%text
// to a channel or a player, and turns the server's lines into callbacks.
// One client per process, reached through the pxChat* functions.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "online/service/px_crypto.h"
#include "online/service/px_socket.h"

namespace qv {

inline constexpr int kPxChatMaxParameters = 15;
inline constexpr std::size_t kPxChatMaxText = 256;
inline constexpr std::size_t kPxChatMaxLine = 510;
inline constexpr std::size_t kPxChatNickLength = 9;
inline constexpr std::size_t kPxChatMemberLength = 10;
inline constexpr int kPxChatBatchSize = 50;
inline constexpr int kPxChatIdleSeconds = 120;
inline constexpr int kPxChatRetrySeconds = 20;

struct PxChatCallbacks {
  void (*serverError)(const char* text) = nullptr;
  void (*rawLine)(const char* nick, const char* line) = nullptr;
  void (*serverText)(const char* text) = nullptr;
  void (*connected)() = nullptr;
  void (*quit)(const char* nick, const char* reason) = nullptr;
  void (*groupJoin)(const char* nick, int server, int group) = nullptr;
  void (*groupLeave)(const char* nick, int server, int group, const char* reason) = nullptr;
  void (*memberList)(int server, int group, const char* const* names, int count) = nullptr;
  void (*groupLine)(const char* nick, const char* name, int server, int group, const char* text,
                    int colour, int size, int bold, int italic, const char* font) = nullptr;
  void (*privateLine)(const char* nick, const char* name, const char* text, int colour, int size,
                      int bold, int italic, const char* font) = nullptr;
  void (*groupAction)(const char* nick, const char* name, int server, int group, const char* text,
                      int colour, int size, int bold, int italic, const char* font) = nullptr;
  void (*privateAction)(const char* nick, const char* name, const char* text, int colour, int size,
                        int bold, int italic, const char* font) = nullptr;
  void (*away)(const char* nick, const char* text) = nullptr;
};

// The display name as the client keeps it in memory, and back.
std::string PxEncodeChatName(const std::string& name);
std::string PxDecodeChatName(const std::string& encoded);
// The IAM answer to an AUTH challenge.
std::string PxChatChallengeAnswer(const std::string& nick, const std::string& user,
                                  std::uint32_t challenge);
// name%colour%size%bold%italic%font%text; empty when the text is too long
// or the line does not fit.
std::string PxFormatChatLine(const std::string& name, int colour, int size, int bold, int italic,
                             const std::string& font, const std::string& text);

struct PxChatLine {
  std::string name;
  int colour = 0, size = 0, bold = 0, italic = 0;
  std::string font;
  std::string text;
};
bool PxParseChatLine(const char* line, PxChatLine& parsed);

class PxChatClient {
 public:
  explicit PxChatClient(const std::string& displayName);

  bool Connect(const std::string& host, std::uint16_t port);
  bool Login(const char* nick, const char* user, const char* fullName);
  bool JoinGroup(int group, int server);
  bool LeaveGroup(int group, int server, const char* reason);
  bool SayGroup(int group, int server, const char* text);
  bool SayPrivate(const char* nick, const char* text);
  bool ActionPrivate(const char* nick, const char* text);
  bool Quit(const char* reason);
  bool Pump();
  void Disconnect();
  bool IsConnected() const { return stream_.IsConnected(); }

  // Deciphers and handles every whole frame waiting in the queue.
  void ProcessFrames(PxByteQueue& queue);
  // Handles one received line (without its line end).
  void HandleLine(const std::string& line);
  bool SendCommand(const std::string& word, const std::vector<std::string>& parameters);

  PxChatCallbacks& Callbacks() { return callbacks_; }
  const std::string& Nick() const { return nick_; }

 private:
  struct Parsed {
    std::string nick;
    std::string command;
    std::vector<std::string> parameters;
  };
  static bool Parse(const std::string& line, Parsed& parsed);
  void HandleNumeric(int number, const Parsed& parsed);
  void HandleCommand(const Parsed& parsed);
  void HandlePrivmsg(const Parsed& parsed);
  void HandleNames(const std::vector<std::string>& parameters);
  void HandleEndOfNames(const std::vector<std::string>& parameters);
  void DeliverBatch();
  void ResetBatch();
  std::string ChatLine(const char* text) const;

  PxStream stream_;
  std::unique_ptr<PxCipher> cipher_;
  std::string nick_;
  std::string user_;
  std::string host_;
  std::uint16_t port_ = 0;
  long long lastConnect_ = -1;
  std::string encodedName_;
  int colour_ = 0xFFFFFF;
  int textSize_ = 9;
  int bold_ = 0;
  int italic_ = 0;
  std::string font_ = "Arial";
  // The member list being collected.
  std::vector<std::string> batch_;
  std::string batchChannel_;
  int batchServer_ = -1;
  int batchGroup_ = -1;
  bool batchActive_ = false;
  bool batchIsLobby_ = false;
  PxChatCallbacks callbacks_;
};

bool pxChatCreate(const char* displayName);
void pxChatDestroy();
PxChatClient* pxChatClient();
bool pxChatConnect(const char* host, std::uint32_t port);
bool pxChatLogin(const char* nick, const char* user, const char* fullName);
bool pxChatJoinGroup(int group, int server);
bool pxChatLeaveGroup(int group, int server, const char* reason);
bool pxChatSayGroup(int group, int server, const char* text);
bool pxChatSayPrivate(const char* nick, const char* text);
bool pxChatActionPrivate(const char* nick, const char* text);
bool pxChatQuit(const char* reason);
bool pxChatPump();
bool pxChatDisconnect();
// The setters, in the callbacks' order; each stores its pointer when the
// client exists.
bool pxChatSetCallback1(decltype(PxChatCallbacks::serverError) callback);
bool pxChatSetCallback2(decltype(PxChatCallbacks::rawLine) callback);
bool pxChatSetCallback3(decltype(PxChatCallbacks::serverText) callback);
bool pxChatSetCallback4(decltype(PxChatCallbacks::connected) callback);
bool pxChatSetCallback5(decltype(PxChatCallbacks::quit) callback);
bool pxChatSetCallback6(decltype(PxChatCallbacks::groupJoin) callback);
bool pxChatSetCallback7(decltype(PxChatCallbacks::groupLeave) callback);
bool pxChatSetCallback8(decltype(PxChatCallbacks::memberList) callback);
bool pxChatSetCallback9(decltype(PxChatCallbacks::groupLine) callback);
bool pxChatSetCallback10(decltype(PxChatCallbacks::privateLine) callback);
bool pxChatSetCallback11(decltype(PxChatCallbacks::groupAction) callback);
bool pxChatSetCallback12(decltype(PxChatCallbacks::privateAction) callback);
bool pxChatSetCallback13(decltype(PxChatCallbacks::away) callback);

}  // namespace qv
