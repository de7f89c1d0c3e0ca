// What the in-program web browser does with an address it is about to open.
// Pages of the product's web site (same scheme, host and port as the
// configured site address, so a look-alike host such as the site's name
// followed by more letters is not one) are opened again with
// "?insideQVX=1&skin=<skin>" in front of their query, so that the site knows
// it is shown inside the program and with which skin. Links to the site's
// game viewer ("viewpgn.php?gameid=<n>") are never shown: the game's PGN is
// requested from the web API instead. Local pages and site pages already
// rewritten are shown; every other address goes to the desktop's browser.
#pragma once

#include <string>
#include <string_view>

namespace qv {

// The parts of an absolute address the host comparison needs; scheme and
// host lower-cased, the port filled in from the scheme when absent.
struct WebAddress {
  std::string scheme;
  std::string host;
  int port = 0;
};
// False for a relative address, an address without a host, or a port that is
// not a number from 1 to 65535.
bool ParseWebAddress(std::string_view address, WebAddress& out);
// Both addresses parse and agree in scheme, host and port.
bool SameWebSite(std::string_view address, std::string_view site);

// Letters, digits and "-_.~" stay; a blank becomes '+', every other byte %XX.
std::string UrlEncode(std::string_view text);

enum class BrowserStep {
  kShow,      // open the address in the window
  kRewrite,   // open `address` instead
  kViewPgn,   // show nothing; request game `gameId` when it is not -1
  kExternal,  // hand the address to the desktop's browser
};

struct BrowserDecision {
  BrowserStep step = BrowserStep::kShow;
  std::string address;
  int gameId = -1;
};

// site: the configured web-site address; skin: the current skin's name.
BrowserDecision DecideBrowserNavigation(std::string_view address, std::string_view site,
                                        std::string_view skin);

}  // namespace qv
