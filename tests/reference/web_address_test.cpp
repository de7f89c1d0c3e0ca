// The browser's decision for an address: the site's pages rewritten with the
// in-program mark and the skin, game-viewer links turned into a request,
// look-alike hosts and other sites sent to the desktop.
#include "reference/web_address.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

constexpr const char* kSite = "http://www.quorvane.example/";
constexpr const char* kSkin = "Sea Glass";

TEST(WebAddress, DecisionsForTheSiteAndOtherAddresses) {
  const struct {
    const char* address;
    BrowserStep step;
    const char* result;  // the address to open, for kShow, kRewrite and kExternal
    int gameId;
  } cases[] = {
      {"http://www.quorvane.example/news.php?id=4&x=y", BrowserStep::kRewrite,
       "http://www.quorvane.example/news.php?insideQVX=1&skin=Sea+Glass&id=4&x=y", -1},
      {"http://www.quorvane.example/index.htm", BrowserStep::kRewrite,
       "http://www.quorvane.example/index.htm?insideQVX=1&skin=Sea+Glass", -1},
      {"http://www.quorvane.example/index.htm?", BrowserStep::kRewrite,
       "http://www.quorvane.example/index.htm?insideQVX=1&skin=Sea+Glass", -1},
      {"HTTP://WWW.Quorvane.Example:80/a.htm#top", BrowserStep::kRewrite,
       "HTTP://WWW.Quorvane.Example:80/a.htm?insideQVX=1&skin=Sea+Glass#top", -1},
      // Already marked: shown as it is, never marked twice.
      {"http://www.quorvane.example/a.htm?insideQVX=1&skin=Sea+Glass", BrowserStep::kShow,
       "http://www.quorvane.example/a.htm?insideQVX=1&skin=Sea+Glass", -1},
      // Hosts that merely begin like the site's, and other ports or schemes.
      {"http://www.quorvane.example.evil.test/x.htm", BrowserStep::kExternal,
       "http://www.quorvane.example.evil.test/x.htm", -1},
      {"http://www.quorvane.examplex/x.htm", BrowserStep::kExternal,
       "http://www.quorvane.examplex/x.htm", -1},
      {"http://www.quorvane.example@evil.test/x.htm", BrowserStep::kExternal,
       "http://www.quorvane.example@evil.test/x.htm", -1},
      {"http://www.quorvane.example:8080/x.htm", BrowserStep::kExternal,
       "http://www.quorvane.example:8080/x.htm", -1},
      {"https://www.quorvane.example/x.htm", BrowserStep::kExternal,
       "https://www.quorvane.example/x.htm", -1},
      {"file:///opt/qv/Data/help/index.htm", BrowserStep::kShow,
       "file:///opt/qv/Data/help/index.htm", -1},
      // Game-viewer links, on any host, are never shown.
      {"http://www.quorvane.example/viewpgn.php?gameid=1234", BrowserStep::kViewPgn, "", 1234},
      {"http://www.quorvane.example/viewpgn.php", BrowserStep::kViewPgn, "", -1},
      {"http://www.quorvane.example/viewpgn.php?gameid=x12", BrowserStep::kViewPgn, "", -1},
      {"http://www.quorvane.example/viewpgn.php?gameid=99999999999", BrowserStep::kViewPgn, "", -1},
      {"http://elsewhere.test/viewpgn.php?gameid=7&x=1", BrowserStep::kViewPgn, "", 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    const BrowserDecision decision = DecideBrowserNavigation(c.address, kSite, kSkin);
    EXPECT_EQ(decision.step, c.step);
    EXPECT_EQ(decision.address, c.result);
    EXPECT_EQ(decision.gameId, c.gameId);
  }
}

TEST(WebAddress, HostsCompareBySchemeHostAndPort) {
  const struct {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"http://Site.Example/a", "http://site.example", true},
      {"http://site.example:80/a", "http://site.example/", true},
      {"https://site.example:443/", "https://site.example", true},
      {"http://site.example./a", "http://site.example/", true},
      {"http://site.example.other/", "http://site.example/", false},
      {"http://user@site.example/", "http://site.example/", true},
      {"http://site.example@other/", "http://site.example/", false},
      {"http://site.example:81/", "http://site.example/", false},
      {"http://site.example:0/", "http://site.example/", false},
      {"http://site.example:99999/", "http://site.example/", false},
      {"/relative/page.htm", "http://site.example/", false},
      {"http://site.example/", "", false},
      {"http:///nohost", "http:///nohost", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SameWebSite(c.a, c.b), c.same) << c.a << " / " << c.b;
}

TEST(WebAddress, UrlEncodeKeepsOnlyPlainCharacters) {
  EXPECT_EQ(UrlEncode("Sea Glass"), "Sea+Glass");
  EXPECT_EQ(UrlEncode("a&b=c/d?"), "a%26b%3Dc%2Fd%3F");
  EXPECT_EQ(UrlEncode("\xC3\xA9t\xC3\xA9"), "%C3%A9t%C3%A9");
  EXPECT_EQ(UrlEncode("-_.~"), "-_.~");
}

}  // namespace
}  // namespace qv
