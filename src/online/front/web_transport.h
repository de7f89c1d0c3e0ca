// One HTTP exchange with the web host over a stream socket, plain or through
// OpenSSL's TLS with the host's certificate checked against the trusted
// authorities (the system's, or one file of them) and its name. Blocking,
// bounded by a connect time-out, a reply time-out and a byte limit, and
// stopped within 50 ms of a cancel flag. Runs on a web request's thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace qv {

// Where requests go: "https://name[:port][/path]", "http://name[:port][/path]",
// or "name[:port][/path]" for https.
struct WebEndpoint {
  bool tls = true;
  std::string host;
  std::uint16_t port = 443;
  std::string path;  // without the slashes at its ends
};
// False for an empty host, a bad port or a character that does not belong in
// a request line (blank, control character, '?', '#', '@', '%', '\\').
bool ParseWebEndpoint(std::string_view text, WebEndpoint& out);
// "name" or "name:port" when the port is not the scheme's own.
std::string HostHeader(const WebEndpoint& endpoint);

struct WebTransportOptions {
  int connectTimeoutMs = 5000;
  int replyTimeoutMs = 20000;
  std::string caFile;  // trusted authorities; empty for the system's
};

struct WebExchange {
  bool ok = false;      // the request went out and bytes came back or the peer closed
  bool closed = false;  // the peer closed its side
  std::string bytes;    // what came back, at most the limit
  std::string error;    // why not ok; names the certificate check when that failed
};

// Sends the request and reads until done(bytes, closed) says the reply is
// whole, the peer closes, the limit is reached, the reply time-out passes or
// cancel is set.
WebExchange RunWebExchange(const WebEndpoint& endpoint, std::string_view request,
                           const WebTransportOptions& options, std::size_t limit,
                           const std::function<bool(std::string_view, bool)>& done,
                           const std::atomic<bool>* cancel);

}  // namespace qv
