/*
 * Speaks an IRC-style line protocol with a chat server, where the text travels in encrypted frames
 * that start with a two-byte length. Outgoing calls go through SendCommand, which builds, encrypts
 * and sends one line at once. Incoming data moves only when Pump is called: ProcessFrames cuts and
 * decrypts frames, HandleLine parses each line, and the numeric and word handlers answer the
 * server or invoke callbacks. Member lists are gathered over several lines in the batch fields.
 * The pxChat functions wrap one global client, so pxChatCreate comes first, then connecting, login
 * and regular pumping.
 */
#include "online/service/px_chat_client.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "online/service/service_constants.h"

namespace qv {
namespace {

// The chat server's numeric replies this client acts on.
enum ChatReply {
  // The command word goes through atoi, so 001 on the wire is 1 here.
  kChatWelcome = 1,
  kChatAway = 301,
  kChatUnaway = 305,
  kChatNowAway = 306,
  kChatNames = 353,
  kChatEndOfNames = 366,
};

// The position of a symbol is its value, 0 to 61, for both the name coding and the challenge
// answer; reordering the string would change what goes over the wire.
constexpr char kSymbols[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr char kLobbyChannel[] = "#LobbyGrp";
// Together with the two length bytes, a frame stays within 8192 bytes.
constexpr std::size_t kMaxCipherText = 8190;

PxChatClient* chat = nullptr;

// Uses the steady clock so that a change of the system time cannot shorten or stretch the wait
// between connects.
long long NowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

int SymbolIndex(char c) {
  const char* p = std::strchr(kSymbols, c);
  // strchr also finds the terminator, so '\0' has to be ruled out or it would count as value 62.
  return c != '\0' && p ? static_cast<int>(p - kSymbols) : -1;
}

bool StartsWith(const std::string& text, const char* prefix) {
  return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// The "<server>.<group>" after a channel prefix; -1 for what is missing.
void ReadIds(const std::string& channel, std::size_t prefixLength, int& server, int& group) {
  // Preset because sscanf leaves a variable alone when its number is missing: "7" after the prefix
  // gives server 7 and group -1.
  server = -1;
  group = -1;
  if (channel.size() > prefixLength)
    std::sscanf(channel.c_str() + prefixLength, "%d.%d", &server, &group);
}

std::string Joined(const std::vector<std::string>& parts, std::size_t from) {
  std::string text;
  for (std::size_t i = from; i < parts.size(); ++i) {
    if (i > from) text += ' ';
    text += parts[i];
  }
  return text;
}

}  // namespace

// Turns each character into two symbols, the quotient and remainder by 62 of its low seven bits
// mixed with both repeating keys. A mixed value of 75 becomes 1 and 13, written "BN".
std::string PxEncodeChatName(const std::string& name) {
  const ServiceConstants& k = ActiveServiceConstants();
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const int r =
        (name[i] & 0x7F) ^ k.nameKeyA[i % k.nameKeyA.size()] ^ k.nameKeyB[i % k.nameKeyB.size()];
    out += kSymbols[r / 62];
    out += kSymbols[r % 62];
  }
  return out;
}

// Reverses PxEncodeChatName pair by pair: "BN" gives 1 * 62 + 13 = 75, and the same XOR restores
// the character. It stops at the first character outside the alphabet and ignores an odd last one.
std::string PxDecodeChatName(const std::string& encoded) {
  const ServiceConstants& k = ActiveServiceConstants();
  std::string out;
  for (std::size_t i = 0; i + 1 < encoded.size(); i += 2) {
    const int hi = SymbolIndex(encoded[i]);
    const int lo = SymbolIndex(encoded[i + 1]);
    if (hi < 0 || lo < 0) break;
    // The keys advance once per decoded character, not per symbol, to stay in step with the
    // encoder.
    const std::size_t at = i / 2;
    out += static_cast<char>((hi * 62 + lo) ^ k.nameKeyA[at % k.nameKeyA.size()] ^
                             k.nameKeyB[at % k.nameKeyB.size()]);
  }
  return out;
}

// Mixes nick, user and the challenge as eight hex digits with both login keys, giving one symbol
// per character. Challenge 255 enters as "000000ff". Because of the remainder by 62, the answer
// cannot be turned back into its input.
std::string PxChatChallengeAnswer(const std::string& nick, const std::string& user,
                                  std::uint32_t challenge) {
  const ServiceConstants& k = ActiveServiceConstants();
  char number[9];
  std::snprintf(number, sizeof number, "%08x", challenge);
  std::string text = (nick + user + number).substr(0, 255);
  std::string answer;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The casts to unsigned char keep the value from going negative, so the remainder is a valid
    // index into kSymbols.
    const int v = (static_cast<unsigned char>(text[i]) ^
                   static_cast<unsigned char>(k.loginKeyA[i % k.loginKeyA.size()]) ^
                   static_cast<unsigned char>(k.loginKeyB[i % k.loginKeyB.size()])) %
                  62;
    answer += kSymbols[v];
  }
  return answer;
}

// Builds name%colour%size%bold%italic%font%text. An empty result means refusal, either for text
// over kPxChatMaxText or for a line over 512 characters; nothing is sent cut short.
std::string PxFormatChatLine(const std::string& name, int colour, int size, int bold, int italic,
                             const std::string& font, const std::string& text) {
  if (text.size() > kPxChatMaxText) return std::string();
  char line[513];
  const int n = std::snprintf(line, sizeof line, "%s%%%d%%%d%%%d%%%d%%%s%%%s", name.c_str(), colour,
                              size, bold, italic, font.c_str(), text.c_str());
  if (n < 0 || static_cast<std::size_t>(n) >= sizeof line) return std::string();
  return std::string(line, static_cast<std::size_t>(n));
}

// Splits "Ann%255%12%0%1%Arial%hi" into six fields and takes the rest from offset 21, so the text
// may itself contain '%'. An empty name or font fails, since a %[ conversion needs at least one
// character. On failure some numbers in parsed may already be overwritten.
bool PxParseChatLine(const char* line, PxChatLine& parsed) {
  char name[64] = {};
  char font[132] = {};
  int end = 0;
  // %n is not counted among the six conversions. Only end still being 0 shows that the '%' after
  // the font was missing.
  if (std::sscanf(line, "%63[^%]%%%d%%%d%%%d%%%d%%%131[^%]%%%n", name, &parsed.colour, &parsed.size,
                  &parsed.bold, &parsed.italic, font, &end) != 6 ||
      end == 0)
    return false;
  parsed.name = name;
  parsed.font = font;
  parsed.text = line + end;
  return true;
}

PxChatClient::PxChatClient(const std::string& displayName)
    : encodedName_(PxEncodeChatName(displayName.substr(0, 15))) {
  const auto& key = ActiveServiceConstants().chatKey;
  cipher_ = PxCipher::Create(kPxBlowfish, key.data(), key.size());
  stream_.SetIdleLimit(kPxChatIdleSeconds);
}

// Calling again for the same endpoint is cheap: a live connection is kept, and a lost one is not
// retried until kPxChatRetrySeconds after the last successful connect. A different endpoint skips
// that wait and drops the current connection first.
bool PxChatClient::Connect(const std::string& host, std::uint16_t port) {
  if (host == host_ && port == port_ && lastConnect_ >= 0) {
    if (IsConnected()) return true;
    if (NowSeconds() - lastConnect_ < kPxChatRetrySeconds) return false;
  } else if (IsConnected()) {
    Disconnect();
  }
  stream_.Close();
  if (!stream_.ConnectByName(host, port)) return false;
  stream_.SetIdleLimit(0);
  lastConnect_ = NowSeconds();
  host_ = host.substr(0, 129);
  port_ = port;
  return true;
}

void PxChatClient::Disconnect() {
  if (IsConnected()) stream_.Close();
  // Cleared even when the stream is already down, so that half a frame from the old connection is
  // not read as the start of the next one.
  stream_.ReceiveQueue().Clear();
}

// Returns false without sending if the client is not connected or the command breaks a limit. The
// kPxChatMaxLine check covers the line without its closing CR LF.
bool PxChatClient::SendCommand(const std::string& word,
                               const std::vector<std::string>& parameters) {
  if (!IsConnected() || !cipher_ || word.empty() ||
      parameters.size() > static_cast<std::size_t>(kPxChatMaxParameters))
    return false;
  std::string line = word;
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    line += ' ';
    // The last of two or more parameters gets a colon so that it may contain spaces, as in
    // "PRIVMSG #LobbyGrp2.5 :hello there".
    if (i + 1 == parameters.size() && i > 0) line += ':';
    line += parameters[i];
  }
  if (line.size() > kPxChatMaxLine) return false;
  line += "\r\n";
  int length = 0;
  const auto* plain = reinterpret_cast<const std::uint8_t*>(line.data());
  // With no destination this call only supplies the encrypted size, which sizes the frame before
  // the real encryption.
  cipher_->Encrypt(plain, static_cast<int>(line.size()), nullptr, length);
  if (length <= 0 || static_cast<std::size_t>(length) > kMaxCipherText) return false;
  std::vector<std::uint8_t> frame(static_cast<std::size_t>(length) + 2);
  if (!cipher_->Encrypt(plain, static_cast<int>(line.size()), frame.data() + 2, length))
    return false;
  // The length is big-endian and leaves out its own two bytes: 300 is sent as 1 and 44.
  frame[0] = static_cast<std::uint8_t>(length >> 8);
  frame[1] = static_cast<std::uint8_t>(length);
  const bool sent = stream_.Send(frame.data(), length + 2);
  // SendPump stands first so that it runs even if Send failed; both must succeed for a true
  // result.
  return stream_.SendPump() && sent;
}

std::string PxChatClient::ChatLine(const char* text) const {
  return PxFormatChatLine(PxDecodeChatName(encodedName_), colour_, textSize_, bold_, italic_, font_,
                          text ? text : "");
}

// True means that a nick and user were given, not that the commands went out. Both are cut to
// kPxChatNickLength and kept, because the challenge answer and the test for private messages use
// them later.
bool PxChatClient::Login(const char* nick, const char* user, const char* fullName) {
  if (!nick || !*nick || !user || !*user) return false;
  nick_ = std::string(nick).substr(0, kPxChatNickLength);
  user_ = std::string(user).substr(0, kPxChatNickLength);
  SendCommand("NICK", {nick_});
  SendCommand("USER", {user_, "+i", "0", fullName ? fullName : ""});
  return true;
}

// The channel names the server first although the arguments start with the group: group 5 on
// server 2 is "#LobbyGrp2.5".
static std::string GroupChannel(int group, int server) {
  return std::string(kLobbyChannel) + std::to_string(server) + "." + std::to_string(group);
}

bool PxChatClient::JoinGroup(int group, int server) {
  return SendCommand("JOIN", {GroupChannel(group, server)});
}

bool PxChatClient::LeaveGroup(int group, int server, const char* reason) {
  return SendCommand("PART", {GroupChannel(group, server), reason ? reason : ""});
}

bool PxChatClient::SayGroup(int group, int server, const char* text) {
  const std::string line = ChatLine(text);
  // An empty line means that the formatter refused the message, so nothing is sent.
  return !line.empty() && SendCommand("PRIVMSG", {GroupChannel(group, server), line});
}

bool PxChatClient::SayPrivate(const char* nick, const char* text) {
  const std::string line = ChatLine(text);
  return nick && !line.empty() && SendCommand("PRIVMSG", {nick, line});
}

bool PxChatClient::ActionPrivate(const char* nick, const char* text) {
  const std::string line = ChatLine(text);
  // The line is wrapped in \001 bytes, the form HandlePrivmsg recognises as an action. An octal
  // escape ends after three digits, so the A that follows is not swallowed.
  return nick && !line.empty() && SendCommand("PRIVMSG", {nick, "\001ACTION " + line + "\001"});
}

bool PxChatClient::Quit(const char* reason) {
  if (reason) SendCommand("QUIT", {reason});
  Disconnect();
  return true;
}

// Has to be called regularly, since nothing else reads from the server, and callbacks for incoming
// lines run inside it. A failed receive disconnects and discards whatever is still queued.
bool PxChatClient::Pump() {
  if (!IsConnected() || !stream_.ReceivePump()) {
    Disconnect();
    return false;
  }
  ProcessFrames(stream_.ReceiveQueue());
  return true;
}

// Handles every complete frame in the queue. The header is only peeked at, so a frame that has not
// fully arrived stays queued for the next Pump. A frame that cannot be decrypted is already
// removed, so the next one is still found.
void PxChatClient::ProcessFrames(PxByteQueue& queue) {
  while (queue.Count() > 2) {
    std::uint8_t header[2];
    queue.Peek(2, header);
    const int length = header[0] << 8 | header[1];
    if (queue.Count() < length + 2) break;
    std::vector<std::uint8_t> frame(static_cast<std::size_t>(length) + 2);
    queue.Read(length + 2, frame.data());
    int plainLength = length;
    std::vector<std::uint8_t> plain(static_cast<std::size_t>(length) + 1);
    if (length == 0 || !cipher_ ||
        !cipher_->Decrypt(frame.data() + 2, length, plain.data(), plainLength))
      continue;
    const std::string text(reinterpret_cast<const char*>(plain.data()),
                           static_cast<std::size_t>(plainLength));
    std::size_t start = 0;
    // Each frame is split on its own: text after its last CR LF is dropped and not joined to the
    // next frame.
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
      HandleLine(text.substr(start, end - start));
  }
}

// Turns ":ann!a@h PRIVMSG bob :hi there" into nick "ann", command "PRIVMSG" and the parameters
// "bob" and "hi there". Parameters are appended, so parsed must come in empty. A blank line or a
// prefix without a command gives false.
bool PxChatClient::Parse(const std::string& line, Parsed& parsed) {
  std::size_t at = line.find_first_not_of(' ');
  if (at == std::string::npos) return false;
  if (line[at] == ':') {
    const std::size_t end = line.find(' ', at);
    std::string prefix = line.substr(at + 1, end == std::string::npos ? end : end - at - 1);
    parsed.nick = prefix.substr(0, prefix.find('!'));
    at = end == std::string::npos ? line.size() : line.find_first_not_of(' ', end);
    if (at == std::string::npos) return false;
  }
  std::size_t end = line.find(' ', at);
  parsed.command = line.substr(at, end == std::string::npos ? std::string::npos : end - at);
  if (parsed.command.empty()) return false;
  while (end != std::string::npos && parsed.parameters.size() < kPxChatMaxParameters) {
    at = line.find_first_not_of(' ', end);
    if (at == std::string::npos) break;
    // A leading colon makes the rest of the line one parameter, spaces included, and ends the
    // list.
    if (line[at] == ':') {
      parsed.parameters.push_back(line.substr(at + 1));
      break;
    }
    end = line.find(' ', at);
    parsed.parameters.push_back(
        line.substr(at, end == std::string::npos ? std::string::npos : end - at));
  }
  return true;
}

void PxChatClient::HandleLine(const std::string& line) {
  Parsed parsed;
  if (!Parse(line, parsed)) return;
  // Runs before the line is acted on, so the raw callback also sees lines that the handlers
  // ignore.
  if (callbacks_.rawLine) {
    std::vector<std::string> parts{parsed.command};
    parts.insert(parts.end(), parsed.parameters.begin(), parsed.parameters.end());
    callbacks_.rawLine(parsed.nick.c_str(), Joined(parts, 0).c_str());
  }
  const int number = std::atoi(parsed.command.c_str());
  // atoi gives 0 for a word such as "PING", which sends it to the word handler.
  if (number != 0)
    HandleNumeric(number, parsed);
  else
    HandleCommand(parsed);
}

void PxChatClient::HandleNumeric(int number, const Parsed& parsed) {
  // The numerics' first parameter is our own nick.
  std::vector<std::string> rest;
  // Dropping our nick shifts the positions: HandleNames then finds the channel at 1 and the names
  // at 2, HandleEndOfNames the channel at 0.
  if (parsed.parameters.size() > 1)
    rest.assign(parsed.parameters.begin() + 1, parsed.parameters.end());
  switch (number) {
    case kChatWelcome:
      SendCommand("MODE", {nick_, "+i"});
      if (callbacks_.connected) callbacks_.connected();
      return;
    case kChatAway:
      if (rest.size() >= 2 && callbacks_.away) callbacks_.away(rest[0].c_str(), rest[1].c_str());
      return;
    case kChatUnaway:
    case kChatNowAway:
      return;
    case kChatNames:
      HandleNames(rest);
      return;
    case kChatEndOfNames:
      HandleEndOfNames(rest);
      return;
    default:
      // Replies from 400 up are not passed on here; the raw callback has already had them.
      if (number > 0 && number < 400 && callbacks_.serverText)
        callbacks_.serverText(Joined(rest, 0).c_str());
  }
}

void PxChatClient::HandleCommand(const Parsed& parsed) {
  const std::string& word = parsed.command;
  const auto& p = parsed.parameters;
  const std::string first = p.empty() ? std::string() : p[0];
  if (word == "NICK") {
    // Only our own rename matters; without it, private messages to the new nick would no longer
    // match nick_.
    if (parsed.nick == nick_ && !first.empty()) nick_ = first.substr(0, kPxChatNickLength);
  } else if (word == "PING") {
    SendCommand("PONG", {first});
  } else if (word == "ERROR") {
    if (callbacks_.serverError) callbacks_.serverError(first.c_str());
  } else if (word == "QUIT") {
    if (!p.empty() && callbacks_.quit) callbacks_.quit(parsed.nick.c_str(), first.c_str());
  } else if (word == "JOIN" || word == "PART") {
    if (!StartsWith(first, kLobbyChannel)) return;
    int server = -1, group = -1;
    ReadIds(first, std::strlen(kLobbyChannel), server, group);
    if (word == "JOIN") {
      if (callbacks_.groupJoin) callbacks_.groupJoin(parsed.nick.c_str(), server, group);
    } else if (callbacks_.groupLeave) {
      callbacks_.groupLeave(parsed.nick.c_str(), server, group, p.size() > 1 ? p[1].c_str() : "");
    }
  } else if (word == "PRIVMSG") {
    HandlePrivmsg(parsed);
  } else if (word == "AUTH") {
    // Digits only, because strtoul would also accept leading spaces or a sign.
    if (first.empty() || first.find_first_not_of("0123456789") != std::string::npos) return;
    const auto challenge = static_cast<std::uint32_t>(std::strtoul(first.c_str(), nullptr, 10));
    SendCommand("IAM", {PxChatChallengeAnswer(nick_, user_, challenge)});
  } else if (callbacks_.serverText) {
    callbacks_.serverText(Joined(p, 0).c_str());
  }
}

void PxChatClient::HandlePrivmsg(const Parsed& parsed) {
  if (parsed.parameters.size() < 2) return;
  const std::string& target = parsed.parameters[0];
  std::string text = parsed.parameters[1];
  bool action = false;
  if (!text.empty() && text[0] == '\001') {
    // Nine is the smallest wrapped action: \001, the seven characters of "ACTION " and a closing
    // \001. Other messages that start with \001 are ignored.
    if (text.size() < 9 || text.back() != '\001' || text.compare(1, 7, "ACTION ") != 0) return;
    // Skips the eight leading characters and the final one: of 20 characters, the 11 from index 8
    // to 18 remain.
    text = text.substr(8, text.size() - 9);
    action = true;
  }
  PxChatLine line;
  if (!PxParseChatLine(text.c_str(), line)) return;
  const char* nick = parsed.nick.c_str();
  // A message reaches a callback only if it is addressed to our nick or to a lobby channel, and
  // only if its text parsed as a chat line.
  if (target == nick_) {
    auto slot = action ? callbacks_.privateAction : callbacks_.privateLine;
    if (slot)
      slot(nick, line.name.c_str(), line.text.c_str(), line.colour, line.size, line.bold,
           line.italic, line.font.c_str());
  } else if (StartsWith(target, kLobbyChannel)) {
    int server = -1, group = -1;
    ReadIds(target, std::strlen(kLobbyChannel), server, group);
    auto slot = action ? callbacks_.groupAction : callbacks_.groupLine;
    if (slot)
      slot(nick, line.name.c_str(), server, group, line.text.c_str(), line.colour, line.size,
           line.bold, line.italic, line.font.c_str());
  }
}

void PxChatClient::ResetBatch() {
  batch_.clear();
  batchChannel_.clear();
  batchServer_ = -1;
  batchGroup_ = -1;
  batchActive_ = false;
  batchIsLobby_ = false;
}

// The pointers refer to the strings in batch_, which is cleared afterwards, so the callback must
// copy names it wants to keep. The batch is not cleared here; callers do that.
void PxChatClient::DeliverBatch() {
  if (!callbacks_.memberList) return;
  std::vector<const char*> names;
  for (const std::string& name : batch_)
    names.push_back(name.c_str());
  callbacks_.memberList(batchServer_, batchGroup_, names.data(), static_cast<int>(names.size()));
}

// Adds one line of names to the batch of its channel. A line for another channel closes the
// running batch first, delivering it if it belongs to a lobby channel, so names of two channels
// never mix.
void PxChatClient::HandleNames(const std::vector<std::string>& parameters) {
  if (parameters.size() < 3) return;
  const std::string& channel = parameters[1];
  int server = -1, group = -1;
  bool lobby = false;
  if (StartsWith(channel, "#GrpChnId") || StartsWith(channel, "#PrvGroup")) {
    // All three channel prefixes are nine characters long, so the ids start at offset 9.
    if (std::sscanf(channel.c_str() + 9, "%d", &group) != 1) return;
  } else if (StartsWith(channel, kLobbyChannel)) {
    if (std::sscanf(channel.c_str() + 9, "%d.%d", &server, &group) != 2) return;
    lobby = true;
  } else {
    return;
  }
  if (batchActive_ && channel != batchChannel_) {
    if (batchIsLobby_) DeliverBatch();
    ResetBatch();
  }
  if (!batchActive_) {
    batchActive_ = true;
    batchChannel_ = channel;
    batchServer_ = server;
    batchGroup_ = group;
    batchIsLobby_ = lobby;
  }
  std::size_t at = 0;
  const std::string& text = parameters[2];
  while (at < text.size()) {
    std::size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    std::string name = text.substr(at, end - at);
    at = end + 1;
    if (name.empty()) continue;
    // Takes off one leading status mark so that the callback gets the bare nick.
    if (name[0] == '!' || name[0] == '+' || name[0] == '@') name.erase(0, 1);
    batch_.push_back(name.substr(0, kPxChatMemberLength));
    // A batch that reaches kPxChatBatchSize is emptied at once, so one channel's list can arrive
    // in several memberList calls.
    if (static_cast<int>(batch_.size()) == kPxChatBatchSize) {
      if (batchServer_ != 0) DeliverBatch();
      batch_.clear();
    }
  }
}

void PxChatClient::HandleEndOfNames(const std::vector<std::string>& parameters) {
  if (parameters.empty()) return;
  const std::string& channel = parameters[0];
  if (batchActive_ && batchIsLobby_) DeliverBatch();
  // A lobby channel that ended without an open batch of its own is still reported, with null and a
  // count of 0, so the receiver learns that the list is empty.
  if (StartsWith(channel, kLobbyChannel) && (!batchActive_ || channel != batchChannel_)) {
    int server = -1, group = -1;
    ReadIds(channel, std::strlen(kLobbyChannel), server, group);
    if (callbacks_.memberList) callbacks_.memberList(server, group, nullptr, 0);
  }
  ResetBatch();
}

// A second call keeps the existing client and its display name and returns true. The nothrow form
// makes a failed allocation of the object come back as false.
bool pxChatCreate(const char* displayName) {
  if (chat) return true;
  chat = new (std::nothrow) PxChatClient(displayName ? displayName : "");
  return chat != nullptr;
}

void pxChatDestroy() {
  delete chat;
  // Set to null so that later calls are refused and pxChatCreate can make a new client; callbacks
  // set on the old one are gone.
  chat = nullptr;
}

PxChatClient* pxChatClient() {
  return chat;
}

bool pxChatConnect(const char* host, std::uint32_t port) {
  // Only the low 16 bits of the port count: 70000 would become 4464.
  return chat && host && chat->Connect(host, static_cast<std::uint16_t>(port & 0xFFFF));
}

bool pxChatLogin(const char* nick, const char* user, const char* fullName) {
  return chat && chat->Login(nick, user, fullName);
}

bool pxChatJoinGroup(int group, int server) {
  return chat && chat->JoinGroup(group, server);
}

bool pxChatLeaveGroup(int group, int server, const char* reason) {
  return chat && chat->LeaveGroup(group, server, reason);
}

bool pxChatSayGroup(int group, int server, const char* text) {
  return chat && chat->SayGroup(group, server, text);
}

bool pxChatSayPrivate(const char* nick, const char* text) {
  return chat && chat->SayPrivate(nick, text);
}

bool pxChatActionPrivate(const char* nick, const char* text) {
  return chat && chat->ActionPrivate(nick, text);
}

bool pxChatQuit(const char* reason) {
  return chat && chat->Quit(reason);
}

bool pxChatPump() {
  return chat && chat->Pump();
}

// Returns true even when there is no client, unlike the other wrappers.
bool pxChatDisconnect() {
  if (chat) chat->Disconnect();
  return true;
}

// Defines one setter per callback, named by pasting the number onto pxChatSetCallback, with a
// parameter type taken from the field by decltype. A setter returns false until pxChatCreate has
// made a client.
#define QV_PX_CHAT_SETTER(order, field)                                \
  bool pxChatSetCallback##order(decltype(PxChatCallbacks::field) cb) { \
    if (!chat) return false;                                           \
    chat->Callbacks().field = cb;                                      \
    return true;                                                       \
  }

// The numbers are part of the function names, so renumbering a row renames the function its
// callers use.
QV_PX_CHAT_SETTER(1, serverError)
QV_PX_CHAT_SETTER(2, rawLine)
QV_PX_CHAT_SETTER(3, serverText)
QV_PX_CHAT_SETTER(4, connected)
QV_PX_CHAT_SETTER(5, quit)
QV_PX_CHAT_SETTER(6, groupJoin)
QV_PX_CHAT_SETTER(7, groupLeave)
QV_PX_CHAT_SETTER(8, memberList)
QV_PX_CHAT_SETTER(9, groupLine)
QV_PX_CHAT_SETTER(10, privateLine)
QV_PX_CHAT_SETTER(11, groupAction)
QV_PX_CHAT_SETTER(12, privateAction)
QV_PX_CHAT_SETTER(13, away)

#undef QV_PX_CHAT_SETTER

}  // namespace qv
