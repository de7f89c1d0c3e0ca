/*
 * Carries one request and its reply over a new TCP connection, plain or TLS. ParseWebEndpoint
 * splits an address into its parts, and RunWebExchange connects, shakes hands if TLS is on, sends
 * the request and reads until the callback is satisfied, the limit is reached or the peer closes.
 * The sockets do not block; whenever one is not ready, WaitFor waits for it and watches the
 * deadline and the cancel flag. Connecting has one deadline, and handshake, sending and reading
 * share a second.
 */
#include "online/front/web_transport.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>

namespace qv {
namespace {

using Clock = std::chrono::steady_clock;
// The longest single poll, and so about how long a cancel can go unnoticed during a wait.
constexpr int kSliceMs = 50;

bool BadHostChar(unsigned char c) {
  return c <= ' ' || c == 0x7F || c == '?' || c == '#' || c == '@' || c == '%' || c == '\\' ||
         c == '/';
}

// Never negative, because poll takes a negative time-out as waiting for ever. Less than a whole
// millisecond counts as expired.
int RemainingMs(Clock::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

bool Cancelled(const std::atomic<bool>* cancel) {
  return cancel != nullptr && cancel->load();
}

class Fd {
 public:
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int fd_ = -1;
};

// Two overloads let one deleter serve both the context and the connection.
struct SslFree {
  void operator()(SSL* ssl) const { SSL_free(ssl); }
  void operator()(SSL_CTX* ctx) const { SSL_CTX_free(ctx); }
};

// Waits for the socket to be ready for events, in slices that look at the
// cancel flag. False on time-out, cancel or error (error says which).
bool WaitFor(int fd, short events, Clock::time_point deadline, const std::atomic<bool>* cancel,
             std::string& error) {
  for (;;) {
    // Tested before the deadline, so a cancelled call reports "cancelled" even when its time is
    // also up.
    if (Cancelled(cancel)) {
      error = "cancelled";
      return false;
    }
    const int left = RemainingMs(deadline);
    if (left == 0) {
      error = "timed out";
      return false;
    }
    pollfd p{fd, events, 0};
    const int n = ::poll(&p, 1, left < kSliceMs ? left : kSliceMs);
    // Errors and hang-ups count as ready too; the socket call that follows reports them.
    if (n > 0) return true;
    if (n < 0 && errno != EINTR) {
      error = std::string("poll: ") + std::strerror(errno);
      return false;
    }
  }
}

// Tries the resolved addresses in turn and hands over the first socket that connects. The name
// lookup runs before the deadline is set and does not look at the cancel flag.
bool Connect(const WebEndpoint& endpoint, const WebTransportOptions& options,
             const std::atomic<bool>* cancel, Fd& socketFd, std::string& error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const std::string port = std::to_string(endpoint.port);
  const int rc = ::getaddrinfo(endpoint.host.c_str(), port.c_str(), &hints, &found);
  if (rc != 0 || found == nullptr) {
    error = "cannot resolve " + endpoint.host;
    return false;
  }
  std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> list(found, ::freeaddrinfo);
  // One deadline for all addresses together, so a slow first address leaves less time for the
  // next.
  const auto deadline = Clock::now() + std::chrono::milliseconds(options.connectTimeoutMs);
  error = "cannot connect to " + endpoint.host;
  for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
    Fd fd;
    fd.fd_ = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
    if (fd.fd_ < 0) continue;
    if (::connect(fd.fd_, a->ai_addr, a->ai_addrlen) != 0) {
      if (errno != EINPROGRESS) continue;
      std::string waitError;
      if (!WaitFor(fd.fd_, POLLOUT, deadline, cancel, waitError)) {
        error = "connect to " + endpoint.host + ": " + waitError;
        // Cancel and time-out end the whole attempt; after a poll error the next address still
        // gets its turn.
        if (Cancelled(cancel) || RemainingMs(deadline) == 0) return false;
        continue;
      }
      int soError = 0;
      // Writable only means the attempt has ended; SO_ERROR tells whether it succeeded.
      socklen_t len = sizeof soError;
      ::getsockopt(fd.fd_, SOL_SOCKET, SO_ERROR, &soError, &len);
      if (soError != 0) {
        error = "connect to " + endpoint.host + ": " + std::strerror(soError);
        continue;
      }
    }
    // Sends small writes at once instead of holding them back to be joined with later ones.
    const int one = 1;
    ::setsockopt(fd.fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    socketFd.fd_ = fd.fd_;
    // Ownership has moved to socketFd; without this the destructor would close the connected
    // socket.
    fd.fd_ = -1;
    return true;
  }
  return false;
}

// The plain and TLS streams behind one pair of calls: >0 bytes moved, 0 the
// peer closed, -1 try again after waiting for *wants, -2 failed.
class Stream {
 public:
  Stream(int fd, SSL* ssl) : fd_(fd), ssl_(ssl) {}
  int Write(const char* data, std::size_t size, short& wants) {
    if (ssl_ == nullptr) {
      // MSG_NOSIGNAL makes a closed peer an error return instead of a SIGPIPE that could end the
      // process.
      const ssize_t n = ::send(fd_, data, size, MSG_NOSIGNAL);
      if (n >= 0) return static_cast<int>(n);
      wants = POLLOUT;
      return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? -1 : -2;
    }
    const int n = SSL_write(ssl_, data, static_cast<int>(size));
    return n > 0 ? n : Retry(n, wants);
  }
  int Read(char* data, std::size_t size, short& wants) {
    if (ssl_ == nullptr) {
      const ssize_t n = ::recv(fd_, data, size, 0);
      if (n >= 0) return static_cast<int>(n);
      wants = POLLIN;
      return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? -1 : -2;
    }
    const int n = SSL_read(ssl_, data, static_cast<int>(size));
    if (n > 0) return n;
    if (SSL_get_error(ssl_, n) == SSL_ERROR_ZERO_RETURN) return 0;
    return Retry(n, wants);
  }

 private:
  int Retry(int n, short& wants) {
    // TLS may need to read in order to write, and the reverse, so the direction to wait for comes
    // from the library and not from the call made.
    switch (SSL_get_error(ssl_, n)) {
      case SSL_ERROR_WANT_READ:
        wants = POLLIN;
        return -1;
      case SSL_ERROR_WANT_WRITE:
        wants = POLLOUT;
        return -1;
      case SSL_ERROR_SYSCALL:
        // A peer that closes without close_notify has still closed.
        return ERR_peek_error() == 0 ? 0 : -2;
      default:
        return -2;
    }
  }
  int fd_;
  SSL* ssl_;
};

// A failed certificate check is reported first because it says more than the general handshake
// error.
std::string TlsError(SSL* ssl) {
  const long verify = SSL_get_verify_result(ssl);
  if (verify != X509_V_OK)
    return std::string("certificate check failed: ") + X509_verify_cert_error_string(verify);
  const unsigned long code = ERR_get_error();
  char text[256] = "TLS handshake failed";
  if (code != 0) ERR_error_string_n(code, text, sizeof text);
  // Entries left in the queue would make Retry take a later plain close for a failure.
  ERR_clear_error();
  return text;
}

bool IsAddressText(const std::string& host) {
  in6_addr six{};
  in_addr four{};
  return ::inet_pton(AF_INET, host.c_str(), &four) == 1 ||
         ::inet_pton(AF_INET6, host.c_str(), &six) == 1;
}

}  // namespace

// Use out only on true: it is reset first, and its scheme and port may be set before a later part
// is refused. Without a scheme the defaults of WebEndpoint hold. Slashes around the path are
// dropped, so "/api/" is stored as "api".
bool ParseWebEndpoint(std::string_view text, WebEndpoint& out) {
  out = WebEndpoint();
  if (text.substr(0, 8) == "https://") {
    text.remove_prefix(8);
  } else if (text.substr(0, 7) == "http://") {
    out.tls = false;
    out.port = 80;
    text.remove_prefix(7);
  }
  const std::size_t slash = text.find('/');
  std::string_view authority = text.substr(0, slash);
  std::string_view path = slash == std::string_view::npos ? std::string_view() : text.substr(slash);
  while (!path.empty() && path.front() == '/')
    path.remove_prefix(1);
  while (!path.empty() && path.back() == '/')
    path.remove_suffix(1);
  for (const char c : path) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= ' ' || u == 0x7F || c == '?' || c == '#' || c == '%' || c == '\\') return false;
  }
  const std::size_t colon = authority.rfind(':');
  if (colon != std::string_view::npos) {
    const std::string_view port = authority.substr(colon + 1);
    // Five digits at most keep the value small; the range test below then refuses 0 and 65536 to
    // 99999.
    if (port.empty() || port.size() > 5) return false;
    unsigned value = 0;
    for (const char c : port) {
      if (c < '0' || c > '9') return false;
      value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value == 0 || value > 65535) return false;
    out.port = static_cast<std::uint16_t>(value);
    authority = authority.substr(0, colon);
  }
  if (authority.empty()) return false;
  for (const char c : authority)
    if (BadHostChar(static_cast<unsigned char>(c)) || c == ':') return false;
  out.host.assign(authority);
  out.path.assign(path);
  return true;
}

// The port is left out only when it is the standard one for the scheme: 80 on a plain endpoint is
// dropped, 443 on a plain endpoint is shown.
std::string HostHeader(const WebEndpoint& endpoint) {
  const std::uint16_t standard = endpoint.tls ? 443 : 80;
  return endpoint.port == standard ? endpoint.host
                                   : endpoint.host + ":" + std::to_string(endpoint.port);
}

WebExchange RunWebExchange(const WebEndpoint& endpoint, std::string_view request,
                           const WebTransportOptions& options, std::size_t limit,
                           const std::function<bool(std::string_view, bool)>& done,
                           const std::atomic<bool>* cancel) {
  WebExchange result;
  Fd fd;
  if (!Connect(endpoint, options, cancel, fd, result.error)) return result;
  // Set after connecting, so time spent there does not shorten the time for the exchange.
  const auto deadline = Clock::now() + std::chrono::milliseconds(options.replyTimeoutMs);

  // The order of declaration matters: destruction runs backwards, freeing the connection, then the
  // context, and closing the socket last.
  std::unique_ptr<SSL_CTX, SslFree> ctx;
  std::unique_ptr<SSL, SslFree> ssl;
  if (endpoint.tls) {
    ctx.reset(SSL_CTX_new(TLS_client_method()));
    if (!ctx) {
      result.error = "cannot make a TLS context";
      return result;
    }
    SSL_CTX_set_min_proto_version(ctx.get(), TLS1_2_VERSION);
    SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_PEER, nullptr);
    const bool trusted =
        options.caFile.empty()
            ? SSL_CTX_set_default_verify_paths(ctx.get()) == 1
            : SSL_CTX_load_verify_locations(ctx.get(), options.caFile.c_str(), nullptr) == 1;
    if (!trusted) {
      ERR_clear_error();
      result.error = "cannot read the trusted certificates " + options.caFile;
      return result;
    }
    ssl.reset(SSL_new(ctx.get()));
    if (!ssl || SSL_set_fd(ssl.get(), fd.fd_) != 1) {
      result.error = "cannot start TLS";
      return result;
    }
    // The certificate must also match the host asked for, since a valid chain alone could belong
    // to another. An address is matched as an IP; a name is also sent to the server so that it can
    // choose its certificate.
    if (IsAddressText(endpoint.host)) {
      X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl.get()), endpoint.host.c_str());
    } else {
      SSL_set_tlsext_host_name(ssl.get(), endpoint.host.c_str());
      SSL_set1_host(ssl.get(), endpoint.host.c_str());
    }
    for (;;) {
      const int n = SSL_connect(ssl.get());
      if (n == 1) break;
      const int why = SSL_get_error(ssl.get(), n);
      short wants = 0;
      if (why == SSL_ERROR_WANT_READ)
        wants = POLLIN;
      else if (why == SSL_ERROR_WANT_WRITE)
        wants = POLLOUT;
      // Neither direction is wanted, so this is a real failure and not a handshake in progress.
      if (wants == 0) {
        result.error = TlsError(ssl.get());
        return result;
      }
      if (!WaitFor(fd.fd_, wants, deadline, cancel, result.error)) {
        result.error = "TLS handshake: " + result.error;
        return result;
      }
    }
  }

  Stream stream(fd.fd_, ssl.get());
  std::size_t sent = 0;
  // After a wait the same bytes are offered again, as SSL_write requires of a repeated call; sent
  // moves only when bytes were taken.
  while (sent < request.size()) {
    short wants = 0;
    const int n = stream.Write(request.data() + sent, request.size() - sent, wants);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
      continue;
    }
    if (n == -1 && WaitFor(fd.fd_, wants, deadline, cancel, result.error)) continue;
    // A failed wait has already put its own reason in error, so only the other failures are worded
    // here.
    if (n != -1) result.error = "the request could not be sent";
    return result;
  }

  char chunk[4096];
  for (;;) {
    if (result.bytes.size() >= limit) break;
    short wants = POLLIN;
    // Keeps the total within the limit: with a limit of 16384 and 16000 bytes held, at most 384
    // are read.
    const std::size_t room = limit - result.bytes.size();
    const int n = stream.Read(chunk, room < sizeof chunk ? room : sizeof chunk, wants);
    if (n > 0) {
      result.bytes.append(chunk, static_cast<std::size_t>(n));
      // The callback sees all bytes so far, not just the new chunk. Stopping here avoids waiting
      // for a peer that keeps the connection open.
      if (done && done(result.bytes, false)) break;
      continue;
    }
    if (n == 0) {
      // A close is a normal end, even in the middle of a reply; the callback is not asked again,
      // and judging the bytes is left to the caller.
      result.closed = true;
      break;
    }
    if (n == -2) {
      result.error = endpoint.tls ? TlsError(ssl.get()) : "receive failed";
      return result;
    }
    if (!WaitFor(fd.fd_, wants, deadline, cancel, result.error)) {
      result.error = "reply " + result.error;
      return result;
    }
  }
  // Tells the peer that the TLS stream ends, without waiting for its answer, while the socket is
  // still open.
  if (ssl) SSL_shutdown(ssl.get());
  result.ok = true;
  return result;
}

}  // namespace qv
