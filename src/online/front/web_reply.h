// Reading what the web host sends back. A reply is an HTTP/1.x response
// whose body holds the answer between "<::start::>" and "<::end::>"; the
// answer is a run of fields, each closed by '#', in which "%d" stands for
// '#' and "%p" for '%'. The service configuration "PX.ini" is an ini file
// whose [Servers] section lists the routers, chat servers and NAT servers.
// Pure functions, no state.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qv {

// The most a request or a reply of the web client may take, in bytes.
inline constexpr std::size_t kWebBufferSize = 16384;
inline constexpr std::string_view kWebReplyStart = "<::start::>";
inline constexpr std::string_view kWebReplyEnd = "<::end::>";

enum class WebReplyState {
  kIncomplete,  // more bytes are needed
  kAnswer,      // the text between the markers
  kNoStart,     // a whole reply without the start marker
  kFailed,      // not a reply: bad status line, HTTP error, cut short or too long
};

// Judges the bytes received so far; closed says the peer has closed. The
// answer is filled for kAnswer, the reason for kFailed.
WebReplyState ReadWebReply(std::string_view bytes, bool closed, std::string& answer,
                           std::string* reason = nullptr);

// The decoded fields of an answer; a last piece without its '#' counts too.
std::vector<std::string> SplitWebFields(std::string_view answer);
// A field's text for an answer: '%' as "%p", '#' as "%d".
std::string EscapeWebField(std::string_view text);

inline constexpr int kMaxServersOfKind = 10;

struct PxServer {
  std::string host;
  int port = 0;
  int launcherPort = 0;  // routers only
};

struct PxServerLists {
  std::vector<PxServer> routers;
  std::vector<PxServer> chatServers;
  std::vector<PxServer> natServers;
};

// Reads the whole file. Each kind's entries are numbered from 0 and end at
// the first missing or empty address; more than 10 of a kind, an address of
// more than 127 characters or one with a blank or control character refuse
// the file with the reason in error. Section and key names are matched
// without regard to case.
bool ParsePxIni(std::string_view text, PxServerLists& out, std::string& error);

}  // namespace qv
