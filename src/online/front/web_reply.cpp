/*
 * Judges a growing HTTP reply, unpacks the fields of its answer, and reads the server lists from
 * an ini text. ReadWebReply looks at the whole buffer afresh on each call, so the caller keeps
 * adding bytes and asks again while it gets kIncomplete. The markers in the body decide where the
 * answer ends, not a length from the headers. SplitWebFields then takes the answer apart, and
 * EscapeWebField is its inverse for one field. ParsePxIni gathers the keys of one section into a
 * map, from which ReadKind builds each list by counting up from 0.
 */
#include "online/front/web_reply.h"

#include <cctype>
#include <map>

namespace qv {
namespace {

constexpr std::string_view kHeaderEnd = "\r\n\r\n";

void SetReason(std::string* reason, std::string text) {
  if (reason != nullptr) *reason = std::move(text);
}

// "HTTP/1.x NNN ..." gives NNN; -1 when the line is not a status line.
int StatusCode(std::string_view head) {
  const std::size_t eol = head.find("\r\n");
  const std::string_view line = head.substr(0, eol);
  // Position 7, the minor version, may be any character. The code stands at positions 9 to 11 and
  // must be followed by a blank or the line's end, so "HTTP/1.1 2000" is refused.
  if (line.size() < 12 || line.substr(0, 7) != "HTTP/1." || line[8] != ' ') return -1;
  int code = 0;
  for (std::size_t i = 9; i < 12; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(line[i]))) return -1;
    code = code * 10 + (line[i] - '0');
  }
  if (line.size() > 12 && line[12] != ' ') return -1;
  return code;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
    text.remove_suffix(1);
  return text;
}

// The leading integer of an ini value, 0 when none; held in int's range.
int LeadingInt(std::string_view text) {
  text = Trim(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  long long value = 0;
  for (const char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) break;
    value = value * 10 + (c - '0');
    // Clamping after each digit keeps a long run of digits from overflowing, and the result is
    // still too large to pass as a port.
    if (value > 2147483647LL) value = 2147483647LL;
  }
  return static_cast<int>(negative ? -value : value);
}

// Keys are looked up in lower case because ParsePxIni stores them so. A missing port stays 0, and
// launcherKey is null for kinds without a launcher port. On failure, out keeps the entries read
// before the bad one.
bool ReadKind(const std::map<std::string, std::string>& keys, const char* addressKey,
              const char* portKey, const char* launcherKey, std::vector<PxServer>& out,
              std::string& error) {
  out.clear();
  for (int n = 0;; ++n) {
    const auto found = keys.find(Lower(addressKey) + std::to_string(n));
    if (found == keys.end() || found->second.empty()) return true;
    // Tested only once an address is found, so exactly ten entries pass and an eleventh, n = 10,
    // refuses the file.
    if (n >= kMaxServersOfKind) {
      error = std::string("more than 10 entries of ") + addressKey;
      return false;
    }
    const std::string& host = found->second;
    if (host.size() > 127) {
      error = std::string(addressKey) + std::to_string(n) + " is too long";
      return false;
    }
    for (const char c : host) {
      if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F) {
        error = std::string(addressKey) + std::to_string(n) + " holds a blank";
        return false;
      }
    }
    PxServer server;
    server.host = host;
    const auto port = keys.find(Lower(portKey) + std::to_string(n));
    if (port != keys.end()) server.port = LeadingInt(port->second);
    if (launcherKey != nullptr) {
      const auto launcher = keys.find(Lower(launcherKey) + std::to_string(n));
      if (launcher != keys.end()) server.launcherPort = LeadingInt(launcher->second);
    }
    if (server.port < 0 || server.port > 65535 || server.launcherPort < 0 ||
        server.launcherPort > 65535) {
      error = std::string("a port of ") + addressKey + std::to_string(n) + " is out of range";
      return false;
    }
    out.push_back(std::move(server));
  }
}

}  // namespace

WebReplyState ReadWebReply(std::string_view bytes, bool closed, std::string& answer,
                           std::string* reason) {
  answer.clear();
  // A full buffer can take no more bytes, so from here on waiting is no longer an option, just as
  // after a close.
  const bool full = bytes.size() >= kWebBufferSize;
  const std::size_t headerEnd = bytes.find(kHeaderEnd);
  if (headerEnd == std::string_view::npos) {
    if (closed || full) {
      SetReason(reason, bytes.empty() ? "no reply" : "reply headers cut short");
      return WebReplyState::kFailed;
    }
    return WebReplyState::kIncomplete;
  }
  const int status = StatusCode(bytes.substr(0, headerEnd + 2));
  if (status < 0) {
    SetReason(reason, "not an HTTP reply");
    return WebReplyState::kFailed;
  }
  // Decided as soon as the headers are whole: an answer in the body of an error reply is not
  // looked at.
  if (status != 200) {
    SetReason(reason, "HTTP status " + std::to_string(status));
    return WebReplyState::kFailed;
  }
  const std::string_view body = bytes.substr(headerEnd + kHeaderEnd.size());
  const std::size_t start = body.find(kWebReplyStart);
  if (start == std::string_view::npos) {
    // An end marker with no start marker settles the matter before the peer closes. A full buffer
    // is a failure instead, since the start could still lie beyond it.
    if (closed || full || body.find(kWebReplyEnd) != std::string_view::npos) {
      if (full) {
        SetReason(reason, "reply too long");
        return WebReplyState::kFailed;
      }
      return WebReplyState::kNoStart;
    }
    return WebReplyState::kIncomplete;
  }
  const std::string_view rest = body.substr(start + kWebReplyStart.size());
  // The search begins after the start marker, so an earlier end marker does not count. Two
  // adjacent markers give kAnswer with an empty text.
  const std::size_t end = rest.find(kWebReplyEnd);
  if (end != std::string_view::npos) {
    answer.assign(rest.substr(0, end));
    return WebReplyState::kAnswer;
  }
  if (closed || full) {
    SetReason(reason, full ? "reply too long" : "reply cut short");
    return WebReplyState::kFailed;
  }
  return WebReplyState::kIncomplete;
}

// "a#b%dc#" gives "a" and "b#c"; "a##" gives "a" and an empty field; an empty answer gives no
// fields. The pending flag is what tells a last piece without '#' from nothing at all.
std::vector<std::string> SplitWebFields(std::string_view answer) {
  std::vector<std::string> fields;
  std::string field;
  bool pending = false;
  for (std::size_t i = 0; i < answer.size(); ++i) {
    const char c = answer[i];
    if (c == '#') {
      fields.push_back(std::move(field));
      // A moved-from string has no specified content, so it is emptied before reuse.
      field.clear();
      pending = false;
      continue;
    }
    pending = true;
    // A '%' before any other character, or at the very end, is kept as it stands.
    if (c == '%' && i + 1 < answer.size() && (answer[i + 1] == 'd' || answer[i + 1] == 'p')) {
      field.push_back(answer[i + 1] == 'd' ? '#' : '%');
      ++i;
    } else {
      field.push_back(c);
    }
  }
  if (pending) fields.push_back(std::move(field));
  return fields;
}

// Escaping '%' as well keeps a literal "%d" intact: it becomes "%pd" and splits back to "%d". The
// closing '#' is left to the caller.
std::string EscapeWebField(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (c == '%')
      out += "%p";
    else if (c == '#')
      out += "%d";
    else
      out.push_back(c);
  }
  return out;
}

bool ParsePxIni(std::string_view text, PxServerLists& out, std::string& error) {
  out = PxServerLists();
  error.clear();
  std::map<std::string, std::string> keys;
  bool inServers = false;
  while (!text.empty()) {
    const std::size_t eol = text.find('\n');
    std::string_view line = Trim(text.substr(0, eol));
    // Consumes the line before any continue below, so the loop always moves on.
    text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      const std::size_t close = line.find(']');
      // Any other section header, or one without ']', ends the section.
      inServers =
          close != std::string_view::npos && Lower(Trim(line.substr(1, close - 1))) == "servers";
      continue;
    }
    if (!inServers) continue;
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string key = Lower(Trim(line.substr(0, eq)));
    std::string_view value = Trim(line.substr(eq + 1));
    // The size test keeps a lone quote from counting as both ends. Blanks inside the quotes stay,
    // and ReadKind refuses them in an address.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    keys.emplace(key, std::string(value));  // the first of a repeated key wins
  }
  // The first kind that fails stops the chain, so error names that one and the later lists stay
  // empty.
  return ReadKind(keys, "RouterIP", "RouterPort", "RouterLauncherPort", out.routers, error) &&
         ReadKind(keys, "IRCIP", "IRCPort", nullptr, out.chatServers, error) &&
         ReadKind(keys, "NATServerIP", "NATServerPort", nullptr, out.natServers, error);
}

}  // namespace qv
