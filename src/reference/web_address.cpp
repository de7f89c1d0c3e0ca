/*
 * Sorts an address into one of four steps by text tests and one parsed comparison, keeping no
 * state between calls. DecideBrowserNavigation runs its tests in a fixed order and the first match
 * ends it. The site test goes through SameWebSite, which has ParseWebAddress bring both addresses
 * to the same normal form before comparing them. An address that gets past every test is rebuilt,
 * with the skin's name passed through UrlEncode.
 */
#include "reference/web_address.h"

#include <cctype>
#include <charconv>

namespace qv {
namespace {

constexpr std::string_view kInsideMark = "?insideQVX=1";
constexpr std::string_view kViewPgn = "viewpgn.php";
constexpr std::string_view kGameIdKey = "?gameid=";

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The 0 for other schemes cannot equal a written port, since ParseWebAddress refuses ports below
// 1.
int DefaultPort(const std::string& scheme) {
  if (scheme == "http") return 80;
  if (scheme == "https") return 443;
  if (scheme == "ftp") return 21;
  return 0;
}

bool IsLocal(std::string_view address) {
  // Six characters cover the longest prefix tested, "about:", so a long data address is not copied
  // and lower-cased whole.
  const std::string lower = Lower(address.substr(0, 6));
  return lower.starts_with("file:") || lower.starts_with("qrc:") || lower.starts_with("about:") ||
         lower.starts_with("data:");
}

// The game number after "?gameid=": decimal digits only, in int range.
int GameIdAfter(std::string_view address) {
  const std::size_t at = address.find(kGameIdKey);
  if (at == std::string_view::npos) return -1;
  const char* first = address.data() + at + kGameIdKey.size();
  const char* last = address.data() + address.size();
  int value = 0;
  // Reading stops at the first non-digit, so "?gameid=57&x=1" gives 57. No digits, a negative
  // number or one too big for int gives -1.
  const auto [end, error] = std::from_chars(first, last, value);
  if (error != std::errc() || end == first || value < 0) return -1;
  return value;
}

}  // namespace

bool ParseWebAddress(std::string_view address, WebAddress& out) {
  const std::size_t colon = address.find("://");
  if (colon == std::string_view::npos || colon == 0) return false;
  for (char c : address.substr(0, colon))
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
      return false;
  std::string_view rest = address.substr(colon + 3);
  // Cutting at the first '/', '?' or '#' keeps an '@' or ':' in the path or query from being taken
  // for user information or a port.
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  // User information ("name@") is not part of the host.
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos)
    authority = authority.substr(at + 1);
  std::string_view host = authority;
  std::string_view port;
  // A bracketed IPv6 host has colons of its own, so its port is looked for behind the ']':
  // "[::1]:8080" gives host "[::1]" and port 8080.
  if (!authority.empty() && authority.front() == '[') {
    const std::size_t close = authority.find(']');
    if (close == std::string_view::npos) return false;
    host = authority.substr(0, close + 1);
    const std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return false;
      port = after.substr(1);
    }
  } else if (const std::size_t c = authority.rfind(':'); c != std::string_view::npos) {
    host = authority.substr(0, c);
    port = authority.substr(c + 1);
  }
  if (host.empty()) return false;
  WebAddress parsed;
  parsed.scheme = Lower(address.substr(0, colon));
  parsed.host = Lower(host);
  // A trailing dot names the same host.
  if (parsed.host.size() > 1 && parsed.host.back() == '.') parsed.host.pop_back();
  // Empty both without a colon and with a colon that has nothing behind it.
  if (port.empty()) {
    parsed.port = DefaultPort(parsed.scheme);
  } else {
    int value = 0;
    const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
    // The number must use up the whole text, so "80x" is refused rather than read as 80.
    if (error != std::errc() || end != port.data() + port.size() || value < 1 || value > 65535)
      return false;
    parsed.port = value;
  }
  // Written on success only; a failed parse leaves the caller's value as it was.
  out = std::move(parsed);
  return true;
}

bool SameWebSite(std::string_view address, std::string_view site) {
  WebAddress a;
  WebAddress b;
  if (!ParseWebAddress(address, a) || !ParseWebAddress(site, b)) return false;
  return a.scheme == b.scheme && a.host == b.host && a.port == b.port;
}

std::string UrlEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    // As a signed char, a byte above 127 could be negative, which isalnum does not allow and which
    // would index outside kHex.
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += c;
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
  }
  return out;
}

BrowserDecision DecideBrowserNavigation(std::string_view address, std::string_view site,
                                        std::string_view skin) {
  BrowserDecision decision;
  if (address.find(kViewPgn) != std::string_view::npos) {
    decision.step = BrowserStep::kViewPgn;
    decision.gameId = GameIdAfter(address);
    return decision;
  }
  // Has to come before the site test: local addresses do not parse as having a host, so they would
  // be sent to the desktop's browser.
  if (IsLocal(address)) {
    decision.step = BrowserStep::kShow;
    decision.address = address;
    return decision;
  }
  if (!SameWebSite(address, site)) {
    decision.step = BrowserStep::kExternal;
    decision.address = address;
    return decision;
  }
  // A rewritten address carries the mark, so opening it again ends here instead of being rewritten
  // without end.
  if (address.find(kInsideMark) != std::string_view::npos) {
    decision.step = BrowserStep::kShow;
    decision.address = address;
    return decision;
  }
  // The fragment stays at the end, behind the new query.
  const std::size_t hash = address.find('#');
  const std::string_view fragment =
      hash == std::string_view::npos ? std::string_view() : address.substr(hash);
  const std::string_view page = address.substr(0, hash);
  const std::string skinText = UrlEncode(skin);
  const std::size_t question = page.find('?');
  // With skin "Dark Blue", "/a.php?x=1#top" ends as "/a.php?insideQVX=1&skin=Dark+Blue&x=1#top".
  decision.step = BrowserStep::kRewrite;
  decision.address = std::string(page.substr(0, question)) + "?insideQVX=1&skin=" + skinText;
  // A bare '?' leaves nothing to keep.
  if (question != std::string_view::npos && question + 1 < page.size())
    decision.address += "&" + std::string(page.substr(question + 1));
  decision.address += fragment;
  return decision;
}

}  // namespace qv
